// The parsers of the shader language: expressions (operands into a flat
// list, then reduced by priority), statements and the shader's top level.
// Every failure records the first error and returns null or an error code;
// callers pass it up unchanged.

#include "servers/visual/shader_language.h"

namespace {

using SL = ShaderLanguage;

// Priorities of the expression list; a lower number binds tighter.
int operator_priority(SL::Operator p_op) {
	switch (p_op) {
		case SL::OP_NOT:
		case SL::OP_NEGATE:
		case SL::OP_BIT_INVERT:
		case SL::OP_INCREMENT:
		case SL::OP_DECREMENT:
			return 3;
		case SL::OP_MUL:
		case SL::OP_DIV:
		case SL::OP_MOD:
			return 4;
		case SL::OP_ADD:
		case SL::OP_SUB:
			return 5;
		case SL::OP_SHIFT_LEFT:
		case SL::OP_SHIFT_RIGHT:
			return 6;
		case SL::OP_LESS:
		case SL::OP_LESS_EQUAL:
		case SL::OP_GREATER:
		case SL::OP_GREATER_EQUAL:
			return 7;
		case SL::OP_EQUAL:
		case SL::OP_NOT_EQUAL:
			return 8;
		case SL::OP_BIT_AND:
			return 9;
		case SL::OP_BIT_XOR:
			return 10;
		case SL::OP_BIT_OR:
			return 11;
		case SL::OP_AND:
			return 12;
		case SL::OP_OR:
			return 14;
		case SL::OP_SELECT_IF:
		case SL::OP_SELECT_ELSE:
			return 15;
		default:
			break;
	}
	if (p_op >= SL::OP_ASSIGN && p_op <= SL::OP_ASSIGN_BIT_XOR) {
		return 16;
	}
	return -1;
}

const int PRIORITY_UNARY = 3;
const int PRIORITY_SELECT = 15;
const int PRIORITY_ASSIGN = 16;

// The operator a binary or ternary token stands for, or OP_MAX.
SL::Operator binary_operator(SL::TokenType p_token) {
	switch (p_token) {
		case SL::TK_OP_EQUAL: return SL::OP_EQUAL;
		case SL::TK_OP_NOT_EQUAL: return SL::OP_NOT_EQUAL;
		case SL::TK_OP_LESS: return SL::OP_LESS;
		case SL::TK_OP_LESS_EQUAL: return SL::OP_LESS_EQUAL;
		case SL::TK_OP_GREATER: return SL::OP_GREATER;
		case SL::TK_OP_GREATER_EQUAL: return SL::OP_GREATER_EQUAL;
		case SL::TK_OP_AND: return SL::OP_AND;
		case SL::TK_OP_OR: return SL::OP_OR;
		case SL::TK_OP_ADD: return SL::OP_ADD;
		case SL::TK_OP_SUB: return SL::OP_SUB;
		case SL::TK_OP_MUL: return SL::OP_MUL;
		case SL::TK_OP_DIV: return SL::OP_DIV;
		case SL::TK_OP_MOD: return SL::OP_MOD;
		case SL::TK_OP_SHIFT_LEFT: return SL::OP_SHIFT_LEFT;
		case SL::TK_OP_SHIFT_RIGHT: return SL::OP_SHIFT_RIGHT;
		case SL::TK_OP_ASSIGN: return SL::OP_ASSIGN;
		case SL::TK_OP_ASSIGN_ADD: return SL::OP_ASSIGN_ADD;
		case SL::TK_OP_ASSIGN_SUB: return SL::OP_ASSIGN_SUB;
		case SL::TK_OP_ASSIGN_MUL: return SL::OP_ASSIGN_MUL;
		case SL::TK_OP_ASSIGN_DIV: return SL::OP_ASSIGN_DIV;
		case SL::TK_OP_ASSIGN_MOD: return SL::OP_ASSIGN_MOD;
		case SL::TK_OP_ASSIGN_SHIFT_LEFT: return SL::OP_ASSIGN_SHIFT_LEFT;
		case SL::TK_OP_ASSIGN_SHIFT_RIGHT: return SL::OP_ASSIGN_SHIFT_RIGHT;
		case SL::TK_OP_ASSIGN_BIT_AND: return SL::OP_ASSIGN_BIT_AND;
		case SL::TK_OP_ASSIGN_BIT_OR: return SL::OP_ASSIGN_BIT_OR;
		case SL::TK_OP_ASSIGN_BIT_XOR: return SL::OP_ASSIGN_BIT_XOR;
		case SL::TK_OP_BIT_AND: return SL::OP_BIT_AND;
		case SL::TK_OP_BIT_OR: return SL::OP_BIT_OR;
		case SL::TK_OP_BIT_XOR: return SL::OP_BIT_XOR;
		case SL::TK_QUESTION: return SL::OP_SELECT_IF;
		case SL::TK_COLON: return SL::OP_SELECT_ELSE;
		default: return SL::OP_MAX;
	}
}

String argument_types(const SL::OperatorNode *p_op) {
	String text;
	for (int i = 0; i < p_op->arguments.size(); i++) {
		if (i > 0) {
			text += " and ";
		}
		text += SL::get_datatype_name(p_op->arguments[i]->get_datatype());
	}
	return text;
}

// Vector size for swizzles and subscripts, 0 for types without members.
int vector_size(SL::DataType p_type) {
	if (SL::is_scalar_type(p_type) || p_type < SL::TYPE_BVEC2 || p_type > SL::TYPE_VEC4) {
		return 0;
	}
	return SL::get_cardinality(p_type);
}

const Map<StringName, SL::BuiltInInfo> &no_builtins() {
	static const Map<StringName, SL::BuiltInInfo> empty;
	return empty;
}

// Undoes one level of nesting when it leaves scope.
struct NestingScope {
	int &depth;
	explicit NestingScope(int &p_depth) :
			depth(p_depth) {}
	~NestingScope() { depth--; }
};

} // namespace

bool ShaderLanguage::_enter_nesting() {
	nesting_depth++;
	if (nesting_depth > MAX_NESTING_DEPTH) {
		_set_error("Nesting too deep (more than " + itos(MAX_NESTING_DEPTH) + " levels)");
		return false;
	}
	return true;
}

// --- Expression operands ---

void ShaderLanguage::_record_call_completion(BlockNode *p_block, const StringName &p_name, int p_argument) {
	completion_type = COMPLETION_CALL_ARGUMENTS;
	completion_line = current_line;
	completion_block = p_block;
	completion_function = p_name;
	completion_argument = p_argument;
}

bool ShaderLanguage::_parse_function_arguments(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, OperatorNode *p_func, int *r_complete_arg) {
	TokenizerPosition pos = _get_token_position();
	Token tk = _get_token();
	if (tk.type == TK_PARENTHESIS_CLOSE) {
		return true;
	}
	_set_token_position(pos);

	while (true) {
		if (r_complete_arg) {
			pos = _get_token_position();
			tk = _get_token();
			if (tk.type == TK_CURSOR) {
				*r_complete_arg = p_func->arguments.size() - 1;
			} else {
				_set_token_position(pos);
			}
		}
		Node *arg = _parse_and_reduce_expression(p_block, p_builtin_types);
		if (!arg) {
			return false;
		}
		p_func->arguments.push_back(arg);

		tk = _get_token();
		if (tk.type == TK_PARENTHESIS_CLOSE) {
			return true;
		}
		if (tk.type != TK_COMMA) {
			_set_error("Expected ',' or ')' after argument");
			return false;
		}
	}
}

// A constructor or call whose "(" was read: its arguments, checks and, for
// a constructor, folding.
ShaderLanguage::Node *ShaderLanguage::_parse_call(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Operator p_op, const StringName &p_name) {
	OperatorNode *func = alloc_node<OperatorNode>();
	func->op = p_op;
	VariableNode *funcname = alloc_node<VariableNode>();
	funcname->name = p_name;
	func->arguments.push_back(funcname);

	int carg = -1;
	const bool ok = _parse_function_arguments(p_block, p_builtin_types, func, &carg);
	if (carg >= 0) {
		_record_call_completion(p_block, p_name, carg);
	}

	if (p_op == OP_CALL) {
		// Kept even when the call is refused below.
		int caller = -1;
		bool callee_is_shader_function = false;
		for (int i = 0; i < shader->functions.size(); i++) {
			const ShaderNode::Function &f = shader->functions.get(i);
			if (f.name == current_function) {
				caller = i;
			}
			if (f.name == p_name) {
				callee_is_shader_function = true;
			}
		}
		if (caller >= 0 && callee_is_shader_function) {
			shader->functions[caller].called_functions.insert(p_name);
		}
	}

	if (!ok) {
		return nullptr;
	}
	if (!_validate_function_call(p_block, func, &func->result_type)) {
		_set_error(String(p_op == OP_CONSTRUCT ? "No matching constructor found for: '" : "No matching function found for: '") + String(p_name) + "'");
		return nullptr;
	}
	return p_op == OP_CONSTRUCT ? _reduce_expression(p_block, func) : func;
}

ShaderLanguage::Node *ShaderLanguage::_parse_identifier_operand(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	StringName identifier;
	_get_completable_identifier(p_block, COMPLETION_IDENTIFIER, identifier);

	const TokenizerPosition pos = _get_token_position();
	const Token tk = _get_token();
	if (tk.type == TK_PARENTHESIS_OPEN) {
		return _parse_call(p_block, p_builtin_types, OP_CALL, identifier);
	}
	_set_token_position(pos);

	DataType data_type = TYPE_VOID;
	IdentifierType ident_type = IDENTIFIER_FUNCTION;
	if (!_find_identifier(p_block, p_builtin_types, identifier, &data_type, &ident_type)) {
		_set_error("Unknown identifier in expression: " + String(identifier));
		return nullptr;
	}
	if (ident_type == IDENTIFIER_FUNCTION) {
		_set_error("Can't use function as identifier: " + String(identifier));
		return nullptr;
	}
	VariableNode *varname = alloc_node<VariableNode>();
	varname->name = identifier;
	varname->value_type = data_type;
	return varname;
}

// One operand, after any prefix operators, which go to r_expression.
ShaderLanguage::Node *ShaderLanguage::_parse_operand(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &r_expression) {
	// Each prefix is a level of the tree the folding walks: it counts as
	// nesting for everything inside the operand too.
	const int depth_before = nesting_depth;
	struct Restore {
		int &depth;
		int value;
		~Restore() { depth = value; }
	} restore{ nesting_depth, depth_before };

	while (true) {
		const TokenizerPosition pos = _get_token_position();
		Token tk = _get_token();

		if (tk.type == TK_PARENTHESIS_OPEN) {
			Node *expr = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!expr) {
				return nullptr;
			}
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' in expression");
				return nullptr;
			}
			return expr;
		}
		if (tk.type == TK_REAL_CONSTANT || tk.type == TK_INT_CONSTANT || tk.type == TK_TRUE || tk.type == TK_FALSE) {
			ConstantNode *constant = alloc_node<ConstantNode>();
			ConstantNode::Value v;
			if (tk.type == TK_REAL_CONSTANT) {
				constant->datatype = TYPE_FLOAT;
				v.real = float(tk.number_value);
			} else if (tk.type == TK_INT_CONSTANT) {
				constant->datatype = TYPE_INT;
				// Literals up to 4294967295 wrap into 32 bits, as in GLSL.
				v.sint = int32_t(uint32_t(int64_t(tk.number_value)));
			} else {
				constant->datatype = TYPE_BOOL;
				v.boolean = tk.type == TK_TRUE;
			}
			constant->values.push_back(v);
			return constant;
		}
		if (tk.type == TK_TYPE_VOID) {
			_set_error("Void value not allowed in Expression");
			return nullptr;
		}
		if (is_token_nonvoid_datatype(tk.type)) {
			const StringName type_name = get_datatype_name(get_token_datatype(tk.type));
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_OPEN) {
				_set_error("Expected '(' after type name");
				return nullptr;
			}
			return _parse_call(p_block, p_builtin_types, OP_CONSTRUCT, type_name);
		}
		if (tk.type == TK_IDENTIFIER) {
			_set_token_position(pos);
			return _parse_identifier_operand(p_block, p_builtin_types);
		}
		if (tk.type == TK_OP_ADD) {
			continue;
		}

		Expression e;
		e.is_op = true;
		switch (tk.type) {
			case TK_OP_NOT: e.op = OP_NOT; break;
			case TK_OP_SUB: e.op = OP_NEGATE; break;
			case TK_OP_BIT_INVERT: e.op = OP_BIT_INVERT; break;
			case TK_OP_INCREMENT: e.op = OP_INCREMENT; break;
			case TK_OP_DECREMENT: e.op = OP_DECREMENT; break;
			default:
				_set_error("Expected expression, found: " + get_token_text(tk));
				return nullptr;
		}
		if (!_enter_nesting()) {
			return nullptr;
		}
		r_expression.push_back(e);
	}
}

// --- Expression postfixes ---

ShaderLanguage::Node *ShaderLanguage::_parse_member(BlockNode *p_block, Node *p_operand) {
	StringName identifier;
	if (_get_completable_identifier(p_block, COMPLETION_INDEX, identifier)) {
		completion_base = p_operand->get_datatype();
	}
	if (identifier == StringName()) {
		_set_error("Expected identifier as member");
		return nullptr;
	}

	const DataType dt = p_operand->get_datatype();
	const String ident = identifier;
	const int size = vector_size(dt);
	static const char *const letters[] = { "", "", "rgxy", "rgbxyz", "rgbaxyzw" };
	bool ok = size > 0 && ident.length() >= 1 && ident.length() <= size;
	for (int i = 0; ok && i < ident.length(); i++) {
		bool found = false;
		for (const char *l = letters[size]; *l; l++) {
			found = found || ident[i] == CharType(*l);
		}
		ok = found;
	}
	if (!ok) {
		_set_error("Invalid member for " + get_datatype_name(dt) + " expression: ." + ident);
		return nullptr;
	}

	MemberNode *mn = alloc_node<MemberNode>();
	mn->owner_type = dt;
	mn->datatype = DataType(get_scalar_type(dt) + ident.length() - 1);
	mn->name = identifier;
	mn->owner = p_operand;
	return mn;
}

ShaderLanguage::Node *ShaderLanguage::_parse_index(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_operand) {
	Node *index = _parse_and_reduce_expression(p_block, p_builtin_types);
	if (!index) {
		return nullptr;
	}
	if (index->get_datatype() != TYPE_INT && index->get_datatype() != TYPE_UINT) {
		_set_error("Only integer datatypes are allowed for indexing");
		return nullptr;
	}

	const DataType dt = p_operand->get_datatype();
	int size = vector_size(dt);
	DataType member_type = get_scalar_type(dt);
	if (dt >= TYPE_MAT2 && dt <= TYPE_MAT4) {
		size = get_cardinality(dt);
		member_type = DataType(TYPE_VEC2 + size - 2);
	}
	if (size == 0) {
		_set_error("Object of type '" + get_datatype_name(dt) + "' can't be indexed");
		return nullptr;
	}
	if (index->type != Node::TYPE_CONSTANT || static_cast<ConstantNode *>(index)->values.empty()) {
		_set_error("Only integer constants are allowed as index at the moment");
		return nullptr;
	}
	// Read unsigned, so a negative index is out of range too.
	if (static_cast<ConstantNode *>(index)->values[0].uint >= uint32_t(size)) {
		_set_error("Index out of range (0-" + itos(size - 1) + ")");
		return nullptr;
	}

	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OP_INDEX;
	op->result_type = member_type;
	op->arguments.push_back(p_operand);
	op->arguments.push_back(index);

	if (_get_token().type != TK_BRACKET_CLOSE) {
		_set_error("Expected ']' after indexing expression");
		return nullptr;
	}
	return op;
}

ShaderLanguage::Node *ShaderLanguage::_parse_postfix(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_operand) {
	while (true) {
		const TokenizerPosition pos = _get_token_position();
		const Token tk = _get_token();

		if (tk.type == TK_PERIOD) {
			p_operand = _parse_member(p_block, p_operand);
		} else if (tk.type == TK_BRACKET_OPEN) {
			p_operand = _parse_index(p_block, p_builtin_types, p_operand);
		} else if (tk.type == TK_OP_INCREMENT || tk.type == TK_OP_DECREMENT) {
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = tk.type == TK_OP_INCREMENT ? OP_POST_INCREMENT : OP_POST_DECREMENT;
			op->arguments.push_back(p_operand);
			if (!_validate_operator(op, &op->result_type)) {
				_set_error("Invalid base type for increment/decrement operator");
				return nullptr;
			}
			if (!_validate_assign(p_operand, p_builtin_types)) {
				_set_error("Invalid use of increment/decrement operator in constant expression.");
				return nullptr;
			}
			p_operand = op;
		} else {
			_set_token_position(pos);
			return p_operand;
		}
		if (!p_operand) {
			return nullptr;
		}
	}
}

// --- Expression reduction ---

bool ShaderLanguage::_reduce_parser_bug() {
	ERR_PRINT("Parser bug in _parse_expression (servers/visual/shader_language_parser.cpp)");
	_set_error("Parser bug...");
	return false;
}

bool ShaderLanguage::_reduce_prefix(Vector<Expression> &p_expression, int p_index, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	int operand = p_index;
	while (operand < p_expression.size() && p_expression[operand].is_op) {
		operand++;
	}
	if (operand == p_expression.size()) {
		_set_error("Unexpected end of expression...");
		return false;
	}

	// Innermost first: - ~ a is -(~a).
	for (int i = operand - 1; i >= p_index; i--) {
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = p_expression[i].op;
		Node *arg = p_expression[i + 1].node;
		if ((op->op == OP_INCREMENT || op->op == OP_DECREMENT) && !_validate_assign(arg, p_builtin_types)) {
			_set_error("Can't use increment/decrement operator in constant expression.");
			return false;
		}
		op->arguments.push_back(arg);
		p_expression[i].is_op = false;
		p_expression[i].node = op;
		if (!_validate_operator(op, &op->result_type)) {
			_set_error("Invalid arguments to unary operator '" + get_operator_text(op->op) + "' :" + argument_types(op));
			return false;
		}
		p_expression.remove(i + 1);
	}
	return true;
}

bool ShaderLanguage::_reduce_select(Vector<Expression> &p_expression, int p_index) {
	const int size = p_expression.size();
	if (p_index < 1 || p_index + 2 >= size || !p_expression[p_index + 2].is_op || p_expression[p_index + 2].op != OP_SELECT_ELSE || p_expression[p_index].op != OP_SELECT_IF) {
		_set_error("Mising matching ':' for select operator");
		return false;
	}
	if (p_index + 3 >= size || p_expression[p_index - 1].is_op || p_expression[p_index + 1].is_op || p_expression[p_index + 3].is_op) {
		return _reduce_parser_bug();
	}

	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OP_SELECT_IF;
	op->arguments.push_back(p_expression[p_index - 1].node);
	op->arguments.push_back(p_expression[p_index + 1].node);
	op->arguments.push_back(p_expression[p_index + 3].node);
	p_expression[p_index - 1].node = op;
	if (!_validate_operator(op, &op->result_type)) {
		_set_error("Invalid argument to ternary ?: operator: " + argument_types(op));
		return false;
	}
	for (int i = 0; i < 4; i++) {
		p_expression.remove(p_index);
	}
	return true;
}

bool ShaderLanguage::_reduce_binary(Vector<Expression> &p_expression, int p_index, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	if (p_index < 1 || p_index + 1 >= p_expression.size() || p_expression[p_index - 1].is_op || p_expression[p_index + 1].is_op) {
		return _reduce_parser_bug();
	}

	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = p_expression[p_index].op;
	if (_is_operator_assign(op->op) && !_validate_assign(p_expression[p_index - 1].node, p_builtin_types)) {
		_set_error("Assignment to constant expression.");
		return false;
	}
	op->arguments.push_back(p_expression[p_index - 1].node);
	op->arguments.push_back(p_expression[p_index + 1].node);
	p_expression[p_index - 1].node = op;
	p_expression.remove(p_index);
	p_expression.remove(p_index);
	if (!_validate_operator(op, &op->result_type)) {
		_set_error("Invalid arguments to operator '" + get_operator_text(op->op) + "' :" + argument_types(op));
		return false;
	}
	return true;
}

ShaderLanguage::Node *ShaderLanguage::_reduce_expression_list(Vector<Expression> &p_expression, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	while (p_expression.size() > 1) {
		// Tightest first, left to right; assignments and the conditional
		// group from the right as in GLSL: a = b = c is a = (b = c), and
		// a ? b : c ? d : e is a ? b : (c ? d : e).
		int chosen = -1;
		int best = 0;
		int last_select_if = -1;
		for (int i = 0; i < p_expression.size(); i++) {
			if (!p_expression[i].is_op) {
				continue;
			}
			const int priority = operator_priority(p_expression[i].op);
			if (priority < 0) {
				_reduce_parser_bug();
				return nullptr;
			}
			if (chosen < 0 || priority < best || (priority == best && priority == PRIORITY_ASSIGN)) {
				chosen = i;
				best = priority;
			}
			if (p_expression[i].op == OP_SELECT_IF) {
				last_select_if = i;
			}
		}
		if (chosen < 0) {
			_reduce_parser_bug();
			return nullptr;
		}
		if (best == PRIORITY_SELECT && last_select_if >= 0) {
			chosen = last_select_if;
		}

		bool ok;
		if (best == PRIORITY_UNARY) {
			ok = _reduce_prefix(p_expression, chosen, p_builtin_types);
		} else if (best == PRIORITY_SELECT) {
			ok = _reduce_select(p_expression, chosen);
		} else {
			ok = _reduce_binary(p_expression, chosen, p_builtin_types);
		}
		if (!ok) {
			return nullptr;
		}
	}
	if (p_expression.empty() || p_expression[0].is_op) {
		_reduce_parser_bug();
		return nullptr;
	}
	return p_expression[0].node;
}

ShaderLanguage::Node *ShaderLanguage::_parse_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	Vector<Expression> expression;
	while (true) {
		Node *operand = _parse_operand(p_block, p_builtin_types, expression);
		if (operand) {
			operand = _parse_postfix(p_block, p_builtin_types, operand);
		}
		if (!operand) {
			return nullptr;
		}
		Expression e;
		e.node = operand;
		expression.push_back(e);

		const TokenizerPosition pos = _get_token_position();
		const Token tk = _get_token();
		const Operator op = binary_operator(tk.type);
		if (op != OP_MAX) {
			Expression o;
			o.is_op = true;
			o.op = op;
			expression.push_back(o);
			continue;
		}
		if (is_token_operator(tk.type)) {
			_set_error("Invalid token for operator: " + get_token_text(tk));
			return nullptr;
		}
		_set_token_position(pos);
		break;
	}
	return _reduce_expression_list(expression, p_builtin_types);
}

ShaderLanguage::Node *ShaderLanguage::_parse_and_reduce_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	NestingScope scope(nesting_depth);
	if (!_enter_nesting()) {
		return nullptr;
	}
	Node *expr = _parse_expression(p_block, p_builtin_types);
	if (!expr) {
		return nullptr;
	}
	return _reduce_expression(p_block, expr);
}

// --- Statements ---

// "(" condition ")" of if and while; the condition must be a bool.
ShaderLanguage::Node *ShaderLanguage::_parse_condition(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const char *p_open_error) {
	if (_get_token().type != TK_PARENTHESIS_OPEN) {
		_set_error(p_open_error);
		return nullptr;
	}
	Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
	if (!n) {
		return nullptr;
	}
	if (n->get_datatype() != TYPE_BOOL) {
		_set_error("Expected boolean expression in condition");
		return nullptr;
	}
	if (_get_token().type != TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after expression");
		return nullptr;
	}
	return n;
}

Error ShaderLanguage::_parse_declaration(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, DataPrecision p_precision, DataType p_type) {
	VariableDeclarationNode *vdnode = alloc_node<VariableDeclarationNode>();
	vdnode->precision = p_precision;
	vdnode->datatype = p_type;
	p_block->statements.push_back(vdnode);

	Token tk = _get_token();
	while (true) {
		if (tk.type != TK_IDENTIFIER) {
			_set_error("Expected identifier after type");
			return ERR_PARSE_ERROR;
		}
		const StringName name = tk.text;
		if (_find_identifier(p_block, p_builtin_types, name)) {
			_set_error("Redefinition of '" + String(name) + "'");
			return ERR_PARSE_ERROR;
		}

		BlockNode::Variable var;
		var.type = p_type;
		var.precision = p_precision;
		var.line = current_line;

		VariableDeclarationNode::Declaration decl;
		decl.name = name;
		tk = _get_token();
		if (tk.type == TK_OP_ASSIGN) {
			Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!n) {
				return ERR_PARSE_ERROR;
			}
			if (n->get_datatype() != p_type) {
				_set_error("Invalid assignment of '" + get_datatype_name(n->get_datatype()) + "' to '" + get_datatype_name(p_type) + "'");
				return ERR_PARSE_ERROR;
			}
			decl.initializer = n;
			tk = _get_token();
		}
		// Visible only from here: its own initialiser can't read it.
		p_block->variables[name] = var;
		vdnode->declarations.push_back(decl);

		if (tk.type == TK_SEMICOLON) {
			return OK;
		}
		if (tk.type != TK_COMMA) {
			_set_error("Expected ',' or ';' after variable");
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
	}
}

Error ShaderLanguage::_parse_if(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_can_break, bool p_can_continue) {
	ControlFlowNode *cf = alloc_node<ControlFlowNode>();
	cf->flow_kind = FLOW_IF;
	Node *n = _parse_condition(p_block, p_builtin_types, "Expected '(' after if");
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	BlockNode *block = alloc_node<BlockNode>();
	block->parent_block = p_block;
	cf->expressions.push_back(n);
	cf->blocks.push_back(block);
	p_block->statements.push_back(cf);

	Error err = _parse_block(block, p_builtin_types, true, p_can_break, p_can_continue);
	if (err) {
		return err;
	}

	const TokenizerPosition pos = _get_token_position();
	if (_get_token().type != TK_CF_ELSE) {
		_set_token_position(pos);
		return OK;
	}
	BlockNode *else_block = alloc_node<BlockNode>();
	else_block->parent_block = p_block;
	cf->blocks.push_back(else_block);
	return _parse_block(else_block, p_builtin_types, true, p_can_break, p_can_continue);
}

Error ShaderLanguage::_parse_while(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	ControlFlowNode *cf = alloc_node<ControlFlowNode>();
	cf->flow_kind = FLOW_WHILE;
	Node *n = _parse_condition(p_block, p_builtin_types, "Expected '(' after while");
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	BlockNode *body = alloc_node<BlockNode>();
	body->parent_block = p_block;
	cf->expressions.push_back(n);
	cf->blocks.push_back(body);
	p_block->statements.push_back(cf);
	return _parse_block(body, p_builtin_types, true, true, true);
}

Error ShaderLanguage::_parse_for(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	if (_get_token().type != TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after for");
		return ERR_PARSE_ERROR;
	}
	ControlFlowNode *cf = alloc_node<ControlFlowNode>();
	cf->flow_kind = FLOW_FOR;
	BlockNode *init = alloc_node<BlockNode>();
	init->parent_block = p_block;
	init->holds_single_statement = true;
	cf->blocks.push_back(init);

	Error err = _parse_block(init, p_builtin_types, true, false, false);
	if (err) {
		return err;
	}

	// Condition and step see the loop variables of the header.
	Node *n = _parse_and_reduce_expression(init, p_builtin_types);
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	if (n->get_datatype() != TYPE_BOOL) {
		_set_error("Middle expression is expected to be boolean.");
		return ERR_PARSE_ERROR;
	}
	if (_get_token().type != TK_SEMICOLON) {
		_set_error("Expected ';' after middle expression");
		return ERR_PARSE_ERROR;
	}
	cf->expressions.push_back(n);

	n = _parse_and_reduce_expression(init, p_builtin_types);
	if (!n) {
		return ERR_PARSE_ERROR;
	}
	cf->expressions.push_back(n);
	if (_get_token().type != TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after third expression");
		return ERR_PARSE_ERROR;
	}

	BlockNode *body = alloc_node<BlockNode>();
	body->parent_block = init;
	cf->blocks.push_back(body);
	p_block->statements.push_back(cf);
	return _parse_block(body, p_builtin_types, true, true, true);
}

Error ShaderLanguage::_parse_return(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	BlockNode *b = p_block;
	while (b && !b->owning_function) {
		b = b->parent_block;
	}
	if (!b) {
		_set_error("Bug");
		return ERR_BUG;
	}
	const DataType return_type = b->owning_function->return_type;

	ControlFlowNode *cf = alloc_node<ControlFlowNode>();
	cf->flow_kind = FLOW_RETURN;
	const TokenizerPosition pos = _get_token_position();
	if (_get_token().type == TK_SEMICOLON) {
		if (return_type != TYPE_VOID) {
			_set_error("Expected return with expression of type '" + get_datatype_name(return_type) + "'");
			return ERR_PARSE_ERROR;
		}
	} else {
		_set_token_position(pos);
		Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
		if (!n) {
			return ERR_PARSE_ERROR;
		}
		if (n->get_datatype() != return_type) {
			_set_error("Expected return expression of type '" + get_datatype_name(return_type) + "'");
			return ERR_PARSE_ERROR;
		}
		if (_get_token().type != TK_SEMICOLON) {
			_set_error("Expected ';' after return expression");
			return ERR_PARSE_ERROR;
		}
		cf->expressions.push_back(n);
	}
	p_block->statements.push_back(cf);
	return OK;
}

// break, continue and discard: a keyword and its semicolon.
Error ShaderLanguage::_parse_simple_flow(BlockNode *p_block, FlowKind p_kind, bool p_allowed) {
	const char *refused = "Breaking is not allowed here";
	const char *no_semicolon = "Expected ';' after break";
	if (p_kind == FLOW_CONTINUE) {
		refused = "Contiuning is not allowed here";
		no_semicolon = "Expected ';' after continue";
	} else if (p_kind == FLOW_DISCARD) {
		refused = "Use of 'discard' is not allowed here.";
		no_semicolon = "Expected ';' after discard";
	}
	if (!p_allowed) {
		_set_error(refused);
		return ERR_PARSE_ERROR;
	}
	ControlFlowNode *cf = alloc_node<ControlFlowNode>();
	cf->flow_kind = p_kind;
	if (_get_token().type != TK_SEMICOLON) {
		_set_error(no_semicolon);
		return ERR_PARSE_ERROR;
	}
	p_block->statements.push_back(cf);
	return OK;
}

Error ShaderLanguage::_parse_statement(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue, bool &r_block_ended) {
	const TokenizerPosition pos = _get_token_position();
	Token tk = _get_token();

	if (tk.type == TK_CURLY_BRACKET_CLOSE) {
		if (p_just_one) {
			_set_error("Unexpected '}'");
			return ERR_PARSE_ERROR;
		}
		r_block_ended = true;
		return OK;
	}
	if (is_token_precision(tk.type)) {
		const DataPrecision precision = get_token_precision(tk.type);
		tk = _get_token();
		if (!is_token_nonvoid_datatype(tk.type)) {
			_set_error("Expected datatype after precission");
			return ERR_PARSE_ERROR;
		}
		return _parse_declaration(p_block, p_builtin_types, precision, get_token_datatype(tk.type));
	}
	if (is_token_nonvoid_datatype(tk.type)) {
		return _parse_declaration(p_block, p_builtin_types, PRECISION_DEFAULT, get_token_datatype(tk.type));
	}

	switch (tk.type) {
		case TK_CURLY_BRACKET_OPEN: {
			BlockNode *block = alloc_node<BlockNode>();
			block->parent_block = p_block;
			p_block->statements.push_back(block);
			return _parse_block(block, p_builtin_types, false, p_can_break, p_can_continue);
		}
		case TK_CF_IF:
			return _parse_if(p_block, p_builtin_types, p_can_break, p_can_continue);
		case TK_CF_WHILE:
			return _parse_while(p_block, p_builtin_types);
		case TK_CF_FOR:
			return _parse_for(p_block, p_builtin_types);
		case TK_CF_RETURN:
			return _parse_return(p_block, p_builtin_types);
		case TK_CF_BREAK:
			return _parse_simple_flow(p_block, FLOW_BREAK, p_can_break);
		case TK_CF_CONTINUE:
			return _parse_simple_flow(p_block, FLOW_CONTINUE, p_can_continue);
		case TK_CF_DISCARD: {
			BlockNode *b = p_block;
			while (b && !b->owning_function) {
				b = b->parent_block;
			}
			if (!b) {
				_set_error("Bug");
				return ERR_BUG;
			}
			return _parse_simple_flow(p_block, FLOW_DISCARD, b->owning_function->allows_discard);
		}
		default:
			break;
	}

	_set_token_position(pos);
	Node *expr = _parse_and_reduce_expression(p_block, p_builtin_types);
	if (!expr) {
		return ERR_PARSE_ERROR;
	}
	p_block->statements.push_back(expr);
	if (_get_token().type != TK_SEMICOLON) {
		_set_error("Expected ';' after statement");
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ShaderLanguage::_parse_block(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue) {
	NestingScope scope(nesting_depth);
	if (!_enter_nesting()) {
		return ERR_PARSE_ERROR;
	}
	while (true) {
		bool ended = false;
		const Error err = _parse_statement(p_block, p_builtin_types, p_just_one, p_can_break, p_can_continue, ended);
		if (err != OK) {
			return err;
		}
		if (ended || p_just_one) {
			return OK;
		}
	}
}

// --- Shader ---

Error ShaderLanguage::_parse_shader_type(const Set<String> &p_shader_types) {
	Token tk = _get_token();
	if (tk.type != TK_SHADER_TYPE) {
		_set_error("Expected 'shader_type' at the beginning of shader.");
		return ERR_PARSE_ERROR;
	}
	tk = _get_token();
	if (tk.type != TK_IDENTIFIER) {
		_set_error("Expected identifier after 'shader_type', indicating type of shader.");
		return ERR_PARSE_ERROR;
	}
	if (!p_shader_types.has(String(tk.text))) {
		String valid;
		for (const Set<String>::Element *E = p_shader_types.front(); E; E = E->next()) {
			if (valid != String()) {
				valid += ", ";
			}
			valid += "'" + E->get() + "'";
		}
		_set_error("Invalid shader type, valid types are: " + valid);
		return ERR_PARSE_ERROR;
	}
	if (_get_token().type != TK_SEMICOLON) {
		_set_error("Expected ';' after 'shader_type <type>'.");
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ShaderLanguage::_parse_render_modes(const Set<String> &p_render_modes) {
	while (true) {
		StringName mode;
		_get_completable_identifier(nullptr, COMPLETION_RENDER_MODE, mode);
		if (mode == StringName()) {
			_set_error("Expected identifier for render mode");
			return ERR_PARSE_ERROR;
		}
		if (!p_render_modes.has(String(mode))) {
			_set_error("Invalid render mode: '" + String(mode) + "'");
			return ERR_PARSE_ERROR;
		}
		if (shader->render_modes.find(mode) != -1) {
			_set_error("Duplicate render mode: '" + String(mode) + "'");
			return ERR_PARSE_ERROR;
		}
		shader->render_modes.push_back(mode);

		const Token tk = _get_token();
		if (tk.type == TK_SEMICOLON) {
			return OK;
		}
		if (tk.type != TK_COMMA) {
			_set_error("Unexpected token: " + get_token_text(tk));
			return ERR_PARSE_ERROR;
		}
	}
}

Error ShaderLanguage::_parse_hint_range(ShaderNode::Uniform &r_uniform) {
	if (_get_token().type != TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after hint_range");
		return ERR_PARSE_ERROR;
	}
	const char *const bound_errors[2] = { "Expected integer constant", "Expected integer constant after ','" };
	for (int i = 0; i < 2; i++) {
		Token tk = _get_token();
		const bool negative = tk.type == TK_OP_SUB;
		if (negative) {
			tk = _get_token();
		}
		if (tk.type != TK_REAL_CONSTANT && tk.type != TK_INT_CONSTANT) {
			_set_error(bound_errors[i]);
			return ERR_PARSE_ERROR;
		}
		r_uniform.hint_range[i] = float(negative ? -tk.number_value : tk.number_value);
		if (i == 0 && _get_token().type != TK_COMMA) {
			_set_error("Expected ',' after integer constant");
			return ERR_PARSE_ERROR;
		}
	}

	Token tk = _get_token();
	if (tk.type == TK_COMMA) {
		tk = _get_token();
		if (tk.type != TK_REAL_CONSTANT && tk.type != TK_INT_CONSTANT) {
			_set_error("Expected integer constant after ','");
			return ERR_PARSE_ERROR;
		}
		r_uniform.hint_range[2] = float(tk.number_value);
		tk = _get_token();
	} else {
		r_uniform.hint_range[2] = r_uniform.type == TYPE_INT ? 1.0f : 0.001f;
	}
	if (tk.type != TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ','");
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// After the ":" of a uniform; leaves the token after the hint in r_tk.
Error ShaderLanguage::_parse_uniform_hint(ShaderNode::Uniform &r_uniform, Token &r_tk) {
	const Token tk = _get_token();
	const DataType type = r_uniform.type;
	ShaderNode::Uniform::Hint texture_hint = ShaderNode::Uniform::HINT_NONE;
	switch (tk.type) {
		case TK_HINT_COLOR:
			if (type != TYPE_VEC4) {
				_set_error("Color hint is for vec4 only");
				return ERR_PARSE_ERROR;
			}
			r_uniform.hint = ShaderNode::Uniform::HINT_COLOR;
			break;
		case TK_HINT_RANGE: {
			if (type != TYPE_FLOAT && type != TYPE_INT) {
				_set_error("Range hint is for float and int only");
				return ERR_PARSE_ERROR;
			}
			r_uniform.hint = ShaderNode::Uniform::HINT_RANGE;
			const Error err = _parse_hint_range(r_uniform);
			if (err) {
				return err;
			}
		} break;
		case TK_HINT_ALBEDO_TEXTURE: texture_hint = ShaderNode::Uniform::HINT_ALBEDO; break;
		case TK_HINT_BLACK_ALBEDO_TEXTURE: texture_hint = ShaderNode::Uniform::HINT_BLACK_ALBEDO; break;
		case TK_HINT_NORMAL_TEXTURE: texture_hint = ShaderNode::Uniform::HINT_NORMAL; break;
		case TK_HINT_BLACK_TEXTURE: texture_hint = ShaderNode::Uniform::HINT_BLACK; break;
		case TK_HINT_WHITE_TEXTURE: texture_hint = ShaderNode::Uniform::HINT_WHITE; break;
		case TK_HINT_ANISO_TEXTURE: texture_hint = ShaderNode::Uniform::HINT_ANISO; break;
		default:
			_set_error("Expected valid type hint after ':'.");
			return ERR_PARSE_ERROR;
	}
	if (texture_hint != ShaderNode::Uniform::HINT_NONE) {
		if (!is_sampler_type(type)) {
			_set_error("This hint is only for sampler types");
			return ERR_PARSE_ERROR;
		}
		r_uniform.hint = texture_hint;
	}
	r_tk = _get_token();
	return OK;
}

Error ShaderLanguage::_parse_uniform_or_varying(bool p_uniform, int &r_order, int &r_texture_order) {
	Token tk = _get_token();
	VaryingInterpolation interpolation = INTERPOLATION_SMOOTH;
	if (is_token_interpolation(tk.type)) {
		interpolation = get_token_interpolation(tk.type);
		tk = _get_token();
	}
	DataPrecision precision = PRECISION_DEFAULT;
	if (is_token_precision(tk.type)) {
		precision = get_token_precision(tk.type);
		tk = _get_token();
	}
	if (!is_token_datatype(tk.type)) {
		_set_error("Expected datatype. ");
		return ERR_PARSE_ERROR;
	}
	if (tk.type == TK_TYPE_VOID) {
		_set_error("void datatype not allowed here");
		return ERR_PARSE_ERROR;
	}
	const DataType type = get_token_datatype(tk.type);

	tk = _get_token();
	if (tk.type != TK_IDENTIFIER) {
		_set_error("Expected identifier!");
		return ERR_PARSE_ERROR;
	}
	const StringName name = tk.text;
	if (_find_identifier(nullptr, no_builtins(), name)) {
		_set_error("Redefinition of '" + String(name) + "'");
		return ERR_PARSE_ERROR;
	}

	if (!p_uniform) {
		ShaderNode::Varying varying;
		varying.type = type;
		varying.interpolation = interpolation;
		varying.precision = precision;
		shader->varyings[name] = varying;
		if (_get_token().type != TK_SEMICOLON) {
			_set_error("Expected ';'");
			return ERR_PARSE_ERROR;
		}
		return OK;
	}

	ShaderNode::Uniform uniform;
	uniform.type = type;
	uniform.precision = precision;
	if (is_sampler_type(type)) {
		uniform.order = -1;
		uniform.texture_order = r_texture_order++;
	} else {
		uniform.order = r_order++;
		uniform.texture_order = -1;
	}

	tk = _get_token();
	if (tk.type == TK_COLON) {
		const Error err = _parse_uniform_hint(uniform, tk);
		if (err) {
			return err;
		}
	}
	if (tk.type == TK_OP_ASSIGN) {
		Node *expr = _parse_and_reduce_expression(nullptr, no_builtins());
		if (!expr) {
			return ERR_PARSE_ERROR;
		}
		if (expr->type != Node::TYPE_CONSTANT) {
			_set_error("Expected constant expression after '='");
			return ERR_PARSE_ERROR;
		}
		ConstantNode *cn = static_cast<ConstantNode *>(expr);
		uniform.default_value.resize(cn->values.size());
		if (!convert_constant(cn, type, uniform.default_value.ptrw())) {
			_set_error("Can't convert constant to " + get_datatype_name(type));
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
	}
	shader->uniforms[name] = uniform;
	if (tk.type != TK_SEMICOLON) {
		_set_error("Expected ';'");
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ShaderLanguage::_parse_function_arguments_decl(FunctionNode *p_func, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	Token tk = _get_token();
	while (tk.type != TK_PARENTHESIS_CLOSE) {
		FunctionNode::Argument arg;
		if (tk.type == TK_IN || tk.type == TK_OUT || tk.type == TK_INOUT) {
			arg.qualifier = tk.type == TK_IN ? QUALIFIER_IN : (tk.type == TK_OUT ? QUALIFIER_OUT : QUALIFIER_INOUT);
			tk = _get_token();
		}
		if (is_token_precision(tk.type)) {
			arg.precision = get_token_precision(tk.type);
			tk = _get_token();
		}
		if (!is_token_datatype(tk.type)) {
			_set_error("Expected a valid datatype for argument");
			return ERR_PARSE_ERROR;
		}
		if (tk.type == TK_TYPE_VOID) {
			_set_error("void not allowed in argument");
			return ERR_PARSE_ERROR;
		}
		arg.type = get_token_datatype(tk.type);

		tk = _get_token();
		if (tk.type != TK_IDENTIFIER) {
			_set_error("Expected identifier for argument name");
			return ERR_PARSE_ERROR;
		}
		arg.name = tk.text;
		if (_find_identifier(p_func->body, p_builtin_types, arg.name)) {
			_set_error("Redefinition of '" + String(arg.name) + "'");
			return ERR_PARSE_ERROR;
		}
		p_func->arguments.push_back(arg);

		tk = _get_token();
		if (tk.type == TK_COMMA) {
			tk = _get_token();
		} else if (tk.type != TK_PARENTHESIS_CLOSE) {
			_set_error("Expected ',' or ')' after identifier");
			return ERR_PARSE_ERROR;
		}
	}
	return OK;
}

Error ShaderLanguage::_parse_function(const Map<StringName, FunctionInfo> &p_functions, Token p_tk) {
	DataPrecision precision = PRECISION_DEFAULT;
	if (is_token_precision(p_tk.type)) {
		precision = get_token_precision(p_tk.type);
		p_tk = _get_token();
	}
	if (!is_token_datatype(p_tk.type)) {
		_set_error("Expected function, uniform or varying ");
		return ERR_PARSE_ERROR;
	}
	const DataType type = get_token_datatype(p_tk.type);

	StringName name;
	_get_completable_identifier(nullptr, COMPLETION_MAIN_FUNCTION, name);
	if (name == StringName()) {
		_set_error("Expected function name after datatype");
		return ERR_PARSE_ERROR;
	}
	// Processor functions are not callable, so the lookup misses them;
	// a second body of one is refused here.
	bool defined = _find_identifier(nullptr, no_builtins(), name);
	for (int i = 0; !defined && i < shader->functions.size(); i++) {
		defined = shader->functions.get(i).name == name;
	}
	if (defined) {
		_set_error("Redefinition of '" + String(name) + "'");
		return ERR_PARSE_ERROR;
	}
	if (_get_token().type != TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after identifier");
		return ERR_PARSE_ERROR;
	}

	const Map<StringName, FunctionInfo>::Element *info = p_functions.find(name);
	Map<StringName, BuiltInInfo> builtin_types;
	if (info) {
		builtin_types = info->get().builtin_variables;
	}

	FunctionNode *func = alloc_node<FunctionNode>();
	func->name = name;
	func->return_type = type;
	func->return_precision = precision;
	func->allows_discard = info && info->get().allows_discard;
	func->body = alloc_node<BlockNode>();
	func->body->owning_function = func;

	ShaderNode::Function function;
	function.name = name;
	function.function = func;
	function.callable = !info;
	shader->functions.push_back(function);

	Error err = _parse_function_arguments_decl(func, builtin_types);
	if (err) {
		return err;
	}
	if (info && func->arguments.size() > 0) {
		_set_error("Function '" + String(name) + "' expects no arguments.");
		return ERR_PARSE_ERROR;
	}
	if (info && type != TYPE_VOID) {
		_set_error("Function '" + String(name) + "' must be of void return type.");
		return ERR_PARSE_ERROR;
	}
	if (_get_token().type != TK_CURLY_BRACKET_OPEN) {
		_set_error("Expected '{' to begin function");
		return ERR_PARSE_ERROR;
	}

	current_function = name;
	err = _parse_block(func->body, builtin_types, false, false, false);
	if (err) {
		return err;
	}
	current_function = StringName();
	return OK;
}

Error ShaderLanguage::_parse_shader(const Map<StringName, FunctionInfo> &p_functions, const Set<String> &p_render_modes, const Set<String> &p_shader_types) {
	Error err = _parse_shader_type(p_shader_types);
	if (err) {
		return err;
	}

	// Numbered per compile: declaration order among plain uniforms and
	// among samplers.
	int order = 0;
	int texture_order = 0;
	while (true) {
		const Token tk = _get_token();
		if (tk.type == TK_EOF) {
			return OK;
		}
		if (tk.type == TK_RENDER_MODE) {
			err = _parse_render_modes(p_render_modes);
		} else if (tk.type == TK_UNIFORM || tk.type == TK_VARYING) {
			err = _parse_uniform_or_varying(tk.type == TK_UNIFORM, order, texture_order);
		} else {
			err = _parse_function(p_functions, tk);
		}
		if (err) {
			return err;
		}
	}
}

Error ShaderLanguage::compile(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Set<String> &p_render_modes, const Set<String> &p_shader_types) {
	clear();
	code = p_code;
	shader = alloc_node<ShaderNode>();
	const Error err = _parse_shader(p_functions, p_render_modes, p_shader_types);
	// A recorded error never passes as success.
	return (err == OK && has_error) ? ERR_PARSE_ERROR : err;
}
