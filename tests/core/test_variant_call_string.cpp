#include "core/variant.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "variant_call_helpers.h"

#include <gtest/gtest.h>

TEST(VariantCallString, RowsThatDoMoreThanForward) {
	struct Case {
		const char *text;
		const char *method;
		Variant expected;
	};
	const Case cases[] = {
		{ "", "length", 0 },
		{ "abc", "length", 3 },
		{ "", "empty", true },
		{ "a", "empty", false },
		{ "0x1a", "hex_to_int", 26 },
		{ "0x1A", "hex_to_int", 26 },
		{ "-0xff", "hex_to_int", -255 },
		{ "1A", "hex_to_int", 0 },
		{ "0X1A", "hex_to_int", 0 },
		{ "0x", "hex_to_int", 0 },
		{ "0x1G", "hex_to_int", 0 },
		{ "0.1", "to_float", double(0.1f) },
		{ "<>&'\"", "xml_escape", "&lt;&gt;&amp;'\"" },
		{ "", "hash", 5381 },
		{ "b", "casecmp_to", Variant() },
		{ "12", "to_int", 12 },
		{ "ab", "to_upper", "AB" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " " + c.method);
		if (c.expected.get_type() == Variant::NIL) {
			continue;
		}
		Variant::CallError err;
		Variant result = vcall_on(String::utf8(c.text), c.method, {}, &err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(result.get_type(), c.expected.get_type());
		EXPECT_EQ(result, c.expected);
	}
	EXPECT_EQ(vcall_on("b", "casecmp_to", { "a" }), Variant(1));
	EXPECT_EQ(vcall_on("a", "nocasecmp_to", { "A" }), Variant(0));
}

TEST(VariantCallString, HashIsUnsigned) {
	// Long enough for djb2 to set bit 31.
	Variant h = vcall_on("abcdefgh", "hash");
	EXPECT_EQ(h.get_type(), Variant::INT);
	EXPECT_EQ(int64_t(h), int64_t(String("abcdefgh").hash()));
	EXPECT_GT(int64_t(h), 0);
}

TEST(VariantCallString, BytesFromText) {
	String text;
	text += CharType('A');
	text += CharType(0xE9);
	text += CharType(0x20AC);
	PoolVector<uint8_t> ascii = vcall_on(text, "to_ascii");
	ASSERT_EQ(ascii.size(), 3);
	EXPECT_EQ(ascii[0], 0x41);
	EXPECT_EQ(ascii[1], 0xE9);
	EXPECT_EQ(ascii[2], 0xAC);
	PoolVector<uint8_t> utf8 = vcall_on(text.substr(0, 2), "to_utf8");
	ASSERT_EQ(utf8.size(), 3);
	EXPECT_EQ(utf8[1], 0xC3);
	EXPECT_EQ(utf8[2], 0xA9);
	EXPECT_EQ(PoolVector<uint8_t>(vcall_on("", "to_ascii")).size(), 0);
	EXPECT_EQ(PoolVector<uint8_t>(vcall_on("", "to_utf8")).size(), 0);
}

TEST(VariantCallString, EraseChangesOnlyTheCallersText) {
	Variant v = "abcd";
	Variant copy = v;
	Variant::CallError err;
	Variant result = vcall(v, "erase", { 1, 2 }, &err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(result, Variant());
	EXPECT_EQ(v, Variant("ad"));
	EXPECT_EQ(copy, Variant("abcd"));
}

TEST(VariantCallString, SplitKeepsOrDropsEmptyParts) {
	EXPECT_EQ(PoolVector<String>(vcall_on("a,b,,c", "split", { "," })).size(), 4);
	EXPECT_EQ(PoolVector<String>(vcall_on("a,b,,c", "split", { ",", false })).size(), 3);
	EXPECT_EQ(vcall_on("a,b,,c", "split", { "," }).get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(vcall_on("1,2", "split_floats", { "," }).get_type(), Variant::POOL_REAL_ARRAY);
	EXPECT_EQ(vcall_on("ab", "md5_buffer").get_type(), Variant::POOL_BYTE_ARRAY);
}

TEST(VariantCallString, NodePathRows) {
	ErrorCapture capture;
	Variant path = NodePath("a/b:c");
	EXPECT_EQ(vcall(path, "get_name_count"), Variant(2));
	EXPECT_EQ(vcall(path, "get_name", { 1 }), Variant("b"));
	EXPECT_EQ(vcall(path, "get_name", { 5 }), Variant(""));
	EXPECT_EQ(capture.last().text, "Index p_idx=5 out of size (data->path.size()=2)");
	Variant prop = vcall(path, "get_as_property_path");
	EXPECT_EQ(prop.get_type(), Variant::NODE_PATH);
	EXPECT_EQ(vcall(prop, "get_subname", { 0 }), Variant("a/b"));
	EXPECT_EQ(vcall(prop, "get_subname", { 1 }), Variant("c"));
	Variant subnames_only = NodePath(":x");
	EXPECT_EQ(vcall(subnames_only, "get_as_property_path"), subnames_only);
	EXPECT_EQ(vcall_on(NodePath(), "is_empty"), Variant(true));
}
