#ifndef MEMORY_H
#define MEMORY_H

// The engine allocator. Every block carries a 16-byte prefix: bytes 0-7
// hold the size the caller asked for (so the counters need no table of
// blocks), bytes 8-15 belong to the block's owner (array counts, Vector's
// reference count and size) and survive realloc_static.

#include "core/typedefs.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

class Memory {
	Memory();

	static uint64_t alloc_count;
	static uint64_t mem_usage;
	static uint64_t max_usage;

	static void _raise_peak();

public:
	// Returns size bytes 16 bytes into a fresh block, or null with a report.
	// The pad flag is accepted for callers' clarity; every block has the prefix.
	static void *alloc_static(size_t p_bytes, bool p_pad_align = false);
	// Null behaves as alloc_static; size 0 frees and returns null. On failure
	// the old block stays valid and owned by the caller.
	static void *realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align = false);
	// Reports and does nothing for null.
	static void free_static(void *p_ptr, bool p_pad_align = false);

	// For owners that keep freed blocks of alloc_static for reuse: the
	// counters see the block freed, or handed out again, as if the system
	// allocator had been asked; a kept block is finally released with
	// free_uncounted.
	static void count_as_freed(void *p_ptr);
	static void count_as_allocated(void *p_ptr);
	static void free_uncounted(void *p_ptr);

	// Unknown: always all bits set.
	static uint64_t get_mem_available();
	static uint64_t get_mem_usage();
	static uint64_t get_mem_max_usage();
	// Blocks currently handed out; for diagnostics and tests only.
	static uint64_t get_alloc_count();

#ifdef ZELVO_ALLOC_FAILURES
	// Builds with tests only. Counts the calling thread's allocations from
	// now on (alloc_static, and realloc_static when it grows a block) and
	// makes the p_fail_index-th one (1-based) fail as the system allocator
	// would; 0 only counts. Other threads are never affected.
	static void begin_allocation_failure(uint64_t p_fail_index);
	// Stops counting and failing; returns the allocations counted.
	static uint64_t end_allocation_failure();
#endif
};

// Allocator policy of the linked containers.
class DefaultAllocator {
public:
	_FORCE_INLINE_ static void *alloc(size_t p_memory) { return Memory::alloc_static(p_memory, false); }
	_FORCE_INLINE_ static void free(void *p_ptr) { Memory::free_static(p_ptr, false); }
};

// The allocation behind memnew; the description is ignored. Non-throwing,
// so when the allocator fails memnew yields null and constructs nothing.
void *operator new(size_t p_size, const char *p_description) noexcept;
// The allocation behind memnew_allocator; null on failure, as above.
void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept;
// Only reached if a constructor throws, which the engine never does.
void operator delete(void *p_mem, const char *p_description);
void operator delete(void *p_mem, void *(*p_allocfunc)(size_t p_size));

// Object hooks of memnew/memdelete. Objects overload them; any other type
// needs nothing done and always consents to deletion.
_ALWAYS_INLINE_ void postinitialize_handler(void *) {}
_ALWAYS_INLINE_ bool predelete_handler(void *) { return true; }

template <class T>
_ALWAYS_INLINE_ T *_post_initialize(T *p_obj) {
	if (p_obj) {
		postinitialize_handler(p_obj);
	}
	return p_obj;
}

#define memalloc(m_size) Memory::alloc_static(m_size)
#define memrealloc(m_mem, m_size) Memory::realloc_static(m_mem, m_size)
#define memfree(m_size) Memory::free_static(m_size)

#define memnew(m_class) _post_initialize(new ("") m_class)
#define memnew_allocator(m_class, m_allocator) new (m_allocator::alloc) m_class
#define memnew_placement(m_placement, m_class) new (m_placement) m_class

// Runs the pre-delete hook; on consent destroys and frees the object.
template <class T>
void memdelete(T *p_class) {
	if (!predelete_handler(p_class)) {
		return;
	}
	void *block = p_class;
	if constexpr (std::is_polymorphic<T>::value) {
		// The block starts at the most derived object, not at this base.
		block = dynamic_cast<void *>(p_class);
	}
	if constexpr (!std::is_trivially_destructible<T>::value) {
		p_class->~T();
	}
	Memory::free_static(block, false);
}

// Destroys and frees without the object hooks.
template <class T, class A>
void memdelete_allocator(T *p_class) {
	if constexpr (!std::is_trivially_destructible<T>::value) {
		p_class->~T();
	}
	A::free(p_class);
}

#define memdelete_notnull(m_v) \
	{                          \
		if (m_v) {             \
			memdelete(m_v);    \
		}                      \
	}

#define memnew_arr(m_class, m_count) memnew_arr_template<m_class>(m_count)

// Allocates and default-constructs p_elements elements, storing the count in
// the eight bytes below the first one. Zero elements give null. The byte
// size is computed in 64 bits and must fit 32 bits, so a huge count fails
// instead of wrapping into a short block.
template <typename T>
T *memnew_arr_template(size_t p_elements, const char * = "") {
	if (p_elements == 0) {
		return nullptr;
	}
	uint64_t len = 0;
	uint64_t *mem = nullptr;
	if (!_mul_overflow((uint64_t)p_elements, (uint64_t)sizeof(T), &len) && len <= UINT32_MAX) {
		mem = (uint64_t *)Memory::alloc_static(len, true);
	}
	T *failptr = nullptr;
	ERR_FAIL_COND_V(!mem, failptr);
	*(mem - 1) = p_elements;
	T *elems = (T *)mem;
	if constexpr (!std::is_trivially_default_constructible<T>::value) {
		for (size_t i = 0; i < p_elements; i++) {
			new (&elems[i]) T;
		}
	}
	return elems;
}

// Element count of an array from memnew_arr.
template <typename T>
size_t memarr_len(const T *p_class) {
	const uint64_t *ptr = (const uint64_t *)p_class;
	return *(ptr - 1);
}

// Destroys every element of an array from memnew_arr, then frees it.
template <typename T>
void memdelete_arr(T *p_class) {
	uint64_t *ptr = (uint64_t *)p_class;
	if constexpr (!std::is_trivially_destructible<T>::value) {
		uint64_t elem_count = *(ptr - 1);
		for (uint64_t i = 0; i < elem_count; i++) {
			p_class[i].~T();
		}
	}
	Memory::free_static(ptr, true);
}

// The one nil node shared by every red-black tree. Its layout matches the
// first four fields of every tree element. Constant-initialised, so trees
// built by other files' static initialisers already see it.
struct _GlobalNil {
	int color;
	_GlobalNil *right;
	_GlobalNil *left;
	_GlobalNil *parent;

	constexpr _GlobalNil() :
			color(1), right(this), left(this), parent(this) {}
};

class _GlobalNilClass {
public:
	static _GlobalNil _nil;
};

#endif // MEMORY_H
