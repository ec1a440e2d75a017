// Theme items as "Type/kind/item" property paths, and the script methods.

#include "scene/resources/theme.h"

#include "core/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

namespace {

struct PropertyNameOrder {
	bool operator()(const PropertyInfo &p_a, const PropertyInfo &p_b) const {
		return p_a.name < p_b.name;
	}
};

// Object items are kept even when empty, so savers write them out.
const uint32_t OBJECT_ITEM_USAGE = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_KEEP_NULL;

template <class M>
void list_paths(const M &p_map, const char *p_kind, const PropertyInfo &p_entry, List<PropertyInfo> *r_list) {
	const StringName *type = nullptr;
	while ((type = p_map.next(type))) {
		const auto &items = p_map.get(*type);
		const StringName *item = nullptr;
		while ((item = items.next(item))) {
			PropertyInfo pi = p_entry;
			pi.name = String(*type) + p_kind + String(*item);
			r_list->push_back(pi);
		}
	}
}

} // namespace

bool Theme::_set(const StringName &p_name, const Variant &p_value) {
	const String path = p_name;
	if (path.find("/") == -1) {
		return false;
	}
	const StringName type = path.get_slicec('/', 0);
	const String kind = path.get_slicec('/', 1);
	const StringName name = path.get_slicec('/', 2);

	if (kind == "icons") {
		set_icon(name, type, Ref<Texture>(Object::cast_to<Texture>(p_value)));
	} else if (kind == "styles") {
		set_stylebox(name, type, Ref<StyleBox>(Object::cast_to<StyleBox>(p_value)));
	} else if (kind == "fonts") {
		set_font(name, type, Ref<Font>(Object::cast_to<Font>(p_value)));
	} else if (kind == "colors") {
		set_color(name, type, p_value);
	} else if (kind == "constants") {
		set_constant(name, type, p_value);
	} else {
		return false;
	}
	return true;
}

bool Theme::_get(const StringName &p_name, Variant &r_ret) const {
	const String path = p_name;
	if (path.find("/") == -1) {
		return false;
	}
	const StringName type = path.get_slicec('/', 0);
	const String kind = path.get_slicec('/', 1);
	const StringName name = path.get_slicec('/', 2);

	// A missing object item reads as null, not as the fallback.
	if (kind == "icons") {
		r_ret = has_icon(name, type) ? Variant(get_icon(name, type)) : Variant(Ref<Texture>());
	} else if (kind == "styles") {
		r_ret = has_stylebox(name, type) ? Variant(get_stylebox(name, type)) : Variant(Ref<StyleBox>());
	} else if (kind == "fonts") {
		r_ret = has_font(name, type) ? Variant(get_font(name, type)) : Variant(Ref<Font>());
	} else if (kind == "colors") {
		r_ret = get_color(name, type);
	} else if (kind == "constants") {
		r_ret = get_constant(name, type);
	} else {
		return false;
	}
	return true;
}

void Theme::_get_property_list(List<PropertyInfo> *p_list) const {
	List<PropertyInfo> list;
	list_paths(icon_map, "/icons/", PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Texture", OBJECT_ITEM_USAGE), &list);
	list_paths(style_map, "/styles/", PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "StyleBox", OBJECT_ITEM_USAGE), &list);
	list_paths(font_map, "/fonts/", PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Font", OBJECT_ITEM_USAGE), &list);
	list_paths(color_map, "/colors/", PropertyInfo(Variant::COLOR, ""), &list);
	list_paths(constant_map, "/constants/", PropertyInfo(Variant::INT, ""), &list);
	list.sort_custom<PropertyNameOrder>();
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

// --- Script lists ---

#define THEME_NAME_LIST(m_method, m_list)                                     \
	PoolVector<String> Theme::m_method(const String &p_type) const {          \
		List<StringName> names;                                               \
		m_list(p_type, &names);                                               \
		return to_strings(names);                                             \
	}

namespace {
PoolVector<String> to_strings(const List<StringName> &p_names) {
	PoolVector<String> result;
	result.resize(p_names.size());
	PoolVector<String>::Write w = result.write();
	int i = 0;
	for (const List<StringName>::Element *E = p_names.front(); E; E = E->next()) {
		w[i++] = E->get();
	}
	return result;
}
} // namespace

THEME_NAME_LIST(_get_icon_list, get_icon_list)
THEME_NAME_LIST(_get_stylebox_list, get_stylebox_list)
THEME_NAME_LIST(_get_font_list, get_font_list)
THEME_NAME_LIST(_get_color_list, get_color_list)
THEME_NAME_LIST(_get_constant_list, get_constant_list)

#undef THEME_NAME_LIST

PoolVector<String> Theme::_get_stylebox_types() const {
	List<StringName> names;
	get_stylebox_types(&names);
	return to_strings(names);
}

PoolVector<String> Theme::_get_type_list(const String &p_type) const {
	List<StringName> names;
	get_type_list(&names);
	return to_strings(names);
}

void Theme::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_icon", "name", "type", "texture"), &Theme::set_icon);
	ClassDB::bind_method(D_METHOD("get_icon", "name", "type"), &Theme::get_icon);
	ClassDB::bind_method(D_METHOD("has_icon", "name", "type"), &Theme::has_icon);
	ClassDB::bind_method(D_METHOD("clear_icon", "name", "type"), &Theme::clear_icon);
	ClassDB::bind_method(D_METHOD("get_icon_list", "type"), &Theme::_get_icon_list);

	ClassDB::bind_method(D_METHOD("set_stylebox", "name", "type", "texture"), &Theme::set_stylebox);
	ClassDB::bind_method(D_METHOD("get_stylebox", "name", "type"), &Theme::get_stylebox);
	ClassDB::bind_method(D_METHOD("has_stylebox", "name", "type"), &Theme::has_stylebox);
	ClassDB::bind_method(D_METHOD("clear_stylebox", "name", "type"), &Theme::clear_stylebox);
	ClassDB::bind_method(D_METHOD("get_stylebox_list", "type"), &Theme::_get_stylebox_list);
	ClassDB::bind_method(D_METHOD("get_stylebox_types"), &Theme::_get_stylebox_types);

	ClassDB::bind_method(D_METHOD("set_font", "name", "type", "font"), &Theme::set_font);
	ClassDB::bind_method(D_METHOD("get_font", "name", "type"), &Theme::get_font);
	ClassDB::bind_method(D_METHOD("has_font", "name", "type"), &Theme::has_font);
	ClassDB::bind_method(D_METHOD("clear_font", "name", "type"), &Theme::clear_font);
	ClassDB::bind_method(D_METHOD("get_font_list", "type"), &Theme::_get_font_list);

	ClassDB::bind_method(D_METHOD("set_color", "name", "type", "color"), &Theme::set_color);
	ClassDB::bind_method(D_METHOD("get_color", "name", "type"), &Theme::get_color);
	ClassDB::bind_method(D_METHOD("has_color", "name", "type"), &Theme::has_color);
	ClassDB::bind_method(D_METHOD("clear_color", "name", "type"), &Theme::clear_color);
	ClassDB::bind_method(D_METHOD("get_color_list", "type"), &Theme::_get_color_list);

	ClassDB::bind_method(D_METHOD("set_constant", "name", "type", "constant"), &Theme::set_constant);
	ClassDB::bind_method(D_METHOD("get_constant", "name", "type"), &Theme::get_constant);
	ClassDB::bind_method(D_METHOD("has_constant", "name", "type"), &Theme::has_constant);
	ClassDB::bind_method(D_METHOD("clear_constant", "name", "type"), &Theme::clear_constant);
	ClassDB::bind_method(D_METHOD("get_constant_list", "type"), &Theme::_get_constant_list);

	ClassDB::bind_method(D_METHOD("set_default_font", "font"), &Theme::set_default_theme_font);
	ClassDB::bind_method(D_METHOD("get_default_font"), &Theme::get_default_theme_font);

	ClassDB::bind_method(D_METHOD("get_type_list", "type"), &Theme::_get_type_list);

	ClassDB::bind_method(D_METHOD("_emit_theme_changed"), &Theme::_emit_theme_changed);

	ClassDB::bind_method(D_METHOD("copy_default_theme"), &Theme::copy_default_theme);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "default_font", PROPERTY_HINT_RESOURCE_TYPE, "Font"), "set_default_font", "get_default_font");
}
