// Searching, slicing and editing. Out-of-range positions and empty
// operands give neutral results (-1, empty text, the text itself); no
// loop reads past the text.

#include "core/ustring.h"

#include <cstring>

static _FORCE_INLINE_ CharType _widen(char p_byte) {
	return (CharType)(signed char)p_byte;
}

static _FORCE_INLINE_ CharType _same(CharType p_c) {
	return p_c;
}

static _FORCE_INLINE_ CharType _lower(CharType p_c) {
	return String::char_lowercase(p_c);
}

// True when p_key (p_key_len units) sits at p_src, compared after p_fold.
template <class F>
static _FORCE_INLINE_ bool _matches_at(const CharType *p_src, const CharType *p_key, int p_key_len, F p_fold) {
	for (int j = 0; j < p_key_len; j++) {
		if (p_fold(p_src[j]) != p_fold(p_key[j])) {
			return false;
		}
	}
	return true;
}

template <class F>
static int _find(const String &p_str, const String &p_key, int p_from, F p_fold) {
	int src_len = p_key.length();
	int len = p_str.length();
	if (p_from < 0 || src_len == 0 || len == 0) {
		return -1;
	}
	const CharType *src = p_str.ptr();
	const CharType *key = p_key.ptr();
	for (int i = p_from; i <= len - src_len; i++) {
		if (_matches_at(src + i, key, src_len, p_fold)) {
			return i;
		}
	}
	return -1;
}

template <class F>
static int _rfind(const String &p_str, const String &p_key, int p_from, F p_fold) {
	int src_len = p_key.length();
	int len = p_str.length();
	if (src_len == 0 || len == 0 || src_len > len) {
		return -1;
	}
	int limit = len - src_len;
	if (p_from < 0 || p_from > limit) {
		p_from = limit;
	}
	const CharType *src = p_str.ptr();
	const CharType *key = p_key.ptr();
	for (int i = p_from; i >= 0; i--) {
		if (_matches_at(src + i, key, src_len, p_fold)) {
			return i;
		}
	}
	return -1;
}

// --- Search ---

int String::find(const String &p_str, int p_from) const {
	int src_len = p_str.length();
	int len = length();
	if (p_from < 0 || src_len == 0 || len == 0) {
		return -1;
	}
	// Scan for the first code unit, then compare the rest in one go.
	const CharType *src = ptr();
	const CharType *key = p_str.ptr();
	const CharType first = key[0];
	const size_t rest_bytes = (src_len - 1) * sizeof(CharType);
	if (src_len == 1) {
		// The common single-character key (split at "," or "/"): no compare call.
		for (int i = p_from; i < len; i++) {
			if (src[i] == first) {
				return i;
			}
		}
		return -1;
	}
	for (int i = p_from; i <= len - src_len; i++) {
		if (src[i] == first && memcmp(src + i + 1, key + 1, rest_bytes) == 0) {
			return i;
		}
	}
	return -1;
}

int String::find(const char *p_str, int p_from) const {
	int len = length();
	if (p_from < 0 || len == 0) {
		return -1;
	}
	int src_len = (int)strlen(p_str);
	const CharType *src = ptr();
	for (int i = p_from; i <= len - src_len; i++) {
		int j = 0;
		while (j < src_len && src[i + j] == _widen(p_str[j])) {
			j++;
		}
		if (j == src_len) {
			return i;
		}
	}
	return -1;
}

int String::findn(const String &p_str, int p_from) const {
	return _find(*this, p_str, p_from, _lower);
}

int String::find_last(const String &p_str) const {
	// Overlapping hits count: restart one past each one.
	int pos = -1;
	int from = 0;
	while (true) {
		int found = find(p_str, from);
		if (found < 0) {
			return pos;
		}
		pos = found;
		from = found + 1;
	}
}

int String::rfind(const String &p_str, int p_from) const {
	return _rfind(*this, p_str, p_from, _same);
}

int String::rfindn(const String &p_str, int p_from) const {
	return _rfind(*this, p_str, p_from, _lower);
}

int String::findmk(const Vector<String> &p_keys, int p_from, int *r_key) const {
	int len = length();
	if (p_from < 0 || p_keys.size() == 0 || len == 0) {
		return -1;
	}
	const CharType *src = ptr();
	int key_count = p_keys.size();
	for (int i = p_from; i < len; i++) {
		for (int k = 0; k < key_count; k++) {
			const String &key = p_keys[k];
			int key_len = key.length();
			if (key_len > len - i) {
				continue;
			}
			if (_matches_at(src + i, key.c_str(), key_len, _same)) {
				if (r_key) {
					*r_key = k;
				}
				return i;
			}
		}
	}
	return -1;
}

// --- Tests ---

bool String::begins_with(const String &p_string) const {
	int l = p_string.length();
	if (l == 0) {
		return true;
	}
	if (l > length()) {
		return false;
	}
	return _matches_at(ptr(), p_string.ptr(), l, _same);
}

bool String::begins_with(const char *p_string) const {
	if (empty() || !p_string) {
		return false;
	}
	const CharType *s = c_str();
	for (int i = 0; p_string[i]; i++) {
		// The text's terminator differs from every key byte, so a
		// shorter text stops here.
		if (s[i] != _widen(p_string[i])) {
			return false;
		}
	}
	return true;
}

bool String::ends_with(const String &p_string) const {
	int l = p_string.length();
	int len = length();
	if (l == 0 || l > len) {
		return false;
	}
	// The suffix position is the last one find could hit.
	return _matches_at(ptr() + len - l, p_string.ptr(), l, _same);
}

bool String::is_enclosed_in(const String &p_string) const {
	return begins_with(p_string) && ends_with(p_string);
}

bool String::_base_is_subsequence_of(const String &p_string, bool p_case_insensitive) const {
	int len = length();
	if (len == 0) {
		return true;
	}
	if (len > p_string.length()) {
		return false;
	}
	const CharType *src = ptr();
	const CharType *tgt = p_string.ptr();
	int matched = 0;
	for (; *tgt; tgt++) {
		CharType a = p_case_insensitive ? char_lowercase(src[matched]) : src[matched];
		CharType b = p_case_insensitive ? char_lowercase(*tgt) : *tgt;
		if (a == b) {
			matched++;
			if (matched == len) {
				return true;
			}
		}
	}
	return false;
}

bool String::is_subsequence_of(const String &p_string) const {
	return _base_is_subsequence_of(p_string, false);
}

bool String::is_subsequence_ofi(const String &p_string) const {
	return _base_is_subsequence_of(p_string, true);
}

// Iterative, with one backtrack point (the last "*"): a recursive matcher
// needs stack in proportion to the text and time exponential in the
// number of "*". Both texts end at their first zero code unit.
static bool _wildcard_match(const CharType *p_pattern, const CharType *p_text, bool p_case_sensitive) {
	const CharType *star = nullptr;
	const CharType *star_text = nullptr;
	while (*p_text) {
		CharType pc = *p_pattern;
		if (pc == '*') {
			star = ++p_pattern;
			star_text = p_text;
			continue;
		}
		bool one = false;
		if (pc == '?') {
			one = *p_text != '.';
		} else if (pc) {
			one = p_case_sensitive ? pc == *p_text : String::char_uppercase(pc) == String::char_uppercase(*p_text);
		}
		if (one) {
			p_pattern++;
			p_text++;
			continue;
		}
		if (!star) {
			return false;
		}
		// Let the last "*" take one more code unit and retry after it.
		p_pattern = star;
		p_text = ++star_text;
	}
	while (*p_pattern == '*') {
		p_pattern++;
	}
	return *p_pattern == 0;
}

bool String::match(const String &p_wildcard) const {
	if (!p_wildcard.length() || !length()) {
		return false;
	}
	return _wildcard_match(p_wildcard.c_str(), c_str(), true);
}

bool String::matchn(const String &p_wildcard) const {
	if (!p_wildcard.length() || !length()) {
		return false;
	}
	return _wildcard_match(p_wildcard.c_str(), c_str(), false);
}

// --- Slices and splitting ---

int String::get_slice_count(String p_splitter) const {
	if (empty() || p_splitter.empty()) {
		return 0;
	}
	int pos = 0;
	int slices = 1;
	while ((pos = find(p_splitter, pos)) >= 0) {
		slices++;
		pos += p_splitter.length();
	}
	return slices;
}

String String::get_slice(String p_splitter, int p_slice) const {
	if (empty() || p_splitter.empty() || p_slice < 0) {
		return String();
	}
	int first = find(p_splitter);
	if (first == -1) {
		return *this;
	}
	int len = length();
	int from = 0;
	int pos = first;
	for (int i = 0;; i++) {
		if (pos == -1) {
			pos = len;
		}
		if (i == p_slice) {
			return substr(from, pos - from);
		}
		if (pos == len) {
			return String();
		}
		from = pos + p_splitter.length();
		pos = find(p_splitter, from);
	}
}

String String::get_slicec(CharType p_splitter, int p_slice) const {
	if (empty() || p_slice < 0) {
		return String();
	}
	const CharType *c = ptr();
	int i = 0;
	int prev = 0;
	int count = 0;
	while (true) {
		if (c[i] == 0 || c[i] == p_splitter) {
			if (p_slice == count) {
				return substr(prev, i - prev);
			}
			if (c[i] == 0) {
				return String();
			}
			count++;
			prev = i + 1;
		}
		i++;
	}
}

// Walks the pieces of split(), handing each one's start and length to
// p_emit; with p_maxsplit > 0 the last piece holds the unsplit rest.
template <class F>
static void _split_walk(const String &p_str, const String &p_splitter, bool p_allow_empty, int p_maxsplit, F p_emit) {
	int len = p_str.length();
	int from = 0;
	int pieces = 0;
	while (true) {
		int end = p_str.find(p_splitter, from);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			if (p_maxsplit > 0 && pieces == p_maxsplit) {
				p_emit(from, len - from);
				return;
			}
			p_emit(from, end - from);
			pieces++;
		}
		if (end == len) {
			return;
		}
		from = end + p_splitter.length();
	}
}

// _split_walk for a one-unit splitter, the common case ("," or "/"): one
// pass over the text with no search call per piece.
template <class F>
static void _split_walk_unit(const CharType *p_src, int p_len, CharType p_unit, bool p_allow_empty, int p_maxsplit, F p_emit) {
	int from = 0;
	int pieces = 0;
	for (int i = 0; i <= p_len; i++) {
		if (i < p_len && p_src[i] != p_unit) {
			continue;
		}
		if (p_allow_empty || i > from) {
			if (p_maxsplit > 0 && pieces == p_maxsplit) {
				p_emit(from, p_len - from);
				return;
			}
			p_emit(from, i - from);
			pieces++;
		}
		from = i + 1;
	}
}

// The pieces _split_walk_unit hands out, counted without walking them
// where every splitter makes a piece.
static int _split_count_unit(const CharType *p_src, int p_len, CharType p_unit, bool p_allow_empty, int p_maxsplit) {
	if (!p_allow_empty || p_maxsplit > 0) {
		int count = 0;
		_split_walk_unit(p_src, p_len, p_unit, p_allow_empty, p_maxsplit, [&](int, int) { count++; });
		return count;
	}
	int count = 1;
	for (int i = 0; i < p_len; i++) {
		count += p_src[i] == p_unit;
	}
	return count;
}

Vector<String> String::split(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	const CharType *src = c_str();
	int len = length();
	bool one_unit = p_splitter.length() == 1 && len > 0;
	// Counted first so the result is sized once: growing a large vector
	// one piece at a time costs a reallocation per piece.
	int count = 0;
	if (one_unit) {
		count = _split_count_unit(src, len, p_splitter[0], p_allow_empty, p_maxsplit);
	} else {
		_split_walk(*this, p_splitter, p_allow_empty, p_maxsplit, [&](int, int) { count++; });
	}
	Vector<String> ret;
	if (count == 0) {
		return ret;
	}
	if (ret.resize(count) != OK) {
		return ret;
	}
	String *w = ret.ptrw();
	int i = 0;
	bool lost = false;
	// In place, as substr would build it, without a temporary copy.
	auto emit = [&](int p_from, int p_len) {
		w[i].copy_from(src + p_from, p_len);
		// A piece that starts with a zero unit is empty by right.
		lost = lost || (p_len > 0 && src[p_from] != 0 && w[i].empty());
		i++;
	};
	if (one_unit) {
		_split_walk_unit(src, len, p_splitter[0], p_allow_empty, p_maxsplit, emit);
	} else {
		_split_walk(*this, p_splitter, p_allow_empty, p_maxsplit, emit);
	}
	// Out of memory a piece came out empty: no pieces rather than wrong ones.
	return lost ? Vector<String>() : ret;
}

Vector<String> String::split_spaces() const {
	Vector<String> ret;
	int len = length();
	const CharType *c = c_str();
	int from = -1;
	for (int i = 0; i <= len; i++) {
		bool space = i == len || c[i] <= 32;
		if (!space && from < 0) {
			from = i;
		} else if (space && from >= 0) {
			ret.push_back(substr(from, i - from));
			from = -1;
		}
	}
	return ret;
}

String String::join(const Vector<String> &p_parts) const {
	String ret;
	for (int i = 0; i < p_parts.size(); i++) {
		if (i > 0) {
			ret += *this;
		}
		ret += p_parts[i];
	}
	return ret;
}

// --- Cutting and trimming ---

String String::substr(int p_from, int p_chars) const {
	int len = length();
	if (empty() || p_from < 0 || p_from >= len || p_chars <= 0) {
		return String();
	}
	if (p_chars > len - p_from) {
		p_chars = len - p_from;
	}
	if (p_from == 0 && p_chars >= len) {
		return *this;
	}
	return String(ptr() + p_from, p_chars);
}

String String::left(int p_pos) const {
	if (p_pos <= 0) {
		return String();
	}
	if (p_pos >= length()) {
		return *this;
	}
	return substr(0, p_pos);
}

String String::right(int p_pos) const {
	int len = length();
	if (p_pos > len) {
		return *this;
	}
	if (p_pos < 0) {
		return String();
	}
	return substr(p_pos, len - p_pos);
}

// Shared by strip_edges and strip_escapes: drops code units <= p_max.
static String _strip(const String &p_str, CharType p_max, bool p_left, bool p_right) {
	int len = p_str.length();
	const CharType *c = p_str.c_str();
	int beg = 0;
	int end = len;
	if (p_left) {
		while (beg < len && c[beg] <= p_max) {
			beg++;
		}
	}
	if (p_right) {
		while (end > beg && c[end - 1] <= p_max) {
			end--;
		}
	}
	if (beg == 0 && end == len) {
		return p_str;
	}
	return p_str.substr(beg, end - beg);
}

String String::strip_edges(bool p_left, bool p_right) const {
	return _strip(*this, 32, p_left, p_right);
}

String String::strip_escapes() const {
	return _strip(*this, 31, true, true);
}

// --- Editing ---

String String::insert(int p_at_pos, const String &p_string) const {
	if (p_at_pos < 0) {
		return *this;
	}
	int len = length();
	if (p_at_pos > len) {
		p_at_pos = len;
	}
	int add = p_string.length();
	if (add == 0) {
		return *this;
	}
	String ret;
	// Out of memory the result comes out empty.
	if (ret.resize(len + add + 1) != OK) {
		return String();
	}
	CharType *d = ret.ptrw();
	const CharType *s = c_str();
	memcpy(d, s, p_at_pos * sizeof(CharType));
	memcpy(d + p_at_pos, p_string.ptr(), add * sizeof(CharType));
	memcpy(d + p_at_pos + add, s + p_at_pos, (len - p_at_pos) * sizeof(CharType));
	d[len + add] = 0;
	return ret;
}

void String::erase(int p_pos, int p_chars) {
	int len = length();
	// In 64 bits: a huge count must not wrap into the text.
	int64_t rest_from = (int64_t)p_pos + p_chars;
	String rest;
	if (rest_from >= 0 && rest_from < len) {
		rest = substr((int)rest_from, len - (int)rest_from);
	}
	*this = left(p_pos) + rest;
}

template <class F>
static String _replace(const String &p_str, const String &p_key, const String &p_with, int p_max, F p_find) {
	int key_len = p_key.length();
	if (key_len == 0) {
		return p_str;
	}
	int pos = p_find(p_key, 0);
	if (pos < 0) {
		return p_str;
	}
	String ret;
	int from = 0;
	int count = 0;
	while (pos >= 0 && (p_max < 0 || count < p_max)) {
		ret += p_str.substr(from, pos - from);
		ret += p_with;
		from = pos + key_len;
		count++;
		pos = p_find(p_key, from);
	}
	ret += p_str.substr(from, p_str.length() - from);
	return ret;
}

String String::replace(const String &p_key, const String &p_with) const {
	return _replace(*this, p_key, p_with, -1, [this](const String &k, int f) { return find(k, f); });
}

String String::replace(const char *p_key, const char *p_with) const {
	return replace(String(p_key), String(p_with));
}

String String::replacen(const String &p_key, const String &p_with) const {
	return _replace(*this, p_key, p_with, -1, [this](const String &k, int f) { return findn(k, f); });
}

String String::replace_first(const String &p_key, const String &p_with) const {
	return _replace(*this, p_key, p_with, 1, [this](const String &k, int f) { return find(k, f); });
}

String String::lpad(int p_min_length, const String &p_character) const {
	String s;
	for (int i = length(); i < p_min_length; i++) {
		s += p_character;
	}
	return s + *this;
}

String String::rpad(int p_min_length, const String &p_character) const {
	String s = *this;
	for (int i = length(); i < p_min_length; i++) {
		s += p_character;
	}
	return s;
}
