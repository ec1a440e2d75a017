// Keyed, indexed and named access to the members and elements of values. A
// miss prints nothing: r_valid tells the caller, which decides what to
// raise. Only a write to, or a listing of, a freed object prints.
//
// The keyed and named forms differ on purpose (r8..a8 round when keyed and
// truncate when named, their writes scale by the single- or the
// double-precision 1/255, and Plane "d" takes any value only when keyed):
// scripts rely on each.

#include "core/variant.h"

#include "core/core_string_names.h"
#include "core/object.h"

#include <initializer_list>

namespace {

// The members of the math types and Color, one id per name.
enum Member {
	M_X,
	M_Y,
	M_Z,
	M_W,
	M_R,
	M_G,
	M_B,
	M_A,
	M_POSITION,
	M_SIZE,
	M_END,
	M_BASIS,
	M_ORIGIN,
	M_NORMAL,
	M_D,
	M_H,
	M_S,
	M_V,
	M_R8,
	M_G8,
	M_B8,
	M_A8,
	M_MAX,
	M_NONE = M_MAX
};

const char *const member_texts[M_MAX] = {
	"x", "y", "z", "w", "r", "g", "b", "a", "position", "size", "end",
	"basis", "origin", "normal", "d", "h", "s", "v", "r8", "g8", "b8", "a8"
};

StringName CoreStringNames::*const member_names[M_MAX] = {
	&CoreStringNames::x, &CoreStringNames::y, &CoreStringNames::z, &CoreStringNames::w,
	&CoreStringNames::r, &CoreStringNames::g, &CoreStringNames::b, &CoreStringNames::a,
	&CoreStringNames::position, &CoreStringNames::size, &CoreStringNames::end,
	&CoreStringNames::basis, &CoreStringNames::origin, &CoreStringNames::normal, &CoreStringNames::d,
	&CoreStringNames::h, &CoreStringNames::s, &CoreStringNames::v,
	&CoreStringNames::r8, &CoreStringNames::g8, &CoreStringNames::b8, &CoreStringNames::a8
};

// Whether a member was asked for by a String key or by an interned name.
enum AccessForm {
	KEYED,
	NAMED
};

} // namespace

// --- Keys ---

static bool _is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL;
}

// Keyed access compares texts.
static Member _member_from_key(const Variant &p_key) {
	if (p_key.get_type() != Variant::STRING) {
		return M_NONE;
	}
	String key = p_key;
	for (int i = 0; i < M_MAX; i++) {
		if (key == member_texts[i]) {
			return Member(i);
		}
	}
	return M_NONE;
}

// Named access compares interned names by identity.
static Member _member_from_name(const StringName &p_name) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	for (int i = 0; i < M_MAX; i++) {
		if (p_name == names->*member_names[i]) {
			return Member(i);
		}
	}
	return M_NONE;
}

// The key as an index into p_count elements: a number, negative ones
// counting from the end once.
static bool _index(const Variant &p_key, int p_count, int &r_index) {
	if (!_is_number(p_key)) {
		return false;
	}
	int index = p_key;
	if (index < 0) {
		index += p_count;
	}
	if (index < 0 || index >= p_count) {
		return false;
	}
	r_index = index;
	return true;
}

// The member an integer key selects on the fixed-size types, or M_NONE.
static Member _member_from_index(Variant::Type p_type, const Variant &p_key) {
	static const Member vector_members[] = { M_X, M_Y, M_Z };
	static const Member transform2d_members[] = { M_X, M_Y, M_ORIGIN };
	static const Member color_members[] = { M_R, M_G, M_B, M_A };
	int index = 0;
	switch (p_type) {
		case Variant::VECTOR2: return _index(p_key, 2, index) ? vector_members[index] : M_NONE;
		case Variant::VECTOR3:
		case Variant::BASIS: return _index(p_key, 3, index) ? vector_members[index] : M_NONE;
		case Variant::TRANSFORM2D: return _index(p_key, 3, index) ? transform2d_members[index] : M_NONE;
		case Variant::COLOR:
			// Colours take int keys only.
			if (p_key.get_type() != Variant::INT) {
				return M_NONE;
			}
			return _index(p_key, 4, index) ? color_members[index] : M_NONE;
		default: return M_NONE;
	}
}

// Member writes of float components take ints from their 64-bit value and
// floats from their double.
static bool _float_value(const Variant &p_value, real_t &r_float) {
	switch (p_value.get_type()) {
		case Variant::INT: r_float = real_t(int64_t(p_value)); return true;
		case Variant::REAL: r_float = real_t(double(p_value)); return true;
		default: return false;
	}
}

// --- Reading members ---

static bool _get_vector2(const Vector2 &p_v, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_v.x; return true;
		case M_Y: r_ret = p_v.y; return true;
		default: return false;
	}
}

static bool _get_vector3(const Vector3 &p_v, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_v.x; return true;
		case M_Y: r_ret = p_v.y; return true;
		case M_Z: r_ret = p_v.z; return true;
		default: return false;
	}
}

// Rect2 and AABB: "end" is position + size and not stored.
template <class R>
static bool _get_box(const R &p_box, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_POSITION: r_ret = p_box.position; return true;
		case M_SIZE: r_ret = p_box.size; return true;
		case M_END: r_ret = p_box.position + p_box.size; return true;
		default: return false;
	}
}

static bool _get_transform2d(const Transform2D &p_t, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_t.x; return true;
		case M_Y: r_ret = p_t.y; return true;
		case M_ORIGIN: r_ret = p_t.origin; return true;
		default: return false;
	}
}

static bool _get_plane(const Plane &p_plane, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_NORMAL: r_ret = p_plane.normal; return true;
		case M_D: r_ret = p_plane.d; return true;
		default: return _get_vector3(p_plane.normal, p_m, r_ret);
	}
}

static bool _get_quat(const Quat &p_q, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_q.x; return true;
		case M_Y: r_ret = p_q.y; return true;
		case M_Z: r_ret = p_q.z; return true;
		case M_W: r_ret = p_q.w; return true;
		default: return false;
	}
}

static bool _get_basis(const Basis &p_basis, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_basis.get_axis(0); return true;
		case M_Y: r_ret = p_basis.get_axis(1); return true;
		case M_Z: r_ret = p_basis.get_axis(2); return true;
		default: return false;
	}
}

static bool _get_transform(const Transform &p_t, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_BASIS: r_ret = p_t.basis; return true;
		case M_ORIGIN: r_ret = p_t.origin; return true;
		default: return false;
	}
}

// A colour component as a byte: keyed reads round halves away from zero,
// named reads truncate.
static int _color_byte(float p_component, AccessForm p_form) {
	double x = double(p_component) * 255.0;
	if (p_form == NAMED) {
		return int(x);
	}
	return int(x >= 0 ? Math::floor(x + 0.5) : -Math::floor(0.5 - x));
}

static bool _get_color(const Color &p_c, Member p_m, AccessForm p_form, Variant &r_ret) {
	switch (p_m) {
		case M_R: r_ret = p_c.r; return true;
		case M_G: r_ret = p_c.g; return true;
		case M_B: r_ret = p_c.b; return true;
		case M_A: r_ret = p_c.a; return true;
		case M_H: r_ret = p_c.get_h(); return true;
		case M_S: r_ret = p_c.get_s(); return true;
		case M_V: r_ret = p_c.get_v(); return true;
		case M_R8: r_ret = _color_byte(p_c.r, p_form); return true;
		case M_G8: r_ret = _color_byte(p_c.g, p_form); return true;
		case M_B8: r_ret = _color_byte(p_c.b, p_form); return true;
		case M_A8: r_ret = _color_byte(p_c.a, p_form); return true;
		default: return false;
	}
}

// The member p_m of a math value or Color; false when the type has none of
// that name (Transform's integer indices are handled by the caller).
static bool _get_member(const Variant &p_self, Member p_m, AccessForm p_form, Variant &r_ret) {
	switch (p_self.get_type()) {
		case Variant::VECTOR2: return _get_vector2(p_self, p_m, r_ret);
		case Variant::RECT2: return _get_box(Rect2(p_self), p_m, r_ret);
		case Variant::VECTOR3: return _get_vector3(p_self, p_m, r_ret);
		case Variant::TRANSFORM2D: return _get_transform2d(p_self, p_m, r_ret);
		case Variant::PLANE: return _get_plane(p_self, p_m, r_ret);
		case Variant::QUAT: return _get_quat(p_self, p_m, r_ret);
		case Variant::AABB: return _get_box(::AABB(p_self), p_m, r_ret);
		case Variant::BASIS: return _get_basis(p_self, p_m, r_ret);
		case Variant::TRANSFORM: return _get_transform(p_self, p_m, r_ret);
		case Variant::COLOR: return _get_color(p_self, p_m, p_form, r_ret);
		default: return false;
	}
}

static bool _is_member_type(Variant::Type p_type) {
	switch (p_type) {
		case Variant::VECTOR2:
		case Variant::RECT2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM:
		case Variant::COLOR:
			return true;
		default:
			return false;
	}
}

// --- Writing members ---
// Each writer changes a copy and reports whether the value and member fit;
// the caller stores the copy back only then.

static bool _set_vector2(Vector2 &r_v, Member p_m, const Variant &p_value) {
	real_t f = 0;
	if (!_float_value(p_value, f)) {
		return false;
	}
	switch (p_m) {
		case M_X: r_v.x = f; return true;
		case M_Y: r_v.y = f; return true;
		default: return false;
	}
}

static bool _set_vector3(Vector3 &r_v, Member p_m, const Variant &p_value) {
	real_t f = 0;
	if (!_float_value(p_value, f)) {
		return false;
	}
	switch (p_m) {
		case M_X: r_v.x = f; return true;
		case M_Y: r_v.y = f; return true;
		case M_Z: r_v.z = f; return true;
		default: return false;
	}
}

// Rect2 with Vector2 values, AABB with Vector3; "end" moves the far corner
// and keeps the position.
template <class R, class V>
static bool _set_box(R &r_box, Member p_m, const Variant &p_value, Variant::Type p_value_type) {
	if (p_value.get_type() != p_value_type) {
		return false;
	}
	V v = p_value;
	switch (p_m) {
		case M_POSITION: r_box.position = v; return true;
		case M_SIZE: r_box.size = v; return true;
		case M_END: r_box.size = v - r_box.position; return true;
		default: return false;
	}
}

static bool _set_transform2d(Transform2D &r_t, Member p_m, const Variant &p_value) {
	if (p_value.get_type() != Variant::VECTOR2) {
		return false;
	}
	switch (p_m) {
		case M_X: r_t.x = p_value; return true;
		case M_Y: r_t.y = p_value; return true;
		case M_ORIGIN: r_t.origin = p_value; return true;
		default: return false;
	}
}

static bool _set_plane(Plane &r_plane, Member p_m, AccessForm p_form, const Variant &p_value) {
	switch (p_m) {
		case M_NORMAL:
			if (p_value.get_type() != Variant::VECTOR3) {
				return false;
			}
			r_plane.normal = p_value;
			return true;
		case M_D:
			if (p_form == KEYED) {
				r_plane.d = float(p_value); // any value, through its float conversion
				return true;
			}
			return _float_value(p_value, r_plane.d);
		default:
			return _set_vector3(r_plane.normal, p_m, p_value);
	}
}

static bool _set_quat(Quat &r_q, Member p_m, const Variant &p_value) {
	real_t f = 0;
	if (!_float_value(p_value, f)) {
		return false;
	}
	switch (p_m) {
		case M_X: r_q.x = f; return true;
		case M_Y: r_q.y = f; return true;
		case M_Z: r_q.z = f; return true;
		case M_W: r_q.w = f; return true;
		default: return false;
	}
}

static bool _set_basis(Basis &r_basis, Member p_m, const Variant &p_value) {
	if (p_value.get_type() != Variant::VECTOR3) {
		return false;
	}
	switch (p_m) {
		case M_X: r_basis.set_axis(0, p_value); return true;
		case M_Y: r_basis.set_axis(1, p_value); return true;
		case M_Z: r_basis.set_axis(2, p_value); return true;
		default: return false;
	}
}

static bool _set_transform(Transform &r_t, Member p_m, const Variant &p_value) {
	switch (p_m) {
		case M_BASIS:
			if (p_value.get_type() != Variant::BASIS) {
				return false;
			}
			r_t.basis = p_value;
			return true;
		case M_ORIGIN:
			if (p_value.get_type() != Variant::VECTOR3) {
				return false;
			}
			r_t.origin = p_value;
			return true;
		default:
			return false;
	}
}

// h, s and v rebuild the colour from HSV with alpha 1: the alpha is lost.
static void _set_color_hsv(Color &r_c, Member p_m, float p_f) {
	float h = p_m == M_H ? p_f : r_c.get_h();
	float s = p_m == M_S ? p_f : r_c.get_s();
	float v = p_m == M_V ? p_f : r_c.get_v();
	r_c.set_hsv(h, s, v, 1.0f);
}

// Byte writes scale by 1/255: the single-precision constant when keyed,
// the double one when named.
static float _color_from_byte(const Variant &p_value, AccessForm p_form) {
	if (p_form == KEYED) {
		return float(p_value) * (1.0f / 255.0f);
	}
	double v = p_value.get_type() == Variant::INT ? double(int64_t(p_value)) : double(p_value);
	return float(v * (1.0 / 255.0));
}

static bool _set_color(Color &r_c, Member p_m, AccessForm p_form, const Variant &p_value) {
	real_t f = 0;
	if (!_float_value(p_value, f)) {
		return false;
	}
	switch (p_m) {
		case M_R: r_c.r = f; return true;
		case M_G: r_c.g = f; return true;
		case M_B: r_c.b = f; return true;
		case M_A: r_c.a = f; return true;
		case M_H:
		case M_S:
		case M_V: _set_color_hsv(r_c, p_m, f); return true;
		case M_R8: r_c.r = _color_from_byte(p_value, p_form); return true;
		case M_G8: r_c.g = _color_from_byte(p_value, p_form); return true;
		case M_B8: r_c.b = _color_from_byte(p_value, p_form); return true;
		case M_A8: r_c.a = _color_from_byte(p_value, p_form); return true;
		default: return false;
	}
}

// Writes through a copy of the value: same-type assignment updates the
// payload in place, so the heap transforms keep their block.
template <class T, class F>
static bool _modify(Variant &r_self, F p_write) {
	T v = r_self;
	if (!p_write(v)) {
		return false;
	}
	r_self = v;
	return true;
}

static bool _set_member(Variant &r_self, Member p_m, AccessForm p_form, const Variant &p_value) {
	switch (r_self.get_type()) {
		case Variant::VECTOR2: return _modify<Vector2>(r_self, [&](Vector2 &v) { return _set_vector2(v, p_m, p_value); });
		case Variant::RECT2: return _modify<Rect2>(r_self, [&](Rect2 &v) { return _set_box<Rect2, Vector2>(v, p_m, p_value, Variant::VECTOR2); });
		case Variant::VECTOR3: return _modify<Vector3>(r_self, [&](Vector3 &v) { return _set_vector3(v, p_m, p_value); });
		case Variant::TRANSFORM2D: return _modify<Transform2D>(r_self, [&](Transform2D &v) { return _set_transform2d(v, p_m, p_value); });
		case Variant::PLANE: return _modify<Plane>(r_self, [&](Plane &v) { return _set_plane(v, p_m, p_form, p_value); });
		case Variant::QUAT: return _modify<Quat>(r_self, [&](Quat &v) { return _set_quat(v, p_m, p_value); });
		case Variant::AABB: return _modify<::AABB>(r_self, [&](::AABB &v) { return _set_box<::AABB, Vector3>(v, p_m, p_value, Variant::VECTOR3); });
		case Variant::BASIS: return _modify<Basis>(r_self, [&](Basis &v) { return _set_basis(v, p_m, p_value); });
		case Variant::TRANSFORM: return _modify<Transform>(r_self, [&](Transform &v) { return _set_transform(v, p_m, p_value); });
		case Variant::COLOR: return _modify<Color>(r_self, [&](Color &v) { return _set_color(v, p_m, p_form, p_value); });
		default: return false;
	}
}

// --- Transform indices ---
// 0..2 are the basis columns, 3 the origin; no named member matches them.

static bool _get_transform_index(const Transform &p_t, const Variant &p_key, Variant &r_ret) {
	int index = 0;
	if (!_index(p_key, 4, index)) {
		return false;
	}
	r_ret = index == 3 ? p_t.origin : p_t.basis.get_axis(index);
	return true;
}

static bool _set_transform_index(Transform &r_t, const Variant &p_key, const Variant &p_value) {
	int index = 0;
	if (p_value.get_type() != Variant::VECTOR3 || !_index(p_key, 4, index)) {
		return false;
	}
	if (index == 3) {
		r_t.origin = p_value;
	} else {
		r_t.basis.set_axis(index, p_value);
	}
	return true;
}

// --- Strings ---

static bool _get_char(const String &p_str, const Variant &p_key, Variant &r_ret) {
	int index = 0;
	if (!_index(p_key, p_str.length(), index)) {
		return false;
	}
	r_ret = p_str.substr(index, 1);
	return true;
}

// The character at the key becomes the value's text: a character code, or
// a String of any length (also empty).
static bool _set_char(String &r_str, const Variant &p_key, const Variant &p_value) {
	int index = 0;
	if (!_index(p_key, r_str.length(), index)) {
		return false;
	}
	String with;
	if (_is_number(p_value)) {
		with = String::chr(int(p_value));
	} else if (p_value.get_type() == Variant::STRING) {
		with = p_value;
	} else {
		return false;
	}
	r_str = r_str.substr(0, index) + with + r_str.substr(index + 1, r_str.length());
	return true;
}

// --- Arrays ---

static bool _get_element(const Array &p_array, const Variant &p_key, Variant &r_ret) {
	int index = 0;
	if (!_index(p_key, p_array.size(), index)) {
		return false;
	}
	r_ret = p_array[index];
	return true;
}

template <class T>
static bool _get_pool_element(const PoolVector<T> &p_array, const Variant &p_key, Variant &r_ret) {
	int index = 0;
	if (!_index(p_key, p_array.size(), index)) {
		return false;
	}
	typename PoolVector<T>::Read r = p_array.read();
	r_ret = r[index];
	return true;
}

// The element type's value, converted: bytes, ints and reals take numbers,
// the others their own type only.
template <class T>
static bool _pool_value(const Variant &p_value, Variant::Type p_type, T &r_elem) {
	bool numeric = p_type == Variant::INT || p_type == Variant::REAL;
	if (numeric ? !_is_number(p_value) : p_value.get_type() != p_type) {
		return false;
	}
	r_elem = p_value;
	return true;
}

// The value type is checked before the index; the write goes through the
// array's copy-on-write set.
template <class T>
static bool _set_pool_element(PoolVector<T> &r_array, Variant::Type p_type, const Variant &p_key, const Variant &p_value) {
	T elem;
	int index = 0;
	if (!_pool_value(p_value, p_type, elem) || !_index(p_key, r_array.size(), index)) {
		return false;
	}
	r_array.set(index, elem);
	return true;
}

// --- Objects ---
// A value holding no reference may outlive its object; its address is
// checked against the live objects before every use.

// A non-null object pointer that no longer names a live object.
static bool _is_stray(const Variant &p_self) {
	Object *obj = p_self;
	return obj && !p_self.is_ref() && !ObjectDB::instance_validate(obj);
}

static Variant _object_get(const Variant &p_self, const Variant &p_key, bool &r_valid) {
	Object *obj = p_self;
	if (!obj) {
		return Variant();
	}
	if (_is_stray(p_self)) {
		return "Attempted get on stray pointer.";
	}
	if (p_key.get_type() == Variant::STRING) {
		return obj->get(p_key, &r_valid);
	}
	return obj->getvar(p_key, &r_valid);
}

// The caller has ruled out a stray pointer.
static void _object_set(const Variant &p_self, const Variant &p_key, const Variant &p_value, bool &r_valid) {
	Object *obj = p_self;
	if (!obj) {
		return;
	}
	if (p_key.get_type() == Variant::STRING) {
		obj->set(p_key, p_value, &r_valid);
	} else {
		obj->setvar(p_key, p_value, &r_valid);
	}
}

// Named reads hand the reason for a failure back as the result.
static Variant _object_get_named(const Variant &p_self, const StringName &p_name, bool *r_valid) {
	Object *obj = p_self;
	const char *failure = nullptr;
	if (!obj) {
		failure = "Instance base is null.";
	} else if (_is_stray(p_self)) {
		failure = "Attempted use of stray pointer object.";
	}
	if (failure) {
		if (r_valid) {
			*r_valid = false;
		}
		return failure;
	}
	return obj->get(p_name, r_valid);
}

static void _object_set_named(const Variant &p_self, const StringName &p_name, const Variant &p_value, bool &r_valid) {
	Object *obj = p_self;
	if (obj && !_is_stray(p_self)) {
		obj->set(p_name, p_value, &r_valid);
	}
}

// --- Entry points ---

Variant Variant::get(const Variant &p_key, bool *r_valid) const {
	bool valid = false;
	Variant ret;
	switch (type) {
		case STRING: valid = _get_char(*_as<String>(), p_key, ret); break;
		case TRANSFORM:
			valid = _get_transform_index(*_data._transform, p_key, ret) || _get_transform(*_data._transform, _member_from_key(p_key), ret);
			break;
		case OBJECT: ret = _object_get(*this, p_key, valid); break;
		case DICTIONARY: {
			const Variant *v = _as<Dictionary>()->getptr(p_key);
			valid = v != nullptr;
			if (valid) {
				ret = *v;
			}
		} break;
		case ARRAY: valid = _get_element(*_as<Array>(), p_key, ret); break;
		case POOL_BYTE_ARRAY: valid = _get_pool_element(*_as<PoolVector<uint8_t>>(), p_key, ret); break;
		case POOL_INT_ARRAY: valid = _get_pool_element(*_as<PoolVector<int>>(), p_key, ret); break;
		case POOL_REAL_ARRAY: valid = _get_pool_element(*_as<PoolVector<float>>(), p_key, ret); break;
		case POOL_STRING_ARRAY: valid = _get_pool_element(*_as<PoolVector<String>>(), p_key, ret); break;
		case POOL_VECTOR2_ARRAY: valid = _get_pool_element(*_as<PoolVector<Vector2>>(), p_key, ret); break;
		case POOL_VECTOR3_ARRAY: valid = _get_pool_element(*_as<PoolVector<Vector3>>(), p_key, ret); break;
		case POOL_COLOR_ARRAY: valid = _get_pool_element(*_as<PoolVector<Color>>(), p_key, ret); break;
		default: {
			Member m = _member_from_index(type, p_key);
			if (m == M_NONE) {
				m = _member_from_key(p_key);
			}
			valid = _get_member(*this, m, KEYED, ret);
		} break;
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return ret;
}

// Math values and Color: an integer index or a String key names the member.
static bool _set_keyed_member(Variant &r_self, const Variant &p_key, const Variant &p_value) {
	if (r_self.get_type() == Variant::TRANSFORM && _is_number(p_key)) {
		return _modify<Transform>(r_self, [&](Transform &t) { return _set_transform_index(t, p_key, p_value); });
	}
	Member m = _member_from_index(r_self.get_type(), p_key);
	if (m == M_NONE) {
		m = _member_from_key(p_key);
	}
	return _set_member(r_self, m, KEYED, p_value);
}

void Variant::set(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	switch (type) {
		case STRING: valid = _set_char(*_as<String>(), p_key, p_value); break;
		case OBJECT:
			if (_is_stray(*this)) {
				WARN_PRINT("Attempted use of stray pointer object.");
			} else {
				_object_set(*this, p_key, p_value, valid);
			}
			break;
		case DICTIONARY:
			(*_as<Dictionary>())[p_key] = p_value;
			valid = true;
			break;
		case ARRAY: {
			Array &a = *_as<Array>();
			int index = 0;
			valid = _index(p_key, a.size(), index);
			if (valid) {
				a[index] = p_value;
			}
		} break;
		case POOL_BYTE_ARRAY: valid = _set_pool_element(*_as<PoolVector<uint8_t>>(), INT, p_key, p_value); break;
		case POOL_INT_ARRAY: valid = _set_pool_element(*_as<PoolVector<int>>(), INT, p_key, p_value); break;
		case POOL_REAL_ARRAY: valid = _set_pool_element(*_as<PoolVector<float>>(), REAL, p_key, p_value); break;
		case POOL_STRING_ARRAY: valid = _set_pool_element(*_as<PoolVector<String>>(), STRING, p_key, p_value); break;
		case POOL_VECTOR2_ARRAY: valid = _set_pool_element(*_as<PoolVector<Vector2>>(), VECTOR2, p_key, p_value); break;
		case POOL_VECTOR3_ARRAY: valid = _set_pool_element(*_as<PoolVector<Vector3>>(), VECTOR3, p_key, p_value); break;
		case POOL_COLOR_ARRAY: valid = _set_pool_element(*_as<PoolVector<Color>>(), COLOR, p_key, p_value); break;
		default: valid = _set_keyed_member(*this, p_key, p_value); break;
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Variant::get_named(const StringName &p_name, bool *r_valid) const {
	if (r_valid) {
		*r_valid = true;
	}
	if (type == OBJECT) {
		return _object_get_named(*this, p_name, r_valid);
	}
	if (!_is_member_type(type)) {
		return get(String(p_name), r_valid);
	}
	Variant ret;
	if (!_get_member(*this, _member_from_name(p_name), NAMED, ret)) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}
	return ret;
}

void Variant::set_named(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	if (type == OBJECT) {
		_object_set_named(*this, p_name, p_value, valid);
	} else if (_is_member_type(type)) {
		valid = _set_member(*this, _member_from_name(p_name), NAMED, p_value);
	} else {
		set(String(p_name), p_value, &valid);
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

// --- Member listing ---

static void _add_members(List<PropertyInfo> *p_list, Variant::Type p_type, std::initializer_list<const char *> p_names) {
	for (const char *name : p_names) {
		p_list->push_back(PropertyInfo(p_type, name));
	}
}

static void _add_color_members(List<PropertyInfo> *p_list) {
	_add_members(p_list, Variant::REAL, { "r", "g", "b", "a", "h", "s", "v" });
	_add_members(p_list, Variant::INT, { "r8", "g8", "b8", "a8" });
}

// A Dictionary lists its String keys, typed String whatever their values.
static void _add_dictionary_members(List<PropertyInfo> *p_list, const Dictionary &p_dict) {
	for (const Variant *k = p_dict.next(); k; k = p_dict.next(k)) {
		if (k->get_type() == Variant::STRING) {
			p_list->push_back(PropertyInfo(Variant::STRING, *k));
		}
	}
}

// The caller has ruled out a stray pointer.
static void _add_object_members(List<PropertyInfo> *p_list, const Variant &p_self) {
	Object *obj = p_self;
	if (!obj) {
		return;
	}
	obj->get_property_list(p_list);
}

void Variant::get_property_list(List<PropertyInfo> *p_list) const {
	switch (type) {
		case VECTOR2: _add_members(p_list, REAL, { "x", "y" }); break;
		case RECT2: _add_members(p_list, VECTOR2, { "position", "size", "end" }); break;
		case VECTOR3: _add_members(p_list, REAL, { "x", "y", "z" }); break;
		case TRANSFORM2D: _add_members(p_list, VECTOR2, { "x", "y", "origin" }); break;
		case PLANE:
			_add_members(p_list, VECTOR3, { "normal" });
			_add_members(p_list, REAL, { "x", "y", "z", "d" });
			break;
		case QUAT: _add_members(p_list, REAL, { "x", "y", "z", "w" }); break;
		case AABB: _add_members(p_list, VECTOR3, { "position", "size", "end" }); break;
		case BASIS: _add_members(p_list, VECTOR3, { "x", "y", "z" }); break;
		case TRANSFORM:
			_add_members(p_list, BASIS, { "basis" });
			_add_members(p_list, VECTOR3, { "origin" });
			break;
		case COLOR: _add_color_members(p_list); break;
		case DICTIONARY: _add_dictionary_members(p_list, *_as<Dictionary>()); break;
		case OBJECT:
			if (_is_stray(*this)) {
				WARN_PRINT("Attempted get_property list on stray pointer.");
			} else {
				_add_object_members(p_list, *this);
			}
			break;
		default: break;
	}
}
