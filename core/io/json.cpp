#include "core/io/json.h"

#include "core/char_utils.h"
#include "core/number_format.h"
#include "core/sort.h"

#include <cstring>
#include <emmintrin.h>

// --- Tokenizer ---

static Error _fail(String &r_err_str, const String &p_message) {
	r_err_str = p_message;
	return ERR_PARSE_ERROR;
}

// The four digits after "\u" at p_at; -1 for a non-digit, -2 when the text
// ends among them.
static int _read_hex4(const CharType *p_str, int p_at) {
	int code = 0;
	for (int i = 0; i < 4; i++) {
		CharType c = p_str[p_at + i];
		if (c == 0) {
			return -2;
		}
		if (!is_hex_digit(c)) {
			return -1;
		}
		code = (code << 4) | hex_digit_value(c);
	}
	return code;
}

// After a high surrogate at p_at - 1: a "\u" escape of a low surrogate
// right after it joins it into one code point; anything else is left for
// the next step, so a lone surrogate stays as it is.
static bool _join_low_surrogate(const CharType *p_str, int &r_index, int &r_code) {
	if (p_str[r_index + 1] != '\\' || p_str[r_index + 2] != 'u') {
		return false;
	}
	int low = _read_hex4(p_str, r_index + 3);
	if (low < 0xDC00 || low > 0xDFFF) {
		return false;
	}
	r_code = 0x10000 + ((r_code - 0xD800) << 10) + (low - 0xDC00);
	r_index += 6;
	return true;
}

// r_index on the character after the backslash; left on the escape's
// last character.
static Error _read_escape(const CharType *p_str, int &r_index, int &r_line, CharType &r_char, String &r_err_str) {
	CharType next = p_str[r_index];
	switch (next) {
		case 0:
			return _fail(r_err_str, "Unterminated String");
		case 'b':
			r_char = 8;
			return OK;
		case 'f':
			r_char = 12;
			return OK;
		case 'n':
			r_char = 10;
			return OK;
		case 'r':
			r_char = 13;
			return OK;
		case 't':
			r_char = 9;
			return OK;
		case 'u':
			break;
		default:
			if (next == '\n') {
				r_line++;
			}
			r_char = next;
			return OK;
	}
	int code = _read_hex4(p_str, r_index + 1);
	if (code == -2) {
		return _fail(r_err_str, "Unterminated String");
	}
	if (code == -1) {
		return _fail(r_err_str, "Malformed hex constant in string");
	}
	r_index += 4;
	if (code >= 0xD800 && code <= 0xDBFF) {
		_join_low_surrogate(p_str, r_index, code);
	}
	r_char = code;
	return OK;
}

// --- Parser ---

namespace {

enum TokenType {
	TK_OBJECT_OPEN,
	TK_OBJECT_CLOSE,
	TK_ARRAY_OPEN,
	TK_ARRAY_CLOSE,
	TK_IDENTIFIER,
	TK_STRING,
	TK_NUMBER,
	TK_COLON,
	TK_COMMA,
	TK_EOF,
	TK_MAX
};

const char *const tk_name[TK_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"identifier",
	"string",
	"number",
	"':'",
	"','",
	"EOF",
};

// Deeper input fails instead of exhausting the stack.
const int MAX_DEPTH = 512;

struct Token {
	TokenType type = TK_EOF;
	String text; // strings
	double number = 0;
	// Identifiers point into the text; only an unknown one becomes a String.
	const CharType *word = nullptr;
	int word_length = 0;

	bool is_word(const char *p_word) const {
		int i = 0;
		for (; i < word_length; i++) {
			if (p_word[i] == 0 || word[i] != CharType(p_word[i])) {
				return false;
			}
		}
		return p_word[i] == 0;
	}
};

// Keys repeat in data: equal ones share one
// copy-on-write body instead of one allocation each. Direct-mapped by hash.
class TextCache {
	static const uint32_t MIN_SLOTS = 256;
	static const uint32_t MAX_SLOTS = 2048;
	static const int MAX_LENGTH = 32;
	// The hash, length and units are kept beside the text, so a slot is
	// checked without reading the text's body, which has long left the
	// processor's caches.
	struct Slot {
		uint32_t hash = 0;
		int length = -1;
		String text;
		CharType units[MAX_LENGTH];
	};
	Slot *slots = nullptr;
	uint32_t mask = 0;

public:
	// Below this many code units of input a cache costs more than it saves.
	enum {
		MIN_INPUT = 4096
	};

	// Larger texts hold more distinct short ones: the slots grow with the
	// input, within bounds.
	void enable(int p_input_length) {
		uint32_t count = next_power_of_2(uint32_t(p_input_length / 4096));
		count = count < MIN_SLOTS ? MIN_SLOTS : (count > MAX_SLOTS ? MAX_SLOTS : count);
		slots = memnew_arr(Slot, count);
		mask = count - 1;
	}

	String make(const CharType *p_text, int p_len) {
		if (!slots || p_len == 0 || p_len > MAX_LENGTH) {
			return String(p_text, p_len);
		}
		uint32_t hash = String::hash(p_text, p_len);
		Slot &slot = slots[hash & mask];
		if (slot.hash != hash || slot.length != p_len || memcmp(slot.units, p_text, p_len * sizeof(CharType)) != 0) {
			slot.text = String(p_text, p_len);
			// Out of memory the text is empty: leave the slot unclaimed.
			if (slot.text.empty()) {
				slot.length = -1;
			} else {
				slot.hash = hash;
				slot.length = p_len;
				memcpy(slot.units, p_text, p_len * sizeof(CharType));
			}
		}
		return slot.text;
	}

	TextCache() {}
	TextCache(const TextCache &) = delete;
	TextCache &operator=(const TextCache &) = delete;
	~TextCache() {
		if (slots) {
			memdelete_arr(slots);
		}
	}
};

// Code units gathered for a string with escapes; kept across strings.
class Scratch {
	CharType *data = nullptr;
	int capacity = 0;

public:
	int length = 0;

	const CharType *ptr() const { return data; }

	bool append(const CharType *p_units, int p_count) {
		if (p_count == 0) {
			return true;
		}
		if (length + p_count > capacity) {
			int grown = next_power_of_2(uint32_t(length + p_count));
			void *mem = Memory::realloc_static(data, sizeof(CharType) * grown);
			ERR_FAIL_COND_V(!mem, false);
			data = static_cast<CharType *>(mem);
			capacity = grown;
		}
		memcpy(data + length, p_units, sizeof(CharType) * p_count);
		length += p_count;
		return true;
	}

	Scratch() {}
	Scratch(const Scratch &) = delete;
	Scratch &operator=(const Scratch &) = delete;
	~Scratch() {
		if (data) {
			Memory::free_static(data);
		}
	}
};

// Elements of the arrays being parsed, shared by every depth: an array's
// elements gather on top and move into it at its end, so its storage is
// made once at its final size instead of grown one element at a time.
class ValueStack {
	Variant *data = nullptr;
	int capacity = 0;
	int count = 0;

public:
	int size() const { return count; }
	Variant &at(int p_index) { return data[p_index]; }

	bool push(Variant &&p_value) { return emplace(static_cast<Variant &&>(p_value)); }

	// Builds the value in its place on the stack from p_arg.
	template <class A>
	bool emplace(A &&p_arg) {
		if (count == capacity) {
			int grown = capacity ? capacity * 2 : 64;
			// Values keep no pointers into themselves: moving their bytes moves them.
			void *mem = Memory::realloc_static(data, sizeof(Variant) * grown);
			ERR_FAIL_COND_V(!mem, false);
			data = static_cast<Variant *>(mem);
			capacity = grown;
		}
		new (&data[count]) Variant(static_cast<A &&>(p_arg));
		count++;
		return true;
	}

	void truncate(int p_size) {
		while (count > p_size) {
			data[--count].~Variant();
		}
	}

	ValueStack() {}
	ValueStack(const ValueStack &) = delete;
	ValueStack &operator=(const ValueStack &) = delete;
	~ValueStack() {
		truncate(0);
		if (data) {
			Memory::free_static(data);
		}
	}
};

struct Parser {
	const CharType *str;
	int len;
	int index = 0;
	int line = 0;
	String &err;
	// Keys repeat: equal ones share one body. Values are made fresh, as
	// sharing them costs a cold reference count more often than it saves an
	// allocation.
	TextCache key_cache;
	bool reading_key = false;
	Scratch scratch;
	ValueStack elements;

	Parser(const String &p_text, String &r_err) :
			str(p_text.c_str()), len(p_text.length()), err(r_err) {
		if (len >= TextCache::MIN_INPUT) {
			key_cache.enable(len);
		}
	}

	String make_text(const CharType *p_text, int p_len) {
		return reading_key ? key_cache.make(p_text, p_len) : String(p_text, p_len);
	}
	// Set bits of a four-bit mask; the plain x86-64 target has no popcnt.
	static _FORCE_INLINE_ int _bits_set(int p_mask) {
		static const uint8_t counts[16] = { 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4 };
		return counts[p_mask];
	}
	// Past the units of a string that need no care, counting its lines;
	// the cursor lives in registers meanwhile. Four units at a time while
	// four are left before the text's end, then one by one.
	_FORCE_INLINE_ void skip_plain() {
		static_assert(sizeof(CharType) == 4, "four units per 16 bytes");
		const CharType *p = str + index;
		const CharType *end = str + len;
		int lines = 0;
		const __m128i quote = _mm_set1_epi32('"');
		const __m128i backslash = _mm_set1_epi32('\\');
		const __m128i line_feed = _mm_set1_epi32('\n');
		const __m128i zero = _mm_setzero_si128();
		while (end - p >= 4) {
			__m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
			__m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(units, quote), _mm_cmpeq_epi32(units, backslash)), _mm_cmpeq_epi32(units, zero));
			int stops = _mm_movemask_ps(_mm_castsi128_ps(stop));
			int feeds = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(units, line_feed)));
			if (stops) {
				int at = __builtin_ctz(stops);
				lines += _bits_set(feeds & ((1 << at) - 1));
				p += at;
				line += lines;
				index = int(p - str);
				return;
			}
			lines += _bits_set(feeds);
			p += 4;
		}
		CharType c = *p;
		while (c != 0 && c != '"' && c != '\\') {
			lines += c == '\n';
			c = *++p;
		}
		line += lines;
		index = int(p - str);
	}
	Error read_string(String &r_text);
	String escaped_text();
	Error read_number(double &r_number);
	Error get_token(Token &r_token);
	Error parse_value(Variant &r_value, Token &p_token, int p_depth);
	Error push_next_value(int p_depth);
	// Past white space as get_token passes it, counting lines; the unit
	// after it, which is zero at the end.
	_FORCE_INLINE_ CharType skip_space() {
		CharType c = str[index];
		while (c > 0 && c <= 32) {
			line += c == '\n';
			c = str[++index];
		}
		return c;
	}
	Error parse_array(Array &r_array, int p_depth);
	Error parse_elements(int p_depth);
	Error parse_object(Variant &r_value, int p_depth);
	Error parse_members(int p_depth);
};

// index on the opening quote. Runs without escapes are copied at once.
Error Parser::read_string(String &r_text) {
	index++;
	scratch.length = 0;
	bool escaped = false;
	int run_start = index;
	while (true) {
		skip_plain();
		CharType c = str[index];
		if (c == 0) {
			return _fail(err, "Unterminated String");
		}
		if (c == '"' && !escaped) {
			r_text = make_text(str + run_start, index - run_start);
			if (r_text.empty() && index > run_start) {
				return _fail(err, "Out of memory");
			}
			index++;
			return OK;
		}
		if (!scratch.append(str + run_start, index - run_start)) {
			return _fail(err, "Out of memory");
		}
		if (c == '"') {
			r_text = escaped_text();
			// Empty is right only for a text that starts with a zero unit.
			if (r_text.empty() && scratch.length > 0 && scratch.ptr()[0] != 0) {
				return _fail(err, "Out of memory");
			}
			index++;
			return OK;
		}
		index++;
		CharType unit;
		Error e = _read_escape(str, index, line, unit, err);
		if (e) {
			return e;
		}
		if (!scratch.append(&unit, 1)) {
			return _fail(err, "Out of memory");
		}
		escaped = true;
		index++;
		run_start = index;
	}
}

// The gathered text as strings with escapes have always come out: up to
// 62 units it ends at the first zero unit (an escaped "\u0000"); longer
// texts keep every unit.
String Parser::escaped_text() {
	const int SHORT_LENGTH = 62;
	int length = scratch.length;
	const CharType *units = scratch.ptr();
	if (length <= SHORT_LENGTH) {
		for (int i = 0; i < length; i++) {
			if (units[i] == 0) {
				length = i;
				break;
			}
		}
		return length ? make_text(units, length) : String();
	}
	String text;
	if (text.resize(length + 1) != OK) {
		return String();
	}
	CharType *w = text.ptrw();
	memcpy(w, units, sizeof(CharType) * length);
	w[length] = 0;
	return text;
}

// Exact powers of ten in long double, as far as 10^27 (5^27 < 2^64).
static const long double exact_powers_of_10[] = {
	1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L,
	1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L
};

// index on a "-" or a digit. Numbers of up to 18 digits whose point moves
// at most 27 places are read here exactly as the engine's reader reads
// them: the digits as an exact integer, then one long double division or
// product by an exact power of ten, then the double. Everything else goes
// to that reader. A "-" that reads as no number gives -0 and does not move.
Error Parser::read_number(double &r_number) {
	int at = index;
	bool negative = str[at] == '-';
	if (negative) {
		at++;
	}
	int64_t mantissa = 0;
	int digits = 0;
	int before_point = -1;
	bool quick = true;
	while (quick) {
		CharType c = str[at];
		if (is_digit(c)) {
			if (digits == 18) {
				quick = false;
				break;
			}
			mantissa = mantissa * 10 + (c - '0');
			digits++;
		} else if (c == '.' && before_point < 0) {
			before_point = digits;
		} else {
			break;
		}
		at++;
	}
	int64_t exponent = (before_point < 0 ? digits : before_point) - digits;
	if (quick && (str[at] == 'e' || str[at] == 'E')) {
		// As the reader: no digit after the sign leaves the "e" unread.
		int p = at + 1;
		bool exp_negative = str[p] == '-';
		if (str[p] == '-' || str[p] == '+') {
			p++;
		}
		int exp = 0;
		int exp_digits = 0;
		while (is_digit(str[p]) && exp_digits < 4) {
			exp = exp * 10 + (str[p] - '0');
			exp_digits++;
			p++;
		}
		quick = !is_digit(str[p]);
		if (exp_digits > 0) {
			exponent += exp_negative ? -exp : exp;
			at = p;
		}
	}
	if (!quick || digits == 0 || exponent < -27 || exponent > 27) {
		const CharType *end = nullptr;
		r_number = String::to_double(str + index, &end);
		index += end - (str + index);
		return OK;
	}
	if (exponent == 0) {
		// The long double product by one is exact: the double rounds once either way.
		double value = double(mantissa);
		r_number = negative ? -value : value;
		index = at;
		return OK;
	}
	long double fraction = mantissa;
	long double scale = exact_powers_of_10[exponent < 0 ? -exponent : exponent];
	double value = double(exponent < 0 ? fraction / scale : fraction * scale);
	r_number = negative ? -value : value;
	index = at;
	return OK;
}

Error Parser::get_token(Token &r_token) {
	if (len < 1) {
		return ERR_PARSE_ERROR;
	}
	while (true) {
		CharType c = str[index];
		switch (c) {
			case 0:
				r_token.type = TK_EOF;
				return OK;
			case '\n':
				line++;
				index++;
				continue;
			case '{':
				r_token.type = TK_OBJECT_OPEN;
				index++;
				return OK;
			case '}':
				r_token.type = TK_OBJECT_CLOSE;
				index++;
				return OK;
			case '[':
				r_token.type = TK_ARRAY_OPEN;
				index++;
				return OK;
			case ']':
				r_token.type = TK_ARRAY_CLOSE;
				index++;
				return OK;
			case ':':
				r_token.type = TK_COLON;
				index++;
				return OK;
			case ',':
				r_token.type = TK_COMMA;
				index++;
				return OK;
			case '"':
				r_token.type = TK_STRING;
				return read_string(r_token.text);
			default:
				break;
		}
		if (c > 0 && c <= 32) {
			index++;
			continue;
		}
		if (c == '-' || (c >= '0' && c <= '9')) {
			r_token.type = TK_NUMBER;
			return read_number(r_token.number);
		}
		if (is_ascii_letter(c)) {
			int start = index;
			while (is_ascii_letter(str[index])) {
				index++;
			}
			r_token.type = TK_IDENTIFIER;
			r_token.word = str + start;
			r_token.word_length = index - start;
			return OK;
		}
		return _fail(err, "Unexpected character.");
	}
}

Error Parser::parse_value(Variant &r_value, Token &p_token, int p_depth) {
	switch (p_token.type) {
		case TK_OBJECT_OPEN:
		case TK_ARRAY_OPEN: {
			if (p_depth >= MAX_DEPTH) {
				return _fail(err, "Nesting too deep.");
			}
			if (p_token.type == TK_ARRAY_OPEN) {
				Array a;
				Error e = parse_array(a, p_depth + 1);
				if (e == OK) {
					r_value = a;
				}
				return e;
			}
			return parse_object(r_value, p_depth + 1);
		}
		case TK_IDENTIFIER: {
			if (p_token.is_word("true")) {
				r_value = true;
			} else if (p_token.is_word("false")) {
				r_value = false;
			} else if (p_token.is_word("null")) {
				r_value = Variant();
			} else {
				String id(p_token.word, p_token.word_length);
				return _fail(err, "Expected 'true','false' or 'null', got '" + id + "'.");
			}
			return OK;
		}
		case TK_NUMBER:
			r_value = p_token.number;
			return OK;
		case TK_STRING:
			// The token's text is read once: its storage moves on.
			r_value = Variant(static_cast<String &&>(p_token.text));
			return OK;
		default:
			return _fail(err, String("Expected value, got ") + tk_name[p_token.type] + ".");
	}
}

// A failed array is thrown away whole.
Error Parser::parse_array(Array &r_array, int p_depth) {
	int base = elements.size();
	Error e = parse_elements(p_depth);
	int count = elements.size() - base;
	if (e == OK && count > 0) {
		if (r_array.resize(count) != OK) {
			e = _fail(err, "Out of memory");
		}
		// The new array is this handle's alone: its elements, all Nil, are
		// built in place, without a lookup each.
		Variant *w = e == OK ? &r_array[0] : nullptr;
		for (int i = 0; e == OK && i < count; i++) {
			new (&w[i]) Variant(static_cast<Variant &&>(elements.at(base + i)));
		}
	}
	elements.truncate(base);
	return e;
}

// The elements up to the closing bracket, onto the element stack. The
// punctuation expected is taken as it stands; anything else goes through
// get_token, for its errors.
Error Parser::parse_elements(int p_depth) {
	bool need_comma = false;
	while (index < len) {
		CharType c = skip_space();
		if (c == ']') {
			index++;
			return OK;
		}
		if (need_comma) {
			if (c != ',') {
				Token token;
				Error e = get_token(token);
				return e ? e : _fail(err, "Expected ','");
			}
			index++;
			need_comma = false;
			continue;
		}
		Error e = push_next_value(p_depth);
		if (e) {
			return e;
		}
		need_comma = true;
	}
	return ERR_PARSE_ERROR;
}

// The value at the cursor, onto the element stack; strings and numbers
// are read straight from the text.
Error Parser::push_next_value(int p_depth) {
	CharType c = skip_space();
	bool pushed;
	if (c == '"') {
		String text;
		Error e = read_string(text);
		if (e) {
			return e;
		}
		pushed = elements.emplace(static_cast<String &&>(text));
	} else if (c == '-' || (c >= '0' && c <= '9')) {
		double number;
		read_number(number);
		pushed = elements.emplace(number);
	} else {
		// An array, an object or a word: never a string or number here.
		Token token;
		Error e = get_token(token);
		if (e) {
			return e;
		}
		Variant value;
		e = parse_value(value, token, p_depth);
		if (e) {
			return e;
		}
		pushed = elements.push(static_cast<Variant &&>(value));
	}
	return pushed ? OK : _fail(err, "Out of memory");
}

// Built once its members are known, at its final size. A repeated key keeps
// its first place and takes the later value; a failed object is thrown
// away whole.
Error Parser::parse_object(Variant &r_value, int p_depth) {
	int base = elements.size();
	Error e = parse_members(p_depth);
	if (e == OK) {
		Dictionary object = Dictionary::make_reserved((elements.size() - base) / 2);
		for (int i = base; e == OK && i < elements.size(); i += 2) {
			// A new key moves in; a repeated one stays for truncate().
			Variant *slot = object.getptr_or_insert(static_cast<Variant &&>(elements.at(i)));
			if (!slot) {
				e = _fail(err, "Out of memory");
				break;
			}
			Variant &value = elements.at(i + 1);
			if (slot->get_type() == Variant::NIL) {
				// A new member: Nil needs no release.
				new (slot) Variant(static_cast<Variant &&>(value));
			} else {
				*slot = static_cast<Variant &&>(value);
			}
		}
		if (e == OK) {
			r_value = object;
		}
	}
	elements.truncate(base);
	return e;
}

// Each member's key and value, in turn, onto the element stack. As with
// elements, expected punctuation and keys are taken as they stand.
Error Parser::parse_members(int p_depth) {
	Token token;
	bool need_comma = false;
	while (index < len) {
		CharType c = skip_space();
		if (c == '}') {
			index++;
			return OK;
		}
		if (need_comma && c == ',') {
			index++;
			need_comma = false;
			continue;
		}
		Error e;
		if (!need_comma && c == '"') {
			reading_key = true;
			e = read_string(token.text);
			reading_key = false;
			if (e) {
				return e;
			}
		} else {
			// Not what a member needs here: the error get_token's token gives.
			reading_key = !need_comma;
			e = get_token(token);
			reading_key = false;
			if (e) {
				return e;
			}
			if (need_comma) {
				return _fail(err, "Expected '}' or ','");
			}
			if (token.type != TK_STRING) {
				return _fail(err, "Expected key");
			}
		}
		// Moved onto the stack as the key: no count changes. Pushed before
		// its value, as the value's own members go on top of it.
		if (!elements.emplace(static_cast<String &&>(token.text))) {
			return _fail(err, "Out of memory");
		}
		if (skip_space() == ':') {
			index++;
		} else {
			e = get_token(token);
			if (e) {
				return e;
			}
			if (token.type != TK_COLON) {
				return _fail(err, "Expected ':'");
			}
		}
		if (index >= len) {
			return ERR_PARSE_ERROR;
		}
		e = push_next_value(p_depth);
		if (e) {
			return e;
		}
		need_comma = true;
	}
	return ERR_PARSE_ERROR;
}

} // namespace

Error JSON::parse(const String &p_json, Variant &r_value, String &r_err_string, int &r_err_line) {
	Parser parser(p_json, r_err_string);
	r_err_line = 0;
	Token token;
	Error err = parser.get_token(token);
	r_err_line = parser.line;
	if (err) {
		return err;
	}
	Variant value;
	err = parser.parse_value(value, token, 0);
	r_err_line = parser.line;
	if (err == OK) {
		r_value = value;
	}
	return err;
}

// --- Printing ---

namespace {

// The text being printed: one String grown by doubling, written through a
// pointer taken once per growth, and cut to its length at the end.
class TextOut {
	String text;
	CharType *data = nullptr;
	int length = 0;
	int capacity = 0;

	void _grow(int p_needed) {
		int size = next_power_of_2(uint32_t(p_needed + 1));
		if (text.resize(size) != OK) {
			// Past 2^31 bytes of text: writing on would corrupt memory.
			ERR_PRINT("Out of memory printing JSON.");
			CRASH_NOW();
		}
		data = text.ptrw();
		capacity = size - 1;
	}

public:
	_FORCE_INLINE_ CharType *reserve(int p_units) {
		if (length + p_units > capacity) {
			_grow(length + p_units);
		}
		return data + length;
	}
	_FORCE_INLINE_ void advance(int p_units) { length += p_units; }

	_FORCE_INLINE_ void append(CharType p_char) {
		*reserve(1) = p_char;
		length++;
	}
	// Bytes widen as signed values, as everywhere in String.
	_FORCE_INLINE_ void append(const char *p_str, int p_len) {
		CharType *w = reserve(p_len);
		for (int i = 0; i < p_len; i++) {
			w[i] = (signed char)p_str[i];
		}
		length += p_len;
	}
	void append(const char *p_str) { append(p_str, int(strlen(p_str))); }
	// Up to the first zero unit, as StringBuffer appends.
	void append(const String &p_text) {
		const CharType *c = p_text.c_str();
		int len = 0;
		int whole = p_text.length();
		while (len < whole && c[len]) {
			len++;
		}
		memcpy(reserve(len), c, len * sizeof(CharType));
		length += len;
	}

	String finish() {
		if (length == 0) {
			return String();
		}
		data[length] = 0;
		text.resize(length + 1);
		return text;
	}
};

// The arrays and dictionaries being printed around the current value, by
// their handles inside the values being printed (alive all the while).
// Kept across containers, so entering one allocates nothing.
class OpenContainers {
	const Variant **items = nullptr;
	int count = 0;
	int capacity = 0;

	static bool _same(const Variant &p_a, const Variant &p_b) {
		if (p_a.get_type() != p_b.get_type()) {
			return false;
		}
		if (p_a.get_type() == Variant::ARRAY) {
			return p_a._get_array_unchecked() == p_b._get_array_unchecked();
		}
		return p_a._get_dictionary_unchecked() == p_b._get_dictionary_unchecked();
	}

public:
	bool contains(const Variant &p_var) const {
		for (int i = 0; i < count; i++) {
			if (_same(*items[i], p_var)) {
				return true;
			}
		}
		return false;
	}

	void push(const Variant *p_var) {
		if (count == capacity) {
			int grown = capacity ? capacity * 2 : 32;
			void *mem = Memory::realloc_static(items, sizeof(const Variant *) * grown);
			// Printing on without the record could recurse forever.
			CRASH_COND(!mem);
			items = static_cast<const Variant **>(mem);
			capacity = grown;
		}
		items[count++] = p_var;
	}
	void pop() { count--; }

	OpenContainers() {}
	OpenContainers(const OpenContainers &) = delete;
	OpenContainers &operator=(const OpenContainers &) = delete;
	~OpenContainers() {
		if (items) {
			Memory::free_static(items);
		}
	}
};

struct PrintContext {
	String indent;
	bool sort_keys = false;
	const char *colon = ":";
	int colon_length = 1;
	bool new_lines = false;
	OpenContainers open;
	TextOut out;

	_FORCE_INLINE_ void end_line() {
		if (new_lines) {
			out.append('\n');
		}
	}
};

struct VariantLess {
	bool operator()(const Variant &p_a, const Variant &p_b) const { return p_a < p_b; }
};

} // namespace

static void _print_var(const Variant &p_var, int p_depth, PrintContext &p_ctx);

static void _append_indent(int p_count, PrintContext &p_ctx) {
	if (p_ctx.indent.empty()) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		p_ctx.out.append(p_ctx.indent);
	}
}

// The escape letter of a code unit String::json_escape escapes, or 0.
static _FORCE_INLINE_ char _escape_letter(CharType p_char) {
	switch (p_char) {
		case '\\':
			return '\\';
		case 8:
			return 'b';
		case 12:
			return 'f';
		case 10:
			return 'n';
		case 13:
			return 'r';
		case 9:
			return 't';
		case 11:
			return 'v';
		case '"':
			return '"';
		default:
			return 0;
	}
}

// String::json_escape in one pass: a backslash, the control characters 8,
// 12, 10, 13, 9 and 11, and the double quote get a backslash; everything
// else is written as it is. A zero unit ends the run of plain units it is
// in: nothing more is written until the next escaped unit.
static void _append_string(const String &p_text, TextOut &r_out) {
	const CharType *c = p_text.c_str();
	int len = p_text.length();
	// At most two units out per unit in, and the quotes.
	CharType *w = r_out.reserve(2 * len + 2);
	CharType *start = w;
	*w++ = '"';
	bool cut = false;
	for (int i = 0; i < len; i++) {
		CharType unit = c[i];
		char escaped = unit > '\\' ? 0 : _escape_letter(unit);
		if (escaped) {
			*w++ = '\\';
			*w++ = escaped;
			cut = false;
		} else if (unit == 0) {
			cut = true;
		} else if (!cut) {
			*w++ = unit;
		}
	}
	*w++ = '"';
	r_out.advance(int(w - start));
}

// The text form of any value, quoted; a String is read where it is.
static void _append_text_of(const Variant &p_var, TextOut &r_out) {
	if (p_var.get_type() == Variant::STRING) {
		_append_string(p_var._get_string_unchecked(), r_out);
	} else {
		_append_string(String(p_var), r_out);
	}
}

// As itos() writes it, straight into the text.
static void _append_int(int64_t p_value, TextOut &r_out) {
	char digits[20];
	int count = 0;
	// The magnitude as unsigned, so the most negative value needs no care.
	uint64_t n = p_value < 0 ? 0 - uint64_t(p_value) : uint64_t(p_value);
	do {
		digits[count++] = char('0' + n % 10);
		n /= 10;
	} while (n);
	CharType *w = r_out.reserve(count + 1);
	int at = 0;
	if (p_value < 0) {
		w[at++] = '-';
	}
	while (count) {
		w[at++] = digits[--count];
	}
	r_out.advance(at);
}

static void _append_real(double p_value, TextOut &r_out) {
	char text[32];
	if (num_fixed6_quick(p_value, text)) {
		r_out.append(text);
	} else {
		r_out.append(rtos(p_value));
	}
}

// False, after a report, for a container already being printed.
static bool _enter(const Variant &p_var, PrintContext &p_ctx) {
	if (p_ctx.open.contains(p_var)) {
		ERR_PRINT("A value that contains itself can't be printed as JSON; null is printed in its place.");
		return false;
	}
	p_ctx.open.push(&p_var);
	return true;
}

static void _print_array(const Array &p_array, int p_depth, PrintContext &p_ctx) {
	p_ctx.out.append('[');
	p_ctx.end_line();
	int size = p_array.size();
	for (int i = 0; i < size; i++) {
		if (i > 0) {
			p_ctx.out.append(',');
			p_ctx.end_line();
		}
		_append_indent(p_depth + 1, p_ctx);
		_print_var(p_array[i], p_depth + 1, p_ctx);
	}
	p_ctx.end_line();
	_append_indent(p_depth, p_ctx);
	p_ctx.out.append(']');
}

static void _print_member(const Variant &p_key, const Variant &p_value, bool p_first, int p_depth, PrintContext &p_ctx) {
	if (!p_first) {
		p_ctx.out.append(',');
		p_ctx.end_line();
	}
	_append_indent(p_depth + 1, p_ctx);
	_append_text_of(p_key, p_ctx.out);
	p_ctx.out.append(p_ctx.colon, p_ctx.colon_length);
	_print_var(p_value, p_depth + 1, p_ctx);
}

// Members in insertion order, or sorted by Variant's < operator.
static void _print_dictionary(const Dictionary &p_dict, int p_depth, PrintContext &p_ctx) {
	p_ctx.out.append('{');
	p_ctx.end_line();
	if (p_ctx.sort_keys) {
		Vector<Variant> keys;
		keys.resize(p_dict.size());
		Variant *w = keys.ptrw();
		for (const Variant *key = p_dict.next(); key; key = p_dict.next(key)) {
			*w++ = *key;
		}
		SortArray<Variant, VariantLess> sorter;
		sorter.sort(keys.ptrw(), keys.size());
		for (int i = 0; i < keys.size(); i++) {
			_print_member(keys[i], *p_dict.getptr(keys[i]), i == 0, p_depth, p_ctx);
		}
	} else {
		bool first = true;
		const Variant *value = nullptr;
		for (const Variant *key = p_dict.next(nullptr, value); key; key = p_dict.next(key, value)) {
			_print_member(*key, *value, first, p_depth, p_ctx);
			first = false;
		}
	}
	p_ctx.end_line();
	_append_indent(p_depth, p_ctx);
	p_ctx.out.append('}');
}

static void _print_container(const Variant &p_var, int p_depth, PrintContext &p_ctx) {
	if (!_enter(p_var, p_ctx)) {
		p_ctx.out.append("null", 4);
		return;
	}
	if (p_var.get_type() == Variant::ARRAY) {
		_print_array(p_var._get_array_unchecked(), p_depth, p_ctx);
	} else {
		_print_dictionary(p_var._get_dictionary_unchecked(), p_depth, p_ctx);
	}
	p_ctx.open.pop();
}

static void _print_var(const Variant &p_var, int p_depth, PrintContext &p_ctx) {
	switch (p_var.get_type()) {
		case Variant::NIL:
			p_ctx.out.append("null", 4);
			return;
		case Variant::BOOL:
			if (p_var._get_bool_unchecked()) {
				p_ctx.out.append("true", 4);
			} else {
				p_ctx.out.append("false", 5);
			}
			return;
		case Variant::INT:
			_append_int(p_var._get_int_unchecked(), p_ctx.out);
			return;
		case Variant::REAL:
			_append_real(p_var._get_real_unchecked(), p_ctx.out);
			return;
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
			_print_array(Array(p_var), p_depth, p_ctx);
			return;
		case Variant::ARRAY:
		case Variant::DICTIONARY:
			_print_container(p_var, p_depth, p_ctx);
			return;
		default:
			_append_text_of(p_var, p_ctx.out);
			return;
	}
}

String JSON::print(const Variant &p_var, const String &p_indent, bool p_sort_keys) {
	PrintContext ctx;
	ctx.indent = p_indent;
	ctx.sort_keys = p_sort_keys;
	if (p_indent != String()) {
		ctx.colon = ": ";
		ctx.colon_length = 2;
		ctx.new_lines = true;
	}
	_print_var(p_var, 0, ctx);
	return ctx.out.finish();
}
