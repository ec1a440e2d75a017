#ifndef SCENE_RESOURCES_FONT_H
#define SCENE_RESOURCES_FONT_H

// Fonts: the abstract text resource every label and control measures and
// draws with, and the bitmap font made of pre-rendered glyph pages.

#include "core/hash_map.h"
#include "core/io/resource_loader.h"
#include "core/layout_enums.h"
#include "core/map.h"
#include "core/resource.h"
#include "scene/resources/texture.h"

// Strings are measured and drawn one character at a time; each call gets the
// following character for kerning (0 after the last one).
class Font : public Resource {
	ZVCLASS(Font, Resource);

protected:
	static void _bind_methods();

public:
	virtual float get_height() const = 0;
	virtual float get_ascent() const = 0;
	virtual float get_descent() const = 0;
	// x: the pen advance of p_char before p_next (kerning applied); y: a
	// height (the glyph's for bitmap fonts, the line's for dynamic ones).
	virtual Size2 get_char_size(CharType p_char, CharType p_next = 0) const = 0;
	virtual bool is_distance_field_hint() const = 0;
	// Draws with the pen on the baseline at p_pos; returns the pen advance.
	virtual float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1)) const = 0;

	// (width of the string, the font's height).
	Size2 get_string_size(const String &p_string) const;
	// Draws on one baseline; a clip width below 0 means no clipping.
	void draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1), int p_clip_w = -1) const;
	// Draws aligned inside p_width pixels; a wider text is clipped to it.
	void draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate = Color(1, 1, 1)) const;

	void update_changes();

	Font();
};

class BitmapFont : public Font {
	ZVCLASS(BitmapFont, Font);

public:
	struct Character {
		int texture_idx = 0; // -1: no image, only an advance
		Rect2 rect; // in its page; also the drawn size
		float align_y = 0; // down from the top of the line
		float align_x = 0;
		float advance = 0;
	};

	// Ordered as one 64-bit number with char_b in the high half.
	struct KerningPairKey {
		uint32_t char_a = 0;
		uint32_t char_b = 0;

		uint64_t as_number() const { return (uint64_t(char_b) << 32) | uint64_t(char_a); }
		bool operator<(const KerningPairKey &p_r) const { return as_number() < p_r.as_number(); }
	};

private:
	Vector<Ref<Texture>> textures;
	HashMap<CharType, Character> char_map;
	Map<KerningPairKey, int> kerning_map;
	float height = 1;
	float ascent = 0;
	bool distance_field_hint = false;
	Ref<BitmapFont> fallback;

	void _set_chars(const PoolVector<int> &p_chars);
	PoolVector<int> _get_chars() const;
	void _set_kernings(const PoolVector<int> &p_kernings);
	PoolVector<int> _get_kernings() const;
	void _set_textures(const Array &p_textures);
	Array _get_textures() const;

	void _apply_fnt_line(const String &p_file, const String &p_type, const Map<String, String> &p_keys);
	// Whether p_font is this font or anywhere on its fallback chain.
	bool _chain_has(const BitmapFont *p_font) const;

protected:
	static void _bind_methods();

public:
	Error create_from_fnt(const String &p_file);
	String get_base_extension() const override { return "font"; }

	void set_height(float p_height);
	float get_height() const override;
	void set_ascent(float p_ascent);
	float get_ascent() const override;
	float get_descent() const override;

	void add_texture(const Ref<Texture> &p_texture);
	int get_texture_count() const;
	Ref<Texture> get_texture(int p_idx) const;

	// A p_advance below 0 takes the rectangle's width.
	void add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Size2 &p_align, float p_advance = -1);
	int get_character_count() const;
	Vector<CharType> get_char_keys() const;
	Character get_character(CharType p_char) const;

	// 0 removes the pair; stored values are subtracted from the advance.
	void add_kerning_pair(CharType p_A, CharType p_B, int p_kerning);
	int get_kerning_pair(CharType p_A, CharType p_B) const;
	Vector<KerningPairKey> get_kerning_pair_keys() const;

	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override;

	void set_distance_field_hint(bool p_distance_field);
	bool is_distance_field_hint() const override;

	// Refuses a font whose chain already leads back to this one.
	void set_fallback(const Ref<BitmapFont> &p_fallback);
	Ref<BitmapFont> get_fallback() const;

	// Metrics, glyphs, pages and kerning back to a new font's; the fallback
	// and the name stay.
	void clear();

	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1)) const override;

	BitmapFont();
	~BitmapFont();
};

// Text BMFont descriptors (".fnt"), pages loaded relative to the file.
class ResourceFormatLoaderBMFont : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // SCENE_RESOURCES_FONT_H
