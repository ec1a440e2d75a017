#include "core/io/json.h"

#include "core/char_utils.h"
#include "core/number_format.h"
#include "core/sort.h"

#include <cstring>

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

// Short texts repeat in data (keys above all): equal ones share one
// copy-on-write body instead of one allocation each. Direct-mapped by hash.
class TextCache {
	enum {
		SLOTS = 512,
		MAX_LENGTH = 32,
	};
	// The hash and length are kept beside the text, so a slot holding
	// another text is passed over without reading its body.
	struct Slot {
		uint32_t hash = 0;
		int length = -1;
		String text;
	};
	Slot *slots = nullptr;

public:
	// Below this many code units of input a cache costs more than it saves.
	enum {
		MIN_INPUT = 4096
	};

	void enable() { slots = memnew_arr(Slot, SLOTS); }

	String make(const CharType *p_text, int p_len) {
		if (!slots || p_len == 0 || p_len > MAX_LENGTH) {
			return String(p_text, p_len);
		}
		uint32_t hash = String::hash(p_text, p_len);
		Slot &slot = slots[hash & (SLOTS - 1)];
		if (slot.hash != hash || slot.length != p_len || memcmp(slot.text.ptr(), p_text, p_len * sizeof(CharType)) != 0) {
			slot.text = String(p_text, p_len);
			// Out of memory the text is empty: leave the slot unclaimed.
			slot.hash = slot.text.empty() ? 0 : hash;
			slot.length = slot.text.empty() ? 0 : p_len;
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

struct Parser {
	const CharType *str;
	int len;
	int index = 0;
	int line = 0;
	String &err;
	TextCache cache;
	Scratch scratch;

	Parser(const String &p_text, String &r_err) :
			str(p_text.c_str()), len(p_text.length()), err(r_err) {
		if (len >= TextCache::MIN_INPUT) {
			cache.enable();
		}
	}

	Error read_string(String &r_text);
	String escaped_text();
	Error read_number(double &r_number);
	Error get_token(Token &r_token);
	Error parse_value(Variant &r_value, Token &p_token, int p_depth);
	Error parse_array(Array &r_array, int p_depth);
	Error parse_object(Dictionary &r_object, int p_depth);
};

// index on the opening quote. Runs without escapes are copied at once.
Error Parser::read_string(String &r_text) {
	index++;
	scratch.length = 0;
	bool escaped = false;
	int run_start = index;
	while (true) {
		CharType c = str[index];
		if (c != 0 && c != '"' && c != '\\') {
			if (c == '\n') {
				line++;
			}
			index++;
			continue;
		}
		if (c == 0) {
			return _fail(err, "Unterminated String");
		}
		if (c == '"' && !escaped) {
			r_text = cache.make(str + run_start, index - run_start);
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
		return length ? cache.make(units, length) : String();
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
			Dictionary d;
			Error e = parse_object(d, p_depth + 1);
			if (e == OK) {
				r_value = d;
			}
			return e;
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

// Each element is parsed in its place; a failed array is thrown away whole.
Error Parser::parse_array(Array &r_array, int p_depth) {
	Token token;
	bool need_comma = false;
	while (index < len) {
		Error e = get_token(token);
		if (e) {
			return e;
		}
		if (token.type == TK_ARRAY_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TK_COMMA) {
				return _fail(err, "Expected ','");
			}
			need_comma = false;
			continue;
		}
		int at = r_array.size();
		if (r_array.resize(at + 1) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		e = parse_value(r_array[at], token, p_depth);
		if (e) {
			return e;
		}
		need_comma = true;
	}
	return ERR_PARSE_ERROR;
}

Error Parser::parse_object(Dictionary &r_object, int p_depth) {
	Token token;
	bool need_comma = false;
	while (index < len) {
		Error e = get_token(token);
		if (e) {
			return e;
		}
		if (token.type == TK_OBJECT_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TK_COMMA) {
				return _fail(err, "Expected '}' or ','");
			}
			need_comma = false;
			continue;
		}
		if (token.type != TK_STRING) {
			return _fail(err, "Expected key");
		}
		String key = static_cast<String &&>(token.text);
		e = get_token(token);
		if (e) {
			return e;
		}
		if (token.type != TK_COLON) {
			return _fail(err, "Expected ':'");
		}
		if (index >= len) {
			return ERR_PARSE_ERROR;
		}
		e = get_token(token);
		if (e) {
			return e;
		}
		// Parsed in its place: a repeated key keeps its place and takes the
		// later value; a failed object is thrown away whole.
		const int before = r_object.size();
		Variant &slot = r_object[key];
		// Out of memory [] hands out a scratch value instead of an entry.
		if (r_object.size() == before && !r_object.has(key)) {
			return ERR_OUT_OF_MEMORY;
		}
		e = parse_value(slot, token, p_depth);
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
	void append(const char *p_str) {
		int len = int(strlen(p_str));
		CharType *w = reserve(len);
		for (int i = 0; i < len; i++) {
			w[i] = (signed char)p_str[i];
		}
		length += len;
	}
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

struct PrintContext {
	String indent;
	bool sort_keys = false;
	const char *colon = ":";
	const char *end_line = "";
	// The arrays and dictionaries being printed around the current value.
	Vector<Variant> open;
	TextOut out;
};

struct VariantLess {
	bool operator()(const Variant &p_a, const Variant &p_b) const { return p_a < p_b; }
};

} // namespace

static void _print_var(const Variant &p_var, int p_depth, PrintContext &p_ctx);

static void _append_indent(int p_count, PrintContext &p_ctx) {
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

static bool _same_container(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	if (p_a.get_type() == Variant::ARRAY) {
		return Array(p_a) == Array(p_b);
	}
	return Dictionary(p_a) == Dictionary(p_b);
}

// False, after a report, for a container already being printed.
static bool _enter(const Variant &p_var, PrintContext &p_ctx) {
	for (int i = 0; i < p_ctx.open.size(); i++) {
		if (_same_container(p_ctx.open[i], p_var)) {
			ERR_PRINT("A value that contains itself can't be printed as JSON; null is printed in its place.");
			return false;
		}
	}
	p_ctx.open.push_back(p_var);
	return true;
}

static void _print_array(const Array &p_array, int p_depth, PrintContext &p_ctx) {
	p_ctx.out.append('[');
	p_ctx.out.append(p_ctx.end_line);
	for (int i = 0; i < p_array.size(); i++) {
		if (i > 0) {
			p_ctx.out.append(',');
			p_ctx.out.append(p_ctx.end_line);
		}
		_append_indent(p_depth + 1, p_ctx);
		_print_var(p_array[i], p_depth + 1, p_ctx);
	}
	p_ctx.out.append(p_ctx.end_line);
	_append_indent(p_depth, p_ctx);
	p_ctx.out.append(']');
}

static void _print_member(const Variant &p_key, const Variant &p_value, bool p_first, int p_depth, PrintContext &p_ctx) {
	if (!p_first) {
		p_ctx.out.append(',');
		p_ctx.out.append(p_ctx.end_line);
	}
	_append_indent(p_depth + 1, p_ctx);
	_append_string(String(p_key), p_ctx.out);
	p_ctx.out.append(p_ctx.colon);
	_print_var(p_value, p_depth + 1, p_ctx);
}

// Members in insertion order, or sorted by Variant's < operator.
static void _print_dictionary(const Dictionary &p_dict, int p_depth, PrintContext &p_ctx) {
	p_ctx.out.append('{');
	p_ctx.out.append(p_ctx.end_line);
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
		for (const Variant *key = p_dict.next(); key; key = p_dict.next(key)) {
			_print_member(*key, *p_dict.getptr(*key), first, p_depth, p_ctx);
			first = false;
		}
	}
	p_ctx.out.append(p_ctx.end_line);
	_append_indent(p_depth, p_ctx);
	p_ctx.out.append('}');
}

static void _print_container(const Variant &p_var, int p_depth, PrintContext &p_ctx) {
	if (!_enter(p_var, p_ctx)) {
		p_ctx.out.append("null");
		return;
	}
	if (p_var.get_type() == Variant::ARRAY) {
		_print_array(p_var, p_depth, p_ctx);
	} else {
		_print_dictionary(p_var, p_depth, p_ctx);
	}
	p_ctx.open.resize(p_ctx.open.size() - 1);
}

static void _print_var(const Variant &p_var, int p_depth, PrintContext &p_ctx) {
	switch (p_var.get_type()) {
		case Variant::NIL:
			p_ctx.out.append("null");
			return;
		case Variant::BOOL:
			p_ctx.out.append(bool(p_var) ? "true" : "false");
			return;
		case Variant::INT:
			p_ctx.out.append(itos(int64_t(p_var)));
			return;
		case Variant::REAL: {
			char text[32];
			if (num_fixed6_quick(double(p_var), text)) {
				p_ctx.out.append(text);
			} else {
				p_ctx.out.append(rtos(double(p_var)));
			}
			return;
		}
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
			_append_string(String(p_var), p_ctx.out);
			return;
	}
}

String JSON::print(const Variant &p_var, const String &p_indent, bool p_sort_keys) {
	PrintContext ctx;
	ctx.indent = p_indent;
	ctx.sort_keys = p_sort_keys;
	if (p_indent != String()) {
		ctx.colon = ": ";
		ctx.end_line = "\n";
	}
	_print_var(p_var, 0, ctx);
	return ctx.out.finish();
}
