#ifndef SAFE_REFCOUNT_H
#define SAFE_REFCOUNT_H

// Atomic counters shared by copy-on-write storage and reference bodies.
// They work on plain integers so a count can live inside a memory block
// (Vector keeps its count in the allocator's prefix).

#include <cstdint>

// Increments unless the count is 0; returns the new count, or 0 when it gave
// up. A body whose last handle is going away is never taken up again.
static inline uint32_t atomic_conditional_increment(volatile uint32_t *pw) {
	uint32_t tmp = __atomic_load_n(pw, __ATOMIC_SEQ_CST);
	while (true) {
		if (tmp == 0) {
			return 0;
		}
		if (__atomic_compare_exchange_n(pw, &tmp, tmp + 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
			return tmp + 1;
		}
	}
}

// Returns the new count; 0 means this was the last reference.
static inline uint32_t atomic_decrement(volatile uint32_t *pw) {
	return __atomic_sub_fetch(pw, 1, __ATOMIC_SEQ_CST);
}

// Returns the new count.
static inline uint32_t atomic_increment(volatile uint32_t *pw) {
	return __atomic_add_fetch(pw, 1, __ATOMIC_SEQ_CST);
}

static inline uint64_t atomic_conditional_increment(volatile uint64_t *pw) {
	uint64_t tmp = __atomic_load_n(pw, __ATOMIC_SEQ_CST);
	while (true) {
		if (tmp == 0) {
			return 0;
		}
		if (__atomic_compare_exchange_n(pw, &tmp, tmp + 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
			return tmp + 1;
		}
	}
}

static inline uint64_t atomic_decrement(volatile uint64_t *pw) {
	return __atomic_sub_fetch(pw, 1, __ATOMIC_SEQ_CST);
}

static inline uint64_t atomic_increment(volatile uint64_t *pw) {
	return __atomic_add_fetch(pw, 1, __ATOMIC_SEQ_CST);
}

// Adds in one atomic step; returns the new value.
template <class T>
static inline T atomic_add(volatile T *pw, T p_value) {
	return __atomic_add_fetch(pw, p_value, __ATOMIC_SEQ_CST);
}

template <class T>
static inline T atomic_sub(volatile T *pw, T p_value) {
	return __atomic_sub_fetch(pw, p_value, __ATOMIC_SEQ_CST);
}

// Raises *pw to p_value when it is below; never lowers it. Returns the
// value now stored.
template <class T>
static inline T atomic_exchange_if_greater(volatile T *pw, T p_value) {
	T tmp = __atomic_load_n(pw, __ATOMIC_SEQ_CST);
	while (true) {
		if (tmp >= p_value) {
			return tmp;
		}
		if (__atomic_compare_exchange_n(pw, &tmp, p_value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
			return p_value;
		}
	}
}

template <class T>
static inline T atomic_load(const volatile T *pw) {
	return __atomic_load_n(pw, __ATOMIC_SEQ_CST);
}

// A 32-bit reference count for bodies shared between handles.
struct SafeRefCount {
	// Takes one more reference unless the count already reached 0;
	// false means the body is going away and must not be used.
	inline bool ref() {
		return atomic_conditional_increment(&count) != 0;
	}

	// As ref(), returning the new count (0 when it gave up).
	inline uint32_t refval() {
		return atomic_conditional_increment(&count);
	}

	// Drops one reference; true when it was the last.
	inline bool unref() {
		return atomic_decrement(&count) == 0;
	}

	inline uint32_t unrefval() {
		return atomic_decrement(&count);
	}

	inline uint32_t get() const {
		return atomic_load(&count);
	}

	// Sets the count of a fresh body, before any other handle sees it.
	inline void init(uint32_t p_value = 1) {
		__atomic_store_n(&count, p_value, __ATOMIC_SEQ_CST);
	}

private:
	volatile uint32_t count = 0;
};

#endif // SAFE_REFCOUNT_H
