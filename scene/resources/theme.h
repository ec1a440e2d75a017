#ifndef THEME_H
#define THEME_H

// Theme: the named look items controls draw with, filed by item name and
// type name (usually a control's class name). Six kinds, one table each;
// getters fall back to the process-wide defaults, never fail and allocate
// nothing. A theme re-emits "changed" for every font it holds.

#include "core/color.h"
#include "core/dvector.h"
#include "core/hash_map.h"
#include "core/io/resource_loader.h"
#include "core/map.h"
#include "core/resource.h"
#include "core/string_db.h"

class Font;
class Shader;
class StyleBox;
class Texture;

class Theme : public Resource {
	ZVCLASS(Theme, Resource);

	template <class T>
	using ItemMap = HashMap<StringName, HashMap<StringName, T, StringNameHasher>, StringNameHasher>;

	// The font watch: how many places of this theme hold each font.
	Map<Ref<Font>, int> font_refcount;

	ItemMap<Ref<Texture>> icon_map;
	ItemMap<Ref<StyleBox>> style_map;
	ItemMap<Ref<Font>> font_map;
	ItemMap<Ref<Shader>> shader_map;
	ItemMap<Color> color_map;
	ItemMap<int> constant_map;

	Ref<Font> default_theme_font;

	static Ref<Theme> default_theme;
	static Ref<Texture> default_icon;
	static Ref<StyleBox> default_style;
	static Ref<Font> default_font;

	void _ref_font(Ref<Font> p_sc);
	void _unref_font(Ref<Font> p_sc);
	void _emit_theme_changed();

	// Script-facing list forms.
	PoolVector<String> _get_icon_list(const String &p_type) const;
	PoolVector<String> _get_stylebox_list(const String &p_type) const;
	PoolVector<String> _get_stylebox_types() const;
	PoolVector<String> _get_font_list(const String &p_type) const;
	PoolVector<String> _get_color_list(const String &p_type) const;
	PoolVector<String> _get_constant_list(const String &p_type) const;
	PoolVector<String> _get_type_list(const String &p_type) const;

protected:
	// Items as "Type/kind/item" property paths, so themes save, load and
	// duplicate; shaders have no path.
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

public:
	// --- Process-wide fallbacks; they notify no one ---
	static Ref<Theme> get_default();
	static void set_default(const Ref<Theme> &p_default);
	static void set_default_icon(const Ref<Texture> &p_icon);
	static void set_default_style(const Ref<StyleBox> &p_style);
	static void set_default_font(const Ref<Font> &p_font);

	// The theme's own default font; counted in the font watch.
	void set_default_theme_font(const Ref<Font> &p_default_font);
	Ref<Font> get_default_theme_font() const;

	// Item operations take the item name first, the type name second. Only
	// a new item emits "changed", except that every set_stylebox does.
	void set_icon(const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_icon);
	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_type) const;
	bool has_icon(const StringName &p_name, const StringName &p_type) const;
	void clear_icon(const StringName &p_name, const StringName &p_type);
	void get_icon_list(StringName p_type, List<StringName> *p_list) const;

	void set_shader(const StringName &p_name, const StringName &p_type, const Ref<Shader> &p_shader);
	Ref<Shader> get_shader(const StringName &p_name, const StringName &p_type) const;
	bool has_shader(const StringName &p_name, const StringName &p_type) const;
	void clear_shader(const StringName &p_name, const StringName &p_type);
	void get_shader_list(const StringName &p_type, List<StringName> *p_list) const;

	void set_stylebox(const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_style);
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_type) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_type) const;
	void clear_stylebox(const StringName &p_name, const StringName &p_type);
	void get_stylebox_list(StringName p_type, List<StringName> *p_list) const;
	void get_stylebox_types(List<StringName> *p_list) const;

	void set_font(const StringName &p_name, const StringName &p_type, const Ref<Font> &p_font);
	Ref<Font> get_font(const StringName &p_name, const StringName &p_type) const;
	bool has_font(const StringName &p_name, const StringName &p_type) const;
	void clear_font(const StringName &p_name, const StringName &p_type);
	void get_font_list(StringName p_type, List<StringName> *p_list) const;

	void set_color(const StringName &p_name, const StringName &p_type, const Color &p_color);
	Color get_color(const StringName &p_name, const StringName &p_type) const;
	bool has_color(const StringName &p_name, const StringName &p_type) const;
	void clear_color(const StringName &p_name, const StringName &p_type);
	void get_color_list(StringName p_type, List<StringName> *p_list) const;

	void set_constant(const StringName &p_name, const StringName &p_type, int p_constant);
	int get_constant(const StringName &p_name, const StringName &p_type) const;
	bool has_constant(const StringName &p_name, const StringName &p_type) const;
	void clear_constant(const StringName &p_name, const StringName &p_type);
	void get_constant_list(StringName p_type, List<StringName> *p_list) const;

	// Every type with items of the five listed kinds (not shaders), in
	// StringName order, which is not alphabetical.
	void get_type_list(List<StringName> *p_list) const;

	// Replaces all tables but the shaders with the default theme's; does
	// nothing without a default theme.
	void copy_default_theme();

	Theme();
	~Theme();
};

// Reads hand-written ".theme" text files into new themes: one assignment a
// line, with an optional library of named values. Never writes them.
class ResourceFormatLoaderTheme : public ResourceFormatLoader {
public:
	// Stops at the first bad line with "<path>:<line>: <reason>" as the
	// error's explanation; r_error is ERR_CANT_OPEN or ERR_FILE_CORRUPT.
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // THEME_H
