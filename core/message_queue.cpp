#include "core/message_queue.h"

#include "core/map.h"
#include "core/print_string.h"
#include "core/project_settings.h"

MessageQueue *MessageQueue::singleton = nullptr;

MessageQueue *MessageQueue::get_singleton() {
	return singleton;
}

// --- Records ---

int MessageQueue::_value_count(const Message *p_message) {
	switch (p_message->kind & FLAG_MASK) {
		case TYPE_CALL:
			return p_message->count;
		case TYPE_SET:
			return 1;
		default:
			// A notification's count is its number, not a value count.
			return 0;
	}
}

uint32_t MessageQueue::_record_size(const Message *p_message) {
	return sizeof(Message) + sizeof(Variant) * _value_count(p_message);
}

MessageQueue::Message *MessageQueue::_append_header(ObjectID p_id, const StringName &p_name, uint16_t p_kind, int p_count) {
	Message *msg = memnew_placement(&buffer[used_bytes], Message);
	msg->target_id = p_id;
	msg->name = p_name;
	msg->kind = p_kind;
	msg->count = int16_t(p_count);
	used_bytes += sizeof(Message);
	return msg;
}

void MessageQueue::_append_value(const Variant &p_value) {
	Variant *v = memnew_placement(&buffer[used_bytes], Variant);
	used_bytes += sizeof(Variant);
	*v = p_value;
}

void MessageQueue::_report_full(const String &p_failed) {
	print_line(p_failed);
	statistics();
}

static String _target_class(ObjectID p_id) {
	Object *obj = ObjectDB::get_instance(p_id);
	return obj ? obj->get_class() : String();
}

// --- Pushing ---

// The pushes report a full queue after unlocking it: reporting takes the
// global lock, and a print or error handler running under that lock may push.

Error MessageQueue::push_call(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error) {
	// The count field is 16 bits wide.
	ERR_FAIL_COND_V(p_argcount < 0 || p_argcount > MAX_COUNT, ERR_INVALID_PARAMETER);

	uint64_t room_needed = sizeof(Message) + uint64_t(sizeof(Variant)) * p_argcount;
	_THREAD_SAFE_LOCK_
	if (!_has_room(room_needed)) {
		_THREAD_SAFE_UNLOCK_
		_report_full("failed method: " + _target_class(p_id) + ":" + String(p_method) + " target ID: " + itos(p_id));
		ERR_EXPLAIN("Message queue out of memory. Try increasing 'message_queue_size_kb' in project settings");
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}

	uint16_t kind = TYPE_CALL;
	if (p_show_error) {
		kind |= FLAG_SHOW_ERROR;
	}
	_append_header(p_id, p_method, kind, p_argcount);
	for (int i = 0; i < p_argcount; i++) {
		_append_value(*p_args[i]);
	}
	_THREAD_SAFE_UNLOCK_
	return OK;
}

Error MessageQueue::push_call(ObjectID p_id, const StringName &p_method, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	return push_call(p_id, p_method, argptr, variant_arg_count(argptr), false);
}

Error MessageQueue::push_set(ObjectID p_id, const StringName &p_property, const Variant &p_value) {
	_THREAD_SAFE_LOCK_
	if (!_has_room(sizeof(Message) + sizeof(Variant))) {
		_THREAD_SAFE_UNLOCK_
		_report_full("failed set: " + _target_class(p_id) + ":" + String(p_property) + " target ID: " + itos(p_id));
		ERR_EXPLAIN("Message queue out of memory. Try increasing 'message_queue_size_kb' in project settings");
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	_append_header(p_id, p_property, TYPE_SET, 1);
	_append_value(p_value);
	_THREAD_SAFE_UNLOCK_
	return OK;
}

Error MessageQueue::push_notification(ObjectID p_id, int p_notification) {
	ERR_FAIL_COND_V(p_notification < 0, ERR_INVALID_PARAMETER);
	// The number is kept in the 16-bit count field.
	ERR_FAIL_COND_V(p_notification > MAX_COUNT, ERR_INVALID_PARAMETER);
	_THREAD_SAFE_LOCK_
	if (!_has_room(sizeof(Message))) {
		_THREAD_SAFE_UNLOCK_
		_report_full("failed notification: " + itos(p_notification) + " target ID: " + itos(p_id));
		ERR_EXPLAIN("Message queue out of memory. Try increasing 'message_queue_size_kb' in project settings");
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	_append_header(p_id, StringName(), TYPE_NOTIFICATION, p_notification);
	_THREAD_SAFE_UNLOCK_
	return OK;
}

Error MessageQueue::push_call(Object *p_object, const StringName &p_method, VARIANT_ARG_LIST) {
	return push_call(p_object->get_instance_id(), p_method, VARIANT_ARG_PASS);
}

Error MessageQueue::push_notification(Object *p_object, int p_notification) {
	return push_notification(p_object->get_instance_id(), p_notification);
}

Error MessageQueue::push_set(Object *p_object, const StringName &p_property, const Variant &p_value) {
	return push_set(p_object->get_instance_id(), p_property, p_value);
}

// --- Statistics ---

void MessageQueue::statistics() {
	// Counted under the lock, printed after it.
	_THREAD_SAFE_LOCK_
	Map<StringName, int> set_count;
	Map<int, int> notify_count;
	Map<StringName, int> call_count;
	int null_count = 0;

	// Records before read_pos have run (or are running) and are released.
	uint32_t pos = read_pos;
	while (pos < used_bytes) {
		const Message *message = (const Message *)&buffer[pos];
		pos += _record_size(message);
		if (!ObjectDB::get_instance(message->target_id)) {
			null_count++;
			continue;
		}
		switch (message->kind & FLAG_MASK) {
			case TYPE_CALL:
				call_count[message->name]++;
				break;
			case TYPE_NOTIFICATION:
				notify_count[message->count]++;
				break;
			case TYPE_SET:
				set_count[message->name]++;
				break;
		}
	}

	const uint32_t total_bytes = used_bytes;
	_THREAD_SAFE_UNLOCK_

	print_line("TOTAL BYTES: " + itos(total_bytes));
	print_line("NULL count: " + itos(null_count));
	for (Map<StringName, int>::Element *E = set_count.front(); E; E = E->next()) {
		print_line("SET " + String(E->key()) + ": " + itos(E->get()));
	}
	for (Map<StringName, int>::Element *E = call_count.front(); E; E = E->next()) {
		print_line("CALL " + String(E->key()) + ": " + itos(E->get()));
	}
	for (Map<int, int>::Element *E = notify_count.front(); E; E = E->next()) {
		print_line("NOTIFY " + itos(E->key()) + ": " + itos(E->get()));
	}
}

int MessageQueue::get_max_buffer_usage() const {
	return peak_used_bytes;
}

// --- Running ---

void MessageQueue::_call_function(Object *p_target, const StringName &p_method, const Variant *p_args, int p_argcount, bool p_show_error) {
	enum {
		LOCAL_ARGS = 16
	};
	const Variant *local[LOCAL_ARGS];
	const Variant **argptrs = local;
	if (p_argcount > LOCAL_ARGS) {
		argptrs = memnew_arr(const Variant *, p_argcount);
	}
	for (int i = 0; i < p_argcount; i++) {
		argptrs[i] = &p_args[i];
	}

	Variant::CallError ce;
	p_target->call(p_method, argptrs, p_argcount, ce);
	if (p_show_error && ce.error != Variant::CallError::CALL_OK) {
		ERR_PRINT("Error calling deferred method: " + Variant::get_call_error_text(p_target, p_method, argptrs, p_argcount, ce));
	}

	if (argptrs != local) {
		memdelete_arr(argptrs);
	}
}

void MessageQueue::_run(Message *p_message) {
	Object *target = ObjectDB::get_instance(p_message->target_id);
	if (!target) {
		return;
	}
	Variant *args = (Variant *)(p_message + 1);
	switch (p_message->kind & FLAG_MASK) {
		case TYPE_CALL:
			_call_function(target, p_message->name, args, p_message->count, p_message->kind & FLAG_SHOW_ERROR);
			break;
		case TYPE_NOTIFICATION:
			target->notification(p_message->count);
			break;
		case TYPE_SET:
			target->set(p_message->name, *args);
			break;
	}
}

// Releases the record's values and its name.
void MessageQueue::_discard(Message *p_message) {
	Variant *args = (Variant *)(p_message + 1);
	const int count = _value_count(p_message);
	for (int i = 0; i < count; i++) {
		args[i].~Variant();
	}
	p_message->~Message();
}

void MessageQueue::flush() {
	_THREAD_SAFE_LOCK_
	if (flushing) {
		_THREAD_SAFE_UNLOCK_
		return;
	}
	flushing = true;
	if (used_bytes > peak_used_bytes) {
		peak_used_bytes = used_bytes;
	}

	read_pos = 0;
	while (read_pos < used_bytes) {
		Message *message = (Message *)&buffer[read_pos];
		// Past it first: pushes from now on land after it and never touch it.
		read_pos += _record_size(message);
		_THREAD_SAFE_UNLOCK_
		_run(message);
		_discard(message);
		_THREAD_SAFE_LOCK_
	}

	used_bytes = 0;
	read_pos = 0;
	flushing = false;
	_THREAD_SAFE_UNLOCK_
}

// --- Life cycle ---

MessageQueue::MessageQueue() {
	ERR_FAIL_COND(singleton != NULL);

	int64_t size_kb = GLOBAL_DEF("memory/limits/message_queue/max_size_kb", DEFAULT_SIZE_KB);
	// The buffer offsets are 32-bit.
	int64_t size = 0;
	if (size_kb < 0 || size_kb > int64_t(UINT32_MAX) / 1024) {
		WARN_PRINT("Message queue size of " + itos(size_kb) + " KB is not usable; the queue will refuse every message.");
	} else {
		size = size_kb * 1024;
	}
	if (size > 0) {
		buffer = (uint8_t *)memalloc(size);
	}
	// Without a buffer every push is refused.
	buffer_size = buffer ? uint32_t(size) : 0;
	singleton = this;
}

MessageQueue::~MessageQueue() {
	uint32_t pos = read_pos;
	while (pos < used_bytes) {
		Message *message = (Message *)&buffer[pos];
		pos += _record_size(message);
		_discard(message);
	}
	used_bytes = 0;
	if (singleton == this) {
		singleton = nullptr;
	}
	if (buffer) {
		memfree(buffer);
	}
}
