#include "core/variant.h"

#include "core/object.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

typedef Variant V;

// Marks a pair the operator must reject.
const Variant unsupported = String("<unsupported>");

struct OpCase {
	Variant::Operator op;
	Variant a, b;
	Variant expected; // or `unsupported`
};

// Runs each case into a sentinel result: a rejected pair must leave it as
// it was, a supported one must give the expected type and value.
void check_cases(const OpCase *p_cases, size_t p_count) {
	for (size_t i = 0; i < p_count; i++) {
		const OpCase &c = p_cases[i];
		SCOPED_TRACE(testing::Message() << "case " << i << ": " << String(Variant::get_operator_name(c.op)).utf8().get_data()
										<< " " << String(c.a).utf8().get_data() << ", " << String(c.b).utf8().get_data());
		const Variant sentinel = String("untouched");
		Variant result = sentinel;
		bool valid = false;
		Variant::evaluate(c.op, c.a, c.b, result, valid);
		if (c.expected.get_type() == Variant::STRING && String(c.expected) == String(unsupported)) {
			EXPECT_FALSE(valid);
			EXPECT_TRUE(result == sentinel);
			continue;
		}
		EXPECT_TRUE(valid);
		EXPECT_EQ(result.get_type(), c.expected.get_type());
		EXPECT_TRUE(result == c.expected) << String(result).utf8().get_data();
	}
}

const int64_t int_min = std::numeric_limits<int64_t>::min();
const int64_t int_max = std::numeric_limits<int64_t>::max();

// An object whose keyed contents are the integers 0 to 9.
class Digits : public Object {
public:
	Variant getvar(const Variant &p_key, bool *r_valid) const override {
		bool has = p_key.get_type() == Variant::INT && int(p_key) >= 0 && int(p_key) < 10;
		if (r_valid) {
			*r_valid = has;
		}
		return has ? p_key : Variant();
	}
};

} // namespace

TEST(VariantOp, ComparisonsFollowThePairRules) {
	Object first, second;
	Object *low = &first < &second ? &first : &second;
	Object *high = low == &first ? &second : &first;
	const OpCase cases[] = {
		{ V::OP_EQUAL, 1, 1.0, true },
		{ V::OP_EQUAL, 1, String("1"), unsupported },
		{ V::OP_EQUAL, Variant(), Variant((Object *)nullptr), true },
		{ V::OP_EQUAL, Variant((Object *)nullptr), Variant(), true },
		{ V::OP_NOT_EQUAL, Variant(), 5, true },
		{ V::OP_EQUAL, array_of({ 1 }), array_of({ 1.0 }), false },
		{ V::OP_EQUAL, Dictionary(), Dictionary(), false },
		// Strings order against a path's text; a path has no order.
		{ V::OP_LESS, String("a"), NodePath("b"), true },
		{ V::OP_GREATER, String("b"), NodePath("a"), true },
		{ V::OP_GREATER_EQUAL, String("a"), NodePath("a"), true },
		{ V::OP_LESS_EQUAL, String("b"), String("a"), false },
		{ V::OP_LESS, NodePath("a"), String("b"), unsupported },
		{ V::OP_LESS, NodePath("a"), NodePath("b"), unsupported },
		// Numbers by value, across int and float.
		{ V::OP_LESS, 1, 1.5, true },
		{ V::OP_LESS_EQUAL, 2.0, 2, true },
		{ V::OP_GREATER, 3, 2, true },
		{ V::OP_GREATER_EQUAL, 2, 3, false },
		{ V::OP_LESS, int_min, int_max, true },
		{ V::OP_LESS, 1, String("2"), unsupported },
		// Bools order, but only strictly.
		{ V::OP_GREATER, true, false, true },
		{ V::OP_LESS, false, true, true },
		{ V::OP_GREATER_EQUAL, true, false, unsupported },
		{ V::OP_LESS, true, 1, unsupported },
		// Vectors lexicographically; the last component uses the operator.
		{ V::OP_LESS, Vector2(1, 5), Vector2(2, 0), true },
		{ V::OP_LESS, Vector2(1, 2), Vector2(1, 2), false },
		{ V::OP_LESS_EQUAL, Vector2(1, 2), Vector2(1, 2), true },
		{ V::OP_LESS_EQUAL, Vector2(1, 3), Vector2(2, 0), true },
		{ V::OP_GREATER, Vector3(2, 0, 0), Vector3(1, 9, 9), true },
		{ V::OP_GREATER_EQUAL, Vector3(1, 2, 3), Vector3(1, 2, 3), true },
		{ V::OP_LESS, Vector3(1, 2, 3), Vector3(1, 2, 4), true },
		{ V::OP_LESS, Vector2(), Vector3(), unsupported },
		// Objects by address; Nil has no order.
		{ V::OP_LESS, Variant(low), Variant(high), true },
		{ V::OP_GREATER_EQUAL, Variant(low), Variant(high), false },
		{ V::OP_LESS, Variant(), Variant(), unsupported },
		{ V::OP_LESS, 1, Variant(), unsupported },
		{ V::OP_LESS, RID(), RID(), false },
		{ V::OP_LESS_EQUAL, RID(), RID(), true },
		// No order among these.
		{ V::OP_LESS, Color(), Color(1, 1, 1), unsupported },
		{ V::OP_LESS, Rect2(), Rect2(), unsupported },
		{ V::OP_GREATER, Quat(), Quat(), unsupported },
		{ V::OP_LESS, Dictionary(), Dictionary(), unsupported },
		{ V::OP_LESS, Transform(), Transform(), unsupported },
		// Arrays: elements in order, then length; < and > only.
		{ V::OP_LESS, array_of({ 1, 2 }), array_of({ 1, 3 }), true },
		{ V::OP_LESS, array_of({ 1 }), array_of({ 1, 0 }), true },
		{ V::OP_GREATER, array_of({ 2 }), array_of({ 1, 5 }), true },
		{ V::OP_LESS, array_of({ 1 }), array_of({ 1 }), false },
		{ V::OP_LESS, array_of({ array_of({ 1 }) }), array_of({ array_of({ 2 }) }), true },
		{ V::OP_LESS_EQUAL, array_of({ 1 }), array_of({ 2 }), unsupported },
		// Pooled arrays as their element type; one type with itself only.
		{ V::OP_LESS, pool_of<int>({ 1, 2 }), pool_of<int>({ 1, 3 }), true },
		{ V::OP_GREATER, pool_of<String>({ "b" }), pool_of<String>({ "a", "z" }), true },
		{ V::OP_LESS, pool_of<Color>({ Color(0, 0, 1) }), pool_of<Color>({ Color(0, 1, 0) }), true },
		{ V::OP_LESS, pool_of<Vector2>({}), pool_of<Vector2>({ Vector2() }), true },
		{ V::OP_LESS, pool_of<int>({ 1 }), pool_of<float>({ 2 }), unsupported },
		{ V::OP_GREATER_EQUAL, pool_of<uint8_t>({ 1 }), pool_of<uint8_t>({ 1 }), unsupported },
	};
	check_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(VariantOp, LogicBooleanizesAndBitsTakeIntegers) {
	const OpCase cases[] = {
		{ V::OP_AND, 0, String("x"), false },
		{ V::OP_AND, 2, String("x"), true },
		{ V::OP_OR, 0, String("x"), true },
		{ V::OP_OR, Variant(), Array(), false },
		{ V::OP_XOR, String("a"), String(), true },
		{ V::OP_XOR, 1, true, false },
		{ V::OP_NOT, Array(), Variant(), true },
		{ V::OP_NOT, Vector2(1, 0), Variant(), false },
		{ V::OP_SHIFT_LEFT, 1, 64, 1 },
		{ V::OP_SHIFT_LEFT, 1, 65, 2 },
		{ V::OP_SHIFT_LEFT, 1, -1, int_min },
		{ V::OP_SHIFT_LEFT, int_max, 1, -2 },
		{ V::OP_SHIFT_RIGHT, -8, 1, -4 },
		{ V::OP_SHIFT_RIGHT, int_min, 63, -1 },
		{ V::OP_SHIFT_LEFT, 1, 1.0, unsupported },
		{ V::OP_BIT_AND, 12, 10, 8 },
		{ V::OP_BIT_OR, 12, 10, 14 },
		{ V::OP_BIT_XOR, 12, 10, 6 },
		{ V::OP_BIT_AND, 1.0, 1, unsupported },
		{ V::OP_BIT_OR, true, 1, unsupported },
		{ V::OP_BIT_NEGATE, 0, Variant(), -1 },
		{ V::OP_BIT_NEGATE, 1.0, Variant(), unsupported },
	};
	check_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(VariantOp, ArithmeticFollowsThePairTable) {
	Transform2D t2(1, 0, 0, 2, 5, 6);
	Basis b1(1, 2, 0, 0, 1, 0, 0, 0, 1);
	Basis b2(1, 0, 0, 3, 1, 0, 0, 0, 2);
	Transform t(b1, Vector3(10, 0, 0));
	Transform turned(Basis(Vector3(0, 0, 1), 0.5), Vector3(1, 2, 3));
	const OpCase cases[] = {
		// Integers truncate and wrap; the remainder takes the left sign.
		{ V::OP_DIVIDE, 7, 2, 3 },
		{ V::OP_DIVIDE, -7, 2, -3 },
		{ V::OP_MODULE, -7, 2, -1 },
		{ V::OP_MODULE, 7, -2, 1 },
		{ V::OP_DIVIDE, int_min, -1, int_min },
		{ V::OP_MODULE, int_min, -1, 0 },
		{ V::OP_NEGATE, int_min, Variant(), int_min },
		{ V::OP_ADD, int_max, 1, int_min },
		{ V::OP_SUBTRACT, int_min, 1, int_max },
		{ V::OP_MULTIPLY, int_max, 2, -2 },
		{ V::OP_MULTIPLY, 3, 2, 6 },
		// A float on either side computes in floats.
		{ V::OP_ADD, 1, 0.5, 1.5 },
		{ V::OP_SUBTRACT, 2.5, 1, 1.5 },
		{ V::OP_MULTIPLY, 3.0, 2, 6.0 },
		{ V::OP_DIVIDE, 1, 4.0, 0.25 },
		{ V::OP_MODULE, 7.5, 2, unsupported },
		{ V::OP_MODULE, 7, 2.0, unsupported },
		{ V::OP_ADD, 1, true, unsupported },
		{ V::OP_NEGATE, 2.5, Variant(), -2.5 },
		{ V::OP_POSITIVE, 5, Variant(), 5 },
		// Vectors by component or by a scalar on either side of *.
		{ V::OP_ADD, Vector2(1, 2), Vector2(3, 4), Vector2(4, 6) },
		{ V::OP_SUBTRACT, Vector3(1, 2, 3), Vector3(1, 1, 1), Vector3(0, 1, 2) },
		{ V::OP_MULTIPLY, Vector2(1, 2), Vector2(3, 4), Vector2(3, 8) },
		{ V::OP_MULTIPLY, Vector3(1, 2, 3), 3, Vector3(3, 6, 9) },
		{ V::OP_MULTIPLY, 3, Vector3(1, 2, 3), Vector3(3, 6, 9) },
		{ V::OP_MULTIPLY, 2.0, Vector2(1, 2), Vector2(2, 4) },
		{ V::OP_DIVIDE, Vector2(4, 6), 2, Vector2(2, 3) },
		{ V::OP_DIVIDE, Vector3(4, 6, 8), Vector3(2, 3, 4), Vector3(2, 2, 2) },
		{ V::OP_ADD, Vector2(), 1, unsupported },
		{ V::OP_DIVIDE, 2, Vector2(1, 1), unsupported },
		{ V::OP_NEGATE, Vector2(1, -2), Variant(), Vector2(-1, 2) },
		{ V::OP_POSITIVE, Vector3(1, 2, 3), Variant(), Vector3(1, 2, 3) },
		// Matrices apply to vectors and compose.
		{ V::OP_MULTIPLY, t2, Vector2(1, 1), Vector2(6, 8) },
		{ V::OP_MULTIPLY, b1, Vector3(1, 1, 1), Vector3(3, 1, 1) },
		{ V::OP_MULTIPLY, b1, b2, Basis(7, 2, 0, 3, 1, 0, 0, 0, 2) },
		{ V::OP_MULTIPLY, t, Vector3(1, 1, 1), Vector3(13, 1, 1) },
		{ V::OP_MULTIPLY, t, turned, t * turned },
		{ V::OP_MULTIPLY, t2, t2, t2 * t2 },
		{ V::OP_MULTIPLY, b1, 2, unsupported },
		{ V::OP_ADD, t2, t2, unsupported },
		// Quaternions scale by floats only.
		{ V::OP_ADD, Quat(1, 2, 3, 4), Quat(1, 1, 1, 1), Quat(2, 3, 4, 5) },
		{ V::OP_SUBTRACT, Quat(1, 2, 3, 4), Quat(1, 1, 1, 1), Quat(0, 1, 2, 3) },
		{ V::OP_MULTIPLY, Quat(1, 2, 3, 4), 2.0, Quat(2, 4, 6, 8) },
		{ V::OP_DIVIDE, Quat(2, 4, 6, 8), 2.0, Quat(1, 2, 3, 4) },
		{ V::OP_MULTIPLY, Quat(), Quat(1, 2, 3, 4), Quat(1, 2, 3, 4) },
		{ V::OP_MULTIPLY, Quat(), Vector3(1, 2, 3), Vector3(1, 2, 3) },
		{ V::OP_MULTIPLY, Quat(), 2, unsupported },
		{ V::OP_DIVIDE, Quat(), 2, unsupported },
		{ V::OP_MULTIPLY, 2.0, Quat(), unsupported },
		{ V::OP_NEGATE, Quat(1, 2, 3, 4), Variant(), Quat(-1, -2, -3, -4) },
		// Planes only change sign.
		{ V::OP_NEGATE, Plane(0, 1, 0, 2), Variant(), Plane(0, -1, 0, -2) },
		{ V::OP_POSITIVE, Plane(0, 1, 0, 2), Variant(), Plane(0, 1, 0, 2) },
		{ V::OP_ADD, Plane(), Plane(), unsupported },
		// Colours: scalars on the right only, negation inverts, no plus.
		{ V::OP_MULTIPLY, Color(0.25, 0.5, 1, 1), 2, Color(0.5, 1, 2, 2) },
		{ V::OP_DIVIDE, Color(0.5, 1, 2, 2), 2.0, Color(0.25, 0.5, 1, 1) },
		{ V::OP_ADD, Color(0.25, 0, 0, 0), Color(0.25, 0, 0, 1), Color(0.5, 0, 0, 1) },
		{ V::OP_MULTIPLY, 2, Color(), unsupported },
		{ V::OP_NEGATE, Color(0.25, 0.5, 1, 1), Variant(), Color(0.75, 0.5, 0, 0) },
		{ V::OP_POSITIVE, Color(), Variant(), unsupported },
		// Strings add Strings and paths; nothing else.
		{ V::OP_ADD, String("a"), String("b"), String("ab") },
		{ V::OP_ADD, String("x:"), NodePath("a/b"), String("x:a/b") },
		{ V::OP_ADD, NodePath("a"), String("b"), unsupported },
		{ V::OP_SUBTRACT, String("a"), String("a"), unsupported },
		{ V::OP_MULTIPLY, String("a"), 3, unsupported },
		{ V::OP_NEGATE, String("a"), Variant(), unsupported },
		// % formats: an Array is the argument list, anything else one value.
		{ V::OP_MODULE, String("%d items"), 3, String("3 items") },
		{ V::OP_MODULE, String("%s-%s"), array_of({ 1, Vector2(1, 2) }), String("1-(1, 2)") },
		{ V::OP_MODULE, String("[%s]"), Variant(), String("[Null]") },
		// Concatenation takes any two values.
		{ V::OP_STRING_CONCAT, Variant(), Variant((Object *)nullptr), String("Null[Object:null]") },
		{ V::OP_STRING_CONCAT, 1, array_of({ 2.5 }), String("1[2.5]") },
		// Pooled arrays append one of their own type.
		{ V::OP_ADD, pool_of<uint8_t>({ 1 }), pool_of<uint8_t>({ 2 }), pool_of<uint8_t>({ 1, 2 }) },
		{ V::OP_ADD, pool_of<String>({ "a" }), pool_of<String>({}), pool_of<String>({ "a" }) },
		{ V::OP_ADD, pool_of<uint8_t>({ 1 }), pool_of<int>({ 2 }), unsupported },
		// No arithmetic on these.
		{ V::OP_ADD, Variant(), Variant(), unsupported },
		{ V::OP_ADD, true, true, unsupported },
		{ V::OP_ADD, Dictionary(), Dictionary(), unsupported },
		{ V::OP_MULTIPLY, Rect2(), 2, unsupported },
		{ V::OP_NEGATE, Variant(), Variant(), unsupported },
		{ V::OP_NEGATE, array_of({ 1 }), Variant(), unsupported },
	};
	check_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(VariantOp, DivisionByZeroFailsWithAMessage) {
	struct Case {
		Variant::Operator op;
		Variant a, b;
	};
	const Case cases[] = {
		{ V::OP_DIVIDE, 7, 0 },
		{ V::OP_MODULE, 7, 0 },
		{ V::OP_DIVIDE, 7.0, 0 },
		{ V::OP_DIVIDE, 7, 0.0 },
		{ V::OP_DIVIDE, 7.0, -0.0 },
		{ V::OP_DIVIDE, Quat(1, 2, 3, 4), 0.0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		ErrorCapture capture;
		Variant result;
		bool valid = true;
		Variant::evaluate(c.op, c.a, c.b, result, valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(result.get_type(), Variant::STRING);
		EXPECT_EQ(String(result), "Division By Zero");
		EXPECT_TRUE(capture.empty());
	}
}

TEST(VariantOp, FailedFormattingGivesItsMessage) {
	ErrorCapture capture;
	Variant result;
	bool valid = true;
	Variant::evaluate(V::OP_MODULE, String("%d %d"), array_of({ 1 }), result, valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(String(result), "not enough arguments for format string");
	EXPECT_TRUE(capture.empty());
}

TEST(VariantOp, VectorAndColourDivisionsMakeNoZeroCheck) {
	Variant result;
	bool valid = false;
	Variant::evaluate(V::OP_DIVIDE, Vector2(1, 2), 0, result, valid);
	EXPECT_TRUE(valid);
	Vector2 v = result;
	EXPECT_TRUE(std::isinf(v.x) && std::isinf(v.y));

	Variant::evaluate(V::OP_DIVIDE, Color(1, 1, 1, 1), Color(0, 1, 1, 1), result, valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(std::isinf(Color(result).r));
}

TEST(VariantOp, QuatTimesVectorRotates) {
	Variant result;
	bool valid = false;
	Variant::evaluate(V::OP_MULTIPLY, Quat(Vector3(0, 0, 1), Math_PI / 2), Vector3(1, 0, 0), result, valid);
	ASSERT_TRUE(valid);
	Vector3 v = result;
	EXPECT_NEAR(v.x, 0, 1e-6);
	EXPECT_NEAR(v.y, 1, 1e-6);
	EXPECT_NEAR(v.z, 0, 1e-6);
}

TEST(VariantOp, ArrayPlusArrayIsANewArray) {
	Array a = array_of({ 1, 2 });
	Array inner = array_of({ 9 });
	Array b = array_of({ inner });
	Variant result;
	bool valid = false;
	Variant::evaluate(V::OP_ADD, a, b, result, valid);
	ASSERT_TRUE(valid);
	Array sum = result;
	EXPECT_EQ(String(result), "[1, 2, [9]]");
	sum[0] = 5;
	sum.resize(1);
	EXPECT_EQ(String(Variant(a)), "[1, 2]");
	EXPECT_EQ(String(Variant(b)), "[[9]]");
	// Elements are shared handles, not copies.
	Variant::evaluate(V::OP_ADD, a, b, result, valid);
	inner.push_back(8);
	EXPECT_EQ(String(result), "[1, 2, [9, 8]]");

	// One array on both sides, and as the result.
	Variant same = a;
	Variant::evaluate(V::OP_ADD, same, same, same, valid);
	EXPECT_EQ(String(same), "[1, 2, 1, 2]");
	EXPECT_EQ(a.size(), 2);
}

TEST(VariantOp, ResultMayBeEitherOperand) {
	Variant v = Vector2(1, 2);
	bool valid = false;
	Variant::evaluate(V::OP_ADD, v, v, v, valid);
	EXPECT_TRUE(v == Variant(Vector2(2, 4)));

	Variant p = pool_of<int>({ 1 });
	Variant q = p;
	Variant::evaluate(V::OP_ADD, p, q, q, valid);
	EXPECT_EQ(String(q), "[1, 1]");
	EXPECT_EQ(String(p), "[1]"); // copy-on-write keeps the left operand

	Variant s = String("b");
	Variant::evaluate(V::OP_STRING_CONCAT, String("a"), s, s, valid);
	EXPECT_EQ(String(s), "ab");
}

TEST(VariantOp, ArraysHoldingThemselvesCompareFalseAndEnd) {
	Array a;
	a.push_back(a);
	a.push_back(a); // each level could branch twice
	Variant result;
	bool valid = false;
	Variant::evaluate(V::OP_LESS, a, a, result, valid);
	EXPECT_TRUE(valid);
	EXPECT_FALSE(bool(result));
	Variant::evaluate(V::OP_GREATER, a, a, result, valid);
	EXPECT_FALSE(bool(result));
	a.clear(); // break the cycle so the body is freed
}

TEST(VariantOp, MembershipAsksTheRightOperand) {
	Dictionary d;
	d[1] = String("one");
	d[Vector2(1, 2)] = Variant();
	struct Case {
		Variant key, container;
		bool valid, found;
	};
	const Case cases[] = {
		{ String("bc"), String("abc"), true, true },
		{ String("x"), String("abc"), true, false },
		{ String(), String("abc"), true, false }, // the empty key is never found
		{ 1, String("a1"), false, false },
		{ String("a"), array_of({ String("a"), 1 }), true, true },
		{ 1, array_of({ 1.0 }), true, true }, // == with the element on the left
		{ String("a/b"), array_of({ NodePath("a/b") }), true, true },
		{ 2, array_of({ String("2") }), true, false },
		{ 1, d, true, true },
		{ 1.0, d, true, false }, // keys match by type
		{ Vector2(1, 2), d, true, true },
		{ 256, pool_of<uint8_t>({ 0, 1 }), true, false },
		{ 1, pool_of<uint8_t>({ 0, 1 }), true, true },
		{ 255.0, pool_of<uint8_t>({ 255 }), true, true },
		{ 2.9, pool_of<int>({ 2 }), true, true }, // truncated to an int
		{ String("1"), pool_of<int>({ 1 }), false, false },
		{ 1, pool_of<float>({ 1.0 }), true, true },
		{ 0.5, pool_of<float>({ 1.0 }), true, false },
		{ String("b"), pool_of<String>({ "a", "b" }), true, true },
		{ 1, pool_of<String>({ "1" }), false, false },
		{ Vector2(1, 2), pool_of<Vector2>({ Vector2(1, 2) }), true, true },
		{ Vector3(1, 2, 3), pool_of<Vector3>({ Vector3(1, 2, 4) }), true, false },
		{ Color(1, 0, 0), pool_of<Color>({ Color(1, 0, 0) }), true, true },
		{ Vector3(), pool_of<Vector2>({ Vector2() }), false, false },
		{ 1, Vector2(1, 2), false, false },
		{ 1, 1, false, false },
		{ Variant(), Variant(), false, false },
		{ 1, Variant((Object *)nullptr), false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		bool valid = !c.valid;
		EXPECT_EQ(c.container.in(c.key, &valid), c.found);
		EXPECT_EQ(valid, c.valid);
		EXPECT_EQ(c.container.in(c.key), c.found);

		Variant result;
		Variant::evaluate(V::OP_IN, c.key, c.container, result, valid);
		EXPECT_EQ(valid, c.valid);
		EXPECT_EQ(result.get_type(), Variant::BOOL);
		EXPECT_EQ(bool(result), c.found);
	}
}

TEST(VariantOp, MembershipInObjectsAsksTheObject) {
	Digits *digits = memnew(Digits);
	Variant held(digits);
	bool valid = false;
	EXPECT_TRUE(held.in(3, &valid));
	EXPECT_TRUE(valid);
	EXPECT_FALSE(held.in(10, &valid));
	EXPECT_TRUE(valid);
	memdelete(digits);
	// The value holds no reference: the freed object must not be asked.
	EXPECT_FALSE(held.in(3, &valid));
	EXPECT_FALSE(valid);
}

TEST(VariantOp, OperatorNamesAndTheirRange) {
	struct Case {
		Variant::Operator op;
		const char *name;
	};
	const Case cases[] = {
		{ V::OP_EQUAL, "==" },
		{ V::OP_NEGATE, "- (negation)" },
		{ V::OP_POSITIVE, "+ (positive)" },
		{ V::OP_MODULE, "%" },
		{ V::OP_STRING_CONCAT, "+ (concatenation)" },
		{ V::OP_BIT_NEGATE, "~" },
		{ V::OP_XOR, "xor" },
		{ V::OP_IN, "in" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Variant::get_operator_name(c.op), c.name);
	}

	ErrorCapture capture;
	EXPECT_EQ(Variant::get_operator_name(V::OP_MAX), "");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.last().text, "Index p_op=25 out of size (OP_MAX=25)");
	EXPECT_EQ(capture.last().function, "get_operator_name");
	EXPECT_EQ(capture.last().file, "core/variant_op.cpp");
}

TEST(VariantOp, CodesOutsideTheTableAreUnsupported) {
	Variant result = 1;
	bool valid = true;
	Variant::evaluate(V::OP_MAX, 1, 1, result, valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(result == Variant(1));
}
