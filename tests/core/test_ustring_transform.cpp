#include "core/ustring.h"

#include "text_test_helpers.h"

#include <gtest/gtest.h>

TEST(StringTransform, CamelcaseToUnderscoreAndCapitalize) {
	struct Case {
		const char *text;
		const char *underscored; // lower-cased
		const char *kept_case;
		const char *capitalized;
	};
	const Case cases[] = {
		{ "XMLParser2Name", "xml_parser_2name", "XML_Parser_2Name", "Xml Parser 2name" },
		{ "some_name", "some_name", "some_name", "Some Name" },
		{ "camelCase", "camel_case", "camel_Case", "Camel Case" },
		{ "ABc", "abc", "ABc", "Abc" },
		{ "a1b22", "a_1b_22", "a_1b_22", "A 1b 22" },
		{ "_private_", "_private_", "_private_", "Private" },
		{ "", "", "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).camelcase_to_underscore(true)), c.underscored);
		EXPECT_EQ(u8(String(c.text).camelcase_to_underscore(false)), c.kept_case);
		EXPECT_EQ(u8(String(c.text).capitalize()), c.capitalized);
	}
}

TEST(StringTransform, WordWrapBreaksAtSpacesOrInsideLongWords) {
	struct Case {
		const char *text;
		int width;
		const char *wrapped;
	};
	const Case cases[] = {
		{ "abcdefgh", 3, "abcd\nefgh\n" },
		{ "aaa bbb", 3, "aaa \nbbb" },
		{ "aa bb cc", 5, "aa\nbb cc" },
		{ "ab\ncd", 10, "ab\ncd" },
		{ "a\tbcde", 3, "a\nbcde\n" },
		{ "short", 10, "short" },
		{ "", 3, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).word_wrap(c.width)), c.wrapped);
	}
}

TEST(StringTransform, DedentRemovesCommonIndentation) {
	struct Case {
		const char *text;
		const char *dedented;
	};
	const Case cases[] = {
		{ "    a\n      b", "a\n  b" },
		{ "\ta\n\tb\n", "a\nb\n" },
		{ "  a\n\n   \n  b  ", "a\n\n\nb  " },
		// A line indented less keeps what differs from the indentation.
		{ "    a\n  b", "a\nb" },
		{ "  a\n\tb", "a\n\tb" },
		{ "a\n  b", "a\n  b" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).dedent()), c.dedented);
	}
}

TEST(StringTransform, BigramsAndSimilarity) {
	EXPECT_EQ(u8(String("abc").bigrams()), std::vector<std::string>({ "ab", "bc" }));
	EXPECT_TRUE(String("a").bigrams().empty());
	EXPECT_TRUE(String().bigrams().empty());

	struct Case {
		const char *a;
		const char *b;
		float similarity;
	};
	const Case cases[] = {
		{ "night", "nacht", 0.25f },
		{ "a", "a", 1.0f },
		{ "", "", 1.0f },
		{ "a", "b", 0.0f },
		{ "ab", "", 0.0f },
		{ "abc", "abd", 0.5f },
		// Each of this text's pairs counts once, even against one pair.
		{ "aaa", "aa", 2.0f * 2 / 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
		EXPECT_FLOAT_EQ(String(c.a).similarity(String(c.b)), c.similarity);
	}
}

TEST(StringTransform, SymbolCharacters) {
	struct Case {
		CharType c;
		bool symbol;
	};
	const Case cases[] = {
		{ '\t', true }, { ' ', true }, { '!', true }, { '/', true }, { '0', false }, { '9', false },
		{ ':', true }, { '@', true }, { 'A', false }, { '[', true }, { '^', true }, { '_', false },
		{ '`', true }, { 'a', false }, { '{', true }, { '~', true }, { '\n', false }, { 0x7F, false },
		{ 0xE9, false }, { -1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.c);
		EXPECT_EQ(is_symbol(c.c), c.symbol);
	}
}

TEST(StringTransform, SelectWordPicksWordOrSymbolRun) {
	struct Case {
		const char *text;
		int column;
		bool found;
		int begin;
		int end;
	};
	const Case cases[] = {
		{ "foo.bar", 1, true, 0, 3 },
		{ "foo.bar", 3, true, 3, 4 },
		{ "foo.bar", 5, true, 4, 7 },
		{ "foo", 3, true, 0, 3 },
		{ "foo", 99, true, 0, 3 },
		{ "foo", -5, true, 0, 3 },
		{ "a+=b", 2, true, 1, 3 },
		{ "foo bar", 3, false, 0, 0 },
		{ "", 0, false, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.column));
		int begin = -1;
		int end = -1;
		EXPECT_EQ(select_word(String(c.text), c.column, begin, end), c.found);
		if (c.found) {
			EXPECT_EQ(begin, c.begin);
			EXPECT_EQ(end, c.end);
		}
	}
}
