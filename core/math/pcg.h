#ifndef PCG_H
#define PCG_H

#include <cstdint>

// One generator of the PCG32 family (XSH-RR output on a 64-bit LCG state).
// Only the step is ours to provide; seeding is done by the callers, which set
// the two words directly.
struct pcg32_random_t {
	uint64_t state;
	uint64_t inc; // Stream increment; the step forces it odd.
};

// Multiplier of the underlying 64-bit LCG.
#define PCG_DEFAULT_MULTIPLIER_64 6364136223846793005ULL
// The default stream increment, also used by Math for temporary generators.
#define PCG_DEFAULT_INCREMENT_64 1442695040888963407ULL

// Advances the generator one step and returns the 32-bit output of the old state.
uint32_t pcg32_random_r(pcg32_random_t *p_rng);

// The same step on a generator that several threads may advance at once: the
// state word is replaced by compare-and-swap, so each caller gets a distinct
// output and a single thread sees exactly the plain sequence.
uint32_t pcg32_random_r_atomic(pcg32_random_t *p_rng);

#endif // PCG_H
