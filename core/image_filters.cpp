#include "core/image_filters.h"

#include <cmath>
#include <cstring>

namespace image_filters {

namespace {

// Sample positions of one destination row or column of the bilinear
// filter. 64-bit products keep the largest images from overflowing.
struct BilinearTap {
	uint32_t p0;
	uint32_t p1;
	uint32_t t; // 0..255, the weight of p1
};

BilinearTap _bilinear_tap(uint32_t p_index, uint32_t p_src, uint32_t p_dst) {
	uint64_t f = uint64_t(p_index) * p_src * 256 / p_dst;
	BilinearTap tap;
	tap.p0 = uint32_t(f >> 8);
	tap.t = uint32_t(f & 0xFF);
	uint32_t next = uint32_t(uint64_t(p_index + 1) * p_src / p_dst);
	tap.p1 = next < p_src - 1 ? next : p_src - 1;
	return tap;
}

template <int CC>
void _bilinear(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_sw, uint32_t p_sh, uint32_t p_dw, uint32_t p_dh) {
	for (uint32_t i = 0; i < p_dh; i++) {
		BilinearTap ty = _bilinear_tap(i, p_sh, p_dh);
		const uint8_t *row0 = p_src + uint64_t(ty.p0) * p_sw * CC;
		const uint8_t *row1 = p_src + uint64_t(ty.p1) * p_sw * CC;
		uint8_t *out = p_dst + uint64_t(i) * p_dw * CC;
		for (uint32_t j = 0; j < p_dw; j++) {
			BilinearTap tx = _bilinear_tap(j, p_sw, p_dw);
			for (int ch = 0; ch < CC; ch++) {
				int64_t p00 = int64_t(row0[tx.p0 * CC + ch]) << 8;
				int64_t p10 = int64_t(row0[tx.p1 * CC + ch]) << 8;
				int64_t p01 = int64_t(row1[tx.p0 * CC + ch]) << 8;
				int64_t p11 = int64_t(row1[tx.p1 * CC + ch]) << 8;
				// Arithmetic shifts round toward minus infinity, as floor does.
				int64_t top = p00 + (((p10 - p00) * tx.t) >> 8);
				int64_t bottom = p01 + (((p11 - p01) * tx.t) >> 8);
				int64_t value = top + (((bottom - top) * ty.t) >> 8);
				out[j * CC + ch] = uint8_t(value >> 8);
			}
		}
	}
}

double _cubic_weight(double p_t) {
	double a = std::fabs(p_t);
	if (a <= 1) {
		return (1.5 * a - 2.5) * a * a + 1;
	}
	if (a < 2) {
		return ((-0.5 * a + 2.5) * a - 4) * a + 2;
	}
	return 0;
}

// The four source indices and weights of one destination row or column;
// -0.5 truncates toward zero, so the first weights may sum above 1.
struct CubicTaps {
	uint32_t index[4];
	double weight[4];
};

CubicTaps _cubic_taps(uint32_t p_index, uint32_t p_src, uint32_t p_dst, bool p_row) {
	double o = p_index * (double(p_src) / double(p_dst)) - 0.5;
	int64_t o0 = int64_t(o);
	double d = o - double(o0);
	CubicTaps taps;
	for (int k = 0; k < 4; k++) {
		int64_t at = o0 + k - 1;
		at = at < 0 ? 0 : (at > int64_t(p_src) - 1 ? int64_t(p_src) - 1 : at);
		taps.index[k] = uint32_t(at);
		taps.weight[k] = p_row ? _cubic_weight(d - (k - 1)) : _cubic_weight((k - 1) - d);
	}
	return taps;
}

template <int CC>
void _cubic(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_sw, uint32_t p_sh, uint32_t p_dw, uint32_t p_dh) {
	for (uint32_t y = 0; y < p_dh; y++) {
		CubicTaps ty = _cubic_taps(y, p_sh, p_dh, true);
		for (uint32_t x = 0; x < p_dw; x++) {
			CubicTaps tx = _cubic_taps(x, p_sw, p_dw, false);
			for (int ch = 0; ch < CC; ch++) {
				double sum = 0;
				for (int n = 0; n < 4; n++) {
					const uint8_t *row = p_src + uint64_t(ty.index[n]) * p_sw * CC;
					for (int m = 0; m < 4; m++) {
						sum += row[tx.index[m] * CC + ch] * ty.weight[n] * tx.weight[m];
					}
				}
				double rounded = std::trunc(sum > 0 ? sum + 0.5 : sum - 0.5);
				rounded = rounded < 0 ? 0 : (rounded > 255 ? 255 : rounded);
				p_dst[(uint64_t(y) * p_dw + x) * CC + ch] = uint8_t(rounded);
			}
		}
	}
}

template <int CC>
void _halve(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_sw, uint32_t p_sh) {
	if (p_sw >= 2 && p_sh >= 2) {
		uint32_t dw = p_sw / 2;
		uint32_t dh = p_sh / 2;
		for (uint32_t r = 0; r < dh; r++) {
			const uint8_t *row0 = p_src + uint64_t(2 * r) * p_sw * CC;
			const uint8_t *row1 = row0 + uint64_t(p_sw) * CC;
			uint8_t *out = p_dst + uint64_t(r) * dw * CC;
			for (uint32_t c = 0; c < dw; c++) {
				for (int ch = 0; ch < CC; ch++) {
					uint32_t sum = row0[2 * c * CC + ch] + row0[(2 * c + 1) * CC + ch] + row1[2 * c * CC + ch] + row1[(2 * c + 1) * CC + ch];
					out[c * CC + ch] = uint8_t(sum >> 2);
				}
			}
		}
		return;
	}
	// One row or one column: pairs along the long side, which packed rows
	// make the same loop.
	uint32_t count = (p_sw > p_sh ? p_sw : p_sh) / 2;
	for (uint32_t c = 0; c < count; c++) {
		for (int ch = 0; ch < CC; ch++) {
			p_dst[c * CC + ch] = uint8_t((p_src[2 * c * CC + ch] + p_src[(2 * c + 1) * CC + ch]) >> 1);
		}
	}
	if (count == 0) {
		memcpy(p_dst, p_src, CC);
	}
}

typedef void (*ScaleFunc)(const uint8_t *, uint8_t *, uint32_t, uint32_t, uint32_t, uint32_t);
typedef void (*HalveFunc)(const uint8_t *, uint8_t *, uint32_t, uint32_t);

const ScaleFunc bilinear_funcs[4] = { _bilinear<1>, _bilinear<2>, _bilinear<3>, _bilinear<4> };
const ScaleFunc cubic_funcs[4] = { _cubic<1>, _cubic<2>, _cubic<3>, _cubic<4> };
const HalveFunc halve_funcs[4] = { _halve<1>, _halve<2>, _halve<3>, _halve<4> };

} // namespace

void scale_nearest(const uint8_t *p_src, uint8_t *p_dst, int p_pixel_size, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	for (uint32_t y = 0; y < p_dst_height; y++) {
		uint32_t sy = uint32_t(uint64_t(y) * p_src_height / p_dst_height);
		const uint8_t *row = p_src + uint64_t(sy) * p_src_width * p_pixel_size;
		uint8_t *out = p_dst + uint64_t(y) * p_dst_width * p_pixel_size;
		for (uint32_t x = 0; x < p_dst_width; x++) {
			uint32_t sx = uint32_t(uint64_t(x) * p_src_width / p_dst_width);
			memcpy(out + uint64_t(x) * p_pixel_size, row + uint64_t(sx) * p_pixel_size, p_pixel_size);
		}
	}
}

void scale_bilinear(int p_cc, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	bilinear_funcs[p_cc - 1](p_src, p_dst, p_src_width, p_src_height, p_dst_width, p_dst_height);
}

void scale_bilinear(const float *p_src, float *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	for (uint32_t i = 0; i < p_dst_height; i++) {
		BilinearTap ty = _bilinear_tap(i, p_src_height, p_dst_height);
		const float *row0 = p_src + uint64_t(ty.p0) * p_src_width * 4;
		const float *row1 = p_src + uint64_t(ty.p1) * p_src_width * 4;
		float fy = ty.t / 256.0f;
		for (uint32_t j = 0; j < p_dst_width; j++) {
			BilinearTap tx = _bilinear_tap(j, p_src_width, p_dst_width);
			float fx = tx.t / 256.0f;
			for (int ch = 0; ch < 4; ch++) {
				float top = row0[tx.p0 * 4 + ch] + (row0[tx.p1 * 4 + ch] - row0[tx.p0 * 4 + ch]) * fx;
				float bottom = row1[tx.p0 * 4 + ch] + (row1[tx.p1 * 4 + ch] - row1[tx.p0 * 4 + ch]) * fx;
				p_dst[(uint64_t(i) * p_dst_width + j) * 4 + ch] = top + (bottom - top) * fy;
			}
		}
	}
}

void scale_cubic(int p_cc, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	cubic_funcs[p_cc - 1](p_src, p_dst, p_src_width, p_src_height, p_dst_width, p_dst_height);
}

void scale_cubic(const float *p_src, float *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	for (uint32_t y = 0; y < p_dst_height; y++) {
		CubicTaps ty = _cubic_taps(y, p_src_height, p_dst_height, true);
		for (uint32_t x = 0; x < p_dst_width; x++) {
			CubicTaps tx = _cubic_taps(x, p_src_width, p_dst_width, false);
			for (int ch = 0; ch < 4; ch++) {
				double sum = 0;
				for (int n = 0; n < 4; n++) {
					const float *row = p_src + uint64_t(ty.index[n]) * p_src_width * 4;
					for (int m = 0; m < 4; m++) {
						sum += row[tx.index[m] * 4 + ch] * ty.weight[n] * tx.weight[m];
					}
				}
				p_dst[(uint64_t(y) * p_dst_width + x) * 4 + ch] = float(sum);
			}
		}
	}
}

void halve_box(int p_cc, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height) {
	halve_funcs[p_cc - 1](p_src, p_dst, p_src_width, p_src_height);
}

void halve_box(const float *p_src, float *p_dst, uint32_t p_src_width, uint32_t p_src_height) {
	if (p_src_width >= 2 && p_src_height >= 2) {
		uint32_t dw = p_src_width / 2;
		uint32_t dh = p_src_height / 2;
		for (uint32_t r = 0; r < dh; r++) {
			const float *row0 = p_src + uint64_t(2 * r) * p_src_width * 4;
			const float *row1 = row0 + uint64_t(p_src_width) * 4;
			float *out = p_dst + uint64_t(r) * dw * 4;
			for (uint32_t c = 0; c < dw * 4; c++) {
				uint32_t s = (c / 4) * 8 + c % 4;
				out[c] = (row0[s] + row0[s + 4] + row1[s] + row1[s + 4]) * 0.25f;
			}
		}
		return;
	}
	uint32_t count = (p_src_width > p_src_height ? p_src_width : p_src_height) / 2;
	for (uint32_t c = 0; c < count * 4; c++) {
		uint32_t s = (c / 4) * 8 + c % 4;
		p_dst[c] = (p_src[s] + p_src[s + 4]) * 0.5f;
	}
	if (count == 0) {
		memcpy(p_dst, p_src, 4 * sizeof(float));
	}
}

float half_to_float(uint16_t p_half) {
	uint32_t sign = uint32_t(p_half & 0x8000) << 16;
	uint32_t exponent = (p_half >> 10) & 0x1F;
	uint32_t mantissa = p_half & 0x3FF;
	uint32_t bits;
	if (exponent == 0) {
		if (mantissa == 0) {
			bits = sign;
		} else {
			// Subnormal: normalise into a single-precision exponent.
			exponent = 113;
			while (!(mantissa & 0x400)) {
				mantissa <<= 1;
				exponent--;
			}
			bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
		}
	} else if (exponent == 31) {
		bits = sign | 0x7F800000 | (mantissa << 13);
	} else {
		bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
	}
	float f;
	memcpy(&f, &bits, 4);
	return f;
}

uint16_t float_to_half(float p_value) {
	uint32_t x;
	memcpy(&x, &p_value, 4);
	uint32_t sign = (x >> 16) & 0x8000;
	uint32_t exponent = (x >> 23) & 0xFF;
	uint32_t mantissa = x & 0x7FFFFF;
	if (exponent == 255 && mantissa != 0) {
		return uint16_t(sign | 0x7C00 | 0x3FF);
	}
	if (exponent >= 143) {
		return uint16_t(sign | 0x7C00);
	}
	if (exponent <= 112) {
		return 0;
	}
	return uint16_t(sign | ((exponent - 112) << 10) | (mantissa >> 13));
}

} // namespace image_filters
