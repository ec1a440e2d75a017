#include "scene/resources/dynamic_font.h"

#include "core/class_db.h"
#include "core/set.h"

// --- DynamicFontData ---

void DynamicFontData::set_font_path(const String &p_path) {
	font_path = p_path;
}

String DynamicFontData::get_font_path() const {
	return font_path;
}

void DynamicFontData::set_font_ptr(const uint8_t *p_font_mem, int p_font_mem_size) {
	font_ptr = p_font_mem;
	font_ptr_size = p_font_mem_size;
}

void DynamicFontData::set_hinting(Hinting p_hinting) {
	hinting = p_hinting;
}

DynamicFontData::Hinting DynamicFontData::get_hinting() const {
	return hinting;
}

void DynamicFontData::set_force_autohinter(bool p_force) {
	force_autohinter = p_force;
}

bool DynamicFontData::get_force_autohinter() const {
	return force_autohinter;
}

Ref<DynamicFontAtSize> DynamicFontData::_get_dynamic_font_at_size(CacheID p_id) {
	Map<CacheID, DynamicFontAtSize *>::Element *E = sized_faces.find(p_id);
	if (E) {
		return Ref<DynamicFontAtSize>(E->get());
	}

	Ref<DynamicFontAtSize> dfas;
	dfas.instance();
	dfas->source_data = Ref<DynamicFontData>(this);
	sized_faces[p_id] = dfas.ptr();
	dfas->key = p_id;
	// A face that fails to load stays cached (not loaded) until it dies.
	dfas->_load();
	return dfas;
}

void DynamicFontData::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_font_path", "path"), &DynamicFontData::set_font_path);
	ClassDB::bind_method(D_METHOD("get_font_path"), &DynamicFontData::get_font_path);
	ClassDB::bind_method(D_METHOD("set_hinting", "mode"), &DynamicFontData::set_hinting);
	ClassDB::bind_method(D_METHOD("get_hinting"), &DynamicFontData::get_hinting);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "hinting", PROPERTY_HINT_ENUM, "None,Light,Normal"), "set_hinting", "get_hinting");

	BIND_ENUM_CONSTANT(HINTING_NONE);
	BIND_ENUM_CONSTANT(HINTING_LIGHT);
	BIND_ENUM_CONSTANT(HINTING_NORMAL);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "font_path", PROPERTY_HINT_FILE, "*.ttf,*.otf"), "set_font_path", "get_font_path");
}

DynamicFontData::DynamicFontData() {
}

DynamicFontData::~DynamicFontData() {
}

// --- DynamicFont: list of all fonts ---

Mutex *DynamicFont::dynamic_font_mutex = nullptr;
SelfList<DynamicFont>::List DynamicFont::dynamic_fonts;

void DynamicFont::initialize_dynamic_fonts() {
	dynamic_font_mutex = Mutex::create(true);
}

void DynamicFont::finish_dynamic_fonts() {
	if (dynamic_font_mutex) {
		memdelete(dynamic_font_mutex);
		dynamic_font_mutex = nullptr;
	}
}

// Fonts being destroyed refuse the reference and are skipped.
static void _emit_to(List<Ref<DynamicFont>> &p_fonts) {
	for (List<Ref<DynamicFont>>::Element *E = p_fonts.front(); E; E = E->next()) {
		E->get()->emit_changed();
	}
}

void DynamicFont::update_oversampling() {
	List<Ref<DynamicFont>> changed;
	{
		MutexLock lock(dynamic_font_mutex);
		// A face shared by several fonts is rebuilt by the first of them;
		// the others changed all the same.
		Set<const DynamicFontAtSize *> rebuilt;
		for (SelfList<DynamicFont> *E = dynamic_fonts.first(); E; E = E->next()) {
			DynamicFont *font = E->self();
			if (font->main_face.is_null()) {
				continue;
			}
			if (font->main_face->update_oversampling()) {
				rebuilt.insert(font->main_face.ptr());
			} else if (!rebuilt.has(font->main_face.ptr())) {
				continue;
			}
			Ref<DynamicFont> held(font);
			if (held.is_valid()) {
				changed.push_back(held);
			}
		}
	}
	_emit_to(changed);
}

bool DynamicFont::_uses_face(const DynamicFontAtSize *p_face) const {
	if (main_face.ptr() == p_face) {
		return true;
	}
	for (int i = 0; i < fallback_faces.size(); i++) {
		if (fallback_faces[i].ptr() == p_face) {
			return true;
		}
	}
	return false;
}

void DynamicFont::face_cache_dropped(const DynamicFontAtSize *p_face) {
	List<Ref<DynamicFont>> changed;
	{
		MutexLock lock(dynamic_font_mutex);
		for (SelfList<DynamicFont> *E = dynamic_fonts.first(); E; E = E->next()) {
			DynamicFont *font = E->self();
			if (font->_uses_face(p_face)) {
				Ref<DynamicFont> held(font);
				if (held.is_valid()) {
					changed.push_back(held);
				}
			}
		}
	}
	_emit_to(changed);
}

// --- DynamicFont: data, size and options ---

void DynamicFont::_reload_cache() {
	if (cache_id.get_size() < 1) {
		ERR_PRINT("Condition ' cache_id.size < 1 ' is true.");
		return;
	}
	if (!font_data.is_valid()) {
		return;
	}
	main_face = font_data->_get_dynamic_font_at_size(cache_id);
	for (int i = 0; i < fallbacks.size(); i++) {
		fallback_faces[i] = fallbacks[i]->_get_dynamic_font_at_size(cache_id);
	}
	emit_changed();
}

void DynamicFont::set_font_data(const Ref<DynamicFontData> &p_data) {
	font_data = p_data;
	if (font_data.is_valid()) {
		main_face = font_data->_get_dynamic_font_at_size(cache_id);
	} else {
		main_face = Ref<DynamicFontAtSize>();
	}
	emit_changed();
}

Ref<DynamicFontData> DynamicFont::get_font_data() const {
	return font_data;
}

void DynamicFont::set_size(int p_size) {
	if (cache_id.get_size() == p_size) {
		return;
	}
	// Only 16 bits are kept: refuse what would wrap.
	ERR_FAIL_COND(p_size < 1 || p_size > 65535);
	cache_id.set_size(p_size);
	_reload_cache();
}

int DynamicFont::get_size() const {
	return cache_id.get_size();
}

void DynamicFont::set_use_mipmaps(bool p_enable) {
	if (cache_id.get_use_mipmaps() == p_enable) {
		return;
	}
	cache_id.set_use_mipmaps(p_enable);
	_reload_cache();
}

bool DynamicFont::get_use_mipmaps() const {
	return cache_id.get_use_mipmaps();
}

void DynamicFont::set_use_filter(bool p_enable) {
	if (cache_id.get_use_filter() == p_enable) {
		return;
	}
	cache_id.set_use_filter(p_enable);
	_reload_cache();
}

bool DynamicFont::get_use_filter() const {
	return cache_id.get_use_filter();
}

void DynamicFont::set_spacing(int p_type, int p_value) {
	switch (p_type) {
		case SPACING_TOP:
			spacing_top = p_value;
			break;
		case SPACING_BOTTOM:
			spacing_bottom = p_value;
			break;
		case SPACING_CHAR:
			spacing_char = p_value;
			break;
		case SPACING_SPACE:
			spacing_space = p_value;
			break;
	}
	emit_changed();
}

int DynamicFont::get_spacing(int p_type) const {
	switch (p_type) {
		case SPACING_TOP:
			return spacing_top;
		case SPACING_BOTTOM:
			return spacing_bottom;
		case SPACING_CHAR:
			return spacing_char;
		case SPACING_SPACE:
			return spacing_space;
	}
	return 0;
}

// --- DynamicFont: fallbacks ---

void DynamicFont::add_fallback(const Ref<DynamicFontData> &p_data) {
	ERR_FAIL_COND(p_data.is_null());
	Ref<DynamicFontData> data = p_data;
	fallbacks.push_back(data);
	fallback_faces.push_back(data->_get_dynamic_font_at_size(cache_id));
	emit_changed();
}

void DynamicFont::set_fallback(int p_idx, const Ref<DynamicFontData> &p_data) {
	ERR_FAIL_COND(p_data.is_null());
	ERR_FAIL_INDEX(p_idx, fallbacks.size());
	Ref<DynamicFontData> data = p_data;
	fallbacks[p_idx] = data;
	fallback_faces[p_idx] = data->_get_dynamic_font_at_size(cache_id);
}

Ref<DynamicFontData> DynamicFont::get_fallback(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, fallbacks.size(), Ref<DynamicFontData>());
	return fallbacks[p_idx];
}

void DynamicFont::remove_fallback(int p_idx) {
	ERR_FAIL_INDEX(p_idx, fallbacks.size());
	fallbacks.remove(p_idx);
	fallback_faces.remove(p_idx);
	emit_changed();
}

int DynamicFont::get_fallback_count() const {
	return fallbacks.size();
}

// "fallback/N": N read from the text after the first "/".
static bool _fallback_index(const StringName &p_name, int &r_idx) {
	String name = p_name;
	if (!name.begins_with("fallback/")) {
		return false;
	}
	int slash = name.find("/");
	r_idx = name.substr(slash + 1, name.length() - slash - 1).to_int();
	return true;
}

bool DynamicFont::_set(const StringName &p_name, const Variant &p_value) {
	int idx = 0;
	if (!_fallback_index(p_name, idx)) {
		return false;
	}
	Ref<DynamicFontData> fd = p_value;
	if (fd.is_valid()) {
		if (idx == fallbacks.size()) {
			add_fallback(fd);
			return true;
		}
		if (idx >= 0 && idx < fallbacks.size()) {
			set_fallback(idx, fd);
			return true;
		}
		return false;
	}
	if (idx >= 0 && idx < fallbacks.size()) {
		remove_fallback(idx);
		return true;
	}
	return false;
}

bool DynamicFont::_get(const StringName &p_name, Variant &r_ret) const {
	int idx = 0;
	if (!_fallback_index(p_name, idx)) {
		return false;
	}
	if (idx == fallbacks.size()) {
		r_ret = Ref<DynamicFontData>();
		return true;
	}
	if (idx >= 0 && idx < fallbacks.size()) {
		r_ret = get_fallback(idx);
		return true;
	}
	return false;
}

void DynamicFont::_get_property_list(List<PropertyInfo> *p_list) const {
	// One more than there are, to add a new one.
	for (int i = 0; i <= fallbacks.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "fallback/" + itos(i), PROPERTY_HINT_RESOURCE_TYPE, "DynamicFontData"));
	}
}

// --- DynamicFont: measuring and drawing ---

float DynamicFont::get_height() const {
	if (!main_face.is_valid()) {
		return 1;
	}
	return main_face->get_height() + spacing_top + spacing_bottom;
}

float DynamicFont::get_ascent() const {
	if (!main_face.is_valid()) {
		return 1;
	}
	return main_face->get_ascent() + spacing_top;
}

float DynamicFont::get_descent() const {
	if (!main_face.is_valid()) {
		return 1;
	}
	return main_face->get_descent() + spacing_bottom;
}

Size2 DynamicFont::get_char_size(CharType p_char, CharType p_next) const {
	if (!main_face.is_valid()) {
		return Size2(1, 1);
	}
	Size2 ret = main_face->get_char_size(p_char, p_next, fallback_faces);
	if (p_char == ' ') {
		ret.x += spacing_char + spacing_space;
	} else if (p_next) {
		ret.x += spacing_char;
	}
	return ret;
}

bool DynamicFont::is_distance_field_hint() const {
	return false;
}

float DynamicFont::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate) const {
	if (!main_face.is_valid()) {
		return 0;
	}
	return main_face->draw_char(p_canvas_item, p_pos, p_char, p_next, p_modulate, fallback_faces) + spacing_char;
}

// --- DynamicFont: script interface and lifetime ---

void DynamicFont::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_font_data", "data"), &DynamicFont::set_font_data);
	ClassDB::bind_method(D_METHOD("get_font_data"), &DynamicFont::get_font_data);

	ClassDB::bind_method(D_METHOD("set_size", "data"), &DynamicFont::set_size);
	ClassDB::bind_method(D_METHOD("get_size"), &DynamicFont::get_size);

	ClassDB::bind_method(D_METHOD("set_use_mipmaps", "enable"), &DynamicFont::set_use_mipmaps);
	ClassDB::bind_method(D_METHOD("get_use_mipmaps"), &DynamicFont::get_use_mipmaps);
	ClassDB::bind_method(D_METHOD("set_use_filter", "enable"), &DynamicFont::set_use_filter);
	ClassDB::bind_method(D_METHOD("get_use_filter"), &DynamicFont::get_use_filter);
	ClassDB::bind_method(D_METHOD("set_spacing", "type", "value"), &DynamicFont::set_spacing);
	ClassDB::bind_method(D_METHOD("get_spacing", "type"), &DynamicFont::get_spacing);

	ClassDB::bind_method(D_METHOD("add_fallback", "data"), &DynamicFont::add_fallback);
	ClassDB::bind_method(D_METHOD("set_fallback", "idx", "data"), &DynamicFont::set_fallback);
	ClassDB::bind_method(D_METHOD("get_fallback", "idx"), &DynamicFont::get_fallback);
	ClassDB::bind_method(D_METHOD("remove_fallback", "idx"), &DynamicFont::remove_fallback);
	ClassDB::bind_method(D_METHOD("get_fallback_count"), &DynamicFont::get_fallback_count);

	ADD_GROUP("Settings", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_mipmaps"), "set_use_mipmaps", "get_use_mipmaps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_filter"), "set_use_filter", "get_use_filter");
	ADD_GROUP("Extra Spacing", "extra_spacing");
	const uint32_t spacing_usage = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_top", PROPERTY_HINT_NONE, "", spacing_usage), "set_spacing", "get_spacing", SPACING_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_bottom", PROPERTY_HINT_NONE, "", spacing_usage), "set_spacing", "get_spacing", SPACING_BOTTOM);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_char", PROPERTY_HINT_NONE, "", spacing_usage), "set_spacing", "get_spacing", SPACING_CHAR);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "extra_spacing_space", PROPERTY_HINT_NONE, "", spacing_usage), "set_spacing", "get_spacing", SPACING_SPACE);
	ADD_GROUP("Font", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "font_data", PROPERTY_HINT_RESOURCE_TYPE, "DynamicFontData"), "set_font_data", "get_font_data");

	BIND_ENUM_CONSTANT(SPACING_TOP);
	BIND_ENUM_CONSTANT(SPACING_BOTTOM);
	BIND_ENUM_CONSTANT(SPACING_CHAR);
	BIND_ENUM_CONSTANT(SPACING_SPACE);
}

DynamicFont::DynamicFont() :
		list_node(this) {
	MutexLock lock(dynamic_font_mutex);
	dynamic_fonts.add(&list_node);
}

DynamicFont::~DynamicFont() {
	{
		MutexLock lock(dynamic_font_mutex);
		dynamic_fonts.remove(&list_node);
	}
	main_face.unref();
	fallback_faces.clear();
	font_data.unref();
	fallbacks.clear();
}

// --- ResourceFormatLoaderDynamicFont ---

RES ResourceFormatLoaderDynamicFont::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<DynamicFontData> dfont;
	dfont.instance();
	dfont->set_font_path(p_path);
	if (r_error) {
		*r_error = OK;
	}
	return dfont;
}

void ResourceFormatLoaderDynamicFont::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("ttf");
	p_extensions->push_back("otf");
}

bool ResourceFormatLoaderDynamicFont::handles_type(const String &p_type) const {
	return p_type == "DynamicFontData";
}

String ResourceFormatLoaderDynamicFont::get_resource_type(const String &p_path) const {
	String el = p_path.get_extension().to_lower();
	if (el == "ttf" || el == "otf") {
		return "DynamicFontData";
	}
	return "";
}
