#include "core/io/json.h"

#include "core/text_format_helpers.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

namespace {

struct JsonResult {
	Error err;
	Variant value;
	std::string error_text;
	int line;
};

JsonResult parse_json(const String &p_text) {
	JsonResult r;
	String err = "untouched";
	r.line = -1;
	r.value = "before";
	r.err = JSON::parse(p_text, r.value, err, r.line);
	r.error_text = str(err);
	return r;
}

// The parsed value printed back in one line, sorted.
std::string round(const char *p_text) {
	JsonResult r = parse_json(S(p_text));
	if (r.err != OK) {
		return "error: " + r.error_text;
	}
	return str(JSON::print(r.value));
}

} // namespace

TEST(JSON, ParsesTheDialect) {
	struct Case {
		const char *text;
		const char *printed;
	};
	const Case cases[] = {
		{ "5", "5" },
		{ "5.25", "5.25" },
		{ "1e3", "1000" },
		{ "-2E-1", "-0.2" },
		{ "-", "-0" },
		{ "1 2", "1" },
		{ "{}x", "{}" },
		{ "[1,]", "[1]" },
		{ "{\"a\":1,}", "{\"a\":1}" },
		{ " [ true , false , null ] ", "[true,false,null]" },
		{ "\"\\u00e9\\q\\/\\\"\"", "\"éq/\\\"\"" },
		{ "\"raw\ttab\"", "\"raw\\ttab\"" },
		{ "\"\\ud83d\\ude00\"", "\"😀\"" },
		{ "[[[]]]", "[[[]]]" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(round(c.text), c.printed);
	}
	// Numbers are always floats.
	JsonResult r = parse_json("5");
	EXPECT_EQ(r.value.get_type(), Variant::REAL);
}

TEST(JSON, SurrogatePairsJoinAndLoneOnesStay) {
	JsonResult r = parse_json("[\"\\ud83d\\ude00\", \"\\ud83dx\", \"\\ude00\", \"\\ud83d\\u0041\"]");
	ASSERT_EQ(r.err, OK);
	Array a = r.value;
	String joined = a[0];
	ASSERT_EQ(joined.length(), 1);
	EXPECT_EQ(joined[0], 0x1F600);
	String lone = a[1];
	ASSERT_EQ(lone.length(), 2);
	EXPECT_EQ(lone[0], 0xD83D);
	EXPECT_EQ(String(a[2])[0], 0xDE00);
	String then_a = a[3];
	ASSERT_EQ(then_a.length(), 2);
	EXPECT_EQ(then_a[1], 'A');
}

// Numbers read exactly as the engine's decimal reader reads them.
TEST(JSON, NumbersMatchTheDecimalReader) {
	const char *texts[] = { "0", "-0", "7", "007", "-12", "123456789012345", "-999999999999999", "1234567890123456", "12345678901234567890", "5.", "0.1", "-2.675", "1e2", "4E-3", "123.456e+2", "9007199254740993", "0.001", "0.0000000000000000001", "123456789012345678", "1234567890123456789", "999999999999999999e9", "1e27", "1e28", "1E-27", "1e-28", "-0.5e-3", "3.14159265358979323846", "2e", "2e+", "2e-x", "1.5E00003", "1e00000000001", "8.25e-5", "0.1e1", "1.7976931348623157e308", "4.9e-324" };
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		String number = S(text);
		const CharType *end = nullptr;
		double expected = String::to_double(number.c_str(), &end);
		// Inside an array, so where the number ends matters too: text the
		// reader leaves is a syntax error.
		JsonResult r = parse_json(S((std::string("[") + text + "]").c_str()));
		bool whole = *end == 0;
		ASSERT_EQ(r.err == OK, whole);
		if (!whole) {
			EXPECT_EQ(r.error_text, "Expected ','");
			continue;
		}
		ASSERT_EQ(Array(r.value).size(), 1);
		r.value = Array(r.value)[0];
		double got = r.value;
		EXPECT_EQ(memcmp(&got, &expected, sizeof(double)), 0);
	}
	// A fixed walk over digit counts, points and exponents on both sides
	// of every limit.
	uint64_t state = 0x9E3779B97F4A7C15ULL;
	auto next = [&state](int p_below) {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return int(state % uint64_t(p_below));
	};
	for (int i = 0; i < 3000; i++) {
		std::string text = next(2) ? "-" : "";
		int digits = 1 + next(21);
		// JSON numbers start with a digit: the point comes after the
		// first one, after the last, or not at all (0).
		int point = next(digits + 1);
		for (int d = 0; d < digits; d++) {
			if (d == point && point > 0) {
				text += '.';
			}
			text += char('0' + next(10));
		}
		if (point == digits) {
			text += '.';
		}
		if (next(2)) {
			text += next(2) ? 'e' : 'E';
			text += "+- "[next(3)] == ' ' ? std::string() : std::string(1, "+-"[next(2)]);
			text += std::to_string(next(40));
		}
		SCOPED_TRACE(text);
		const CharType *end = nullptr;
		String number = S(text.c_str());
		double expected = String::to_double(number.c_str(), &end);
		JsonResult r = parse_json(number);
		ASSERT_EQ(r.err, OK);
		double got = r.value;
		ASSERT_EQ(memcmp(&got, &expected, sizeof(double)), 0);
	}
}

// An escaped "\u0000" ends a string of up to 62 code units; a longer one
// keeps it and everything after.
TEST(JSON, EscapedZeroCutsOnlyShortStrings) {
	std::string tail(70, 'x');
	JsonResult r = parse_json(S(("[\"ab\\u0000cd\", \"\\u0000cd\", \"ab\\u0000" + tail + "\"]").c_str()));
	ASSERT_EQ(r.err, OK);
	Array a = r.value;
	EXPECT_EQ(str(a[0]), "ab");
	EXPECT_EQ(String(a[1]).length(), 0);
	String long_text = a[2];
	ASSERT_EQ(long_text.length(), 73);
	EXPECT_EQ(long_text[2], 0);
	EXPECT_EQ(long_text[72], 'x');
}

// Long texts share the bodies of repeated keys: the values must
// be the ones a short text gives, and stay independent when changed.
TEST(JSON, LongTextsGiveTheSameValuesAsShortOnes) {
	const std::string record = "{\"name\":\"turtle\",\"tag\":\"a\\u0000b\",\"n\":[1,2.5,-3e1],\"ok\":true}";
	JsonResult one = parse_json(S(record.c_str()));
	ASSERT_EQ(one.err, OK);
	std::string text = "[";
	for (int i = 0; i < 200; i++) {
		text += (i ? "," : "") + record;
	}
	text += "]";
	ASSERT_GT(text.size(), 4096u);
	JsonResult many = parse_json(S(text.c_str()));
	ASSERT_EQ(many.err, OK);
	Array records = many.value;
	ASSERT_EQ(records.size(), 200);
	const std::string expected = str(JSON::print(one.value));
	for (int i = 0; i < records.size(); i++) {
		ASSERT_EQ(str(JSON::print(records[i])), expected) << i;
	}
	Dictionary first = records[0];
	String name = first["name"];
	name[0] = 'T';
	EXPECT_EQ(str(Dictionary(records[1])["name"]), "turtle");
}

TEST(JSON, ReportsErrorsWithTheirLine) {
	struct Case {
		const char *text;
		const char *message;
		int line;
	};
	const Case cases[] = {
		{ "", "untouched", 0 },
		{ "  \n ", "Expected value, got EOF.", 1 },
		{ "[1", "untouched", 0 },
		{ "{\"a\":1", "untouched", 0 },
		{ "{\"a\":", "untouched", 0 },
		{ "[1 ", "Expected ','", 0 },
		{ "{\"a\":1 ", "Expected '}' or ','", 0 },
		{ "[,1]", "Expected value, got ','.", 0 },
		{ "[1,,2]", "Expected value, got ','.", 0 },
		{ "{,}", "Expected key", 0 },
		{ "{1:2}", "Expected key", 0 },
		{ "{\"a\" 1}", "Expected ':'", 0 },
		{ "[True]", "Expected 'true','false' or 'null', got 'True'.", 0 },
		{ "nul", "Expected 'true','false' or 'null', got 'nul'.", 0 },
		{ "\"\\u00g0\"", "Malformed hex constant in string", 0 },
		{ "\"\\u00", "Unterminated String", 0 },
		{ "\"open", "Unterminated String", 0 },
		{ "\"open\\", "Unterminated String", 0 },
		{ "?", "Unexpected character.", 0 },
		{ "+1", "Unexpected character.", 0 },
		{ ".5", "Unexpected character.", 0 },
		{ "[\n1,\n?]", "Unexpected character.", 2 },
		{ "[\"a\nb\",\n?]", "Unexpected character.", 2 },
		// Lines passed before the punctuation that should have come.
		{ "{\"a\"\n\n?}", "Unexpected character.", 2 },
		{ "[1\n\"x\"]", "Expected ','", 1 },
		{ "{\"a\":1\n\"b\":2}", "Expected '}' or ','", 1 },
		{ "{\"a\"\n:\"open", "Unterminated String", 1 },
		{ "{\"a\":1,\n,}", "Expected key", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		JsonResult r = parse_json(S(c.text));
		EXPECT_EQ(r.err, ERR_PARSE_ERROR);
		EXPECT_EQ(r.error_text, c.message);
		EXPECT_EQ(r.line, c.line);
		EXPECT_EQ(str(String(r.value)), "before");
	}
}

TEST(JSON, RepeatedKeyKeepsItsPlaceAndTakesTheLastValue) {
	JsonResult r = parse_json("{\"a\":1,\"b\":2,\"a\":3}");
	ASSERT_EQ(r.err, OK);
	Dictionary d = r.value;
	Array keys = d.keys();
	ASSERT_EQ(keys.size(), 2);
	EXPECT_EQ(str(keys[0]), "a");
	EXPECT_EQ(str(keys[1]), "b");
	EXPECT_EQ(double(d["a"]), 3.0);
}

// Elements and members of every depth end up in their own container, in
// order, also where an inner one is empty or the text fails deep inside.
TEST(JSON, NestedContainersKeepTheirElements) {
	const char *const texts[] = {
		"[]",
		"{}",
		"[[],{},[[]],[{}]]",
		"[1,[2,[3,[4]],5],6]",
		"{\"a\":[1,{\"b\":[2,3],\"c\":{}}],\"d\":[[4],[5,{\"e\":6}]],\"f\":7}",
		"[{\"k\":1,\"k\":[2,3],\"j\":4},[{\"k\":{\"k\":5}}]]",
	};
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		std::string expected = text;
		if (strstr(text, "\"k\":1")) {
			expected = "[{\"k\":[2,3],\"j\":4},[{\"k\":{\"k\":5}}]]";
		}
		JsonResult r = parse_json(S(text));
		ASSERT_EQ(r.err, OK);
		EXPECT_EQ(str(JSON::print(r.value, "", false)), expected);
	}
	EXPECT_EQ(round("[1,[2,{\"a\":[3,{\"b\":4}],\"c\":]]]"), "error: Expected value, got ']'.");
	EXPECT_EQ(round("{\"a\":[1,2,{\"b\":[3 4]}]}"), "error: Expected ','");
}

TEST(JSON, OverDeepNestingFails) {
	std::string deep(100000, '[');
	JsonResult r = parse_json(S(deep.c_str()));
	EXPECT_EQ(r.err, ERR_PARSE_ERROR);
	EXPECT_EQ(r.error_text, "Nesting too deep.");

	std::string ok = std::string(512, '[') + std::string(512, ']');
	EXPECT_EQ(parse_json(S(ok.c_str())).err, OK);
	std::string over = std::string(513, '[') + std::string(513, ']');
	EXPECT_EQ(parse_json(S(over.c_str())).error_text, "Nesting too deep.");
}

TEST(JSON, PrintsWithIndentAndSorting) {
	Dictionary d;
	Array list;
	list.push_back(1);
	list.push_back(2);
	d["b"] = list;
	d["a"] = Variant();
	EXPECT_EQ(str(JSON::print(d, "\t", true)), "{\n\t\"a\": null,\n\t\"b\": [\n\t\t1,\n\t\t2\n\t]\n}");
	EXPECT_EQ(str(JSON::print(d, "", true)), "{\"a\":null,\"b\":[1,2]}");
	EXPECT_EQ(str(JSON::print(d, "", false)), "{\"b\":[1,2],\"a\":null}");
	EXPECT_EQ(str(JSON::print(Array(), "")), "[]");
	EXPECT_EQ(str(JSON::print(Dictionary(), "  ")), "{\n\n}");
}

TEST(JSON, PrintsEachType) {
	Dictionary keys;
	keys["1"] = "s";
	keys[1] = "i";
	PoolVector<uint8_t> bytes;
	bytes.push_back(1);
	PoolVector<int> ints;
	ints.push_back(3);
	PoolVector<String> strings;
	strings.push_back("x");
	struct Case {
		Variant value;
		const char *printed;
	};
	const Case cases[] = {
		{ Variant(), "null" },
		{ true, "true" },
		{ -7, "-7" },
		{ 2.0, "2" },
		{ 1e-7, "0" },
		{ INFINITY, "inf" },
		{ S("a\"b\\c\v\x01é"), "\"a\\\"b\\\\c\\v\x01é\"" },
		{ Vector2(1, 2), "\"(1, 2)\"" },
		{ ints, "[3]" },
		{ strings, "[\"x\"]" },
		{ keys, "{\"1\":\"i\",\"1\":\"s\"}" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.printed);
		EXPECT_EQ(str(JSON::print(c.value)), c.printed);
	}
	// Byte pools print their text form as a string, not as an array.
	EXPECT_EQ(str(JSON::print(bytes)), "\"" + str(String(Variant(bytes))) + "\"");
}

// A zero unit inside a string drops the plain units after it, up to the
// next escaped one.
TEST(JSON, PrintingStopsEachRunAtAZeroUnit) {
	const CharType units[] = { 'a', 'b', 0, 'c', '"', 'e', 0, 'g', '\n', 'h', 0 };
	String text;
	text.resize(12);
	for (int i = 0; i < 11; i++) {
		text[i] = units[i];
	}
	text[11] = 0;
	EXPECT_EQ(str(JSON::print(text)), "\"ab\\\"e\\nh\"");
	Dictionary d;
	d[text] = 1;
	EXPECT_EQ(str(JSON::print(d, "\t")), "{\n\t\"ab\\\"e\\nh\": 1\n}");
}

TEST(JSON, ContainerThatHoldsItselfPrintsNull) {
	ErrorCapture capture;
	Dictionary d;
	d["self"] = d;
	d["n"] = 1;
	EXPECT_EQ(str(JSON::print(d)), "{\"n\":1,\"self\":null}");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "A value that contains itself can't be printed as JSON; null is printed in its place.");
	d.clear();
}

TEST(JSON, FailedAllocationGivesAnErrorOrTheWholeValue) {
	const String text = S("{\"name\": \"a string long enough to leave the short-text cache\", "
						  "\"list\": [1, 2.5, \"x\", true, null, {\"k\": [3, \"deep\"]}]}");
	const std::string expected = str(JSON::print(parse_json(text).value, "", true));
	ErrorCapture capture;
	JsonResult r;
	uint64_t allocations = for_each_failed_allocation([&]() { r = parse_json(text); },
			[&](uint64_t p_index) {
				if (r.err == OK) {
					EXPECT_EQ(str(JSON::print(r.value, "", true)), expected) << "allocation " << p_index;
				}
			});
	EXPECT_GT(allocations, 5u);
}
