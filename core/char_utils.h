#ifndef CHAR_UTILS_H
#define CHAR_UTILS_H

// ASCII character classes for the text parsers; anything outside ASCII is
// none of these.

#include "core/typedefs.h"

static _FORCE_INLINE_ bool is_digit(CharType p_c) {
	return p_c >= '0' && p_c <= '9';
}

static _FORCE_INLINE_ bool is_hex_digit(CharType p_c) {
	return is_digit(p_c) || (p_c >= 'a' && p_c <= 'f') || (p_c >= 'A' && p_c <= 'F');
}

static _FORCE_INLINE_ bool is_ascii_letter(CharType p_c) {
	return (p_c >= 'a' && p_c <= 'z') || (p_c >= 'A' && p_c <= 'Z');
}

// The value of a character is_hex_digit accepts.
static _FORCE_INLINE_ int hex_digit_value(CharType p_c) {
	if (is_digit(p_c)) {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	return p_c - 'A' + 10;
}

#endif // CHAR_UTILS_H
