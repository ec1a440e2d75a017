#ifndef VECTOR_H
#define VECTOR_H

#include "core/os/memory.h"
#include "core/safe_refcount.h"
#include "core/sort.h"
#include "core/typedefs.h"

#include <new>
#include <stdint.h>
#include <string.h>
#include <type_traits>

// Growable array, shared on copy and copied on the first write. The handle is
// one pointer; the reference count and the size live in the owner's half of
// the allocator prefix, right below the elements. There is no capacity: the
// block is always the next power of two of the byte size, reallocated when a
// size change moves that power (mostly in place). Elements are moved by
// realloc, so an element type must stay valid when its bytes move (no
// pointers into itself).
template <class T>
class Vector {
	mutable T *_ptr = nullptr;

	inline uint32_t *_get_refcount() const { return reinterpret_cast<uint32_t *>(_ptr) - 2; }
	inline uint32_t *_get_size_ptr() const { return reinterpret_cast<uint32_t *>(_ptr) - 1; }

	static inline uint32_t _get_alloc_size(uint32_t p_elements) {
		return next_power_of_2(p_elements * sizeof(T));
	}

	// The block size is a power of two handed to the allocator as 32 bits, so
	// the product may not pass 2^31 (which also keeps product + 32 in range).
	static inline bool _get_alloc_size_checked(uint64_t p_elements, uint32_t *r_size) {
		uint64_t bytes = p_elements * sizeof(T);
		if (p_elements > UINT32_MAX || bytes > (uint64_t(1) << 31)) {
			return false;
		}
		*r_size = next_power_of_2(uint32_t(bytes));
		return true;
	}

	// True when the block of p_size elements holds one more; false for 0
	// (no block). The block is the next power of two of the byte size; with
	// elements of a power-of-two size, one more fits unless p_size is a
	// power of two.
	static inline bool _has_room_for_one(uint32_t p_size) {
		if constexpr ((sizeof(T) & (sizeof(T) - 1)) == 0) {
			return (p_size & (p_size - 1)) != 0;
		}
		uint64_t last = uint64_t(p_size) * sizeof(T) - 1;
		return p_size != 0 && (last ^ (last + sizeof(T))) <= last;
	}

	// True when p_elem lives in this vector's storage, which a reallocation
	// would pull from under it.
	inline bool _owns(const T &p_elem) const {
		uintptr_t addr = reinterpret_cast<uintptr_t>(&p_elem);
		uintptr_t begin = reinterpret_cast<uintptr_t>(_ptr);
		return _ptr && addr >= begin && addr < begin + size() * sizeof(T);
	}

	static void _unref(T *p_data);
	Error _copy_on_write();
	void _copy_from(const Vector &p_from);

public:
	// Number of elements; 0 without storage.
	inline int size() const { return _ptr ? int(*_get_size_ptr()) : 0; }
	inline bool empty() const { return _ptr == nullptr; }

	// Read access; an index outside [0, size) stops the process.
	inline const T &operator[](int p_index) const {
		CRASH_BAD_INDEX(p_index, size());
		return _ptr[p_index];
	}
	inline const T &get(int p_index) const { return operator[](p_index); }

	// Write access: makes the storage unique first.
	inline T &operator[](int p_index) {
		CRASH_BAD_INDEX(p_index, size());
		CRASH_COND(_copy_on_write() != OK);
		return _ptr[p_index];
	}
	inline void set(int p_index, const T &p_elem) { operator[](p_index) = p_elem; }

	// First element, or null when empty. ptrw makes the storage unique.
	inline const T *ptr() const { return _ptr; }
	inline T *ptrw() {
		CRASH_COND(_copy_on_write() != OK);
		return _ptr;
	}

	// First index at or after p_from holding p_val, or -1.
	int find(const T &p_val, int p_from = 0) const;

	// Returns false on success (true when the vector could not grow).
	bool push_back(const T &p_elem);
	void remove(int p_index);
	void erase(const T &p_val);
	Error insert(int p_pos, const T &p_val);
	void invert();

	Error resize(int p_size);
	inline void clear() { resize(0); }

	// resize() to p_count more elements, giving the now unique elements, or
	// null when the vector could not grow. Unshared storage whose block has
	// room for trivial elements only changes its size, without a call:
	// appending one at a time stays cheap.
	inline T *expand(int p_count) {
		if (std::is_trivially_constructible<T>::value && _ptr) {
			uint32_t size = *_get_size_ptr();
			// The block is the next power of two of the old byte size; the
			// new size still fits it when its last byte's index has the
			// same top bit as the old one's (size is at least 1 here).
			uint64_t last = uint64_t(size) * sizeof(T) - 1;
			uint64_t new_last = (uint64_t(size) + uint32_t(p_count)) * sizeof(T) - 1;
			if ((last ^ new_last) <= last && __atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE) == 1) {
				*_get_size_ptr() = size + p_count;
				return _ptr;
			}
		}
		if (resize(size() + p_count) != OK) {
			return nullptr;
		}
		return _ptr;
	}

	// Text's one-element append without a call: the last element (a
	// terminator) becomes p_elem and a new zero element ends the storage.
	// p_size is size(), which the caller keeps beside its handle so the
	// count never round-trips through the block between appends. Only for
	// trivial elements in unshared storage whose block has room; false
	// (nothing changed) otherwise, for the caller's general path.
	inline bool append_terminated_in_place(const T &p_elem, uint32_t p_size) {
		// Size 0 (no storage) never has room.
		if (!std::is_trivial<T>::value || !_has_room_for_one(p_size) || __atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE) != 1) {
			return false;
		}
		_ptr[p_size - 1] = p_elem;
		_ptr[p_size] = T();
		*_get_size_ptr() = p_size + 1;
		return true;
	}

	template <class C>
	void sort_custom() {
		int len = size();
		if (len == 0) {
			return;
		}
		CRASH_COND(_copy_on_write() != OK);
		SortArray<T, C> sorter;
		sorter.sort(_ptr, len);
	}
	void sort() { sort_custom<_DefaultComparator<T>>(); }

	inline void operator=(const Vector &p_from) { _copy_from(p_from); }
	// Takes the storage over: no count changes, and p_from is left empty.
	inline void operator=(Vector &&p_from) {
		if (_ptr == p_from._ptr) {
			return;
		}
		T *old = _ptr;
		_ptr = p_from._ptr;
		p_from._ptr = nullptr;
		_unref(old);
	}

	Vector() {}
	Vector(const Vector &p_from) { _copy_from(p_from); }
	Vector(Vector &&p_from) :
			_ptr(p_from._ptr) { p_from._ptr = nullptr; }
	~Vector() { _unref(_ptr); }
};

template <class T>
void Vector<T>::_unref(T *p_data) {
	if (!p_data) {
		return;
	}
	uint32_t *refc = reinterpret_cast<uint32_t *>(p_data) - 2;
	// A count of 1 is ours alone: no other handle exists to add to it (a
	// copy only counts up from a handle it holds), so the locked decrement
	// can be skipped. The acquire load still orders the other handles'
	// earlier writes before the free.
	if (__atomic_load_n(refc, __ATOMIC_ACQUIRE) != 1 && atomic_decrement(refc) > 0) {
		return;
	}
	if (!std::is_trivially_destructible<T>::value) {
		uint32_t count = *(reinterpret_cast<uint32_t *>(p_data) - 1);
		for (uint32_t i = 0; i < count; i++) {
			p_data[i].~T();
		}
	}
	Memory::free_static(p_data, true);
}

// Gives this handle storage of its own. On failure the vector keeps sharing
// its old storage, which must then not be written.
template <class T>
Error Vector<T>::_copy_on_write() {
	if (!_ptr) {
		return OK;
	}
	if (__atomic_load_n(_get_refcount(), __ATOMIC_ACQUIRE) <= 1) {
		return OK;
	}
	uint32_t current_size = *_get_size_ptr();
	uint32_t *mem_new = static_cast<uint32_t *>(Memory::alloc_static(_get_alloc_size(current_size), true));
	ERR_FAIL_COND_V(!mem_new, ERR_OUT_OF_MEMORY);
	*(mem_new - 2) = 1;
	*(mem_new - 1) = current_size;

	T *data = reinterpret_cast<T *>(mem_new);
	if (std::is_trivially_copyable<T>::value) {
		memcpy(static_cast<void *>(data), static_cast<const void *>(_ptr), current_size * sizeof(T));
	} else {
		for (uint32_t i = 0; i < current_size; i++) {
			new (&data[i]) T(_ptr[i]);
		}
	}
	_unref(_ptr);
	_ptr = data;
	return OK;
}

template <class T>
void Vector<T>::_copy_from(const Vector &p_from) {
	if (_ptr == p_from._ptr) {
		return;
	}
	_unref(_ptr);
	_ptr = nullptr;
	if (!p_from._ptr) {
		return;
	}
	// Gives up when the count already reached 0: that storage is being freed.
	if (atomic_conditional_increment(p_from._get_refcount()) > 0) {
		_ptr = p_from._ptr;
	}
}

template <class T>
int Vector<T>::find(const T &p_val, int p_from) const {
	int count = size();
	if (p_from < 0 || count == 0) {
		return -1;
	}
	for (int i = p_from; i < count; i++) {
		if (_ptr[i] == p_val) {
			return i;
		}
	}
	return -1;
}

template <class T>
bool Vector<T>::push_back(const T &p_elem) {
	if (_owns(p_elem)) {
		T copy = p_elem;
		return push_back(copy);
	}
	Error err = resize(size() + 1);
	ERR_FAIL_COND_V(err, true);
	_ptr[size() - 1] = p_elem;
	return false;
}

template <class T>
void Vector<T>::remove(int p_index) {
	ERR_FAIL_INDEX(p_index, size());
	if (_copy_on_write() != OK) {
		return;
	}
	int len = size();
	for (int i = p_index; i < len - 1; i++) {
		_ptr[i] = _ptr[i + 1];
	}
	resize(len - 1);
}

template <class T>
void Vector<T>::erase(const T &p_val) {
	int idx = find(p_val);
	if (idx >= 0) {
		remove(idx);
	}
}

template <class T>
Error Vector<T>::insert(int p_pos, const T &p_val) {
	ERR_FAIL_INDEX_V(p_pos, size() + 1, ERR_INVALID_PARAMETER);
	if (_owns(p_val)) {
		T copy = p_val;
		return insert(p_pos, copy);
	}
	Error err = resize(size() + 1);
	if (err != OK) {
		return err;
	}
	for (int i = size() - 1; i > p_pos; i--) {
		_ptr[i] = _ptr[i - 1];
	}
	_ptr[p_pos] = p_val;
	return OK;
}

template <class T>
void Vector<T>::invert() {
	int len = size();
	if (len < 2) {
		return;
	}
	CRASH_COND(_copy_on_write() != OK);
	for (int i = 0; i < len / 2; i++) {
		T tmp = _ptr[i];
		_ptr[i] = _ptr[len - i - 1];
		_ptr[len - i - 1] = tmp;
	}
}

template <class T>
Error Vector<T>::resize(int p_size) {
	ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
	int current_size = size();
	if (p_size == current_size) {
		return OK;
	}
	if (p_size == 0) {
		_unref(_ptr);
		_ptr = nullptr;
		return OK;
	}
	// Checked before copying, so a refused size leaves the handle as it was.
	uint32_t alloc_size;
	ERR_FAIL_COND_V(!_get_alloc_size_checked(p_size, &alloc_size), ERR_OUT_OF_MEMORY);
	Error err = _copy_on_write();
	if (err != OK) {
		return err;
	}

	if (p_size > current_size) {
		if (current_size == 0) {
			uint32_t *ptr = static_cast<uint32_t *>(Memory::alloc_static(alloc_size, true));
			ERR_FAIL_COND_V(!ptr, ERR_OUT_OF_MEMORY);
			*(ptr - 1) = 0;
			*(ptr - 2) = 1;
			_ptr = reinterpret_cast<T *>(ptr);
		} else if (alloc_size != _get_alloc_size(current_size)) {
			void *_ptrnew = Memory::realloc_static(_ptr, alloc_size, true);
			ERR_FAIL_COND_V(!_ptrnew, ERR_OUT_OF_MEMORY);
			_ptr = static_cast<T *>(_ptrnew);
		}
		if (!std::is_trivially_constructible<T>::value) {
			for (int i = current_size; i < p_size; i++) {
				new (&_ptr[i]) T;
			}
		}
		*_get_size_ptr() = p_size;
		return OK;
	}

	if (!std::is_trivially_destructible<T>::value) {
		for (int i = p_size; i < current_size; i++) {
			_ptr[i].~T();
		}
	}
	if (alloc_size != _get_alloc_size(current_size)) {
		void *_ptrnew = Memory::realloc_static(_ptr, alloc_size, true);
		if (!_ptrnew) {
			// The old block still holds the first p_size elements and the
			// destroyed ones must not be counted again.
			*_get_size_ptr() = p_size;
		}
		ERR_FAIL_COND_V(!_ptrnew, ERR_OUT_OF_MEMORY);
		_ptr = static_cast<T *>(_ptrnew);
	}
	*_get_size_ptr() = p_size;
	return OK;
}

#endif // VECTOR_H
