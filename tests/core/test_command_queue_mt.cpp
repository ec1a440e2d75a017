#include "core/command_queue_mt.h"

#include "core/os/memory.h"
#include "support/error_capture.h"
#include "support/polling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Reads the ring's positions and headers for the tests, under the queue's
// lock like its producers, so a test may watch a queue other threads fill.
struct CommandQueueMTInspector {
	template <class F>
	static uint32_t locked(CommandQueueMT *q, F p_read) {
		q->lock();
		uint32_t value = p_read();
		q->unlock();
		return value;
	}
	static uint32_t read_ptr(CommandQueueMT *q) {
		return locked(q, [q]() { return q->read_ptr; });
	}
	static uint32_t write_ptr(CommandQueueMT *q) {
		return locked(q, [q]() { return q->write_ptr; });
	}
	static uint32_t dealloc_ptr(CommandQueueMT *q) {
		return locked(q, [q]() { return q->dealloc_ptr; });
	}
	static uint32_t header(CommandQueueMT *q, uint32_t p_offset) {
		return locked(q, [q, p_offset]() { return q->_header_at(p_offset); });
	}
	template <class T, class M>
	static uint32_t sync_command_slot() { return CommandQueueMT::_align_size(sizeof(CommandQueueMT::CommandSync<T, M>)) + CommandQueueMT::HEADER_SIZE; }
	static int sync_sems_in_use(CommandQueueMT *q) {
		q->lock();
		int n = 0;
		for (int i = 0; i < CommandQueueMT::SYNC_SEMAPHORES; i++) {
			n += q->sync_sems[i].in_use ? 1 : 0;
		}
		q->unlock();
		return n;
	}
};

typedef CommandQueueMTInspector Inspect;

namespace {

struct Blob {
	uint8_t bytes[4000];
};

// Counts its live copies, so a test sees every stored argument destroyed.
struct Tracked {
	static std::atomic<int> alive;
	int value = 0;
	Tracked(int p_value = 0) :
			value(p_value) { alive++; }
	Tracked(const Tracked &p_other) :
			value(p_other.value) { alive++; }
	~Tracked() { alive--; }
};
std::atomic<int> Tracked::alive{ 0 };

struct Target {
	std::vector<int> calls;
	std::atomic<int> count{ 0 };

	void record(int p_value) {
		calls.push_back(p_value);
		count++;
	}
	void record_blob(const Blob &p_blob, int p_value) { record(p_value + p_blob.bytes[0]); }
	void record_tracked(Tracked p_value) { record(p_value.value); }
	int sum(int p_a, const int &p_b) const { return p_a + p_b; }
	int current_count() { return count; }
	void nothing() { count++; }
};

struct QueueHolder {
	CommandQueueMT *queue;
	explicit QueueHolder(bool p_sync) :
			queue(memnew(CommandQueueMT(p_sync))) {}
	~QueueHolder() { memdelete(queue); }
	CommandQueueMT *operator->() { return queue; }
};

// A thread that runs the queue's commands as they come. finish() queues its
// stop behind everything pushed so far and waits for the thread to end.
class Consumer {
	QueueHolder &q;
	std::atomic<bool> quit{ false };
	std::thread thread;

	void stop() { quit = true; }

public:
	explicit Consumer(QueueHolder &p_q) :
			q(p_q), thread([this]() {
				while (!quit) {
					q->wait_and_flush_one();
				}
				q->flush_all();
			}) {}
	void finish() {
		q->push(this, &Consumer::stop);
		thread.join();
	}
};

} // namespace

TEST(CommandQueueMT, RunsCommandsInPushOrder) {
	QueueHolder q(false);
	Target t;
	for (int i = 0; i < 10; i++) {
		q->push(&t, &Target::record, i);
	}
	EXPECT_TRUE(t.calls.empty());
	EXPECT_TRUE(q->flush_one());
	EXPECT_EQ(t.calls, std::vector<int>({ 0 }));
	q->flush_all();
	EXPECT_EQ(t.calls, std::vector<int>({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
	EXPECT_FALSE(q->flush_one());
}

TEST(CommandQueueMT, FlushAllOnEmptyQueueReturnsAtOnce) {
	QueueHolder q(false);
	auto start = std::chrono::steady_clock::now();
	q->flush_all();
	EXPECT_FALSE(q->flush_one());
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(CommandQueueMT, HeadersAndCommandsStayEightByteAligned) {
	QueueHolder q(false);
	Target t;
	uint32_t before = Inspect::write_ptr(q.queue);
	q->push(&t, &Target::record, 1);
	uint32_t after = Inspect::write_ptr(q.queue);
	EXPECT_EQ(before, 0u);
	EXPECT_EQ(after % 8, 0u);
	uint32_t header = Inspect::header(q.queue, 0);
	EXPECT_EQ(header & 1, 1u);
	EXPECT_EQ((header >> 1) + CommandQueueMT::HEADER_SIZE, after);
	q->flush_all();
	// Ran: the low bit is cleared so the space can be reclaimed.
	EXPECT_EQ(Inspect::header(q.queue, 0) & 1, 0u);
}

TEST(CommandQueueMT, PushThatDoesNotFitAtTheEndWrapsToOffsetZero) {
	QueueHolder q(false);
	Target t;
	Blob blob = {};
	q->push(&t, &Target::record_blob, blob, 0);
	const uint32_t slot = Inspect::write_ptr(q.queue);
	int pushed = 1;
	// Fill until the next command no longer fits before the end.
	while (CommandQueueMT::COMMAND_MEM_SIZE - Inspect::write_ptr(q.queue) >= slot + CommandQueueMT::HEADER_SIZE) {
		q->push(&t, &Target::record_blob, blob, pushed++);
	}
	q->flush_all();
	ASSERT_EQ(Inspect::dealloc_ptr(q.queue), 0u);

	const uint32_t end = Inspect::write_ptr(q.queue);
	q->push(&t, &Target::record_blob, blob, pushed++);
	EXPECT_EQ(Inspect::header(q.queue, end), 0u);
	EXPECT_EQ(Inspect::write_ptr(q.queue), slot);
	// Two finished commands were reclaimed: the writer stays strictly behind.
	EXPECT_EQ(Inspect::dealloc_ptr(q.queue), 2 * slot);

	q->flush_all();
	ASSERT_EQ((int)t.calls.size(), pushed);
	EXPECT_EQ(t.calls.back(), pushed - 1);
	EXPECT_EQ(Inspect::read_ptr(q.queue), slot);
}

TEST(CommandQueueMT, FullRingMakesProducerWaitUntilOneCommandRan) {
	QueueHolder q(false);
	Target t;
	Blob blob = {};
	q->push(&t, &Target::record_blob, blob, 0);
	const uint32_t slot = Inspect::write_ptr(q.queue);
	// The ring holds this many unrun commands; one more must wait.
	const int capacity = (CommandQueueMT::COMMAND_MEM_SIZE - CommandQueueMT::HEADER_SIZE) / slot;
	std::atomic<int> pushed{ 1 };
	std::thread producer([&]() {
		for (int i = 1; i <= capacity; i++) {
			q->push(&t, &Target::record_blob, blob, i);
			pushed++;
		}
	});
	ASSERT_TRUE(wait_for([&]() { return pushed == capacity; }, 2000, 1));
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(pushed, capacity);

	// Wrapping to offset 0 needs the writer to stay strictly behind the
	// reclaim position: two finished commands make room for one.
	EXPECT_TRUE(q->flush_one());
	EXPECT_TRUE(q->flush_one());
	EXPECT_TRUE(wait_for([&]() { return pushed == capacity + 1; }, 2000, 1));
	producer.join();
	q->flush_all();
	ASSERT_EQ((int)t.calls.size(), capacity + 1);
	for (int i = 0; i <= capacity; i++) {
		EXPECT_EQ(t.calls[i], i);
	}
}

TEST(CommandQueueMT, BlockingCallReturnsValueAfterEarlierCommands) {
	QueueHolder q(true);
	Target t;
	Consumer consumer(q);

	for (int i = 0; i < 100; i++) {
		q->push(&t, &Target::record, i);
	}
	int count = -1;
	q->push_and_ret(&t, &Target::current_count, &count);
	EXPECT_EQ(count, 100);
	int sum = 0;
	q->push_and_ret(&t, &Target::sum, 40, 2, &sum);
	EXPECT_EQ(sum, 42);
	q->push_and_sync(&t, &Target::record, 100);
	EXPECT_EQ((int)t.calls.size(), 101);

	consumer.finish();
}

TEST(CommandQueueMT, NinthBlockingCallerWaitsForAFreeSemaphore) {
	QueueHolder q(false);
	Target t;
	const uint32_t slot = Inspect::sync_command_slot<Target, void (Target::*)()>();
	std::vector<std::thread> callers;
	for (int i = 0; i < 9; i++) {
		callers.emplace_back([&]() { q->push_and_sync(&t, &Target::nothing); });
	}
	ASSERT_TRUE(wait_for([&]() { return Inspect::write_ptr(q.queue) == 8 * slot; }, 2000, 1));
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	// Eight commands are queued; the ninth caller has no semaphore yet.
	EXPECT_EQ(Inspect::write_ptr(q.queue), 8 * slot);
	EXPECT_EQ(Inspect::sync_sems_in_use(q.queue), 8);

	EXPECT_TRUE(q->flush_one());
	EXPECT_TRUE(wait_for([&]() { return Inspect::write_ptr(q.queue) == 9 * slot; }, 2000, 1));
	q->flush_all();
	for (std::thread &c : callers) {
		c.join();
	}
	EXPECT_EQ(t.count, 9);
	EXPECT_EQ(Inspect::sync_sems_in_use(q.queue), 0);
}

TEST(CommandQueueMT, ManyBlockingCallersAllGetTheirOwnResult) {
	QueueHolder q(true);
	Target t;
	Consumer consumer(q);
	std::atomic<int> wrong{ 0 };
	std::vector<std::thread> callers;
	for (int c = 0; c < 12; c++) {
		callers.emplace_back([&, c]() {
			for (int i = 0; i < 50; i++) {
				int r = -1;
				q->push_and_ret(&t, &Target::sum, c * 1000, i, &r);
				if (r != c * 1000 + i) {
					wrong++;
				}
			}
		});
	}
	for (std::thread &c : callers) {
		c.join();
	}
	EXPECT_EQ(wrong, 0);
	consumer.finish();
}

TEST(CommandQueueMT, WaitAndFlushOneWithoutSyncReports) {
	QueueHolder q(false);
	ErrorCapture capture;
	q->wait_and_flush_one();
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !sync ' is true." }));
}

TEST(CommandQueueMT, ArgumentsAreCopiedAndReleased) {
	Target t;
	{
		QueueHolder q(false);
		{
			Tracked arg(7);
			q->push(&t, &Target::record_tracked, arg);
		}
		EXPECT_EQ(Tracked::alive, 1);
		q->flush_all();
		EXPECT_EQ(Tracked::alive, 0);
		EXPECT_EQ(t.calls, std::vector<int>({ 7 }));
	}
	{
		QueueHolder q(false);
		q->push(&t, &Target::record_tracked, Tracked(1));
		q->push(&t, &Target::record_tracked, Tracked(2));
		EXPECT_EQ(Tracked::alive, 2);
	}
	// Destroyed unrun with the queue.
	EXPECT_EQ(Tracked::alive, 0);
	EXPECT_EQ(t.calls.size(), 1u);
}
