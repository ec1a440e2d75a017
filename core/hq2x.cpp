#include "core/hq2x.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Thresholds {
	int y, u, v, a;
};

struct Channels {
	int r, g, b, a;
};

Channels _channels(uint32_t p_pixel) {
	uint8_t bytes[4];
	memcpy(bytes, &p_pixel, 4);
	return Channels{ bytes[0], bytes[1], bytes[2], bytes[3] };
}

uint32_t _pack(const Channels &p_c) {
	uint8_t bytes[4] = { uint8_t(p_c.r), uint8_t(p_c.g), uint8_t(p_c.b), uint8_t(p_c.a) };
	uint32_t word;
	memcpy(&word, bytes, 4);
	return word;
}

// Luminance and chroma in fixed point (x 1000), the usual BT.601 weights.
bool _differ(uint32_t p_a, uint32_t p_b, const Thresholds &p_t) {
	if (p_a == p_b) {
		return false;
	}
	Channels a = _channels(p_a);
	Channels b = _channels(p_b);
	int dr = a.r - b.r;
	int dg = a.g - b.g;
	int db = a.b - b.b;
	int y = 299 * dr + 587 * dg + 114 * db;
	int u = -169 * dr - 331 * dg + 500 * db;
	int v = 500 * dr - 419 * dg - 81 * db;
	return abs(y) > p_t.y * 1000 || abs(u) > p_t.u * 1000 || abs(v) > p_t.v * 1000 || abs(a.a - b.a) > p_t.a;
}

// (p_weight x centre + side + other side) / (p_weight + 2) per channel.
uint32_t _blend_corner(uint32_t p_centre, uint32_t p_side_a, uint32_t p_side_b, int p_weight) {
	Channels c = _channels(p_centre);
	Channels a = _channels(p_side_a);
	Channels b = _channels(p_side_b);
	const int total = p_weight + 2;
	return _pack(Channels{ (p_weight * c.r + a.r + b.r) / total, (p_weight * c.g + a.g + b.g) / total, (p_weight * c.b + a.b + b.b) / total, (p_weight * c.a + a.a + b.a) / total });
}

uint32_t _coordinate(int64_t p_at, uint32_t p_size, bool p_wrap) {
	if (p_at < 0) {
		return p_wrap ? p_size - 1 : 0;
	}
	if (p_at >= int64_t(p_size)) {
		return p_wrap ? 0 : p_size - 1;
	}
	return uint32_t(p_at);
}

} // namespace

void hq2x_resize(const uint32_t *p_src, uint32_t p_width, uint32_t p_height, uint32_t *p_dst, uint8_t p_threshold_y, uint8_t p_threshold_u, uint8_t p_threshold_v, uint8_t p_threshold_a, bool p_wrap_x, bool p_wrap_y) {
	const Thresholds t = { p_threshold_y, p_threshold_u, p_threshold_v, p_threshold_a };
	const uint64_t dst_width = uint64_t(p_width) * 2;
	for (uint32_t y = 0; y < p_height; y++) {
		const uint32_t rows[3] = { _coordinate(int64_t(y) - 1, p_height, p_wrap_y), y, _coordinate(int64_t(y) + 1, p_height, p_wrap_y) };
		for (uint32_t x = 0; x < p_width; x++) {
			const uint32_t cols[3] = { _coordinate(int64_t(x) - 1, p_width, p_wrap_x), x, _coordinate(int64_t(x) + 1, p_width, p_wrap_x) };
			const uint32_t centre = p_src[uint64_t(y) * p_width + x];
			// Each quarter looks towards its own corner: dx and dy pick the
			// neighbour column and row on that side.
			for (int q = 0; q < 4; q++) {
				const int dx = (q & 1) ? 2 : 0;
				const int dy = (q & 2) ? 2 : 0;
				const uint32_t side_x = p_src[uint64_t(rows[1]) * p_width + cols[dx]];
				const uint32_t side_y = p_src[uint64_t(rows[dy]) * p_width + cols[1]];
				const uint32_t diagonal = p_src[uint64_t(rows[dy]) * p_width + cols[dx]];
				uint32_t out = centre;
				// An edge cuts this corner when both sides agree with each
				// other and not with the centre. Where the diagonal pixel
				// matches the centre a thin line runs on through the corner,
				// so the blend stays light to keep it joined.
				if (_differ(centre, side_x, t) && _differ(centre, side_y, t) && !_differ(side_x, side_y, t)) {
					out = _blend_corner(centre, side_x, side_y, _differ(centre, diagonal, t) ? 2 : 6);
				}
				p_dst[(uint64_t(y) * 2 + (q >> 1)) * dst_width + uint64_t(x) * 2 + (q & 1)] = out;
			}
		}
	}
}
