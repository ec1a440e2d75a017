#ifndef COMMAND_QUEUE_MT_H
#define COMMAND_QUEUE_MT_H

// Carries method calls from any thread to one consumer (a server thread, or
// the owner's own thread at a synchronisation point). Each call becomes a
// command object, the target, the method pointer and copies of the
// arguments, built in place in a fixed ring; the consumer runs them strictly
// in push order. Blocking calls wait on a semaphore until their command ran.
// No heap allocation after construction.
//
// Never make a blocking call from the consumer thread on its own queue: it
// would wait for itself.

#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/typedefs.h"

#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

class CommandQueueMT {
public:
	// Bytes of the ring.
	static constexpr uint32_t COMMAND_MEM_SIZE = 256 * 1024;
	// Headers and commands sit on 8-byte boundaries, since commands hold
	// pointers; the header value itself is 32 bits at the start of its slot.
	static constexpr uint32_t HEADER_SIZE = 8;
	// Blocking calls that may wait at the same time.
	static constexpr int SYNC_SEMAPHORES = 8;

private:
	struct SyncSemaphore {
		Semaphore *sem = nullptr;
		bool in_use = false;
	};

	struct CommandBase {
		virtual void call() = 0;
		virtual void post() {}
		virtual ~CommandBase() {}
	};

	// Wakes the blocked caller. The caller frees the record itself once its
	// wait returned, so no new caller can take the record and eat the post.
	struct SyncCommand : public CommandBase {
		SyncSemaphore *sync_sem = nullptr;
		virtual void post() override { sync_sem->sem->post(); }
	};

	// The parameter types of a method, stored by value.
	template <class M>
	struct MethodTraits;
	template <class C, class R, class... P>
	struct MethodTraits<R (C::*)(P...)> {
		typedef typename std::decay<R>::type Ret;
		typedef std::tuple<typename std::decay<P>::type...> Args;
		static constexpr size_t arg_count = sizeof...(P);
	};
	template <class C, class R, class... P>
	struct MethodTraits<R (C::*)(P...) const> {
		typedef typename std::decay<R>::type Ret;
		typedef std::tuple<typename std::decay<P>::type...> Args;
		static constexpr size_t arg_count = sizeof...(P);
	};

	// A call whose result is dropped; with SyncCommand as its base, one a
	// caller waits for.
	template <class T, class M, class B = CommandBase>
	struct Command : public B {
		T *instance;
		M method;
		typename MethodTraits<M>::Args args;

		template <class... A>
		Command(T *p_instance, M p_method, A &&...p_args) :
				instance(p_instance), method(p_method), args(std::forward<A>(p_args)...) {}
		virtual void call() override {
			std::apply([this](auto &...p_args) { (instance->*method)(p_args...); }, args);
		}
	};

	template <class T, class M>
	struct CommandRet : public SyncCommand {
		T *instance;
		M method;
		typename MethodTraits<M>::Args args;
		typename MethodTraits<M>::Ret *ret;

		template <class... A>
		CommandRet(T *p_instance, M p_method, typename MethodTraits<M>::Ret *p_ret, A &&...p_args) :
				instance(p_instance), method(p_method), args(std::forward<A>(p_args)...), ret(p_ret) {}
		virtual void call() override {
			*ret = std::apply([this](auto &...p_args) { return (instance->*method)(p_args...); }, args);
		}
	};

	template <class T, class M>
	using CommandSync = Command<T, M, SyncCommand>;

	alignas(16) uint8_t command_mem[COMMAND_MEM_SIZE];
	// Next command to run, next free byte, oldest command not yet reclaimed.
	uint32_t read_ptr = 0;
	uint32_t write_ptr = 0;
	uint32_t dealloc_ptr = 0;
	SyncSemaphore sync_sems[SYNC_SEMAPHORES];
	Mutex *mutex = nullptr;
	// Counts pushed commands for a consumer thread; null without one.
	Semaphore *sync = nullptr;

	friend struct CommandQueueMTInspector;

	static constexpr uint32_t _align_size(size_t p_size) { return (uint32_t)((p_size + 7) & ~(size_t)7); }

	uint32_t &_header_at(uint32_t p_offset) { return *reinterpret_cast<uint32_t *>(&command_mem[p_offset]); }

	// Room for a command of p_size bytes (a multiple of 8), mutex held; null
	// when the unreclaimed commands leave no room.
	void *allocate(uint32_t p_size);
	// As allocate, but waits for the consumer until it fits; returns with the
	// mutex held.
	void *allocate_and_lock(uint32_t p_size);

	template <class C, class... A>
	C *_construct_locked(A &&...p_args) {
		static_assert(alignof(C) <= HEADER_SIZE, "command arguments must not need more than 8-byte alignment");
		static_assert(sizeof(C) < COMMAND_MEM_SIZE / 2, "command too large for the ring");
		void *mem = allocate_and_lock(_align_size(sizeof(C)));
		return new (mem) C(std::forward<A>(p_args)...);
	}

	void _post_sync() {
		if (sync) {
			sync->post();
		}
	}

	SyncSemaphore *_alloc_sync_sem();
	// Waits until the command of p_ss ran, then frees the record.
	void _wait_sync(SyncSemaphore *p_ss);

	bool _flush_one(bool p_lock);

	template <class T, class M, class Tuple, size_t... I>
	void _push_and_ret(T *p_instance, M p_method, Tuple &&p_all, std::index_sequence<I...>) {
		typedef typename MethodTraits<M>::Ret R;
		R *ret = std::get<sizeof...(I)>(p_all);
		SyncSemaphore *ss = _alloc_sync_sem();
		CommandRet<T, M> *cmd = _construct_locked<CommandRet<T, M>>(p_instance, p_method, ret, std::get<I>(std::move(p_all))...);
		cmd->sync_sem = ss;
		unlock();
		_post_sync();
		_wait_sync(ss);
	}

public:
	void lock();
	void unlock();
	// The producer's back-off while the ring is full.
	void wait_for_flush();

	// Fire and forget: queues the call and returns at once.
	template <class T, class M, class... A>
	void push(T *p_instance, M p_method, A &&...p_args) {
		static_assert(sizeof...(A) == MethodTraits<M>::arg_count, "argument count does not match the method");
		_construct_locked<Command<T, M>>(p_instance, p_method, std::forward<A>(p_args)...);
		unlock();
		_post_sync();
	}

	// Queues the call with a result pointer as the last argument and waits
	// until it ran; the result is stored when this returns.
	template <class T, class M, class... A>
	void push_and_ret(T *p_instance, M p_method, A &&...p_args) {
		static_assert(sizeof...(A) == MethodTraits<M>::arg_count + 1, "expected the method's arguments and a result pointer");
		_push_and_ret(p_instance, p_method, std::forward_as_tuple(std::forward<A>(p_args)...), std::make_index_sequence<sizeof...(A) - 1>());
	}

	// Queues the call and waits until it ran.
	template <class T, class M, class... A>
	void push_and_sync(T *p_instance, M p_method, A &&...p_args) {
		static_assert(sizeof...(A) == MethodTraits<M>::arg_count, "argument count does not match the method");
		SyncSemaphore *ss = _alloc_sync_sem();
		CommandSync<T, M> *cmd = _construct_locked<CommandSync<T, M>>(p_instance, p_method, std::forward<A>(p_args)...);
		cmd->sync_sem = ss;
		unlock();
		_post_sync();
		_wait_sync(ss);
	}

	// Consumer side: runs the oldest command; false when none is queued.
	bool flush_one() { return _flush_one(true); }
	// Runs every queued command under one hold of the (recursive) mutex, so
	// a command may push to this queue.
	void flush_all();
	// For a consumer thread: waits for a push, then runs one command.
	void wait_and_flush_one();
	// Reclaims the space of the oldest finished command; false when there is
	// none. Mutex held.
	bool dealloc_one();

	// p_sync: the queue has a consumer thread that waits for pushes.
	explicit CommandQueueMT(bool p_sync);
	// Destroys the commands still queued without running them. Owners flush
	// first; no blocking caller may still be waiting.
	~CommandQueueMT();

	CommandQueueMT(const CommandQueueMT &) = delete;
	CommandQueueMT &operator=(const CommandQueueMT &) = delete;
};

#endif // COMMAND_QUEUE_MT_H
