#ifndef SCENE_RESOURCES_DYNAMIC_FONT_H
#define SCENE_RESOURCES_DYNAMIC_FONT_H

// Dynamic fonts: fonts rendered from outline font data at any size. The
// process-wide oversampling factor scales their rendering size so that a
// stretched root still shows sharp text.

#include "core/hash_map.h"
#include "core/io/resource_loader.h"
#include "core/map.h"
#include "core/os/mutex.h"
#include "core/self_list.h"
#include "scene/resources/font.h"

#include <atomic>

class DynamicFontAtSize;
class ImageTexture;

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;

// The font source (a file path or a block of memory) with its rendering
// options, and the cache of faces opened at one size and set of flags.
class DynamicFontData : public Resource {
	ZVCLASS(DynamicFontData, Resource);

public:
	// One 32-bit key: bits 0-15 the nominal size, bit 16 mipmaps, bit 17
	// filter. Ordered as that number.
	struct CacheID {
		enum {
			SIZE_MASK = 0xFFFF,
			MIPMAPS_BIT = 1 << 16,
			FILTER_BIT = 1 << 17,
		};
		uint32_t key = 0;

		int get_size() const { return int(key & SIZE_MASK); }
		void set_size(int p_size) { key = (key & ~uint32_t(SIZE_MASK)) | (uint32_t(p_size) & SIZE_MASK); }
		bool get_use_mipmaps() const { return key & MIPMAPS_BIT; }
		void set_use_mipmaps(bool p_enable) { key = p_enable ? (key | MIPMAPS_BIT) : (key & ~uint32_t(MIPMAPS_BIT)); }
		bool get_use_filter() const { return key & FILTER_BIT; }
		void set_use_filter(bool p_enable) { key = p_enable ? (key | FILTER_BIT) : (key & ~uint32_t(FILTER_BIT)); }
		bool operator<(CacheID p_right) const { return key < p_right.key; }
	};

	enum Hinting {
		HINTING_NONE,
		HINTING_LIGHT,
		HINTING_NORMAL
	};

private:
	friend class DynamicFontAtSize;

	const uint8_t *font_ptr = nullptr; // not owned
	int font_ptr_size = 0;
	bool force_autohinter = false;
	Hinting hinting = HINTING_NORMAL;
	String font_path;
	// The live faces only: each leaves the map when it is destroyed.
	Map<CacheID, DynamicFontAtSize *> sized_faces;

protected:
	static void _bind_methods();

public:
	void set_font_path(const String &p_path);
	String get_font_path() const;
	// Read instead of the path by faces made from now on; the caller keeps
	// the memory alive as long as this data and its faces.
	void set_font_ptr(const uint8_t *p_font_mem, int p_font_mem_size);
	void set_hinting(Hinting p_hinting);
	Hinting get_hinting() const;
	void set_force_autohinter(bool p_force);
	bool get_force_autohinter() const;

	// The face for that key, shared while anything holds it.
	Ref<DynamicFontAtSize> _get_dynamic_font_at_size(CacheID p_id);
	// How many faces are alive for this data.
	int get_sized_face_count() const { return sized_faces.size(); }

	DynamicFontData();
	~DynamicFontData();
};

VARIANT_ENUM_CAST(DynamicFontData::Hinting);

// One face opened at one pixel size. Glyphs are rendered on first use into
// skyline-packed LA8 pages; every operation runs under the face's own
// recursive mutex, so several threads may measure and draw with it.
class DynamicFontAtSize : public Reference {
	ZVCLASS(DynamicFontAtSize, Reference);

public:
	struct Character {
		bool has_glyph = false;
		int texture_idx = -1; // page; -1 without an image
		Rect2 rect; // in nominal pixels: the drawn size
		Rect2 uv_rect; // in page pixels, inside the margin
		float align_y = 0;
		float align_x = 0;
		float advance = 0;
	};

	struct CharTexture {
		PoolVector<uint8_t> imgdata; // page_size² pixels of (luminance, alpha)
		int page_size = 0;
		Vector<int> skyline; // per column, the first free row
		Ref<ImageTexture> page_texture;
	};

private:
	friend class DynamicFontData;
	friend class DynamicFont;

	FT_LibraryRec_ *ft_library = nullptr;
	FT_FaceRec_ *ft_face = nullptr;
	FT_StreamRec_ *ft_stream = nullptr; // over a FileAccess, for file sources

	float ascent = 1;
	float descent = 1;
	float glyph_margin = 1;
	float oversampling;
	uint32_t texture_flags = 0;
	bool loaded = false;

	Vector<CharTexture> textures;
	HashMap<CharType, Character> glyphs;
	size_t page_bytes = 0; // pixel data of all pages

	Ref<DynamicFontData> source_data;
	DynamicFontData::CacheID key;

	Mutex *mutex = nullptr;
	// Set when the pages were dropped to stay under the memory bound; the
	// fonts using this face are told once no lock is held.
	mutable std::atomic<bool> cache_dropped{ false };

	Error _load();
	void _drop_cache();
	// Renders p_char once; every outcome leaves a record.
	void _update_char(CharType p_char);
	bool _render_into_page(CharType p_char);
	void _find_place(int p_mw, int p_mh, int &r_index, int &r_x, int &r_y) const;
	int _add_page(int p_mw, int p_mh);
	// Renders when needed and copies the record and its page under the lock.
	bool _fetch(CharType p_char, Character &r_char, RID *r_page) const;
	long _face_kerning(CharType p_char, CharType p_next) const;
	float _kerning(CharType p_char, CharType p_next, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) const;
	void _draw_record(RID p_canvas_item, const Point2 &p_pos, const Character &p_char, RID p_page, const Color &p_modulate) const;
	struct DropNotice;

public:
	// Set by the scene tree from the window and root sizes; 1.0 at start.
	static float font_oversampling;
	// The pixel data the pages of one face may hold (one page of the
	// largest size is always allowed). Tests lower it.
	static size_t max_page_bytes;

	float get_height() const;
	float get_ascent() const;
	float get_descent() const;

	Size2 get_char_size(CharType p_char, CharType p_next, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) const;
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, const Vector<Ref<DynamicFontAtSize>> &p_fallbacks) const;

	void set_texture_flags(uint32_t p_flags);
	// Re-opens the face at the current factor when it differs; true then.
	bool update_oversampling();

	// Read-only views for tools and tests. The page views are not locked:
	// read them only while no other thread renders with this face.
	bool is_loaded() const { return loaded; }
	float get_oversampling() const { return oversampling; }
	DynamicFontData::CacheID get_key() const { return key; }
	int get_page_count() const { return textures.size(); }
	const CharTexture &get_page(int p_idx) const { return textures[p_idx]; }
	size_t get_page_bytes() const { return page_bytes; }
	int get_glyph_count() const { return glyphs.size(); }
	// A copy of the record, taken under the lock; false when there is none.
	bool get_glyph(CharType p_char, Character &r_char) const;

	DynamicFontAtSize();
	~DynamicFontAtSize();
};

class DynamicFont : public Font {
	ZVCLASS(DynamicFont, Font);

public:
	enum SpacingType {
		SPACING_TOP,
		SPACING_BOTTOM,
		SPACING_CHAR,
		SPACING_SPACE
	};

private:
	Ref<DynamicFontData> font_data;
	Ref<DynamicFontAtSize> main_face;
	Vector<Ref<DynamicFontData>> fallbacks;
	Vector<Ref<DynamicFontAtSize>> fallback_faces;
	DynamicFontData::CacheID cache_id;
	int spacing_top = 0;
	int spacing_bottom = 0;
	int spacing_char = 0;
	int spacing_space = 0;

	SelfList<DynamicFont> list_node;

	static Mutex *dynamic_font_mutex;
	static SelfList<DynamicFont>::List dynamic_fonts;

	void _reload_cache();
	bool _uses_face(const DynamicFontAtSize *p_face) const;

protected:
	static void _bind_methods();

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	void set_font_data(const Ref<DynamicFontData> &p_data);
	Ref<DynamicFontData> get_font_data() const;

	// Sizes from 1 to 65535; others are refused.
	void set_size(int p_size);
	int get_size() const;
	void set_use_mipmaps(bool p_enable);
	bool get_use_mipmaps() const;
	void set_use_filter(bool p_enable);
	bool get_use_filter() const;

	void set_spacing(int p_type, int p_value);
	int get_spacing(int p_type) const;

	void add_fallback(const Ref<DynamicFontData> &p_data);
	void set_fallback(int p_idx, const Ref<DynamicFontData> &p_data);
	Ref<DynamicFontData> get_fallback(int p_idx) const;
	void remove_fallback(int p_idx);
	int get_fallback_count() const;

	float get_height() const override;
	float get_ascent() const override;
	float get_descent() const override;
	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override;
	bool is_distance_field_hint() const override;
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1)) const override;

	// The main sized face, or null without data.
	Ref<DynamicFontAtSize> get_main_face() const { return main_face; }

	// The lock of the list of all fonts lives between these two calls.
	static void initialize_dynamic_fonts();
	static void finish_dynamic_fonts();
	// Rebuilds the main faces whose factor differs from font_oversampling;
	// their fonts emit "changed".
	static void update_oversampling();
	// Tells every font that uses p_face that its glyphs must be redrawn.
	static void face_cache_dropped(const DynamicFontAtSize *p_face);

	DynamicFont();
	~DynamicFont();
};

VARIANT_ENUM_CAST(DynamicFont::SpacingType);

// ".ttf" and ".otf" files as DynamicFontData; the file is opened only when
// a face is first made from it.
class ResourceFormatLoaderDynamicFont : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // SCENE_RESOURCES_DYNAMIC_FONT_H
