#include "core/os/memory.h"

#include "core/safe_refcount.h"

#include <atomic>
#include <cstdlib>
#include <sys/single_threaded.h>

// Bytes ahead of every handed-out pointer: the size, then the owner's area.
// 16 keeps malloc's alignment for the caller.
static const size_t PREFIX_SIZE = 16;

uint64_t Memory::alloc_count = 0;
uint64_t Memory::mem_usage = 0;
uint64_t Memory::max_usage = 0;

_GlobalNil _GlobalNilClass::_nil;

void *operator new(size_t p_size, const char *p_description) noexcept {
	return Memory::alloc_static(p_size, false);
}

void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept {
	return p_allocfunc(p_size);
}

void operator delete(void *p_mem, const char *p_description) {
	Memory::free_static(p_mem, false);
}

void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size)) {
	// The matching free is unknown here; constructors never throw in the engine.
	CRASH_NOW();
}

#ifdef ZELVO_ALLOC_FAILURES
// Read on every allocation: set only while a test injects failures, so the
// common case is one relaxed load and a branch not taken.
static std::atomic<bool> failures_armed(false);
static thread_local bool failing_thread = false;
static thread_local uint64_t attempts = 0;
static thread_local uint64_t fail_index = 0;

// Counts one allocation of the armed thread; true when it is the one to fail.
static bool _injected_failure() {
	if (likely(!failures_armed.load(std::memory_order_relaxed)) || !failing_thread) {
		return false;
	}
	attempts++;
	return attempts == fail_index;
}

void Memory::begin_allocation_failure(uint64_t p_fail_index) {
	attempts = 0;
	fail_index = p_fail_index;
	failing_thread = true;
	failures_armed.store(true, std::memory_order_relaxed);
}

uint64_t Memory::end_allocation_failure() {
	// One thread injects at a time.
	failures_armed.store(false, std::memory_order_relaxed);
	failing_thread = false;
	fail_index = 0;
	return attempts;
}
#else
static inline bool _injected_failure() {
	return false;
}
#endif

void Memory::_raise_peak() {
	atomic_exchange_if_greater(&max_usage, atomic_load(&mem_usage));
}

// While the process has a single thread the counters need no locked
// instructions, which cost more than the rest of a small allocation. The C
// library clears the flag before a second thread starts, so every thread
// that can race on them takes the atomic path.
static _FORCE_INLINE_ bool _one_thread() {
	return __libc_single_threaded;
}

// The counters, passed in by the members that may name them.
struct Counters {
	uint64_t &count;
	uint64_t &usage;
	uint64_t &peak;
};

static _FORCE_INLINE_ void _count_allocated(Counters p_c, uint64_t p_bytes) {
	if (_one_thread()) {
		p_c.count++;
		p_c.usage += p_bytes;
		if (p_c.usage > p_c.peak) {
			p_c.peak = p_c.usage;
		}
		return;
	}
	atomic_increment(&p_c.count);
	// The usage right after this block counts towards the peak; no re-read.
	atomic_exchange_if_greater(&p_c.peak, atomic_add(&p_c.usage, p_bytes));
}

static _FORCE_INLINE_ void _count_freed(Counters p_c, uint64_t p_bytes) {
	if (_one_thread()) {
		p_c.count--;
		p_c.usage -= p_bytes;
		return;
	}
	atomic_decrement(&p_c.count);
	atomic_sub(&p_c.usage, p_bytes);
}

// --- Small blocks ---
//
// Text, values and dictionaries come and go by the million in small
// blocks, and the system allocator's own bookkeeping (merging freed
// neighbours, trimming the heap, faulting pages back in) then costs more
// than the work itself. Each thread keeps freed small blocks in lists by
// size class for the next allocation of that class, up to a byte limit;
// past it blocks go back to the system. The counters see every block freed
// and taken again as before. A small block is always made at its class's
// full size, so any block of a class can serve any request of it.
// AddressSanitizer builds keep nothing and size blocks exactly, so its
// checks see every free and every overrun.

namespace {

// Requests up to this many bytes are small; classes are 16 bytes apart.
const size_t SMALL_LIMIT = 1024;
const int SMALL_CLASSES = SMALL_LIMIT / 16 + 1;
// The most bytes of blocks one thread keeps.
const size_t MAX_KEPT_BYTES = 16 * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
const bool KEEP_BLOCKS = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool KEEP_BLOCKS = false;
#else
const bool KEEP_BLOCKS = true;
#endif
#else
const bool KEEP_BLOCKS = true;
#endif

_FORCE_INLINE_ int _small_class(size_t p_bytes) {
	return int((p_bytes + 15) >> 4);
}

_FORCE_INLINE_ size_t _class_block_size(int p_class) {
	return PREFIX_SIZE + (size_t(p_class) << 4);
}

enum KeptState : uint8_t {
	KEPT_UNUSED,
	KEPT_OPEN,
	KEPT_CLOSED,
};

// Free blocks are linked through their owner bytes (8-15). Trivially
// destructible, so a block freed while the thread ends still finds it;
// KeptBlocksCleaner empties and closes it first.
struct KeptBlocks {
	uint8_t *heads[SMALL_CLASSES];
	size_t bytes;
	KeptState state;
};

thread_local KeptBlocks kept = {};

struct KeptBlocksCleaner {
	bool armed = false;
	~KeptBlocksCleaner() {
		kept.state = KEPT_CLOSED;
		for (int c = 0; c < SMALL_CLASSES; c++) {
			while (kept.heads[c]) {
				uint8_t *block = kept.heads[c];
				kept.heads[c] = *(uint8_t **)(block + 8);
				free(block);
			}
		}
		kept.bytes = 0;
	}
};

thread_local KeptBlocksCleaner kept_cleaner;

// Arms the cleaner the first time a thread keeps a block, so threads that
// never free small blocks register nothing.
_FORCE_INLINE_ bool _kept_open() {
	if (likely(kept.state == KEPT_OPEN)) {
		return true;
	}
	if (kept.state == KEPT_CLOSED) {
		return false;
	}
	kept_cleaner.armed = true;
	kept.state = KEPT_OPEN;
	return true;
}

// A block for p_bytes, its prefix not yet written; null on failure.
_FORCE_INLINE_ uint8_t *_take_block(size_t p_bytes) {
	// Without kept blocks the sanitizer sees every block at its exact size.
	if (!KEEP_BLOCKS || p_bytes > SMALL_LIMIT) {
		return (uint8_t *)malloc(p_bytes + PREFIX_SIZE);
	}
	int c = _small_class(p_bytes);
	uint8_t *block = kept.heads[c];
	if (block) {
		kept.heads[c] = *(uint8_t **)(block + 8);
		kept.bytes -= _class_block_size(c);
		return block;
	}
	return (uint8_t *)malloc(_class_block_size(c));
}

// Keeps or frees a block whose prefix records p_bytes.
_FORCE_INLINE_ void _give_back(uint8_t *p_block, uint64_t p_bytes) {
	if (!KEEP_BLOCKS || p_bytes > SMALL_LIMIT || !_kept_open()) {
		free(p_block);
		return;
	}
	int c = _small_class(p_bytes);
	size_t size = _class_block_size(c);
	if (kept.bytes + size > MAX_KEPT_BYTES) {
		free(p_block);
		return;
	}
	*(uint8_t **)(p_block + 8) = kept.heads[c];
	kept.heads[c] = p_block;
	kept.bytes += size;
}

// The system block resized for p_bytes, the prefix carried over; a block
// that stays in its size class is kept as it is.
uint8_t *_resize_block(uint8_t *p_block, uint64_t p_old_bytes, size_t p_bytes) {
	if (!KEEP_BLOCKS || p_bytes > SMALL_LIMIT) {
		return (uint8_t *)realloc(p_block, p_bytes + PREFIX_SIZE);
	}
	int c = _small_class(p_bytes);
	if (p_old_bytes <= SMALL_LIMIT && _small_class(p_old_bytes) == c) {
		return p_block;
	}
	return (uint8_t *)realloc(p_block, _class_block_size(c));
}

} // namespace

void *Memory::alloc_static(size_t p_bytes, bool p_pad_align) {
	uint8_t *mem = nullptr;
	if (p_bytes <= SIZE_MAX - PREFIX_SIZE && !_injected_failure()) {
		mem = _take_block(p_bytes);
	}
	ERR_FAIL_COND_V(!mem, NULL);

	*(uint64_t *)mem = p_bytes;
	_count_allocated({ alloc_count, mem_usage, max_usage }, p_bytes);
	return mem + PREFIX_SIZE;
}

void *Memory::realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align) {
	if (p_memory == nullptr) {
		return alloc_static(p_bytes, p_pad_align);
	}
	uint8_t *mem = nullptr;
	if (p_bytes > SIZE_MAX - PREFIX_SIZE) {
		// No system block can hold it: fail before the counters move, so
		// they keep matching the old block.
		ERR_FAIL_COND_V(!mem, NULL);
	}
	uint8_t *block = (uint8_t *)p_memory - PREFIX_SIZE;
	uint64_t old_size = *(uint64_t *)block;
	if (p_bytes > old_size && _injected_failure()) {
		ERR_FAIL_COND_V(!mem, NULL);
	}
	if (p_bytes == 0) {
		atomic_sub(&mem_usage, old_size);
		free(block);
		// A success like any other: no stale explanation survives it.
		_err_error_exists = false;
		return nullptr;
	}

	// realloc carries bytes 8-15, the owner's header, over unchanged. On
	// failure the old block, its prefix and the counters stay as they were.
	mem = _resize_block(block, old_size, p_bytes);
	ERR_FAIL_COND_V(!mem, NULL);
	*(uint64_t *)mem = p_bytes;
	if (old_size >= p_bytes) {
		atomic_sub(&mem_usage, old_size - p_bytes);
	} else {
		atomic_add(&mem_usage, (uint64_t)p_bytes - old_size);
		_raise_peak();
	}
	return mem + PREFIX_SIZE;
}

void Memory::free_static(void *p_ptr, bool p_pad_align) {
	ERR_FAIL_COND(p_ptr == NULL);
	uint8_t *block = (uint8_t *)p_ptr - PREFIX_SIZE;
	uint64_t size = *(uint64_t *)block;
	_count_freed({ alloc_count, mem_usage, max_usage }, size);
	_give_back(block, size);
}

void Memory::count_as_freed(void *p_ptr) {
	uint8_t *block = (uint8_t *)p_ptr - PREFIX_SIZE;
	_count_freed({ alloc_count, mem_usage, max_usage }, *(uint64_t *)block);
}

void Memory::count_as_allocated(void *p_ptr) {
	uint8_t *block = (uint8_t *)p_ptr - PREFIX_SIZE;
	_count_allocated({ alloc_count, mem_usage, max_usage }, *(uint64_t *)block);
}

void Memory::free_uncounted(void *p_ptr) {
	free((uint8_t *)p_ptr - PREFIX_SIZE);
}

uint64_t Memory::get_mem_available() {
	return UINT64_MAX;
}

uint64_t Memory::get_mem_usage() {
	return atomic_load(&mem_usage);
}

uint64_t Memory::get_mem_max_usage() {
	return atomic_load(&max_usage);
}

uint64_t Memory::get_alloc_count() {
	return atomic_load(&alloc_count);
}
