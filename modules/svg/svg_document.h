#ifndef SVG_DOCUMENT_H
#define SVG_DOCUMENT_H

// An SVG drawing parsed into filled and stroked shapes: outlines as cubic
// curves in pixels (96 dpi), each shape with a fill and a stroke paint.
// Text, use, clipping, masks, filters and images are not read.

#include <cstdint>
#include <vector>

enum SVGPaintType {
	SVG_PAINT_NONE = 0,
	SVG_PAINT_COLOR = 1,
	SVG_PAINT_LINEAR_GRADIENT = 2,
	SVG_PAINT_RADIAL_GRADIENT = 3,
};

enum SVGFillRule {
	SVG_FILLRULE_NONZERO,
	SVG_FILLRULE_EVENODD,
};

enum SVGLineJoin {
	SVG_JOIN_MITER,
	SVG_JOIN_ROUND,
	SVG_JOIN_BEVEL,
};

enum SVGLineCap {
	SVG_CAP_BUTT,
	SVG_CAP_ROUND,
	SVG_CAP_SQUARE,
};

enum SVGSpread {
	SVG_SPREAD_PAD,
	SVG_SPREAD_REFLECT,
	SVG_SPREAD_REPEAT,
};

// Colours are packed red in the low byte, alpha in the high one.
struct SVGGradientStop {
	uint32_t color = 0;
	float offset = 0;
};

struct SVGGradient {
	// From drawing coordinates to the gradient's unit space: linear
	// gradients run along y from 0 to 1, radial ones out from the origin
	// to radius 1.
	float xform[6] = { 1, 0, 0, 1, 0, 0 };
	SVGSpread spread = SVG_SPREAD_PAD;
	std::vector<SVGGradientStop> stops;
};

struct SVGPaint {
	SVGPaintType type = SVG_PAINT_NONE;
	uint32_t color = 0;
	SVGGradient gradient;
};

// x0, y0, then (control 1, control 2, end) per cubic segment.
struct SVGPath {
	std::vector<float> pts;
	bool closed = false;
};

struct SVGShape {
	SVGPaint fill;
	SVGPaint stroke;
	float opacity = 1;
	float stroke_width = 1;
	float miter_limit = 4;
	SVGLineJoin stroke_line_join = SVG_JOIN_MITER;
	SVGLineCap stroke_line_cap = SVG_CAP_BUTT;
	SVGFillRule fill_rule = SVG_FILLRULE_NONZERO;
	std::vector<SVGPath> paths;
};

struct SVGDocument {
	float width = 0;
	float height = 0;
	std::vector<SVGShape> shapes;
};

// Parses NUL-terminated SVG text; false when it is not an SVG drawing.
bool svg_parse(const char *p_text, SVGDocument &r_document);

#endif // SVG_DOCUMENT_H
