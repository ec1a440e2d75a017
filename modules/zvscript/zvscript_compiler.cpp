#include "modules/zvscript/zvscript_compiler.h"

#include "core/script_debugger.h"
#include "modules/zvscript/zvscript.h"

// --- Code-generation state ---

int ZVScriptCompiler::CodeGen::get_name_map_pos(const StringName &p_identifier) {
	const Map<StringName, int>::Element *E = name_map.find(p_identifier);
	if (E) {
		return E->get();
	}
	int pos = name_map.size();
	name_map[p_identifier] = pos;
	return pos;
}

int ZVScriptCompiler::CodeGen::get_constant_pos(const Variant &p_constant) {
	const int *pos = constant_map.getptr(p_constant);
	if (pos) {
		return *pos;
	}
	int new_pos = constant_map.size();
	constant_map[p_constant] = new_pos;
	return new_pos;
}

void ZVScriptCompiler::CodeGen::add_stack_identifier(const StringName &p_id, int p_stackpos) {
	stack_identifiers[p_id] = p_stackpos;
	if (!record_stack_debug) {
		return;
	}
	block_identifiers[p_id] = p_stackpos;
	ZVScriptFunction::StackDebug sd;
	sd.line = current_line;
	sd.pos = p_stackpos;
	sd.added = true;
	sd.identifier = p_id;
	stack_debug.push_back(sd);
}

void ZVScriptCompiler::CodeGen::push_stack_identifiers() {
	saved_scopes.push_back(stack_identifiers);
	if (!record_stack_debug) {
		return;
	}
	saved_block_scopes.push_back(block_identifiers);
	block_identifiers.clear();
}

void ZVScriptCompiler::CodeGen::pop_stack_identifiers() {
	// Pushes and pops pair up by construction; an empty list is our bug.
	DEV_ASSERT(!saved_scopes.empty());
	if (saved_scopes.empty()) {
		return;
	}
	stack_identifiers = saved_scopes.back()->get();
	saved_scopes.erase(saved_scopes.back());
	if (!record_stack_debug) {
		return;
	}
	for (const Map<StringName, int>::Element *E = block_identifiers.front(); E; E = E->next()) {
		ZVScriptFunction::StackDebug sd;
		sd.line = current_line;
		sd.pos = E->get();
		sd.added = false;
		sd.identifier = E->key();
		stack_debug.push_back(sd);
	}
	if (saved_block_scopes.empty()) {
		block_identifiers.clear();
		return;
	}
	block_identifiers = saved_block_scopes.back()->get();
	saved_block_scopes.erase(saved_block_scopes.back());
}

// --- Errors ---

void ZVScriptCompiler::_set_error(const String &p_error, const ZVScriptParser::Node *p_node) {
	if (!error.empty()) {
		return;
	}
	error = p_error;
	if (p_node) {
		error_line = p_node->line;
		error_column = p_node->column;
	} else {
		error_line = 0;
		error_column = 0;
	}
}

// --- Functions ---

Error ZVScriptCompiler::_parse_function(ZVScript *p_script, const ZVScriptParser::ClassNode *p_class, const ZVScriptParser::FunctionNode *p_func, bool p_for_ready) {
	ERR_FAIL_NULL_V(p_script, ERR_INVALID_PARAMETER);
	ERR_FAIL_NULL_V(p_class, ERR_INVALID_PARAMETER);

	CodeGen codegen;
	codegen.script = p_script;
	codegen.class_node = p_class;
	codegen.function_node = p_func;
	codegen.record_stack_debug = ScriptDebugger::get_singleton() != nullptr;

	int stack_level = 0;
	if (p_func) {
		for (int i = 0; i < p_func->arguments.size(); i++) {
			codegen.add_stack_identifier(p_func->arguments[i], i);
		}
		stack_level = p_func->arguments.size();
	}
	codegen.alloc_stack(stack_level);

	StringName name = p_func ? p_func->name : StringName(p_for_ready ? "_ready" : "_init");
	bool is_initializer = (!p_func && !p_for_ready) || (p_func && name == StringName("_init"));
	bool is_ready = (!p_func && p_for_ready) || (p_func && name == StringName("_ready"));

	Error err = _parse_class_code(codegen, is_initializer, is_ready, stack_level);
	if (err) {
		return err;
	}
	Vector<int> defarg_addr;
	if (p_func && !p_func->default_values.empty()) {
		err = _parse_default_arguments(codegen, p_func, stack_level, defarg_addr);
		if (err) {
			return err;
		}
	}
	if (p_func) {
		err = _parse_block(codegen, p_func->body, stack_level);
		if (err) {
			return err;
		}
	}
	codegen.opcodes.push_back(ZVScriptFunction::OPCODE_END);

	// Only a whole function is stored.
	ZVScriptFunction *function = memnew(ZVScriptFunction);
	_fill_function(function, codegen, p_func, name, defarg_addr);
	Map<StringName, ZVScriptFunction *>::Element *old = p_script->member_functions.find(name);
	if (old) {
		if (p_script->initializer == old->get()) {
			p_script->initializer = nullptr;
		}
		memdelete(old->get());
	}
	p_script->member_functions[name] = function;
	if (is_initializer) {
		p_script->initializer = function;
	}
	return OK;
}

Error ZVScriptCompiler::_parse_class_code(CodeGen &codegen, bool p_initializer, bool p_ready, int p_stack_level) {
	const ZVScriptParser::ClassNode *cls = codegen.class_node;
	if (p_initializer) {
		if (!codegen.function_node && cls->extends_used && codegen.script->native.is_null()) {
			// The base script's initializer runs first, without arguments.
			codegen.opcodes.push_back(ZVScriptFunction::OPCODE_CALL_SELF_BASE);
			codegen.opcodes.push_back(codegen.get_name_map_pos("_init"));
			codegen.opcodes.push_back(0);
			codegen.opcodes.push_back(_addr(ZVScriptFunction::ADDR_TYPE_STACK, 0));
		}
		Error err = _parse_block(codegen, cls->initializer, p_stack_level);
		if (err) {
			return err;
		}
	}
	if (p_ready && cls->ready && !cls->ready->statements.empty()) {
		return _parse_block(codegen, cls->ready, p_stack_level);
	}
	return OK;
}

Error ZVScriptCompiler::_parse_default_arguments(CodeGen &codegen, const ZVScriptParser::FunctionNode *p_func, int p_stack_level, Vector<int> &r_defarg_addr) {
	codegen.opcodes.push_back(ZVScriptFunction::OPCODE_JUMP_TO_DEF_ARGUMENT);
	r_defarg_addr.push_back(codegen.opcodes.size());
	for (int i = 0; i < p_func->default_values.size(); i++) {
		if (_parse_expression(codegen, p_func->default_values[i], p_stack_level, true) < 0) {
			return ERR_PARSE_ERROR;
		}
		r_defarg_addr.push_back(codegen.opcodes.size());
	}
	// Entry i is where the last i defaults start.
	r_defarg_addr.invert();
	return OK;
}

void ZVScriptCompiler::_fill_function(ZVScriptFunction *p_function, CodeGen &codegen, const ZVScriptParser::FunctionNode *p_func, const StringName &p_name, const Vector<int> &p_defargs) {
	ZVScriptFunction *f = p_function;
	f->_static = p_func ? p_func->is_static : false;
	f->rpc_mode = p_func ? p_func->rpc_mode : ScriptInstance::RPC_MODE_DISABLED;

	if (codegen.constant_map.size()) {
		f->constants.resize(codegen.constant_map.size());
		const Variant *K = nullptr;
		while ((K = codegen.constant_map.next(K))) {
			f->constants[codegen.constant_map[*K]] = *K;
		}
		f->_constant_count = f->constants.size();
		f->_constant_ptr = f->constants.ptrw();
	} else {
		f->_constant_count = 0;
		f->_constant_ptr = nullptr;
	}

	if (codegen.name_map.size()) {
		f->global_names.resize(codegen.name_map.size());
		for (const Map<StringName, int>::Element *E = codegen.name_map.front(); E; E = E->next()) {
			f->global_names[E->get()] = E->key();
		}
		f->_global_names_count = f->global_names.size();
		f->_global_names_ptr = f->global_names.ptrw();
	} else {
		f->_global_names_count = 0;
		f->_global_names_ptr = nullptr;
	}

	f->code = codegen.opcodes;
	f->_code_ptr = f->code.ptrw();
	f->_code_size = f->code.size();

	if (p_defargs.size()) {
		f->default_arguments = p_defargs;
		f->_defarg_count = p_defargs.size() - 1;
		f->_defarg_ptr = f->default_arguments.ptrw();
	} else {
		f->_defarg_count = 0;
		f->_defarg_ptr = nullptr;
	}

	f->_argument_count = p_func ? p_func->arguments.size() : 0;
	f->_stack_size = codegen.stack_max;
	f->_call_size = codegen.call_max;
	f->name = p_name;

	if (codegen.record_stack_debug) {
		f->profile.signature = _make_signature(codegen, p_func, p_name);
		f->stack_debug = codegen.stack_debug;
	}

	f->_script = codegen.script;
	f->source = source;
	f->debug_name = (String(source) + " - " + String(p_name)).utf8();
	f->debug_name_ptr = f->debug_name.get_data();
	f->_initial_line = p_func ? p_func->line : 0;
}

String ZVScriptCompiler::_make_signature(const CodeGen &codegen, const ZVScriptParser::FunctionNode *p_func, const StringName &p_name) {
	// An inner class has no resource path of its own: its file's stands in.
	String signature = codegen.script->get_path();
	if (signature.empty()) {
		signature = codegen.script->path;
	}
	signature += "::" + itos(p_func ? p_func->body->line : 0) + "::";
	if (codegen.class_node->name != StringName()) {
		return signature + String(codegen.class_node->name) + "." + String(p_name);
	}
	return signature + String(p_name);
}
