// Variant conversions back to native values. None fails and none reports: a
// value a target does not understand gives the target's neutral value.

#include "core/variant.h"

#include "core/reference.h"
#include "core/variant_parser.h"

// --- Convertibility tables ---

// Per target, the other source types it accepts; zero-terminated (NIL
// never needs listing).
static const Variant::Type *_convert_sources(Variant::Type p_to, bool p_strict) {
	typedef Variant V;
	static const V::Type none[] = { V::NIL };
	static const V::Type to_bool[] = { V::INT, V::REAL, V::STRING, V::NIL };
	static const V::Type to_bool_strict[] = { V::INT, V::REAL, V::NIL };
	static const V::Type to_int[] = { V::BOOL, V::REAL, V::STRING, V::NIL };
	static const V::Type to_int_strict[] = { V::BOOL, V::REAL, V::NIL };
	static const V::Type to_real[] = { V::BOOL, V::INT, V::STRING, V::NIL };
	static const V::Type to_real_strict[] = { V::BOOL, V::INT, V::NIL };
	static const V::Type to_string[] = { V::BOOL, V::INT, V::REAL, V::VECTOR2, V::RECT2, V::VECTOR3, V::TRANSFORM2D, V::PLANE, V::QUAT, V::AABB, V::BASIS, V::TRANSFORM, V::COLOR, V::NODE_PATH, V::_RID, V::DICTIONARY, V::ARRAY, V::POOL_BYTE_ARRAY, V::POOL_INT_ARRAY, V::POOL_REAL_ARRAY, V::POOL_STRING_ARRAY, V::POOL_VECTOR2_ARRAY, V::POOL_VECTOR3_ARRAY, V::POOL_COLOR_ARRAY, V::NIL };
	static const V::Type to_string_strict[] = { V::NODE_PATH, V::NIL };
	static const V::Type to_transform2d[] = { V::TRANSFORM, V::NIL };
	static const V::Type to_quat[] = { V::BASIS, V::NIL };
	static const V::Type to_basis[] = { V::QUAT, V::VECTOR3, V::NIL };
	static const V::Type to_transform[] = { V::TRANSFORM2D, V::QUAT, V::BASIS, V::NIL };
	static const V::Type to_color[] = { V::STRING, V::INT, V::NIL };
	static const V::Type to_node_path[] = { V::STRING, V::NIL };
	static const V::Type to_rid[] = { V::OBJECT, V::NIL };
	static const V::Type to_array[] = { V::POOL_BYTE_ARRAY, V::POOL_INT_ARRAY, V::POOL_STRING_ARRAY, V::POOL_REAL_ARRAY, V::POOL_COLOR_ARRAY, V::POOL_VECTOR2_ARRAY, V::POOL_VECTOR3_ARRAY, V::NIL };
	static const V::Type to_pool[] = { V::ARRAY, V::NIL };

	switch (p_to) {
		case V::BOOL: return p_strict ? to_bool_strict : to_bool;
		case V::INT: return p_strict ? to_int_strict : to_int;
		case V::REAL: return p_strict ? to_real_strict : to_real;
		case V::STRING: return p_strict ? to_string_strict : to_string;
		case V::TRANSFORM2D: return to_transform2d;
		case V::QUAT: return to_quat;
		case V::BASIS: return to_basis;
		case V::TRANSFORM: return to_transform;
		case V::COLOR: return to_color;
		case V::NODE_PATH: return to_node_path;
		case V::_RID: return to_rid;
		case V::ARRAY: return to_array;
		case V::POOL_BYTE_ARRAY:
		case V::POOL_INT_ARRAY:
		case V::POOL_REAL_ARRAY:
		case V::POOL_STRING_ARRAY:
		case V::POOL_VECTOR2_ARRAY:
		case V::POOL_VECTOR3_ARRAY:
		case V::POOL_COLOR_ARRAY: return to_pool;
		default: return none;
	}
}

static bool _can_convert(Variant::Type p_from, Variant::Type p_to, bool p_strict) {
	if (p_from == p_to) {
		return true;
	}
	if (p_to == Variant::NIL) {
		return true; // any other type converts to Nil
	}
	if (p_from == Variant::NIL) {
		return p_to == Variant::OBJECT;
	}
	for (const Variant::Type *t = _convert_sources(p_to, p_strict); *t != Variant::NIL; t++) {
		if (*t == p_from) {
			return true;
		}
	}
	return false;
}

bool Variant::can_convert(Variant::Type p_type_from, Variant::Type p_type_to) {
	return _can_convert(p_type_from, p_type_to, false);
}

bool Variant::can_convert_strict(Variant::Type p_type_from, Variant::Type p_type_to) {
	return _can_convert(p_type_from, p_type_to, true);
}

// --- Numbers ---

// Truncation toward zero with the out-of-range and NaN results defined as
// the x86 conversion gives them: the most negative value of the width.
static int64_t _real_to_int64(double p_real) {
	if (!(p_real > -9223372036854775808.0 - 1.0 && p_real < 9223372036854775808.0)) {
		return INT64_MIN;
	}
	return int64_t(p_real);
}

static int32_t _real_to_int32(double p_real) {
	if (!(p_real > -2147483649.0 && p_real < 2147483648.0)) {
		return INT32_MIN;
	}
	return int32_t(p_real);
}

static uint64_t _real_to_uint64(double p_real) {
	if (p_real >= 0 && p_real < 18446744073709551616.0) {
		return uint64_t(p_real);
	}
	return uint64_t(_real_to_int64(p_real));
}

int32_t Variant::_to_int32() const {
	switch (type) {
		case BOOL: return _data._bool ? 1 : 0;
		case INT: return int32_t(_data._int);
		case REAL: return _real_to_int32(_data._real);
		case STRING: return _as<String>()->to_int();
		default: return 0;
	}
}

Variant::operator signed int() const {
	return _to_int32();
}

Variant::operator unsigned int() const {
	if (type == REAL) {
		return uint32_t(_real_to_int64(_data._real));
	}
	return uint32_t(_to_int32());
}

Variant::operator wchar_t() const {
	return wchar_t(operator unsigned int());
}

Variant::operator long long() const {
	switch (type) {
		case INT: return _data._int;
		case REAL: return _real_to_int64(_data._real);
		default: return _to_int32(); // text parses as 32 bits, sign-extended
	}
}

Variant::operator unsigned long long() const {
	switch (type) {
		case INT: return uint64_t(_data._int);
		case REAL: return _real_to_uint64(_data._real);
		default: return uint64_t(int64_t(_to_int32()));
	}
}

Variant::operator long() const {
	return long(operator long long());
}

Variant::operator unsigned long() const {
	return (unsigned long)(operator unsigned long long());
}

Variant::operator signed short() const {
	if (type == REAL) {
		return int16_t(_real_to_int64(_data._real));
	}
	return int16_t(_to_int32());
}

Variant::operator unsigned short() const {
	return uint16_t(_to_int32());
}

Variant::operator signed char() const {
	return int8_t(_to_int32());
}

Variant::operator unsigned char() const {
	return uint8_t(_to_int32());
}

Variant::operator double() const {
	switch (type) {
		case BOOL: return _data._bool ? 1.0 : 0.0;
		case INT: return double(_data._int);
		case REAL: return _data._real;
		case STRING: return _as<String>()->to_double();
		default: return 0.0;
	}
}

Variant::operator float() const {
	return float(operator double());
}

// --- Names and paths ---

Variant::operator StringName() const {
	if (type == NODE_PATH) {
		const NodePath &np = *_as<NodePath>();
		if (np.get_name_count() == 1 && np.get_subname_count() == 0) {
			return np.get_name(0);
		}
	}
	return StringName(operator String());
}

Variant::operator NodePath() const {
	switch (type) {
		case NODE_PATH: return *_as<NodePath>();
		case STRING: return NodePath(*_as<String>());
		default: return NodePath();
	}
}

// --- Math values ---

Variant::operator Vector2() const {
	switch (type) {
		case VECTOR2: return *_as<Vector2>();
		case VECTOR3: return Vector2(_as<Vector3>()->x, _as<Vector3>()->y);
		default: return Vector2();
	}
}

Variant::operator Rect2() const {
	return type == RECT2 ? *_as<Rect2>() : Rect2();
}

Variant::operator Vector3() const {
	return type == VECTOR3 ? *_as<Vector3>() : Vector3();
}

Variant::operator Plane() const {
	return type == PLANE ? *_as<Plane>() : Plane();
}

Variant::operator ::AABB() const {
	return type == AABB ? *_data._aabb : ::AABB();
}

Variant::operator Quat() const {
	switch (type) {
		case QUAT: return *_as<Quat>();
		case BASIS: return _data._basis->get_quat();
		case TRANSFORM: return _data._transform->basis.get_quat();
		default: return Quat();
	}
}

// A zeroed basis that set_quat or set_euler_yxz fills.
static Basis _zero_basis() {
	Basis b;
	b.rows[0] = Vector3();
	b.rows[1] = Vector3();
	b.rows[2] = Vector3();
	return b;
}

Variant::operator Basis() const {
	switch (type) {
		case BASIS: return *_data._basis;
		case TRANSFORM: return _data._transform->basis;
		case QUAT: {
			Basis b = _zero_basis();
			b.set_quat(*_as<Quat>());
			return b;
		}
		case VECTOR3: {
			Basis b = _zero_basis();
			b.set_euler_yxz(*_as<Vector3>());
			return b;
		}
		default: return Basis();
	}
}

Variant::operator Transform() const {
	switch (type) {
		case TRANSFORM: return *_data._transform;
		case BASIS: return Transform(*_data._basis, Vector3());
		case QUAT: return Transform(Basis(*_as<Quat>()), Vector3());
		default: return Transform();
	}
}

Variant::operator Transform2D() const {
	if (type == TRANSFORM2D) {
		return *_data._transform2d;
	}
	if (type != TRANSFORM) {
		return Transform2D();
	}
	const Transform &t = *_data._transform;
	Transform2D m;
	m.x = Vector2(t.basis.rows[0][0], t.basis.rows[1][0]);
	m.y = Vector2(t.basis.rows[0][1], t.basis.rows[1][1]);
	m.origin = Vector2(t.origin.x, t.origin.y);
	return m;
}

Variant::operator Color() const {
	switch (type) {
		case COLOR: return *_as<Color>();
		case STRING: return Color::html(*_as<String>());
		case INT: return Color::hex(uint32_t(_to_int32()));
		default: return Color();
	}
}

// --- Handles and objects ---

Variant::operator RID() const {
	if (type == _RID) {
		return *_as<RID>();
	}
	if (type != OBJECT) {
		return RID();
	}
	const ObjData &od = _get_obj();
	if (!od.ref.is_null()) {
		return od.ref.get_rid();
	}
	// A plain pointer may outlive its object: ask only a registered one.
	if (!od.obj || !ObjectDB::instance_validate(od.obj)) {
		return RID();
	}
	CallError ce;
	Variant ret = od.obj->call("get_rid", nullptr, 0, ce);
	if (ce.error == CallError::CALL_OK && ret.type == _RID) {
		return *ret._as<RID>();
	}
	return RID();
}

Variant::operator Object *() const {
	return type == OBJECT ? _get_obj().obj : nullptr;
}

Variant::operator RefPtr() const {
	return type == OBJECT ? _get_obj().ref : RefPtr();
}

Variant::operator Dictionary() const {
	return type == DICTIONARY ? *_as<Dictionary>() : Dictionary();
}

Variant::operator IP_Address() const {
	if (type == POOL_BYTE_ARRAY || type == POOL_INT_ARRAY || type == POOL_REAL_ARRAY) {
		PoolVector<int> addr = operator PoolVector<int>();
		if (addr.size() == 4) {
			return IP_Address(addr[0], addr[1], addr[2], addr[3]);
		}
	}
	return IP_Address(operator String());
}

// --- Arrays ---

// Element access of the sources, each element wrapped in a value of its
// own type.
static _FORCE_INLINE_ Variant _element(const Array &p_array, int p_index) {
	return p_array[p_index];
}

template <class T>
static _FORCE_INLINE_ Variant _element(const typename PoolVector<T>::Read &p_read, int p_index) {
	return Variant(p_read[p_index]);
}

template <class DA>
struct _ArrayFill;

template <>
struct _ArrayFill<Array> {
	template <class F>
	static Array fill(int p_size, F p_get) {
		Array da;
		// Out of memory the conversion comes out empty, as the pools' do.
		if (da.resize(p_size) != OK) {
			return Array();
		}
		for (int i = 0; i < p_size; i++) {
			da[i] = p_get(i);
		}
		return da;
	}
};

template <class T>
struct _ArrayFill<PoolVector<T>> {
	template <class F>
	static PoolVector<T> fill(int p_size, F p_get) {
		PoolVector<T> da;
		if (p_size == 0 || da.resize(p_size) != OK) {
			return da;
		}
		typename PoolVector<T>::Write w = da.write();
		if (!w.ptr()) {
			return da;
		}
		for (int i = 0; i < p_size; i++) {
			T value = p_get(i);
			w[i] = value;
		}
		return da;
	}
};

template <class DA, class T>
static DA _convert_pool(const PoolVector<T> &p_array) {
	typename PoolVector<T>::Read r = p_array.read();
	return _ArrayFill<DA>::fill(p_array.size(), [&r](int i) { return _element<T>(r, i); });
}

// The destination resized to the source and filled with each element's
// conversion to the destination's element type.
template <class DA>
DA Variant::_convert_array_from_variant() const {
	switch (type) {
		case ARRAY: {
			const Array &a = *_as<Array>();
			return _ArrayFill<DA>::fill(a.size(), [&a](int i) { return _element(a, i); });
		}
		case POOL_BYTE_ARRAY: return _convert_pool<DA>(*_as<PoolVector<uint8_t>>());
		case POOL_INT_ARRAY: return _convert_pool<DA>(*_as<PoolVector<int>>());
		case POOL_REAL_ARRAY: return _convert_pool<DA>(*_as<PoolVector<float>>());
		case POOL_STRING_ARRAY: return _convert_pool<DA>(*_as<PoolVector<String>>());
		case POOL_VECTOR2_ARRAY: return _convert_pool<DA>(*_as<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY: return _convert_pool<DA>(*_as<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY: return _convert_pool<DA>(*_as<PoolVector<Color>>());
		default: return DA();
	}
}

Variant::operator Array() const {
	if (type == ARRAY) {
		return *_as<Array>();
	}
	return _convert_array_from_variant<Array>();
}

Variant::operator PoolVector<uint8_t>() const {
	if (type == POOL_BYTE_ARRAY) {
		return *_as<PoolVector<uint8_t>>();
	}
	return _convert_array_from_variant<PoolVector<uint8_t>>();
}

Variant::operator PoolVector<int>() const {
	if (type == POOL_INT_ARRAY) {
		return *_as<PoolVector<int>>();
	}
	return _convert_array_from_variant<PoolVector<int>>();
}

Variant::operator PoolVector<float>() const {
	if (type == POOL_REAL_ARRAY) {
		return *_as<PoolVector<float>>();
	}
	return _convert_array_from_variant<PoolVector<float>>();
}

Variant::operator PoolVector<String>() const {
	if (type == POOL_STRING_ARRAY) {
		return *_as<PoolVector<String>>();
	}
	return _convert_array_from_variant<PoolVector<String>>();
}

Variant::operator PoolVector<Vector2>() const {
	if (type == POOL_VECTOR2_ARRAY) {
		return *_as<PoolVector<Vector2>>();
	}
	return _convert_array_from_variant<PoolVector<Vector2>>();
}

Variant::operator PoolVector<Vector3>() const {
	if (type == POOL_VECTOR3_ARRAY) {
		return *_as<PoolVector<Vector3>>();
	}
	return _convert_array_from_variant<PoolVector<Vector3>>();
}

Variant::operator PoolVector<Color>() const {
	if (type == POOL_COLOR_ARRAY) {
		return *_as<PoolVector<Color>>();
	}
	return _convert_array_from_variant<PoolVector<Color>>();
}

Variant::operator PoolVector<Plane>() const {
	Array va = operator Array();
	PoolVector<Plane> planes;
	int n = va.size();
	if (n == 0 || planes.resize(n) != OK) {
		return planes;
	}
	PoolVector<Plane>::Write w = planes.write();
	if (!w.ptr()) {
		return planes;
	}
	for (int i = 0; i < n; i++) {
		w[i] = va[i];
	}
	return planes;
}

Variant::operator PoolVector<Face3>() const {
	PoolVector<Vector3> va = operator PoolVector<Vector3>();
	PoolVector<Face3> faces;
	// A trailing one or two vectors make no face.
	int n = va.size() / 3;
	if (n == 0 || faces.resize(n) != OK) {
		return faces;
	}
	PoolVector<Face3>::Write w = faces.write();
	PoolVector<Vector3>::Read r = va.read();
	if (!w.ptr()) {
		return faces;
	}
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < 3; j++) {
			w[i].vertices[j] = r[i * 3 + j];
		}
	}
	return faces;
}

// A Vector with a pooled array's elements, in order.
template <class T>
static Vector<T> _pool_to_vector(const PoolVector<T> &p_from) {
	Vector<T> to;
	int n = p_from.size();
	if (to.resize(n) != OK) {
		return Vector<T>();
	}
	typename PoolVector<T>::Read r = p_from.read();
	for (int i = 0; i < n; i++) {
		to.set(i, r[i]);
	}
	return to;
}

Variant::operator Vector<Variant>() const {
	Array va = operator Array();
	Vector<Variant> to;
	int n = va.size();
	to.resize(n);
	for (int i = 0; i < n; i++) {
		to.set(i, va[i]);
	}
	return to;
}

Variant::operator Vector<uint8_t>() const {
	return _pool_to_vector(operator PoolVector<uint8_t>());
}

Variant::operator Vector<int>() const {
	return _pool_to_vector(operator PoolVector<int>());
}

Variant::operator Vector<float>() const {
	return _pool_to_vector(operator PoolVector<float>());
}

Variant::operator Vector<String>() const {
	return _pool_to_vector(operator PoolVector<String>());
}

Variant::operator Vector<Vector2>() const {
	return _pool_to_vector(operator PoolVector<Vector2>());
}

Variant::operator Vector<Vector3>() const {
	return _pool_to_vector(operator PoolVector<Vector3>());
}

Variant::operator Vector<Color>() const {
	return _pool_to_vector(operator PoolVector<Color>());
}

Variant::operator Vector<Plane>() const {
	Array va = operator Array();
	Vector<Plane> planes;
	int n = va.size();
	planes.resize(n);
	for (int i = 0; i < n; i++) {
		planes.set(i, va[i]);
	}
	return planes;
}

Variant::operator Vector<RID>() const {
	Array va = operator Array();
	Vector<RID> rids;
	int n = va.size();
	rids.resize(n);
	for (int i = 0; i < n; i++) {
		rids.set(i, va[i]);
	}
	return rids;
}

// --- Layout enumerations ---

Variant::operator Margin() const {
	return Margin(operator int());
}

Variant::operator Orientation() const {
	return Orientation(operator int());
}

// --- Construct strings ---

String Variant::get_construct_string() const {
	String vars;
	VariantWriter::write_to_string(*this, vars); // it never fails
	return vars;
}
