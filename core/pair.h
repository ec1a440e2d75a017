#ifndef PAIR_H
#define PAIR_H

// Plain two-field record.
template <class F, class S>
struct Pair {
	F first;
	S second;

	Pair() :
			first(),
			second() {}

	Pair(const F &p_first, const S &p_second) :
			first(p_first),
			second(p_second) {}
};

// Default ordering of the trees: the key's less-than.
template <class T>
struct Comparator {
	inline bool operator()(const T &p_a, const T &p_b) const { return p_a < p_b; }
};

// Default ordering of SortArray: the element's less-than.
template <class T>
struct _DefaultComparator {
	inline bool operator()(const T &p_a, const T &p_b) const { return p_a < p_b; }
};

#endif // PAIR_H
