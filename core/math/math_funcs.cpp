#include "core/math/math_funcs.h"

#include "core/error_macros.h"
#include "core/os/os.h"

pcg32_random_t Math::default_pcg = { 12047754176567800795ULL, PCG_DEFAULT_INCREMENT_64 };

// Each threshold is 0.9999 * 10^-i rather than 10^-i, so a step that is a
// power of ten a hair below its nominal value still gets its decimals.
static const double _step_decimals_table[] = {
	0.9999,
	0.09999,
	0.009999,
	0.0009999,
	0.00009999,
	0.000009999,
	0.0000009999,
	0.00000009999,
	0.000000009999,
};

// Hash table sizes, each roughly double the previous; 0 ends the table.
static const uint32_t primes[] = {
	5,
	13,
	23,
	47,
	97,
	193,
	389,
	769,
	1543,
	3079,
	6151,
	12289,
	24593,
	49157,
	98317,
	196613,
	393241,
	786433,
	1572869,
	3145739,
	6291469,
	12582917,
	25165843,
	50331653,
	100663319,
	201326611,
	402653189,
	805306457,
	1610612741,
	0,
};

void Math::seed(uint64_t p_seed) {
	__atomic_store_n(&default_pcg.state, p_seed, __ATOMIC_RELAXED);
}

void Math::randomize() {
	OS *os = OS::get_singleton();
	ERR_FAIL_NULL(os);
	uint64_t ticks = os->get_ticks_usec();
	uint64_t old = __atomic_load_n(&default_pcg.state, __ATOMIC_RELAXED);
	// Compare-and-swap so a concurrent rand() is neither lost nor repeated.
	while (!__atomic_compare_exchange_n(&default_pcg.state, &old, ticks * old + PCG_DEFAULT_INCREMENT_64, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
	}
}

uint32_t Math::rand() {
	return pcg32_random_r_atomic(&default_pcg);
}

uint32_t Math::rand_from_seed(uint64_t *p_seed) {
	pcg32_random_t rng = { *p_seed, PCG_DEFAULT_INCREMENT_64 };
	uint32_t r = pcg32_random_r(&rng);
	*p_seed = rng.state;
	return r;
}

double Math::random(double p_from, double p_to) {
	// The double nearest 1 / RANDOM_MAX, so rand() == RANDOM_MAX reaches p_to.
	return p_from + (p_to - p_from) * (1.0 / RANDOM_MAX) * rand();
}

float Math::random(float p_from, float p_to) {
	// 1 / RANDOM_MAX rounds to exactly 2^-32 in single precision.
	return p_from + (p_to - p_from) * (float)(1.0 / RANDOM_MAX) * (float)rand();
}

int Math::step_decimals(double p_step) {
	double abs = Math::abs(p_step);
	for (int i = 0; i < 9; i++) {
		if (abs >= _step_decimals_table[i]) {
			return i;
		}
	}
	return 9;
}

double Math::dectime(double p_value, double p_amount, double p_step) {
	double sgn = p_value < 0 ? -1.0 : 1.0;
	double val = Math::abs(p_value) - p_amount * p_step;
	if (val < 0) {
		val = 0;
	}
	return val * sgn;
}

double Math::ease(double p_x, double p_curve) {
	if (p_x < 0) {
		p_x = 0;
	} else if (p_x > 1.0) {
		p_x = 1.0;
	}
	if (p_curve > 0) {
		if (p_curve < 1.0) {
			return 1.0 - Math::pow(1.0 - p_x, 1.0 / p_curve);
		}
		return Math::pow(p_x, p_curve);
	}
	if (p_curve < 0) {
		double e = -p_curve;
		if (p_x < 0.5) {
			return Math::pow(p_x * 2.0, e) * 0.5;
		}
		return (1.0 - Math::pow(1.0 - (p_x - 0.5) * 2.0, e)) * 0.5 + 0.5;
	}
	return 0;
}

double Math::stepify(double p_value, double p_step) {
	if (p_step == 0) {
		return p_value;
	}
	return Math::floor(p_value / p_step + 0.5) * p_step;
}

uint32_t Math::larger_prime(uint32_t p_val) {
	int idx = 0;
	while (true) {
		ERR_FAIL_COND_V(primes[idx] == 0, 0);
		if (primes[idx] > p_val) {
			return primes[idx];
		}
		idx++;
	}
}

int Math::wrapi(int p_value, int p_min, int p_max) {
	// In 64 bits so that extreme arguments cannot overflow the differences.
	int64_t range = (int64_t)p_max - p_min;
	if (range == 0) {
		return p_min;
	}
	int64_t r = ((int64_t)p_value - p_min) % range;
	return (int)(r >= 0 ? p_min + r : p_max + r);
}

real_t Math::wrapf(real_t p_value, real_t p_min, real_t p_max) {
	real_t range = p_max - p_min;
	return p_value - range * Math::floor((p_value - p_min) / range);
}
