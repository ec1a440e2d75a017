#include "core/ustring.h"

#include "ustring_test_common.h"

#include <gtest/gtest.h>

#include <cstring>

typedef std::vector<std::string> Parts;

static Vector<String> keys(std::initializer_list<const char *> p_keys) {
	Vector<String> v;
	for (const char *k : p_keys) {
		v.push_back(k);
	}
	return v;
}

// --- Search ---

TEST(StringSearch, FindFamily) {
	struct Case {
		const char *text;
		const char *key;
		int from;
		int find, find_8bit, findn;
	};
	const Case cases[] = {
		{ "abc", "", 2, -1, 2, -1 },
		{ "abc", "", 3, -1, 3, -1 },
		{ "abc", "", 5, -1, -1, -1 },
		{ "", "", 0, -1, -1, -1 },
		{ "abcabc", "bc", 0, 1, 1, 1 },
		{ "abcabc", "bc", 2, 4, 4, 4 },
		{ "abcabc", "bc", 5, -1, -1, -1 },
		{ "abc", "b", -1, -1, -1, -1 },
		{ "abc", "abcd", 0, -1, -1, -1 },
		{ "aBc", "bC", 0, -1, -1, 1 },
		{ "x\xE9y", "\xE9", 0, 1, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.key);
		String s(c.text);
		EXPECT_EQ(s.find(String(c.key), c.from), c.find);
		EXPECT_EQ(s.find(c.key, c.from), c.find_8bit);
		EXPECT_EQ(s.findn(String(c.key), c.from), c.findn);
	}
}

TEST(StringSearch, BackwardSearches) {
	struct Case {
		const char *text;
		const char *key;
		int from;
		int rfind, rfindn;
	};
	const Case cases[] = {
		{ "abcb", "b", -1, 3, 3 },
		{ "abcb", "b", 2, 1, 1 },
		{ "abcb", "b", 100, 3, 3 },
		{ "abcb", "B", -1, -1, 3 },
		{ "ab", "abc", -1, -1, -1 },
		{ "abc", "", -1, -1, -1 },
		{ "", "a", -1, -1, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.key);
		EXPECT_EQ(String(c.text).rfind(c.key, c.from), c.rfind);
		EXPECT_EQ(String(c.text).rfindn(c.key, c.from), c.rfindn);
	}
	EXPECT_EQ(String("aaaa").find_last("aa"), 2);
	EXPECT_EQ(String("aaa").find_last("aa"), 1);
	EXPECT_EQ(String("abc").find_last("x"), -1);
}

TEST(StringSearch, FindmkTriesKeysInOrderAtEachPosition) {
	int key = -1;
	EXPECT_EQ(String("xxabcd").findmk(keys({ "cd", "ab", "abc" }), 0, &key), 2);
	EXPECT_EQ(key, 1);
	EXPECT_EQ(String("xxabcd").findmk(keys({ "abc", "ab" }), 0, &key), 2);
	EXPECT_EQ(key, 0);
	EXPECT_EQ(String("xxabcd").findmk(keys({ "cd" }), 3, &key), 4);
	EXPECT_EQ(String("abc").findmk(keys({ "", "a" }), 1, &key), 1); // an empty key matches at once
	EXPECT_EQ(key, 0);
	EXPECT_EQ(String("abc").findmk(keys({ "cde" })), -1); // runs past the end
	EXPECT_EQ(String("abc").findmk(keys({}), 0), -1);
	EXPECT_EQ(String("abc").findmk(keys({ "a" }), -1), -1);
	EXPECT_EQ(String().findmk(keys({ "a" })), -1);
}

// --- Tests ---

TEST(StringSearch, PrefixSuffixAndSubsequence) {
	struct Case {
		const char *text;
		const char *key;
		bool begins, begins_8bit, ends, enclosed, subsequence, subsequencei;
	};
	const Case cases[] = {
		{ "abc", "", true, true, false, false, false, false },
		{ "", "", true, false, false, false, true, true },
		{ "abc", "ab", true, true, false, false, false, false },
		{ "abc", "bc", false, false, true, false, false, false },
		{ "ab", "abc", false, false, false, false, true, true },
		{ "abab", "ab", true, true, true, true, false, false },
		{ "aXbYc", "abc", false, false, false, false, false, false },
		{ "abc", "ABC", false, false, false, false, false, true },
		{ "ac", "abc", false, false, false, false, true, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.key);
		String s(c.text);
		EXPECT_EQ(s.begins_with(String(c.key)), c.begins);
		EXPECT_EQ(s.begins_with(c.key), c.begins_8bit);
		EXPECT_EQ(s.ends_with(c.key), c.ends);
		EXPECT_EQ(s.is_enclosed_in(c.key), c.enclosed);
		EXPECT_EQ(s.is_subsequence_of(c.key), c.subsequence);
		EXPECT_EQ(s.is_subsequence_ofi(c.key), c.subsequencei);
	}
	EXPECT_FALSE(String("abc").begins_with((const char *)nullptr));
	EXPECT_TRUE(String("aXbYc").is_subsequence_of("aXbYcZ"));
	EXPECT_TRUE(String("abc").is_subsequence_of("aXbYc"));
	EXPECT_FALSE(String("acb").is_subsequence_of("aXbYc"));
	EXPECT_TRUE(String("abc").is_subsequence_of("xaxbxcx"));
}

TEST(StringSearch, WildcardMatching) {
	struct Case {
		const char *text;
		const char *pattern;
		bool match, matchn;
	};
	const Case cases[] = {
		{ "a.b.txt", "*.txt", true, true },
		{ "a.c", "a?c", false, false },
		{ "abc", "a?c", true, true },
		{ "abc", "ABC", false, true },
		{ "abc", "*", true, true },
		{ "abc", "**a**b**c**", true, true },
		{ "abc", "a*c*", true, true },
		{ "abc", "a*d", false, false },
		{ "abc", "ab", false, false },
		{ "ab", "abc", false, false },
		{ "abc", "?b?", true, true },
		{ "", "*", false, false },
		{ "abc", "", false, false },
		{ "mississippi", "*sip*", true, true },
		{ "mississippi", "m*iss*ppi", true, true },
		{ "mississippi", "m*x*", false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
		EXPECT_EQ(String(c.text).match(c.pattern), c.match);
		EXPECT_EQ(String(c.text).matchn(c.pattern), c.matchn);
	}
}

TEST(StringSearch, WildcardMatchingStaysFlatOnLongTexts) {
	// A recursive matcher would need stack per code unit and try every
	// split between the stars.
	String text;
	text.resize(200001);
	CharType *d = text.ptrw();
	for (int i = 0; i < 200000; i++) {
		d[i] = 'a';
	}
	d[200000] = 0;
	EXPECT_TRUE(text.match("*"));
	EXPECT_TRUE(text.match("*a"));
	EXPECT_FALSE(text.match("*a*a*a*a*a*a*a*a*b"));
	EXPECT_TRUE((text + "b").match("*a*a*a*a*a*a*a*a*b"));
}

// --- Slices and splitting ---

TEST(StringSearch, Slices) {
	struct Case {
		const char *text;
		const char *splitter;
		int index;
		int count;
		const char *slice;
	};
	const Case cases[] = {
		{ "a,b,c", ",", 0, 3, "a" },
		{ "a,b,c", ",", 1, 3, "b" },
		{ "a,b,c", ",", 2, 3, "c" },
		{ "a,b,c", ",", 3, 3, "" },
		{ "a,b,c", ",", -1, 3, "" },
		{ "abc", ",", 7, 1, "abc" },
		{ ",a,", ",", 0, 3, "" },
		{ ",a,", ",", 2, 3, "" },
		{ "a::b::c", "::", 2, 3, "c" },
		{ "", ",", 0, 0, "" },
		{ "abc", "", 0, 0, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.splitter + " / " + std::to_string(c.index));
		String s(c.text);
		EXPECT_EQ(s.get_slice(c.splitter, c.index), c.slice);
		EXPECT_EQ(s.get_slice_count(c.splitter), c.count);
		if (strlen(c.splitter) == 1 && s.find(c.splitter) >= 0) {
			EXPECT_EQ(s.get_slicec(c.splitter[0], c.index), c.slice);
		}
	}
	EXPECT_EQ(String("abc").get_slicec(',', 0), "abc");
	EXPECT_EQ(String("abc").get_slicec(',', 1), "");
}

TEST(StringSearch, Split) {
	struct Case {
		const char *text;
		const char *splitter;
		bool allow_empty;
		int maxsplit;
		Parts parts;
	};
	const Case cases[] = {
		{ "a,,b", ",", false, 0, { "a", "b" } },
		{ "a,,b", ",", true, 0, { "a", "", "b" } },
		{ "a,,b", ",", true, 1, { "a", ",b" } },
		{ "a,b,c", ",", true, 2, { "a", "b", "c" } },
		{ "a,b,c,d", ",", true, 2, { "a", "b", "c,d" } },
		{ ",a,", ",", true, 0, { "", "a", "" } },
		{ ",a,", ",", false, 0, { "a" } },
		{ "abc", "", true, 0, { "abc" } },
		{ "", ",", true, 0, { "" } },
		{ "", ",", false, 0, {} },
		{ "a--b--", "--", true, 0, { "a", "b", "" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.splitter);
		EXPECT_EQ(to_std(String(c.text).split(c.splitter, c.allow_empty, c.maxsplit)), c.parts);
	}
	EXPECT_EQ(to_std(String("  x\ty\n").split_spaces()), (Parts{ "x", "y" }));
	EXPECT_EQ(to_std(from_units({ 'a', -5, 'b', 0, 'c' }).split_spaces()), (Parts{ "a", "b", "c" }));
	EXPECT_TRUE(String().split_spaces().empty());
	EXPECT_EQ(String(", ").join(keys({ "a", "b", "c" })), "a, b, c");
	EXPECT_EQ(String(", ").join(keys({ "a" })), "a");
	EXPECT_EQ(String(", ").join(keys({})), "");
}

// --- Cutting and trimming ---

TEST(StringSearch, SubstrLeftRight) {
	struct Case {
		int from, count;
		const char *result;
	};
	const Case substr_cases[] = {
		{ 1, 100, "bc" },
		{ 0, 3, "abc" },
		{ 1, 1, "b" },
		{ 3, 1, "" },
		{ -1, 2, "" },
		{ 0, 0, "" },
		{ 1, -1, "" },
	};
	String abc("abc");
	for (const Case &c : substr_cases) {
		SCOPED_TRACE(std::to_string(c.from) + "," + std::to_string(c.count));
		EXPECT_EQ(abc.substr(c.from, c.count), c.result);
	}
	EXPECT_EQ(abc.substr(0, 10).ptr(), abc.ptr()); // whole text: shared

	struct PosCase {
		int pos;
		const char *left, *right;
	};
	const PosCase pos_cases[] = {
		{ -1, "", "" },
		{ 0, "", "abc" },
		{ 1, "a", "bc" },
		{ 3, "abc", "" },
		{ 4, "abc", "abc" },
	};
	for (const PosCase &c : pos_cases) {
		SCOPED_TRACE(c.pos);
		EXPECT_EQ(abc.left(c.pos), c.left);
		EXPECT_EQ(abc.right(c.pos), c.right);
	}
}

TEST(StringSearch, StripDropsControlAndBlankEdges) {
	struct Case {
		String text;
		const char *edges, *left, *right, *escapes;
	};
	const Case cases[] = {
		{ " \t x y \n", "x y", "x y \n", " \t x y", " \t x y " },
		{ "\x01\x1f" "a\x7f\x1f", "a\x7f", "a\x7f\x1f", "\x01\x1f" "a\x7f", "a\x7f" },
		{ "   ", "", "", "", "   " },
		{ "", "", "", "", "" },
		{ from_units({ -1, 'a', -2 }), "a", "a\xFE", "\xFF" "a", "a" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.text));
		EXPECT_EQ(c.text.strip_edges(), c.edges);
		EXPECT_EQ(c.text.strip_edges(true, false), c.left);
		EXPECT_EQ(c.text.strip_edges(false, true), c.right);
		EXPECT_EQ(c.text.strip_escapes(), c.escapes);
	}
	String clean("ok");
	EXPECT_EQ(clean.strip_edges().ptr(), clean.ptr());
}

// --- Editing ---

TEST(StringSearch, InsertAndErase) {
	struct Case {
		int pos;
		const char *result;
	};
	const Case insert_cases[] = {
		{ 10, "abcZ" },
		{ 3, "abcZ" },
		{ 0, "Zabc" },
		{ 1, "aZbc" },
		{ -1, "abc" },
	};
	for (const Case &c : insert_cases) {
		SCOPED_TRACE(c.pos);
		EXPECT_EQ(String("abc").insert(c.pos, "Z"), c.result);
	}
	EXPECT_EQ(String().insert(0, "Z"), "Z");

	struct EraseCase {
		int pos, count;
		const char *result;
	};
	const EraseCase erase_cases[] = {
		{ 1, 1, "ac" },
		{ 0, 3, "" },
		{ 1, 100, "a" },
		{ 2, 0, "abc" },
		{ 1, 2147483647, "a" },
		{ 5, 1, "abc" },
	};
	for (const EraseCase &c : erase_cases) {
		SCOPED_TRACE(std::to_string(c.pos) + "," + std::to_string(c.count));
		String s("abc");
		s.erase(c.pos, c.count);
		EXPECT_EQ(s, c.result);
	}
}

TEST(StringSearch, Replace) {
	struct Case {
		const char *text, *key, *with;
		const char *all, *first, *nocase;
	};
	const Case cases[] = {
		{ "aaa", "a", "b", "bbb", "baa", "bbb" },
		{ "aAa", "A", "b", "aba", "aba", "bbb" },
		{ "aaaa", "aa", "b", "bb", "baa", "bb" },
		{ "abc", "x", "y", "abc", "abc", "abc" },
		{ "abc", "", "y", "abc", "abc", "abc" },
		{ "abc", "b", "", "ac", "ac", "ac" },
		{ "a.b", ".", "::", "a::b", "a::b", "a::b" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.key);
		String s(c.text);
		EXPECT_EQ(s.replace(String(c.key), String(c.with)), c.all);
		EXPECT_EQ(s.replace(c.key, c.with), c.all);
		EXPECT_EQ(s.replace_first(c.key, c.with), c.first);
		EXPECT_EQ(s.replacen(c.key, c.with), c.nocase);
	}
	String unchanged("abc");
	EXPECT_EQ(unchanged.replace("x", "y").ptr(), unchanged.ptr());
}

TEST(StringSearch, PaddingRepeatsTheWholeFill) {
	EXPECT_EQ(String("7").lpad(3, "0"), "007");
	EXPECT_EQ(String("7").rpad(3), "7  ");
	EXPECT_EQ(String("7").lpad(3, "ab"), "abab7");
	EXPECT_EQ(String("long").lpad(2, "0"), "long");
	EXPECT_EQ(String().rpad(2, "-"), "--");
}
