#include "core/variant.h"

#include "core/hashfuncs.h"
#include "core/object.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <limits>

TEST(VariantText, EachTypeHasItsForm) {
	Transform2D moved;
	moved.origin = Vector2(5, 6);
	struct Case {
		Variant value;
		const char *text;
	};
	const Case cases[] = {
		{ Variant(), "Null" },
		{ true, "True" },
		{ false, "False" },
		{ -12, "-12" },
		{ 1.5, "1.5" },
		{ String("hello"), "hello" },
		{ Vector2(1, 2), "(1, 2)" },
		{ Rect2(0, 0, 4, 3), "(0, 0, 4, 3)" },
		{ Vector3(1, 2, 3), "(1, 2, 3)" },
		{ moved, "((1, 0), (0, 1), (5, 6))" },
		{ Plane(0, 1, 0, 2), "0, 1, 0, 2" },
		{ Quat(), "(0, 0, 0, 1)" },
		{ ::AABB(Vector3(), Vector3(1, 1, 1)), "0, 0, 0 - 1, 1, 1" },
		{ Basis(), "((1, 0, 0), (0, 1, 0), (0, 0, 1))" },
		{ Transform(), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0" },
		{ Color(1, 0.5, 0, 1), "1,0.5,0,1" },
		{ NodePath("/root/a:b"), "/root/a:b" },
		{ RID(), "[RID]" },
		{ Variant((Object *)nullptr), "[Object:null]" },
		{ Dictionary(), "" },
		{ Array(), "[]" },
		{ array_of({ 1, array_of({ 2, 3 }), Variant() }), "[1, [2, 3], Null]" },
		{ pool_of<uint8_t>({}), "[PoolByteArray]" },
		{ pool_of<uint8_t>({ 1, 2 }), "[PoolByteArray]" },
		{ pool_of<int>({}), "[]" },
		{ pool_of<int>({ 1, 2 }), "[1, 2]" },
		{ pool_of<float>({ 0.5, 2 }), "[0.5, 2]" },
		{ pool_of<String>({ "a", "b" }), "[a, b]" },
		{ pool_of<Vector2>({ Vector2(1, 2), Vector2(3, 4) }), "[(1, 2), (3, 4)]" },
		{ pool_of<Vector3>({ Vector3(1, 2, 3) }), "[(1, 2, 3)]" },
		{ pool_of<Color>({ Color(1, 0, 0) }), "[PoolColorArray]" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(vtext(c.value), c.text);
	}
}

TEST(VariantText, DictionaryEntriesSortByKeyText) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	EXPECT_EQ(vtext(d), "(a:2), (b:1)");

	// Keys sort by their text: "10" before "9".
	Dictionary numbers;
	numbers[9] = Variant();
	numbers[10] = array_of({ 1 });
	EXPECT_EQ(vtext(numbers), "(10:[1]), (9:Null)");
}

TEST(VariantText, ObjectsShowClassAndIdOrThatTheyAreGone) {
	Object *obj = memnew(Object);
	Variant held(obj);
	EXPECT_EQ(String(held), "[Object:" + itos(int64_t(obj->get_instance_id())) + "]");
	memdelete(obj);
	// A plain pointer outlives its object; the text must not touch it.
	EXPECT_EQ(vtext(held), "[Deleted Object]");
}

TEST(VariantText, ContainersHoldingThemselvesPrintPlaceholders) {
	Array a;
	a.push_back(1);
	a.push_back(a);
	a.push_back(a); // two ways back in: the text must still end quickly
	ErrorCapture capture;
	std::string s = vtext(a);
	EXPECT_EQ(s.compare(0, 8, "[1, [1, "), 0);
	EXPECT_NE(s.find("[...]"), std::string::npos);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Containers nested too deeply to print; the deeper levels are left out." });
	a.clear(); // break the cycle so the body is freed

	Dictionary d;
	d["self"] = d;
	capture.clear();
	EXPECT_NE(vtext(d).find("{...}"), std::string::npos);
	EXPECT_EQ(capture.errors.size(), 1u);
	d.clear();
}

TEST(VariantText, NestingBelowTheLimitPrintsInFull) {
	Variant v = Array();
	std::string expected = "[]";
	for (int i = 0; i < Variant::MAX_RECURSION_DEPTH; i++) {
		v = array_of({ v });
		expected = "[" + expected + "]";
	}
	ErrorCapture capture;
	EXPECT_EQ(vtext(v), expected);
	EXPECT_TRUE(capture.empty());
}

TEST(VariantHash, FloatStepMixesZeroAsWangOfZero) {
	EXPECT_EQ(hash_one_uint64(0), 720020139u);
	EXPECT_EQ(Variant(0.0).hash(), 5381u * 33u + 720020139u);
}

TEST(VariantCompare, LessOrdersDifferentTypesByTypeNumber) {
	struct Case {
		Variant a, b;
		bool less;
	};
	const Case cases[] = {
		{ 1, 1.0, true }, // INT sorts before REAL
		{ 1.0, 1, false },
		{ 2, 3, true },
		{ 3, 2, false },
		{ Variant(), 0, true },
		{ Variant(), Variant(), false }, // Nil has no order
		{ String("a"), String("b"), true },
		{ Color(), Color(1, 1, 1), false }, // no order among colours
		{ array_of({ 1 }), array_of({ 2 }), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		EXPECT_EQ(c.a < c.b, c.less);
	}
}

TEST(VariantZero, IsOneAndZeroFollowTheType) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case {
		Variant value;
		bool one;
	};
	const Case cases[] = {
		{ Variant(), true },
		{ true, true },
		{ false, false },
		{ 1, true },
		{ 2, false },
		{ 1.0, true },
		{ nan, true }, // NaN float-matches anything
		{ Vector2(1, 1), true },
		{ Vector2(1, 0), false },
		{ Rect2(1, 1, 1, 1), true },
		{ Vector3(1, 1, 1), true },
		{ Plane(1, 1, 1, 1), true },
		{ Color(1, 1, 1, 1), true },
		{ Color(1, 1, 1, 0), false },
		{ String("x"), true }, // not zero
		{ String(), false },
		{ Quat(), false }, // the identity is its zero
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		EXPECT_EQ(c.value.is_one(), c.one);
	}
}

TEST(VariantZero, ZeroResetsInPlaceOrClears) {
	struct Case {
		Variant value;
		Variant zero;
	};
	const Case cases[] = {
		{ true, false },
		{ 7, 0 },
		{ 2.5, 0.0 },
		{ Vector2(1, 2), Vector2() },
		{ Rect2(1, 2, 3, 4), Rect2() },
		{ Vector3(1, 2, 3), Vector3() },
		{ Plane(1, 2, 3, 4), Plane() },
		{ Quat(1, 2, 3, 4), Quat(0, 0, 0, 1) },
		{ Color(0.5, 0.5, 0.5, 0.5), Color(0, 0, 0, 1) },
		{ String("x"), Variant() },
		{ Transform(), Variant() },
		{ array_of({ 1 }), Variant() },
		{ Variant(), Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		Variant v = c.value;
		v.zero();
		EXPECT_EQ(v.get_type(), c.zero.get_type());
		EXPECT_TRUE(v == c.zero);
	}
}

TEST(VariantText, ConstructFromStringGivesNil) {
	Variant v = 5;
	Variant::construct_from_string("Vector2(1, 2)", v);
	EXPECT_EQ(v.get_type(), Variant::NIL);
}
