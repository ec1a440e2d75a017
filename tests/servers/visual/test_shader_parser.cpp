// compile(): the top level, statements and expressions, each case a shader
// text with the first error it must report and that error's line.

#include "test_shader_support.h"

#include <string>

namespace {

using VS = VisualServer;

struct CompileCase {
	VS::ShaderMode mode;
	const char *code;
	const char *error; // "" when the shader compiles
	int line;
};

const VS::ShaderMode SP = VS::SHADER_SPATIAL;
const VS::ShaderMode CI = VS::SHADER_CANVAS_ITEM;
const VS::ShaderMode PA = VS::SHADER_PARTICLES;

#define HEAD "shader_type spatial;\n"
#define FRAG(m_body) HEAD "void fragment() {\n" m_body "\n}\n"

const CompileCase compile_cases[] = {
	// Header and render modes.
	{ SP, "", "Expected 'shader_type' at the beginning of shader.", 1 },
	{ SP, "shader_type spatial;", "", 0 },
	{ SP, "shader_type;", "Expected identifier after 'shader_type', indicating type of shader.", 1 },
	{ SP, "shader_type foo;", "Invalid shader type, valid types are: 'canvas_item', 'particles', 'spatial'", 1 },
	{ SP, "shader_type spatial\nvoid", "Expected ';' after 'shader_type <type>'.", 2 },
	{ SP, HEAD "render_mode unshaded, cull_back;\nrender_mode blend_add;", "", 0 },
	{ SP, HEAD "render_mode unshaded cull_back;", "Unexpected token: IDENTIFIER(cull_back)", 2 },
	{ SP, HEAD "render_mode unshaded, unshaded;", "Duplicate render mode: 'unshaded'", 2 },
	{ SP, HEAD "render_mode unshaded;\nrender_mode unshaded;", "Duplicate render mode: 'unshaded'", 3 },
	{ SP, HEAD "render_mode billboard;", "Invalid render mode: 'billboard'", 2 },
	{ SP, HEAD "render_mode ;", "Expected identifier for render mode", 2 },
	{ CI, "shader_type canvas_item;\nrender_mode light_only, skip_vertex_transform;", "", 0 },
	{ PA, "shader_type particles;\nrender_mode billboard;\nvoid vertex() { ACTIVE = false; }", "", 0 },
	{ PA, "shader_type particles;\nvoid fragment() {}", "", 0 }, // not a processor function there
	// Uniforms and varyings.
	{ SP, HEAD "uniform vec4 c : hint_color = vec4(1.0);\nuniform sampler2D t : hint_albedo;", "", 0 },
	{ SP, HEAD "uniform vec3 c : hint_color;", "Color hint is for vec4 only", 2 },
	{ SP, HEAD "uniform float t : hint_white;", "This hint is only for sampler types", 2 },
	{ SP, HEAD "uniform vec2 r : hint_range(0, 1);", "Range hint is for float and int only", 2 },
	{ SP, HEAD "uniform float x : hint_range(0, 1, -0.5);", "Expected integer constant after ','", 2 },
	{ SP, HEAD "uniform float x : hint_range(0.5, 2.5);", "", 0 },
	{ SP, HEAD "uniform float x : hint_range(a, 1);", "Expected integer constant", 2 },
	{ SP, HEAD "uniform float x : hint_range(0 1);", "Expected ',' after integer constant", 2 },
	{ SP, HEAD "uniform float x : hint_range(0, 1, 2, 3);", "Expected ','", 2 },
	{ SP, HEAD "uniform float x : hint_range 0;", "Expected '(' after hint_range", 2 },
	{ SP, HEAD "uniform float x : foo;", "Expected valid type hint after ':'.", 2 },
	{ SP, HEAD "uniform float x = 1;", "", 0 },
	{ SP, HEAD "uniform float x = y;", "Unknown identifier in expression: y", 2 },
	{ SP, HEAD "uniform float y;\nuniform float x = y;", "Expected constant expression after '='", 3 },
	{ SP, HEAD "uniform vec4 x = 1.0;", "Can't convert constant to vec4", 2 },
	{ SP, HEAD "uniform float x", "Expected ';'", 2 },
	{ SP, HEAD "uniform float a;\nvarying int a;", "Redefinition of 'a'", 3 },
	{ SP, HEAD "uniform void a;", "void datatype not allowed here", 2 },
	{ SP, HEAD "uniform a;", "Expected datatype. ", 2 },
	{ SP, HEAD "uniform float;", "Expected identifier!", 2 },
	{ SP, HEAD "varying flat int v;\nuniform flat highp float u;", "", 0 },
	// Functions.
	{ SP, HEAD "float vertex() {}", "Function 'vertex' must be of void return type.", 2 },
	{ SP, HEAD "void fragment(int a) {}", "Function 'fragment' expects no arguments.", 2 },
	{ SP, HEAD "uniform float f;\nvoid f() {}", "Redefinition of 'f'", 3 },
	{ SP, HEAD "void f(float a, float a) {}", "Redefinition of 'a'", 2 },
	{ SP, HEAD "void f(float ALBEDO) {}", "", 0 }, // built-ins belong to processor functions only
	{ SP, HEAD "void f(void a) {}", "void not allowed in argument", 2 },
	{ SP, HEAD "void f(a) {}", "Expected a valid datatype for argument", 2 },
	{ SP, HEAD "void f(float) {}", "Expected identifier for argument name", 2 },
	{ SP, HEAD "void f(float a b) {}", "Expected ',' or ')' after identifier", 2 },
	{ SP, HEAD "void f() ;", "Expected '{' to begin function", 2 },
	{ SP, HEAD "void f;", "Expected '(' after identifier", 2 },
	{ SP, HEAD "void ;", "Expected function name after datatype", 2 },
	{ SP, HEAD "foo", "Expected function, uniform or varying ", 2 },
	{ SP, HEAD "void fragment() {}\nvoid fragment() {}", "Redefinition of 'fragment'", 3 },
	{ SP, HEAD "void f() { discard; }\nvoid fragment() { f(); }", "Use of 'discard' is not allowed here.", 2 },
	{ SP, HEAD "void vertex() { discard; }", "Use of 'discard' is not allowed here.", 2 },
	{ SP, FRAG("discard;"), "", 0 },
	{ SP, HEAD "void f() {\nf();\n}", "Recursion is not allowed", 3 },
	{ SP, HEAD "void vertex() {}\nvoid f() { vertex(); }", "Function 'vertex can't be called from source code.", 3 },
	{ SP, HEAD "void f() { float x = ALBEDO.x; }", "Unknown identifier in expression: ALBEDO", 2 },
	{ SP, HEAD "void f() { g(); }\nvoid g() {}", "No matching function found for: 'g'", 2 },
	{ SP, HEAD "void f(float a, float b) {}\nvoid fragment() { f(1.0, ); }", "Expected expression, found: PARENTHESIS_CLOSE", 3 },
	{ SP, HEAD "void f(float a) {}\nvoid fragment() { f(1); }", "", 0 }, // a literal converts
	{ SP, HEAD "void f(inout float a) {}\nvoid fragment() { f(2.0); }", "", 0 },
	{ SP, HEAD "float f() { return 1.0; }\nvoid fragment() { float x = f; }", "Can't use function as identifier: f", 3 },
	{ SP, HEAD "void f() {}\nvoid fragment() { float x = f(); }", "Invalid assignment of 'void' to 'float'", 3 },
	{ SP, HEAD "void f() {}\nvoid fragment() { float x = sin(f()); }", "Invalid arguments for built-in function: sin(void)", 3 },
	// Statements.
	{ SP, FRAG("float x = 1;"), "Invalid assignment of 'int' to 'float'", 3 },
	{ SP, FRAG("float a = 1.0, b = a;"), "", 0 },
	{ SP, FRAG("float a = a;"), "Unknown identifier in expression: a", 3 },
	{ SP, FRAG("float a;\n{ float a; }"), "Redefinition of 'a'", 4 },
	{ SP, FRAG("float ALBEDO;"), "Redefinition of 'ALBEDO'", 3 },
	{ SP, FRAG("float a b;"), "Expected ',' or ';' after variable", 3 },
	{ SP, FRAG("lowp void x;"), "Expected datatype after precission", 3 },
	{ SP, FRAG("vec3(1.0);"), "Expected identifier after type", 3 },
	{ SP, FRAG("do {}"), "Expected expression, found: CF_DO", 3 },
	{ SP, FRAG("float x = 1.0\nfloat y;"), "Expected ',' or ';' after variable", 4 },
	{ SP, FRAG("ALBEDO = vec3(1.0)\n}"), "Expected ';' after statement", 4 },
	{ SP, FRAG("break;"), "Breaking is not allowed here", 3 },
	{ SP, FRAG("continue;"), "Contiuning is not allowed here", 3 },
	{ SP, FRAG("for (int i = 0; i < 4; i++) { if (i > 2) break; else continue; }"), "", 0 },
	{ SP, FRAG("for (break; true; ) {}"), "Breaking is not allowed here", 3 },
	{ SP, FRAG("for (int i = 0; i; i++) {}"), "Middle expression is expected to be boolean.", 3 },
	{ SP, FRAG("for (;;) {}"), "Expected expression, found: SEMICOLON", 3 },
	{ SP, FRAG("for int i"), "Expected '(' after for", 3 },
	{ SP, FRAG("for (int i = 0; i < 4 i++) {}"), "Expected ';' after middle expression", 3 },
	{ SP, FRAG("for (int i = 0; i < 4; i++ {}"), "Expected ')' after third expression", 3 },
	{ SP, FRAG("while (true) { break }"), "Expected ';' after break", 3 },
	{ SP, FRAG("while (true) continue"), "Expected ';' after continue", 4 },
	{ SP, FRAG("discard"), "Expected ';' after discard", 4 },
	{ SP, FRAG("while true"), "Expected '(' after while", 3 },
	{ SP, FRAG("if (true) ALBEDO = vec3(1.0); else ALBEDO = vec3(2.0);"), "", 0 },
	{ SP, FRAG("if true"), "Expected '(' after if", 3 },
	{ SP, FRAG("if (true }"), "Expected ')' after expression", 3 },
	{ SP, FRAG("if (true) }"), "Unexpected '}'", 3 },
	{ SP, FRAG("if (true) {} else { float x = 1; }"), "Invalid assignment of 'int' to 'float'", 3 },
	{ SP, FRAG("if (1.0) {}"), "Expected boolean expression in condition", 3 },
	{ SP, FRAG("while (1) {}"), "Expected boolean expression in condition", 3 },
	{ SP, FRAG("return 1.0;"), "Expected return expression of type 'void'", 3 },
	{ SP, FRAG("return;"), "", 0 },
	{ SP, HEAD "float f() { return; }", "Expected return with expression of type 'float'", 2 },
	{ SP, HEAD "float f() { return 1.0 }", "Expected ';' after return expression", 2 },
	{ SP, FRAG("float x = 1.0 @;"), "Tokenizer: Unknown character #64: '@'", 3 },
	// Expressions.
	{ SP, FRAG("vec2 v;\nfloat z = v.z;"), "Invalid member for vec2 expression: .z", 4 },
	{ SP, FRAG("vec4 v;\nvec3 z = v.rgz;"), "", 0 },
	{ SP, FRAG("vec4 v;\nfloat z = v.;"), "Expected identifier as member", 4 },
	{ SP, FRAG("mat2 m;\nfloat z = m.x;"), "Invalid member for mat2 expression: .x", 4 },
	{ SP, FRAG("vec4 v;\nfloat f = v[4];"), "Index out of range (0-3)", 4 },
	{ SP, FRAG("vec4 v;\nfloat f = v[-1];"), "Index out of range (0-3)", 4 },
	{ SP, FRAG("vec2 v;\nfloat f = v[2];"), "Index out of range (0-1)", 4 },
	{ SP, FRAG("vec4 v;\nfloat f = v[3];\nmat3 m;\nvec3 c = m[2];"), "", 0 },
	{ SP, FRAG("vec4 v;\nint i = 1;\nfloat f = v[i];"), "Only integer constants are allowed as index at the moment", 5 },
	{ SP, FRAG("vec4 v;\nfloat f = v[1.0];"), "Only integer datatypes are allowed for indexing", 4 },
	{ SP, FRAG("float v;\nfloat f = v[0];"), "Object of type 'float' can't be indexed", 4 },
	{ SP, FRAG("vec4 v;\nfloat f = v[0;"), "Expected ']' after indexing expression", 4 },
	{ SP, FRAG("float a, b, c, d;\na = true ? b = c : d;"), "Mising matching ':' for select operator", 4 },
	{ SP, FRAG("float a;\na = a : a;"), "Mising matching ':' for select operator", 4 },
	{ SP, FRAG("float a;\na = a ! a;"), "Invalid token for operator: OP_NOT", 4 },
	{ SP, FRAG("float a = (1.0;"), "Expected ')' in expression", 3 },
	{ SP, FRAG("float a = void;"), "Void value not allowed in Expression", 3 },
	{ SP, FRAG("vec3 a = vec3 1.0;"), "Expected '(' after type name", 3 },
	{ SP, FRAG("vec3 a = vec3(true);"), "Invalid arguments for built-in function: vec3(bool)", 3 },
	{ SP, FRAG("vec4 a = vec4(1.0, 1.0, 1.0, 1.0, 1.0);"), "No matching constructor found for: 'vec4'", 3 },
	{ SP, FRAG("float a = +1.0;"), "", 0 },
	{ SP, FRAG("float a = 1.0 + 1;"), "Invalid arguments to operator '+' :float and int", 3 },
	{ SP, FRAG("bool a = !1.0;"), "Invalid arguments to unary operator '!' :float", 3 },
	{ SP, FRAG("bool b;\nb++;"), "Invalid base type for increment/decrement operator", 4 },
	{ SP, FRAG("TIME++;"), "Invalid use of increment/decrement operator in constant expression.", 3 },
	{ SP, FRAG("++TIME;"), "Can't use increment/decrement operator in constant expression.", 3 },
	{ SP, FRAG("TIME = 1.0;"), "Assignment to constant expression.", 3 },
	{ SP, FRAG("COLOR.x = 1.0;"), "Assignment to constant expression.", 3 },
	{ SP, FRAG("ALBEDO.x = 1.0;\nALBEDO[1] += 1.0;"), "", 0 },
	// Inputs: uniforms everywhere, varyings where they are received.
	{ SP, HEAD "uniform vec4 u;\nvoid fragment() { u = vec4(1.0); }", "Assignment to constant expression.", 3 },
	{ SP, HEAD "uniform vec4 u;\nvoid fragment() { u.x = 1.0; }", "Assignment to constant expression.", 3 },
	{ SP, HEAD "uniform vec4 u;\nvoid fragment() { u[0] *= 2.0; }", "Assignment to constant expression.", 3 },
	{ SP, HEAD "uniform float u;\nvoid vertex() { u++; }", "Invalid use of increment/decrement operator in constant expression.", 3 },
	{ SP, HEAD "uniform float u;\nvoid vertex() { --u; }", "Can't use increment/decrement operator in constant expression.", 3 },
	{ SP, HEAD "uniform float u;\nvoid f() { u = 1.0; }", "Assignment to constant expression.", 3 },
	{ SP, HEAD "varying float v;\nvoid vertex() { v = 1.0; }\nvoid fragment() { ALPHA = v; }", "", 0 },
	{ SP, HEAD "varying float v;\nvoid fragment() { v = 1.0; }", "Assignment to constant expression.", 3 },
	{ SP, HEAD "varying float v;\nvoid light() { v += 1.0; }", "Assignment to constant expression.", 3 },
	{ SP, FRAG("float a = 1.0;\n(vec2(1.0)).x = a;"), "Assignment to constant expression.", 4 },
	// Operator results are values, whatever their operands.
	{ SP, FRAG("float a = 1.0;\n--(-a);"), "Can't use increment/decrement operator in constant expression.", 4 },
	{ SP, FRAG("float a = 1.0;\n(a + a)++;"), "Invalid use of increment/decrement operator in constant expression.", 4 },
	{ SP, FRAG("float a = 1.0;\nbool c = true;\n(c ? a : a) = 2.0;"), "Assignment to constant expression.", 5 },
	{ SP, FRAG("vec2 v;\n(v * 2.0).x = 1.0;"), "Assignment to constant expression.", 4 },
	// Literals.
	{ SP, FRAG("int a = 4294967295;\nint b = -2147483648;"), "", 0 },
	{ SP, FRAG("int a = 4294967296;"), "Invalid numeric constant", 3 },
	{ SP, FRAG("float a = 1e39;"), "Invalid numeric constant", 3 },
	{ SP, FRAG("float a = 1.0e39;"), "Invalid numeric constant", 3 },
	// Mode tables at work.
	{ CI, "shader_type canvas_item;\nvoid vertex() { VERTEX = vec2(1.0); }\nvoid fragment() { COLOR = texture(TEXTURE, UV); }\nvoid light() { LIGHT = LIGHT_COLOR; SHADOW = vec4(0.0); }", "", 0 },
	{ CI, "shader_type canvas_item;\nvoid fragment() { SCREEN_UV = vec2(0.0); }", "Assignment to constant expression.", 2 },
	{ SP, HEAD "void vertex() { VERTEX = VERTEX * 2.0; }\nvoid fragment() { VERTEX = vec3(0.0); }", "Assignment to constant expression.", 3 },
};

#undef FRAG
#undef HEAD

} // namespace

TEST_F(ShaderTest, CompileReportsFirstErrorWithItsLine) {
	for (const CompileCase &c : compile_cases) {
		SCOPED_TRACE(c.code);
		const Error err = compile(c.code, c.mode);
		if (c.error[0] == 0) {
			EXPECT_EQ(err, OK) << error();
			continue;
		}
		EXPECT_EQ(err, ERR_PARSE_ERROR);
		EXPECT_EQ(error(), c.error);
		EXPECT_EQ(sl.get_error_line(), c.line);
	}
}

TEST_F(ShaderTest, UniformsAreNumberedAndHintedInDeclarationOrder) {
	ASSERT_EQ(compile("shader_type spatial;\n"
					  "uniform float a : hint_range(-1, 1);\n"
					  "uniform sampler2D t;\n"
					  "uniform int n : hint_range(0, 10);\n"
					  "uniform vec4 c = vec4(1.0, 0.5, 0.25, 1.0);\n"
					  "uniform samplerCube s : hint_black;\n"
					  "uniform float plain;\n"),
			OK)
			<< error();
	const Map<StringName, SL::ShaderNode::Uniform> &u = sl.get_shader()->uniforms;
	const struct {
		const char *name;
		int order, texture_order;
		float min, max, step;
		SL::ShaderNode::Uniform::Hint hint;
	} cases[] = {
		{ "a", 0, -1, -1.0f, 1.0f, 0.001f, SL::ShaderNode::Uniform::HINT_RANGE },
		{ "t", -1, 0, 0.0f, 1.0f, 0.001f, SL::ShaderNode::Uniform::HINT_NONE },
		{ "n", 1, -1, 0.0f, 10.0f, 1.0f, SL::ShaderNode::Uniform::HINT_RANGE },
		{ "c", 2, -1, 0.0f, 1.0f, 0.001f, SL::ShaderNode::Uniform::HINT_NONE },
		{ "s", -1, 1, 0.0f, 1.0f, 0.001f, SL::ShaderNode::Uniform::HINT_BLACK },
		{ "plain", 3, -1, 0.0f, 1.0f, 0.001f, SL::ShaderNode::Uniform::HINT_NONE },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(u.has(c.name));
		const SL::ShaderNode::Uniform &un = u[c.name];
		EXPECT_EQ(un.order, c.order);
		EXPECT_EQ(un.texture_order, c.texture_order);
		EXPECT_FLOAT_EQ(un.hint_range[0], c.min);
		EXPECT_FLOAT_EQ(un.hint_range[1], c.max);
		EXPECT_FLOAT_EQ(un.hint_range[2], c.step);
		EXPECT_EQ(un.hint, c.hint);
	}
	ASSERT_EQ(u["c"].default_value.size(), 4);
	EXPECT_FLOAT_EQ(u["c"].default_value[2].real, 0.25f);
	EXPECT_TRUE(u["plain"].default_value.empty());
}

TEST_F(ShaderTest, TopLevelRecordsVaryingsModesAndFunctions) {
	ASSERT_EQ(compile("shader_type spatial;\nrender_mode cull_back, unshaded;\nvarying vec3 v;\n"
					  "float helper(float x) { return x; }\nvoid vertex() { v = vec3(helper(1.0)); }\n"),
			OK)
			<< error();
	SL::ShaderNode *shader = sl.get_shader();
	ASSERT_EQ(shader->render_modes.size(), 2);
	EXPECT_EQ(str(shader->render_modes[0]), "cull_back");
	EXPECT_EQ(shader->varyings["v"].interpolation, SL::INTERPOLATION_SMOOTH);
	EXPECT_EQ(shader->varyings["v"].precision, SL::PRECISION_DEFAULT);
	ASSERT_EQ(shader->functions.size(), 2);
	EXPECT_EQ(str(shader->functions[0].name), "helper");
	EXPECT_TRUE(shader->functions[0].callable);
	EXPECT_FALSE(shader->functions[1].callable);
	EXPECT_TRUE(shader->functions[1].called_functions.has("helper"));
	EXPECT_EQ(shader->functions[1].function->body->owning_function, shader->functions[1].function);
	EXPECT_EQ(shader->get_datatype(), SL::TYPE_VOID);
}

TEST_F(ShaderTest, RefusedCallStillCountsAsCalled) {
	ASSERT_NE(compile("shader_type spatial;\nfloat g(float x) { return x; }\nvoid f() { g(true); }\n"), OK);
	EXPECT_EQ(error(), "No matching function found for: 'g'");
	EXPECT_TRUE(sl.get_shader()->functions[1].called_functions.has("g"));
}

TEST_F(ShaderTest, AssignmentAndConditionalGroupFromTheRight) {
	ASSERT_EQ(compile_fragment("float a, b;\na = b = 1.0;"), OK) << error();
	SL::OperatorNode *outer = static_cast<SL::OperatorNode *>(last_statement());
	ASSERT_EQ(outer->op, SL::OP_ASSIGN);
	ASSERT_EQ(outer->arguments[1]->type, SL::Node::TYPE_OPERATOR);
	EXPECT_EQ(str(static_cast<SL::VariableNode *>(outer->arguments[0])->name), "a");
	EXPECT_EQ(static_cast<SL::OperatorNode *>(outer->arguments[1])->op, SL::OP_ASSIGN);

	ASSERT_EQ(compile_fragment("bool p, q;\nfloat c, d, e;\nALPHA = p ? c : q ? d : e;"), OK) << error();
	SL::OperatorNode *assign = static_cast<SL::OperatorNode *>(last_statement());
	SL::OperatorNode *select = static_cast<SL::OperatorNode *>(assign->arguments[1]);
	ASSERT_EQ(select->op, SL::OP_SELECT_IF);
	EXPECT_EQ(select->arguments[0]->type, SL::Node::TYPE_VARIABLE); // p
	ASSERT_EQ(select->arguments[2]->type, SL::Node::TYPE_OPERATOR); // q ? d : e
	EXPECT_EQ(static_cast<SL::OperatorNode *>(select->arguments[2])->op, SL::OP_SELECT_IF);

	ASSERT_EQ(compile_fragment("float a, b, c;\na = a - b - c;"), OK);
	SL::OperatorNode *sub = static_cast<SL::OperatorNode *>(static_cast<SL::OperatorNode *>(last_statement())->arguments[1]);
	ASSERT_EQ(sub->arguments[0]->type, SL::Node::TYPE_OPERATOR); // (a - b) - c
}

TEST_F(ShaderTest, DeepNestingFailsInsteadOfOverflowing) {
	const auto nested = [](int p_depth) {
		return std::string(p_depth, '(') + "1.0" + std::string(p_depth, ')');
	};
	EXPECT_EQ(compile_fragment("float x = " + nested(200) + ";"), OK) << error();
	EXPECT_EQ(compile_fragment("float x = " + nested(100000) + ";"), ERR_PARSE_ERROR);
	EXPECT_EQ(error(), "Nesting too deep (more than 256 levels)");

	std::string negations;
	for (int i = 0; i < 100000; i++) {
		negations += "- ";
	}
	EXPECT_EQ(compile_fragment("float x = " + negations + "1.0;"), ERR_PARSE_ERROR);
	EXPECT_EQ(error(), "Nesting too deep (more than 256 levels)");

	// Prefixes inside parentheses add up: the tree's depth is what counts.
	std::string mixed = "float f;\nfloat x = ";
	for (int i = 0; i < 200; i++) {
		mixed += "(" + negations.substr(0, 100);
	}
	EXPECT_EQ(compile_fragment(mixed + "f" + std::string(200, ')') + ";"), ERR_PARSE_ERROR);
	EXPECT_EQ(error(), "Nesting too deep (more than 256 levels)");
	EXPECT_EQ(compile_fragment("float f;\nfloat x = (- (- (- f)));"), OK) << error();

	EXPECT_EQ(compile_fragment(std::string(100000, '{') + std::string(100000, '}')), ERR_PARSE_ERROR);
	EXPECT_EQ(error(), "Nesting too deep (more than 256 levels)");
	EXPECT_EQ(compile_fragment(std::string(200, '{') + std::string(200, '}')), OK) << error();
}

TEST_F(ShaderTest, ObjectIsReusableAfterFailedCompiles) {
	// Each failure leaves a partial tree; the next compile frees it (the
	// leak checker watches).
	EXPECT_NE(compile_fragment("float x = vec3(1.0, "), OK);
	EXPECT_NE(compile("shader_type spatial;\nvoid f() { if (true) { float a = 1; } }"), OK);
	EXPECT_EQ(compile_fragment("ALBEDO = vec3(1.0);"), OK);
	EXPECT_EQ(error(), "");
	EXPECT_EQ(sl.get_error_line(), 0);
}
