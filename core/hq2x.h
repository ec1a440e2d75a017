#ifndef HQ2X_H
#define HQ2X_H

// 2x enlargement for pixel art in the manner of hq2x: each source pixel
// becomes a 2x2 block, and a block's quarter is blended with its
// neighbours only where an edge crosses that corner diagonally. Flat areas
// and straight edges stay sharp.
//
// Pixels are 32-bit words holding the bytes r, g, b, a in memory order
// (an RGBA8 image read as words). Two pixels differ when their luminance,
// blue or red chroma (0..255 scales) or alpha differ by more than the
// thresholds. Without wrapping, neighbours past an edge repeat the edge.

#include <cstdint>

void hq2x_resize(const uint32_t *p_src, uint32_t p_width, uint32_t p_height, uint32_t *p_dst, uint8_t p_threshold_y, uint8_t p_threshold_u, uint8_t p_threshold_v, uint8_t p_threshold_a, bool p_wrap_x, bool p_wrap_y);

#endif // HQ2X_H
