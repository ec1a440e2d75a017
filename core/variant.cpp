#include "core/variant.h"

#include "core/hashfuncs.h"
#include "core/reference.h"
#include "core/object.h"
#include "core/resource.h"

#include <new>
#include <string.h>

// Every inline handle must fit the payload; the value is the tag and 16
// bytes, padded to 24 on a 64-bit build.
static_assert(sizeof(String) <= 16 && sizeof(NodePath) <= 16 && sizeof(RID) <= 16, "payload too small");
static_assert(sizeof(Array) <= 16 && sizeof(Dictionary) <= 16 && sizeof(PoolVector<uint8_t>) <= 16, "payload too small");
static_assert(sizeof(Rect2) <= 16 && sizeof(Plane) <= 16 && sizeof(Quat) <= 16 && sizeof(Color) <= 16, "payload too small");
static_assert(sizeof(Variant) == 24, "a value is its tag and a 16-byte payload");

// --- Type names and small queries ---

String Variant::get_type_name(Variant::Type p_type) {
	static const char *const names[VARIANT_MAX] = {
		"Nil",
		"bool",
		"int",
		"float",
		"String",
		"Vector2",
		"Rect2",
		"Vector3",
		"Transform2D",
		"Plane",
		"Quat",
		"AABB",
		"Basis",
		"Transform",
		"Color",
		"NodePath",
		"RID",
		"Object",
		"Dictionary",
		"Array",
		"PoolByteArray",
		"PoolIntArray",
		"PoolRealArray",
		"PoolStringArray",
		"PoolVector2Array",
		"PoolVector3Array",
		"PoolColorArray",
	};
	if (int(p_type) < 0 || int(p_type) >= VARIANT_MAX) {
		return String();
	}
	return names[p_type];
}

bool Variant::is_ref() const {
	return type == OBJECT && !_get_obj().ref.is_null();
}

Object *Variant::get_validated_object() const {
	if (type != OBJECT) {
		return nullptr;
	}
	Object *obj = _get_obj().obj;
	if (!obj || (_get_obj().ref.is_null() && !ObjectDB::instance_validate(obj))) {
		return nullptr;
	}
	return obj;
}

bool Variant::is_shared() const {
	return type == OBJECT || type == DICTIONARY || type == ARRAY;
}

void Variant::static_assign(const Variant &) {
}

// --- Copy and release ---

// --- Blocks of the heap-held payloads ---
//
// Copies of transforms are frequent and their blocks small: each thread
// keeps a few freed blocks of each of the four types for the next copy.
// The allocator's counters still see every block taken and given back.
// Trivially destructible, so a value released while the thread ends still
// finds it; BlockCacheCleaner empties it and closes it first.

namespace {

enum {
	CACHED_TYPES = 4,
	CACHED_BLOCKS = 32,
};

struct BlockCache {
	void *blocks[CACHED_TYPES][CACHED_BLOCKS];
	int8_t counts[CACHED_TYPES];
	bool closed;
};

thread_local BlockCache block_cache = {};

struct BlockCacheCleaner {
	bool armed = false;
	~BlockCacheCleaner() {
		block_cache.closed = true;
		for (int t = 0; t < CACHED_TYPES; t++) {
			while (block_cache.counts[t] > 0) {
				Memory::free_uncounted(block_cache.blocks[t][--block_cache.counts[t]]);
			}
		}
	}
};

thread_local BlockCacheCleaner block_cache_cleaner;

template <class T>
struct BlockSlot;
template <>
struct BlockSlot<Transform2D> {
	enum { INDEX = 0 };
};
template <>
struct BlockSlot<::AABB> {
	enum { INDEX = 1 };
};
template <>
struct BlockSlot<Basis> {
	enum { INDEX = 2 };
};
template <>
struct BlockSlot<Transform> {
	enum { INDEX = 3 };
};

} // namespace

template <class T>
static _FORCE_INLINE_ T *_new_block(const T &p_from) {
	const int t = BlockSlot<T>::INDEX;
	void *mem;
	if (block_cache.counts[t] > 0) {
		mem = block_cache.blocks[t][--block_cache.counts[t]];
		Memory::count_as_allocated(mem);
	} else {
		mem = Memory::alloc_static(sizeof(T));
		// Out of memory: the caller's value becomes Nil.
		if (!mem) {
			return nullptr;
		}
	}
	return memnew_placement(mem, T(p_from));
}

template <class T>
static _FORCE_INLINE_ void _free_block(T *p_block) {
	const int t = BlockSlot<T>::INDEX;
	if (block_cache.counts[t] == CACHED_BLOCKS || block_cache.closed) {
		Memory::free_static(p_block);
		return;
	}
	// Armed on first use, so the thread frees what it keeps when it ends.
	block_cache_cleaner.armed = true;
	Memory::count_as_freed(p_block);
	block_cache.blocks[t][block_cache.counts[t]++] = p_block;
}

Variant::Type Variant::_copy_payload(Data &r_data, const Variant &p_source) {
	void *mem = r_data._mem;
	const Data &src = p_source._data;
	switch (p_source.type) {
		case NIL: break;
		case BOOL: r_data._bool = src._bool; break;
		case INT: r_data._int = src._int; break;
		case REAL: r_data._real = src._real; break;
		case STRING: memnew_placement(mem, String(*p_source._as<String>())); break;
		case VECTOR2: memnew_placement(mem, Vector2(*p_source._as<Vector2>())); break;
		case RECT2: memnew_placement(mem, Rect2(*p_source._as<Rect2>())); break;
		case VECTOR3: memnew_placement(mem, Vector3(*p_source._as<Vector3>())); break;
		case TRANSFORM2D: r_data._transform2d = _new_block<Transform2D>(*src._transform2d); return r_data._transform2d ? TRANSFORM2D : NIL;
		case PLANE: memnew_placement(mem, Plane(*p_source._as<Plane>())); break;
		case QUAT: memnew_placement(mem, Quat(*p_source._as<Quat>())); break;
		case AABB: r_data._aabb = _new_block<::AABB>(*src._aabb); return r_data._aabb ? AABB : NIL;
		case BASIS: r_data._basis = _new_block<Basis>(*src._basis); return r_data._basis ? BASIS : NIL;
		case TRANSFORM: r_data._transform = _new_block<Transform>(*src._transform); return r_data._transform ? TRANSFORM : NIL;
		case COLOR: memnew_placement(mem, Color(*p_source._as<Color>())); break;
		case NODE_PATH: memnew_placement(mem, NodePath(*p_source._as<NodePath>())); break;
		case _RID: memnew_placement(mem, RID(*p_source._as<RID>())); break;
		case OBJECT: memnew_placement(mem, ObjData(p_source._get_obj())); break;
		case DICTIONARY: memnew_placement(mem, Dictionary(*p_source._as<Dictionary>())); break;
		case ARRAY: memnew_placement(mem, Array(*p_source._as<Array>())); break;
		case POOL_BYTE_ARRAY: memnew_placement(mem, PoolVector<uint8_t>(*p_source._as<PoolVector<uint8_t>>())); break;
		case POOL_INT_ARRAY: memnew_placement(mem, PoolVector<int>(*p_source._as<PoolVector<int>>())); break;
		case POOL_REAL_ARRAY: memnew_placement(mem, PoolVector<float>(*p_source._as<PoolVector<float>>())); break;
		case POOL_STRING_ARRAY: memnew_placement(mem, PoolVector<String>(*p_source._as<PoolVector<String>>())); break;
		case POOL_VECTOR2_ARRAY: memnew_placement(mem, PoolVector<Vector2>(*p_source._as<PoolVector<Vector2>>())); break;
		case POOL_VECTOR3_ARRAY: memnew_placement(mem, PoolVector<Vector3>(*p_source._as<PoolVector<Vector3>>())); break;
		case POOL_COLOR_ARRAY: memnew_placement(mem, PoolVector<Color>(*p_source._as<PoolVector<Color>>())); break;
		default: break;
	}
	return p_source.type;
}

// Nil, bool, int and float payloads copied by their own width: whole-
// payload copies of a value just written would wait on that narrower store,
// a stall the interpreter meets on every result it writes. The value is
// read before p_clear runs, as it may live inside the payload released.
template <class Clear>
static _FORCE_INLINE_ void _take_plain(Variant::Type &r_type, Variant::Type p_type, const void *p_src, void *p_dst, Clear p_clear) {
	bool b = false;
	int64_t i = 0;
	double r = 0.0;
	switch (p_type) {
		case Variant::BOOL: b = *static_cast<const bool *>(p_src); break;
		case Variant::INT: i = *static_cast<const int64_t *>(p_src); break;
		case Variant::REAL: r = *static_cast<const double *>(p_src); break;
		default: break;
	}
	p_clear();
	switch (p_type) {
		case Variant::BOOL: *static_cast<bool *>(p_dst) = b; break;
		case Variant::INT: *static_cast<int64_t *>(p_dst) = i; break;
		case Variant::REAL: *static_cast<double *>(p_dst) = r; break;
		default: break;
	}
	r_type = p_type;
}

void Variant::reference(const Variant &p_variant) {
	if (p_variant.type <= REAL) {
		_take_plain(type, p_variant.type, p_variant._data._mem, _data._mem, [this]() { if (type > REAL) { clear(); } });
		return;
	}
	// The source may live inside the payload that clear() releases (an
	// element of an array only this value holds): copy it out first. The
	// handles are single pointers, so the finished payload moves as bytes.
	Data copy;
	Type new_type = _copy_payload(copy, p_variant);
	clear();
	_data = copy;
	type = new_type;
}

template <class T>
static _FORCE_INLINE_ void _assign_as(void *p_dst, const void *p_src) {
	*static_cast<T *>(p_dst) = *static_cast<const T *>(p_src);
}

void Variant::operator=(const Variant &p_variant) {
	if (this == &p_variant) {
		return;
	}
	if (type != p_variant.type) {
		reference(p_variant);
		return;
	}
	void *dst = _data._mem;
	const void *src = p_variant._data._mem;
	switch (type) {
		case NIL: break;
		case BOOL: _data._bool = p_variant._data._bool; break;
		case INT: _data._int = p_variant._data._int; break;
		case REAL: _data._real = p_variant._data._real; break;
		case STRING: _assign_as<String>(dst, src); break;
		case VECTOR2: _assign_as<Vector2>(dst, src); break;
		case RECT2: _assign_as<Rect2>(dst, src); break;
		case VECTOR3: _assign_as<Vector3>(dst, src); break;
		// The heap types overwrite their own block.
		case TRANSFORM2D: *_data._transform2d = *p_variant._data._transform2d; break;
		case PLANE: _assign_as<Plane>(dst, src); break;
		case QUAT: _assign_as<Quat>(dst, src); break;
		case AABB: *_data._aabb = *p_variant._data._aabb; break;
		case BASIS: *_data._basis = *p_variant._data._basis; break;
		case TRANSFORM: *_data._transform = *p_variant._data._transform; break;
		case COLOR: _assign_as<Color>(dst, src); break;
		case NODE_PATH: _assign_as<NodePath>(dst, src); break;
		case _RID: _assign_as<RID>(dst, src); break;
		case OBJECT: {
			_get_obj().obj = p_variant._get_obj().obj;
			_get_obj().ref = p_variant._get_obj().ref;
		} break;
		case DICTIONARY: _assign_as<Dictionary>(dst, src); break;
		case ARRAY: _assign_as<Array>(dst, src); break;
		case POOL_BYTE_ARRAY: _assign_as<PoolVector<uint8_t>>(dst, src); break;
		case POOL_INT_ARRAY: _assign_as<PoolVector<int>>(dst, src); break;
		case POOL_REAL_ARRAY: _assign_as<PoolVector<float>>(dst, src); break;
		case POOL_STRING_ARRAY: _assign_as<PoolVector<String>>(dst, src); break;
		case POOL_VECTOR2_ARRAY: _assign_as<PoolVector<Vector2>>(dst, src); break;
		case POOL_VECTOR3_ARRAY: _assign_as<PoolVector<Vector3>>(dst, src); break;
		case POOL_COLOR_ARRAY: _assign_as<PoolVector<Color>>(dst, src); break;
		default: break;
	}
}

void Variant::operator=(Variant &&p_variant) {
	if (this == &p_variant) {
		return;
	}
	if (p_variant.type <= REAL) {
		Type plain = p_variant.type;
		p_variant.type = NIL;
		_take_plain(type, plain, p_variant._data._mem, _data._mem, [this]() { if (type > REAL) { clear(); } });
		return;
	}
	// Taken first: p_variant may live inside the payload clear() releases.
	Data taken = p_variant._data;
	Type taken_type = p_variant.type;
	p_variant.type = NIL;
	clear();
	_data = taken;
	type = taken_type;
}

Variant::Variant(const Variant &p_variant) {
	// A fresh value has nothing to release: build the payload in place.
	type = _copy_payload(_data, p_variant);
}

template <class T>
static _FORCE_INLINE_ void _destroy_as(void *p_mem) {
	static_cast<T *>(p_mem)->~T();
}

void Variant::clear() {
	void *mem = _data._mem;
	switch (type) {
		case STRING: _destroy_as<String>(mem); break;
		case TRANSFORM2D: _free_block(_data._transform2d); break;
		case AABB: _free_block(_data._aabb); break;
		case BASIS: _free_block(_data._basis); break;
		case TRANSFORM: _free_block(_data._transform); break;
		case NODE_PATH: _destroy_as<NodePath>(mem); break;
		case OBJECT: {
			// Empty before the reference goes, for code the deletion runs.
			_get_obj().obj = nullptr;
			_get_obj().ref.unref();
			_destroy_as<ObjData>(mem);
		} break;
		case DICTIONARY: _destroy_as<Dictionary>(mem); break;
		case ARRAY: _destroy_as<Array>(mem); break;
		case POOL_BYTE_ARRAY: _destroy_as<PoolVector<uint8_t>>(mem); break;
		case POOL_INT_ARRAY: _destroy_as<PoolVector<int>>(mem); break;
		case POOL_REAL_ARRAY: _destroy_as<PoolVector<float>>(mem); break;
		case POOL_STRING_ARRAY: _destroy_as<PoolVector<String>>(mem); break;
		case POOL_VECTOR2_ARRAY: _destroy_as<PoolVector<Vector2>>(mem); break;
		case POOL_VECTOR3_ARRAY: _destroy_as<PoolVector<Vector3>>(mem); break;
		case POOL_COLOR_ARRAY: _destroy_as<PoolVector<Color>>(mem); break;
		default: break; // numbers, inline math values and RIDs own nothing
	}
	type = NIL;
}

// --- Construction ---

Variant::Variant(bool p_bool) {
	type = BOOL;
	_data._bool = p_bool;
}

Variant::Variant(signed int p_int) {
	type = INT;
	_data._int = p_int;
}

Variant::Variant(unsigned int p_int) {
	type = INT;
	_data._int = p_int;
}

Variant::Variant(long p_int) {
	type = INT;
	_data._int = p_int;
}

Variant::Variant(unsigned long p_int) {
	type = INT;
	_data._int = int64_t(p_int);
}

Variant::Variant(long long p_int) {
	type = INT;
	_data._int = p_int;
}

Variant::Variant(unsigned long long p_int) {
	type = INT;
	_data._int = int64_t(p_int);
}

Variant::Variant(signed short p_short) {
	type = INT;
	_data._int = p_short;
}

Variant::Variant(unsigned short p_short) {
	type = INT;
	_data._int = p_short;
}

Variant::Variant(signed char p_char) {
	type = INT;
	_data._int = p_char;
}

Variant::Variant(unsigned char p_char) {
	type = INT;
	_data._int = p_char;
}

Variant::Variant(float p_float) {
	type = REAL;
	_data._real = p_float;
}

Variant::Variant(double p_double) {
	type = REAL;
	_data._real = p_double;
}

Variant::Variant(const String &p_string) {
	type = STRING;
	memnew_placement(_data._mem, String(p_string));
}

Variant::Variant(String &&p_string) {
	type = STRING;
	memnew_placement(_data._mem, String(static_cast<String &&>(p_string)));
}

Variant::Variant(const StringName &p_string) {
	type = STRING;
	memnew_placement(_data._mem, String(p_string));
}

Variant::Variant(const char *const p_cstring) {
	type = STRING;
	memnew_placement(_data._mem, String(p_cstring));
}

Variant::Variant(const CharType *p_wstring) {
	type = STRING;
	memnew_placement(_data._mem, String(p_wstring));
}

Variant::Variant(const Vector2 &p_vector2) {
	type = VECTOR2;
	memnew_placement(_data._mem, Vector2(p_vector2));
}

Variant::Variant(const Rect2 &p_rect2) {
	type = RECT2;
	memnew_placement(_data._mem, Rect2(p_rect2));
}

Variant::Variant(const Vector3 &p_vector3) {
	type = VECTOR3;
	memnew_placement(_data._mem, Vector3(p_vector3));
}

Variant::Variant(const Plane &p_plane) {
	type = PLANE;
	memnew_placement(_data._mem, Plane(p_plane));
}

Variant::Variant(const ::AABB &p_aabb) {
	_data._aabb = _new_block<::AABB>(p_aabb);
	type = _data._aabb ? AABB : NIL;
}

Variant::Variant(const Quat &p_quat) {
	type = QUAT;
	memnew_placement(_data._mem, Quat(p_quat));
}

Variant::Variant(const Basis &p_matrix) {
	_data._basis = _new_block<Basis>(p_matrix);
	type = _data._basis ? BASIS : NIL;
}

Variant::Variant(const Transform2D &p_transform) {
	_data._transform2d = _new_block<Transform2D>(p_transform);
	type = _data._transform2d ? TRANSFORM2D : NIL;
}

Variant::Variant(const Transform &p_transform) {
	_data._transform = _new_block<Transform>(p_transform);
	type = _data._transform ? TRANSFORM : NIL;
}

Variant::Variant(const Color &p_color) {
	type = COLOR;
	memnew_placement(_data._mem, Color(p_color));
}

Variant::Variant(const NodePath &p_node_path) {
	type = NODE_PATH;
	memnew_placement(_data._mem, NodePath(p_node_path));
}

Variant::Variant(const RID &p_rid) {
	type = _RID;
	memnew_placement(_data._mem, RID(p_rid));
}

Variant::Variant(const Object *p_object) {
	type = OBJECT;
	memnew_placement(_data._mem, ObjData());
	_get_obj().obj = const_cast<Object *>(p_object);
}

Variant::Variant(const RefPtr &p_reference) {
	type = OBJECT;
	memnew_placement(_data._mem, ObjData());
	_get_obj().ref = p_reference;
	_get_obj().obj = _get_obj().ref.get_reference();
}

Variant::Variant(const Dictionary &p_dictionary) {
	type = DICTIONARY;
	memnew_placement(_data._mem, Dictionary(p_dictionary));
}

Variant::Variant(const Array &p_array) {
	type = ARRAY;
	memnew_placement(_data._mem, Array(p_array));
}

Variant::Variant(const PoolVector<Plane> &p_array) {
	type = ARRAY;
	Array *plane_array = memnew_placement(_data._mem, Array);
	int n = p_array.size();
	plane_array->resize(n);
	PoolVector<Plane>::Read r = p_array.read();
	for (int i = 0; i < n; i++) {
		plane_array->operator[](i) = Variant(r[i]);
	}
}

Variant::Variant(const PoolVector<uint8_t> &p_raw_array) {
	type = POOL_BYTE_ARRAY;
	memnew_placement(_data._mem, PoolVector<uint8_t>(p_raw_array));
}

Variant::Variant(const PoolVector<int> &p_int_array) {
	type = POOL_INT_ARRAY;
	memnew_placement(_data._mem, PoolVector<int>(p_int_array));
}

Variant::Variant(const PoolVector<float> &p_real_array) {
	type = POOL_REAL_ARRAY;
	memnew_placement(_data._mem, PoolVector<float>(p_real_array));
}

Variant::Variant(const PoolVector<String> &p_string_array) {
	type = POOL_STRING_ARRAY;
	memnew_placement(_data._mem, PoolVector<String>(p_string_array));
}

Variant::Variant(const PoolVector<Vector2> &p_vector2_array) {
	type = POOL_VECTOR2_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector2>(p_vector2_array));
}

Variant::Variant(const PoolVector<Vector3> &p_vector3_array) {
	type = POOL_VECTOR3_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector3>(p_vector3_array));
}

Variant::Variant(const PoolVector<Color> &p_color_array) {
	type = POOL_COLOR_ARRAY;
	memnew_placement(_data._mem, PoolVector<Color>(p_color_array));
}

Variant::Variant(const PoolVector<Face3> &p_face_array) {
	type = POOL_VECTOR3_ARRAY;
	PoolVector<Vector3> *vertices = memnew_placement(_data._mem, PoolVector<Vector3>);
	int face_count = p_face_array.size();
	if (face_count == 0 || vertices->resize(face_count * 3) != OK) {
		return;
	}
	PoolVector<Face3>::Read r = p_face_array.read();
	PoolVector<Vector3>::Write w = vertices->write();
	if (!w.ptr()) {
		return;
	}
	for (int i = 0; i < face_count; i++) {
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = r[i].vertices[j];
		}
	}
}

// A new pooled array of this value's type with p_from's elements in order.
template <class T>
void Variant::_init_pool(const Vector<T> &p_from) {
	PoolVector<T> *pool = memnew_placement(_data._mem, PoolVector<T>);
	int n = p_from.size();
	if (n == 0 || pool->resize(n) != OK) {
		return;
	}
	typename PoolVector<T>::Write w = pool->write();
	if (!w.ptr()) {
		return;
	}
	for (int i = 0; i < n; i++) {
		w[i] = p_from[i];
	}
}

Variant::Variant(const Vector<Variant> &p_array) {
	type = ARRAY;
	Array *arr = memnew_placement(_data._mem, Array);
	int n = p_array.size();
	arr->resize(n);
	for (int i = 0; i < n; i++) {
		arr->operator[](i) = p_array[i];
	}
}

Variant::Variant(const Vector<uint8_t> &p_array) {
	type = POOL_BYTE_ARRAY;
	_init_pool(p_array);
}

Variant::Variant(const Vector<int> &p_array) {
	type = POOL_INT_ARRAY;
	_init_pool(p_array);
}

Variant::Variant(const Vector<float> &p_array) {
	type = POOL_REAL_ARRAY;
	_init_pool(p_array);
}

Variant::Variant(const Vector<String> &p_array) {
	type = POOL_STRING_ARRAY;
	_init_pool(p_array);
}

Variant::Variant(const Vector<Vector2> &p_array) {
	type = POOL_VECTOR2_ARRAY;
	_init_pool(p_array);
}

Variant::Variant(const Vector<Vector3> &p_array) {
	type = POOL_VECTOR3_ARRAY;
	_init_pool(p_array);
}

Variant::Variant(const Vector<Color> &p_array) {
	type = POOL_COLOR_ARRAY;
	_init_pool(p_array);
}

Variant::Variant(const Vector<Plane> &p_array) {
	type = ARRAY;
	Array *plane_array = memnew_placement(_data._mem, Array);
	int n = p_array.size();
	plane_array->resize(n);
	for (int i = 0; i < n; i++) {
		plane_array->operator[](i) = Variant(p_array[i]);
	}
}

Variant::Variant(const Vector<RID> &p_array) {
	type = ARRAY;
	Array *rid_array = memnew_placement(_data._mem, Array);
	int n = p_array.size();
	rid_array->resize(n);
	for (int i = 0; i < n; i++) {
		rid_array->set(i, Variant(p_array[i]));
	}
}

Variant::Variant(const IP_Address &p_address) {
	type = STRING;
	memnew_placement(_data._mem, String(p_address));
}

// --- Argument lists ---

Vector<Variant> varray() {
	return Vector<Variant>();
}

Vector<Variant> varray(const Variant &p_arg1) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2) {
	Vector<Variant> v = varray(p_arg1);
	v.push_back(p_arg2);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3) {
	Vector<Variant> v = varray(p_arg1, p_arg2);
	v.push_back(p_arg3);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4) {
	Vector<Variant> v = varray(p_arg1, p_arg2, p_arg3);
	v.push_back(p_arg4);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	Vector<Variant> v = varray(p_arg1, p_arg2, p_arg3, p_arg4);
	v.push_back(p_arg5);
	return v;
}

// --- Hashing ---

// Float step: the bits of the value widened to double, mixed with Thomas
// Wang's hash. Both zeros and every NaN mix as bits 0, since hash_compare
// matches them.
static _FORCE_INLINE_ uint32_t _hash_real(double p_value, uint32_t p_hash) {
	uint64_t bits = 0;
	if (p_value != 0.0 && p_value == p_value) {
		memcpy(&bits, &p_value, sizeof(bits));
	}
	return p_hash * 33u + hash_one_uint64(bits);
}

static _FORCE_INLINE_ uint32_t _hash_vector2(const Vector2 &p_v, uint32_t p_hash) {
	return _hash_real(p_v.y, _hash_real(p_v.x, p_hash));
}

static _FORCE_INLINE_ uint32_t _hash_vector3(const Vector3 &p_v, uint32_t p_hash) {
	return _hash_real(p_v.z, _hash_real(p_v.y, _hash_real(p_v.x, p_hash)));
}

static _FORCE_INLINE_ uint32_t _hash_color(const Color &p_c, uint32_t p_hash) {
	return _hash_real(p_c.a, _hash_real(p_c.b, _hash_real(p_c.g, _hash_real(p_c.r, p_hash))));
}

// djb2 over the elements' bytes in memory order.
template <class T>
static uint32_t _hash_pool_bytes(const PoolVector<T> &p_array) {
	uint32_t h = 5381;
	int bytes = p_array.size() * int(sizeof(T));
	typename PoolVector<T>::Read r = p_array.read();
	const uint8_t *data = reinterpret_cast<const uint8_t *>(r.ptr());
	for (int i = 0; i < bytes; i++) {
		h = h * 33u + data[i];
	}
	return h;
}

static uint32_t _hash_pool_strings(const PoolVector<String> &p_array) {
	uint32_t h = 5831;
	int n = p_array.size();
	PoolVector<String>::Read r = p_array.read();
	for (int i = 0; i < n; i++) {
		h = h * 33u + r[i].hash();
	}
	return h;
}

template <class T, uint32_t (*HASH)(const T &, uint32_t)>
static uint32_t _hash_pool_chain(const PoolVector<T> &p_array) {
	uint32_t h = 5831;
	int n = p_array.size();
	typename PoolVector<T>::Read r = p_array.read();
	for (int i = 0; i < n; i++) {
		h = HASH(r[i], h);
	}
	return h;
}

static uint32_t _hash_transform2d(const Transform2D &p_t) {
	return _hash_vector2(p_t.origin, _hash_vector2(p_t.y, _hash_vector2(p_t.x, 5831)));
}

static uint32_t _hash_aabb(const ::AABB &p_box) {
	// Position and size interleaved, axis by axis.
	uint32_t h = 5831;
	for (int i = 0; i < 3; i++) {
		h = _hash_real(p_box.position[i], h);
		h = _hash_real(p_box.size[i], h);
	}
	return h;
}

static uint32_t _hash_basis(const Basis &p_basis, uint32_t p_hash) {
	for (int i = 0; i < 3; i++) {
		p_hash = _hash_vector3(p_basis.rows[i], p_hash);
	}
	return p_hash;
}

static uint32_t _hash_transform(const Transform &p_t) {
	// Each basis row, then the origin component of that row.
	uint32_t h = 5831;
	for (int i = 0; i < 3; i++) {
		h = _hash_vector3(p_t.basis.rows[i], h);
		h = _hash_real(p_t.origin[i], h);
	}
	return h;
}

uint32_t Variant::hash() const {
	bool cut = false;
	return recursive_hash(0, cut);
}

uint32_t Variant::recursive_hash(int p_depth, bool &r_cut) const {
	switch (type) {
		case NIL: return 0;
		case BOOL: return _data._bool ? 1 : 0;
		case INT: return uint32_t(_data._int);
		case REAL: return _hash_real(_data._real, 5381);
		case STRING: return _as<String>()->hash();
		case VECTOR2: return _hash_vector2(*_as<Vector2>(), 5381);
		case RECT2: {
			const Rect2 &r = *_as<Rect2>();
			return _hash_vector2(r.size, _hash_vector2(r.position, 5381));
		}
		case VECTOR3: return _hash_vector3(*_as<Vector3>(), 5381);
		case TRANSFORM2D: return _hash_transform2d(*_data._transform2d);
		case PLANE: {
			const Plane &p = *_as<Plane>();
			return _hash_real(p.d, _hash_vector3(p.normal, 5381));
		}
		case QUAT: {
			const Quat &q = *_as<Quat>();
			return _hash_real(q.w, _hash_real(q.z, _hash_real(q.y, _hash_real(q.x, 5381))));
		}
		case AABB: return _hash_aabb(*_data._aabb);
		case BASIS: return _hash_basis(*_data._basis, 5831);
		case TRANSFORM: return _hash_transform(*_data._transform);
		case COLOR: return _hash_color(*_as<Color>(), 5381);
		case NODE_PATH: return _as<NodePath>()->hash();
		case _RID: return 177573u + _as<RID>()->get_id();
		// The low 32 bits of the address on a 64-bit build.
		case OBJECT: return 177573u + uint32_t(uintptr_t(_get_obj().obj));
		case DICTIONARY: return _as<Dictionary>()->recursive_hash(p_depth, r_cut);
		case ARRAY: return _as<Array>()->recursive_hash(p_depth, r_cut);
		case POOL_BYTE_ARRAY: return _hash_pool_bytes(*_as<PoolVector<uint8_t>>());
		case POOL_INT_ARRAY: return _hash_pool_bytes(*_as<PoolVector<int>>());
		case POOL_REAL_ARRAY: return _hash_pool_bytes(*_as<PoolVector<float>>());
		case POOL_STRING_ARRAY: return _hash_pool_strings(*_as<PoolVector<String>>());
		case POOL_VECTOR2_ARRAY: return _hash_pool_chain<Vector2, _hash_vector2>(*_as<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY: return _hash_pool_chain<Vector3, _hash_vector3>(*_as<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY: return _hash_pool_chain<Color, _hash_color>(*_as<PoolVector<Color>>());
		default: return 0;
	}
}

// --- Key matching ---

// Float match: equal values, +0.0 against -0.0, and a NaN against anything.
static _FORCE_INLINE_ bool _float_match(double p_a, double p_b) {
	return !(p_a < p_b) && !(p_b < p_a);
}

static _FORCE_INLINE_ bool _match(const Vector2 &p_a, const Vector2 &p_b) {
	return _float_match(p_a.x, p_b.x) && _float_match(p_a.y, p_b.y);
}

static _FORCE_INLINE_ bool _match(const Vector3 &p_a, const Vector3 &p_b) {
	return _float_match(p_a.x, p_b.x) && _float_match(p_a.y, p_b.y) && _float_match(p_a.z, p_b.z);
}

static _FORCE_INLINE_ bool _match(const Color &p_a, const Color &p_b) {
	return _float_match(p_a.r, p_b.r) && _float_match(p_a.g, p_b.g) && _float_match(p_a.b, p_b.b) && _float_match(p_a.a, p_b.a);
}

static _FORCE_INLINE_ bool _match(const float &p_a, const float &p_b) {
	return _float_match(p_a, p_b);
}

static bool _match(const Basis &p_a, const Basis &p_b) {
	return _match(p_a.rows[0], p_b.rows[0]) && _match(p_a.rows[1], p_b.rows[1]) && _match(p_a.rows[2], p_b.rows[2]);
}

template <class T>
static bool _match_pool(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	int n = p_a.size();
	if (n != p_b.size()) {
		return false;
	}
	typename PoolVector<T>::Read ra = p_a.read();
	typename PoolVector<T>::Read rb = p_b.read();
	for (int i = 0; i < n; i++) {
		if (!_match(ra[i], rb[i])) {
			return false;
		}
	}
	return true;
}

static bool _match_arrays(const Array &p_a, const Array &p_b, int p_depth) {
	if (p_depth > Variant::MAX_RECURSION_DEPTH) {
		return false; // an array holding itself would recurse forever
	}
	int n = p_a.size();
	if (n != p_b.size()) {
		return false;
	}
	for (int i = 0; i < n; i++) {
		if (!p_a[i].hash_compare(p_b[i], p_depth + 1)) {
			return false;
		}
	}
	return true;
}

bool Variant::hash_compare(const Variant &p_variant, int p_depth) const {
	if (type != p_variant.type) {
		return false;
	}
	switch (type) {
		case REAL: return _float_match(_data._real, p_variant._data._real);
		// Dictionary keys are mostly texts: compared here, not through evaluate().
		case STRING: return *_as<String>() == *p_variant._as<String>();
		case VECTOR2: return _match(*_as<Vector2>(), *p_variant._as<Vector2>());
		case RECT2: {
			const Rect2 &a = *_as<Rect2>();
			const Rect2 &b = *p_variant._as<Rect2>();
			return _match(a.position, b.position) && _match(a.size, b.size);
		}
		case VECTOR3: return _match(*_as<Vector3>(), *p_variant._as<Vector3>());
		case TRANSFORM2D: {
			const Transform2D &a = *_data._transform2d;
			const Transform2D &b = *p_variant._data._transform2d;
			return _match(a.x, b.x) && _match(a.y, b.y) && _match(a.origin, b.origin);
		}
		case PLANE: {
			const Plane &a = *_as<Plane>();
			const Plane &b = *p_variant._as<Plane>();
			return _match(a.normal, b.normal) && _float_match(a.d, b.d);
		}
		case QUAT: {
			const Quat &a = *_as<Quat>();
			const Quat &b = *p_variant._as<Quat>();
			return _float_match(a.x, b.x) && _float_match(a.y, b.y) && _float_match(a.z, b.z) && _float_match(a.w, b.w);
		}
		case AABB: return _match(_data._aabb->position, p_variant._data._aabb->position) && _match(_data._aabb->size, p_variant._data._aabb->size);
		case BASIS: return _match(*_data._basis, *p_variant._data._basis);
		case TRANSFORM: {
			const Transform &a = *_data._transform;
			const Transform &b = *p_variant._data._transform;
			return _match(a.basis, b.basis) && _match(a.origin, b.origin);
		}
		case COLOR: return _match(*_as<Color>(), *p_variant._as<Color>());
		case ARRAY: return _match_arrays(*_as<Array>(), *p_variant._as<Array>(), p_depth);
		case POOL_REAL_ARRAY: return _match_pool(*_as<PoolVector<float>>(), *p_variant._as<PoolVector<float>>());
		case POOL_VECTOR2_ARRAY: return _match_pool(*_as<PoolVector<Vector2>>(), *p_variant._as<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY: return _match_pool(*_as<PoolVector<Vector3>>(), *p_variant._as<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY: return _match_pool(*_as<PoolVector<Color>>(), *p_variant._as<PoolVector<Color>>());
		default: break;
	}
	bool valid = false;
	Variant result;
	evaluate(OP_EQUAL, *this, p_variant, result, valid);
	return result.booleanize();
}

// --- Zero and truth ---

static _FORCE_INLINE_ bool _is_zero(const Vector2 &p_v) {
	return _float_match(p_v.x, 0) && _float_match(p_v.y, 0);
}

static _FORCE_INLINE_ bool _is_zero(const Vector3 &p_v) {
	return _float_match(p_v.x, 0) && _float_match(p_v.y, 0) && _float_match(p_v.z, 0);
}

template <class T>
static _FORCE_INLINE_ bool _pool_empty(const void *p_mem) {
	return static_cast<const PoolVector<T> *>(p_mem)->size() == 0;
}

bool Variant::is_zero() const {
	const void *mem = _data._mem;
	switch (type) {
		case NIL: return true;
		case BOOL: return !_data._bool;
		case INT: return _data._int == 0;
		case REAL: return _float_match(_data._real, 0);
		case STRING: return *_as<String>() == String();
		case VECTOR2: return _is_zero(*_as<Vector2>());
		case RECT2: return _is_zero(_as<Rect2>()->position) && _is_zero(_as<Rect2>()->size);
		case VECTOR3: return _is_zero(*_as<Vector3>());
		case TRANSFORM2D: return *_data._transform2d == Transform2D();
		case PLANE: return _is_zero(_as<Plane>()->normal) && _float_match(_as<Plane>()->d, 0);
		// The identity rotation and opaque black.
		case QUAT: {
			const Quat &q = *_as<Quat>();
			return _float_match(q.x, 0) && _float_match(q.y, 0) && _float_match(q.z, 0) && _float_match(q.w, 1);
		}
		case AABB: return *_data._aabb == ::AABB();
		case BASIS: return *_data._basis == Basis();
		case TRANSFORM: return *_data._transform == Transform();
		case COLOR: {
			const Color &c = *_as<Color>();
			return _float_match(c.r, 0) && _float_match(c.g, 0) && _float_match(c.b, 0) && _float_match(c.a, 1);
		}
		case NODE_PATH: return _as<NodePath>()->is_empty();
		case _RID: return !_as<RID>()->is_valid();
		case OBJECT: return _get_obj().obj == nullptr;
		case DICTIONARY: return _as<Dictionary>()->empty();
		case ARRAY: return _as<Array>()->empty();
		case POOL_BYTE_ARRAY: return _pool_empty<uint8_t>(mem);
		case POOL_INT_ARRAY: return _pool_empty<int>(mem);
		case POOL_REAL_ARRAY: return _pool_empty<float>(mem);
		case POOL_STRING_ARRAY: return _pool_empty<String>(mem);
		case POOL_VECTOR2_ARRAY: return _pool_empty<Vector2>(mem);
		case POOL_VECTOR3_ARRAY: return _pool_empty<Vector3>(mem);
		case POOL_COLOR_ARRAY: return _pool_empty<Color>(mem);
		default: return false;
	}
}

bool Variant::booleanize() const {
	return !is_zero();
}

Variant::operator bool() const {
	return booleanize();
}

// --- Call errors ---

// The texts that describe failed dynamic calls, and vformat for messages.

static String _call_error_reason(const Variant **p_argptrs, int p_argcount, const Variant::CallError &p_error) {
	switch (p_error.error) {
		case Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND:
			return "Method not found.";
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT: {
			// The index comes from the callee: name the type only when it
			// lies within what the call received.
			int index = p_error.argument;
			Variant::Type from = Variant::NIL;
			if (p_argptrs && index >= 0 && index < p_argcount && p_argptrs[index]) {
				from = p_argptrs[index]->get_type();
			}
			return "Cannot convert argument " + itos(int64_t(index) + 1) + " from " + Variant::get_type_name(from) + " to " + Variant::get_type_name(p_error.expected) + ".";
		}
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Method expected " + itos(p_error.argument) + " arguments, but called with " + itos(p_argcount) + ".";
		case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
			return "Instance is null";
		default:
			return String();
	}
}

// The class name, with the file of the object's script when that script was
// loaded from a resource file.
static String _call_error_class_text(Object *p_base) {
	String class_name = p_base->get_class();
	RefPtr script = p_base->get_script();
	const Resource *res = Object::cast_to<Resource>(script.get_reference());
	if (res && res->get_path().is_resource_file()) {
		class_name += "(" + res->get_path().get_file() + ")";
	}
	return class_name;
}

String Variant::get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const CallError &p_error) {
	if (p_error.error == CallError::CALL_OK) {
		return "Call OK";
	}
	String reason = _call_error_reason(p_argptrs, p_argcount, p_error);
	return "'" + _call_error_class_text(p_base) + "::" + String(p_method) + "': " + reason;
}

String vformat(const String &p_text, const Variant &p1, const Variant &p2, const Variant &p3, const Variant &p4, const Variant &p5) {
	// A Nil ends the list, so later values go unused.
	const Variant *values[VARIANT_ARG_MAX] = { &p1, &p2, &p3, &p4, &p5 };
	int count = variant_arg_count(values);
	Array args;
	for (int i = 0; i < count; i++) {
		args.push_back(*values[i]);
	}
	bool error = false;
	String fmt = p_text.sprintf(args, &error);
	ERR_FAIL_COND_V(error, String());
	return fmt;
}

Variant Variant::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	// A Nil cuts off the arguments after it.
	const Variant *args[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	CallError error;
	Variant ret = call(p_method, args, variant_arg_count(args), error);
	String message;
	switch (error.error) {
		case CallError::CALL_ERROR_INVALID_ARGUMENT:
			message = "Invalid type for argument #" + itos(error.argument) + ", expected '" + get_type_name(error.expected) + "'.";
			break;
		case CallError::CALL_ERROR_METHOD_NOT_FOUND:
			message = "Invalid method '" + String(p_method) + "' for type '" + get_type_name(type) + "'.";
			break;
		case CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			message = "Too many arguments for method '" + String(p_method) + "'";
			break;
		default:
			return ret;
	}
	_err_print_error("call", __FILE__, __LINE__, message);
	return ret;
}
