// Code completion: the parsers note where they met the U+FFFF cursor, and
// complete() turns that note and the partial tree into word lists or a
// call hint.

#include "servers/visual/shader_language.h"

namespace {

const CharType CURSOR_MARK = 0xFFFF;

} // namespace

bool ShaderLanguage::_get_completable_identifier(BlockNode *p_block, CompletionType p_type, StringName &r_identifier) {
	r_identifier = StringName();
	TokenizerPosition pos;
	Token tk = _get_token();
	if (tk.type == TK_IDENTIFIER) {
		r_identifier = tk.text;
		pos = _get_token_position();
		tk = _get_token();
	}

	if (tk.type == TK_CURSOR) {
		completion_type = p_type;
		completion_line = current_line;
		completion_block = p_block;
		pos = _get_token_position();
		tk = _get_token();
		if (tk.type == TK_IDENTIFIER) {
			// The word goes on across the cursor.
			r_identifier = String(r_identifier) + String(tk.text);
		} else {
			_set_token_position(pos);
		}
		return true;
	}

	if (r_identifier != StringName()) {
		_set_token_position(pos);
	}
	return false;
}

void ShaderLanguage::_complete_identifier(const Map<StringName, FunctionInfo> &p_functions, List<String> *r_options) {
	Set<String> matches;
	StringName skip_function;

	for (BlockNode *block = completion_block; block; block = block->parent_block) {
		for (const Map<StringName, BlockNode::Variable>::Element *E = block->variables.front(); E; E = E->next()) {
			// Declared on the cursor's line means still being typed.
			if (E->get().line < completion_line) {
				matches.insert(E->key());
			}
		}
		if (block->owning_function) {
			skip_function = block->owning_function->name;
			for (int i = 0; i < block->owning_function->arguments.size(); i++) {
				matches.insert(block->owning_function->arguments[i].name);
			}
		}
	}

	const Map<StringName, FunctionInfo>::Element *info = skip_function != StringName() ? p_functions.find(skip_function) : nullptr;
	if (info) {
		for (const Map<StringName, BuiltInInfo>::Element *E = info->get().builtin_variables.front(); E; E = E->next()) {
			matches.insert(E->key());
		}
	}
	for (const Map<StringName, ShaderNode::Varying>::Element *E = shader->varyings.front(); E; E = E->next()) {
		matches.insert(E->key());
	}
	for (const Map<StringName, ShaderNode::Uniform>::Element *E = shader->uniforms.front(); E; E = E->next()) {
		matches.insert(E->key());
	}
	for (int i = 0; i < shader->functions.size(); i++) {
		const ShaderNode::Function &f = shader->functions.get(i);
		if (f.callable && f.name != skip_function) {
			matches.insert(String(f.name) + "(");
		}
	}
	for (int i = 0; builtin_func_defs[i].name; i++) {
		matches.insert(String(builtin_func_defs[i].name) + "(");
	}

	for (const Set<String>::Element *E = matches.front(); E; E = E->next()) {
		r_options->push_back(E->get());
	}
}

String ShaderLanguage::_complete_call_hint() const {
	const String mark = String::chr(CURSOR_MARK);

	for (int i = 0; i < shader->functions.size(); i++) {
		const ShaderNode::Function &f = shader->functions.get(i);
		if (!f.callable || f.name != completion_function) {
			continue;
		}
		const FunctionNode *fn = f.function;
		String hint = get_datatype_name(fn->return_type) + " " + String(f.name) + "(";
		for (int j = 0; j < fn->arguments.size(); j++) {
			hint += j == 0 ? " " : ", ";
			const String text = get_datatype_name(fn->arguments[j].type) + " " + String(fn->arguments[j].name);
			hint += j == completion_argument ? mark + text + mark : text;
		}
		if (fn->arguments.size()) {
			hint += " ";
		}
		return hint + ")";
	}

	String hint;
	for (int i = 0; builtin_func_defs[i].name; i++) {
		const BuiltinFunctionEntry &row = builtin_func_defs[i];
		if (completion_function != row.name) {
			continue;
		}
		if (hint != String()) {
			hint += "\n";
		}
		hint += get_datatype_name(row.rettype) + " " + row.name + "(";
		int j = 0;
		for (; j < 4 && row.args[j] != TYPE_VOID; j++) {
			hint += j == 0 ? " " : ", ";
			const String text = get_datatype_name(row.args[j]);
			hint += j == completion_argument ? mark + text + mark : text;
		}
		if (j > 0) {
			hint += " ";
		}
		hint += ")";
	}
	return hint;
}

Error ShaderLanguage::complete(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Set<String> &p_render_modes, const Set<String> &p_shader_types, List<String> *r_options, String &r_call_hint) {
	clear();
	code = p_code;
	shader = alloc_node<ShaderNode>();
	if (_parse_shader(p_functions, p_render_modes, p_shader_types) != OK) {
		ERR_PRINT("Failed to parse shader");
	}

	switch (completion_type) {
		case COMPLETION_NONE:
		case COMPLETION_FUNCTION_CALL:
			return ERR_PARSE_ERROR;
		case COMPLETION_RENDER_MODE:
			for (const Set<String>::Element *E = p_render_modes.front(); E; E = E->next()) {
				r_options->push_back(E->get());
			}
			return OK;
		case COMPLETION_MAIN_FUNCTION:
			for (const Map<StringName, FunctionInfo>::Element *E = p_functions.front(); E; E = E->next()) {
				r_options->push_back(E->key());
			}
			return OK;
		case COMPLETION_IDENTIFIER:
			_complete_identifier(p_functions, r_options);
			return OK;
		case COMPLETION_CALL_ARGUMENTS:
			r_call_hint = _complete_call_hint();
			return OK;
		case COMPLETION_INDEX: {
			int size = 0;
			switch (completion_base) {
				case TYPE_BVEC2: case TYPE_IVEC2: case TYPE_UVEC2: case TYPE_VEC2: case TYPE_MAT2: size = 2; break;
				case TYPE_BVEC3: case TYPE_IVEC3: case TYPE_UVEC3: case TYPE_VEC3: case TYPE_MAT3: size = 3; break;
				case TYPE_BVEC4: case TYPE_IVEC4: case TYPE_UVEC4: case TYPE_VEC4: case TYPE_MAT4: size = 4; break;
				default: break;
			}
			const char colors[] = "rgba";
			const char coords[] = "xyzw";
			for (int i = 0; i < size; i++) {
				r_options->push_back(String::chr(colors[i]));
				r_options->push_back(String::chr(coords[i]));
			}
			return OK;
		}
	}
	return ERR_PARSE_ERROR;
}
