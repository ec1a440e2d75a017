#include "core/variant.h"

#include "core/object.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A read that must fail: Nil and a false flag.
void expect_invalid_get(const Variant &p_value, const Variant &p_key) {
	bool valid = true;
	Variant got = p_value.get(p_key, &valid);
	EXPECT_FALSE(valid) << vtext(p_key);
	EXPECT_EQ(got.get_type(), Variant::NIL) << vtext(p_key);
}

// Same type and content.
void expect_same(const Variant &p_got, const Variant &p_expected) {
	EXPECT_EQ(p_got.get_type(), p_expected.get_type()) << vtext(p_got);
	EXPECT_TRUE(p_got == p_expected) << vtext(p_got) << " vs " << vtext(p_expected);
}

// Keyed contents in a map, for the keys that are not property names.
class KeyedObject : public Object {
	ZVCLASS(KeyedObject, Object);

public:
	Dictionary contents;

	Variant getvar(const Variant &p_key, bool *r_valid) const override {
		const Variant *v = contents.getptr(p_key);
		if (r_valid) {
			*r_valid = v != nullptr;
		}
		return v ? *v : Variant();
	}
	void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) override {
		contents[p_key] = p_value;
		if (r_valid) {
			*r_valid = true;
		}
	}
};

// One property, "speed", served by the class's own handlers.
class HookedObject : public Object {
	ZVCLASS(HookedObject, Object);

public:
	Variant speed = 1;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name != StringName("speed")) {
			return false;
		}
		speed = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name != StringName("speed")) {
			return false;
		}
		r_ret = speed;
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "speed"));
	}
};

} // namespace

TEST(VariantAccess, StringIndicesReadAndReplaceCharacters) {
	Variant s = "abc";
	bool valid = false;
	expect_same(s.get(-1, &valid), "c");
	EXPECT_TRUE(valid);
	expect_same(s.get(1.9, &valid), "b");
	expect_same(s.get(-3, &valid), "a");
	expect_invalid_get(s, -4);
	expect_invalid_get(s, 3);
	expect_invalid_get(s, "1");

	struct Case {
		Variant key, value;
		const char *expected;
		bool valid;
	};
	const Case cases[] = {
		{ 1, "xyz", "axyzc", true },
		{ 0, "", "bc", true },
		{ 0, 65, "Abc", true },
		{ -1, 90.5, "abZ", true },
		{ 0, Vector2(), "abc", false },
		{ 3, "x", "abc", false },
		{ "0", "x", "abc", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(vtext(c.key) + " <- " + vtext(c.value));
		Variant v = "abc";
		v.set(c.key, c.value, &valid);
		EXPECT_EQ(valid, c.valid);
		EXPECT_EQ(vtext(v), c.expected);
	}
}

TEST(VariantAccess, MathMembersByIndexAndKey) {
	Transform t(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
	struct Case {
		Variant value, key, expected;
	};
	const Case cases[] = {
		{ Vector2(1, 2), 0, 1.0 },
		{ Vector2(1, 2), -1, 2.0 },
		{ Vector2(1, 2), "y", 2.0 },
		{ Vector3(1, 2, 3), 2.7, 3.0 },
		{ Vector3(1, 2, 3), "z", 3.0 },
		{ Rect2(1, 1, 2, 2), "end", Vector2(3, 3) },
		{ Rect2(1, 1, 2, 2), "size", Vector2(2, 2) },
		{ ::AABB(Vector3(1, 1, 1), Vector3(2, 3, 4)), "end", Vector3(3, 4, 5) },
		{ Transform2D(1, 2, 3, 4, 5, 6), 2, Vector2(5, 6) },
		{ Transform2D(1, 2, 3, 4, 5, 6), "y", Vector2(3, 4) },
		{ Plane(1, 2, 3, 4), "normal", Vector3(1, 2, 3) },
		{ Plane(1, 2, 3, 4), "y", 2.0 },
		{ Plane(1, 2, 3, 4), "d", 4.0 },
		{ Quat(1, 2, 3, 4), "w", 4.0 },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), 1, Vector3(2, 5, 8) },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "z", Vector3(3, 6, 9) },
		{ t, 3, Vector3(10, 11, 12) },
		{ t, -4, Vector3(1, 4, 7) },
		{ t, "origin", Vector3(10, 11, 12) },
		{ t, "basis", Basis(1, 2, 3, 4, 5, 6, 7, 8, 9) },
		{ Color(0.5, 0.25, 0, 1), 0, 0.5 },
		{ Color(0.5, 0.25, 0, 1), -4, 0.5 },
		{ Color(0.5, 0.25, 0, 1), "g", 0.25 },
		{ Color(0.5, 0, 0, 1), "r8", 128 },
		{ Color(0.2, 0, 0, 1), "v", double(0.2f) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(vtext(c.value) + " [" + vtext(c.key) + "]");
		bool valid = false;
		expect_same(c.value.get(c.key, &valid), c.expected);
		EXPECT_TRUE(valid);
	}
}

TEST(VariantAccess, KeysOutsideTheMembersAreInvalid) {
	struct Case {
		Variant value, key;
	};
	const Case cases[] = {
		{ Vector2(1, 2), 2 },
		{ Vector2(1, 2), -3 },
		{ Vector2(1, 2), "z" },
		{ Vector2(1, 2), "foo" },
		{ Rect2(), 0 },
		{ Plane(), 0 },
		{ Quat(), 0 },
		{ Transform(), 4 },
		{ Transform(), "x" },
		{ Color(), 0.0 },
		{ Color(), 4 },
		{ Color(), -5 },
		{ Variant(), 0 },
		{ 5, 0 },
		{ NodePath("a"), 0 },
		{ Array(), 0 },
		{ array_of({ 1 }), Vector2() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(vtext(c.value) + " [" + vtext(c.key) + "]");
		expect_invalid_get(c.value, c.key);
		Variant v = c.value;
		bool valid = true;
		v.set(c.key, 1.0, &valid);
		EXPECT_FALSE(valid);
		EXPECT_TRUE(v == c.value || v.get_type() == Variant::NIL);
	}
}

TEST(VariantAccess, ColorBytesRoundWhenKeyedAndTruncateWhenNamed) {
	Variant c = Color(0.5, 0, 0, 1);
	bool valid = false;
	expect_same(c.get("r8", &valid), 128);
	expect_same(c.get_named("r8", &valid), 127);
	EXPECT_TRUE(valid);

	c.set("g8", 255, &valid);
	EXPECT_TRUE(valid);
	c.set_named("b8", 51, &valid);
	EXPECT_TRUE(valid);
	Color written = c;
	EXPECT_FLOAT_EQ(written.g, 1.0f);
	EXPECT_FLOAT_EQ(written.b, 0.2f);
}

TEST(VariantAccess, HueSaturationAndValueWritesResetAlpha) {
	for (const char *member : { "h", "s", "v" }) {
		SCOPED_TRACE(member);
		Variant keyed = Color(1, 0, 0, 0.5);
		Variant named = keyed;
		bool valid = false;
		keyed.set(member, 0.5, &valid);
		EXPECT_TRUE(valid);
		named.set_named(member, 0.5, &valid);
		EXPECT_TRUE(valid);
		EXPECT_FLOAT_EQ(Color(keyed).a, 1.0f);
		EXPECT_FLOAT_EQ(Color(named).a, 1.0f);
	}
	Variant c = Color(1, 0, 0, 1);
	c.set("v", 0.5);
	EXPECT_NEAR(Color(c).r, 0.5f, 1e-6);
}

TEST(VariantAccess, WritesChangeOnlyTheirMember) {
	Variant r = Rect2(1, 1, 2, 2);
	bool valid = false;
	r.set("end", Vector2(5, 5), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Rect2(r), Rect2(1, 1, 4, 4));
	r.set("end", Vector3(), &valid);
	EXPECT_FALSE(valid);

	Variant box = ::AABB(Vector3(1, 1, 1), Vector3(1, 1, 1));
	box.set_named("end", Vector3(4, 5, 6), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(::AABB(box).size, Vector3(3, 4, 5));

	Variant t = Transform();
	Variant copy = t;
	t.set(3, Vector3(7, 8, 9), &valid);
	EXPECT_TRUE(valid);
	t.set(-3, Vector3(0, 2, 0), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Transform(t).origin, Vector3(7, 8, 9));
	EXPECT_EQ(Transform(t).basis.get_axis(1), Vector3(0, 2, 0));
	EXPECT_EQ(Transform(copy), Transform()); // the copy keeps its own block
	t.set("basis", Basis(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Transform(t).basis, Basis());
	t.set(0, 1.0, &valid);
	EXPECT_FALSE(valid);

	Variant v = Vector3(1, 2, 3);
	v.set(-1, 9, &valid);
	EXPECT_TRUE(valid);
	v.set_named("x", 4.5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Vector3(v), Vector3(4.5, 2, 9));
	v.set("y", "7", &valid);
	EXPECT_FALSE(valid);

	Variant q = Quat();
	q.set("x", 1, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Quat(q), Quat(1, 0, 0, 1));
}

TEST(VariantAccess, PlaneDistanceTakesAnyValueOnlyWhenKeyed) {
	Variant p = Plane(0, 1, 0, 0);
	bool valid = false;
	p.set("d", "2.5", &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(Plane(p).d, 2.5f);
	p.set("d", Vector2(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(Plane(p).d, 0.0f);

	p.set_named("d", "2.5", &valid);
	EXPECT_FALSE(valid);
	EXPECT_FLOAT_EQ(Plane(p).d, 0.0f);
	p.set_named("d", 3, &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(Plane(p).d, 3.0f);
	p.set("x", "1", &valid);
	EXPECT_FALSE(valid);
}

TEST(VariantAccess, NamedAccessOfOtherTypesUsesTheNameAsKey) {
	Dictionary d;
	d["foo"] = 1;
	Variant dv = d;
	bool valid = false;
	expect_same(dv.get_named("foo", &valid), 1);
	EXPECT_TRUE(valid);
	dv.set_named("bar", 2, &valid);
	EXPECT_TRUE(valid);
	expect_same(d["bar"], 2);

	Variant v = Vector2(1, 2);
	EXPECT_EQ(v.get_named("foo", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	v.set_named("foo", 1, &valid);
	EXPECT_FALSE(valid);

	Variant a = array_of({ 1 });
	a.get_named("foo", &valid);
	EXPECT_FALSE(valid);
}

TEST(VariantAccess, DictionaryReadsNeverInsert) {
	Dictionary d;
	Variant v = d;
	expect_invalid_get(v, "missing");
	EXPECT_EQ(d.size(), 0);
	bool valid = false;
	v.set(1, "one", &valid);
	EXPECT_TRUE(valid);
	expect_same(v.get(1, &valid), "one");
	EXPECT_TRUE(valid);
	expect_invalid_get(v, 1.0); // keys keep their type
	EXPECT_EQ(d.size(), 1);
}

TEST(VariantAccess, ArraysAndPooledArraysIndexFromBothEnds) {
	Variant a = array_of({ 1, "two", 3.0 });
	bool valid = false;
	expect_same(a.get(-2, &valid), "two");
	a.set(-1, Vector2(), &valid);
	EXPECT_TRUE(valid);
	expect_same(a.get(2, &valid), Vector2());
	expect_invalid_get(a, -4);

	Variant bytes = Variant(array_of({ 1, 2 })).operator PoolVector<uint8_t>();
	Variant shared = bytes;
	bytes.set(0, 300, &valid);
	EXPECT_TRUE(valid);
	expect_same(bytes.get(0, &valid), 44); // stored as an unsigned byte
	expect_same(shared.get(0, &valid), 1); // copy on write
	bytes.set(0, "1", &valid);
	EXPECT_FALSE(valid);

	Variant reals = Variant(array_of({ 1.5 })).operator PoolVector<float>();
	expect_same(reals.get(0, &valid), 1.5);
	reals.set(-1, 2, &valid);
	EXPECT_TRUE(valid);
	expect_same(reals.get(0, &valid), 2.0);

	Variant strings = Variant(array_of({ "a", "b" })).operator PoolVector<String>();
	strings.set(1, 5, &valid);
	EXPECT_FALSE(valid);
	strings.set(1, "z", &valid);
	EXPECT_TRUE(valid);
	expect_same(strings.get(-1, &valid), "z");

	Variant vectors = Variant(array_of({ Vector2(1, 2) })).operator PoolVector<Vector2>();
	vectors.set(0, Vector3(), &valid);
	EXPECT_FALSE(valid);
	expect_same(vectors.get(0, &valid), Vector2(1, 2));
	expect_invalid_get(vectors, 1);
	expect_invalid_get(Variant(PoolVector<Color>()), 0);
}

TEST(VariantAccess, PropertyListsNameTheMembers) {
	struct Case {
		Variant value;
		const char *expected;
	};
	Dictionary d;
	d["b"] = 1;
	d[5] = 2;
	d["a"] = Vector2();
	const Case cases[] = {
		{ Plane(), "normal:7 x:3 y:3 z:3 d:3" },
		{ Color(), "r:3 g:3 b:3 a:3 h:3 s:3 v:3 r8:2 g8:2 b8:2 a8:2" },
		{ Transform(), "basis:12 origin:7" },
		{ Rect2(), "position:5 size:5 end:5" },
		{ d, "b:4 a:4" },
		{ 5, "" },
		{ Variant(static_cast<Object *>(nullptr)), "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		List<PropertyInfo> list;
		c.value.get_property_list(&list);
		std::string names;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
			names += (names.empty() ? "" : " ") + vtext(E->get().name) + ":" + std::to_string(E->get().type);
		}
		EXPECT_EQ(names, c.expected);
	}
}

TEST(VariantAccess, NullObjectsRefuseEveryAccess) {
	Variant v = static_cast<Object *>(nullptr);
	bool valid = true;
	expect_invalid_get(v, "x");
	expect_same(v.get_named("x", &valid), "Instance base is null.");
	EXPECT_FALSE(valid);
	v.set("x", 1, &valid);
	EXPECT_FALSE(valid);
	valid = true;
	v.set_named("x", 1, &valid);
	EXPECT_FALSE(valid);
}

TEST(VariantAccess, FreedObjectsAreNeverTouched) {
	Object *obj = memnew(Object);
	Variant v = obj;
	memdelete(obj);

	ErrorCapture capture;
	bool valid = true;
	expect_same(v.get("x", &valid), "Attempted get on stray pointer.");
	EXPECT_FALSE(valid);
	valid = true;
	expect_same(v.get_named("x", &valid), "Attempted use of stray pointer object.");
	EXPECT_FALSE(valid);
	valid = true;
	v.set_named("x", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(capture.errors.empty());

	v.set("x", 1, &valid);
	EXPECT_FALSE(valid);
	List<PropertyInfo> list;
	v.get_property_list(&list);
	EXPECT_EQ(list.size(), 0);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Attempted use of stray pointer object.");
	EXPECT_EQ(capture.errors[0].function, "set");
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
	EXPECT_EQ(capture.errors[1].text, "Attempted get_property list on stray pointer.");
	EXPECT_EQ(capture.errors[1].function, "get_property_list");
	EXPECT_EQ(capture.errors[1].type, ERR_HANDLER_WARNING);
}

TEST(VariantAccess, ObjectsTakeOtherKeysThroughTheirKeyedHooks) {
	KeyedObject *obj = memnew(KeyedObject);
	Variant v = obj;
	bool valid = false;
	v.set(3, "three", &valid);
	EXPECT_TRUE(valid);
	expect_same(v.get(3, &valid), "three");
	EXPECT_TRUE(valid);
	v.get(4, &valid);
	EXPECT_FALSE(valid);

	Object *plain = memnew(Object);
	Variant p = plain;
	valid = true;
	p.get(3, &valid);
	EXPECT_FALSE(valid);
	memdelete(plain);
	memdelete(obj);
}

TEST(VariantAccess, ObjectsTakeStringKeysAndNamesAsProperties) {
	HookedObject *obj = memnew(HookedObject);
	Variant v = obj;
	bool valid = false;
	expect_same(v.get("speed", &valid), 1);
	EXPECT_TRUE(valid);
	v.set("speed", 5, &valid);
	EXPECT_TRUE(valid);
	expect_same(obj->speed, 5);
	v.set_named("speed", 7, &valid);
	EXPECT_TRUE(valid);
	expect_same(v.get_named("speed", &valid), 7);
	EXPECT_TRUE(valid);

	v.get("missing", &valid);
	EXPECT_FALSE(valid);
	v.get_named("missing", &valid);
	EXPECT_FALSE(valid);
	v.set_named("missing", 1, &valid);
	EXPECT_FALSE(valid);

	List<PropertyInfo> list;
	v.get_property_list(&list);
	bool listed = false;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		listed = listed || E->get().name == "speed";
	}
	EXPECT_TRUE(listed);
	memdelete(obj);
}
