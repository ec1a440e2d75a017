#include "core/string_buffer.h"

#include "core/os/memory.h"
#include "support/error_capture.h"
#include "text_test_helpers.h"

#include <gtest/gtest.h>

TEST(StringBuffer, ShortTextStaysInsideThenGrowsByPowersOfTwo) {
	StringBuffer sb;
	uint64_t base = Memory::get_mem_usage();
	for (int i = 0; i < 62; i++) {
		sb.append((CharType)('a' + i % 26));
	}
	// 62 units plus the reserved terminator fit the 64 inline units.
	EXPECT_EQ(Memory::get_mem_usage(), base);

	sb.append((CharType)'x');
	EXPECT_EQ(Memory::get_mem_usage() - base, 64 * sizeof(CharType));
	sb.append((CharType)'y');
	EXPECT_EQ(Memory::get_mem_usage() - base, 128 * sizeof(CharType));

	String text = sb.as_string();
	ASSERT_EQ(text.length(), 64);
	EXPECT_EQ(sb.length(), 64);
	for (int i = 0; i < 62; i++) {
		ASSERT_EQ(text[i], (CharType)('a' + i % 26));
	}
	EXPECT_EQ(text[62], (CharType)'x');
	EXPECT_EQ(text[63], (CharType)'y');
}

TEST(StringBuffer, AppendsEveryKindOfText) {
	StringBuffer sb;
	sb.append("ab\xE9");
	sb.append(String("cd"));
	const CharType wide[] = { 'w', 'x', 'y', 0 };
	sb.append(wide, 2);
	sb.append(wide);
	sb += (CharType)'!';
	String text = sb.as_string();
	ASSERT_EQ(text.length(), 11);
	// The byte 0xE9 widens as a signed value, as in String.
	EXPECT_TRUE(text == String("ab\xE9"
								"cdwxwxy!"));
	EXPECT_EQ(text[2], (CharType)-23);
	// Taking the text out keeps it in the buffer.
	EXPECT_EQ(sb.length(), 11);
	sb.append("z");
	EXPECT_EQ(sb.as_string().length(), 12);
}

TEST(StringBuffer, LongTextMovesToTheHeapIntact) {
	StringBuffer sb;
	String expected;
	for (int i = 0; i < 30; i++) {
		sb.append("abcde");
		expected += "abcde";
	}
	EXPECT_TRUE(sb.as_string() == expected);
	// Appending after a take-out must not change the text handed out.
	String taken = sb.as_string();
	sb.append("more");
	EXPECT_TRUE(taken == expected);
	EXPECT_TRUE(sb.as_string() == expected + "more");
}

TEST(StringBuffer, ReadsNumbersAndEndsAtInnerZero) {
	struct Case {
		const char *text;
		int64_t as_int;
		double as_double;
	};
	const Case cases[] = {
		{ "-42", -42, -42.0 },
		{ "2.5e1", 2, 25.0 },
		{ "", 0, 0.0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		StringBuffer sb;
		sb.append(c.text);
		EXPECT_EQ(sb.as_int(), c.as_int);
		EXPECT_EQ(sb.as_double(), c.as_double);
	}

	StringBuffer empty;
	EXPECT_TRUE(empty.as_string().empty());

	StringBuffer zero;
	zero.append("ab");
	zero.append((CharType)0);
	zero.append("cd");
	EXPECT_EQ(zero.length(), 5);
	EXPECT_EQ(u8(zero.as_string()), "ab");
}

TEST(StringBuffer, AFailedGrowthDropsTheRestAndReadsEmpty) {
	ErrorCapture capture;
	StringBuffer sb;
	for (int i = 0; i < 62; i++) {
		sb.append((CharType)'7');
	}
	Memory::begin_allocation_failure(1);
	sb.append((CharType)'8');
	sb.append("more text");
	Memory::end_allocation_failure();
	EXPECT_TRUE(sb.failed());
	EXPECT_EQ(sb.as_string(), String());
	EXPECT_EQ(sb.as_int(), 0);
	// Nothing more is taken in once it failed.
	sb.append((CharType)'9');
	EXPECT_TRUE(sb.failed());
	EXPECT_EQ(sb.length(), 62);
}
