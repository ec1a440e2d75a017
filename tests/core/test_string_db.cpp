#include "core/string_db.h"

#include "core/hash_map.h"

#include "support/error_capture.h"
#include "support/test_os.h"
#include "text_test_helpers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using StringNameTest = StringNameTable;

TEST_F(StringNameTest, SameTextFromBytesAndStringSharesOneCountedEntry) {
	{
		StringName from_bytes("abc");
		{
			StringName from_string(String("abc"));
			EXPECT_TRUE(from_bytes == from_string);
			EXPECT_FALSE(from_bytes != from_string);
		}
		// One reference is left: the entry stays.
		EXPECT_TRUE(StringName::search("abc") == from_bytes);
	}
	// The last reference removed it.
	EXPECT_TRUE(StringName::search("abc") == StringName());
}

TEST_F(StringNameTest, LiteralAndStringWithTheSameTextShareTheEntry) {
	static const char literal[] = "from_literal";
	StringName lit = _scs_create(literal);
	StringName str(String("from_literal"));
	EXPECT_TRUE(lit == str);
	EXPECT_EQ(u8(str), "from_literal");
	EXPECT_TRUE(_scs_create("") == StringName());

	ErrorCapture capture;
	EXPECT_TRUE(_scs_create(nullptr) == StringName());
	EXPECT_TRUE(StringName(StaticCString::create("")) == StringName());
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' !p_static_string.ptr || !p_static_string.ptr[0] ' is true."));
}

TEST_F(StringNameTest, SignedBytesFindTheSameEntryFromEveryForm) {
	// The byte 0xE9 widens to -23 on every path, so all forms agree.
	StringName name("caf\xE9");
	const CharType wide[] = { 'c', 'a', 'f', -23, 0 };
	EXPECT_TRUE(StringName::search(wide) == name);
	EXPECT_TRUE(StringName::search(String("caf\xE9")) == name);
	EXPECT_TRUE(StringName::search("caf\xE9") == name);
	EXPECT_EQ(name.hash(), String("caf\xE9").hash());

	StringName lit = _scs_create("lit\xE9");
	const CharType wide_lit[] = { 'l', 'i', 't', -23, 0 };
	EXPECT_TRUE(StringName::search(wide_lit) == lit);
	EXPECT_TRUE(StringName(String("lit\xE9")) == lit);
}

TEST_F(StringNameTest, SearchNeverCreatesAnEntry) {
	EXPECT_TRUE(StringName::search("absent") == StringName());
	EXPECT_TRUE(StringName::search(String("absent")) == StringName());
	EXPECT_TRUE(StringName::search("absent") == StringName());
	StringName made("absent");
	EXPECT_TRUE(StringName::search("absent") == made);
	EXPECT_TRUE(StringName::search("") == StringName());
}

TEST_F(StringNameTest, SearchReportsNullAndEmptyString) {
	ErrorCapture capture;
	EXPECT_TRUE(StringName::search((const char *)nullptr) == StringName());
	EXPECT_TRUE(StringName::search((const CharType *)nullptr) == StringName());
	EXPECT_TRUE(StringName::search(String()) == StringName());
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' !p_name ' is true. returned: StringName()",
									   "Condition ' !p_name ' is true. returned: StringName()",
									   "Condition ' p_name == \"\" ' is true. returned: StringName()",
							   }));
	EXPECT_EQ(capture.last().function, "search");
	EXPECT_EQ(capture.last().file, "core/string_db.cpp");
}

TEST_F(StringNameTest, EmptyNameEqualsOnlyEmptyText) {
	StringName empty;
	StringName from_empty("");
	StringName from_empty_string((String()));
	EXPECT_TRUE(empty == from_empty);
	EXPECT_TRUE(empty == from_empty_string);
	EXPECT_TRUE(empty == "");
	EXPECT_TRUE(empty == String());
	EXPECT_FALSE(empty == "a");
	EXPECT_EQ(empty.hash(), 0u);
	EXPECT_EQ(u8(empty), "");

	StringName a("a");
	EXPECT_TRUE(a == "a");
	EXPECT_TRUE(a == String("a"));
	EXPECT_TRUE(a != "b");
	EXPECT_TRUE(a != String());
	EXPECT_EQ(a.hash(), String("a").hash());
	EXPECT_EQ(StringNameHasher::hash(a), a.hash());
}

TEST_F(StringNameTest, CopiesAndAssignmentShareTheEntry) {
	StringName a("shared");
	StringName b(a);
	StringName c;
	c = b;
	c = c;
	EXPECT_TRUE(a == b);
	EXPECT_TRUE(b == c);
	c = StringName("other");
	EXPECT_TRUE(c == "other");
	EXPECT_TRUE(a == "shared");
	// Entry order is by address: a strict order, whatever the texts.
	EXPECT_NE(a < c, c < a);
	EXPECT_FALSE(a < b);
}

TEST_F(StringNameTest, AlphCompareOrdersTextsWithEmptyFirst) {
	struct Case {
		const char *left;
		const char *right;
		bool literal_left;
		bool less;
	};
	const Case cases[] = {
		{ "a", "ab", false, true },
		{ "ab", "a", false, false },
		{ "ab", "b", false, true },
		{ "", "a", false, true },
		{ "a", "", false, false },
		{ "", "", false, false },
		{ "a", "a", false, false },
		{ "B", "a", false, true },
		// Signed bytes: 0xE9 is -23 and sorts before every ASCII letter.
		{ "\xE9", "a", false, true },
		{ "a", "\xE9", true, false },
		{ "ab", "b", true, true },
		{ "b", "ab", true, false },
	};
	StringName::AlphCompare less;
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.left) + " < " + c.right);
		// Either side as a literal entry or as a String entry.
		StringName left = c.literal_left ? _scs_create(c.left) : StringName(String(c.left));
		StringName right(c.right);
		EXPECT_EQ(less(left, right), c.less);
	}
}

TEST_F(StringNameTest, SecondSetupReportsAndKeepsTheTable) {
	StringName kept("kept");
	ErrorCapture capture;
	StringName::setup();
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' configured ' is true." }));
	EXPECT_EQ(capture.last().function, "setup");
	EXPECT_TRUE(StringName::search("kept") == kept);
}

TEST(StringNameLifecycle, CleanupListsLeftoverNamesWhenVerbose) {
	StringName::setup();
	TestOS::get()->set_verbose(true);
	ErrorCapture capture;
	{
		StringName a("one");
		StringName b(String("two"));
		StringName c = _scs_create("three");
		StringName::cleanup();
		ASSERT_EQ(capture.prints.size(), 4u);
		int orphans = 0;
		for (int i = 0; i < 3; i++) {
			orphans += capture.prints[i].text.rfind("Orphan StringName: ", 0) == 0;
			EXPECT_FALSE(capture.prints[i].error);
		}
		EXPECT_EQ(orphans, 3);
		EXPECT_EQ(capture.prints[3].text, "StringName: 3 unclaimed string names at exit.");
		capture.clear();
		// The names outlive the table: copying and releasing them only
		// forgets the freed entries, silently.
		StringName copy(a);
		StringName assigned;
		assigned = b;
		EXPECT_TRUE(copy == StringName());
		EXPECT_TRUE(assigned == StringName());
		EXPECT_EQ(u8(c), "");
		EXPECT_EQ(c.hash(), 0u);
	}
	TestOS::get()->set_verbose(false);
	EXPECT_TRUE(capture.empty());
}

TEST(StringNameLifecycle, CleanupIsQuietWithoutVerboseOutput) {
	StringName::setup();
	ErrorCapture capture;
	{
		StringName a("quiet");
		StringName::cleanup();
	}
	EXPECT_TRUE(capture.empty());
}

TEST(StringNameLifecycle, NamesMadeWithoutTableReportAndStayEmpty) {
	StringName::setup();
	StringName::cleanup();
	ErrorCapture capture;
	{
		StringName a("late");
		EXPECT_TRUE(a == StringName());
		EXPECT_TRUE(StringName::search("late") == StringName());
		EXPECT_TRUE(StringName::search(String("late")) == StringName());
	}
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !configured ' is true.");
	EXPECT_EQ(capture.errors[0].function, "StringName");
	EXPECT_EQ(capture.errors[0].file, "core/string_db.cpp");
	EXPECT_EQ(capture.errors[1].text, "Condition ' !configured ' is true. returned: StringName()");
	EXPECT_EQ(capture.errors[1].function, "search");

	// A new table works again from scratch.
	StringName::setup();
	{
		StringName again("late");
		EXPECT_TRUE(StringName::search("late") == again);
	}
	StringName::cleanup();
}

TEST_F(StringNameTest, DefaultHashersHashTheTextForm) {
	const char *texts[] = { "", "a", "key", "caf\xE9" };
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		StringName name(text);
		EXPECT_EQ(HashMapHasherDefault::hash(String(text)), String(text).hash());
		EXPECT_EQ(HashMapHasherDefault::hash(name), String(text).hash());
	}
	EXPECT_EQ(StringNameHasher::hash(StringName()), 0u);
	EXPECT_EQ(StringNameHasher::hash(StringName("key")), String("key").hash());
}

TEST_F(StringNameTest, WorksAsHashMapKey) {
	HashMap<StringName, int> by_default;
	HashMap<StringName, int, StringNameHasher> by_stored_hash;
	HashMap<String, int> by_text;
	for (int i = 0; i < 100; i++) {
		String key = "name" + itos(i);
		by_default[key] = i;
		by_stored_hash[key] = i;
		by_text[key] = i;
	}
	for (int i = 0; i < 100; i++) {
		String key = "name" + itos(i);
		ASSERT_TRUE(by_default.has(key));
		EXPECT_EQ(by_default[key], i);
		EXPECT_EQ(by_stored_hash[key], i);
		EXPECT_EQ(by_text[key], i);
	}
	EXPECT_FALSE(by_default.has("absent"));
}

TEST_F(StringNameTest, ThreadsMakingAndDroppingTheSameNamesStayConsistent) {
	// Entries die and are made again while other threads look them up: a
	// dying entry must never be taken up again.
	const char *texts[] = { "t0", "t1", "t2", "t3" };
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&texts, t] {
			for (int i = 0; i < 5000; i++) {
				StringName a(texts[(i + t) % 4]);
				StringName b(String(texts[(i + t + 1) % 4]));
				StringName c = a;
				if (!(c == a) || u8(c) != texts[(i + t) % 4] || u8(b) != texts[(i + t + 1) % 4]) {
					ADD_FAILURE() << "wrong name";
					return;
				}
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	for (const char *text : texts) {
		EXPECT_TRUE(StringName::search(text) == StringName());
	}
}
