#include "core/sort.h"

#include "core/pair.h"
#include "core/vmap.h"
#include "core/vset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Remembers the first pair it was asked about.
struct FirstComparison {
	static int first_a;
	static int first_b;
	static bool seen;
	bool operator()(int a, int b) const {
		if (!seen) {
			seen = true;
			first_a = a;
			first_b = b;
		}
		return a < b;
	}
};
int FirstComparison::first_a = 0;
int FirstComparison::first_b = 0;
bool FirstComparison::seen = false;

// Comparators that are not strict weak orders, as scripts may write them.
struct LessOrEqual {
	bool operator()(int a, int b) const { return a <= b; }
};
struct AlwaysTrue {
	bool operator()(int, int) const { return true; }
};
struct AlwaysFalse {
	bool operator()(int, int) const { return false; }
};

std::vector<int> random_ints(int p_count, uint32_t p_seed, int p_range) {
	std::mt19937 rng(p_seed);
	std::vector<int> v(p_count);
	for (int &x : v) {
		x = int(rng() % uint32_t(p_range));
	}
	return v;
}

template <class C>
void sort_and_check_permutation(std::vector<int> p_data) {
	// Sorting a copy on the heap lets the sanitizer catch a step past either end.
	std::vector<int> before = p_data;
	SortArray<int, C> sorter;
	sorter.sort(p_data.data(), int(p_data.size()));
	std::sort(before.begin(), before.end());
	std::vector<int> after = p_data;
	std::sort(after.begin(), after.end());
	EXPECT_EQ(after, before);
}

} // namespace

TEST(SortArray, SixteenElementsSkipPartitioning) {
	// Median-of-three starts by comparing the first and middle elements;
	// the insertion pass starts by comparing the second with the first.
	std::vector<int> v = { 15, 3, 7, 1, 9, 11, 0, 2, 14, 5, 6, 4, 13, 12, 8, 10, 16 };
	struct Case {
		int count, first_a, first_b;
	};
	const Case cases[] = { { 16, 3, 15 }, { 17, 15, 14 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		std::vector<int> data(v.begin(), v.begin() + c.count);
		FirstComparison::seen = false;
		SortArray<int, FirstComparison> sorter;
		sorter.sort(data.data(), c.count);
		EXPECT_EQ(FirstComparison::first_a, c.first_a);
		EXPECT_EQ(FirstComparison::first_b, c.first_b);
		EXPECT_TRUE(std::is_sorted(data.begin(), data.end()));
	}
}

TEST(SortArray, ThousandElementsEndSorted) {
	std::vector<int> ascending(1000);
	for (int i = 0; i < 1000; i++) {
		ascending[i] = i;
	}
	std::vector<int> descending(ascending.rbegin(), ascending.rend());
	std::vector<int> equal(1000, 7);
	std::vector<int> organ_pipe(1000);
	for (int i = 0; i < 1000; i++) {
		organ_pipe[i] = i < 500 ? i : 999 - i;
	}
	const std::vector<int> inputs[] = { ascending, descending, equal, organ_pipe, random_ints(1000, 1, 1000), random_ints(1000, 2, 4) };
	for (const std::vector<int> &input : inputs) {
		std::vector<int> data = input;
		SortArray<int> sorter;
		sorter.sort(data.data(), int(data.size()));
		std::vector<int> expected = input;
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(data, expected);
	}
}

TEST(SortArray, HeapSortFallbackSorts) {
	// A depth budget of 0 sends the whole range through heap sort.
	std::vector<int> data = random_ints(500, 3, 100);
	std::vector<int> expected = data;
	std::sort(expected.begin(), expected.end());
	SortArray<int> sorter;
	sorter.introsort(0, int(data.size()), data.data(), 0);
	EXPECT_EQ(data, expected);

	std::vector<int> partial = random_ints(300, 4, 1000);
	expected = partial;
	std::sort(expected.begin(), expected.end());
	sorter.partial_sort(0, int(partial.size()), int(partial.size()), partial.data());
	EXPECT_EQ(partial, expected);
}

TEST(SortArray, SortsWithCustomComparatorAndEmptyInput) {
	struct Greater {
		bool operator()(int a, int b) const { return a > b; }
	};
	std::vector<int> data = random_ints(100, 5, 50);
	SortArray<int, Greater> sorter;
	sorter.sort(data.data(), int(data.size()));
	EXPECT_TRUE(std::is_sorted(data.rbegin(), data.rend()));
	sorter.sort(nullptr, 0);
}

TEST(SortArray, InconsistentComparatorStaysInsideArray) {
	const std::vector<int> inputs[] = { std::vector<int>(1000, 3), random_ints(1000, 6, 10), random_ints(1000, 7, 100000), random_ints(17, 8, 3), random_ints(5, 9, 3) };
	for (const std::vector<int> &input : inputs) {
		SCOPED_TRACE(input.size());
		sort_and_check_permutation<LessOrEqual>(input);
		sort_and_check_permutation<AlwaysTrue>(input);
		sort_and_check_permutation<AlwaysFalse>(input);
	}
}

TEST(Pair, HoldsBothFields) {
	Pair<int, int> empty;
	EXPECT_EQ(empty.first, 0);
	EXPECT_EQ(empty.second, 0);
	Pair<int, double> p(1, 2.5);
	EXPECT_EQ(p.first, 1);
	EXPECT_EQ(p.second, 2.5);
	EXPECT_TRUE(Comparator<int>()(1, 2));
	EXPECT_FALSE(_DefaultComparator<int>()(2, 2));
}

TEST(VMap, KeepsKeysSortedAndFindsInsertionPoint) {
	VMap<int, int> map;
	bool exact = true;
	EXPECT_EQ(map._find(4, exact), 0);
	EXPECT_FALSE(exact);
	EXPECT_EQ(map._find_exact(4), -1);

	EXPECT_EQ(map.insert(5, 50), 0);
	EXPECT_EQ(map.insert(1, 10), 0);
	EXPECT_EQ(map.insert(3, 30), 1);
	ASSERT_EQ(map.size(), 3);
	EXPECT_EQ(map.getk(0), 1);
	EXPECT_EQ(map.getk(1), 3);
	EXPECT_EQ(map.getk(2), 5);

	EXPECT_EQ(map.insert(3, 33), 1);
	EXPECT_EQ(map.size(), 3);
	EXPECT_EQ(map.getv(1), 33);

	struct Case {
		int key, index;
		bool exact;
	};
	const Case cases[] = { { 0, 0, false }, { 1, 0, true }, { 2, 1, false }, { 3, 1, true }, { 4, 2, false }, { 5, 2, true }, { 6, 3, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		EXPECT_EQ(map._find(c.key, exact), c.index);
		EXPECT_EQ(exact, c.exact);
		EXPECT_EQ(map._find_exact(c.key), c.exact ? c.index : -1);
		EXPECT_EQ(map.has(c.key), c.exact);
	}
}

TEST(VMap, BracketInsertsDefaultAndEraseRemoves) {
	VMap<int, int> map;
	map.insert(2, 20);
	map[1] += 5;
	EXPECT_EQ(map.size(), 2);
	EXPECT_EQ(map.getk(0), 1);
	EXPECT_EQ(map.getv(0), 5);
	map.erase(2);
	map.erase(7);
	EXPECT_EQ(map.size(), 1);
	EXPECT_FALSE(map.has(2));

	VMap<int, int> copy = map;
	copy[1] = 100;
	EXPECT_EQ(map[1], 5);
	map.clear();
	EXPECT_TRUE(map.empty());
}

TEST(VSet, KeepsValuesSortedAndUnique) {
	VSet<int> set;
	const int values[] = { 5, 1, 3, 5, 1 };
	for (int v : values) {
		set.insert(v);
	}
	ASSERT_EQ(set.size(), 3);
	EXPECT_EQ(set[0], 1);
	EXPECT_EQ(set[1], 3);
	EXPECT_EQ(set[2], 5);
	EXPECT_TRUE(set.has(3));
	EXPECT_EQ(set.find(5), 2);
	EXPECT_EQ(set.find(4), -1);
	set.erase(3);
	set.erase(4);
	EXPECT_EQ(set.size(), 2);
	EXPECT_FALSE(set.has(3));
}

TEST(SortArray, SelectionPlacesTheNthElement) {
	// Sizes on both sides of the insertion-sort cut-off (3) and large enough
	// to exhaust the partition budget with a sorted-ish input.
	const int sizes[] = { 1, 2, 3, 4, 5, 17, 100, 1000 };
	for (int n : sizes) {
		std::vector<int> data = random_ints(n, uint32_t(n) * 7u + 1u, n / 2 + 1);
		std::vector<int> sorted = data;
		std::sort(sorted.begin(), sorted.end());
		for (int nth : { 0, n / 2, n - 1 }) {
			SCOPED_TRACE(testing::Message() << "n " << n << " nth " << nth);
			std::vector<int> work = data;
			SortArray<int> sorter;
			sorter.nth_element(0, n, nth, work.data());
			EXPECT_EQ(work[nth], sorted[nth]);
			for (int i = 0; i < nth; i++) {
				EXPECT_FALSE(work[nth] < work[i]);
			}
			for (int i = nth + 1; i < n; i++) {
				EXPECT_FALSE(work[i] < work[nth]);
			}
			std::sort(work.begin(), work.end());
			EXPECT_EQ(work, sorted);
		}
	}
}

TEST(SortArray, SelectionHeapFallbackOnAdversarialInput) {
	// An organ-pipe input makes median-of-three pick poor pivots, so the
	// partition budget (2 * floor(log2 n)) runs out and the heap takes over.
	const int n = 512;
	std::vector<int> data(n);
	for (int i = 0; i < n; i++) {
		data[i] = i < n / 2 ? i : n - 1 - i;
	}
	std::vector<int> sorted = data;
	std::sort(sorted.begin(), sorted.end());
	for (int nth : { 1, 200, 511 }) {
		std::vector<int> work = data;
		SortArray<int> sorter;
		sorter.nth_element(0, n, nth, work.data());
		EXPECT_EQ(work[nth], sorted[nth]);
		for (int i = 0; i < n; i++) {
			EXPECT_TRUE(i < nth ? work[i] <= work[nth] : work[i] >= work[nth]);
		}
	}
}

TEST(SortArray, SelectionWorksOnASubrange) {
	int data[] = { 9, 8, 5, 1, 4, 2, 3, 0, 7 };
	SortArray<int> sorter;
	sorter.nth_element(2, 7, 4, data);
	EXPECT_EQ(data[0], 9);
	EXPECT_EQ(data[1], 8);
	EXPECT_EQ(data[4], 3);
	EXPECT_EQ(data[7], 0);
	EXPECT_EQ(data[8], 7);
}
