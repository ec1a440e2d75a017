// Code completion around a U+FFFF cursor: word lists and call hints.

#include "test_shader_support.h"

#include "support/error_capture.h"

#include <algorithm>
#include <vector>

namespace {

// The cursor mark in UTF-8.
#define CURSOR "\xef\xbf\xbf"

} // namespace

class ShaderCompletionTest : public ShaderTest {
protected:
	std::vector<std::string> options;
	std::string hint;

	Error complete(const std::string &p_code, VisualServer::ShaderMode p_mode = VisualServer::SHADER_SPATIAL) {
		ErrorCapture capture; // the parse usually fails past the cursor
		List<String> list;
		String call_hint;
		const Error err = sl.complete(S(p_code.c_str()), *types.get_functions(p_mode), *types.get_modes(p_mode), *types.get_types(), &list, call_hint);
		options.clear();
		for (List<String>::Element *E = list.front(); E; E = E->next()) {
			options.push_back(str(E->get()));
		}
		hint = str(call_hint);
		return err;
	}

	bool offered(const char *p_word) const {
		return std::find(options.begin(), options.end(), p_word) != options.end();
	}
};

TEST_F(ShaderCompletionTest, MembersFollowTheBaseSize) {
	const struct {
		const char *type;
		std::vector<std::string> options;
	} cases[] = {
		{ "vec4", { "r", "x", "g", "y", "b", "z", "a", "w" } },
		{ "mat3", { "r", "x", "g", "y", "b", "z" } },
		{ "ivec2", { "r", "x", "g", "y" } },
		{ "float", {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.type);
		EXPECT_EQ(complete(std::string("shader_type spatial;\nvoid fragment() {\n") + c.type + " v;\nv." CURSOR "\n}"), OK);
		EXPECT_EQ(options, c.options);
	}
}

TEST_F(ShaderCompletionTest, CallHintListsSignaturesWithTheArgumentMarked) {
	ASSERT_EQ(complete("shader_type spatial;\nvoid fragment() {\nfloat f = mix(1.0, " CURSOR), OK);
	std::vector<std::string> lines;
	size_t start = 0;
	for (size_t nl = hint.find('\n'); nl != std::string::npos; nl = hint.find('\n', start)) {
		lines.push_back(hint.substr(start, nl - start));
		start = nl + 1;
	}
	lines.push_back(hint.substr(start));
	ASSERT_EQ(lines.size(), 14u);
	EXPECT_EQ(lines[0], "float mix( float, " CURSOR "float" CURSOR ", float )");
	EXPECT_EQ(lines[13], "vec4 mix( vec4, " CURSOR "vec4" CURSOR ", vec4 )");

	ASSERT_EQ(complete("shader_type spatial;\nfloat f(vec3 a, float b) { return b; }\nvoid fragment() { f(vec3(1.0), " CURSOR), OK);
	EXPECT_EQ(hint, "float f( vec3 a, " CURSOR "float b" CURSOR " )");

	ASSERT_EQ(complete("shader_type spatial;\nvoid g() {}\nvoid fragment() { g(" CURSOR), OK);
	EXPECT_EQ(hint, "void g()");

	ASSERT_EQ(complete("shader_type spatial;\nvoid fragment() { vec2 v = vec2(" CURSOR), OK);
	EXPECT_NE(hint.find("vec2( " CURSOR "float" CURSOR " )"), std::string::npos);
}

TEST_F(ShaderCompletionTest, IdentifiersInScope) {
	ASSERT_EQ(complete("shader_type spatial;\nuniform float tint;\nvarying vec3 vary;\n"
					   "float helper(float arg) { return arg; }\n"
					   "void fragment() {\nfloat early;\nfloat late; ALBEDO = vec3(AL" CURSOR),
			OK);
	EXPECT_TRUE(offered("early"));
	EXPECT_FALSE(offered("late")); // declared on the cursor's line
	EXPECT_TRUE(offered("ALBEDO"));
	EXPECT_TRUE(offered("tint"));
	EXPECT_TRUE(offered("vary"));
	EXPECT_TRUE(offered("helper("));
	EXPECT_TRUE(offered("sin("));
	EXPECT_TRUE(offered("vec3("));
	EXPECT_FALSE(offered("fragment("));
	EXPECT_FALSE(offered("arg"));
	EXPECT_TRUE(std::is_sorted(options.begin(), options.end()));

	// A shader function sees no built-ins, only its own arguments.
	ASSERT_EQ(complete("shader_type spatial;\nfloat helper(float arg) {\nreturn A" CURSOR), OK);
	EXPECT_TRUE(offered("arg"));
	EXPECT_FALSE(offered("ALBEDO"));
	EXPECT_FALSE(offered("helper("));
}

TEST_F(ShaderCompletionTest, TopLevelWords) {
	ASSERT_EQ(complete("shader_type canvas_item;\nrender_mode unsh" CURSOR, VisualServer::SHADER_CANVAS_ITEM), OK);
	EXPECT_EQ(options, std::vector<std::string>({ "blend_add", "blend_mix", "blend_mul", "blend_premul_alpha", "blend_sub", "light_only", "skip_vertex_transform", "unshaded" }));

	ASSERT_EQ(complete("shader_type spatial;\nvoid " CURSOR), OK);
	std::sort(options.begin(), options.end());
	EXPECT_EQ(options, std::vector<std::string>({ "fragment", "light", "vertex" }));
}

TEST_F(ShaderCompletionTest, NoCursorIsAParseError) {
	EXPECT_EQ(complete("shader_type spatial;\nvoid fragment() { ALBEDO = vec3(1.0); }"), ERR_PARSE_ERROR);
	EXPECT_TRUE(options.empty());
	EXPECT_EQ(complete("shader_type spatial;\nvoid fragment() { ALBEDO = " CURSOR), ERR_PARSE_ERROR);
}
