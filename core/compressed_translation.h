#ifndef COMPRESSED_TRANSLATION_H
#define COMPRESSED_TRANSLATION_H

// A translation answered from three flat arrays built elsewhere: a perfect
// hash table, its buckets and the texts, each stored as is or compressed
// with SMAZ. Only the two hashes identify a message, never its text.
//
// hash_table[k] is -1 or the word index in bucket_table of the bucket of
// the messages whose first hash modulo N is k. A bucket is a count, the
// seed of the second hash, then per element the second hash, the text's
// offset in strings, its stored size and its size after decompression;
// equal sizes mark a text stored as is.

#include "core/translation.h"

class PHashTranslation : public Translation {
	ZVCLASS(PHashTranslation, Translation);

	PoolVector<int> hash_table;
	PoolVector<int> bucket_table;
	PoolVector<uint8_t> strings;

	// The text of one bucket element (its four words); false
	// when its range lies outside strings or does not decompress exactly.
	bool _read_text(const uint32_t *p_element, const uint8_t *p_strings, int p_strings_size, String &r_text) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// The FNV-style hash of the bytes up to their terminating zero; seed 0
	// stands for 16777619. Bytes enter sign-extended.
	static uint32_t hash(uint32_t p_seed, const char *p_bytes);

	// The stored text, or the empty name; arrays that contradict their own
	// layout answer the empty name too.
	StringName get_message(const StringName &p_src_text) const override;
	// Compressed translations are never built by the runtime.
	void generate(const Ref<Translation> &p_from);

	PHashTranslation() {}
};

#endif // COMPRESSED_TRANSLATION_H
