#include "modules/zvscript/zvscript_tokenizer.h"

#include "core/char_utils.h"
#include "core/error_macros.h"
#include "core/node_path.h"

namespace {

const char *const token_names[ZVScriptTokenizer::TK_MAX] = {
	"Empty",
	"Identifier",
	"Constant",
	"Self",
	"Built-In Type",
	"Built-In Func",
	"In",
	"'=='",
	"'!='",
	"'<'",
	"'<='",
	"'>'",
	"'>='",
	"'and'",
	"'or'",
	"'not'",
	"'+'",
	"'-'",
	"'*'",
	"'/'",
	"'%'",
	"'<<'",
	"'>>'",
	"'='",
	"'+='",
	"'-='",
	"'*='",
	"'/='",
	"'%='",
	"'<<='",
	"'>>='",
	"'&='",
	"'|='",
	"'^='",
	"'&'",
	"'|'",
	"'^'",
	"'~'",
	"if",
	"elif",
	"else",
	"for",
	"do",
	"while",
	"switch (reserved)",
	"case (reserved)",
	"break",
	"continue",
	"pass",
	"return",
	"match",
	"func",
	"class",
	"extends",
	"is",
	"onready",
	"tool",
	"static",
	"export",
	"setget",
	"const",
	"var",
	"enum",
	"preload",
	"assert",
	"yield",
	"signal",
	"breakpoint",
	"rpc",
	"sync",
	"master",
	"slave",
	"'['",
	"']'",
	"'{'",
	"'}'",
	"'('",
	"')'",
	"','",
	"';'",
	"'.'",
	"'?'",
	"':'",
	"'$'",
	"'\\n'",
	"PI",
	"TAU",
	"_",
	"INF",
	"NAN",
	"Error",
	"EOF",
	"Cursor",
};

struct KeywordEntry {
	const char *text;
	ZVScriptTokenizer::Token token;
};

// Searched in this order; words match exactly and case-sensitively.
const KeywordEntry _keyword_list[] = {
	{ "in", ZVScriptTokenizer::TK_IN },
	{ "not", ZVScriptTokenizer::TK_NOT },
	{ "or", ZVScriptTokenizer::TK_OR },
	{ "and", ZVScriptTokenizer::TK_AND },
	{ "func", ZVScriptTokenizer::TK_FUNC },
	{ "class", ZVScriptTokenizer::TK_CLASS },
	{ "extends", ZVScriptTokenizer::TK_EXTENDS },
	{ "is", ZVScriptTokenizer::TK_IS },
	{ "onready", ZVScriptTokenizer::TK_ONREADY },
	{ "tool", ZVScriptTokenizer::TK_TOOL },
	{ "static", ZVScriptTokenizer::TK_STATIC },
	{ "export", ZVScriptTokenizer::TK_EXPORT },
	{ "setget", ZVScriptTokenizer::TK_SETGET },
	{ "var", ZVScriptTokenizer::TK_VAR },
	{ "preload", ZVScriptTokenizer::TK_PRELOAD },
	{ "assert", ZVScriptTokenizer::TK_ASSERT },
	{ "yield", ZVScriptTokenizer::TK_YIELD },
	{ "signal", ZVScriptTokenizer::TK_SIGNAL },
	{ "breakpoint", ZVScriptTokenizer::TK_BREAKPOINT },
	{ "remote", ZVScriptTokenizer::TK_REMOTE },
	{ "master", ZVScriptTokenizer::TK_MASTER },
	{ "slave", ZVScriptTokenizer::TK_SLAVE },
	{ "sync", ZVScriptTokenizer::TK_SYNC },
	{ "const", ZVScriptTokenizer::TK_CONST },
	{ "enum", ZVScriptTokenizer::TK_ENUM },
	{ "if", ZVScriptTokenizer::TK_IF },
	{ "elif", ZVScriptTokenizer::TK_ELIF },
	{ "else", ZVScriptTokenizer::TK_ELSE },
	{ "for", ZVScriptTokenizer::TK_FOR },
	{ "while", ZVScriptTokenizer::TK_WHILE },
	{ "do", ZVScriptTokenizer::TK_DO },
	{ "switch", ZVScriptTokenizer::TK_SWITCH },
	{ "case", ZVScriptTokenizer::TK_CASE },
	{ "break", ZVScriptTokenizer::TK_BREAK },
	{ "continue", ZVScriptTokenizer::TK_CONTINUE },
	{ "return", ZVScriptTokenizer::TK_RETURN },
	{ "match", ZVScriptTokenizer::TK_MATCH },
	{ "pass", ZVScriptTokenizer::TK_PASS },
	{ "self", ZVScriptTokenizer::TK_SELF },
	{ "PI", ZVScriptTokenizer::TK_PI },
	{ "TAU", ZVScriptTokenizer::TK_TAU },
	{ "_", ZVScriptTokenizer::TK_WILDCARD },
	{ "INF", ZVScriptTokenizer::TK_INF },
	{ "NAN", ZVScriptTokenizer::TK_NAN },
	{ nullptr, ZVScriptTokenizer::TK_EMPTY }
};

struct TypeEntry {
	Variant::Type type;
	const char *text;
};

// Searched in this order (not the order of the type numbers).
const TypeEntry _type_list[] = {
	{ Variant::BOOL, "bool" },
	{ Variant::INT, "int" },
	{ Variant::REAL, "float" },
	{ Variant::STRING, "String" },
	{ Variant::VECTOR2, "Vector2" },
	{ Variant::RECT2, "Rect2" },
	{ Variant::TRANSFORM2D, "Transform2D" },
	{ Variant::VECTOR3, "Vector3" },
	{ Variant::AABB, "AABB" },
	{ Variant::PLANE, "Plane" },
	{ Variant::QUAT, "Quat" },
	{ Variant::BASIS, "Basis" },
	{ Variant::TRANSFORM, "Transform" },
	{ Variant::COLOR, "Color" },
	{ Variant::_RID, "RID" },
	{ Variant::OBJECT, "Object" },
	{ Variant::NODE_PATH, "NodePath" },
	{ Variant::DICTIONARY, "Dictionary" },
	{ Variant::ARRAY, "Array" },
	{ Variant::POOL_BYTE_ARRAY, "PoolByteArray" },
	{ Variant::POOL_INT_ARRAY, "PoolIntArray" },
	{ Variant::POOL_REAL_ARRAY, "PoolRealArray" },
	{ Variant::POOL_STRING_ARRAY, "PoolStringArray" },
	{ Variant::POOL_VECTOR2_ARRAY, "PoolVector2Array" },
	{ Variant::POOL_VECTOR3_ARRAY, "PoolVector3Array" },
	{ Variant::POOL_COLOR_ARRAY, "PoolColorArray" },
	{ Variant::VARIANT_MAX, nullptr }
};

// Operators that may take a trailing '='.
struct AssignableOperator {
	CharType c;
	ZVScriptTokenizer::Token plain, assign;
};

const AssignableOperator assignable_operators[] = {
	{ '!', ZVScriptTokenizer::TK_NOT, ZVScriptTokenizer::TK_NOT_EQUAL },
	{ '=', ZVScriptTokenizer::TK_ASSIGN, ZVScriptTokenizer::TK_EQUAL },
	{ '+', ZVScriptTokenizer::TK_PLUS, ZVScriptTokenizer::TK_PLUS_ASSIGN },
	{ '-', ZVScriptTokenizer::TK_MINUS, ZVScriptTokenizer::TK_MINUS_ASSIGN },
	{ '*', ZVScriptTokenizer::TK_STAR, ZVScriptTokenizer::TK_STAR_ASSIGN },
	{ '/', ZVScriptTokenizer::TK_SLASH, ZVScriptTokenizer::TK_SLASH_ASSIGN },
	{ '%', ZVScriptTokenizer::TK_PERCENT, ZVScriptTokenizer::TK_PERCENT_ASSIGN },
	{ '^', ZVScriptTokenizer::TK_CARET, ZVScriptTokenizer::TK_CARET_ASSIGN },
};

struct SingleOperator {
	CharType c;
	ZVScriptTokenizer::Token token;
};

const SingleOperator single_operators[] = {
	{ '~', ZVScriptTokenizer::TK_TILDE },
	{ '(', ZVScriptTokenizer::TK_PARENTHESIS_OPEN },
	{ ')', ZVScriptTokenizer::TK_PARENTHESIS_CLOSE },
	{ '[', ZVScriptTokenizer::TK_BRACKET_OPEN },
	{ ']', ZVScriptTokenizer::TK_BRACKET_CLOSE },
	{ '{', ZVScriptTokenizer::TK_BRACE_OPEN },
	{ '}', ZVScriptTokenizer::TK_BRACE_CLOSE },
	{ ',', ZVScriptTokenizer::TK_COMMA },
	{ ';', ZVScriptTokenizer::TK_SEMICOLON },
	{ ':', ZVScriptTokenizer::TK_COLON },
	{ '?', ZVScriptTokenizer::TK_QUESTION_MARK },
	{ '$', ZVScriptTokenizer::TK_DOLLAR },
	{ '.', ZVScriptTokenizer::TK_PERIOD }, // one not followed by a digit
};

bool is_word_char(CharType p_c) {
	return is_ascii_letter(p_c) || is_digit(p_c) || p_c == '_';
}

} // namespace

// --- Token names and literals ---

const char *ZVScriptTokenizer::get_token_name(Token p_token) {
	ERR_FAIL_INDEX_V(p_token, TK_MAX, "<error>");
	return token_names[p_token];
}

bool ZVScriptTokenizer::is_token_literal(int p_offset, bool p_variable_safe) const {
	Token kind = get_token(p_offset);
	switch (kind) {
		case TK_IDENTIFIER:
		case TK_ONREADY:
		case TK_TOOL:
		case TK_STATIC:
		case TK_EXPORT:
		case TK_SETGET:
		case TK_SIGNAL:
		case TK_REMOTE:
		case TK_SYNC:
		case TK_MASTER:
		case TK_SLAVE:
			return true;
		case TK_CONSTANT: {
			Variant::Type type = get_token_constant(p_offset).get_type();
			return type == Variant::NIL || type == Variant::BOOL;
		}
		case TK_SELF:
		case TK_BUILT_IN_TYPE:
		case TK_BUILT_IN_FUNC:
		case TK_IN:
			return !p_variable_safe;
		default:
			break;
	}
	bool statement_word = (kind >= TK_IF && kind <= TK_EXTENDS) || (kind >= TK_CONST && kind <= TK_YIELD) || (kind >= TK_PI && kind <= TK_ERROR);
	return statement_word && !p_variable_safe;
}

StringName ZVScriptTokenizer::get_token_literal(int p_offset) const {
	Token kind = get_token(p_offset);
	switch (kind) {
		case TK_IDENTIFIER:
			return get_token_identifier(p_offset);
		case TK_CONSTANT: {
			const Variant &value = get_token_constant(p_offset);
			if (value.get_type() == Variant::NIL) {
				return "null";
			}
			if (value.get_type() == Variant::BOOL) {
				return bool(value) ? "true" : "false";
			}
		} break;
		case TK_BUILT_IN_TYPE: {
			Variant::Type type = get_token_type(p_offset);
			for (const TypeEntry *t = _type_list; t->text; t++) {
				if (t->type == type) {
					return t->text;
				}
			}
		} break;
		case TK_BUILT_IN_FUNC:
			return ZVScriptFunctions::get_func_name(get_token_built_in_func(p_offset));
		case TK_AND:
		case TK_OR:
			// Spelled "and" or "&&": there is no one source word.
			break;
		default:
			for (const KeywordEntry *k = _keyword_list; k->text; k++) {
				if (k->token == kind) {
					return k->text;
				}
			}
			break;
	}
	ERR_EXPLAIN("Failed to get token literal");
	ERR_FAIL_V(StringName());
}

// --- Text tokenizer: ring and token writers ---

ZVScriptTokenizerText::ScannedToken &ZVScriptTokenizerText::_next_slot() {
	ScannedToken &slot = tk_rb[tk_rb_next];
	slot.line = cur_line;
	slot.column = cur_column;
	tk_rb_next = (tk_rb_next + 1) % TK_RB_SIZE;
	return slot;
}

void ZVScriptTokenizerText::_make_token(Token p_type) {
	_next_slot().type = p_type;
}

void ZVScriptTokenizerText::_make_identifier(const StringName &p_identifier) {
	ScannedToken &slot = _next_slot();
	slot.type = TK_IDENTIFIER;
	slot.identifier = p_identifier;
}

void ZVScriptTokenizerText::_make_built_in_func(ZVScriptFunctions::Function p_func) {
	ScannedToken &slot = _next_slot();
	slot.type = TK_BUILT_IN_FUNC;
	slot.builtin = p_func;
}

void ZVScriptTokenizerText::_make_constant(const Variant &p_constant) {
	ScannedToken &slot = _next_slot();
	slot.type = TK_CONSTANT;
	slot.constant = p_constant;
}

void ZVScriptTokenizerText::_make_type(Variant::Type p_type) {
	ScannedToken &slot = _next_slot();
	slot.type = TK_BUILT_IN_TYPE;
	slot.builtin = p_type;
}

void ZVScriptTokenizerText::_make_newline(int p_indent) {
	ScannedToken &slot = _next_slot();
	slot.type = TK_NEWLINE;
	slot.constant = p_indent;
}

void ZVScriptTokenizerText::_make_error(const String &p_message) {
	error_message = p_message;
	has_error = true;
	ScannedToken &slot = _next_slot();
	slot.type = TK_ERROR;
	slot.constant = p_message;
}

void ZVScriptTokenizerText::set_code(const String &p_code) {
	code_text = p_code;
	code_length = p_code.length();
	code = code_length ? code_text.ptr() : nullptr;
	scan_pos = 0;
	cur_line = 1;
	cur_column = 1;
	tk_rb_next = 0;
	for (ScannedToken &slot : tk_rb) {
		slot = ScannedToken();
	}
	has_error = false;
	error_message = String();
	for (int i = 0; i < MAX_LOOKAHEAD + 1; i++) {
		_advance();
	}
}

void ZVScriptTokenizerText::advance(int p_amount) {
	ERR_FAIL_COND(p_amount <= 0);
	for (int i = 0; i < p_amount; i++) {
		_advance();
	}
}

// --- Text tokenizer: getters ---

#define CHECK_OFFSET(m_retval)                                 \
	do {                                                       \
		ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, m_retval); \
		ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, m_retval);  \
	} while (0)

const Variant &ZVScriptTokenizerText::get_token_constant(int p_offset) const {
	CHECK_OFFSET(tk_rb[0].constant);
	const ScannedToken &slot = tk_rb[_slot(p_offset)];
	ERR_FAIL_COND_V(slot.type != TK_CONSTANT, tk_rb[0].constant);
	return slot.constant;
}

ZVScriptTokenizer::Token ZVScriptTokenizerText::get_token(int p_offset) const {
	CHECK_OFFSET(TK_ERROR);
	return tk_rb[_slot(p_offset)].type;
}

StringName ZVScriptTokenizerText::get_token_identifier(int p_offset) const {
	CHECK_OFFSET(StringName());
	const ScannedToken &slot = tk_rb[_slot(p_offset)];
	ERR_FAIL_COND_V(slot.type != TK_IDENTIFIER, StringName());
	return slot.identifier;
}

ZVScriptFunctions::Function ZVScriptTokenizerText::get_token_built_in_func(int p_offset) const {
	CHECK_OFFSET(ZVScriptFunctions::FUNC_MAX);
	const ScannedToken &slot = tk_rb[_slot(p_offset)];
	ERR_FAIL_COND_V(slot.type != TK_BUILT_IN_FUNC, ZVScriptFunctions::FUNC_MAX);
	return ZVScriptFunctions::Function(slot.builtin);
}

Variant::Type ZVScriptTokenizerText::get_token_type(int p_offset) const {
	CHECK_OFFSET(Variant::NIL);
	const ScannedToken &slot = tk_rb[_slot(p_offset)];
	ERR_FAIL_COND_V(slot.type != TK_BUILT_IN_TYPE, Variant::NIL);
	return Variant::Type(slot.builtin);
}

int ZVScriptTokenizerText::get_token_line(int p_offset) const {
	CHECK_OFFSET(-1);
	return tk_rb[_slot(p_offset)].line;
}

int ZVScriptTokenizerText::get_token_column(int p_offset) const {
	CHECK_OFFSET(-1);
	return tk_rb[_slot(p_offset)].column;
}

int ZVScriptTokenizerText::get_token_line_indent(int p_offset) const {
	CHECK_OFFSET(0);
	const ScannedToken &slot = tk_rb[_slot(p_offset)];
	ERR_FAIL_COND_V(slot.type != TK_NEWLINE, 0);
	return slot.constant;
}

String ZVScriptTokenizerText::get_token_error(int p_offset) const {
	CHECK_OFFSET(String());
	const ScannedToken &slot = tk_rb[_slot(p_offset)];
	ERR_FAIL_COND_V(slot.type != TK_ERROR, String());
	return slot.constant;
}

#undef CHECK_OFFSET

// --- Text tokenizer: the scan step ---

void ZVScriptTokenizerText::_advance() {
	if (has_error) {
		_make_error(error_message);
		return;
	}
	if (scan_pos >= code_length) {
		_make_token(TK_EOF);
		return;
	}
	while (true) {
		CharType c = _char();
		switch (c) {
			case 0:
				// A NUL in the text is consumed; the end of the text (reached
				// after whitespace) is not, so every later EOF stands there too.
				_make_token(TK_EOF);
				if (scan_pos < code_length) {
					_consume(1);
				}
				return;
			case '\t':
			case '\r':
			case ' ':
				_consume(1);
				continue;
			case '\n':
				_scan_newline();
				return;
			case '#':
				_scan_comment();
				return;
			case '\\':
				if (_scan_continuation()) {
					continue;
				}
				return;
			case '"':
			case '\'':
				_scan_string(false);
				return;
			case '@':
				if (_char(1) != '"' && _char(1) != '\'') {
					_make_error("Unexpected '@'");
					return;
				}
				_consume(1);
				_scan_string(true);
				return;
			case 0xFFFF:
				_make_token(TK_CURSOR);
				_consume(1);
				return;
			default:
				break;
		}
		if (is_digit(c) || (c == '.' && is_digit(_char(1)))) {
			_scan_number();
		} else if (is_ascii_letter(c) || c == '_') {
			_scan_word();
		} else {
			_scan_operator(c);
		}
		return;
	}
}

// The line feed at the scan position: the newline token records the new
// line at column 1 and the next line's indentation, which the next scan
// then skips as whitespace.
void ZVScriptTokenizerText::_scan_newline() {
	scan_pos++;
	cur_line++;
	cur_column = 1;
	int indent = 0;
	while (_char(indent) == ' ' || _char(indent) == '\t') {
		indent++;
	}
	_make_newline(indent);
}

// A comment runs to the line feed, which gives the newline token.
void ZVScriptTokenizerText::_scan_comment() {
	while (_char() != '\n') {
		if (_char() == 0) {
			// A last line that is a comment gives no newline token.
			_make_token(TK_EOF);
			return;
		}
		_consume(1);
	}
	_scan_newline();
}

// A backslash joins the next line to this one: no token. False when a
// token (an error or the end) was written instead.
bool ZVScriptTokenizerText::_scan_continuation() {
	_consume(1);
	if (_char() == '\r') {
		_consume(1);
	}
	if (_char() != '\n') {
		_make_error("Expected newline after '\\'.");
		return false;
	}
	scan_pos++;
	cur_line++;
	cur_column = 1;
	if (scan_pos >= code_length) {
		_make_token(TK_EOF);
		return false;
	}
	while (_char() == ' ' || _char() == '\t') {
		_consume(1);
	}
	return true;
}

void ZVScriptTokenizerText::_scan_operator(CharType p_char) {
	Token token = TK_EMPTY;
	int length = 1;
	CharType next = _char(1);
	for (const AssignableOperator &a : assignable_operators) {
		if (a.c == p_char) {
			token = next == '=' ? a.assign : a.plain;
			length = next == '=' ? 2 : 1;
		}
	}
	for (const SingleOperator &o : single_operators) {
		if (o.c == p_char) {
			token = o.token;
		}
	}
	if (p_char == '<' || p_char == '>') {
		// <= <<= << < and the same with >.
		bool less = p_char == '<';
		if (next == '=') {
			token = less ? TK_LESS_EQUAL : TK_GREATER_EQUAL;
			length = 2;
		} else if (next == p_char && _char(2) == '=') {
			token = less ? TK_SHIFT_LEFT_ASSIGN : TK_SHIFT_RIGHT_ASSIGN;
			length = 3;
		} else if (next == p_char) {
			token = less ? TK_SHIFT_LEFT : TK_SHIFT_RIGHT;
			length = 2;
		} else {
			token = less ? TK_LESS : TK_GREATER;
		}
	} else if (p_char == '&' || p_char == '|') {
		// && &= & and the same with |.
		bool amp = p_char == '&';
		if (next == p_char) {
			token = amp ? TK_AND : TK_OR;
			length = 2;
		} else if (next == '=') {
			token = amp ? TK_AMPERSAND_ASSIGN : TK_PIPE_ASSIGN;
			length = 2;
		} else {
			token = amp ? TK_AMPERSAND : TK_PIPE;
		}
	}
	if (token == TK_EMPTY) {
		_make_error("Unknown character");
		return;
	}
	_make_token(token);
	_consume(length);
}

// --- Text tokenizer: numbers, strings and words ---

void ZVScriptTokenizerText::_scan_number() {
	bool period = false;
	bool exponent = false;
	bool hexa = false;
	String text;
	int i = 0;
	for (;; i++) {
		CharType c = _char(i);
		CharType last = text.empty() ? 0 : text[text.length() - 1];
		if (c == '.') {
			// A period in a hexadecimal number would read as 0.
			if (period || exponent || hexa) {
				_make_error("Invalid numeric constant at '.'");
				return;
			}
			period = true;
		} else if (c == 'x') {
			if (hexa || i != 1 || text != "0") {
				_make_error("Invalid numeric constant at 'x'");
				return;
			}
			hexa = true;
		} else if (hexa && is_hex_digit(c)) {
			// Taken as a digit, 'e' included.
		} else if (c == 'e') {
			if (exponent) {
				_make_error("Invalid numeric constant at 'e'");
				return;
			}
			exponent = true;
		} else if (is_digit(c)) {
			// Taken.
		} else if ((c == '+' || c == '-') && exponent && last == 'e') {
			// Only the exponent's own sign: in 1e5-3 the minus is an operator.
		} else if (c == '_') {
			continue; // a digit separator, consumed but not collected
		} else {
			break;
		}
		text += c;
	}
	CharType last = text[text.length() - 1];
	if (!(is_digit(last) || (hexa && is_hex_digit(last)))) {
		_make_error("Invalid numeric constant: " + text);
		return;
	}
	_consume(i);
	if (hexa) {
		_make_constant(text.hex_to_int64());
	} else if (period || exponent) {
		_make_constant(text.to_double());
	} else {
		_make_constant(text.to_int64());
	}
}

void ZVScriptTokenizerText::_scan_string(bool p_node_path) {
	StringMode mode = STRING_DOUBLE_QUOTE;
	int i = 1;
	if (_char() == '\'') {
		mode = STRING_SINGLE_QUOTE;
	} else if (_char(1) == '"' && _char(2) == '"') {
		mode = STRING_MULTILINE;
		i = 3;
	}
	const int start_column = cur_column;
	int line_start = -1; // index after the last line feed crossed
	String text;
	int last = -1; // index of the string's last character
	for (; last < 0; i++) {
		CharType c = _char(i);
		if (mode == STRING_SINGLE_QUOTE && c == '\'') {
			last = i;
		} else if (mode == STRING_DOUBLE_QUOTE && c == '"') {
			last = i;
		} else if (mode == STRING_MULTILINE && c == '"' && _char(i + 1) == '"' && _char(i + 2) == '"') {
			last = i + 2;
		} else if (c == 0) {
			_make_error("Unterminated String");
			return;
		} else if (c == '\n' && mode != STRING_MULTILINE) {
			_make_error("Unexpected EOL at String.");
			return;
		} else if (c == '\n') {
			// Errors from here on record column 1 of the line reached.
			cur_line++;
			cur_column = 1;
			line_start = i + 1;
			text += c;
		} else if (c == 0xFFFF) {
			// The completion marker ends the string; it scans as a cursor.
			last = i - 1;
		} else if (c == '\\') {
			CharType escaped = 0;
			int length = 0;
			String error = _scan_escape(i, escaped, length);
			if (!error.empty()) {
				_make_error(error);
				return;
			}
			text += escaped;
			i += length - 1;
		} else {
			text += c;
		}
	}
	// The token records where its last character stands.
	cur_column = line_start < 0 ? start_column + last : MAX(1, 1 + last - line_start);
	scan_pos += last;
	if (p_node_path) {
		_make_constant(NodePath(text));
	} else {
		_make_constant(text);
	}
	_consume(1);
}

// The escape whose backslash is at p_index: its character and length.
// Gives the error message, or an empty text when the escape is good.
String ZVScriptTokenizerText::_scan_escape(int p_index, CharType &r_char, int &r_length) const {
	CharType c = _char(p_index + 1);
	r_length = 2;
	switch (c) {
		case 0:
			return "Unterminated String";
		case 'a':
			r_char = 7;
			return String();
		case 'b':
			r_char = 8;
			return String();
		case 't':
			r_char = 9;
			return String();
		case 'n':
			r_char = 10;
			return String();
		case 'v':
			r_char = 11;
			return String();
		case 'f':
			r_char = 12;
			return String();
		case 'r':
			r_char = 13;
			return String();
		case '\'':
		case '"':
		case '\\':
		case '/':
			r_char = c;
			return String();
		case 'u':
			break;
		default:
			return "Invalid escape sequence";
	}
	CharType value = 0;
	for (int j = 0; j < 4; j++) {
		CharType digit = _char(p_index + 2 + j);
		if (digit == 0) {
			return "Unterminated String";
		}
		if (!is_hex_digit(digit)) {
			return "Malformed hex constant in string";
		}
		value = value * 16 + hex_digit_value(digit);
	}
	r_char = value;
	r_length = 6;
	return String();
}

void ZVScriptTokenizerText::_scan_word() {
	int length = 0;
	while (is_word_char(_char(length))) {
		length++;
	}
	String word(code + scan_pos, length);
	if (word == "null") {
		_make_constant(Variant());
	} else if (word == "true") {
		_make_constant(true);
	} else if (word == "false") {
		_make_constant(false);
	} else {
		_make_word(word);
	}
	_consume(length);
}

// A word that is no constant: a type, a built-in function, a keyword or
// else an identifier, tried in that order.
void ZVScriptTokenizerText::_make_word(const String &p_word) {
	for (const TypeEntry *t = _type_list; t->text; t++) {
		if (p_word == t->text) {
			_make_type(t->type);
			return;
		}
	}
	for (int i = 0; i < ZVScriptFunctions::FUNC_MAX; i++) {
		if (p_word == ZVScriptFunctions::get_func_name(ZVScriptFunctions::Function(i))) {
			_make_built_in_func(ZVScriptFunctions::Function(i));
			return;
		}
	}
	for (const KeywordEntry *k = _keyword_list; k->text; k++) {
		if (p_word == k->text) {
			_make_token(k->token);
			return;
		}
	}
	_make_identifier(p_word);
}
