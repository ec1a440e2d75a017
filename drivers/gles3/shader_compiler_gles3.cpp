#include "drivers/gles3/shader_compiler_gles3.h"

#include "core/print_string.h"
#include "servers/visual/shader_types.h"

#include <cmath>

using SL = ShaderLanguage;

namespace {

String _prestr(SL::DataPrecision p_pres) {
	switch (p_pres) {
		case SL::PRECISION_LOWP:
			return "lowp ";
		case SL::PRECISION_MEDIUMP:
			return "mediump ";
		case SL::PRECISION_HIGHP:
			return "highp ";
		case SL::PRECISION_DEFAULT:
			return "";
	}
	return "";
}

String _mktab(int p_level) {
	String tb;
	for (int i = 0; i < p_level; i++) {
		tb += "\t";
	}
	return tb;
}

String _typestr(SL::DataType p_type) {
	return SL::get_datatype_name(p_type);
}

// Whole numbers inside the int32 range keep a ".0"; everything else goes
// through the locale-free "%lg" form. The range is checked first: the
// conversion of an out-of-range double is undefined.
String f2sp0(double p_float) {
	if (p_float >= -2147483648.0 && p_float <= 2147483647.0 && p_float == double(int32_t(p_float))) {
		return itos(int32_t(p_float)) + ".0";
	}
	return String::num_scientific(p_float);
}

String get_constant_text(SL::DataType p_type, const Vector<SL::ConstantNode::Value> &p_values) {
	switch (p_type) {
		case SL::TYPE_BOOL:
			return p_values[0].boolean ? "true" : "false";
		case SL::TYPE_BVEC2:
		case SL::TYPE_BVEC3:
		case SL::TYPE_BVEC4: {
			String text = "bvec" + itos(p_type - SL::TYPE_BOOL + 1) + "(";
			for (int i = 0; i < p_values.size(); i++) {
				if (i > 0) {
					text += ",";
				}
				text += p_values[i].boolean ? "true" : "false";
			}
			return text + ")";
		}
		case SL::TYPE_INT:
			return itos(p_values[0].sint);
		case SL::TYPE_IVEC2:
		case SL::TYPE_IVEC3:
		case SL::TYPE_IVEC4: {
			String text = "ivec" + itos(p_type - SL::TYPE_INT + 1) + "(";
			for (int i = 0; i < p_values.size(); i++) {
				if (i > 0) {
					text += ",";
				}
				text += itos(p_values[i].sint);
			}
			return text + ")";
		}
		case SL::TYPE_UINT:
			return itos(p_values[0].uint) + "u";
		case SL::TYPE_UVEC2:
		case SL::TYPE_UVEC3:
		case SL::TYPE_UVEC4: {
			String text = "uvec" + itos(p_type - SL::TYPE_UINT + 1) + "(";
			for (int i = 0; i < p_values.size(); i++) {
				if (i > 0) {
					text += ",";
				}
				text += itos(p_values[i].uint) + "u";
			}
			return text + ")";
		}
		case SL::TYPE_FLOAT:
			return f2sp0(p_values[0].real) + "f";
		case SL::TYPE_VEC2:
		case SL::TYPE_VEC3:
		case SL::TYPE_VEC4:
		case SL::TYPE_MAT2:
		case SL::TYPE_MAT3:
		case SL::TYPE_MAT4: {
			bool is_vec = p_type <= SL::TYPE_VEC4;
			String text = (is_vec ? "vec" + itos(p_type - SL::TYPE_FLOAT + 1) : "mat" + itos(p_type - SL::TYPE_VEC4 + 1)) + "(";
			for (int i = 0; i < p_values.size(); i++) {
				if (i > 0) {
					text += ",";
				}
				text += f2sp0(p_values[i].real);
			}
			return text + ")";
		}
		default:
			ERR_FAIL_V(String());
	}
}

// std140 as the block uses it; samplers never enter the block.
int _get_datatype_size(SL::DataType p_type) {
	switch (p_type) {
		case SL::TYPE_VOID:
			return 0;
		case SL::TYPE_BOOL:
		case SL::TYPE_INT:
		case SL::TYPE_UINT:
		case SL::TYPE_FLOAT:
			return 4;
		case SL::TYPE_BVEC2:
		case SL::TYPE_IVEC2:
		case SL::TYPE_UVEC2:
		case SL::TYPE_VEC2:
			return 8;
		case SL::TYPE_BVEC3:
		case SL::TYPE_IVEC3:
		case SL::TYPE_UVEC3:
		case SL::TYPE_VEC3:
			return 12;
		case SL::TYPE_BVEC4:
		case SL::TYPE_IVEC4:
		case SL::TYPE_UVEC4:
		case SL::TYPE_VEC4:
			return 16;
		case SL::TYPE_MAT2:
			return 32;
		case SL::TYPE_MAT3:
			return 48;
		case SL::TYPE_MAT4:
			return 64;
		case SL::TYPE_SAMPLER2D:
		case SL::TYPE_ISAMPLER2D:
		case SL::TYPE_USAMPLER2D:
		case SL::TYPE_SAMPLERCUBE:
			return 16;
	}
	ERR_FAIL_V(0);
}

int _get_datatype_alignment(SL::DataType p_type) {
	switch (p_type) {
		case SL::TYPE_VOID:
			return 0;
		case SL::TYPE_BOOL:
		case SL::TYPE_INT:
		case SL::TYPE_UINT:
		case SL::TYPE_FLOAT:
			return 4;
		case SL::TYPE_BVEC2:
		case SL::TYPE_IVEC2:
		case SL::TYPE_UVEC2:
		case SL::TYPE_VEC2:
			return 8;
		default:
			break;
	}
	if (p_type <= SL::TYPE_SAMPLERCUBE) {
		return 16;
	}
	ERR_FAIL_V(0);
}

bool _is_assign_op(SL::Operator p_op) {
	return p_op >= SL::OP_ASSIGN && p_op <= SL::OP_ASSIGN_BIT_XOR;
}

// A select or an assignment inside another operator loses its grouping
// unless it is wrapped.
bool _needs_group(const SL::Node *p_node) {
	if (p_node->type != SL::Node::TYPE_OPERATOR) {
		return false;
	}
	SL::Operator op = static_cast<const SL::OperatorNode *>(p_node)->op;
	return op == SL::OP_SELECT_IF || _is_assign_op(op);
}

// "-" followed by "-m_x" would read as a decrement.
bool _starts_with_operator(const String &p_text) {
	if (p_text.empty()) {
		return false;
	}
	CharType c = p_text[0];
	return c == '-' || c == '+' || c == '!' || c == '~';
}

} // namespace

// --- Walk ---

String ShaderCompilerGLES3::_dump_operand(SL::Node *p_node, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target, bool p_guard_sign) {
	String text = _dump_node_code(p_node, p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
	if (_needs_group(p_node) || (p_guard_sign && _starts_with_operator(text))) {
		return "(" + text + ")";
	}
	return text;
}

String ShaderCompilerGLES3::_dump_variable(SL::VariableNode *p_var, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target) {
	const StringName &name = p_var->name;
	// Only a processor function's own built-ins are renamed; anywhere else
	// the name is the user's.
	if (!current_builtins || !current_builtins->has(name)) {
		return "m_" + String(name);
	}

	if (p_as_target) {
		const Map<StringName, bool *>::Element *W = p_actions.write_flags.find(name);
		if (W) {
			*W->get() = true;
		}
	}

	const Map<StringName, String>::Element *D = p_default_actions.use_defines.find(name);
	if (D && !emitted_use_defines.has(name)) {
		String define = D->get();
		if (define.begins_with("@")) {
			define = p_default_actions.use_defines[StringName(define.substr(1, define.length()))];
		}
		r_gen_code.code_defines.push_back(define.utf8());
		emitted_use_defines.insert(name);
	}

	const Map<StringName, bool *>::Element *U = p_actions.usage_flags.find(name);
	if (U && !raised_usage_flags.has(name)) {
		*U->get() = true;
		raised_usage_flags.insert(name);
	}

	if (name == name_time) {
		if (function_being_written == name_vertex) {
			r_gen_code.vertex_reads_time = true;
		} else if (function_being_written == name_fragment || function_being_written == name_light) {
			r_gen_code.fragment_reads_time = true;
		}
	}

	const Map<StringName, String>::Element *R = p_default_actions.builtin_renames.find(name);
	return R ? R->get() : "m_" + String(name);
}

String ShaderCompilerGLES3::_dump_operator(SL::OperatorNode *p_op, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target) {
	const Vector<SL::Node *> &args = p_op->arguments;
	switch (p_op->op) {
		case SL::OP_ASSIGN:
		case SL::OP_ASSIGN_ADD:
		case SL::OP_ASSIGN_SUB:
		case SL::OP_ASSIGN_MUL:
		case SL::OP_ASSIGN_DIV:
		case SL::OP_ASSIGN_SHIFT_LEFT:
		case SL::OP_ASSIGN_SHIFT_RIGHT:
		case SL::OP_ASSIGN_MOD:
		case SL::OP_ASSIGN_BIT_AND:
		case SL::OP_ASSIGN_BIT_OR:
		case SL::OP_ASSIGN_BIT_XOR:
		{
			// Operands are written left to right: defines keep source order.
			String target = _dump_node_code(args[0], p_level, r_gen_code, p_actions, p_default_actions, true);
			return target + SL::get_operator_text(p_op->op) + _dump_node_code(args[1], p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
		}
		case SL::OP_NOT:
		case SL::OP_NEGATE:
		case SL::OP_BIT_INVERT:
		case SL::OP_INCREMENT:
		case SL::OP_DECREMENT:
			return SL::get_operator_text(p_op->op) + _dump_operand(args[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target, true);
		case SL::OP_POST_INCREMENT:
		case SL::OP_POST_DECREMENT:
			return _dump_operand(args[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target, false) + SL::get_operator_text(p_op->op);
		case SL::OP_SELECT_IF:
		{
			String condition = _dump_operand(args[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target, false);
			String if_true = _dump_operand(args[1], p_level, r_gen_code, p_actions, p_default_actions, p_as_target, false);
			return condition + "?" + if_true + ":" + _dump_operand(args[2], p_level, r_gen_code, p_actions, p_default_actions, p_as_target, false);
		}
		case SL::OP_INDEX:
		{
			String indexed = _dump_operand(args[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target, false);
			return indexed + "[" + _dump_node_code(args[1], p_level, r_gen_code, p_actions, p_default_actions, p_as_target) + "]";
		}
		case SL::OP_CALL:
		case SL::OP_CONSTRUCT: {
			ERR_FAIL_COND_V(p_op->arguments[0]->type != SL::Node::TYPE_VARIABLE, String());
			const StringName &name = static_cast<SL::VariableNode *>(args[0])->name;
			String text;
			if (p_op->op == SL::OP_CONSTRUCT || builtin_function_names.has(name)) {
				text = name;
			} else {
				// Shader functions are the user's names, whatever built-in
				// they happen to share a name with.
				text = "m_" + String(name);
			}
			text += "(";
			for (int i = 1; i < args.size(); i++) {
				if (i > 1) {
					text += ", ";
				}
				text += _dump_node_code(args[i], p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
			}
			return text + ")";
		}
		default:
		{
			String left = _dump_operand(args[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target, false);
			return "(" + left + SL::get_operator_text(p_op->op) + _dump_operand(args[1], p_level, r_gen_code, p_actions, p_default_actions, p_as_target, true) + ")";
		}
	}
}

String ShaderCompilerGLES3::_dump_block(SL::BlockNode *p_block, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target) {
	String code;
	if (!p_block->holds_single_statement) {
		code += _mktab(p_level - 1) + "{\n";
	}
	for (List<SL::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
		String text = _dump_node_code(E->get(), p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
		if (E->get()->type == SL::Node::TYPE_CONTROL_FLOW || p_block->holds_single_statement) {
			code += text;
		} else {
			code += _mktab(p_level) + text + ";\n";
		}
	}
	if (!p_block->holds_single_statement) {
		code += _mktab(p_level - 1) + "}\n";
	}
	return code;
}

String ShaderCompilerGLES3::_dump_flow(SL::ControlFlowNode *p_flow, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target) {
	switch (p_flow->flow_kind) {
		case SL::FLOW_IF: {
			String code = _mktab(p_level) + "if (" + _dump_node_code(p_flow->expressions[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target) + ")\n";
			code += _dump_node_code(p_flow->blocks[0], p_level + 1, r_gen_code, p_actions, p_default_actions, p_as_target);
			if (p_flow->blocks.size() == 2) {
				code += _mktab(p_level) + "else\n";
				code += _dump_node_code(p_flow->blocks[1], p_level + 1, r_gen_code, p_actions, p_default_actions, p_as_target);
			}
			return code;
		}
		case SL::FLOW_FOR: {
			String init = _dump_node_code(p_flow->blocks[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
			String cond = _dump_node_code(p_flow->expressions[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
			String step = _dump_node_code(p_flow->expressions[1], p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
			String code = _mktab(p_level) + "for (" + init + ";" + cond + ";" + step + ")\n";
			return code + _dump_node_code(p_flow->blocks[1], p_level + 1, r_gen_code, p_actions, p_default_actions, p_as_target);
		}
		case SL::FLOW_WHILE:
		{
			String code = _mktab(p_level) + "while (" + _dump_node_code(p_flow->expressions[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target) + ")\n";
			return code + _dump_node_code(p_flow->blocks[0], p_level + 1, r_gen_code, p_actions, p_default_actions, p_as_target);
		}
		case SL::FLOW_RETURN:
			if (p_flow->expressions.size()) {
				return "return " + _dump_node_code(p_flow->expressions[0], p_level, r_gen_code, p_actions, p_default_actions, p_as_target) + ";";
			}
			return "return;";
		case SL::FLOW_BREAK:
			return "break;";
		case SL::FLOW_CONTINUE:
			return "continue;";
		case SL::FLOW_DISCARD: {
			static const StringName discard_name = "DISCARD";
			const Map<StringName, bool *>::Element *U = p_actions.usage_flags.find(discard_name);
			if (U && !raised_usage_flags.has(discard_name)) {
				*U->get() = true;
				raised_usage_flags.insert(discard_name);
			}
			return "discard;";
		}
	}
	return String();
}

String ShaderCompilerGLES3::_dump_node_code(SL::Node *p_node, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target) {
	switch (p_node->type) {
		case SL::Node::TYPE_SHADER:
			return _dump_shader(static_cast<SL::ShaderNode *>(p_node), p_level, r_gen_code, p_actions, p_default_actions);
		case SL::Node::TYPE_FUNCTION:
			return String();
		case SL::Node::TYPE_BLOCK:
			return _dump_block(static_cast<SL::BlockNode *>(p_node), p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
		case SL::Node::TYPE_VARIABLE_DECLARATION: {
			SL::VariableDeclarationNode *vdnode = static_cast<SL::VariableDeclarationNode *>(p_node);
			String declaration = _prestr(vdnode->precision) + _typestr(vdnode->datatype);
			for (int i = 0; i < vdnode->declarations.size(); i++) {
				declaration += i > 0 ? "," : " ";
				declaration += "m_" + String(vdnode->declarations[i].name);
				if (vdnode->declarations[i].initializer) {
					declaration += "=" + _dump_node_code(vdnode->declarations[i].initializer, p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
				}
			}
			return declaration;
		}
		case SL::Node::TYPE_VARIABLE:
			return _dump_variable(static_cast<SL::VariableNode *>(p_node), r_gen_code, p_actions, p_default_actions, p_as_target);
		case SL::Node::TYPE_CONSTANT: {
			SL::ConstantNode *cnode = static_cast<SL::ConstantNode *>(p_node);
			return get_constant_text(cnode->datatype, cnode->values);
		}
		case SL::Node::TYPE_OPERATOR:
			return _dump_operator(static_cast<SL::OperatorNode *>(p_node), p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
		case SL::Node::TYPE_CONTROL_FLOW:
			return _dump_flow(static_cast<SL::ControlFlowNode *>(p_node), p_level, r_gen_code, p_actions, p_default_actions, p_as_target);
		case SL::Node::TYPE_MEMBER: {
			SL::MemberNode *mnode = static_cast<SL::MemberNode *>(p_node);
			return _dump_operand(mnode->owner, p_level, r_gen_code, p_actions, p_default_actions, p_as_target, false) + "." + String(mnode->name);
		}
	}
	return String();
}

String ShaderCompilerGLES3::_dump_shader(SL::ShaderNode *p_shader, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions) {
	for (int i = 0; i < p_shader->render_modes.size(); i++) {
		const StringName &mode = p_shader->render_modes[i];
		const Map<StringName, String>::Element *D = p_default_actions.mode_defines.find(mode);
		if (D && !emitted_mode_defines.has(mode)) {
			r_gen_code.code_defines.push_back(D->get().utf8());
			emitted_mode_defines.insert(mode);
		}
		const Map<StringName, bool *>::Element *S = p_actions.render_mode_switches.find(mode);
		if (S) {
			*S->get() = true;
		}
		const Map<StringName, Pair<int *, int>>::Element *A = p_actions.render_mode_assignments.find(mode);
		if (A) {
			*A->get().first = A->get().second;
		}
	}

	int max_texture_uniforms = 0;
	int max_uniforms = 0;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *E = p_shader->uniforms.front(); E; E = E->next()) {
		if (SL::is_sampler_type(E->get().type)) {
			max_texture_uniforms++;
		} else {
			max_uniforms++;
		}
	}
	r_gen_code.texture_uniform_names.resize(max_texture_uniforms);
	r_gen_code.texture_hints.resize(max_texture_uniforms);

	Vector<String> uniform_defines;
	Vector<int> uniform_sizes;
	Vector<int> uniform_alignments;
	uniform_defines.resize(max_uniforms);
	uniform_sizes.resize(max_uniforms);
	uniform_alignments.resize(max_uniforms);

	bool uses_uniforms = false;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *E = p_shader->uniforms.front(); E; E = E->next()) {
		const SL::ShaderNode::Uniform &uniform = E->get();
		bool is_sampler = SL::is_sampler_type(uniform.type);
		String ucode = String(is_sampler ? "uniform " : "") + _prestr(uniform.precision) + _typestr(uniform.type) + " m_" + String(E->key()) + ";\n";
		if (is_sampler) {
			r_gen_code.vertex_globals += ucode;
			r_gen_code.fragment_globals += ucode;
			r_gen_code.texture_uniform_names.set(uniform.texture_order, StringName("m_" + String(E->key())));
			r_gen_code.texture_hints.set(uniform.texture_order, uniform.hint);
		} else {
			if (!uses_uniforms) {
				r_gen_code.code_defines.push_back(String("#define USE_MATERIAL\n").utf8());
				uses_uniforms = true;
			}
			uniform_defines.set(uniform.order, ucode);
			uniform_sizes.set(uniform.order, _get_datatype_size(uniform.type));
			uniform_alignments.set(uniform.order, _get_datatype_alignment(uniform.type));
		}
		(*p_actions.uniforms_out)[E->key()] = uniform;
	}

	for (int i = 0; i < max_uniforms; i++) {
		r_gen_code.material_uniforms += uniform_defines[i];
	}

	uint32_t offset = 0;
	for (int i = 0; i < max_uniforms; i++) {
		uint32_t align = uniform_alignments[i];
		// Only void has no alignment, and no uniform is void.
		if (align && offset % align) {
			offset += align - offset % align;
		}
		r_gen_code.uniform_block_offsets.push_back(offset);
		offset += uniform_sizes[i];
	}
	r_gen_code.uniform_block_size = max_uniforms ? (offset + 15) / 16 * 16 : 0;

	for (const Map<StringName, SL::ShaderNode::Varying>::Element *E = p_shader->varyings.front(); E; E = E->next()) {
		const SL::ShaderNode::Varying &varying = E->get();
		String vcode = _prestr(varying.precision) + _typestr(varying.type) + " m_" + String(E->key()) + ";\n";
		String interp;
		switch (varying.interpolation) {
			case SL::INTERPOLATION_FLAT:
				interp = "flat ";
				break;
			case SL::INTERPOLATION_NO_PERSPECTIVE:
				interp = "noperspective ";
				break;
			case SL::INTERPOLATION_SMOOTH:
				interp = "smooth ";
				break;
		}
		r_gen_code.vertex_globals += interp + "out " + vcode;
		r_gen_code.fragment_globals += interp + "in " + vcode;
	}

	Map<StringName, String> function_code;
	for (int i = 0; i < p_shader->functions.size(); i++) {
		SL::FunctionNode *fnode = p_shader->functions[i].function;
		function_being_written = fnode->name;
		const Map<StringName, SL::FunctionInfo>::Element *F = mode_functions->find(fnode->name);
		current_builtins = F ? &F->get().builtin_variables : nullptr;
		function_code[fnode->name] = _dump_node_code(fnode->body, p_level + 1, r_gen_code, p_actions, p_default_actions, false);
	}
	current_builtins = nullptr;

	Set<StringName> added_vtx;
	Set<StringName> added_fragment; // "fragment" and "light" share one stage
	for (int i = 0; i < p_shader->functions.size(); i++) {
		const StringName &name = p_shader->functions[i].name;
		if (name == name_vertex) {
			_dump_function_deps(p_shader, name, function_code, r_gen_code.vertex_globals, added_vtx);
			r_gen_code.vertex_code = function_code[name];
		} else if (name == name_fragment) {
			_dump_function_deps(p_shader, name, function_code, r_gen_code.fragment_globals, added_fragment);
			r_gen_code.fragment_code = function_code[name];
		} else if (name == name_light) {
			_dump_function_deps(p_shader, name, function_code, r_gen_code.fragment_globals, added_fragment);
			r_gen_code.light_code = function_code[name];
		}
	}
	return String();
}

void ShaderCompilerGLES3::_dump_function_deps(SL::ShaderNode *p_node, const StringName &p_for_func, const Map<StringName, String> &p_func_code, String &r_to_add, Set<StringName> &r_added) {
	int fidx = -1;
	for (int i = 0; i < p_node->functions.size(); i++) {
		if (p_node->functions[i].name == p_for_func) {
			fidx = i;
			break;
		}
	}
	ERR_FAIL_COND(fidx == -1);

	// The called set orders names by address, which changes from run to
	// run; walking the shader's functions in source order instead keeps the
	// generated text the same every time.
	const Set<StringName> &called = p_node->functions[fidx].called_functions;
	for (int c = 0; c < p_node->functions.size(); c++) {
		const StringName &name = p_node->functions[c].name;
		if (!called.has(name) || r_added.has(name)) {
			continue;
		}
		_dump_function_deps(p_node, name, p_func_code, r_to_add, r_added);

		SL::FunctionNode *fnode = p_node->functions[c].function;
		const Map<StringName, String>::Element *body = p_func_code.find(name);
		ERR_FAIL_COND(!fnode || !body);

		String header = _typestr(fnode->return_type) + " m_" + String(fnode->name) + "(";
		for (int i = 0; i < fnode->arguments.size(); i++) {
			const SL::FunctionNode::Argument &arg = fnode->arguments[i];
			if (i > 0) {
				header += ", ";
			}
			if (arg.qualifier == SL::QUALIFIER_OUT) {
				header += "out ";
			} else if (arg.qualifier == SL::QUALIFIER_INOUT) {
				header += "inout ";
			}
			header += _prestr(arg.precision) + _typestr(arg.type) + " m_" + String(arg.name);
		}
		r_to_add += "\n" + header + ")\n" + body->get();
		r_added.insert(name);
	}
}

// --- Mode tables ---
// The names and define lines of the built-in programs that material code
// is spliced into.

namespace {

struct NamePair {
	const char *name;
	const char *text;
};

template <int N>
void _fill(Map<StringName, String> &r_map, const NamePair (&p_pairs)[N]) {
	for (int i = 0; i < N; i++) {
		r_map[StringName(p_pairs[i].name)] = p_pairs[i].text;
	}
}

// A "@" value is read without a check by the walk.
void _check_redirects(const Map<StringName, String> &p_use_defines) {
	for (const Map<StringName, String>::Element *E = p_use_defines.front(); E; E = E->next()) {
		if (E->get().begins_with("@")) {
			CRASH_COND(!p_use_defines.has(StringName(E->get().substr(1, E->get().length()))));
		}
	}
}

const NamePair canvas_renames[] = {
	{ "VERTEX", "outvec.xy" },
	{ "UV", "uv_interp" },
	{ "POINT_SIZE", "gl_PointSize" },
	{ "WORLD_MATRIX", "modelview_matrix" },
	{ "PROJECTION_MATRIX", "projection_matrix" },
	{ "EXTRA_MATRIX", "extra_matrix" },
	{ "TIME", "time" },
	{ "AT_LIGHT_PASS", "at_light_pass" },
	{ "INSTANCE_CUSTOM", "instance_custom" },
	{ "COLOR", "color" },
	{ "NORMAL", "normal" },
	{ "NORMALMAP", "normal_map" },
	{ "NORMALMAP_DEPTH", "normal_depth" },
	{ "TEXTURE", "color_texture" },
	{ "TEXTURE_PIXEL_SIZE", "color_texpixel_size" },
	{ "NORMAL_TEXTURE", "normal_texture" },
	{ "SCREEN_UV", "screen_uv" },
	{ "SCREEN_TEXTURE", "screen_texture" },
	{ "SCREEN_PIXEL_SIZE", "screen_pixel_size" },
	{ "FRAGCOORD", "gl_FragCoord" },
	{ "POINT_COORD", "gl_PointCoord" },
	{ "LIGHT_VEC", "light_vec" },
	{ "LIGHT_HEIGHT", "light_height" },
	{ "LIGHT_COLOR", "light_color" },
	{ "LIGHT_UV", "light_uv" },
	{ "LIGHT", "light" },
	{ "SHADOW_COLOR", "shadow_color" },
	// The light function's shadow colour is its in-out parameter.
	{ "LIGHT_SHADOW", "shadow_color" },
	{ "SHADOW", "shadow_color" },
};

const NamePair canvas_use_defines[] = {
	{ "COLOR", "#define COLOR_USED\n" },
	{ "SCREEN_TEXTURE", "#define SCREEN_TEXTURE_USED\n" },
	{ "SCREEN_UV", "#define SCREEN_UV_USED\n" },
	{ "SCREEN_PIXEL_SIZE", "@SCREEN_UV" },
	{ "NORMAL", "#define NORMAL_USED\n" },
	{ "NORMALMAP", "#define NORMALMAP_USED\n" },
	{ "LIGHT", "#define USE_LIGHT_SHADER_CODE\n" },
};

const NamePair canvas_mode_defines[] = {
	{ "skip_vertex_transform", "#define SKIP_TRANSFORM_USED\n" },
};

const NamePair spatial_renames[] = {
	{ "WORLD_MATRIX", "world_transform" },
	{ "INV_CAMERA_MATRIX", "camera_inverse_matrix" },
	{ "CAMERA_MATRIX", "camera_matrix" },
	{ "PROJECTION_MATRIX", "projection_matrix" },
	{ "INV_PROJECTION_MATRIX", "inv_projection_matrix" },
	{ "MODELVIEW_MATRIX", "modelview" },
	{ "TIME", "time" },
	{ "VIEWPORT_SIZE", "viewport_size" },

	{ "VERTEX", "vertex.xyz" },
	{ "NORMAL", "normal" },
	{ "TANGENT", "tangent" },
	{ "BINORMAL", "binormal" },
	{ "UV", "uv_interp" },
	{ "UV2", "uv2_interp" },
	{ "COLOR", "color_interp" },
	{ "POINT_SIZE", "gl_PointSize" },
	{ "INSTANCE_CUSTOM", "instance_custom" },
	{ "INSTANCE_ID", "gl_InstanceID" },

	{ "FRAGCOORD", "gl_FragCoord" },
	{ "FRONT_FACING", "gl_FrontFacing" },
	{ "POINT_COORD", "gl_PointCoord" },
	{ "SCREEN_UV", "screen_uv" },
	{ "SCREEN_TEXTURE", "screen_texture" },
	{ "DEPTH_TEXTURE", "depth_buffer" },

	{ "NORMALMAP", "normalmap" },
	{ "NORMALMAP_DEPTH", "normaldepth" },
	{ "ALBEDO", "albedo" },
	{ "ALPHA", "alpha" },
	{ "METALLIC", "metallic" },
	{ "SPECULAR", "specular" },
	{ "ROUGHNESS", "roughness" },
	{ "RIM", "rim" },
	{ "RIM_TINT", "rim_tint" },
	{ "CLEARCOAT", "clearcoat" },
	{ "CLEARCOAT_GLOSS", "clearcoat_gloss" },
	{ "ANISOTROPY", "anisotropy" },
	{ "ANISOTROPY_FLOW", "anisotropy_flow" },
	{ "SSS_STRENGTH", "sss_strength" },
	{ "TRANSMISSION", "transmission" },
	{ "AO", "ao" },
	{ "AO_LIGHT_AFFECT", "ao_light_affect" },
	{ "EMISSION", "emission" },
	{ "ALPHA_SCISSOR", "alpha_scissor" },

	{ "VIEW", "view" },
	{ "LIGHT_COLOR", "light_color" },
	{ "LIGHT", "light" },
	{ "ATTENUATION", "attenuation" },
	{ "DIFFUSE_LIGHT", "diffuse_light" },
	{ "SPECULAR_LIGHT", "specular_light" },
};

const NamePair spatial_use_defines[] = {
	{ "TANGENT", "#define ENABLE_TANGENT_INTERP\n" },
	{ "BINORMAL", "@TANGENT" },
	{ "RIM", "#define LIGHT_USE_RIM\n" },
	{ "RIM_TINT", "@RIM" },
	{ "CLEARCOAT", "#define LIGHT_USE_CLEARCOAT\n" },
	{ "CLEARCOAT_GLOSS", "@CLEARCOAT" },
	{ "ANISOTROPY", "#define LIGHT_USE_ANISOTROPY\n" },
	{ "ANISOTROPY_FLOW", "@ANISOTROPY" },
	{ "AO", "#define ENABLE_AO\n" },
	{ "AO_LIGHT_AFFECT", "#define ENABLE_AO\n" },
	{ "UV", "#define ENABLE_UV_INTERP\n" },
	{ "UV2", "#define ENABLE_UV2_INTERP\n" },
	{ "NORMALMAP", "#define ENABLE_NORMALMAP\n" },
	{ "NORMALMAP_DEPTH", "@NORMALMAP" },
	{ "COLOR", "#define ENABLE_COLOR_INTERP\n" },
	{ "INSTANCE_CUSTOM", "#define ENABLE_INSTANCE_CUSTOM\n" },
	{ "ALPHA_SCISSOR", "#define ALPHA_SCISSOR_USED\n" },
	{ "SSS_STRENGTH", "#define ENABLE_SSS\n" },
	{ "TRANSMISSION", "#define TRANSMISSION_USED\n" },
	{ "SCREEN_TEXTURE", "#define SCREEN_TEXTURE_USED\n" },
	{ "SCREEN_UV", "#define SCREEN_UV_USED\n" },
	{ "DIFFUSE_LIGHT", "#define USE_LIGHT_SHADER_CODE\n" },
	{ "SPECULAR_LIGHT", "#define USE_LIGHT_SHADER_CODE\n" },
};

const NamePair spatial_mode_defines[] = {
	{ "skip_vertex_transform", "#define SKIP_TRANSFORM_USED\n" },
	{ "world_vertex_coords", "#define VERTEX_WORLD_COORDS_USED\n" },
	{ "cull_front", "#define DO_SIDE_CHECK\n" },
	{ "cull_disabled", "#define DO_SIDE_CHECK\n" },
	{ "diffuse_burley", "#define DIFFUSE_BURLEY\n" },
	{ "diffuse_oren_nayar", "#define DIFFUSE_OREN_NAYAR\n" },
	{ "diffuse_lambert_wrap", "#define DIFFUSE_LAMBERT_WRAP\n" },
	{ "diffuse_toon", "#define DIFFUSE_TOON\n" },
	{ "specular_schlick_ggx", "#define SPECULAR_SCHLICK_GGX\n" },
	{ "specular_blinn", "#define SPECULAR_BLINN\n" },
	{ "specular_phong", "#define SPECULAR_PHONG\n" },
	{ "specular_toon", "#define SPECULAR_TOON\n" },
	{ "specular_disabled", "#define SPECULAR_DISABLED\n" },
};

const NamePair particles_renames[] = {
	{ "COLOR", "out_color" },
	{ "VELOCITY", "out_velocity_active.xyz" },
	{ "MASS", "mass" },
	// "active" is a reserved word of GLSL 3.30.
	{ "ACTIVE", "particle_active" },
	{ "RESTART", "restart" },
	{ "CUSTOM", "out_custom" },
	{ "TRANSFORM", "xform" },
	{ "TIME", "time" },
	{ "LIFETIME", "lifetime" },
	{ "DELTA", "local_delta" },
	{ "NUMBER", "particle_number" },
	{ "INDEX", "index" },
	{ "GRAVITY", "current_gravity" },
	{ "EMISSION_TRANSFORM", "emission_transform" },
	{ "RANDOM_SEED", "random_seed" },
};

const NamePair particles_mode_defines[] = {
	{ "disable_force", "#define DISABLE_FORCE\n" },
	{ "disable_velocity", "#define DISABLE_VELOCITY\n" },
	{ "keep_data", "#define ENABLE_KEEP_DATA\n" },
};

} // namespace

void ShaderCompilerGLES3::_fill_tables() {
	DefaultIdentifierActions &canvas = mode_tables[VisualServer::SHADER_CANVAS_ITEM];
	_fill(canvas.builtin_renames, canvas_renames);
	_fill(canvas.use_defines, canvas_use_defines);
	_fill(canvas.mode_defines, canvas_mode_defines);

	DefaultIdentifierActions &spatial = mode_tables[VisualServer::SHADER_SPATIAL];
	_fill(spatial.builtin_renames, spatial_renames);
	_fill(spatial.use_defines, spatial_use_defines);
	_fill(spatial.mode_defines, spatial_mode_defines);

	DefaultIdentifierActions &particles = mode_tables[VisualServer::SHADER_PARTICLES];
	_fill(particles.builtin_renames, particles_renames);
	_fill(particles.mode_defines, particles_mode_defines);

	for (int i = 0; i < VisualServer::SHADER_MAX; i++) {
		_check_redirects(mode_tables[i].use_defines);
	}
}

// --- Entry ---

Error ShaderCompilerGLES3::compile(VisualServer::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code) {
	const ShaderTypes *types = ShaderTypes::get_singleton();
	mode_functions = types->get_functions(p_mode);
	Error err = parser.compile(p_code, *mode_functions, *types->get_modes(p_mode), *types->get_types());

	if (err != OK) {
		Vector<String> lines = p_code.split("\n");
		for (int i = 0; i < lines.size(); i++) {
			print_line(itos(i + 1) + " " + lines[i]);
		}
		_err_print_error("", p_path.utf8().get_data(), parser.get_error_line(), parser.get_error_text().utf8().get_data(), ERR_HANDLER_SHADER);
		return err;
	}

	r_gen_code.code_defines.clear();
	r_gen_code.vertex_globals = String();
	r_gen_code.vertex_code = String();
	r_gen_code.fragment_globals = String();
	r_gen_code.fragment_code = String();
	r_gen_code.light_code = String();
	r_gen_code.fragment_reads_time = false;
	r_gen_code.vertex_reads_time = false;

	emitted_use_defines.clear();
	emitted_mode_defines.clear();
	raised_usage_flags.clear();

	_dump_node_code(parser.get_shader(), 1, r_gen_code, *p_actions, mode_tables[p_mode], false);

	if (r_gen_code.uniform_block_size) {
		// The buffer gets one vec4 more than its rounded end.
		r_gen_code.uniform_block_size = (r_gen_code.uniform_block_size + 15) / 16 * 16 + 16;
	}
	return OK;
}

ShaderCompilerGLES3::ShaderCompilerGLES3() {
	_fill_tables();

	name_vertex = "vertex";
	name_fragment = "fragment";
	name_light = "light";
	name_time = "TIME";

	List<String> func_list;
	SL::get_builtin_funcs(&func_list);
	for (List<String>::Element *E = func_list.front(); E; E = E->next()) {
		builtin_function_names.insert(E->get());
	}
}
