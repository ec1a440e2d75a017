#ifndef TESTS_ZVSCRIPT_PARSER_SUPPORT_H
#define TESTS_ZVSCRIPT_PARSER_SUPPORT_H

// Helpers for the parser tests: parse small scripts and print the tree as
// compact text, "(+ x 12)", so tables of (source → shape) stay readable.

#include "modules/zvscript/zvscript_parser.h"

#include "core/engine.h"
#include "core/project_settings.h"
#include "modules/zvscript/zvscript.h"

#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>

typedef ZVScriptParser P;

inline std::string op_name(P::OperatorNode::Operator p_op) {
	static const char *const names[] = { "call", "parent_call", "yield", "is", "[]", ".", "neg", "pos", "not", "~", "?", "?", "?", "?", "in", "==", "!=", "<", "<=", ">", ">=", "and", "or", "+", "-", "*", "/", "%", "<<", ">>", "init=", "=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=", "&", "|", "^", "if", "else" };
	return names[p_op];
}

inline std::string dump(const P::Node *p_node) {
	if (!p_node) {
		return "null";
	}
	switch (p_node->type) {
		case P::Node::TYPE_CONSTANT: {
			const Variant &v = static_cast<const P::ConstantNode *>(p_node)->value;
			if (v.get_type() == Variant::STRING) {
				return "\"" + str(v) + "\"";
			}
			if (v.get_type() == Variant::NIL) {
				return "nil";
			}
			return str(v);
		}
		case P::Node::TYPE_IDENTIFIER:
			return str(String(static_cast<const P::IdentifierNode *>(p_node)->name));
		case P::Node::TYPE_SELF:
			return "self";
		case P::Node::TYPE_TYPE:
			return "T:" + str(Variant::get_type_name(static_cast<const P::TypeNode *>(p_node)->vtype));
		case P::Node::TYPE_BUILT_IN_FUNCTION:
			return std::string("F:") + ZVScriptFunctions::get_func_name(static_cast<const P::BuiltInFunctionNode *>(p_node)->function);
		case P::Node::TYPE_ARRAY: {
			const P::ArrayNode *a = static_cast<const P::ArrayNode *>(p_node);
			std::string s = "[";
			for (int i = 0; i < a->elements.size(); i++) {
				s += (i ? " " : "") + dump(a->elements[i]);
			}
			return s + "]";
		}
		case P::Node::TYPE_DICTIONARY: {
			const P::DictionaryNode *d = static_cast<const P::DictionaryNode *>(p_node);
			std::string s = "{";
			for (int i = 0; i < d->elements.size(); i++) {
				s += (i ? " " : "") + dump(d->elements[i].key) + ":" + dump(d->elements[i].value);
			}
			return s + "}";
		}
		case P::Node::TYPE_OPERATOR: {
			const P::OperatorNode *op = static_cast<const P::OperatorNode *>(p_node);
			std::string s = "(" + op_name(op->op);
			for (int i = 0; i < op->arguments.size(); i++) {
				s += " " + dump(op->arguments[i]);
			}
			return s + ")";
		}
		case P::Node::TYPE_LOCAL_VAR:
			return "var " + str(String(static_cast<const P::LocalVarNode *>(p_node)->name));
		case P::Node::TYPE_NEWLINE:
			return "nl";
		case P::Node::TYPE_CONTROL_FLOW: {
			const P::ControlFlowNode *cf = static_cast<const P::ControlFlowNode *>(p_node);
			static const char *const kinds[] = { "if", "for", "while", "switch", "break", "continue", "return", "match" };
			std::string s = std::string("<") + kinds[cf->cf_type];
			for (int i = 0; i < cf->arguments.size(); i++) {
				s += " " + dump(cf->arguments[i]);
			}
			return s + ">";
		}
		default:
			return "?";
	}
}

// Statements of a block without the line markers.
inline std::string dump_block(const P::BlockNode *p_block) {
	std::string s;
	for (const List<P::Node *>::Element *e = p_block->statements.front(); e; e = e->next()) {
		if (e->get()->type == P::Node::TYPE_NEWLINE) {
			continue;
		}
		s += (s.empty() ? "" : "; ") + dump(e->get());
	}
	return s;
}

// The first error as "message @line", or "ok".
inline std::string parse_error(const char *p_source, bool p_validate = true) {
	P parser;
	Error err = parser.parse(S(p_source), "", p_validate);
	if (err == OK) {
		return "ok";
	}
	EXPECT_EQ(err, ERR_PARSE_ERROR);
	return str(parser.get_error()) + " @" + std::to_string(parser.get_error_line());
}

inline std::string parse_error_text(const char *p_source) {
	P parser;
	parser.parse(S(p_source), "", true);
	return str(parser.get_error());
}

inline const P::FunctionNode *first_function(const P &p_parser) {
	const P::ClassNode *root = p_parser.get_parse_tree();
	if (!root || root->functions.empty()) {
		return nullptr;
	}
	return root->functions[0];
}

// The statements of `func f():` around p_body (each line indented by one tab).
inline std::string body_of(const char *p_body) {
	P parser;
	std::string source = std::string("func f():\n") + p_body;
	if (parser.parse(S(source.c_str()), "", true) != OK) {
		return "error: " + str(parser.get_error());
	}
	return dump_block(first_function(parser)->body);
}

// The folded tree of `return <expr>`.
inline std::string expr_of(const char *p_expr) {
	std::string body = std::string("\treturn ") + p_expr;
	std::string statements = body_of(body.c_str());
	if (statements.rfind("<return ", 0) == 0) {
		return statements.substr(8, statements.size() - 9);
	}
	return statements;
}

// The value of `const C = <expr>` as a tree, or the error.
inline std::string const_of(const char *p_expr) {
	P parser;
	std::string source = std::string("const C = ") + p_expr;
	if (parser.parse(S(source.c_str()), "", true) != OK) {
		return "error: " + str(parser.get_error());
	}
	return dump(parser.get_parse_tree()->constant_expressions[0].expression);
}

// The language with its globals for one scope, over the settings and engine
// singletons it reads.
class LanguageScope {
	ProjectSettings *settings = memnew(ProjectSettings);
	Engine *engine = memnew(Engine);
	ZVScriptLanguage *language = nullptr;

public:
	LanguageScope() {
		language = memnew(ZVScriptLanguage);
		language->init();
	}
	~LanguageScope() {
		memdelete(language);
		memdelete(engine);
		memdelete(settings);
	}
	LanguageScope(const LanguageScope &) = delete;
	LanguageScope &operator=(const LanguageScope &) = delete;
};

#endif // TESTS_ZVSCRIPT_PARSER_SUPPORT_H
