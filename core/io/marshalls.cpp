#include "core/io/marshalls.h"

#include "core/class_db.h"

#include <climits>

// --- EncodedObjectAsID ---

void EncodedObjectAsID::set_object_id(ObjectID p_id) {
	id = p_id;
}

ObjectID EncodedObjectAsID::get_object_id() const {
	return id;
}

void EncodedObjectAsID::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_object_id", "id"), &EncodedObjectAsID::set_object_id);
	ClassDB::bind_method(D_METHOD("get_object_id"), &EncodedObjectAsID::get_object_id);
}

namespace {

enum {
	HEADER_TYPE_MASK = 0xFF,
	// int and float: 64-bit payload; Object: sent by instance id.
	HEADER_FLAG_64 = 1 << 16,
	NODE_PATH_NEW_FORMAT = 0x80000000,
	NODE_PATH_FLAG_ABSOLUTE = 1,
	// An older writer kept the property apart from the sub-names.
	NODE_PATH_FLAG_EXTRA_SUBNAME = 2,
	CONTAINER_COUNT_MASK = 0x7FFFFFFF,
};

// Reports name the public entry point whichever helper made the check, with
// the fixed texts that logs and tools know. The checks themselves are
// written apart from those texts, unsigned and free of overflow.
void _report(const char *p_function, int p_line, const char *p_text) {
	_err_print_error(p_function, __FILE__, p_line, p_text);
}

#define MARSHALL_CHECK(m_function, m_cond, m_text, m_retval)                                               \
	do {                                                                                                   \
		if (unlikely(m_cond)) {                                                                            \
			_report(m_function, __LINE__, "Condition ' " m_text " ' is true. returned: " _MKSTR(m_retval)); \
			return m_retval;                                                                               \
		}                                                                                                  \
		_err_error_exists = false;                                                                         \
	} while (0)

#define DECODE_CHECK(m_cond, m_text, m_retval) MARSHALL_CHECK("decode_variant", m_cond, m_text, m_retval)
#define ENCODE_CHECK(m_cond, m_text, m_retval) MARSHALL_CHECK("encode_variant", m_cond, m_text, m_retval)

_FORCE_INLINE_ uint32_t _pad4(uint64_t p_len) {
	return uint32_t((4 - (p_len % 4)) % 4);
}

// --- Reading ---

// The read position in a buffer from outside. ofs may pass size by up to 3
// bytes: string padding is skipped without a check, and the next check
// that needs bytes then fails.
struct Reader {
	const uint8_t *buf = nullptr;
	int64_t size = 0;
	int64_t ofs = 0;

	_FORCE_INLINE_ int64_t left() const { return size - ofs; }
	// Whether n more bytes are there, n taken as unsigned.
	_FORCE_INLINE_ bool fits(uint64_t p_bytes) const { return left() >= 0 && p_bytes <= uint64_t(left()); }
	_FORCE_INLINE_ const uint8_t *ptr() const { return buf + ofs; }
	uint32_t u32() {
		uint32_t v = decode_uint32(ptr());
		ofs += 4;
		return v;
	}
	uint64_t u64() {
		uint64_t v = decode_uint64(ptr());
		ofs += 8;
		return v;
	}
	float f32() {
		float v = decode_float(ptr());
		ofs += 4;
		return v;
	}
};

Error _decode(Reader &r, Variant &r_variant, bool p_allow_objects, int p_depth);

// One element of a pooled array of numbers or vectors.
template <class T>
T _read_element(Reader &r);

template <>
int _read_element<int>(Reader &r) {
	return int32_t(r.u32());
}

template <>
float _read_element<float>(Reader &r) {
	return r.f32();
}

template <>
Vector2 _read_element<Vector2>(Reader &r) {
	float x = r.f32();
	float y = r.f32();
	return Vector2(x, y);
}

template <>
Vector3 _read_element<Vector3>(Reader &r) {
	float x = r.f32();
	float y = r.f32();
	float z = r.f32();
	return Vector3(x, y, z);
}

template <>
Color _read_element<Color>(Reader &r) {
	float c[4];
	for (int i = 0; i < 4; i++) {
		c[i] = r.f32();
	}
	return Color(c[0], c[1], c[2], c[3]);
}

// One string field: byte count, UTF-8 bytes, padding.
Error _decode_string(Reader &r, String &r_string) {
	MARSHALL_CHECK("_decode_string", !r.fits(4), "len < 4", ERR_INVALID_DATA);
	uint32_t strlen = r.u32();
	MARSHALL_CHECK("_decode_string", !r.fits(strlen), "(int)strlen > len", ERR_FILE_EOF);
	String str;
	if (str.parse_utf8_checked((const char *)r.ptr(), int(strlen)) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	r_string = str;
	r.ofs += int64_t(strlen) + _pad4(strlen);
	return OK;
}

Error _decode_int(Reader &r, uint32_t p_header, Variant &r_variant) {
	if (p_header & HEADER_FLAG_64) {
		DECODE_CHECK(!r.fits(8), "len < 8", ERR_INVALID_DATA);
		r_variant = int64_t(r.u64());
		return OK;
	}
	DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
	r_variant = int32_t(r.u32());
	return OK;
}

Error _decode_real(Reader &r, uint32_t p_header, Variant &r_variant) {
	if (p_header & HEADER_FLAG_64) {
		DECODE_CHECK(!r.fits(8), "len < (int)8", ERR_INVALID_DATA);
		r_variant = decode_double(r.ptr());
		r.ofs += 8;
		return OK;
	}
	DECODE_CHECK(!r.fits(4), "len < (int)4", ERR_INVALID_DATA);
	r_variant = r.f32();
	return OK;
}

// Vector2 ... Color: a fixed number of 32-bit floats.
Error _decode_math(Reader &r, Variant::Type p_type, Variant &r_variant) {
	float f[12];
	int count = 0;
	switch (p_type) {
		case Variant::VECTOR2:
			DECODE_CHECK(!r.fits(4 * 2), "len < (int)4 * 2", ERR_INVALID_DATA);
			count = 2;
			break;
		case Variant::VECTOR3:
			DECODE_CHECK(!r.fits(4 * 3), "len < (int)4 * 3", ERR_INVALID_DATA);
			count = 3;
			break;
		case Variant::TRANSFORM2D:
		case Variant::AABB:
			DECODE_CHECK(!r.fits(4 * 6), "len < (int)4 * 6", ERR_INVALID_DATA);
			count = 6;
			break;
		case Variant::BASIS:
			DECODE_CHECK(!r.fits(4 * 9), "len < (int)4 * 9", ERR_INVALID_DATA);
			count = 9;
			break;
		case Variant::TRANSFORM:
			DECODE_CHECK(!r.fits(4 * 12), "len < (int)4 * 12", ERR_INVALID_DATA);
			count = 12;
			break;
		default: // Rect2, Plane, Quat, Color
			DECODE_CHECK(!r.fits(4 * 4), "len < (int)4 * 4", ERR_INVALID_DATA);
			count = 4;
			break;
	}
	for (int i = 0; i < count; i++) {
		f[i] = r.f32();
	}
	switch (p_type) {
		case Variant::VECTOR2:
			r_variant = Vector2(f[0], f[1]);
			break;
		case Variant::RECT2:
			r_variant = Rect2(f[0], f[1], f[2], f[3]);
			break;
		case Variant::VECTOR3:
			r_variant = Vector3(f[0], f[1], f[2]);
			break;
		case Variant::TRANSFORM2D:
			r_variant = Transform2D(f[0], f[1], f[2], f[3], f[4], f[5]);
			break;
		case Variant::PLANE:
			r_variant = Plane(f[0], f[1], f[2], f[3]);
			break;
		case Variant::QUAT:
			r_variant = Quat(f[0], f[1], f[2], f[3]);
			break;
		case Variant::AABB:
			r_variant = ::AABB(Vector3(f[0], f[1], f[2]), Vector3(f[3], f[4], f[5]));
			break;
		case Variant::BASIS:
			r_variant = Basis(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
			break;
		case Variant::TRANSFORM:
			r_variant = Transform(Basis(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]), Vector3(f[9], f[10], f[11]));
			break;
		default:
			r_variant = Color(f[0], f[1], f[2], f[3]);
			break;
	}
	return OK;
}

Error _decode_node_path(Reader &r, Variant &r_variant) {
	DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
	uint32_t first = decode_uint32(r.ptr());
	if (!(first & NODE_PATH_NEW_FORMAT)) {
		// The older form: the whole path as text, no padding.
		r.ofs += 4;
		DECODE_CHECK(!r.fits(first), "(int)strlen > len", ERR_INVALID_DATA);
		String text;
		if (text.parse_utf8_checked((const char *)r.ptr(), int(first)) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		r.ofs += first;
		NodePath path;
		Error err = NodePath::parse(text, path);
		if (err == ERR_OUT_OF_MEMORY) {
			return err;
		}
		// Bad text reports as it always has, and gives the empty path.
		r_variant = err == OK ? path : NodePath(text);
		return OK;
	}
	DECODE_CHECK(!r.fits(12), "len < 12", ERR_INVALID_DATA);
	uint64_t name_count = r.u32() & ~uint32_t(NODE_PATH_NEW_FORMAT);
	uint64_t subname_count = r.u32();
	uint32_t flags = r.u32();
	if (flags & NODE_PATH_FLAG_EXTRA_SUBNAME) {
		subname_count++;
	}
	Vector<StringName> names;
	Vector<StringName> subnames;
	// Every name needs at least its count word, so the loop ends with the data.
	for (uint64_t i = 0; i < name_count + subname_count; i++) {
		DECODE_CHECK(!r.fits(4), "(int)len < 4", ERR_INVALID_DATA);
		uint32_t strlen = r.u32();
		uint32_t pad = _pad4(strlen);
		DECODE_CHECK(!r.fits(uint64_t(strlen) + pad), "(int)strlen + pad > len", ERR_INVALID_DATA);
		String str;
		if (str.parse_utf8_checked((const char *)r.ptr(), int(strlen)) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		r.ofs += int64_t(strlen) + pad;
		// A name that comes out empty from text is one memory ran out for.
		StringName name = str;
		if ((name == StringName() && !str.empty()) || (i < name_count ? names.push_back(name) : subnames.push_back(name))) {
			return ERR_OUT_OF_MEMORY;
		}
	}
	NodePath path(names, subnames, flags & NODE_PATH_FLAG_ABSOLUTE);
	// The path is empty only when memory ran out for it.
	if (path.is_empty() && (names.size() || subnames.size())) {
		return ERR_OUT_OF_MEMORY;
	}
	r_variant = path;
	return OK;
}

Error _decode_object_by_id(Reader &r, Variant &r_variant) {
	DECODE_CHECK(!r.fits(8), "len < 8", ERR_INVALID_DATA);
	ObjectID id = r.u64();
	if (id == 0) {
		r_variant = (Object *)nullptr;
		return OK;
	}
	Ref<EncodedObjectAsID> placeholder;
	placeholder.instance();
	if (placeholder.is_null()) {
		return ERR_OUT_OF_MEMORY;
	}
	placeholder->set_object_id(id);
	r_variant = placeholder;
	return OK;
}

// Sets the stored properties that follow the class name on p_object.
Error _decode_object_properties(Reader &r, Object *p_object, int p_depth) {
	DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
	int32_t count = int32_t(r.u32());
	for (int32_t i = 0; i < count; i++) {
		String name;
		Error err = _decode_string(r, name);
		if (err) {
			return err;
		}
		Variant value;
		err = _decode(r, value, true, p_depth + 1);
		if (err) {
			return err;
		}
		StringName property = name;
		// A name that comes out empty from text is one memory ran out for.
		if (property == StringName() && !name.empty()) {
			return ERR_OUT_OF_MEMORY;
		}
		p_object->set(property, value);
	}
	return OK;
}

Error _decode_object_in_full(Reader &r, Variant &r_variant, bool p_allow_objects, int p_depth) {
	DECODE_CHECK(!p_allow_objects, "!p_allow_objects", ERR_UNAUTHORIZED);
	String class_name;
	Error err = _decode_string(r, class_name);
	if (err) {
		return err;
	}
	if (class_name.empty()) {
		r_variant = (Object *)nullptr;
		return OK;
	}
	Object *obj = ClassDB::instance(StringName(class_name));
	DECODE_CHECK(!obj, "!obj", ERR_UNAVAILABLE);

	Reference *ref = Object::cast_to<Reference>(obj);
	if (ref) {
		// Counting starts here, so a failure below lets the object go.
		Ref<Reference> holder(ref);
		err = _decode_object_properties(r, obj, p_depth);
		if (err == OK) {
			r_variant = holder;
		}
		return err;
	}
	err = _decode_object_properties(r, obj, p_depth);
	if (err) {
		memdelete(obj);
		return err;
	}
	// A plain object belongs to the caller from here on.
	r_variant = obj;
	return OK;
}

Error _decode_dictionary(Reader &r, Variant &r_variant, bool p_allow_objects, int p_depth) {
	DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
	uint32_t count = r.u32() & CONTAINER_COUNT_MASK;
	Dictionary d;
	// Each entry needs at least 8 bytes, so a false count ends with the data.
	for (uint32_t i = 0; i < count; i++) {
		Variant key;
		Error err = _decode(r, key, p_allow_objects, p_depth + 1);
		DECODE_CHECK(err, "err", err);
		Variant value;
		err = _decode(r, value, p_allow_objects, p_depth + 1);
		DECODE_CHECK(err, "err", err);
		Variant *slot = d.getptr_or_insert(key);
		if (!slot) {
			return ERR_OUT_OF_MEMORY;
		}
		*slot = value;
		if (slot->get_type() != value.get_type()) {
			return ERR_OUT_OF_MEMORY;
		}
	}
	r_variant = d;
	return OK;
}

Error _decode_array(Reader &r, Variant &r_variant, bool p_allow_objects, int p_depth) {
	DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
	uint32_t count = r.u32() & CONTAINER_COUNT_MASK;
	Array a;
	for (uint32_t i = 0; i < count; i++) {
		Variant element;
		Error err = _decode(r, element, p_allow_objects, p_depth + 1);
		DECODE_CHECK(err, "err", err);
		// push_back cannot report: out of memory the size stays.
		a.push_back(element);
		// A copy whose payload could not be had comes out Nil.
		if (a.size() != int(i) + 1 || a[i].get_type() != element.get_type()) {
			return ERR_OUT_OF_MEMORY;
		}
	}
	r_variant = a;
	return OK;
}

Error _decode_byte_array(Reader &r, Variant &r_variant) {
	DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
	uint32_t count = r.u32();
	DECODE_CHECK(!r.fits(count), "(int)count > len", ERR_INVALID_DATA);
	PoolVector<uint8_t> data;
	if (count) {
		ERR_FAIL_COND_V(data.resize(int(count)) != OK, ERR_OUT_OF_MEMORY);
		PoolVector<uint8_t>::Write w = data.write();
		ERR_FAIL_COND_V(!w.ptr(), ERR_OUT_OF_MEMORY);
		memcpy(w.ptr(), r.ptr(), count);
	}
	r.ofs += int64_t(count) + _pad4(count);
	r_variant = data;
	return OK;
}

// PoolIntArray, PoolRealArray, PoolVector2Array, PoolVector3Array and
// PoolColorArray: a count, then count elements of p_fields 32-bit words.
template <class T>
Error _decode_pool(Reader &r, Variant &r_variant, int p_fields, const char *p_text) {
	DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
	uint32_t count = r.u32();
	if (!r.fits(uint64_t(count) * 4 * p_fields)) {
		_report("decode_variant", __LINE__, p_text);
		return ERR_INVALID_DATA;
	}
	PoolVector<T> data;
	if (count) {
		ERR_FAIL_COND_V(data.resize(int(count)) != OK, ERR_OUT_OF_MEMORY);
		typename PoolVector<T>::Write w = data.write();
		ERR_FAIL_COND_V(!w.ptr(), ERR_OUT_OF_MEMORY);
		for (uint32_t i = 0; i < count; i++) {
			w[i] = _read_element<T>(r);
		}
	}
	r_variant = data;
	return OK;
}

Error _decode_string_array(Reader &r, Variant &r_variant) {
	DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
	int32_t count = int32_t(r.u32());
	PoolVector<String> strings;
	for (int32_t i = 0; i < count; i++) {
		DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
		uint32_t strlen = r.u32();
		DECODE_CHECK(!r.fits(strlen), "(int)strlen > len", ERR_INVALID_DATA);
		// The text ends at the zero byte the writer puts last.
		String str;
		if (str.parse_utf8_checked((const char *)r.ptr(), int(strlen)) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		strings.push_back(str);
		if (strings.size() != i + 1) {
			return ERR_OUT_OF_MEMORY;
		}
		r.ofs += int64_t(strlen) + _pad4(strlen);
	}
	r_variant = strings;
	return OK;
}

Error _decode_container(Reader &r, uint32_t p_header, Variant &r_variant, bool p_allow_objects, int p_depth) {
	DECODE_CHECK(p_depth >= ENCODE_MAX_DEPTH, "p_depth >= ENCODE_MAX_DEPTH", ERR_INVALID_DATA);
	switch (p_header & HEADER_TYPE_MASK) {
		case Variant::OBJECT:
			if (p_header & HEADER_FLAG_64) {
				return _decode_object_by_id(r, r_variant);
			}
			return _decode_object_in_full(r, r_variant, p_allow_objects, p_depth);
		case Variant::DICTIONARY:
			return _decode_dictionary(r, r_variant, p_allow_objects, p_depth);
		default:
			return _decode_array(r, r_variant, p_allow_objects, p_depth);
	}
}

Error _decode(Reader &r, Variant &r_variant, bool p_allow_objects, int p_depth) {
	DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
	uint32_t header = r.u32();
	uint32_t type = header & HEADER_TYPE_MASK;
	DECODE_CHECK(type >= Variant::VARIANT_MAX, "(type & 0xFF) >= Variant::VARIANT_MAX", ERR_INVALID_DATA);

	switch (type) {
		case Variant::NIL:
			r_variant = Variant();
			return OK;
		case Variant::BOOL:
			DECODE_CHECK(!r.fits(4), "len < 4", ERR_INVALID_DATA);
			r_variant = r.u32() != 0;
			return OK;
		case Variant::INT:
			return _decode_int(r, header, r_variant);
		case Variant::REAL:
			return _decode_real(r, header, r_variant);
		case Variant::STRING: {
			String str;
			Error err = _decode_string(r, str);
			if (err == OK) {
				r_variant = str;
			}
			return err;
		}
		case Variant::NODE_PATH:
			return _decode_node_path(r, r_variant);
		case Variant::_RID:
			r_variant = RID();
			return OK;
		case Variant::OBJECT:
		case Variant::DICTIONARY:
		case Variant::ARRAY:
			return _decode_container(r, header, r_variant, p_allow_objects, p_depth);
		case Variant::POOL_BYTE_ARRAY:
			return _decode_byte_array(r, r_variant);
		case Variant::POOL_INT_ARRAY:
			return _decode_pool<int>(r, r_variant, 1, "Condition ' (int)count * 4 > len ' is true. returned: ERR_INVALID_DATA");
		case Variant::POOL_REAL_ARRAY:
			return _decode_pool<float>(r, r_variant, 1, "Condition ' (int)count * 4 > len ' is true. returned: ERR_INVALID_DATA");
		case Variant::POOL_STRING_ARRAY:
			return _decode_string_array(r, r_variant);
		case Variant::POOL_VECTOR2_ARRAY:
			return _decode_pool<Vector2>(r, r_variant, 2, "Condition ' (int)count * 4 * 2 > len ' is true. returned: ERR_INVALID_DATA");
		case Variant::POOL_VECTOR3_ARRAY:
			return _decode_pool<Vector3>(r, r_variant, 3, "Condition ' (int)count * 4 * 3 > len ' is true. returned: ERR_INVALID_DATA");
		case Variant::POOL_COLOR_ARRAY:
			return _decode_pool<Color>(r, r_variant, 4, "Condition ' (int)count * 4 * 4 > len ' is true. returned: ERR_INVALID_DATA");
		default: { // Vector2 ... Color
			Error err = _decode_math(r, Variant::Type(type), r_variant);
			// Matrices and boxes live on the heap: Nil when memory ran out.
			if (err == OK && r_variant.get_type() != Variant::Type(type)) {
				return ERR_OUT_OF_MEMORY;
			}
			return err;
		}
	}
}

// --- Writing ---

// The write position. With a null buffer nothing is written and only the
// length grows, so measuring and writing take the same path.
struct Writer {
	uint8_t *buf = nullptr;
	int64_t len = 0;

	void u32(uint32_t p_value) {
		if (buf) {
			encode_uint32(p_value, buf + len);
		}
		len += 4;
	}
	void u64(uint64_t p_value) {
		if (buf) {
			encode_uint64(p_value, buf + len);
		}
		len += 8;
	}
	void f32(float p_value) {
		if (buf) {
			encode_float(p_value, buf + len);
		}
		len += 4;
	}
	void bytes(const void *p_data, int64_t p_size) {
		if (buf && p_size) {
			memcpy(buf + len, p_data, p_size);
		}
		len += p_size;
	}
	// Zeros up to a multiple of 4, so no stale buffer bytes leave with
	// the value.
	void pad() {
		while (len % 4) {
			if (buf) {
				buf[len] = 0;
			}
			len++;
		}
	}
};

Error _encode(const Variant &p_variant, Writer &w, bool p_object_as_id, int p_depth);

// Byte count, UTF-8 bytes, zero padding.
void _encode_utf8(const CharString &p_utf8, Writer &w) {
	w.u32(uint32_t(p_utf8.length()));
	w.bytes(p_utf8.get_data(), p_utf8.length());
	w.pad();
}

void _encode_string(const String &p_string, Writer &w) {
	_encode_utf8(p_string.utf8(), w);
}

void _encode_node_path(const NodePath &p_path, Writer &w) {
	int name_count = p_path.get_name_count();
	int subname_count = p_path.get_subname_count();
	w.u32(uint32_t(name_count) | NODE_PATH_NEW_FORMAT);
	w.u32(uint32_t(subname_count));
	w.u32(p_path.is_absolute() ? uint32_t(NODE_PATH_FLAG_ABSOLUTE) : 0);
	for (int i = 0; i < name_count + subname_count; i++) {
		StringName name = i < name_count ? p_path.get_name(i) : p_path.get_subname(i - name_count);
		_encode_string(String(name), w);
	}
}

void _encode_real(const Variant &p_variant, Writer &w) {
	float f[12];
	int count = 0;
	switch (p_variant.get_type()) {
		case Variant::VECTOR2: {
			Vector2 v = p_variant;
			f[count++] = v.x;
			f[count++] = v.y;
		} break;
		case Variant::RECT2: {
			Rect2 v = p_variant;
			f[count++] = v.position.x;
			f[count++] = v.position.y;
			f[count++] = v.size.x;
			f[count++] = v.size.y;
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_variant;
			f[count++] = v.x;
			f[count++] = v.y;
			f[count++] = v.z;
		} break;
		case Variant::TRANSFORM2D: {
			Transform2D v = p_variant;
			for (int i = 0; i < 3; i++) {
				f[count++] = v[i].x;
				f[count++] = v[i].y;
			}
		} break;
		case Variant::PLANE: {
			Plane v = p_variant;
			f[count++] = v.normal.x;
			f[count++] = v.normal.y;
			f[count++] = v.normal.z;
			f[count++] = v.d;
		} break;
		case Variant::QUAT: {
			Quat v = p_variant;
			f[count++] = v.x;
			f[count++] = v.y;
			f[count++] = v.z;
			f[count++] = v.w;
		} break;
		case Variant::AABB: {
			::AABB v = p_variant;
			for (int i = 0; i < 3; i++) {
				f[count++] = v.position[i];
			}
			for (int i = 0; i < 3; i++) {
				f[count++] = v.size[i];
			}
		} break;
		case Variant::BASIS:
		case Variant::TRANSFORM: {
			Transform v = p_variant.get_type() == Variant::BASIS ? Transform(Basis(p_variant), Vector3()) : Transform(p_variant);
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					f[count++] = v.basis.rows[i][j];
				}
			}
			if (p_variant.get_type() == Variant::TRANSFORM) {
				for (int i = 0; i < 3; i++) {
					f[count++] = v.origin[i];
				}
			}
		} break;
		default: {
			Color v = p_variant;
			f[count++] = v.r;
			f[count++] = v.g;
			f[count++] = v.b;
			f[count++] = v.a;
		} break;
	}
	for (int i = 0; i < count; i++) {
		w.f32(f[i]);
	}
}

// The object's id while it is alive, else 0.
void _encode_object_by_id(const Variant &p_variant, Writer &w) {
	Object *obj = p_variant;
	w.u64(obj && ObjectDB::instance_validate(obj) ? obj->get_instance_id() : 0);
}

// Class name and stored properties; objects held in the properties go in
// full too.
Error _encode_object_in_full(const Variant &p_variant, Writer &w, int p_depth) {
	Object *obj = p_variant;
	if (!obj || !ObjectDB::instance_validate(obj)) {
		w.u32(0);
		return OK;
	}
	_encode_string(obj->get_class(), w);
	List<PropertyInfo> props;
	obj->get_property_list(&props, false);
	uint32_t count = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			count++;
		}
	}
	w.u32(count);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		_encode_string(E->get().name, w);
		Error err = _encode(obj->get(E->get().name), w, false, p_depth + 1);
		if (err) {
			return err;
		}
		ENCODE_CHECK(w.len % 4, "len % 4", ERR_BUG);
	}
	return OK;
}

Error _encode_dictionary(const Dictionary &p_dict, Writer &w, bool p_object_as_id, int p_depth) {
	w.u32(uint32_t(p_dict.size()));
	List<Variant> keys;
	p_dict.get_key_list(&keys);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		Error err = _encode(E->get(), w, p_object_as_id, p_depth + 1);
		if (err) {
			return err;
		}
		ENCODE_CHECK(w.len % 4, "len % 4", ERR_BUG);
		const Variant *value = p_dict.getptr(E->get());
		err = _encode(value ? *value : Variant(), w, p_object_as_id, p_depth + 1);
		if (err) {
			return err;
		}
		ENCODE_CHECK(w.len % 4, "len % 4", ERR_BUG);
	}
	return OK;
}

Error _encode_array(const Array &p_array, Writer &w, bool p_object_as_id, int p_depth) {
	w.u32(uint32_t(p_array.size()));
	for (int i = 0; i < p_array.size(); i++) {
		Error err = _encode(p_array[i], w, p_object_as_id, p_depth + 1);
		if (err) {
			return err;
		}
		ENCODE_CHECK(w.len % 4, "len % 4", ERR_BUG);
	}
	return OK;
}

Error _encode_container(const Variant &p_variant, Writer &w, bool p_object_as_id, int p_depth) {
	ENCODE_CHECK(p_depth >= ENCODE_MAX_DEPTH, "p_depth >= ENCODE_MAX_DEPTH", ERR_INVALID_DATA);
	switch (p_variant.get_type()) {
		case Variant::OBJECT:
			if (p_object_as_id) {
				_encode_object_by_id(p_variant, w);
				return OK;
			}
			return _encode_object_in_full(p_variant, w, p_depth);
		case Variant::DICTIONARY:
			return _encode_dictionary(p_variant, w, p_object_as_id, p_depth);
		default:
			return _encode_array(p_variant, w, p_object_as_id, p_depth);
	}
}

void _encode_byte_array(const PoolVector<uint8_t> &p_data, Writer &w) {
	w.u32(uint32_t(p_data.size()));
	PoolVector<uint8_t>::Read r = p_data.read();
	w.bytes(r.ptr(), p_data.size());
	w.pad();
}

void _encode_string_array(const PoolVector<String> &p_data, Writer &w) {
	w.u32(uint32_t(p_data.size()));
	PoolVector<String>::Read r = p_data.read();
	for (int i = 0; i < p_data.size(); i++) {
		CharString utf8 = r[i].utf8();
		// The entry keeps its final zero byte.
		w.u32(uint32_t(utf8.length() + 1));
		w.bytes(utf8.get_data(), utf8.length());
		const uint8_t zero = 0;
		w.bytes(&zero, 1);
		w.pad();
	}
}

template <class T>
void _write_element(const T &p_value, Writer &w);

template <>
void _write_element<int>(const int &p_value, Writer &w) {
	w.u32(uint32_t(p_value));
}

template <>
void _write_element<float>(const float &p_value, Writer &w) {
	w.f32(p_value);
}

template <>
void _write_element<Vector2>(const Vector2 &p_value, Writer &w) {
	w.f32(p_value.x);
	w.f32(p_value.y);
}

template <>
void _write_element<Vector3>(const Vector3 &p_value, Writer &w) {
	w.f32(p_value.x);
	w.f32(p_value.y);
	w.f32(p_value.z);
}

template <>
void _write_element<Color>(const Color &p_value, Writer &w) {
	w.f32(p_value.r);
	w.f32(p_value.g);
	w.f32(p_value.b);
	w.f32(p_value.a);
}

template <class T>
void _encode_pool(const PoolVector<T> &p_data, Writer &w) {
	w.u32(uint32_t(p_data.size()));
	typename PoolVector<T>::Read r = p_data.read();
	for (int i = 0; i < p_data.size(); i++) {
		_write_element<T>(r[i], w);
	}
}

Error _encode(const Variant &p_variant, Writer &w, bool p_object_as_id, int p_depth) {
	Variant::Type type = p_variant.get_type();
	uint32_t header = type;
	if (type == Variant::INT || (type == Variant::OBJECT && p_object_as_id)) {
		header |= HEADER_FLAG_64;
	}
	w.u32(header);
	switch (type) {
		case Variant::NIL:
		case Variant::_RID:
			return OK;
		case Variant::BOOL:
			w.u32(bool(p_variant) ? 1 : 0);
			return OK;
		case Variant::INT:
			w.u64(uint64_t(int64_t(p_variant)));
			return OK;
		case Variant::REAL:
			w.f32(float(p_variant));
			return OK;
		case Variant::STRING:
			_encode_string(p_variant, w);
			return OK;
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
			_encode_real(p_variant, w);
			return OK;
		case Variant::NODE_PATH:
			_encode_node_path(p_variant, w);
			return OK;
		case Variant::OBJECT:
		case Variant::DICTIONARY:
		case Variant::ARRAY:
			return _encode_container(p_variant, w, p_object_as_id, p_depth);
		case Variant::POOL_BYTE_ARRAY:
			_encode_byte_array(p_variant, w);
			return OK;
		case Variant::POOL_INT_ARRAY:
			_encode_pool<int>(p_variant, w);
			return OK;
		case Variant::POOL_REAL_ARRAY:
			_encode_pool<float>(p_variant, w);
			return OK;
		case Variant::POOL_STRING_ARRAY:
			_encode_string_array(p_variant, w);
			return OK;
		case Variant::POOL_VECTOR2_ARRAY:
			_encode_pool<Vector2>(p_variant, w);
			return OK;
		case Variant::POOL_VECTOR3_ARRAY:
			_encode_pool<Vector3>(p_variant, w);
			return OK;
		case Variant::POOL_COLOR_ARRAY:
			_encode_pool<Color>(p_variant, w);
			return OK;
		default:
			_report("encode_variant", __LINE__, "Method/Function Failed, returning: ERR_BUG");
			return ERR_BUG;
	}
}

} // namespace

Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects) {
	Reader r;
	r.buf = p_buffer;
	r.size = p_buffer ? p_len : 0;
	Variant result;
	Error err = _decode(r, result, p_allow_objects, 0);
	if (r_len) {
		*r_len = int(r.ofs);
	}
	if (err == OK) {
		r_variant = result;
	}
	return err;
}

Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_object_as_id) {
	Writer w;
	w.buf = r_buffer;
	r_len = 0;
	Error err = _encode(p_variant, w, p_object_as_id, 0);
	ENCODE_CHECK(w.len > INT_MAX, "len > INT_MAX", ERR_OUT_OF_MEMORY);
	r_len = int(w.len);
	return err;
}
