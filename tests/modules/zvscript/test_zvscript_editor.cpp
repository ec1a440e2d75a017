#include "script_fixture.h"

#include "core/math/math_defs.h"
#include "modules/zvscript/zvscript_functions.h"
#include "support/utf8_string.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Lines;

Lines strings(const List<String> &p_list) {
	Lines out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

class ZVScriptEditorTest : public ZVScriptClassTest {};

const char *const TEMPLATE_FOR_NODE =
		"extends Node\n\n"
		"# class member variables go here, for example:\n"
		"# var a = 2\n"
		"# var b = \"textvar\"\n\n"
		"func _ready():\n"
		"\t# Called when the node is added to the scene for the first time.\n"
		"\t# Initialization here\n"
		"\tpass\n\n"
		"#func _process(delta):\n"
		"#\t# Called every frame. Delta is time since last frame.\n"
		"#\t# Update game logic here.\n"
		"#\tpass\n";

// Indents with two spaces, as a language may through the virtual.
class SpacedLanguage : public ZVScriptLanguage {
public:
	String _get_indentation() const override { return "  "; }
};

} // namespace

// --- Templates ---

TEST_F(ZVScriptEditorTest, TemplateFillsBaseAndIndentationAndIgnoresTheClassName) {
	Ref<ZVScript> plain = language->get_template("", "Node");
	ASSERT_TRUE(plain.is_valid());
	EXPECT_EQ(str(plain->get_source_code()), TEMPLATE_FOR_NODE);
	// Made, not compiled.
	EXPECT_FALSE(plain->valid);

	Ref<ZVScript> named = language->get_template("Player", "Node");
	EXPECT_EQ(str(named->get_source_code()), TEMPLATE_FOR_NODE);
	EXPECT_NE(plain.ptr(), named.ptr());
}

TEST_F(ZVScriptEditorTest, MakeTemplateReplacesEveryPlaceholderOfTheScript) {
	Ref<Script> script = memnew(ZVScript);
	script->set_source_code("extends %BASE%\n# %BASE%\nfunc f():\n%TS%%TS%pass\n");
	language->make_template("ignored", "Sprite", script);
	EXPECT_EQ(str(script->get_source_code()), "extends Sprite\n# Sprite\nfunc f():\n\t\tpass\n");

	ErrorCapture capture;
	Ref<Script> none;
	language->make_template("", "Node", none);
	EXPECT_EQ(capture.texts(), Lines({ "Condition ' p_script.is_null() ' is true." }));
}

// --- auto_indent_code ---

TEST_F(ZVScriptEditorTest, AutoIndentRebuildsLevelsFromWidths) {
	struct Case {
		const char *name;
		const char *source;
		int from, to;
		const char *expected;
	};
	const Case cases[] = {
		// 8 on top of 4: 6 becomes a level of its own.
		{ "between levels", "a\n    b\n        c\n      d", 0, 3, "a\n\tb\n\t\tc\n\t\td" },
		// Popping 8 empties the stack: 4 lands at level 0.
		{ "below every level", "a\n        b\n    c", 0, 2, "a\n\tb\nc" },
		{ "tabs and spaces count one each", "a\n\t b\n  c\n d", 0, 3, "a\n\tb\n\tc\nd" },
		// Lines before the range feed the stack; lines after it stay.
		{ "range only", "a\n  b\n    c\n      d\n  e", 2, 3, "a\n  b\n\t\tc\n\t\t\td\n  e" },
		{ "blank and comment lines stay", "a\n   \n\t\t# note\n  b  \n", 0, 4, "a\n   \n\t\t# note\n\tb\n" },
		{ "trailing spaces stripped", "a  \n  b\t", 0, 1, "a\n\tb" },
		{ "range past the end", "  a\n", -5, 100, "\ta\n" },
		{ "empty range", "  a\n  b", 1, 0, "  a\n  b" },
		{ "empty source", "", 0, 10, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		String code = String::utf8(c.source);
		language->auto_indent_code(code, c.from, c.to);
		EXPECT_EQ(str(code), c.expected);
	}
}

TEST_F(ZVScriptEditorTest, GeneratedCodeUsesTheLanguagesIndentation) {
	// The fixture's language gives way to one with its own unit.
	memdelete(language);
	SpacedLanguage *spaced = memnew(SpacedLanguage);
	language = spaced;
	String code = "a\n\tb";
	language->auto_indent_code(code, 0, 1);
	EXPECT_EQ(str(code), "a\n  b");
	EXPECT_EQ(str(language->make_function("", "f", PoolStringArray())), "func f():\n  pass # replace with function body\n");
	EXPECT_NE(str(language->get_template("", "Node")->get_source_code()).find("func _ready():\n  # Called"), std::string::npos);
}

// --- find_function and make_function ---

TEST_F(ZVScriptEditorTest, FindFunctionGivesTheLineOfATopLevelDeclaration) {
	struct Case {
		const char *name;
		const char *function;
		const char *source;
		int expected;
	};
	const Case cases[] = {
		{ "top level", "jump", "extends Node\n\nfunc jump():\n\tpass\n", 3 },
		{ "inner class skipped", "jump", "class Inner:\n\tfunc jump():\n\t\tpass\nfunc jump():\n\tpass\n", 4 },
		{ "only called", "jump", "func f():\n\tjump()\n", -1 },
		{ "another name", "jump", "func jumping():\n\tpass\n", -1 },
		{ "first line", "f", "func f():\n\tpass\n", 1 },
		// The tokenizer stops at its first error.
		{ "error before it", "f", "var s = \"open\nfunc f():\n\tpass\n", -1 },
		{ "empty source", "f", "", -1 },
		{ "empty name", "", "func f():\n\tpass\n", -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(language->find_function(String::utf8(c.function), String::utf8(c.source)), c.expected);
	}
}

TEST_F(ZVScriptEditorTest, MakeFunctionKeepsArgumentNamesOnly) {
	struct Case {
		std::vector<const char *> args;
		const char *expected;
	};
	const Case cases[] = {
		{ { "height:float", "force" }, "func jump(height, force):\n\tpass # replace with function body\n" },
		{ {}, "func jump():\n\tpass # replace with function body\n" },
		{ { "a:b:c", ":x" }, "func jump(a, ):\n\tpass # replace with function body\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		PoolStringArray args;
		for (const char *a : c.args) {
			args.push_back(a);
		}
		EXPECT_EQ(str(language->make_function("Ignored", "jump", args)), c.expected);
	}
}

// --- Vocabulary ---

TEST_F(ZVScriptEditorTest, ReservedWordsAreTheKeywordsThenTheBuiltIns) {
	List<String> words;
	language->get_reserved_words(&words);
	Lines w = strings(words);
	ASSERT_EQ(w.size(), 123u);
	const Lines keywords = { "and", "in", "not", "or", "false", "float", "int", "bool", "null", "PI", "TAU", "INF", "NAN", "self", "true", "assert", "breakpoint", "class", "extends", "is", "func", "preload", "setget", "signal", "tool", "yield", "const", "enum", "export", "onready", "static", "var", "break", "continue", "if", "elif", "else", "for", "pass", "return", "match", "while", "remote", "sync", "master", "slave" };
	EXPECT_EQ(Lines(w.begin(), w.begin() + 46), keywords);
	EXPECT_EQ(w[46], "sin");
	EXPECT_EQ(w[46 + ZVScriptFunctions::TYPE_CONVERT], "convert");
	EXPECT_EQ(w.back(), "len");

	List<String> strings_delims, comments;
	language->get_string_delimiters(&strings_delims);
	language->get_comment_delimiters(&comments);
	EXPECT_EQ(strings(strings_delims), Lines({ "\" \"", "' '" }));
	EXPECT_EQ(strings(comments), Lines({ "#", "\"\"\" \"\"\"" }));
}

TEST_F(ZVScriptEditorTest, PublicFunctionsAreTheBuiltInsThenPreloadYieldAndAssert) {
	List<MethodInfo> functions;
	language->get_public_functions(&functions);
	ASSERT_EQ(functions.size(), 80);
	std::vector<MethodInfo> f;
	for (const List<MethodInfo>::Element *E = functions.front(); E; E = E->next()) {
		f.push_back(E->get());
	}
	for (int i = 0; i < ZVScriptFunctions::FUNC_MAX; i++) {
		EXPECT_EQ(str(f[i].name), str(ZVScriptFunctions::get_info(ZVScriptFunctions::Function(i)).name)) << i;
	}

	const MethodInfo &preload = f[77];
	EXPECT_EQ(str(preload.name), "preload");
	ASSERT_EQ(preload.arguments.size(), 1);
	EXPECT_EQ(preload.arguments[0].type, Variant::STRING);
	EXPECT_EQ(str(preload.arguments[0].name), "path");
	EXPECT_EQ(preload.return_info.type, Variant::OBJECT);
	EXPECT_EQ(preload.return_info.hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(str(preload.return_info.hint_string), "Resource");
	EXPECT_EQ(str(preload.return_info.class_name), "Resource");

	const MethodInfo &yield = f[78];
	EXPECT_EQ(str(yield.name), "yield");
	ASSERT_EQ(yield.arguments.size(), 2);
	EXPECT_EQ(yield.arguments[0].type, Variant::OBJECT);
	EXPECT_EQ(str(yield.arguments[0].name), "object");
	EXPECT_EQ(yield.arguments[1].type, Variant::STRING);
	EXPECT_EQ(str(yield.arguments[1].name), "signal");
	EXPECT_EQ(yield.arguments[1].usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	ASSERT_EQ(yield.default_arguments.size(), 2);
	EXPECT_EQ(yield.default_arguments[0].get_type(), Variant::NIL);
	EXPECT_EQ(yield.default_arguments[1], Variant(String()));
	EXPECT_EQ(str(yield.return_info.class_name), "ZVScriptFunctionState");

	const MethodInfo &assert_info = f[79];
	EXPECT_EQ(str(assert_info.name), "assert");
	ASSERT_EQ(assert_info.arguments.size(), 1);
	EXPECT_EQ(assert_info.arguments[0].type, Variant::BOOL);
	EXPECT_EQ(str(assert_info.arguments[0].name), "condition");
	EXPECT_EQ(assert_info.return_info.type, Variant::NIL);
}

TEST_F(ZVScriptEditorTest, PublicConstantsArePiTauInfAndNan) {
	List<Pair<String, Variant>> constants;
	language->get_public_constants(&constants);
	ASSERT_EQ(constants.size(), 4);
	std::vector<Pair<String, Variant>> c;
	for (const List<Pair<String, Variant>>::Element *E = constants.front(); E; E = E->next()) {
		c.push_back(E->get());
	}
	EXPECT_EQ(str(c[0].first), "PI");
	EXPECT_EQ(str(c[1].first), "TAU");
	EXPECT_EQ(str(c[2].first), "INF");
	EXPECT_EQ(str(c[3].first), "NAN");
	for (const Pair<String, Variant> &p : c) {
		EXPECT_EQ(p.second.get_type(), Variant::REAL) << str(p.first);
	}
	EXPECT_EQ(double(c[0].second), 3.141592653589793);
	EXPECT_EQ(double(c[1].second), 6.283185307179586);
	EXPECT_TRUE(std::isinf(double(c[2].second)) && double(c[2].second) > 0);
	EXPECT_TRUE(std::isnan(double(c[3].second)));
}
