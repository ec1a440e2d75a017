#ifndef UCAPS_H
#define UCAPS_H

// Case mapping of single code points through the generated tables. Only
// String's core includes this: the tables are static data of one file.

#include <cstdint>

// One (from, to) pair; the tables are sorted by `from`.
struct CaseMapPair {
	int32_t from;
	int32_t to;
};

#include "core/ucaps.gen.h"

// Binary search for p_code among the first members; codes that are not
// there (negative ones included) map to themselves.
static inline int32_t _case_map_lookup(const CaseMapPair *p_table, int p_len, int32_t p_code) {
	int low = 0;
	int high = p_len - 1;
	while (low <= high) {
		int middle = (low + high) / 2;
		if (p_code < p_table[middle].from) {
			high = middle - 1;
		} else if (p_code > p_table[middle].from) {
			low = middle + 1;
		} else {
			return p_table[middle].to;
		}
	}
	return p_code;
}

static inline int32_t _find_upper(int32_t p_code) {
	return _case_map_lookup(caps_table, CAPS_LEN, p_code);
}

static inline int32_t _find_lower(int32_t p_code) {
	return _case_map_lookup(reverse_caps_table, LTU_LEN, p_code);
}

#endif // UCAPS_H
