// The ".theme" text format. Each line is stripped, then its comment cut
// (and not stripped again); the value is read before the key, so a bad
// value is the failure reported even when the key is bad too.

#include "scene/resources/theme.h"

#include "core/os/file_access.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

namespace {

class ThemeFileReader {
	String base_dir;
	Map<StringName, Variant> library;
	bool in_library = false;
	String error; // the reason, after the "<path>:<line>" prefix

	bool fail(const String &p_reason) {
		error = p_reason;
		return false;
	}

	String resolve(const String &p_path) const {
		return p_path.is_abs_path() ? p_path : base_dir + "/" + p_path;
	}

	bool parse_value(const String &p_value, Variant &r_value);
	bool parse_constructor(const String &p_value, Variant &r_value);
	bool make_texture_box(const String &p_value, const Vector<String> &p_params, Variant &r_value);
	bool make_flat_box(const String &p_value, const Vector<String> &p_params, Variant &r_value);
	bool assign(const String &p_key, const Variant &p_value);

public:
	Ref<Theme> theme;

	explicit ThemeFileReader(const String &p_path) :
			base_dir(p_path.get_base_dir()) {
		theme.instance();
	}

	bool read_line(const String &p_line);
	const String &get_error() const { return error; }
};

bool ThemeFileReader::read_line(const String &p_line) {
	String line = p_line.strip_edges();
	const int comment = line.find(";");
	if (comment != -1) {
		line = line.substr(0, comment);
	}
	if (line.empty()) {
		return true;
	}
	if (line.begins_with("[")) {
		if (line == "[library]") {
			in_library = true;
		} else if (line == "[theme]") {
			in_library = false;
		} else {
			return fail(": Unknown section type: '" + line + "'.");
		}
		return true;
	}
	const int eq = line.find("=");
	if (eq == -1) {
		return fail(": Expected '='.");
	}
	const String value_text = line.substr(eq + 1, line.length()).strip_edges();
	if (value_text.empty()) {
		return fail(": Expected value after '='.");
	}
	Variant value;
	if (!parse_value(value_text, value)) {
		return false;
	}
	return assign(line.substr(0, eq), value);
}

// Integers before colours, so six decimal digits are a number.
bool ThemeFileReader::parse_value(const String &p_value, Variant &r_value) {
	if (p_value.is_valid_integer()) {
		r_value = p_value.to_int();
		return true;
	}
	if (p_value.is_valid_html_color()) {
		r_value = Color::html(p_value);
		return true;
	}
	if (p_value.begins_with("@")) {
		const String name = p_value.substr(1, p_value.length());
		const Map<StringName, Variant>::Element *E = library.find(name);
		if (!E) {
			return fail(": Invalid reference to '" + name + "'.");
		}
		r_value = E->get();
		return true;
	}
	if (p_value.begins_with("default")) {
		r_value = Variant();
		return true;
	}
	return parse_constructor(p_value, r_value);
}

bool ThemeFileReader::parse_constructor(const String &p_value, Variant &r_value) {
	const int open = p_value.find("(");
	if (open == -1) {
		return fail(": Invalid constructor syntax: " + p_value);
	}
	// A ")" only before the "(" closes nothing.
	const int close = p_value.rfind(")");
	if (close < open) {
		return fail(": Invalid constructor parameter syntax: " + p_value);
	}
	const String type = p_value.substr(0, open);
	const String params = p_value.substr(open + 1, close - open - 1);

	if (type == "icon") {
		const String path = resolve(params);
		Ref<Texture> texture = ResourceLoader::load(path);
		if (texture.is_null()) {
			return fail(": Couldn't find icon at path: " + path);
		}
		r_value = texture;
		return true;
	}
	if (type == "sbox") {
		const String path = resolve(params);
		Ref<StyleBox> style = ResourceLoader::load(path);
		if (style.is_null()) {
			return fail(": Couldn't find stylebox at path: " + path);
		}
		r_value = style;
		return true;
	}
	if (type == "sboxt") {
		return make_texture_box(p_value, params.split(","), r_value);
	}
	if (type == "sboxf") {
		return make_flat_box(p_value, params.split(","), r_value);
	}
	return fail(": Invalid constructor type: '" + type + "'.");
}

bool ThemeFileReader::make_texture_box(const String &p_value, const Vector<String> &p_params, Variant &r_value) {
	if (p_params.size() != 5 && p_params.size() != 9) {
		return fail(": Invalid param count for sboxt(): '" + p_value + "'.");
	}
	Ref<Texture> texture = ResourceLoader::load(resolve(p_params[0]));
	if (texture.is_null()) {
		return fail(": Could not open texture for sboxt at path: '" + p_params[0] + "'.");
	}
	Ref<StyleBoxTexture> box;
	box.instance();
	box->set_texture(texture);
	for (int i = 1; i < p_params.size(); i++) {
		if (!p_params[i].is_valid_integer()) {
			return fail(": Invalid expand margin parameter for sboxt #" + itos(i) + ", expected integer constant, got: '" + p_params[i] + "'.");
		}
		const Margin side = Margin((i - 1) % 4);
		if (i <= 4) {
			box->set_expand_margin_size(side, p_params[i].to_int());
		} else {
			box->set_margin_size(side, p_params[i].to_int());
		}
	}
	r_value = box;
	return true;
}

bool ThemeFileReader::make_flat_box(const String &p_value, const Vector<String> &p_params, Variant &r_value) {
	const int count = p_params.size();
	if (count < 2) {
		return fail(": Invalid param count for sboxf(): '" + p_value + "'.");
	}
	Ref<StyleBoxFlat> box;
	box.instance();
	if (!p_params[0].is_valid_integer()) {
		return fail(": Expected integer numeric constant for parameter 0 (border size).");
	}
	box->set_border_width_all(p_params[0].to_int());

	// Greedy: a margin that reads as a colour code joins the run.
	int codes = 0;
	while (codes < 3 && codes < count - 1 && p_params[1 + codes].is_valid_html_color()) {
		codes++;
	}
	if (codes < 1) {
		return fail(": Expected at least 1, 2 or 3 html color codes.");
	}
	box->set_bg_color(Color::html(p_params[1]));
	box->set_border_color_all(Color::html(p_params[codes >= 2 ? 2 : 1]));

	const int margins = count - 1 - codes;
	if (margins != 0 && margins != 4) {
		return fail(": Invalid expand margin count for sboxf(), expected 0 or 4, got " + itos(margins) + ": '" + p_value + "'.");
	}
	for (int i = 0; i < margins; i++) {
		const String &param = p_params[1 + codes + i];
		if (!param.is_valid_integer()) {
			return fail(": Invalid expand margin parameter for sboxf #" + itos(1 + codes + i) + ", expected integer constant, got: '" + param + "'.");
		}
		box->set_expand_margin_size(Margin(i), param.to_int());
	}
	r_value = box;
	return true;
}

bool ThemeFileReader::assign(const String &p_key, const Variant &p_value) {
	if (in_library) {
		const String name = p_key.strip_edges();
		if (!name.is_valid_identifier()) {
			return fail(": <LibraryItem> is not a valid identifier.");
		}
		if (library.has(name)) {
			return fail(": Already in library: '" + name + "'.");
		}
		library[name] = p_value;
		return true;
	}

	const int dot = p_key.find(".");
	if (dot == -1) {
		return fail(": Expected 'control.item=..' assign syntax.");
	}
	const String control = p_key.substr(0, dot).strip_edges();
	const String item = p_key.substr(dot + 1, p_key.length()).strip_edges();
	if (!control.is_valid_identifier()) {
		return fail(": <Control> is not a valid identifier.");
	}
	if (!item.is_valid_identifier()) {
		return fail(": <Item> is not a valid identifier.");
	}

	Variant value = p_value;
	if (value.get_type() == Variant::NIL) {
		// Without a default theme nothing is present to copy.
		const Ref<Theme> base = Theme::get_default();
		if (base.is_valid() && base->has_stylebox(item, control)) {
			value = base->get_stylebox(item, control);
		} else if (base.is_valid() && base->has_font(item, control)) {
			value = base->get_font(item, control);
		} else if (base.is_valid() && base->has_icon(item, control)) {
			value = base->get_icon(item, control);
		} else if (base.is_valid() && base->has_color(item, control)) {
			value = base->get_color(item, control);
		} else if (base.is_valid() && base->has_constant(item, control)) {
			value = base->get_constant(item, control);
		} else {
			return fail(": Default not present for: '" + control + "." + item + "'.");
		}
	}

	if (value.get_type() == Variant::INT) {
		theme->set_constant(item, control, value);
	} else if (value.get_type() == Variant::COLOR) {
		theme->set_color(item, control, value);
	} else if (Object *object = value) {
		if (StyleBox *style = Object::cast_to<StyleBox>(object)) {
			theme->set_stylebox(item, control, Ref<StyleBox>(style));
		} else if (Font *font = Object::cast_to<Font>(object)) {
			theme->set_font(item, control, Ref<Font>(font));
		} else if (Texture *texture = Object::cast_to<Texture>(object)) {
			theme->set_icon(item, control, Ref<Texture>(texture));
		}
	}
	return true;
}

} // namespace

RES ResourceFormatLoaderTheme::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Error err = OK;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f && err == OK) {
		err = ERR_CANT_OPEN;
	}
	if (err != OK) {
		if (f) {
			memdelete(f);
		}
		ERR_EXPLAIN("Unable to open theme file: " + p_path);
		ERR_FAIL_COND_V(err, RES());
	}

	ThemeFileReader reader(p_path);
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	int line = 0;
	while (true) {
		if (f->eof_reached()) {
			memdelete(f);
			if (r_error) {
				*r_error = OK;
			}
			return reader.theme;
		}
		line++;
		if (!reader.read_line(f->get_line())) {
			memdelete(f);
			ERR_EXPLAIN(p_path + ":" + itos(line) + reader.get_error());
			ERR_FAIL_V(RES());
		}
	}
}

void ResourceFormatLoaderTheme::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("theme");
}

bool ResourceFormatLoaderTheme::handles_type(const String &p_type) const {
	return p_type == "Theme";
}

String ResourceFormatLoaderTheme::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "theme" ? "Theme" : "";
}
