#include "core/math/math_funcs.h"

#include "core/os/os.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

// Copied during static initialisation, before any test can draw from the
// global generator: its constant initial value is already in place then.
static const pcg32_random_t initial_pcg = Math::default_pcg;

// Puts the global generator back where a test found it.
class GlobalPcgGuard {
	pcg32_random_t saved = Math::default_pcg;

public:
	~GlobalPcgGuard() { Math::default_pcg = saved; }
};

TEST(Pcg32, StepMatchesPublishedDemoSequence) {
	// The reference demo seeds state 42 on stream 54 by hand, then prints six
	// outputs; the seeding is spelled out here because we only own the step.
	pcg32_random_t rng = { 0, (54ULL << 1) | 1 };
	pcg32_random_r(&rng);
	rng.state += 42;
	pcg32_random_r(&rng);
	const uint32_t expected[] = { 0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e };
	for (uint32_t e : expected) {
		EXPECT_EQ(pcg32_random_r(&rng), e);
	}
}

TEST(Pcg32, EvenIncrementIsForcedOdd) {
	pcg32_random_t odd = { 99, 7 };
	pcg32_random_t even = { 99, 6 };
	EXPECT_EQ(pcg32_random_r(&odd), pcg32_random_r(&even));
	EXPECT_EQ(odd.state, even.state);
}

TEST(MathRandom, UnseededGeneratorStartsFromFixedState) {
	EXPECT_EQ(initial_pcg.state, 0xA7323897838D73DBULL);
	EXPECT_EQ(initial_pcg.inc, 0x14057B7EF767814FULL);

	GlobalPcgGuard guard;
	Math::default_pcg = initial_pcg;
	EXPECT_EQ(Math::rand(), 0x22b61e64u);
	EXPECT_EQ(Math::rand(), 0x67bf4a73u);
	EXPECT_EQ(Math::rand(), 0x4a0496d4u);
}

TEST(MathRandom, SeedSetsStateAndKeepsIncrement) {
	GlobalPcgGuard guard;
	Math::seed(0xDEADBEEFCAFEBABEULL);
	EXPECT_EQ(Math::default_pcg.state, 0xDEADBEEFCAFEBABEULL);
	EXPECT_EQ(Math::default_pcg.inc, PCG_DEFAULT_INCREMENT_64);
	EXPECT_EQ(Math::rand(), 0xb625129au);
	EXPECT_EQ(Math::default_pcg.state, 0x9affb2731d6896b5ULL);
	EXPECT_EQ(Math::rand(), 0x5333cbfeu);
}

TEST(MathRandom, RandomizeMixesClockIntoStateAndKeepsIncrement) {
	GlobalPcgGuard guard;
	const uint64_t old_state = 0x0123456789ABCDEFULL;
	Math::seed(old_state);
	uint64_t first_tick = OS::get_singleton()->get_ticks_usec();
	Math::randomize();
	uint64_t last_tick = OS::get_singleton()->get_ticks_usec();

	EXPECT_EQ(Math::default_pcg.inc, PCG_DEFAULT_INCREMENT_64);
	bool matched = false;
	for (uint64_t t = first_tick; t <= last_tick && !matched; t++) {
		matched = Math::default_pcg.state == t * old_state + PCG_DEFAULT_INCREMENT_64;
	}
	EXPECT_TRUE(matched) << "state is not ticks * old state + increment for any tick in range";
}

TEST(MathRandom, RandFromSeedWalksCallerSeedOnly) {
	GlobalPcgGuard guard;
	Math::seed(1);
	pcg32_random_t before = Math::default_pcg;

	uint64_t seed = 0xDEADBEEFCAFEBABEULL;
	EXPECT_EQ(Math::rand_from_seed(&seed), 0xb625129au);
	EXPECT_EQ(seed, 0xDEADBEEFCAFEBABEULL * 6364136223846793005ULL + 1442695040888963407ULL);
	EXPECT_EQ(Math::rand_from_seed(&seed), 0x5333cbfeu);
	EXPECT_EQ(seed, 0xf88621c078e6ca20ULL);

	EXPECT_EQ(Math::default_pcg.state, before.state);
	EXPECT_EQ(Math::default_pcg.inc, before.inc);
}

TEST(MathRandom, RandomMapsOutputOntoRange) {
	GlobalPcgGuard guard;
	Math::seed(0xDEADBEEFCAFEBABEULL);
	// The double form divides by 2^32 - 1, the float form by 2^32.
	EXPECT_DOUBLE_EQ(Math::random(0.0, 1.0), 0xb625129au * 2.3283064370807974e-10);
	EXPECT_FLOAT_EQ(Math::random(2.0f, 4.0f), 2.0f + 2.0f * std::ldexp(1.0f, -32) * (float)0x5333cbfeu);
}

TEST(MathRandom, ConcurrentDrawsTakeEachStepOnce) {
	GlobalPcgGuard guard;
	const int threads = 4;
	const int per_thread = 2000;

	// The same number of single-threaded steps gives the reference end state.
	Math::seed(7);
	for (int i = 0; i < threads * per_thread; i++) {
		Math::rand();
	}
	uint64_t expected_state = Math::default_pcg.state;

	Math::seed(7);
	std::vector<std::thread> pool;
	for (int t = 0; t < threads; t++) {
		pool.emplace_back([]() {
			for (int i = 0; i < per_thread; i++) {
				Math::rand();
			}
		});
	}
	for (std::thread &th : pool) {
		th.join();
	}
	EXPECT_EQ(Math::default_pcg.state, expected_state);
}

TEST(MathFuncs, StepDecimalsCountsPlaces) {
	struct Case {
		double step;
		int expected;
	};
	const Case cases[] = {
		{ 1, 0 }, { 5, 0 }, { 0.9999, 0 }, { 0.9998, 1 }, { 0.5, 1 }, { 0.25, 1 }, { -0.25, 1 },
		{ 0.05, 2 }, { 0.01, 2 }, { 0.001, 3 }, { 1e-8, 8 }, { 1e-9, 9 }, { 0, 9 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.step);
		EXPECT_EQ(Math::step_decimals(c.step), c.expected);
	}
}

TEST(MathFuncs, StepifyRoundsHalvesUp) {
	struct Case {
		double value, step, expected;
	};
	const Case cases[] = {
		{ 7, 5, 5 }, { 7.5, 5, 10 }, { -2.5, 5, 0 }, { -7.5, 5, -5 }, { 3.3, 0, 3.3 }, { 0.26, 0.25, 0.25 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_DOUBLE_EQ(Math::stepify(c.value, c.step), c.expected);
	}
}

TEST(MathFuncs, DectimeShrinksMagnitudeKeepingSign) {
	EXPECT_EQ(Math::dectime(-5, 2, 1), -3);
	EXPECT_EQ(Math::dectime(5, 2, 1), 3);
	EXPECT_EQ(Math::dectime(1, 2, 1), 0);
	double neg_zero = Math::dectime(-1, 2, 1);
	EXPECT_EQ(neg_zero, 0);
	EXPECT_TRUE(std::signbit(neg_zero));
}

TEST(MathFuncs, EaseFollowsCurveFamilies) {
	struct Case {
		double x, curve, expected;
	};
	const Case cases[] = {
		{ 0.25, 0, 0 }, { 1, 0, 0 }, // flat
		{ -3, 2, 0 }, { 3, 2, 1 }, // clamped input
		{ 0.5, 1, 0.5 }, { 0.5, 2, 0.25 }, // ease in
		{ 0.5, 0.5, 0.75 }, // ease out
		{ 0.25, -2, 0.125 }, { 0.75, -2, 0.875 }, { 0.5, -2, 0.5 }, // in-out
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << " " << c.curve);
		EXPECT_DOUBLE_EQ(Math::ease(c.x, c.curve), c.expected);
	}
}

TEST(MathFuncs, LargerPrimeWalksTable) {
	struct Case {
		uint32_t value, expected;
	};
	const Case cases[] = {
		{ 0, 5 }, { 4, 5 }, { 5, 13 }, { 12, 13 }, { 13, 23 }, { 1000, 1543 }, { 1610612740, 1610612741 },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(Math::larger_prime(c.value), c.expected);
	}
	EXPECT_TRUE(capture.errors.empty());
}

TEST(MathFuncs, LargerPrimePastTableReportsAndReturnsZero) {
	ErrorCapture capture;
	EXPECT_EQ(Math::larger_prime(1610612741), 0u);
	EXPECT_EQ(Math::larger_prime(0xFFFFFFFF), 0u);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' primes[idx] == 0 ' is true. returned: 0");
	EXPECT_EQ(capture.errors[0].function, "larger_prime");
}

TEST(MathFuncs, WrapiWrapsIntoHalfOpenRange) {
	struct Case {
		int value, min, max, expected;
	};
	const Case cases[] = {
		{ -1, 0, 3, 2 }, { 5, 0, 3, 2 }, { 3, 0, 3, 0 }, { -3, 0, 3, 0 }, { 2, 0, 3, 2 },
		{ 12, 10, 13, 12 }, { 9, 10, 13, 12 },
		// An empty range gives min instead of dividing by zero.
		{ 7, 4, 4, 4 },
		// Extreme arguments do not overflow.
		{ INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN }, { INT32_MIN, 0, 10, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.value << " in [" << c.min << ", " << c.max << ")");
		EXPECT_EQ(Math::wrapi(c.value, c.min, c.max), c.expected);
	}
}

TEST(MathFuncs, WrapfWrapsReals) {
	EXPECT_FLOAT_EQ(Math::wrapf(-0.5f, 0.0f, 1.0f), 0.5f);
	EXPECT_FLOAT_EQ(Math::wrapf(1.0f, 0.0f, 1.0f), 0.0f);
	EXPECT_FLOAT_EQ(Math::wrapf(7.0f, 2.0f, 5.0f), 4.0f);
	EXPECT_TRUE(std::isnan(Math::wrapf(1.0f, 2.0f, 2.0f)));
}

TEST(MathFuncs, RoundingHelpersGoAwayFromZero) {
	struct Case {
		float value;
		int expected;
	};
	const Case cases[] = { { 0.5f, 1 }, { -0.5f, -1 }, { 2.5f, 3 }, { -2.5f, -3 }, { 2.4f, 2 }, { -2.4f, -2 }, { 0.0f, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(Math::fast_ftoi(c.value), c.expected);
		EXPECT_EQ(Math::round(c.value), (float)c.expected);
		EXPECT_EQ(Math::round((double)c.value), (double)c.expected);
	}
}

TEST(MathFuncs, FposmodStaysPositive) {
	EXPECT_DOUBLE_EQ(Math::fposmod(-1.0, 3.0), 2.0);
	EXPECT_DOUBLE_EQ(Math::fposmod(4.0, 3.0), 1.0);
	// An exact negative multiple gives the divisor itself.
	EXPECT_DOUBLE_EQ(Math::fposmod(-3.0, 3.0), 3.0);
	EXPECT_FLOAT_EQ(Math::fposmod(-0.25f, 1.0f), 0.75f);
	EXPECT_DOUBLE_EQ(Math::fmod(-4.0, 3.0), -1.0);
}

TEST(MathFuncs, IsEqualApproxUsesTolerance) {
	EXPECT_TRUE(Math::is_equal_approx(1.0, 1.000009));
	EXPECT_FALSE(Math::is_equal_approx(1.0, 1.00002));
	EXPECT_TRUE(Math::is_equal_approx(1.0f, 1.000005f));
	EXPECT_FALSE(Math::is_equal_approx(1.0f, 1.00002f));
}

TEST(MathFuncs, OverloadsComputeAtArgumentPrecision) {
	// sqrt(2) rounded once to float, not via double.
	EXPECT_EQ(Math::sqrt(2.0f), std::sqrt(2.0f));
	EXPECT_EQ(Math::sqrt(2.0), std::sqrt(2.0));
	EXPECT_EQ(MATH_TOLERANCE_SQUARED, 1.0000000000000002e-10);
	EXPECT_EQ((real_t)MATH_TOLERANCE, 9.99999974738e-06f);
}
