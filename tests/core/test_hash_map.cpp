#include "core/hash_map.h"

#include "core/ordered_hash_map.h"

#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// The map's fields in their fixed order: table, power, count.
struct HashMapView {
	void **hash_table;
	uint8_t hash_table_power;
	uint32_t elements;
};

template <class M>
int bucket_count(const M &p_map) {
	const HashMapView *v = reinterpret_cast<const HashMapView *>(&p_map);
	return v->hash_table ? (1 << v->hash_table_power) : 0;
}

template <class M>
std::vector<int> walk(const M &p_map) {
	std::vector<int> out;
	for (const int *k = p_map.next(nullptr); k; k = p_map.next(k)) {
		out.push_back(*k);
	}
	return out;
}

std::vector<int> ordered_keys(const OrderedHashMap<int, int> &p_map) {
	std::vector<int> out;
	for (OrderedHashMap<int, int>::ConstElement E = p_map.front(); E; E = E.next()) {
		out.push_back(E.key());
	}
	return out;
}

// Every key in one bucket.
struct OneBucketHasher {
	static uint32_t hash(int) { return 5; }
};

} // namespace

TEST(HashMap, TableGrowsAtEightPerBucket) {
	HashMap<int, int> map;
	EXPECT_EQ(bucket_count(map), 0);
	struct Step {
		int count, buckets;
	};
	const Step steps[] = { { 1, 8 }, { 64, 8 }, { 65, 16 }, { 128, 16 }, { 129, 32 }, { 256, 32 }, { 257, 64 } };
	int inserted = 0;
	for (const Step &s : steps) {
		SCOPED_TRACE(s.count);
		while (inserted < s.count) {
			map[inserted] = inserted;
			inserted++;
		}
		EXPECT_EQ(int(map.size()), s.count);
		EXPECT_EQ(bucket_count(map), s.buckets);
	}
}

TEST(HashMap, TableShrinksBelowHalfAndFreesWhenEmpty) {
	uint64_t before = Memory::get_alloc_count();
	HashMap<int, int> map;
	for (int i = 0; i < 129; i++) {
		map.set(i, i);
	}
	ASSERT_EQ(bucket_count(map), 32);
	struct Step {
		int count, buckets;
	};
	const Step steps[] = { { 128, 32 }, { 127, 16 }, { 64, 16 }, { 63, 8 }, { 1, 8 }, { 0, 0 } };
	int remaining = 129;
	for (const Step &s : steps) {
		SCOPED_TRACE(s.count);
		while (remaining > s.count) {
			remaining--;
			EXPECT_TRUE(map.erase(remaining));
		}
		EXPECT_EQ(bucket_count(map), s.buckets);
	}
	EXPECT_TRUE(map.empty());
	EXPECT_EQ(map.next(nullptr), nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), before);
}

TEST(HashMap, DefaultHashes) {
	EXPECT_EQ(HashMapHasherDefault::hash(int64_t(0)), 720020139u);
	EXPECT_EQ(HashMapHasherDefault::hash(uint64_t(0)), 720020139u);
	EXPECT_EQ(HashMapHasherDefault::hash(0LL), 720020139u);
	EXPECT_EQ(HashMapHasherDefault::hash(0ULL), 720020139u);
	EXPECT_EQ(hash_one_uint64(0), 720020139u);
	EXPECT_NE(HashMapHasherDefault::hash(int64_t(1)), 1u);
	EXPECT_EQ(HashMapHasherDefault::hash(int32_t(-1)), 0xFFFFFFFFu);
	EXPECT_EQ(HashMapHasherDefault::hash(uint32_t(77)), 77u);
	EXPECT_EQ(HashMapHasherDefault::hash('a'), 97u);
	EXPECT_EQ(HashMapHasherDefault::hash(L'a'), 97u);
	EXPECT_EQ(HashMapHasherDefault::hash(uint16_t(9)), 9u);
}

TEST(HashMap, SetGetAndErase) {
	HashMap<int64_t, int> map;
	map.set(5, 50);
	map.set(-5, 7);
	map.set(5, 55);
	EXPECT_EQ(map.size(), 2u);
	EXPECT_EQ(map.get(5), 55);
	EXPECT_TRUE(map.has(-5));
	EXPECT_FALSE(map.has(6));
	EXPECT_EQ(map.getptr(6), nullptr);
	map[6] += 3;
	EXPECT_EQ(*map.getptr(6), 3);
	EXPECT_FALSE(map.erase(7));
	EXPECT_TRUE(map.erase(-5));
	EXPECT_FALSE(map.has(-5));
	EXPECT_EQ(map.get_element(5)->value(), 55);
	EXPECT_EQ(map.get_element(5)->key(), 5);
}

TEST(HashMap, GetOfMissingKeyReportsAndGivesDefault) {
	HashMap<int, int> map;
	map.set(1, 10);
	ErrorCapture capture;
	int &missing = map.get(2);
	EXPECT_EQ(missing, 0);
	missing = 99;
	const HashMap<int, int> &cmap = map;
	EXPECT_EQ(cmap.get(3), 0);
	EXPECT_EQ(cmap[4], 0);
	ASSERT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !res ' is true. returned: *res");
	EXPECT_EQ(capture.errors[0].function, "get");
	EXPECT_EQ(capture.errors[0].file, "core/hash_map.h");
	EXPECT_EQ(map.size(), 1u);
	EXPECT_FALSE(map.has(2));
}

TEST(HashMap, NextVisitsEveryKeyOnce) {
	HashMap<int, int> map;
	for (int i = 0; i < 1000; i++) {
		map[i * 7] = i;
	}
	std::vector<int> keys = walk(map);
	EXPECT_EQ(keys.size(), 1000u);
	EXPECT_EQ(std::set<int>(keys.begin(), keys.end()).size(), 1000u);

	List<int> key_list;
	map.get_key_list(&key_list);
	std::vector<int> listed;
	for (List<int>::Element *E = key_list.front(); E; E = E->next()) {
		listed.push_back(E->get());
	}
	EXPECT_EQ(listed, keys);

	ErrorCapture capture;
	int absent = 3;
	EXPECT_EQ(map.next(&absent), nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !e ' is true. returned: __null");
	EXPECT_EQ(capture.errors[0].function, "next");
}

TEST(HashMap, NewKeysGoToChainHeadAndCopiesReverseChains) {
	// With 8 buckets and the value as its own hash, 0, 8 and 16 share bucket 0.
	HashMap<int, int> map;
	map[0] = 0;
	map[8] = 1;
	map[16] = 2;
	map[3] = 3;
	EXPECT_EQ(walk(map), (std::vector<int>{ 16, 8, 0, 3 }));

	HashMap<int, int> copy = map;
	EXPECT_EQ(walk(copy), (std::vector<int>{ 0, 8, 16, 3 }));
	EXPECT_EQ(copy.get(16), 2);
	copy[0] = 100;
	EXPECT_EQ(map.get(0), 0);

	HashMap<int, int> assigned;
	assigned[1] = 1;
	assigned = map;
	EXPECT_EQ(walk(assigned), (std::vector<int>{ 0, 8, 16, 3 }));
	assigned = assigned;
	EXPECT_EQ(assigned.size(), 4u);
}

TEST(HashMap, EqualHashesStillCompareKeys) {
	HashMap<int, int, OneBucketHasher> map;
	for (int i = 0; i < 100; i++) {
		map.set(i, i * 2);
	}
	EXPECT_EQ(map.size(), 100u);
	for (int i = 0; i < 100; i++) {
		EXPECT_EQ(map.get(i), i * 2);
	}
	EXPECT_TRUE(map.erase(50));
	EXPECT_FALSE(map.has(50));
	EXPECT_EQ(map.size(), 99u);
}

TEST(HashMap, ClearFreesEverything) {
	uint64_t before = Memory::get_alloc_count();
	HashMap<int, int> map;
	EXPECT_EQ(Memory::get_alloc_count(), before);
	for (int i = 0; i < 100; i++) {
		map[i] = i;
	}
	map.clear();
	EXPECT_EQ(Memory::get_alloc_count(), before);
	EXPECT_EQ(bucket_count(map), 0);
	map[1] = 1;
	EXPECT_EQ(bucket_count(map), 8);
}

TEST(OrderedHashMap, KeepsInsertionOrder) {
	OrderedHashMap<int, int> map;
	const int keys[] = { 40, 3, 17, 8, 0 };
	for (int k : keys) {
		map.insert(k, k * 10);
	}
	EXPECT_EQ(ordered_keys(map), (std::vector<int>{ 40, 3, 17, 8, 0 }));
	EXPECT_EQ(map.size(), 5);
	EXPECT_EQ(map.back().key(), 0);
	EXPECT_EQ(map.front().next().value(), 30);
	EXPECT_EQ(map.back().prev().key(), 8);

	// Re-inserting keeps the place; erase then insert moves the key last.
	map.insert(3, 33);
	EXPECT_EQ(ordered_keys(map), (std::vector<int>{ 40, 3, 17, 8, 0 }));
	EXPECT_EQ(map.find(3).value(), 33);
	EXPECT_TRUE(map.erase(3));
	EXPECT_FALSE(map.erase(3));
	map.insert(3, 1);
	EXPECT_EQ(ordered_keys(map), (std::vector<int>{ 40, 17, 8, 0, 3 }));
}

TEST(OrderedHashMap, FindBracketAndHas) {
	OrderedHashMap<int, int> map;
	EXPECT_FALSE(map.find(1));
	EXPECT_FALSE(map.front());
	map[2] = 20;
	map[1] += 5;
	EXPECT_TRUE(map.has(1));
	EXPECT_FALSE(map.has(3));
	EXPECT_EQ(map.find(1).value(), 5);
	EXPECT_EQ(ordered_keys(map), (std::vector<int>{ 2, 1 }));
	EXPECT_DEATH((void)map.find(3).key(), "FATAL: Condition ' !list_element ' is true\\.");
}

TEST(OrderedHashMap, EraseWhileWalking) {
	OrderedHashMap<int, int> map;
	for (int i = 0; i < 200; i++) {
		map.insert(i, i);
	}
	for (OrderedHashMap<int, int>::Element E = map.front(); E; E = E.next()) {
		if (E.key() % 2 == 0) {
			map.erase(E);
		}
	}
	EXPECT_EQ(map.size(), 100);
	int expected = 1;
	for (OrderedHashMap<int, int>::Element E = map.front(); E; E = E.next()) {
		EXPECT_EQ(E.key(), expected);
		expected += 2;
	}
	map.clear();
	EXPECT_TRUE(map.empty());
}

TEST(OrderedHashMap, CopiesKeepOrder) {
	OrderedHashMap<int, int> map;
	map.insert(5, 1);
	map.insert(1, 2);
	map.insert(9, 3);
	OrderedHashMap<int, int> copy = map;
	copy[1] = 20;
	EXPECT_EQ(ordered_keys(copy), (std::vector<int>{ 5, 1, 9 }));
	EXPECT_EQ(map.find(1).value(), 2);
	OrderedHashMap<int, int> assigned;
	assigned.insert(7, 7);
	assigned = map;
	EXPECT_EQ(ordered_keys(assigned), (std::vector<int>{ 5, 1, 9 }));
	assigned = assigned;
	EXPECT_EQ(ordered_keys(assigned), (std::vector<int>{ 5, 1, 9 }));
}

TEST(HashMap, AddingWithoutMemoryLeavesTheMapAsItWas) {
	HashMap<int, int> map;
	ErrorCapture capture;
	// The first key also makes the table; a later one only its element.
	for (int key : { 1, 2 }) {
		SCOPED_TRACE(key);
		for_each_failed_allocation([&]() { map.erase(key); map.set(key, key * 10); },
				[&](uint64_t p_index) { EXPECT_FALSE(map.has(key)); });
		Memory::begin_allocation_failure(1);
		map[key] = 5;
		Memory::end_allocation_failure();
		EXPECT_FALSE(map.has(key));
		map.set(key, key * 10);
	}
	EXPECT_EQ(map.size(), 2u);
	EXPECT_EQ(map[1], 10);
	// The scratch value [] hands out reads as new every time.
	Memory::begin_allocation_failure(1);
	int &scratch = map[3];
	Memory::end_allocation_failure();
	EXPECT_EQ(scratch, 0);
}
