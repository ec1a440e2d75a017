#include "core/variant_parser.h"

#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/io/resource_fixture.h"
#include "core/text_format_helpers.h"
#include "core/variant_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

namespace {

struct WriteCase {
	Variant value;
	const char *text;
};

} // namespace

TEST(VariantWriter, WritesEachTypeExactly) {
	Array mixed;
	mixed.push_back(1);
	mixed.push_back("x");
	mixed.push_back(Variant());
	const WriteCase cases[] = {
		{ Variant(), "null" },
		{ true, "true" },
		{ -3, "-3" },
		{ int64_t(5000000000), "5000000000" },
		{ 3.0, "3.0" },
		{ 0.5, "0.5" },
		{ 0.1, "0.1" },
		{ -0.0, "0.0" },
		{ 1e5, "100000.0" },
		{ 1000000.0, "1e+06" },
		{ 1e-7, "1e-07" },
		{ 1.23456789e8, "1.23457e+08" },
		{ INFINITY, "inf.0" },
		{ NAN, "0.0" },
		// Past the 32-bit range a float becomes an infinity.
		{ 1e300, "inf.0" },
		{ "a\"b\\c", "\"a\\\"b\\\\c\"" },
		{ "line\nbreak\ttab", "\"line\nbreak\ttab\"" },
		{ Vector2(1.5, 0), "Vector2( 1.5, 0 )" },
		{ Vector2(-0.0, NAN), "Vector2( 0, 0 )" },
		{ Rect2(1, 2, 3, 4), "Rect2( 1, 2, 3, 4 )" },
		{ Vector3(1, 2, 3), "Vector3( 1, 2, 3 )" },
		{ Transform2D(1, 2, 3, 4, 5, 6), "Transform2D( 1, 2, 3, 4, 5, 6 )" },
		{ Plane(1, 2, 3, 4), "Plane( 1, 2, 3, 4 )" },
		{ Quat(1, 2, 3, 4), "Quat( 1, 2, 3, 4 )" },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "AABB( 1, 2, 3, 4, 5, 6 )" },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "Basis( 1, 2, 3, 4, 5, 6, 7, 8, 9 )" },
		{ Transform(), "Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 )" },
		{ Color(1, 0, 0, 1), "Color( 1, 0, 0, 1 )" },
		{ NodePath("a/b:c"), "NodePath(\"a/b:c\")" },
		{ RID(), "" },
		{ Array(), "[  ]" },
		{ mixed, "[ 1, \"x\", null ]" },
		{ Dictionary(), "{\n\n}" },
		{ PoolVector<int>(), "PoolIntArray(  )" },
		{ pool_of<uint8_t>({ 0, 255 }), "PoolByteArray( 0, 255 )" },
		{ pool_of<int>({ -1, 2 }), "PoolIntArray( -1, 2 )" },
		{ pool_of<float>({ 1.0f, 0.25f }), "PoolRealArray( 1, 0.25 )" },
		{ pool_of<String>({ "a\"", "b\n" }), "PoolStringArray( \"a\\\"\", \"b\\n\" )" },
		{ pool_of<Vector2>({ Vector2(1, 2), Vector2(3, 4) }), "PoolVector2Array( 1, 2, 3, 4 )" },
		{ pool_of<Vector3>({ Vector3(1, 2, 3) }), "PoolVector3Array( 1, 2, 3 )" },
		{ pool_of<Color>({ Color(1, 0, 0, 1) }), "PoolColorArray( 1, 0, 0, 1 )" },
		{ Variant((Object *)nullptr), "null" },
	};
	for (const WriteCase &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(write_text(c.value), c.text);
	}
}

TEST(VariantWriter, SortsDictionaryKeysByTypeThenValue) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2.5;
	EXPECT_EQ(write_text(d), "{\n\"a\": 2.5,\n\"b\": 1\n}");

	Dictionary mixed;
	mixed["x"] = 1;
	mixed[2] = 2;
	mixed[1] = Array();
	mixed[Variant()] = true;
	EXPECT_EQ(write_text(mixed), "{\nnull: true,\n1: [  ],\n2: 2,\n\"x\": 1\n}");
}

TEST(VariantWriter, NestedValuesGoThroughTheCallback) {
	std::vector<std::string> pieces;
	auto store = [](void *p_ud, const String &p_text) -> Error {
		static_cast<std::vector<std::string> *>(p_ud)->push_back(str(p_text));
		return ERR_BUG; // ignored
	};
	Array a;
	a.push_back(1);
	a.push_back("s");
	EXPECT_EQ(VariantWriter::write(a, store, &pieces, nullptr, nullptr), OK);
	std::string joined;
	for (const std::string &p : pieces) {
		joined += p;
	}
	EXPECT_EQ(joined, "[ 1, \"s\" ]");
	EXPECT_GT(pieces.size(), 1u);
}

TEST(VariantWriter, ValueThatContainsItselfIsWrittenAsNull) {
	ErrorCapture capture;
	Array a;
	a.push_back(1);
	a.push_back(a);
	EXPECT_EQ(write_text(a), "[ 1, null ]");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "A value that contains itself can't be written as text; null is written in its place.");
	a.clear();

	// The same container twice side by side is no repeat.
	Array inner;
	inner.push_back(2);
	Array outer;
	outer.push_back(inner);
	outer.push_back(inner);
	EXPECT_EQ(write_text(outer), "[ [ 2 ], [ 2 ] ]");
}

TEST(VariantWriter, ReadsBackUnchanged) {
	Dictionary d;
	d["k"] = pool_of<String>({ "x", "y" });
	d[3] = Vector3(1, 2, 3);
	Array nested;
	nested.push_back(d);
	nested.push_back(NodePath("/root/a:b"));
	nested.push_back(-2.75);
	const Variant values[] = {
		Variant(),
		false,
		int64_t(-9000000000),
		0.125,
		S("héllo \"quoted\"\nsecond line"),
		Transform2D(1, 2, 3, 4, 5, 6),
		Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)),
		Color(0.25, 0.5, 0.75, 1),
		nested,
		pool_of<Vector2>({ Vector2(1, 2) }),
		pool_of<uint8_t>({ 7 }),
	};
	for (bool from_file : { false, true }) {
		for (const Variant &v : values) {
			std::string text = write_text(v);
			SCOPED_TRACE(text);
			ParseResult r = parse_text(text, from_file);
			ASSERT_EQ(r.err, OK) << r.error_text;
			EXPECT_EQ(r.value.get_type(), v.get_type());
			EXPECT_EQ(write_text(r.value), text);
		}
	}
}

class VariantWriterObjects : public testing::Test {
protected:
	void SetUp() override {
		ClassDB::register_class<Reference>();
		ClassDB::register_class<ConfigFile>();
	}
};

TEST_F(VariantWriterObjects, WritesAnObjectInFullAndReadsItBack) {
	Ref<ConfigFile> cf;
	cf.instance();
	std::string text = write_text(cf);
	EXPECT_EQ(text.rfind("Object(ConfigFile,", 0), 0u) << text;
	EXPECT_EQ(text.substr(text.size() - 2), ")\n");
	ParseResult r = parse_text(text);
	ASSERT_EQ(r.err, OK) << r.error_text;
	Ref<ConfigFile> back = r.value;
	EXPECT_TRUE(back.is_valid());
	EXPECT_NE(back, cf);
}

TEST_F(VariantWriterObjects, FreedObjectIsWrittenAsNull) {
	Object *obj = memnew(Object);
	Variant stale = obj;
	memdelete(obj);
	EXPECT_EQ(write_text(stale), "null");
}

namespace {

String encode_marked(void *p_ud, const Ref<Resource> &p_res) {
	return static_cast<int *>(p_ud)[0]++ == 0 ? String("ExtResource( 7 )") : String();
}

} // namespace

TEST_F(ResourceTest, VariantWriterWritesResourcesByCallbackThenPath) {
	Ref<TestResource> with_path = make_test_resource(1);
	with_path->set_path("res://q\"uote.tst");
	Ref<TestResource> without_path = make_test_resource(2);

	EXPECT_EQ(write_text(with_path), "Resource( \"res://q\\\"uote.tst\")");
	std::string full = write_text(without_path);
	EXPECT_EQ(full.rfind("Object(TestResource,", 0), 0u) << full;
	EXPECT_NE(full.find("\"value\":2"), std::string::npos) << full;

	// The callback's text wins; an empty text leaves the choice to the writer.
	int calls = 0;
	String out;
	VariantWriter::write_to_string(with_path, out, encode_marked, &calls);
	EXPECT_EQ(str(out), "ExtResource( 7 )");
	VariantWriter::write_to_string(with_path, out, encode_marked, &calls);
	EXPECT_EQ(str(out), "Resource( \"res://q\\\"uote.tst\")");
	EXPECT_EQ(calls, 2);

	// A sub-resource path is no file path.
	with_path->set_path("res://a.tst::3");
	EXPECT_EQ(write_text(with_path).rfind("Object(TestResource,", 0), 0u);
	with_path->set_path("");
}
