#ifndef MESSAGE_QUEUE_H
#define MESSAGE_QUEUE_H

// The process-wide queue of deferred calls, property sets and notifications.
// Messages name their object by instance id, so one whose object is gone by
// the flush is dropped. All records live back to back in one buffer that is
// allocated once and never grows: a full queue refuses new messages.

#include "core/object.h"
#include "core/os/thread_safe.h"

class MessageQueue {
	_THREAD_SAFE_CLASS_

public:
	enum {
		DEFAULT_SIZE_KB = 1024,
		// The largest argument count and notification number a record holds.
		MAX_COUNT = 32767,
	};

	// A record's header; its values follow it. Padded so the values that
	// follow are aligned.
	struct alignas(alignof(Variant)) Message {
		ObjectID target_id = 0;
		// The method or property; empty for a notification.
		StringName name;
		// TYPE_* with FLAG_SHOW_ERROR on calls whose failure is printed.
		uint16_t kind = 0;
		// Values of a call, 1 for a set, the number of a notification.
		int16_t count = 0;
	};

private:
	enum {
		TYPE_CALL,
		TYPE_NOTIFICATION,
		TYPE_SET,
		FLAG_SHOW_ERROR = 1 << 14,
		FLAG_MASK = FLAG_SHOW_ERROR - 1,
	};

	static MessageQueue *singleton;

	uint8_t *buffer = nullptr;
	uint32_t buffer_size = 0;
	// The end of the last record.
	uint32_t used_bytes = 0;
	// The largest used_bytes seen when a flush started.
	uint32_t peak_used_bytes = 0;
	// The first record a running flush has not taken yet; 0 otherwise.
	uint32_t read_pos = 0;
	bool flushing = false;

	// The values stored after the header.
	static int _value_count(const Message *p_message);
	static uint32_t _record_size(const Message *p_message);
	bool _has_room(uint64_t p_size) const { return uint64_t(used_bytes) + p_size < uint64_t(buffer_size); }
	// Writes the header at used_bytes and moves past it.
	Message *_append_header(ObjectID p_id, const StringName &p_name, uint16_t p_kind, int p_count);
	void _append_value(const Variant &p_value);
	// Prints what the full queue holds; called without the lock.
	void _report_full(const String &p_failed);
	void _discard(Message *p_message);
	void _run(Message *p_message);
	void _call_function(Object *p_target, const StringName &p_method, const Variant *p_args, int p_argcount, bool p_show_error);

public:
	// Null before the queue exists and after it is gone.
	static MessageQueue *get_singleton();

	// Queues p_method with copies of the arguments. With p_show_error a
	// failed call is printed when it runs (deferred signal connections).
	Error push_call(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error = false);
	// The arguments end at the first Nil; failures run silently.
	Error push_call(ObjectID p_id, const StringName &p_method, VARIANT_ARG_DECLARE);
	Error push_notification(ObjectID p_id, int p_notification);
	Error push_set(ObjectID p_id, const StringName &p_property, const Variant &p_value);

	Error push_call(Object *p_object, const StringName &p_method, VARIANT_ARG_DECLARE);
	Error push_notification(Object *p_object, int p_notification);
	Error push_set(Object *p_object, const StringName &p_property, const Variant &p_value);

	// Prints a summary of the pending records.
	void statistics();
	// Runs every record in order, including those queued meanwhile. A flush
	// started while one runs returns at once; the running one reaches
	// everything.
	void flush();
	int get_max_buffer_usage() const;

	// The capacity is the setting "memory/limits/message_queue/max_size_kb",
	// read once here from the project settings, which must exist; a negative
	// size, or one past 4 GB, makes a queue that refuses everything. Only the
	// first queue becomes the singleton.
	MessageQueue();
	// Pending records are discarded unrun.
	~MessageQueue();
	MessageQueue(const MessageQueue &) = delete;
	MessageQueue &operator=(const MessageQueue &) = delete;
};

#endif // MESSAGE_QUEUE_H
