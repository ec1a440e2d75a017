#include "modules/zvscript/zvscript_compiler.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/print_string.h"
#include "modules/zvscript/zvscript.h"

// Class compilation: base resolution, member layout, constants, signals,
// inner classes, functions and the keep-state refresh of live instances.

typedef ZVScriptParser P;

Error ZVScriptCompiler::compile(const ZVScriptParser *p_parser, ZVScript *p_script, bool p_keep_state) {
	error_line = -1;
	error_column = -1;
	error = "";
	parser = p_parser;

	const ZVScriptParser::ClassNode *root = p_parser->get_parse_tree();
	ERR_FAIL_COND_V(!root || root->type != ZVScriptParser::Node::TYPE_CLASS, ERR_INVALID_DATA);

	source = p_script->get_path();
	return _parse_class(p_script, nullptr, root, p_keep_state);
}

Error ZVScriptCompiler::_resolve_base(ZVScript *p_script, ZVScript *p_owner, const ZVScriptParser::ClassNode *p_class, Ref<ZVScriptNativeClass> &r_native) {
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	Ref<ZVScript> script;

	if (!p_class->extends_used) {
		const Map<StringName, int>::Element *G = lang->get_global_map().find("Reference");
		if (G) {
			r_native = lang->get_global_array()[G->get()];
		}
		ERR_FAIL_COND_V(r_native.is_null(), ERR_BUG);
		p_script->native = r_native;
		return OK;
	}

	if (p_class->extends_file != StringName()) {
		String path = p_class->extends_file;
		if (path.is_rel_path()) {
			String base;
			if (!p_owner) {
				base = p_script->get_path();
			} else {
				for (ZVScript *o = p_owner; o; o = o->owner_script) {
					if (!o->get_path().empty()) {
						base = o->get_path();
						break;
					}
				}
			}
			if (base.empty() || base.is_rel_path()) {
				_set_error("Could not resolve relative path for parent class: " + path, p_class);
				return ERR_FILE_NOT_FOUND;
			}
			path = base.get_base_dir().plus_file(path).simplify_path();
		}
		script = ResourceLoader::load(path);
		if (script.is_null()) {
			_set_error("Could not load base class: " + path, p_class);
			return ERR_FILE_NOT_FOUND;
		}
		if (!script->valid) {
			_set_error("Script not fully loaded (cyclic preload?): " + path, p_class);
			return ERR_BUSY;
		}
		for (int i = 0; i < p_class->extends_class.size(); i++) {
			const StringName &sub = p_class->extends_class[i];
			if (!script->subclasses.has(sub)) {
				_set_error("Could not find subclass: " + String(sub), p_class);
				return ERR_FILE_NOT_FOUND;
			}
			script = script->subclasses[sub];
		}
	} else {
		ERR_FAIL_COND_V(p_class->extends_class.size() == 0, ERR_BUG);
		const StringName &first = p_class->extends_class[0];
		for (ZVScript *o = p_owner; o && script.is_null(); o = o->owner_script) {
			if (o->subclasses.has(first)) {
				script = o->subclasses[first];
			} else if (o->constants.has(first)) {
				script = o->constants[first];
				if (script.is_null()) {
					_set_error("Constant is not a class: " + String(first), p_class);
					return ERR_SCRIPT_FAILED;
				}
			}
		}

		if (script.is_valid()) {
			String text = first;
			for (int i = 1; i < p_class->extends_class.size(); i++) {
				const StringName &sub = p_class->extends_class[i];
				text += "." + String(sub);
				if (script->subclasses.has(sub)) {
					script = script->subclasses[sub];
				} else if (script->constants.has(sub)) {
					Ref<ZVScript> next = script->constants[sub];
					if (next.is_null()) {
						_set_error("Constant is not a class: " + text, p_class);
						return ERR_SCRIPT_FAILED;
					}
					script = next;
				} else {
					_set_error("Could not find subclass: " + text, p_class);
					return ERR_FILE_NOT_FOUND;
				}
			}
		} else if (p_class->extends_class.size() == 1) {
			const Map<StringName, int>::Element *G = lang->get_global_map().find(first);
			if (!G) {
				_set_error("Unknown class: '" + String(first) + "'", p_class);
				return ERR_FILE_NOT_FOUND;
			}
			r_native = lang->get_global_array()[G->get()];
			if (r_native.is_null()) {
				_set_error("Global not a class: '" + String(first) + "'", p_class);
				return ERR_FILE_NOT_FOUND;
			}
		} else {
			_set_error("Invalid inheritance (unknown class+subclasses)", p_class);
			return ERR_FILE_NOT_FOUND;
		}
	}

	if (script.is_valid()) {
		p_script->base = script;
		p_script->base_ptr = script.ptr();
		p_script->member_indices = script->member_indices;
	} else if (r_native.is_valid()) {
		p_script->native = r_native;
	} else {
		_set_error("Could not determine inheritance", p_class);
		return ERR_FILE_NOT_FOUND;
	}
	return OK;
}

Error ZVScriptCompiler::_parse_class(ZVScript *p_script, ZVScript *p_owner, const ZVScriptParser::ClassNode *p_class, bool p_keep_state) {
	Map<StringName, Ref<ZVScript>> old_subclasses;
	if (p_keep_state) {
		old_subclasses = p_script->subclasses;
	}

	p_script->native = Ref<ZVScriptNativeClass>();
	p_script->base = Ref<ZVScript>();
	p_script->base_ptr = nullptr;
	p_script->member_names.clear();
	p_script->constants.clear();
	for (Map<StringName, ZVScriptFunction *>::Element *E = p_script->member_functions.front(); E; E = E->next()) {
		memdelete(E->get());
	}
	p_script->member_functions.clear();
	p_script->member_indices.clear();
	p_script->member_info.clear();
	p_script->script_signals.clear();
	p_script->subclasses.clear();
	p_script->initializer = nullptr;

	p_script->owner_script = p_owner;
	p_script->tool = p_class->tool;
	p_script->name = p_class->name;

	Ref<ZVScriptNativeClass> native;
	Error err = _resolve_base(p_script, p_owner, p_class, native);
	if (err) {
		return err;
	}

	for (int i = 0; i < p_class->variables.size(); i++) {
		const P::ClassNode::Member &m = p_class->variables[i];
		const StringName &name = m.identifier;
		if (p_script->member_indices.has(name)) {
			_set_error("Member '" + String(name) + "' already exists (in current or parent class)", p_class);
			return ERR_ALREADY_EXISTS;
		}
		if (_is_class_member_property(p_script, name)) {
			_set_error("Member '" + String(name) + "' already exists as a class property.", p_class);
			return ERR_ALREADY_EXISTS;
		}
		if (m.export_info.type != Variant::NIL) {
			p_script->member_info[name] = m.export_info;
		} else {
			p_script->member_info[name] = PropertyInfo(Variant::NIL, name, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_SCRIPT_VARIABLE);
		}
		ZVScript::MemberInfo mi;
		mi.index = p_script->member_indices.size();
		mi.setter = m.setter;
		mi.getter = m.getter;
		mi.rset_mode = m.rpc_mode;
		p_script->member_indices[name] = mi;
		p_script->member_names.insert(name);
	}

	for (int i = 0; i < p_class->constant_expressions.size(); i++) {
		const P::ClassNode::Constant &c = p_class->constant_expressions[i];
		const StringName &name = c.identifier;
		ERR_CONTINUE(!c.expression || c.expression->type != P::Node::TYPE_CONSTANT);
		if (_is_class_member_property(p_script, name)) {
			_set_error("Member '" + String(name) + "' already exists as a class property.", p_class);
			return ERR_ALREADY_EXISTS;
		}
		p_script->constants[name] = static_cast<const P::ConstantNode *>(c.expression)->value;
	}

	for (int i = 0; i < p_class->signals.size(); i++) {
		const StringName &name = p_class->signals[i].name;
		for (ZVScript *s = p_script; s; s = s->base.ptr()) {
			if (s->script_signals.has(name)) {
				_set_error("Signal '" + String(name) + "' redefined (in current or parent class)", p_class);
				return ERR_ALREADY_EXISTS;
			}
		}
		if (native.is_valid() && ClassDB::has_signal(native->get_name(), name)) {
			_set_error("Signal '" + String(name) + "' redefined (original in native class '" + String(native->get_name()) + "')", p_class);
			return ERR_ALREADY_EXISTS;
		}
		p_script->script_signals[name] = p_class->signals[i].arguments;
	}

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const StringName &name = p_class->subclasses[i]->name;
		Ref<ZVScript> subclass;
		if (old_subclasses.has(name)) {
			subclass = old_subclasses[name];
		} else {
			subclass.instance();
		}
		err = _parse_class(subclass.ptr(), p_script, p_class->subclasses[i], p_keep_state);
		if (err) {
			return err;
		}
		p_script->constants.insert(name, subclass);
		p_script->subclasses.insert(name, subclass);
	}

	bool has_initializer = false;
	bool has_ready = false;
	for (int i = 0; i < p_class->functions.size(); i++) {
		const StringName &name = p_class->functions[i]->name;
		if (name == "_init") {
			has_initializer = true;
		}
		if (name == "_ready") {
			has_ready = true;
		}
		err = _parse_function(p_script, p_class, p_class->functions[i]);
		if (err) {
			return err;
		}
	}
	for (int i = 0; i < p_class->static_functions.size(); i++) {
		err = _parse_function(p_script, p_class, p_class->static_functions[i]);
		if (err) {
			return err;
		}
	}
	if (!has_initializer) {
		err = _parse_function(p_script, p_class, nullptr);
		if (err) {
			return err;
		}
	}
	if (!has_ready && p_class->ready && p_class->ready->statements.size()) {
		err = _parse_function(p_script, p_class, nullptr, true);
		if (err) {
			return err;
		}
	}

	for (int i = 0; i < p_class->variables.size(); i++) {
		const P::ClassNode::Member &m = p_class->variables[i];
		const StringName names[2] = { m.setter, m.getter };
		const char *kinds[2] = { "Setter function '", "Getter function '" };
		for (int k = 0; k < 2; k++) {
			if (names[k] == StringName()) {
				continue;
			}
			const Map<StringName, ZVScriptFunction *>::Element *F = p_script->member_functions.find(names[k]);
			if (!F) {
				_set_error(String(kinds[k]) + String(names[k]) + "' not found in class.", nullptr);
			} else if (F->get()->is_static()) {
				_set_error(String(kinds[k]) + String(names[k]) + "' is static.", nullptr);
			} else {
				continue;
			}
			error_line = m.line;
			error_column = 0;
			return ERR_PARSE_ERROR;
		}
	}

	if (p_keep_state) {
		print_line("RELOAD KEEP " + p_script->path);
		// The set is copied under the lock: other threads may be creating
		// instances while this one lays the existing ones out again.
		Set<Object *> instances;
		{
			ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
			MutexLock lock(lang->mutex);
			instances = p_script->instances;
		}
		for (Set<Object *>::Element *E = instances.front(); E; E = E->next()) {
			ScriptInstance *si = E->get()->get_script_instance();
			if (si && !si->is_placeholder()) {
				static_cast<ZVScriptInstance *>(si)->reload_members();
			}
		}
	}

	p_script->valid = true;
	return OK;
}
