#include "modules/zvscript/zvscript_compiler.h"

#include "core/class_db.h"
#include "modules/zvscript/zvscript.h"

typedef ZVScriptParser P;
typedef ZVScriptFunction F;

namespace {

// The member named by a named subscript of self in an ordinary function;
// null otherwise.
const ZVScript::MemberInfo *_self_member(ZVScriptCompiler::CodeGen &codegen, const P::OperatorNode *p_named) {
	if (p_named->arguments[0]->type != P::Node::TYPE_SELF || !codegen.script || !codegen.function_node || codegen.function_node->is_static) {
		return nullptr;
	}
	const StringName &identifier = static_cast<const P::IdentifierNode *>(p_named->arguments[1])->name;
	const Map<StringName, ZVScript::MemberInfo>::Element *MI = codegen.script->member_indices.find(identifier);
	return MI ? &MI->get() : nullptr;
}

// The subscripts from the target inward, while they are subscripts.
bool _collect_chain(const P::OperatorNode *p_target, Vector<const P::OperatorNode *> &r_chain) {
	typedef P::OperatorNode O;
	const O *n = p_target;
	while (true) {
		r_chain.push_back(n);
		ERR_FAIL_COND_V(n->arguments.size() != 2, false);
		if (n->op == O::OP_INDEX_NAMED) {
			ERR_FAIL_COND_V(n->arguments[1]->type != P::Node::TYPE_IDENTIFIER, false);
		}
		const P::Node *sub = n->arguments[0];
		if (sub->type != P::Node::TYPE_OPERATOR) {
			return true;
		}
		const O *sub_op = static_cast<const O *>(sub);
		if (sub_op->op != O::OP_INDEX && sub_op->op != O::OP_INDEX_NAMED) {
			return true;
		}
		n = sub_op;
	}
}

} // namespace

// --- Name resolution ---

bool ZVScriptCompiler::_is_class_member_property(ZVScript *p_script, const StringName &p_name) {
	const ZVScriptNativeClass *nc = nullptr;
	for (ZVScript *s = p_script; s; s = s->base_ptr) {
		if (s->native.is_valid()) {
			nc = s->native.ptr();
		}
	}
	ERR_FAIL_COND_V(!nc, false);
	return ClassDB::has_property(nc->get_name(), p_name);
}

bool ZVScriptCompiler::_is_class_member_property(CodeGen &codegen, const StringName &p_name) {
	if (!codegen.function_node || codegen.function_node->is_static) {
		return false;
	}
	if (codegen.stack_identifiers.has(p_name)) {
		return false;
	}
	return _is_class_member_property(codegen.script, p_name);
}

int ZVScriptCompiler::_parse_identifier(CodeGen &codegen, const P::IdentifierNode *p_node, int p_stack_level, bool p_initializer) {
	const StringName &identifier = p_node->name;

	if (!p_initializer) {
		const Map<StringName, int>::Element *E = codegen.stack_identifiers.find(identifier);
		if (E) {
			return _addr(F::ADDR_TYPE_STACK_VARIABLE, E->get());
		}
	}

	if (_is_class_member_property(codegen, identifier)) {
		int dst = _addr(F::ADDR_TYPE_STACK, p_stack_level);
		codegen.opcodes.push_back(F::OPCODE_GET_MEMBER);
		codegen.opcodes.push_back(codegen.get_name_map_pos(identifier));
		codegen.opcodes.push_back(dst);
		codegen.alloc_stack(p_stack_level);
		return dst;
	}

	if (!codegen.function_node || !codegen.function_node->is_static) {
		const Map<StringName, ZVScript::MemberInfo>::Element *M = codegen.script->member_indices.find(identifier);
		if (M) {
			return _addr(F::ADDR_TYPE_MEMBER, M->get().index);
		}
	}

	// Class constants along each base chain, then the chain's engine class,
	// then the enclosing class outward.
	for (ZVScript *owner = codegen.script; owner; owner = owner->owner_script) {
		StringName nc;
		for (ZVScript *s = owner; s; s = s->base_ptr) {
			if (s->constants.has(identifier)) {
				return _addr(F::ADDR_TYPE_CLASS_CONSTANT, codegen.get_name_map_pos(identifier));
			}
			if (s->native.is_valid()) {
				nc = s->native->get_name();
			}
		}
		if (nc != StringName()) {
			bool success = false;
			int constant = ClassDB::get_integer_constant(nc, identifier, &success);
			if (success) {
				return _addr(F::ADDR_TYPE_LOCAL_CONSTANT, codegen.get_constant_pos(Variant(constant)));
			}
		}
	}

	const ZVScriptLanguage *language = ZVScriptLanguage::get_singleton();
	if (language) {
		const Map<StringName, int>::Element *G = language->get_global_map().find(identifier);
		if (G) {
			return _addr(F::ADDR_TYPE_GLOBAL, G->get());
		}
	}

	_set_error("Identifier not found: " + String(identifier), p_node);
	return -1;
}

// --- Operators ---

bool ZVScriptCompiler::_create_unary_operator(CodeGen &codegen, const P::OperatorNode *on, Variant::Operator op, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size() != 1, false);
	int src_address_a = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (src_address_a < 0) {
		return false;
	}
	codegen.opcodes.push_back(F::OPCODE_OPERATOR);
	codegen.opcodes.push_back(op);
	codegen.opcodes.push_back(src_address_a);
	codegen.opcodes.push_back(src_address_a);
	return true;
}

bool ZVScriptCompiler::_create_binary_operator(CodeGen &codegen, const P::OperatorNode *on, Variant::Operator op, int p_stack_level, bool p_initializer) {
	ERR_FAIL_COND_V(on->arguments.size() != 2, false);
	int src_address_a = _parse_expression(codegen, on->arguments[0], p_stack_level, false, p_initializer);
	if (src_address_a < 0) {
		return false;
	}
	// The raised level is not reserved: the right operand reserves what it
	// writes.
	int level_b = _raises_level(src_address_a) ? p_stack_level + 1 : p_stack_level;
	int src_address_b = _parse_expression(codegen, on->arguments[1], level_b, false, p_initializer);
	if (src_address_b < 0) {
		return false;
	}
	codegen.opcodes.push_back(F::OPCODE_OPERATOR);
	codegen.opcodes.push_back(op);
	codegen.opcodes.push_back(src_address_a);
	codegen.opcodes.push_back(src_address_b);
	return true;
}

bool ZVScriptCompiler::_parse_operands(CodeGen &codegen, const Vector<P::Node *> &p_args, int p_from, int p_stack_level, Vector<int> &r_addrs) {
	int slevel = p_stack_level;
	for (int i = p_from; i < p_args.size(); i++) {
		int ret = _parse_expression(codegen, p_args[i], slevel);
		if (ret < 0) {
			return false;
		}
		if (_raises_level(ret)) {
			slevel++;
			codegen.alloc_stack(slevel);
		}
		r_addrs.push_back(ret);
	}
	return true;
}

// --- Calls ---

int ZVScriptCompiler::_parse_call(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_root) {
	ERR_FAIL_COND_V(on->arguments.size() < 1, -1);
	Vector<int> arguments;
	const P::Node *callee = on->arguments[0];

	if (callee->type == P::Node::TYPE_TYPE || callee->type == P::Node::TYPE_BUILT_IN_FUNCTION) {
		if (!_parse_operands(codegen, on->arguments, 1, p_stack_level, arguments)) {
			return -1;
		}
		if (callee->type == P::Node::TYPE_TYPE) {
			codegen.opcodes.push_back(F::OPCODE_CONSTRUCT);
			codegen.opcodes.push_back(static_cast<const P::TypeNode *>(callee)->vtype);
		} else {
			codegen.opcodes.push_back(F::OPCODE_CALL_BUILT_IN);
			codegen.opcodes.push_back(static_cast<const P::BuiltInFunctionNode *>(callee)->function);
		}
		codegen.opcodes.push_back(arguments.size());
		for (int i = 0; i < arguments.size(); i++) {
			codegen.opcodes.push_back(arguments[i]);
		}
		codegen.alloc_call(arguments.size());
		return 0;
	}

	ERR_FAIL_COND_V(on->arguments.size() < 2, -1);
	int slevel = p_stack_level;
	for (int i = 0; i < on->arguments.size(); i++) {
		const P::Node *arg = on->arguments[i];
		if (i == 0 && arg->type == P::Node::TYPE_SELF && codegen.function_node && codegen.function_node->is_static) {
			// A static function has no self: call on the class itself.
			arguments.push_back(_addr(F::ADDR_TYPE_CLASS, 0));
			continue;
		}
		if (i == 1) {
			if (arg->type != P::Node::TYPE_IDENTIFIER) {
				_set_error("Attempt to call a non-identifier.", on);
				return -1;
			}
			arguments.push_back(codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(arg)->name));
			continue;
		}
		int ret = _parse_expression(codegen, arg, slevel);
		if (ret < 0) {
			return -1;
		}
		if (_raises_level(ret)) {
			slevel++;
			codegen.alloc_stack(slevel);
		}
		arguments.push_back(ret);
	}
	codegen.opcodes.push_back(p_root ? F::OPCODE_CALL : F::OPCODE_CALL_RETURN);
	codegen.opcodes.push_back(on->arguments.size() - 2);
	codegen.alloc_call(on->arguments.size() - 2);
	for (int i = 0; i < arguments.size(); i++) {
		codegen.opcodes.push_back(arguments[i]);
	}
	return 0;
}

// --- Subscripts ---

int ZVScriptCompiler::_parse_index(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
	const P::Node *base = on->arguments[0];
	const P::Node *key = on->arguments[1];
	bool named = on->op == P::OperatorNode::OP_INDEX_NAMED;
	if (named) {
		ERR_FAIL_COND_V(key->type != P::Node::TYPE_IDENTIFIER, -1);
	}

	const ZVScript::MemberInfo *member = named ? _self_member(codegen, on) : nullptr;
	if (member) {
		if (member->getter == codegen.function_node->name) {
			String n = static_cast<const P::IdentifierNode *>(key)->name;
			_set_error("Must use '" + n + "' instead of 'self." + n + "' in getter.", on);
			return -1;
		}
		if (member->getter == StringName()) {
			// Read in place; a getter would run for a read by name.
			return _addr(F::ADDR_TYPE_MEMBER, member->index);
		}
	}

	int from = _parse_expression(codegen, base, p_stack_level);
	if (from < 0) {
		return -1;
	}

	if (named || (key->type == P::Node::TYPE_CONSTANT && static_cast<const P::ConstantNode *>(key)->value.get_type() == Variant::STRING)) {
		// A String-literal subscript reads like a named access.
		StringName name = named ? static_cast<const P::IdentifierNode *>(key)->name : StringName(String(static_cast<const P::ConstantNode *>(key)->value));
		codegen.opcodes.push_back(F::OPCODE_GET_NAMED);
		codegen.opcodes.push_back(from);
		codegen.opcodes.push_back(codegen.get_name_map_pos(name));
		return 0;
	}

	int key_level = p_stack_level;
	if (_raises_level(from)) {
		key_level++;
		codegen.alloc_stack(key_level);
	}
	int index = _parse_expression(codegen, key, key_level);
	if (index < 0) {
		return -1;
	}
	codegen.opcodes.push_back(F::OPCODE_GET);
	codegen.opcodes.push_back(from);
	codegen.opcodes.push_back(index);
	return 0;
}

// --- Short-circuit and conditional ---

int ZVScriptCompiler::_parse_short_circuit(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
	bool is_and = on->op == P::OperatorNode::OP_AND;
	int jump_op = is_and ? F::OPCODE_JUMP_IF_NOT : F::OPCODE_JUMP_IF;
	int dst = _addr(F::ADDR_TYPE_STACK, p_stack_level);

	int jump_pos[2];
	for (int i = 0; i < 2; i++) {
		int res = _parse_expression(codegen, on->arguments[i], p_stack_level);
		if (res < 0) {
			return -1;
		}
		codegen.opcodes.push_back(jump_op);
		codegen.opcodes.push_back(res);
		jump_pos[i] = codegen.opcodes.size();
		codegen.opcodes.push_back(0);
	}

	codegen.alloc_stack(p_stack_level);
	codegen.opcodes.push_back(is_and ? F::OPCODE_ASSIGN_TRUE : F::OPCODE_ASSIGN_FALSE);
	codegen.opcodes.push_back(dst);
	codegen.opcodes.push_back(F::OPCODE_JUMP);
	codegen.opcodes.push_back(codegen.opcodes.size() + 3);
	codegen.opcodes[jump_pos[0]] = codegen.opcodes.size();
	codegen.opcodes[jump_pos[1]] = codegen.opcodes.size();
	codegen.opcodes.push_back(is_and ? F::OPCODE_ASSIGN_FALSE : F::OPCODE_ASSIGN_TRUE);
	codegen.opcodes.push_back(dst);
	return dst;
}

int ZVScriptCompiler::_parse_ternary(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size() != 3, -1);
	int dst = _addr(F::ADDR_TYPE_STACK, p_stack_level);

	int res = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (res < 0) {
		return -1;
	}
	codegen.opcodes.push_back(F::OPCODE_JUMP_IF_NOT);
	codegen.opcodes.push_back(res);
	int jump_false = codegen.opcodes.size();
	codegen.opcodes.push_back(0);

	res = _parse_expression(codegen, on->arguments[1], p_stack_level);
	if (res < 0) {
		return -1;
	}
	codegen.alloc_stack(p_stack_level);
	codegen.opcodes.push_back(F::OPCODE_ASSIGN);
	codegen.opcodes.push_back(dst);
	codegen.opcodes.push_back(res);
	codegen.opcodes.push_back(F::OPCODE_JUMP);
	int jump_end = codegen.opcodes.size();
	codegen.opcodes.push_back(0);

	codegen.opcodes[jump_false] = codegen.opcodes.size();
	res = _parse_expression(codegen, on->arguments[2], p_stack_level);
	if (res < 0) {
		return -1;
	}
	codegen.opcodes.push_back(F::OPCODE_ASSIGN);
	codegen.opcodes.push_back(dst);
	codegen.opcodes.push_back(res);
	codegen.opcodes[jump_end] = codegen.opcodes.size();
	return dst;
}

// --- Operator dispatch ---

namespace {

// The Variant operator of a unary or binary kind; OP_MAX for the others.
Variant::Operator _variant_operator(int p_op, bool &r_unary) {
	typedef P::OperatorNode O;
	r_unary = false;
	switch (p_op) {
		case O::OP_NEG: r_unary = true; return Variant::OP_NEGATE;
		case O::OP_NOT: r_unary = true; return Variant::OP_NOT;
		case O::OP_BIT_INVERT: r_unary = true; return Variant::OP_BIT_NEGATE;
		case O::OP_IN: return Variant::OP_IN;
		case O::OP_EQUAL: return Variant::OP_EQUAL;
		case O::OP_NOT_EQUAL: return Variant::OP_NOT_EQUAL;
		case O::OP_LESS: return Variant::OP_LESS;
		case O::OP_LESS_EQUAL: return Variant::OP_LESS_EQUAL;
		case O::OP_GREATER: return Variant::OP_GREATER;
		case O::OP_GREATER_EQUAL: return Variant::OP_GREATER_EQUAL;
		case O::OP_ADD:
		case O::OP_ASSIGN_ADD: return Variant::OP_ADD;
		case O::OP_SUB:
		case O::OP_ASSIGN_SUB: return Variant::OP_SUBTRACT;
		case O::OP_MUL:
		case O::OP_ASSIGN_MUL: return Variant::OP_MULTIPLY;
		case O::OP_DIV:
		case O::OP_ASSIGN_DIV: return Variant::OP_DIVIDE;
		case O::OP_MOD:
		case O::OP_ASSIGN_MOD: return Variant::OP_MODULE;
		case O::OP_SHIFT_LEFT:
		case O::OP_ASSIGN_SHIFT_LEFT: return Variant::OP_SHIFT_LEFT;
		case O::OP_SHIFT_RIGHT:
		case O::OP_ASSIGN_SHIFT_RIGHT: return Variant::OP_SHIFT_RIGHT;
		case O::OP_BIT_AND:
		case O::OP_ASSIGN_BIT_AND: return Variant::OP_BIT_AND;
		case O::OP_BIT_OR:
		case O::OP_ASSIGN_BIT_OR: return Variant::OP_BIT_OR;
		case O::OP_BIT_XOR:
		case O::OP_ASSIGN_BIT_XOR: return Variant::OP_BIT_XOR;
		default: return Variant::OP_MAX;
	}
}

} // namespace

int ZVScriptCompiler::_parse_operator(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_root, bool p_initializer) {
	typedef P::OperatorNode O;
	int ok = 0;
	switch (on->op) {
		case O::OP_CALL:
			ok = _parse_call(codegen, on, p_stack_level, p_root);
			break;
		case O::OP_PARENT_CALL: {
			ERR_FAIL_COND_V(on->arguments.size() < 1, -1);
			ERR_FAIL_COND_V(on->arguments[0]->type != P::Node::TYPE_IDENTIFIER, -1);
			Vector<int> arguments;
			if (!_parse_operands(codegen, on->arguments, 1, p_stack_level, arguments)) {
				return -1;
			}
			codegen.opcodes.push_back(F::OPCODE_CALL_SELF_BASE);
			codegen.opcodes.push_back(codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(on->arguments[0])->name));
			codegen.opcodes.push_back(arguments.size());
			codegen.alloc_call(arguments.size());
			for (int i = 0; i < arguments.size(); i++) {
				codegen.opcodes.push_back(arguments[i]);
			}
		} break;
		case O::OP_YIELD: {
			ERR_FAIL_COND_V(on->arguments.size() && on->arguments.size() != 2, -1);
			Vector<int> arguments;
			if (!_parse_operands(codegen, on->arguments, 0, p_stack_level, arguments)) {
				return -1;
			}
			if (arguments.empty()) {
				codegen.opcodes.push_back(F::OPCODE_YIELD);
			} else {
				codegen.opcodes.push_back(F::OPCODE_YIELD_SIGNAL);
				codegen.opcodes.push_back(arguments[0]);
				codegen.opcodes.push_back(arguments[1]);
			}
			codegen.opcodes.push_back(F::OPCODE_YIELD_RESUME);
		} break;
		case O::OP_IS: {
			ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
			int src_address_a = _parse_expression(codegen, on->arguments[0], p_stack_level);
			if (src_address_a < 0) {
				return -1;
			}
			// The class's level is not reserved: it reserves what it writes.
			int level_b = _raises_level(src_address_a) ? p_stack_level + 1 : p_stack_level;
			int src_address_b = _parse_expression(codegen, on->arguments[1], level_b);
			if (src_address_b < 0) {
				return -1;
			}
			codegen.opcodes.push_back(F::OPCODE_EXTENDS_TEST);
			codegen.opcodes.push_back(src_address_a);
			codegen.opcodes.push_back(src_address_b);
		} break;
		case O::OP_INDEX:
		case O::OP_INDEX_NAMED: {
			ok = _parse_index(codegen, on, p_stack_level);
			if (ok > 0) {
				return ok; // a member's own address, no code
			}
		} break;
		case O::OP_AND:
		case O::OP_OR:
			return _parse_short_circuit(codegen, on, p_stack_level);
		case O::OP_TERNARY_IF:
			return _parse_ternary(codegen, on, p_stack_level);
		case O::OP_INIT_ASSIGN:
		case O::OP_ASSIGN:
		case O::OP_ASSIGN_ADD:
		case O::OP_ASSIGN_SUB:
		case O::OP_ASSIGN_MUL:
		case O::OP_ASSIGN_DIV:
		case O::OP_ASSIGN_MOD:
		case O::OP_ASSIGN_SHIFT_LEFT:
		case O::OP_ASSIGN_SHIFT_RIGHT:
		case O::OP_ASSIGN_BIT_AND:
		case O::OP_ASSIGN_BIT_OR:
		case O::OP_ASSIGN_BIT_XOR:
			return _parse_assignment(codegen, on, p_stack_level);
		default: {
			bool unary = false;
			Variant::Operator vop = _variant_operator(on->op, unary);
			if (vop == Variant::OP_MAX) {
				// Kinds 7 and 10 to 13 are never produced; emitting only a
				// destination word would leave malformed code behind.
				ERR_PRINT("Bug in bytecode compiler, unexpected operator #" + itos(on->op) + " in parse tree while parsing expression.");
				return -1;
			}
			bool done = unary ? _create_unary_operator(codegen, on, vop, p_stack_level) : _create_binary_operator(codegen, on, vop, p_stack_level);
			if (!done) {
				return -1;
			}
		} break;
	}
	if (ok < 0) {
		return -1;
	}
	int dst = _addr(F::ADDR_TYPE_STACK, p_stack_level);
	codegen.opcodes.push_back(dst);
	codegen.alloc_stack(p_stack_level);
	return dst;
}

// --- Expressions ---

int ZVScriptCompiler::_parse_expression(CodeGen &codegen, const P::Node *p_expression, int p_stack_level, bool p_root, bool p_initializer) {
	switch (p_expression->type) {
		case P::Node::TYPE_IDENTIFIER:
			return _parse_identifier(codegen, static_cast<const P::IdentifierNode *>(p_expression), p_stack_level, p_initializer);
		case P::Node::TYPE_CONSTANT: {
			int idx = codegen.get_constant_pos(static_cast<const P::ConstantNode *>(p_expression)->value);
			return _addr(F::ADDR_TYPE_LOCAL_CONSTANT, idx);
		}
		case P::Node::TYPE_ARRAY: {
			const P::ArrayNode *an = static_cast<const P::ArrayNode *>(p_expression);
			Vector<int> values;
			if (!_parse_operands(codegen, an->elements, 0, p_stack_level, values)) {
				return -1;
			}
			codegen.opcodes.push_back(F::OPCODE_CONSTRUCT_ARRAY);
			codegen.opcodes.push_back(values.size());
			for (int i = 0; i < values.size(); i++) {
				codegen.opcodes.push_back(values[i]);
			}
			break;
		}
		case P::Node::TYPE_DICTIONARY: {
			const P::DictionaryNode *dn = static_cast<const P::DictionaryNode *>(p_expression);
			Vector<P::Node *> operands;
			for (int i = 0; i < dn->elements.size(); i++) {
				operands.push_back(dn->elements[i].key);
				operands.push_back(dn->elements[i].value);
			}
			Vector<int> values;
			if (!_parse_operands(codegen, operands, 0, p_stack_level, values)) {
				return -1;
			}
			codegen.opcodes.push_back(F::OPCODE_CONSTRUCT_DICTIONARY);
			codegen.opcodes.push_back(dn->elements.size());
			for (int i = 0; i < values.size(); i++) {
				codegen.opcodes.push_back(values[i]);
			}
			break;
		}
		case P::Node::TYPE_SELF:
			if (codegen.function_node && codegen.function_node->is_static) {
				_set_error("'self' not present in static function!", p_expression);
				return -1;
			}
			return _addr(F::ADDR_TYPE_SELF, 0);
		case P::Node::TYPE_OPERATOR:
			return _parse_operator(codegen, static_cast<const P::OperatorNode *>(p_expression), p_stack_level, p_root, p_initializer);
		default:
			ERR_PRINT("Bug in bytecode compiler, unexpected node in parse tree while parsing expression.");
			return -1;
	}
	int dst = _addr(F::ADDR_TYPE_STACK, p_stack_level);
	codegen.opcodes.push_back(dst);
	codegen.alloc_stack(p_stack_level);
	return dst;
}

// --- Assignments ---

int ZVScriptCompiler::_parse_assign_right_expression(CodeGen &codegen, const P::OperatorNode *p_expression, int p_stack_level) {
	typedef P::OperatorNode O;
	if (p_expression->op == O::OP_INIT_ASSIGN || p_expression->op == O::OP_ASSIGN) {
		return _parse_expression(codegen, p_expression->arguments[1], p_stack_level, false, p_expression->op == O::OP_INIT_ASSIGN);
	}
	bool unary = false;
	Variant::Operator vop = _variant_operator(p_expression->op, unary);
	ERR_FAIL_COND_V(vop == Variant::OP_MAX || unary || p_expression->op < O::OP_ASSIGN_ADD, -1);
	// The target is compiled a second time here, as a value.
	if (!_create_binary_operator(codegen, p_expression, vop, p_stack_level, false)) {
		return -1;
	}
	int dst = _addr(F::ADDR_TYPE_STACK, p_stack_level);
	codegen.opcodes.push_back(dst);
	codegen.alloc_stack(p_stack_level);
	return dst;
}

int ZVScriptCompiler::_parse_assignment(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	ERR_FAIL_COND_V(on->arguments.size() != 2, -1);
	const P::Node *target = on->arguments[0];

	if (target->type == P::Node::TYPE_OPERATOR) {
		int op = static_cast<const P::OperatorNode *>(target)->op;
		if (op == P::OperatorNode::OP_INDEX || op == P::OperatorNode::OP_INDEX_NAMED) {
			return _parse_chain_assignment(codegen, on, p_stack_level);
		}
	}

	if (target->type == P::Node::TYPE_IDENTIFIER && _is_class_member_property(codegen, static_cast<const P::IdentifierNode *>(target)->name)) {
		int src = _parse_assign_right_expression(codegen, on, p_stack_level);
		if (src < 0) {
			return -1;
		}
		codegen.opcodes.push_back(F::OPCODE_SET_MEMBER);
		codegen.opcodes.push_back(codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(target)->name));
		codegen.opcodes.push_back(src);
		return _addr(F::ADDR_TYPE_NIL, 0);
	}

	int dst = _parse_expression(codegen, target, p_stack_level, false, on->op == P::OperatorNode::OP_INIT_ASSIGN);
	if (dst < 0) {
		return -1;
	}
	int slevel = p_stack_level;
	if (_raises_level(dst)) {
		slevel++;
		codegen.alloc_stack(slevel);
	}
	int src = _parse_assign_right_expression(codegen, on, slevel);
	if (src < 0) {
		return -1;
	}
	codegen.opcodes.push_back(F::OPCODE_ASSIGN);
	codegen.opcodes.push_back(dst);
	codegen.opcodes.push_back(src);
	return dst;
}

bool ZVScriptCompiler::_parse_chain_steps(CodeGen &codegen, const Vector<const P::OperatorNode *> &p_chain, int &r_prev, int &r_level, Vector<int> &r_setchain) {
	// From the innermost subscript outward, leaving out the target itself.
	for (int i = p_chain.size() - 1; i >= 1; i--) {
		const P::OperatorNode *step = p_chain[i];
		bool named = step->op == P::OperatorNode::OP_INDEX_NAMED;
		int key;
		int key_level = r_level;
		if (named) {
			key = codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(step->arguments[1])->name);
		} else {
			if (_raises_level(r_prev)) {
				key_level++;
				codegen.alloc_stack(key_level);
			}
			key = _parse_expression(codegen, step->arguments[1], key_level);
			if (key < 0) {
				return false;
			}
		}
		r_level = key_level + 1;
		codegen.alloc_stack(r_level);
		int temp = _addr(F::ADDR_TYPE_STACK, r_level);

		codegen.opcodes.push_back(named ? F::OPCODE_GET_NAMED : F::OPCODE_GET);
		codegen.opcodes.push_back(r_prev);
		codegen.opcodes.push_back(key);
		codegen.opcodes.push_back(temp);

		r_setchain.push_back(temp);
		r_setchain.push_back(key);
		r_setchain.push_back(r_prev);
		r_setchain.push_back(named ? F::OPCODE_SET_NAMED : F::OPCODE_SET);
		r_prev = temp;
	}
	return true;
}

// Value-type containers along the chain are read into temporaries, the
// innermost is written, and each temporary is then stored back into its
// container, ending with the engine property the chain started at.
int ZVScriptCompiler::_parse_chain_assignment(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	const P::OperatorNode *target = static_cast<const P::OperatorNode *>(on->arguments[0]);
	Vector<const P::OperatorNode *> chain;
	if (!_collect_chain(target, chain)) {
		return -1;
	}
	bool target_named = target->op == P::OperatorNode::OP_INDEX_NAMED;

	// No shortcut to the member's address here: through self the store is
	// by name, so a setter runs; inside that setter it would recurse.
	const ZVScript::MemberInfo *member = target_named ? _self_member(codegen, target) : nullptr;
	if (member && member->setter == codegen.function_node->name) {
		String n = static_cast<const P::IdentifierNode *>(target->arguments[1])->name;
		_set_error("Must use '" + n + "' instead of 'self." + n + "' in setter.", target);
		return -1;
	}

	const P::Node *base = chain[chain.size() - 1]->arguments[0];
	bool has_prop = base->type == P::Node::TYPE_IDENTIFIER && _is_class_member_property(codegen, static_cast<const P::IdentifierNode *>(base)->name);

	int base_addr = _parse_expression(codegen, base, p_stack_level);
	if (base_addr < 0) {
		return -1;
	}
	int prev = base_addr;
	int level = p_stack_level;
	if (_raises_level(base_addr)) {
		level++;
		codegen.alloc_stack(level);
	}

	Vector<int> setchain;
	if (has_prop) {
		setchain.push_back(base_addr);
		setchain.push_back(codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(base)->name));
		setchain.push_back(F::OPCODE_SET_MEMBER);
	}
	if (!_parse_chain_steps(codegen, chain, prev, level, setchain)) {
		return -1;
	}
	// Each group now reads as a store: opcode, container, key, value.
	setchain.invert();

	int key;
	if (target_named) {
		key = codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(target->arguments[1])->name);
	} else {
		key = _parse_expression(codegen, target->arguments[1], level + 1);
		if (key < 0) {
			return -1;
		}
	}
	if (_raises_level(key)) {
		level++;
		codegen.alloc_stack(level);
	}

	int value = _parse_assign_right_expression(codegen, on, level + 1);
	if (value < 0) {
		return -1;
	}

	codegen.opcodes.push_back(target_named ? F::OPCODE_SET_NAMED : F::OPCODE_SET);
	codegen.opcodes.push_back(prev);
	codegen.opcodes.push_back(key);
	codegen.opcodes.push_back(value);
	for (int i = 0; i < setchain.size(); i++) {
		codegen.opcodes.push_back(setchain[i]);
	}
	return base_addr;
}
