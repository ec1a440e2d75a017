#ifndef ARRAY_H
#define ARRAY_H

#include "core/typedefs.h"

class Object;
class StringName;
class Variant;
struct ArrayData;

// The general list of values. A handle to a shared body: copies (also inside
// a Variant) share it and see each other's changes; only duplicate() makes
// an independent array. Every handle has a body from construction on, unless
// memory ran out: then it reads as empty and ignores writes.
class Array {
	mutable ArrayData *_p;

	void _ref(const Array &p_from) const;
	void _unref() const;

public:
	// Element access; an index outside [0, size()) stops the process.
	Variant &operator[](int p_idx);
	const Variant &operator[](int p_idx) const;
	const Variant &get(int p_idx) const;
	void set(int p_idx, const Variant &p_value);

	int size() const;
	bool empty() const;
	void clear();
	// New elements are Nil; a negative size is refused.
	Error resize(int p_new_size);

	void push_back(const Variant &p_value);
	void push_front(const Variant &p_value);
	// p_pos may be size() (appends); anything else out of range reports.
	void insert(int p_pos, const Variant &p_value);
	// Reports a bad index and changes nothing.
	void remove(int p_idx);
	// Reverses the order in place.
	void invert();

	// First and last element; report and give Nil when empty.
	Variant front() const;
	Variant back() const;
	// Take an end off; Nil without a report when empty.
	Variant pop_back();
	Variant pop_front();

	// A new body holding the same elements; one level deep, so arrays and
	// dictionaries inside are shared with this one.
	Array duplicate() const;

	// --- Searching (equality is Variant's ==, so 1 and 1.0 differ) ---

	// The first equal index from p_from up, or -1; a negative p_from gives
	// -1 at once.
	int find(const Variant &p_value, int p_from = 0) const;
	// The first equal index from p_from down, or -1. A negative p_from counts
	// from the end; one still outside the array starts at the last element.
	int rfind(const Variant &p_value, int p_from = -1) const;
	int find_last(const Variant &p_value) const;
	int count(const Variant &p_value) const;
	bool has(const Variant &p_value) const;
	// Removes the first equal element, if any.
	void erase(const Variant &p_value);

	// --- Sorting, in place, seen through every handle ---

	// By Variant's < operator; pairs it cannot order count as not less.
	Array &sort();
	// By p_obj's method p_function called with (a, b), which answers whether
	// a goes first; a failed call answers false. A null object is reported
	// and leaves the order.
	Array &sort_custom(Object *p_obj, const StringName &p_function);
	// The insertion index of p_value in an array sorted the same way: before
	// the equal elements when p_before, else after them.
	int bsearch(const Variant &p_value, bool p_before = true) const;
	int bsearch_custom(const Variant &p_value, Object *p_obj, const StringName &p_function, bool p_before = true) const;

	// Mixes the element hashes in order; nesting past the value depth limit
	// is left out.
	uint32_t hash() const;
	uint32_t recursive_hash(int p_depth, bool &r_cut) const;

	// Identity: true only for two handles on one body.
	bool operator==(const Array &p_array) const;
	void operator=(const Array &p_array);

	Array();
	Array(const Array &p_from);
	~Array();
};

#endif // ARRAY_H
