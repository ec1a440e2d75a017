#ifndef MAP_H
#define MAP_H

#include "core/os/memory.h"
#include "core/pair.h"
#include "core/rb_tree.h"
#include "core/typedefs.h"

// Ordered key-to-value map: a red-black tree whose elements also form a
// chain in key order, so walking and stepping cost nothing. An empty map
// allocates nothing, and elements never move while others come and go (see
// RBTree).
template <class K, class V, class C = Comparator<K>, class A = DefaultAllocator>
class Map {
public:
	class Element {
		friend class Map<K, V, C, A>;
		friend class RBTree<Element, K, C, A>;

		// The first four fields mirror _GlobalNil.
		int color = 0; // set by the tree
		Element *right = nullptr;
		Element *left = nullptr;
		Element *parent = nullptr;
		Element *_next = nullptr;
		Element *_prev = nullptr;
		K _key;
		V _value;

		Element() {}
		Element(const K &p_key, const V &p_value) :
				_key(p_key),
				_value(p_value) {}

	public:
		inline const Element *next() const { return _next; }
		inline Element *next() { return _next; }
		inline const Element *prev() const { return _prev; }
		inline Element *prev() { return _prev; }
		inline const K &key() const { return _key; }
		inline V &value() { return _value; }
		inline const V &value() const { return _value; }
		inline V &get() { return _value; }
		inline const V &get() const { return _value; }
	};

private:
	RBTree<Element, K, C, A> _data;

	Element *_insert(const K &p_key, const V &p_value) {
		Element *parent;
		Element *e = _data.find_slot(p_key, parent);
		if (e) {
			e->_value = p_value;
			return e;
		}
		if (!parent) {
			return nullptr;
		}
		e = memnew_allocator(Element(p_key, p_value), A);
		if (e) {
			_data.link(e, parent);
		}
		return e;
	}

	void _copy_from(const Map &p_map) {
		clear();
		for (const Element *I = p_map.front(); I; I = I->next()) {
			insert(I->_key, I->_value);
		}
	}

public:
	inline int size() const { return _data.size(); }
	inline bool empty() const { return _data.size() == 0; }

	const Element *find(const K &p_key) const { return _data.find(p_key); }
	Element *find(const K &p_key) { return _data.find(p_key); }

	inline bool has(const K &p_key) const { return find(p_key) != nullptr; }

	// Sets the value of p_key, adding the key when missing; null when memory
	// ran out.
	Element *insert(const K &p_key, const V &p_value) { return _insert(p_key, p_value); }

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

	// A missing key stops the process.
	const V &operator[](const K &p_key) const {
		CRASH_COND(!_data._root);
		const Element *e = find(p_key);
		CRASH_COND(!e);
		return e->_value;
	}

	// A missing key is added with a default value.
	V &operator[](const K &p_key) {
		Element *e = find(p_key);
		if (!e) {
			e = _insert(p_key, V());
		}
		if (!e) {
			// Out of memory: a scratch value keeps the caller's reference
			// valid. Never destroyed, so what is written to it cannot
			// outlive what it uses.
			alignas(V) static unsigned char lost_bytes[sizeof(V)];
			static V *lost = new (lost_bytes) V();
			*lost = V();
			return *lost;
		}
		return e->_value;
	}

	const Element *front() const { return _data.front(); }
	Element *front() { return _data.front(); }
	const Element *back() const { return _data.back(); }
	Element *back() { return _data.back(); }

	void clear() { _data.clear(); }

	void operator=(const Map &p_map) {
		// Clearing first would empty the source of a self-assignment.
		if (this == &p_map) {
			return;
		}
		_copy_from(p_map);
	}

	Map() {}
	Map(const Map &p_map) { _copy_from(p_map); }
	~Map() { clear(); }
};

#endif // MAP_H
