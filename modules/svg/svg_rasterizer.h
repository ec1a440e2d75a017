#ifndef SVG_RASTERIZER_H
#define SVG_RASTERIZER_H

// Anti-aliased scan conversion of a parsed drawing into straight-alpha
// RGBA8. One object serves many drawings: its scratch buffers stay between
// calls, except that anything above 16 MiB is released after each.

#include "modules/svg/svg_document.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class SVGRasterizer {
	struct Edge {
		float x0, y0, x1, y1;
		int dir;
	};
	std::vector<Edge> edges;
	std::vector<float> points;
	std::vector<float> coverage;
	std::vector<std::pair<float, int>> crossings;
	std::vector<uint32_t> active;
	unsigned char *target = nullptr;
	int target_stride = 0;

	static void _edge_sink(void *p_self, float p_x0, float p_y0, float p_x1, float p_y1);
	void _add_edge(float p_x0, float p_y0, float p_x1, float p_y1);
	void _flatten_path(const SVGPath &p_path, float p_tx, float p_ty, float p_scale, std::vector<std::vector<float>> &r_lines);
	void _stroke_lines(const std::vector<std::vector<float>> &p_lines, const std::vector<bool> &p_closed, const SVGShape &p_shape, float p_scale);
	void _fill_edges(const SVGPaint &p_paint, float p_opacity, SVGFillRule p_rule, float p_tx, float p_ty, float p_scale, int p_width, int p_height);
	void _trim();

public:
	enum {
		KEEP_LIMIT = 16 * 1024 * 1024,
	};

	// Draws the shapes at offset (p_tx, p_ty) and scale into p_dst, which
	// holds p_height rows of p_stride bytes.
	void rasterize(const SVGDocument &p_document, float p_tx, float p_ty, float p_scale, unsigned char *p_dst, int p_width, int p_height, int p_stride);

	// Bytes the scratch buffers hold between calls.
	size_t get_scratch_capacity() const;
};

#endif // SVG_RASTERIZER_H
