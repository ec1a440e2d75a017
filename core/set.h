#ifndef SET_H
#define SET_H

#include "core/os/memory.h"
#include "core/pair.h"
#include "core/rb_tree.h"
#include "core/typedefs.h"

// Ordered set of keys: the same red-black tree as Map, without values. Its
// elements form a chain in key order, an empty set allocates nothing and
// erasing never moves an element (see RBTree).
template <class K, class C = Comparator<K>, class A = DefaultAllocator>
class Set {
public:
	class Element {
		friend class Set<K, C, A>;
		friend class RBTree<Element, K, C, A>;

		// The first four fields mirror _GlobalNil.
		int color = 0; // set by the tree
		Element *right = nullptr;
		Element *left = nullptr;
		Element *parent = nullptr;
		Element *_next = nullptr;
		Element *_prev = nullptr;
		K _key;

		Element() {}
		explicit Element(const K &p_key) :
				_key(p_key) {}

	public:
		inline const Element *next() const { return _next; }
		inline Element *next() { return _next; }
		inline const Element *prev() const { return _prev; }
		inline Element *prev() { return _prev; }
		inline const K &get() const { return _key; }
	};

private:
	RBTree<Element, K, C, A> _data;

	void _copy_from(const Set &p_set) {
		clear();
		for (const Element *I = p_set.front(); I; I = I->next()) {
			insert(I->_key);
		}
	}

public:
	inline int size() const { return _data.size(); }
	inline bool empty() const { return _data.size() == 0; }

	const Element *find(const K &p_key) const { return _data.find(p_key); }
	Element *find(const K &p_key) { return _data.find(p_key); }

	inline bool has(const K &p_key) const { return find(p_key) != nullptr; }

	// The first element not less than p_value, or null when every key is less.
	Element *lower_bound(const K &p_value) const { return _data.lower_bound(p_value); }

	// Adds p_key when missing; returns its element either way, or null when
	// memory ran out.
	Element *insert(const K &p_key) {
		Element *parent;
		Element *e = _data.find_slot(p_key, parent);
		if (e) {
			return e;
		}
		if (!parent) {
			return nullptr;
		}
		e = memnew_allocator(Element(p_key), A);
		if (e) {
			_data.link(e, parent);
		}
		return e;
	}

	void erase(Element *p_element) {
		if (!p_element) {
			return;
		}
		_data.erase(p_element);
	}

	bool erase(const K &p_key) {
		Element *e = find(p_key);
		if (!e) {
			return false;
		}
		_data.erase(e);
		return true;
	}

	const Element *front() const { return _data.front(); }
	Element *front() { return _data.front(); }
	const Element *back() const { return _data.back(); }
	Element *back() { return _data.back(); }

	void clear() { _data.clear(); }

	void operator=(const Set &p_set) {
		// Clearing first would empty the source of a self-assignment.
		if (this == &p_set) {
			return;
		}
		_copy_from(p_set);
	}

	Set() {}
	Set(const Set &p_set) { _copy_from(p_set); }
	~Set() { clear(); }
};

#endif // SET_H
