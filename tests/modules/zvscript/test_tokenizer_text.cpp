#include "modules/zvscript/zvscript_tokenizer.h"

#include "modules/zvscript/token_stream.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef ZVScriptTokenizer TK;

struct LexCase {
	const char *source; // UTF-8
	const char *tokens; // token lines joined with " | "
};

void expect_streams(const LexCase *p_cases, size_t p_count) {
	for (size_t i = 0; i < p_count; i++) {
		SCOPED_TRACE(p_cases[i].source);
		EXPECT_EQ(joined(text_token_lines(S(p_cases[i].source))), p_cases[i].tokens);
	}
}

} // namespace

// --- Names, literals and the function table ---

TEST(ZVScriptTokenizer, TokenNamesComeFromTheTable) {
	EXPECT_STREQ(TK::get_token_name(TK::TK_EMPTY), "Empty");
	EXPECT_STREQ(TK::get_token_name(TK::TK_EQUAL), "'=='");
	EXPECT_STREQ(TK::get_token_name(TK::TK_PIPE_ASSIGN), "'|='");
	EXPECT_STREQ(TK::get_token_name(TK::TK_SWITCH), "switch (reserved)");
	EXPECT_STREQ(TK::get_token_name(TK::Token(68)), "rpc");
	EXPECT_STREQ(TK::get_token_name(TK::Token(84)), "'\\n'");
	EXPECT_STREQ(TK::get_token_name(TK::Token(92)), "Cursor");

	ErrorCapture capture;
	EXPECT_STREQ(TK::get_token_name(TK::Token(93)), "<error>");
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Index p_token=93 out of size (TK_MAX=93)" });
}

TEST(ZVScriptTokenizer, TokenLiteralGivesTheSourceWord) {
	struct Case {
		const char *source;
		const char *literal; // null: fails
	};
	const Case cases[] = {
		{ "x", "x" },
		{ "not", "not" },
		{ "!", "not" },
		{ "remote", "remote" },
		{ "self", "self" },
		{ "_", "_" },
		{ "NAN", "NAN" },
		{ "Transform2D", "Transform2D" },
		{ "PoolColorArray", "PoolColorArray" },
		{ "typeof", "typeof" },
		{ "null", "null" },
		{ "false", "false" },
		{ "and", nullptr },
		{ "&&", nullptr },
		{ "or", nullptr },
		{ "||", nullptr },
		{ "1", nullptr },
		{ "'s'", nullptr },
		{ "(", nullptr },
		{ "", nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		ZVScriptTokenizerText tk;
		tk.set_code(c.source);
		ErrorCapture capture;
		StringName literal = tk.get_token_literal();
		if (c.literal) {
			EXPECT_EQ(str(literal), c.literal);
			EXPECT_TRUE(capture.empty());
			continue;
		}
		EXPECT_EQ(literal, StringName());
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: StringName()");
		EXPECT_EQ(capture.errors[0].explanation, "Failed to get token literal");
	}
}

TEST(ZVScriptTokenizer, TokenIsLiteralDependsOnVariableSafety) {
	struct Case {
		const char *source;
		bool safe, unsafe;
	};
	const Case cases[] = {
		{ "x", true, true },
		{ "export", true, true },
		{ "remote", true, true },
		{ "signal", true, true },
		{ "var", false, true },
		{ "self", false, true },
		{ "int", false, true },
		{ "len", false, true },
		{ "in", false, true },
		{ "if", false, true },
		{ "extends", false, true },
		{ "yield", false, true },
		{ "PI", false, true },
		{ "NAN", false, true },
		{ "is", false, false },
		{ "breakpoint", false, false },
		{ "1", false, false },
		{ "'s'", false, false },
		{ "null", true, true },
		{ "true", true, true },
		{ "and", false, false },
		{ "(", false, false },
		{ "", false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		ZVScriptTokenizerText tk;
		tk.set_code(c.source);
		EXPECT_EQ(tk.is_token_literal(0, true), c.safe);
		EXPECT_EQ(tk.is_token_literal(0, false), c.unsafe);
	}
}

TEST(ZVScriptFunctions, NamesAndDeterminismByID) {
	EXPECT_STREQ(ZVScriptFunctions::get_func_name(ZVScriptFunctions::Function(0)), "sin");
	EXPECT_STREQ(ZVScriptFunctions::get_func_name(ZVScriptFunctions::Function(51)), "typeof");
	EXPECT_STREQ(ZVScriptFunctions::get_func_name(ZVScriptFunctions::Function(64)), "range");
	EXPECT_STREQ(ZVScriptFunctions::get_func_name(ZVScriptFunctions::Function(72)), "Color8");
	EXPECT_STREQ(ZVScriptFunctions::get_func_name(ZVScriptFunctions::Function(76)), "len");
	EXPECT_EQ(ZVScriptFunctions::TYPE_OF, 51);
	EXPECT_EQ(ZVScriptFunctions::GEN_RANGE, 64);
	EXPECT_EQ(ZVScriptFunctions::FUNC_MAX, 77);

	for (ZVScriptFunctions::Function f : { ZVScriptFunctions::TYPE_CONVERT, ZVScriptFunctions::TEXT_STR, ZVScriptFunctions::LEN, ZVScriptFunctions::MATH_SIN, ZVScriptFunctions::COLOR8 }) {
		EXPECT_TRUE(ZVScriptFunctions::is_deterministic(f)) << f;
	}
	for (ZVScriptFunctions::Function f : { ZVScriptFunctions::GEN_RANGE, ZVScriptFunctions::HASH, ZVScriptFunctions::COLORN, ZVScriptFunctions::MATH_RAND, ZVScriptFunctions::TEXT_PRINT }) {
		EXPECT_FALSE(ZVScriptFunctions::is_deterministic(f)) << f;
	}

	ErrorCapture capture;
	EXPECT_FALSE(ZVScriptFunctions::is_deterministic(ZVScriptFunctions::FUNC_MAX));
	EXPECT_TRUE(capture.empty());
	EXPECT_STREQ(ZVScriptFunctions::get_func_name(ZVScriptFunctions::FUNC_MAX), "");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Index p_func=77 out of size (FUNC_MAX=77)");
	EXPECT_EQ(capture.errors[0].function, "get_func_name");
	EXPECT_EQ(capture.errors[0].file, "modules/zvscript/zvscript_functions.cpp");
}

// --- Words ---

TEST(ZVScriptTokenizerText, EveryBuiltInFunctionNameGivesItsID) {
	for (int i = 0; i < ZVScriptFunctions::FUNC_MAX; i++) {
		const char *name = ZVScriptFunctions::get_func_name(ZVScriptFunctions::Function(i));
		SCOPED_TRACE(name);
		ZVScriptTokenizerText tk;
		tk.set_code(name);
		ASSERT_EQ(tk.get_token(), TK::TK_BUILT_IN_FUNC);
		EXPECT_EQ(tk.get_token_built_in_func(), i);
		EXPECT_EQ(str(tk.get_token_literal()), name);
	}
}

TEST(ZVScriptTokenizerText, TypeWordsGiveTheirTypes) {
	struct Case {
		const char *word;
		Variant::Type type;
	};
	const Case cases[] = {
		{ "bool", Variant::BOOL }, { "int", Variant::INT }, { "float", Variant::REAL },
		{ "String", Variant::STRING }, { "Vector2", Variant::VECTOR2 }, { "Rect2", Variant::RECT2 },
		{ "Transform2D", Variant::TRANSFORM2D }, { "Vector3", Variant::VECTOR3 }, { "AABB", Variant::AABB },
		{ "Plane", Variant::PLANE }, { "Quat", Variant::QUAT }, { "Basis", Variant::BASIS },
		{ "Transform", Variant::TRANSFORM }, { "Color", Variant::COLOR }, { "RID", Variant::_RID },
		{ "Object", Variant::OBJECT }, { "NodePath", Variant::NODE_PATH }, { "Dictionary", Variant::DICTIONARY },
		{ "Array", Variant::ARRAY }, { "PoolByteArray", Variant::POOL_BYTE_ARRAY },
		{ "PoolIntArray", Variant::POOL_INT_ARRAY }, { "PoolRealArray", Variant::POOL_REAL_ARRAY },
		{ "PoolStringArray", Variant::POOL_STRING_ARRAY }, { "PoolVector2Array", Variant::POOL_VECTOR2_ARRAY },
		{ "PoolVector3Array", Variant::POOL_VECTOR3_ARRAY }, { "PoolColorArray", Variant::POOL_COLOR_ARRAY },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.word);
		ZVScriptTokenizerText tk;
		tk.set_code(c.word);
		ASSERT_EQ(tk.get_token(), TK::TK_BUILT_IN_TYPE);
		EXPECT_EQ(tk.get_token_type(), c.type);
		EXPECT_EQ(str(tk.get_token_literal()), c.word);
	}
}

TEST(ZVScriptTokenizerText, KeywordsGiveTheirTokens) {
	const char *source = "in not or and func class extends is onready tool static export setget var preload "
						 "assert yield signal breakpoint remote master slave sync const enum if elif else for "
						 "while do switch case break continue return match pass self PI TAU _ INF NAN";
	const TK::Token expected[] = {
		TK::TK_IN, TK::TK_NOT, TK::TK_OR, TK::TK_AND, TK::TK_FUNC, TK::TK_CLASS, TK::TK_EXTENDS, TK::TK_IS,
		TK::TK_ONREADY, TK::TK_TOOL, TK::TK_STATIC, TK::TK_EXPORT, TK::TK_SETGET, TK::TK_VAR, TK::TK_PRELOAD,
		TK::TK_ASSERT, TK::TK_YIELD, TK::TK_SIGNAL, TK::TK_BREAKPOINT, TK::TK_REMOTE, TK::TK_MASTER, TK::TK_SLAVE,
		TK::TK_SYNC, TK::TK_CONST, TK::TK_ENUM, TK::TK_IF, TK::TK_ELIF, TK::TK_ELSE, TK::TK_FOR, TK::TK_WHILE,
		TK::TK_DO, TK::TK_SWITCH, TK::TK_CASE, TK::TK_BREAK, TK::TK_CONTINUE, TK::TK_RETURN, TK::TK_MATCH,
		TK::TK_PASS, TK::TK_SELF, TK::TK_PI, TK::TK_TAU, TK::TK_WILDCARD, TK::TK_INF, TK::TK_NAN, TK::TK_EOF
	};
	ZVScriptTokenizerText tk;
	tk.set_code(source);
	for (TK::Token kind : expected) {
		EXPECT_STREQ(TK::get_token_name(tk.get_token()), TK::get_token_name(kind));
		tk.advance();
	}
}

TEST(ZVScriptTokenizerText, OperatorsTakeTheLongestForm) {
	const char *source = "== != ! < <= << <<= > >= >> >>= & && &= | || |= ^ ^= + += - -= * *= / /= % %= = "
						 "~ ( ) [ ] { } , ; : ? $ . <<<";
	const TK::Token expected[] = {
		TK::TK_EQUAL, TK::TK_NOT_EQUAL, TK::TK_NOT, TK::TK_LESS, TK::TK_LESS_EQUAL, TK::TK_SHIFT_LEFT,
		TK::TK_SHIFT_LEFT_ASSIGN, TK::TK_GREATER, TK::TK_GREATER_EQUAL, TK::TK_SHIFT_RIGHT, TK::TK_SHIFT_RIGHT_ASSIGN,
		TK::TK_AMPERSAND, TK::TK_AND, TK::TK_AMPERSAND_ASSIGN, TK::TK_PIPE, TK::TK_OR, TK::TK_PIPE_ASSIGN,
		TK::TK_CARET, TK::TK_CARET_ASSIGN, TK::TK_PLUS, TK::TK_PLUS_ASSIGN, TK::TK_MINUS, TK::TK_MINUS_ASSIGN,
		TK::TK_STAR, TK::TK_STAR_ASSIGN, TK::TK_SLASH, TK::TK_SLASH_ASSIGN, TK::TK_PERCENT, TK::TK_PERCENT_ASSIGN,
		TK::TK_ASSIGN, TK::TK_TILDE, TK::TK_PARENTHESIS_OPEN, TK::TK_PARENTHESIS_CLOSE, TK::TK_BRACKET_OPEN,
		TK::TK_BRACKET_CLOSE, TK::TK_BRACE_OPEN, TK::TK_BRACE_CLOSE, TK::TK_COMMA, TK::TK_SEMICOLON, TK::TK_COLON,
		TK::TK_QUESTION_MARK, TK::TK_DOLLAR, TK::TK_PERIOD, TK::TK_SHIFT_LEFT, TK::TK_LESS, TK::TK_EOF
	};
	ZVScriptTokenizerText tk;
	tk.set_code(source);
	for (TK::Token kind : expected) {
		EXPECT_STREQ(TK::get_token_name(tk.get_token()), TK::get_token_name(kind));
		tk.advance();
	}
}

// --- Lexical rules: tokens with payloads, lines and columns ---

TEST(ZVScriptTokenizerText, ScansWordsOperatorsAndLines) {
	const LexCase cases[] = {
		{ "", "EOF@1:1" },
		{ "a\n\tb", "Identifier a@1:1 | '\\n' 1@2:1 | Identifier b@2:2 | EOF@2:3" },
		{ "a\n\n  b", "Identifier a@1:1 | '\\n' 0@2:1 | '\\n' 2@3:1 | Identifier b@3:3 | EOF@3:4" },
		{ "a # note", "Identifier a@1:1 | EOF@1:9" },
		{ "# note\n x", "'\\n' 1@2:1 | Identifier x@2:2 | EOF@2:3" },
		{ "x \\\n  y", "Identifier x@1:1 | Identifier y@2:3 | EOF@2:4" },
		{ "x \\\r\ny", "Identifier x@1:1 | Identifier y@2:1 | EOF@2:2" },
		{ "x \\\n", "Identifier x@1:1 | EOF@2:1" },
		{ "a\r\n b", "Identifier a@1:1 | '\\n' 1@2:1 | Identifier b@2:2 | EOF@2:3" },
		{ "!x", "'not'@1:1 | Identifier x@1:2 | EOF@1:3" },
		{ "a&&b", "Identifier a@1:1 | 'and'@1:2 | Identifier b@1:4 | EOF@1:5" },
		{ "a<<=1", "Identifier a@1:1 | '<<='@1:2 | Constant int 1@1:6 | EOF@1:6" },
		{ "True null true false", "Identifier True@1:1 | Constant null@1:6 | Constant bool true@1:11 | Constant bool false@1:16 | EOF@1:21" },
		{ "x.y", "Identifier x@1:1 | '.'@1:2 | Identifier y@1:3 | EOF@1:4" },
		{ "print(int)", "Built-In Func print@1:1 | '('@1:6 | Built-In Type int@1:7 | ')'@1:10 | EOF@1:11" },
		{ "_x _ x_1", "Identifier _x@1:1 | _@1:4 | Identifier x_1@1:6 | EOF@1:9" },
		{ "a\xEF\xBF\xBF", "Identifier a@1:1 | Cursor@1:2 | EOF@1:3" },
		{ "a", "Identifier a@1:1 | EOF@1:2" },
	};
	expect_streams(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(ZVScriptTokenizerText, ScansNumbers) {
	const LexCase cases[] = {
		{ "0x1F", "Constant int 31@1:5 | EOF@1:5" },
		{ "0xff_ff", "Constant int 65535@1:8 | EOF@1:8" },
		{ "0x1e", "Constant int 30@1:5 | EOF@1:5" },
		{ "0X1F", "Constant int 0@1:2 | Identifier X1F@1:2 | EOF@1:5" },
		{ "1_000_000", "Constant int 1000000@1:10 | EOF@1:10" },
		{ "1_", "Constant int 1@1:3 | EOF@1:3" },
		{ ".5", "Constant float 0.5@1:3 | EOF@1:3" },
		{ "2.5e2", "Constant float 250@1:6 | EOF@1:6" },
		{ "1e5", "Constant float 100000@1:4 | EOF@1:4" },
		{ "1E5", "Constant int 1@1:2 | Identifier E5@1:2 | EOF@1:4" },
		{ "1e5-3", "Constant float 100000@1:4 | '-'@1:4 | Constant int 3@1:6 | EOF@1:6" },
		{ "1e-5+1", "Constant float 1.0000000000000001e-05@1:5 | '+'@1:5 | Constant int 1@1:7 | EOF@1:7" },
		{ "1e+2", "Constant float 100@1:5 | EOF@1:5" },
		{ "12abc", "Constant int 12@1:3 | Identifier abc@1:3 | EOF@1:6" },
		{ "0b1", "Constant int 0@1:2 | Identifier b1@1:2 | EOF@1:4" },
		{ "-1", "'-'@1:1 | Constant int 1@1:3 | EOF@1:3" },
		{ "x = 10", "Identifier x@1:1 | '='@1:3 | Constant int 10@1:7 | EOF@1:7" },
	};
	expect_streams(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(ZVScriptTokenizerText, ScansStringsAndNodePaths) {
	const LexCase cases[] = {
		{ "\"\\u0041\"", "Constant String \"A\"@1:8 | EOF@1:9" },
		{ "\"\\u00e9\\u00C9\"", "Constant String \"\xC3\xA9\xC3\x89\"@1:14 | EOF@1:15" },
		{ "\"\\a\\b\\t\\n\\v\\f\\r\"", "Constant String \"\\x07\\x08\\x09\\x0A\\x0B\\x0C\\x0D\"@1:16 | EOF@1:17" },
		{ "'\\'\\\"\\\\\\/'", "Constant String \"'\"\\/\"@1:10 | EOF@1:11" },
		{ "'a\"b'", "Constant String \"a\"b\"@1:5 | EOF@1:6" },
		{ "\"\"", "Constant String \"\"@1:2 | EOF@1:3" },
		{ "\"\"\"a\n\"\"b\"\"\"", "Constant String \"a\\x0A\"\"b\"@2:6 | EOF@2:7" },
		{ "\"\"\"a\n\nb\"\"\" x", "Constant String \"a\\x0A\\x0Ab\"@3:4 | Identifier x@3:6 | EOF@3:7" },
		{ "@'a/b'", "Constant NodePath a/b@1:6 | EOF@1:7" },
		{ "x @\"c\"", "Identifier x@1:1 | Constant NodePath c@1:6 | EOF@1:7" },
		{ "\"ab\xEF\xBF\xBF", "Constant String \"ab\"@1:3 | Cursor@1:4 | EOF@1:5" },
		{ "\"\xC3\xA9\"", "Constant String \"\xC3\xA9\"@1:3 | EOF@1:4" },
	};
	expect_streams(cases, sizeof(cases) / sizeof(cases[0]));
}

// --- Lexical errors ---

TEST(ZVScriptTokenizerText, LexicalErrorsBecomeErrorTokens) {
	const LexCase cases[] = {
		{ "1.", "Error \"Invalid numeric constant: 1.\"@1:1" },
		{ "1e", "Error \"Invalid numeric constant: 1e\"@1:1" },
		{ "0x", "Error \"Invalid numeric constant: 0x\"@1:1" },
		{ "1e+", "Error \"Invalid numeric constant: 1e+\"@1:1" },
		{ "1e+-5", "Error \"Invalid numeric constant: 1e+\"@1:1" },
		{ "x = 1x", "Identifier x@1:1 | '='@1:3 | Error \"Invalid numeric constant at 'x'\"@1:5" },
		{ "00x1", "Error \"Invalid numeric constant at 'x'\"@1:1" },
		{ "0x1x", "Error \"Invalid numeric constant at 'x'\"@1:1" },
		{ "1.2.3", "Error \"Invalid numeric constant at '.'\"@1:1" },
		{ "1e5.0", "Error \"Invalid numeric constant at '.'\"@1:1" },
		{ "0x1.5", "Error \"Invalid numeric constant at '.'\"@1:1" },
		{ "1e5e1", "Error \"Invalid numeric constant at 'e'\"@1:1" },
		{ "\"\\q\"", "Error \"Invalid escape sequence\"@1:1" },
		{ "\"\\\n\"", "Error \"Invalid escape sequence\"@1:1" },
		{ "a \"b\nc\"", "Identifier a@1:1 | Error \"Unexpected EOL at String.\"@1:3" },
		{ "'abc", "Error \"Unterminated String\"@1:1" },
		{ "\"\"\"", "Error \"Unterminated String\"@1:1" },
		{ "\"\"\"a\nb\nc", "Error \"Unterminated String\"@3:1" },
		{ "\"\\", "Error \"Unterminated String\"@1:1" },
		{ "\"\\u00", "Error \"Unterminated String\"@1:1" },
		{ "\"\\u00g1\"", "Error \"Malformed hex constant in string\"@1:1" },
		{ "x @y", "Identifier x@1:1 | Error \"Unexpected '@'\"@1:3" },
		{ "x @'y", "Identifier x@1:1 | Error \"Unterminated String\"@1:4" },
		{ "x \\ y", "Identifier x@1:1 | Error \"Expected newline after '\\'.\"@1:4" },
		{ "x \\\ry", "Identifier x@1:1 | Error \"Expected newline after '\\'.\"@1:5" },
		{ "x \\", "Identifier x@1:1 | Error \"Expected newline after '\\'.\"@1:4" },
		{ "a `", "Identifier a@1:1 | Error \"Unknown character\"@1:3" },
		{ "\xC3\xA9", "Error \"Unknown character\"@1:1" },
		{ "\f", "Error \"Unknown character\"@1:1" },
	};
	expect_streams(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(ZVScriptTokenizerText, AnErrorRepeatsOnEveryAdvance) {
	ZVScriptTokenizerText tk;
	tk.set_code("a 1x b c d e f g");
	tk.advance();
	for (int i = 0; i < 12; i++) {
		ASSERT_EQ(tk.get_token(), TK::TK_ERROR);
		EXPECT_EQ(str(tk.get_token_error()), "Invalid numeric constant at 'x'");
		tk.advance(i % 3 + 1);
	}
}

TEST(ZVScriptTokenizerText, NulEndsTheTextAndTheEndRepeats) {
	ZVScriptTokenizerText tk;
	tk.set_code(String("a") + String(CharType(0)) + String("b"));
	EXPECT_EQ(tk.get_token(), TK::TK_IDENTIFIER);
	EXPECT_EQ(tk.get_token(1), TK::TK_EOF);

	tk.set_code("");
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(tk.get_token(-1), i ? TK::TK_EOF : TK::TK_EMPTY);
		EXPECT_EQ(tk.get_token(), TK::TK_EOF);
		tk.advance();
	}

	// The end after trailing whitespace keeps its place.
	tk.set_code("a  ");
	tk.advance();
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(tk.get_token(), TK::TK_EOF);
		EXPECT_EQ(tk.get_token_column(), 4);
		tk.advance();
	}
}

// --- The ring window and the getters' refusals ---

TEST(ZVScriptTokenizerText, WindowServesThreeBackAndThreeAhead) {
	ZVScriptTokenizerText tk;
	tk.set_code("a b c d e f g");
	EXPECT_EQ(tk.get_token(-3), TK::TK_EMPTY);
	EXPECT_EQ(tk.get_token(-1), TK::TK_EMPTY);
	EXPECT_EQ(str(tk.get_token_identifier(3)), "d");
	tk.advance(3);
	EXPECT_EQ(str(tk.get_token_identifier(-3)), "a");
	EXPECT_EQ(str(tk.get_token_identifier(0)), "d");
	EXPECT_EQ(str(tk.get_token_identifier(3)), "g");
	EXPECT_EQ(tk.get_token_column(-2), 3);

	ErrorCapture capture;
	EXPECT_EQ(tk.get_token(4), TK::TK_ERROR);
	EXPECT_EQ(tk.get_token(-4), TK::TK_ERROR);
	EXPECT_EQ(tk.get_token_line(4), -1);
	EXPECT_EQ(tk.get_token_column(-4), -1);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_offset >= MAX_LOOKAHEAD ' is true. returned: TK_ERROR",
									   "Condition ' p_offset <= -MAX_LOOKAHEAD ' is true. returned: TK_ERROR",
									   "Condition ' p_offset >= MAX_LOOKAHEAD ' is true. returned: -1",
									   "Condition ' p_offset <= -MAX_LOOKAHEAD ' is true. returned: -1",
							   }));
}

TEST(ZVScriptTokenizerText, GettersRefuseTheWrongKind) {
	ZVScriptTokenizerText tk;
	tk.set_code("7 x\n");
	ErrorCapture capture;
	EXPECT_EQ(tk.get_token_identifier(), StringName());
	// A refused constant is the constant of ring slot 0, here the 7.
	EXPECT_EQ(int(tk.get_token_constant(1)), 7);
	EXPECT_EQ(int(tk.get_token_constant(4)), 7);
	EXPECT_EQ(tk.get_token_built_in_func(), ZVScriptFunctions::FUNC_MAX);
	EXPECT_EQ(tk.get_token_type(), Variant::NIL);
	EXPECT_EQ(tk.get_token_line_indent(), 0);
	EXPECT_EQ(tk.get_token_error(), String());
	EXPECT_EQ(capture.errors.size(), 7u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' slot.type != TK_IDENTIFIER ' is true. returned: StringName()");
}

TEST(ZVScriptTokenizerText, AdvanceByZeroReportsAndKeepsTheToken) {
	ZVScriptTokenizerText tk;
	tk.set_code("a b");
	ErrorCapture capture;
	tk.advance(0);
	tk.advance(-2);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_amount <= 0 ' is true.", "Condition ' p_amount <= 0 ' is true." }));
	EXPECT_EQ(str(tk.get_token_identifier()), "a");
}

TEST(ZVScriptTokenizerText, SetCodeStartsOver) {
	ZVScriptTokenizerText tk;
	tk.set_code("1x");
	ASSERT_EQ(tk.get_token(), TK::TK_ERROR);
	tk.set_code("\nz");
	EXPECT_EQ(joined(token_lines(tk, true)), "'\\n' 0@2:1 | Identifier z@2:1 | EOF@2:2");
	EXPECT_EQ(tk.get_token(-3), TK::TK_EMPTY);
}
