#include "scene/resources/font.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "servers/visual_server.h"

// --- Font ---

Size2 Font::get_string_size(const String &p_string) const {
	float w = 0;
	int len = p_string.length();
	if (len == 0) {
		return Size2(0, get_height());
	}
	const CharType *sptr = p_string.c_str();
	for (int i = 0; i < len; i++) {
		// The terminating 0 follows the last character: no kerning there.
		w += get_char_size(sptr[i], sptr[i + 1]).x;
	}
	return Size2(w, get_height());
}

void Font::draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w) const {
	float ofs = 0;
	int len = p_text.length();
	const CharType *sptr = p_text.c_str();
	for (int i = 0; i < len; i++) {
		if (p_clip_w >= 0) {
			// Without kerning, so a glyph is either wholly drawn or not at all.
			int w = int(get_char_size(sptr[i], 0).x);
			if (ofs + w > p_clip_w) {
				break;
			}
		}
		ofs += draw_char(p_canvas_item, Point2(p_pos.x + ofs, p_pos.y), sptr[i], sptr[i + 1], p_modulate);
	}
}

void Font::draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate) const {
	float length = get_string_size(p_text).x;
	int clip = int(p_width);
	if (length >= p_width) {
		draw(p_canvas_item, p_pos, p_text, p_modulate, clip);
		return;
	}

	float ofs = 0;
	switch (p_align) {
		case HALIGN_LEFT:
			break;
		case HALIGN_CENTER:
			ofs = Math::floor((p_width - length) * 0.5f);
			break;
		case HALIGN_RIGHT:
			ofs = p_width - length;
			break;
		default:
			ERR_PRINT("Unknown halignment type");
	}
	draw(p_canvas_item, Point2(p_pos.x + ofs, p_pos.y), p_text, p_modulate, clip);
}

void Font::update_changes() {
	emit_changed();
}

void Font::_bind_methods() {
	ClassDB::bind_method(D_METHOD("draw", "canvas_item", "position", "string", "modulate", "clip_w"), &Font::draw, DEFVAL(Color(1, 1, 1)), DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("get_ascent"), &Font::get_ascent);
	ClassDB::bind_method(D_METHOD("get_descent"), &Font::get_descent);
	ClassDB::bind_method(D_METHOD("get_height"), &Font::get_height);
	ClassDB::bind_method(D_METHOD("is_distance_field_hint"), &Font::is_distance_field_hint);
	ClassDB::bind_method(D_METHOD("get_string_size", "string"), &Font::get_string_size);
	ClassDB::bind_method(D_METHOD("draw_char", "canvas_item", "position", "char", "next", "modulate"), &Font::draw_char, DEFVAL(-1), DEFVAL(Color(1, 1, 1)));
	ClassDB::bind_method(D_METHOD("update_changes"), &Font::update_changes);
}

Font::Font() {
}

// --- BitmapFont: metrics, pages, glyphs and kerning ---

void BitmapFont::set_height(float p_height) {
	height = p_height;
}

float BitmapFont::get_height() const {
	return height;
}

void BitmapFont::set_ascent(float p_ascent) {
	ascent = p_ascent;
}

float BitmapFont::get_ascent() const {
	return ascent;
}

float BitmapFont::get_descent() const {
	return height - ascent;
}

void BitmapFont::add_texture(const Ref<Texture> &p_texture) {
	ERR_FAIL_COND(p_texture.is_null());
	textures.push_back(p_texture);
}

int BitmapFont::get_texture_count() const {
	return textures.size();
}

Ref<Texture> BitmapFont::get_texture(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, textures.size(), Ref<Texture>());
	return textures[p_idx];
}

void BitmapFont::add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Size2 &p_align, float p_advance) {
	if (p_advance < 0) {
		p_advance = p_rect.size.x;
	}
	Character c;
	c.rect = p_rect;
	c.texture_idx = p_texture_idx;
	c.align_x = p_align.x;
	c.align_y = p_align.y;
	c.advance = p_advance;
	char_map[p_char] = c;
}

int BitmapFont::get_character_count() const {
	return char_map.size();
}

Vector<CharType> BitmapFont::get_char_keys() const {
	Vector<CharType> keys;
	for (const CharType *k = char_map.next(nullptr); k; k = char_map.next(k)) {
		keys.push_back(*k);
	}
	return keys;
}

BitmapFont::Character BitmapFont::get_character(CharType p_char) const {
	const Character *c = char_map.getptr(p_char);
	if (!c) {
		ERR_FAIL_V(Character());
	}
	return *c;
}

void BitmapFont::add_kerning_pair(CharType p_A, CharType p_B, int p_kerning) {
	KerningPairKey kpk;
	kpk.char_a = uint32_t(p_A);
	kpk.char_b = uint32_t(p_B);
	if (p_kerning == 0) {
		kerning_map.erase(kpk);
	} else {
		kerning_map[kpk] = p_kerning;
	}
}

int BitmapFont::get_kerning_pair(CharType p_A, CharType p_B) const {
	KerningPairKey kpk;
	kpk.char_a = uint32_t(p_A);
	kpk.char_b = uint32_t(p_B);
	const Map<KerningPairKey, int>::Element *E = kerning_map.find(kpk);
	return E ? E->get() : 0;
}

Vector<BitmapFont::KerningPairKey> BitmapFont::get_kerning_pair_keys() const {
	Vector<KerningPairKey> keys;
	for (const Map<KerningPairKey, int>::Element *E = kerning_map.front(); E; E = E->next()) {
		keys.push_back(E->key());
	}
	return keys;
}

void BitmapFont::set_distance_field_hint(bool p_distance_field) {
	distance_field_hint = p_distance_field;
	emit_changed();
}

bool BitmapFont::is_distance_field_hint() const {
	return distance_field_hint;
}

bool BitmapFont::_chain_has(const BitmapFont *p_font) const {
	for (const BitmapFont *f = this; f; f = f->fallback.ptr()) {
		if (f == p_font) {
			return true;
		}
	}
	return false;
}

void BitmapFont::set_fallback(const Ref<BitmapFont> &p_fallback) {
	if (fallback == p_fallback) {
		return;
	}
	// A chain that leads back here would make every missing character
	// recurse without end.
	if (p_fallback.is_valid() && p_fallback->_chain_has(this)) {
		ERR_EXPLAIN("A font can't be on its own fallback chain");
		ERR_FAIL();
	}
	fallback = p_fallback;
}

Ref<BitmapFont> BitmapFont::get_fallback() const {
	return fallback;
}

void BitmapFont::clear() {
	height = 1;
	ascent = 0;
	char_map.clear();
	textures.clear();
	kerning_map.clear();
	distance_field_hint = false;
}

// --- BitmapFont: measuring and drawing ---

Size2 BitmapFont::get_char_size(CharType p_char, CharType p_next) const {
	const Character *c = char_map.getptr(p_char);
	if (!c) {
		if (fallback.is_valid()) {
			return fallback->get_char_size(p_char, p_next);
		}
		return Size2();
	}

	Size2 ret(c->advance, c->rect.size.y);
	if (p_next) {
		KerningPairKey kpk;
		kpk.char_a = uint32_t(p_char);
		kpk.char_b = uint32_t(p_next);
		const Map<KerningPairKey, int>::Element *E = kerning_map.find(kpk);
		if (E) {
			ret.x -= E->get();
		}
	}
	return ret;
}

float BitmapFont::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate) const {
	const Character *c = char_map.getptr(p_char);
	if (!c) {
		if (fallback.is_valid()) {
			return fallback->draw_char(p_canvas_item, p_pos, p_char, p_next, p_modulate);
		}
		return 0;
	}

	ERR_FAIL_COND_V(c->texture_idx < -1 || c->texture_idx >= textures.size(), 0);
	if (c->texture_idx != -1) {
		Point2 cpos = p_pos;
		cpos.x += c->align_x;
		cpos.y -= ascent;
		cpos.y += c->align_y;
		VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(cpos, c->rect.size), textures[c->texture_idx]->get_rid(), c->rect, p_modulate, false, RID(), false);
	}
	return get_char_size(p_char, p_next).x;
}

// --- BitmapFont: stored form ---

void BitmapFont::_set_chars(const PoolVector<int> &p_chars) {
	int len = p_chars.size();
	ERR_FAIL_COND(len % 9);
	if (!len) {
		return;
	}
	PoolVector<int>::Read r = p_chars.read();
	for (int i = 0; i < len; i += 9) {
		const int *data = &r[i];
		add_char(data[0], data[1], Rect2(data[2], data[3], data[4], data[5]), Size2(data[6], data[7]), data[8]);
	}
}

PoolVector<int> BitmapFont::_get_chars() const {
	PoolVector<int> chars;
	for (const CharType *k = char_map.next(nullptr); k; k = char_map.next(k)) {
		const Character *c = char_map.getptr(*k);
		// Truncated toward zero, as int() does.
		const int fields[9] = { int(*k), c->texture_idx, int(c->rect.position.x), int(c->rect.position.y), int(c->rect.size.x), int(c->rect.size.y), int(c->align_x), int(c->align_y), int(c->advance) };
		for (int f : fields) {
			chars.push_back(f);
		}
	}
	return chars;
}

void BitmapFont::_set_kernings(const PoolVector<int> &p_kernings) {
	int len = p_kernings.size();
	ERR_FAIL_COND(len % 3);
	if (!len) {
		return;
	}
	PoolVector<int>::Read r = p_kernings.read();
	for (int i = 0; i < len; i += 3) {
		add_kerning_pair(r[i], r[i + 1], r[i + 2]);
	}
}

PoolVector<int> BitmapFont::_get_kernings() const {
	PoolVector<int> kernings;
	for (const Map<KerningPairKey, int>::Element *E = kerning_map.front(); E; E = E->next()) {
		kernings.push_back(int(E->key().char_a));
		kernings.push_back(int(E->key().char_b));
		kernings.push_back(E->get());
	}
	return kernings;
}

void BitmapFont::_set_textures(const Array &p_textures) {
	for (int i = 0; i < p_textures.size(); i++) {
		Ref<Texture> tex = p_textures[i];
		ERR_CONTINUE(!tex.is_valid());
		add_texture(tex);
	}
}

Array BitmapFont::_get_textures() const {
	Array rt;
	for (int i = 0; i < textures.size(); i++) {
		rt.push_back(textures[i].get_ref_ptr());
	}
	return rt;
}

// --- BitmapFont: descriptor files ---

// One line's "key=value" pairs; quoted values may hold spaces.
static Map<String, String> _parse_fnt_pairs(const String &p_line, int p_from) {
	Map<String, String> keys;
	int pos = p_from;
	int len = p_line.length();
	while (pos < len && p_line[pos] == ' ') {
		pos++;
	}
	while (pos < len) {
		int eq = p_line.find("=", pos);
		if (eq == -1) {
			break;
		}
		String key = p_line.substr(pos, eq - pos);
		String value;
		if (eq + 1 < len && p_line[eq + 1] == '"') {
			int end = p_line.find("\"", eq + 2);
			if (end == -1) {
				break; // unterminated: the rest of the line is dropped
			}
			value = p_line.substr(eq + 2, end - (eq + 2));
			pos = end + 1;
		} else {
			int end = p_line.find(" ", eq + 1);
			if (end == -1) {
				end = len;
			}
			value = p_line.substr(eq + 1, end - (eq + 1));
			pos = end;
		}
		while (pos < len && p_line[pos] == ' ') {
			pos++;
		}
		keys[key] = value;
	}
	return keys;
}

static int _fnt_int(const Map<String, String> &p_keys, const char *p_key, int p_default) {
	const Map<String, String>::Element *E = p_keys.find(p_key);
	return E ? E->get().to_int() : p_default;
}

Error BitmapFont::create_from_fnt(const String &p_file) {
	FileAccess *f = FileAccess::open(p_file, FileAccess::READ);
	if (!f) {
		ERR_EXPLAIN("Can't open font: " + p_file);
		ERR_FAIL_V(ERR_FILE_NOT_FOUND);
	}

	clear();
	while (true) {
		String line = f->get_line();
		int delimiter = line.find(" ");
		String type = delimiter == -1 ? String() : line.substr(0, delimiter);
		if (!type.empty()) {
			Map<String, String> keys = _parse_fnt_pairs(line, delimiter + 1);
			_apply_fnt_line(p_file, type, keys);
		}
		if (f->eof_reached()) {
			break;
		}
	}
	f->close();
	memdelete(f);
	return OK;
}

void BitmapFont::_apply_fnt_line(const String &p_file, const String &p_type, const Map<String, String> &p_keys) {
	if (p_type == "info") {
		if (p_keys.has("face")) {
			set_name(p_keys["face"]);
		}
	} else if (p_type == "common") {
		if (p_keys.has("lineHeight")) {
			set_height(p_keys["lineHeight"].to_int());
		}
		if (p_keys.has("base")) {
			set_ascent(p_keys["base"].to_int());
		}
	} else if (p_type == "page") {
		// Page ids are not read: pages take indices in line order.
		if (p_keys.has("file")) {
			String path = p_file.get_base_dir().plus_file(p_keys["file"]);
			Ref<Texture> tex = ResourceLoader::load(path);
			if (tex.is_null()) {
				ERR_PRINT("Can't load font texture!");
			} else {
				add_texture(tex);
			}
		}
	} else if (p_type == "char") {
		CharType idx = _fnt_int(p_keys, "id", 0);
		int texture = _fnt_int(p_keys, "page", 0);
		Rect2 rect(_fnt_int(p_keys, "x", 0), _fnt_int(p_keys, "y", 0), _fnt_int(p_keys, "width", 0), _fnt_int(p_keys, "height", 0));
		Size2 ofs(_fnt_int(p_keys, "xoffset", 0), _fnt_int(p_keys, "yoffset", 0));
		int advance = _fnt_int(p_keys, "xadvance", -1);
		add_char(idx, texture, rect, ofs, advance);
	} else if (p_type == "kerning") {
		// The file's amount is added to the advance; stored values are
		// subtracted.
		add_kerning_pair(_fnt_int(p_keys, "first", 0), _fnt_int(p_keys, "second", 0), -_fnt_int(p_keys, "amount", 0));
	}
}

// --- BitmapFont: script interface and lifetime ---

void BitmapFont::_bind_methods() {
	ClassDB::bind_method(D_METHOD("create_from_fnt", "path"), &BitmapFont::create_from_fnt);
	ClassDB::bind_method(D_METHOD("set_height", "px"), &BitmapFont::set_height);
	ClassDB::bind_method(D_METHOD("set_ascent", "px"), &BitmapFont::set_ascent);
	ClassDB::bind_method(D_METHOD("add_kerning_pair", "char_a", "char_b", "kerning"), &BitmapFont::add_kerning_pair);
	ClassDB::bind_method(D_METHOD("get_kerning_pair", "char_a", "char_b"), &BitmapFont::get_kerning_pair);
	ClassDB::bind_method(D_METHOD("add_texture", "texture"), &BitmapFont::add_texture);
	ClassDB::bind_method(D_METHOD("add_char", "character", "texture", "rect", "align", "advance"), &BitmapFont::add_char, DEFVAL(Point2()), DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("get_texture_count"), &BitmapFont::get_texture_count);
	ClassDB::bind_method(D_METHOD("get_texture", "idx"), &BitmapFont::get_texture);
	ClassDB::bind_method(D_METHOD("get_char_size", "char", "next"), &BitmapFont::get_char_size, DEFVAL(0));
	ClassDB::bind_method(D_METHOD("set_distance_field_hint", "enable"), &BitmapFont::set_distance_field_hint);
	ClassDB::bind_method(D_METHOD("clear"), &BitmapFont::clear);

	ClassDB::bind_method(D_METHOD("_set_chars"), &BitmapFont::_set_chars);
	ClassDB::bind_method(D_METHOD("_get_chars"), &BitmapFont::_get_chars);
	ClassDB::bind_method(D_METHOD("_set_kernings"), &BitmapFont::_set_kernings);
	ClassDB::bind_method(D_METHOD("_get_kernings"), &BitmapFont::_get_kernings);
	ClassDB::bind_method(D_METHOD("_set_textures"), &BitmapFont::_set_textures);
	ClassDB::bind_method(D_METHOD("_get_textures"), &BitmapFont::_get_textures);

	ClassDB::bind_method(D_METHOD("set_fallback", "fallback"), &BitmapFont::set_fallback);
	ClassDB::bind_method(D_METHOD("get_fallback"), &BitmapFont::get_fallback);

	const uint32_t stored = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "textures", PROPERTY_HINT_NONE, "", stored), "_set_textures", "_get_textures");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "chars", PROPERTY_HINT_NONE, "", stored), "_set_chars", "_get_chars");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "kernings", PROPERTY_HINT_NONE, "", stored), "_set_kernings", "_get_kernings");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "-1024,1024,1"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ascent", PROPERTY_HINT_RANGE, "-1024,1024,1"), "set_ascent", "get_ascent");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "distance_field"), "set_distance_field_hint", "is_distance_field_hint");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "fallback", PROPERTY_HINT_RESOURCE_TYPE, "BitmapFont"), "set_fallback", "get_fallback");
}

BitmapFont::BitmapFont() {
	clear();
}

BitmapFont::~BitmapFont() {
	clear();
}

// --- ResourceFormatLoaderBMFont ---

RES ResourceFormatLoaderBMFont::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<BitmapFont> font;
	font.instance();
	Error err = font->create_from_fnt(p_path);
	if (err) {
		if (r_error) {
			*r_error = err;
		}
		return RES();
	}
	if (r_error) {
		*r_error = OK;
	}
	return font;
}

void ResourceFormatLoaderBMFont::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("fnt");
}

bool ResourceFormatLoaderBMFont::handles_type(const String &p_type) const {
	return p_type == "BitmapFont";
}

String ResourceFormatLoaderBMFont::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "fnt" ? "BitmapFont" : "";
}
