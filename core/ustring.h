#ifndef USTRING_H
#define USTRING_H

// The engine's text: String holds signed 32-bit code units (one code point
// each) in a copy-on-write array with a terminating zero; CharString holds
// bytes the same way. Text from 8-bit data widens each byte as a signed
// value (0x80-0xFF become -128..-1) on every path, so construction,
// comparison and hashing agree; UTF-8 is converted only on request.

#include "core/typedefs.h"
#include "core/vector.h"

#include <utility>

class Array;
class Variant;

// A counted run of code units that need not end with a zero.
struct StrRange {
	const CharType *c_str;
	int len;

	StrRange(const CharType *p_c_str = nullptr, int p_len = 0) {
		c_str = p_c_str;
		len = p_len;
	}
};

// Bytes with a terminating zero, shared on copy.
class CharString {
	Vector<char> _data;

public:
	// Elements including the terminator; 0 when empty.
	_FORCE_INLINE_ int size() const { return _data.size(); }
	// Bytes before the terminator.
	_FORCE_INLINE_ int length() const { return size() ? size() - 1 : 0; }
	_FORCE_INLINE_ bool empty() const { return _data.size() == 0; }
	_FORCE_INLINE_ Error resize(int p_size) { return _data.resize(p_size); }
	// Null when empty.
	_FORCE_INLINE_ const char *ptr() const { return _data.ptr(); }
	_FORCE_INLINE_ char *ptrw() { return _data.ptrw(); }
	_FORCE_INLINE_ char get(int p_index) const { return _data[p_index]; }
	_FORCE_INLINE_ void set(int p_index, char p_elem) { _data.set(p_index, p_elem); }
	_FORCE_INLINE_ const char &operator[](int p_index) const { return _data[p_index]; }
	_FORCE_INLINE_ char &operator[](int p_index) { return _data[p_index]; }

	// Never null: empty text gives a static "".
	const char *get_data() const;
	// Byte-wise on signed bytes; empty sorts first, a proper prefix before.
	bool operator<(const CharString &p_right) const;
};

class String {
	Vector<CharType> _data;
	// _data.size(), kept beside the pointer and updated with every size
	// change: appending a character then keeps the count in a register
	// instead of storing it to the block and reading it back each time.
	uint32_t _size = 0;

	static const CharType zero;

	void copy_from(const char *p_cstr);
	void copy_from(const CharType *p_cstr, int p_clip_to = -1);
	void copy_from(const CharType &p_char);
	bool _base_is_subsequence_of(const String &p_string, bool p_case_insensitive) const;
	bool _parse_utf8(const char *p_utf8, int p_len, bool &r_out_of_memory);
	// The append of one code unit that allocates, copies or starts the
	// text. Storage in and out by value, so the caller's handle never
	// leaves registers in a loop of appends.
	static Vector<CharType> _append_grow(Vector<CharType> p_data, CharType p_char);

public:
	enum {
		npos = -1 // "Not found" of the search operations.
	};

	// --- Storage ---

	String() {}
	String(const String &p_from) = default;
	String(String &&p_from) :
			_data(std::move(p_from._data)), _size(p_from._size) { p_from._size = 0; }
	String &operator=(const String &p_from) = default;
	String &operator=(String &&p_from) {
		_data = std::move(p_from._data);
		_size = uint32_t(_data.size());
		p_from._size = uint32_t(p_from._data.size());
		return *this;
	}
	String(const char *p_str);
	String(const CharType *p_str, int p_clip_to_len = -1);
	String(const StrRange &p_range);
	// Always one code unit long, even for 0.
	explicit String(CharType p_char);

	String &operator=(const char *p_str);
	String &operator=(const CharType *p_str);

	// Elements including the terminator; 0 for empty text.
	_FORCE_INLINE_ int size() const { return int(_size); }
	// Code units before the terminator.
	_FORCE_INLINE_ int length() const {
		int s = size();
		return s ? s - 1 : 0;
	}
	_FORCE_INLINE_ bool empty() const { return _size == 0; }
	_FORCE_INLINE_ Error resize(int p_size) {
		Error err = _data.resize(p_size);
		_size = uint32_t(_data.size());
		return err;
	}
	_FORCE_INLINE_ void clear() {
		_data.clear();
		_size = 0;
	}
	// Null for empty text.
	_FORCE_INLINE_ const CharType *ptr() const { return _data.ptr(); }
	// Makes the storage private first.
	_FORCE_INLINE_ CharType *ptrw() { return _data.ptrw(); }
	// Never null: empty text gives a static zero code unit.
	_FORCE_INLINE_ const CharType *c_str() const {
		const CharType *p = _data.ptr();
		return p ? p : &zero;
	}
	// Indices outside the array are fatal.
	_FORCE_INLINE_ CharType get(int p_index) const { return _data[p_index]; }
	_FORCE_INLINE_ void set(int p_index, const CharType &p_elem) { _data.set(p_index, p_elem); }
	_FORCE_INLINE_ const CharType &operator[](int p_index) const { return _data[p_index]; }
	_FORCE_INLINE_ CharType &operator[](int p_index) { return _data[p_index]; }

	// The code unit at p_idx; reports and gives 0 outside 0..length()-1.
	CharType ord_at(int p_idx) const;

	// One-character text; 0 gives empty text.
	static String chr(CharType p_char);

	// --- Conversions ---

	// Code units with the top bit set are dropped; inner zeros are kept.
	CharString utf8() const;
	// Decodes p_utf8 (up to p_len bytes, or to the zero byte when negative).
	// True means failure, after printing "unicode error: <reason>".
	bool parse_utf8(const char *p_utf8, int p_len = -1);
	// As parse_utf8, for decoders that must not go on with a text memory
	// ran out for: ERR_OUT_OF_MEMORY then (the text empty), else OK.
	Error parse_utf8_checked(const char *p_utf8, int p_len = -1);
	static String utf8(const char *p_utf8, int p_len = -1);
	// Every element, terminator included, cut to its low 8 bits.
	CharString ascii(bool p_allow_extended = false) const;

	// --- Comparison ---

	bool operator==(const String &p_str) const;
	bool operator!=(const String &p_str) const;
	bool operator==(const char *p_str) const;
	bool operator!=(const char *p_str) const;
	bool operator==(const CharType *p_str) const;
	bool operator!=(const CharType *p_str) const;
	bool operator==(const StrRange &p_range) const;

	// Lexicographic on signed code units, up to the first zero.
	bool operator<(const String &p_str) const;
	bool operator<(const CharType *p_str) const;
	bool operator<(const char *p_str) const;
	bool operator<=(const String &p_str) const;

	// -1, 0 or 1.
	signed char casecmp_to(const String &p_str) const;
	signed char nocasecmp_to(const String &p_str) const;
	// Digit runs compare as numbers; names starting with dots sort first.
	signed char naturalnocasecmp_to(const String &p_str) const;

	// --- Hashing (djb2 over signed code units) ---

	// Up to the first zero code unit.
	uint32_t hash() const;
	// Each code unit sign-extended to 64 bits.
	uint64_t hash64() const;
	static uint32_t hash(const char *p_cstr);
	static uint32_t hash(const char *p_cstr, int p_len);
	static uint32_t hash(const CharType *p_cstr);
	static uint32_t hash(const CharType *p_cstr, int p_len);

	// --- Case ---

	static CharType char_uppercase(CharType p_char);
	static CharType char_lowercase(CharType p_char);
	String to_upper() const;
	String to_lower() const;

	// --- Concatenation ---

	String &operator+=(const String &p_str);
	String &operator+=(const char *p_str);
	String &operator+=(const CharType *p_str);
	// Appends the code unit, even 0. Inline: text is often built a
	// character at a time, and most appends fit the block as it is.
	_FORCE_INLINE_ String &operator+=(CharType p_char) {
		if (likely(_data.append_terminated_in_place(p_char, _size))) {
			_size++;
			return *this;
		}
		_data = _append_grow(std::move(_data), p_char);
		_size = uint32_t(_data.size());
		return *this;
	}
	String operator+(const String &p_str) const;

	// --- Numbers (ustring_numbers.cpp) ---

	// Fixed-point with trailing zeros stripped; at most 12 decimals,
	// the printf default when p_decimals is negative.
	static String num(double p_num, int p_decimals = -1);
	// printf's "%lg".
	static String num_scientific(double p_num);
	// At most 6 decimals, always with a decimal part ("3.0").
	static String num_real(double p_num);
	// p_base must be at least 2.
	static String num_int64(int64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	static String num_uint64(uint64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	// "1.5 KB" and the like, in powers of 1024.
	static String humanize_size(uint64_t p_size);

	// Cuts or fills with zeros to exactly p_digits decimals.
	String pad_decimals(int p_digits) const;
	// Fills the integer part with leading zeros to p_digits digits.
	String pad_zeros(int p_digits) const;

	// Digits before the first "."; other characters are skipped; overflow wraps.
	int to_int() const;
	int64_t to_int64() const;
	// Reads until the first byte that is not a digit, "-" or space.
	static int to_int(const char *p_str, int p_len = -1);
	// Skips to the first digit or sign, then reads digits; overflow wraps.
	static int64_t to_int(const CharType *p_str, int p_len = -1);
	// The engine's own decimal reader; never the C library's.
	double to_double() const;
	float to_float() const;
	static double to_double(const char *p_str);
	static double to_double(const CharType *p_str, const CharType **r_end = nullptr);
	// Digits and a-f/A-F only; with the prefix, "0x" in lower case.
	int hex_to_int(bool p_with_prefix = true) const;
	int64_t hex_to_int64(bool p_with_prefix = true) const;

	bool is_numeric() const;
	bool is_valid_integer() const;
	bool is_valid_float() const;
	bool is_valid_hex_number(bool p_with_prefix) const;
	bool is_valid_identifier() const;
	// A dotted quad, or ":"-separated groups of hex numbers and quads.
	bool is_valid_ip_address() const;
	// A 6- or 8-digit HTML colour code, "#" optional; defined with Color.
	bool is_valid_html_color() const;

	Vector<int> split_ints(const String &p_splitter, bool p_allow_empty = true) const;
	Vector<float> split_floats(const String &p_splitter, bool p_allow_empty = true) const;
	// Split at whichever splitter comes first.
	Vector<int> split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;
	Vector<float> split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;

	// --- Search, slicing and editing (ustring_search.cpp) ---
	// Positions count code units; -1 means not found.

	int find(const String &p_str, int p_from = 0) const;
	// An empty key is found at p_from itself.
	int find(const char *p_str, int p_from = 0) const;
	int findn(const String &p_str, int p_from = 0) const;
	int find_last(const String &p_str) const;
	// The last occurrence starting at or before p_from (-1: from the end).
	int rfind(const String &p_str, int p_from = -1) const;
	int rfindn(const String &p_str, int p_from = -1) const;
	// The earliest position where any key matches; r_key gets its index.
	int findmk(const Vector<String> &p_keys, int p_from = 0, int *r_key = nullptr) const;

	bool begins_with(const String &p_string) const;
	bool begins_with(const char *p_string) const;
	bool ends_with(const String &p_string) const;
	bool is_enclosed_in(const String &p_string) const;
	bool is_subsequence_of(const String &p_string) const;
	bool is_subsequence_ofi(const String &p_string) const;
	// "*" matches any run (dots included), "?" one code unit other than ".".
	bool match(const String &p_wildcard) const;
	bool matchn(const String &p_wildcard) const;

	int get_slice_count(String p_splitter) const;
	String get_slice(String p_splitter, int p_slice) const;
	String get_slicec(CharType p_splitter, int p_slice) const;
	// With p_maxsplit > 0 the last piece holds the unsplit rest.
	Vector<String> split(const String &p_splitter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	// Runs of code units above 32.
	Vector<String> split_spaces() const;
	String join(const Vector<String> &p_parts) const;

	String substr(int p_from, int p_chars) const;
	String left(int p_pos) const;
	String right(int p_pos) const;
	// Drops code units of 32 or less (negative ones too).
	String strip_edges(bool p_left = true, bool p_right = true) const;
	// Drops code units of 31 or less at both ends.
	String strip_escapes() const;

	String insert(int p_at_pos, const String &p_string) const;
	// The only editing operation that changes this text.
	void erase(int p_pos, int p_chars);
	String replace(const String &p_key, const String &p_with) const;
	String replace(const char *p_key, const char *p_with) const;
	String replacen(const String &p_key, const String &p_with) const;
	String replace_first(const String &p_key, const String &p_with) const;
	String lpad(int p_min_length, const String &p_character = " ") const;
	String rpad(int p_min_length, const String &p_character = " ") const;

	// --- Paths (ustring_paths.cpp) ---
	// Purely textual; "\" counts as a separator where paths are split.

	bool is_abs_path() const;
	bool is_rel_path() const;
	// A "res://" path without a "::" sub-resource part.
	bool is_resource_file() const;
	String get_base_dir() const;
	String get_file() const;
	String get_extension() const;
	String get_basename() const;
	String plus_file(const String &p_file) const;
	String simplify_path() const;
	// From this directory to p_path, ending in "/"; p_path itself when
	// the two share no root.
	String path_to(const String &p_path) const;
	String path_to_file(const String &p_path) const;

	// --- Escaping, encoding and digests (ustring_escape.cpp) ---

	String c_escape() const;
	String c_unescape() const;
	String c_escape_multiline() const;
	String json_escape() const;
	String xml_escape(bool p_escape_quotes = false) const;
	String xml_unescape() const;
	String http_escape() const;
	String http_unescape() const;
	String percent_encode() const;
	String percent_decode() const;
	String quote(String p_quote = "\"") const;
	bool is_quoted() const;
	String unquote() const;
	String md5_text() const;
	String sha256_text() const;
	Vector<uint8_t> md5_buffer() const;
	Vector<uint8_t> sha256_buffer() const;
	static String md5(const uint8_t *p_md5);
	static String hex_encode_buffer(const uint8_t *p_buffer, int p_len);

	// --- Text transforms (ustring_transform.cpp) ---

	String camelcase_to_underscore(bool p_lowercase = true) const;
	String capitalize() const;
	String word_wrap(int p_chars_per_line) const;
	String dedent() const;
	Vector<String> bigrams() const;
	float similarity(const String &p_string) const;

	// --- Formatting with values (ustring_format.cpp) ---

	// printf-style formatting of p_values. *r_error is true on failure, and
	// the result is then the error message instead of the text.
	String sprintf(const Array &p_values, bool *r_error) const;
	// Replaces placeholders by the text of values: p_values is an Array (by
	// index, or [key, value] pairs) or a Dictionary. The placeholder marks
	// the key with "_"; keys match without regard to case.
	String format(const Variant &p_values, const String &p_placeholder = "{_}") const;
};

bool operator==(const char *p_chr, const String &p_str);
String operator+(const char *p_chr, const String &p_str);
String operator+(CharType p_chr, const String &p_str);

// Short forms of the number formatters.
String itos(int64_t p_val);
String rtos(double p_val);
String rtoss(double p_val);

// The runtime's own interface text in the current locale: the tool
// translation first, then the project's; the text itself without a
// translation server (defined with the server, core/translation.cpp).
String RTR(const String &p_text);

// Text transforms (ustring_transform.cpp).
bool is_symbol(CharType p_char);
bool select_word(const String &p_s, int p_col, int &r_beg, int &r_end);

#endif // USTRING_H
