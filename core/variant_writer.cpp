#include "core/variant_parser.h"

#include "core/object.h"
#include "core/resource.h"
#include "core/sort.h"

#include <math.h>

// The writer of the text value syntax. Every piece goes to the caller's
// text callback; nested values are written by the same code.

namespace {

struct WriteContext {
	VariantWriter::StoreTextCallback store;
	void *store_ud;
	VariantWriter::EncodeResourceCallback encode;
	void *encode_ud;
	// The arrays, dictionaries and objects being written around the current
	// value: meeting one again would recurse without end.
	Vector<Variant> open;

	void put(const String &p_text) { store(store_ud, p_text); }
};

struct VariantLess {
	bool operator()(const Variant &p_a, const Variant &p_b) const { return p_a < p_b; }
};

} // namespace

static void _write(const Variant &p_variant, WriteContext &p_ctx);

// Every float component: 0, -0 and NaN give "0"; the rest "%lg".
static String _rtosfix(double p_value) {
	if (p_value == 0.0 || isnan(p_value)) {
		return "0";
	}
	return rtoss(p_value);
}

// A float value reads back as a float only with a "." or an "e" in it.
static String _float_text(double p_value) {
	String s = _rtosfix(float(p_value));
	if (s.find(".") == -1 && s.find("e") == -1) {
		s += ".0";
	}
	return s;
}

static String _floats_text(const float *p_values, int p_count) {
	String s;
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			s += ", ";
		}
		s += _rtosfix(p_values[i]);
	}
	return s;
}

// "Name( " components " )".
static void _put_construct(WriteContext &p_ctx, const char *p_name, const float *p_values, int p_count) {
	p_ctx.put(String(p_name) + "( " + _floats_text(p_values, p_count) + " )");
}

// --- Math types ---

static void _write_math(const Variant &p_variant, WriteContext &p_ctx) {
	switch (p_variant.get_type()) {
		case Variant::VECTOR2: {
			Vector2 v = p_variant;
			const float f[] = { v.x, v.y };
			_put_construct(p_ctx, "Vector2", f, 2);
		} break;
		case Variant::RECT2: {
			Rect2 r = p_variant;
			const float f[] = { r.position.x, r.position.y, r.size.x, r.size.y };
			_put_construct(p_ctx, "Rect2", f, 4);
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_variant;
			const float f[] = { v.x, v.y, v.z };
			_put_construct(p_ctx, "Vector3", f, 3);
		} break;
		case Variant::TRANSFORM2D: {
			Transform2D t = p_variant;
			const float f[] = { t.x.x, t.x.y, t.y.x, t.y.y, t.origin.x, t.origin.y };
			_put_construct(p_ctx, "Transform2D", f, 6);
		} break;
		case Variant::PLANE: {
			Plane p = p_variant;
			const float f[] = { p.normal.x, p.normal.y, p.normal.z, p.d };
			_put_construct(p_ctx, "Plane", f, 4);
		} break;
		case Variant::QUAT: {
			Quat q = p_variant;
			const float f[] = { q.x, q.y, q.z, q.w };
			_put_construct(p_ctx, "Quat", f, 4);
		} break;
		case Variant::AABB: {
			AABB a = p_variant;
			const float f[] = { a.position.x, a.position.y, a.position.z, a.size.x, a.size.y, a.size.z };
			_put_construct(p_ctx, "AABB", f, 6);
		} break;
		case Variant::BASIS: {
			Basis b = p_variant;
			float f[9];
			for (int i = 0; i < 9; i++) {
				f[i] = b.rows[i / 3][i % 3];
			}
			_put_construct(p_ctx, "Basis", f, 9);
		} break;
		case Variant::TRANSFORM: {
			Transform t = p_variant;
			float f[12];
			for (int i = 0; i < 9; i++) {
				f[i] = t.basis.rows[i / 3][i % 3];
			}
			f[9] = t.origin.x;
			f[10] = t.origin.y;
			f[11] = t.origin.z;
			_put_construct(p_ctx, "Transform", f, 12);
		} break;
		case Variant::COLOR: {
			Color c = p_variant;
			const float f[] = { c.r, c.g, c.b, c.a };
			_put_construct(p_ctx, "Color", f, 4);
		} break;
		default:
			break;
	}
}

// --- Pooled arrays ---

static String _element_text(uint8_t p_value) {
	return itos(p_value);
}

static String _element_text(int p_value) {
	return itos(p_value);
}

static String _element_text(float p_value) {
	return _rtosfix(p_value);
}

static String _element_text(const String &p_value) {
	return "\"" + p_value.c_escape() + "\"";
}

static String _element_text(const Vector2 &p_value) {
	const float f[] = { p_value.x, p_value.y };
	return _floats_text(f, 2);
}

static String _element_text(const Vector3 &p_value) {
	const float f[] = { p_value.x, p_value.y, p_value.z };
	return _floats_text(f, 3);
}

static String _element_text(const Color &p_value) {
	const float f[] = { p_value.r, p_value.g, p_value.b, p_value.a };
	return _floats_text(f, 4);
}

// "Name( " elements " )"; vectors and colours as one flat number list.
template <class T>
static void _write_pool(const char *p_name, const PoolVector<T> &p_pool, WriteContext &p_ctx) {
	p_ctx.put(String(p_name) + "( ");
	int n = p_pool.size();
	typename PoolVector<T>::Read r = p_pool.read();
	for (int i = 0; i < n; i++) {
		if (i > 0) {
			p_ctx.put(", ");
		}
		p_ctx.put(_element_text(r[i]));
	}
	p_ctx.put(" )");
}

static void _write_any_pool(const Variant &p_variant, WriteContext &p_ctx) {
	switch (p_variant.get_type()) {
		case Variant::POOL_BYTE_ARRAY:
			_write_pool<uint8_t>("PoolByteArray", p_variant, p_ctx);
			break;
		case Variant::POOL_INT_ARRAY:
			_write_pool<int>("PoolIntArray", p_variant, p_ctx);
			break;
		case Variant::POOL_REAL_ARRAY:
			_write_pool<float>("PoolRealArray", p_variant, p_ctx);
			break;
		case Variant::POOL_STRING_ARRAY:
			_write_pool<String>("PoolStringArray", p_variant, p_ctx);
			break;
		case Variant::POOL_VECTOR2_ARRAY:
			_write_pool<Vector2>("PoolVector2Array", p_variant, p_ctx);
			break;
		case Variant::POOL_VECTOR3_ARRAY:
			_write_pool<Vector3>("PoolVector3Array", p_variant, p_ctx);
			break;
		case Variant::POOL_COLOR_ARRAY:
			_write_pool<Color>("PoolColorArray", p_variant, p_ctx);
			break;
		default:
			break;
	}
}

// --- Containers and objects ---

static bool _same_container(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	switch (p_a.get_type()) {
		case Variant::ARRAY:
			return Array(p_a) == Array(p_b);
		case Variant::DICTIONARY:
			return Dictionary(p_a) == Dictionary(p_b);
		default:
			return (Object *)p_a == (Object *)p_b;
	}
}

// Reports a value that contains itself; the caller writes "null" in its place.
static bool _enter(const Variant &p_variant, WriteContext &p_ctx) {
	for (int i = 0; i < p_ctx.open.size(); i++) {
		if (_same_container(p_ctx.open[i], p_variant)) {
			ERR_PRINT("A value that contains itself can't be written as text; null is written in its place.");
			return false;
		}
	}
	p_ctx.open.push_back(p_variant);
	return true;
}

static void _leave(WriteContext &p_ctx) {
	p_ctx.open.resize(p_ctx.open.size() - 1);
}

static void _write_array(const Array &p_array, WriteContext &p_ctx) {
	p_ctx.put("[ ");
	int n = p_array.size();
	for (int i = 0; i < n; i++) {
		if (i > 0) {
			p_ctx.put(", ");
		}
		_write(p_array[i], p_ctx);
	}
	p_ctx.put(" ]");
}

// Keys in ascending Variant order, type number first; no indentation.
static void _write_dictionary(const Dictionary &p_dict, WriteContext &p_ctx) {
	List<Variant> key_list;
	p_dict.get_key_list(&key_list);
	Vector<Variant> keys;
	for (const List<Variant>::Element *E = key_list.front(); E; E = E->next()) {
		keys.push_back(E->get());
	}
	SortArray<Variant, VariantLess> sorter;
	sorter.sort(keys.ptrw(), keys.size());
	p_ctx.put("{\n");
	for (int i = 0; i < keys.size(); i++) {
		if (i > 0) {
			p_ctx.put(",\n");
		}
		_write(keys[i], p_ctx);
		p_ctx.put(": ");
		_write(p_dict[keys[i]], p_ctx);
	}
	p_ctx.put("\n}");
}

// "Object(Class," then the stored properties as "name":value, then ")\n".
static void _write_object_form(Object *p_obj, WriteContext &p_ctx) {
	p_ctx.put("Object(" + p_obj->get_class() + ",");
	List<PropertyInfo> props;
	p_obj->get_property_list(&props);
	bool first = true;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_SCRIPT_VARIABLE))) {
			continue;
		}
		if (!first) {
			p_ctx.put(",");
		}
		first = false;
		// Escaped so a name with a quote or a backslash reads back.
		p_ctx.put("\"" + pi.name.c_escape_multiline() + "\":");
		_write(p_obj->get(pi.name), p_ctx);
	}
	p_ctx.put(")\n");
}

// A resource is written as its callback's text, else by its file path;
// any other object, and a resource neither names, in full.
static void _write_object(const Variant &p_variant, WriteContext &p_ctx) {
	// A value that holds no reference goes stale when its object is freed.
	Object *obj = p_variant.get_validated_object();
	if (!obj) {
		p_ctx.put("null");
		return;
	}
	Resource *res = Object::cast_to<Resource>(obj);
	if (res) {
		String text;
		if (p_ctx.encode) {
			text = p_ctx.encode(p_ctx.encode_ud, Ref<Resource>(res));
		}
		String path = res->get_path();
		if (text == String() && path.is_resource_file()) {
			// Escaped so a path with a quote or a backslash reads back.
			text = "Resource( \"" + path.c_escape_multiline() + "\")";
		}
		if (text != String()) {
			p_ctx.put(text);
			return;
		}
	}
	_write_object_form(obj, p_ctx);
}

static void _write_container(const Variant &p_variant, WriteContext &p_ctx) {
	if (!_enter(p_variant, p_ctx)) {
		p_ctx.put("null");
		return;
	}
	switch (p_variant.get_type()) {
		case Variant::ARRAY:
			_write_array(p_variant, p_ctx);
			break;
		case Variant::DICTIONARY:
			_write_dictionary(p_variant, p_ctx);
			break;
		default:
			_write_object(p_variant, p_ctx);
			break;
	}
	_leave(p_ctx);
}

static void _write(const Variant &p_variant, WriteContext &p_ctx) {
	switch (p_variant.get_type()) {
		case Variant::NIL:
			p_ctx.put("null");
			break;
		case Variant::BOOL:
			p_ctx.put(bool(p_variant) ? "true" : "false");
			break;
		case Variant::INT:
			p_ctx.put(itos(int64_t(p_variant)));
			break;
		case Variant::REAL:
			p_ctx.put(_float_text(double(p_variant)));
			break;
		case Variant::STRING:
			p_ctx.put("\"" + String(p_variant).c_escape_multiline() + "\"");
			break;
		case Variant::NODE_PATH:
			p_ctx.put("NodePath(\"" + String(NodePath(p_variant)).c_escape() + "\")");
			break;
		case Variant::_RID:
			break;
		case Variant::OBJECT:
		case Variant::DICTIONARY:
		case Variant::ARRAY:
			_write_container(p_variant, p_ctx);
			break;
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY:
			_write_any_pool(p_variant, p_ctx);
			break;
		default:
			_write_math(p_variant, p_ctx);
			break;
	}
}

Error VariantWriter::write(const Variant &p_variant, StoreTextCallback p_store_text_func, void *p_store_text_ud, EncodeResourceCallback p_encode_res_func, void *p_encode_res_ud) {
	WriteContext ctx;
	ctx.store = p_store_text_func;
	ctx.store_ud = p_store_text_ud;
	ctx.encode = p_encode_res_func;
	ctx.encode_ud = p_encode_res_ud;
	_write(p_variant, ctx);
	return OK;
}

static Error _write_to_str(void *p_user_data, const String &p_text) {
	*static_cast<String *>(p_user_data) += p_text;
	return OK;
}

Error VariantWriter::write_to_string(const Variant &p_variant, String &r_string, EncodeResourceCallback p_encode_res_func, void *p_encode_res_ud) {
	r_string = String();
	return write(p_variant, _write_to_str, &r_string, p_encode_res_func, p_encode_res_ud);
}
