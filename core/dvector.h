#ifndef DVECTOR_H
#define DVECTOR_H

// Pooled arrays: copy-on-write arrays whose storage is described by a slot
// of the process-wide MemoryPool. Copies share one slot until one of them
// changes; Read and Write accessors count themselves in the slot, and a slot
// with a live accessor cannot be resized (they do not exclude each other).
// Variant includes this header: keep it lean.

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/safe_refcount.h"
#include "core/ustring.h"

#include <cstring>
#include <type_traits>

struct Vector2;
struct Vector3;
struct Color;

// The fixed table of slots behind all pooled arrays. Static only: one per
// process, from setup (core registration) to cleanup (last step of
// unregistration).
struct MemoryPool {
	// A 32-bit counter changed only atomically.
	struct Counter {
		volatile uint32_t value = 0;

		operator uint32_t() const { return atomic_load(&value); }
		void set(uint32_t p_value) { __atomic_store_n(&value, p_value, __ATOMIC_SEQ_CST); }
		uint32_t increment() { return atomic_increment(&value); }
		uint32_t decrement() { return atomic_decrement(&value); }
		// Gives up (returning 0) once the count is 0.
		uint32_t conditional_increment() { return atomic_conditional_increment(&value); }
	};

	// One slot. Free while on free_list, with mem null and size 0.
	struct Alloc {
		Counter refcount; // arrays sharing this slot
		Counter lock; // live Read and Write accessors
		void *mem = nullptr; // element storage, one engine allocator block
		int32_t pool_id = -1; // no pool allocator is configured; always -1
		uint32_t size = 0; // bytes: element count times element size
		Alloc *next_free = nullptr;
	};

	static Alloc *allocs;
	static Alloc *free_list;
	static uint32_t alloc_count;
	// The fields below are guarded by alloc_mutex (recursive).
	static uint32_t allocs_used;
	static Mutex *alloc_mutex;
	// Bytes of pooled storage in use, and the peak it reached (never lowered).
	static uint32_t total_memory;
	static uint32_t max_memory;

	// Makes p_max_allocs free slots (at least 1) and the pool mutex. Called
	// once before any pooled array grows.
	static void setup(uint32_t p_max_allocs = (1 << 16));
	// Frees the slots and the mutex; reports slots still taken.
	static void cleanup();

	// Pops a free slot, reset for use with refcount 1 and lock 0; null when
	// every slot is taken (the caller reports).
	static Alloc *take_slot(uint32_t p_size);
	// Pushes a slot whose storage is already freed back on the free list.
	static void give_back(Alloc *p_alloc);
	// Adds p_new - p_old bytes to total_memory and raises max_memory to it.
	static void change_memory(uint32_t p_old, uint32_t p_new);
};

template <class T>
class PoolVector {
	MemoryPool::Alloc *alloc = nullptr;

	// Gives a shared array its own slot and storage. Both slots are locked
	// while elements are copied so neither is resized. Without a free slot
	// it reports and the slot stays shared: callers check _is_private().
	void _copy_on_write();
	// True when changes through this array can reach no other array.
	bool _is_private() const { return !alloc || alloc->refcount == 1; }
	void _reference(const PoolVector &p_other);
	void _unreference();
	// Destroys the elements of a slot nobody holds and returns it to the pool.
	static void _release(MemoryPool::Alloc *p_alloc);
	// The storage work of resize, on a private slot.
	Error _resize_private(int p_size, uint32_t p_bytes);

public:
	// Base of Read and Write: holds the slot's lock while it lives.
	class Access {
		friend class PoolVector;

	protected:
		MemoryPool::Alloc *alloc = nullptr;
		T *mem = nullptr;

		void _acquire(MemoryPool::Alloc *p_alloc) {
			alloc = p_alloc;
			if (alloc) {
				alloc->lock.increment();
				mem = (T *)alloc->mem;
			}
		}
		void _release() {
			if (alloc) {
				alloc->lock.decrement();
			}
			alloc = nullptr;
			mem = nullptr;
		}
		void _assign(const Access &p_other) {
			if (alloc == p_other.alloc) {
				return;
			}
			_release();
			_acquire(p_other.alloc);
		}

	public:
		Access() {}
		virtual ~Access() { _release(); }
	};

	// Constant element access; indices are not checked.
	class Read : public Access {
		friend class PoolVector;

	public:
		_FORCE_INLINE_ const T &operator[](int p_index) const { return this->mem[p_index]; }
		_FORCE_INLINE_ const T *ptr() const { return this->mem; }

		void operator=(const Read &p_read) { this->_assign(p_read); }
		Read() {}
		Read(const Read &p_read) { this->_acquire(p_read.alloc); }
	};

	// Mutable element access; indices are not checked.
	class Write : public Access {
		friend class PoolVector;

	public:
		_FORCE_INLINE_ T &operator[](int p_index) const { return this->mem[p_index]; }
		_FORCE_INLINE_ T *ptr() const { return this->mem; }

		void operator=(const Write &p_write) { this->_assign(p_write); }
		Write() {}
		Write(const Write &p_write) { this->_acquire(p_write.alloc); }
	};

	// Does not copy; a null accessor when the array is empty.
	Read read() const {
		Read r;
		r._acquire(alloc);
		return r;
	}
	// Makes the slot private first. When no slot is left for that copy the
	// write is refused with a null accessor, so nothing reaches the other
	// holders.
	Write write();

	int size() const { return alloc ? int(alloc->size / sizeof(T)) : 0; }

	// A copy of one element; a bad index stops the process.
	T operator[](int p_index) const;
	// Stores through write(), so a shared array is copied first.
	void set(int p_index, const T &p_value);
	// Grows by one; stores nothing when the resize fails.
	void push_back(const T &p_value);
	// Appends p_other's elements; appending an array to itself doubles it.
	void append_array(const PoolVector &p_other);
	// p_pos in [0, size()]; ERR_INVALID_PARAMETER otherwise, or the resize's error.
	Error insert(int p_pos, const T &p_value);
	void remove(int p_index);
	void invert();
	// ERR_LOCKED while any accessor lives on the slot, ERR_OUT_OF_MEMORY
	// without a slot or storage; the array is unchanged on failure.
	Error resize(int p_size);
	// Elements p_from to p_to, both included; negative indices count from
	// the end. Empty after a bad index or when p_to is before p_from.
	PoolVector subarray(int p_from, int p_to) const;
	// For string arrays: the elements with p_delimiter between them.
	String join(const String &p_delimiter) const;

	void operator=(const PoolVector &p_other) { _reference(p_other); }
	PoolVector() {}
	PoolVector(const PoolVector &p_other) { _reference(p_other); }
	~PoolVector() { _unreference(); }
};

typedef PoolVector<uint8_t> PoolByteArray;
typedef PoolVector<int> PoolIntArray;
typedef PoolVector<float> PoolRealArray;
typedef PoolVector<String> PoolStringArray;
typedef PoolVector<Vector2> PoolVector2Array;
typedef PoolVector<Vector3> PoolVector3Array;
typedef PoolVector<Color> PoolColorArray;

// --- Implementation ---

template <class T>
void PoolVector<T>::_reference(const PoolVector &p_other) {
	if (alloc == p_other.alloc) {
		return;
	}
	_unreference();
	if (!p_other.alloc) {
		return;
	}
	// A slot whose count already reached 0 is being released: stay empty.
	if (p_other.alloc->refcount.conditional_increment() != 0) {
		alloc = p_other.alloc;
	}
}

template <class T>
void PoolVector<T>::_unreference() {
	if (alloc && alloc->refcount.decrement() == 0) {
		_release(alloc);
	}
	alloc = nullptr;
}

template <class T>
void PoolVector<T>::_release(MemoryPool::Alloc *p_alloc) {
	if constexpr (!std::is_trivially_destructible<T>::value) {
		Write w;
		w._acquire(p_alloc);
		int count = p_alloc->size / sizeof(T);
		for (int i = 0; i < count; i++) {
			w[i].~T();
		}
	}
	MemoryPool::change_memory(p_alloc->size, 0);
	// A fresh slot whose first allocation failed has no storage yet.
	if (p_alloc->mem) {
		Memory::free_static(p_alloc->mem);
	}
	p_alloc->mem = nullptr;
	p_alloc->size = 0;
	MemoryPool::give_back(p_alloc);
}

template <class T>
void PoolVector<T>::_copy_on_write() {
	if (_is_private()) {
		return;
	}
	MemoryPool::Alloc *copy = MemoryPool::take_slot(alloc->size);
	if (!copy) {
		ERR_EXPLAIN("All memory pool allocations are in use, can't COW.");
		ERR_FAIL();
	}
	copy->mem = Memory::alloc_static(alloc->size);
	if (!copy->mem) {
		copy->size = 0;
		MemoryPool::give_back(copy);
		ERR_FAIL();
	}
	MemoryPool::change_memory(0, copy->size);
	{
		Write dst;
		dst._acquire(copy);
		Read src;
		src._acquire(alloc);
		int count = alloc->size / sizeof(T);
		if constexpr (std::is_trivially_copyable<T>::value) {
			memcpy(dst.ptr(), src.ptr(), alloc->size);
		} else {
			for (int i = 0; i < count; i++) {
				memnew_placement(&dst[i], T(src[i]));
			}
		}
	}
	// The other holders may have let go meanwhile.
	if (alloc->refcount.decrement() == 0) {
		_release(alloc);
	}
	alloc = copy;
}

template <class T>
typename PoolVector<T>::Write PoolVector<T>::write() {
	Write w;
	_copy_on_write();
	if (_is_private()) {
		w._acquire(alloc);
	}
	return w;
}

template <class T>
T PoolVector<T>::operator[](int p_index) const {
	CRASH_BAD_INDEX(p_index, size());
	Read r = read();
	return r[p_index];
}

template <class T>
void PoolVector<T>::set(int p_index, const T &p_value) {
	ERR_FAIL_COND(p_index < 0 || p_index >= size());
	Write w = write();
	if (!w.ptr()) {
		return;
	}
	w[p_index] = p_value;
}

template <class T>
void PoolVector<T>::push_back(const T &p_value) {
	if (resize(size() + 1) != OK) {
		return;
	}
	set(size() - 1, p_value);
}

template <class T>
void PoolVector<T>::append_array(const PoolVector &p_other) {
	int ds = p_other.size();
	if (ds == 0) {
		return;
	}
	int bs = size();
	// Two arrays of more than 2^30 elements each must not wrap the count.
	ERR_FAIL_COND(ds > INT32_MAX - bs);
	if (resize(bs + ds) != OK) {
		return;
	}
	Write w = write();
	Read r = p_other.read();
	for (int i = 0; i < ds; i++) {
		w[bs + i] = r[i];
	}
}

template <class T>
Error PoolVector<T>::insert(int p_pos, const T &p_value) {
	int s = size();
	ERR_FAIL_INDEX_V(p_pos, s + 1, ERR_INVALID_PARAMETER);
	Error err = resize(s + 1);
	if (err != OK) {
		return err;
	}
	Write w = write();
	for (int i = s; i > p_pos; i--) {
		w[i] = w[i - 1];
	}
	w[p_pos] = p_value;
	return OK;
}

template <class T>
void PoolVector<T>::remove(int p_index) {
	int s = size();
	ERR_FAIL_INDEX(p_index, s);
	// Checked before moving anything: the final resize would fail after the
	// elements had already been shifted.
	ERR_FAIL_COND(alloc->lock > 0);
	{
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		for (int i = p_index; i < s - 1; i++) {
			w[i] = w[i + 1];
		}
	}
	resize(s - 1);
}

template <class T>
void PoolVector<T>::invert() {
	int s = size();
	if (s == 0) {
		return;
	}
	Write w = write();
	if (!w.ptr()) {
		return;
	}
	for (int i = 0; i < s / 2; i++) {
		SWAP(w[i], w[s - i - 1]);
	}
}

template <class T>
Error PoolVector<T>::resize(int p_size) {
	ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
	if (alloc) {
		ERR_FAIL_COND_V(alloc->lock > 0, ERR_LOCKED);
	} else if (p_size == 0) {
		return OK;
	}
	// Computed in 64 bits: the slot's 32-bit size must not wrap to a short block.
	uint64_t new_bytes = (uint64_t)p_size * sizeof(T);
	ERR_FAIL_COND_V(new_bytes > UINT32_MAX, ERR_OUT_OF_MEMORY);
	if (!alloc) {
		MemoryPool::Alloc *fresh = MemoryPool::take_slot(0);
		if (!fresh) {
			ERR_EXPLAIN("All memory pool allocations are in use.");
			ERR_FAIL_V(ERR_OUT_OF_MEMORY);
		}
		alloc = fresh;
	}
	if (new_bytes == alloc->size) {
		return OK;
	}
	if (p_size == 0) {
		_unreference();
		return OK;
	}
	_copy_on_write();
	if (!_is_private()) {
		return ERR_OUT_OF_MEMORY;
	}
	return _resize_private(p_size, (uint32_t)new_bytes);
}

template <class T>
Error PoolVector<T>::_resize_private(int p_size, uint32_t p_bytes) {
	int cur = size();
	if (p_size > cur) {
		// Sized exactly, no spare capacity: pooled arrays are bulk data.
		void *mem = Memory::realloc_static(alloc->mem, p_bytes);
		if (!mem) {
			if (!alloc->mem) {
				_unreference(); // a fresh slot goes back unused
			}
			return ERR_OUT_OF_MEMORY;
		}
		alloc->mem = mem;
		MemoryPool::change_memory(alloc->size, p_bytes);
		alloc->size = p_bytes;
		if constexpr (!std::is_trivially_default_constructible<T>::value) {
			Write w;
			w._acquire(alloc);
			for (int i = cur; i < p_size; i++) {
				memnew_placement(&w[i], T);
			}
		}
		return OK;
	}
	if constexpr (!std::is_trivially_destructible<T>::value) {
		Write w;
		w._acquire(alloc);
		for (int i = p_size; i < cur; i++) {
			w[i].~T();
		}
	}
	// A failed shrink keeps the larger block; the elements are gone already.
	void *mem = Memory::realloc_static(alloc->mem, p_bytes);
	if (mem) {
		alloc->mem = mem;
	}
	MemoryPool::change_memory(alloc->size, p_bytes);
	alloc->size = p_bytes;
	return OK;
}

template <class T>
PoolVector<T> PoolVector<T>::subarray(int p_from, int p_to) const {
	int s = size();
	if (p_from < 0) {
		p_from = s + p_from;
	}
	if (p_to < 0) {
		p_to = s + p_to;
	}
	ERR_FAIL_INDEX_V(p_from, s, PoolVector<T>());
	ERR_FAIL_INDEX_V(p_to, s, PoolVector<T>());
	PoolVector<T> slice;
	if (p_to < p_from) {
		return slice;
	}
	int count = p_to - p_from + 1;
	if (slice.resize(count) != OK) {
		return PoolVector<T>();
	}
	Read r = read();
	Write w = slice.write();
	for (int i = 0; i < count; i++) {
		w[i] = r[p_from + i];
	}
	return slice;
}

template <class T>
String PoolVector<T>::join(const String &p_delimiter) const {
	String joined;
	int s = size();
	if (s == 0) {
		return joined;
	}
	Read r = read();
	for (int i = 0; i < s; i++) {
		joined += r[i];
		joined += p_delimiter;
	}
	joined.erase(joined.length() - p_delimiter.length(), p_delimiter.length());
	return joined;
}

#endif // DVECTOR_H
