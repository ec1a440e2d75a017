#include "core/ustring.h"

#include "ustring_test_common.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <vector>
#include <string>

// --- Formatting ---

TEST(StringNumbers, NumPrintsFixedPointWithoutTrailingZeros) {
	struct Case {
		double value;
		int decimals;
		const char *text;
	};
	const Case cases[] = {
		{ 1.5, -1, "1.5" },
		{ 2.0, -1, "2" },
		{ 100, -1, "100" },
		{ -1e-7, -1, "-0" },
		{ 1e-7, -1, "0" },
		{ 1.26, 1, "1.3" },
		{ 3.14159, 2, "3.14" },
		{ 3.14159, 20, "3.14159" },
		{ 0.1, 20, "0.1" }, // 12 decimals at most: the binary tail is cut
		{ 2.5, 0, "2" }, // no point: nothing stripped
		{ 10, 0, "10" },
		{ -0.0, -1, "-0" },
		{ std::numeric_limits<double>::infinity(), -1, "inf" },
		{ -std::numeric_limits<double>::infinity(), 3, "-inf" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String::num(c.value, c.decimals), c.text);
	}
	EXPECT_EQ(rtos(0.25), "0.25");
}

// The default form is printf's "%lf" with the trailing zeros stripped, on
// every value: ties and near-ties, both signs, each size.
TEST(StringNumbers, NumDefaultMatchesPrintfEverywhere) {
	auto printf_form = [](double p_value) {
		char buf[400];
		snprintf(buf, sizeof(buf), "%lf", p_value);
		std::string text = buf;
		if (text.find('.') != std::string::npos) {
			while (text.size() > 1 && text.back() == '0') {
				text.pop_back();
			}
			if (text.back() == '.') {
				text.pop_back();
			}
		}
		return text;
	};
	std::vector<double> values = { 0.0, -0.0, 1e-9, -1e-9, 0.5e-6, 1.5e-6, 2.5e-6, 0.0000005, 1.0000005, 2.675, -2.675, 0.1, 0.7, 0.9999995, 0.99999949, 123.456, 9999999.9999995, 1e7, 1e7 + 0.5, -1e15, 4503599627370497.0, 1e300, 5e-324, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("") };
	// A fixed walk over many magnitudes and fractions.
	uint64_t state = 88172645463325252ULL;
	for (int i = 0; i < 20000; i++) {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		double unit = double(state >> 11) / double(1ULL << 53);
		double scale = std::pow(10.0, int(state % 18) - 8);
		values.push_back((state & 1 ? -unit : unit) * scale);
		values.push_back(double(int64_t(state % 2000001) - 1000000) / 1000.0);
	}
	for (double v : values) {
		ASSERT_EQ(str(String::num(v)), printf_form(v)) << v;
	}
}

TEST(StringNumbers, NumPrintsHugeValuesInFull) {
	// Fixed form of 1e300 has 301 digits; a 256-byte buffer would cut it.
	String big = String::num(1e300);
	EXPECT_EQ(big.length(), 301);
	EXPECT_TRUE(big.begins_with("10000000000000000525"));
	String most = String::num(-std::numeric_limits<double>::max(), 12);
	EXPECT_EQ(most.length(), 310);
	EXPECT_TRUE(most.begins_with("-17976931348623157"));
	EXPECT_EQ(most.find("."), -1);
}

TEST(StringNumbers, ScientificUsesShortestPrintfForm) {
	struct Case {
		double value;
		const char *text;
	};
	const Case cases[] = {
		{ 0.5, "0.5" },
		{ 123456789, "1.23457e+08" },
		{ 1e-5, "1e-05" },
		{ 1e20, "1e+20" },
		{ std::numeric_limits<double>::infinity(), "inf" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String::num_scientific(c.value), c.text);
		EXPECT_EQ(rtoss(c.value), c.text);
	}
}

TEST(StringNumbers, NumRealKeepsADecimalPart) {
	struct Case {
		double value;
		const char *text;
	};
	const Case cases[] = {
		{ 0.25, "0.25" },
		{ 3.0, "3.0" },
		{ 0.1, "0.1" },
		{ -2.5, "-2.5" },
		{ 0, "0.0" },
		{ 0.9999999, "1.000000" }, // rounding carries into the integer part
		{ 12.125, "12.125" },
		{ 5e9, "5000000000.0" }, // beyond 32 bits: integer part taken in 64
		{ -3000000000.5, "-3000000000.5" },
		{ 1e20, "100000000000000000000.0" },
		{ std::numeric_limits<double>::infinity(), "inf" },
		{ std::nan(""), "nan" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String::num_real(c.value), c.text);
	}
}

TEST(StringNumbers, IntegersInAnyBase) {
	struct Case {
		int64_t value;
		int base;
		bool caps;
		const char *text;
	};
	const Case cases[] = {
		{ -255, 16, true, "-FF" },
		{ 255, 16, false, "ff" },
		{ 0, 10, false, "0" },
		{ 5, 2, false, "101" },
		{ -1, 10, false, "-1" },
		{ 35, 36, true, "Z" },
		{ std::numeric_limits<int64_t>::min(), 10, false, "-9223372036854775808" },
		{ std::numeric_limits<int64_t>::max(), 16, false, "7fffffffffffffff" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String::num_int64(c.value, c.base, c.caps), c.text);
	}
	EXPECT_EQ(String::num_uint64(UINT64_MAX, 16), "ffffffffffffffff");
	EXPECT_EQ(String::num_uint64(UINT64_MAX), "18446744073709551615");
	EXPECT_EQ(String::num_uint64(0, 2), "0");
	EXPECT_EQ(itos(-42), "-42");
}

TEST(StringNumbers, HumanizeSizePicksUnitAndDecimals) {
	struct Case {
		uint64_t size;
		const char *text;
	};
	const Case cases[] = {
		{ 0, "0 Bytes" },
		{ 1024, "1024 Bytes" },
		{ 1025, "1 KB" },
		{ 1536, "1.5 KB" },
		{ 150 * 1024, "150 KB" },
		{ 1048576, "1024 KB" },
		{ 2000 * 1024, "1.95 MB" },
		{ 10 * 1048576, "10 MB" },
		{ 3ull << 30, "3 GB" },
		{ 5ull << 40, "5 TB" },
		{ UINT64_MAX, "16 EB" }, // the last unit stops the search
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String::humanize_size(c.size), c.text);
	}
}

TEST(StringNumbers, PaddingCutsOrFills) {
	struct Case {
		const char *text;
		int digits;
		const char *decimals;
		const char *zeros;
	};
	const Case cases[] = {
		{ "3.14159", 2, "3.14", "03.14159" },
		{ "7", 3, "7.000", "007" },
		{ "3.5", 0, "3", "3.5" },
		{ "12", 0, "12", "12" },
		{ "-5.2", 3, "-5.200", "-005.2" },
		{ "123", 2, "123.00", "123" },
		{ ".5", 1, ".5", ".5" },
		{ "ab", 3, "ab.000", "ab" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String(c.text).pad_decimals(c.digits), c.decimals);
		EXPECT_EQ(String(c.text).pad_zeros(c.digits), c.zeros);
	}
}

// --- The real reader ---

TEST(StringNumbers, RealReaderParsesAndStops) {
	struct Case {
		const char *text;
		double value;
		int stop;
	};
	const Case cases[] = {
		{ "  -1.5e3", -1500, 8 },
		{ "1.5e", 1.5, 3 },
		{ "1.5e+", 1.5, 3 },
		{ "2E2x", 200, 3 },
		{ "1e-2", 0.01, 4 },
		{ "\t\n 7", 7, 4 },
		{ "+.5", 0.5, 3 },
		{ "12.5.6", 12.5, 4 },
		{ "0.1", 0.1, 3 },
		{ "1234567890123456789", 1234567890123456780.0, 19 }, // 18 digits count
		{ "1e-400", 0, 6 },
		{ "0x10", 0, 1 },
		{ "", 0, 0 },
		{ "  .", 0, 0 },
		{ "inf", 0, 0 },
		{ "\r1", 0, 0 }, // only tab, line feed and space are skipped
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		String s(c.text);
		const CharType *end = nullptr;
		EXPECT_EQ(String::to_double(s.c_str(), &end), c.value);
		EXPECT_EQ(end - s.c_str(), c.stop);
		EXPECT_EQ(String::to_double(c.text), c.value);
		EXPECT_EQ(s.to_double(), c.value);
	}
	EXPECT_TRUE(std::signbit(String("-").to_double()));
	EXPECT_FLOAT_EQ(String("2.5").to_float(), 2.5f);
}

TEST(StringNumbers, RealReaderClampsHugeExponents) {
	struct Case {
		const char *text;
		double value;
	};
	const Case cases[] = {
		{ "1e600", std::numeric_limits<double>::infinity() },
		{ "-1e600", -std::numeric_limits<double>::infinity() },
		{ "1e-600", 0 },
		{ "1e99999999999999999999", std::numeric_limits<double>::infinity() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		EXPECT_EQ(String(c.text).to_double(), c.value);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.last().text, "Exponent too high");
		EXPECT_EQ(capture.last().function, "built_in_strtod");
		EXPECT_EQ(capture.last().type, ERR_HANDLER_WARNING);
	}
	ErrorCapture quiet;
	EXPECT_DOUBLE_EQ(String("1e308").to_double(), 1e308);
	EXPECT_TRUE(quiet.errors.empty());
}

// --- Integer readers ---

TEST(StringNumbers, MemberToIntSkipsOtherCharacters) {
	struct Case {
		const char *text;
		int value;
		int64_t value64;
	};
	const Case cases[] = {
		{ "12.9", 12, 12 },
		{ "-3", -3, -3 },
		{ "a1b2", 12, 12 },
		{ ".5", 0, 0 },
		{ "", 0, 0 },
		{ "--5", 5, 5 },
		{ "5-3", 53, 53 },
		{ "4294967297", 1, 4294967297ll }, // wraps in 32 bits
		{ "9223372036854775808", 0, std::numeric_limits<int64_t>::min() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String(c.text).to_int(), c.value);
		EXPECT_EQ(String(c.text).to_int64(), c.value64);
	}
}

TEST(StringNumbers, StaticToIntReadsBytesAndUnits) {
	struct Case {
		const char *text;
		int len;
		int bytes_value;
		int64_t units_value;
	};
	const Case cases[] = {
		{ "abc-12x", -1, 0, -12 },
		{ "12 34", -1, 1234, 12 },
		{ "12.5", -1, 12, 12 },
		{ "1a2", -1, 1, 1 },
		{ "-5", -1, -5, -5 },
		{ "+7", -1, 0, 7 },
		{ "12345", 3, 123, 123 },
		{ "12345", 0, 0, 0 },
		{ "", -1, 0, 0 },
		{ "x-y5", -1, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String::to_int(c.text, c.len), c.bytes_value);
		EXPECT_EQ(String::to_int(String(c.text).c_str(), c.len), c.units_value);
	}
}

TEST(StringNumbers, HexReaderWantsLowerCasePrefix) {
	struct Case {
		const char *text;
		bool prefix;
		int64_t value;
	};
	const Case cases[] = {
		{ "0xff", true, 255 },
		{ "0XFF", true, 0 },
		{ "-0x10", true, -16 },
		{ "0x", true, 0 },
		{ "ff", true, 0 },
		{ "aB", false, 0xAB },
		{ "1g", false, 0 },
		{ "-1", false, -1 },
		{ "", false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String(c.text).hex_to_int(c.prefix), c.value);
		EXPECT_EQ(String(c.text).hex_to_int64(c.prefix), c.value);
	}
	EXPECT_EQ(String("100000000").hex_to_int(false), 0); // wraps in 32 bits
	EXPECT_EQ(String("100000000").hex_to_int64(false), 0x100000000ll);
}

// --- Validity tests ---

TEST(StringNumbers, ValidityTests) {
	struct Case {
		const char *text;
		bool numeric, integer, real, hex, hex_prefixed, identifier;
	};
	const Case cases[] = {
		{ "", false, false, false, false, false, false },
		{ "123", true, true, true, true, false, false },
		{ "-12", true, true, true, true, false, false },
		{ "+12", false, true, true, true, false, false },
		{ "-", true, false, false, false, false, false },
		{ "1e", false, false, true, true, false, false },
		{ "1.", false, false, true, false, false, false },
		{ ".5", false, false, true, false, false, false },
		{ "1e5", false, false, true, true, false, false },
		{ "1e-5", false, false, true, false, false, false },
		{ "1E5", false, false, false, true, false, false },
		{ "e5", false, false, false, true, false, true },
		{ ".", false, false, false, false, false, false },
		{ "1.2.3", false, false, false, false, false, false },
		{ "0x1F", false, false, false, false, true, false },
		{ "0x", false, false, false, false, true, false },
		{ "-0xa", false, false, false, false, true, false },
		{ "_a1", false, false, false, false, false, true },
		{ "1a", false, false, false, true, false, false },
		{ "a b", false, false, false, false, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		String s(c.text);
		EXPECT_EQ(s.is_numeric(), c.numeric);
		EXPECT_EQ(s.is_valid_integer(), c.integer);
		EXPECT_EQ(s.is_valid_float(), c.real);
		EXPECT_EQ(s.is_valid_hex_number(false), c.hex);
		EXPECT_EQ(s.is_valid_hex_number(true), c.hex_prefixed);
		EXPECT_EQ(s.is_valid_identifier(), c.identifier);
	}
}

TEST(StringNumbers, IpAddressValidity) {
	struct Case {
		const char *text;
		bool valid;
	};
	const Case cases[] = {
		{ "192.168.0.1", true },
		{ "0.0.0.0", true },
		{ "256.1.1.1", false },
		{ "1.2.3", false },
		{ "1.2.3.4.5", false },
		{ "1..2.3", false },
		{ "a.b.c.d", false },
		{ "::1", true },
		{ "::ffff:10.0.0.1", true },
		{ "1:2:3", true },
		{ "fe80::1:ffff", true },
		{ "1:10000", false },
		{ "1:zz", false },
		{ "::1.2.3", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String(c.text).is_valid_ip_address(), c.valid);
	}
}

// --- Splitting into numbers ---

TEST(StringNumbers, SplitIntoNumbers) {
	auto ints = [](const Vector<int> &v) {
		return std::vector<int>(v.ptr(), v.ptr() + v.size());
	};
	auto floats = [](const Vector<float> &v) {
		return std::vector<float>(v.ptr(), v.ptr() + v.size());
	};
	EXPECT_EQ(ints(String("1,2,,3").split_ints(",", false)), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(ints(String("1,2,,3").split_ints(",", true)), (std::vector<int>{ 1, 2, 0, 3 }));
	EXPECT_EQ(ints(String("-4 x5").split_ints(" ")), (std::vector<int>{ -4, 5 }));
	EXPECT_EQ(floats(String("1.5,2e1,,x").split_floats(",", true)), (std::vector<float>{ 1.5f, 20.f, 0.f, 0.f }));
	EXPECT_EQ(floats(String("1.5,,2").split_floats(",", false)), (std::vector<float>{ 1.5f, 2.f }));

	Vector<String> splitters;
	splitters.push_back(", ");
	splitters.push_back(";");
	EXPECT_EQ(ints(String("1, 2;3;;4").split_ints_mk(splitters, false)), (std::vector<int>{ 1, 2, 3, 4 }));
	EXPECT_EQ(ints(String("1, 2;3;;4").split_ints_mk(splitters, true)), (std::vector<int>{ 1, 2, 3, 0, 4 }));
	EXPECT_EQ(floats(String("0.5;1, 2").split_floats_mk(splitters)), (std::vector<float>{ 0.5f, 1.f, 2.f }));
	EXPECT_TRUE(String().split_ints(",", false).empty());
}
