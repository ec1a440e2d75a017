#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/error_capture.h"
#include "variant_call_helpers.h"

#include <gtest/gtest.h>

TEST(VariantCallContainers, PushBackChangesEveryHolderOfTheBody) {
	Array body;
	Variant a = body;
	Variant shared = a;
	Variant dup = vcall(a, "duplicate");
	EXPECT_EQ(vcall(a, "push_back", { 1 }), Variant());
	EXPECT_EQ(vcall(a, "append", { 2 }), Variant());
	EXPECT_EQ(body.size(), 2);
	EXPECT_EQ(vcall(shared, "size"), Variant(2));
	EXPECT_EQ(vcall(dup, "size"), Variant(0));
}

TEST(VariantCallContainers, ArrayRowsThatMatterToScripts) {
	ErrorCapture capture;
	Variant sorted = array_of({ 1, 2, 2, 3 });
	EXPECT_EQ(vcall(sorted, "bsearch", { 2 }), Variant(1));
	EXPECT_EQ(vcall(sorted, "bsearch", { 2, false }), Variant(3));
	EXPECT_EQ(vcall(sorted, "find", { 2, -1 }), Variant(-1));
	EXPECT_EQ(vcall(sorted, "rfind", { 2 }), Variant(2));
	EXPECT_EQ(vcall_on(Array(), "hash"), Variant(177573));
	EXPECT_TRUE(capture.empty());

	EXPECT_EQ(vcall_on(Array(), "pop_back"), Variant());
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(vcall_on(Array(), "front"), Variant());
	EXPECT_EQ(capture.last().text, "Condition ' _p->array.size() == 0 ' is true. returned: Variant()");

	Variant arr = array_of({ 1, 2 });
	Variant::CallError err;
	vcall(arr, "find", {}, &err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(err.argument, 1);
	vcall(arr, "find", { 1, 2, 3 }, &err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(err.argument, 2);
}

TEST(VariantCallContainers, ArrayHashIsUnsigned) {
	// Enough elements for the running hash to set bit 31.
	Array a = array_of({ 1, 2, 3, 4, 5, 6, 7, 8 });
	Variant h = vcall_on(a, "hash");
	EXPECT_EQ(int64_t(h), int64_t(a.hash()));
	EXPECT_GE(int64_t(h), 0);
}

TEST(VariantCallContainers, DictionaryAndRidRows) {
	Dictionary d;
	d["a"] = 1;
	Variant v = d;
	EXPECT_EQ(vcall(v, "has_all", { Array() }), Variant(true));
	EXPECT_EQ(vcall(v, "has_all", { array_of({ "a", "b" }) }), Variant(false));
	vcall(v, "erase", { "missing" });
	EXPECT_EQ(d.size(), 1);
	// Registered const, yet it removes the key from the shared body.
	EXPECT_TRUE(Variant::is_method_const(Variant::DICTIONARY, "erase"));
	vcall(v, "erase", { "a" });
	EXPECT_EQ(d.size(), 0);
	EXPECT_EQ(vcall_on(RID(), "get_id"), Variant(0));
}
