// Text transforms for display and editing: identifier words, wrapping,
// indentation, similarity and word selection.

#include "core/ustring.h"

static _FORCE_INLINE_ bool _is_ascii_upper(CharType p_c) {
	return p_c >= 'A' && p_c <= 'Z';
}

static _FORCE_INLINE_ bool _is_ascii_lower(CharType p_c) {
	return p_c >= 'a' && p_c <= 'z';
}

static _FORCE_INLINE_ bool _is_ascii_digit(CharType p_c) {
	return p_c >= '0' && p_c <= '9';
}

String String::camelcase_to_underscore(bool p_lowercase) const {
	const CharType *cstr = c_str();
	String new_string;
	int start_index = 0;
	int len = length();
	for (int i = 1; i < len; i++) {
		CharType c = cstr[i - 1];
		CharType d = cstr[i];
		// The terminator counts as stored here, so "Ab" at the end can split.
		bool next_2_lower = i + 2 < size() && _is_ascii_lower(cstr[i + 1]) && _is_ascii_lower(cstr[i + 2]);
		bool split = (_is_ascii_upper(d) && !_is_ascii_upper(c) && !_is_ascii_digit(c)) ||
				(_is_ascii_upper(c) && _is_ascii_upper(d) && next_2_lower) ||
				(_is_ascii_digit(d) && !_is_ascii_digit(c));
		if (split) {
			new_string += substr(start_index, i - start_index) + "_";
			start_index = i;
		}
	}
	new_string += substr(start_index, len - start_index);
	return p_lowercase ? new_string.to_lower() : new_string;
}

String String::capitalize() const {
	String aux = camelcase_to_underscore(true).replace("_", " ").strip_edges();
	String cap;
	int count = aux.get_slice_count(" ");
	for (int i = 0; i < count; i++) {
		String slice = aux.get_slicec(' ', i);
		if (slice.length() == 0) {
			continue;
		}
		slice[0] = char_uppercase(slice[0]);
		if (i > 0) {
			cap += " ";
		}
		cap += slice;
	}
	return cap;
}

String String::word_wrap(int p_chars_per_line) const {
	int from = 0;
	int last_space = -1;
	String ret;
	for (int i = 0; i < length(); i++) {
		CharType c = get(i);
		if (i - from >= p_chars_per_line) {
			if (last_space == -1) {
				ret += substr(from, i - from + 1) + "\n";
			} else {
				ret += substr(from, last_space - from) + "\n";
				i = last_space;
			}
			from = i + 1;
			last_space = -1;
		} else if (c == ' ' || c == '\t') {
			last_space = i;
		} else if (c == '\n') {
			ret += substr(from, i - from) + "\n";
			from = i + 1;
			last_space = -1;
		}
	}
	if (from < length()) {
		ret += substr(from, length());
	}
	return ret;
}

String String::dedent() const {
	String new_string;
	String indent;
	bool has_indent = false;
	bool has_text = false;
	int line_start = 0;
	// Where the kept part of the current line starts; -1 until known.
	int indent_stop = -1;

	for (int i = 0; i < length(); i++) {
		CharType c = get(i);
		if (c == '\n') {
			if (has_text) {
				new_string += substr(indent_stop, i - indent_stop);
			}
			new_string += "\n";
			has_text = false;
			line_start = i + 1;
			indent_stop = -1;
			continue;
		}
		if (has_text) {
			continue;
		}
		if (c > 32) {
			has_text = true;
			if (!has_indent) {
				has_indent = true;
				indent = substr(line_start, i - line_start);
				indent_stop = i;
			}
		}
		if (has_indent && indent_stop < 0) {
			int j = i - line_start;
			if (j >= indent.length() || c != indent[j]) {
				indent_stop = i;
			}
		}
	}
	if (has_text) {
		new_string += substr(indent_stop, length() - indent_stop);
	}
	return new_string;
}

Vector<String> String::bigrams() const {
	int n_pairs = length() - 1;
	Vector<String> b;
	if (n_pairs <= 0 || b.resize(n_pairs) != OK) {
		return b;
	}
	for (int i = 0; i < n_pairs; i++) {
		b[i] = substr(i, 2);
	}
	return b;
}

// Twice the shared character pairs over all pairs: 1 for equal texts.
float String::similarity(const String &p_string) const {
	if (*this == p_string) {
		return 1.0f;
	}
	if (length() < 2 || p_string.length() < 2) {
		return 0.0f;
	}
	Vector<String> src_bigrams = bigrams();
	Vector<String> tgt_bigrams = p_string.bigrams();
	int src_size = src_bigrams.size();
	int tgt_size = tgt_bigrams.size();
	int inter = 0;
	for (int i = 0; i < src_size; i++) {
		for (int j = 0; j < tgt_size; j++) {
			if (src_bigrams[i] == tgt_bigrams[j]) {
				inter++;
				break;
			}
		}
	}
	return (2.0f * inter) / (src_size + tgt_size);
}

bool is_symbol(CharType p_char) {
	return p_char != '_' &&
			((p_char >= '!' && p_char <= '/') || (p_char >= ':' && p_char <= '@') || (p_char >= '[' && p_char <= '`') ||
					(p_char >= '{' && p_char <= '~') || p_char == '\t' || p_char == ' ');
}

// Selects the run of word characters, or of symbol characters, around a
// column, as a double click would.
bool select_word(const String &p_s, int p_col, int &r_beg, int &r_end) {
	int len = p_s.length();
	if (len == 0) {
		return false;
	}
	int beg = CLAMP(p_col, 0, len);
	if (p_s[beg] <= 32 && beg != len) {
		return false;
	}
	bool symbol = beg < len && is_symbol(p_s[beg]);
	int end = beg;
	while (beg > 0 && p_s[beg - 1] > 32 && is_symbol(p_s[beg - 1]) == symbol) {
		beg--;
	}
	// Index len is the terminator, which stops the walk.
	while (end < len && p_s[end + 1] > 32 && is_symbol(p_s[end + 1]) == symbol) {
		end++;
	}
	if (end < len) {
		end++;
	}
	r_beg = beg;
	r_end = end;
	return true;
}
