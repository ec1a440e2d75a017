#include "core/smaz.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The decompressed text, or "<fail>" when the call refuses.
std::string decompress(const std::string &p_in, int p_capacity = 64) {
	std::string out(p_capacity, '\0');
	int n = smaz_decompress(p_in.data(), int(p_in.size()), &out[0], p_capacity);
	if (n < 0) {
		return "<fail>";
	}
	out.resize(n);
	return out;
}

} // namespace

TEST(Smaz, DecodesCodebookAndVerbatimBytes) {
	struct Case {
		std::string in;
		std::string out;
	};
	const Case cases[] = {
		{ "", "" },
		{ std::string("\x01", 1), "the" },
		{ std::string("\x01\x00\x1C\x04\x03", 5), "the cat" },
		{ std::string("\xFD", 1), ".com" },
		{ "\xFE" "Z", "Z" },
		{ "\xFF\x02" "xyz" "\x01", "xyzthe" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.out);
		EXPECT_EQ(decompress(c.in), c.out);
	}
}

TEST(Smaz, RefusesCutInputAndSmallOutput) {
	struct Case {
		std::string in;
		int capacity;
	};
	const Case cases[] = {
		{ "\xFE", 8 }, // verbatim byte missing
		{ "\xFF", 8 }, // run length missing
		{ "\xFF\x03" "ab", 8 }, // run longer than the input
		{ std::string("\x01", 1), 2 }, // "the" does not fit
		{ "\xFF\x02" "xyz", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(decompress(c.in, c.capacity), "<fail>");
	}
	EXPECT_EQ(decompress(std::string("\x01", 1), 3), "the");
}
