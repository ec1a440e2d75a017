#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Variant interpolate(const Variant &p_a, const Variant &p_b, float p_c) {
	Variant dst = "untouched";
	Variant::interpolate(p_a, p_b, p_c, dst);
	return dst;
}

Variant blend(const Variant &p_a, const Variant &p_b, float p_c) {
	Variant dst = "untouched";
	Variant::blend(p_a, p_b, p_c, dst);
	return dst;
}

struct MixCase {
	Variant a, b;
	float c;
	Variant expected;
};

// Same type and content.
void check_cases(Variant (*p_mix)(const Variant &, const Variant &, float), std::initializer_list<MixCase> p_cases) {
	for (const MixCase &m : p_cases) {
		SCOPED_TRACE(vtext(m.a) + " / " + vtext(m.b) + " at " + std::to_string(m.c));
		Variant got = p_mix(m.a, m.b, m.c);
		EXPECT_EQ(got.get_type(), m.expected.get_type());
		EXPECT_TRUE(got == m.expected) << vtext(got);
	}
}

} // namespace

TEST(VariantInterpolate, NumbersVectorsAndColours) {
	check_cases(interpolate, {
									 { 0, 10, 0.25f, 2 },
									 { 0, 10, 0.99f, 9 }, // truncated, not rounded
									 { 10, 0, 0.25f, 7 },
									 { 0, 10.0, 0.5f, 5.0 },
									 { 1.0, 3.0, 0.5f, 2.0 },
									 { Vector2(0, 0), Vector2(2, 4), 0.5f, Vector2(1, 2) },
									 { Vector3(0, 0, 0), Vector3(2, 4, 6), 0.5f, Vector3(1, 2, 3) },
									 { Rect2(0, 0, 2, 2), Rect2(2, 2, 4, 4), 0.5f, Rect2(1, 1, 3, 3) },
									 { ::AABB(Vector3(), Vector3(2, 2, 2)), ::AABB(Vector3(2, 2, 2), Vector3()), 0.5f, ::AABB(Vector3(1, 1, 1), Vector3(1, 1, 1)) },
									 { Color(0, 0, 0, 1), Color(1, 1, 1, 1), 2.0f, Color(2, 2, 2, 1) }, // no clamping
									 { Quat(), Quat(), 0.5f, Quat() },
									 { Transform2D(), Transform2D(), 0.5f, Transform2D() },
									 { Transform(), Transform(), 0.5f, Transform() },
									 { Basis(), Basis(), 0.5f, Basis() },
							 });
}

TEST(VariantInterpolate, DiscreteTypesKeepTheFirstValue) {
	Dictionary first;
	first["k"] = 1;
	check_cases(interpolate, {
									 { true, false, 0.9f, true },
									 { Variant(), Variant(), 0.5f, Variant() },
									 { Plane(0, 1, 0, 1), Plane(1, 0, 0, 2), 0.9f, Plane(0, 1, 0, 1) },
									 { NodePath("a"), NodePath("b"), 0.9f, NodePath("a") },
									 { 1, "x", 0.9f, 1 },
									 { Vector2(), Vector3(1, 1, 1), 0.9f, Vector2() },
									 // Dictionaries are discrete too: the destination receives a.
									 { first, Dictionary(), 0.9f, first },
							 });
}

TEST(VariantInterpolate, TextMorphsBetweenBothEnds) {
	struct Case {
		const char *a, *b;
		float c;
		const char *expected;
	};
	const Case cases[] = {
		{ "", "abcd", 0.5f, "ab" },
		{ "", "abcd", 1.0f, "abcd" },
		{ "", "abcd", 0.0f, "" },
		{ "abcd", "wxyz", 0.5f, "abyz" },
		{ "ab", "wxyz", 0.5f, "axy" },
		{ "ab", "abcd", 2.0f, "abcd  " },
		// A negative computed length gives the empty String.
		{ "", "abcd", -1.0f, "" },
		{ "abcd", "", 2.0f, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " -> " + c.b + " at " + std::to_string(c.c));
		Variant got = interpolate(c.a, c.b, c.c);
		EXPECT_EQ(got.get_type(), Variant::STRING);
		EXPECT_EQ(vtext(got), c.expected);
	}
}

TEST(VariantInterpolate, PooledVectorsNeedEqualCounts) {
	PoolVector<Vector2> a = pool_of<Vector2>({ Vector2(0, 0), Vector2(2, 2) });
	PoolVector<Vector2> b = pool_of<Vector2>({ Vector2(2, 4), Vector2(4, 4) });
	PoolVector<Vector2> mixed = interpolate(a, b, 0.5f);
	ASSERT_EQ(mixed.size(), 2);
	EXPECT_EQ(mixed[0], Vector2(1, 2));
	EXPECT_EQ(mixed[1], Vector2(3, 3));
	EXPECT_EQ(a[0], Vector2(0, 0)); // the sources stay as they were

	PoolVector<Vector2> longer = pool_of<Vector2>({ Vector2(), Vector2(), Vector2() });
	EXPECT_TRUE(interpolate(a, longer, 0.5f) == Variant(a));
	EXPECT_EQ(PoolVector<Vector2>(interpolate(PoolVector<Vector2>(), PoolVector<Vector2>(), 0.5f)).size(), 0);
}

TEST(VariantInterpolate, DestinationMayBeAnOperand) {
	Variant a = 0;
	Variant::interpolate(a, 10, 0.5f, a);
	EXPECT_TRUE(a == Variant(5));
	Variant s = "abcd";
	Variant::interpolate("wxyz", s, 0.5f, s);
	EXPECT_EQ(vtext(s), "wxcd");
}

TEST(VariantBlend, AddsTheWeightedSecondValue) {
	check_cases(blend, {
							   { 3, 4, 0.5f, 5 }, // 5.5 truncated
							   { 1, 2.0, 0.5f, 2.0 },
							   { 1.0, 2.0, 0.25f, 1.5 },
							   { Vector2(1, 1), Vector2(2, 4), 0.5f, Vector2(2, 3) },
							   { Vector3(1, 1, 1), Vector3(2, 4, 6), 0.5f, Vector3(2, 3, 4) },
							   { Rect2(1, 1, 1, 1), Rect2(2, 2, 4, 4), 0.5f, Rect2(2, 2, 3, 3) },
							   { Quat(), Quat(), 0.5f, Quat() },
							   { Color(0.8, 0.8, 0.8, 1), Color(0.5, 0.5, 0.5, 0.5), 1.0f, Color(1, 1, 1, 1) },
							   { Color(0.5, 0.5, 0.5, 0.5), Color(-1, -1, -1, 0), 1.0f, Color(-0.5, -0.5, -0.5, 0.5) },
							   { "a", "b", 0.49f, "a" },
							   { "a", "b", 0.5f, "b" },
							   { true, "b", 0.9f, true },
							   { Variant(), Variant(), 0.5f, Variant() },
					   });
}
