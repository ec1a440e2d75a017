#ifndef SORT_H
#define SORT_H

#include "core/pair.h"

// Defined with Variant: the dictionary text pair and the two script-facing
// array comparators.
struct _VariantStrPair;
struct _ArrayVariantSort;
struct _ArrayVariantSortCustom;

// The engine's one sort: introsort (median-of-three quicksort, heap sort when
// the depth budget runs out) and a final insertion pass. Not stable; the order
// it leaves equal keys in shows in stored data, so the steps must not change.
// Every loop is bounded to its range, so a comparator that is not a strict weak
// order (a script using <=) still ends inside the array, in some permutation.
template <class T, class Comparator = _DefaultComparator<T>>
class SortArray {
	enum {
		INTROSORT_THRESHOLD = 16
	};

public:
	Comparator compare;

	inline const T &median_of_3(const T &a, const T &b, const T &c) const {
		if (compare(a, b)) {
			if (compare(b, c)) {
				return b;
			} else if (compare(a, c)) {
				return c;
			}
			return a;
		}
		if (compare(a, c)) {
			return a;
		} else if (compare(b, c)) {
			return c;
		}
		return b;
	}

	// floor(log2 n), counted by halving.
	inline int bitlog(int n) const {
		int k = 0;
		while (n > 1) {
			n >>= 1;
			k++;
		}
		return k;
	}

	// --- Heap ---

	inline void push_heap(int p_first, int p_hole_idx, int p_top_index, T p_value, T *p_array) const {
		int parent = (p_hole_idx - 1) / 2;
		while (p_hole_idx > p_top_index && compare(p_array[p_first + parent], p_value)) {
			p_array[p_first + p_hole_idx] = p_array[p_first + parent];
			p_hole_idx = parent;
			parent = (p_hole_idx - 1) / 2;
		}
		p_array[p_first + p_hole_idx] = p_value;
	}

	inline void pop_heap(int p_first, int p_last, int p_result, T p_value, T *p_array) const {
		p_array[p_result] = p_array[p_first];
		adjust_heap(p_first, 0, p_last - p_first, p_value, p_array);
	}

	inline void pop_heap(int p_first, int p_last, T *p_array) const {
		pop_heap(p_first, p_last - 1, p_last - 1, p_array[p_last - 1], p_array);
	}

	inline void adjust_heap(int p_first, int p_hole_idx, int p_len, T p_value, T *p_array) const {
		int top_index = p_hole_idx;
		int second_child = 2 * p_hole_idx + 2;
		while (second_child < p_len) {
			if (compare(p_array[p_first + second_child], p_array[p_first + (second_child - 1)])) {
				second_child--;
			}
			p_array[p_first + p_hole_idx] = p_array[p_first + second_child];
			p_hole_idx = second_child;
			second_child = 2 * (second_child + 1);
		}
		if (second_child == p_len) {
			p_array[p_first + p_hole_idx] = p_array[p_first + (second_child - 1)];
			p_hole_idx = second_child - 1;
		}
		push_heap(p_first, p_hole_idx, top_index, p_value, p_array);
	}

	inline void make_heap(int p_first, int p_last, T *p_array) const {
		int len = p_last - p_first;
		if (len < 2) {
			return;
		}
		for (int parent = (len - 2) / 2; parent >= 0; parent--) {
			adjust_heap(p_first, parent, len, p_array[p_first + parent], p_array);
		}
	}

	inline void sort_heap(int p_first, int p_last, T *p_array) const {
		while (p_last - p_first > 1) {
			pop_heap(p_first, p_last, p_array);
			p_last--;
		}
	}

	inline void partial_sort(int p_first, int p_last, int p_middle, T *p_array) const {
		make_heap(p_first, p_middle, p_array);
		for (int i = p_middle; i < p_last; i++) {
			if (compare(p_array[i], p_array[p_first])) {
				pop_heap(p_first, p_middle, i, p_array[i], p_array);
			}
		}
		sort_heap(p_first, p_middle, p_array);
	}

	// --- Quicksort ---

	// Returns the cut, in [p_first, p_last). The range checks never trigger
	// with a consistent comparator: the pivot is one of the range's elements.
	inline int partitioner(int p_first, int p_last, T p_pivot, T *p_array) const {
		const int range_first = p_first;
		const int range_last = p_last;
		while (true) {
			while (p_first < range_last - 1 && compare(p_array[p_first], p_pivot)) {
				p_first++;
			}
			p_last--;
			while (p_last > range_first && compare(p_pivot, p_array[p_last])) {
				p_last--;
			}
			if (!(p_first < p_last)) {
				return p_first;
			}
			T tmp = p_array[p_first];
			p_array[p_first] = p_array[p_last];
			p_array[p_last] = tmp;
			p_first++;
		}
	}

	inline void introsort(int p_first, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > INTROSORT_THRESHOLD) {
			if (p_max_depth == 0) {
				partial_sort(p_first, p_last, p_last, p_array);
				return;
			}
			p_max_depth--;
			int cut = partitioner(p_first, p_last,
					median_of_3(p_array[p_first], p_array[p_first + (p_last - p_first) / 2], p_array[p_last - 1]),
					p_array);
			introsort(cut, p_last, p_array, p_max_depth);
			p_last = cut;
		}
	}

	// --- Insertion ---

	// Moves p_value down from p_last while it sorts before its left neighbour.
	// The first pass leaves a no-greater element before it; the bound only
	// matters for inconsistent comparators.
	inline void unguarded_linear_insert(int p_first, int p_last, T p_value, T *p_array) const {
		int next = p_last - 1;
		while (next >= p_first && compare(p_value, p_array[next])) {
			p_array[p_last] = p_array[next];
			p_last = next;
			next--;
		}
		p_array[p_last] = p_value;
	}

	inline void linear_insert(int p_first, int p_last, T *p_array) const {
		T val = p_array[p_last];
		if (compare(val, p_array[p_first])) {
			for (int i = p_last; i > p_first; i--) {
				p_array[i] = p_array[i - 1];
			}
			p_array[p_first] = val;
			return;
		}
		unguarded_linear_insert(p_first, p_last, val, p_array);
	}

	inline void insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_first == p_last) {
			return;
		}
		for (int i = p_first + 1; i != p_last; i++) {
			linear_insert(p_first, i, p_array);
		}
	}

	inline void unguarded_insertion_sort(int p_first, int p_last, T *p_array) const {
		for (int i = p_first + INTROSORT_THRESHOLD; i != p_last; i++) {
			unguarded_linear_insert(p_first, i, p_array[i], p_array);
		}
	}

	inline void final_insertion_sort(int p_first, int p_last, T *p_array) const {
		if (p_last - p_first > INTROSORT_THRESHOLD) {
			insertion_sort(p_first, p_first + INTROSORT_THRESHOLD, p_array);
			unguarded_insertion_sort(p_first, p_last, p_array);
		} else {
			insertion_sort(p_first, p_last, p_array);
		}
	}

	// Sorts p_len elements starting at p_array.
	inline void sort(T *p_array, int p_len) const {
		if (p_len <= 0) {
			return;
		}
		introsort(0, p_len, p_array, bitlog(p_len) * 2);
		final_insertion_sort(0, p_len, p_array);
	}

	// --- Selection ---

	// Heap fallback of introselect: leaves at p_first the largest of the
	// p_middle - p_first smallest elements of the range.
	inline void partial_select(int p_first, int p_last, int p_middle, T *p_array) const {
		make_heap(p_first, p_middle, p_array);
		for (int i = p_middle; i < p_last; i++) {
			if (compare(p_array[i], p_array[p_first])) {
				pop_heap(p_first, p_middle, i, p_array[i], p_array);
			}
		}
	}

	inline void introselect(int p_first, int p_nth, int p_last, T *p_array, int p_max_depth) const {
		while (p_last - p_first > 3) {
			if (p_max_depth == 0) {
				partial_select(p_first, p_last, p_nth + 1, p_array);
				T tmp = p_array[p_first];
				p_array[p_first] = p_array[p_nth];
				p_array[p_nth] = tmp;
				return;
			}
			p_max_depth--;
			int cut = partitioner(p_first, p_last,
					median_of_3(p_array[p_first], p_array[p_first + (p_last - p_first) / 2], p_array[p_last - 1]),
					p_array);
			if (cut <= p_nth) {
				p_first = cut;
			} else {
				p_last = cut;
			}
		}
		insertion_sort(p_first, p_last, p_array);
	}

	// Reorders [p_first, p_last) so that p_nth holds what a full sort would put
	// there, nothing before it greater and nothing after it less.
	inline void nth_element(int p_first, int p_last, int p_nth, T *p_array) const {
		if (p_first == p_last || p_nth == p_last) {
			return;
		}
		introselect(p_first, p_nth, p_last, p_array, bitlog(p_last - p_first) * 2);
	}
};

#endif // SORT_H
