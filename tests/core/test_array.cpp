#include "core/array.h"

#include "core/reference.h"
#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

int element_deletions = 0;

class Element : public Reference {
	ZVCLASS(Element, Reference);

public:
	~Element() { element_deletions++; }
};

} // namespace

TEST(Array, HandlesShareOneBody) {
	Array first;
	Array second = first;
	second.push_back(1);
	EXPECT_EQ(first.size(), 1);
	EXPECT_TRUE(first == second);

	Array third;
	third = first;
	third.clear();
	EXPECT_TRUE(first.empty());

	// Equal contents in two bodies are two arrays.
	EXPECT_FALSE(array_of({ 1 }) == array_of({ 1 }));
	first = first;
	EXPECT_TRUE(first == second);
}

TEST(Array, LastHandleDestroysEachElementOnce) {
	element_deletions = 0;
	{
		Array a;
		a.push_back(Ref<Element>(memnew(Element)));
		a.push_back(Ref<Element>(memnew(Element)));
		Array b = a;
		a = Array();
		EXPECT_EQ(element_deletions, 0);
	}
	EXPECT_EQ(element_deletions, 2);
}

TEST(Array, EndsOfAnEmptyArray) {
	Array empty;
	ErrorCapture capture;
	EXPECT_EQ(empty.front().get_type(), Variant::NIL);
	EXPECT_EQ(empty.back().get_type(), Variant::NIL);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' _p->array.size() == 0 ' is true. returned: Variant()");
	EXPECT_EQ(capture.errors[0].function, "front");
	EXPECT_EQ(capture.errors[1].function, "back");
	EXPECT_EQ(capture.errors[0].file, "core/array.cpp");

	capture.clear();
	EXPECT_EQ(empty.pop_front().get_type(), Variant::NIL);
	EXPECT_EQ(empty.pop_back().get_type(), Variant::NIL);
	EXPECT_TRUE(capture.errors.empty());
}

TEST(Array, EndsTakeAndGiveElements) {
	Array a = array_of({ 2, 3 });
	a.push_front(1);
	a.push_back(4);
	EXPECT_TRUE(same(a, array_of({ 1, 2, 3, 4 })));
	EXPECT_EQ(int(a.front()), 1);
	EXPECT_EQ(int(a.back()), 4);
	EXPECT_EQ(int(a.pop_front()), 1);
	EXPECT_EQ(int(a.pop_back()), 4);
	EXPECT_TRUE(same(a, array_of({ 2, 3 })));
	a.invert();
	EXPECT_TRUE(same(a, array_of({ 3, 2 })));
}

TEST(Array, InsertAndRemoveCheckTheirIndex) {
	Array a = array_of({ 1, 2 });
	a.insert(2, 3); // at the size: appends
	EXPECT_TRUE(same(a, array_of({ 1, 2, 3 })));

	ErrorCapture capture;
	a.insert(4, 9);
	a.insert(-1, 9);
	a.remove(3);
	EXPECT_TRUE(same(a, array_of({ 1, 2, 3 })));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_pos=4 out of size (size() + 1=4)",
									   "Index p_pos=-1 out of size (size() + 1=4)",
									   "Index p_index=3 out of size (size()=3)",
							   }));

	a.remove(0);
	EXPECT_TRUE(same(a, array_of({ 2, 3 })));
}

TEST(Array, ResizeFillsWithNilAndRefusesNegativeSizes) {
	Array a = array_of({ 1 });
	EXPECT_EQ(a.resize(3), OK);
	EXPECT_TRUE(same(a, array_of({ 1, Variant(), Variant() })));
	ErrorCapture capture;
	EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(a.size(), 3);
	EXPECT_EQ(capture.last().text, "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
}

TEST(Array, SetAndGetStoreValues) {
	Array a;
	a.resize(2);
	a.set(0, "zero");
	a[1] = 1.5;
	EXPECT_TRUE(same(a.get(0), "zero"));
	EXPECT_EQ(double(a[1]), 1.5);
}

TEST(Array, IndexOutsideTheElementsStopsTheProcess) {
	Array a = array_of({ 1 });
	EXPECT_DEATH(a.get(1), "Index p_index=1 out of size \\(size\\(\\)=1\\)");
}

TEST(Array, DuplicateIsOneLevelDeep) {
	Array inner = array_of({ 1 });
	Array outer = array_of({ inner, 2 });
	Array copy = outer.duplicate();
	EXPECT_FALSE(copy == outer);

	copy.push_back(3);
	EXPECT_EQ(outer.size(), 2);

	// The inner array is shared by both.
	Array(copy[0]).push_back(5);
	EXPECT_TRUE(same(outer, array_of({ array_of({ 1, 5 }), 2 })));
}

TEST(Array, AppendingAnElementOfItself) {
	Array a = array_of({ "x" });
	for (int i = 0; i < 10; i++) {
		a.push_back(a[0]); // the storage may move under the reference
	}
	EXPECT_EQ(a.size(), 11);
	EXPECT_TRUE(same(a[10], "x"));
}

TEST(Array, HashMixesElementsInOrder) {
	EXPECT_EQ(Array().hash(), 177573u);
	EXPECT_EQ(array_of({ 1, 2 }).hash(), (177573u * 33u + 1u) * 33u + 2u);
	EXPECT_NE(array_of({ 1, 2 }).hash(), array_of({ 2, 1 }).hash());
}

TEST(Array, WithoutMemoryForItsBodyReadsEmptyAndRefusesWrites) {
	Memory::begin_allocation_failure(1);
	Array a;
	Memory::end_allocation_failure();
	ErrorCapture capture;
	a.push_back(1);
	a.insert(0, 2);
	a.push_front(3);
	EXPECT_EQ(a.resize(4), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(a.size(), 0);
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.find(1), -1);
	EXPECT_EQ(a.pop_back(), Variant());
	Array copy = a;
	EXPECT_EQ(copy.size(), 0);
	Array other = array_of({ 1, 2 });
	other = a;
	EXPECT_EQ(other.size(), 0);
	EXPECT_EQ(Variant(a).hash(), Variant(Array()).hash());
	EXPECT_EQ(capture.errors.size(), 0u);
}
