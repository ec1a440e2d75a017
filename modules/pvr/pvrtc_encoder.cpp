#include "modules/pvr/pvrtc_encoder.h"

#include "core/math/math_funcs.h"
#include "modules/pvr/texture_loader_pvr.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

bool _is_po2(uint32_t p_n) {
	return p_n && !(p_n & (p_n - 1));
}

// What a stored channel of p_bits decodes to in 8 bits where the four
// neighbouring blocks agree: the bits widen to 5 (alpha 4) by repeating
// their top bits, then to 8 the decoder's way.
int _expand(uint32_t p_value, int p_bits, bool p_alpha) {
	if (p_alpha) {
		// Translucent alpha: 3 bits stored as the top of 4.
		const int a4 = int(p_value) << 1;
		return a4 * 16 + a4;
	}
	int c5 = int(p_value);
	if (p_bits == 4) {
		c5 = (c5 << 1) | (c5 >> 3);
	} else if (p_bits == 3) {
		// Colour A's translucent blue sits one bit higher.
		c5 = (c5 << 2) | (c5 >> 1);
	}
	return c5 * 8 + ((c5 * 8) >> 5);
}

// The stored value whose decoding lies just below p_target (colour A) or
// just above it (colour B), so that the two ends bracket the block.
uint32_t _quantize(int p_target, int p_bits, bool p_alpha, bool p_upper) {
	const uint32_t count = 1u << p_bits;
	if (p_upper) {
		for (uint32_t v = 0; v < count; v++) {
			if (_expand(v, p_bits, p_alpha) >= p_target) {
				return v;
			}
		}
		return count - 1;
	}
	for (uint32_t v = count; v-- > 0;) {
		if (_expand(v, p_bits, p_alpha) <= p_target) {
			return v;
		}
	}
	return 0;
}

// Colour A (p_b false) or B packed as the block's 16-bit colour; opaque
// when its alpha is full, else translucent with 3 bits of alpha.
uint32_t _pack_color(const int p_c[4], bool p_b) {
	if (p_c[3] >= 0xFF) {
		const uint32_t r = _quantize(p_c[0], 5, false, p_b);
		const uint32_t g = _quantize(p_c[1], 5, false, p_b);
		const uint32_t b = p_b ? _quantize(p_c[2], 5, false, true) : (_quantize(p_c[2], 4, false, false) << 1);
		return 0x8000 | (r << 10) | (g << 5) | b;
	}
	const uint32_t a = _quantize(p_c[3], 3, true, p_b);
	const uint32_t r = _quantize(p_c[0], 4, false, p_b);
	const uint32_t g = _quantize(p_c[1], 4, false, p_b);
	const uint32_t b = p_b ? _quantize(p_c[2], 4, false, true) : (_quantize(p_c[2], 3, false, false) << 1);
	return (a << 12) | (r << 8) | (g << 4) | b;
}

struct Grid {
	PVRTCBlock *blocks;
	int bw;
	int bh;
	bool twiddled;

	int index(int p_bx, int p_by) const {
		return twiddled ? int(twiddle_uv(uint32_t(bh), uint32_t(bw), uint32_t(p_by), uint32_t(p_bx))) : p_by * bw + p_bx;
	}
};

// The colours A and B the decoder interpolates at pixel (x, y), as it
// finds the four neighbouring blocks.
void _decoded_ends(const Grid &p_grid, int p_width, int p_height, int p_x, int p_y, int r_a[4], int r_b[4]) {
	const int bx = CLAMP(p_x - 2, 0, p_width - 1) / 4;
	const int bx1 = MIN(bx + 1, p_grid.bw - 1);
	int by, by1;
	if (p_y < 2) {
		by = 0;
		by1 = 1;
	} else {
		by = MIN(p_y - 2, p_height - 1) / 4;
		by1 = MIN(by + 1, p_grid.bh - 1);
	}
	int colors[2][2][2][4];
	unpack_block_colors(&p_grid.blocks[p_grid.index(bx, by)], colors[0][0]);
	unpack_block_colors(&p_grid.blocks[p_grid.index(bx1, by)], colors[0][1]);
	unpack_block_colors(&p_grid.blocks[p_grid.index(bx, by1)], colors[1][0]);
	unpack_block_colors(&p_grid.blocks[p_grid.index(bx1, by1)], colors[1][1]);
	interpolate_colors(colors[0][0][0], colors[0][1][0], colors[1][0][0], colors[1][1][0], false, p_x, p_y, r_a);
	interpolate_colors(colors[0][0][1], colors[0][1][1], colors[1][0][1], colors[1][1][1], false, p_x, p_y, r_b);
}

} // namespace

void pvrtc_encode_rgba_4bpp(const uint8_t *p_src, int p_width, int p_height, int p_level_width, int p_level_height, bool p_alpha, uint8_t *p_dst) {
	if (p_width <= 0 || p_height <= 0 || p_level_width <= 0 || p_level_height <= 0) {
		return;
	}
	Grid grid;
	grid.bw = MAX(2, p_level_width / 4);
	grid.bh = p_level_height < 8 ? 2 : p_level_height >> 2;
	grid.twiddled = _is_po2(uint32_t(grid.bw)) && _is_po2(uint32_t(grid.bh));
	std::vector<PVRTCBlock> blocks(size_t(grid.bw) * grid.bh);
	grid.blocks = blocks.data();
	const int width = grid.bw * 4;
	const int height = grid.bh * 4;

	// Past the source the edge pixels repeat.
	auto pixel = [&](int x, int y) -> const uint8_t * {
		x = MIN(x, p_width - 1);
		y = MIN(y, p_height - 1);
		return p_src + (size_t(y) * p_width + x) * 4;
	};

	// Colours: the per-channel extremes of each block.
	for (int by = 0; by < grid.bh; by++) {
		for (int bx = 0; bx < grid.bw; bx++) {
			int lo[4] = { 255, 255, 255, 255 };
			int hi[4] = { 0, 0, 0, 0 };
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 4; x++) {
					const uint8_t *p = pixel(bx * 4 + x, by * 4 + y);
					for (int k = 0; k < 4; k++) {
						lo[k] = MIN(lo[k], int(p[k]));
						hi[k] = MAX(hi[k], int(p[k]));
					}
				}
			}
			if (!p_alpha) {
				lo[3] = hi[3] = 255;
			}
			PVRTCBlock &block = blocks[grid.index(bx, by)];
			block.data[0] = 0;
			block.data[1] = (_pack_color(hi, true) << 16) | (_pack_color(lo, false) & 0xFFFE);
		}
	}

	// Modulation: each stored value is read by its own pixel and, in the
	// first two columns and rows, by the pixel four before it.
	static const int weights[4] = { 0, 3, 5, 8 };
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			int readers[4][2];
			int count = 0;
			if (x < p_level_width && y < p_level_height) {
				readers[count][0] = x;
				readers[count++][1] = y;
			}
			if (x >= 4 && x < 6) {
				readers[count][0] = x - 4;
				readers[count++][1] = y;
			}
			if (y >= 4 && y < 6) {
				readers[count][0] = x;
				readers[count++][1] = y - 4;
			}
			if (x >= 4 && x < 6 && y >= 4 && y < 6) {
				readers[count][0] = x - 4;
				readers[count++][1] = y - 4;
			}
			int64_t error[4] = { 0, 0, 0, 0 };
			for (int n = 0; n < count; n++) {
				const int rx = readers[n][0];
				const int ry = readers[n][1];
				if (rx >= p_level_width || ry >= p_level_height) {
					continue;
				}
				int a[4], b[4];
				_decoded_ends(grid, p_level_width, p_level_height, rx, ry, a, b);
				const uint8_t *want = pixel(rx, ry);
				for (int v = 0; v < 4; v++) {
					for (int k = 0; k < 4; k++) {
						const int got = (a[k] * 8 + weights[v] * (b[k] - a[k])) >> 3;
						const int d = got - int(want[k]);
						error[v] += int64_t(d) * d;
					}
				}
			}
			int best = 0;
			for (int v = 1; v < 4; v++) {
				if (error[v] < error[best]) {
					best = v;
				}
			}
			PVRTCBlock &block = blocks[grid.index(x / 4, y / 4)];
			block.data[0] |= uint32_t(best) << (2 * ((y % 4) * 4 + (x % 4)));
		}
	}

	for (size_t i = 0; i < blocks.size(); i++) {
		for (int w = 0; w < 2; w++) {
			const uint32_t v = blocks[i].data[w];
			uint8_t *out = p_dst + i * 8 + w * 4;
			out[0] = uint8_t(v);
			out[1] = uint8_t(v >> 8);
			out[2] = uint8_t(v >> 16);
			out[3] = uint8_t(v >> 24);
		}
	}
}
