#ifndef STRING_BUFFER_H
#define STRING_BUFFER_H

#include "core/ustring.h"

#include <string.h>

// Collects text piece by piece. Up to 62 code units live inside the object
// (every reservation asks for the new length + 1), so short texts never
// touch the allocator; longer ones move to a String that grows by powers of
// two. One buffer is used by one thread at a time.
class StringBuffer {
	enum {
		SHORT_BUFFER_SIZE = 64
	};

	CharType short_buffer[SHORT_BUFFER_SIZE];
	String buffer;
	int string_length = 0;
	bool out_of_memory = false;

	_FORCE_INLINE_ CharType *current_buffer_ptr() {
		return buffer.size() > 0 ? buffer.ptrw() : short_buffer;
	}

public:
	StringBuffer &append(CharType p_char);
	StringBuffer &append(const String &p_string);
	StringBuffer &append(const char *p_str);
	// Appends up to the terminator, or at most p_clip_to_len units unless -1.
	StringBuffer &append(const CharType *p_str, int p_clip_to_len = -1);

	_FORCE_INLINE_ void operator+=(CharType p_char) { append(p_char); }
	_FORCE_INLINE_ void operator+=(const String &p_string) { append(p_string); }
	_FORCE_INLINE_ void operator+=(const char *p_str) { append(p_str); }
	_FORCE_INLINE_ void operator+=(const CharType *p_str) { append(p_str); }

	// Makes room for p_size units; the first heap move copies the inline text.
	StringBuffer &reserve(int p_size);

	int length() const { return string_length; }
	// True once memory ran out: later appends are dropped and the text
	// reads as empty, so a decoder must check before it uses the text.
	bool failed() const { return out_of_memory; }

	// The collected text; the buffer keeps it.
	String as_string();
	double as_double();
	int64_t as_int();

	_FORCE_INLINE_ operator String() { return as_string(); }
};

inline StringBuffer &StringBuffer::append(CharType p_char) {
	if (reserve(string_length + 2).out_of_memory) {
		return *this;
	}
	current_buffer_ptr()[string_length++] = p_char;
	return *this;
}

inline StringBuffer &StringBuffer::append(const String &p_string) {
	return append(p_string.c_str());
}

inline StringBuffer &StringBuffer::append(const char *p_str) {
	int len = strlen(p_str);
	if (reserve(string_length + len + 1).out_of_memory) {
		return *this;
	}
	CharType *dst = current_buffer_ptr() + string_length;
	for (int i = 0; i < len; i++) {
		// Bytes widen as signed values, as everywhere in String.
		dst[i] = (int8_t)p_str[i];
	}
	string_length += len;
	return *this;
}

inline StringBuffer &StringBuffer::append(const CharType *p_str, int p_clip_to_len) {
	int len = 0;
	while ((p_clip_to_len < 0 || len < p_clip_to_len) && p_str[len]) {
		++len;
	}
	if (reserve(string_length + len + 1).out_of_memory) {
		return *this;
	}
	memcpy(&(current_buffer_ptr()[string_length]), p_str, len * sizeof(CharType));
	string_length += len;
	return *this;
}

inline StringBuffer &StringBuffer::reserve(int p_size) {
	if (out_of_memory || p_size < SHORT_BUFFER_SIZE || buffer.size() > p_size) {
		return *this;
	}
	bool need_copy = string_length > 0 && buffer.empty();
	if (buffer.resize(next_power_of_2(p_size)) != OK) {
		out_of_memory = true;
		return *this;
	}
	if (need_copy) {
		memcpy(buffer.ptrw(), short_buffer, string_length * sizeof(CharType));
	}
	return *this;
}

inline String StringBuffer::as_string() {
	if (out_of_memory) {
		return String();
	}
	current_buffer_ptr()[string_length] = 0;
	if (buffer.empty()) {
		return String(short_buffer);
	}
	buffer.resize(string_length + 1);
	return buffer;
}

inline double StringBuffer::as_double() {
	if (out_of_memory) {
		return 0;
	}
	current_buffer_ptr()[string_length] = 0;
	return String::to_double(current_buffer_ptr());
}

inline int64_t StringBuffer::as_int() {
	if (out_of_memory) {
		return 0;
	}
	current_buffer_ptr()[string_length] = 0;
	return String::to_int(current_buffer_ptr());
}

#endif
