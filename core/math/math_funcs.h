#ifndef MATH_FUNCS_H
#define MATH_FUNCS_H

#include "core/math/math_defs.h"
#include "core/math/pcg.h"
#include "core/typedefs.h"

#include <cmath>
#include <cstdint>

// Scalar arithmetic and the process-wide random generator. The overloads on
// double compute in double, those on float in single precision: callers pick
// the precision by the type they pass.
class Math {
public:
	// Largest value of rand(); the double random mappings divide by it.
	static const uint32_t RANDOM_MAX = 4294967295u;

	// The one process-wide generator. Starts from the same state on every run.
	static pcg32_random_t default_pcg;

	Math() = delete;

	// --- Standard functions at the argument's precision ---

	static inline double sin(double p_x) { return std::sin(p_x); }
	static inline float sin(float p_x) { return std::sin(p_x); }
	static inline double cos(double p_x) { return std::cos(p_x); }
	static inline float cos(float p_x) { return std::cos(p_x); }
	static inline double tan(double p_x) { return std::tan(p_x); }
	static inline float tan(float p_x) { return std::tan(p_x); }
	static inline double sinh(double p_x) { return std::sinh(p_x); }
	static inline float sinh(float p_x) { return std::sinh(p_x); }
	static inline double cosh(double p_x) { return std::cosh(p_x); }
	static inline float cosh(float p_x) { return std::cosh(p_x); }
	static inline double tanh(double p_x) { return std::tanh(p_x); }
	static inline float tanh(float p_x) { return std::tanh(p_x); }
	static inline double asin(double p_x) { return std::asin(p_x); }
	static inline float asin(float p_x) { return std::asin(p_x); }
	static inline double acos(double p_x) { return std::acos(p_x); }
	static inline float acos(float p_x) { return std::acos(p_x); }
	static inline double atan(double p_x) { return std::atan(p_x); }
	static inline float atan(float p_x) { return std::atan(p_x); }
	static inline double atan2(double p_y, double p_x) { return std::atan2(p_y, p_x); }
	static inline float atan2(float p_y, float p_x) { return std::atan2(p_y, p_x); }
	static inline double sqrt(double p_x) { return std::sqrt(p_x); }
	static inline float sqrt(float p_x) { return std::sqrt(p_x); }
	static inline double pow(double p_x, double p_y) { return std::pow(p_x, p_y); }
	static inline float pow(float p_x, float p_y) { return std::pow(p_x, p_y); }
	static inline double log(double p_x) { return std::log(p_x); }
	static inline float log(float p_x) { return std::log(p_x); }
	static inline double exp(double p_x) { return std::exp(p_x); }
	static inline float exp(float p_x) { return std::exp(p_x); }
	static inline double floor(double p_x) { return std::floor(p_x); }
	static inline float floor(float p_x) { return std::floor(p_x); }
	static inline double ceil(double p_x) { return std::ceil(p_x); }
	static inline float ceil(float p_x) { return std::ceil(p_x); }

	static inline double abs(double p_x) { return std::fabs(p_x); }
	static inline float abs(float p_x) { return std::fabs(p_x); }
	static inline int32_t abs(int32_t p_x) { return p_x < 0 ? -p_x : p_x; }
	static inline int64_t abs(int64_t p_x) { return p_x < 0 ? -p_x : p_x; }

	static inline bool is_nan(double p_x) { return std::isnan(p_x); }
	static inline bool is_nan(float p_x) { return std::isnan(p_x); }
	static inline bool is_inf(double p_x) { return std::isinf(p_x); }
	static inline bool is_inf(float p_x) { return std::isinf(p_x); }

	// Remainder of p_x / p_y with the sign of p_x.
	static inline double fmod(double p_x, double p_y) { return std::fmod(p_x, p_y); }
	static inline float fmod(float p_x, float p_y) { return std::fmod(p_x, p_y); }

	// Remainder that is never negative for a positive p_y; an exact negative
	// multiple of p_y gives p_y itself (callers rely on that).
	static inline double fposmod(double p_x, double p_y) {
		return p_x >= 0 ? std::fmod(p_x, p_y) : p_y - std::fmod(-p_x, p_y);
	}
	static inline float fposmod(float p_x, float p_y) {
		return p_x >= 0 ? std::fmod(p_x, p_y) : p_y - std::fmod(-p_x, p_y);
	}

	// Nearest integer as a floating value, halves away from zero.
	static inline double round(double p_x) { return p_x >= 0 ? std::floor(p_x + 0.5) : -std::floor(0.5 - p_x); }
	static inline float round(float p_x) { return p_x >= 0 ? std::floor(p_x + 0.5f) : -std::floor(0.5f - p_x); }

	// Real to int, halves away from zero.
	static inline int fast_ftoi(float p_x) { return p_x > 0 ? (int)(p_x + 0.5f) : (int)(p_x - 0.5f); }

	// |a - b| < MATH_TOLERANCE, the difference taken at the arguments' precision.
	static inline bool is_equal_approx(double p_a, double p_b) { return std::fabs(p_a - p_b) < MATH_TOLERANCE; }
	static inline bool is_equal_approx(float p_a, float p_b) { return std::fabs(p_a - p_b) < MATH_TOLERANCE; }

	static inline double deg2rad(double p_y) { return p_y * Math_PI / 180.0; }
	static inline float deg2rad(float p_y) { return p_y * (float)(Math_PI / 180.0); }
	static inline double rad2deg(double p_y) { return p_y * 180.0 / Math_PI; }
	static inline float rad2deg(float p_y) { return p_y * (float)(180.0 / Math_PI); }

	static inline double lerp(double p_from, double p_to, double p_weight) { return p_from + (p_to - p_from) * p_weight; }
	static inline float lerp(float p_from, float p_to, float p_weight) { return p_from + (p_to - p_from) * p_weight; }

	// --- Random numbers ---

	// Replaces the state word of the global generator; the increment stays.
	static void seed(uint64_t p_seed);
	// Reseeds the global generator from the OS microsecond clock mixed with
	// its current state.
	static void randomize();
	// One step of the global generator.
	static uint32_t rand();
	// One step of a temporary generator started at *p_seed; the advanced state
	// is written back, so repeated calls walk a reproducible sequence. The
	// global generator is not touched.
	static uint32_t rand_from_seed(uint64_t *p_seed);
	// Uniform in [from, to]; both ends reachable.
	static double random(double p_from, double p_to);
	// Uniform in [from, to), scaled by 2^-32.
	static float random(float p_from, float p_to);

	// --- Stepping, easing, primes and wrapping ---

	// Decimal places a step value needs, 0..9.
	static int step_decimals(double p_step);
	// |value| reduced by amount * step, not below 0, keeping value's sign.
	static double dectime(double p_value, double p_amount, double p_step);
	// Easing curve over x in [0, 1]: ease out below 1, in from 1, in-out below 0.
	static double ease(double p_x, double p_curve);
	// Nearest multiple of step, halves upward; a zero step returns the value.
	static double stepify(double p_value, double p_step);
	// First prime of the hash-size table strictly above the value; 0 past its end.
	static uint32_t larger_prime(uint32_t p_val);
	// Value wrapped into [min, max); an empty range gives min.
	static int wrapi(int p_value, int p_min, int p_max);
	// Value wrapped into [min, max) in reals; an empty range gives NaN.
	static real_t wrapf(real_t p_value, real_t p_min, real_t p_max);
};

#endif // MATH_FUNCS_H
