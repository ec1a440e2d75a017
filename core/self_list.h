#ifndef SELF_LIST_H
#define SELF_LIST_H

#include "core/typedefs.h"

#include <cstddef>

// Intrusive list: the node is a member of the object it lists, so adding
// and removing allocate nothing. A node is in at most one list.
template <class T>
class SelfList {
public:
	class List {
		SelfList<T> *_first = nullptr;

	public:
		// Links p_elem at the front; a node already in a list stays put.
		void add(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root);

			p_elem->_root = this;
			p_elem->_next = _first;
			p_elem->_prev = nullptr;
			if (_first) {
				_first->_prev = p_elem;
			}
			_first = p_elem;
		}

		// Links p_elem at the end, found by walking: the list keeps only its
		// first node. A node already in a list stays put.
		void add_last(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root);

			SelfList<T> *last = _first;
			while (last && last->_next) {
				last = last->_next;
			}
			if (!last) {
				add(p_elem);
				return;
			}
			p_elem->_root = this;
			p_elem->_next = nullptr;
			p_elem->_prev = last;
			last->_next = p_elem;
		}

		// Unlinks p_elem; a node of another list (or of none) stays put.
		void remove(SelfList<T> *p_elem) {
			ERR_FAIL_COND(p_elem->_root != this);

			if (p_elem->_next) {
				p_elem->_next->_prev = p_elem->_prev;
			}
			if (p_elem->_prev) {
				p_elem->_prev->_next = p_elem->_next;
			}
			if (_first == p_elem) {
				_first = p_elem->_next;
			}
			p_elem->_next = nullptr;
			p_elem->_prev = nullptr;
			p_elem->_root = nullptr;
		}

		inline SelfList<T> *first() { return _first; }
		inline const SelfList<T> *first() const { return _first; }

		List() {}
		// Owners must empty the list first; linked nodes are left as they are.
		~List() { ERR_FAIL_COND(_first != NULL); }
	};

private:
	List *_root = nullptr;
	T *_self;
	SelfList<T> *_next = nullptr;
	SelfList<T> *_prev = nullptr;

public:
	inline bool in_list() const { return _root; }
	inline SelfList<T> *next() { return _next; }
	inline SelfList<T> *prev() { return _prev; }
	inline const SelfList<T> *next() const { return _next; }
	inline const SelfList<T> *prev() const { return _prev; }
	inline T *self() const { return _self; }

	explicit SelfList(T *p_self) :
			_self(p_self) {}

	~SelfList() {
		if (_root) {
			_root->remove(this);
		}
	}
};

#endif // SELF_LIST_H
