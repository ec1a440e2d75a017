// Object's signals: connections, emission, user signals and the lists and
// Dictionary forms of connections.

#include "core/object.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/script_language.h"

namespace {

// A one-shot connection to remove once its emission is over.
struct _ObjectSignalDisconnectData {
	StringName signal;
	ObjectID target_id = 0;
	StringName method;
};

// Emitted arguments followed by the bound ones, in one array per emission;
// small lists stay on the stack.
class SignalArguments {
	enum {
		LOCAL_MAX = 16
	};
	const Variant *local[LOCAL_MAX];
	const Variant **heap = nullptr;
	int capacity = LOCAL_MAX;

public:
	const Variant **ptrs = local;
	int count = 0;

	void build(const Variant **p_args, int p_argcount, const Vector<Variant> &p_binds) {
		int total = p_argcount + p_binds.size();
		if (total > capacity) {
			if (heap) {
				memdelete_arr(heap);
			}
			heap = memnew_arr(const Variant *, total);
			capacity = total;
			ptrs = heap;
		}
		for (int i = 0; i < p_argcount; i++) {
			ptrs[i] = p_args[i];
		}
		for (int i = 0; i < p_binds.size(); i++) {
			ptrs[p_argcount + i] = &p_binds[i];
		}
		count = total;
	}

	SignalArguments() {}
	~SignalArguments() {
		if (heap) {
			memdelete_arr(heap);
		}
	}
	SignalArguments(const SignalArguments &) = delete;
	SignalArguments &operator=(const SignalArguments &) = delete;
};

// Queues or makes the call of one slot; false when an immediate call failed
// and was reported.
bool _emit_to(Object *p_target, const StringName &p_signal, const Object::Connection &p_conn, const Variant **p_args, int p_argcount) {
	if (p_conn.flags & Object::CONNECT_DEFERRED) {
		// The queue copies the values; its refusal does not fail the emission.
		MessageQueue *queue = MessageQueue::get_singleton();
		if (queue) {
			queue->push_call(p_target->get_instance_id(), p_conn.method, p_args, p_argcount, true);
		}
		return true;
	}

	Variant::CallError ce;
	p_target->call(p_conn.method, p_args, p_argcount, ce);
	if (ce.error == Variant::CallError::CALL_OK) {
		return true;
	}
	// A target whose class is unknown to the database may answer nothing at
	// all; that is not worth a report.
	if (ce.error == Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND && !ClassDB::class_exists(p_target->get_class_name())) {
		return true;
	}
	ERR_PRINT("Error calling method from signal '" + String(p_signal) + "': " + Variant::get_call_error_text(p_target, p_conn.method, p_args, p_argcount, ce));
	return false;
}

} // namespace

// --- Connection ---

bool Object::Connection::operator<(const Connection &p_conn) const {
	if (source != p_conn.source) {
		return source < p_conn.source;
	}
	if (signal != p_conn.signal) {
		return signal < p_conn.signal;
	}
	if (target != p_conn.target) {
		return target < p_conn.target;
	}
	return method < p_conn.method;
}

Object::Connection::operator Variant() const {
	Dictionary d;
	d["source"] = source;
	d["signal"] = String(signal);
	d["target"] = target;
	d["method"] = String(method);
	d["flags"] = flags;
	d["binds"] = binds; // an Array of the bound values
	return d;
}

Object::Connection::Connection(const Variant &p_variant) {
	Dictionary d = p_variant;
	if (d.has("source")) {
		source = d["source"];
	}
	if (d.has("signal")) {
		signal = d["signal"];
	}
	if (d.has("target")) {
		target = d["target"];
	}
	if (d.has("method")) {
		method = d["method"];
	}
	if (d.has("flags")) {
		flags = d["flags"];
	}
	if (d.has("binds")) {
		binds = d["binds"];
	}
}

// --- Connecting ---

Error Object::connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds, uint32_t p_flags) {
	ERR_FAIL_NULL_V(p_to_object, ERR_INVALID_PARAMETER);

	Signal *s = signal_map.getptr(p_signal);
	if (!s) {
		bool signal_is_valid = ClassDB::has_signal(get_class_name(), p_signal);
		if (!signal_is_valid) {
			signal_is_valid = _script_has_signal(p_signal);
		}
		if (!signal_is_valid) {
			ERR_EXPLAIN("In Object of type '" + get_class() + "': Attempt to connect nonexistent signal '" + String(p_signal) + "' to method '" + p_to_object->get_class() + "." + String(p_to_method) + "'");
			ERR_FAIL_COND_V(!signal_is_valid, ERR_INVALID_PARAMETER);
		}
		signal_map[p_signal] = Signal();
		s = &signal_map[p_signal];
	}

	Signal::Target target(p_to_object->get_instance_id(), p_to_method);
	if (s->slot_map.has(target)) {
		ERR_EXPLAIN("Signal '" + String(p_signal) + "' is already connected to given method '" + String(p_to_method) + "' in that object.");
		ERR_FAIL_COND_V(s->slot_map.has(target), ERR_INVALID_PARAMETER);
	}

	Signal::Slot slot;
	Connection conn;
	conn.source = this;
	conn.signal = p_signal;
	conn.target = p_to_object;
	conn.method = p_to_method;
	conn.flags = p_flags;
	conn.binds = p_binds;
	slot.connection = conn;
	slot.incoming_entry = p_to_object->incoming_connections.push_back(conn);
	s->slot_map.insert(target, slot);
	return OK;
}

void Object::disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) {
	ERR_FAIL_NULL(p_to_object);
	Signal *s = signal_map.getptr(p_signal);
	if (!s) {
		ERR_EXPLAIN("Nonexistent signal: " + String(p_signal));
		ERR_FAIL_COND(!s);
	}

	Signal::Target target(p_to_object->get_instance_id(), p_to_method);
	if (!s->slot_map.has(target)) {
		ERR_EXPLAIN("Disconnecting nonexistent signal '" + String(p_signal) + "', slot: " + itos(target.target_id) + ":" + String(target.method));
		ERR_FAIL();
	}

	Signal::Slot *slot = &s->slot_map[target];
	p_to_object->incoming_connections.erase(slot->incoming_entry);
	s->slot_map.erase(target);

	// Class signals exist without an entry; user and script signals keep
	// theirs.
	if (s->slot_map.empty() && ClassDB::has_signal(get_class_name(), p_signal)) {
		signal_map.erase(p_signal);
	}
}

bool Object::is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const {
	ERR_FAIL_NULL_V(p_to_object, false);
	const Signal *s = signal_map.getptr(p_signal);
	if (s) {
		return s->slot_map.has(Signal::Target(p_to_object->get_instance_id(), p_to_method));
	}

	if (ClassDB::has_signal(get_class_name(), p_signal)) {
		return false;
	}
	if (_script_has_signal(p_signal)) {
		return false;
	}
	ERR_EXPLAIN("Nonexistent signal: " + String(p_signal));
	ERR_FAIL_COND_V(!s, false);
	return false;
}

void Object::_disconnect_all_signals() {
	List<Connection> sconnections;
	get_all_signal_connections(&sconnections);
	for (List<Connection>::Element *E = sconnections.front(); E; E = E->next()) {
		const Connection &c = E->get();
		disconnect(c.signal, c.target, c.method);
	}

	// Each disconnect on the source removes the first entry of this list.
	while (incoming_connections.size() > 0) {
		Connection c = incoming_connections.front()->get();
		c.source->disconnect(c.signal, c.target, c.method);
	}
}

// --- Emitting ---

Error Object::emit_signal(const StringName &p_name, const Variant **p_args, int p_argcount) {
	if (block_signals) {
		return ERR_CANT_ACQUIRE_RESOURCE;
	}

	Signal *s = signal_map.getptr(p_name);
	if (!s) {
		bool declared = ClassDB::has_signal(get_class_name(), p_name);
		if (!declared && _get_script_object() && !_script_has_signal(p_name)) {
			ERR_EXPLAIN("Can't emit non-existing signal \"" + String(p_name) + "\".");
			ERR_FAIL_V(ERR_UNAVAILABLE);
		}
		return ERR_UNAVAILABLE;
	}

	// A copy-on-write snapshot: changes made by the handlers do not reach
	// this loop. Read only through const access, which never copies.
	const VMap<Signal::Target, Signal::Slot> slot_map = s->slot_map;

	CallLock call_lock(this);
	List<_ObjectSignalDisconnectData> disconnect_data;
	SignalArguments args;
	Error err = OK;

	for (int i = 0; i < slot_map.size(); i++) {
		const Connection &c = slot_map.getv(i).connection;
		ObjectID target_id = slot_map.getk(i).target_id;
		Object *target = ObjectDB::get_instance(target_id);
		ERR_CONTINUE(!target);

		const Variant **call_args = p_args;
		int call_argcount = p_argcount;
		if (c.binds.size()) {
			args.build(p_args, p_argcount, c.binds);
			call_args = args.ptrs;
			call_argcount = args.count;
		}
		// The call may free the target: only its id is used afterwards.
		if (!_emit_to(target, p_name, c, call_args, call_argcount)) {
			err = ERR_METHOD_NOT_FOUND;
		}

		if (c.flags & CONNECT_ONESHOT) {
			_ObjectSignalDisconnectData dd;
			dd.signal = p_name;
			dd.target_id = target_id;
			dd.method = c.method;
			disconnect_data.push_back(dd);
		}
	}

	for (List<_ObjectSignalDisconnectData>::Element *E = disconnect_data.front(); E; E = E->next()) {
		const _ObjectSignalDisconnectData &dd = E->get();
		Object *target = ObjectDB::get_instance(dd.target_id);
		if (target) {
			disconnect(dd.signal, target, dd.method);
		}
	}

	return err;
}

Error Object::emit_signal(const StringName &p_name, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	return emit_signal(p_name, argptr, variant_arg_count(argptr));
}

Variant Object::_emit_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	ERR_FAIL_COND_V(p_argcount < 1, Variant());
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		ERR_FAIL_COND_V(p_args[0]->get_type() != Variant::STRING, Variant());
	}

	r_error.error = Variant::CallError::CALL_OK;
	StringName signal = *p_args[0];
	const Variant **args = p_argcount > 1 ? &p_args[1] : nullptr;
	emit_signal(signal, args, p_argcount - 1);
	return Variant();
}

void Object::set_block_signals(bool p_block) {
	block_signals = p_block;
}

bool Object::is_blocking_signals() const {
	return block_signals;
}

// --- User signals and lists ---

void Object::add_user_signal(const MethodInfo &p_signal) {
	ERR_FAIL_COND(p_signal.name == "");
	ERR_FAIL_COND(ClassDB::has_signal(get_class_name(), p_signal.name));
	ERR_FAIL_COND(signal_map.has(p_signal.name));
	Signal s;
	s.declaration = p_signal;
	signal_map[p_signal.name] = s;
}

void Object::_add_user_signal(const String &p_name, const Array &p_args) {
	MethodInfo mi;
	mi.name = p_name;
	for (int i = 0; i < p_args.size(); i++) {
		Dictionary d = p_args[i];
		PropertyInfo param;
		if (d.has("name")) {
			param.name = d["name"];
		}
		if (d.has("type")) {
			param.type = (Variant::Type)(int)d["type"];
		}
		mi.arguments.push_back(param);
	}
	add_user_signal(mi);
}

bool Object::_has_user_signal(const StringName &p_name) const {
	const Signal *s = signal_map.getptr(p_name);
	return s && s->declaration.name.length() > 0;
}

void Object::get_signal_list(List<MethodInfo> *p_signals) const {
	_get_script_signal_list(p_signals);
	ClassDB::get_signal_list(get_class_name(), p_signals);

	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		const Signal &s = signal_map[*S];
		if (s.declaration.name != "") {
			p_signals->push_back(s.declaration);
		}
	}
}

Array Object::_get_signal_list() const {
	List<MethodInfo> signals;
	get_signal_list(&signals);
	Array ret;
	for (List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		ret.push_back(Dictionary(E->get()));
	}
	return ret;
}

void Object::get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const {
	const Signal *s = signal_map.getptr(p_signal);
	if (!s) {
		return;
	}
	for (int i = 0; i < s->slot_map.size(); i++) {
		p_connections->push_back(s->slot_map.getv(i).connection);
	}
}

void Object::get_all_signal_connections(List<Connection> *p_connections) const {
	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		const Signal *s = &signal_map[*S];
		for (int i = 0; i < s->slot_map.size(); i++) {
			p_connections->push_back(s->slot_map.getv(i).connection);
		}
	}
}

Array Object::_get_signal_connection_list(const String &p_signal) const {
	List<Connection> conns;
	get_signal_connection_list(p_signal, &conns);
	Array ret;
	for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
		const Connection &c = E->get();
		Dictionary rc;
		rc["signal"] = String(c.signal);
		rc["method"] = String(c.method);
		rc["source"] = c.source;
		rc["target"] = c.target;
		rc["binds"] = c.binds;
		rc["flags"] = c.flags;
		ret.push_back(rc);
	}
	return ret;
}

void Object::get_signals_connected_to_this(List<Connection> *p_connections) const {
	for (const List<Connection>::Element *E = incoming_connections.front(); E; E = E->next()) {
		p_connections->push_back(E->get());
	}
}

Array Object::_get_incoming_connections() const {
	Array ret;
	for (const List<Connection>::Element *E = incoming_connections.front(); E; E = E->next()) {
		Dictionary conn_data;
		conn_data["source"] = E->get().source;
		conn_data["signal_name"] = String(E->get().signal);
		conn_data["method_name"] = String(E->get().method);
		ret.push_back(conn_data);
	}
	return ret;
}

bool Object::has_persistent_signal_connections() const {
	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		const Signal *s = &signal_map[*S];
		for (int i = 0; i < s->slot_map.size(); i++) {
			if (s->slot_map.getv(i).connection.flags & CONNECT_PERSIST) {
				return true;
			}
		}
	}
	return false;
}
