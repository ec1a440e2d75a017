#include "core/variant.h"

#include "core/object.h"
#include "core/sort.h"

// The human-readable text of values (printing, error messages, the String
// conversion) and the zero and one of each type. The engine's text value
// syntax is VariantWriter's, not this.

// --- Text form ---

static String _vector2_text(const Vector2 &p_v) {
	return "(" + String(p_v) + ")";
}

static String _vector3_text(const Vector3 &p_v) {
	return "(" + String(p_v) + ")";
}

static String _basis_text(const Basis &p_basis) {
	String s = "(";
	for (int i = 0; i < 3; i++) {
		if (i > 0) {
			s += ", ";
		}
		const Vector3 &row = p_basis.rows[i];
		s += "(" + rtos(row.x) + ", " + rtos(row.y) + ", " + rtos(row.z) + ")";
	}
	return s + ")";
}

static String _color_text(const Color &p_c) {
	return rtos(p_c.r) + "," + rtos(p_c.g) + "," + rtos(p_c.b) + "," + rtos(p_c.a);
}

static String _text(const int &p_v) {
	return itos(p_v);
}

static String _text(const float &p_v) {
	return rtos(p_v);
}

static String _text(const String &p_v) {
	return p_v;
}

static String _text(const Vector2 &p_v) {
	return _vector2_text(p_v);
}

static String _text(const Vector3 &p_v) {
	return _vector3_text(p_v);
}

// "[" + the elements' texts joined by ", " + "]".
template <class T>
static String _pool_text(const PoolVector<T> &p_array) {
	String s = "[";
	int n = p_array.size();
	typename PoolVector<T>::Read r = p_array.read();
	for (int i = 0; i < n; i++) {
		if (i > 0) {
			s += ", ";
		}
		s += _text(r[i]);
	}
	return s + "]";
}

// A value holding no reference goes stale when its object is freed: look
// the address up before touching the object.
static String _object_text(Object *p_obj, bool p_counted) {
	if (!p_obj) {
		return "[Object:null]";
	}
	if (!p_counted && !ObjectDB::instance_validate(p_obj)) {
		return "[Deleted Object]";
	}
	return "[" + p_obj->get_class() + ":" + itos(int64_t(p_obj->get_instance_id())) + "]";
}

// True when a container at p_depth must not be expanded; reports the first
// time the limit is met in one text.
static bool _text_cut(int p_depth, bool &r_cut) {
	if (r_cut) {
		return true;
	}
	if (p_depth <= Variant::MAX_RECURSION_DEPTH) {
		return false;
	}
	r_cut = true;
	ERR_PRINT("Containers nested too deeply to print; the deeper levels are left out.");
	return true;
}

// p_elem_text gives an element's text one level deeper.
template <class F>
static String _array_text(const Array &p_array, int p_depth, bool &r_cut, const F &p_elem_text) {
	if (_text_cut(p_depth, r_cut)) {
		return "[...]";
	}
	String s = "[";
	int n = p_array.size();
	for (int i = 0; i < n; i++) {
		if (i > 0) {
			s += ", ";
		}
		s += p_elem_text(p_array[i]);
	}
	return s + "]";
}

// Entries sorted by key text, so the text does not depend on the order the
// keys were added in.
template <class F>
static String _dictionary_text(const Dictionary &p_dict, int p_depth, bool &r_cut, const F &p_elem_text) {
	if (_text_cut(p_depth, r_cut)) {
		return "{...}";
	}
	Array keys = p_dict.keys();
	Array values = p_dict.values();
	Vector<_VariantStrPair> pairs;
	int n = keys.size();
	pairs.resize(n);
	_VariantStrPair *w = pairs.ptrw();
	for (int i = 0; i < n; i++) {
		w[i].key = p_elem_text(keys[i]);
		w[i].value = p_elem_text(values[i]);
	}
	SortArray<_VariantStrPair> sorter;
	sorter.sort(w, n);
	String s;
	for (int i = 0; i < n; i++) {
		if (i > 0) {
			s += ", ";
		}
		s += "(" + w[i].key + ":" + w[i].value + ")";
	}
	return s;
}

String Variant::_stringify(int p_depth, bool &r_cut) const {
	auto elem_text = [p_depth, &r_cut](const Variant &p_elem) { return p_elem._stringify(p_depth + 1, r_cut); };
	switch (type) {
		case NIL: return "Null";
		case BOOL: return _data._bool ? "True" : "False";
		case INT: return itos(_data._int);
		case REAL: return rtos(_data._real);
		case STRING: return *_as<String>();
		case VECTOR2: return _vector2_text(*_as<Vector2>());
		case RECT2: return "(" + String(*_as<Rect2>()) + ")";
		case VECTOR3: return _vector3_text(*_as<Vector3>());
		case TRANSFORM2D: {
			const Transform2D &t = *_data._transform2d;
			return "(" + _vector2_text(t.x) + ", " + _vector2_text(t.y) + ", " + _vector2_text(t.origin) + ")";
		}
		case PLANE: return String(*_as<Plane>());
		case QUAT: return "(" + String(*_as<Quat>()) + ")";
		case AABB: return String(*_data._aabb);
		case BASIS: return _basis_text(*_data._basis);
		case TRANSFORM: return String(*_data._transform);
		case COLOR: return _color_text(*_as<Color>());
		case NODE_PATH: return String(*_as<NodePath>());
		case _RID: return "[RID]";
		case OBJECT: return _object_text(_get_obj().obj, !_get_obj().ref.is_null());
		case DICTIONARY: return _dictionary_text(*_as<Dictionary>(), p_depth, r_cut, elem_text);
		case ARRAY: return _array_text(*_as<Array>(), p_depth, r_cut, elem_text);
		case POOL_BYTE_ARRAY: return "[PoolByteArray]";
		case POOL_INT_ARRAY: return _pool_text(*_as<PoolVector<int>>());
		case POOL_REAL_ARRAY: return _pool_text(*_as<PoolVector<float>>());
		case POOL_STRING_ARRAY: return _pool_text(*_as<PoolVector<String>>());
		case POOL_VECTOR2_ARRAY: return _pool_text(*_as<PoolVector<Vector2>>());
		case POOL_VECTOR3_ARRAY: return _pool_text(*_as<PoolVector<Vector3>>());
		case POOL_COLOR_ARRAY: return "[PoolColorArray]";
		default: return "[" + get_type_name(type) + "]";
	}
}

Variant::operator String() const {
	bool cut = false;
	return _stringify(0, cut);
}

// --- Zero and one ---

bool Variant::is_one() const {
	// "Every component float-matches 1" is the key match against the
	// all-ones value of the type.
	switch (type) {
		case NIL: return true;
		case BOOL: return _data._bool;
		case INT: return _data._int == 1;
		case REAL: return hash_compare(Variant(1.0));
		case VECTOR2: return hash_compare(Variant(Vector2(1, 1)));
		case RECT2: return hash_compare(Variant(Rect2(1, 1, 1, 1)));
		case VECTOR3: return hash_compare(Variant(Vector3(1, 1, 1)));
		case PLANE: return hash_compare(Variant(Plane(1, 1, 1, 1)));
		case COLOR: return hash_compare(Variant(Color(1, 1, 1, 1)));
		default: return !is_zero();
	}
}

void Variant::zero() {
	switch (type) {
		case NIL: break;
		case BOOL: _data._bool = false; break;
		case INT: _data._int = 0; break;
		case REAL: _data._real = 0; break;
		case VECTOR2: *_as<Vector2>() = Vector2(); break;
		case RECT2: *_as<Rect2>() = Rect2(); break;
		case VECTOR3: *_as<Vector3>() = Vector3(); break;
		case PLANE: *_as<Plane>() = Plane(); break;
		case QUAT: *_as<Quat>() = Quat(0, 0, 0, 1); break;
		case COLOR: *_as<Color>() = Color(0, 0, 0, 1); break;
		default: clear(); break;
	}
}

// --- Construct strings ---

void Variant::construct_from_string(const String &, Variant &r_value, ObjectConstruct, void *) {
	r_value = Variant();
}
