// The texts that describe failed dynamic calls, and vformat for messages.

#include "core/variant.h"

#include "core/object.h"
#include "core/resource.h"

static String _call_error_reason(const Variant **p_argptrs, int p_argcount, const Variant::CallError &p_error) {
	switch (p_error.error) {
		case Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND:
			return "Method not found.";
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT: {
			// The index comes from the callee: name the type only when it
			// lies within what the call received.
			int index = p_error.argument;
			Variant::Type from = Variant::NIL;
			if (p_argptrs && index >= 0 && index < p_argcount && p_argptrs[index]) {
				from = p_argptrs[index]->get_type();
			}
			return "Cannot convert argument " + itos(int64_t(index) + 1) + " from " + Variant::get_type_name(from) + " to " + Variant::get_type_name(p_error.expected) + ".";
		}
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Method expected " + itos(p_error.argument) + " arguments, but called with " + itos(p_argcount) + ".";
		case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
			return "Instance is null";
		default:
			return String();
	}
}

// The class name, with the file of the object's script when that script was
// loaded from a resource file.
static String _call_error_class_text(Object *p_base) {
	String class_name = p_base->get_class();
	RefPtr script = p_base->get_script();
	const Resource *res = Object::cast_to<Resource>(script.get_reference());
	if (res && res->get_path().is_resource_file()) {
		class_name += "(" + res->get_path().get_file() + ")";
	}
	return class_name;
}

String Variant::get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const CallError &p_error) {
	if (p_error.error == CallError::CALL_OK) {
		return "Call OK";
	}
	String reason = _call_error_reason(p_argptrs, p_argcount, p_error);
	return "'" + _call_error_class_text(p_base) + "::" + String(p_method) + "': " + reason;
}

String vformat(const String &p_text, const Variant &p1, const Variant &p2, const Variant &p3, const Variant &p4, const Variant &p5) {
	const Variant *values[5] = { &p1, &p2, &p3, &p4, &p5 };
	Array args;
	for (const Variant *v : values) {
		if (v->get_type() == Variant::NIL) {
			break; // a Nil ends the list, so later values go unused
		}
		args.push_back(*v);
	}
	bool error = false;
	String fmt = p_text.sprintf(args, &error);
	ERR_FAIL_COND_V(error, String());
	return fmt;
}
