// The shader language's vocabulary, tokenizer, token dump and mode word.

#include "test_shader_support.h"

#include <algorithm>
#include <vector>

namespace {

using SL = ShaderLanguage;

struct TokenCase {
	const char *code;
	const char *dump; // token_debug's text
	const char *error; // "" when the text tokenizes cleanly
	int error_line;
};

} // namespace

TEST(ShaderTokenizer, DumpsTokensAndFirstError) {
	const TokenCase cases[] = {
		{ "a;", "1: IDENTIFIER(a)\n1: SEMICOLON\n", "", 0 },
		{ "a<<=b", "1: IDENTIFIER(a)\n1: OP_ASSIGN_SHIFT_LEFT\n1: IDENTIFIER(b)\n", "", 0 },
		{ "a<<b >>= c>d", "1: IDENTIFIER(a)\n1: OP_SHIFT_LEFT\n1: IDENTIFIER(b)\n1: OP_ASSIGN_SHIFT_RIGHT\n1: IDENTIFIER(c)\n1: OP_GREATER\n1: IDENTIFIER(d)\n", "", 0 },
		{ "a&&=b", "1: IDENTIFIER(a)\n1: OP_AND\n1: OP_ASSIGN\n1: IDENTIFIER(b)\n", "", 0 },
		{ "a^=b|c||d", "1: IDENTIFIER(a)\n1: OP_ASSIGN_BIT_XOR\n1: IDENTIFIER(b)\n1: OP_BIT_OR\n1: IDENTIFIER(c)\n1: OP_OR\n1: IDENTIFIER(d)\n", "", 0 },
		{ "x.y", "1: IDENTIFIER(x)\n1: PERIOD\n1: IDENTIFIER(y)\n", "", 0 },
		{ ".5 2.5", "1: REAL_CONSTANT(0.5)\n1: REAL_CONSTANT(2.5)\n", "", 0 },
		{ "2e3 1e+5", "1: INT_CONSTANT(2000)\n1: INT_CONSTANT(100000)\n", "", 0 },
		{ "1e-5", "1: REAL_CONSTANT(0.00001)\n", "", 0 },
		{ "1E5", "1: INT_CONSTANT(1)\n1: IDENTIFIER(E5)\n", "", 0 },
		{ "1.0f", "1: REAL_CONSTANT(1)\n1: IDENTIFIER(f)\n", "", 0 },
		{ "1-2", "1: INT_CONSTANT(1)\n1: OP_SUB\n1: INT_CONSTANT(2)\n", "", 0 },
		{ "4294967295", "1: INT_CONSTANT(4294967295)\n", "", 0 },
		{ "5.", "", "Invalid numeric constant", 1 },
		{ "1.5.2", "", "Invalid numeric constant", 1 },
		{ "1e5e2", "", "Invalid numeric constant", 1 },
		{ "1e+-2", "", "Invalid numeric constant", 1 },
		{ "0x1F", "", "Invalid numeric constant", 1 },
		{ "4294967296", "", "Invalid numeric constant", 1 },
		{ "1e39", "", "Invalid numeric constant", 1 },
		{ "1.0e39", "", "Invalid numeric constant", 1 },
		{ "a\n@", "1: IDENTIFIER(a)\n", "Tokenizer: Unknown character #64: '@'", 2 },
		{ "\v", "", "Tokenizer: Unknown character #11", 1 },
		{ "\xc3\xa9", "", "Tokenizer: Unknown character #233: '\xc3\xa9'", 1 },
		{ "uniform uniforms", "1: UNIFORM\n1: IDENTIFIER(uniforms)\n", "", 0 },
		{ "Vec3 Sampler2D vec3 samplerCube", "1: IDENTIFIER(Vec3)\n1: IDENTIFIER(Sampler2D)\n1: TYPE_VEC3\n1: TYPE_SAMPLERCUBE\n", "", 0 },
		{ "a /* x\ny */ b", "1: IDENTIFIER(a)\n2: IDENTIFIER(b)\n", "", 0 },
		{ "a /**/ b", "1: IDENTIFIER(a)\n1: IDENTIFIER(b)\n", "", 0 },
		{ "a // note", "1: IDENTIFIER(a)\n", "", 0 },
		{ "a // note\nb", "1: IDENTIFIER(a)\n2: IDENTIFIER(b)\n", "", 0 },
		{ "a /* open", "1: IDENTIFIER(a)\n", "", 0 },
		{ "@ #", "", "Tokenizer: Unknown character #64: '@'", 1 },
	};
	ShaderLanguage sl;
	for (const TokenCase &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(str(sl.token_debug(S(c.code))), c.dump);
		EXPECT_EQ(str(sl.get_error_text()), c.error);
		EXPECT_EQ(sl.get_error_line(), c.error_line);
	}
}

TEST(ShaderTokenizer, NulCharacterEndsTheText) {
	ShaderLanguage sl;
	const String code = String("a") + String(CharType(0)) + String("b");
	EXPECT_EQ(str(sl.token_debug(code)), "1: IDENTIFIER(a)\n");
	EXPECT_EQ(str(sl.get_error_text()), "");
}

TEST(ShaderTokenizer, TokenTextOfValues) {
	SL::Token tk;
	tk.type = SL::TK_REAL_CONSTANT;
	tk.number_value = 2.5;
	EXPECT_EQ(str(SL::get_token_text(tk)), "REAL_CONSTANT(2.5)");
	tk.type = SL::TK_IDENTIFIER;
	tk.text = "foo";
	EXPECT_EQ(str(SL::get_token_text(tk)), "IDENTIFIER(foo)");
	tk.type = SL::TK_SEMICOLON;
	EXPECT_EQ(str(SL::get_token_text(tk)), "SEMICOLON");
}

TEST(ShaderTokenizer, ShaderTypeIsTheWordAfterShaderType) {
	const struct {
		const char *code;
		const char *type;
	} cases[] = {
		{ "shader_type spatial;", "spatial" },
		{ "shader_type spatial ;", "spatial" },
		{ "shader_type spatial\n", "spatial" },
		{ "  shader_type\tcanvas_item;\nvoid", "canvas_item" },
		{ "// c\nshader_type spatial;", "" },
		{ "shader_type;", "" },
		{ "shader_type", "" },
		{ "", "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(str(SL::get_shader_type(S(c.code))), c.type);
	}
}

TEST(ShaderVocabulary, TypesAndTokenClasses) {
	EXPECT_EQ(str(SL::get_datatype_name(SL::DataType(24))), "");
	EXPECT_EQ(str(SL::get_datatype_name(SL::TYPE_SAMPLERCUBE)), "samplerCube");
	EXPECT_EQ(SL::get_cardinality(SL::TYPE_MAT4), 4);
	EXPECT_EQ(SL::get_cardinality(SL::TYPE_VOID), 0);
	EXPECT_EQ(SL::get_scalar_type(SL::TYPE_MAT4), SL::TYPE_FLOAT);
	EXPECT_EQ(SL::get_scalar_type(SL::TYPE_USAMPLER2D), SL::TYPE_UINT);
	EXPECT_TRUE(SL::is_token_operator(SL::TK_COLON));
	EXPECT_TRUE(SL::is_token_operator(SL::TK_QUESTION));
	EXPECT_FALSE(SL::is_token_operator(SL::TK_PERIOD));
	EXPECT_FALSE(SL::is_token_operator(SL::TK_BRACKET_OPEN));
	EXPECT_TRUE(SL::is_token_datatype(SL::TK_TYPE_VOID));
	EXPECT_FALSE(SL::is_token_nonvoid_datatype(SL::TK_TYPE_VOID));
	EXPECT_EQ(SL::get_token_precision(SL::TK_PRECISION_MID), SL::PRECISION_MEDIUMP);
	EXPECT_EQ(SL::get_token_precision(SL::TK_IDENTIFIER), SL::PRECISION_MEDIUMP);
	EXPECT_EQ(SL::get_token_interpolation(SL::TK_IDENTIFIER), SL::INTERPOLATION_SMOOTH);
	EXPECT_EQ(str(SL::get_operator_text(SL::OP_ASSIGN_SHIFT_RIGHT)), ">>=");
	EXPECT_EQ(str(SL::get_operator_text(SL::OP_CONSTRUCT)), "construct");
}

TEST(ShaderVocabulary, BuiltinTableHasConstructorsThenFunctions) {
	int constructors = 0;
	int rows = 0;
	for (; SL::builtin_func_defs[rows].name; rows++) {
		bool is_type = false;
		for (int t = SL::TYPE_BOOL; t <= SL::TYPE_SAMPLERCUBE; t++) {
			is_type = is_type || SL::get_datatype_name(SL::DataType(t)) == SL::builtin_func_defs[rows].name;
		}
		if (is_type) {
			EXPECT_EQ(rows, constructors) << "constructors come first";
			constructors++;
		}
		EXPECT_EQ(SL::builtin_func_defs[rows].args[4], SL::TYPE_VOID);
	}
	EXPECT_EQ(rows, 525);
	EXPECT_EQ(constructors, 130);
}

TEST(ShaderVocabulary, NameListsAreSortedByCodeUnit) {
	List<String> funcs;
	SL::get_builtin_funcs(&funcs);
	std::vector<std::string> names;
	for (List<String>::Element *E = funcs.front(); E; E = E->next()) {
		names.push_back(str(E->get()));
	}
	ASSERT_FALSE(names.empty());
	for (size_t i = 1; i < names.size(); i++) {
		EXPECT_LT(names[i - 1], names[i]); // strictly: each name once
	}
	const auto at = [&](const char *p_name) { return std::find(names.begin(), names.end(), p_name) - names.begin(); };
	EXPECT_LT(at("dFdx"), at("degrees"));
	EXPECT_LT(at("vec4"), int(names.size()));

	List<String> keywords;
	SL::get_keyword_list(&keywords);
	// 58 keywords, some of which ("bool", "vec3" …) are constructor names.
	EXPECT_EQ(keywords.size(), int(names.size()) + 58 - 19);
	EXPECT_EQ(str(keywords.front()->get()), "abs");
}
