#include "modules/svg/svg_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int SUBSAMPLES = 5;
const int MAX_DEPTH = 10;
const float TOLERANCE = 0.25f;
const float PI = 3.14159265358979f;

inline float _clampf(float p_v, float p_lo, float p_hi) {
	return p_v < p_lo ? p_lo : (p_v > p_hi ? p_hi : p_v);
}

void _cubic(std::vector<float> &r_out, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int p_depth) {
	const float dx = x4 - x1;
	const float dy = y4 - y1;
	const float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
	const float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
	if (p_depth >= MAX_DEPTH || (d2 + d3) * (d2 + d3) < TOLERANCE * (dx * dx + dy * dy) || !(d2 + d3 == d2 + d3)) {
		r_out.push_back(x4);
		r_out.push_back(y4);
		return;
	}
	const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
	const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
	const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
	const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
	const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
	const float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
	_cubic(r_out, x1, y1, x12, y12, x123, y123, x1234, y1234, p_depth + 1);
	_cubic(r_out, x1234, y1234, x234, y234, x34, y34, x4, y4, p_depth + 1);
}

struct Color4 {
	float r, g, b, a;
};

Color4 _unpack(uint32_t p_c) {
	return { float(p_c & 0xFF) / 255.0f, float((p_c >> 8) & 0xFF) / 255.0f, float((p_c >> 16) & 0xFF) / 255.0f, float((p_c >> 24) & 0xFF) / 255.0f };
}

// 256 colours along a gradient's stops.
void _gradient_table(const SVGGradient &p_gradient, Color4 r_table[256]) {
	const std::vector<SVGGradientStop> &stops = p_gradient.stops;
	if (stops.empty()) {
		for (int i = 0; i < 256; i++) {
			r_table[i] = { 0, 0, 0, 0 };
		}
		return;
	}
	for (int i = 0; i < 256; i++) {
		const float t = i / 255.0f;
		if (t <= stops.front().offset) {
			r_table[i] = _unpack(stops.front().color);
			continue;
		}
		if (t >= stops.back().offset) {
			r_table[i] = _unpack(stops.back().color);
			continue;
		}
		size_t k = 0;
		while (k + 1 < stops.size() && stops[k + 1].offset < t) {
			k++;
		}
		const SVGGradientStop &a = stops[k];
		const SVGGradientStop &b = stops[std::min(k + 1, stops.size() - 1)];
		const float span = b.offset - a.offset;
		const float u = span > 0 ? (t - a.offset) / span : 0;
		const Color4 ca = _unpack(a.color);
		const Color4 cb = _unpack(b.color);
		r_table[i] = { ca.r + (cb.r - ca.r) * u, ca.g + (cb.g - ca.g) * u, ca.b + (cb.b - ca.b) * u, ca.a + (cb.a - ca.a) * u };
	}
}

float _spread(float p_t, SVGSpread p_spread) {
	if (!(p_t == p_t)) {
		return 0;
	}
	switch (p_spread) {
		case SVG_SPREAD_REPEAT:
			p_t = p_t - std::floor(p_t);
			break;
		case SVG_SPREAD_REFLECT: {
			float m = std::fmod(std::fabs(p_t), 2.0f);
			p_t = m > 1 ? 2 - m : m;
		} break;
		default:
			break;
	}
	return _clampf(p_t, 0, 1);
}

// A closed polygon as edges, always in the same orientation, so that the
// pieces of a stroke add up under the non-zero rule.
void _polygon(std::vector<float> &p_pts, void (*p_add)(void *, float, float, float, float), void *p_self) {
	const size_t n = p_pts.size() / 2;
	if (n < 3) {
		return;
	}
	float area = 0;
	for (size_t i = 0; i < n; i++) {
		const size_t j = (i + 1) % n;
		area += p_pts[i * 2] * p_pts[j * 2 + 1] - p_pts[j * 2] * p_pts[i * 2 + 1];
	}
	for (size_t i = 0; i < n; i++) {
		const size_t j = (i + 1) % n;
		if (area >= 0) {
			p_add(p_self, p_pts[i * 2], p_pts[i * 2 + 1], p_pts[j * 2], p_pts[j * 2 + 1]);
		} else {
			p_add(p_self, p_pts[j * 2], p_pts[j * 2 + 1], p_pts[i * 2], p_pts[i * 2 + 1]);
		}
	}
}

void _circle(std::vector<float> &r_pts, float p_x, float p_y, float p_r) {
	const int segments = std::max(8, std::min(64, int(p_r * 2)));
	r_pts.clear();
	for (int i = 0; i < segments; i++) {
		const float a = 2 * PI * i / segments;
		r_pts.push_back(p_x + std::cos(a) * p_r);
		r_pts.push_back(p_y + std::sin(a) * p_r);
	}
}

} // namespace

void SVGRasterizer::_add_edge(float p_x0, float p_y0, float p_x1, float p_y1) {
	if (p_y0 == p_y1) {
		return;
	}
	Edge e;
	if (p_y0 < p_y1) {
		e = { p_x0, p_y0, p_x1, p_y1, 1 };
	} else {
		e = { p_x1, p_y1, p_x0, p_y0, -1 };
	}
	edges.push_back(e);
}

void SVGRasterizer::_flatten_path(const SVGPath &p_path, float p_tx, float p_ty, float p_scale, std::vector<std::vector<float>> &r_lines) {
	const std::vector<float> &pts = p_path.pts;
	if (pts.size() < 2) {
		return;
	}
	for (float v : pts) {
		// Non-finite coordinates drop the outline rather than the drawing.
		if (!std::isfinite(v)) {
			return;
		}
	}
	std::vector<float> line;
	auto tx = [&](float v) { return v * p_scale + p_tx; };
	auto ty = [&](float v) { return v * p_scale + p_ty; };
	line.push_back(tx(pts[0]));
	line.push_back(ty(pts[1]));
	for (size_t i = 2; i + 6 <= pts.size(); i += 6) {
		const float *p = &pts[i - 2];
		_cubic(line, tx(p[0]), ty(p[1]), tx(p[2]), ty(p[3]), tx(p[4]), ty(p[5]), tx(p[6]), ty(p[7]), 0);
	}
	r_lines.push_back(line);
}

void SVGRasterizer::_stroke_lines(const std::vector<std::vector<float>> &p_lines, const std::vector<bool> &p_closed, const SVGShape &p_shape, float p_scale) {
	const float hw = p_shape.stroke_width * p_scale * 0.5f;
	if (!(hw > 0) || !std::isfinite(hw)) {
		return;
	}
	std::vector<float> poly;
	for (size_t l = 0; l < p_lines.size(); l++) {
		// Consecutive repeats carry no direction.
		std::vector<float> v;
		const std::vector<float> &src = p_lines[l];
		for (size_t i = 0; i + 1 < src.size(); i += 2) {
			if (v.size() >= 2 && std::fabs(v[v.size() - 2] - src[i]) < 1e-4f && std::fabs(v[v.size() - 1] - src[i + 1]) < 1e-4f) {
				continue;
			}
			v.push_back(src[i]);
			v.push_back(src[i + 1]);
		}
		bool closed = p_closed[l];
		if (closed && v.size() >= 4 && std::fabs(v[0] - v[v.size() - 2]) < 1e-4f && std::fabs(v[1] - v[v.size() - 1]) < 1e-4f) {
			v.resize(v.size() - 2);
		}
		const size_t n = v.size() / 2;
		if (n < 2) {
			if (n == 1 && p_shape.stroke_line_cap != SVG_CAP_BUTT) {
				// A dot: round or square caps still show it.
				if (p_shape.stroke_line_cap == SVG_CAP_ROUND) {
					_circle(poly, v[0], v[1], hw);
				} else {
					poly = { v[0] - hw, v[1] - hw, v[0] + hw, v[1] - hw, v[0] + hw, v[1] + hw, v[0] - hw, v[1] + hw };
				}
				_polygon(poly, _edge_sink, this);
			}
			continue;
		}
		if (n < 3) {
			closed = false;
		}
		const size_t segments = closed ? n : n - 1;
		for (size_t s = 0; s < segments; s++) {
			const float x0 = v[s * 2], y0 = v[s * 2 + 1];
			const float x1 = v[((s + 1) % n) * 2], y1 = v[((s + 1) % n) * 2 + 1];
			const float dx = x1 - x0, dy = y1 - y0;
			const float len = std::sqrt(dx * dx + dy * dy);
			const float nx = -dy / len * hw, ny = dx / len * hw;
			poly = { x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny };
			_polygon(poly, _edge_sink, this);
		}
		// Joins at every vertex that has a segment on both sides.
		for (size_t i = 0; i < n; i++) {
			if (!closed && (i == 0 || i == n - 1)) {
				continue;
			}
			const size_t p = (i + n - 1) % n, q = (i + 1) % n;
			const float vx = v[i * 2], vy = v[i * 2 + 1];
			float ax = vx - v[p * 2], ay = vy - v[p * 2 + 1];
			float bx = v[q * 2] - vx, by = v[q * 2 + 1] - vy;
			const float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
			ax /= la;
			ay /= la;
			bx /= lb;
			by /= lb;
			const float cross = ax * by - ay * bx;
			if (p_shape.stroke_line_join == SVG_JOIN_ROUND) {
				_circle(poly, vx, vy, hw);
				_polygon(poly, _edge_sink, this);
				continue;
			}
			const float side = cross > 0 ? -1.0f : 1.0f;
			const float pax = vx - ay * hw * side, pay = vy + ax * hw * side;
			const float pbx = vx - by * hw * side, pby = vy + bx * hw * side;
			const float dot = ax * bx + ay * by;
			const float cos_half = std::sqrt(std::max(0.0f, (1 + dot) * 0.5f));
			if (p_shape.stroke_line_join == SVG_JOIN_MITER && cos_half > 1e-6f && 1.0f / cos_half <= p_shape.miter_limit) {
				// The miter point lies along the bisector of the two normals.
				float mx = (pax - vx) + (pbx - vx), my = (pay - vy) + (pby - vy);
				const float ml = std::sqrt(mx * mx + my * my);
				if (ml > 1e-6f) {
					mx = mx / ml * hw / cos_half;
					my = my / ml * hw / cos_half;
					poly = { vx, vy, pax, pay, vx + mx, vy + my, pbx, pby };
					_polygon(poly, _edge_sink, this);
					continue;
				}
			}
			poly = { vx, vy, pax, pay, pbx, pby };
			_polygon(poly, _edge_sink, this);
		}
		if (!closed && p_shape.stroke_line_cap != SVG_CAP_BUTT) {
			for (int end = 0; end < 2; end++) {
				const size_t i = end ? n - 1 : 0;
				const size_t j = end ? n - 2 : 1;
				const float px = v[i * 2], py = v[i * 2 + 1];
				if (p_shape.stroke_line_cap == SVG_CAP_ROUND) {
					_circle(poly, px, py, hw);
				} else {
					float dx = px - v[j * 2], dy = py - v[j * 2 + 1];
					const float len = std::sqrt(dx * dx + dy * dy);
					dx = dx / len * hw;
					dy = dy / len * hw;
					poly = { px - dy, py + dx, px - dy + dx, py + dx + dy, px + dy + dx, py - dx + dy, px + dy, py - dx };
				}
				_polygon(poly, _edge_sink, this);
			}
		}
	}
}

void SVGRasterizer::_edge_sink(void *p_self, float p_x0, float p_y0, float p_x1, float p_y1) {
	static_cast<SVGRasterizer *>(p_self)->_add_edge(p_x0, p_y0, p_x1, p_y1);
}

void SVGRasterizer::_fill_edges(const SVGPaint &p_paint, float p_opacity, SVGFillRule p_rule, float p_tx, float p_ty, float p_scale, int p_width, int p_height) {
	if (edges.empty()) {
		return;
	}
	std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.y0 < b.y0; });

	Color4 table[256];
	Color4 flat = _unpack(p_paint.color);
	if (p_paint.type != SVG_PAINT_COLOR) {
		_gradient_table(p_paint.gradient, table);
	}
	const float *gx = p_paint.gradient.xform;

	coverage.assign(size_t(p_width) + 2, 0.0f);
	float min_y = edges.front().y0;
	float max_y = min_y;
	for (const Edge &e : edges) {
		max_y = std::max(max_y, e.y1);
	}
	const int y_start = std::max(0, int(std::floor(_clampf(min_y, -1.0f, float(p_height)))));
	const int y_end = std::min(p_height, int(std::ceil(_clampf(max_y, -1.0f, float(p_height)))));
	size_t next = 0;
	active.clear();
	std::vector<std::pair<float, int>> &xs = crossings;

	for (int y = y_start; y < y_end; y++) {
		std::fill(coverage.begin(), coverage.end(), 0.0f);
		bool any = false;
		int span_min = p_width, span_max = -1;
		for (int s = 0; s < SUBSAMPLES; s++) {
			const float sy = float(y) + (float(s) + 0.5f) / SUBSAMPLES;
			// Edges enter when the sample reaches their top and leave once it
			// passes their bottom.
			while (next < edges.size() && edges[next].y0 <= sy) {
				active.push_back(uint32_t(next++));
			}
			xs.clear();
			for (size_t i = 0; i < active.size();) {
				const Edge &e = edges[active[i]];
				if (e.y1 <= sy) {
					active[i] = active.back();
					active.pop_back();
					continue;
				}
				i++;
				if (sy < e.y0) {
					continue;
				}
				const float t = (sy - e.y0) / (e.y1 - e.y0);
				const float x = _clampf(e.x0 + (e.x1 - e.x0) * t, -1.0f, float(p_width) + 1.0f);
				xs.push_back({ x, e.dir });
			}
			if (xs.size() < 2) {
				continue;
			}
			std::sort(xs.begin(), xs.end(), [](const std::pair<float, int> &a, const std::pair<float, int> &b) { return a.first < b.first; });
			int winding = 0;
			for (size_t i = 0; i + 1 < xs.size(); i++) {
				winding += xs[i].second;
				const bool inside = p_rule == SVG_FILLRULE_EVENODD ? (winding & 1) : winding != 0;
				if (!inside) {
					continue;
				}
				const float xa = _clampf(xs[i].first, 0, float(p_width));
				const float xb = _clampf(xs[i + 1].first, 0, float(p_width));
				if (xb <= xa) {
					continue;
				}
				const int ia = int(xa);
				const int ib = int(xb);
				const float w = 1.0f / SUBSAMPLES;
				if (ia == ib) {
					coverage[ia] += (xb - xa) * w;
				} else {
					coverage[ia] += (float(ia + 1) - xa) * w;
					for (int k = ia + 1; k < ib; k++) {
						coverage[k] += w;
					}
					coverage[ib] += (xb - float(ib)) * w;
				}
				span_min = std::min(span_min, ia);
				span_max = std::max(span_max, std::min(ib, p_width - 1));
				any = true;
			}
		}
		if (!any) {
			continue;
		}
		unsigned char *row = target + size_t(y) * target_stride;
		for (int x = span_min; x <= span_max; x++) {
			const float cov = std::min(coverage[x], 1.0f);
			if (cov <= 0) {
				continue;
			}
			Color4 c = flat;
			if (p_paint.type != SVG_PAINT_COLOR) {
				const float dx = (float(x) + 0.5f - p_tx) / p_scale;
				const float dy = (float(y) + 0.5f - p_ty) / p_scale;
				const float ux = gx[0] * dx + gx[2] * dy + gx[4];
				const float uy = gx[1] * dx + gx[3] * dy + gx[5];
				float t = p_paint.type == SVG_PAINT_LINEAR_GRADIENT ? uy : std::sqrt(ux * ux + uy * uy);
				t = _spread(t, p_paint.gradient.spread);
				c = table[int(t * 255.0f + 0.5f)];
			}
			const float a = c.a * cov * p_opacity;
			unsigned char *px = row + x * 4;
			// Premultiplied while drawing; straightened at the end.
			px[0] = (unsigned char)std::lround(c.r * a * 255.0f + px[0] * (1 - a));
			px[1] = (unsigned char)std::lround(c.g * a * 255.0f + px[1] * (1 - a));
			px[2] = (unsigned char)std::lround(c.b * a * 255.0f + px[2] * (1 - a));
			px[3] = (unsigned char)std::lround(a * 255.0f + px[3] * (1 - a));
		}
	}
}

void SVGRasterizer::rasterize(const SVGDocument &p_document, float p_tx, float p_ty, float p_scale, unsigned char *p_dst, int p_width, int p_height, int p_stride) {
	if (p_width <= 0 || p_height <= 0 || !std::isfinite(p_scale)) {
		return;
	}
	// Drawn premultiplied into the target, straightened at the end.
	target = p_dst;
	target_stride = p_stride;
	for (int y = 0; y < p_height; y++) {
		memset(p_dst + size_t(y) * p_stride, 0, size_t(p_width) * 4);
	}

	std::vector<std::vector<float>> lines;
	std::vector<bool> closed;
	for (const SVGShape &shape : p_document.shapes) {
		lines.clear();
		closed.clear();
		for (const SVGPath &path : shape.paths) {
			const size_t before = lines.size();
			_flatten_path(path, p_tx, p_ty, p_scale, lines);
			if (lines.size() > before) {
				closed.push_back(path.closed);
			}
		}
		if (shape.fill.type != SVG_PAINT_NONE) {
			edges.clear();
			for (const std::vector<float> &line : lines) {
				const size_t n = line.size() / 2;
				for (size_t i = 0; i < n; i++) {
					const size_t j = (i + 1) % n;
					_add_edge(line[i * 2], line[i * 2 + 1], line[j * 2], line[j * 2 + 1]);
				}
			}
			_fill_edges(shape.fill, shape.opacity, shape.fill_rule, p_tx, p_ty, p_scale, p_width, p_height);
		}
		if (shape.stroke.type != SVG_PAINT_NONE) {
			edges.clear();
			_stroke_lines(lines, closed, shape, p_scale);
			_fill_edges(shape.stroke, shape.opacity, SVG_FILLRULE_NONZERO, p_tx, p_ty, p_scale, p_width, p_height);
		}
	}

	for (int y = 0; y < p_height; y++) {
		unsigned char *out = p_dst + size_t(y) * p_stride;
		for (int x = 0; x < p_width; x++) {
			const int a = out[x * 4 + 3];
			if (a == 0 || a == 255) {
				continue;
			}
			for (int k = 0; k < 3; k++) {
				out[x * 4 + k] = (unsigned char)std::min(255, (out[x * 4 + k] * 255 + a / 2) / a);
			}
		}
	}
	target = nullptr;
	_trim();
}

void SVGRasterizer::_trim() {
	auto trim = [](auto &v) {
		if (v.capacity() * sizeof(v[0]) > KEEP_LIMIT) {
			std::decay_t<decltype(v)>().swap(v);
		}
	};
	trim(edges);
	trim(points);
	trim(coverage);
	trim(crossings);
	trim(active);
}

size_t SVGRasterizer::get_scratch_capacity() const {
	return edges.capacity() * sizeof(Edge) + points.capacity() * sizeof(float) + coverage.capacity() * sizeof(float) + crossings.capacity() * sizeof(crossings[0]) + active.capacity() * sizeof(uint32_t);
}
