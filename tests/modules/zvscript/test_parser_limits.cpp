#include "modules/zvscript/test_parser_support.h"

#include <pthread.h>

#include <functional>
#include <set>

namespace {

std::string repeat(const std::string &p_text, int p_count) {
	std::string s;
	s.reserve(p_text.size() * p_count);
	for (int i = 0; i < p_count; i++) {
		s += p_text;
	}
	return s;
}

// Runs p_work on a thread with the stack a loader thread gets.
void on_small_stack(std::function<void()> p_work) {
	pthread_attr_t attr;
	pthread_attr_init(&attr);
	pthread_attr_setstacksize(&attr, 256 * 1024);
	pthread_t thread;
	auto run = [](void *p_fn) -> void * {
		(*static_cast<std::function<void()> *>(p_fn))();
		return nullptr;
	};
	ASSERT_EQ(pthread_create(&thread, &attr, run, &p_work), 0);
	pthread_join(thread, nullptr);
	pthread_attr_destroy(&attr);
}

struct NestedScript {
	const char *what;
	std::string source;
};

std::vector<NestedScript> nested_scripts(int n) {
	const std::string f = "func f():\n\treturn ";
	return {
		{ "parentheses", f + repeat("(", n) + "1" + repeat(")", n) },
		{ "brackets", f + repeat("[", n) + repeat("]", n) },
		{ "braces", f + repeat("{1: ", n) + "1" + repeat("}", n) },
		{ "calls", f + repeat("g(", n) + repeat(")", n) },
		{ "subscripts", f + "a" + repeat("[0]", n) },
		{ "attributes", f + "a" + repeat(".b", n) },
		{ "unary chain", f + repeat("- ", n) + "1" },
		{ "not chain", f + repeat("not ", n) + "x" },
		{ "binary chain", f + "a" + repeat(" + a", n) },
		{ "ternary chain", f + "a" + repeat(" if c else a", n) },
		{ "constant chain", "const C = 1" + repeat(" + 1", n) },
		{ "nested blocks", "func f():\n\t" + repeat("if a: ", n) + "pass\n" },
		{ "elif chain", "func f():\n\tif a:\n\t\tpass\n" + repeat("\telif a:\n\t\tpass\n", n) },
		{ "inner classes", repeat("class A: ", n) + "var x\n" },
		{ "array patterns", "func f():\n\tmatch x:\n\t\t" + repeat("[", n) + repeat("]", n) + ":\n\t\t\tpass\n" },
		{ "dictionary patterns", "func f():\n\tmatch x:\n\t\t" + repeat("{1: ", n) + "1" + repeat("}", n) + ":\n\t\t\tpass\n" },
		{ "long array pattern", "func f():\n\tmatch x:\n\t\t[" + repeat("1, ", n) + "]:\n\t\t\tpass\n" },
		{ "many alternatives", "func f():\n\tmatch x:\n\t\t1" + repeat(", 1", n) + ":\n\t\t\tpass\n" },
	};
}

} // namespace

// A runaway nesting ends in one clear error instead of exhausting the stack
// of the parser, the folding or the compiler after them.
TEST(ZVScriptParserLimits, HostileNestingEndsInAnError) {
	for (const NestedScript &s : nested_scripts(100000)) {
		SCOPED_TRACE(s.what);
		on_small_stack([&]() {
			P parser;
			EXPECT_EQ(parser.parse(S(s.source.c_str()), "", true), ERR_PARSE_ERROR);
			EXPECT_EQ(str(parser.get_error()), "Nesting too deep.");
		});
	}
}

TEST(ZVScriptParserLimits, NestingBelowTheLimitParsesOnASmallStack) {
	for (const NestedScript &s : nested_scripts(P::MAX_DEPTH / 2 - 8)) {
		SCOPED_TRACE(s.what);
		on_small_stack([&]() {
			P parser;
			EXPECT_EQ(parser.parse(S(s.source.c_str()), "", true), OK) << str(parser.get_error());
		});
	}
}

TEST(ZVScriptParserLimits, LongChainsBelowTheLimitParseOnASmallStack) {
	const std::set<std::string> chains = { "subscripts", "attributes", "binary chain", "constant chain", "long array pattern", "many alternatives" };
	for (const NestedScript &s : nested_scripts(P::MAX_HEIGHT - 16)) {
		if (!chains.count(s.what)) {
			continue;
		}
		SCOPED_TRACE(s.what);
		on_small_stack([&]() {
			P parser;
			EXPECT_EQ(parser.parse(S(s.source.c_str()), "", true), OK) << str(parser.get_error());
		});
	}
}

// --- Compiled scripts ---

TEST(ZVScriptParserLimits, CompiledScriptsParseLikeTheirText) {
	const char *source = "extends Node\nconst A = 2 * 3\nexport(int, 1, 5) var n = 2\nfunc f(a):\n\tfor i in range(a):\n\t\tmatch i:\n\t\t\t[var x]:\n\t\t\t\treturn x\n";
	P text;
	ASSERT_EQ(text.parse(S(source), "", true), OK);
	P compiled;
	ASSERT_EQ(compiled.parse_bytecode(ZVScriptTokenizerBuffer::parse_code_string(S(source))), OK);
	const P::ClassNode *a = text.get_parse_tree();
	const P::ClassNode *b = compiled.get_parse_tree();
	EXPECT_EQ(dump(b->constant_expressions[0].expression), dump(a->constant_expressions[0].expression));
	EXPECT_EQ(str(b->variables[0].export_info.hint_string), "1,5");
	EXPECT_EQ(dump_block(b->functions[0]->body), dump_block(a->functions[0]->body));
}

// A file that does not load must not load as an empty script.
TEST(ZVScriptParserLimits, RefusedCompiledScriptsAreParseErrors) {
	Vector<uint8_t> too_new = ZVScriptTokenizerBuffer::parse_code_string(S("var a\n"));
	too_new.ptrw()[4] = 13;
	P parser;
	EXPECT_EQ(parser.parse_bytecode(too_new), ERR_PARSE_ERROR);
	EXPECT_EQ(str(parser.get_error()), "Invalid compiled script: Bytecode is too New! Please use a newer engine version.");
	EXPECT_EQ(parser.get_error_line(), 0);
	EXPECT_EQ(parser.get_error_column(), 0);

	Vector<uint8_t> damaged;
	damaged.resize(10);
	EXPECT_EQ(parser.parse_bytecode(damaged), ERR_PARSE_ERROR);
	EXPECT_EQ(str(parser.get_error()), "Invalid compiled script: the data is damaged.");
}

// Nodes reachable from several places (class constants, the match value)
// are freed once, after success and failure alike.
TEST(ZVScriptParserLimits, ReparsingFreesSharedNodes) {
	P parser;
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(parser.parse(S("const A = 1\nconst B = [A, A]\nfunc f():\n\tmatch x:\n\t\t1, 2:\n\t\t\tpass\n"), "", true), OK);
		EXPECT_EQ(parser.parse(S("const A = 1\nconst B = A +\n"), "", true), ERR_PARSE_ERROR);
	}
}
