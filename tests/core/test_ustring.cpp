#include "core/ucaps.h"
#include "core/ustring.h"

#include "ustring_test_common.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"
#include "support/utf8_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

static std::vector<uint8_t> bytes_of(const CharString &p_cs) {
	const uint8_t *d = (const uint8_t *)p_cs.get_data();
	return std::vector<uint8_t>(d, d + p_cs.length());
}

// --- Storage and construction ---

TEST(String, EmptyFormsShareNullStorage) {
	String from_default;
	String from_empty("");
	String from_null((const char *)nullptr);
	String from_wide_null((const CharType *)nullptr);
	String from_clip(L"abc", 0);
	String from_range(StrRange(nullptr, 3));
	for (const String *s : { &from_default, &from_empty, &from_null, &from_wide_null, &from_clip, &from_range }) {
		EXPECT_TRUE(s->empty());
		EXPECT_EQ(s->ptr(), nullptr);
		EXPECT_EQ(s->length(), 0);
		EXPECT_EQ(s->c_str()[0], 0);
		EXPECT_TRUE(*s == "");
		EXPECT_TRUE(*s == from_default);
	}
}

TEST(String, WideConstructorStopsAtClipOrZero) {
	const CharType units[] = { 'a', 'b', 0, 'c' };
	EXPECT_EQ(String(L"abcdef", 3), "abc");
	EXPECT_EQ(String(L"abc", 10), "abc");
	EXPECT_EQ(String(L"abc", -1), "abc");
	EXPECT_EQ(String(units, 4), "ab");
	// A range need not be terminated: nothing past len is read.
	const CharType unterminated[] = { 'x', 'y', 'z' };
	EXPECT_EQ(String(StrRange(unterminated, 2)), "xy");
	EXPECT_TRUE(String("xy") == StrRange(unterminated, 2));
	EXPECT_FALSE(String("xyz") == StrRange(unterminated, 2));
	EXPECT_TRUE(String() == StrRange(unterminated, 0));
}

TEST(String, OneCharacterFormsTreatZeroDifferently) {
	EXPECT_EQ(String(CharType(0)).length(), 1);
	EXPECT_EQ(String(CharType('x')), "x");
	EXPECT_TRUE(String::chr(0).empty());
	EXPECT_EQ(String::chr('q'), "q");
	EXPECT_EQ(CharType('a') + String("bc"), "abc");
	EXPECT_EQ(CharType(0) + String("bc"), "bc");
}

TEST(String, BytesAboveAsciiWidenAsSignedValues) {
	String s("a\xE9z");
	ASSERT_EQ(s.length(), 3);
	EXPECT_EQ(s[1], (CharType)0xFFFFFFE9);
	EXPECT_EQ(s[1], -23);

	CharString back = s.ascii();
	EXPECT_STREQ(back.get_data(), "a\xE9z");
	EXPECT_EQ(back.size(), 4);
	EXPECT_EQ(bytes_of(s.utf8()), (std::vector<uint8_t>{ 'a', 'z' }));

	EXPECT_EQ(String::hash("a\xE9z"), s.hash());
	EXPECT_EQ(String::hash("a\xE9z", 3), s.hash());

	// Assignment, append and comparison widen the same way.
	String assigned;
	assigned = "a\xE9z";
	String appended("a");
	appended += "\xE9z";
	EXPECT_EQ(assigned, s);
	EXPECT_EQ(appended, s);
	EXPECT_TRUE(s == "a\xE9z");
	EXPECT_TRUE("a\xE9z" == s);
	EXPECT_TRUE(String("\xE9") < "a");
	EXPECT_FALSE(String("a") < "\xE9");
}

TEST(String, CopiesShareUntilWritten) {
	String a("shared");
	String b = a;
	EXPECT_EQ(a.ptr(), b.ptr());
	b[0] = 'S';
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(a, "shared");
	EXPECT_EQ(b, "Shared");
}

// The length travels with the storage: a moved-from string is empty text
// and takes appends like any other.
TEST(String, MovesLeaveTheSourceEmpty) {
	String a("moved");
	String b(std::move(a));
	EXPECT_EQ(b, "moved");
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.length(), 0);
	EXPECT_EQ(a.ptr(), nullptr);
	a += CharType('x');
	EXPECT_EQ(a, "x");
	String c("other");
	c = std::move(b);
	EXPECT_EQ(c, "moved");
	EXPECT_EQ(b.length(), 0);
	c = std::move(c);
	EXPECT_EQ(c, "moved");
	b = std::move(a);
	EXPECT_EQ(b, "x");
	EXPECT_EQ(a.size(), 0);
}

TEST(String, AssigningFromItsOwnTextCopiesFirst) {
	String s("abcdef");
	s = s.ptr() + 2;
	EXPECT_EQ(s, "cdef");
	String t("abcdef");
	t = String(t.ptr() + 1, 2);
	EXPECT_EQ(t, "bc");
}

TEST(String, OrdAtReportsOutOfRange) {
	String s("abc");
	EXPECT_EQ(s.ord_at(2), 'c');
	struct Case {
		int index;
		const char *text;
	};
	const Case cases[] = {
		{ 3, "Index p_idx=3 out of size (length()=3)" },
		{ -1, "Index p_idx=-1 out of size (length()=3)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index);
		ErrorCapture capture;
		EXPECT_EQ(s.ord_at(c.index), 0);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.last().text, c.text);
		EXPECT_EQ(capture.last().function, "ord_at");
	}
}

// --- UTF-8 ---

TEST(String, Utf8EncodesEveryNonNegativeUnit) {
	struct Case {
		std::vector<CharType> units;
		std::vector<uint8_t> bytes;
	};
	const Case cases[] = {
		{ { 0x41 }, { 0x41 } },
		{ { 0x7F, 0x80 }, { 0x7F, 0xC2, 0x80 } },
		{ { 0x7FF, 0x800 }, { 0xDF, 0xBF, 0xE0, 0xA0, 0x80 } },
		{ { 0x20AC }, { 0xE2, 0x82, 0xAC } },
		{ { 0xD800 }, { 0xED, 0xA0, 0x80 } }, // surrogates are kept
		{ { 0xFFFF, 0x10000 }, { 0xEF, 0xBF, 0xBF, 0xF0, 0x90, 0x80, 0x80 } },
		{ { 0x10FFFF }, { 0xF4, 0x8F, 0xBF, 0xBF } },
		{ { 0x200000 }, { 0xF8, 0x88, 0x80, 0x80, 0x80 } },
		{ { 0x7FFFFFFF }, { 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF } },
		{ { 'a', 0, 'b' }, { 'a', 0, 'b' } }, // inner zeros too
		{ { 'a', -1, 'b', (CharType)0x80000000 }, { 'a', 'b' } },
		{ { -5, -23 }, {} },
	};
	for (const Case &c : cases) {
		String s = from_units(c.units);
		SCOPED_TRACE(testing::PrintToString(c.units));
		CharString cs = s.utf8();
		std::vector<uint8_t> got((const uint8_t *)cs.get_data(), (const uint8_t *)cs.get_data() + cs.length());
		EXPECT_EQ(got, c.bytes);
		EXPECT_EQ(cs.empty(), c.bytes.empty());
	}
	EXPECT_TRUE(String().utf8().empty());
	EXPECT_STREQ(String().utf8().get_data(), "");
}

TEST(String, ParseUtf8ReportsEachFailure) {
	struct Case {
		std::vector<uint8_t> bytes;
		int len; // -2: the byte count
		bool fails;
		const char *printed; // nullptr: nothing
		std::vector<CharType> result; // ignored when the text stays unchanged
		bool unchanged;
	};
	const Case cases[] = {
		{ { 0xEF, 0xBB, 0xBF, 0x41 }, -2, false, nullptr, { 'A' }, false },
		{ { 0xEF, 0xBB, 0xBF, 0x41 }, -1, false, nullptr, { 'A' }, false },
		{ { 0xEF, 0xBB, 0xBF }, -2, false, nullptr, {}, false },
		{ { 0xC0, 0x80 }, -2, true, "unicode error: overlong rejected", {}, true },
		{ { 0xC1, 0xBF }, -2, true, "unicode error: overlong rejected", {}, true },
		{ { 0xE0, 0x41, 0x42 }, -2, true, "unicode error: invalid utf8", { 0 }, false },
		{ { 0xE0, 0x80, 0x80 }, -2, true, "unicode error: invalid utf8 overlong", { 0 }, false },
		{ { 0xE0, 0x80, 0x90 }, -2, false, nullptr, { 0x10 }, false },
		{ { 0xE2, 0x82 }, 2, true, "unicode error: no space left", {}, true },
		{ { 0x80 }, -2, true, "unicode error: invalid skip", {}, true },
		{ { 0xFE }, -2, true, "unicode error: invalid skip", {}, true },
		{ { 0x41, 0xE2, 0x82, 0xAC, 0x42 }, -2, false, nullptr, { 'A', 0x20AC, 'B' }, false },
		{ { 0x41, 0xE2, 0x82, 0xAC, 0x42 }, 1, false, nullptr, { 'A' }, false },
		{ { 0x41, 0, 0x42 }, 3, false, nullptr, { 'A' }, false }, // stops at a zero byte
		{ { 0xED, 0xA0, 0x80 }, -2, false, nullptr, { 0xD800 }, false },
		{ { 0xF4, 0x90, 0x80, 0x80 }, -2, false, nullptr, { 0x110000 }, false },
		{ { 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF }, -2, false, nullptr, { 0x7FFFFFFF }, false },
		{ { 0x41, 0xC3, 0xA9, 0xE0, 0x41, 0x42 }, -2, true, "unicode error: invalid utf8", { 'A', 0xE9, 0 }, false },
		{ {}, 0, false, nullptr, {}, false },
		// A fault the measuring pass finds wins over an earlier decoding one.
		{ { 0xE0, 0x41, 0x42, 0x80 }, -2, true, "unicode error: invalid skip", {}, true },
		// Continuation slots are only counted by the measuring pass.
		{ { 0x41, 0xE0, 0xC0, 0x80 }, -2, true, "unicode error: invalid utf8", { 'A', 0 }, false },
		{ { 0x41, 0x80, 0x42 }, -2, true, "unicode error: invalid skip", {}, true },
		{ { 0x41, 0xE2, 0x82 }, -2, true, "unicode error: no space left", {}, true },
		{ { 0x41, 0xC3, 0xA9, 0xE2, 0x82, 0x41, 0x42 }, -2, true, "unicode error: invalid utf8", { 'A', 0xE9, 0, 0 }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.bytes));
		std::vector<char> buf(c.bytes.begin(), c.bytes.end());
		buf.push_back(0);
		int len = c.len == -2 ? (int)c.bytes.size() : c.len;
		String s("old text");
		PrintLog log;
		EXPECT_EQ(s.parse_utf8(buf.data(), len), c.fails);
		if (c.printed) {
			EXPECT_EQ(log.lines, std::vector<std::string>{ c.printed });
		} else {
			EXPECT_TRUE(log.lines.empty());
		}
		if (c.unchanged) {
			EXPECT_EQ(s, "old text");
		} else {
			EXPECT_EQ(s, from_units(c.result));
		}
	}
}

TEST(String, Utf8RoundTripsMixedScripts) {
	const char *text = "Zelvo \xC3\xA9t\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x90\xA2!";
	String s = String::utf8(text);
	EXPECT_EQ(s.length(), 19);
	EXPECT_EQ(s[17], 0x1F422);
	EXPECT_STREQ(s.utf8().get_data(), text);
}

// The decoder's quick paths (eight ASCII bytes at once, one pass for sound
// text) against the plain two-pass model: texts of ASCII runs and every
// kind of sequence, sound and faulty, cut at any byte, so each form lands
// on every offset of an eight-byte step and at the very end.
TEST(String, ParseUtf8AgreesWithTheTwoPassModel) {
	const std::vector<std::vector<uint8_t>> sound = {
		{ 0xC3, 0xA9 }, { 0xD1, 0x87 }, { 0xDF, 0xBF }, { 0xC2, 0x80 }, // two bytes
		{ 0xE4, 0xB9, 0x8C }, { 0xE0, 0x80, 0x90 }, { 0xED, 0xA0, 0x80 }, { 0xEF, 0xBF, 0xBF }, // three
		{ 0xF0, 0x9F, 0x90, 0xA2 }, { 0xF0, 0x80, 0x88, 0x80 }, { 0xF4, 0x90, 0x80, 0x80 }, // four
		{ 0xF8, 0x88, 0x80, 0x80, 0x80 }, { 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF }, // five and six
	};
	const std::vector<std::vector<uint8_t>> faulty = {
		{ 0xE0, 0x80, 0x8F }, { 0xF0, 0x80, 0x87, 0xBF }, { 0xE0, 0x80, 0x80 }, // overlong
		{ 0xC0, 0x80 }, { 0xC1, 0xBF }, { 0x80 }, { 0xBF }, { 0xFE }, { 0xFF }, // cannot lead
		{ 0xC3, 0x41 }, { 0xE2, 0x82, 0x41 }, { 0xF0, 0x9F, 0x90, 0x41 }, { 0xE2, 0x82 }, { 0xF0 }, // broken
		{ 0 }, { 0xEF, 0xBB, 0xBF }, // a zero byte, a byte-order mark
	};
	std::mt19937 rng(7);
	for (int round = 0; round < 3000; round++) {
		std::vector<uint8_t> bytes;
		if (rng() % 8 == 0) {
			bytes = { 0xEF, 0xBB, 0xBF };
		}
		int pieces = 1 + rng() % 10;
		for (int p = 0; p < pieces; p++) {
			for (int run = rng() % 20; run > 0; run--) {
				bytes.push_back(uint8_t('a' + rng() % 26));
			}
			const auto &from = rng() % 12 == 0 ? faulty : sound;
			const std::vector<uint8_t> &piece = from[rng() % from.size()];
			bytes.insert(bytes.end(), piece.begin(), piece.end());
		}
		int len = int(bytes.size());
		switch (rng() % 3) {
			case 0:
				len = -1;
				break;
			case 1:
				len = int(rng() % (bytes.size() + 1));
				break;
		}
		bytes.push_back(0);
		SCOPED_TRACE(testing::PrintToString(bytes) + " len " + std::to_string(len));
		Utf8ModelResult expected = utf8_model(reinterpret_cast<const char *>(bytes.data()), len);
		String s("old text");
		PrintLog log;
		ASSERT_EQ(s.parse_utf8(reinterpret_cast<const char *>(bytes.data()), len), expected.fails);
		if (expected.fails) {
			ASSERT_EQ(log.lines, std::vector<std::string>{ std::string("unicode error: ") + expected.reason });
		} else {
			ASSERT_TRUE(log.lines.empty());
		}
		if (expected.unchanged) {
			ASSERT_EQ(s, "old text");
			continue;
		}
		ASSERT_EQ(std::vector<CharType>(s.ptr(), s.ptr() + s.length()), expected.units);
		ASSERT_TRUE(s.empty() || s.ptr()[s.length()] == 0);
	}
}

// --- Comparison ---

TEST(String, ComparisonsGiveSignedOrder) {
	struct Case {
		const char *a;
		const char *b;
		int casecmp, nocasecmp, natural;
	};
	const Case cases[] = {
		{ "", "", 0, 0, 0 },
		{ "", "a", -1, -1, -1 },
		{ "a", "", 1, 1, 1 },
		{ "a", "B", 1, -1, -1 },
		{ "A", "a", -1, 0, 0 },
		{ "abc", "abd", -1, -1, -1 },
		{ "ab", "abc", -1, -1, -1 },
		{ "file2", "file10", 1, 1, -1 },
		{ "file10", "file2", -1, -1, 1 },
		{ "a01", "a1", -1, -1, 0 },
		{ ".a", "a", -1, -1, -1 },
		{ "a", ".a", 1, 1, 1 },
		{ "x1", "xa", -1, -1, -1 },
		{ "xa", "x1", 1, 1, 1 },
		{ "\xE9", "a", -1, -1, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		EXPECT_EQ(String(c.a).casecmp_to(c.b), c.casecmp);
		EXPECT_EQ(String(c.a).nocasecmp_to(c.b), c.nocasecmp);
		EXPECT_EQ(String(c.a).naturalnocasecmp_to(c.b), c.natural);
		EXPECT_EQ(String(c.a) < String(c.b), c.casecmp < 0);
		EXPECT_EQ(String(c.a) < c.b, c.casecmp < 0);
		EXPECT_EQ(String(c.a) <= String(c.b), c.casecmp <= 0);
	}
}

TEST(String, NaturalOrderWrapsLongDigitRuns) {
	// 2^64 + 1 wraps to 1: runs compare as wrapped 64-bit numbers.
	EXPECT_EQ(String("a18446744073709551617").naturalnocasecmp_to("a1"), 0);
}

TEST(String, EqualityUsesLengthButOrderingStopsAtZero) {
	String a = from_units({ 'a', 0, 'b' });
	String b = from_units({ 'a', 0, 'c' });
	EXPECT_FALSE(a == b);
	EXPECT_TRUE(a != b);
	EXPECT_FALSE(a < b);
	EXPECT_FALSE(b < a);
	EXPECT_EQ(a.casecmp_to(b), 0);
	EXPECT_EQ(a.hash(), String("a").hash());
	EXPECT_FALSE(a == "a");
	EXPECT_TRUE(String("abc") == L"abc");
	EXPECT_TRUE(String("abc") != L"abd");
	EXPECT_TRUE(String("abc") < L"abd");
}

TEST(CharString, OrdersSignedBytes) {
	struct Case {
		const char *a;
		const char *b;
		bool less;
	};
	const Case cases[] = {
		{ "", "", false },
		{ "", "a", true },
		{ "a", "", false },
		{ "\xE9", "a", true },
		{ "a", "\xE9", false },
		{ "ab", "abc", true },
		{ "abc", "ab", false },
		{ "abc", "abc", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		EXPECT_EQ(String(c.a).ascii() < String(c.b).ascii(), c.less);
	}
}

// --- Hashing ---

TEST(String, HashIsDjb2OverSignedUnits) {
	EXPECT_EQ(String().hash(), 5381u);
	EXPECT_EQ(String("a").hash(), 5381u * 33 + 'a');
	EXPECT_EQ(String("\xFF").hash(), 5381u * 33 + 0xFFFFFFFFu);
	EXPECT_EQ(String("\xFF").hash64(), 5381ull * 33 + 0xFFFFFFFFFFFFFFFFull);
	EXPECT_EQ(String("ab").hash64(), (5381ull * 33 + 'a') * 33 + 'b');
	EXPECT_EQ(String::hash(L"ab"), String("ab").hash());

	const char bytes[] = { 'a', 0, 'b' };
	const CharType units[] = { 'a', 0, 'b' };
	EXPECT_EQ(String::hash(bytes, 3), ((5381u * 33 + 'a') * 33 + 0) * 33 + 'b');
	EXPECT_EQ(String::hash(units, 3), String::hash(bytes, 3));
	EXPECT_EQ(String::hash(bytes, 0), 5381u);
	EXPECT_EQ(String::hash(units, -4), 5381u);

	String s("ab");
	uint32_t before = s.hash();
	s += CharType(0);
	EXPECT_EQ(s.length(), 3);
	EXPECT_EQ(s.hash(), before);
}

// --- Case ---

TEST(String, CaseTablesHoldTheExpectedPairs) {
	EXPECT_EQ(CAPS_LEN, 666);
	EXPECT_EQ(LTU_LEN, 665);
	for (int i = 1; i < CAPS_LEN; i++) {
		EXPECT_LT(caps_table[i - 1].from, caps_table[i].from);
	}
	for (int i = 1; i < LTU_LEN; i++) {
		EXPECT_LT(reverse_caps_table[i - 1].from, reverse_caps_table[i].from);
	}
	// Every pair has its inverse, except dotless i.
	for (int i = 0; i < CAPS_LEN; i++) {
		const CaseMapPair &p = caps_table[i];
		if (p.from == 0x131) {
			continue;
		}
		EXPECT_EQ(_find_lower(p.to), p.from);
	}
}

TEST(String, CaseConversionMapsSingleCodes) {
	struct Case {
		CharType code, upper, lower;
	};
	const Case cases[] = {
		{ 'a', 'A', 'a' },
		{ 'I', 'I', 'i' },
		{ 0x131, 'I', 0x131 },
		{ 0x258, 0x18E, 0x258 },
		{ 0x18E, 0x18E, 0x258 },
		{ 0x10D0, 0x10A0, 0x10D0 },
		{ 0x10A0, 0x10A0, 0x10D0 },
		{ 0x1F80, 0x1F88, 0x1F80 },
		{ 0x1F88, 0x1F88, 0x1F80 },
		{ 0x100, 0x100, 0x101 },
		{ 0x424, 0x424, 0x444 },
		{ 0xFF, 0x178, 0xFF },
		{ 0x1C5, 0x1C5, 0x1C5 },
		{ 0x17F, 0x17F, 0x17F }, // outside the listed ranges
		{ -23, -23, -23 },
		{ 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(String::char_uppercase(c.code), c.upper);
		EXPECT_EQ(String::char_lowercase(c.code), c.lower);
		EXPECT_EQ(String::chr(c.code).to_upper(), String::chr(c.upper));
		EXPECT_EQ(String::chr(c.code).to_lower(), String::chr(c.lower));
	}
	String mixed("MiXeD \xE9");
	EXPECT_EQ(mixed.to_upper(), "MIXED \xE9");
	EXPECT_EQ(mixed.to_lower(), "mixed \xE9");
	EXPECT_EQ(mixed, "MiXeD \xE9");
}

// --- Concatenation ---

TEST(String, AppendFormsGrowOnce) {
	String s;
	String other("abc");
	s += other;
	EXPECT_EQ(s.ptr(), other.ptr()); // empty text takes a shared copy
	s += String();
	EXPECT_EQ(s, "abc");
	s += (const char *)nullptr;
	s += "";
	s += "de";
	s += L"fg";
	s += CharType('h');
	EXPECT_EQ(s, "abcdefgh");
	EXPECT_EQ(other, "abc");
	EXPECT_EQ(String("x") + String("y"), "xy");
	EXPECT_EQ("x" + String("y"), "xy");
}

// Appending one unit at a time grows in place while the block has room,
// across every block size, and never into a copy's storage.
TEST(String, AppendCharGrowsPastEveryBlockAndLeavesCopies) {
	String s;
	std::vector<CharType> expected;
	std::vector<std::pair<String, size_t>> copies;
	for (int i = 0; i < 300; i++) {
		if (i % 37 == 5) {
			copies.emplace_back(s, expected.size());
		}
		CharType c = i % 50 == 0 ? 0 : i % 11 == 0 ? CharType(-i) : CharType('a' + i % 26);
		s += c;
		expected.push_back(c);
		ASSERT_EQ(std::vector<CharType>(s.ptr(), s.ptr() + s.length()), expected);
		ASSERT_EQ(s.ptr()[s.length()], 0);
	}
	for (const auto &copy : copies) {
		std::vector<CharType> prefix(expected.begin(), expected.begin() + copy.second);
		EXPECT_EQ(std::vector<CharType>(copy.first.c_str(), copy.first.c_str() + copy.first.length()), prefix);
	}
}

TEST(String, AppendToItselfDoublesTheText) {
	String s("ab");
	s += s;
	EXPECT_EQ(s, "abab");
	String t("cd");
	String shared = t;
	t += shared;
	EXPECT_EQ(t, "cdcd");
	EXPECT_EQ(shared, "cd");
}

// Out of memory a string is either built whole or left empty (built
// anew) or as it was (appended to): never half written.
TEST(String, FailedAllocationLeavesWholeEmptyOrUnchangedText) {
	struct Case {
		const char *name;
		std::function<String()> make;
		const char *whole;
		const char *fallback;
	};
	// Made outside the failing runs: appending copies the shared text first.
	const String head = "head";
	const String tail = "-tail";
	const Case cases[] = {
		{ "from bytes", []() { return String("some text"); }, "some text", "" },
		{ "from UTF-8", []() { return String::utf8("gr\xc3\xbc\xc3\x9f"); }, "gr\xc3\xbc\xc3\x9f", "" },
		{ "append", [&]() { String s = head; s += tail; return s; }, "head-tail", "head" },
		{ "append bytes", [&]() { String s = head; s += "-more"; return s; }, "head-more", "head" },
		{ "append a character", [&]() { String s = head; s += CharType('!'); return s; }, "head!", "head" },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		String result;
		for_each_failed_allocation([&]() { result = c.make(); },
				[&](uint64_t p_index) {
					std::string got = result.utf8().get_data();
					EXPECT_TRUE(got == c.whole || got == c.fallback) << "allocation " << p_index << ": " << got;
				});
	}
	Vector<String> parts;
	const String path = "a/b/c";
	const String slash = "/";
	for_each_failed_allocation([&]() { parts = path.split(slash); },
			[&](uint64_t p_index) {
				std::vector<std::string> got = to_std(parts);
				EXPECT_TRUE(got.empty() || got == std::vector<std::string>({ "a", "b", "c" })) << "allocation " << p_index;
			});
}

TEST(String, CheckedUtf8ParseTellsOutOfMemoryFromBadText) {
	const char *text = "h\xc3\xa9llo w\xc3\xb6rld, a text long enough to need its own block";
	String expected;
	expected.parse_utf8(text);
	String parsed;
	Error err = OK;
	uint64_t count = for_each_failed_allocation([&]() { err = parsed.parse_utf8_checked(text); },
			[&](uint64_t p_index) {
				SCOPED_TRACE(p_index);
				if (err == OK) {
					EXPECT_EQ(parsed, expected);
				} else {
					EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
					EXPECT_TRUE(parsed.empty());
				}
			});
	EXPECT_GT(count, 0u);
	// Bad UTF-8 is no memory fault: reported as parse_utf8 reports it.
	String bad;
	EXPECT_EQ(bad.parse_utf8_checked("\xff\xfe"), OK);
}
