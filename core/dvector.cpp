#include "core/dvector.h"

MemoryPool::Alloc *MemoryPool::allocs = nullptr;
MemoryPool::Alloc *MemoryPool::free_list = nullptr;
uint32_t MemoryPool::alloc_count = 0;
uint32_t MemoryPool::allocs_used = 0;
Mutex *MemoryPool::alloc_mutex = nullptr;
uint32_t MemoryPool::total_memory = 0;
uint32_t MemoryPool::max_memory = 0;

void MemoryPool::setup(uint32_t p_max_allocs) {
	ERR_FAIL_COND(p_max_allocs == 0);
	allocs = memnew_arr(Alloc, p_max_allocs);
	ERR_FAIL_NULL(allocs);
	alloc_count = p_max_allocs;
	for (uint32_t i = 0; i < alloc_count - 1; i++) {
		allocs[i].next_free = &allocs[i + 1];
	}
	allocs[alloc_count - 1].next_free = nullptr;
	free_list = &allocs[0];
	allocs_used = 0;
	alloc_mutex = Mutex::create(true);
}

void MemoryPool::cleanup() {
	if (allocs) {
		memdelete_arr(allocs);
	}
	memdelete_notnull(alloc_mutex);
	allocs = nullptr;
	free_list = nullptr;
	alloc_count = 0;
	alloc_mutex = nullptr;

	ERR_EXPLAIN("There are still MemoryPool allocs in use at exit!");
	ERR_FAIL_COND(allocs_used > 0);
}

MemoryPool::Alloc *MemoryPool::take_slot(uint32_t p_size) {
	MutexLock guard(alloc_mutex);
	// ">=": after cleanup the count is 0 while leaked slots may still count.
	if (allocs_used >= alloc_count || !free_list) {
		return nullptr;
	}
	Alloc *slot = free_list;
	free_list = slot->next_free;
	allocs_used++;
	slot->next_free = nullptr;
	slot->refcount.set(1);
	slot->lock.set(0);
	slot->pool_id = -1;
	slot->size = p_size;
	return slot;
}

void MemoryPool::give_back(Alloc *p_alloc) {
	MutexLock guard(alloc_mutex);
	p_alloc->next_free = free_list;
	free_list = p_alloc;
	allocs_used--;
}

void MemoryPool::change_memory(uint32_t p_old, uint32_t p_new) {
	MutexLock guard(alloc_mutex);
	// Unsigned wrap-around makes a shrink a subtraction.
	total_memory += p_new - p_old;
	if (total_memory > max_memory) {
		max_memory = total_memory;
	}
}
