#include "core/undo_redo.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "core/resource.h"

namespace {

// Consecutive actions of one name merge when the later one starts this soon
// after the last tick of the earlier one.
const uint64_t MERGE_WINDOW_MSEC = 800;

} // namespace

// --- History upkeep ---

void UndoRedo::_release_reference(const Operation &p_operation) {
	if (p_operation.type != Operation::TYPE_REFERENCE || p_operation.ref.is_valid()) {
		// A counted object goes when the operation drops its reference.
		return;
	}
	Object *obj = ObjectDB::get_instance(p_operation.object);
	if (obj) {
		memdelete(obj);
	}
}

void UndoRedo::_discard_redo() {
	if (current_action == actions.size() - 1) {
		return;
	}
	for (int i = current_action + 1; i < actions.size(); i++) {
		for (const List<Operation>::Element *E = actions[i].do_ops.front(); E; E = E->next()) {
			_release_reference(E->get());
		}
	}
	actions.resize(current_action + 1);
	history_changes++;
}

void UndoRedo::_pop_history_tail() {
	_discard_redo();
	if (actions.empty()) {
		return;
	}
	for (const List<Operation>::Element *E = actions[0].undo_ops.front(); E; E = E->next()) {
		_release_reference(E->get());
	}
	actions.remove(0);
	current_action--;
	history_changes++;
}

void UndoRedo::clear_history() {
	ERR_FAIL_COND(action_level > 0);
	_discard_redo();
	while (actions.size()) {
		_pop_history_tail();
	}
}

// --- Recording ---

void UndoRedo::create_action(const String &p_name, MergeMode p_mode) {
	// Read on every call, nested or not.
	uint32_t ticks = uint32_t(OS::get_singleton()->get_ticks_msec());
	if (action_level > 0) {
		action_level++;
		return;
	}
	_discard_redo();

	const int last = actions.size() - 1;
	if (p_mode != MERGE_DISABLE && last >= 0 && actions[last].name == p_name && actions[last].last_tick + MERGE_WINDOW_MSEC > uint64_t(ticks)) {
		// The last action counts as not done and takes the new operations.
		current_action = actions.size() - 2;
		Action &action = actions[last];
		if (p_mode == MERGE_ENDS) {
			while (action.do_ops.front()) {
				_release_reference(action.do_ops.front()->get());
				action.do_ops.erase(action.do_ops.front());
			}
			history_changes++;
		}
		undo_insert_before = p_mode == MERGE_ALL ? action.undo_ops.front() : nullptr;
		action.last_tick = ticks;
		merge_mode = p_mode;
	} else {
		Action action;
		action.name = p_name;
		action.last_tick = ticks;
		actions.push_back(action);
		merge_mode = MERGE_DISABLE;
		undo_insert_before = nullptr;
	}
	action_level++;
}

UndoRedo::Operation UndoRedo::_make_operation(Object *p_object, Operation::Type p_type, const String &p_name) const {
	Operation op;
	op.type = p_type;
	op.object = p_object->get_instance_id();
	op.name = p_name;
	Reference *ref = Object::cast_to<Reference>(p_object);
	if (ref && (p_type == Operation::TYPE_REFERENCE || p_object->is_class_ptr(Resource::get_class_ptr_static()))) {
		op.ref = Ref<Reference>(ref);
	}
	return op;
}

void UndoRedo::_add_operation(const Operation &p_operation, bool p_undo) {
	Action &action = actions[current_action + 1];
	if (!p_undo) {
		action.do_ops.push_back(p_operation);
	} else if (undo_insert_before) {
		action.undo_ops.insert_before(undo_insert_before, p_operation);
	} else {
		action.undo_ops.push_back(p_operation);
	}
}

// The checks every add_ operation makes, reported under its own name.
#define ADD_OPERATION_CHECKS()                                \
	ERR_FAIL_COND(p_object == NULL);                          \
	ERR_FAIL_COND(action_level <= 0);                         \
	ERR_FAIL_COND((current_action + 1) >= actions.size())

void UndoRedo::add_do_method(Object *p_object, const String &p_method, VARIANT_ARG_LIST) {
	ADD_OPERATION_CHECKS();
	Operation op = _make_operation(p_object, Operation::TYPE_METHOD, p_method);
	VARIANT_ARGPTRS;
	for (int i = 0; i < VARIANT_ARG_MAX; i++) {
		op.args[i] = *argptr[i];
	}
	_add_operation(op, false);
}

void UndoRedo::add_undo_method(Object *p_object, const String &p_method, VARIANT_ARG_LIST) {
	ADD_OPERATION_CHECKS();
	// A merged series keeps the undo list of its first action.
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	Operation op = _make_operation(p_object, Operation::TYPE_METHOD, p_method);
	VARIANT_ARGPTRS;
	for (int i = 0; i < VARIANT_ARG_MAX; i++) {
		op.args[i] = *argptr[i];
	}
	_add_operation(op, true);
}

void UndoRedo::add_do_property(Object *p_object, const String &p_property, const Variant &p_value) {
	ADD_OPERATION_CHECKS();
	Operation op = _make_operation(p_object, Operation::TYPE_PROPERTY, p_property);
	op.args[0] = p_value;
	_add_operation(op, false);
}

void UndoRedo::add_undo_property(Object *p_object, const String &p_property, const Variant &p_value) {
	ADD_OPERATION_CHECKS();
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	Operation op = _make_operation(p_object, Operation::TYPE_PROPERTY, p_property);
	op.args[0] = p_value;
	_add_operation(op, true);
}

void UndoRedo::add_do_reference(Object *p_object) {
	ADD_OPERATION_CHECKS();
	_add_operation(_make_operation(p_object, Operation::TYPE_REFERENCE, String()), false);
}

void UndoRedo::add_undo_reference(Object *p_object) {
	ADD_OPERATION_CHECKS();
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	_add_operation(_make_operation(p_object, Operation::TYPE_REFERENCE, String()), true);
}

#undef ADD_OPERATION_CHECKS

void UndoRedo::commit_action() {
	ERR_FAIL_COND(action_level <= 0);
	action_level--;
	if (action_level > 0) {
		return;
	}
	undo_insert_before = nullptr;
	redo();
	if (commit_callback && actions.size() > 0) {
		commit_callback(commit_userdata, actions[actions.size() - 1].name);
	}
}

// --- Replay ---

void UndoRedo::_process_operation_list(List<Operation>::Element *p_op) {
	const uint64_t changes = history_changes;
	for (List<Operation>::Element *E = p_op; E; E = E->next()) {
		// A copy: a call below may destroy the list.
		const Operation op = E->get();
		Object *obj = ObjectDB::get_instance(op.object);
		if (!obj) {
			clear_history();
			ERR_FAIL_COND(!obj);
		}
		if (op.type == Operation::TYPE_METHOD) {
			StringName method = op.name;
			obj->call(method, op.args[0], op.args[1], op.args[2], op.args[3], op.args[4]);
			if (method_callback) {
				method_callback(method_userdata, obj, method, op.args[0], op.args[1], op.args[2], op.args[3], op.args[4]);
			}
		} else if (op.type == Operation::TYPE_PROPERTY) {
			StringName property = op.name;
			obj->set(property, op.args[0]);
			if (property_callback) {
				property_callback(property_userdata, obj, property, op.args[0]);
			}
		}
		if (history_changes != changes) {
			// Something the calls reached changed the history under us.
			return;
		}
	}
}

void UndoRedo::redo() {
	ERR_FAIL_COND(action_level > 0);
	if ((current_action + 1) >= actions.size()) {
		return;
	}
	current_action++;
	_process_operation_list(actions[current_action].do_ops.front());
	version++;
}

void UndoRedo::undo() {
	ERR_FAIL_COND(action_level > 0);
	if (current_action < 0) {
		return;
	}
	_process_operation_list(actions[current_action].undo_ops.front());
	if (!actions.empty()) {
		current_action--;
	}
	version--;
}

String UndoRedo::get_current_action_name() const {
	ERR_FAIL_COND_V(action_level > 0, "");
	if (current_action < 0) {
		return "";
	}
	return actions[current_action].name;
}

uint64_t UndoRedo::get_version() const {
	return version;
}

void UndoRedo::set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud) {
	commit_callback = p_callback;
	commit_userdata = p_ud;
}

void UndoRedo::set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud) {
	method_callback = p_method_callback;
	method_userdata = p_ud;
}

void UndoRedo::set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud) {
	property_callback = p_property_callback;
	property_userdata = p_ud;
}

// --- Script interface ---

Variant UndoRedo::_add_method_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error, bool p_undo) {
	if (p_argcount < 2) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return Variant();
	}
	if (p_args[0]->get_type() != Variant::OBJECT) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::OBJECT;
		return Variant();
	}
	if (p_args[1]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 1;
		r_error.expected = Variant::STRING;
		return Variant();
	}
	r_error.error = Variant::CallError::CALL_OK;

	Object *object = *p_args[0];
	if (object && !ObjectDB::instance_validate(object)) {
		// A freed object: refused below as a null one.
		object = nullptr;
	}
	String method = *p_args[1];
	Variant v[VARIANT_ARG_MAX];
	for (int i = 0; i < VARIANT_ARG_MAX && i + 2 < p_argcount; i++) {
		v[i] = *p_args[i + 2];
	}
	if (p_undo) {
		add_undo_method(object, method, v[0], v[1], v[2], v[3], v[4]);
	} else {
		add_do_method(object, method, v[0], v[1], v[2], v[3], v[4]);
	}
	return Variant();
}

Variant UndoRedo::_add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _add_method_bind(p_args, p_argcount, r_error, false);
}

Variant UndoRedo::_add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _add_method_bind(p_args, p_argcount, r_error, true);
}

void UndoRedo::_bind_methods() {
	ClassDB::bind_method(D_METHOD("create_action", "name", "merge_mode"), &UndoRedo::create_action, DEFVAL(MERGE_DISABLE));
	ClassDB::bind_method(D_METHOD("commit_action"), &UndoRedo::commit_action);

	{
		MethodInfo mi("add_do_method", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "add_do_method", &UndoRedo::_add_do_method, mi);
	}
	{
		MethodInfo mi("add_undo_method", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "add_undo_method", &UndoRedo::_add_undo_method, mi);
	}

	ClassDB::bind_method(D_METHOD("add_do_property", "object", "property", "value"), &UndoRedo::add_do_property);
	ClassDB::bind_method(D_METHOD("add_undo_property", "object", "property", "value"), &UndoRedo::add_undo_property);
	ClassDB::bind_method(D_METHOD("add_do_reference", "object"), &UndoRedo::add_do_reference);
	ClassDB::bind_method(D_METHOD("add_undo_reference", "object"), &UndoRedo::add_undo_reference);
	ClassDB::bind_method(D_METHOD("clear_history"), &UndoRedo::clear_history);
	ClassDB::bind_method(D_METHOD("get_current_action_name"), &UndoRedo::get_current_action_name);
	ClassDB::bind_method(D_METHOD("get_version"), &UndoRedo::get_version);
	ClassDB::bind_method(D_METHOD("redo"), &UndoRedo::redo);
	ClassDB::bind_method(D_METHOD("undo"), &UndoRedo::undo);

	BIND_ENUM_CONSTANT(MERGE_DISABLE);
	BIND_ENUM_CONSTANT(MERGE_ENDS);
	BIND_ENUM_CONSTANT(MERGE_ALL);
}

UndoRedo::~UndoRedo() {
	clear_history();
}
