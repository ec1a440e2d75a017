// Expressions: operands, postfix forms, the operator list and the tree built
// from it by priority, and constant folding.

#include "modules/zvscript/zvscript_parser.h"

#include "core/io/resource_loader.h"
#include "modules/zvscript/zvscript.h"
#include "core/os/file_access.h"
#include "core/set.h"

#include <limits>

typedef ZVScriptTokenizer TK;
typedef ZVScriptParser::OperatorNode OpNode;

namespace {

// Operator tokens in operator position; false for any other token.
bool token_operator(TK::Token p_token, OpNode::Operator &r_op) {
	switch (p_token) {
		case TK::TK_IS: r_op = OpNode::OP_IS; return true;
		case TK::TK_IN: r_op = OpNode::OP_IN; return true;
		case TK::TK_EQUAL: r_op = OpNode::OP_EQUAL; return true;
		case TK::TK_NOT_EQUAL: r_op = OpNode::OP_NOT_EQUAL; return true;
		case TK::TK_LESS: r_op = OpNode::OP_LESS; return true;
		case TK::TK_LESS_EQUAL: r_op = OpNode::OP_LESS_EQUAL; return true;
		case TK::TK_GREATER: r_op = OpNode::OP_GREATER; return true;
		case TK::TK_GREATER_EQUAL: r_op = OpNode::OP_GREATER_EQUAL; return true;
		case TK::TK_AND: r_op = OpNode::OP_AND; return true;
		case TK::TK_OR: r_op = OpNode::OP_OR; return true;
		case TK::TK_PLUS: r_op = OpNode::OP_ADD; return true;
		case TK::TK_MINUS: r_op = OpNode::OP_SUB; return true;
		case TK::TK_STAR: r_op = OpNode::OP_MUL; return true;
		case TK::TK_SLASH: r_op = OpNode::OP_DIV; return true;
		case TK::TK_PERCENT: r_op = OpNode::OP_MOD; return true;
		case TK::TK_SHIFT_LEFT: r_op = OpNode::OP_SHIFT_LEFT; return true;
		case TK::TK_SHIFT_RIGHT: r_op = OpNode::OP_SHIFT_RIGHT; return true;
		case TK::TK_ASSIGN: r_op = OpNode::OP_ASSIGN; return true;
		case TK::TK_PLUS_ASSIGN: r_op = OpNode::OP_ASSIGN_ADD; return true;
		case TK::TK_MINUS_ASSIGN: r_op = OpNode::OP_ASSIGN_SUB; return true;
		case TK::TK_STAR_ASSIGN: r_op = OpNode::OP_ASSIGN_MUL; return true;
		case TK::TK_SLASH_ASSIGN: r_op = OpNode::OP_ASSIGN_DIV; return true;
		case TK::TK_PERCENT_ASSIGN: r_op = OpNode::OP_ASSIGN_MOD; return true;
		case TK::TK_SHIFT_LEFT_ASSIGN: r_op = OpNode::OP_ASSIGN_SHIFT_LEFT; return true;
		case TK::TK_SHIFT_RIGHT_ASSIGN: r_op = OpNode::OP_ASSIGN_SHIFT_RIGHT; return true;
		case TK::TK_AMPERSAND_ASSIGN: r_op = OpNode::OP_ASSIGN_BIT_AND; return true;
		case TK::TK_PIPE_ASSIGN: r_op = OpNode::OP_ASSIGN_BIT_OR; return true;
		case TK::TK_CARET_ASSIGN: r_op = OpNode::OP_ASSIGN_BIT_XOR; return true;
		case TK::TK_AMPERSAND: r_op = OpNode::OP_BIT_AND; return true;
		case TK::TK_PIPE: r_op = OpNode::OP_BIT_OR; return true;
		case TK::TK_CARET: r_op = OpNode::OP_BIT_XOR; return true;
		case TK::TK_IF: r_op = OpNode::OP_TERNARY_IF; return true;
		case TK::TK_ELSE: r_op = OpNode::OP_TERNARY_ELSE; return true;
		default: return false;
	}
}

bool is_assign(OpNode::Operator p_op) {
	return p_op >= OpNode::OP_ASSIGN && p_op <= OpNode::OP_ASSIGN_BIT_XOR;
}

enum OpKind {
	KIND_UNARY,
	KIND_BINARY,
	KIND_TERNARY,
	KIND_ELSE,
	KIND_INVALID
};

// Lower binds tighter; equal priorities group from the left.
OpKind operator_priority(OpNode::Operator p_op, int &r_priority) {
	switch (p_op) {
		case OpNode::OP_IS: r_priority = -1; return KIND_BINARY;
		case OpNode::OP_BIT_INVERT: r_priority = 0; return KIND_UNARY;
		case OpNode::OP_NEG:
		case OpNode::OP_POS: r_priority = 1; return KIND_UNARY;
		case OpNode::OP_MUL:
		case OpNode::OP_DIV:
		case OpNode::OP_MOD: r_priority = 2; return KIND_BINARY;
		case OpNode::OP_ADD:
		case OpNode::OP_SUB: r_priority = 3; return KIND_BINARY;
		case OpNode::OP_SHIFT_LEFT:
		case OpNode::OP_SHIFT_RIGHT: r_priority = 4; return KIND_BINARY;
		case OpNode::OP_BIT_AND: r_priority = 5; return KIND_BINARY;
		case OpNode::OP_BIT_XOR: r_priority = 6; return KIND_BINARY;
		case OpNode::OP_BIT_OR: r_priority = 7; return KIND_BINARY;
		case OpNode::OP_LESS:
		case OpNode::OP_GREATER:
		case OpNode::OP_EQUAL:
		case OpNode::OP_NOT_EQUAL:
		case OpNode::OP_GREATER_EQUAL:
		case OpNode::OP_LESS_EQUAL: r_priority = 8; return KIND_BINARY;
		case OpNode::OP_IN: r_priority = 10; return KIND_BINARY;
		case OpNode::OP_NOT: r_priority = 11; return KIND_UNARY;
		case OpNode::OP_AND: r_priority = 12; return KIND_BINARY;
		case OpNode::OP_OR: r_priority = 13; return KIND_BINARY;
		case OpNode::OP_TERNARY_IF: r_priority = 14; return KIND_TERNARY;
		case OpNode::OP_TERNARY_ELSE: r_priority = 14; return KIND_ELSE;
		default:
			if (is_assign(p_op)) {
				r_priority = 15;
				return KIND_BINARY;
			}
			return KIND_INVALID;
	}
}

bool is_constant(const ZVScriptParser::Node *p_node) {
	return p_node && p_node->type == ZVScriptParser::Node::TYPE_CONSTANT;
}

const Variant &constant_value(const ZVScriptParser::Node *p_node) {
	return static_cast<const ZVScriptParser::ConstantNode *>(p_node)->value;
}

} // namespace

// --- Expressions ---

ZVScriptParser::Node *ZVScriptParser::_parse_expression(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	DepthGuard guard(this);
	if (!guard.ok) {
		return nullptr;
	}
	Vector<Expression> list;
	int expr_line = tokenizer->get_token_line();

	while (true) {
		if (paren_depth > 0) {
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
		}
		TK::Token tk = tokenizer->get_token();
		if (tk == TK::TK_CURSOR) {
			tokenizer->advance();
			continue;
		}
		if (tk == TK::TK_MINUS || tk == TK::TK_PLUS || tk == TK::TK_NOT || tk == TK::TK_TILDE) {
			if (list.size() > 2 * MAX_HEIGHT) {
				_set_error("Nesting too deep.");
				return nullptr;
			}
			Expression e;
			e.is_op = true;
			e.op = tk == TK::TK_MINUS ? OpNode::OP_NEG : tk == TK::TK_PLUS ? OpNode::OP_POS : tk == TK::TK_NOT ? OpNode::OP_NOT : OpNode::OP_BIT_INVERT;
			list.push_back(e);
			tokenizer->advance();
			if (tk != TK::TK_NOT && tokenizer->get_token() == TK::TK_NOT) {
				_set_error("Misplaced 'not'.");
				return nullptr;
			}
			continue;
		}

		Node *expr = _parse_operand(p_parent, p_static, p_allow_assign, p_parsing_constant);
		if (!expr) {
			return nullptr;
		}
		expr = _parse_postfix(expr, p_static, p_allow_assign, p_parsing_constant);
		if (!expr) {
			return nullptr;
		}
		if (paren_depth > 0) {
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
		}
		Expression operand;
		operand.node = expr;
		list.push_back(operand);

		OpNode::Operator op;
		if (!token_operator(tokenizer->get_token(), op)) {
			break;
		}
		// A chain as long as this builds a tree as deep; stop before the
		// folding and the compiler have to walk it.
		if (list.size() > 2 * MAX_HEIGHT) {
			_set_error("Nesting too deep.");
			return nullptr;
		}
		if (is_assign(op)) {
			if (!p_allow_assign) {
				_set_error("Unexpected assign.");
				return nullptr;
			}
			p_allow_assign = false;
		}
		Expression e;
		e.is_op = true;
		e.op = op;
		list.push_back(e);
		if (op == OpNode::OP_ASSIGN && tokenizer->get_token(1) == TK::TK_CURSOR) {
			_set_completion(COMPLETION_ASSIGN);
			completion_node = expr;
			tokenizer->advance();
		}
		tokenizer->advance();
	}

	return _build_expression_tree(list, expr_line);
}

ZVScriptParser::Node *ZVScriptParser::_parse_and_reduce_expression(Node *p_parent, bool p_static, bool p_reduce_const, bool p_allow_assign) {
	Node *expr = _parse_expression(p_parent, p_static, p_allow_assign, p_reduce_const);
	if (!expr || error_set) {
		return nullptr;
	}
	if (!_check_height(expr)) {
		return nullptr;
	}
	expr = _reduce_expression(expr, p_reduce_const);
	if (!expr || error_set) {
		return nullptr;
	}
	return expr;
}

bool ZVScriptParser::_parse_arguments(Node *p_parent, Vector<Node *> &p_args, bool p_static, bool p_can_codecomplete) {
	(void)p_can_codecomplete;
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
		tokenizer->advance();
		return true;
	}
	paren_depth++;
	for (int argidx = 0;; argidx++) {
		if (tokenizer->get_token() == TK::TK_CURSOR) {
			_make_completable_call(argidx);
			completion_node = p_parent;
		} else if (tokenizer->get_token() == TK::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING && tokenizer->get_token(1) == TK::TK_CURSOR) {
			String text = tokenizer->get_token_constant();
			_make_completable_call(argidx);
			completion_node = p_parent;
			completion_cursor = text;
			tokenizer->advance();
			return false;
		}
		Node *arg = _parse_expression(p_parent, p_static);
		if (!arg) {
			return false;
		}
		p_args.push_back(arg);
		if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
			tokenizer->advance();
			break;
		}
		if (tokenizer->get_token() != TK::TK_COMMA) {
			_set_error("Expected ',' or ')'");
			return false;
		}
		if (tokenizer->get_token(1) == TK::TK_PARENTHESIS_CLOSE) {
			_set_error("Expression expected");
			return false;
		}
		tokenizer->advance();
	}
	paren_depth--;
	return true;
}

// --- Operands ---

ZVScriptParser::Node *ZVScriptParser::_parse_operand(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	TK::Token tk = tokenizer->get_token();
	switch (tk) {
		case TK::TK_PARENTHESIS_OPEN: {
			tokenizer->advance();
			paren_depth++;
			Node *sub = _parse_expression(p_parent, p_static, p_allow_assign, p_parsing_constant);
			if (!sub) {
				return nullptr;
			}
			paren_depth--;
			if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' in expression");
				return nullptr;
			}
			tokenizer->advance();
			return sub;
		}
		case TK::TK_DOLLAR:
			return _parse_node_path();
		case TK::TK_CONSTANT: {
			ConstantNode *constant = alloc_node<ConstantNode>();
			constant->value = tokenizer->get_token_constant();
			tokenizer->advance();
			return constant;
		}
		case TK::TK_PI:
		case TK::TK_TAU:
		case TK::TK_INF:
		case TK::TK_NAN: {
			ConstantNode *constant = alloc_node<ConstantNode>();
			if (tk == TK::TK_PI) {
				constant->value = 3.141592653589793;
			} else if (tk == TK::TK_TAU) {
				constant->value = 6.283185307179586;
			} else if (tk == TK::TK_INF) {
				constant->value = std::numeric_limits<double>::infinity();
			} else {
				constant->value = std::numeric_limits<double>::quiet_NaN();
			}
			tokenizer->advance();
			return constant;
		}
		case TK::TK_PRELOAD:
			return _parse_preload(p_parent, p_static);
		case TK::TK_YIELD:
			return _parse_yield(p_parent, p_static);
		case TK::TK_SELF:
			if (p_static) {
				_set_error("'self'' not allowed in static function or constant expression");
				return nullptr;
			}
			tokenizer->advance();
			return alloc_node<SelfNode>();
		default:
			break;
	}

	if (tk == TK::TK_BUILT_IN_TYPE && tokenizer->get_token(1) == TK::TK_PERIOD) {
		Variant::Type bi_type = tokenizer->get_token_type();
		tokenizer->advance(2);
		StringName identifier;
		if (_get_completable_identifier(COMPLETION_BUILT_IN_TYPE_CONSTANT, identifier)) {
			completion_built_in_constant = bi_type;
		}
		if (identifier == StringName()) {
			_set_error("Built-in type constant expected after '.'");
			return nullptr;
		}
		if (!Variant::has_numeric_constant(bi_type, identifier)) {
			_set_error("Static constant  '" + String(identifier) + "' not present in built-in type " + Variant::get_type_name(bi_type) + ".");
			return nullptr;
		}
		ConstantNode *constant = alloc_node<ConstantNode>();
		constant->value = Variant::get_numeric_constant_value(bi_type, identifier);
		return constant;
	}
	if (tokenizer->is_token_literal(0, false) && tokenizer->get_token(1) == TK::TK_PARENTHESIS_OPEN) {
		return _parse_call(p_static, p_parsing_constant);
	}
	if (tokenizer->is_token_literal(0, true)) {
		StringName identifier;
		_get_completable_identifier(COMPLETION_IDENTIFIER, identifier);
		if (p_parsing_constant) {
			return _resolve_constant(identifier);
		}
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		return id;
	}
	if (tk == TK::TK_BRACKET_OPEN) {
		return _parse_array_literal(p_static, p_allow_assign, p_parsing_constant);
	}
	if (tk == TK::TK_BRACE_OPEN) {
		return _parse_dictionary_literal(p_static, p_allow_assign, p_parsing_constant);
	}
	if (tk == TK::TK_PERIOD && (tokenizer->get_token(1) == TK::TK_CURSOR || (tokenizer->is_token_literal(1) && tokenizer->get_token(2) == TK::TK_PARENTHESIS_OPEN))) {
		tokenizer->advance();
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = OpNode::OP_PARENT_CALL;
		StringName identifier;
		_get_completable_identifier(COMPLETION_PARENT_FUNCTION, identifier);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		op->arguments.push_back(id);
		if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
			_set_error("Expected '(' after identifier (syntax: 'func <identifier>([arguments]):' ).");
			return nullptr;
		}
		tokenizer->advance();
		if (!_parse_arguments(op, op->arguments, p_static)) {
			return nullptr;
		}
		return op;
	}
	_set_error("Error parsing expression, misplaced: " + String(TK::get_token_name(tk)));
	return nullptr;
}

// A global constant of the language wins over a class constant of the
// same name; a name neither knows stays an identifier.
ZVScriptParser::Node *ZVScriptParser::_resolve_constant(const StringName &p_name) {
	Node *found = nullptr;
	if (current_class) {
		for (int i = 0; i < current_class->constant_expressions.size(); i++) {
			if (current_class->constant_expressions[i].identifier == p_name) {
				found = current_class->constant_expressions[i].expression;
				break;
			}
		}
	}
	ZVScriptLanguage *language = ZVScriptLanguage::get_singleton();
	if (language) {
		const Map<StringName, int>::Element *global = language->get_global_map().find(p_name);
		if (global && global->value() >= 0 && global->value() < language->get_global_array_size()) {
			ConstantNode *constant = alloc_node<ConstantNode>();
			constant->value = language->get_global_array()[global->value()];
			return constant;
		}
	}
	if (found) {
		return found;
	}
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = p_name;
	return id;
}

ZVScriptParser::Node *ZVScriptParser::_parse_node_path() {
	tokenizer->advance();
	String path;
	bool need_part = true;
	while (true) {
		TK::Token tk = tokenizer->get_token();
		if (tk == TK::TK_CURSOR) {
			completion_cursor = path;
			_set_completion(COMPLETION_GET_NODE);
			completion_argument_index = 0;
			tokenizer->advance();
			continue;
		}
		if (tk == TK::TK_CONSTANT) {
			if (tokenizer->get_token_constant().get_type() != Variant::STRING) {
				_set_error("Expected string constant or identifier after '$' or '/'.");
				return nullptr;
			}
			if (!need_part) {
				break;
			}
			path += String(tokenizer->get_token_constant());
			need_part = false;
		} else if (tk == TK::TK_SLASH) {
			if (need_part) {
				break;
			}
			path += "/";
			need_part = true;
		} else if (tokenizer->is_token_literal(0, false)) {
			if (!need_part) {
				break;
			}
			path += String(tokenizer->get_token_literal());
			need_part = false;
		} else {
			break;
		}
		tokenizer->advance();
	}
	if (path.empty()) {
		_set_error("Path expected after $.");
		return nullptr;
	}
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OpNode::OP_CALL;
	op->arguments.push_back(alloc_node<SelfNode>());
	IdentifierNode *funcname = alloc_node<IdentifierNode>();
	funcname->name = "get_node";
	op->arguments.push_back(funcname);
	ConstantNode *nodepath = alloc_node<ConstantNode>();
	nodepath->value = NodePath(path);
	op->arguments.push_back(nodepath);
	return op;
}

ZVScriptParser::Node *ZVScriptParser::_parse_preload(Node *p_parent, bool p_static) {
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after 'preload'");
		return nullptr;
	}
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		completion_cursor = StringName();
		completion_node = p_parent;
		_set_completion(COMPLETION_RESOURCE_PATH);
		completion_argument_index = 0;
		tokenizer->advance();
	}

	String path;
	bool found = false;
	Node *subexpr = _parse_and_reduce_expression(p_parent, p_static);
	if (subexpr) {
		if (subexpr->type == Node::TYPE_CONSTANT) {
			const Variant &value = constant_value(subexpr);
			if (value.get_type() == Variant::STRING) {
				path = value;
				found = true;
			}
		} else if (subexpr->type == Node::TYPE_IDENTIFIER && current_class) {
			StringName name = static_cast<IdentifierNode *>(subexpr)->name;
			for (int i = 0; i < current_class->constant_expressions.size(); i++) {
				const ClassNode::Constant &c = current_class->constant_expressions[i];
				if (c.identifier == name && is_constant(c.expression) && constant_value(c.expression).get_type() == Variant::STRING) {
					path = constant_value(c.expression);
					found = true;
					break;
				}
			}
		}
	}
	if (!found) {
		error_set = false;
		_set_error("expected string constant as 'preload' argument.");
		return nullptr;
	}

	if (!path.is_abs_path() && base_path != "") {
		path = base_path + "/" + path;
	}
	path = path.replace("///", "//").simplify_path();
	if (path == self_path) {
		_set_error("Can't preload itself (use 'get_script()').");
		return nullptr;
	}

	RES res;
	if (!validate_only) {
		if (for_completion && ScriptCodeCompletionCache::get_singleton()) {
			res = ScriptCodeCompletionCache::get_singleton()->fetch_cached_resource(path);
		} else {
			res = ResourceLoader::load(path);
		}
		if (!res.is_valid()) {
			_set_error("Can't preload resource at path: " + path);
			return nullptr;
		}
	} else if (!FileAccess::exists(path)) {
		_set_error("Can't preload resource at path: " + path);
		return nullptr;
	}

	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after 'preload' path");
		return nullptr;
	}
	tokenizer->advance();
	ConstantNode *constant = alloc_node<ConstantNode>();
	constant->value = res;
	return constant;
}

ZVScriptParser::Node *ZVScriptParser::_parse_yield(Node *p_parent, bool p_static) {
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after 'yield'");
		return nullptr;
	}
	tokenizer->advance();
	OperatorNode *yield = alloc_node<OperatorNode>();
	yield->op = OpNode::OP_YIELD;
	while (tokenizer->get_token() == TK::TK_NEWLINE) {
		tokenizer->advance();
	}
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
		tokenizer->advance();
		return yield;
	}
	paren_depth++;
	Node *object = _parse_and_reduce_expression(p_parent, p_static);
	if (!object) {
		return nullptr;
	}
	yield->arguments.push_back(object);
	if (tokenizer->get_token() != TK::TK_COMMA) {
		_set_error("Expected ',' after first argument of 'yield'");
		return nullptr;
	}
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		completion_cursor = StringName();
		completion_node = object;
		_set_completion(COMPLETION_YIELD);
		completion_argument_index = 0;
		tokenizer->advance();
	}
	Node *signal = _parse_and_reduce_expression(p_parent, p_static);
	if (!signal) {
		return nullptr;
	}
	yield->arguments.push_back(signal);
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after second argument of 'yield'");
		return nullptr;
	}
	paren_depth--;
	tokenizer->advance();
	return yield;
}

ZVScriptParser::Node *ZVScriptParser::_parse_call(bool p_static, bool p_parsing_constant) {
	TK::Token tk = tokenizer->get_token();
	if (tk == TK::TK_BUILT_IN_TYPE && !p_parsing_constant && tokenizer->get_token(2) == TK::TK_PARENTHESIS_CLOSE) {
		Variant::Type t = tokenizer->get_token_type();
		if (t == Variant::ARRAY || t == Variant::DICTIONARY) {
			Node *empty = t == Variant::ARRAY ? static_cast<Node *>(alloc_node<ArrayNode>()) : static_cast<Node *>(alloc_node<DictionaryNode>());
			tokenizer->advance(3);
			return empty;
		}
	}
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OpNode::OP_CALL;
	if (tk == TK::TK_BUILT_IN_TYPE) {
		TypeNode *tn = alloc_node<TypeNode>();
		tn->vtype = tokenizer->get_token_type();
		op->arguments.push_back(tn);
		tokenizer->advance(2);
	} else if (tk == TK::TK_BUILT_IN_FUNC) {
		BuiltInFunctionNode *bn = alloc_node<BuiltInFunctionNode>();
		bn->function = tokenizer->get_token_built_in_func();
		op->arguments.push_back(bn);
		tokenizer->advance(2);
	} else {
		op->arguments.push_back(alloc_node<SelfNode>());
		StringName identifier;
		_get_completable_identifier(COMPLETION_FUNCTION, identifier);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		op->arguments.push_back(id);
		tokenizer->advance();
	}
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		_make_completable_call(0);
		completion_node = op;
	}
	if (!_parse_arguments(op, op->arguments, p_static)) {
		return nullptr;
	}
	return op;
}

ZVScriptParser::Node *ZVScriptParser::_parse_array_literal(bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	tokenizer->advance();
	ArrayNode *arr = alloc_node<ArrayNode>();
	bool expecting_comma = false;
	while (true) {
		TK::Token tk = tokenizer->get_token();
		if (tk == TK::TK_EOF) {
			_set_error("Unterminated array");
			return nullptr;
		}
		if (tk == TK::TK_BRACKET_CLOSE) {
			tokenizer->advance();
			return arr;
		}
		if (tk == TK::TK_NEWLINE) {
			tokenizer->advance();
			continue;
		}
		if (tk == TK::TK_COMMA) {
			if (!expecting_comma) {
				_set_error("expression or ']' expected");
				return nullptr;
			}
			expecting_comma = false;
			tokenizer->advance();
			continue;
		}
		if (expecting_comma) {
			_set_error("',' or ']' expected");
			return nullptr;
		}
		Node *n = _parse_expression(arr, p_static, p_allow_assign, p_parsing_constant);
		if (!n) {
			return nullptr;
		}
		arr->elements.push_back(n);
		expecting_comma = true;
	}
}

ZVScriptParser::Node *ZVScriptParser::_parse_dictionary_literal(bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	enum DictExpect {
		DICT_EXPECT_KEY,
		DICT_EXPECT_COLON,
		DICT_EXPECT_VALUE,
		DICT_EXPECT_COMMA
	};
	tokenizer->advance();
	DictionaryNode *dict = alloc_node<DictionaryNode>();
	Set<Variant> keys;
	DictExpect expecting = DICT_EXPECT_KEY;
	Node *key = nullptr;
	static const char *const unexpected[] = { "key or '}' expected", "':' expected", "value expected", "',' or '}' expected" };

	while (true) {
		TK::Token tk = tokenizer->get_token();
		if (tk == TK::TK_EOF) {
			_set_error("Unterminated dictionary");
			return nullptr;
		}
		if (tk == TK::TK_BRACE_CLOSE) {
			if (expecting == DICT_EXPECT_COLON || expecting == DICT_EXPECT_VALUE) {
				_set_error(unexpected[expecting]);
				return nullptr;
			}
			tokenizer->advance();
			return dict;
		}
		if (tk == TK::TK_NEWLINE) {
			tokenizer->advance();
			continue;
		}
		if (tk == TK::TK_COMMA) {
			if (expecting != DICT_EXPECT_COMMA) {
				_set_error(unexpected[expecting]);
				return nullptr;
			}
			expecting = DICT_EXPECT_KEY;
			tokenizer->advance();
			continue;
		}
		if (tk == TK::TK_COLON) {
			if (expecting != DICT_EXPECT_COLON) {
				_set_error(expecting == DICT_EXPECT_COMMA ? "',' or '}' expected" : unexpected[expecting]);
				return nullptr;
			}
			expecting = DICT_EXPECT_VALUE;
			tokenizer->advance();
			continue;
		}
		if (expecting == DICT_EXPECT_COMMA || expecting == DICT_EXPECT_COLON) {
			_set_error(unexpected[expecting]);
			return nullptr;
		}
		if (expecting == DICT_EXPECT_KEY) {
			if (tokenizer->is_token_literal(0, false) && tokenizer->get_token(1) == TK::TK_ASSIGN) {
				ConstantNode *name_key = alloc_node<ConstantNode>();
				name_key->value = String(tokenizer->get_token_literal());
				key = name_key;
				tokenizer->advance(2);
				expecting = DICT_EXPECT_VALUE;
			} else {
				key = _parse_expression(dict, p_static, p_allow_assign, p_parsing_constant);
				if (!key) {
					return nullptr;
				}
				expecting = DICT_EXPECT_COLON;
			}
			continue;
		}
		Node *value = _parse_expression(dict, p_static, p_allow_assign, p_parsing_constant);
		if (!value) {
			return nullptr;
		}
		if (key->type == Node::TYPE_CONSTANT) {
			const Variant &k = constant_value(key);
			if (keys.has(k)) {
				_set_error("Duplicate key found in Dictionary literal");
				return nullptr;
			}
			keys.insert(k);
		}
		DictionaryNode::Pair pair;
		pair.key = key;
		pair.value = value;
		dict->elements.push_back(pair);
		key = nullptr;
		expecting = DICT_EXPECT_COMMA;
	}
}

// --- Postfix forms ---

ZVScriptParser::Node *ZVScriptParser::_parse_postfix(Node *p_expr, bool p_static, bool p_allow_assign, bool p_parsing_constant) {
	Node *expr = p_expr;
	// Each form adds a level to the tree the folding walks.
	int chain = 0;
	while (tokenizer->get_token() == TK::TK_PERIOD || tokenizer->get_token() == TK::TK_BRACKET_OPEN) {
		if (++chain > MAX_HEIGHT) {
			_set_error("Nesting too deep.");
			return nullptr;
		}
		if (tokenizer->get_token() == TK::TK_BRACKET_OPEN) {
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = OpNode::OP_INDEX;
			tokenizer->advance();
			Node *subexpr = _parse_expression(op, p_static, p_allow_assign, p_parsing_constant);
			if (!subexpr) {
				return nullptr;
			}
			if (tokenizer->get_token() != TK::TK_BRACKET_CLOSE) {
				_set_error("Expected ']'");
				return nullptr;
			}
			op->arguments.push_back(expr);
			op->arguments.push_back(subexpr);
			tokenizer->advance();
			expr = op;
			continue;
		}

		if (tokenizer->get_token(1) != TK::TK_CURSOR && !tokenizer->is_token_literal(1, false)) {
			_set_error("Expected identifier as member");
			return nullptr;
		}
		if (tokenizer->get_token(2) == TK::TK_PARENTHESIS_OPEN) {
			tokenizer->advance();
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = OpNode::OP_CALL;
			IdentifierNode *id = alloc_node<IdentifierNode>();
			if (tokenizer->get_token() == TK::TK_BUILT_IN_FUNC) {
				id->name = ZVScriptFunctions::get_func_name(tokenizer->get_token_built_in_func());
				tokenizer->advance();
			} else {
				StringName identifier;
				if (_get_completable_identifier(COMPLETION_METHOD, identifier)) {
					completion_node = op;
				}
				id->name = identifier;
			}
			op->arguments.push_back(expr);
			op->arguments.push_back(id);
			tokenizer->advance();
			if (tokenizer->get_token() == TK::TK_CURSOR) {
				_make_completable_call(0);
				completion_node = op;
			}
			if (!_parse_arguments(op, op->arguments, p_static)) {
				return nullptr;
			}
			expr = op;
			continue;
		}

		tokenizer->advance();
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = OpNode::OP_INDEX_NAMED;
		StringName identifier;
		if (_get_completable_identifier(COMPLETION_INDEX, identifier)) {
			if (identifier == StringName()) {
				identifier = "@temp";
			}
			completion_node = op;
		}
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		op->arguments.push_back(expr);
		op->arguments.push_back(id);
		expr = op;
	}
	return expr;
}

// --- Building the tree ---

ZVScriptParser::Node *ZVScriptParser::_build_expression_tree(Vector<Expression> &r_list, int p_line) {
	while (r_list.size() > 1) {
		int next_op = -1;
		int min_priority = 0xFFFFF;
		OpKind kind = KIND_INVALID;

		for (int i = 0; i < r_list.size(); i++) {
			if (!r_list[i].is_op) {
				continue;
			}
			int priority = 0;
			OpKind k = operator_priority(r_list[i].op, priority);
			if (k == KIND_INVALID) {
				_set_error("ZVScriptParser bug, invalid operator in expression: " + itos(r_list[i].op));
				return nullptr;
			}
			if (k == KIND_ELSE) {
				if (min_priority > 14) {
					_set_error("Unexpected operator");
					return nullptr;
				}
				continue;
			}
			if (priority < min_priority || (k == KIND_TERNARY && priority == min_priority)) {
				next_op = i;
				min_priority = priority;
				kind = k;
			}
		}
		if (next_op == -1) {
			_set_error("Yet another parser bug....");
			ERR_FAIL_V(nullptr);
		}

		if (kind == KIND_UNARY) {
			int expr_pos = next_op;
			while (r_list[expr_pos].is_op) {
				expr_pos++;
				if (expr_pos == r_list.size()) {
					_set_error("Unexpected end of expression...");
					return nullptr;
				}
			}
			for (int i = expr_pos - 1; i >= next_op; i--) {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = r_list[i].op;
				op->arguments.push_back(r_list[i + 1].node);
				op->line = p_line;
				r_list[i].is_op = false;
				r_list[i].node = op;
				r_list.remove(i + 1);
			}
			continue;
		}

		if (kind == KIND_TERNARY) {
			if (next_op < 1 || next_op >= r_list.size() - 1) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			if (next_op >= r_list.size() - 2 || r_list[next_op + 2].op != OpNode::OP_TERNARY_ELSE || !r_list[next_op + 2].is_op) {
				_set_error("Expected else after ternary if.");
				ERR_FAIL_V(nullptr);
			}
			if (next_op >= r_list.size() - 3) {
				_set_error("Expected value after ternary else.");
				ERR_FAIL_V(nullptr);
			}
			if (r_list[next_op - 1].is_op) {
				_set_error("Parser bug...");
				ERR_FAIL_V(nullptr);
			}
			if (r_list[next_op + 1].is_op) {
				_set_error("Unexpected two consecutive operators after ternary if.");
				return nullptr;
			}
			if (r_list[next_op + 3].is_op) {
				_set_error("Unexpected two consecutive operators after ternary else.");
				return nullptr;
			}
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = OpNode::OP_TERNARY_IF;
			op->line = p_line;
			op->arguments.push_back(r_list[next_op + 1].node);
			op->arguments.push_back(r_list[next_op - 1].node);
			op->arguments.push_back(r_list[next_op + 3].node);
			r_list[next_op - 1].node = op;
			for (int i = 0; i < 4; i++) {
				r_list.remove(next_op);
			}
			continue;
		}

		if (next_op < 1 || next_op >= r_list.size() - 1 || r_list[next_op - 1].is_op) {
			_set_error("Parser bug...");
			ERR_FAIL_V(nullptr);
		}
		if (r_list[next_op + 1].is_op) {
			_set_error("Unexpected two consecutive operators.");
			return nullptr;
		}
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = r_list[next_op].op;
		op->line = p_line;
		op->arguments.push_back(r_list[next_op - 1].node);
		op->arguments.push_back(r_list[next_op + 1].node);
		r_list[next_op - 1].node = op;
		r_list.remove(next_op);
		r_list.remove(next_op);
	}
	if (r_list.empty() || r_list[0].is_op) {
		_set_error("Unexpected end of expression...");
		return nullptr;
	}
	return r_list[0].node;
}

// --- Constant folding ---

// Recurses once per tree level: keep its frame small.
ZVScriptParser::Node *ZVScriptParser::_reduce_expression(Node *p_node, bool p_to_const) {
	switch (p_node->type) {
		case Node::TYPE_DICTIONARY: {
			DictionaryNode *dn = static_cast<DictionaryNode *>(p_node);
			bool all_constants = true;
			for (int i = 0; i < dn->elements.size(); i++) {
				dn->elements[i].key = _reduce_expression(dn->elements[i].key, p_to_const);
				dn->elements[i].value = _reduce_expression(dn->elements[i].value, p_to_const);
				all_constants = all_constants && is_constant(dn->elements[i].key) && is_constant(dn->elements[i].value);
			}
			return p_to_const && all_constants ? _fold_literal(p_node) : p_node;
		}
		case Node::TYPE_ARRAY: {
			ArrayNode *an = static_cast<ArrayNode *>(p_node);
			bool all_constants = true;
			for (int i = 0; i < an->elements.size(); i++) {
				an->elements[i] = _reduce_expression(an->elements[i], p_to_const);
				all_constants = all_constants && is_constant(an->elements[i]);
			}
			return p_to_const && all_constants ? _fold_literal(p_node) : p_node;
		}
		case Node::TYPE_OPERATOR: {
			OperatorNode *op = static_cast<OperatorNode *>(p_node);
			bool all_constants = true;
			for (int i = 0; i < op->arguments.size(); i++) {
				op->arguments[i] = _reduce_expression(op->arguments[i], p_to_const);
				all_constants = all_constants && is_constant(op->arguments[i]);
			}
			return _fold_operator(op, all_constants);
		}
		default:
			return p_node;
	}
}

ZVScriptParser::Node *ZVScriptParser::_fold_literal(Node *p_node) {
	ConstantNode *cn = alloc_node<ConstantNode>();
	if (p_node->type == Node::TYPE_DICTIONARY) {
		const DictionaryNode *dn = static_cast<const DictionaryNode *>(p_node);
		Dictionary dict;
		for (int i = 0; i < dn->elements.size(); i++) {
			dict[constant_value(dn->elements[i].key)] = constant_value(dn->elements[i].value);
		}
		cn->value = dict;
	} else {
		const ArrayNode *an = static_cast<const ArrayNode *>(p_node);
		Array arr;
		for (int i = 0; i < an->elements.size(); i++) {
			arr.push_back(constant_value(an->elements[i]));
		}
		cn->value = arr;
	}
	return cn;
}

ZVScriptParser::Node *ZVScriptParser::_fold_operator(OperatorNode *op, bool all_constants) {
	int error_column = tokenizer->get_token_column();

	switch (op->op) {
		case OpNode::OP_PARENT_CALL:
		case OpNode::OP_IS:
		case OpNode::OP_YIELD:
			return op;
		case OpNode::OP_CALL:
			return _reduce_call(op);
		case OpNode::OP_INDEX: {
			if (!all_constants) {
				return op;
			}
			bool valid = false;
			Variant v = constant_value(op->arguments[0]).get(constant_value(op->arguments[1]), &valid);
			if (!valid) {
				_set_error("invalid index in constant expression", op->line, error_column);
				return op;
			}
			ConstantNode *cn = alloc_node<ConstantNode>();
			cn->value = v;
			return cn;
		}
		case OpNode::OP_INDEX_NAMED: {
			if (!is_constant(op->arguments[0]) || op->arguments[1]->type != Node::TYPE_IDENTIFIER) {
				return op;
			}
			StringName name = static_cast<IdentifierNode *>(op->arguments[1])->name;
			bool valid = false;
			Variant v = constant_value(op->arguments[0]).get_named(name, &valid);
			if (!valid) {
				_set_error("invalid index '" + String(name) + "' in constant expression", op->line, error_column);
				return op;
			}
			ConstantNode *cn = alloc_node<ConstantNode>();
			cn->value = v;
			return cn;
		}
		default:
			break;
	}

	if (is_assign(op->op)) {
		Node *target = op->arguments[0];
		if (target->type == Node::TYPE_CONSTANT) {
			_set_error("Can't assign to constant", op->line, error_column);
			return op;
		}
		if (target->type == Node::TYPE_OPERATOR) {
			OpNode::Operator top = static_cast<OperatorNode *>(target)->op;
			if (top != OpNode::OP_INDEX && top != OpNode::OP_INDEX_NAMED) {
				_set_error("Can't assign to an expression", op->line, error_column);
				return op;
			}
		}
	}
	if (!all_constants) {
		return op;
	}

	Variant::Operator vop;
	bool unary = false;
	switch (op->op) {
		case OpNode::OP_NEG: vop = Variant::OP_NEGATE; unary = true; break;
		case OpNode::OP_POS: vop = Variant::OP_POSITIVE; unary = true; break;
		case OpNode::OP_NOT: vop = Variant::OP_NOT; unary = true; break;
		case OpNode::OP_BIT_INVERT: vop = Variant::OP_BIT_NEGATE; unary = true; break;
		case OpNode::OP_IN: vop = Variant::OP_IN; break;
		case OpNode::OP_EQUAL: vop = Variant::OP_EQUAL; break;
		case OpNode::OP_NOT_EQUAL: vop = Variant::OP_NOT_EQUAL; break;
		case OpNode::OP_LESS: vop = Variant::OP_LESS; break;
		case OpNode::OP_LESS_EQUAL: vop = Variant::OP_LESS_EQUAL; break;
		case OpNode::OP_GREATER: vop = Variant::OP_GREATER; break;
		case OpNode::OP_GREATER_EQUAL: vop = Variant::OP_GREATER_EQUAL; break;
		case OpNode::OP_AND: vop = Variant::OP_AND; break;
		case OpNode::OP_OR: vop = Variant::OP_OR; break;
		case OpNode::OP_ADD: vop = Variant::OP_ADD; break;
		case OpNode::OP_SUB: vop = Variant::OP_SUBTRACT; break;
		case OpNode::OP_MUL: vop = Variant::OP_MULTIPLY; break;
		case OpNode::OP_DIV: vop = Variant::OP_DIVIDE; break;
		case OpNode::OP_MOD: vop = Variant::OP_MODULE; break;
		case OpNode::OP_SHIFT_LEFT: vop = Variant::OP_SHIFT_LEFT; break;
		case OpNode::OP_SHIFT_RIGHT: vop = Variant::OP_SHIFT_RIGHT; break;
		case OpNode::OP_BIT_AND: vop = Variant::OP_BIT_AND; break;
		case OpNode::OP_BIT_OR: vop = Variant::OP_BIT_OR; break;
		case OpNode::OP_BIT_XOR: vop = Variant::OP_BIT_XOR; break;
		default:
			// A conditional with constant operands stays as written.
			return op;
	}

	Variant result;
	bool valid = false;
	if (unary) {
		Variant::evaluate(vop, constant_value(op->arguments[0]), Variant(), result, valid);
	} else {
		Variant::evaluate(vop, constant_value(op->arguments[0]), constant_value(op->arguments[1]), result, valid);
	}
	if (!valid) {
		_set_error(unary ? "Invalid operand for unary operator" : "Invalid operands for operator", op->line, error_column);
		return op;
	}
	ConstantNode *cn = alloc_node<ConstantNode>();
	cn->value = result;
	return cn;
}

ZVScriptParser::Node *ZVScriptParser::_reduce_call(OperatorNode *p_op) {
	if (p_op->arguments.empty()) {
		return p_op;
	}
	const Node *callee = p_op->arguments[0];
	bool is_type = callee->type == Node::TYPE_TYPE;
	if (!is_type && (callee->type != Node::TYPE_BUILT_IN_FUNCTION || !ZVScriptFunctions::is_deterministic(static_cast<const BuiltInFunctionNode *>(callee)->function))) {
		return p_op;
	}
	Vector<const Variant *> args;
	for (int i = 1; i < p_op->arguments.size(); i++) {
		if (!is_constant(p_op->arguments[i])) {
			return p_op;
		}
		args.push_back(&constant_value(p_op->arguments[i]));
	}
	const Variant **argptrs = args.empty() ? nullptr : args.ptrw();
	Variant::CallError ce;
	Variant result;
	String what;
	if (is_type) {
		Variant::Type vtype = static_cast<const TypeNode *>(callee)->vtype;
		result = Variant::construct(vtype, argptrs, args.size(), ce, true);
		what = "'" + Variant::get_type_name(vtype) + "'' constructor";
	} else {
		ZVScriptFunctions::Function func = static_cast<const BuiltInFunctionNode *>(callee)->function;
		ZVScriptFunctions::call(func, argptrs, args.size(), result, ce);
		what = "'" + String(ZVScriptFunctions::get_func_name(func)) + "'' intrinsic function";
	}
	if (ce.error == Variant::CallError::CALL_OK) {
		ConstantNode *cn = alloc_node<ConstantNode>();
		cn->value = result;
		return cn;
	}
	String message;
	switch (ce.error) {
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			message = "Too many arguments for " + what + ".";
			break;
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			message = "Too few arguments for " + what + ".";
			break;
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			message = "Invalid argument (#" + itos(ce.argument + 1) + ") for " + what + ".";
			break;
		default:
			message = "Invalid arguments for " + what + ".";
			break;
	}
	_set_error(message, p_op->line, tokenizer->get_token_column());
	return p_op;
}
