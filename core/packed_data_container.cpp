#include "core/packed_data_container.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"

// --- Reading ---
// The buffer may come from a changed resource file: every offset, count and
// table is checked against data_size, and an item that does not fit reads as
// nil and invalid, like a missing key.

bool PackedDataContainer::_type_at_ofs(const uint8_t *p_buf, uint32_t p_ofs, uint32_t &r_type) const {
	if (data_size < 4 || p_ofs > uint32_t(data_size) - 4) {
		return false;
	}
	r_type = decode_uint32(p_buf + p_ofs);
	return true;
}

bool PackedDataContainer::_container_at_ofs(const uint8_t *p_buf, uint32_t p_ofs, uint32_t &r_tag, uint32_t &r_count) const {
	if (!_type_at_ofs(p_buf, p_ofs, r_tag) || r_tag < PACKED_ARRAY_TAG) {
		return false;
	}
	if (uint64_t(p_ofs) + 8 > uint64_t(data_size)) {
		return false;
	}
	r_count = decode_uint32(p_buf + p_ofs + 4);
	uint64_t entry = r_tag == PACKED_DICTIONARY_TAG ? 12 : 4;
	return uint64_t(p_ofs) + 8 + uint64_t(r_count) * entry <= uint64_t(data_size);
}

int PackedDataContainer::_size(uint32_t p_ofs) const {
	PoolVector<uint8_t>::Read rd = data.read();
	uint32_t type = 0;
	if (!_type_at_ofs(rd.ptr(), p_ofs, type)) {
		return 0;
	}
	if (type < PACKED_ARRAY_TAG) {
		return -1;
	}
	uint32_t count = 0;
	// A table that runs past the buffer holds nothing that can be read; a
	// count past INT_MAX cannot fit one either.
	if (!_container_at_ofs(rd.ptr(), p_ofs, type, count)) {
		return 0;
	}
	return int(count);
}

bool PackedDataContainer::_is_dictionary_at_ofs(uint32_t p_ofs) const {
	PoolVector<uint8_t>::Read rd = data.read();
	uint32_t type = 0;
	return _type_at_ofs(rd.ptr(), p_ofs, type) && type == PACKED_DICTIONARY_TAG;
}

Variant PackedDataContainer::_get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const {
	uint32_t type = 0;
	if (!_type_at_ofs(p_buf, p_ofs, type)) {
		r_err = true;
		return Variant();
	}
	if (type >= PACKED_ARRAY_TAG) {
		Ref<PackedDataContainerRef> view = memnew(PackedDataContainerRef);
		view->container = Ref<PackedDataContainer>(const_cast<PackedDataContainer *>(this));
		view->offset = p_ofs;
		return view;
	}
	// Never objects: the bytes are a stored property, and a full object
	// would instance any class with any properties.
	Variant v;
	Error err = decode_variant(v, p_buf + p_ofs, data_size - int(p_ofs), nullptr, false);
	if (err != OK) {
		r_err = true;
	}
	ERR_FAIL_COND_V(err != OK, Variant());
	return v;
}

Variant PackedDataContainer::_dictionary_lookup(const uint8_t *p_buf, uint32_t p_ofs, uint32_t p_count, const Variant &p_key, bool &r_err) const {
	const uint32_t hash = p_key.hash();
	bool hash_seen = false;
	for (uint32_t i = 0; i < p_count; i++) {
		const uint8_t *entry = p_buf + p_ofs + 8 + i * 12;
		if (decode_uint32(entry) != hash) {
			if (hash_seen) {
				break; // the run of equal hashes is over
			}
			continue;
		}
		Variant key = _get_at_ofs(decode_uint32(entry + 4), p_buf, r_err);
		if (r_err) {
			return Variant();
		}
		if (key == p_key) {
			return _get_at_ofs(decode_uint32(entry + 8), p_buf, r_err);
		}
		hash_seen = true;
	}
	r_err = true;
	return Variant();
}

Variant PackedDataContainer::_key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &r_err) const {
	PoolVector<uint8_t>::Read rd = data.read();
	uint32_t tag = 0;
	uint32_t count = 0;
	if (!_container_at_ofs(rd.ptr(), p_ofs, tag, count)) {
		r_err = true;
		return Variant();
	}
	if (tag == PACKED_DICTIONARY_TAG) {
		return _dictionary_lookup(rd.ptr(), p_ofs, count, p_key, r_err);
	}
	if (p_key.get_type() != Variant::INT && p_key.get_type() != Variant::REAL) {
		r_err = true;
		return Variant();
	}
	int64_t index = p_key;
	if (index < 0 || index >= int64_t(count)) {
		r_err = true;
		return Variant();
	}
	return _get_at_ofs(decode_uint32(rd.ptr() + p_ofs + 8 + index * 4), rd.ptr(), r_err);
}

Variant PackedDataContainer::getvar(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	Variant ret = _key_at_ofs(0, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

int PackedDataContainer::size() const {
	return _size(0);
}

// --- Iteration ---
// The state is a shared Array of one element, the position: writing element
// 0 updates the caller's state.

Variant PackedDataContainer::_iter_init_ofs(const Array &p_iter, uint32_t p_ofs) {
	Array state = p_iter;
	if (_size(p_ofs) == 0 || state.size() != 1) {
		return false;
	}
	state[0] = 0;
	return true;
}

Variant PackedDataContainer::_iter_next_ofs(const Array &p_iter, uint32_t p_ofs) {
	Array state = p_iter;
	if (state.size() != 1) {
		return false;
	}
	int size = _size(p_ofs);
	int pos = state[0];
	if (pos < 0 || pos >= size) {
		return false;
	}
	state[0] = pos + 1;
	return pos + 1 != size;
}

Variant PackedDataContainer::_iter_get_ofs(const Variant &p_iter, uint32_t p_ofs) {
	int size = _size(p_ofs);
	int pos = p_iter;
	if (pos < 0 || pos >= size) {
		return Variant();
	}
	// A size above 0 means the whole table is in the buffer.
	PoolVector<uint8_t>::Read rd = data.read();
	bool err = false;
	if (_is_dictionary_at_ofs(p_ofs)) {
		return _get_at_ofs(decode_uint32(rd.ptr() + p_ofs + 12 + pos * 12), rd.ptr(), err);
	}
	return _get_at_ofs(decode_uint32(rd.ptr() + p_ofs + 8 + pos * 4), rd.ptr(), err);
}

Variant PackedDataContainer::_iter_init(const Array &p_iter) {
	return _iter_init_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_next(const Array &p_iter) {
	return _iter_next_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_get(const Variant &p_iter) {
	return _iter_get_ofs(p_iter, 0);
}

// --- Packing ---

namespace {

// Grows r_data by p_bytes; false when the buffer cannot take them (offsets
// are 32-bit, and Vector stops well below that).
bool _grow(Vector<uint8_t> &r_data, uint64_t p_bytes) {
	uint64_t size = uint64_t(r_data.size()) + p_bytes;
	return size <= uint64_t(INT32_MAX) && r_data.resize(int(size)) == OK;
}

void _put_u32(Vector<uint8_t> &r_data, uint32_t p_at, uint32_t p_value) {
	encode_uint32(p_value, r_data.ptrw() + p_at);
}

} // namespace

uint32_t PackedDataContainer::_pack_leaf(const Variant &p_value, Vector<uint8_t> &r_data, Error &r_err) {
	uint32_t pos = r_data.size();
	int len = 0;
	Error err = encode_variant(p_value, nullptr, len, false);
	if (err == OK && !_grow(r_data, len)) {
		err = ERR_OUT_OF_MEMORY;
	}
	if (err == OK) {
		err = encode_variant(p_value, r_data.ptrw() + pos, len, false);
	}
	if (err != OK) {
		r_err = err;
	}
	return pos;
}

uint32_t PackedDataContainer::_pack_array(const Array &p_array, Vector<uint8_t> &r_data, Map<String, uint32_t> &r_string_cache, int p_depth, Error &r_err) {
	uint32_t pos = r_data.size();
	uint32_t count = p_array.size();
	if (!_grow(r_data, 8 + uint64_t(count) * 4)) {
		r_err = ERR_OUT_OF_MEMORY;
		return pos;
	}
	_put_u32(r_data, pos, PACKED_ARRAY_TAG);
	_put_u32(r_data, pos + 4, count);
	for (uint32_t i = 0; i < count && r_err == OK; i++) {
		// The vector may move while the element packs: write by offset after.
		uint32_t element = _pack(p_array[i], r_data, r_string_cache, p_depth + 1, r_err);
		_put_u32(r_data, pos + 8 + i * 4, element);
	}
	return pos;
}

uint32_t PackedDataContainer::_pack_dictionary(const Dictionary &p_dict, Vector<uint8_t> &r_data, Map<String, uint32_t> &r_string_cache, int p_depth, Error &r_err) {
	List<Variant> keys;
	p_dict.get_key_list(&keys);
	List<DictKey> sorted;
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		DictKey dk;
		dk.hash = E->get().hash();
		dk.key = E->get();
		sorted.push_back(dk);
	}
	// The bytes depend on this order: the engine's own sort, whatever it does
	// with equal hashes.
	sorted.sort();

	uint32_t pos = r_data.size();
	uint32_t count = p_dict.size();
	if (!_grow(r_data, 8 + uint64_t(count) * 12)) {
		r_err = ERR_OUT_OF_MEMORY;
		return pos;
	}
	_put_u32(r_data, pos, PACKED_DICTIONARY_TAG);
	_put_u32(r_data, pos + 4, count);
	uint32_t i = 0;
	for (const List<DictKey>::Element *E = sorted.front(); E && r_err == OK; E = E->next(), i++) {
		_put_u32(r_data, pos + 8 + i * 12, E->get().hash);
		uint32_t key = _pack(E->get().key, r_data, r_string_cache, p_depth + 1, r_err);
		_put_u32(r_data, pos + 12 + i * 12, key);
		const Variant *value = p_dict.getptr(E->get().key);
		uint32_t value_ofs = _pack(value ? *value : Variant(), r_data, r_string_cache, p_depth + 1, r_err);
		_put_u32(r_data, pos + 16 + i * 12, value_ofs);
	}
	return pos;
}

uint32_t PackedDataContainer::_pack(const Variant &p_value, Vector<uint8_t> &r_data, Map<String, uint32_t> &r_string_cache, int p_depth, Error &r_err) {
	switch (p_value.get_type()) {
		case Variant::STRING: {
			String text = p_value;
			const Map<String, uint32_t>::Element *E = r_string_cache.find(text);
			if (E) {
				return E->get();
			}
			r_string_cache[text] = r_data.size();
			return _pack_leaf(p_value, r_data, r_err);
		}
		case Variant::OBJECT:
		case Variant::_RID:
			return _pack_leaf(Variant(), r_data, r_err);
		case Variant::ARRAY:
		case Variant::DICTIONARY:
			// The encoding's limit, so a container holding itself ends too.
			if (p_depth >= ENCODE_MAX_DEPTH) {
				r_err = ERR_INVALID_DATA;
			}
			ERR_FAIL_COND_V(p_depth >= ENCODE_MAX_DEPTH, 0);
			if (p_value.get_type() == Variant::ARRAY) {
				return _pack_array(p_value, r_data, r_string_cache, p_depth, r_err);
			}
			return _pack_dictionary(p_value, r_data, r_string_cache, p_depth, r_err);
		default:
			return _pack_leaf(p_value, r_data, r_err);
	}
}

Error PackedDataContainer::pack(const Variant &p_value) {
	Vector<uint8_t> packed;
	Map<String, uint32_t> string_cache;
	Error err = OK;
	_pack(p_value, packed, string_cache, 0, err);
	if (err != OK) {
		return err;
	}
	PoolVector<uint8_t> bytes;
	if (packed.size()) {
		ERR_FAIL_COND_V(bytes.resize(packed.size()) != OK, ERR_OUT_OF_MEMORY);
		PoolVector<uint8_t>::Write w = bytes.write();
		ERR_FAIL_COND_V(!w.ptr(), ERR_OUT_OF_MEMORY);
		memcpy(w.ptr(), packed.ptr(), packed.size());
	}
	_set_data(bytes);
	return OK;
}

void PackedDataContainer::_set_data(const PoolVector<uint8_t> &p_data) {
	data = p_data;
	data_size = p_data.size();
}

PoolVector<uint8_t> PackedDataContainer::_get_data() const {
	return data;
}

void PackedDataContainer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_set_data"), &PackedDataContainer::_set_data);
	ClassDB::bind_method(D_METHOD("_get_data"), &PackedDataContainer::_get_data);
	ClassDB::bind_method(D_METHOD("_iter_init"), &PackedDataContainer::_iter_init);
	ClassDB::bind_method(D_METHOD("_iter_get"), &PackedDataContainer::_iter_get);
	ClassDB::bind_method(D_METHOD("_iter_next"), &PackedDataContainer::_iter_next);
	ClassDB::bind_method(D_METHOD("pack", "value"), &PackedDataContainer::pack);
	ClassDB::bind_method(D_METHOD("size"), &PackedDataContainer::size);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "__data__"), "_set_data", "_get_data");
}

// --- Views ---

Variant PackedDataContainerRef::getvar(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	Variant ret = container->_key_at_ofs(offset, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

int PackedDataContainerRef::size() const {
	return container->_size(offset);
}

bool PackedDataContainerRef::_is_dictionary() const {
	return container->_is_dictionary_at_ofs(offset);
}

Variant PackedDataContainerRef::_iter_init(const Array &p_iter) {
	return container->_iter_init_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_next(const Array &p_iter) {
	return container->_iter_next_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_get(const Variant &p_iter) {
	return container->_iter_get_ofs(p_iter, offset);
}

void PackedDataContainerRef::_bind_methods() {
	ClassDB::bind_method(D_METHOD("size"), &PackedDataContainerRef::size);
	ClassDB::bind_method(D_METHOD("_iter_init"), &PackedDataContainerRef::_iter_init);
	ClassDB::bind_method(D_METHOD("_iter_get"), &PackedDataContainerRef::_iter_get);
	ClassDB::bind_method(D_METHOD("_iter_next"), &PackedDataContainerRef::_iter_next);
	ClassDB::bind_method(D_METHOD("_is_dictionary"), &PackedDataContainerRef::_is_dictionary);
}
