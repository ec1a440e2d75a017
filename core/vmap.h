#ifndef VMAP_H
#define VMAP_H

#include "core/typedefs.h"
#include "core/vector.h"

// Small ordered map kept as a sorted Vector of pairs and searched by
// bisection: cheap to copy (copy-on-write) and compact, but insertion and
// erasure move the later pairs.
template <class T, class V>
class VMap {
	struct _Pair {
		T key;
		V value;

		_Pair() {}

		_Pair(const T &p_key, const V &p_value) :
				key(p_key),
				value(p_value) {}
	};

	Vector<_Pair> _data;

public:
	// Index of p_key with r_exact true when present; otherwise the index it
	// would be inserted at, with r_exact false.
	int _find(const T &p_key, bool &r_exact) const {
		r_exact = false;
		if (_data.empty()) {
			return 0;
		}
		const _Pair *a = _data.ptr();
		int low = 0;
		int high = _data.size() - 1;
		int middle = 0;
		while (low <= high) {
			middle = (low + high) >> 1;
			if (p_key < a[middle].key) {
				high = middle - 1;
			} else if (a[middle].key < p_key) {
				low = middle + 1;
			} else {
				r_exact = true;
				return middle;
			}
		}
		if (a[middle].key < p_key) {
			middle++;
		}
		return middle;
	}

	// Index of p_key, or -1.
	int _find_exact(const T &p_key) const {
		if (_data.empty()) {
			return -1;
		}
		const _Pair *a = _data.ptr();
		int low = 0;
		int high = _data.size() - 1;
		while (low <= high) {
			int middle = (low + high) >> 1;
			if (p_key < a[middle].key) {
				high = middle - 1;
			} else if (a[middle].key < p_key) {
				low = middle + 1;
			} else {
				return middle;
			}
		}
		return -1;
	}

	// Sets the value of p_key, adding the key when missing; returns its
	// index, or -1 when the storage could not grow.
	int insert(const T &p_key, const V &p_value) {
		bool exact;
		int pos = _find(p_key, exact);
		if (exact) {
			_data[pos].value = p_value;
			return pos;
		}
		if (_data.insert(pos, _Pair(p_key, p_value)) != OK) {
			return -1;
		}
		return pos;
	}

	bool has(const T &p_key) const { return _find_exact(p_key) != -1; }

	void erase(const T &p_key) {
		int pos = _find_exact(p_key);
		if (pos < 0) {
			return;
		}
		_data.remove(pos);
	}

	int size() const { return _data.size(); }
	bool empty() const { return _data.empty(); }
	void clear() { _data.clear(); }

	// Key and value at a position in key order.
	const T &getk(int p_index) const { return _data[p_index].key; }
	const V &getv(int p_index) const { return _data[p_index].value; }
	V &getv(int p_index) { return _data[p_index].value; }

	// Value of p_key, inserted with a default value when missing.
	V &operator[](const T &p_key) {
		int pos = _find_exact(p_key);
		if (pos < 0) {
			pos = insert(p_key, V());
		}
		return _data[pos].value;
	}
};

#endif // VMAP_H
