// The static type rules of the shader language: the built-in function
// table, call matching, operator typing, assignability, constant
// conversion and folding, and identifier lookup.

#include "servers/visual/shader_language.h"

const ShaderLanguage::BuiltinFunctionEntry ShaderLanguage::builtin_func_defs[BUILTIN_FUNC_COUNT + 1] = {
#include "servers/visual/shader_builtin_funcs.gen.h"
};

namespace {

using SL = ShaderLanguage;

bool is_integer_type(SL::DataType p_type) {
	return (p_type >= SL::TYPE_INT && p_type <= SL::TYPE_UVEC4);
}

bool is_ivec(SL::DataType p_type) {
	return p_type >= SL::TYPE_IVEC2 && p_type <= SL::TYPE_IVEC4;
}

bool is_uvec(SL::DataType p_type) {
	return p_type >= SL::TYPE_UVEC2 && p_type <= SL::TYPE_UVEC4;
}

bool is_vec(SL::DataType p_type) {
	return p_type >= SL::TYPE_VEC2 && p_type <= SL::TYPE_VEC4;
}

bool is_mat(SL::DataType p_type) {
	return p_type >= SL::TYPE_MAT2 && p_type <= SL::TYPE_MAT4;
}

// vecN and matN of one size.
bool vec_matches_mat(SL::DataType p_vec, SL::DataType p_mat) {
	return is_vec(p_vec) && is_mat(p_mat) && p_mat - SL::TYPE_MAT2 == p_vec - SL::TYPE_VEC2;
}

// An integer scalar with its vector, or the vector with its own type: the
// shapes the modulo, shift and bitwise operators share.
bool integer_pair(SL::DataType a, SL::DataType b) {
	if (a == SL::TYPE_INT || a == SL::TYPE_UINT) {
		return b == a;
	}
	if (is_ivec(a)) {
		return b == SL::TYPE_INT || b == a;
	}
	if (is_uvec(a)) {
		return b == SL::TYPE_UINT || b == a;
	}
	return false;
}

bool arithmetic(SL::Operator p_op, SL::DataType a, SL::DataType b, SL::DataType *r_ret) {
	const SL::DataType x = a < b ? a : b;
	const SL::DataType y = a < b ? b : a;
	if (x == y && x >= SL::TYPE_BVEC2 && x <= SL::TYPE_MAT4) {
		*r_ret = x;
		return true;
	}
	if ((x == SL::TYPE_INT && is_ivec(y)) || (x == SL::TYPE_UINT && is_uvec(y)) || (x == SL::TYPE_FLOAT && is_vec(y))) {
		*r_ret = y;
		return true;
	}
	if (p_op != SL::OP_MUL) {
		return false;
	}
	if (x == SL::TYPE_FLOAT && is_mat(y)) {
		*r_ret = y;
		return true;
	}
	if (vec_matches_mat(x, y)) {
		*r_ret = x;
		return true;
	}
	return false;
}

bool compound_arithmetic(SL::Operator p_op, SL::DataType a, SL::DataType b) {
	if (a == b && a >= SL::TYPE_BVEC2 && a <= SL::TYPE_VEC4) {
		return true;
	}
	if ((is_ivec(a) && b == SL::TYPE_INT) || (is_uvec(a) && b == SL::TYPE_UINT) || (is_vec(a) && b == SL::TYPE_FLOAT)) {
		return true;
	}
	if (p_op != SL::OP_ASSIGN_MUL) {
		return false;
	}
	return (a == b && is_mat(a)) || vec_matches_mat(a, b);
}

} // namespace

// --- Operators ---

bool ShaderLanguage::_validate_operator(OperatorNode *p_op, DataType *r_ret_type) {
	const int argc = p_op->arguments.size();
	const DataType a = argc > 0 ? p_op->arguments[0]->get_datatype() : TYPE_VOID;
	const DataType b = argc > 1 ? p_op->arguments[1]->get_datatype() : TYPE_VOID;
	DataType ret = a;
	bool valid = false;

	switch (p_op->op) {
		case OP_EQUAL:
		case OP_NOT_EQUAL:
			valid = a == b;
			ret = TYPE_BOOL;
			break;
		case OP_LESS:
		case OP_LESS_EQUAL:
		case OP_GREATER:
		case OP_GREATER_EQUAL:
			valid = a == b && (a == TYPE_INT || a == TYPE_UINT || a == TYPE_FLOAT);
			ret = TYPE_BOOL;
			break;
		case OP_AND:
		case OP_OR:
			valid = a == TYPE_BOOL && b == TYPE_BOOL;
			ret = TYPE_BOOL;
			break;
		case OP_NOT:
			valid = a == TYPE_BOOL;
			ret = TYPE_BOOL;
			break;
		case OP_NEGATE:
		case OP_INCREMENT:
		case OP_DECREMENT:
		case OP_POST_INCREMENT:
		case OP_POST_DECREMENT:
			valid = a >= TYPE_BVEC2 && a <= TYPE_VEC4;
			break;
		case OP_ADD:
		case OP_SUB:
		case OP_MUL:
		case OP_DIV:
			valid = arithmetic(p_op->op, a, b, &ret);
			break;
		case OP_MOD:
		case OP_SHIFT_LEFT:
		case OP_SHIFT_RIGHT:
		case OP_ASSIGN_MOD:
		case OP_ASSIGN_SHIFT_LEFT:
		case OP_ASSIGN_SHIFT_RIGHT:
		case OP_ASSIGN_BIT_AND:
		case OP_ASSIGN_BIT_OR:
		case OP_ASSIGN_BIT_XOR:
			valid = integer_pair(a, b);
			break;
		case OP_ASSIGN:
			valid = a == b;
			break;
		case OP_ASSIGN_ADD:
		case OP_ASSIGN_SUB:
		case OP_ASSIGN_MUL:
		case OP_ASSIGN_DIV:
			valid = compound_arithmetic(p_op->op, a, b);
			break;
		case OP_BIT_AND:
		case OP_BIT_OR:
		case OP_BIT_XOR:
			if (integer_pair(a, b)) {
				valid = true;
			} else if ((a == TYPE_INT && is_ivec(b)) || (a == TYPE_UINT && is_uvec(b))) {
				valid = true;
				ret = b;
			}
			break;
		case OP_BIT_INVERT:
			valid = is_integer_type(a);
			break;
		case OP_SELECT_IF: {
			const DataType c = argc > 2 ? p_op->arguments[2]->get_datatype() : TYPE_VOID;
			valid = argc == 3 && a == TYPE_BOOL && b == c;
			ret = b;
		} break;
		default:
			ERR_FAIL_V(false);
	}

	if (valid && r_ret_type) {
		*r_ret_type = ret;
	}
	return valid;
}

bool ShaderLanguage::_validate_assign(Node *p_node, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	// A swizzle or subscript writes into its base, so the base decides.
	if (p_node->type == Node::TYPE_MEMBER) {
		return _validate_assign(static_cast<MemberNode *>(p_node)->owner, p_builtin_types);
	}
	if (p_node->type == Node::TYPE_OPERATOR) {
		OperatorNode *op = static_cast<OperatorNode *>(p_node);
		if (op->op == OP_INDEX) {
			return _validate_assign(op->arguments[0], p_builtin_types);
		}
		// The result of any other operator is a value: GLSL refuses to
		// assign to it, so the shader must fail here rather than on the GPU.
		return false;
	}
	if (p_node->type == Node::TYPE_CONSTANT) {
		return false;
	}
	if (p_node->type != Node::TYPE_VARIABLE) {
		return true;
	}

	const StringName &name = static_cast<VariableNode *>(p_node)->name;
	const Map<StringName, BuiltInInfo>::Element *builtin = p_builtin_types.find(name);
	if (builtin) {
		return !builtin->get().read_only;
	}
	if (!shader) {
		return true;
	}
	// No local or argument can share a uniform's or varying's name, so the
	// name alone tells what it is. Uniforms are inputs everywhere, varyings
	// in the functions that receive them.
	if (shader->uniforms.has(name)) {
		return false;
	}
	if (shader->varyings.has(name)) {
		return current_function != StringName("fragment") && current_function != StringName("light");
	}
	return true;
}

// --- Calls ---

// Whether the call's arguments fit the slots as the table row or a shader
// function's signature gives them.
bool ShaderLanguage::_match_arguments(const DataType *p_slots, int p_slot_count, OperatorNode *p_func, int p_argcount) const {
	for (int i = 0; i < p_argcount; i++) {
		if (i >= p_slot_count) {
			return false;
		}
		Node *arg = p_func->arguments[i + 1];
		const DataType t = arg->get_datatype();
		if (p_slots[i] == TYPE_VOID) {
			return false; // also keeps a void call out of a void slot
		}
		if (t == p_slots[i]) {
			continue;
		}
		if (is_scalar_type(t) && arg->type == Node::TYPE_CONSTANT && convert_constant(static_cast<ConstantNode *>(arg), p_slots[i])) {
			continue;
		}
		return false;
	}
	return p_argcount >= p_slot_count || p_slots[p_argcount] == TYPE_VOID;
}

bool ShaderLanguage::_validate_function_call(BlockNode *p_block, OperatorNode *p_func, DataType *r_ret_type) {
	ERR_FAIL_COND_V(p_func->op != OP_CALL && p_func->op != OP_CONSTRUCT, false);
	ERR_FAIL_COND_V(p_func->arguments.empty() || p_func->arguments[0]->type != Node::TYPE_VARIABLE, false);

	const StringName name = static_cast<VariableNode *>(p_func->arguments[0])->name;
	const int argcount = p_func->arguments.size() - 1;

	if (argcount <= 4) {
		bool failed_builtin = false;
		for (int i = 0; builtin_func_defs[i].name; i++) {
			if (name != builtin_func_defs[i].name) {
				continue;
			}
			failed_builtin = true;
			if (_match_arguments(builtin_func_defs[i].args, 5, p_func, argcount)) {
				if (r_ret_type) {
					*r_ret_type = builtin_func_defs[i].rettype;
				}
				return true;
			}
		}
		if (failed_builtin) {
			String arglist;
			for (int i = 0; i < argcount; i++) {
				Node *arg = p_func->arguments[i + 1];
				if (i > 0) {
					arglist += ",";
				}
				if (arg->type == Node::TYPE_CONSTANT && arg->get_datatype() == TYPE_INT) {
					const ConstantNode *cn = static_cast<ConstantNode *>(arg);
					if (!cn->values.empty() && cn->values[0].sint < 0) {
						arglist += "-";
					}
				}
				arglist += get_datatype_name(arg->get_datatype());
			}
			_set_error("Invalid arguments for built-in function: " + String(name) + "(" + arglist + ")");
			return false;
		}
	}

	// The function whose body holds the call: recursion is refused.
	StringName enclosing;
	for (const BlockNode *b = p_block; b; b = b->parent_block) {
		if (b->owning_function) {
			enclosing = b->owning_function->name;
		}
	}
	if (name == enclosing) {
		_set_error("Recursion is not allowed");
		return false;
	}

	for (int i = 0; i < shader->functions.size(); i++) {
		if (name != shader->functions[i].name) {
			continue;
		}
		if (!shader->functions[i].callable) {
			_set_error("Function '" + String(name) + " can't be called from source code.");
			return false;
		}
		FunctionNode *pfunc = shader->functions[i].function;
		if (pfunc->arguments.size() != argcount) {
			continue;
		}
		Vector<DataType> slots;
		for (int j = 0; j < argcount; j++) {
			slots.push_back(pfunc->arguments[j].type);
		}
		if (_match_arguments(slots.ptr(), argcount, p_func, argcount)) {
			if (r_ret_type) {
				*r_ret_type = pfunc->return_type;
			}
			return true;
		}
	}
	return false;
}

// --- Constants ---

bool ShaderLanguage::convert_constant(ConstantNode *p_constant, DataType p_to_type, ConstantNode::Value *r_values) {
	const DataType from = p_constant->datatype;
	if (from == p_to_type) {
		if (r_values) {
			for (int i = 0; i < p_constant->values.size(); i++) {
				r_values[i] = p_constant->values[i];
			}
		}
		return true;
	}
	if (p_constant->values.empty()) {
		return false;
	}
	const ConstantNode::Value first = p_constant->values[0];
	if (p_to_type == TYPE_FLOAT && (from == TYPE_INT || from == TYPE_UINT)) {
		if (r_values) {
			r_values[0].real = from == TYPE_INT ? float(first.sint) : float(first.uint);
		}
		return true;
	}
	if (from == TYPE_INT && p_to_type == TYPE_UINT) {
		if (first.sint < 0) {
			return false;
		}
		if (r_values) {
			r_values[0] = first;
		}
		return true;
	}
	if (from == TYPE_UINT && p_to_type == TYPE_INT) {
		if (first.uint > 2147483647u) {
			return false;
		}
		if (r_values) {
			r_values[0] = first;
		}
		return true;
	}
	return false;
}

ShaderLanguage::Node *ShaderLanguage::_reduce_construct(OperatorNode *p_op) {
	ERR_FAIL_COND_V(p_op->arguments[0]->type != Node::TYPE_VARIABLE, p_op);

	const DataType type = p_op->get_datatype();
	const DataType base = get_scalar_type(type);
	Vector<ConstantNode::Value> values;

	for (int i = 1; i < p_op->arguments.size(); i++) {
		p_op->arguments[i] = _reduce_expression(nullptr, p_op->arguments[i]);
		if (p_op->arguments[i]->type != Node::TYPE_CONSTANT) {
			return p_op;
		}
		ConstantNode *cn = static_cast<ConstantNode *>(p_op->arguments[i]);
		const DataType own = cn->datatype;
		if (get_scalar_type(own) == base) {
			const int card = get_cardinality(own);
			if (cn->values.size() == card) {
				for (int j = 0; j < card; j++) {
					values.push_back(cn->values[j]);
				}
			} else if (cn->values.size() == 1) {
				for (int j = 0; j < card; j++) {
					values.push_back(cn->values[0]);
				}
			} else {
				return p_op;
			}
		} else if (is_scalar_type(own)) {
			ConstantNode::Value v;
			if (!convert_constant(cn, base, &v)) {
				return p_op;
			}
			values.push_back(v);
		} else {
			return p_op;
		}
	}

	ConstantNode *cn = alloc_node<ConstantNode>();
	cn->datatype = type;
	cn->values = values;
	return cn;
}

ShaderLanguage::Node *ShaderLanguage::_reduce_expression(BlockNode *p_block, Node *p_node) {
	if (p_node->type != Node::TYPE_OPERATOR) {
		return p_node;
	}
	OperatorNode *op = static_cast<OperatorNode *>(p_node);
	if (op->op == OP_CONSTRUCT) {
		return _reduce_construct(op);
	}
	if (op->op != OP_NEGATE) {
		return p_node;
	}

	op->arguments[0] = _reduce_expression(p_block, op->arguments[0]);
	if (op->arguments[0]->type != Node::TYPE_CONSTANT) {
		return p_node;
	}
	ConstantNode *cn = static_cast<ConstantNode *>(op->arguments[0]);
	const DataType base = get_scalar_type(cn->datatype);
	for (int i = 0; i < cn->values.size(); i++) {
		ConstantNode::Value &v = cn->values[i];
		switch (base) {
			case TYPE_BOOL:
				v.boolean = !v.boolean;
				break;
			case TYPE_INT:
				// Wraps at the most negative value without signed overflow.
				v.sint = int32_t(0u - uint32_t(v.sint));
				break;
			case TYPE_UINT:
				v.uint = 0u - v.uint;
				break;
			case TYPE_FLOAT:
				v.real = -v.real;
				break;
			default:
				break;
		}
	}
	return cn;
}

// --- Identifiers ---

bool ShaderLanguage::_find_identifier(const BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_identifier, DataType *r_data_type, IdentifierType *r_type) {
	const Map<StringName, BuiltInInfo>::Element *builtin = p_builtin_types.find(p_identifier);
	if (builtin) {
		if (r_data_type) {
			*r_data_type = builtin->get().type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_BUILTIN_VAR;
		}
		return true;
	}

	FunctionNode *function = nullptr;
	while (p_block) {
		const Map<StringName, BlockNode::Variable>::Element *var = p_block->variables.find(p_identifier);
		if (var) {
			if (r_data_type) {
				*r_data_type = var->get().type;
			}
			if (r_type) {
				*r_type = IDENTIFIER_LOCAL_VAR;
			}
			return true;
		}
		if (p_block->owning_function) {
			function = p_block->owning_function;
			break;
		}
		ERR_FAIL_COND_V(!p_block->parent_block, false);
		p_block = p_block->parent_block;
	}

	if (function) {
		for (int i = 0; i < function->arguments.size(); i++) {
			if (function->arguments[i].name == p_identifier) {
				if (r_data_type) {
					*r_data_type = function->arguments[i].type;
				}
				if (r_type) {
					*r_type = IDENTIFIER_FUNCTION_ARGUMENT;
				}
				return true;
			}
		}
	}

	const Map<StringName, ShaderNode::Varying>::Element *varying = shader->varyings.find(p_identifier);
	if (varying) {
		if (r_data_type) {
			*r_data_type = varying->get().type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_VARYING;
		}
		return true;
	}

	const Map<StringName, ShaderNode::Uniform>::Element *uniform = shader->uniforms.find(p_identifier);
	if (uniform) {
		if (r_data_type) {
			*r_data_type = uniform->get().type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_UNIFORM;
		}
		return true;
	}

	for (int i = 0; i < shader->functions.size(); i++) {
		if (!shader->functions[i].callable || shader->functions[i].name != p_identifier) {
			continue;
		}
		if (r_data_type) {
			*r_data_type = shader->functions[i].function->return_type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_FUNCTION;
		}
		return true;
	}
	return false;
}

// --- Name lists ---

void ShaderLanguage::get_keyword_list(List<String> *r_keywords) {
	Set<String> kws;
	for (int i = 0; keyword_list[i].text; i++) {
		kws.insert(keyword_list[i].text);
	}
	for (int i = 0; builtin_func_defs[i].name; i++) {
		kws.insert(builtin_func_defs[i].name);
	}
	for (Set<String>::Element *E = kws.front(); E; E = E->next()) {
		r_keywords->push_back(E->get());
	}
}

void ShaderLanguage::get_builtin_funcs(List<String> *r_keywords) {
	Set<String> kws;
	for (int i = 0; builtin_func_defs[i].name; i++) {
		kws.insert(builtin_func_defs[i].name);
	}
	for (Set<String>::Element *E = kws.front(); E; E = E->next()) {
		r_keywords->push_back(E->get());
	}
}
