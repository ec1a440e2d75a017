#ifndef COLOR_H
#define COLOR_H

#include "core/math/math_funcs.h"

class String;

// RGBA colour of four floats, nominally 0..1. Nothing clamps the components:
// over-bright and negative values are legal and kept.
struct Color {
	float r = 0;
	float g = 0;
	float b = 0;
	float a = 1;

	// Opaque black.
	Color() = default;
	Color(float p_r, float p_g, float p_b, float p_a = 1.0f) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}

	// Packings: each component times 255, truncated, low 8 bits kept (no
	// clamping). The name gives the byte order from the most significant down.
	uint32_t to_argb32() const;
	uint32_t to_abgr32() const;
	uint32_t to_rgba32() const;
	// Shared-exponent packing of r, g and b: 9-bit mantissas in bits 0-26
	// (red lowest), a 5-bit exponent with bias 15 in bits 27-31. Components
	// are clamped to 0..65408; alpha is dropped.
	uint32_t to_rgbe9995() const;

	// Hue, saturation and value, each in 0..1.
	float get_h() const;
	float get_s() const;
	float get_v() const;
	// Replaces the colour; a zero saturation gives gray at the value.
	void set_hsv(float p_h, float p_s, float p_v, float p_alpha = 1.0f);

	// Average of r, g and b.
	float gray() const;

	// 1 - c for r, g and b; alpha stays.
	void invert();
	Color inverted() const;
	// Each of r, g and b moved half way round the 0..1 circle; alpha stays.
	void contrast();
	Color contrasted() const;

	Color linear_interpolate(const Color &p_b, float p_t) const {
		return Color(r + (p_b.r - r) * p_t, g + (p_b.g - g) * p_t, b + (p_b.b - b) * p_t, a + (p_b.a - a) * p_t);
	}
	// p_over laid on this colour (neither premultiplied).
	Color blend(const Color &p_over) const;
	Color lightened(float p_amount) const {
		return Color(r + (1.0f - r) * p_amount, g + (1.0f - g) * p_amount, b + (1.0f - b) * p_amount, a);
	}
	Color darkened(float p_amount) const {
		return Color(r * (1.0f - p_amount), g * (1.0f - p_amount), b * (1.0f - p_amount), a);
	}
	// r, g and b from sRGB to linear; alpha stays.
	Color to_linear() const;

	Color operator+(const Color &p_color) const { return Color(r + p_color.r, g + p_color.g, b + p_color.b, a + p_color.a); }
	void operator+=(const Color &p_color);
	Color operator-(const Color &p_color) const { return Color(r - p_color.r, g - p_color.g, b - p_color.b, a - p_color.a); }
	void operator-=(const Color &p_color);
	Color operator*(const Color &p_color) const { return Color(r * p_color.r, g * p_color.g, b * p_color.b, a * p_color.a); }
	Color operator*(float p_rvalue) const { return Color(r * p_rvalue, g * p_rvalue, b * p_rvalue, a * p_rvalue); }
	void operator*=(const Color &p_color);
	void operator*=(float p_rvalue);
	// Division by a colour: per component, infinities for zero components.
	Color operator/(const Color &p_color) const { return Color(r / p_color.r, g / p_color.g, b / p_color.b, a / p_color.a); }
	// Multiplies by the reciprocal, so a zero divisor gives infinities.
	Color operator/(float p_rvalue) const;
	void operator/=(const Color &p_color);
	// Dividing by exactly 0 gives opaque white instead of infinities.
	void operator/=(float p_rvalue);
	// Inverts alpha too, unlike inverted().
	Color operator-() const { return Color(1.0f - r, 1.0f - g, 1.0f - b, 1.0f - a); }

	bool operator==(const Color &p_color) const { return r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a; }
	bool operator!=(const Color &p_color) const { return r != p_color.r || g != p_color.g || b != p_color.b || a != p_color.a; }

	// Lower-case hexadecimal without "#": rrggbb, or aarrggbb with alpha.
	// Components are clamped to 0..1 here, and only here.
	String to_html(bool p_alpha = true) const;

	// From 0xRRGGBBAA.
	static Color hex(uint32_t p_hex);
	// From "#rgb", "#argb", "#rrggbb" or "#aarrggbb" ("#" optional). An empty
	// text gives opaque black silently; a bad code reports and gives black.
	static Color html(const String &p_color);
	// As html, silent, telling invalid codes (ERR_INVALID_PARAMETER) from
	// memory running out (ERR_OUT_OF_MEMORY); r_color is set only on OK.
	static Error parse_html(const String &p_color, Color &r_color);
	// Only the 6- and 8-digit forms count as valid. Never reports.
	static bool html_is_valid(const String &p_color);
	// Looks up a named colour; spaces, "-", "_", "'" and "." are ignored and
	// case does not matter. An unknown name reports and gives opaque black.
	static Color named(const String &p_name);

	// "r, g, b, a", each number as rtos writes it.
	operator String() const;
};

#endif // COLOR_H
