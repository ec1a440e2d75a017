#include "core/array.h"

#include "core/object.h"
#include "core/safe_refcount.h"
#include "core/sort.h"
#include "core/variant.h"
#include "core/vector.h"

struct ArrayData {
	SafeRefCount refcount;
	Vector<Variant> array;
};

// Out of memory, a handle may have no body: it reads as empty and refuses
// writes, so a failed allocation never becomes a crash.
static const ArrayData *_body(const ArrayData *p_data) {
	static const ArrayData none;
	return p_data ? p_data : &none;
}

static const Vector<Variant> &_elems(const ArrayData *p_data) {
	return _body(p_data)->array;
}

void Array::_ref(const Array &p_from) const {
	ArrayData *_fp = p_from._p;
	if (!_fp) {
		_unref();
		return;
	}
	if (_fp == _p) {
		return;
	}
	// Taken before letting go of our own body: the other body may be losing
	// its last handle on another thread.
	bool success = _fp->refcount.ref();
	ERR_FAIL_COND(!success);
	_unref();
	_p = _fp;
}

void Array::_unref() const {
	if (!_p) {
		return;
	}
	if (_p->refcount.unref()) {
		memdelete(_p);
	}
	_p = nullptr;
}

Variant &Array::operator[](int p_idx) {
	if (!_p) {
		CRASH_BAD_INDEX(p_idx, 0);
	}
	return _p->array[p_idx];
}

const Variant &Array::operator[](int p_idx) const {
	return _elems(_p)[p_idx];
}

const Variant &Array::get(int p_idx) const {
	return _elems(_p)[p_idx];
}

void Array::set(int p_idx, const Variant &p_value) {
	(*this)[p_idx] = p_value;
}

int Array::size() const {
	return _elems(_p).size();
}

bool Array::empty() const {
	return _elems(_p).empty();
}

void Array::clear() {
	if (_p) {
		_p->array.clear();
	}
}

Error Array::resize(int p_new_size) {
	if (!_p) {
		return ERR_OUT_OF_MEMORY;
	}
	return _p->array.resize(p_new_size);
}

void Array::push_back(const Variant &p_value) {
	if (_p) {
		_p->array.push_back(p_value);
	}
}

void Array::push_front(const Variant &p_value) {
	insert(0, p_value);
}

void Array::insert(int p_pos, const Variant &p_value) {
	if (_p) {
		_p->array.insert(p_pos, p_value);
	}
}

void Array::remove(int p_idx) {
	if (!_p) {
		ERR_FAIL_INDEX(p_idx, 0);
	}
	_p->array.remove(p_idx);
}

void Array::invert() {
	if (_p) {
		_p->array.invert();
	}
}

// The local is named as the member so the reports read as they always have.
Variant Array::front() const {
	const ArrayData *_p = _body(this->_p);
	ERR_FAIL_COND_V(_p->array.size() == 0, Variant());
	return _p->array[0];
}

Variant Array::back() const {
	const ArrayData *_p = _body(this->_p);
	ERR_FAIL_COND_V(_p->array.size() == 0, Variant());
	return _p->array[_p->array.size() - 1];
}

Variant Array::pop_back() {
	int n = size();
	if (n == 0) {
		return Variant();
	}
	Variant ret = _p->array[n - 1];
	_p->array.resize(n - 1);
	return ret;
}

Variant Array::pop_front() {
	if (size() == 0) {
		return Variant();
	}
	Variant ret = _p->array[0];
	_p->array.remove(0);
	return ret;
}

Array Array::duplicate() const {
	Array new_arr;
	int n = size();
	new_arr.resize(n);
	for (int i = 0; i < n; i++) {
		new_arr[i] = get(i);
	}
	return new_arr;
}

// --- Searching ---

int Array::find(const Variant &p_value, int p_from) const {
	if (p_from < 0) {
		return -1;
	}
	const Vector<Variant> &elems = _elems(_p);
	int n = elems.size();
	for (int i = p_from; i < n; i++) {
		if (elems[i] == p_value) {
			return i;
		}
	}
	return -1;
}

int Array::rfind(const Variant &p_value, int p_from) const {
	const Vector<Variant> &elems = _elems(_p);
	int n = elems.size();
	if (n == 0) {
		return -1;
	}
	if (p_from < 0) {
		p_from += n;
	}
	if (p_from < 0 || p_from >= n) {
		p_from = n - 1;
	}
	for (int i = p_from; i >= 0; i--) {
		if (elems[i] == p_value) {
			return i;
		}
	}
	return -1;
}

int Array::find_last(const Variant &p_value) const {
	return rfind(p_value, -1);
}

int Array::count(const Variant &p_value) const {
	const Vector<Variant> &elems = _elems(_p);
	int n = elems.size();
	int amount = 0;
	for (int i = 0; i < n; i++) {
		if (elems[i] == p_value) {
			amount++;
		}
	}
	return amount;
}

bool Array::has(const Variant &p_value) const {
	return find(p_value, 0) != -1;
}

void Array::erase(const Variant &p_value) {
	int idx = find(p_value, 0);
	if (idx != -1) {
		_p->array.remove(idx);
	}
}

// --- Sorting ---

bool _ArrayVariantSortCustom::operator()(const Variant &p_l, const Variant &p_r) const {
	const Variant *args[2] = { &p_l, &p_r };
	Variant::CallError err;
	Variant res = obj->call(func, args, 2, err);
	return err.error == Variant::CallError::CALL_OK && res.booleanize();
}

Array &Array::sort() {
	int n = size();
	if (n > 1) {
		SortArray<Variant, _ArrayVariantSort> sorter;
		sorter.sort(_p->array.ptrw(), n);
	}
	return *this;
}

Array &Array::sort_custom(Object *p_obj, const StringName &p_function) {
	ERR_FAIL_NULL_V(p_obj, *this);
	int n = size();
	if (n < 2) {
		return *this;
	}
	// Script code runs between the steps and may resize this array: sort a
	// private copy so the sort never works on freed storage.
	Vector<Variant> elems = _p->array;
	SortArray<Variant, _ArrayVariantSortCustom> sorter;
	sorter.compare.obj = p_obj;
	sorter.compare.func = p_function;
	sorter.sort(elems.ptrw(), n);
	_p->array = elems;
	return *this;
}

// The first index whose element is not less than p_value (p_before), or
// the first whose element is greater.
template <class Less>
static int _bisect(const Vector<Variant> &p_elems, const Variant &p_value, bool p_before, const Less &p_less) {
	int lo = 0;
	int hi = p_elems.size();
	while (lo < hi) {
		int mid = lo + (hi - lo) / 2;
		bool go_right = p_before ? p_less(p_elems[mid], p_value) : !p_less(p_value, p_elems[mid]);
		if (go_right) {
			lo = mid + 1;
		} else {
			hi = mid;
		}
	}
	return lo;
}

int Array::bsearch(const Variant &p_value, bool p_before) const {
	return _bisect(_elems(_p), p_value, p_before, _ArrayVariantSort());
}

int Array::bsearch_custom(const Variant &p_value, Object *p_obj, const StringName &p_function, bool p_before) const {
	ERR_FAIL_NULL_V(p_obj, 0);
	_ArrayVariantSortCustom less;
	less.obj = p_obj;
	less.func = p_function;
	// A copy-on-write snapshot: the method may change the array meanwhile.
	const Vector<Variant> elems = _elems(_p);
	return _bisect(elems, p_value, p_before, less);
}

uint32_t Array::hash() const {
	bool cut = false;
	return recursive_hash(0, cut);
}

uint32_t Array::recursive_hash(int p_depth, bool &r_cut) const {
	uint32_t h = 5381u * 33u; // the djb2 step of the type number 0
	if (r_cut || p_depth > Variant::MAX_RECURSION_DEPTH) {
		r_cut = true; // an array holding itself would recurse forever
		return h;
	}
	const Vector<Variant> &elems = _elems(_p);
	int n = elems.size();
	for (int i = 0; i < n; i++) {
		h = h * 33u + elems[i].recursive_hash(p_depth + 1, r_cut);
	}
	return h;
}

bool Array::operator==(const Array &p_array) const {
	return _p == p_array._p;
}

void Array::operator=(const Array &p_array) {
	_ref(p_array);
}

Array::Array() {
	_p = memnew(ArrayData);
	if (_p) {
		_p->refcount.init();
	}
}

Array::Array(const Array &p_from) {
	_p = nullptr;
	_ref(p_from);
}

Array::~Array() {
	_unref();
}
