#include "core/variant_parser.h"

#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/io/resource_fixture.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/text_format_helpers.h"
#include "core/variant_test_helpers.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

namespace {

// A token as text: "kind value", with the number's type spelled out.
std::string describe(const VariantParser::Token &p_token, Error p_err, const String &p_err_str) {
	std::string kind = VariantParser::tk_name[p_token.type];
	switch (p_token.type) {
		case VariantParser::TK_ERROR:
			return "ERROR " + std::to_string(p_err) + " " + str(p_err_str);
		case VariantParser::TK_NUMBER:
			return std::string(p_token.value.get_type() == Variant::REAL ? "float " : "int ") + str(String(p_token.value));
		case VariantParser::TK_IDENTIFIER:
		case VariantParser::TK_STRING:
		case VariantParser::TK_COLOR:
			return kind + " " + str(String(p_token.value));
		default:
			return kind;
	}
}

// Every token up to the end or the first error.
std::vector<std::string> tokens(const std::string &p_text, bool p_from_file, int *r_lines = nullptr) {
	TextSource source(p_text, p_from_file);
	std::vector<std::string> out;
	int line = 0;
	for (int i = 0; i < 20; i++) {
		VariantParser::Token token;
		String err_str;
		Error err = VariantParser::get_token(source.stream, token, line, err_str);
		out.push_back(describe(token, err, err_str));
		if (token.type == VariantParser::TK_EOF || token.type == VariantParser::TK_ERROR) {
			break;
		}
	}
	if (r_lines) {
		*r_lines = line;
	}
	return out;
}

struct TokenCase {
	const char *text;
	std::vector<std::string> expected;
};

} // namespace

// --- Tokenizer ---

TEST(VariantParserTokens, ReadAlikeFromStringsAndFiles) {
	const TokenCase cases[] = {
		{ "", { "EOF" } },
		{ "  \t; only a comment\n\n", { "EOF" } },
		{ "1]", { "int 1", "']'", "EOF" } },
		{ "-5", { "int -5", "EOF" } },
		{ "--5", { "int 0", "int -5", "EOF" } },
		{ "+5", { "ERROR 43 Unexpected character." } },
		{ ".5", { "'.'", "int 5", "EOF" } },
		{ "5.", { "float 5", "EOF" } },
		{ "1e3", { "float 1000", "EOF" } },
		{ "1E3", { "int 1", "identifier E3", "EOF" } },
		{ "1e+3 1e-3", { "float 1000", "float 0.001", "EOF" } },
		{ "1e3+4", { "float 1000", "ERROR 43 Unexpected character." } },
		{ "12abc abc12 _", { "int 12", "identifier abc", "identifier abc12", "identifier _", "EOF" } },
		{ "{}[]():,.=", { "'{'", "'}'", "'['", "']'", "'('", "')'", "':'", "','", "'.'", "'='", "EOF" } },
		{ "\"a\\qb\\a\\\"\"", { "string aqba\"", "EOF" } },
		{ "\"\\u00e9\\u00E9\"", { "string éé", "EOF" } },
		{ "\"tab\\there\"", { "string tab\there", "EOF" } },
		{ "\"open", { "ERROR 43 Unterminated String" } },
		{ "\"open\\", { "ERROR 43 Unterminated String" } },
		{ "\"\\u00", { "ERROR 43 Unterminated String" } },
		{ "\"\\u00g0\"", { "ERROR 43 Malformed hex constant in string" } },
		{ "#fff,", { "color 1,1,1,1", "','", "EOF" } },
		{ "'x'", { "ERROR 43 Unexpected character." } },
		{ "99999999999999999999", { "int 7766279631452241919", "EOF" } },
	};
	for (bool from_file : { false, true }) {
		for (const TokenCase &c : cases) {
			SCOPED_TRACE(std::string(c.text) + (from_file ? " (file)" : " (string)"));
			EXPECT_EQ(tokens(c.text, from_file), c.expected);
		}
	}
}

TEST(VariantParserTokens, EndOfInputRepeats) {
	for (bool from_file : { false, true }) {
		TextSource source("x", from_file);
		VariantParser::Token token;
		String err;
		int line = 0;
		VariantParser::get_token(source.stream, token, line, err);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(VariantParser::get_token(source.stream, token, line, err), OK);
			EXPECT_EQ(token.type, VariantParser::TK_EOF);
		}
	}
}

TEST(VariantParserTokens, ColourLiteralLeavesTheNextCharacterPending) {
	TextSource source("#ff0000 ", false);
	VariantParser::Token token;
	String err;
	int line = 0;
	ASSERT_EQ(VariantParser::get_token(source.stream, token, line, err), OK);
	ASSERT_EQ(token.type, VariantParser::TK_COLOR);
	EXPECT_EQ(Color(token.value), Color(1, 0, 0, 1));
	EXPECT_EQ(source.stream->pending_char, ' ');
}

TEST(VariantParserTokens, ColourLiteralWithBadLengthReportsAndGivesBlack) {
	ErrorCapture capture;
	std::vector<std::string> got = tokens("#12345,", false);
	EXPECT_EQ(got, (std::vector<std::string>{ "color 0,0,0,1", "','", "EOF" }));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Invalid Color Code: #12345");
}

TEST(VariantParserTokens, FileStreamDifferences) {
	// The colour at the very end of a file is dropped; a string stream keeps it.
	EXPECT_EQ(tokens("#fff", true), (std::vector<std::string>{ "EOF" }));
	EXPECT_EQ(tokens("#fff", false), (std::vector<std::string>{ "color 1,1,1,1", "EOF" }));
	// Strings are UTF-8 on files; the same bytes outside a string are rejected.
	EXPECT_EQ(tokens("\"héllo\"", true), (std::vector<std::string>{ "string héllo", "EOF" }));
	EXPECT_EQ(tokens("é", true), (std::vector<std::string>{ "ERROR 43 Unexpected character." }));
	EXPECT_EQ(tokens("\xEF\xBB\xBF" "1", true), (std::vector<std::string>{ "ERROR 43 Unexpected character." }));
	// A \u escape on a file goes through the UTF-8 decoding unchanged.
	EXPECT_EQ(tokens("\"\\u00e9\\u4e2d!\"", true), (std::vector<std::string>{ "string é中!", "EOF" }));
	EXPECT_EQ(tokens("1 ; comment without a newline", true), (std::vector<std::string>{ "int 1", "EOF" }));
}

TEST(VariantParserTokens, CountsEveryNewlineConsumed) {
	struct Case {
		const char *text;
		int lines;
	};
	const Case cases[] = {
		{ "\"a\nb\nc\"", 2 },
		{ "; comment\n\nx", 2 },
		{ "\"a\\\nb\"", 1 },
		{ "1\n2\n3", 2 },
	};
	for (bool from_file : { false, true }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(c.text);
			int lines = -1;
			tokens(c.text, from_file, &lines);
			EXPECT_EQ(lines, c.lines);
		}
	}
}

// --- Values ---

namespace {

struct ValueCase {
	const char *text;
	Variant expected;
};

struct ErrorCase {
	const char *text;
	Error err;
	const char *message;
};

PoolVector<uint8_t> bytes(std::initializer_list<uint8_t> p_values) {
	PoolVector<uint8_t> pool;
	for (uint8_t v : p_values) {
		pool.push_back(v);
	}
	return pool;
}

Dictionary dict(const Variant &p_key, const Variant &p_value) {
	Dictionary d;
	d[p_key] = p_value;
	return d;
}

// Deep equality by the written text, and the same type.
void expect_same(const Variant &p_got, const Variant &p_expected) {
	EXPECT_EQ(p_got.get_type(), p_expected.get_type());
	EXPECT_EQ(write_text(p_got), write_text(p_expected));
}

} // namespace

TEST(VariantParserValues, BuildsEveryForm) {
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(1, 2));
	PoolVector<String> strings;
	strings.push_back("a");
	strings.push_back("b");
	const ValueCase cases[] = {
		{ "true", true },
		{ "nil", Variant() },
		{ "-3", -3 },
		{ "2.5", 2.5 },
		{ "\"s\"", "s" },
		{ "Vector2( 1, 2 )", Vector2(1, 2) },
		{ "Vector2(1,2)", Vector2(1, 2) },
		{ "Rect2( 1, 2, 3, 4 )", Rect2(1, 2, 3, 4) },
		{ "Vector3( 1, 2, 3 )", Vector3(1, 2, 3) },
		{ "Transform2D( 1, 2, 3, 4, 5, 6 )", Transform2D(1, 2, 3, 4, 5, 6) },
		{ "Matrix32( 1, 2, 3, 4, 5, 6 )", Transform2D(1, 2, 3, 4, 5, 6) },
		{ "Plane( 1, 2, 3, 4 )", Plane(1, 2, 3, 4) },
		{ "Quat( 1, 2, 3, 4 )", Quat(1, 2, 3, 4) },
		{ "Rect3( 1, 2, 3, 4, 5, 6 )", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) },
		{ "Matrix3( 1, 2, 3, 4, 5, 6, 7, 8, 9 )", Basis(1, 2, 3, 4, 5, 6, 7, 8, 9) },
		{ "Transform( 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 )", Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)) },
		{ "Color( 1, 0.5, 0, 1 )", Color(1, 0.5, 0, 1) },
		// A colour literal at the very end of a file is dropped: keep a space.
		{ "#80ff0000 ", Color(1, 0, 0, 128 / 255.0f) },
		{ "NodePath(\"a/b:c\")", NodePath("a/b:c") },
		{ "RID( 5 )", 5 },
		{ "RID( 2.5 )", 2.5 },
		{ "PoolByteArray( 1, 300 )", bytes({ 1, 44 }) },
		{ "ByteArray(  )", bytes({}) },
		{ "IntArray( )", PoolVector<int>() },
		{ "PoolVector2Array( 1, 2, 3 )", v2 },
		{ "StringArray( \"a\", \"b\", )", strings },
		{ "[ 1, 2, ]", array_of({ 1, 2 }) },
		{ "[]", Array() },
		{ "{ }", Dictionary() },
		{ "{ 1: 2, 1: 3 }", dict(1, 3) },
		{ "{ [ 1 ]: \"v\" }", dict(array_of({ 1 }), "v") },
	};
	for (bool from_file : { false, true }) {
		for (const ValueCase &c : cases) {
			SCOPED_TRACE(c.text);
			ParseResult r = parse_text(c.text, from_file);
			ASSERT_EQ(r.err, OK) << r.error_text;
			expect_same(r.value, c.expected);
		}
	}
}

TEST(VariantParserValues, NodePathSplitsSubNames) {
	ParseResult r = parse_text("NodePath(\"a/b:c\")");
	ASSERT_EQ(r.err, OK);
	NodePath path = r.value;
	EXPECT_EQ(path.get_name_count(), 2);
	EXPECT_EQ(path.get_subname_count(), 1);
	EXPECT_EQ(str(path.get_subname(0)), "c");
}

TEST(VariantParserValues, ReportsTheFormsOwnMessages) {
	const ErrorCase cases[] = {
		{ "Vector2( 1 )", ERR_PARSE_ERROR, "Expected 2 arguments for constructor" },
		{ "Vector2( 1, 2, 3 )", ERR_PARSE_ERROR, "Expected 2 arguments for constructor" },
		{ "Vector2()", ERR_PARSE_ERROR, "Expected 2 arguments for constructor" },
		{ "Basis( 1 )", ERR_PARSE_ERROR, "Expected 9 arguments for constructor" },
		{ "Transform( 1 )", ERR_PARSE_ERROR, "Expected 12 arguments for constructor" },
		{ "Vector2( 1, )", ERR_PARSE_ERROR, "Expected float in constructor" },
		{ "Vector2 1, 2", ERR_PARSE_ERROR, "Expected '(' in constructor" },
		{ "Vector2( 1 2 )", ERR_PARSE_ERROR, "Expected ',' or ')' in constructor" },
		// A lexical error inside a form gives the form's message.
		{ "Vector2( 1, ? )", ERR_PARSE_ERROR, "Expected float in constructor" },
		{ "NodePath(1)", ERR_PARSE_ERROR, "Expected string as argument for NodePath()" },
		{ "NodePath(\"a\"", ERR_PARSE_ERROR, "Expected ')'" },
		{ "RID(\"a\")", ERR_PARSE_ERROR, "Expected number as argument" },
		{ "PoolStringArray( 1 )", ERR_PARSE_ERROR, "Expected string" },
		{ "PoolStringArray( \"a\" \"b\" )", ERR_PARSE_ERROR, "Expected ',' or ')'" },
		{ "Resource( 5 )", ERR_PARSE_ERROR, "Expected string as argument for Resource()." },
		{ "foo", ERR_PARSE_ERROR, "Unexpected identifier: 'foo'." },
		{ "True", ERR_PARSE_ERROR, "Unexpected identifier: 'True'." },
		{ "]", ERR_PARSE_ERROR, "Expected value, got ']'." },
		{ "[ 1 2 ]", ERR_PARSE_ERROR, "Expected ','" },
		{ "{ 1 2 }", ERR_PARSE_ERROR, "Expected ':'" },
		{ "{ 1: 2 3 }", ERR_PARSE_ERROR, "Expected '}' or ','" },
		// Arrays and dictionaries pass the tokenizer's error on.
		{ "[ ? ]", ERR_PARSE_ERROR, "Unexpected character." },
		{ "{ \"a\": \"open", ERR_PARSE_ERROR, "Unterminated String" },
		{ "Object(", ERR_PARSE_ERROR, "Expected identifier with type of object" },
		{ "Object(NoSuchClass,)", ERR_PARSE_ERROR, "Can't instance Object() of type: NoSuchClass" },
		{ "\"a", ERR_PARSE_ERROR, "Unterminated String" },
	};
	for (const ErrorCase &c : cases) {
		SCOPED_TRACE(c.text);
		ParseResult r = parse_text(c.text);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.error_text, c.message);
	}
}

TEST(VariantParserValues, EmptyInputLeavesTheValueUntouched) {
	for (bool from_file : { false, true }) {
		TextSource source(" ; nothing\n", from_file);
		Variant value = 7;
		String err = "untouched";
		int line = 0;
		EXPECT_EQ(VariantParser::parse(source.stream, value, err, line), ERR_FILE_EOF);
		EXPECT_EQ(int(value), 7);
		EXPECT_EQ(str(err), "untouched");
		EXPECT_EQ(line, 1);
	}
}

TEST(VariantParserValues, EndOfFileInsideContainersIsCorruption) {
	const ErrorCase file_cases[] = {
		{ "[1, 2", ERR_FILE_CORRUPT, "Unexpected End of File while parsing array" },
		{ "{ 1: 2", ERR_FILE_CORRUPT, "Unexpected End of File while parsing dictionary" },
		// Nothing was read past the end yet: the missing value is a syntax error.
		{ "{ 1:", ERR_PARSE_ERROR, "Expected value, got EOF." },
	};
	for (const ErrorCase &c : file_cases) {
		SCOPED_TRACE(c.text);
		ParseResult r = parse_text(c.text, true);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.error_text, c.message);
	}
	// A string stream never turns eof: its end is the token EOF.
	ParseResult r = parse_text("[1, 2");
	EXPECT_EQ(r.err, ERR_PARSE_ERROR);
	EXPECT_EQ(r.error_text, "Expected ','");
	r = parse_text("[1, ");
	EXPECT_EQ(r.error_text, "Expected value, got EOF.");
}

TEST(VariantParserValues, ReadsTheWritersInfinitiesAndNan) {
	for (bool from_file : { false, true }) {
		ParseResult r = parse_text("inf.0", from_file);
		ASSERT_EQ(r.err, OK);
		EXPECT_EQ(double(r.value), INFINITY);
		r = parse_text("-inf.0", from_file);
		ASSERT_EQ(r.err, OK);
		EXPECT_EQ(double(r.value), -INFINITY);
		r = parse_text("nan", from_file);
		ASSERT_EQ(r.err, OK);
		EXPECT_TRUE(isnan(double(r.value)));
		r = parse_text("Vector2( inf, -inf )", from_file);
		ASSERT_EQ(r.err, OK) << r.error_text;
		EXPECT_EQ(Vector2(r.value), Vector2(INFINITY, -INFINITY));
		r = parse_text("PoolRealArray( -inf, nan, 1 )", from_file);
		ASSERT_EQ(r.err, OK) << r.error_text;
		PoolVector<float> reals = r.value;
		ASSERT_EQ(reals.size(), 3);
		EXPECT_EQ(reals[0], -INFINITY);
		EXPECT_TRUE(isnan(reals[1]));
		EXPECT_EQ(reals[2], 1.0f);
		// The value after a written infinity is read normally.
		r = parse_text("[ inf.0, -inf.0, 2 ]", from_file);
		ASSERT_EQ(r.err, OK) << r.error_text;
		EXPECT_EQ(write_text(r.value), "[ inf.0, -inf.0, 2 ]");
	}
	ParseResult r = parse_text("-infinity");
	EXPECT_EQ(r.err, ERR_PARSE_ERROR);
	EXPECT_EQ(r.error_text, "Unexpected character.");
}

// --- Objects ---

class VariantParserObjects : public testing::Test {
protected:
	void SetUp() override {
		ClassDB::register_class<Object>();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<ConfigFile>();
	}
};

TEST_F(VariantParserObjects, MakesAnObjectOfTheNamedClass) {
	for (const char *text : { "Object(ConfigFile,)", "Object(ConfigFile,\"nothing\": 1)", "Object(ConfigFile,\"nothing\": 1,)" }) {
		SCOPED_TRACE(text);
		ParseResult r = parse_text(text);
		ASSERT_EQ(r.err, OK) << r.error_text;
		Ref<ConfigFile> cf = r.value;
		ASSERT_TRUE(cf.is_valid());
		// The value holds the only reference besides ours.
		EXPECT_EQ(cf->reference_get_count(), 2);
	}
	ParseResult r = parse_text("Object(Object,)");
	ASSERT_EQ(r.err, OK) << r.error_text;
	Object *obj = r.value;
	ASSERT_NE(obj, nullptr);
	EXPECT_EQ(str(obj->get_class()), "Object");
	memdelete(obj);
}

// The sanitizer's leak check fails the program if a failed text leaks.
TEST_F(VariantParserObjects, FailedTextFreesTheObject) {
	const ErrorCase cases[] = {
		{ "Object(ConfigFile)", ERR_PARSE_ERROR, "Expected ',' after object type" },
		{ "Object(Object \"x\")", ERR_PARSE_ERROR, "Expected ',' after object type" },
		{ "Object(ConfigFile, 5)", ERR_PARSE_ERROR, "Expected property name as string" },
		{ "Object(Object, \"a\" 1)", ERR_PARSE_ERROR, "Expected ':'" },
		{ "Object(Object, \"a\": 1 \"b\": 2)", ERR_PARSE_ERROR, "Expected ',' or ')'" },
		{ "Object(Object, \"a\": foo)", ERR_PARSE_ERROR, "Unexpected identifier: 'foo'." },
	};
	for (const ErrorCase &c : cases) {
		SCOPED_TRACE(c.text);
		ParseResult r = parse_text(c.text);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.error_text, c.message);
	}
	ParseResult r = parse_text("Object(Object, \"a\": 1", true);
	EXPECT_EQ(r.err, ERR_FILE_CORRUPT);
	EXPECT_EQ(r.error_text, "Unexpected End of File while parsing Object()");
}

TEST_F(VariantParserObjects, RefusesObjectFormsWhenObjectsAreOff) {
	const ErrorCase cases[] = {
		{ "Object(ConfigFile,)", ERR_PARSE_ERROR, "Object() is not allowed here: objects are disabled." },
		{ "Resource(\"res://a.tres\")", ERR_PARSE_ERROR, "Resource() is not allowed here: objects are disabled." },
		{ "ExtResource( 1 )", ERR_PARSE_ERROR, "ExtResource() is not allowed here: objects are disabled." },
		{ "SubResource( 1 )", ERR_PARSE_ERROR, "SubResource() is not allowed here: objects are disabled." },
		{ "[ 1, { \"k\": Object(Object,) } ]", ERR_PARSE_ERROR, "Object() is not allowed here: objects are disabled." },
	};
	for (const ErrorCase &c : cases) {
		SCOPED_TRACE(c.text);
		ParseResult r = parse_text(c.text, false, false);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.error_text, c.message);
	}
	ParseResult r = parse_text("[ 1, Vector2( 1, 2 ) ]", false, false);
	EXPECT_EQ(r.err, OK);
}

// --- Resources ---

namespace {

struct CallbackLog {
	std::vector<std::string> calls;
};

// Reads "<number> )" like a text scene's reference callbacks, and gives a
// new resource holding the number.
Error read_reference(void *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str, const char *p_name) {
	CallbackLog *log = static_cast<CallbackLog *>(p_data);
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}
	log->calls.push_back(std::string(p_name) + " " + str(String(token.value)));
	r_res = make_test_resource(token.value);
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	return token.type == VariantParser::TK_PAREN_CLOSE ? OK : ERR_FILE_CORRUPT;
}

Error read_ext(void *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return read_reference(p_data, p_stream, r_res, r_line, r_err_str, "ext");
}

Error read_sub(void *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return read_reference(p_data, p_stream, r_res, r_line, r_err_str, "sub");
}

} // namespace

TEST_F(ResourceTest, VariantParserCallsTheCallbackForItsForm) {
	CallbackLog log;
	VariantParser::ResourceParser parser;
	parser.callback_data = &log;
	parser.extresource_func = read_ext;
	parser.subresource_func = read_sub;
	TextSource source("[ ExtResource( 1 ), SubResource( 2 ) ] SubResource( x )", false);
	Variant value;
	String err;
	int line = 0;
	ASSERT_EQ(VariantParser::parse(source.stream, value, err, line, &parser), OK) << str(err);
	EXPECT_EQ(log.calls, (std::vector<std::string>{ "ext 1", "sub 2" }));
	Array a = value;
	Ref<TestResource> second = a[1];
	ASSERT_TRUE(second.is_valid());
	EXPECT_EQ(second->get_value(), 2);
	// The callback's own code and message come back unchanged.
	EXPECT_EQ(VariantParser::parse(source.stream, value, err, line, &parser), ERR_PARSE_ERROR);
	EXPECT_EQ(str(err), "Expected number (sub-resource index)");
	// Without a callback for the form, the path form is read.
	TextSource bad("Resource( 1 )", false);
	EXPECT_EQ(VariantParser::parse(bad.stream, value, err, line, &parser), ERR_PARSE_ERROR);
	EXPECT_EQ(str(err), "Expected string as argument for Resource().");
}

class VariantParserResourceFiles : public ResourceFilesTest {};

TEST_F(VariantParserResourceFiles, LoadsAPathWithoutCallbacks) {
	write_file("a.tst", "5");
	for (const char *text : { "Resource(\"res://a.tst\")", "ExtResource( \"res://a.tst\" )", "SubResource(\"res://a.tst\")" }) {
		SCOPED_TRACE(text);
		ParseResult r = parse_text(text);
		ASSERT_EQ(r.err, OK) << r.error_text;
		Ref<TestResource> res = r.value;
		ASSERT_TRUE(res.is_valid());
		EXPECT_EQ(res->get_value(), 5);
		EXPECT_EQ(str(res->get_path()), "res://a.tst");
	}
	const ErrorCase cases[] = {
		{ "Resource(\"res://missing.tst\")", ERR_PARSE_ERROR, "Can't load resource at path: 'res://missing.tst'." },
		{ "Resource(\"res://a.tst\" 1", ERR_PARSE_ERROR, "Expected ')'" },
		{ "Resource \"res://a.tst\"", ERR_PARSE_ERROR, "Expected '('" },
	};
	for (const ErrorCase &c : cases) {
		SCOPED_TRACE(c.text);
		ParseResult r = parse_text(c.text);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.error_text, c.message);
	}
}

// --- Old input events ---

TEST(VariantParserInputEvents, BuildsTheEvents) {
	ParseResult r = parse_text("InputEvent( KEY, 65, CS )");
	ASSERT_EQ(r.err, OK) << r.error_text;
	Ref<InputEventKey> key = r.value;
	ASSERT_TRUE(key.is_valid());
	EXPECT_EQ(key->get_scancode(), 65u);
	EXPECT_TRUE(key->get_control());
	EXPECT_TRUE(key->get_shift());
	EXPECT_FALSE(key->get_alt());
	EXPECT_FALSE(key->get_metakey());

	r = parse_text("InputEvent(KEY, escape, am)");
	ASSERT_EQ(r.err, OK) << r.error_text;
	key = r.value;
	ASSERT_TRUE(key.is_valid());
	EXPECT_EQ(key->get_scancode(), uint32_t(KEY_ESCAPE));
	EXPECT_TRUE(key->get_alt());
	EXPECT_TRUE(key->get_metakey());
	EXPECT_FALSE(key->get_control());

	r = parse_text("InputEvent(KEY, NoSuchKey)");
	ASSERT_EQ(r.err, OK) << r.error_text;
	key = r.value;
	EXPECT_EQ(key->get_scancode(), 0u);

	r = parse_text("InputEvent( MBUTTON, 2 )");
	ASSERT_EQ(r.err, OK) << r.error_text;
	Ref<InputEventMouseButton> mb = r.value;
	ASSERT_TRUE(mb.is_valid());
	EXPECT_EQ(mb->get_button_index(), 2);

	r = parse_text("InputEvent( JBUTTON, 3 )");
	ASSERT_EQ(r.err, OK) << r.error_text;
	Ref<InputEventJoypadButton> jb = r.value;
	ASSERT_TRUE(jb.is_valid());
	EXPECT_EQ(jb->get_button_index(), 3);

	r = parse_text("InputEvent( JAXIS, 1, -1 )");
	ASSERT_EQ(r.err, OK) << r.error_text;
	Ref<InputEventJoypadMotion> jm = r.value;
	ASSERT_TRUE(jm.is_valid());
	EXPECT_EQ(jm->get_axis(), 1);
	EXPECT_EQ(jm->get_axis_value(), -1.0f);

	r = parse_text("InputEvent( NONE )");
	ASSERT_EQ(r.err, OK) << r.error_text;
	EXPECT_EQ(r.value.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)r.value, nullptr);
}

TEST(VariantParserInputEvents, ReportsTheFormsMessages) {
	const ErrorCase cases[] = {
		{ "InputEvent( FOO )", ERR_PARSE_ERROR, "Invalid input event type." },
		{ "InputEvent KEY", ERR_PARSE_ERROR, "Expected '('" },
		{ "InputEvent( 1 )", ERR_PARSE_ERROR, "Expected identifier" },
		{ "InputEvent( NONE, )", ERR_PARSE_ERROR, "Expected ')'" },
		{ "InputEvent( KEY 65 )", ERR_PARSE_ERROR, "Expected ','" },
		{ "InputEvent( KEY, \"A\" )", ERR_PARSE_ERROR, "Expected string or integer for keycode" },
		{ "InputEvent( KEY, 65, 1 )", ERR_PARSE_ERROR, "Expected identifier with modifier flas" },
		{ "InputEvent( KEY, 65, C, )", ERR_PARSE_ERROR, "Expected ')'" },
		{ "InputEvent( KEY, 65 C )", ERR_PARSE_ERROR, "Expected ')' or modifier flags." },
		{ "InputEvent( MBUTTON, x )", ERR_PARSE_ERROR, "Expected button index" },
		{ "InputEvent( JBUTTON, 1, )", ERR_PARSE_ERROR, "Expected ')'" },
		{ "InputEvent( JAXIS, x )", ERR_PARSE_ERROR, "Expected axis index" },
		{ "InputEvent( JAXIS, 1 1 )", ERR_PARSE_ERROR, "Expected ',' after axis index" },
		{ "InputEvent( JAXIS, 1, x )", ERR_PARSE_ERROR, "Expected axis sign" },
		{ "InputEvent( JAXIS, 1, 1, )", ERR_PARSE_ERROR, "Expected ')' for jaxis" },
	};
	for (const ErrorCase &c : cases) {
		SCOPED_TRACE(c.text);
		ParseResult r = parse_text(c.text);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.error_text, c.message);
	}
}

// --- Tags and assignments ---

namespace {

struct TagResult {
	Error err;
	std::string name;
	std::string fields; // "key=value;" in key order
	std::string error_text;
};

TagResult read_tag(const std::string &p_text, bool p_simple, bool p_from_file = false) {
	TextSource source(p_text, p_from_file);
	VariantParser::Tag tag;
	String err = "untouched";
	int line = 0;
	TagResult r;
	r.err = VariantParser::parse_tag(source.stream, line, err, tag, nullptr, p_simple);
	r.name = str(tag.name);
	for (Map<String, Variant>::Element *E = tag.fields.front(); E; E = E->next()) {
		r.fields += str(E->key()) + "=" + write_text(E->get()) + ";";
	}
	r.error_text = str(err);
	return r;
}

} // namespace

TEST(VariantParserTags, ReadsSimpleAndFullTags) {
	struct Case {
		const char *text;
		bool simple;
		Error err;
		const char *name;
		const char *fields;
		const char *error_text;
	};
	const Case cases[] = {
		{ "[ a b ]", true, OK, "a b", "", "untouched" },
		{ "[ a b ]", false, ERR_PARSE_ERROR, "a", "", "untouched" },
		{ "[a.b:c x=1]", false, OK, "a.b:c", "x=1;", "untouched" },
		{ "[node name=\"n\" parent=\".\"]", false, OK, "node", "name=\"n\";parent=\".\";", "untouched" },
		{ "[t b=2 a=1 b=3]", false, OK, "t", "a=1;b=3;", "untouched" },
		{ "[tag x=1 .y]", false, ERR_PARSE_ERROR, "tag", "x=1;", "Expected Identifier" },
		{ "[a. 1]", false, ERR_PARSE_ERROR, "a.", "", "Expected Identifier" },
		{ "[tag x=?]", false, ERR_PARSE_ERROR, "tag", "", "Expected value, got ERROR." },
		{ "[5]", false, ERR_PARSE_ERROR, "", "", "Expected identifier (tag name)" },
		{ "x", false, ERR_PARSE_ERROR, "", "", "Expected '['" },
		{ "", false, ERR_FILE_EOF, "", "", "untouched" },
		{ "[abc", true, ERR_PARSE_ERROR, "", "", "Unexpected EOF while parsing simple tag" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		TagResult r = read_tag(c.text, c.simple);
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.name, c.name);
		EXPECT_EQ(r.fields, c.fields);
		EXPECT_EQ(r.error_text, c.error_text);
	}
	TagResult r = read_tag("[tag x=1", false, true);
	EXPECT_EQ(r.err, ERR_FILE_CORRUPT);
	EXPECT_EQ(r.error_text, "Unexpected End of File while parsing tag: tag");
	r = read_tag("[abc", true, true);
	EXPECT_EQ(r.error_text, "Unexpected EOF while parsing simple tag");
}

TEST(VariantParserTags, ReadsASettingsTextLineByLine) {
	const char *text =
			"a = 1\n"
			"\"my key\"=2\n"
			"[section]\n"
			"; comment\n"
			"list=[ 1,\n2 ]\n"
			"sp ace=\"v\"\n"
			"[other x=1]\n"
			"trailing ; comment without newline";
	for (bool from_file : { false, true }) {
		SCOPED_TRACE(from_file);
		TextSource source(text, from_file);
		VariantParser::Tag tag;
		String assign, err;
		Variant value;
		int line = 0;
		std::vector<std::string> got;
		while (true) {
			tag.name = "";
			Error e = VariantParser::parse_tag_assign_eof(source.stream, line, err, tag, assign, value, nullptr, true);
			if (e != OK) {
				got.push_back("end " + std::to_string(e) + " line " + std::to_string(line));
				break;
			}
			if (assign != String()) {
				got.push_back(str(assign) + " -> " + write_text(value));
			} else {
				got.push_back("[" + str(tag.name) + "]");
			}
		}
		EXPECT_EQ(got, (std::vector<std::string>{ "a -> 1", "my key -> 2", "[section]", "list -> [ 1, 2 ]", "space -> \"v\"", "[other x=1]", "end 18 line 8" }));
	}
}

TEST(VariantParserTags, OldSettingsListReadsRawItems) {
	TextSource source("( a, b c ,\nd )", false);
	Vector<String> items;
	String err;
	int line = 0;
	ASSERT_EQ(VariantParser::_parse_enginecfg(source.stream, items, line, err), OK);
	ASSERT_EQ(items.size(), 3);
	EXPECT_EQ(str(items[0]), "a");
	EXPECT_EQ(str(items[1]), "b c");
	EXPECT_EQ(str(items[2]), "d");
	EXPECT_EQ(line, 1);

	TextSource no_paren("a)", false);
	EXPECT_EQ(VariantParser::_parse_enginecfg(no_paren.stream, items, line, err), ERR_PARSE_ERROR);
	EXPECT_EQ(str(err), "Expected '(' in old-style project.zelvo construct");
	TextSource open("( a", true);
	EXPECT_EQ(VariantParser::_parse_enginecfg(open.stream, items, line, err), ERR_PARSE_ERROR);
	EXPECT_EQ(str(err), "Unexpected EOF while parsing old-style project.zelvo construct");
}

TEST(VariantParserValues, FailedAllocationGivesAnErrorOrTheWholeValue) {
	// Texts past the parser's inline buffer (64 units) take the heap.
	const std::string text = "{ \"a\": [ 1, \"two\", Vector2( 1, 2 ) ], \"b\": PoolVector2Array( 1, 2, 3, 4 ), "
							 "\"c\": PoolIntArray( 5, 6 ), \"d\": { \"e\": \"text\" }, \"f\": NodePath(\"a/b:c\"), "
							 "\"g\": #8f80, \"h\": \"a text long enough to leave the inline buffer of the parser behind it\", "
							 "\"i\": 1.0000000000000000000000000000000000000000000000000000000000000000000000000001 }";
	const std::string expected = write_text(parse_text(text).value);
	ErrorCapture capture;
	ParseResult r;
	uint64_t allocations = for_each_failed_allocation([&]() { r = parse_text(text); },
			[&](uint64_t p_index) {
				if (r.err == OK) {
					EXPECT_EQ(write_text(r.value), expected) << "allocation " << p_index;
				}
			});
	EXPECT_GT(allocations, 5u);
}
