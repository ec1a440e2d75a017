#include "core/method_bind.h"

#include <atomic>

// A class may first initialise on a worker thread, so ids are taken
// atomically; they are never reset and follow the order of creation.
static std::atomic<int> last_id(0);

MethodBind::MethodBind() :
		method_id(last_id.fetch_add(1)) {
}

MethodBind::~MethodBind() {
	if (argument_types) {
		memdelete_arr(argument_types);
	}
}

void MethodBind::_generate_argument_types(int p_count) {
	argument_count = p_count;
	Variant::Type *types = memnew_arr(Variant::Type, p_count + 1);
	if (!types) {
		return;
	}
	types[0] = _gen_argument_type(-1);
	for (int i = 0; i < p_count; i++) {
		types[i + 1] = _gen_argument_type(i);
	}
	argument_types = types;
}

bool MethodBind::_check_call_arguments(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) const {
	if (p_arg_count > argument_count) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error.argument = argument_count;
		return false;
	}
	if (p_arg_count < argument_count - default_argument_count) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = argument_count - default_argument_count;
		return false;
	}
	// Defaults are trusted; only the given arguments are tested.
	for (int i = 0; i < p_arg_count; i++) {
		Variant::Type expected = argument_types[i + 1];
		if (!Variant::can_convert_strict(p_args[i]->get_type(), expected)) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
			r_error.argument = i;
			r_error.expected = expected;
			return false;
		}
	}
	return true;
}

Variant::Type MethodBind::get_argument_type(int p_argument) const {
	// The table has argument_count + 1 entries, so argument_count itself is
	// out of range too.
	if (p_argument < -1 || p_argument >= argument_count || !argument_types) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' p_argument < -1 || p_argument > argument_count ' is true. returned: Variant::NIL");
		return Variant::NIL;
	}
	return argument_types[p_argument + 1];
}

PropertyInfo MethodBind::get_argument_info(int p_argument) const {
	ERR_FAIL_INDEX_V(p_argument, get_argument_count(), PropertyInfo());
	PropertyInfo info = _gen_argument_type_info(p_argument);
	if (p_argument < arg_names.size()) {
		info.name = arg_names[p_argument];
	} else {
		info.name = "arg" + itos(p_argument);
	}
	return info;
}

PropertyInfo MethodBind::get_return_info() const {
	return _gen_argument_type_info(-1);
}

void MethodBind::set_argument_names(const Vector<StringName> &p_names) {
	arg_names = p_names;
}

Vector<StringName> MethodBind::get_argument_names() const {
	return arg_names;
}

void MethodBind::set_default_arguments(const Vector<Variant> &p_defargs) {
	default_arguments = p_defargs;
	default_argument_count = default_arguments.size();
}

Variant MethodBind::get_default_argument(int p_arg) const {
	int idx = argument_count - p_arg - 1;
	if (idx < 0 || idx >= default_arguments.size()) {
		return Variant();
	}
	return default_arguments[idx];
}

// --- ptrcall results ---

void _ptrcall_store_reference(Reference *p_new, void *p_slot) {
	Reference **slot = reinterpret_cast<Reference **>(p_slot);
	Reference *old = *slot;
	if (p_new == old) {
		return;
	}
	if (p_new && !p_new->reference()) {
		p_new = nullptr;
	}
	*slot = p_new;
	if (old && old->unreference()) {
		memdelete(old);
	}
}
