#include "core/dictionary.h"

#include "core/array.h"
#include "core/ordered_hash_map.h"
#include "core/safe_refcount.h"
#include "core/variant.h"

struct DictionaryData {
	SafeRefCount refcount;
	OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator, 3, 8> entries;
};

void Dictionary::_ref(const Dictionary &p_from) const {
	// Taken first: the other body may be losing its last handle meanwhile,
	// and then it must not be taken up again.
	if (!p_from._p->refcount.ref()) {
		return;
	}
	if (p_from._p == _p) {
		_p->refcount.unref();
		return;
	}
	if (_p) {
		_unref();
	}
	_p = p_from._p;
}

void Dictionary::_unref() const {
	ERR_FAIL_COND(!_p);
	if (_p->refcount.unref()) {
		memdelete(_p);
	}
	_p = nullptr;
}

Variant &Dictionary::operator[](const Variant &p_key) {
	return _p->entries[p_key];
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	return _p->entries[p_key];
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	const DictionaryData *data = _p;
	auto E = data->entries.find(p_key);
	return E ? &E.value() : nullptr;
}

Variant *Dictionary::getptr(const Variant &p_key) {
	auto E = _p->entries.find(p_key);
	return E ? &E.value() : nullptr;
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	const Variant *v = getptr(p_key);
	return v ? *v : Variant();
}

int Dictionary::size() const {
	return _p->entries.size();
}

bool Dictionary::empty() const {
	return _p->entries.empty();
}

void Dictionary::clear() {
	_p->entries.clear();
}

bool Dictionary::has(const Variant &p_key) const {
	return _p->entries.has(p_key);
}

bool Dictionary::has_all(const Array &p_keys) const {
	for (int i = 0; i < p_keys.size(); i++) {
		if (!has(p_keys[i])) {
			return false;
		}
	}
	return true;
}

void Dictionary::erase(const Variant &p_key) {
	_p->entries.erase(p_key);
}

Array Dictionary::keys() const {
	const DictionaryData *data = _p;
	Array arr;
	arr.resize(size());
	int i = 0;
	for (auto E = data->entries.front(); E; E = E.next()) {
		arr[i++] = E.key();
	}
	return arr;
}

Array Dictionary::values() const {
	const DictionaryData *data = _p;
	Array arr;
	arr.resize(size());
	int i = 0;
	for (auto E = data->entries.front(); E; E = E.next()) {
		arr[i++] = E.value();
	}
	return arr;
}

void Dictionary::get_key_list(List<Variant> *p_keys) const {
	const DictionaryData *data = _p;
	for (auto E = data->entries.front(); E; E = E.next()) {
		p_keys->push_back(E.key());
	}
}

const Variant *Dictionary::next(const Variant *p_key) const {
	const DictionaryData *data = _p;
	if (!p_key) {
		auto E = data->entries.front();
		return E ? &E.key() : nullptr;
	}
	auto E = data->entries.find(*p_key);
	if (!E || !E.next()) {
		return nullptr;
	}
	return &E.next().key();
}

Dictionary Dictionary::duplicate() const {
	Dictionary n;
	List<Variant> keys;
	get_key_list(&keys);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		n[E->get()] = get_valid(E->get());
	}
	return n;
}

uint32_t Dictionary::hash() const {
	bool cut = false;
	return recursive_hash(0, cut);
}

uint32_t Dictionary::recursive_hash(int p_depth, bool &r_cut) const {
	uint32_t h = 5381u * 33u + 18u; // the djb2 step of the type number 18
	if (r_cut || p_depth > Variant::MAX_RECURSION_DEPTH) {
		r_cut = true; // a dictionary holding itself would recurse forever
		return h;
	}
	const DictionaryData *data = _p;
	for (auto E = data->entries.front(); E; E = E.next()) {
		h = h * 33u + E.key().recursive_hash(p_depth + 1, r_cut);
		h = h * 33u + E.value().recursive_hash(p_depth + 1, r_cut);
	}
	return h;
}

bool Dictionary::operator==(const Dictionary &p_dictionary) const {
	return _p == p_dictionary._p;
}

void Dictionary::operator=(const Dictionary &p_dictionary) {
	_ref(p_dictionary);
}

Dictionary::Dictionary() {
	_p = memnew(DictionaryData);
	_p->refcount.init();
}

Dictionary::Dictionary(const Dictionary &p_from) {
	_p = nullptr;
	_ref(p_from);
}

Dictionary::~Dictionary() {
	_unref();
}
