#ifndef TESTS_TEST_SHADER_SUPPORT_H
#define TESTS_TEST_SHADER_SUPPORT_H

// Compiles shader text against the real mode tables, and reads the parts
// of the tree the tests look at.

#include "servers/visual/shader_types.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>

class ShaderTest : public ::testing::Test {
protected:
	using SL = ShaderLanguage;

	ShaderTypes types;
	ShaderLanguage sl;

	Error compile(const std::string &p_code, VisualServer::ShaderMode p_mode = VisualServer::SHADER_SPATIAL) {
		return sl.compile(S(p_code.c_str()), *types.get_functions(p_mode), *types.get_modes(p_mode), *types.get_types());
	}

	// Compiles p_body as the body of a spatial fragment function.
	Error compile_fragment(const std::string &p_body) {
		return compile("shader_type spatial;\nvoid fragment() {\n" + p_body + "\n}\n");
	}

	std::string error() const { return str(sl.get_error_text()); }

	// The last statement of the last function's body.
	SL::Node *last_statement() {
		SL::ShaderNode *shader = sl.get_shader();
		const int count = shader->functions.size();
		if (count == 0 || !shader->functions.get(count - 1).function->body->statements.back()) {
			return nullptr;
		}
		return shader->functions.get(count - 1).function->body->statements.back()->get();
	}

	// The folded value of `x`'s initialiser in "<type> x = <p_expr>;".
	SL::ConstantNode *folded(const std::string &p_type, const std::string &p_expr) {
		if (compile_fragment(p_type + " x = " + p_expr + ";") != OK) {
			ADD_FAILURE() << error();
			return nullptr;
		}
		SL::Node *n = last_statement();
		SL::Node *init = static_cast<SL::VariableDeclarationNode *>(n)->declarations[0].initializer;
		return init->type == SL::Node::TYPE_CONSTANT ? static_cast<SL::ConstantNode *>(init) : nullptr;
	}
};

#endif // TESTS_TEST_SHADER_SUPPORT_H
