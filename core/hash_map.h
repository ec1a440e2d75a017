#ifndef HASH_MAP_H
#define HASH_MAP_H

#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/typedefs.h"

// Unordered key-to-value map: separate chaining over a power-of-two bucket
// table that keeps 4 to 8 elements per bucket on average once past 64
// elements, and never has fewer than 2^MIN_HASH_TABLE_POWER buckets while
// it has a table. Elements are allocated one by one and never move, and
// each keeps its key's hash, so lookups compare hashes before keys and a
// resize never calls the hasher. An empty map owns no memory.
template <class TKey, class TData, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<TKey>, uint8_t MIN_HASH_TABLE_POWER = 3, uint8_t RELATIONSHIP = 8>
class HashMap {
public:
	struct Pair {
		TKey key;
		TData data;

		Pair() :
				key(),
				data() {}
		Pair(const TKey &p_key, const TData &p_data) :
				key(p_key),
				data(p_data) {}
	};

	struct Element {
	private:
		friend class HashMap;

		uint32_t hash = 0;
		Element *next = nullptr;
		Pair pair;

	public:
		inline const TKey &key() const { return pair.key; }
		inline TData &value() { return pair.data; }
		inline const TData &value() const { return pair.data; }
	};

private:
	Element **hash_table = nullptr;
	uint8_t hash_table_power = 0;
	uint32_t elements = 0;

	inline uint32_t _bucket_mask() const { return (uint32_t(1) << hash_table_power) - 1; }

	void make_hash_table() {
		hash_table = memnew_arr(Element *, uint32_t(1) << MIN_HASH_TABLE_POWER);
		if (!hash_table) {
			return;
		}
		hash_table_power = MIN_HASH_TABLE_POWER;
		elements = 0;
		for (uint32_t i = 0; i < (uint32_t(1) << MIN_HASH_TABLE_POWER); i++) {
			hash_table[i] = nullptr;
		}
	}

	void erase_hash_table() {
		memdelete_arr(hash_table);
		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
	}

	// The table power that the current count calls for.
	uint8_t _wanted_power() const {
		uint8_t p = hash_table_power;
		if (elements > (uint32_t(RELATIONSHIP) << p)) {
			while (elements > (uint32_t(RELATIONSHIP) << p)) {
				p++;
			}
			return p;
		}
		if (p > MIN_HASH_TABLE_POWER && elements < (uint32_t(RELATIONSHIP) << (p - 1))) {
			p--;
			while (p > MIN_HASH_TABLE_POWER && elements < (uint32_t(RELATIONSHIP) << (p - 1))) {
				p--;
			}
		}
		return p;
	}

	// Grows or shrinks the table to fit the count; relinks the elements by
	// their stored hash. Keeps the old table when the new one can't be had.
	void check_hash_table() {
		uint8_t new_hash_table_power = _wanted_power();
		if (new_hash_table_power == hash_table_power) {
			return;
		}
		uint32_t new_size = uint32_t(1) << new_hash_table_power;
		Element **new_hash_table = memnew_arr(Element *, new_size);
		if (!new_hash_table) {
			ERR_PRINT("Out of Memory");
			return;
		}
		for (uint32_t i = 0; i < new_size; i++) {
			new_hash_table[i] = nullptr;
		}
		for (uint32_t i = 0; i < (uint32_t(1) << hash_table_power); i++) {
			while (hash_table[i]) {
				Element *se = hash_table[i];
				hash_table[i] = se->next;
				uint32_t new_pos = se->hash & (new_size - 1);
				se->next = new_hash_table[new_pos];
				new_hash_table[new_pos] = se;
			}
		}
		memdelete_arr(hash_table);
		hash_table = new_hash_table;
		hash_table_power = new_hash_table_power;
	}

	// A new element for a key known to be missing, at the head of its chain;
	// null when memory ran out.
	Element *create_element(const TKey &p_key) {
		Element *e = memnew(Element);
		if (!e) {
			return nullptr;
		}
		uint32_t hash = Hasher::hash(p_key);
		uint32_t index = hash & _bucket_mask();
		e->next = hash_table[index];
		e->hash = hash;
		e->pair.key = p_key;
		hash_table[index] = e;
		elements++;
		return e;
	}

	void copy_from(const HashMap &p_t) {
		if (&p_t == this) {
			return;
		}
		clear();
		if (!p_t.hash_table || p_t.hash_table_power == 0) {
			return;
		}
		uint32_t size = uint32_t(1) << p_t.hash_table_power;
		hash_table = memnew_arr(Element *, size);
		if (!hash_table) {
			return;
		}
		hash_table_power = p_t.hash_table_power;
		elements = p_t.elements;
		// Each copy goes to the front of its bucket, so a copy walks its
		// chains in reverse.
		for (uint32_t i = 0; i < size; i++) {
			hash_table[i] = nullptr;
			for (const Element *e = p_t.hash_table[i]; e; e = e->next) {
				Element *le = memnew(Element);
				le->hash = e->hash;
				le->pair = e->pair;
				le->next = hash_table[i];
				hash_table[i] = le;
			}
		}
	}

public:
	// The element of p_key, or null.
	Element *get_element(const TKey &p_key) {
		if (!hash_table) {
			return nullptr;
		}
		uint32_t hash = Hasher::hash(p_key);
		for (Element *e = hash_table[hash & _bucket_mask()]; e; e = e->next) {
			if (e->hash == hash && Comparator::compare(e->pair.key, p_key)) {
				return e;
			}
		}
		return nullptr;
	}

	const Element *get_element(const TKey &p_key) const {
		return const_cast<HashMap *>(this)->get_element(p_key);
	}

	// Sets the value of p_key, adding the key when missing.
	Element *set(const TKey &p_key, const TData &p_data) {
		Element *e = nullptr;
		if (!hash_table) {
			make_hash_table();
			if (!hash_table) {
				return nullptr;
			}
		} else {
			e = get_element(p_key);
		}
		if (!e) {
			e = create_element(p_key);
			if (!e) {
				return nullptr;
			}
			check_hash_table();
		}
		e->pair.data = p_data;
		return e;
	}

	inline bool has(const TKey &p_key) const { return getptr(p_key) != nullptr; }

	// The value of p_key, or null.
	TData *getptr(const TKey &p_key) {
		Element *e = get_element(p_key);
		return e ? &e->pair.data : nullptr;
	}

	const TData *getptr(const TKey &p_key) const {
		const Element *e = get_element(p_key);
		return e ? &e->pair.data : nullptr;
	}

	// The value of p_key. A missing key reports and yields a default value
	// that lives until the next such call on this thread: there is no
	// stored value to hand out.
	TData &get(const TKey &p_key) {
		TData *res = getptr(p_key);
		if (unlikely(!res)) {
			// Spelled out: the text quotes *res, which must not be evaluated.
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' !res ' is true. returned: *res");
			static thread_local TData missing;
			missing = TData();
			return missing;
		}
		_err_error_exists = false;
		return *res;
	}

	const TData &get(const TKey &p_key) const {
		return const_cast<HashMap *>(this)->get(p_key);
	}

	// Removes p_key; false when it was not there. The last element takes
	// the table with it.
	bool erase(const TKey &p_key) {
		if (!hash_table) {
			return false;
		}
		uint32_t hash = Hasher::hash(p_key);
		uint32_t index = hash & _bucket_mask();
		Element *p = nullptr;
		for (Element *e = hash_table[index]; e; p = e, e = e->next) {
			if (e->hash != hash || !Comparator::compare(e->pair.key, p_key)) {
				continue;
			}
			if (p) {
				p->next = e->next;
			} else {
				hash_table[index] = e->next;
			}
			memdelete(e);
			elements--;
			if (elements == 0) {
				erase_hash_table();
			} else {
				check_hash_table();
			}
			return true;
		}
		return false;
	}

	inline const TData &operator[](const TKey &p_key) const { return get(p_key); }

	// The value of p_key, added default-constructed when missing (out of
	// memory: a Nil-like scratch value that the map does not keep).
	TData &operator[](const TKey &p_key) {
		Element *e = nullptr;
		if (!hash_table) {
			make_hash_table();
		} else {
			e = get_element(p_key);
		}
		if (!e && hash_table) {
			e = create_element(p_key);
			if (e) {
				check_hash_table();
			}
		}
		if (!e) {
			// Out of memory: a scratch value keeps the caller's reference
			// valid. Never destroyed, so what is written to it cannot
			// outlive what it uses.
			alignas(TData) static unsigned char lost_bytes[sizeof(TData)];
			static TData *lost = new (lost_bytes) TData();
			*lost = TData();
			return *lost;
		}
		return e->pair.data;
	}

	// Iteration in bucket order, then chain order: null gives the first key,
	// a key gives the one after it, the last key gives null.
	const TKey *next(const TKey *p_key) const {
		if (!hash_table) {
			return nullptr;
		}
		uint32_t start = 0;
		if (p_key) {
			const Element *e = get_element(*p_key);
			ERR_FAIL_COND_V(!e, NULL);
			if (e->next) {
				return &e->next->pair.key;
			}
			start = (e->hash & _bucket_mask()) + 1;
		}
		for (uint32_t i = start; i < (uint32_t(1) << hash_table_power); i++) {
			if (hash_table[i]) {
				return &hash_table[i]->pair.key;
			}
		}
		return nullptr;
	}

	inline unsigned int size() const { return elements; }
	inline bool empty() const { return elements == 0; }

	void clear() {
		if (hash_table) {
			for (uint32_t i = 0; i < (uint32_t(1) << hash_table_power); i++) {
				while (hash_table[i]) {
					Element *e = hash_table[i];
					hash_table[i] = e->next;
					memdelete(e);
				}
			}
			memdelete_arr(hash_table);
		}
		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
	}

	// Appends every key, in next() order.
	void get_key_list(List<TKey> *p_keys) const {
		if (!hash_table) {
			return;
		}
		for (uint32_t i = 0; i < (uint32_t(1) << hash_table_power); i++) {
			for (const Element *e = hash_table[i]; e; e = e->next) {
				p_keys->push_back(e->pair.key);
			}
		}
	}

	void operator=(const HashMap &p_table) { copy_from(p_table); }

	HashMap() {}
	HashMap(const HashMap &p_table) { copy_from(p_table); }
	~HashMap() { clear(); }
};

#endif // HASH_MAP_H
