#include "core/array.h"

#include "core/object.h"
#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// How often each element text occurs: a sort must keep this.
std::map<std::string, int> census(const Array &p_array) {
	std::map<std::string, int> counts;
	for (int i = 0; i < p_array.size(); i++) {
		counts[std::string(String(p_array[i]).utf8().get_data()) + "/" + std::to_string(p_array[i].get_type())]++;
	}
	return counts;
}

// A script stand-in: "greater" orders integers downwards, "coin" answers
// at random, "shrink" empties the array it is given, anything else is not
// found.
class Comparer : public Object {
public:
	int calls = 0;
	uint32_t seed = 12345;
	Array *victim = nullptr;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		calls++;
		r_error.error = Variant::CallError::CALL_OK;
		if (p_argcount != 2) {
			r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
			return Variant();
		}
		if (p_method == StringName("greater")) {
			return int(*p_args[0]) > int(*p_args[1]);
		}
		if (p_method == StringName("coin")) {
			seed = seed * 1103515245u + 12345u;
			return bool((seed >> 16) & 1);
		}
		if (p_method == StringName("shrink")) {
			victim->clear();
			return int(*p_args[0]) < int(*p_args[1]);
		}
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return true; // ignored: the call failed
	}
};

} // namespace

TEST(ArraySearch, FindAndRfindScanFromTheirStart) {
	const Array a = array_of({ 1, 2, 1, 3 });
	struct Case {
		bool reverse;
		Variant value;
		int from;
		int expected;
	};
	const Case cases[] = {
		{ false, 1, 0, 0 },
		{ false, 1, 1, 2 },
		{ false, 1, 3, -1 },
		{ false, 1, 100, -1 },
		{ false, 1, -1, -1 }, // no counting from the end
		{ false, 1.0, 0, -1 }, // int and float differ in type
		{ false, 4, 0, -1 },
		{ true, 1, -1, 2 },
		{ true, 1, 1, 0 },
		{ true, 3, -2, -1 }, // from index 2 down
		{ true, 3, 100, 3 }, // past the end: from the last element
		{ true, 3, -10, 3 }, // still negative: from the last element
		{ true, 2, 0, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		EXPECT_EQ(c.reverse ? a.rfind(c.value, c.from) : a.find(c.value, c.from), c.expected);
	}
	EXPECT_EQ(Array().rfind(1, 0), -1);
	EXPECT_EQ(a.find_last(1), 2);
	EXPECT_EQ(a.find(array_of({}), 0), -1);
}

TEST(ArraySearch, CountHasAndErase) {
	Array a = array_of({ 1, String("a"), 1, array_of({ 2 }) });
	EXPECT_EQ(a.count(1), 2);
	EXPECT_EQ(a.count(1.0), 0);
	EXPECT_TRUE(a.has(String("a")));
	EXPECT_TRUE(a.has(array_of({ 2 }))); // arrays compare by content
	EXPECT_FALSE(a.has(NodePath("a")));

	a.erase(1);
	EXPECT_EQ(vtext(a), "[a, 1, [2]]");
	a.erase(7);
	EXPECT_EQ(vtext(a), "[a, 1, [2]]");
}

TEST(ArraySort, SortsByTheLessOperatorInPlace) {
	Array a = array_of({ 3, 1, 2 });
	Array other = a;
	EXPECT_EQ(&a.sort(), &a);
	EXPECT_EQ(vtext(other), "[1, 2, 3]"); // every handle sees the order

	Array mixed = array_of({ 2, 1.5 });
	mixed.sort();
	EXPECT_EQ(vtext(mixed), "[1.5, 2]");

	Array words = array_of({ String("b"), String("a"), String("c") });
	words.sort();
	EXPECT_EQ(vtext(words), "[a, b, c]");

	Array empty;
	empty.sort();
	EXPECT_EQ(empty.size(), 0);
}

TEST(ArraySort, UnorderedPairsStayWithinTheArray) {
	// Ints and Strings have no mutual order: those comparisons answer
	// false both ways. The result is some permutation of the elements.
	Array a;
	for (int i = 0; i < 300; i++) {
		if (i % 3 == 0) {
			a.push_back(itos((i * 7919) % 301));
		} else {
			a.push_back((i * 7919) % 301);
		}
	}
	std::map<std::string, int> before = census(a);
	a.sort();
	EXPECT_EQ(a.size(), 300);
	EXPECT_EQ(census(a), before);
}

TEST(ArraySort, CustomSortCallsTheMethod) {
	Comparer comparer;
	Array a = array_of({ 1, 3, 2 });
	EXPECT_EQ(&a.sort_custom(&comparer, "greater"), &a);
	EXPECT_EQ(vtext(a), "[3, 2, 1]");
	EXPECT_GT(comparer.calls, 0);
	EXPECT_EQ(a.bsearch_custom(2, &comparer, "greater", true), 1);
	EXPECT_EQ(a.bsearch_custom(2, &comparer, "greater", false), 2);
}

TEST(ArraySort, CustomSortWithoutObjectReportsAndKeepsTheOrder) {
	Array a = array_of({ 2, 1 });
	ErrorCapture capture;
	a.sort_custom(nullptr, "greater");
	EXPECT_EQ(vtext(a), "[2, 1]");
	EXPECT_EQ(a.bsearch_custom(1, nullptr, "greater"), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Parameter ' p_obj ' is null.", "Parameter ' p_obj ' is null." }));
}

TEST(ArraySort, FailingOrInconsistentMethodsStayWithinTheArray) {
	Comparer comparer;
	const char *methods[] = { "missing", "coin" };
	for (const char *method : methods) {
		SCOPED_TRACE(method);
		Array a;
		for (int i = 0; i < 300; i++) {
			a.push_back((i * 7919) % 301);
		}
		std::map<std::string, int> before = census(a);
		a.sort_custom(&comparer, method);
		EXPECT_EQ(census(a), before);
		int at = a.bsearch_custom(5, &comparer, method);
		EXPECT_TRUE(at >= 0 && at <= a.size());
	}
}

TEST(ArraySort, MethodChangingTheArrayCannotBreakTheSort) {
	Comparer comparer;
	Array a;
	for (int i = 0; i < 40; i++) {
		a.push_back(40 - i);
	}
	comparer.victim = &a;
	a.sort_custom(&comparer, "shrink");
	// The sort worked on its own copy and wrote the result back.
	EXPECT_EQ(a.size(), 40);
	EXPECT_EQ(int(a[0]), 1);
	EXPECT_EQ(int(a[39]), 40);

	a.bsearch_custom(20, &comparer, "shrink");
	EXPECT_EQ(a.size(), 0);
}

TEST(ArraySearch, BinarySearchGivesTheInsertionIndex) {
	const Array a = array_of({ 1, 2, 2, 3 });
	struct Case {
		Variant value;
		bool before;
		int expected;
	};
	const Case cases[] = {
		{ 2, true, 1 },
		{ 2, false, 3 },
		{ 0, true, 0 },
		{ 0, false, 0 },
		{ 4, true, 4 },
		{ 4, false, 4 },
		{ 2.5, true, 3 }, // int and float compare by value
		{ String("x"), true, 0 }, // no order: every comparison is false
		{ String("x"), false, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		EXPECT_EQ(a.bsearch(c.value, c.before), c.expected);
	}
	EXPECT_EQ(Array().bsearch(1), 0);
}
