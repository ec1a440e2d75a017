#include "core/color.h"

#include "core/error_macros.h"
#include "core/map.h"
#include "core/ustring.h"

#include <cmath>

// --- Packing ---

// One component as a byte: times 255, truncated toward zero, low 8 bits.
// Values beyond the 32-bit integer range (and NaN) give 0, as the hardware
// conversion does, without relying on an undefined cast.
static uint32_t _pack_byte(float p_component) {
	float v = p_component * 255.0f;
	if (!(v > -2147483648.0f && v < 2147483648.0f)) {
		return 0;
	}
	return (uint32_t)(int32_t)v & 0xFF;
}

uint32_t Color::to_argb32() const {
	return (_pack_byte(a) << 24) | (_pack_byte(r) << 16) | (_pack_byte(g) << 8) | _pack_byte(b);
}

uint32_t Color::to_abgr32() const {
	return (_pack_byte(a) << 24) | (_pack_byte(b) << 16) | (_pack_byte(g) << 8) | _pack_byte(r);
}

uint32_t Color::to_rgba32() const {
	return (_pack_byte(r) << 24) | (_pack_byte(g) << 16) | (_pack_byte(b) << 8) | _pack_byte(a);
}

Color Color::hex(uint32_t p_hex) {
	float a = (p_hex & 0xFF) / 255.0f;
	float b = ((p_hex >> 8) & 0xFF) / 255.0f;
	float g = ((p_hex >> 16) & 0xFF) / 255.0f;
	float r = ((p_hex >> 24) & 0xFF) / 255.0f;
	return Color(r, g, b, a);
}

// --- HSV ---

float Color::get_h() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);
	float delta = max - min;
	if (delta == 0) {
		return 0;
	}

	float h;
	if (r == max) {
		h = (g - b) / delta; // between yellow and magenta
	} else if (g == max) {
		h = 2 + (b - r) / delta; // between cyan and yellow
	} else {
		h = 4 + (r - g) / delta; // between magenta and cyan
	}
	h *= 1.0f / 6.0f;
	if (h < 0) {
		h += 1.0f;
	}
	return h;
}

float Color::get_s() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);
	return max != 0 ? (max - min) / max : 0;
}

float Color::get_v() const {
	float max = MAX(r, g);
	return MAX(max, b);
}

void Color::set_hsv(float p_h, float p_s, float p_v, float p_alpha) {
	a = p_alpha;
	if (p_s == 0) {
		r = g = b = p_v;
		return;
	}

	// The remainder keeps the sign of the hue; a negative sector falls into
	// the last case below.
	float h = Math::fmod(p_h * 6.0f, 6.0f);
	float fi = Math::floor(h);
	// Out-of-range sectors (negative, or NaN) all take the last case.
	int i = (fi >= 0 && fi < 6) ? (int)fi : 5;
	float f = h - fi;
	float p = p_v * (1 - p_s);
	float q = p_v * (1 - p_s * f);
	float t = p_v * (1 - p_s * (1 - f));

	switch (i) {
		case 0:
			*this = Color(p_v, t, p, a);
			break;
		case 1:
			*this = Color(q, p_v, p, a);
			break;
		case 2:
			*this = Color(p, p_v, t, a);
			break;
		case 3:
			*this = Color(p, q, p_v, a);
			break;
		case 4:
			*this = Color(t, p, p_v, a);
			break;
		default:
			*this = Color(p_v, p, q, a);
			break;
	}
}

// --- Arithmetic ---

// 0..65408 (511/512 x 2^16), the largest value the packing holds; NaN
// counts as 0 so the mantissas stay defined.
static long double _rgbe_clamp(float p_value) {
	const long double max_value = 65408.0L;
	if (!(p_value > 0)) {
		return 0.0L;
	}
	return p_value > max_value ? max_value : (long double)p_value;
}

// Extended precision keeps floor(log2) and the rounding exact for every
// float input; the powers of two that occur are exact.
uint32_t Color::to_rgbe9995() const {
	long double cr = _rgbe_clamp(r);
	long double cg = _rgbe_clamp(g);
	long double cb = _rgbe_clamp(b);
	long double m = MAX(cr, MAX(cg, cb));
	long double e = MAX(-16.0L, floorl(log2l(m))) + 16.0L;
	long double scale = powl(2.0L, 24.0L - e);
	long double sm = floorl(m * scale + 0.5L);
	if (sm < 0 || sm > 511) {
		e += 1;
		scale = powl(2.0L, 24.0L - e);
	}
	uint32_t mr = uint32_t(floorl(cr * scale + 0.5L));
	uint32_t mg = uint32_t(floorl(cg * scale + 0.5L));
	uint32_t mb = uint32_t(floorl(cb * scale + 0.5L));
	return (mr & 0x1FF) | ((mg & 0x1FF) << 9) | ((mb & 0x1FF) << 18) | ((uint32_t(e) & 0x1F) << 27);
}

float Color::gray() const {
	return (r + g + b) * 0.33333334f;
}

void Color::invert() {
	r = 1.0f - r;
	g = 1.0f - g;
	b = 1.0f - b;
}

Color Color::inverted() const {
	Color c = *this;
	c.invert();
	return c;
}

void Color::contrast() {
	r = Math::fmod(r + 0.5f, 1.0f);
	g = Math::fmod(g + 0.5f, 1.0f);
	b = Math::fmod(b + 0.5f, 1.0f);
}

Color Color::contrasted() const {
	Color c = *this;
	c.contrast();
	return c;
}

Color Color::blend(const Color &p_over) const {
	float sa = 1.0f - p_over.a;
	float out_a = p_over.a + sa * a;
	if (out_a == 0) {
		return Color(0, 0, 0, 0);
	}
	return Color(
			(sa * a * r + p_over.a * p_over.r) / out_a,
			(sa * a * g + p_over.a * p_over.g) / out_a,
			(sa * a * b + p_over.a * p_over.b) / out_a,
			out_a);
}

static float _srgb_to_linear(float p_c) {
	return p_c < 0.04045f ? p_c * (1.0f / 12.92f) : Math::pow((p_c + 0.055f) / 1.055f, 2.4f);
}

Color Color::to_linear() const {
	return Color(_srgb_to_linear(r), _srgb_to_linear(g), _srgb_to_linear(b), a);
}

void Color::operator+=(const Color &p_color) {
	r += p_color.r;
	g += p_color.g;
	b += p_color.b;
	a += p_color.a;
}

void Color::operator-=(const Color &p_color) {
	r -= p_color.r;
	g -= p_color.g;
	b -= p_color.b;
	a -= p_color.a;
}

void Color::operator*=(const Color &p_color) {
	r *= p_color.r;
	g *= p_color.g;
	b *= p_color.b;
	a *= p_color.a;
}

void Color::operator*=(float p_rvalue) {
	r *= p_rvalue;
	g *= p_rvalue;
	b *= p_rvalue;
	a *= p_rvalue;
}

Color Color::operator/(float p_rvalue) const {
	return *this * (1.0f / p_rvalue);
}

void Color::operator/=(const Color &p_color) {
	r /= p_color.r;
	g /= p_color.g;
	b /= p_color.b;
	a /= p_color.a;
}

void Color::operator/=(float p_rvalue) {
	if (p_rvalue == 0) {
		r = g = b = a = 1.0f;
		return;
	}
	r /= p_rvalue;
	g /= p_rvalue;
	b /= p_rvalue;
	a /= p_rvalue;
}

// --- Text ---

Color::operator String() const {
	return rtos(r) + ", " + rtos(g) + ", " + rtos(b) + ", " + rtos(a);
}

// Two hexadecimal digits at p_ofs, or -1 when either is not one. The caller
// makes sure both positions exist.
static int _parse_col(const String &p_str, int p_ofs) {
	int value = 0;
	for (int i = 0; i < 2; i++) {
		CharType c = p_str[p_ofs + i];
		int v;
		if (c >= '0' && c <= '9') {
			v = c - '0';
		} else if (c >= 'a' && c <= 'f') {
			v = c - 'a' + 10;
		} else if (c >= 'A' && c <= 'F') {
			v = c - 'A' + 10;
		} else {
			return -1;
		}
		value = value * 16 + v;
	}
	return value;
}

// One component as two lower-case digits, clamped to 00..ff.
static String _to_hex(float p_val) {
	float scaled = p_val * 255.0f;
	// Written so that NaN lands on 0.
	int v = !(scaled > 0) ? 0 : (scaled >= 255.0f ? 255 : (int)scaled);
	static const char digits[] = "0123456789abcdef";
	char buf[3] = { digits[v >> 4], digits[v & 0xF], 0 };
	return String(buf);
}

String Color::to_html(bool p_alpha) const {
	String txt;
	if (p_alpha) {
		txt += _to_hex(a);
	}
	txt += _to_hex(r);
	txt += _to_hex(g);
	txt += _to_hex(b);
	return txt;
}

static String _strip_hash(const String &p_color) {
	if (p_color.length() > 0 && p_color[0] == '#') {
		return p_color.substr(1, p_color.length() - 1);
	}
	return p_color;
}

// "f80" becomes "ff8800", "8f80" becomes "88ff8800"; empty when memory ran
// out.
static String _expand_short_code(const String &p_code) {
	String expanded;
	for (int i = 0; i < p_code.length(); i++) {
		expanded += p_code[i];
		expanded += p_code[i];
	}
	return expanded.length() == p_code.length() * 2 ? expanded : String();
}

// Reads a 6- or 8-digit code into r_color; false when it is not one.
static bool _parse_code(const String &p_code, Color &r_color) {
	int len = p_code.length();
	if (len != 6 && len != 8) {
		return false;
	}
	bool has_alpha = len == 8;
	int a = 255;
	if (has_alpha) {
		a = _parse_col(p_code, 0);
		if (a < 0) {
			return false;
		}
	}
	int from = has_alpha ? 2 : 0;
	int r = _parse_col(p_code, from + 0);
	int g = r < 0 ? -1 : _parse_col(p_code, from + 2);
	int b = g < 0 ? -1 : _parse_col(p_code, from + 4);
	if (b < 0) {
		return false;
	}
	r_color = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
	return true;
}

Color Color::html(const String &p_color) {
	if (p_color.length() == 0) {
		return Color();
	}
	Color color;
	if (parse_html(p_color, color) != OK) {
		ERR_EXPLAIN("Invalid Color Code: " + p_color);
		ERR_FAIL_V(Color());
	}
	return color;
}

Error Color::parse_html(const String &p_color, Color &r_color) {
	String code = _strip_hash(p_color);
	// A code that lost its text: only the hash itself gives none.
	if (code.empty() && p_color.length() > 1) {
		return ERR_OUT_OF_MEMORY;
	}
	if (code.length() == 3 || code.length() == 4) {
		code = _expand_short_code(code);
		if (code.empty()) {
			return ERR_OUT_OF_MEMORY;
		}
	}
	return _parse_code(code, r_color) ? OK : ERR_INVALID_PARAMETER;
}

bool Color::html_is_valid(const String &p_color) {
	if (p_color.length() == 0) {
		return false;
	}
	// No short-form expansion here: only the 6- and 8-digit codes are valid.
	Color discard;
	return _parse_code(_strip_hash(p_color), discard);
}

bool String::is_valid_html_color() const {
	return Color::html_is_valid(*this);
}

// --- Named colours ---

struct NamedColor {
	const char *name;
	float r, g, b;
};

// Two-decimal values: "gray" is the X11 0.75, "webgray" the web's 0.5.
static const NamedColor _named_color_list[] = {
	{ "aliceblue", 0.94f, 0.97f, 1.00f },
	{ "antiquewhite", 0.98f, 0.92f, 0.84f },
	{ "aqua", 0.00f, 1.00f, 1.00f },
	{ "aquamarine", 0.50f, 1.00f, 0.83f },
	{ "azure", 0.94f, 1.00f, 1.00f },
	{ "beige", 0.96f, 0.96f, 0.86f },
	{ "bisque", 1.00f, 0.89f, 0.77f },
	{ "black", 0.00f, 0.00f, 0.00f },
	{ "blanchedalmond", 1.00f, 0.92f, 0.80f },
	{ "blue", 0.00f, 0.00f, 1.00f },
	{ "blueviolet", 0.54f, 0.17f, 0.89f },
	{ "brown", 0.65f, 0.16f, 0.16f },
	{ "burlywood", 0.87f, 0.72f, 0.53f },
	{ "cadetblue", 0.37f, 0.62f, 0.63f },
	{ "chartreuse", 0.50f, 1.00f, 0.00f },
	{ "chocolate", 0.82f, 0.41f, 0.12f },
	{ "coral", 1.00f, 0.50f, 0.31f },
	{ "cornflower", 0.39f, 0.58f, 0.93f },
	{ "cornsilk", 1.00f, 0.97f, 0.86f },
	{ "crimson", 0.86f, 0.08f, 0.24f },
	{ "cyan", 0.00f, 1.00f, 1.00f },
	{ "darkblue", 0.00f, 0.00f, 0.55f },
	{ "darkcyan", 0.00f, 0.55f, 0.55f },
	{ "darkgoldenrod", 0.72f, 0.53f, 0.04f },
	{ "darkgray", 0.66f, 0.66f, 0.66f },
	{ "darkgreen", 0.00f, 0.39f, 0.00f },
	{ "darkkhaki", 0.74f, 0.72f, 0.42f },
	{ "darkmagenta", 0.55f, 0.00f, 0.55f },
	{ "darkolivegreen", 0.33f, 0.42f, 0.18f },
	{ "darkorange", 1.00f, 0.55f, 0.00f },
	{ "darkorchid", 0.60f, 0.20f, 0.80f },
	{ "darkred", 0.55f, 0.00f, 0.00f },
	{ "darksalmon", 0.91f, 0.59f, 0.48f },
	{ "darkseagreen", 0.56f, 0.74f, 0.56f },
	{ "darkslateblue", 0.28f, 0.24f, 0.55f },
	{ "darkslategray", 0.18f, 0.31f, 0.31f },
	{ "darkturquoise", 0.00f, 0.81f, 0.82f },
	{ "darkviolet", 0.58f, 0.00f, 0.83f },
	{ "deeppink", 1.00f, 0.08f, 0.58f },
	{ "deepskyblue", 0.00f, 0.75f, 1.00f },
	{ "dimgray", 0.41f, 0.41f, 0.41f },
	{ "dodgerblue", 0.12f, 0.56f, 1.00f },
	{ "firebrick", 0.70f, 0.13f, 0.13f },
	{ "floralwhite", 1.00f, 0.98f, 0.94f },
	{ "forestgreen", 0.13f, 0.55f, 0.13f },
	{ "fuchsia", 1.00f, 0.00f, 1.00f },
	{ "gainsboro", 0.86f, 0.86f, 0.86f },
	{ "ghostwhite", 0.97f, 0.97f, 1.00f },
	{ "gold", 1.00f, 0.84f, 0.00f },
	{ "goldenrod", 0.85f, 0.65f, 0.13f },
	{ "gray", 0.75f, 0.75f, 0.75f },
	{ "green", 0.00f, 1.00f, 0.00f },
	{ "greenyellow", 0.68f, 1.00f, 0.18f },
	{ "honeydew", 0.94f, 1.00f, 0.94f },
	{ "hotpink", 1.00f, 0.41f, 0.71f },
	{ "indianred", 0.80f, 0.36f, 0.36f },
	{ "indigo", 0.29f, 0.00f, 0.51f },
	{ "ivory", 1.00f, 1.00f, 0.94f },
	{ "khaki", 0.94f, 0.90f, 0.55f },
	{ "lavender", 0.90f, 0.90f, 0.98f },
	{ "lavenderblush", 1.00f, 0.94f, 0.96f },
	{ "lawngreen", 0.49f, 0.99f, 0.00f },
	{ "lemonchiffon", 1.00f, 0.98f, 0.80f },
	{ "lightblue", 0.68f, 0.85f, 0.90f },
	{ "lightcoral", 0.94f, 0.50f, 0.50f },
	{ "lightcyan", 0.88f, 1.00f, 1.00f },
	{ "lightgoldenrod", 0.98f, 0.98f, 0.82f },
	{ "lightgray", 0.83f, 0.83f, 0.83f },
	{ "lightgreen", 0.56f, 0.93f, 0.56f },
	{ "lightpink", 1.00f, 0.71f, 0.76f },
	{ "lightsalmon", 1.00f, 0.63f, 0.48f },
	{ "lightseagreen", 0.13f, 0.70f, 0.67f },
	{ "lightskyblue", 0.53f, 0.81f, 0.98f },
	{ "lightslategray", 0.47f, 0.53f, 0.60f },
	{ "lightsteelblue", 0.69f, 0.77f, 0.87f },
	{ "lightyellow", 1.00f, 1.00f, 0.88f },
	{ "lime", 0.00f, 1.00f, 0.00f },
	{ "limegreen", 0.20f, 0.80f, 0.20f },
	{ "linen", 0.98f, 0.94f, 0.90f },
	{ "magenta", 1.00f, 0.00f, 1.00f },
	{ "maroon", 0.69f, 0.19f, 0.38f },
	{ "mediumaquamarine", 0.40f, 0.80f, 0.67f },
	{ "mediumblue", 0.00f, 0.00f, 0.80f },
	{ "mediumorchid", 0.73f, 0.33f, 0.83f },
	{ "mediumpurple", 0.58f, 0.44f, 0.86f },
	{ "mediumseagreen", 0.24f, 0.70f, 0.44f },
	{ "mediumslateblue", 0.48f, 0.41f, 0.93f },
	{ "mediumspringgreen", 0.00f, 0.98f, 0.60f },
	{ "mediumturquoise", 0.28f, 0.82f, 0.80f },
	{ "mediumvioletred", 0.78f, 0.08f, 0.52f },
	{ "midnightblue", 0.10f, 0.10f, 0.44f },
	{ "mintcream", 0.96f, 1.00f, 0.98f },
	{ "mistyrose", 1.00f, 0.89f, 0.88f },
	{ "moccasin", 1.00f, 0.89f, 0.71f },
	{ "navajowhite", 1.00f, 0.87f, 0.68f },
	{ "navyblue", 0.00f, 0.00f, 0.50f },
	{ "oldlace", 0.99f, 0.96f, 0.90f },
	{ "olive", 0.50f, 0.50f, 0.00f },
	{ "olivedrab", 0.42f, 0.56f, 0.14f },
	{ "orange", 1.00f, 0.65f, 0.00f },
	{ "orangered", 1.00f, 0.27f, 0.00f },
	{ "orchid", 0.85f, 0.44f, 0.84f },
	{ "palegoldenrod", 0.93f, 0.91f, 0.67f },
	{ "palegreen", 0.60f, 0.98f, 0.60f },
	{ "paleturquoise", 0.69f, 0.93f, 0.93f },
	{ "palevioletred", 0.86f, 0.44f, 0.58f },
	{ "papayawhip", 1.00f, 0.94f, 0.84f },
	{ "peachpuff", 1.00f, 0.85f, 0.73f },
	{ "peru", 0.80f, 0.52f, 0.25f },
	{ "pink", 1.00f, 0.75f, 0.80f },
	{ "plum", 0.87f, 0.63f, 0.87f },
	{ "powderblue", 0.69f, 0.88f, 0.90f },
	{ "purple", 0.63f, 0.13f, 0.94f },
	{ "rebeccapurple", 0.40f, 0.20f, 0.60f },
	{ "red", 1.00f, 0.00f, 0.00f },
	{ "rosybrown", 0.74f, 0.56f, 0.56f },
	{ "royalblue", 0.25f, 0.41f, 0.88f },
	{ "saddlebrown", 0.55f, 0.27f, 0.07f },
	{ "salmon", 0.98f, 0.50f, 0.45f },
	{ "sandybrown", 0.96f, 0.64f, 0.38f },
	{ "seagreen", 0.18f, 0.55f, 0.34f },
	{ "seashell", 1.00f, 0.96f, 0.93f },
	{ "sienna", 0.63f, 0.32f, 0.18f },
	{ "silver", 0.75f, 0.75f, 0.75f },
	{ "skyblue", 0.53f, 0.81f, 0.92f },
	{ "slateblue", 0.42f, 0.35f, 0.80f },
	{ "slategray", 0.44f, 0.50f, 0.56f },
	{ "snow", 1.00f, 0.98f, 0.98f },
	{ "springgreen", 0.00f, 1.00f, 0.50f },
	{ "steelblue", 0.27f, 0.51f, 0.71f },
	{ "tan", 0.82f, 0.71f, 0.55f },
	{ "teal", 0.00f, 0.50f, 0.50f },
	{ "thistle", 0.85f, 0.75f, 0.85f },
	{ "tomato", 1.00f, 0.39f, 0.28f },
	{ "turquoise", 0.25f, 0.88f, 0.82f },
	{ "violet", 0.93f, 0.51f, 0.93f },
	{ "webgray", 0.50f, 0.50f, 0.50f },
	{ "webgreen", 0.00f, 0.50f, 0.00f },
	{ "webmaroon", 0.50f, 0.00f, 0.00f },
	{ "webpurple", 0.50f, 0.00f, 0.50f },
	{ "wheat", 0.96f, 0.87f, 0.70f },
	{ "white", 1.00f, 1.00f, 1.00f },
	{ "whitesmoke", 0.96f, 0.96f, 0.96f },
	{ "yellow", 1.00f, 1.00f, 0.00f },
	{ "yellowgreen", 0.60f, 0.80f, 0.20f },
};

// Built on first use by whichever thread asks first (a function-local
// static is initialised exactly once), read-only afterwards.
struct NamedColorTable {
	Map<String, Color> colors;

	NamedColorTable() {
		for (const NamedColor &nc : _named_color_list) {
			colors.insert(nc.name, Color(nc.r, nc.g, nc.b, 1.0f));
		}
	}
};

static const Map<String, Color> &_named_colors() {
	static const NamedColorTable table;
	return table.colors;
}

Color Color::named(const String &p_name) {
	String name = p_name;
	name = name.replace(" ", "");
	name = name.replace("-", "");
	name = name.replace("_", "");
	name = name.replace("'", "");
	name = name.replace(".", "");
	name = name.to_lower();

	const Map<String, Color>::Element *E = _named_colors().find(name);
	if (!E) {
		ERR_EXPLAIN("Invalid Color Name: " + p_name);
		ERR_FAIL_V(Color());
	}
	return E->value();
}
