#ifndef TESTS_MESSAGE_QUEUE_SCOPE_H
#define TESTS_MESSAGE_QUEUE_SCOPE_H

// The message queue of one test, made as start-up makes it: after the
// project settings, whose size setting it reads.

#include "core/message_queue.h"
#include "core/project_settings.h"

class ScopedMessageQueue {
	ProjectSettings *settings;
	MessageQueue *queue;

public:
	static constexpr const char *SIZE_SETTING = "memory/limits/message_queue/max_size_kb";

	// A Nil size leaves the setting at its default.
	explicit ScopedMessageQueue(const Variant &p_size_kb = Variant()) {
		settings = memnew(ProjectSettings);
		if (p_size_kb.get_type() != Variant::NIL) {
			settings->set_setting(SIZE_SETTING, p_size_kb);
		}
		queue = memnew(MessageQueue);
	}
	~ScopedMessageQueue() {
		memdelete(queue);
		memdelete(settings);
	}
	ScopedMessageQueue(const ScopedMessageQueue &) = delete;
	ScopedMessageQueue &operator=(const ScopedMessageQueue &) = delete;

	MessageQueue *operator->() { return queue; }
	MessageQueue &operator*() { return *queue; }
};

#endif // TESTS_MESSAGE_QUEUE_SCOPE_H
