#include "scene/resources/theme.h"

#include "core/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/shader.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

Ref<Theme> Theme::default_theme;
Ref<Texture> Theme::default_icon;
Ref<StyleBox> Theme::default_style;
Ref<Font> Theme::default_font;

namespace {

// The item under (p_type, p_name), or null; creates nothing.
template <class M>
auto find_item(const M &p_map, const StringName &p_name, const StringName &p_type) -> decltype(p_map.getptr(p_type)->getptr(p_name)) {
	const auto *items = p_map.getptr(p_type);
	return items ? items->getptr(p_name) : nullptr;
}

// Stores the item, creating the type entry and the item as needed; true
// when the item is new.
template <class M, class T>
bool store_item(M &r_map, const StringName &p_name, const StringName &p_type, const T &p_value) {
	auto *items = r_map.getptr(p_type);
	if (!items) {
		items = &r_map[p_type];
	}
	auto *item = items->getptr(p_name);
	if (item) {
		*item = p_value;
		return false;
	}
	items->set(p_name, p_value);
	return true;
}

template <class M>
void list_items(const M &p_map, const StringName &p_type, List<StringName> *p_list) {
	const auto *items = p_map.getptr(p_type);
	if (!items) {
		return;
	}
	const StringName *key = nullptr;
	while ((key = items->next(key))) {
		p_list->push_back(*key);
	}
}

template <class M>
void collect_types(const M &p_map, Set<StringName> &r_types) {
	const StringName *key = nullptr;
	while ((key = p_map.next(key))) {
		r_types.insert(*key);
	}
}

} // namespace

// --- Process-wide fallbacks ---

Ref<Theme> Theme::get_default() {
	return default_theme;
}

void Theme::set_default(const Ref<Theme> &p_default) {
	default_theme = p_default;
}

void Theme::set_default_icon(const Ref<Texture> &p_icon) {
	default_icon = p_icon;
}

void Theme::set_default_style(const Ref<StyleBox> &p_style) {
	default_style = p_style;
}

void Theme::set_default_font(const Ref<Font> &p_font) {
	default_font = p_font;
}

// --- Font watch ---

void Theme::_emit_theme_changed() {
	emit_changed();
}

void Theme::_ref_font(Ref<Font> p_sc) {
	if (font_refcount.has(p_sc)) {
		font_refcount[p_sc]++;
		return;
	}
	font_refcount[p_sc] = 1;
	p_sc->connect("changed", this, "_emit_theme_changed");
}

void Theme::_unref_font(Ref<Font> p_sc) {
	ERR_FAIL_COND(!font_refcount.has(p_sc));
	font_refcount[p_sc]--;
	if (font_refcount[p_sc] == 0) {
		p_sc->disconnect("changed", this, "_emit_theme_changed");
		font_refcount.erase(p_sc);
	}
}

void Theme::set_default_theme_font(const Ref<Font> &p_default_font) {
	if (default_theme_font == p_default_font) {
		return;
	}
	if (default_theme_font.is_valid()) {
		_unref_font(default_theme_font);
	}
	default_theme_font = p_default_font;
	if (p_default_font.is_valid()) {
		_ref_font(p_default_font);
	}
	emit_changed();
}

Ref<Font> Theme::get_default_theme_font() const {
	return default_theme_font;
}

// --- Icons ---

void Theme::set_icon(const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_icon) {
	if (store_item(icon_map, p_name, p_type, p_icon)) {
		emit_changed();
	}
}

Ref<Texture> Theme::get_icon(const StringName &p_name, const StringName &p_type) const {
	const Ref<Texture> *icon = find_item(icon_map, p_name, p_type);
	return icon && icon->is_valid() ? *icon : default_icon;
}

bool Theme::has_icon(const StringName &p_name, const StringName &p_type) const {
	const Ref<Texture> *icon = find_item(icon_map, p_name, p_type);
	return icon && icon->is_valid();
}

void Theme::clear_icon(const StringName &p_name, const StringName &p_type) {
	ERR_FAIL_COND(!icon_map.has(p_type));
	ERR_FAIL_COND(!icon_map[p_type].has(p_name));
	icon_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_icon_list(StringName p_type, List<StringName> *p_list) const {
	list_items(icon_map, p_type, p_list);
}

// --- Shaders ---

void Theme::set_shader(const StringName &p_name, const StringName &p_type, const Ref<Shader> &p_shader) {
	if (store_item(shader_map, p_name, p_type, p_shader)) {
		emit_changed();
	}
}

Ref<Shader> Theme::get_shader(const StringName &p_name, const StringName &p_type) const {
	const Ref<Shader> *shader = find_item(shader_map, p_name, p_type);
	return shader ? *shader : Ref<Shader>();
}

bool Theme::has_shader(const StringName &p_name, const StringName &p_type) const {
	const Ref<Shader> *shader = find_item(shader_map, p_name, p_type);
	return shader && shader->is_valid();
}

void Theme::clear_shader(const StringName &p_name, const StringName &p_type) {
	ERR_FAIL_COND(!shader_map.has(p_type));
	ERR_FAIL_COND(!shader_map[p_type].has(p_name));
	shader_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_shader_list(const StringName &p_type, List<StringName> *p_list) const {
	list_items(shader_map, p_type, p_list);
}

// --- Style boxes ---

void Theme::set_stylebox(const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_style) {
	store_item(style_map, p_name, p_type, p_style);
	emit_changed();
}

Ref<StyleBox> Theme::get_stylebox(const StringName &p_name, const StringName &p_type) const {
	const Ref<StyleBox> *style = find_item(style_map, p_name, p_type);
	return style && style->is_valid() ? *style : default_style;
}

bool Theme::has_stylebox(const StringName &p_name, const StringName &p_type) const {
	const Ref<StyleBox> *style = find_item(style_map, p_name, p_type);
	return style && style->is_valid();
}

void Theme::clear_stylebox(const StringName &p_name, const StringName &p_type) {
	ERR_FAIL_COND(!style_map.has(p_type));
	ERR_FAIL_COND(!style_map[p_type].has(p_name));
	style_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_stylebox_list(StringName p_type, List<StringName> *p_list) const {
	list_items(style_map, p_type, p_list);
}

void Theme::get_stylebox_types(List<StringName> *p_list) const {
	const StringName *key = nullptr;
	while ((key = style_map.next(key))) {
		p_list->push_back(*key);
	}
}

// --- Fonts ---

void Theme::set_font(const StringName &p_name, const StringName &p_type, const Ref<Font> &p_font) {
	const Ref<Font> *old = find_item(font_map, p_name, p_type);
	if (old && old->is_valid()) {
		_unref_font(*old);
	}
	const bool is_new = store_item(font_map, p_name, p_type, p_font);
	if (p_font.is_valid()) {
		_ref_font(p_font);
	}
	if (is_new) {
		emit_changed();
	}
}

Ref<Font> Theme::get_font(const StringName &p_name, const StringName &p_type) const {
	const Ref<Font> *font = find_item(font_map, p_name, p_type);
	if (font && font->is_valid()) {
		return *font;
	}
	return default_theme_font.is_valid() ? default_theme_font : default_font;
}

bool Theme::has_font(const StringName &p_name, const StringName &p_type) const {
	const Ref<Font> *font = find_item(font_map, p_name, p_type);
	return font && font->is_valid();
}

void Theme::clear_font(const StringName &p_name, const StringName &p_type) {
	ERR_FAIL_COND(!font_map.has(p_type));
	ERR_FAIL_COND(!font_map[p_type].has(p_name));
	const Ref<Font> font = font_map[p_type][p_name];
	if (font.is_valid()) {
		_unref_font(font);
	}
	font_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_font_list(StringName p_type, List<StringName> *p_list) const {
	list_items(font_map, p_type, p_list);
}

// --- Colours ---

void Theme::set_color(const StringName &p_name, const StringName &p_type, const Color &p_color) {
	if (store_item(color_map, p_name, p_type, p_color)) {
		emit_changed();
	}
}

Color Theme::get_color(const StringName &p_name, const StringName &p_type) const {
	const Color *color = find_item(color_map, p_name, p_type);
	return color ? *color : Color(0, 0, 0, 1);
}

bool Theme::has_color(const StringName &p_name, const StringName &p_type) const {
	return find_item(color_map, p_name, p_type) != nullptr;
}

void Theme::clear_color(const StringName &p_name, const StringName &p_type) {
	ERR_FAIL_COND(!color_map.has(p_type));
	ERR_FAIL_COND(!color_map[p_type].has(p_name));
	color_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_color_list(StringName p_type, List<StringName> *p_list) const {
	list_items(color_map, p_type, p_list);
}

// --- Constants ---

void Theme::set_constant(const StringName &p_name, const StringName &p_type, int p_constant) {
	if (store_item(constant_map, p_name, p_type, p_constant)) {
		emit_changed();
	}
}

int Theme::get_constant(const StringName &p_name, const StringName &p_type) const {
	const int *constant = find_item(constant_map, p_name, p_type);
	return constant ? *constant : 0;
}

bool Theme::has_constant(const StringName &p_name, const StringName &p_type) const {
	return find_item(constant_map, p_name, p_type) != nullptr;
}

void Theme::clear_constant(const StringName &p_name, const StringName &p_type) {
	ERR_FAIL_COND(!constant_map.has(p_type));
	ERR_FAIL_COND(!constant_map[p_type].has(p_name));
	constant_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_constant_list(StringName p_type, List<StringName> *p_list) const {
	list_items(constant_map, p_type, p_list);
}

// --- Whole theme ---

void Theme::get_type_list(List<StringName> *p_list) const {
	Set<StringName> types;
	collect_types(icon_map, types);
	collect_types(style_map, types);
	collect_types(font_map, types);
	collect_types(color_map, types);
	collect_types(constant_map, types);
	for (const Set<StringName>::Element *E = types.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

void Theme::copy_default_theme() {
	const Ref<Theme> source = default_theme;
	if (source.is_null()) {
		return;
	}
	// The font watch is left alone: copied fonts are not counted.
	if (source.ptr() != this) {
		icon_map = source->icon_map;
		style_map = source->style_map;
		font_map = source->font_map;
		color_map = source->color_map;
		constant_map = source->constant_map;
	}
	emit_changed();
}

Theme::Theme() {
}

Theme::~Theme() {
}
