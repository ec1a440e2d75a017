#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/object.h"
#include "support/error_capture.h"
#include "variant_call_helpers.h"

#include <gtest/gtest.h>

namespace {

PoolVector<uint8_t> bytes_of(std::initializer_list<int> p_values) {
	PoolVector<uint8_t> a;
	for (int v : p_values) {
		a.push_back(uint8_t(v));
	}
	return a;
}

std::vector<int> ints(const Variant &p_value) {
	PoolVector<int> a = p_value;
	std::vector<int> out;
	for (int i = 0; i < a.size(); i++) {
		out.push_back(a[i]);
	}
	return out;
}

std::vector<int> bytes(const Variant &p_value) {
	PoolVector<uint8_t> a = p_value;
	std::vector<int> out;
	for (int i = 0; i < a.size(); i++) {
		out.push_back(a[i]);
	}
	return out;
}

} // namespace

TEST(VariantCallPooled, ElementsPassTheirConversions) {
	Variant b = PoolVector<uint8_t>();
	vcall(b, "push_back", { 300 });
	vcall(b, "append", { -1 });
	EXPECT_EQ(bytes(b), (std::vector<int>{ 44, 255 }));
	Variant i = PoolVector<int>();
	vcall(i, "push_back", { int64_t(4294967301LL) });
	EXPECT_EQ(ints(i), (std::vector<int>{ 5 }));
	Variant r = PoolVector<real_t>();
	vcall(r, "push_back", { 0.1 });
	EXPECT_EQ(double(PoolVector<real_t>(r)[0]), double(0.1f));
}

TEST(VariantCallPooled, EveryTypeHasTheCommonRows) {
	const Variant values[] = { PoolVector<uint8_t>(), PoolVector<int>(), PoolVector<real_t>(), PoolVector<String>(), PoolVector<Vector2>(), PoolVector<Vector3>(), PoolVector<Color>() };
	const int counts[] = { 14, 9, 9, 10, 9, 9, 9 };
	for (int k = 0; k < 7; k++) {
		SCOPED_TRACE(k);
		Variant v = values[k];
		List<MethodInfo> list;
		v.get_method_list(&list);
		EXPECT_EQ(list.size(), counts[k]);
		EXPECT_EQ(vcall(v, "size"), Variant(0));
		vcall(v, "resize", { 3 });
		EXPECT_EQ(vcall(v, "size"), Variant(3));
		EXPECT_TRUE(Variant::is_method_const(v.get_type(), "push_back"));
	}
}

TEST(VariantCallPooled, InsertRemoveAndCopies) {
	ErrorCapture capture;
	PoolVector<int> base;
	base.push_back(1);
	base.push_back(2);
	Variant a = base;
	Variant b = a;
	vcall(b, "push_back", { 3 });
	EXPECT_EQ(ints(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(vcall(b, "insert", { 3, 9 }), Variant(0));
	EXPECT_EQ(ints(b), (std::vector<int>{ 1, 2, 3, 9 }));
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(vcall(b, "insert", { 5, 7 }), Variant(31));
	EXPECT_EQ(vcall(b, "insert", { -1, 7 }), Variant(31));
	vcall(b, "remove", { 4 });
	EXPECT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(ints(b), (std::vector<int>{ 1, 2, 3, 9 }));
	vcall(b, "append_array", { b });
	EXPECT_EQ(ints(b), (std::vector<int>{ 1, 2, 3, 9, 1, 2, 3, 9 }));
	vcall(a, "resize", { -1 });
	EXPECT_EQ(capture.last().text, "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ints(a), (std::vector<int>{ 1, 2 }));
}

TEST(VariantCallPooled, SubarrayAndText) {
	Variant v = bytes_of({ 1, 2, 3, 4 });
	EXPECT_EQ(bytes(vcall(v, "subarray", { 1, 2 })), (std::vector<int>{ 2, 3 }));
	EXPECT_EQ(bytes(vcall(v, "subarray", { -2, -1 })), (std::vector<int>{ 3, 4 }));
	EXPECT_EQ(bytes(vcall(v, "subarray", { 0, -1 })), (std::vector<int>{ 1, 2, 3, 4 }));
	EXPECT_EQ(bytes(vcall(v, "subarray", { 2, 1 })), (std::vector<int>{}));

	EXPECT_EQ(vcall_on(bytes_of({ 0x41, 0, 0x42 }), "get_string_from_ascii"), Variant("A"));
	String high = vcall_on(bytes_of({ 0xE9 }), "get_string_from_ascii");
	ASSERT_EQ(high.length(), 1);
	EXPECT_EQ(int(high[0]), -23);
	EXPECT_EQ(vcall_on(bytes_of({ 0xEF, 0xBB, 0xBF, 0x41 }), "get_string_from_utf8"), Variant("A"));
	EXPECT_EQ(vcall_on(PoolVector<uint8_t>(), "get_string_from_utf8"), Variant(""));

	PoolVector<String> words;
	EXPECT_EQ(vcall_on(words, "join", { ", " }), Variant(""));
	words.push_back("a");
	words.push_back("b");
	words.push_back("c");
	EXPECT_EQ(vcall_on(words, "join", { ", " }), Variant("a, b, c"));
	EXPECT_EQ(vcall_on(words, "join", { "" }), Variant("abc"));
}

TEST(VariantCallPooled, CompressRoundTripsInEveryMode) {
	PoolVector<uint8_t> longer;
	for (int i = 0; i < 300; i++) {
		longer.push_back(uint8_t(i % 7));
	}
	const PoolVector<uint8_t> inputs[] = { bytes_of({ 1, 2, 3, 4, 5 }), PoolVector<uint8_t>(), longer };
	for (int mode = 0; mode < 4; mode++) {
		for (const PoolVector<uint8_t> &input : inputs) {
			SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(input.size()));
			Variant packed = vcall_on(input, "compress", { mode });
			Variant unpacked = vcall(packed, "decompress", { input.size(), mode });
			EXPECT_EQ(bytes(unpacked), bytes(input));
		}
	}
	ErrorCapture capture;
	EXPECT_EQ(bytes(vcall_on(bytes_of({ 1 }), "decompress", { -1 })), (std::vector<int>{}));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.last().explanation, "Decompression buffer size is less than zero");
	EXPECT_EQ(capture.last().function, "_call_PoolByteArray_decompress");
}
