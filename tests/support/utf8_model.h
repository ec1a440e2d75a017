#ifndef TESTS_UTF8_MODEL_H
#define TESTS_UTF8_MODEL_H

// What String::parse_utf8 must give, written as its two documented passes
// one byte at a time, with no fast paths: the oracle the decoder's quick
// paths are checked against.

#include "core/ustring.h"

#include <cstdint>
#include <cstring>
#include <vector>

struct Utf8ModelResult {
	bool fails = false;
	const char *reason = nullptr; // after "unicode error: "
	bool unchanged = false; // the measuring pass failed: the old text stays
	std::vector<CharType> units; // the text without its terminator
};

inline Utf8ModelResult utf8_model(const char *p_utf8, int p_len) {
	Utf8ModelResult r;
	const uint8_t *s = reinterpret_cast<const uint8_t *>(p_utf8);
	if ((p_len < 0 || p_len >= 3) && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
		s += 3;
		if (p_len >= 0) {
			p_len -= 3;
		}
	}
	size_t bytes = p_len < 0 ? strlen(reinterpret_cast<const char *>(s)) : strnlen(reinterpret_cast<const char *>(s), size_t(p_len));
	auto fail = [&r](const char *p_reason, bool p_unchanged) {
		r.fails = true;
		r.reason = p_reason;
		r.unchanged = p_unchanged;
		return r;
	};
	// Measuring pass.
	size_t chars = 0;
	int skip = 0;
	for (size_t i = 0; i < bytes; i++) {
		uint8_t c = s[i];
		if (skip) {
			skip--;
			continue;
		}
		if (c < 0x80) {
			skip = 0;
		} else if ((c & 0xE0) == 0xC0) {
			if ((c & 0x1E) == 0) {
				return fail("overlong rejected", true);
			}
			skip = 1;
		} else if ((c & 0xF0) == 0xE0) {
			skip = 2;
		} else if ((c & 0xF8) == 0xF0) {
			skip = 3;
		} else if ((c & 0xFC) == 0xF8) {
			skip = 4;
		} else if ((c & 0xFE) == 0xFC) {
			skip = 5;
		} else {
			return fail("invalid skip", true);
		}
		chars++;
	}
	if (skip) {
		return fail("no space left", true);
	}
	// Decoding pass; on a fault the measured length stays, zero-filled.
	r.units.assign(chars, 0);
	size_t out = 0;
	for (size_t i = 0; i < bytes;) {
		uint8_t c = s[i];
		int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : (c & 0xFC) == 0xF8 ? 5 : 6;
		uint32_t value = len == 1 ? c : c & (0x7F >> len);
		for (int k = 1; k < len; k++) {
			uint8_t b = s[i + k];
			if ((b & 0xC0) != 0x80) {
				return fail("invalid utf8", false);
			}
			if (k == 2 && value == 0 && ((b & 0x7F) >> (7 - len)) == 0) {
				return fail("invalid utf8 overlong", false);
			}
			value = (value << 6) | (b & 0x3F);
		}
		r.units[out++] = CharType(value);
		i += len;
	}
	return r;
}

#endif // TESTS_UTF8_MODEL_H
