#include "modules/zvscript/test_parser_support.h"

#include "core/os/mem_file_system.h"
#include "support/error_capture.h"

namespace {

struct ShapeCase {
	const char *source;
	const char *shape;
};

} // namespace

// --- Trees and folding ---

TEST(ZVScriptParserExpression, ExpressionsBuildByPriority) {
	const ShapeCase cases[] = {
		{ "2 + 3 * 4", "14" },
		{ "x + 3 * 4", "(+ x 12)" },
		{ "a - b - c", "(- (- a b) c)" },
		{ "a < b == c", "(== (< a b) c)" },
		{ "x if c else y if d else z", "(if c x (if d y z))" },
		{ "-x is T", "(neg (is x T))" },
		{ "not -x", "(not (neg x))" },
		{ "a and not b or c", "(or (and a (not b)) c)" },
		{ "a in b and c", "(and (in a b) c)" },
		{ "a & b | c ^ d", "(| (& a b) (^ c d))" },
		{ "f(1, x)", "(call self f 1 x)" },
		{ "x.f(1)", "(call x f 1)" },
		{ "x.y[2]", "([] (. x y) 2)" },
		{ "sin(x)", "(call F:sin x)" },
		{ "x.len()", "(call x len)" },
		{ "$A/\"b c\"/d", "(call self get_node A/b c/d)" },
		{ "Vector2(1, 2)", "(1, 2)" },
		{ "Array()", "[]" },
		{ "Dictionary()", "{}" },
		{ "[1, x,]", "[1 x]" },
		{ "{a = 1, \"b\": x}", "{\"a\":1 \"b\":x}" },
		{ "(a +\n\t\tb)", "(+ a b)" },
		{ "yield()", "(yield)" },
		{ "yield(a, \"s\")", "(yield a \"s\")" },
		{ ".f(1)", "(parent_call f 1)" },
		{ "Vector3.AXIS_Y", "1" },
		{ "[1, 2]", "[1 2]" },
	};
	for (const ShapeCase &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(expr_of(c.source), c.shape);
	}
}

TEST(ZVScriptParserExpression, ConstantExpressionsFoldToValues) {
	const ShapeCase cases[] = {
		{ "[1, 2]", "[1, 2]" },
		{ "{1: 2}", "(1:2)" },
		{ "Array()", "[]" },
		{ "[1, 2][1]", "2" },
		{ "\"ab\".length", "error: invalid index 'length' in constant expression" },
		{ "[1, 2][5]", "error: invalid index in constant expression" },
		{ "1 / 0", "error: Invalid operands for operator" },
		{ "-\"a\"", "error: Invalid operand for unary operator" },
		{ "Vector2([], 1)", "error: Invalid argument (#1) for 'Vector2'' constructor." },
		{ "Vector2(1, 2, 3, 4)", "error: Invalid arguments for 'Vector2'' constructor." },
		{ "self", "error: 'self'' not allowed in static function or constant expression" },
		{ "x", "error: Expected constant expression" },
	};
	for (const ShapeCase &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(const_of(c.source), c.shape);
	}
}

TEST(ZVScriptParserExpression, ConstantsResolveToEarlierClassConstants) {
	P parser;
	ASSERT_EQ(parser.parse(S("const A = 2 * 3\nconst B = A + 1\n"), "", true), OK);
	const P::ClassNode *root = parser.get_parse_tree();
	EXPECT_EQ(dump(root->constant_expressions[0].expression), "6");
	EXPECT_EQ(dump(root->constant_expressions[1].expression), "7");
}

TEST(ZVScriptParserExpression, FoldedConstantTakesTheTokenAfterTheExpression) {
	P parser;
	ASSERT_EQ(parser.parse(S("func f():\n\treturn 2 + 3\n"), "", true), OK);
	const P::Node *last = first_function(parser)->body->statements.back()->get();
	ASSERT_EQ(last->type, P::Node::TYPE_NEWLINE);
	const P::ControlFlowNode *ret = static_cast<const P::ControlFlowNode *>(first_function(parser)->body->statements.back()->prev()->get());
	// The newline after "3", which stands at the start of the next line.
	EXPECT_EQ(ret->arguments[0]->line, 3);
	EXPECT_EQ(ret->arguments[0]->column, 1);
}

TEST(ZVScriptParserExpression, ConditionalWithConstantsStaysUnfolded) {
	EXPECT_EQ(expr_of("1 if true else 2"), "(if True 1 2)");
}

// --- Errors ---

TEST(ZVScriptParserExpression, ErrorsNameTheFirstFault) {
	struct Case {
		const char *source;
		const char *error;
	};
	const Case cases[] = {
		{ "func f():\n\treturn a * not b", "Unexpected two consecutive operators. @2" },
		{ "func f():\n\treturn - not x", "Misplaced 'not'. @2" },
		{ "func f():\n\ta = b = c", "Unexpected assign. @2" },
		{ "func f():\n\tif a = b: pass", "Unexpected assign. @2" },
		{ "func f():\n\tPI = 3", "Can't assign to constant @2" },
		{ "func f():\n\tf() = 3", "Can't assign to an expression @2" },
		{ "func f():\n\treturn Vector2.FOO", "Static constant  'FOO' not present in built-in type Vector2. @2" },
		{ "func f():\n\treturn {1: 2, 1: 3}", "Duplicate key found in Dictionary literal @2" },
		{ "func f():\n\treturn [1,, 2]", "expression or ']' expected @2" },
		{ "func f():\n\treturn [1 2]", "',' or ']' expected @2" },
		{ "func f():\n\treturn {1 2}", "':' expected @2" },
		{ "func f():\n\treturn {1: 2 3}", "',' or '}' expected @2" },
		{ "func f():\n\treturn [1", "Unterminated array @2" },
		{ "func f():\n\treturn (1", "Expected ')' in expression @2" },
		{ "func f():\n\treturn $/a", "Path expected after $. @2" },
		{ "func f():\n\treturn yield(a)", "Expected ',' after first argument of 'yield' @2" },
		{ "func f():\n\treturn f(1,)", "Expression expected @2" },
		{ "func f():\n\treturn f(1 2)", "Expected ',' or ')' @2" },
		{ "func f():\n\treturn x.+", "Expected identifier as member @2" },
		{ "func f():\n\treturn preload(x)", "expected string constant as 'preload' argument. @2" },
		{ "func f():\n\treturn )", "Error parsing expression, misplaced: ')' @2" },
		{ "static func f():\n\treturn self", "'self'' not allowed in static function or constant expression @2" },
		{ "func f():\n\ta[0] = 3\n\ta.b = 3\n\ta = {x: 1, x: 2}", "ok" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(parse_error(c.source), c.error);
	}
}

TEST(ZVScriptParserExpression, MissingTernaryElseReportsAndFails) {
	ErrorCapture capture;
	EXPECT_EQ(parse_error("func f():\n\treturn x if c"), "Expected else after ternary if. @2");
	EXPECT_FALSE(capture.errors.empty());
}

TEST(ZVScriptParserExpression, PreloadResolvesAgainstTheBasePath) {
	P parser;
	EXPECT_EQ(parser.parse(S("const A = preload(\"me.zv\")\n"), "res://dir", true, "res://dir/me.zv"), ERR_PARSE_ERROR);
	EXPECT_EQ(str(parser.get_error()), "Can't preload itself (use 'get_script()').");
	EXPECT_EQ(parser.parse(S("const A = preload(\"../x/./none.png\")\n"), "res://dir", true, "res://dir/me.zv"), ERR_PARSE_ERROR);
	EXPECT_EQ(str(parser.get_error()), "Can't preload resource at path: res://x/none.png");
}

TEST(ZVScriptParserExpression, ValidationOnlyChecksThatAPreloadedFileExists) {
	MemFileSystemScope fs;
	MemFS::files["/tmp/zvscript_parser_preload.txt"] = "not a resource";
	P parser;
	EXPECT_EQ(parser.parse(S("const A = preload(\"zvscript_parser_preload.txt\")\n"), "/tmp", true), OK) << str(parser.get_error());
	EXPECT_EQ(dump(parser.get_parse_tree()->constant_expressions[0].expression), "[Object:null]");
	ErrorCapture capture;
	EXPECT_EQ(parser.parse(S("const A = preload(\"zvscript_parser_preload.txt\")\n"), "/tmp", false), ERR_PARSE_ERROR);
	EXPECT_EQ(str(parser.get_error()), "Can't preload resource at path: /tmp/zvscript_parser_preload.txt");
}

TEST(ZVScriptParserExpression, BuiltInCallsAndGlobalsFoldWithTheLanguage) {
	LanguageScope language;
	const ShapeCase constants[] = {
		{ "max(2, 3)", "3" },
		{ "sqrt(4) + 1", "3" },
		{ "TYPE_ARRAY", "19" },
		{ "randi()", "error: Expected constant expression" },
		{ "sin()", "error: Too few arguments for 'sin'' intrinsic function." },
		{ "sin(1, 2)", "error: Too many arguments for 'sin'' intrinsic function." },
		{ "sin(\"x\")", "error: Invalid argument (#1) for 'sin'' intrinsic function." },
	};
	for (const ShapeCase &c : constants) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(const_of(c.source), c.shape);
	}
	EXPECT_EQ(expr_of("x + max(1, 2)"), "(+ x 2)");
	EXPECT_EQ(expr_of("randf()"), "(call F:randf)");

	// A global constant wins over a class constant of the same name.
	P parser;
	ASSERT_EQ(parser.parse(S("const TYPE_INT = 5\nconst C = TYPE_INT\n"), "", true), OK);
	EXPECT_EQ(dump(parser.get_parse_tree()->constant_expressions[1].expression), "2");
}
