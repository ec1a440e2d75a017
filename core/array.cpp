#include "core/array.h"

#include "core/safe_refcount.h"
#include "core/variant.h"
#include "core/vector.h"

struct ArrayData {
	SafeRefCount refcount;
	Vector<Variant> array;
};

void Array::_ref(const Array &p_from) const {
	ArrayData *_fp = p_from._p;
	ERR_FAIL_COND(!_fp);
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
	return _p->array[p_idx];
}

const Variant &Array::operator[](int p_idx) const {
	return _p->array[p_idx];
}

const Variant &Array::get(int p_idx) const {
	return _p->array[p_idx];
}

void Array::set(int p_idx, const Variant &p_value) {
	_p->array[p_idx] = p_value;
}

int Array::size() const {
	return _p->array.size();
}

bool Array::empty() const {
	return _p->array.empty();
}

void Array::clear() {
	_p->array.clear();
}

Error Array::resize(int p_new_size) {
	return _p->array.resize(p_new_size);
}

void Array::push_back(const Variant &p_value) {
	_p->array.push_back(p_value);
}

void Array::push_front(const Variant &p_value) {
	_p->array.insert(0, p_value);
}

void Array::insert(int p_pos, const Variant &p_value) {
	_p->array.insert(p_pos, p_value);
}

void Array::remove(int p_idx) {
	_p->array.remove(p_idx);
}

void Array::invert() {
	_p->array.invert();
}

Variant Array::front() const {
	ERR_FAIL_COND_V(_p->array.size() == 0, Variant());
	return _p->array[0];
}

Variant Array::back() const {
	ERR_FAIL_COND_V(_p->array.size() == 0, Variant());
	return _p->array[_p->array.size() - 1];
}

Variant Array::pop_back() {
	int n = _p->array.size();
	if (n == 0) {
		return Variant();
	}
	Variant ret = _p->array[n - 1];
	_p->array.resize(n - 1);
	return ret;
}

Variant Array::pop_front() {
	if (_p->array.size() == 0) {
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

uint32_t Array::hash() const {
	return recursive_hash(0);
}

uint32_t Array::recursive_hash(int p_depth) const {
	uint32_t h = 5381u * 33u; // the djb2 step of the type number 0
	if (p_depth > Variant::MAX_RECURSION_DEPTH) {
		return h; // an array holding itself would recurse forever
	}
	int n = _p->array.size();
	for (int i = 0; i < n; i++) {
		h = h * 33u + _p->array[i].recursive_hash(p_depth + 1);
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
	_p->refcount.init();
}

Array::Array(const Array &p_from) {
	_p = nullptr;
	_ref(p_from);
}

Array::~Array() {
	_unref();
}
