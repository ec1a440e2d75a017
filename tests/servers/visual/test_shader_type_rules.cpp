// Typing of calls and operators, constant folding and constant conversion,
// each expression compiled as a statement of a spatial fragment function.

#include "test_shader_support.h"

namespace {

const char *const declarations =
		"float f; int i; uint u; vec2 v2; vec3 v; vec4 v4; mat2 m2; mat3 m;\n"
		"ivec2 iv; bool b; bvec2 bv2; bvec3 bv3; usampler2D us; samplerCube sc;\n";

struct TypeCase {
	const char *expression;
	const char *result; // the type's name, or the error text
};

const TypeCase type_cases[] = {
	// Calls against the built-in table.
	{ "sin(1)", "float" },
	{ "sin(i)", "Invalid arguments for built-in function: sin(int)" },
	{ "min(1, 2)", "float" },
	{ "min(i, i)", "int" },
	{ "clamp(u, -1, 5)", "Invalid arguments for built-in function: clamp(uint,-int,int)" },
	{ "clamp(u, 1, 5)", "uint" },
	{ "mix(f, f, f, f, f)", "No matching function found for: 'mix'" },
	{ "texture(us, v2)", "uvec4" },
	{ "textureSize(sc, 0)", "ivec2" },
	{ "not(bv3)", "bvec3" },
	{ "isnan(v2)", "bvec2" },
	{ "isnan(f)", "bool" },
	{ "floatBitsToUint(v)", "uvec3" },
	{ "mix(v, v, bv3)", "vec3" },
	{ "(vec4(v2, 1, 2))", "vec4" }, // bare, a type starts a declaration
	{ "(mat3(1.0))", "mat3" },
	{ "nosuch(1.0)", "No matching function found for: 'nosuch'" },
	// Arithmetic: no promotion, vectors with their scalar, matrices with
	// their vector.
	{ "1 + 1.0", "Invalid arguments to operator '+' :int and float" },
	{ "v * 2.0", "vec3" },
	{ "2.0 * m", "mat3" },
	{ "m * v", "vec3" },
	{ "v * m", "vec3" },
	{ "m + 1.0", "Invalid arguments to operator '+' :mat3 and float" },
	{ "m2 + m2", "mat2" },
	{ "iv * i", "ivec2" },
	{ "v2 * m", "Invalid arguments to operator '*' :vec2 and mat3" },
	// Compound assignment keeps the left type.
	{ "v *= m", "vec3" },
	{ "m *= v", "Invalid arguments to operator '*=' :mat3 and vec3" },
	{ "m *= 2.0", "Invalid arguments to operator '*=' :mat3 and float" },
	{ "m *= m", "mat3" },
	{ "v += 1.0", "vec3" },
	{ "f = i", "Invalid arguments to operator '=' :float and int" },
	// Integer operators.
	{ "iv % 2", "ivec2" },
	{ "2 % iv", "Invalid arguments to operator '%' :int and ivec2" },
	{ "u % i", "Invalid arguments to operator '%' :uint and int" },
	{ "iv & 1", "ivec2" },
	{ "1 & iv", "ivec2" },
	{ "iv &= 1", "ivec2" },
	{ "i << 2", "int" },
	{ "~i", "int" },
	{ "~f", "Invalid arguments to unary operator '~' :float" },
	// Comparisons, logic, negation.
	{ "v2 < v2", "Invalid arguments to operator '<' :vec2 and vec2" },
	{ "f < f", "bool" },
	{ "b == b", "bool" },
	{ "v == v", "bool" },
	{ "b && f", "Invalid arguments to operator '&&' :bool and float" },
	{ "-b", "Invalid arguments to unary operator '-' :bool" },
	{ "-bv2", "bvec2" },
	{ "- ~i", "int" },
	// The conditional.
	{ "b ? f : f", "float" },
	{ "b ? f : i", "Invalid argument to ternary ?: operator: bool and float and int" },
	{ "f ? f : f", "Invalid argument to ternary ?: operator: float and float and float" },
	// Members and subscripts.
	{ "v.xy", "vec2" },
	{ "v4.rgz", "vec3" },
	{ "bv3.x", "bool" },
	{ "v4.xyzwx", "Invalid member for vec4 expression: .xyzwx" },
	{ "v4[3]", "float" },
	{ "m[2]", "vec3" },
	{ "iv[1]", "int" },
};

} // namespace

TEST_F(ShaderTest, ExpressionsAreTypedOrRefused) {
	for (const TypeCase &c : type_cases) {
		SCOPED_TRACE(c.expression);
		const Error err = compile_fragment(std::string(declarations) + c.expression + ";");
		if (err != OK) {
			EXPECT_EQ(error(), c.result);
			EXPECT_EQ(sl.get_error_line(), 5);
			continue;
		}
		EXPECT_EQ(str(SL::get_datatype_name(last_statement()->get_datatype())), c.result);
	}
}

TEST_F(ShaderTest, ConstantConstructorsAndNegationsFold) {
	SL::ConstantNode *c = folded("vec4", "vec4(vec2(1.0, 2.0), 3.0, 4.0)");
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(c->datatype, SL::TYPE_VEC4);
	ASSERT_EQ(c->values.size(), 4);
	EXPECT_FLOAT_EQ(c->values[1].real, 2.0f);
	EXPECT_FLOAT_EQ(c->values[3].real, 4.0f);

	c = folded("vec3", "vec3(1.0)");
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(c->values.size(), 1);

	c = folded("vec4", "vec4(vec3(0.5), 1.0)");
	ASSERT_NE(c, nullptr);
	ASSERT_EQ(c->values.size(), 4);
	EXPECT_FLOAT_EQ(c->values[2].real, 0.5f);

	c = folded("vec2", "vec2(1, 2)");
	ASSERT_NE(c, nullptr);
	ASSERT_EQ(c->values.size(), 2);
	EXPECT_FLOAT_EQ(c->values[0].real, 1.0f);
	EXPECT_FLOAT_EQ(c->values[1].real, 2.0f);

	c = folded("vec2", "-vec2(1.0, 2.0)");
	ASSERT_NE(c, nullptr);
	EXPECT_FLOAT_EQ(c->values[0].real, -1.0f);
	EXPECT_FLOAT_EQ(c->values[1].real, -2.0f);

	c = folded("float", "- -2.0");
	ASSERT_NE(c, nullptr);
	EXPECT_FLOAT_EQ(c->values[0].real, 2.0f);

	// Literals wrap into 32 bits; negating the most negative int wraps too.
	c = folded("int", "-2147483648");
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(c->values[0].sint, INT32_MIN);
	c = folded("int", "4294967295");
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(c->values[0].sint, -1);

	ASSERT_EQ(compile_fragment("float f;\nvec2 x = vec2(f, 1.0);"), OK);
	SL::Node *init = static_cast<SL::VariableDeclarationNode *>(last_statement())->declarations[0].initializer;
	EXPECT_EQ(init->type, SL::Node::TYPE_OPERATOR);
	ASSERT_EQ(compile_fragment("float f;\nfloat x = -f;"), OK);
	init = static_cast<SL::VariableDeclarationNode *>(last_statement())->declarations[0].initializer;
	EXPECT_EQ(init->type, SL::Node::TYPE_OPERATOR);
}

TEST_F(ShaderTest, LiteralArgumentStaysIntegerInTheTree) {
	ASSERT_EQ(compile_fragment("float x = sin(1);"), OK);
	SL::OperatorNode *call = static_cast<SL::OperatorNode *>(static_cast<SL::VariableDeclarationNode *>(last_statement())->declarations[0].initializer);
	ASSERT_EQ(call->op, SL::OP_CALL);
	EXPECT_EQ(call->arguments[1]->get_datatype(), SL::TYPE_INT);
}

TEST(ShaderTypeRules, ConvertConstant) {
	using SL = ShaderLanguage;
	struct Case {
		SL::DataType from;
		int32_t value;
		SL::DataType to;
		bool ok;
	};
	const Case cases[] = {
		{ SL::TYPE_INT, 3, SL::TYPE_FLOAT, true },
		{ SL::TYPE_INT, -1, SL::TYPE_UINT, false },
		{ SL::TYPE_INT, 0, SL::TYPE_UINT, true },
		{ SL::TYPE_UINT, INT32_MIN, SL::TYPE_INT, false }, // 2147483648 as uint
		{ SL::TYPE_UINT, INT32_MAX, SL::TYPE_INT, true },
		{ SL::TYPE_FLOAT, 0, SL::TYPE_INT, false },
		{ SL::TYPE_BOOL, 1, SL::TYPE_INT, false },
		{ SL::TYPE_INT, 1, SL::TYPE_VEC2, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.from) * 100 + int(c.to));
		SL::ConstantNode cn;
		cn.datatype = c.from;
		SL::ConstantNode::Value v;
		v.sint = c.value;
		cn.values.push_back(v);
		SL::ConstantNode::Value out;
		out.sint = 0;
		EXPECT_EQ(SL::convert_constant(&cn, c.to, &out), c.ok);
	}
	SL::ConstantNode cn;
	cn.datatype = SL::TYPE_INT;
	SL::ConstantNode::Value v;
	v.sint = 3;
	cn.values.push_back(v);
	SL::ConstantNode::Value out;
	ASSERT_TRUE(SL::convert_constant(&cn, SL::TYPE_FLOAT, &out));
	EXPECT_FLOAT_EQ(out.real, 3.0f);
}
