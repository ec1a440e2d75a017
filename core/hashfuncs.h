#ifndef HASHFUNCS_H
#define HASHFUNCS_H

#include "core/typedefs.h"

// Defined with Variant: the hash and the equality of value keys.
struct VariantHasher;
struct VariantComparator;

class String;
class StringName;
class NodePath;

// Thomas Wang's 64-to-32-bit integer hash. Key 0 does not hash to 0: the
// first step turns it into all ones.
static inline uint32_t hash_one_uint64(const uint64_t p_int) {
	uint64_t v = p_int;
	v = (~v) + (v << 18); // v = (v << 18) - v - 1
	v = v ^ (v >> 31);
	v = v * 21;
	v = v ^ (v >> 11);
	v = v + (v << 6);
	v = v ^ (v >> 22);
	return uint32_t(v);
}

// Default hashers of HashMap. int64_t is long here, so every 64-bit
// spelling gets the 64-bit hash; narrower integers and characters are their
// own hash. Text keys add their overloads with the text types.
struct HashMapHasherDefault {
	static inline uint32_t hash(const unsigned long p_int) { return hash_one_uint64(uint64_t(p_int)); }
	static inline uint32_t hash(const long p_int) { return hash_one_uint64(uint64_t(p_int)); }
	static inline uint32_t hash(const unsigned long long p_int) { return hash_one_uint64(uint64_t(p_int)); }
	static inline uint32_t hash(const long long p_int) { return hash_one_uint64(uint64_t(p_int)); }
	static inline uint32_t hash(const uint32_t p_int) { return p_int; }
	static inline uint32_t hash(const int32_t p_int) { return uint32_t(p_int); }
	static inline uint32_t hash(const uint16_t p_int) { return p_int; }
	static inline uint32_t hash(const int16_t p_int) { return uint32_t(p_int); }
	static inline uint32_t hash(const uint8_t p_int) { return p_int; }
	static inline uint32_t hash(const int8_t p_int) { return uint32_t(p_int); }
	static inline uint32_t hash(const char p_int) { return uint32_t(p_int); }
	static inline uint32_t hash(const wchar_t p_wchar) { return uint32_t(p_wchar); }
	static inline uint32_t hash(const char16_t p_uchar) { return uint32_t(p_uchar); }
	static inline uint32_t hash(const char32_t p_uchar) { return uint32_t(p_uchar); }

	// --- Text keys (defined with the text types) ---
	// The text hash of the key's String form.
	static uint32_t hash(const String &p_string);
	static uint32_t hash(const StringName &p_string_name);
	static uint32_t hash(const NodePath &p_path);
};

// Default key equality of HashMap.
template <typename T>
struct HashMapComparatorDefault {
	static inline bool compare(const T &p_lhs, const T &p_rhs) { return p_lhs == p_rhs; }
};

#endif // HASHFUNCS_H
