#include "core/ustring.h"

#include "core/object.h"
#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "core/script_fakes.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct FormatCase {
	const char *format;
	std::initializer_list<Variant> values;
	const char *expected;
};

// Formats every case and compares text and error flag.
void check_cases(const std::vector<FormatCase> &p_cases, bool p_expect_error) {
	for (const FormatCase &c : p_cases) {
		SCOPED_TRACE(c.format);
		bool error = !p_expect_error;
		String out = String(c.format).sprintf(array_of(c.values), &error);
		EXPECT_EQ(str(out), c.expected);
		EXPECT_EQ(error, p_expect_error);
	}
}

} // namespace

TEST(StringSprintf, FormatsEachConversion) {
	check_cases({
						{ "fish %% frog", {}, "fish % frog" },
						{ "fish %d frog", { 5 }, "fish 5 frog" },
						{ "fish %05d frog", { 5 }, "fish 00005 frog" },
						{ "fish %5d frog", { 5 }, "fish     5 frog" },
						{ "fish %-5d frog", { 5 }, "fish 5     frog" },
						{ "fish %+d frog", { 5 }, "fish +5 frog" },
						{ "fish %d frog", { -5 }, "fish -5 frog" },
						{ "fish %x frog", { 45 }, "fish 2d frog" },
						{ "fish %X frog", { 45 }, "fish 2D frog" },
						{ "fish %o frog", { 99 }, "fish 143 frog" },
						{ "fish %d frog", { 7.9 }, "fish 7 frog" },
						{ "fish %f frog", { 99.99 }, "fish 99.990000 frog" },
						{ "fish %11f frog", { 99.99 }, "fish   99.990000 frog" },
						{ "fish %-11f frog", { 99.99 }, "fish 99.990000   frog" },
						{ "fish %f frog", { 99 }, "fish 99.000000 frog" },
						{ "fish %+f frog", { 99.99 }, "fish +99.990000 frog" },
						{ "fish %.1f frog", { 99.99 }, "fish 100.0 frog" },
						{ "fish %.12f frog", { 99.99 }, "fish 99.990000000000 frog" },
						{ "fish %.f frog", { 99.99 }, "fish 100 frog" },
						{ "fish %08.2f frog", { 1.5 }, "fish     1.50 frog" },
						{ "fish %s frog", { "cheese" }, "fish cheese frog" },
						{ "fish %s frog", { Vector2(1, 2) }, "fish (1, 2) frog" },
						{ "fish %10s frog", { "cheese" }, "fish     cheese frog" },
						{ "fish %-10s frog", { "cheese" }, "fish cheese     frog" },
						{ "fish %c frog", { "A" }, "fish A frog" },
						{ "fish %c frog", { 65 }, "fish A frog" },
						{ "fish %3c frog", { 65 }, "fish   A frog" },
						{ "fish %*s frog", { 10, "cheese" }, "fish     cheese frog" },
						{ "fish %*d frog", { 10, 99 }, "fish         99 frog" },
						{ "fish %*.*f frog", { 10, 3, 99.99 }, "fish     99.990 frog" },
						{ "", {}, "" },
				},
			false);
}

TEST(StringSprintf, SignStandsOutsideTheWidth) {
	check_cases({
						{ "%5d", { -3 }, "    -3" },
						{ "%-5d", { -3 }, "-3    " },
						{ "%05d", { -3 }, "-00003" },
						{ "%+5d", { 3 }, "    +3" },
						{ "%+05d", { 3 }, "+00003" },
						// Both flags right-pad with zeros; kept as it stands.
						{ "%-05d", { -3 }, "-30000" },
				},
			false);
}

TEST(StringSprintf, MostNegativeIntegerKeepsItsDigits) {
	check_cases({
						{ "%d", { int64_t(INT64_MIN) }, "-9223372036854775808" },
						{ "%x", { int64_t(INT64_MIN) }, "-8000000000000000" },
						{ "%d", { int64_t(INT64_MAX) }, "9223372036854775807" },
				},
			false);
}

TEST(StringSprintf, ErrorsComeBackAsTheText) {
	check_cases({
						{ "fish %s %s frog", { "cheese" }, "not enough arguments for format string" },
						{ "fish %*d frog", {}, "not enough arguments for format string" },
						{ "fish %s frog", { "hello", "cheese" }, "not all arguments converted during string formatting" },
						{ "", { 1 }, "not all arguments converted during string formatting" },
						{ "fish %10", { "cheese" }, "incomplete format" },
						{ "fish %&f frog", { "cheese" }, "unsupported format character" },
						{ "fish %2.2.2f frog", { 99.99 }, "too many decimal points in format" },
						{ "fish %*f frog", { "cheese" }, "* wants number" },
						{ "fish %d frog", { "5" }, "a number is required" },
						{ "fish %f frog", { Vector2() }, "a number is required" },
						{ "fish %c frog", { 256 }, "unsigned byte integer is greater than maximum" },
						{ "fish %c frog", { -1 }, "unsigned byte integer is lower than maximum" },
						{ "fish %c frog", { "AB" }, "%c requires number or single-character string" },
						{ "fish %c frog", { Vector2() }, "%c requires number or single-character string" },
				},
			true);
}

TEST(VariantCallError, DescribesEachCode) {
	Object *obj = memnew(Object);
	Variant text = "x";
	Variant number = 5;
	const Variant *args[] = { &text, &number, &text, &number };
	typedef Variant::CallError CE;
	struct Case {
		CE::Error error;
		int argument;
		Variant::Type expected;
		int argcount;
		const char *text;
	};
	const Case cases[] = {
		{ CE::CALL_OK, 0, Variant::NIL, 0, "Call OK" },
		{ CE::CALL_ERROR_METHOD_NOT_FOUND, 0, Variant::NIL, 0, "'Object::foo': Method not found." },
		{ CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT, 4, "'Object::foo': Cannot convert argument 1 from String to int." },
		{ CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::STRING, 4, "'Object::foo': Cannot convert argument 2 from int to String." },
		{ CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 2, Variant::NIL, 4, "'Object::foo': Method expected 2 arguments, but called with 4." },
		{ CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant::NIL, 1, "'Object::foo': Method expected 2 arguments, but called with 1." },
		{ CE::CALL_ERROR_INSTANCE_IS_NULL, 0, Variant::NIL, 0, "'Object::foo': Instance is null" },
		// An index the call did not receive names no argument's type.
		{ CE::CALL_ERROR_INVALID_ARGUMENT, 4, Variant::INT, 4, "'Object::foo': Cannot convert argument 5 from Nil to int." },
		{ CE::CALL_ERROR_INVALID_ARGUMENT, -1, Variant::INT, 4, "'Object::foo': Cannot convert argument 0 from Nil to int." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		CE ce;
		ce.error = c.error;
		ce.argument = c.argument;
		ce.expected = c.expected;
		EXPECT_EQ(str(Variant::get_call_error_text(obj, "foo", args, c.argcount, ce)), c.text);
	}
	memdelete(obj);
}

TEST(VariantCallError, NamesTheFileOfTheScript) {
	Ref<FakeScript> script;
	script.instance();
	Object *obj = memnew(Object);
	obj->set_script(script.get_ref_ptr());
	Variant::CallError ce;
	ce.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
	EXPECT_EQ(str(Variant::get_call_error_text(obj, "foo", nullptr, 0, ce)), "'Object::foo': Method not found.");
	script->set_path("res://actors/player.zvs");
	EXPECT_EQ(str(Variant::get_call_error_text(obj, "foo", nullptr, 0, ce)), "'Object(player.zvs)::foo': Method not found.");
	script->set_path("user://player.zvs");
	EXPECT_EQ(str(Variant::get_call_error_text(obj, "foo", nullptr, 0, ce)), "'Object::foo': Method not found.");
	memdelete(obj);
}

TEST(VariantFormat, StopsAtTheFirstNil) {
	ErrorCapture capture;
	EXPECT_EQ(str(vformat("%d and %s", 5, "five")), "5 and five");
	EXPECT_TRUE(capture.errors.empty());

	// The 7 after the Nil is never used, so the second %d has no value.
	EXPECT_EQ(str(vformat("%d %d", 5, Variant(), 7)), "");
	EXPECT_EQ(str(vformat("%d")), "");
	ASSERT_EQ(capture.errors.size(), 2u);
	for (const CapturedError &e : capture.errors) {
		EXPECT_EQ(e.text, "Condition ' error ' is true. returned: String()");
		EXPECT_EQ(e.function, "vformat");
		EXPECT_EQ(e.type, ERR_HANDLER_ERROR);
	}
}

TEST(StringFormat, ReplacesNamedPlaceholdersIgnoringCase) {
	Dictionary values;
	values["name"] = "Bob";
	values["age"] = 42;
	ErrorCapture capture;
	EXPECT_EQ(str(String("{name} is {AGE}; {NAME}").format(values)), "Bob is 42; Bob");
	EXPECT_EQ(str(String("$name").format(values, "$_")), "Bob");
	EXPECT_TRUE(capture.errors.empty());
}

TEST(StringFormat, NumbersPlainValuesAndTakesPairs) {
	Array values = array_of({ 1.5, "quoted \"x\"", array_of({ "key", Vector2(1, 2) }) });
	EXPECT_EQ(str(String("{0} {1} {2} {key}").format(values)), "1.5 quoted \\\"x\\\" {2} Vector2( 1, 2 )");
	// Pairs apply in order: a value holding a later placeholder is replaced too.
	EXPECT_EQ(str(String("{0}").format(array_of({ "{1}", "end" }))), "end");
}

TEST(StringFormat, ReportsBadValues) {
	ErrorCapture capture;
	Array values = array_of({ array_of({ 1, 2, 3 }), "kept" });
	EXPECT_EQ(str(String("{0} {1}").format(values)), "{0} kept");
	EXPECT_EQ(str(String("{0}").format(5)), "{0}");
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "STRING.format Inner Array size != 2 ");
	EXPECT_EQ(capture.errors[0].function, "format");
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_ERROR);
	EXPECT_EQ(capture.errors[1].text, "Invalid type: use Array or Dictionary.");
}

TEST(VariantConstructString, WritesTheTextValueSyntax) {
	EXPECT_EQ(str(Variant("a\"b").get_construct_string()), "\"a\\\"b\"");
	EXPECT_EQ(str(Variant(Vector2(1, 2)).get_construct_string()), "Vector2( 1, 2 )");
	EXPECT_EQ(str(Variant(7).get_construct_string()), "7");
}
