// Object's dynamic calls by name, and the script interface of Object.

#include "core/object.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/reference.h"
#include "core/script_language.h"

// --- Calls ---

bool Object::has_method(const StringName &p_method) const {
	if (p_method == CoreStringNames::get_singleton()->_free) {
		return true;
	}
	if (script_instance && script_instance->has_method(p_method)) {
		return true;
	}
	return ClassDB::get_method(get_class_name(), p_method) != nullptr;
}

Variant Object::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;

	// Handled before the script, which cannot replace it.
	if (p_method == CoreStringNames::get_singleton()->_free) {
		if (p_argcount != 0) {
			r_error.argument = 0;
			r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
			return Variant();
		}
		if (Object::cast_to<Reference>(this)) {
			r_error.argument = 0;
			r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
			ERR_EXPLAIN("Can't 'free' a reference.");
			ERR_FAIL_V(Variant());
		}
		if (lock_count.get() > 1) {
			r_error.argument = 0;
			r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
			ERR_EXPLAIN("Object is locked and can't be freed.");
			ERR_FAIL_V(Variant());
		}
		// Nothing of the object may be touched after this.
		memdelete(this);
		return Variant();
	}

	CallLock call_lock(this);
	Variant ret;
	if (script_instance) {
		ret = script_instance->call(p_method, p_args, p_argcount, r_error);
		// Only a missing method or instance lets the class answer.
		switch (r_error.error) {
			case Variant::CallError::CALL_OK:
			case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
				return ret;
			case Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND:
			case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
				break;
		}
	}

	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		ret = method->call(this, p_args, p_argcount, r_error);
	} else {
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
	}
	return ret;
}

Variant Object::call(const StringName &p_name, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	Variant::CallError error;
	return call(p_name, argptr, variant_arg_count(argptr), error);
}

Variant Object::callv(const StringName &p_method, const Array &p_args) {
	Vector<Variant> args;
	args.resize(p_args.size());
	Vector<const Variant *> argptrs;
	argptrs.resize(p_args.size());
	for (int i = 0; i < p_args.size(); i++) {
		args.set(i, p_args[i]);
	}
	for (int i = 0; i < args.size(); i++) {
		argptrs.set(i, &args[i]);
	}
	Variant::CallError ce;
	return call(p_method, argptrs.empty() ? nullptr : argptrs.ptrw(), p_args.size(), ce);
}

bool Object::_test_call_error(const StringName &p_method, const Variant::CallError &p_error) {
	switch (p_error.error) {
		case Variant::CallError::CALL_OK:
		case Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND:
			break;
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			ERR_EXPLAIN("Error Calling Function: " + String(p_method) + " - Invalid type for argument " + itos(p_error.argument) + ", expected " + Variant::get_type_name(p_error.expected));
			ERR_FAIL_V(true);
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			ERR_EXPLAIN("Error Calling Function: " + String(p_method) + " - Too many arguments, expected " + itos(p_error.argument));
			ERR_FAIL_V(true);
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			ERR_EXPLAIN("Error Calling Function: " + String(p_method) + " - Too few arguments, expected " + itos(p_error.argument));
			ERR_FAIL_V(true);
		case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
			break;
	}
	return p_error.error != Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
}

void Object::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (p_method == CoreStringNames::get_singleton()->_free) {
		if (Object::cast_to<Reference>(this)) {
			ERR_EXPLAIN("Can't 'free' a reference.");
			ERR_FAIL();
		}
		if (lock_count.get() > 1) {
			ERR_EXPLAIN("Object is locked and can't be freed.");
			ERR_FAIL();
		}
		memdelete(this);
		return;
	}

	CallLock call_lock(this);
	if (script_instance) {
		script_instance->call_multilevel(p_method, p_args, p_argcount);
	}
	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
		_test_call_error(p_method, error);
	}
}

void Object::call_multilevel(const StringName &p_name, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	call_multilevel(p_name, argptr, variant_arg_count(argptr));
}

void Object::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	MethodBind *method = ClassDB::get_method(get_class_name(), p_method);

	CallLock call_lock(this);
	if (method) {
		Variant::CallError error;
		method->call(this, p_args, p_argcount, error);
		_test_call_error(p_method, error);
	}
	if (script_instance) {
		script_instance->call_multilevel_reversed(p_method, p_args, p_argcount);
	}
}

void Object::call_deferred(const StringName &p_name, VARIANT_ARG_LIST) {
	MessageQueue *queue = MessageQueue::get_singleton();
	ERR_FAIL_NULL(queue);
	queue->push_call(this, p_name, VARIANT_ARG_PASS);
}

void Object::get_method_list(List<MethodInfo> *p_list) const {
	ClassDB::get_method_list(get_class_name(), p_list);
	if (script_instance) {
		script_instance->get_method_list(p_list);
	}
}

// --- Script-facing call forms ---

// The vararg forms take the method name first, as a String; fills r_error
// when it is missing or of another type.
static bool _check_method_name(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return false;
	}
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		return false;
	}
	return true;
}

Variant Object::_call_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_method_name(p_args, p_argcount, r_error)) {
		return Variant();
	}
	StringName method = *p_args[0];
	return call(method, p_argcount > 1 ? &p_args[1] : nullptr, p_argcount - 1, r_error);
}

Variant Object::_call_deferred_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_method_name(p_args, p_argcount, r_error)) {
		return Variant();
	}
	r_error.error = Variant::CallError::CALL_OK;
	StringName method = *p_args[0];
	MessageQueue *queue = MessageQueue::get_singleton();
	ERR_FAIL_NULL_V(queue, Variant());
	queue->push_call(get_instance_id(), method, p_argcount > 1 ? &p_args[1] : nullptr, p_argcount - 1);
	return Variant();
}

Array Object::_get_method_list_bind() const {
	List<MethodInfo> ml;
	get_method_list(&ml);
	Array ret;
	for (List<MethodInfo>::Element *E = ml.front(); E; E = E->next()) {
		ret.push_back(Dictionary(E->get()));
	}
	return ret;
}

// --- Script interface ---

void Object::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_class"), &Object::get_class);
	ClassDB::bind_method(D_METHOD("is_class", "type"), &Object::is_class);
	ClassDB::bind_method(D_METHOD("set", "property", "value"), &Object::_set_bind);
	ClassDB::bind_method(D_METHOD("get", "property"), &Object::_get_bind);
	ClassDB::bind_method(D_METHOD("set_indexed", "property", "value"), &Object::_set_indexed_bind);
	ClassDB::bind_method(D_METHOD("get_indexed", "property"), &Object::_get_indexed_bind);
	ClassDB::bind_method(D_METHOD("get_property_list"), &Object::_get_property_list_bind);
	ClassDB::bind_method(D_METHOD("get_method_list"), &Object::_get_method_list_bind);
	ClassDB::bind_method(D_METHOD("notification", "what", "reversed"), &Object::notification, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_instance_id"), &Object::get_instance_id);
	ClassDB::bind_method(D_METHOD("set_script", "script"), &Object::set_script);
	ClassDB::bind_method(D_METHOD("get_script"), &Object::get_script);
	ClassDB::bind_method(D_METHOD("set_meta", "name", "value"), &Object::set_meta);
	ClassDB::bind_method(D_METHOD("get_meta", "name"), &Object::get_meta);
	ClassDB::bind_method(D_METHOD("has_meta", "name"), &Object::has_meta);
	ClassDB::bind_method(D_METHOD("get_meta_list"), &Object::_get_meta_list_bind);
	ClassDB::bind_method(D_METHOD("add_user_signal", "signal", "arguments"), &Object::_add_user_signal, DEFVAL(Array()));
	ClassDB::bind_method(D_METHOD("has_user_signal", "signal"), &Object::_has_user_signal);

	{
		MethodInfo mi("emit_signal", PropertyInfo(Variant::STRING, "signal"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "emit_signal", &Object::_emit_signal, mi);
	}
	{
		MethodInfo mi("call", PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call", &Object::_call_bind, mi);
	}
	{
		MethodInfo mi("call_deferred", PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_deferred", &Object::_call_deferred_bind, mi);
	}

	ClassDB::bind_method(D_METHOD("callv", "method", "arg_array"), &Object::callv);
	ClassDB::bind_method(D_METHOD("has_method", "method"), &Object::has_method);
	ClassDB::bind_method(D_METHOD("get_signal_list"), &Object::_get_signal_list);
	ClassDB::bind_method(D_METHOD("get_signal_connection_list", "signal"), &Object::_get_signal_connection_list);
	ClassDB::bind_method(D_METHOD("get_incoming_connections"), &Object::_get_incoming_connections);
	ClassDB::bind_method(D_METHOD("connect", "signal", "target", "method", "binds", "flags"), &Object::connect, DEFVAL(Array()), DEFVAL(0));
	ClassDB::bind_method(D_METHOD("disconnect", "signal", "target", "method"), &Object::disconnect);
	ClassDB::bind_method(D_METHOD("is_connected", "signal", "target", "method"), &Object::is_connected);
	ClassDB::bind_method(D_METHOD("set_block_signals", "enable"), &Object::set_block_signals);
	ClassDB::bind_method(D_METHOD("is_blocking_signals"), &Object::is_blocking_signals);
	ClassDB::bind_method(D_METHOD("property_list_changed_notify"), &Object::property_list_changed_notify);
	ClassDB::bind_method(D_METHOD("set_message_translation", "enable"), &Object::set_message_translation);
	ClassDB::bind_method(D_METHOD("can_translate_messages"), &Object::can_translate_messages);
	ClassDB::bind_method(D_METHOD("tr", "message"), &Object::tr);
	ClassDB::bind_method(D_METHOD("is_queued_for_deletion"), &Object::is_queued_for_deletion);

	// Handled by call itself; listed so tools see it.
	ClassDB::add_virtual_method("Object", MethodInfo("free"), false);

	ADD_SIGNAL(MethodInfo("script_changed"));

	BIND_CONSTANT(NOTIFICATION_POSTINITIALIZE);
	BIND_CONSTANT(NOTIFICATION_PREDELETE);

	BIND_ENUM_CONSTANT(CONNECT_DEFERRED);
	BIND_ENUM_CONSTANT(CONNECT_PERSIST);
	BIND_ENUM_CONSTANT(CONNECT_ONESHOT);
}
