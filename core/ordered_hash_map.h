#ifndef ORDERED_HASH_MAP_H
#define ORDERED_HASH_MAP_H

#include "core/hash_map.h"
#include "core/list.h"
#include "core/pair.h"

// HashMap that remembers insertion order: a List of (key pointer, value)
// pairs in order, and a HashMap from the key to its list element. The key is
// stored once, in the HashMap element, which never moves; the list pair
// points at it. Re-inserting a key keeps its place.
template <class K, class V, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<K>, uint8_t MIN_HASH_TABLE_POWER = 3, uint8_t RELATIONSHIP = 8>
class OrderedHashMap {
	typedef List<Pair<const K *, V>> InternalList;
	typedef HashMap<K, typename InternalList::Element *, Hasher, Comparator, MIN_HASH_TABLE_POWER, RELATIONSHIP> InternalMap;

	InternalList list;
	InternalMap map;

public:
	// A position in insertion order; empty (false) past either end. It
	// remembers its neighbours, so erasing the current entry while walking
	// does not lose the way.
	class Element {
		friend class OrderedHashMap;

		typename InternalList::Element *list_element = nullptr;
		typename InternalList::Element *prev_element = nullptr;
		typename InternalList::Element *next_element = nullptr;

		explicit Element(typename InternalList::Element *p_element) :
				list_element(p_element) {
			if (list_element) {
				next_element = list_element->next();
				prev_element = list_element->prev();
			}
		}

	public:
		Element() {}

		Element next() const { return Element(next_element); }
		Element prev() const { return Element(prev_element); }

		operator bool() const { return list_element != nullptr; }
		bool operator==(const Element &p_other) const { return list_element == p_other.list_element; }
		bool operator!=(const Element &p_other) const { return list_element != p_other.list_element; }

		const K &key() const {
			CRASH_COND(!list_element);
			return *(list_element->get().first);
		}
		V &value() {
			CRASH_COND(!list_element);
			return list_element->get().second;
		}
		const V &value() const {
			CRASH_COND(!list_element);
			return list_element->get().second;
		}
		V &get() { return value(); }
		const V &get() const { return value(); }
	};

	class ConstElement {
		friend class OrderedHashMap;

		const typename InternalList::Element *list_element = nullptr;

		explicit ConstElement(const typename InternalList::Element *p_element) :
				list_element(p_element) {}

	public:
		ConstElement() {}
		ConstElement(const Element &p_other) :
				list_element(p_other.list_element) {}

		ConstElement next() const { return ConstElement(list_element ? list_element->next() : nullptr); }
		ConstElement prev() const { return ConstElement(list_element ? list_element->prev() : nullptr); }

		operator bool() const { return list_element != nullptr; }
		bool operator==(const ConstElement &p_other) const { return list_element == p_other.list_element; }
		bool operator!=(const ConstElement &p_other) const { return list_element != p_other.list_element; }

		const K &key() const {
			CRASH_COND(!list_element);
			return *(list_element->get().first);
		}
		const V &value() const {
			CRASH_COND(!list_element);
			return list_element->get().second;
		}
		const V &get() const { return value(); }
	};

	ConstElement find(const K &p_key) const {
		typename InternalList::Element *const *list_e = map.getptr(p_key);
		return ConstElement(list_e ? *list_e : nullptr);
	}

	Element find(const K &p_key) {
		typename InternalList::Element **list_e = map.getptr(p_key);
		return Element(list_e ? *list_e : nullptr);
	}

	// Sets the value of p_key; a new key goes last, an existing one keeps
	// its place.
	Element insert(const K &p_key, const V &p_value) {
		typename InternalList::Element **list_e = map.getptr(p_key);
		if (list_e) {
			(*list_e)->get().second = p_value;
			return Element(*list_e);
		}
		typename InternalList::Element *new_element = list.push_back(Pair<const K *, V>(nullptr, p_value));
		typename InternalMap::Element *e = map.set(p_key, new_element);
		if (!e) {
			list.erase(new_element);
			return Element();
		}
		new_element->get().first = &e->key();
		return Element(new_element);
	}

	// Removes p_key; false when it was not there.
	bool erase(const K &p_key) {
		typename InternalList::Element **list_e = map.getptr(p_key);
		if (!list_e) {
			return false;
		}
		list.erase(*list_e);
		map.erase(p_key);
		return true;
	}

	// Removes the entry at p_element and empties the handle.
	void erase(Element &p_element) {
		if (!p_element) {
			return;
		}
		const K *key = p_element.list_element->get().first;
		list.erase(p_element.list_element);
		map.erase(*key);
		p_element.list_element = nullptr;
	}

	inline bool has(const K &p_key) const { return map.getptr(p_key) != nullptr; }

	// The value of p_key, inserted default-constructed when missing.
	V &operator[](const K &p_key) {
		typename InternalList::Element **list_e = map.getptr(p_key);
		if (!list_e) {
			return insert(p_key, V()).value();
		}
		return (*list_e)->get().second;
	}

	inline int size() const { return list.size(); }
	inline bool empty() const { return list.empty(); }

	void clear() {
		list.clear();
		map.clear();
	}

	Element front() { return Element(list.front()); }
	Element back() { return Element(list.back()); }
	ConstElement front() const { return ConstElement(list.front()); }
	ConstElement back() const { return ConstElement(list.back()); }

	void operator=(const OrderedHashMap &p_map) {
		// Clearing first would empty the source of a self-assignment.
		if (this == &p_map) {
			return;
		}
		_copy_from(p_map);
	}

	OrderedHashMap() {}
	OrderedHashMap(const OrderedHashMap &p_map) { _copy_from(p_map); }

private:
	void _copy_from(const OrderedHashMap &p_map) {
		clear();
		for (ConstElement E = p_map.front(); E; E = E.next()) {
			insert(E.key(), E.value());
		}
	}
};

#endif // ORDERED_HASH_MAP_H
