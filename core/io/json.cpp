#include "core/io/json.h"

#include "core/char_utils.h"
#include "core/sort.h"
#include "core/string_buffer.h"

const char *JSON::tk_name[TK_MAX] = {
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

// r_index on the opening quote. Runs without escapes are copied at once.
static Error _read_string(const CharType *p_str, int &r_index, int &r_line, Variant &r_value, String &r_err_str) {
	r_index++;
	StringBuffer buffer;
	int run_start = r_index;
	while (true) {
		CharType c = p_str[r_index];
		if (c != 0 && c != '"' && c != '\\') {
			if (c == '\n') {
				r_line++;
			}
			r_index++;
			continue;
		}
		if (c == 0) {
			return _fail(r_err_str, "Unterminated String");
		}
		if (c == '"' && buffer.length() == 0) {
			r_value = String(p_str + run_start, r_index - run_start);
			r_index++;
			return OK;
		}
		buffer.append(p_str + run_start, r_index - run_start);
		if (c == '"') {
			r_value = buffer.as_string();
			r_index++;
			return OK;
		}
		r_index++;
		CharType escaped;
		Error err = _read_escape(p_str, r_index, r_line, escaped, r_err_str);
		if (err) {
			return err;
		}
		buffer.append(escaped);
		r_index++;
		run_start = r_index;
	}
}

Error JSON::_get_token(const CharType *p_str, int &r_index, int p_len, Token &r_token, int &r_line, String &r_err_str) {
	if (p_len < 1) {
		return ERR_PARSE_ERROR;
	}
	while (true) {
		CharType c = p_str[r_index];
		switch (c) {
			case 0:
				r_token.type = TK_EOF;
				return OK;
			case '\n':
				r_line++;
				r_index++;
				continue;
			case '{':
				r_token.type = TK_OBJECT_OPEN;
				r_index++;
				return OK;
			case '}':
				r_token.type = TK_OBJECT_CLOSE;
				r_index++;
				return OK;
			case '[':
				r_token.type = TK_ARRAY_OPEN;
				r_index++;
				return OK;
			case ']':
				r_token.type = TK_ARRAY_CLOSE;
				r_index++;
				return OK;
			case ':':
				r_token.type = TK_COLON;
				r_index++;
				return OK;
			case ',':
				r_token.type = TK_COMMA;
				r_index++;
				return OK;
			case '"':
				r_token.type = TK_STRING;
				return _read_string(p_str, r_index, r_line, r_token.value, r_err_str);
			default:
				break;
		}
		if (c > 0 && c <= 32) {
			r_index++;
			continue;
		}
		if (c == '-' || (c >= '0' && c <= '9')) {
			// A "-" that reads as no number gives -0 and does not move.
			const CharType *end = nullptr;
			double number = String::to_double(p_str + r_index, &end);
			r_index += end - (p_str + r_index);
			r_token.type = TK_NUMBER;
			r_token.value = number;
			return OK;
		}
		if (is_ascii_letter(c)) {
			int start = r_index;
			while (is_ascii_letter(p_str[r_index])) {
				r_index++;
			}
			r_token.type = TK_IDENTIFIER;
			r_token.value = String(p_str + start, r_index - start);
			return OK;
		}
		return _fail(r_err_str, "Unexpected character.");
	}
}

// --- Values ---

Error JSON::_parse_value(Variant &r_value, Token &p_token, const CharType *p_str, int &r_index, int p_len, int &r_line, String &r_err_str, int p_depth) {
	switch (p_token.type) {
		case TK_OBJECT_OPEN:
		case TK_ARRAY_OPEN: {
			if (p_depth >= MAX_DEPTH) {
				return _fail(r_err_str, "Nesting too deep.");
			}
			if (p_token.type == TK_ARRAY_OPEN) {
				Array a;
				Error err = _parse_array(a, p_str, r_index, p_len, r_line, r_err_str, p_depth + 1);
				if (err == OK) {
					r_value = a;
				}
				return err;
			}
			Dictionary d;
			Error err = _parse_object(d, p_str, r_index, p_len, r_line, r_err_str, p_depth + 1);
			if (err == OK) {
				r_value = d;
			}
			return err;
		}
		case TK_IDENTIFIER: {
			String id = p_token.value;
			if (id == "true") {
				r_value = true;
			} else if (id == "false") {
				r_value = false;
			} else if (id == "null") {
				r_value = Variant();
			} else {
				return _fail(r_err_str, "Expected 'true','false' or 'null', got '" + id + "'.");
			}
			return OK;
		}
		case TK_NUMBER:
		case TK_STRING:
			r_value = p_token.value;
			return OK;
		default:
			return _fail(r_err_str, String("Expected value, got ") + tk_name[p_token.type] + ".");
	}
}

Error JSON::_parse_array(Array &r_array, const CharType *p_str, int &r_index, int p_len, int &r_line, String &r_err_str, int p_depth) {
	Token token;
	bool need_comma = false;
	while (r_index < p_len) {
		Error err = _get_token(p_str, r_index, p_len, token, r_line, r_err_str);
		if (err) {
			return err;
		}
		if (token.type == TK_ARRAY_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TK_COMMA) {
				return _fail(r_err_str, "Expected ','");
			}
			need_comma = false;
			continue;
		}
		Variant v;
		err = _parse_value(v, token, p_str, r_index, p_len, r_line, r_err_str, p_depth);
		if (err) {
			return err;
		}
		r_array.push_back(v);
		need_comma = true;
	}
	return ERR_PARSE_ERROR;
}

Error JSON::_parse_object(Dictionary &r_object, const CharType *p_str, int &r_index, int p_len, int &r_line, String &r_err_str, int p_depth) {
	Token token;
	bool need_comma = false;
	while (r_index < p_len) {
		Error err = _get_token(p_str, r_index, p_len, token, r_line, r_err_str);
		if (err) {
			return err;
		}
		if (token.type == TK_OBJECT_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.type != TK_COMMA) {
				return _fail(r_err_str, "Expected '}' or ','");
			}
			need_comma = false;
			continue;
		}
		if (token.type != TK_STRING) {
			return _fail(r_err_str, "Expected key");
		}
		String key = token.value;
		err = _get_token(p_str, r_index, p_len, token, r_line, r_err_str);
		if (err) {
			return err;
		}
		if (token.type != TK_COLON) {
			return _fail(r_err_str, "Expected ':'");
		}
		if (r_index >= p_len) {
			return ERR_PARSE_ERROR;
		}
		err = _get_token(p_str, r_index, p_len, token, r_line, r_err_str);
		if (err) {
			return err;
		}
		Variant v;
		err = _parse_value(v, token, p_str, r_index, p_len, r_line, r_err_str, p_depth);
		if (err) {
			return err;
		}
		r_object[key] = v;
		need_comma = true;
	}
	return ERR_PARSE_ERROR;
}

Error JSON::parse(const String &p_json, Variant &r_value, String &r_err_string, int &r_err_line) {
	const CharType *str = p_json.c_str();
	int index = 0;
	int len = p_json.length();
	Token token;
	r_err_line = 0;
	Error err = _get_token(str, index, len, token, r_err_line, r_err_string);
	if (err) {
		return err;
	}
	Variant value;
	err = _parse_value(value, token, str, index, len, r_err_line, r_err_string, 0);
	if (err == OK) {
		r_value = value;
	}
	return err;
}

// --- Printing ---

namespace {

struct PrintContext {
	String indent;
	bool sort_keys = false;
	const char *colon = ":";
	const char *end_line = "";
	// The arrays and dictionaries being printed around the current value.
	Vector<Variant> open;
	// The whole text is gathered here: pieces are appended in place.
	StringBuffer out;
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

// String::json_escape in one pass: a backslash, the control characters 8,
// 12, 10, 13, 9 and 11, and the double quote get a backslash; everything
// else is written as it is.
static void _append_string(const String &p_text, StringBuffer &r_out) {
	r_out.append('"');
	const CharType *c = p_text.c_str();
	int len = p_text.length();
	int run = 0;
	for (int i = 0; i < len; i++) {
		char escaped = 0;
		switch (c[i]) {
			case '\\':
				escaped = '\\';
				break;
			case 8:
				escaped = 'b';
				break;
			case 12:
				escaped = 'f';
				break;
			case 10:
				escaped = 'n';
				break;
			case 13:
				escaped = 'r';
				break;
			case 9:
				escaped = 't';
				break;
			case 11:
				escaped = 'v';
				break;
			case '"':
				escaped = '"';
				break;
			default:
				continue;
		}
		r_out.append(c + run, i - run);
		r_out.append('\\');
		r_out.append(CharType(escaped));
		run = i + 1;
	}
	r_out.append(c + run, len - run);
	r_out.append('"');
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
		for (const Variant *key = p_dict.next(); key; key = p_dict.next(key)) {
			_print_member(*key, *p_dict.getptr(*key), key == p_dict.next(), p_depth, p_ctx);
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
		case Variant::REAL:
			p_ctx.out.append(rtos(double(p_var)));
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
	return ctx.out.as_string();
}
