#include "modules/zvscript/zvscript_functions.h"

#include "core/array.h"
#include "core/math/math_2d.h"
#include "core/math/math_funcs.h"
#include "core/object.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

typedef ZVScriptFunctions F;
typedef Variant::CallError CE;

Variant I(int64_t p_value) { return Variant(p_value); }
Variant R(double p_value) { return Variant(p_value); }
Variant T(const char *p_text) { return Variant(S(p_text)); }

// Runs a built-in with a call error pre-filled with markers, so a test can
// see which fields the call wrote.
struct Call {
	Variant result = T("untouched");
	CE error;

	Call(F::Function p_func, const std::vector<Variant> &p_args) {
		error.argument = -7;
		error.expected = Variant::COLOR;
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		F::call(p_func, ptrs.data(), int(ptrs.size()), result, error);
	}
};

bool same_bits(double p_a, double p_b) {
	return std::memcmp(&p_a, &p_b, sizeof(double)) == 0;
}

// A successful call: the result's type and value, floats compared bit for
// bit (so -0.0 and the 32-bit rounding show).
struct ValueCase {
	F::Function func;
	std::vector<Variant> args;
	Variant expected;
};

// A failing call: the error kind with its argument field and, for an
// invalid argument, the expected type; the result must be nil.
struct ErrorCase {
	F::Function func;
	std::vector<Variant> args;
	CE::Error kind;
	int argument;
	Variant::Type expected;
};

const double f32_0_2 = double(0.2f);

} // namespace

TEST(ZVScriptFunctionsMath, ValuesAndTheirTypes) {
	const ValueCase cases[] = {
		{ F::MATH_SIN, { I(0) }, R(0.0) },
		{ F::MATH_COS, { R(0.0) }, R(1.0) },
		{ F::MATH_ATAN2, { I(0), I(-1) }, R(Math_PI) },
		{ F::MATH_SQRT, { I(9) }, R(3.0) },
		{ F::MATH_FLOOR, { R(-1.5) }, R(-2.0) },
		{ F::MATH_CEIL, { R(1.2) }, R(2.0) },
		{ F::MATH_ROUND, { R(2.5) }, R(3.0) },
		{ F::MATH_ROUND, { R(-2.5) }, R(-3.0) },
		{ F::MATH_ROUND, { R(-0.4) }, R(-0.0) },
		{ F::MATH_FMOD, { I(-1), I(3) }, R(-1.0) },
		{ F::MATH_FPOSMOD, { I(-1), I(3) }, R(2.0) },
		{ F::MATH_FPOSMOD, { I(-3), I(3) }, R(3.0) },
		{ F::MATH_FPOSMOD, { I(4), I(3) }, R(1.0) },
		{ F::MATH_ABS, { I(-5) }, I(5) },
		{ F::MATH_ABS, { I(INT64_MIN) }, I(INT64_MIN) },
		{ F::MATH_ABS, { R(-2.5) }, R(2.5) },
		{ F::MATH_SIGN, { I(0) }, I(0) },
		{ F::MATH_SIGN, { I(-9) }, I(-1) },
		{ F::MATH_SIGN, { R(-0.0) }, R(0.0) },
		{ F::MATH_SIGN, { R(1e-50) }, R(0.0) },
		{ F::MATH_SIGN, { R(-3.0) }, R(-1.0) },
		{ F::MATH_POW, { I(2), I(10) }, R(1024.0) },
		{ F::MATH_ISNAN, { R(NAN) }, Variant(true) },
		{ F::MATH_ISNAN, { R(INFINITY) }, Variant(false) },
		{ F::MATH_ISINF, { R(-INFINITY) }, Variant(true) },
		{ F::MATH_ISINF, { R(NAN) }, Variant(false) },
		{ F::MATH_ISINF, { I(1) }, Variant(false) },
		{ F::MATH_EASE, { R(0.5), I(0) }, R(0.0) },
		{ F::MATH_EASE, { I(2), I(2) }, R(1.0) },
		{ F::MATH_EASE, { I(-1), I(2) }, R(0.0) },
		{ F::MATH_EASE, { R(0.25), I(-2) }, R(0.125) },
		{ F::MATH_DECIMALS, { R(0.001) }, I(3) },
		{ F::MATH_DECIMALS, { R(0.0005) }, I(4) },
		{ F::MATH_DECIMALS, { R(1e-12) }, I(9) },
		{ F::MATH_STEPIFY, { I(7), I(0) }, R(7.0) },
		{ F::MATH_STEPIFY, { R(7.3), R(0.5) }, R(7.5) },
		{ F::MATH_STEPIFY, { R(-7.25), R(0.5) }, R(-7.0) },
		{ F::MATH_LERP, { I(0), I(10), R(0.25) }, R(2.5) },
		{ F::MATH_INVERSE_LERP, { I(0), I(10), I(5) }, R(0.5) },
		{ F::MATH_RANGE_LERP, { I(5), I(0), I(10), I(100), I(200) }, R(150.0) },
		{ F::MATH_DECTIME, { I(5), I(1), I(2) }, R(3.0) },
		{ F::MATH_DECTIME, { I(1), I(1), I(2) }, R(0.0) },
		{ F::MATH_DECTIME, { I(-5), I(1), I(2) }, R(-3.0) },
		{ F::MATH_DEG2RAD, { I(180) }, R(180 * 0.017453292519943295) },
		{ F::MATH_DB2LINEAR, { I(0) }, R(1.0) },
		{ F::MATH_LINEAR2DB, { I(1) }, R(0.0) },
		{ F::MATH_POLAR2CARTESIAN, { I(1), I(0) }, Variant(Vector2(1, 0)) },
		{ F::MATH_CARTESIAN2POLAR, { I(0), I(2) }, Variant(Vector2(2, float(Math_PI / 2))) },
		{ F::MATH_WRAP, { I(-1), I(0), I(10) }, I(9) },
		{ F::MATH_WRAP, { I(10), I(0), I(10) }, I(0) },
		{ F::MATH_WRAP, { R(3.9), I(0), I(10) }, I(3) },
		{ F::MATH_WRAP, { T("12"), I(0), I(10) }, I(2) },
		// An empty range gives the minimum; extreme ends don't overflow.
		{ F::MATH_WRAP, { I(5), I(4), I(4) }, I(4) },
		{ F::MATH_WRAP, { I(INT32_MIN), I(INT32_MAX), I(INT32_MIN) }, I(INT32_MAX) },
		{ F::MATH_WRAP, { I(INT32_MAX), I(INT32_MIN), I(INT32_MAX) }, I(INT32_MIN) },
		{ F::MATH_WRAPF, { R(-0.5), I(0), I(1) }, R(0.5) },
		{ F::LOGIC_MAX, { I(2), I(3) }, I(3) },
		{ F::LOGIC_MAX, { I(2), R(3.0) }, R(3.0) },
		{ F::LOGIC_MAX, { R(0.1), R(0.2) }, R(f32_0_2) },
		{ F::LOGIC_MIN, { I(2), I(3) }, I(2) },
		{ F::LOGIC_MIN, { R(0.2), I(1) }, R(f32_0_2) },
		{ F::LOGIC_CLAMP, { I(5), I(0), I(3) }, I(3) },
		{ F::LOGIC_CLAMP, { I(-1), I(0), I(3) }, I(0) },
		{ F::LOGIC_CLAMP, { I(1), I(0), R(3.0) }, R(1.0) },
		{ F::LOGIC_CLAMP, { I(5), I(4), I(2) }, I(2) },
		{ F::LOGIC_NEAREST_PO2, { I(0) }, I(0) },
		{ F::LOGIC_NEAREST_PO2, { I(1) }, I(1) },
		{ F::LOGIC_NEAREST_PO2, { I(5) }, I(8) },
		{ F::LOGIC_NEAREST_PO2, { I(1000) }, I(1024) },
		{ F::LOGIC_NEAREST_PO2, { R(1000.9) }, I(1024) },
		{ F::LOGIC_NEAREST_PO2, { I((int64_t(1) << 31) + 1) }, I(0) },
		{ F::LOGIC_NEAREST_PO2, { I(-1) }, I(0) },
	};
	for (const ValueCase &c : cases) {
		SCOPED_TRACE(std::string(F::get_func_name(c.func)) + " #" + std::to_string(&c - cases));
		Call call(c.func, c.args);
		EXPECT_EQ(call.error.error, CE::CALL_OK);
		EXPECT_EQ(call.error.argument, -7);
		ASSERT_EQ(call.result.get_type(), c.expected.get_type());
		if (c.expected.get_type() == Variant::REAL) {
			EXPECT_TRUE(same_bits(call.result, c.expected)) << double(call.result) << " vs " << double(c.expected);
		} else {
			EXPECT_EQ(call.result, c.expected) << str(call.result);
		}
	}
}

TEST(ZVScriptFunctionsMath, ChecksFailWithNil) {
	const ErrorCase cases[] = {
		{ F::MATH_SIN, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::COLOR },
		{ F::MATH_SIN, { I(1), I(2) }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 1, Variant::COLOR },
		{ F::MATH_SIN, { T("x") }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ F::MATH_ATAN2, { T("a"), T("b") }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ F::MATH_ATAN2, { I(1), T("b") }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::REAL },
		{ F::MATH_RANGE_LERP, { I(1), I(2), I(3), I(4) }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 5, Variant::COLOR },
		{ F::MATH_RANGE_LERP, { I(1), I(2), I(3), I(4), T("e") }, CE::CALL_ERROR_INVALID_ARGUMENT, 4, Variant::REAL },
		{ F::MATH_ABS, { T("x") }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ F::MATH_SIGN, { Variant() }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ F::MATH_SIGN, { I(1), I(1) }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 1, Variant::COLOR },
		{ F::MATH_ISNAN, { Variant(true) }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ F::LOGIC_MAX, { T("s"), I(1) }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ F::LOGIC_MAX, { I(1), T("s") }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::REAL },
		{ F::LOGIC_CLAMP, { I(1), I(2) }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 3, Variant::COLOR },
		{ F::LOGIC_CLAMP, { I(1), R(2.0), T("s") }, CE::CALL_ERROR_INVALID_ARGUMENT, 2, Variant::REAL },
		{ F::MATH_WRAP, { I(1), I(2) }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 3, Variant::COLOR },
		{ F::MATH_WRAPF, { I(1), I(2), I(3), I(4) }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 3, Variant::COLOR },
		{ F::MATH_SEED, { T("1") }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ F::MATH_RANDSEED, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::COLOR },
		{ F::MATH_RANDOM, { I(1) }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant::COLOR },
	};
	for (const ErrorCase &c : cases) {
		SCOPED_TRACE(std::string(F::get_func_name(c.func)) + " #" + std::to_string(&c - cases));
		Call call(c.func, c.args);
		EXPECT_EQ(call.error.error, c.kind);
		EXPECT_EQ(call.error.argument, c.argument);
		EXPECT_EQ(call.error.expected, c.expected);
		EXPECT_EQ(call.result.get_type(), Variant::NIL);
	}
}

TEST(ZVScriptFunctionsMath, IdsOutsideTheTable) {
	ErrorCapture capture;
	Call at_max(F::FUNC_MAX, { I(1) });
	EXPECT_EQ(at_max.error.error, CE::CALL_OK);
	EXPECT_EQ(at_max.result, T("untouched"));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[0].function, "call");
	EXPECT_EQ(capture.errors[0].file, "modules/zvscript/zvscript_functions.cpp");

	capture.clear();
	for (int id : { 78, 200, -1, INT32_MAX }) {
		Call beyond(F::Function(id), { I(1) });
		EXPECT_EQ(beyond.error.error, CE::CALL_OK);
		EXPECT_EQ(beyond.result, T("untouched"));
	}
	EXPECT_TRUE(capture.empty());
}

TEST(ZVScriptFunctionsMath, TableNamesFlagsAndInfo) {
	EXPECT_STREQ(F::get_func_name(F::Function(76)), "len");
	{
		ErrorCapture capture;
		EXPECT_STREQ(F::get_func_name(F::Function(77)), "");
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Index p_func=77 out of size (FUNC_MAX=77)");
	}
	for (F::Function f : { F::TYPE_CONVERT, F::TEXT_STR, F::LEN, F::MATH_SIN, F::LOGIC_NEAREST_PO2 }) {
		EXPECT_TRUE(F::is_deterministic(f)) << F::get_func_name(f);
	}
	for (F::Function f : { F::GEN_RANGE, F::HASH, F::COLORN, F::MATH_RAND, F::FUNC_MAX, F::Function(200) }) {
		EXPECT_FALSE(F::is_deterministic(f)) << int(f);
	}
	for (int i = 0; i < F::FUNC_MAX; i++) {
		MethodInfo info = F::get_info(F::Function(i));
		EXPECT_TRUE(info.name.empty());
		EXPECT_TRUE(info.arguments.empty());
	}
}

// The generator is shared with the engine: each test sets its own state.
TEST(ZVScriptFunctionsMath, RandomNumbersFollowTheSharedGenerator) {
	Math::seed(0xA7323897838D73DBULL);
	EXPECT_EQ(Call(F::MATH_RAND, {}).result, I(582360676));
	EXPECT_EQ(Call(F::MATH_RAND, { I(1), T("x"), R(2.0) }).result, I(1740589683));

	Call seeded(F::MATH_SEED, { I(42) });
	EXPECT_EQ(seeded.result.get_type(), Variant::NIL);
	EXPECT_EQ(Call(F::MATH_RAND, {}).result, I(0));
	EXPECT_EQ(Call(F::MATH_RAND, {}).result, I(1971522493));

	// rand_seed steps a private copy: the shared sequence goes on unchanged.
	Math::seed(42);
	Call first(F::MATH_RANDSEED, { I(42) });
	ASSERT_EQ(first.result.get_type(), Variant::ARRAY);
	Array pair = first.result;
	ASSERT_EQ(pair.size(), 2);
	EXPECT_EQ(pair[0], I(0));
	EXPECT_EQ(pair[1], I(-7964744663189004623LL));
	Call second(F::MATH_RANDSEED, { pair[1] });
	Array next = second.result;
	EXPECT_EQ(next[0], I(int32_t(1971522493)));
	EXPECT_EQ(Call(F::MATH_RAND, {}).result, I(0));

	// A draw of 2^31 or more comes out negative from rand_seed.
	Math::seed(0);
	int64_t draw = Call(F::MATH_RAND, {}).result;
	Array zero = Call(F::MATH_RANDSEED, { I(0) }).result;
	EXPECT_EQ(int64_t(zero[0]), int64_t(int32_t(uint32_t(draw))));

	// A float seed converts through the Variant rule, even when negative.
	Call negative(F::MATH_SEED, { R(-1.5) });
	EXPECT_EQ(negative.error.error, CE::CALL_OK);

	Math::seed(7);
	double f = Call(F::MATH_RANDF, {}).result;
	Math::seed(7);
	EXPECT_EQ(f, 2.3283064370807974e-10 * Math::rand());
	Math::seed(7);
	double r = Call(F::MATH_RANDOM, { I(10), I(20) }).result;
	Math::seed(7);
	EXPECT_EQ(r, 10 + 10 * 2.3283064370807974e-10 * Math::rand());
}
