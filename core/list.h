#ifndef LIST_H
#define LIST_H

#include "core/os/memory.h"
#include "core/sort.h"
#include "core/typedefs.h"

// Doubly linked list with stable element addresses: holders keep Element
// pointers and erase or walk from them. One header per list, made by the
// first insertion and freed with the last element; every element points
// back at it, which is how erase tells a foreign element. Copies copy the
// elements.
template <class T, class A = DefaultAllocator>
class List {
	struct _Data;

public:
	class Element {
		friend class List<T, A>;

		T value;
		Element *next_ptr = nullptr;
		Element *prev_ptr = nullptr;
		_Data *data = nullptr;

		explicit Element(const T &p_value) :
				value(p_value) {}

	public:
		inline const Element *next() const { return next_ptr; }
		inline Element *next() { return next_ptr; }
		inline const Element *prev() const { return prev_ptr; }
		inline Element *prev() { return prev_ptr; }

		inline const T &operator*() const { return value; }
		inline T &operator*() { return value; }
		inline const T *operator->() const { return &value; }
		inline T *operator->() { return &value; }
		inline const T &get() const { return value; }
		inline T &get() { return value; }
		inline void set(const T &p_value) { value = p_value; }
	};

private:
	struct _Data {
		Element *first = nullptr;
		Element *last = nullptr;
		int size_cache = 0;

		// The membership test lives here so that it reads against the header.
		bool erase(const Element *p_I) {
			ERR_FAIL_COND_V(!p_I, false);
			ERR_FAIL_COND_V(p_I->data != this, false);

			if (first == p_I) {
				first = p_I->next_ptr;
			}
			if (last == p_I) {
				last = p_I->prev_ptr;
			}
			if (p_I->prev_ptr) {
				p_I->prev_ptr->next_ptr = p_I->next_ptr;
			}
			if (p_I->next_ptr) {
				p_I->next_ptr->prev_ptr = p_I->prev_ptr;
			}
			memdelete_allocator<Element, A>(const_cast<Element *>(p_I));
			size_cache--;
			return true;
		}
	};

	_Data *_data = nullptr;

	void _ensure_data() {
		if (!_data) {
			_data = memnew_allocator(_Data, A);
		}
	}

	template <class C>
	struct AuxiliaryComparator {
		C compare;
		inline bool operator()(const Element *p_a, const Element *p_b) const {
			return compare(p_a->value, p_b->value);
		}
	};

public:
	inline const Element *front() const { return _data ? _data->first : nullptr; }
	inline Element *front() { return _data ? _data->first : nullptr; }
	inline const Element *back() const { return _data ? _data->last : nullptr; }
	inline Element *back() { return _data ? _data->last : nullptr; }

	inline int size() const { return _data ? _data->size_cache : 0; }
	inline bool empty() const { return !_data || !_data->size_cache; }

	// Appends a copy of p_value; returns its element, or null when memory ran out.
	Element *push_back(const T &p_value) {
		_ensure_data();
		if (!_data) {
			return nullptr;
		}
		Element *n = memnew_allocator(Element(p_value), A);
		if (!n) {
			return nullptr;
		}
		n->prev_ptr = _data->last;
		n->data = _data;
		if (_data->last) {
			_data->last->next_ptr = n;
		}
		_data->last = n;
		if (!_data->first) {
			_data->first = n;
		}
		_data->size_cache++;
		return n;
	}

	// Prepends a copy of p_value; returns its element, or null when memory ran out.
	Element *push_front(const T &p_value) {
		_ensure_data();
		if (!_data) {
			return nullptr;
		}
		Element *n = memnew_allocator(Element(p_value), A);
		if (!n) {
			return nullptr;
		}
		n->next_ptr = _data->first;
		n->data = _data;
		if (_data->first) {
			_data->first->prev_ptr = n;
		}
		_data->first = n;
		if (!_data->last) {
			_data->last = n;
		}
		_data->size_cache++;
		return n;
	}

	// Inserts after p_element; a null element means before the first one.
	// An element of another list stops the process.
	Element *insert_after(Element *p_element, const T &p_value) {
		CRASH_COND(p_element && (!_data || p_element->data != _data));
		if (!p_element) {
			return push_front(p_value);
		}
		Element *n = memnew_allocator(Element(p_value), A);
		if (!n) {
			return nullptr;
		}
		n->prev_ptr = p_element;
		n->next_ptr = p_element->next_ptr;
		n->data = _data;
		if (p_element->next_ptr) {
			p_element->next_ptr->prev_ptr = n;
		} else {
			_data->last = n;
		}
		p_element->next_ptr = n;
		_data->size_cache++;
		return n;
	}

	// Inserts before p_element; a null element means after the last one.
	// An element of another list stops the process.
	Element *insert_before(Element *p_element, const T &p_value) {
		CRASH_COND(p_element && (!_data || p_element->data != _data));
		if (!p_element) {
			return push_back(p_value);
		}
		Element *n = memnew_allocator(Element(p_value), A);
		if (!n) {
			return nullptr;
		}
		n->prev_ptr = p_element->prev_ptr;
		n->next_ptr = p_element;
		n->data = _data;
		if (p_element->prev_ptr) {
			p_element->prev_ptr->next_ptr = n;
		} else {
			_data->first = n;
		}
		p_element->prev_ptr = n;
		_data->size_cache++;
		return n;
	}

	// Removes and frees p_I. False, with a report, for a null element or
	// one of another list; the header goes with the last element.
	bool erase(const Element *p_I) {
		if (!_data) {
			return false;
		}
		bool ret = _data->erase(p_I);
		if (_data->size_cache == 0) {
			memdelete_allocator<_Data, A>(_data);
			_data = nullptr;
		}
		return ret;
	}

	// Unlinks p_I and relinks it first; the others keep their order. An
	// element of another list reports and stays where it is.
	void move_to_front(Element *p_I) {
		ERR_FAIL_COND(p_I->data != _data);
		if (_data->first == p_I) {
			return;
		}
		p_I->prev_ptr->next_ptr = p_I->next_ptr;
		if (p_I->next_ptr) {
			p_I->next_ptr->prev_ptr = p_I->prev_ptr;
		} else {
			_data->last = p_I->prev_ptr;
		}
		p_I->prev_ptr = nullptr;
		p_I->next_ptr = _data->first;
		_data->first->prev_ptr = p_I;
		_data->first = p_I;
	}

	void clear() {
		while (front()) {
			erase(front());
		}
	}

	// Walks from the front; an index outside [0, size) stops the process.
	T &operator[](int p_index) {
		CRASH_BAD_INDEX(p_index, size());
		Element *I = front();
		for (int c = 0; I; c++) {
			if (c == p_index) {
				return I->value;
			}
			I = I->next_ptr;
		}
		CRASH_NOW();
	}

	const T &operator[](int p_index) const {
		CRASH_BAD_INDEX(p_index, size());
		const Element *I = front();
		for (int c = 0; I; c++) {
			if (c == p_index) {
				return I->value;
			}
			I = I->next_ptr;
		}
		CRASH_NOW();
	}

	// Sorts by relinking; elements keep their addresses. Not stable.
	template <class C>
	void sort_custom() {
		int s = size();
		if (s < 2) {
			return;
		}
		Element **aux_buffer = memnew_arr(Element *, s);
		if (!aux_buffer) {
			return;
		}
		int idx = 0;
		for (Element *E = front(); E; E = E->next_ptr) {
			aux_buffer[idx++] = E;
		}
		SortArray<Element *, AuxiliaryComparator<C>> sorter;
		sorter.sort(aux_buffer, s);

		_data->first = aux_buffer[0];
		_data->last = aux_buffer[s - 1];
		for (int i = 0; i < s; i++) {
			aux_buffer[i]->prev_ptr = i > 0 ? aux_buffer[i - 1] : nullptr;
			aux_buffer[i]->next_ptr = i < s - 1 ? aux_buffer[i + 1] : nullptr;
		}
		memdelete_arr(aux_buffer);
	}

	void sort() { sort_custom<Comparator<T>>(); }

	void operator=(const List &p_list) {
		// Clearing first would empty the source of a self-assignment.
		if (this == &p_list) {
			return;
		}
		clear();
		for (const Element *it = p_list.front(); it; it = it->next()) {
			push_back(it->value);
		}
	}

	List() {}

	List(const List &p_list) {
		for (const Element *it = p_list.front(); it; it = it->next()) {
			push_back(it->value);
		}
	}

	~List() {
		clear();
		if (_data) {
			ERR_FAIL_COND(_data->size_cache);
			memdelete_allocator<_Data, A>(_data);
		}
	}
};

#endif // LIST_H
