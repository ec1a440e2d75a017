#ifndef VSET_H
#define VSET_H

#include "core/typedefs.h"
#include "core/vector.h"

// Small ordered set kept as a sorted Vector and searched by bisection.
template <class T>
class VSet {
	Vector<T> _data;

	// Index of p_val with r_exact true when present; otherwise the index it
	// would be inserted at.
	int _find(const T &p_val, bool &r_exact) const {
		r_exact = false;
		if (_data.empty()) {
			return 0;
		}
		const T *a = _data.ptr();
		int low = 0;
		int high = _data.size() - 1;
		int middle = 0;
		while (low <= high) {
			middle = (low + high) >> 1;
			if (p_val < a[middle]) {
				high = middle - 1;
			} else if (a[middle] < p_val) {
				low = middle + 1;
			} else {
				r_exact = true;
				return middle;
			}
		}
		if (a[middle] < p_val) {
			middle++;
		}
		return middle;
	}

	int _find_exact(const T &p_val) const {
		if (_data.empty()) {
			return -1;
		}
		const T *a = _data.ptr();
		int low = 0;
		int high = _data.size() - 1;
		while (low <= high) {
			int middle = (low + high) >> 1;
			if (p_val < a[middle]) {
				high = middle - 1;
			} else if (a[middle] < p_val) {
				low = middle + 1;
			} else {
				return middle;
			}
		}
		return -1;
	}

public:
	// Adds p_val unless present.
	void insert(const T &p_val) {
		bool exact;
		int pos = _find(p_val, exact);
		if (exact) {
			return;
		}
		_data.insert(pos, p_val);
	}

	bool has(const T &p_val) const { return _find_exact(p_val) != -1; }

	// Index of p_val, or -1.
	int find(const T &p_val) const { return _find_exact(p_val); }

	void erase(const T &p_val) {
		int pos = _find_exact(p_val);
		if (pos < 0) {
			return;
		}
		_data.remove(pos);
	}

	void clear() { _data.clear(); }
	bool empty() const { return _data.empty(); }
	int size() const { return _data.size(); }

	// Value at a position in increasing order.
	const T &operator[](int p_index) const { return _data[p_index]; }
};

#endif // VSET_H
