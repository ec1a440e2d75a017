#ifndef IMAGE_FILTERS_H
#define IMAGE_FILTERS_H

// Resampling kernels of Image, free of reports. Rows are packed (stride =
// width x pixel bytes) and source and destination never overlap.
//
// The byte kernels treat a pixel of cc bytes (1 to 4) as cc independent
// 8-bit channels: they serve the six 8-bit formats. The float kernels work
// on four floats per pixel (r, g, b, a) and serve every other format, which
// Image decodes before filtering and encodes after.

#include <cstdint>

namespace image_filters {

// Nearest neighbour over whole pixels of any byte size.
void scale_nearest(const uint8_t *p_src, uint8_t *p_dst, int p_pixel_size, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height);

// Fixed-point bilinear with 8 fractional bits; the second sample comes from
// where the next destination pixel starts.
void scale_bilinear(int p_cc, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height);
void scale_bilinear(const float *p_src, float *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height);

// Keys' cubic (a = -0.5). The byte form rounds half away from zero and
// clamps; the float form keeps the plain sums.
void scale_cubic(int p_cc, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height);
void scale_cubic(const float *p_src, float *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height);

// Halves to max(w / 2, 1) x max(h / 2, 1): a 2x2 box average that drops a
// last odd row or column, or, when one side is 1, the average of pairs
// along the other side.
void halve_box(int p_cc, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height);
void halve_box(const float *p_src, float *p_dst, uint32_t p_src_width, uint32_t p_src_height);

// IEEE binary16 to binary32, exact (subnormals and NaN payloads included).
float half_to_float(uint16_t p_half);
// Truncates the mantissa; magnitudes below 2^-14 become +0, 65536 and more
// become infinity, and NaN keeps its sign with a full payload.
uint16_t float_to_half(float p_value);

} // namespace image_filters

#endif // IMAGE_FILTERS_H
