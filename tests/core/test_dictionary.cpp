#include "core/dictionary.h"

#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Dictionary, KeysKeepInsertionOrder) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	d["c"] = 3;
	EXPECT_TRUE(same(d.keys(), array_of({ "b", "a", "c" })));
	EXPECT_TRUE(same(d.values(), array_of({ 1, 2, 3 })));

	// A new value keeps the key's place; erasing and setting again moves
	// it last.
	d["b"] = 10;
	d.erase("a");
	d["a"] = 20;
	EXPECT_TRUE(same(d.keys(), array_of({ "b", "c", "a" })));
	EXPECT_TRUE(same(d.values(), array_of({ 10, 3, 20 })));

	List<Variant> keys;
	d.get_key_list(&keys);
	ASSERT_EQ(keys.size(), 3);
	EXPECT_TRUE(same(keys.back()->get(), "a"));
}

TEST(Dictionary, KeysMatchByTypeAndContent) {
	Dictionary d;
	d[1] = "int";
	d[1.0] = "float";
	d[String("1")] = "string";
	EXPECT_EQ(d.size(), 3);
	EXPECT_TRUE(same(d[1], "int"));
	EXPECT_TRUE(same(d[1.0], "float"));

	Dictionary only_int;
	only_int[1] = true;
	EXPECT_FALSE(only_int.has(1.0));
	EXPECT_TRUE(only_int.has(1));

	// Value keys: a Vector2 and an array with equal contents find the entry.
	Dictionary values;
	Array key;
	key.push_back(1);
	values[Vector2(1, 2)] = "v";
	values[key] = "a";
	Array same_key;
	same_key.push_back(1);
	EXPECT_TRUE(values.has(Vector2(1, 2)));
	EXPECT_TRUE(values.has(same_key));
	EXPECT_FALSE(values.has(Vector2(1, 3)));
}

TEST(Dictionary, ReadingAMissingKeyThroughBracketsInsertsNil) {
	Dictionary d;
	d["first"] = 1;
	EXPECT_EQ(d["missing"].get_type(), Variant::NIL);
	const Dictionary &constant = d;
	EXPECT_EQ(constant["also"].get_type(), Variant::NIL);
	EXPECT_TRUE(same(d.keys(), array_of({ "first", "missing", "also" })));

	// The looking-only forms add nothing.
	EXPECT_EQ(d.get_valid("absent").get_type(), Variant::NIL);
	EXPECT_FALSE(d.has("absent"));
	EXPECT_EQ(d.getptr("absent"), nullptr);
	EXPECT_EQ(constant.getptr("absent"), nullptr);
	EXPECT_EQ(d.size(), 3);
	ASSERT_NE(d.getptr("first"), nullptr);
	EXPECT_EQ(int(*d.getptr("first")), 1);
}

TEST(Dictionary, EraseIgnoresAbsentKeysSilently) {
	Dictionary d;
	d["a"] = 1;
	ErrorCapture capture;
	d.erase("b");
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_EQ(d.size(), 1);
	d.erase("a");
	EXPECT_TRUE(d.empty());
}

TEST(Dictionary, NextWalksTheKeysInOrder) {
	Dictionary d;
	EXPECT_EQ(d.next(), nullptr);
	d["x"] = 1;
	d["y"] = 2;
	const Variant *k = d.next();
	ASSERT_NE(k, nullptr);
	EXPECT_TRUE(same(*k, "x"));
	k = d.next(k);
	ASSERT_NE(k, nullptr);
	EXPECT_TRUE(same(*k, "y"));
	EXPECT_EQ(d.next(k), nullptr);
	Variant absent = "z";
	EXPECT_EQ(d.next(&absent), nullptr);
}

TEST(Dictionary, HasAllTestsEveryKey) {
	Dictionary d;
	d["a"] = 1;
	d["b"] = 2;
	Array keys;
	EXPECT_TRUE(d.has_all(keys));
	keys.push_back("a");
	keys.push_back("b");
	EXPECT_TRUE(d.has_all(keys));
	keys.push_back("c");
	EXPECT_FALSE(d.has_all(keys));
}

TEST(Dictionary, HandlesShareOneBody) {
	Dictionary first;
	Dictionary second = first;
	second["k"] = 1;
	EXPECT_TRUE(first.has("k"));
	EXPECT_TRUE(first == second);

	Dictionary other;
	other["k"] = 1;
	EXPECT_FALSE(first == other);

	Dictionary third;
	third = first;
	third.clear();
	EXPECT_TRUE(first.empty());
	first = first;
	EXPECT_TRUE(first == second);
}

TEST(Dictionary, DuplicateKeepsOrderAndSharesNestedValues) {
	Dictionary nested;
	Dictionary d;
	d["z"] = nested;
	d["a"] = 1;
	Dictionary copy = d.duplicate();
	EXPECT_FALSE(copy == d);
	EXPECT_TRUE(same(copy.keys(), array_of({ "z", "a" })));

	copy["new"] = 2;
	EXPECT_FALSE(d.has("new"));

	Dictionary shared_inner = copy["z"];
	shared_inner["inner"] = 3;
	EXPECT_TRUE(nested.has("inner"));
}

TEST(Dictionary, ManyKeysSurviveGrowingAndShrinking) {
	Dictionary d;
	for (int i = 0; i < 200; i++) {
		d[i] = i * 2;
	}
	for (int i = 0; i < 200; i += 2) {
		d.erase(i);
	}
	ASSERT_EQ(d.size(), 100);
	Array keys = d.keys();
	for (int i = 0; i < 100; i++) {
		ASSERT_EQ(int(keys[i]), i * 2 + 1);
		ASSERT_EQ(int(d[i * 2 + 1]), (i * 2 + 1) * 2);
	}
}

// Entries never move: references from operator[] and keys from next()
// stay valid while other keys come and go, and erased places are reused
// without disturbing the order.
TEST(Dictionary, EntriesStayPutWhileOthersComeAndGo) {
	Dictionary d;
	Variant &kept = d["kept"];
	kept = 1;
	const Variant *kept_key = d.next();
	for (int i = 0; i < 500; i++) {
		d[i] = i;
	}
	for (int i = 0; i < 500; i += 2) {
		d.erase(i);
	}
	for (int i = 1000; i < 1100; i++) {
		d[i] = i;
	}
	kept = 2;
	EXPECT_EQ(int(*d.getptr("kept")), 2);
	EXPECT_TRUE(same(*kept_key, "kept"));

	// The walk: "kept", the odd numbers, then the late keys; next() from a
	// copy of a key finds its place by lookup.
	std::vector<int> walked;
	for (const Variant *key = d.next(kept_key); key; key = d.next(key)) {
		walked.push_back(int(*key));
	}
	ASSERT_EQ(walked.size(), 350u);
	EXPECT_EQ(walked[0], 1);
	EXPECT_EQ(walked[249], 499);
	EXPECT_EQ(walked[250], 1000);
	EXPECT_EQ(walked[349], 1099);
	Variant copy_of_key = 499;
	EXPECT_TRUE(same(*d.next(&copy_of_key), 1000));
	Variant absent = 498;
	EXPECT_EQ(d.next(&absent), nullptr);

	// Cleared through another handle, the body starts over.
	Dictionary other = d;
	other.clear();
	EXPECT_EQ(d.size(), 0);
	EXPECT_EQ(d.next(), nullptr);
	d["again"] = 3;
	EXPECT_TRUE(same(d.keys(), array_of({ "again" })));
	EXPECT_EQ(int(other["again"]), 3);
}

// A body made for a known count behaves as any other past its reservation:
// order, values, erasing, reused places, entries that stay put, and clear.
TEST(Dictionary, ReservedDictionaryGrowsPastItsReservation) {
	for (int reserved : { -1, 0, 1, 2, 3, 4, 5, 8, 9 }) {
		SCOPED_TRACE(reserved);
		Dictionary d = Dictionary::make_reserved(reserved);
		EXPECT_TRUE(d.empty());
		EXPECT_EQ(d.next(), nullptr);
		Variant &first = d["first"];
		first = -1;
		const int count = 3 * (reserved > 0 ? reserved : 1) + 40;
		for (int i = 0; i < count; i++) {
			d[i] = i * 10;
		}
		for (int i = 0; i < count; i += 3) {
			d.erase(i);
		}
		d[0] = 5;
		first = -2;

		// "first", the kept numbers in order, then 0 again, with its value.
		std::vector<int> keys;
		std::vector<int> values;
		const Variant *value = nullptr;
		for (const Variant *key = d.next(nullptr, value); key; key = d.next(key, value)) {
			keys.push_back(key->get_type() == Variant::STRING ? -100 : int(*key));
			values.push_back(int(*value));
		}
		std::vector<int> expected_keys = { -100 };
		std::vector<int> expected_values = { -2 };
		for (int i = 0; i < count; i++) {
			if (i % 3) {
				expected_keys.push_back(i);
				expected_values.push_back(i * 10);
			}
		}
		expected_keys.push_back(0);
		expected_values.push_back(5);
		EXPECT_EQ(keys, expected_keys);
		EXPECT_EQ(values, expected_values);
		EXPECT_EQ(d.size(), int(expected_keys.size()));

		Dictionary copy = d.duplicate();
		d.clear();
		EXPECT_TRUE(d.empty());
		d["again"] = 1;
		EXPECT_TRUE(same(d.keys(), array_of({ "again" })));
		EXPECT_EQ(copy.size(), int(expected_keys.size()));
	}
}

TEST(Dictionary, HashMixesKeysAndValuesInOrder) {
	EXPECT_EQ(Dictionary().hash(), 177591u);
	Dictionary d;
	d[1] = 2;
	EXPECT_EQ(d.hash(), (177591u * 33u + 1u) * 33u + 2u);
	Dictionary reversed;
	reversed[2] = 1;
	EXPECT_NE(d.hash(), reversed.hash());
}

TEST(Dictionary, WithoutMemoryForItsBodyReadsEmptyAndRefusesWrites) {
	Memory::begin_allocation_failure(1);
	Dictionary d;
	Memory::end_allocation_failure();
	ErrorCapture capture;
	d["key"] = 1;
	EXPECT_EQ(d.size(), 0);
	EXPECT_TRUE(d.empty());
	EXPECT_FALSE(d.has("key"));
	EXPECT_EQ(d.getptr("key"), nullptr);
	EXPECT_EQ(d.keys().size(), 0);
	EXPECT_EQ(d.next(nullptr), nullptr);
	Dictionary copy = d;
	EXPECT_EQ(copy.size(), 0);
	// The scratch value handed out by [] starts out empty every time.
	EXPECT_EQ(d["other"], Variant());
	EXPECT_EQ(d.duplicate().size(), 0);
	EXPECT_EQ(capture.errors.size(), 0u);
}

// Releasing a body whose entries were never erased walks its slots in
// place, past the slot numbers a reserved body skips: every value goes,
// once, whether the body is cleared or dropped.
TEST(Dictionary, ReleasesEveryEntryOfAReservedBody) {
	for (int reserved : { 1, 3, 5, 7 }) {
		for (bool clear_first : { false, true }) {
			SCOPED_TRACE(reserved * 10 + clear_first);
			uint64_t blocks = Memory::get_alloc_count();
			{
				Dictionary d = Dictionary::make_reserved(reserved);
				for (int i = 0; i < reserved + 20; i++) {
					d[i] = String("value ") + itos(i);
				}
				ASSERT_EQ(d.size(), reserved + 20);
				EXPECT_TRUE(same(*d.getptr(reserved + 19), String("value ") + itos(reserved + 19)));
				if (clear_first) {
					d.clear();
					EXPECT_TRUE(d.empty());
					d[0] = "again";
					EXPECT_TRUE(same(d.keys(), array_of({ 0 })));
				}
			}
			EXPECT_EQ(Memory::get_alloc_count(), blocks);
		}
	}
}

TEST(Dictionary, MovingInsertTakesOnlyANewKey) {
	Dictionary d;
	Variant key = String("key");
	Variant *value = d.getptr_or_insert(static_cast<Variant &&>(key));
	ASSERT_NE(value, nullptr);
	EXPECT_EQ(value->get_type(), Variant::NIL);
	EXPECT_EQ(key.get_type(), Variant::NIL);
	*value = 1;

	// A key already there stays; the one offered is left as it was.
	Variant again = String("key");
	EXPECT_EQ(d.getptr_or_insert(static_cast<Variant &&>(again)), value);
	EXPECT_TRUE(same(again, "key"));
	EXPECT_TRUE(same(d.keys(), array_of({ "key" })));
	EXPECT_EQ(int(d["key"]), 1);
}
