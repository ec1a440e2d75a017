#include "core/variant_parser.h"

#include "core/char_utils.h"
#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/string_buffer.h"

#include <math.h>

// The reader of the text value syntax: streams, the tokenizer, values,
// bracket tags and settings-style key=value lines. Long by nature: one
// section per layer.

// --- Streams ---

CharType VariantParser::StreamFile::get_char() {
	return file->get_8();
}

bool VariantParser::StreamFile::is_utf8() const {
	return true;
}

bool VariantParser::StreamFile::is_eof() const {
	return file->eof_reached();
}

CharType VariantParser::StreamString::get_char() {
	if (position >= text.length()) {
		return 0;
	}
	return text[position++];
}

bool VariantParser::StreamString::is_utf8() const {
	return false;
}

bool VariantParser::StreamString::is_eof() const {
	return position > text.length();
}

// --- Tokenizer ---

const char *VariantParser::tk_name[TK_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"'('",
	"')'",
	"identifier",
	"string",
	"number",
	"color",
	"':'",
	"','",
	"'.'",
	"'='",
	"EOF",
	"ERROR",
};

static bool _is_identifier_char(CharType p_c) {
	return is_ascii_letter(p_c) || is_digit(p_c) || p_c == '_';
}

static Error _token_error(VariantParser::Token &r_token, String &r_err_str, const char *p_message) {
	r_err_str = p_message;
	r_token.type = VariantParser::TK_ERROR;
	return ERR_PARSE_ERROR;
}

// The UTF-8 bytes of a code point, one per element: strings from a UTF-8
// stream are collected as bytes and decoded at the closing quote.
static void _append_utf8(StringBuffer &r_bytes, uint32_t p_code) {
	if (p_code < 0x80) {
		r_bytes += CharType(p_code);
	} else if (p_code < 0x800) {
		r_bytes += CharType(0xC0 | (p_code >> 6));
		r_bytes += CharType(0x80 | (p_code & 0x3F));
	} else {
		r_bytes += CharType(0xE0 | (p_code >> 12));
		r_bytes += CharType(0x80 | ((p_code >> 6) & 0x3F));
		r_bytes += CharType(0x80 | (p_code & 0x3F));
	}
}

// The four digits of a \u escape; 0 when the input ends among them.
static Error _read_unicode_escape(VariantParser::Stream *p_stream, VariantParser::Token &r_token, String &r_err_str, uint32_t &r_code) {
	r_code = 0;
	for (int i = 0; i < 4; i++) {
		CharType c = p_stream->get_char();
		if (c == 0) {
			return _token_error(r_token, r_err_str, "Unterminated String");
		}
		if (!is_hex_digit(c)) {
			return _token_error(r_token, r_err_str, "Malformed hex constant in string");
		}
		r_code = (r_code << 4) | hex_digit_value(c);
	}
	return OK;
}

// False when memory ran out. Bytes that are no UTF-8 give an empty text.
static bool _decode_collected(VariantParser::Stream *p_stream, StringBuffer &p_collected, String &r_text) {
	if (p_collected.failed()) {
		return false;
	}
	String text = p_collected.as_string();
	if (text.empty() && p_collected.length() > 0) {
		return false;
	}
	if (!p_stream->is_utf8()) {
		r_text = text;
		return true;
	}
	int len = text.length();
	CharString bytes;
	if (bytes.resize(len + 1) != OK) {
		return false;
	}
	char *dst = bytes.ptrw();
	const CharType *src = text.c_str();
	for (int i = 0; i < len; i++) {
		dst[i] = char(src[i]);
	}
	dst[len] = 0;
	String decoded;
	if (decoded.parse_utf8_checked(bytes.get_data(), len) != OK) {
		return false;
	}
	r_text = decoded;
	return true;
}

// After the opening quote.
static Error _read_string(VariantParser::Stream *p_stream, VariantParser::Token &r_token, int &r_line, String &r_err_str) {
	StringBuffer collected;
	while (true) {
		CharType ch = p_stream->get_char();
		if (ch == 0) {
			return _token_error(r_token, r_err_str, "Unterminated String");
		}
		if (ch == '"') {
			break;
		}
		if (ch == '\n') {
			r_line++;
		}
		if (ch != '\\') {
			collected += ch;
			continue;
		}
		CharType next = p_stream->get_char();
		switch (next) {
			case 0:
				return _token_error(r_token, r_err_str, "Unterminated String");
			case 'b':
				collected += CharType(8);
				break;
			case 'f':
				collected += CharType(12);
				break;
			case 'n':
				collected += CharType(10);
				break;
			case 'r':
				collected += CharType(13);
				break;
			case 't':
				collected += CharType(9);
				break;
			case 'u': {
				uint32_t code;
				Error err = _read_unicode_escape(p_stream, r_token, r_err_str, code);
				if (err) {
					return err;
				}
				if (p_stream->is_utf8()) {
					_append_utf8(collected, code);
				} else {
					collected += CharType(code);
				}
			} break;
			default:
				if (next == '\n') {
					r_line++;
				}
				collected += next;
				break;
		}
	}
	String text;
	if (!_decode_collected(p_stream, collected, text)) {
		return _token_error(r_token, r_err_str, "Out of memory");
	}
	r_token.type = VariantParser::TK_STRING;
	r_token.value = text;
	return OK;
}

// After the "#". The end of the input inside the literal drops it.
static Error _read_color(VariantParser::Stream *p_stream, VariantParser::Token &r_token, String &r_err_str) {
	String text = "#";
	int digits = 0;
	while (true) {
		CharType ch = p_stream->get_char();
		if (p_stream->is_eof()) {
			r_token.type = VariantParser::TK_EOF;
			return OK;
		}
		if (!is_hex_digit(ch)) {
			p_stream->pending_char = ch;
			break;
		}
		text += ch;
		digits++;
	}
	Color color;
	Error err = text.length() == digits + 1 ? Color::parse_html(text, color) : ERR_OUT_OF_MEMORY;
	if (err == ERR_OUT_OF_MEMORY) {
		return _token_error(r_token, r_err_str, "Out of memory");
	}
	r_token.type = VariantParser::TK_COLOR;
	// A bad code reports as it always has.
	r_token.value = err == OK ? color : Color::html(text);
	return OK;
}

// After a leading "-" followed by "i" or "n": the writer writes a negative
// infinity as -inf (and -inf.0 for a float); a NaN may come as -nan. An
// optional decimal part is read and ignored.
static Error _read_negative_special(VariantParser::Stream *p_stream, CharType p_first, VariantParser::Token &r_token, String &r_err_str) {
	String word = String::chr(p_first);
	CharType ch = p_stream->get_char();
	while (_is_identifier_char(ch)) {
		word += ch;
		ch = p_stream->get_char();
	}
	if (word != "inf" && word != "nan") {
		return _token_error(r_token, r_err_str, "Unexpected character.");
	}
	if (ch == '.') {
		ch = p_stream->get_char();
		while (is_digit(ch)) {
			ch = p_stream->get_char();
		}
	}
	p_stream->pending_char = ch;
	r_token.type = VariantParser::TK_NUMBER;
	r_token.value = word == "inf" ? -INFINITY : -NAN;
	return OK;
}

// p_first is the first character, a digit or "-". Only a lower-case "e"
// marks an exponent; a float needs a "." or an "e".
static Error _read_number(VariantParser::Stream *p_stream, CharType p_first, VariantParser::Token &r_token, String &r_err_str) {
	enum Reading {
		READING_INT,
		READING_DEC,
		READING_EXP,
		READING_DONE
	};
	StringBuffer text;
	CharType c = p_first;
	if (c == '-') {
		text += '-';
		c = p_stream->get_char();
		if (c == 'i' || c == 'n') {
			return _read_negative_special(p_stream, c, r_token, r_err_str);
		}
	}
	Reading reading = READING_INT;
	bool is_float = false;
	bool exp_sign = false;
	bool exp_digits = false;
	while (reading != READING_DONE) {
		if (is_digit(c)) {
			exp_digits = exp_digits || reading == READING_EXP;
		} else if (c == '.' && reading == READING_INT) {
			reading = READING_DEC;
			is_float = true;
		} else if (c == 'e' && reading != READING_EXP) {
			reading = READING_EXP;
			is_float = true;
		} else if ((c == '+' || c == '-') && reading == READING_EXP && !exp_sign && !exp_digits) {
			exp_sign = true;
		} else {
			reading = READING_DONE;
			break;
		}
		text += c;
		c = p_stream->get_char();
	}
	p_stream->pending_char = c;
	if (text.failed()) {
		return _token_error(r_token, r_err_str, "Out of memory");
	}
	r_token.type = VariantParser::TK_NUMBER;
	if (is_float) {
		r_token.value = text.as_double();
	} else {
		r_token.value = text.as_int();
	}
	return OK;
}

static Error _read_identifier(VariantParser::Stream *p_stream, CharType p_first, VariantParser::Token &r_token, String &r_err_str) {
	StringBuffer text;
	CharType c = p_first;
	while (_is_identifier_char(c)) {
		text += c;
		c = p_stream->get_char();
	}
	p_stream->pending_char = c;
	String name = text.as_string();
	if (text.failed() || name.empty()) {
		return _token_error(r_token, r_err_str, "Out of memory");
	}
	r_token.type = VariantParser::TK_IDENTIFIER;
	r_token.value = name;
	return OK;
}

// The single-character tokens; TK_MAX for any other character.
static VariantParser::TokenType _punctuation(CharType p_c) {
	switch (p_c) {
		case '{':
			return VariantParser::TK_BRACE_OPEN;
		case '}':
			return VariantParser::TK_BRACE_CLOSE;
		case '[':
			return VariantParser::TK_BRACKET_OPEN;
		case ']':
			return VariantParser::TK_BRACKET_CLOSE;
		case '(':
			return VariantParser::TK_PAREN_OPEN;
		case ')':
			return VariantParser::TK_PAREN_CLOSE;
		case ':':
			return VariantParser::TK_COLON;
		case ',':
			return VariantParser::TK_COMMA;
		case '.':
			return VariantParser::TK_PERIOD;
		case '=':
			return VariantParser::TK_EQUAL;
		default:
			return VariantParser::TK_MAX;
	}
}

// Skips a ";" comment up to its newline; false when the input ends first
// (a string stream ends with the character 0, never with eof).
static bool _skip_comment(VariantParser::Stream *p_stream, int &r_line) {
	while (true) {
		CharType ch = p_stream->get_char();
		if (p_stream->is_eof() || ch == 0) {
			return false;
		}
		if (ch == '\n') {
			r_line++;
			return true;
		}
	}
}

Error VariantParser::get_token(Stream *p_stream, Token &r_token, int &r_line, String &r_err_str) {
	while (true) {
		CharType cchar;
		if (p_stream->pending_char) {
			cchar = p_stream->pending_char;
			p_stream->pending_char = 0;
		} else {
			cchar = p_stream->get_char();
			if (p_stream->is_eof()) {
				r_token.type = TK_EOF;
				return OK;
			}
		}
		if (cchar == 0) {
			r_token.type = TK_EOF;
			return OK;
		}
		if (cchar == '\n') {
			r_line++;
			continue;
		}
		if (cchar == ';') {
			if (!_skip_comment(p_stream, r_line)) {
				r_token.type = TK_EOF;
				return OK;
			}
			continue;
		}
		TokenType punctuation = _punctuation(cchar);
		if (punctuation != TK_MAX) {
			r_token.type = punctuation;
			return OK;
		}
		if (cchar == '"') {
			return _read_string(p_stream, r_token, r_line, r_err_str);
		}
		if (cchar == '#') {
			return _read_color(p_stream, r_token, r_err_str);
		}
		if (cchar > 0 && cchar <= 32) {
			continue;
		}
		if (is_digit(cchar) || cchar == '-') {
			return _read_number(p_stream, cchar, r_token, r_err_str);
		}
		if (is_ascii_letter(cchar) || cchar == '_') {
			return _read_identifier(p_stream, cchar, r_token, r_err_str);
		}
		return _token_error(r_token, r_err_str, "Unexpected character.");
	}
}

// --- Number lists ---

static Error _set_error(String &r_err_str, const String &p_message) {
	r_err_str = p_message;
	return ERR_PARSE_ERROR;
}

// The writer's infinities, and a NaN, inside number lists.
static bool _special_number(const VariantParser::Token &p_token, double &r_value) {
	if (p_token.type != VariantParser::TK_IDENTIFIER) {
		return false;
	}
	String word = p_token.value;
	if (word == "inf") {
		r_value = INFINITY;
		return true;
	}
	if (word == "nan") {
		r_value = NAN;
		return true;
	}
	return false;
}

// "(", numbers separated by ",", ")". The tokenizer's own codes are not
// looked at: a lexical error fails the list's next check. T is float,
// uint8_t or int, converted as Variant converts numbers.
template <class T>
static Error _parse_construct(VariantParser::Stream *p_stream, Vector<T> &r_construct, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_PAREN_OPEN) {
		return _set_error(r_err_str, "Expected '(' in constructor");
	}
	bool first = true;
	while (true) {
		if (!first) {
			VariantParser::get_token(p_stream, token, r_line, r_err_str);
			if (token.type == VariantParser::TK_PAREN_CLOSE) {
				return OK;
			}
			if (token.type != VariantParser::TK_COMMA) {
				return _set_error(r_err_str, "Expected ',' or ')' in constructor");
			}
		}
		VariantParser::get_token(p_stream, token, r_line, r_err_str);
		if (first && token.type == VariantParser::TK_PAREN_CLOSE) {
			return OK;
		}
		double special;
		if (_special_number(token, special)) {
			token.value = special;
		} else if (token.type != VariantParser::TK_NUMBER) {
			return _set_error(r_err_str, "Expected float in constructor");
		}
		if (r_construct.push_back(token.value)) {
			return ERR_OUT_OF_MEMORY;
		}
		first = false;
	}
}

// A math constructor: exactly p_count numbers.
static Error _parse_floats(VariantParser::Stream *p_stream, int p_count, Vector<float> &r_args, int &r_line, String &r_err_str) {
	Error err = _parse_construct<float>(p_stream, r_args, r_line, r_err_str);
	if (err) {
		return err;
	}
	if (r_args.size() != p_count) {
		return _set_error(r_err_str, "Expected " + itos(p_count) + " arguments for constructor");
	}
	return OK;
}

// --- Math constructors ---

typedef Variant (*MathBuilder)(const float *p_args);

struct MathForm {
	const char *word;
	int count;
	MathBuilder build;
};

static Variant _build_vector2(const float *a) {
	return Vector2(a[0], a[1]);
}

static Variant _build_rect2(const float *a) {
	return Rect2(a[0], a[1], a[2], a[3]);
}

static Variant _build_vector3(const float *a) {
	return Vector3(a[0], a[1], a[2]);
}

static Variant _build_transform2d(const float *a) {
	return Transform2D(a[0], a[1], a[2], a[3], a[4], a[5]);
}

static Variant _build_plane(const float *a) {
	return Plane(a[0], a[1], a[2], a[3]);
}

static Variant _build_quat(const float *a) {
	return Quat(a[0], a[1], a[2], a[3]);
}

static Variant _build_aabb(const float *a) {
	return AABB(Vector3(a[0], a[1], a[2]), Vector3(a[3], a[4], a[5]));
}

static Basis _basis_from(const float *a) {
	return Basis(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
}

static Variant _build_basis(const float *a) {
	return _basis_from(a);
}

static Variant _build_transform(const float *a) {
	return Transform(_basis_from(a), Vector3(a[9], a[10], a[11]));
}

static Variant _build_color(const float *a) {
	return Color(a[0], a[1], a[2], a[3]);
}

// The old names read like the current ones.
static const MathForm _math_forms[] = {
	{ "Vector2", 2, _build_vector2 },
	{ "Rect2", 4, _build_rect2 },
	{ "Vector3", 3, _build_vector3 },
	{ "Transform2D", 6, _build_transform2d },
	{ "Matrix32", 6, _build_transform2d },
	{ "Plane", 4, _build_plane },
	{ "Quat", 4, _build_quat },
	{ "AABB", 6, _build_aabb },
	{ "Rect3", 6, _build_aabb },
	{ "Basis", 9, _build_basis },
	{ "Matrix3", 9, _build_basis },
	{ "Transform", 12, _build_transform },
	{ "Color", 4, _build_color },
};

// OK with r_found false when the word names no math type.
static Error _parse_math(const String &p_word, Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str, bool &r_found) {
	for (const MathForm &form : _math_forms) {
		if (p_word != form.word) {
			continue;
		}
		r_found = true;
		Vector<float> args;
		Error err = _parse_floats(p_stream, form.count, args, r_line, r_err_str);
		if (err) {
			return err;
		}
		r_value = form.build(args.ptr());
		return OK;
	}
	r_found = false;
	return OK;
}

// --- Pooled arrays ---

static void _make_element(const float *p_src, Vector2 &r_element) {
	r_element = Vector2(p_src[0], p_src[1]);
}

static void _make_element(const float *p_src, Vector3 &r_element) {
	r_element = Vector3(p_src[0], p_src[1], p_src[2]);
}

static void _make_element(const float *p_src, Color &r_element) {
	r_element = Color(p_src[0], p_src[1], p_src[2], p_src[3]);
}

// p_stride numbers per element; numbers left over at the end are dropped.
template <class T>
static Error _to_vector_pool(const Vector<float> &p_values, int p_stride, Variant &r_value) {
	PoolVector<T> pool;
	int n = p_values.size() / p_stride;
	if (pool.resize(n) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	{
		typename PoolVector<T>::Write w = pool.write();
		const float *src = p_values.ptr();
		for (int i = 0; i < n; i++) {
			_make_element(src + i * p_stride, w[i]);
		}
	}
	r_value = pool;
	return OK;
}

static Error _parse_string_pool(VariantParser::Stream *p_stream, Variant &r_value, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_PAREN_OPEN) {
		return _set_error(r_err_str, "Expected '('");
	}
	Vector<String> strings;
	while (true) {
		VariantParser::get_token(p_stream, token, r_line, r_err_str);
		if (token.type == VariantParser::TK_PAREN_CLOSE) {
			break;
		}
		if (token.type != VariantParser::TK_STRING) {
			return _set_error(r_err_str, "Expected string");
		}
		if (strings.push_back(token.value)) {
			return ERR_OUT_OF_MEMORY;
		}
		VariantParser::get_token(p_stream, token, r_line, r_err_str);
		if (token.type == VariantParser::TK_PAREN_CLOSE) {
			break;
		}
		if (token.type != VariantParser::TK_COMMA) {
			return _set_error(r_err_str, "Expected ',' or ')'");
		}
	}
	r_value = strings; // a PoolStringArray
	return OK;
}

enum PoolKind {
	POOL_NONE,
	POOL_BYTE,
	POOL_INT,
	POOL_REAL,
	POOL_STRING,
	POOL_VECTOR2,
	POOL_VECTOR3,
	POOL_COLOR,
};

static PoolKind _pool_kind(const String &p_word) {
	static const struct {
		const char *word;
		const char *old_word;
		PoolKind kind;
	} names[] = {
		{ "PoolByteArray", "ByteArray", POOL_BYTE },
		{ "PoolIntArray", "IntArray", POOL_INT },
		{ "PoolRealArray", "FloatArray", POOL_REAL },
		{ "PoolStringArray", "StringArray", POOL_STRING },
		{ "PoolVector2Array", "Vector2Array", POOL_VECTOR2 },
		{ "PoolVector3Array", "Vector3Array", POOL_VECTOR3 },
		{ "PoolColorArray", "ColorArray", POOL_COLOR },
	};
	for (const auto &name : names) {
		if (p_word == name.word || p_word == name.old_word) {
			return name.kind;
		}
	}
	return POOL_NONE;
}

template <class T>
static Error _parse_number_pool(VariantParser::Stream *p_stream, Variant &r_value, int &r_line, String &r_err_str) {
	Vector<T> values;
	Error err = _parse_construct<T>(p_stream, values, r_line, r_err_str);
	if (err) {
		return err;
	}
	// Pooled by hand: the conversion could not report running out of memory.
	PoolVector<T> pool;
	if (pool.resize(values.size()) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	if (values.size()) {
		typename PoolVector<T>::Write w = pool.write();
		memcpy(w.ptr(), values.ptr(), values.size() * sizeof(T));
	}
	r_value = pool;
	return OK;
}

template <class T>
static Error _parse_vector_pool(VariantParser::Stream *p_stream, int p_stride, Variant &r_value, int &r_line, String &r_err_str) {
	Vector<float> values;
	Error err = _parse_construct<float>(p_stream, values, r_line, r_err_str);
	if (err) {
		return err;
	}
	return _to_vector_pool<T>(values, p_stride, r_value);
}

static Error _parse_pool(PoolKind p_kind, Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str) {
	switch (p_kind) {
		case POOL_BYTE:
			return _parse_number_pool<uint8_t>(p_stream, r_value, r_line, r_err_str);
		case POOL_INT:
			return _parse_number_pool<int>(p_stream, r_value, r_line, r_err_str);
		case POOL_REAL:
			return _parse_number_pool<float>(p_stream, r_value, r_line, r_err_str);
		case POOL_STRING:
			return _parse_string_pool(p_stream, r_value, r_line, r_err_str);
		case POOL_VECTOR2:
			return _parse_vector_pool<Vector2>(p_stream, 2, r_value, r_line, r_err_str);
		case POOL_VECTOR3:
			return _parse_vector_pool<Vector3>(p_stream, 3, r_value, r_line, r_err_str);
		case POOL_COLOR:
			return _parse_vector_pool<Color>(p_stream, 4, r_value, r_line, r_err_str);
		case POOL_NONE:
			break;
	}
	return ERR_BUG;
}

// --- Node paths, RIDs, objects and resources ---

static Error _expect(VariantParser::Stream *p_stream, VariantParser::TokenType p_type, const char *p_message, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != p_type) {
		return _set_error(r_err_str, p_message);
	}
	return OK;
}

static Error _parse_node_path(Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str) {
	if (_expect(p_stream, VariantParser::TK_PAREN_OPEN, "Expected '('", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_STRING) {
		return _set_error(r_err_str, "Expected string as argument for NodePath()");
	}
	NodePath path;
	Error err = NodePath::parse(String(token.value), path);
	if (err == ERR_OUT_OF_MEMORY) {
		return ERR_OUT_OF_MEMORY;
	}
	if (err != OK) {
		// Invalid text reports as the constructor does.
		path = NodePath(String(token.value));
	}
	r_value = path;
	return _expect(p_stream, VariantParser::TK_PAREN_CLOSE, "Expected ')'", r_line, r_err_str);
}

// The value is the number itself, not a resource id.
static Error _parse_rid(Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str) {
	if (_expect(p_stream, VariantParser::TK_PAREN_OPEN, "Expected '('", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_NUMBER) {
		return _set_error(r_err_str, "Expected number as argument");
	}
	r_value = token.value;
	return _expect(p_stream, VariantParser::TK_PAREN_CLOSE, "Expected ')'", r_line, r_err_str);
}

// The properties after "Object(<class>,": "name": value pairs up to ")".
static Error _parse_object_properties(Object *p_object, VariantParser::Stream *p_stream, int &r_line, String &r_err_str, VariantParser::ResourceParser *p_res_parser) {
	bool at_key = true;
	bool need_comma = false;
	StringName key;
	VariantParser::Token token;
	while (true) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing Object()";
			return ERR_FILE_CORRUPT;
		}
		Error err = VariantParser::get_token(p_stream, token, r_line, r_err_str);
		if (err) {
			return err;
		}
		if (!at_key) {
			Variant value;
			err = VariantParser::parse_value(token, value, p_stream, r_line, r_err_str, p_res_parser, true);
			if (err) {
				return err;
			}
			p_object->set(key, value);
			at_key = true;
			need_comma = true;
			continue;
		}
		if (token.type == VariantParser::TK_PAREN_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != VariantParser::TK_COMMA) {
				return _set_error(r_err_str, "Expected ',' or ')'");
			}
			need_comma = false;
			continue;
		}
		if (token.type != VariantParser::TK_STRING) {
			return _set_error(r_err_str, "Expected property name as string");
		}
		key = String(token.value);
		if (_expect(p_stream, VariantParser::TK_COLON, "Expected ':'", r_line, r_err_str)) {
			return ERR_PARSE_ERROR;
		}
		at_key = false;
	}
}

// A Reference is held from the start and anything else is deleted on
// failure, so a failed text never leaks the object it made.
static Error _parse_object(Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str, VariantParser::ResourceParser *p_res_parser) {
	if (_expect(p_stream, VariantParser::TK_PAREN_OPEN, "Expected '('", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_IDENTIFIER) {
		return _set_error(r_err_str, "Expected identifier with type of object");
	}
	String type = token.value;
	Object *obj = ClassDB::instance(type);
	if (!obj) {
		return _set_error(r_err_str, "Can't instance Object() of type: " + type);
	}
	Reference *reference = Object::cast_to<Reference>(obj);
	Ref<Reference> holder = Ref<Reference>(reference);
	Error err = _expect(p_stream, VariantParser::TK_COMMA, "Expected ',' after object type", r_line, r_err_str);
	if (!err) {
		err = _parse_object_properties(obj, p_stream, r_line, r_err_str, p_res_parser);
	}
	if (err) {
		if (!reference) {
			memdelete(obj);
		}
		return err;
	}
	if (reference) {
		r_value = holder;
	} else {
		r_value = obj;
	}
	return OK;
}

// Resource(...), ExtResource(...) and SubResource(...): the caller's
// callback for the form when it gave one, else a path to load.
static Error _parse_resource(const String &p_word, Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str, VariantParser::ResourceParser *p_res_parser) {
	if (_expect(p_stream, VariantParser::TK_PAREN_OPEN, "Expected '('", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::ResourceParseCallback func = nullptr;
	if (p_res_parser) {
		if (p_word == "Resource") {
			func = p_res_parser->resource_func;
		} else if (p_word == "ExtResource") {
			func = p_res_parser->extresource_func;
		} else {
			func = p_res_parser->subresource_func;
		}
	}
	if (func) {
		Ref<Resource> res;
		Error err = func(p_res_parser->callback_data, p_stream, res, r_line, r_err_str);
		if (err) {
			return err;
		}
		r_value = res;
		return OK;
	}
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_STRING) {
		return _set_error(r_err_str, "Expected string as argument for Resource().");
	}
	String path = token.value;
	RES res = ResourceLoader::load(path);
	if (res.is_null()) {
		return _set_error(r_err_str, "Can't load resource at path: '" + path + "'.");
	}
	if (_expect(p_stream, VariantParser::TK_PAREN_CLOSE, "Expected ')'", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	r_value = res;
	return OK;
}

// --- Old input events ---

// KEY, then a key name or code, then optional modifier letters.
static Error _parse_key_event(Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str) {
	if (_expect(p_stream, VariantParser::TK_COMMA, "Expected ','", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	uint32_t code;
	if (token.type == VariantParser::TK_IDENTIFIER) {
		code = find_keycode(token.value);
	} else if (token.type == VariantParser::TK_NUMBER) {
		code = token.value;
	} else {
		return _set_error(r_err_str, "Expected string or integer for keycode");
	}
	Ref<InputEventKey> key;
	key.instance();
	if (key.is_null()) {
		return _set_error(r_err_str, "Out of memory");
	}
	key->set_scancode(code);
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type == VariantParser::TK_COMMA) {
		VariantParser::get_token(p_stream, token, r_line, r_err_str);
		if (token.type != VariantParser::TK_IDENTIFIER) {
			return _set_error(r_err_str, "Expected identifier with modifier flas");
		}
		String mods = token.value;
		key->set_control(mods.findn("C") != -1);
		key->set_alt(mods.findn("A") != -1);
		key->set_shift(mods.findn("S") != -1);
		key->set_metakey(mods.findn("M") != -1);
		if (_expect(p_stream, VariantParser::TK_PAREN_CLOSE, "Expected ')'", r_line, r_err_str)) {
			return ERR_PARSE_ERROR;
		}
	} else if (token.type != VariantParser::TK_PAREN_CLOSE) {
		return _set_error(r_err_str, "Expected ')' or modifier flags.");
	}
	r_value = key;
	return OK;
}

// MBUTTON and JBUTTON: a button index.
static Error _parse_button_index(VariantParser::Stream *p_stream, int &r_index, int &r_line, String &r_err_str) {
	if (_expect(p_stream, VariantParser::TK_COMMA, "Expected ','", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_NUMBER) {
		return _set_error(r_err_str, "Expected button index");
	}
	r_index = token.value;
	return _expect(p_stream, VariantParser::TK_PAREN_CLOSE, "Expected ')'", r_line, r_err_str);
}

static Error _parse_joypad_motion(Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str) {
	if (_expect(p_stream, VariantParser::TK_COMMA, "Expected ','", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_NUMBER) {
		return _set_error(r_err_str, "Expected axis index");
	}
	int axis = token.value;
	if (_expect(p_stream, VariantParser::TK_COMMA, "Expected ',' after axis index", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_NUMBER) {
		return _set_error(r_err_str, "Expected axis sign");
	}
	float value = token.value;
	if (_expect(p_stream, VariantParser::TK_PAREN_CLOSE, "Expected ')' for jaxis", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	Ref<InputEventJoypadMotion> motion;
	motion.instance();
	if (motion.is_null()) {
		return _set_error(r_err_str, "Out of memory");
	}
	motion->set_axis(axis);
	motion->set_axis_value(value);
	r_value = motion;
	return OK;
}

// The input event form of the old settings syntax.
static Error _parse_input_event(Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str) {
	if (_expect(p_stream, VariantParser::TK_PAREN_OPEN, "Expected '('", r_line, r_err_str)) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_IDENTIFIER) {
		return _set_error(r_err_str, "Expected identifier");
	}
	String kind = token.value;
	if (kind == "NONE") {
		if (_expect(p_stream, VariantParser::TK_PAREN_CLOSE, "Expected ')'", r_line, r_err_str)) {
			return ERR_PARSE_ERROR;
		}
		r_value = RefPtr();
		return OK;
	}
	if (kind == "KEY") {
		return _parse_key_event(r_value, p_stream, r_line, r_err_str);
	}
	if (kind == "MBUTTON" || kind == "JBUTTON") {
		int index = 0;
		if (_parse_button_index(p_stream, index, r_line, r_err_str)) {
			return ERR_PARSE_ERROR;
		}
		if (kind == "MBUTTON") {
			Ref<InputEventMouseButton> mb;
			mb.instance();
			if (mb.is_null()) {
				return _set_error(r_err_str, "Out of memory");
			}
			mb->set_button_index(index);
			r_value = mb;
		} else {
			Ref<InputEventJoypadButton> jb;
			jb.instance();
			if (jb.is_null()) {
				return _set_error(r_err_str, "Out of memory");
			}
			jb->set_button_index(index);
			r_value = jb;
		}
		return OK;
	}
	if (kind == "JAXIS") {
		return _parse_joypad_motion(r_value, p_stream, r_line, r_err_str);
	}
	return _set_error(r_err_str, "Invalid input event type.");
}

// --- Values ---

static bool _is_object_form(const String &p_word) {
	return p_word == "Object" || p_word == "Resource" || p_word == "ExtResource" || p_word == "SubResource";
}

// "inf" and "nan" as values, with the ".0" the writer adds to a float.
static bool _parse_special_float(const String &p_word, Variant &r_value, VariantParser::Stream *p_stream) {
	if (p_word != "inf" && p_word != "nan") {
		return false;
	}
	if (p_stream->pending_char == '.') {
		CharType ch = p_stream->get_char();
		while (is_digit(ch)) {
			ch = p_stream->get_char();
		}
		p_stream->pending_char = ch;
	}
	r_value = p_word == "inf" ? INFINITY : NAN;
	return true;
}

static Error _parse_word(const String &p_word, Variant &r_value, VariantParser::Stream *p_stream, int &r_line, String &r_err_str, VariantParser::ResourceParser *p_res_parser, bool p_allow_objects) {
	if (p_word == "true" || p_word == "false") {
		r_value = p_word == "true";
		return OK;
	}
	if (p_word == "null" || p_word == "nil") {
		r_value = Variant();
		return OK;
	}
	if (_parse_special_float(p_word, r_value, p_stream)) {
		return OK;
	}
	bool found = false;
	Error err = _parse_math(p_word, r_value, p_stream, r_line, r_err_str, found);
	if (found) {
		return err;
	}
	PoolKind pool = _pool_kind(p_word);
	if (pool != POOL_NONE) {
		return _parse_pool(pool, r_value, p_stream, r_line, r_err_str);
	}
	if (p_word == "NodePath") {
		return _parse_node_path(r_value, p_stream, r_line, r_err_str);
	}
	if (p_word == "RID") {
		return _parse_rid(r_value, p_stream, r_line, r_err_str);
	}
	if (_is_object_form(p_word) && !p_allow_objects) {
		return _set_error(r_err_str, p_word + "() is not allowed here: objects are disabled.");
	}
	if (p_word == "Object") {
		return _parse_object(r_value, p_stream, r_line, r_err_str, p_res_parser);
	}
	if (p_word == "InputEvent") {
		return _parse_input_event(r_value, p_stream, r_line, r_err_str);
	}
	if (_is_object_form(p_word)) {
		return _parse_resource(p_word, r_value, p_stream, r_line, r_err_str, p_res_parser);
	}
	return _set_error(r_err_str, "Unexpected identifier: '" + p_word + "'.");
}

Error VariantParser::parse_value(Token &p_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser, bool p_allow_objects) {
	switch (p_token.type) {
		case TK_STRING:
		case TK_NUMBER:
		case TK_COLOR:
			r_value = p_token.value;
			return OK;
		case TK_BRACE_OPEN: {
			Dictionary d;
			Error err = _parse_dictionary(d, p_stream, r_line, r_err_str, p_res_parser, p_allow_objects);
			if (err) {
				return err;
			}
			r_value = d;
			return OK;
		}
		case TK_BRACKET_OPEN: {
			Array a;
			Error err = _parse_array(a, p_stream, r_line, r_err_str, p_res_parser, p_allow_objects);
			if (err) {
				return err;
			}
			r_value = a;
			return OK;
		}
		case TK_IDENTIFIER:
			return _parse_word(p_token.value, r_value, p_stream, r_line, r_err_str, p_res_parser, p_allow_objects);
		default:
			return _set_error(r_err_str, String("Expected value, got ") + tk_name[p_token.type] + ".");
	}
}

Error VariantParser::parse(Stream *p_stream, Variant &r_value, String &r_err_str, int &r_line, ResourceParser *p_res_parser, bool p_allow_objects) {
	Token token;
	Error err = get_token(p_stream, token, r_line, r_err_str);
	if (err) {
		return err;
	}
	if (token.type == TK_EOF) {
		return ERR_FILE_EOF;
	}
	return parse_value(token, r_value, p_stream, r_line, r_err_str, p_res_parser, p_allow_objects);
}

// --- Arrays and dictionaries ---

Error VariantParser::_parse_array(Array &r_array, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser, bool p_allow_objects) {
	Token token;
	bool need_comma = false;
	while (true) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing array";
			return ERR_FILE_CORRUPT;
		}
		Error err = get_token(p_stream, token, r_line, r_err_str);
		if (err) {
			return err;
		}
		if (token.type == TK_BRACKET_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TK_COMMA) {
				return _set_error(r_err_str, "Expected ','");
			}
			need_comma = false;
			continue;
		}
		Variant v;
		err = parse_value(token, v, p_stream, r_line, r_err_str, p_res_parser, p_allow_objects);
		if (err) {
			return err;
		}
		// push_back cannot report: out of memory the size stays.
		const int before = r_array.size();
		r_array.push_back(v);
		if (r_array.size() == before) {
			return ERR_OUT_OF_MEMORY;
		}
		need_comma = true;
	}
}

Error VariantParser::_parse_dictionary(Dictionary &r_object, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser, bool p_allow_objects) {
	bool at_key = true;
	bool need_comma = false;
	Variant key;
	Token token;
	while (true) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing dictionary";
			return ERR_FILE_CORRUPT;
		}
		Error err = get_token(p_stream, token, r_line, r_err_str);
		if (err) {
			return err;
		}
		if (!at_key) {
			Variant v;
			err = parse_value(token, v, p_stream, r_line, r_err_str, p_res_parser, p_allow_objects);
			if (err) {
				return err;
			}
			Variant *slot = r_object.getptr_or_insert(key);
			if (!slot) {
				return ERR_OUT_OF_MEMORY;
			}
			*slot = v;
			need_comma = true;
			at_key = true;
			continue;
		}
		if (token.type == TK_BRACE_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TK_COMMA) {
				return _set_error(r_err_str, "Expected '}' or ','");
			}
			need_comma = false;
			continue;
		}
		err = parse_value(token, key, p_stream, r_line, r_err_str, p_res_parser, p_allow_objects);
		if (err) {
			return err;
		}
		err = get_token(p_stream, token, r_line, r_err_str);
		if (err) {
			return err;
		}
		if (token.type != TK_COLON) {
			return _set_error(r_err_str, "Expected ':'");
		}
		at_key = false;
	}
}

// --- Tags ---

// The raw text up to "]", outer white space removed.
static Error _parse_simple_tag(VariantParser::Stream *p_stream, int &r_line, String &r_err_str, VariantParser::Tag &r_tag) {
	r_tag.name = "";
	StringBuffer text;
	while (true) {
		CharType c = p_stream->get_char();
		if (p_stream->is_eof() || c == 0) {
			return _set_error(r_err_str, "Unexpected EOF while parsing simple tag");
		}
		if (c == ']') {
			break;
		}
		if (c == '\n') {
			r_line++;
		}
		text += c;
	}
	if (text.failed()) {
		r_err_str = "Out of memory";
		return ERR_OUT_OF_MEMORY;
	}
	r_tag.name = text.as_string().strip_edges();
	return OK;
}

// One step of a full tag after its name: a "." or ":" name part while no
// field was read, or a field. The tokenizer's codes are ignored here: a
// lexical error fails the checks instead.
static Error _parse_tag_field(VariantParser::Token &p_token, VariantParser::Stream *p_stream, int &r_line, String &r_err_str, VariantParser::Tag &r_tag, VariantParser::ResourceParser *p_res_parser, bool &r_parsing_name) {
	if (r_parsing_name && (p_token.type == VariantParser::TK_PERIOD || p_token.type == VariantParser::TK_COLON)) {
		r_tag.name += p_token.type == VariantParser::TK_PERIOD ? "." : ":";
		VariantParser::get_token(p_stream, p_token, r_line, r_err_str);
		if (p_token.type != VariantParser::TK_IDENTIFIER) {
			return _set_error(r_err_str, "Expected Identifier");
		}
		r_tag.name += String(p_token.value);
		return OK;
	}
	r_parsing_name = false;
	if (p_token.type != VariantParser::TK_IDENTIFIER) {
		return _set_error(r_err_str, "Expected Identifier");
	}
	String id = p_token.value;
	VariantParser::get_token(p_stream, p_token, r_line, r_err_str);
	if (p_token.type != VariantParser::TK_EQUAL) {
		// No text of its own: the caller sees only the code.
		return ERR_PARSE_ERROR;
	}
	VariantParser::get_token(p_stream, p_token, r_line, r_err_str);
	Variant value;
	Error err = VariantParser::parse_value(p_token, value, p_stream, r_line, r_err_str, p_res_parser);
	if (err) {
		return err;
	}
	const int before = r_tag.fields.size();
	Variant &slot = r_tag.fields[id];
	if (r_tag.fields.size() == before && !r_tag.fields.has(id)) {
		return ERR_OUT_OF_MEMORY;
	}
	slot = value;
	return OK;
}

Error VariantParser::_parse_tag(Token &p_token, Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag) {
	r_tag.fields.clear();
	if (p_token.type != TK_BRACKET_OPEN) {
		return _set_error(r_err_str, "Expected '['");
	}
	if (p_simple_tag) {
		return _parse_simple_tag(p_stream, r_line, r_err_str, r_tag);
	}
	get_token(p_stream, p_token, r_line, r_err_str);
	if (p_token.type != TK_IDENTIFIER) {
		return _set_error(r_err_str, "Expected identifier (tag name)");
	}
	r_tag.name = p_token.value;
	bool parsing_name = true;
	while (true) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing tag: " + r_tag.name;
			return ERR_FILE_CORRUPT;
		}
		get_token(p_stream, p_token, r_line, r_err_str);
		if (p_token.type == TK_BRACKET_CLOSE) {
			return OK;
		}
		Error err = _parse_tag_field(p_token, p_stream, r_line, r_err_str, r_tag, p_res_parser, parsing_name);
		if (err) {
			return err;
		}
	}
}

Error VariantParser::parse_tag(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag) {
	Token token;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.type == TK_EOF) {
		return ERR_FILE_EOF;
	}
	if (token.type != TK_BRACKET_OPEN) {
		return _set_error(r_err_str, "Expected '['");
	}
	return _parse_tag(token, p_stream, r_line, r_err_str, r_tag, p_res_parser, p_simple_tag);
}

// --- Settings-style text ---

Error VariantParser::parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser, bool p_simple_tag) {
	r_assign = "";
	String what;
	while (true) {
		CharType c;
		if (p_stream->pending_char) {
			c = p_stream->pending_char;
			p_stream->pending_char = 0;
		} else {
			c = p_stream->get_char();
		}
		if (p_stream->is_eof() || c == 0) {
			return ERR_FILE_EOF;
		}
		if (c == ';') {
			if (!_skip_comment(p_stream, r_line)) {
				return ERR_FILE_EOF;
			}
			continue;
		}
		if (c == '[' && what.length() == 0) {
			p_stream->pending_char = c;
			return parse_tag(p_stream, r_line, r_err_str, r_tag, p_res_parser, p_simple_tag);
		}
		if (c > 0 && c <= 32) {
			if (c == '\n') {
				r_line++;
			}
			continue;
		}
		if (c == '"') {
			p_stream->pending_char = c;
			Token tk;
			Error err = get_token(p_stream, tk, r_line, r_err_str);
			if (err) {
				return err;
			}
			what = tk.value;
			continue;
		}
		if (c == '=') {
			r_assign = what;
			Token token;
			get_token(p_stream, token, r_line, r_err_str);
			return parse_value(token, r_value, p_stream, r_line, r_err_str, p_res_parser);
		}
		what += c;
	}
}

Error VariantParser::_parse_enginecfg(Stream *p_stream, Vector<String> &r_strings, int &r_line, String &r_err_str) {
	Token token;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.type != TK_PAREN_OPEN) {
		return _set_error(r_err_str, "Expected '(' in old-style project.zelvo construct");
	}
	String accum;
	while (true) {
		CharType c = p_stream->get_char();
		if (p_stream->is_eof() || c == 0) {
			return _set_error(r_err_str, "Unexpected EOF while parsing old-style project.zelvo construct");
		}
		if (c == ',' || c == ')') {
			r_strings.push_back(accum.strip_edges());
			accum = String();
			if (c == ')') {
				return OK;
			}
			continue;
		}
		if (c == '\n') {
			r_line++;
		}
		accum += c;
	}
}
