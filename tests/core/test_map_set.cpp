#include "core/map.h"

#include "core/set.h"

#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// The fixed head of every tree element: color, right, left, parent, then
// the in-order chain.
struct NodeView {
	int color;
	NodeView *right;
	NodeView *left;
	NodeView *parent;
	NodeView *next;
	NodeView *prev;
};

const NodeView *nil_node() {
	return reinterpret_cast<const NodeView *>(&_GlobalNilClass::_nil);
}

const NodeView *view(const void *p_element) {
	return static_cast<const NodeView *>(p_element);
}

// The real root: the node whose parent is the pseudo-root.
const NodeView *root_of(const NodeView *p_node) {
	while (p_node->parent->parent != nil_node()) {
		p_node = p_node->parent;
	}
	return p_node;
}

// Black height of the subtree; fails the test on a red-red edge, a broken
// parent link or unequal black heights.
int black_height(const NodeView *p_node) {
	if (p_node == nil_node()) {
		return 1;
	}
	if (p_node->left != nil_node()) {
		EXPECT_EQ(p_node->left->parent, p_node);
	}
	if (p_node->right != nil_node()) {
		EXPECT_EQ(p_node->right->parent, p_node);
	}
	if (p_node->color == 0) {
		EXPECT_EQ(p_node->left->color, 1);
		EXPECT_EQ(p_node->right->color, 1);
	}
	int left = black_height(p_node->left);
	int right = black_height(p_node->right);
	EXPECT_EQ(left, right);
	return left + p_node->color;
}

int count_nodes(const NodeView *p_node) {
	return p_node == nil_node() ? 0 : 1 + count_nodes(p_node->left) + count_nodes(p_node->right);
}

void expect_nil_untouched() {
	const _GlobalNil &nil = _GlobalNilClass::_nil;
	EXPECT_EQ(nil.color, 1);
	EXPECT_EQ(nil.left, &nil);
	EXPECT_EQ(nil.right, &nil);
	EXPECT_EQ(nil.parent, &nil);
}

template <class M>
void expect_valid_tree(const M &p_map) {
	expect_nil_untouched();
	if (!p_map.front()) {
		EXPECT_EQ(p_map.size(), 0);
		return;
	}
	const NodeView *root = root_of(view(p_map.front()));
	EXPECT_EQ(root->color, 1);
	black_height(root);
	EXPECT_EQ(count_nodes(root), p_map.size());
}

std::vector<int> keys(const Map<int, int> &p_map) {
	std::vector<int> out;
	for (const Map<int, int>::Element *E = p_map.front(); E; E = E->next()) {
		out.push_back(E->key());
	}
	return out;
}

std::vector<int> keys_backwards(const Map<int, int> &p_map) {
	std::vector<int> out;
	for (const Map<int, int>::Element *E = p_map.back(); E; E = E->prev()) {
		out.insert(out.begin(), E->key());
	}
	return out;
}

// Built by a static initialiser: the sentinel must already be in place.
Map<int, int> make_static_map() {
	Map<int, int> m;
	m[2] = 20;
	m[1] = 10;
	return m;
}
Map<int, int> static_map = make_static_map();

} // namespace

TEST(Map, EmptyMapAllocatesNothing) {
	uint64_t before = Memory::get_alloc_count();
	Map<int, int> map;
	EXPECT_EQ(map.find(1), nullptr);
	EXPECT_FALSE(map.erase(1));
	EXPECT_EQ(map.front(), nullptr);
	EXPECT_EQ(map.back(), nullptr);
	EXPECT_TRUE(map.empty());
	EXPECT_EQ(Memory::get_alloc_count(), before);
	expect_nil_untouched();
}

TEST(Map, InsertingInOrderKeepsTreeBalanced) {
	Map<int, int> map;
	for (int k = 1; k <= 7; k++) {
		map.insert(k, k * 10);
	}
	EXPECT_EQ(keys(map), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7 }));
	EXPECT_EQ(keys_backwards(map), (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7 }));
	const NodeView *root = root_of(view(map.front()));
	EXPECT_EQ(root->color, 1);
	EXPECT_EQ(static_cast<const void *>(root), static_cast<const void *>(map.find(2)));
	expect_valid_tree(map);
	EXPECT_EQ(map[5], 50);
}

TEST(Map, EraseWithTwoChildrenKeepsSuccessorAddress) {
	Map<int, int> map;
	for (int k = 1; k <= 7; k++) {
		map.insert(k, k * 10);
	}
	const Map<int, int>::Element *two = map.find(2);
	const NodeView *node = view(two);
	ASSERT_NE(node->left, nil_node());
	ASSERT_NE(node->right, nil_node());
	const Map<int, int>::Element *successor = two->next();
	ASSERT_EQ(successor->key(), 3);

	EXPECT_TRUE(map.erase(2));
	EXPECT_EQ(map.find(3), successor);
	EXPECT_EQ(successor->value(), 30);
	EXPECT_EQ(keys(map), (std::vector<int>{ 1, 3, 4, 5, 6, 7 }));
	EXPECT_EQ(keys_backwards(map), (std::vector<int>{ 1, 3, 4, 5, 6, 7 }));
	expect_valid_tree(map);
}

TEST(Map, RandomInsertsAndErasesMatchStdMap) {
	std::mt19937 rng(1234);
	Map<int, int> map;
	std::map<int, int> reference;
	for (int step = 0; step < 4000; step++) {
		int key = int(rng() % 300);
		if (rng() % 3 == 0) {
			EXPECT_EQ(map.erase(key), reference.erase(key) == 1);
		} else {
			map.insert(key, step);
			reference[key] = step;
		}
		if (step % 97 == 0) {
			expect_valid_tree(map);
		}
	}
	expect_valid_tree(map);
	std::vector<int> expected;
	for (const auto &kv : reference) {
		expected.push_back(kv.first);
		EXPECT_EQ(map.find(kv.first)->value(), kv.second);
	}
	EXPECT_EQ(keys(map), expected);
	EXPECT_EQ(keys_backwards(map), expected);
	EXPECT_EQ(map.size(), int(reference.size()));
}

TEST(Map, BracketInsertsDefaultValue) {
	Map<int, int> map;
	map.insert(1, 10);
	EXPECT_EQ(map[2], 0);
	EXPECT_EQ(map.size(), 2);
	map[2] = 5;
	EXPECT_EQ(map.find(2)->get(), 5);
	map.insert(2, 6);
	EXPECT_EQ(map.size(), 2);
	EXPECT_EQ(map[2], 6);
	EXPECT_TRUE(map.has(1));
	EXPECT_FALSE(map.has(3));
}

TEST(Map, ConstBracketOnMissingKeyDies) {
	Map<int, int> map;
	const Map<int, int> &cmap = map;
	EXPECT_DEATH((void)cmap[1], "FATAL: Condition ' !_data._root ' is true\\.");
	map.insert(2, 20);
	EXPECT_EQ(cmap[2], 20);
	EXPECT_DEATH((void)cmap[1], "FATAL: Condition ' !e ' is true\\.\n   At: core/map\\.h:[0-9]+:operator\\[\\]\\(\\)");
}

TEST(Map, ClearFreesEverythingAndStartsOver) {
	uint64_t before = Memory::get_alloc_count();
	Map<int, int> map;
	for (int k = 0; k < 20; k++) {
		map[k] = k;
	}
	map.clear();
	EXPECT_EQ(Memory::get_alloc_count(), before);
	EXPECT_EQ(map.size(), 0);
	EXPECT_EQ(map.front(), nullptr);
	map.insert(1, 1);
	// The pseudo-root comes back with the first element.
	EXPECT_EQ(Memory::get_alloc_count(), before + 2);
	EXPECT_EQ(keys(map), (std::vector<int>{ 1 }));
}

TEST(Map, CopiesAreDeep) {
	Map<int, int> a;
	a[1] = 10;
	a[2] = 20;
	Map<int, int> b = a;
	Map<int, int> c;
	c[9] = 90;
	c = a;
	b[1] = 11;
	c.erase(2);
	EXPECT_EQ(a[1], 10);
	EXPECT_EQ(keys(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(keys(c), (std::vector<int>{ 1 }));
	a = a;
	EXPECT_EQ(keys(a), (std::vector<int>{ 1, 2 }));
	expect_valid_tree(b);
}

TEST(Map, StaticInitialiserSeesSentinel) {
	EXPECT_EQ(keys(static_map), (std::vector<int>{ 1, 2 }));
	expect_valid_tree(static_map);
}

TEST(Set, InsertReturnsExistingElement) {
	Set<int> set;
	Set<int>::Element *e = set.insert(3);
	EXPECT_EQ(set.insert(3), e);
	set.insert(1);
	set.insert(2);
	EXPECT_EQ(set.size(), 3);
	std::vector<int> values;
	for (const Set<int>::Element *E = set.front(); E; E = E->next()) {
		values.push_back(E->get());
	}
	EXPECT_EQ(values, (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(set.back()->get(), 3);
	EXPECT_TRUE(set.has(2));
	EXPECT_TRUE(set.erase(2));
	EXPECT_FALSE(set.erase(2));
	EXPECT_FALSE(set.has(2));
}

TEST(Set, RandomInsertsAndErasesMatchStdSet) {
	std::mt19937 rng(99);
	Set<int> set;
	std::set<int> reference;
	for (int step = 0; step < 3000; step++) {
		int key = int(rng() % 200);
		if (rng() % 2 == 0) {
			EXPECT_EQ(set.erase(key), reference.erase(key) == 1);
		} else {
			set.insert(key);
			reference.insert(key);
		}
	}
	expect_valid_tree(set);
	std::vector<int> expected(reference.begin(), reference.end());
	std::vector<int> values;
	for (const Set<int>::Element *E = set.front(); E; E = E->next()) {
		values.push_back(E->get());
	}
	EXPECT_EQ(values, expected);

	Set<int> copy = set;
	copy.clear();
	EXPECT_EQ(set.size(), int(reference.size()));
	set = set;
	EXPECT_EQ(set.size(), int(reference.size()));
}

TEST(Set, LowerBoundFindsFirstNotLess) {
	Set<int> set;
	EXPECT_EQ(set.lower_bound(3), nullptr);
	for (int v : { 10, 20, 30, 40, 50 }) {
		set.insert(v);
	}
	struct Case {
		int value, expected; // expected -1: none
	};
	const Case cases[] = { { 5, 10 }, { 10, 10 }, { 11, 20 }, { 49, 50 }, { 50, 50 }, { 51, -1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		const Set<int>::Element *E = set.lower_bound(c.value);
		if (c.expected < 0) {
			EXPECT_EQ(E, nullptr);
		} else {
			ASSERT_NE(E, nullptr);
			EXPECT_EQ(E->get(), c.expected);
		}
	}
}

TEST(Map, InsertWithoutMemoryReturnsNullAndKeepsTheMap) {
	Map<int, int> map;
	map[1] = 10;
	ErrorCapture capture;
	for_each_failed_allocation([&]() { map.erase(2); map.insert(2, 20); },
			[&](uint64_t p_index) {
				EXPECT_FALSE(map.has(2));
				EXPECT_EQ(map.size(), 1);
			});
	Memory::begin_allocation_failure(1);
	map[3] = 30;
	Memory::end_allocation_failure();
	EXPECT_FALSE(map.has(3));
	EXPECT_EQ(map[1], 10);

	// The first insert also makes the tree's root.
	for (uint64_t index : { 1, 2 }) {
		Map<int, int> fresh;
		Set<int> set;
		Memory::begin_allocation_failure(index);
		EXPECT_EQ(fresh.insert(1, 1), nullptr);
		Memory::end_allocation_failure();
		Memory::begin_allocation_failure(index);
		EXPECT_EQ(set.insert(1), nullptr);
		Memory::end_allocation_failure();
		EXPECT_TRUE(fresh.empty());
		EXPECT_TRUE(set.empty());
		fresh.insert(5, 50);
		EXPECT_EQ(fresh[5], 50);
	}
}
