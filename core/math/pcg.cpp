#include "core/math/pcg.h"

static inline uint32_t _pcg32_output(uint64_t p_old) {
	uint32_t xorshifted = (uint32_t)(((p_old >> 18u) ^ p_old) >> 27u);
	uint32_t rot = (uint32_t)(p_old >> 59u);
	return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

static inline uint64_t _pcg32_advance(uint64_t p_old, uint64_t p_inc) {
	return p_old * PCG_DEFAULT_MULTIPLIER_64 + (p_inc | 1u);
}

uint32_t pcg32_random_r(pcg32_random_t *p_rng) {
	uint64_t old = p_rng->state;
	p_rng->state = _pcg32_advance(old, p_rng->inc);
	return _pcg32_output(old);
}

uint32_t pcg32_random_r_atomic(pcg32_random_t *p_rng) {
	uint64_t inc = __atomic_load_n(&p_rng->inc, __ATOMIC_RELAXED);
	uint64_t old = __atomic_load_n(&p_rng->state, __ATOMIC_RELAXED);
	// On failure the builtin reloads 'old' with the current state.
	while (!__atomic_compare_exchange_n(&p_rng->state, &old, _pcg32_advance(old, inc), true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
	}
	return _pcg32_output(old);
}
