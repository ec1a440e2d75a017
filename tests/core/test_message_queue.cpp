
#include "core/class_db.h"
#include "core/reference.h"

#include "core/core_fixture.h"
#include "core/message_queue_scope.h"
#include "core/print_string.h"
#include "support/error_capture.h"
#include "support/polling.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Logs what the queue runs on it.
class MqTarget : public Object {
	ZVCLASS(MqTarget, Object);

public:
	std::vector<std::string> *log = nullptr;
	std::function<void()> action;
	int value = 0;

	Variant record(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		Array args;
		for (int i = 0; i < p_argcount; i++) {
			args.push_back(*p_args[i]);
		}
		log->push_back("call " + str(String(Variant(args))));
		if (action) {
			std::function<void()> a = action;
			action = nullptr;
			a();
		}
		return Variant();
	}
	void set_value(int p_value) {
		value = p_value;
		log->push_back("set " + std::to_string(p_value));
	}
	int get_value() const { return value; }

protected:
	void _notification(int p_what) {
		if (log && p_what >= 100) {
			log->push_back("notify " + std::to_string(p_what));
		}
	}
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "record", &MqTarget::record);
		ClassDB::bind_method(D_METHOD("set_value", "value"), &MqTarget::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &MqTarget::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

class MessageQueueTest : public testing::Test {
protected:
	std::vector<std::string> log;
	MqTarget *target = nullptr;

	void SetUp() override {
		target = memnew(MqTarget);
		target->log = &log;
	}
	void TearDown() override {
		if (target) {
			memdelete(target);
		}
	}
};

const uint32_t HEADER = sizeof(MessageQueue::Message);

// Pushes notifications until one is refused; the count that fit.
int fill_with_notifications(MessageQueue &p_queue, ObjectID p_id) {
	ErrorCapture quiet;
	int pushed = 0;
	while (p_queue.push_notification(p_id, 100) == OK) {
		pushed++;
	}
	return pushed;
}

} // namespace

// --- Capacity ---

TEST_F(MessageQueueTest, DefaultCapacityIsOneMebibyteAndItsLastByteStaysUnused) {
	ScopedMessageQueue queue;
	// Records fit while the end stays strictly below the capacity.
	EXPECT_EQ(fill_with_notifications(*queue, 0), int((1048576 - 1) / HEADER));
}

TEST_F(MessageQueueTest, PushThatWouldReachTheCapacityExactlyFails) {
	// The smallest size in KB that headers fill exactly.
	int kb = 1;
	while ((kb * 1024) % HEADER != 0) {
		kb++;
	}
	ScopedMessageQueue queue(kb);
	EXPECT_EQ(fill_with_notifications(*queue, 0), int(kb * 1024 / HEADER) - 1);
}

TEST_F(MessageQueueTest, FullQueueReportsTheRefusedCallAndWhatItHolds) {
	ScopedMessageQueue queue(0);
	Object *plain = memnew(Object);
	ObjectID id = plain->get_instance_id();

	ErrorCapture capture;
	EXPECT_EQ(queue->push_call(plain, "foo"), ERR_OUT_OF_MEMORY);
	std::vector<std::string> lines;
	for (const CapturedLine &l : capture.prints) {
		lines.push_back(l.text);
	}
	EXPECT_EQ(lines, (std::vector<std::string>{ "failed method: Object:foo target ID: " + std::to_string(id), "TOTAL BYTES: 0", "NULL count: 0" }));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Message queue out of memory. Try increasing 'message_queue_size_kb' in project settings");
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: ERR_OUT_OF_MEMORY");

	capture.clear();
	EXPECT_EQ(queue->push_set(id, "value", 1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(queue->push_notification(id + 1000, 7), ERR_OUT_OF_MEMORY);
	ASSERT_GE(capture.prints.size(), 4u);
	EXPECT_EQ(capture.prints[0].text, "failed set: Object:value target ID: " + std::to_string(id));
	EXPECT_EQ(capture.prints[3].text, "failed notification: 7 target ID: " + std::to_string(id + 1000));
	memdelete(plain);
	queue->flush();
}

// Print and error handlers run under the global lock and may use the queue.
// A push that still held the queue's lock while reporting a full queue would
// deadlock against a thread holding the global lock and pushing.
TEST_F(MessageQueueTest, FullQueueReportsAfterReleasingItsLock) {
	ScopedMessageQueue queue(0);
	struct Probe {
		MessageQueue *queue = nullptr;
		std::thread other;
		std::atomic<bool> other_done{ false };
		bool lock_was_free = false;
	} probe;
	probe.queue = &*queue;
	PrintHandlerList handler;
	handler.user_data = &probe;
	handler.handler = [](void *p_probe, const String &, bool) {
		Probe *p = static_cast<Probe *>(p_probe);
		if (p->other.joinable()) {
			return;
		}
		// Another thread takes the queue's lock while this report runs.
		p->other = std::thread([p]() {
			p->queue->flush();
			p->other_done = true;
		});
		p->lock_was_free = wait_for([p]() { return p->other_done.load(); }, 2000);
	};
	ErrorCapture quiet;
	add_print_handler(&handler);
	EXPECT_EQ(queue->push_notification(target, 101), ERR_OUT_OF_MEMORY);
	remove_print_handler(&handler);
	ASSERT_TRUE(probe.other.joinable());
	probe.other.join();
	EXPECT_TRUE(probe.lock_was_free);
}

TEST_F(MessageQueueTest, StatisticsCountPendingRecordsByKind) {
	ScopedMessageQueue queue;
	ObjectID gone = target->get_instance_id() + 100000;
	queue->push_call(target, "record", 1);
	queue->push_call(target, "record");
	queue->push_set(target->get_instance_id(), "value", 2);
	queue->push_notification(target, 101);
	queue->push_notification(gone, 101);

	ErrorCapture capture;
	queue->statistics();
	std::vector<std::string> lines;
	for (const CapturedLine &l : capture.prints) {
		lines.push_back(l.text);
	}
	uint32_t total = 5 * HEADER + 2 * sizeof(Variant);
	EXPECT_EQ(lines, (std::vector<std::string>{ "TOTAL BYTES: " + std::to_string(total), "NULL count: 1", "SET value: 1", "CALL record: 2", "NOTIFY 101: 1" }));
	queue->flush();
}

TEST_F(MessageQueueTest, StatisticsDuringAFlushSeeOnlyWhatIsStillPending) {
	ScopedMessageQueue queue;
	ErrorCapture capture;
	target->action = [&]() { queue->statistics(); };
	queue->push_call(target, "record");
	queue->push_notification(target, 101);
	queue->flush();
	std::vector<std::string> lines;
	for (const CapturedLine &l : capture.prints) {
		lines.push_back(l.text);
	}
	uint32_t total = 2 * HEADER;
	EXPECT_EQ(lines, (std::vector<std::string>{ "TOTAL BYTES: " + std::to_string(total), "NULL count: 0", "NOTIFY 101: 1" }));
}

TEST_F(MessageQueueTest, UnusableSizesMakeAQueueThatRefusesEverything) {
	const int64_t sizes[] = { -1, 4 * 1024 * 1024, int64_t(1) << 40 };
	for (int64_t kb : sizes) {
		SCOPED_TRACE(kb);
		ErrorCapture capture;
		ScopedMessageQueue queue(kb);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
		EXPECT_EQ(queue->push_notification(target, 100), ERR_OUT_OF_MEMORY);
	}
}

TEST_F(MessageQueueTest, OnlyOneQueueIsTheSingleton) {
	ScopedMessageQueue first;
	ErrorCapture capture;
	{
		MessageQueue second;
		EXPECT_EQ(MessageQueue::get_singleton(), &*first);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' singleton != __null ' is true.");
	}
	EXPECT_EQ(MessageQueue::get_singleton(), &*first);
}

// --- Refused pushes ---

TEST_F(MessageQueueTest, CountsOutsideTheSixteenBitFieldAreRefused) {
	ScopedMessageQueue queue;
	ErrorCapture capture;
	EXPECT_EQ(queue->push_notification(target, -1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(queue->push_notification(target, 32768), ERR_INVALID_PARAMETER);
	EXPECT_EQ(queue->push_call(target->get_instance_id(), "record", nullptr, 32768), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_notification < 0 ' is true. returned: ERR_INVALID_PARAMETER",
									   "Condition ' p_notification > MAX_COUNT ' is true. returned: ERR_INVALID_PARAMETER",
									   "Condition ' p_argcount < 0 || p_argcount > MAX_COUNT ' is true. returned: ERR_INVALID_PARAMETER",
							   }));

	// Nothing was queued; the edge values still are.
	EXPECT_EQ(queue->push_notification(target, 0), OK);
	EXPECT_EQ(queue->push_notification(target, 32767), OK);
	queue->flush();
	EXPECT_EQ(log, (std::vector<std::string>{ "notify 32767" }));
	EXPECT_EQ(queue->get_max_buffer_usage(), int(2 * HEADER));
}

// --- Flushing ---

TEST_F(MessageQueueTest, RecordsRunInPushOrderWithPushesDuringTheFlushLast) {
	ScopedMessageQueue queue;
	target->action = [&]() { queue->push_call(target, "record", "late"); };
	EXPECT_EQ(queue->push_call(target, "record", 1, Variant(), 3), OK);
	EXPECT_EQ(queue->push_set(target, "value", 5), OK);
	EXPECT_EQ(queue->push_notification(target, 102), OK);
	Variant a = 1, nil, c = 3;
	const Variant *args[] = { &a, &nil, &c };
	EXPECT_EQ(queue->push_call(target->get_instance_id(), "record", args, 3), OK);

	queue->flush();
	EXPECT_EQ(log, (std::vector<std::string>{ "call [1]", "set 5", "notify 102", "call [1, Null, 3]", "call [late]" }));
	// The record pushed during the flush is not part of the peak.
	EXPECT_EQ(queue->get_max_buffer_usage(), int(4 * HEADER + 5 * sizeof(Variant)));

	log.clear();
	queue->flush();
	EXPECT_TRUE(log.empty());
}

TEST_F(MessageQueueTest, NestedFlushReturnsAndTheOuterOneRunsEverything) {
	ScopedMessageQueue queue;
	target->action = [&]() {
		queue->push_call(target, "record", "pushed");
		queue->flush();
		log.push_back("nested flush returned");
	};
	queue->push_call(target, "record", 1);
	queue->push_call(target, "record", 2);
	queue->flush();
	EXPECT_EQ(log, (std::vector<std::string>{ "call [1]", "nested flush returned", "call [2]", "call [pushed]" }));
}

TEST_F(MessageQueueTest, RecordOfAFreedTargetIsDroppedAndItsValuesReleased) {
	ScopedMessageQueue queue;
	Reference *payload = memnew(Reference);
	Ref<Reference> held(payload);
	ObjectID payload_id = payload->get_instance_id();
	queue->push_call(target, "record", Variant(held));
	queue->push_set(target, "value", Variant(held));
	held.unref();

	memdelete(target);
	target = nullptr;
	ErrorCapture capture;
	queue->flush();
	EXPECT_TRUE(capture.empty());
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(ObjectDB::get_instance(payload_id), nullptr);
}

TEST_F(MessageQueueTest, FailedCallsArePrintedOnlyWhenAsked) {
	ScopedMessageQueue queue;
	queue->push_call(target, "missing");
	queue->push_call(target->get_instance_id(), "missing", nullptr, 0, true);
	queue->push_set(target, "no_such_property", 1);
	ErrorCapture capture;
	queue->flush();
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Error calling deferred method: 'MqTarget::missing': Method not found." }));
}

TEST_F(MessageQueueTest, DestroyingTheQueueRunsNothingAndReleasesTheValues) {
	Reference *payload = memnew(Reference);
	ObjectID payload_id = payload->get_instance_id();
	{
		ScopedMessageQueue queue;
		Ref<Reference> held(payload);
		queue->push_call(target, "record", Variant(held));
		queue->push_notification(target, 103);
	}
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(ObjectDB::get_instance(payload_id), nullptr);
	EXPECT_EQ(MessageQueue::get_singleton(), nullptr);
}

// --- Deferred calls of objects ---

TEST_F(MessageQueueTest, CallDeferredRunsAtTheFlushWithItsLeadingArguments) {
	ScopedMessageQueue queue;
	target->call_deferred("record", "a", Variant(), "c");
	EXPECT_TRUE(log.empty());
	queue->flush();
	EXPECT_EQ(log, (std::vector<std::string>{ "call [a]" }));
}

TEST_F(MessageQueueTest, ScriptCallDeferredChecksItsFirstArgument) {
	ScopedMessageQueue queue;
	MethodBind *bind = ClassDB::get_method("MqTarget", "call_deferred");
	ASSERT_NE(bind, nullptr);
	Variant::CallError ce;
	EXPECT_EQ(bind->call(target, nullptr, 0, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 0);

	Variant not_text = 3;
	const Variant *bad[] = { &not_text };
	bind->call(target, bad, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.expected, Variant::STRING);

	Variant name = "record", nil;
	const Variant *good[] = { &name, &nil };
	bind->call(target, good, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	queue->flush();
	EXPECT_EQ(log, (std::vector<std::string>{ "call [Null]" }));
}
