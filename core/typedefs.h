#ifndef TYPEDEFS_H
#define TYPEDEFS_H

// Small helpers shared by the whole engine. Kept free of heavy includes:
// nearly every file pulls this in.

#include <cstddef>
#include <cstdint>

#include "core/error_list.h"

#ifndef _ALWAYS_INLINE_
#define _ALWAYS_INLINE_ __attribute__((always_inline)) inline
#endif

#ifndef _FORCE_INLINE_
#ifdef NDEBUG
#define _FORCE_INLINE_ _ALWAYS_INLINE_
#else
// Debug builds keep real calls so the debugger can step into them.
#define _FORCE_INLINE_ inline
#endif
#endif

#ifndef likely
#define likely(m_x) __builtin_expect(!!(m_x), 1)
#define unlikely(m_x) __builtin_expect(!!(m_x), 0)
#endif

// Stringify after macro expansion, so NULL reads "__null" in check texts.
#ifndef _STR
#define _STR(m_x) #m_x
#define _MKSTR(m_x) _STR(m_x)
#endif

#define _PRINTF_FORMAT_ATTRIBUTE_2_0 __attribute__((format(printf, 2, 0)))
#define _PRINTF_FORMAT_ATTRIBUTE_2_3 __attribute__((format(printf, 2, 3)))

#ifndef ABS
#define ABS(m_v) (((m_v) < 0) ? (-(m_v)) : (m_v))
#endif

#ifndef SGN
#define SGN(m_v) (((m_v) < 0) ? (-1.0) : (+1.0))
#endif

#ifndef MIN
#define MIN(m_a, m_b) (((m_a) < (m_b)) ? (m_a) : (m_b))
#endif

#ifndef MAX
#define MAX(m_a, m_b) (((m_a) > (m_b)) ? (m_a) : (m_b))
#endif

#ifndef CLAMP
#define CLAMP(m_a, m_min, m_max) (((m_a) < (m_min)) ? (m_min) : (((m_a) > (m_max)) ? (m_max) : (m_a)))
#endif

// Swaps two values through a temporary copy.
template <class T>
inline void SWAP(T &x, T &y) {
	T aux = x;
	x = y;
	y = aux;
}

// Smallest power of two at or above x; 0 stays 0. Wraps to 0 above 2^31.
static _FORCE_INLINE_ unsigned int next_power_of_2(unsigned int x) {
	if (x == 0) {
		return 0;
	}
	--x;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return ++x;
}

// Largest power of two at or below x (x itself when it is one); 0 stays 0.
static _FORCE_INLINE_ unsigned int previous_power_of_2(unsigned int x) {
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return x - (x >> 1);
}

// The power of two nearest to x, the larger one on a tie.
static _FORCE_INLINE_ unsigned int closest_power_of_2(unsigned int x) {
	unsigned int nx = next_power_of_2(x);
	unsigned int px = previous_power_of_2(x);
	return (nx - x) > (x - px) ? px : nx;
}

// Number of bits needed to hold x (0 for 0).
template <class T>
static _FORCE_INLINE_ int nearest_shift(T p_number) {
	for (int i = (sizeof(T) * 8 - 1); i >= 0; i--) {
		if (p_number & ((T)1 << i)) {
			return i + 1;
		}
	}
	return 0;
}

// Index of the one set bit of a power of two, -1 for anything else.
static inline int get_shift_from_power_of_2(unsigned int p_pixel) {
	for (unsigned int i = 0; i < 32; i++) {
		if (p_pixel == (unsigned int)(1u << i)) {
			return i;
		}
	}
	return -1;
}

// Overflow-checked arithmetic: true when the result did not fit.
template <class T>
static _FORCE_INLINE_ bool _mul_overflow(T p_a, T p_b, T *r_result) {
	return __builtin_mul_overflow(p_a, p_b, r_result);
}

template <class T>
static _FORCE_INLINE_ bool _add_overflow(T p_a, T p_b, T *r_result) {
	return __builtin_add_overflow(p_a, p_b, r_result);
}

static _FORCE_INLINE_ uint16_t BSWAP16(uint16_t x) {
	return __builtin_bswap16(x);
}

static _FORCE_INLINE_ uint32_t BSWAP32(uint32_t x) {
	return __builtin_bswap32(x);
}

static _FORCE_INLINE_ uint64_t BSWAP64(uint64_t x) {
	return __builtin_bswap64(x);
}

// The code unit of text: signed 32-bit on this platform.
typedef wchar_t CharType;

// Instance id of a registered object.
typedef uint64_t ObjectID;

#include "core/error_macros.h"

#endif // TYPEDEFS_H
