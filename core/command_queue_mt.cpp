#include "core/command_queue_mt.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"

void CommandQueueMT::lock() {
	if (mutex) {
		mutex->lock();
	}
}

void CommandQueueMT::unlock() {
	if (mutex) {
		mutex->unlock();
	}
}

void CommandQueueMT::wait_for_flush() {
	OS::get_singleton()->delay_usec(1000);
}

void *CommandQueueMT::allocate(uint32_t p_size) {
	const uint32_t alloc_size = p_size + HEADER_SIZE;
	while (true) {
		bool fits;
		if (write_ptr < dealloc_ptr) {
			// Strictly more, so the writer never reaches the reclaim position.
			fits = (dealloc_ptr - write_ptr) > alloc_size;
		} else if (COMMAND_MEM_SIZE - write_ptr >= alloc_size + HEADER_SIZE) {
			// Keeps room behind the command for a later wrap marker.
			fits = true;
		} else if (dealloc_ptr == 0) {
			// Wrapping now would meet the reclaim position.
			fits = false;
		} else {
			ERR_FAIL_COND_V((COMMAND_MEM_SIZE - write_ptr) < sizeof(uint32_t), NULL);
			_header_at(write_ptr) = 0;
			write_ptr = 0;
			continue;
		}

		if (fits) {
			_header_at(write_ptr) = (p_size << 1) | 1;
			write_ptr += HEADER_SIZE;
			void *cmd = &command_mem[write_ptr];
			write_ptr += p_size;
			return cmd;
		}
		if (!dealloc_one()) {
			return nullptr;
		}
	}
}

void *CommandQueueMT::allocate_and_lock(uint32_t p_size) {
	lock();
	void *ret;
	while ((ret = allocate(p_size)) == nullptr) {
		unlock();
		wait_for_flush();
		lock();
	}
	return ret;
}

bool CommandQueueMT::dealloc_one() {
	while (true) {
		if (dealloc_ptr == write_ptr) {
			return false;
		}
		uint32_t header = _header_at(dealloc_ptr);
		if (header == 0) {
			dealloc_ptr = 0;
			continue;
		}
		if (header & 1) {
			return false; // Not run yet.
		}
		dealloc_ptr += (header >> 1) + HEADER_SIZE;
		return true;
	}
}

CommandQueueMT::SyncSemaphore *CommandQueueMT::_alloc_sync_sem() {
	while (true) {
		lock();
		for (int i = 0; i < SYNC_SEMAPHORES; i++) {
			if (!sync_sems[i].in_use) {
				sync_sems[i].in_use = true;
				unlock();
				return &sync_sems[i];
			}
		}
		unlock();
		OS::get_singleton()->delay_usec(1000);
	}
}

void CommandQueueMT::_wait_sync(SyncSemaphore *p_ss) {
	p_ss->sem->wait();
	lock();
	p_ss->in_use = false;
	unlock();
}

bool CommandQueueMT::_flush_one(bool p_lock) {
	if (p_lock) {
		lock();
	}
	while (true) {
		if (read_ptr == write_ptr) {
			if (p_lock) {
				unlock();
			}
			return false;
		}
		uint32_t &header = _header_at(read_ptr);
		uint32_t size = header >> 1;
		if (size == 0) {
			read_ptr = 0; // Wrap marker.
			continue;
		}

		CommandBase *cmd = reinterpret_cast<CommandBase *>(&command_mem[read_ptr + HEADER_SIZE]);
		// Moved on before the call, so a command may flush or push itself.
		read_ptr += HEADER_SIZE + size;
		if (p_lock) {
			unlock();
		}
		cmd->call();
		if (p_lock) {
			lock();
		}
		cmd->post();
		cmd->~CommandBase();
		header &= ~(uint32_t)1;
		if (p_lock) {
			unlock();
		}
		return true;
	}
}

void CommandQueueMT::flush_all() {
	lock();
	while (_flush_one(false)) {
	}
	unlock();
}

void CommandQueueMT::wait_and_flush_one() {
	ERR_FAIL_COND(!sync);
	sync->wait();
	flush_one();
}

CommandQueueMT::CommandQueueMT(bool p_sync) {
	mutex = Mutex::create(true);
	for (int i = 0; i < SYNC_SEMAPHORES; i++) {
		sync_sems[i].sem = Semaphore::create();
		sync_sems[i].in_use = false;
	}
	if (p_sync) {
		sync = Semaphore::create();
	}
}

CommandQueueMT::~CommandQueueMT() {
	// Queued commands hold copies of their arguments: destroy them unrun.
	while (read_ptr != write_ptr) {
		uint32_t &header = _header_at(read_ptr);
		uint32_t size = header >> 1;
		if (size == 0) {
			read_ptr = 0;
			continue;
		}
		reinterpret_cast<CommandBase *>(&command_mem[read_ptr + HEADER_SIZE])->~CommandBase();
		header &= ~(uint32_t)1;
		read_ptr += HEADER_SIZE + size;
	}

	if (sync) {
		memdelete(sync);
	}
	if (mutex) {
		memdelete(mutex);
	}
	for (int i = 0; i < SYNC_SEMAPHORES; i++) {
		if (sync_sems[i].sem) {
			memdelete(sync_sems[i].sem);
		}
	}
}
