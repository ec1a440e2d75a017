#ifndef DICTIONARY_H
#define DICTIONARY_H

#include "core/list.h"
#include "core/typedefs.h"

class Array;
class Variant;
struct DictionaryData;

// Values keyed by values, in insertion order. A handle to a shared body like
// Array: copies share it, only duplicate() makes an independent one. Keys
// match by type and content (Variant::hash_compare), so 1 and 1.0 are two
// keys. Setting an existing key keeps its place; a new key goes last.
class Dictionary {
	mutable DictionaryData *_p;

	void _ref(const Dictionary &p_from) const;
	void _unref() const;
	explicit Dictionary(DictionaryData *p_body) :
			_p(p_body) {}

public:
	// The key's value, inserting Nil at the end first when the key is absent.
	// The constant form inserts too: use has(), getptr() or get_valid() to
	// look without adding.
	Variant &operator[](const Variant &p_key);
	const Variant &operator[](const Variant &p_key) const;

	// The key's value, inserting Nil at the end first when the key is
	// absent; null only when memory for the entry can't be had.
	Variant *getptr_or_insert(const Variant &p_key);
	// As above; a key that goes in is moved there, any other is left alone.
	Variant *getptr_or_insert(Variant &&p_key);
	// The key's value, or null when absent; never inserts.
	const Variant *getptr(const Variant &p_key) const;
	Variant *getptr(const Variant &p_key);
	// A copy of the key's value, or Nil when absent; never inserts.
	Variant get_valid(const Variant &p_key) const;

	int size() const;
	bool empty() const;
	// Empties the body for every handle that shares it.
	void clear();

	bool has(const Variant &p_key) const;
	// Whether every element of p_keys is a key; true for an empty array.
	bool has_all(const Array &p_keys) const;
	// Removes the key and its value; an absent key is ignored.
	void erase(const Variant &p_key);

	// Keys and values in insertion order, as new arrays.
	Array keys() const;
	Array values() const;
	void get_key_list(List<Variant> *p_keys) const;
	// The first key for null, else the key after p_key in insertion order;
	// null past the last key or for a key that is not there.
	const Variant *next(const Variant *p_key = nullptr) const;
	// As next(), also giving the value stored with the returned key, so a
	// walk over both needs no lookup per key.
	const Variant *next(const Variant *p_key, const Variant *&r_value) const;

	// A new body with the same keys, values and order; one level deep.
	Dictionary duplicate() const;

	// Mixes key and value hashes in insertion order; nesting past the value
	// depth limit is left out.
	uint32_t hash() const;
	uint32_t recursive_hash(int p_depth, bool &r_cut) const;

	// Identity: true only for two handles on one body.
	bool operator==(const Dictionary &p_dictionary) const;
	void operator=(const Dictionary &p_dictionary);

	// An empty dictionary sized for p_count keys, for builders that know
	// the count: a small one takes less memory. Any number of keys still fit.
	static Dictionary make_reserved(int p_count);

	Dictionary();
	Dictionary(const Dictionary &p_from);
	~Dictionary();
};

#endif // DICTIONARY_H
