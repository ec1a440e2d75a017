#include "modules/svg/svg_document.h"

#include "core/io/xml_parser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

const float DPI = 96.0f;
const float PI = 3.14159265358979f;

// Affine transforms as (a, b, c, d, e, f): x' = a x + c y + e.
struct Xform {
	float m[6] = { 1, 0, 0, 1, 0, 0 };

	static Xform make(float a, float b, float c, float d, float e, float f) {
		Xform t;
		t.m[0] = a;
		t.m[1] = b;
		t.m[2] = c;
		t.m[3] = d;
		t.m[4] = e;
		t.m[5] = f;
		return t;
	}
	// This transform applied after p_first.
	Xform after(const Xform &p_first) const {
		const float *a = p_first.m;
		const float *b = m;
		return make(a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]);
	}
	void apply(float &x, float &y) const {
		const float nx = m[0] * x + m[2] * y + m[4];
		const float ny = m[1] * x + m[3] * y + m[5];
		x = nx;
		y = ny;
	}
	Xform inverse() const {
		const double det = double(m[0]) * m[3] - double(m[2]) * m[1];
		if (std::fabs(det) < 1e-12) {
			return Xform();
		}
		const double inv = 1.0 / det;
		return make(float(m[3] * inv), float(-m[1] * inv), float(-m[2] * inv), float(m[0] * inv), float((double(m[2]) * m[5] - double(m[3]) * m[4]) * inv), float((double(m[1]) * m[4] - double(m[0]) * m[5]) * inv));
	}
};

struct PaintRef {
	SVGPaintType type = SVG_PAINT_NONE;
	uint32_t color = 0; // without alpha
	std::string gradient_id;
};

// The inherited presentation state of an element.
struct Attr {
	Xform xform;
	PaintRef fill;
	PaintRef stroke;
	float opacity = 1;
	float fill_opacity = 1;
	float stroke_opacity = 1;
	float stroke_width = 1;
	float miter_limit = 4;
	SVGLineJoin join = SVG_JOIN_MITER;
	SVGLineCap cap = SVG_CAP_BUTT;
	SVGFillRule fill_rule = SVG_FILLRULE_NONZERO;
	uint32_t stop_color = 0;
	float stop_opacity = 1;
	float stop_offset = 0;
	bool visible = true;
	float font_size = 16;
};

struct GradientDef {
	bool radial = false;
	std::map<std::string, std::string> attrs;
	std::vector<SVGGradientStop> stops;
	std::string href;
};

struct PendingShape {
	SVGShape shape;
	Xform xform;
	PaintRef fill_ref;
	PaintRef stroke_ref;
	float fill_alpha = 1;
	float stroke_alpha = 1;
	float bounds[4] = { 0, 0, 0, 0 };
};

struct NamedColor {
	const char *name;
	uint8_t r, g, b;
};

// The basic colour keywords.
const NamedColor named_colors[] = {
	{ "black", 0, 0, 0 },
	{ "silver", 192, 192, 192 },
	{ "gray", 128, 128, 128 },
	{ "grey", 128, 128, 128 },
	{ "white", 255, 255, 255 },
	{ "maroon", 128, 0, 0 },
	{ "red", 255, 0, 0 },
	{ "purple", 128, 0, 128 },
	{ "fuchsia", 255, 0, 255 },
	{ "magenta", 255, 0, 255 },
	{ "green", 0, 128, 0 },
	{ "lime", 0, 255, 0 },
	{ "olive", 128, 128, 0 },
	{ "yellow", 255, 255, 0 },
	{ "navy", 0, 0, 128 },
	{ "blue", 0, 0, 255 },
	{ "teal", 0, 128, 128 },
	{ "aqua", 0, 255, 255 },
	{ "cyan", 0, 255, 255 },
	{ "orange", 255, 165, 0 },
};

uint32_t _rgb(int r, int g, int b) {
	return uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16);
}

std::string _trim(const std::string &p_s) {
	size_t a = 0, b = p_s.size();
	while (a < b && (unsigned char)p_s[a] <= ' ') {
		a++;
	}
	while (b > a && (unsigned char)p_s[b - 1] <= ' ') {
		b--;
	}
	return p_s.substr(a, b - a);
}

// A number at p_s: sign, digits, fraction, exponent. Advances p_s; false
// when there is none.
bool _number(const char *&p_s, float &r_value) {
	const char *s = p_s;
	while (*s && (std::isspace((unsigned char)*s) || *s == ',')) {
		s++;
	}
	double sign = 1;
	if (*s == '+' || *s == '-') {
		sign = *s == '-' ? -1 : 1;
		s++;
	}
	bool digits = false;
	double value = 0;
	while (*s >= '0' && *s <= '9') {
		value = value * 10 + (*s - '0');
		s++;
		digits = true;
	}
	if (*s == '.') {
		s++;
		double scale = 0.1;
		while (*s >= '0' && *s <= '9') {
			value += (*s - '0') * scale;
			scale *= 0.1;
			s++;
			digits = true;
		}
	}
	if (!digits) {
		return false;
	}
	if ((*s == 'e' || *s == 'E') && (s[1] != 'm' && s[1] != 'x')) {
		const char *e = s + 1;
		int exp_sign = 1;
		if (*e == '+' || *e == '-') {
			exp_sign = *e == '-' ? -1 : 1;
			e++;
		}
		if (*e >= '0' && *e <= '9') {
			int exponent = 0;
			while (*e >= '0' && *e <= '9') {
				// Past this every value is zero or infinite anyway.
				if (exponent < 1000) {
					exponent = exponent * 10 + (*e - '0');
				}
				e++;
			}
			value *= std::pow(10.0, double(exp_sign * exponent));
			s = e;
		}
	}
	r_value = float(sign * value);
	p_s = s;
	return true;
}

// A length with its unit, in pixels; p_ref is what 100% is.
float _length(const std::string &p_text, float p_ref, float p_font_size = 16) {
	const char *s = p_text.c_str();
	float v = 0;
	if (!_number(s, v)) {
		return 0;
	}
	while (*s == ' ') {
		s++;
	}
	if (!strncmp(s, "px", 2)) {
		return v;
	} else if (!strncmp(s, "pt", 2)) {
		return v * DPI / 72.0f;
	} else if (!strncmp(s, "pc", 2)) {
		return v * DPI / 6.0f;
	} else if (!strncmp(s, "mm", 2)) {
		return v * DPI / 25.4f;
	} else if (!strncmp(s, "cm", 2)) {
		return v * DPI / 2.54f;
	} else if (!strncmp(s, "in", 2)) {
		return v * DPI;
	} else if (!strncmp(s, "em", 2)) {
		return v * p_font_size;
	} else if (!strncmp(s, "ex", 2)) {
		return v * p_font_size * 0.52f;
	} else if (*s == '%') {
		return v / 100.0f * p_ref;
	}
	return v;
}

bool _color(const std::string &p_text, uint32_t &r_color) {
	const std::string s = _trim(p_text);
	if (s.size() > 1 && s[0] == '#') {
		const std::string hex = s.substr(1);
		for (char c : hex) {
			if (!std::isxdigit((unsigned char)c)) {
				return false;
			}
		}
		const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
		if (hex.size() == 3) {
			const int r = int((v >> 8) & 0xF), g = int((v >> 4) & 0xF), b = int(v & 0xF);
			r_color = _rgb(r * 17, g * 17, b * 17);
			return true;
		}
		if (hex.size() == 6) {
			r_color = _rgb(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
			return true;
		}
		return false;
	}
	if (s.compare(0, 4, "rgb(") == 0) {
		const char *p = s.c_str() + 4;
		int c[3];
		for (int i = 0; i < 3; i++) {
			float v = 0;
			if (!_number(p, v)) {
				return false;
			}
			while (*p == ' ') {
				p++;
			}
			if (*p == '%') {
				v = v * 255.0f / 100.0f;
				p++;
			}
			c[i] = int(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5f));
		}
		r_color = _rgb(c[0], c[1], c[2]);
		return true;
	}
	for (const NamedColor &n : named_colors) {
		if (s == n.name) {
			r_color = _rgb(n.r, n.g, n.b);
			return true;
		}
	}
	return false;
}

bool _paint(const std::string &p_text, PaintRef &r_paint) {
	const std::string s = _trim(p_text);
	if (s == "none") {
		r_paint = PaintRef();
		return true;
	}
	if (s.compare(0, 4, "url(") == 0) {
		size_t a = s.find('#');
		size_t b = s.find(')');
		if (a == std::string::npos || b == std::string::npos || b < a) {
			return false;
		}
		r_paint.type = SVG_PAINT_LINEAR_GRADIENT; // settled when resolved
		r_paint.gradient_id = s.substr(a + 1, b - a - 1);
		return true;
	}
	uint32_t c;
	if (_color(s, c)) {
		r_paint.type = SVG_PAINT_COLOR;
		r_paint.color = c;
		r_paint.gradient_id.clear();
		return true;
	}
	return false;
}

Xform _transform_list(const std::string &p_text) {
	Xform result;
	const char *s = p_text.c_str();
	while (*s) {
		while (*s && (std::isspace((unsigned char)*s) || *s == ',')) {
			s++;
		}
		const char *name = s;
		while (*s && std::isalpha((unsigned char)*s)) {
			s++;
		}
		const std::string fn(name, s - name);
		while (*s && *s != '(') {
			s++;
		}
		if (!*s) {
			break;
		}
		s++;
		float a[6] = { 0, 0, 0, 0, 0, 0 };
		int n = 0;
		while (n < 6 && _number(s, a[n])) {
			n++;
		}
		while (*s && *s != ')') {
			s++;
		}
		if (*s) {
			s++;
		}
		Xform t;
		if (fn == "matrix" && n == 6) {
			t = Xform::make(a[0], a[1], a[2], a[3], a[4], a[5]);
		} else if (fn == "translate" && n >= 1) {
			t = Xform::make(1, 0, 0, 1, a[0], n > 1 ? a[1] : 0);
		} else if (fn == "scale" && n >= 1) {
			t = Xform::make(a[0], 0, 0, n > 1 ? a[1] : a[0], 0, 0);
		} else if (fn == "rotate" && n >= 1) {
			const float r = a[0] * PI / 180.0f;
			const float c = std::cos(r), sn = std::sin(r);
			t = Xform::make(c, sn, -sn, c, 0, 0);
			if (n >= 3) {
				t = Xform::make(1, 0, 0, 1, a[1], a[2]).after(t.after(Xform::make(1, 0, 0, 1, -a[1], -a[2])));
			}
		} else if (fn == "skewX" && n >= 1) {
			t = Xform::make(1, 0, std::tan(a[0] * PI / 180.0f), 1, 0, 0);
		} else if (fn == "skewY" && n >= 1) {
			t = Xform::make(1, std::tan(a[0] * PI / 180.0f), 0, 1, 0, 0);
		}
		// The rightmost transform applies to the points first.
		result = result.after(t);
	}
	return result;
}

class Parser {
	Attr stack[64];
	int depth = 0;
	int defs_depth = 0;
	std::map<std::string, GradientDef> gradients;
	GradientDef *current_gradient = nullptr;
	std::vector<PendingShape> shapes;

	float view_min_x = 0, view_min_y = 0, view_width = 0, view_height = 0;
	float width_attr = 0, height_attr = 0;
	bool has_width = false, has_height = false;
	std::string align = "xMidYMid";
	bool slice = false;
	bool seen_svg = false;

	Attr &attr() { return stack[depth]; }

	float _percent_ref(int p_axis) const {
		const float w = view_width > 0 ? view_width : width_attr;
		const float h = view_height > 0 ? view_height : height_attr;
		if (p_axis == 0) {
			return w;
		}
		if (p_axis == 1) {
			return h;
		}
		return std::sqrt(w * w + h * h) / std::sqrt(2.0f);
	}

	void _apply(const std::string &p_name, const std::string &p_value);
	void _style(const std::string &p_style);
	void _push();
	void _pop();
	void _add_shape(const std::vector<SVGPath> &p_paths);
	void _path(const std::string &p_d);
	float _attr_len(const std::map<std::string, std::string> &p_attrs, const char *p_name, int p_axis, float p_default = 0);

public:
	bool parse(const char *p_text);
	void finish(SVGDocument &r_document);
};

void Parser::_push() {
	if (depth < 63) {
		stack[depth + 1] = stack[depth];
	}
	depth = depth < 63 ? depth + 1 : depth;
}

void Parser::_pop() {
	if (depth > 0) {
		depth--;
	}
}

void Parser::_style(const std::string &p_style) {
	size_t start = 0;
	while (start < p_style.size()) {
		size_t end = p_style.find(';', start);
		if (end == std::string::npos) {
			end = p_style.size();
		}
		const std::string item = p_style.substr(start, end - start);
		const size_t colon = item.find(':');
		if (colon != std::string::npos) {
			_apply(_trim(item.substr(0, colon)), _trim(item.substr(colon + 1)));
		}
		start = end + 1;
	}
}

void Parser::_apply(const std::string &p_name, const std::string &p_value) {
	Attr &a = attr();
	auto unit = [](const std::string &v) {
		const float f = float(std::atof(v.c_str()));
		return f < 0 ? 0.0f : (f > 1 ? 1.0f : f);
	};
	if (p_name == "style") {
		_style(p_value);
	} else if (p_name == "display") {
		if (_trim(p_value) == "none") {
			a.visible = false;
		}
	} else if (p_name == "fill") {
		_paint(p_value, a.fill);
	} else if (p_name == "stroke") {
		_paint(p_value, a.stroke);
	} else if (p_name == "opacity") {
		a.opacity = unit(p_value);
	} else if (p_name == "fill-opacity") {
		a.fill_opacity = unit(p_value);
	} else if (p_name == "stroke-opacity") {
		a.stroke_opacity = unit(p_value);
	} else if (p_name == "stroke-width") {
		a.stroke_width = _length(p_value, _percent_ref(2), a.font_size);
	} else if (p_name == "stroke-miterlimit") {
		a.miter_limit = float(std::atof(p_value.c_str()));
	} else if (p_name == "stroke-linejoin") {
		const std::string v = _trim(p_value);
		a.join = v == "round" ? SVG_JOIN_ROUND : (v == "bevel" ? SVG_JOIN_BEVEL : SVG_JOIN_MITER);
	} else if (p_name == "stroke-linecap") {
		const std::string v = _trim(p_value);
		a.cap = v == "round" ? SVG_CAP_ROUND : (v == "square" ? SVG_CAP_SQUARE : SVG_CAP_BUTT);
	} else if (p_name == "fill-rule") {
		a.fill_rule = _trim(p_value) == "evenodd" ? SVG_FILLRULE_EVENODD : SVG_FILLRULE_NONZERO;
	} else if (p_name == "transform") {
		a.xform = a.xform.after(_transform_list(p_value));
	} else if (p_name == "stop-color") {
		_color(p_value, a.stop_color);
	} else if (p_name == "stop-opacity") {
		a.stop_opacity = unit(p_value);
	} else if (p_name == "offset") {
		const std::string v = _trim(p_value);
		float f = float(std::atof(v.c_str()));
		if (!v.empty() && v.back() == '%') {
			f /= 100.0f;
		}
		a.stop_offset = f < 0 ? 0 : (f > 1 ? 1 : f);
	} else if (p_name == "font-size") {
		a.font_size = _length(p_value, 16);
	}
}

float Parser::_attr_len(const std::map<std::string, std::string> &p_attrs, const char *p_name, int p_axis, float p_default) {
	auto it = p_attrs.find(p_name);
	if (it == p_attrs.end()) {
		return p_default;
	}
	return _length(it->second, _percent_ref(p_axis), attr().font_size);
}

void Parser::_add_shape(const std::vector<SVGPath> &p_paths) {
	const Attr &a = attr();
	if (defs_depth > 0 || !a.visible || p_paths.empty()) {
		return;
	}
	PendingShape p;
	p.xform = a.xform;
	p.fill_ref = a.fill;
	p.stroke_ref = a.stroke;
	p.fill_alpha = a.fill_opacity;
	p.stroke_alpha = a.stroke_opacity;
	p.shape.opacity = a.opacity;
	p.shape.stroke_width = a.stroke_width * std::sqrt(std::fabs(a.xform.m[0] * a.xform.m[3] - a.xform.m[1] * a.xform.m[2]));
	p.shape.miter_limit = a.miter_limit;
	p.shape.stroke_line_join = a.join;
	p.shape.stroke_line_cap = a.cap;
	p.shape.fill_rule = a.fill_rule;
	bool first = true;
	for (const SVGPath &path : p_paths) {
		SVGPath out = path;
		for (size_t i = 0; i + 1 < out.pts.size(); i += 2) {
			a.xform.apply(out.pts[i], out.pts[i + 1]);
		}
		// Bounds of the untransformed outline, for bounding-box gradients.
		for (size_t i = 0; i + 1 < path.pts.size(); i += 2) {
			const float x = path.pts[i], y = path.pts[i + 1];
			if (first) {
				p.bounds[0] = p.bounds[2] = x;
				p.bounds[1] = p.bounds[3] = y;
				first = false;
			}
			p.bounds[0] = std::fmin(p.bounds[0], x);
			p.bounds[1] = std::fmin(p.bounds[1], y);
			p.bounds[2] = std::fmax(p.bounds[2], x);
			p.bounds[3] = std::fmax(p.bounds[3], y);
		}
		p.shape.paths.push_back(out);
	}
	shapes.push_back(p);
}

// Path data to cubic outlines: every command, arcs included.
void Parser::_path(const std::string &p_d) {
	std::vector<SVGPath> paths;
	SVGPath cur;
	float cx = 0, cy = 0; // current point
	float sx = 0, sy = 0; // subpath start
	float lcx = 0, lcy = 0; // last control point, for smooth curves
	char last = 0;
	const char *s = p_d.c_str();
	char cmd = 0;

	auto move_to = [&](float x, float y) {
		if (cur.pts.size() > 2) {
			paths.push_back(cur);
		}
		cur = SVGPath();
		cur.pts.push_back(x);
		cur.pts.push_back(y);
		cx = sx = x;
		cy = sy = y;
	};
	auto cubic = [&](float x1, float y1, float x2, float y2, float x, float y) {
		if (cur.pts.empty()) {
			cur.pts.push_back(cx);
			cur.pts.push_back(cy);
		}
		const float v[6] = { x1, y1, x2, y2, x, y };
		cur.pts.insert(cur.pts.end(), v, v + 6);
		cx = x;
		cy = y;
	};
	auto line_to = [&](float x, float y) {
		cubic(cx + (x - cx) / 3.0f, cy + (y - cy) / 3.0f, x - (x - cx) / 3.0f, y - (y - cy) / 3.0f, x, y);
	};
	auto arc = [&](float rx, float ry, float angle, bool large, bool sweep, float x2, float y2) {
		const float x1 = cx, y1 = cy;
		rx = std::fabs(rx);
		ry = std::fabs(ry);
		const float dx = x1 - x2, dy = y1 - y2;
		if (rx < 1e-6f || ry < 1e-6f || (std::fabs(dx) < 1e-6f && std::fabs(dy) < 1e-6f)) {
			line_to(x2, y2);
			return;
		}
		const float rot = angle * PI / 180.0f;
		const float cr = std::cos(rot), sr = std::sin(rot);
		const float x1p = cr * dx / 2 + sr * dy / 2;
		const float y1p = -sr * dx / 2 + cr * dy / 2;
		float d = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
		if (d > 1) {
			d = std::sqrt(d);
			rx *= d;
			ry *= d;
		}
		float sa = (rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p);
		const float sb = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
		float coef = sb > 0 ? std::sqrt(std::fmax(0.0f, sa / sb)) : 0;
		if (large == sweep) {
			coef = -coef;
		}
		const float cxp = coef * rx * y1p / ry;
		const float cyp = -coef * ry * x1p / rx;
		const float ccx = cr * cxp - sr * cyp + (x1 + x2) / 2;
		const float ccy = sr * cxp + cr * cyp + (y1 + y2) / 2;
		auto vec_angle = [](float ux, float uy, float vx, float vy) {
			return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
		};
		const float ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
		const float vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
		const float a1 = vec_angle(1, 0, ux, uy);
		float da = vec_angle(ux, uy, vx, vy);
		if (!sweep && da > 0) {
			da -= 2 * PI;
		} else if (sweep && da < 0) {
			da += 2 * PI;
		}
		if (!std::isfinite(da) || !std::isfinite(a1)) {
			line_to(x2, y2);
			return;
		}
		const int segs = std::max(1, std::min(16, int(std::ceil(std::fabs(da) / (PI / 2) - 1e-4f))));
		const float step = da / segs;
		const float k = 4.0f / 3.0f * std::tan(step / 4);
		float a = a1;
		for (int i = 0; i < segs; i++) {
			const float ca = std::cos(a), sna = std::sin(a);
			const float cb = std::cos(a + step), snb = std::sin(a + step);
			auto pt = [&](float ex, float ey, float &ox, float &oy) {
				ox = ccx + cr * rx * ex - sr * ry * ey;
				oy = ccy + sr * rx * ex + cr * ry * ey;
			};
			float p1x, p1y, p2x, p2y, p3x, p3y;
			pt(ca - k * sna, sna + k * ca, p1x, p1y);
			pt(cb + k * snb, snb - k * cb, p2x, p2y);
			pt(cb, snb, p3x, p3y);
			cubic(p1x, p1y, p2x, p2y, p3x, p3y);
			a += step;
		}
		cx = x2;
		cy = y2;
	};

	while (*s) {
		while (*s && (std::isspace((unsigned char)*s) || *s == ',')) {
			s++;
		}
		if (!*s) {
			break;
		}
		if (std::isalpha((unsigned char)*s)) {
			cmd = *s++;
			if (cmd == 'z' || cmd == 'Z') {
				if (!cur.pts.empty()) {
					if (cx != sx || cy != sy) {
						line_to(sx, sy);
					}
					cur.closed = true;
				}
				cx = sx;
				cy = sy;
				if (cur.pts.size() > 2) {
					paths.push_back(cur);
				}
				cur = SVGPath();
				last = cmd;
				continue;
			}
		} else if (!cmd) {
			break;
		}
		const bool rel = std::islower((unsigned char)cmd);
		const char up = char(std::toupper((unsigned char)cmd));
		float a[7];
		int need = 0;
		switch (up) {
			case 'M':
			case 'L':
			case 'T':
				need = 2;
				break;
			case 'H':
			case 'V':
				need = 1;
				break;
			case 'C':
				need = 6;
				break;
			case 'S':
			case 'Q':
				need = 4;
				break;
			case 'A':
				need = 7;
				break;
			default:
				return;
		}
		int got = 0;
		while (got < need) {
			if (up == 'A' && (got == 3 || got == 4)) {
				// Flags may run together without separators.
				while (*s && (std::isspace((unsigned char)*s) || *s == ',')) {
					s++;
				}
				if (*s != '0' && *s != '1') {
					break;
				}
				a[got++] = float(*s++ - '0');
				continue;
			}
			if (!_number(s, a[got])) {
				break;
			}
			got++;
		}
		if (got < need) {
			break;
		}
		const float ox = rel ? cx : 0, oy = rel ? cy : 0;
		const bool smooth_cubic = last == 'C' || last == 'c' || last == 'S' || last == 's';
		const bool smooth_quad = last == 'Q' || last == 'q' || last == 'T' || last == 't';
		switch (up) {
			case 'M':
				move_to(a[0] + ox, a[1] + oy);
				// Further pairs are lines.
				cmd = rel ? 'l' : 'L';
				lcx = cx;
				lcy = cy;
				break;
			case 'L':
				line_to(a[0] + ox, a[1] + oy);
				lcx = cx;
				lcy = cy;
				break;
			case 'H':
				line_to(a[0] + (rel ? cx : 0), cy);
				lcx = cx;
				lcy = cy;
				break;
			case 'V':
				line_to(cx, a[0] + (rel ? cy : 0));
				lcx = cx;
				lcy = cy;
				break;
			case 'C':
				cubic(a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy, a[4] + ox, a[5] + oy);
				lcx = a[2] + ox;
				lcy = a[3] + oy;
				break;
			case 'S': {
				const float c1x = smooth_cubic ? 2 * cx - lcx : cx;
				const float c1y = smooth_cubic ? 2 * cy - lcy : cy;
				cubic(c1x, c1y, a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy);
				lcx = a[0] + ox;
				lcy = a[1] + oy;
			} break;
			case 'Q':
			case 'T': {
				float qx, qy, x, y;
				if (up == 'Q') {
					qx = a[0] + ox;
					qy = a[1] + oy;
					x = a[2] + ox;
					y = a[3] + oy;
				} else {
					qx = smooth_quad ? 2 * cx - lcx : cx;
					qy = smooth_quad ? 2 * cy - lcy : cy;
					x = a[0] + ox;
					y = a[1] + oy;
				}
				cubic(cx + 2.0f / 3.0f * (qx - cx), cy + 2.0f / 3.0f * (qy - cy), x + 2.0f / 3.0f * (qx - x), y + 2.0f / 3.0f * (qy - y), x, y);
				lcx = qx;
				lcy = qy;
			} break;
			case 'A':
				arc(a[0], a[1], a[2], a[3] != 0, a[4] != 0, a[5] + ox, a[6] + oy);
				lcx = cx;
				lcy = cy;
				break;
		}
		last = cmd;
	}
	if (cur.pts.size() > 2) {
		paths.push_back(cur);
	}
	_add_shape(paths);
}

bool Parser::parse(const char *p_text) {
	Ref<XMLParser> xml;
	xml.instance();
	const size_t len = strlen(p_text);
	Vector<uint8_t> buffer;
	buffer.resize(int(len));
	if (len) {
		memcpy(buffer.ptrw(), p_text, len);
	}
	if (xml->open_buffer(buffer) != OK) {
		return false;
	}

	while (xml->read() == OK) {
		const XMLParser::NodeType type = xml->get_node_type();
		if (type == XMLParser::NODE_ELEMENT_END) {
			const String name = xml->get_node_name();
			if (name == "defs" && defs_depth > 0) {
				defs_depth--;
			}
			if (name == "linearGradient" || name == "radialGradient") {
				current_gradient = nullptr;
			}
			_pop();
			continue;
		}
		if (type != XMLParser::NODE_ELEMENT) {
			continue;
		}
		const std::string name = xml->get_node_name().utf8().get_data();
		const bool empty = xml->is_empty();
		_push();
		std::map<std::string, std::string> attrs;
		for (int i = 0; i < xml->get_attribute_count(); i++) {
			const std::string key = xml->get_attribute_name(i).utf8().get_data();
			const std::string value = xml->get_attribute_value(i).utf8().get_data();
			attrs[key] = value;
			if (key != "style") {
				_apply(key, value);
			}
		}
		// Style declarations win over attributes.
		if (attrs.count("style")) {
			_style(attrs["style"]);
		}

		if (name == "svg") {
			if (!seen_svg) {
				seen_svg = true;
				if (attrs.count("viewBox")) {
					const char *s = attrs["viewBox"].c_str();
					float v[4];
					int n = 0;
					while (n < 4 && _number(s, v[n])) {
						n++;
					}
					if (n == 4 && v[2] > 0 && v[3] > 0) {
						view_min_x = v[0];
						view_min_y = v[1];
						view_width = v[2];
						view_height = v[3];
					}
				}
				if (attrs.count("width")) {
					width_attr = _length(attrs["width"], view_width);
					has_width = true;
				}
				if (attrs.count("height")) {
					height_attr = _length(attrs["height"], view_height);
					has_height = true;
				}
				if (attrs.count("preserveAspectRatio")) {
					const std::string p = attrs["preserveAspectRatio"];
					align = p.compare(0, 4, "none") == 0 ? "none" : p.substr(0, 8);
					slice = p.find("slice") != std::string::npos;
				}
			}
		} else if (name == "defs") {
			if (!empty) {
				defs_depth++;
			}
		} else if (name == "path") {
			if (attrs.count("d")) {
				_path(attrs["d"]);
			}
		} else if (name == "rect") {
			const float x = _attr_len(attrs, "x", 0), y = _attr_len(attrs, "y", 1);
			const float w = _attr_len(attrs, "width", 0), h = _attr_len(attrs, "height", 1);
			float rx = _attr_len(attrs, "rx", 0, -1), ry = _attr_len(attrs, "ry", 1, -1);
			if (rx < 0 && ry >= 0) {
				rx = ry;
			}
			if (ry < 0 && rx >= 0) {
				ry = rx;
			}
			rx = std::fmin(std::fmax(rx, 0.0f), w / 2);
			ry = std::fmin(std::fmax(ry, 0.0f), h / 2);
			if (w > 0 && h > 0) {
				char d[512];
				if (rx > 0 && ry > 0) {
					snprintf(d, sizeof(d), "M%g %gL%g %gA%g %g 0 0 1 %g %gL%g %gA%g %g 0 0 1 %g %gL%g %gA%g %g 0 0 1 %g %gL%g %gA%g %g 0 0 1 %g %gZ",
							x + rx, y, x + w - rx, y, rx, ry, x + w, y + ry, x + w, y + h - ry, rx, ry, x + w - rx, y + h, x + rx, y + h, rx, ry, x, y + h - ry, x, y + ry, rx, ry, x + rx, y);
				} else {
					snprintf(d, sizeof(d), "M%g %gL%g %gL%g %gL%g %gZ", x, y, x + w, y, x + w, y + h, x, y + h);
				}
				_path(d);
			}
		} else if (name == "circle" || name == "ellipse") {
			const float cx = _attr_len(attrs, "cx", 0), cy = _attr_len(attrs, "cy", 1);
			float rx, ry;
			if (name == "circle") {
				rx = ry = _attr_len(attrs, "r", 2);
			} else {
				rx = _attr_len(attrs, "rx", 0);
				ry = _attr_len(attrs, "ry", 1);
			}
			if (rx > 0 && ry > 0) {
				char d[512];
				snprintf(d, sizeof(d), "M%g %gA%g %g 0 0 1 %g %gA%g %g 0 0 1 %g %gA%g %g 0 0 1 %g %gA%g %g 0 0 1 %g %gZ", cx + rx, cy, rx, ry, cx, cy + ry, rx, ry, cx - rx, cy, rx, ry, cx, cy - ry, rx, ry, cx + rx, cy);
				_path(d);
			}
		} else if (name == "line") {
			char d[256];
			snprintf(d, sizeof(d), "M%g %gL%g %g", _attr_len(attrs, "x1", 0), _attr_len(attrs, "y1", 1), _attr_len(attrs, "x2", 0), _attr_len(attrs, "y2", 1));
			_path(d);
		} else if (name == "polyline" || name == "polygon") {
			if (attrs.count("points")) {
				_path("M" + attrs["points"] + (name == "polygon" ? "Z" : ""));
			}
		} else if (name == "linearGradient" || name == "radialGradient") {
			std::string id = attrs.count("id") ? attrs["id"] : "";
			GradientDef &g = gradients[id];
			g = GradientDef();
			g.radial = name == "radialGradient";
			g.attrs = attrs;
			std::string href = attrs.count("xlink:href") ? attrs["xlink:href"] : (attrs.count("href") ? attrs["href"] : "");
			if (!href.empty() && href[0] == '#') {
				g.href = href.substr(1);
			}
			current_gradient = empty ? nullptr : &g;
		} else if (name == "stop") {
			if (current_gradient) {
				SVGGradientStop stop;
				const Attr &a = attr();
				const uint32_t alpha = uint32_t(std::lround(a.stop_opacity * 255.0f));
				stop.color = (a.stop_color & 0xFFFFFF) | (alpha << 24);
				stop.offset = a.stop_offset;
				if (!current_gradient->stops.empty() && stop.offset < current_gradient->stops.back().offset) {
					stop.offset = current_gradient->stops.back().offset;
				}
				current_gradient->stops.push_back(stop);
			}
		}
		if (empty) {
			_pop();
		}
	}
	return seen_svg;
}

void Parser::finish(SVGDocument &r_document) {
	// The viewport and its mapping from the view box.
	float w = has_width ? width_attr : view_width;
	float h = has_height ? height_attr : view_height;
	if (!(w > 0) || !(h > 0)) {
		// Neither size nor view box: the drawing's own extent.
		float maxx = 0, maxy = 0;
		for (const PendingShape &p : shapes) {
			for (const SVGPath &path : p.shape.paths) {
				for (size_t i = 0; i + 1 < path.pts.size(); i += 2) {
					maxx = std::fmax(maxx, path.pts[i]);
					maxy = std::fmax(maxy, path.pts[i + 1]);
				}
			}
		}
		if (!(w > 0)) {
			w = maxx;
		}
		if (!(h > 0)) {
			h = maxy;
		}
	}
	Xform view;
	if (view_width > 0 && view_height > 0 && w > 0 && h > 0) {
		float sx = w / view_width, sy = h / view_height;
		float tx = -view_min_x, ty = -view_min_y;
		if (align != "none") {
			const float s = slice ? std::fmax(sx, sy) : std::fmin(sx, sy);
			const float ex = w - view_width * s, ey = h - view_height * s;
			float ox = 0, oy = 0;
			if (align.find("xMid") != std::string::npos) {
				ox = ex / 2;
			} else if (align.find("xMax") != std::string::npos) {
				ox = ex;
			}
			if (align.find("YMid") != std::string::npos) {
				oy = ey / 2;
			} else if (align.find("YMax") != std::string::npos) {
				oy = ey;
			}
			sx = sy = s;
			view = Xform::make(1, 0, 0, 1, tx, ty).after(Xform());
			view = Xform::make(s, 0, 0, s, ox, oy).after(view);
		} else {
			view = Xform::make(1, 0, 0, 1, tx, ty);
			view = Xform::make(sx, 0, 0, sy, 0, 0).after(view);
		}
	}
	const float view_scale = std::sqrt(std::fabs(view.m[0] * view.m[3] - view.m[1] * view.m[2]));
	r_document.width = w;
	r_document.height = h;

	for (PendingShape &p : shapes) {
		SVGShape shape = p.shape;
		for (SVGPath &path : shape.paths) {
			for (size_t i = 0; i + 1 < path.pts.size(); i += 2) {
				view.apply(path.pts[i], path.pts[i + 1]);
			}
		}
		shape.stroke_width *= view_scale;
		const Xform full = view.after(p.xform);
		auto resolve = [&](const PaintRef &p_ref, float p_alpha, SVGPaint &r_paint) {
			r_paint = SVGPaint();
			if (p_ref.type == SVG_PAINT_COLOR) {
				r_paint.type = SVG_PAINT_COLOR;
				r_paint.color = (p_ref.color & 0xFFFFFF) | (uint32_t(std::lround(p_alpha * shape.opacity * 255.0f)) << 24);
				return;
			}
			if (p_ref.type == SVG_PAINT_NONE) {
				return;
			}
			auto found = gradients.find(p_ref.gradient_id);
			if (found == gradients.end()) {
				return;
			}
			// Attributes and stops come from the href chain when missing.
			const GradientDef *g = &found->second;
			std::map<std::string, std::string> attrs = g->attrs;
			std::vector<SVGGradientStop> stops = g->stops;
			const GradientDef *ref = g;
			for (int guard = 0; guard < 16 && !ref->href.empty(); guard++) {
				auto next = gradients.find(ref->href);
				if (next == gradients.end() || &next->second == ref) {
					break;
				}
				ref = &next->second;
				for (const auto &kv : ref->attrs) {
					if (!attrs.count(kv.first)) {
						attrs[kv.first] = kv.second;
					}
				}
				if (stops.empty()) {
					stops = ref->stops;
				}
			}
			if (stops.empty()) {
				return;
			}
			const bool user_space = attrs.count("gradientUnits") && attrs["gradientUnits"] == "userSpaceOnUse";
			auto coord = [&](const char *p_name, const char *p_default, int p_axis) {
				const std::string v = attrs.count(p_name) ? attrs[p_name] : p_default;
				if (user_space) {
					return _length(v, _percent_ref(p_axis));
				}
				// Bounding-box units: fractions (or percentages) of the box.
				const char *s = v.c_str();
				float f = 0;
				_number(s, f);
				if (*s == '%') {
					f /= 100.0f;
				}
				return f;
			};
			// Gradient space to drawing space.
			Xform gradient_xform = attrs.count("gradientTransform") ? _transform_list(attrs["gradientTransform"]) : Xform();
			Xform units;
			if (!user_space) {
				units = Xform::make(p.bounds[2] - p.bounds[0], 0, 0, p.bounds[3] - p.bounds[1], p.bounds[0], p.bounds[1]);
			}
			const Xform to_drawing = full.after(units.after(gradient_xform));
			Xform unit_space;
			if (g->radial) {
				const float cx = coord("cx", "50%", 0), cy = coord("cy", "50%", 1), r = coord("r", "50%", 2);
				// The unit circle onto the gradient's circle.
				unit_space = Xform::make(r, 0, 0, r, cx, cy);
				r_paint.type = SVG_PAINT_RADIAL_GRADIENT;
			} else {
				const float x1 = coord("x1", "0%", 0), y1 = coord("y1", "0%", 1), x2 = coord("x2", "100%", 0), y2 = coord("y2", "0%", 1);
				const float dx = x2 - x1, dy = y2 - y1;
				// Unit y along the gradient vector.
				unit_space = Xform::make(dy, -dx, dx, dy, x1, y1);
				r_paint.type = SVG_PAINT_LINEAR_GRADIENT;
			}
			const Xform inv = to_drawing.after(unit_space).inverse();
			memcpy(r_paint.gradient.xform, inv.m, sizeof(inv.m));
			const std::string spread = attrs.count("spreadMethod") ? attrs["spreadMethod"] : "pad";
			r_paint.gradient.spread = spread == "reflect" ? SVG_SPREAD_REFLECT : (spread == "repeat" ? SVG_SPREAD_REPEAT : SVG_SPREAD_PAD);
			for (SVGGradientStop &stop : stops) {
				const float a = float(stop.color >> 24) / 255.0f * p_alpha * shape.opacity;
				stop.color = (stop.color & 0xFFFFFF) | (uint32_t(std::lround(a * 255.0f)) << 24);
			}
			r_paint.gradient.stops = stops;
		};
		resolve(p.fill_ref, p.fill_alpha, shape.fill);
		resolve(p.stroke_ref, p.stroke_alpha, shape.stroke);
		// Opacity now lives in the paints' alpha.
		shape.opacity = 1;
		r_document.shapes.push_back(shape);
	}
}

} // namespace

bool svg_parse(const char *p_text, SVGDocument &r_document) {
	Parser parser;
	if (!parser.parse(p_text)) {
		return false;
	}
	parser.finish(r_document);
	return true;
}
