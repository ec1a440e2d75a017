#include "core/os/memory.h"

#include "core/safe_refcount.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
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
// size class for the next allocation of that class, up to a byte limit.
// Behind those lists, every small block lives in a span (below), shared by
// all threads and reached in batches. The counters see every block freed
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
// About this many bytes of blocks move between a thread and the spans at a
// time, so the spans' lock is taken once per batch, not once per block.
const size_t BATCH_BYTES = 16 * 1024;
// Blocks past a thread's limit wait here, this many at most, to go back
// to their spans together.
const int OUTGOING_BLOCKS = 64;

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

// Free blocks are linked through their owner bytes (8-15).
_FORCE_INLINE_ uint8_t *&_next_block(uint8_t *p_block) {
	return *(uint8_t **)(p_block + 8);
}

// --- Spans ---
//
// Small blocks are carved from spans: 64 KiB pieces of 2 MiB regions mapped
// from the system, each span holding blocks of one class while any of them
// is out. A block finds its span from its address alone. A span whose
// blocks have all come back is free for any class; a region whose spans
// are all free is unmapped, except one spare, so a program whose use
// hovers around a region's worth doesn't map and unmap over and over.
// Memory goes back a region at a time: the free spans of a region still in
// use stay mapped, for blocks of any class. One lock guards all of it.

const size_t REGION_SIZE = size_t(2) << 20;
const size_t SPAN_SIZE = size_t(64) << 10;
const int SPANS_PER_REGION = int(REGION_SIZE / SPAN_SIZE);
// The region's bookkeeping takes the start of its first span.
const size_t REGION_HEADER_SIZE = 4096;

struct Span {
	// Blocks given back, ready to hand out again.
	uint8_t *free_blocks;
	// In its class's list of spans with room, or its region's free spans.
	Span *prev;
	Span *next;
	uint32_t block_size;
	uint32_t capacity;
	// Blocks cut from the span since it took its class; past them the span
	// holds no block yet, so a fresh span's pages are touched only as used.
	uint32_t carved;
	// Blocks out of the span: handed out or kept by a thread.
	uint32_t live;
	int32_t size_class;
	bool has_room_listed;
};

struct Region {
	Region *prev;
	Region *next; // among the regions with free spans
	Span *free_spans;
	int32_t spans_in_use;
	Span spans[SPANS_PER_REGION];
};

static_assert(sizeof(Region) <= REGION_HEADER_SIZE, "region bookkeeping fits before the first span's blocks");
static_assert(REGION_HEADER_SIZE % 16 == 0, "blocks keep 16-byte alignment");

// Constant-initialised and never destroyed: blocks are freed from static
// destructors and by threads ending after main returns.
struct SpanHeap {
	pthread_mutex_t lock;
	Span *with_room[SMALL_CLASSES];
	Region *with_free_spans;
	Region *spare;
};

SpanHeap heap = { PTHREAD_MUTEX_INITIALIZER, {}, nullptr, nullptr };

// A child forked while another thread held the lock would wait forever.
void _lock_for_fork() {
	pthread_mutex_lock(&heap.lock);
}

void _unlock_after_fork() {
	pthread_mutex_unlock(&heap.lock);
}

pthread_once_t fork_handlers_once = PTHREAD_ONCE_INIT;

void _install_fork_handlers() {
	pthread_atfork(_lock_for_fork, _unlock_after_fork, _unlock_after_fork);
}

class HeapLock {
public:
	HeapLock() { pthread_mutex_lock(&heap.lock); }
	~HeapLock() { pthread_mutex_unlock(&heap.lock); }
	HeapLock(const HeapLock &) = delete;
	HeapLock &operator=(const HeapLock &) = delete;
};

Span *_span_of(const uint8_t *p_block) {
	uintptr_t at = uintptr_t(p_block);
	Region *region = (Region *)(at & ~uintptr_t(REGION_SIZE - 1));
	return &region->spans[(at - uintptr_t(region)) / SPAN_SIZE];
}

Region *_region_of(Span *p_span) {
	return (Region *)(uintptr_t(p_span) & ~uintptr_t(REGION_SIZE - 1));
}

uint8_t *_span_start(Span *p_span) {
	Region *region = _region_of(p_span);
	int index = int(p_span - region->spans);
	return (uint8_t *)region + size_t(index) * SPAN_SIZE + (index == 0 ? REGION_HEADER_SIZE : 0);
}

template <class T>
void _link(T *&r_head, T *p_item) {
	p_item->prev = nullptr;
	p_item->next = r_head;
	if (r_head) {
		r_head->prev = p_item;
	}
	r_head = p_item;
}

template <class T>
void _unlink(T *&r_head, T *p_item) {
	if (p_item->prev) {
		p_item->prev->next = p_item->next;
	} else {
		r_head = p_item->next;
	}
	if (p_item->next) {
		p_item->next->prev = p_item->prev;
	}
}

// A fresh region, aligned to its size so blocks find it by their address;
// null when the system has no memory. Its pages are zero until touched.
Region *_map_region() {
	void *mem = mmap(nullptr, REGION_SIZE * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (mem == MAP_FAILED) {
		return nullptr;
	}
	uintptr_t from = uintptr_t(mem);
	uintptr_t start = (from + REGION_SIZE - 1) & ~uintptr_t(REGION_SIZE - 1);
	if (start > from) {
		munmap(mem, start - from);
	}
	if (from + REGION_SIZE * 2 > start + REGION_SIZE) {
		munmap((void *)(start + REGION_SIZE), from + REGION_SIZE * 2 - start - REGION_SIZE);
	}
	Region *region = (Region *)start;
	// One page fault and one TLB entry for the region instead of 512; about
	// a tenth off parsing and freeing a large JSON document. A hint only.
	madvise(region, REGION_SIZE, MADV_HUGEPAGE);
	for (int i = SPANS_PER_REGION - 1; i >= 0; i--) {
		region->spans[i].size_class = -1;
		region->spans[i].next = region->free_spans;
		region->free_spans = &region->spans[i];
	}
	return region;
}

// A span made over to p_class and listed as having room; null when no
// region can be had.
Span *_take_span(int p_class) {
	Region *region = heap.with_free_spans;
	if (!region) {
		region = heap.spare;
		heap.spare = nullptr;
		if (!region) {
			region = _map_region();
		}
		if (!region) {
			return nullptr;
		}
		_link(heap.with_free_spans, region);
	}
	Span *span = region->free_spans;
	region->free_spans = span->next;
	region->spans_in_use++;
	if (!region->free_spans) {
		_unlink(heap.with_free_spans, region);
	}
	uint8_t *start = _span_start(span);
	uint8_t *end = (uint8_t *)region + size_t(span - region->spans + 1) * SPAN_SIZE;
	span->free_blocks = nullptr;
	span->block_size = uint32_t(_class_block_size(p_class));
	span->capacity = uint32_t(size_t(end - start) / span->block_size);
	span->carved = 0;
	span->live = 0;
	span->size_class = p_class;
	span->has_room_listed = true;
	_link(heap.with_room[p_class], span);
	return span;
}

// A span all of whose blocks came back becomes free for any class; a
// region left with no span in use goes back to the system.
void _release_span(Span *p_span) {
	if (p_span->has_room_listed) {
		_unlink(heap.with_room[p_span->size_class], p_span);
	}
	p_span->size_class = -1;
	Region *region = _region_of(p_span);
	if (!region->free_spans) {
		_link(heap.with_free_spans, region);
	}
	p_span->next = region->free_spans;
	region->free_spans = p_span;
	region->spans_in_use--;
	if (region->spans_in_use > 0) {
		return;
	}
	_unlink(heap.with_free_spans, region);
	if (!heap.spare) {
		heap.spare = region;
		return;
	}
	munmap(region, REGION_SIZE);
}

// Up to p_count blocks of p_class, linked, into r_blocks; how many were
// had (fewer only when no memory is left).
int _take_from_spans(int p_class, int p_count, uint8_t *&r_blocks) {
	// Outside the lock: installing takes the C library's fork lock, which
	// a forking thread holds while it waits for ours.
	pthread_once(&fork_handlers_once, _install_fork_handlers);
	HeapLock lock;
	int taken = 0;
	r_blocks = nullptr;
	while (taken < p_count) {
		Span *span = heap.with_room[p_class];
		if (!span) {
			span = _take_span(p_class);
			if (!span) {
				break;
			}
		}
		while (taken < p_count) {
			uint8_t *block = span->free_blocks;
			if (block) {
				span->free_blocks = _next_block(block);
			} else if (span->carved < span->capacity) {
				block = _span_start(span) + size_t(span->carved) * span->block_size;
				span->carved++;
			} else {
				break;
			}
			span->live++;
			_next_block(block) = r_blocks;
			r_blocks = block;
			taken++;
		}
		if (!span->free_blocks && span->carved == span->capacity) {
			_unlink(heap.with_room[p_class], span);
			span->has_room_listed = false;
		}
	}
	return taken;
}

void _return_locked(uint8_t *p_block) {
	Span *span = _span_of(p_block);
	_next_block(p_block) = span->free_blocks;
	span->free_blocks = p_block;
	span->live--;
	if (span->live == 0) {
		_release_span(span);
		return;
	}
	if (!span->has_room_listed) {
		span->has_room_listed = true;
		_link(heap.with_room[span->size_class], span);
	}
}

// Gives back the blocks linked from p_blocks, of any classes.
void _return_to_spans(uint8_t *p_blocks) {
	if (!p_blocks) {
		return;
	}
	HeapLock lock;
	while (p_blocks) {
		uint8_t *next = _next_block(p_blocks);
		_return_locked(p_blocks);
		p_blocks = next;
	}
}

void _return_array_to_spans(uint8_t *const *p_blocks, int p_count) {
	HeapLock lock;
	for (int i = 0; i < p_count; i++) {
		_return_locked(p_blocks[i]);
	}
}

// --- Blocks kept by each thread ---

enum KeptState : uint8_t {
	KEPT_UNUSED,
	KEPT_OPEN,
	KEPT_CLOSED,
};

// Trivially destructible, so a block freed while the thread ends still
// finds it; KeptBlocksCleaner empties and closes it first.
struct KeptBlocks {
	uint8_t *heads[SMALL_CLASSES];
	size_t bytes;
	uint8_t *outgoing[OUTGOING_BLOCKS];
	int outgoing_count;
	KeptState state;
};

thread_local KeptBlocks kept = {};

struct KeptBlocksCleaner {
	bool armed = false;
	~KeptBlocksCleaner() {
		kept.state = KEPT_CLOSED;
		uint8_t *all = nullptr;
		for (int c = 0; c < SMALL_CLASSES; c++) {
			while (kept.heads[c]) {
				uint8_t *block = kept.heads[c];
				kept.heads[c] = _next_block(block);
				_next_block(block) = all;
				all = block;
			}
		}
		kept.bytes = 0;
		_return_to_spans(all);
		_return_array_to_spans(kept.outgoing, kept.outgoing_count);
		kept.outgoing_count = 0;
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

// A block of p_class from the spans; a batch of more is kept for the next
// allocations of the class (the list is empty when this is called). Null
// when the system has no memory.
uint8_t *_take_batch(int p_class) {
	size_t size = _class_block_size(p_class);
	int want = _kept_open() ? int(BATCH_BYTES / size) : 1;
	uint8_t *blocks;
	int taken = _take_from_spans(p_class, want, blocks);
	if (taken == 0) {
		return nullptr;
	}
	uint8_t *block = blocks;
	if (taken > 1) {
		kept.heads[p_class] = _next_block(block);
		kept.bytes += size * size_t(taken - 1);
	}
	return block;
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
		kept.heads[c] = _next_block(block);
		kept.bytes -= _class_block_size(c);
		return block;
	}
	return _take_batch(c);
}

void _send_back(uint8_t *p_block) {
	kept.outgoing[kept.outgoing_count++] = p_block;
	if (kept.outgoing_count == OUTGOING_BLOCKS) {
		_return_array_to_spans(kept.outgoing, kept.outgoing_count);
		kept.outgoing_count = 0;
	}
}

// Keeps or frees a block whose prefix records p_bytes.
_FORCE_INLINE_ void _give_back(uint8_t *p_block, uint64_t p_bytes) {
	if (!KEEP_BLOCKS || p_bytes > SMALL_LIMIT) {
		free(p_block);
		return;
	}
	if (!_kept_open()) {
		_return_array_to_spans(&p_block, 1);
		return;
	}
	int c = _small_class(p_bytes);
	size_t size = _class_block_size(c);
	if (kept.bytes + size > MAX_KEPT_BYTES) {
		_send_back(p_block);
		return;
	}
	_next_block(p_block) = kept.heads[c];
	kept.heads[c] = p_block;
	kept.bytes += size;
}

// The block resized for p_bytes, the owner's bytes and the contents carried
// over; a block that stays in its size class is kept as it is. On failure
// the old block is left as it was.
uint8_t *_resize_block(uint8_t *p_block, uint64_t p_old_bytes, size_t p_bytes) {
	bool old_small = p_old_bytes <= SMALL_LIMIT;
	bool new_small = p_bytes <= SMALL_LIMIT;
	if (!KEEP_BLOCKS || (!old_small && !new_small)) {
		return (uint8_t *)realloc(p_block, p_bytes + PREFIX_SIZE);
	}
	if (old_small && new_small && _small_class(p_old_bytes) == _small_class(p_bytes)) {
		return p_block;
	}
	uint8_t *block = _take_block(p_bytes);
	if (!block) {
		return nullptr;
	}
	size_t carried = p_old_bytes < p_bytes ? size_t(p_old_bytes) : p_bytes;
	memcpy(block + 8, p_block + 8, 8 + carried);
	_give_back(p_block, p_old_bytes);
	return block;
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
		_give_back(block, old_size);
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
	uint8_t *block = (uint8_t *)p_ptr - PREFIX_SIZE;
	_give_back(block, *(uint64_t *)block);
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
