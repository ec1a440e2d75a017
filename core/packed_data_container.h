#ifndef PACKED_DATA_CONTAINER_H
#define PACKED_DATA_CONTAINER_H

// A tree of Arrays and Dictionaries packed into one byte buffer and read in
// place: lookups and iteration read the bytes, and only the value asked for
// is decoded. Nested containers come out as PackedDataContainerRef views.
//
// Layout (32-bit little-endian words; an item is addressed by its offset,
// the root at 0): a packed Dictionary is 0xFFFFFFFF, its count N, then N
// entries of key hash, key offset and value offset in ascending hash order;
// a packed Array is 0xFFFFFFFE, N, then N element offsets; anything else is
// one value in the binary Variant encoding.

#include "core/map.h"
#include "core/resource.h"

class PackedDataContainer : public Resource {
	ZVCLASS(PackedDataContainer, Resource);

	enum : uint32_t {
		PACKED_DICTIONARY_TAG = 0xFFFFFFFF,
		PACKED_ARRAY_TAG = 0xFFFFFFFE,
	};

	// A key while a Dictionary is packed, ordered by hash (unsigned).
	struct DictKey {
		uint32_t hash = 0;
		Variant key;
		bool operator<(const DictKey &p_key) const { return hash < p_key.hash; }
	};

	PoolVector<uint8_t> data;
	int data_size = 0;

	friend class PackedDataContainerRef;

	// The first word of the item; false when it is not in the buffer.
	bool _type_at_ofs(const uint8_t *p_buf, uint32_t p_ofs, uint32_t &r_type) const;
	// The count of a packed Array or Dictionary whose table fits the buffer.
	bool _container_at_ofs(const uint8_t *p_buf, uint32_t p_ofs, uint32_t &r_tag, uint32_t &r_count) const;
	// Count of a container, -1 for a leaf, 0 for what is not in the buffer.
	int _size(uint32_t p_ofs) const;
	Variant _get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const;
	Variant _key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &r_err) const;
	Variant _dictionary_lookup(const uint8_t *p_buf, uint32_t p_ofs, uint32_t p_count, const Variant &p_key, bool &r_err) const;
	bool _is_dictionary_at_ofs(uint32_t p_ofs) const;

	Variant _iter_init_ofs(const Array &p_iter, uint32_t p_ofs);
	Variant _iter_next_ofs(const Array &p_iter, uint32_t p_ofs);
	Variant _iter_get_ofs(const Variant &p_iter, uint32_t p_ofs);

	// Appends p_value's item to r_data and returns its offset.
	uint32_t _pack(const Variant &p_value, Vector<uint8_t> &r_data, Map<String, uint32_t> &r_string_cache, int p_depth, Error &r_err);
	uint32_t _pack_leaf(const Variant &p_value, Vector<uint8_t> &r_data, Error &r_err);
	uint32_t _pack_array(const Array &p_array, Vector<uint8_t> &r_data, Map<String, uint32_t> &r_string_cache, int p_depth, Error &r_err);
	uint32_t _pack_dictionary(const Dictionary &p_dict, Vector<uint8_t> &r_data, Map<String, uint32_t> &r_string_cache, int p_depth, Error &r_err);

	void _set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> _get_data() const;

protected:
	static void _bind_methods();

public:
	// The element or value of the root for p_key; r_valid false (nil) for a
	// key of the wrong type, an index out of range, a missing key or a leaf.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;
	// Replaces the buffer with p_value packed. Objects and RIDs pack as nil.
	// Nesting past the encoding's depth limit is refused, the old buffer kept.
	Error pack(const Variant &p_value);
	// The count of the root container; -1 for a leaf root, 0 when empty.
	int size() const;

	// The iteration protocol of objects, on the root.
	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);

	PackedDataContainer() {}
};

// A view of one packed Array or Dictionary; it keeps its container alive.
class PackedDataContainerRef : public Reference {
	ZVCLASS(PackedDataContainerRef, Reference);

	friend class PackedDataContainer;
	uint32_t offset = 0;
	Ref<PackedDataContainer> container;

protected:
	static void _bind_methods();

public:
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;
	int size() const;
	// Whether the viewed item is a packed Dictionary.
	bool _is_dictionary() const;

	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);

	PackedDataContainerRef() {}
};

#endif // PACKED_DATA_CONTAINER_H
