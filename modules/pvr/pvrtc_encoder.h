#ifndef PVRTC_ENCODER_H
#define PVRTC_ENCODER_H

// A 4-bpp PVRTC encoder: each block's two colours come from the extremes of
// its pixels; each pixel's modulation is chosen against the colours the
// decoder will interpolate there.

#include <cstdint>

// Encodes p_width x p_height RGBA8 pixels into the block grid of a level of
// p_level_width x p_level_height pixels at p_dst (the grid's block counts
// must be powers of two; rows and columns beyond the source repeat its
// edge). p_alpha picks translucent colours where a block needs them.
void pvrtc_encode_rgba_4bpp(const uint8_t *p_src, int p_width, int p_height, int p_level_width, int p_level_height, bool p_alpha, uint8_t *p_dst);

#endif // PVRTC_ENCODER_H
