#include "core/compressed_translation.h"

#include "core/class_db.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Element {
	std::string source;
	std::string stored; // the bytes in strings
	int size; // size after decompression
};

// One bucket holding every element, behind a table of p_slots slots that
// all point at it (so every first hash finds it).
struct Tables {
	std::vector<int> hash_table;
	std::vector<int> bucket_table;
	std::string strings;
};

Tables make_tables(const std::vector<Element> &p_elements, int p_slots = 1, uint32_t p_seed = 0) {
	Tables t;
	t.hash_table.assign(p_slots, 0);
	t.bucket_table = { int(p_elements.size()), int(p_seed) };
	for (const Element &e : p_elements) {
		t.bucket_table.push_back(int(PHashTranslation::hash(p_seed, e.source.c_str())));
		t.bucket_table.push_back(int(t.strings.size()));
		t.bucket_table.push_back(int(e.stored.size()));
		t.bucket_table.push_back(e.size);
		t.strings += e.stored;
	}
	return t;
}

template <class T, class S>
PoolVector<T> pool(const S &p_items) {
	PoolVector<T> out;
	for (auto v : p_items) {
		out.push_back(T(v));
	}
	return out;
}

class PHashTest : public testing::Test {
protected:
	Ref<PHashTranslation> tr;

	void SetUp() override {
		ClassDB::register_class<Translation>();
		ClassDB::register_class<PHashTranslation>();
		tr.instance();
	}

	void load(const Tables &p_tables) {
		tr->set("hash_table", pool<int>(p_tables.hash_table));
		tr->set("bucket_table", pool<int>(p_tables.bucket_table));
		tr->set("strings", pool<uint8_t>(p_tables.strings));
	}

	std::string message(const char *p_source) {
		return String(tr->get_message(String::utf8(p_source))).utf8().get_data();
	}
};

} // namespace

TEST(PHashTranslationHash, MatchesWorkedValues) {
	EXPECT_EQ(PHashTranslation::hash(0, ""), 16777619u);
	EXPECT_EQ(PHashTranslation::hash(0, "abc"), 1262254061u);
	EXPECT_EQ(PHashTranslation::hash(0, "\xC3\xA9"), 736531767u);
	EXPECT_EQ(PHashTranslation::hash(16777619, "abc"), 1262254061u);
}

TEST_F(PHashTest, NewOneIgnoresItsMessageMap) {
	tr->add_message("Hello", "Hallo");
	EXPECT_EQ(message("Hello"), "");
	EXPECT_EQ(tr->get_message_count(), 1);
}

TEST_F(PHashTest, AnswersPlainAndCompressedTextsFromOneBucket) {
	load(make_tables({
			{ "Hello", "Hallo", 5 },
			{ "Cat", std::string("\x01\x00\x1C\x04\x03", 5), 7 },
			{ "Caf\xC3\xA9", "K\xC3\xA4" "fer", 6 },
	}, 1, 7));
	EXPECT_EQ(message("Hello"), "Hallo");
	EXPECT_EQ(message("Cat"), "the cat");
	EXPECT_EQ(message("Caf\xC3\xA9"), "K\xC3\xA4" "fer");
	EXPECT_EQ(message("Unknown"), "");
	// Scripts reach the same lookup.
	EXPECT_EQ(String(tr->call("get_message", "Hello")), "Hallo");
}

TEST_F(PHashTest, EqualSizesAreReadWithoutDecompression) {
	// As SMAZ these bytes would expand to longer texts.
	load(make_tables({ { "Hello", "abc", 3 } }));
	EXPECT_EQ(message("Hello"), "abc");
}

TEST_F(PHashTest, EmptySlotFindsNothing) {
	Tables t = make_tables({ { "Hello", "Hallo", 5 } });
	t.hash_table = { -1 };
	load(t);
	EXPECT_EQ(message("Hello"), "");
}

TEST_F(PHashTest, ContradictoryArraysFindNothingAndReportNothing) {
	struct Case {
		const char *name;
		int word; // index in bucket_table to overwrite, -1 for the slot
		int value;
		std::string strings;
	};
	const std::string text = "Hallo";
	const Case cases[] = {
		{ "slot past bucket table", -1, 100, text },
		{ "slot inside the last words", -1, 5, text },
		{ "negative slot", -1, -2, text },
		{ "count past bucket table", 0, 2, text },
		{ "huge count", 0, 0x7FFFFFFF, text },
		{ "negative offset", 3, -1, text },
		{ "offset past strings", 3, 4, text },
		{ "stored size past strings", 4, 6, text },
		{ "negative sizes", 4, -1, text },
		{ "run past the input", 5, 9, "\xFF\x09" "abc" },
		{ "decompresses short", 5, 9, std::string("\x01\x01", 2) },
		{ "size beyond any expansion", 5, 0x7FFFFFFF, std::string("\x01\x01", 2) },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Tables t = make_tables({ { "Hello", c.strings, int(c.strings.size()) } });
		if (c.word == -1) {
			t.hash_table[0] = c.value;
		} else {
			t.bucket_table[c.word] = c.value;
		}
		load(t);
		EXPECT_EQ(message("Hello"), "");
	}
	EXPECT_TRUE(capture.empty());
}

TEST_F(PHashTest, PropertiesAndLoadFrom) {
	List<PropertyInfo> props;
	tr->get_property_list(&props);
	struct Expected {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
		uint32_t usage;
	};
	const Expected expected[] = {
		{ "hash_table", Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "", 7 },
		{ "bucket_table", Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "", 7 },
		{ "strings", Variant::POOL_BYTE_ARRAY, PROPERTY_HINT_NONE, "", 7 },
		{ "load_from", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Translation", 2 },
	};
	const List<PropertyInfo>::Element *E = props.front();
	while (E && E->get().name != "PHashTranslation") {
		E = E->next();
	}
	ASSERT_TRUE(E);
	EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_CATEGORY));
	for (const Expected &x : expected) {
		E = E->next();
		ASSERT_TRUE(E);
		SCOPED_TRACE(x.name);
		EXPECT_EQ(E->get().name, x.name);
		EXPECT_EQ(E->get().type, x.type);
		EXPECT_EQ(E->get().hint, x.hint);
		EXPECT_EQ(E->get().hint_string, x.hint_string);
		EXPECT_EQ(E->get().usage, x.usage);
	}
	EXPECT_EQ(tr->get_save_class(), "Translation");

	load(make_tables({ { "Hello", "Hallo", 5 } }));
	Ref<Translation> other;
	other.instance();
	other->add_message("Hello", "Salut");
	bool valid = false;
	tr->set("load_from", other, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(message("Hello"), "Hallo");
	tr->get("load_from", &valid);
	EXPECT_FALSE(valid);
}
