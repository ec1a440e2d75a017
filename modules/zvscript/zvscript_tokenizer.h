#ifndef ZVSCRIPT_TOKENIZER_H
#define ZVSCRIPT_TOKENIZER_H

// The lexical layer of ZVScript. The parser reads a script as a stream of
// tokens through ZVScriptTokenizer and never knows whether they come from
// source text (ZVScriptTokenizerText) or from a compiled token buffer
// (ZVScriptTokenizerBuffer). Tokens are addressed by an offset from the
// current one: 0 is the current token, 1 the next, -1 the previous.

#include "core/string_db.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/zvscript/zvscript_functions.h"

#include <cstdint>

class ZVScriptTokenizer {
public:
	// Stored as numbers in compiled token files: never reorder.
	enum Token {
		TK_EMPTY,
		TK_IDENTIFIER,
		TK_CONSTANT,
		TK_SELF,
		TK_BUILT_IN_TYPE,
		TK_BUILT_IN_FUNC,
		TK_IN,
		TK_EQUAL,
		TK_NOT_EQUAL,
		TK_LESS,
		TK_LESS_EQUAL,
		TK_GREATER,
		TK_GREATER_EQUAL,
		TK_AND,
		TK_OR,
		TK_NOT,
		TK_PLUS,
		TK_MINUS,
		TK_STAR,
		TK_SLASH,
		TK_PERCENT,
		TK_SHIFT_LEFT,
		TK_SHIFT_RIGHT,
		TK_ASSIGN,
		TK_PLUS_ASSIGN,
		TK_MINUS_ASSIGN,
		TK_STAR_ASSIGN,
		TK_SLASH_ASSIGN,
		TK_PERCENT_ASSIGN,
		TK_SHIFT_LEFT_ASSIGN,
		TK_SHIFT_RIGHT_ASSIGN,
		TK_AMPERSAND_ASSIGN,
		TK_PIPE_ASSIGN,
		TK_CARET_ASSIGN,
		TK_AMPERSAND,
		TK_PIPE,
		TK_CARET,
		TK_TILDE,
		TK_IF,
		TK_ELIF,
		TK_ELSE,
		TK_FOR,
		TK_DO,
		TK_WHILE,
		TK_SWITCH,
		TK_CASE,
		TK_BREAK,
		TK_CONTINUE,
		TK_PASS,
		TK_RETURN,
		TK_MATCH,
		TK_FUNC,
		TK_CLASS,
		TK_EXTENDS,
		TK_IS,
		TK_ONREADY,
		TK_TOOL,
		TK_STATIC,
		TK_EXPORT,
		TK_SETGET,
		TK_CONST,
		TK_VAR,
		TK_ENUM,
		TK_PRELOAD,
		TK_ASSERT,
		TK_YIELD,
		TK_SIGNAL,
		TK_BREAKPOINT,
		TK_REMOTE,
		TK_SYNC,
		TK_MASTER,
		TK_SLAVE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_BRACE_OPEN,
		TK_BRACE_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_COMMA,
		TK_SEMICOLON,
		TK_PERIOD,
		TK_QUESTION_MARK,
		TK_COLON,
		TK_DOLLAR,
		TK_NEWLINE,
		TK_PI,
		TK_TAU,
		TK_WILDCARD,
		TK_INF,
		TK_NAN,
		TK_ERROR,
		TK_EOF,
		TK_CURSOR, // the completion marker U+FFFF
		TK_MAX
	};

	// The display name ("Identifier", "'=='", "rpc"); a value past the
	// table reports an index error and gives "<error>".
	static const char *get_token_name(Token p_token);

	// Whether the token may stand where a plain name is expected. Keywords
	// that only start statements count unless p_variable_safe asks for
	// names a variable may take.
	bool is_token_literal(int p_offset = 0, bool p_variable_safe = false) const;
	// The source word of the token. Fails, with the last-error text "Failed
	// to get token literal" and an empty name, for operators, numbers,
	// strings and for "and"/"or" (which may have been spelled && and ||).
	StringName get_token_literal(int p_offset = 0) const;

	// A refused offset or kind reports and answers a neutral value; see
	// each implementation. The reference stays valid until the next advance.
	virtual const Variant &get_token_constant(int p_offset = 0) const = 0;
	virtual Token get_token(int p_offset = 0) const = 0;
	virtual StringName get_token_identifier(int p_offset = 0) const = 0;
	virtual ZVScriptFunctions::Function get_token_built_in_func(int p_offset = 0) const = 0;
	virtual Variant::Type get_token_type(int p_offset = 0) const = 0;
	// 1-based.
	virtual int get_token_line(int p_offset = 0) const = 0;
	virtual int get_token_column(int p_offset = 0) const = 0;
	// For a newline token: the indentation of the line it opens.
	virtual int get_token_line_indent(int p_offset = 0) const = 0;
	virtual String get_token_error(int p_offset = 0) const = 0;
	// Makes the token at offset p_amount the current one.
	virtual void advance(int p_amount = 1) = 0;

	virtual ~ZVScriptTokenizer() {}
};

// Scans source text lazily into a ring of nine tokens: three back, the
// current one, three ahead and the one being scanned. Lexical errors
// become a TK_ERROR token that repeats on every advance. One thread at a
// time.
class ZVScriptTokenizerText : public ZVScriptTokenizer {
public:
	// Offsets of this magnitude or more are refused.
	enum {
		MAX_LOOKAHEAD = 4,
		TK_RB_SIZE = MAX_LOOKAHEAD * 2 + 1
	};

	// Starts over on a copy of p_code; the first token becomes current.
	void set_code(const String &p_code);

	const Variant &get_token_constant(int p_offset = 0) const override;
	Token get_token(int p_offset = 0) const override;
	StringName get_token_identifier(int p_offset = 0) const override;
	ZVScriptFunctions::Function get_token_built_in_func(int p_offset = 0) const override;
	Variant::Type get_token_type(int p_offset = 0) const override;
	int get_token_line(int p_offset = 0) const override;
	int get_token_column(int p_offset = 0) const override;
	int get_token_line_indent(int p_offset = 0) const override;
	String get_token_error(int p_offset = 0) const override;
	// An amount of 0 or less reports and changes nothing.
	void advance(int p_amount = 1) override;

private:
	enum StringMode {
		STRING_SINGLE_QUOTE,
		STRING_DOUBLE_QUOTE,
		STRING_MULTILINE
	};

	// One ring slot. A slot keeps the payload fields of older tokens that
	// a new kind does not set.
	struct ScannedToken {
		Token type = TK_EMPTY;
		StringName identifier;
		// The value of a constant, the indentation of a newline (int), the
		// message of an error (String).
		Variant constant;
		// The function of a built-in call or the type of a type word.
		int builtin = 0;
		int line = 0;
		int column = 0;
	};

	String code_text;
	int code_length = 0;
	int scan_pos = 0;
	const CharType *code = nullptr; // null for empty text
	int cur_line = 0;
	int cur_column = 0;
	ScannedToken tk_rb[TK_RB_SIZE];
	int tk_rb_next = 0;
	String error_message;
	bool has_error = false;

	// The character p_ofs past the scan position; 0 past the end.
	CharType _char(int p_ofs = 0) const { return scan_pos + p_ofs < code_length ? code[scan_pos + p_ofs] : 0; }
	void _consume(int p_amount) {
		scan_pos += p_amount;
		cur_column += p_amount;
	}
	int _slot(int p_offset) const { return (tk_rb_next + MAX_LOOKAHEAD + p_offset + TK_RB_SIZE) % TK_RB_SIZE; }

	ScannedToken &_next_slot();
	void _make_token(Token p_type);
	void _make_identifier(const StringName &p_identifier);
	void _make_built_in_func(ZVScriptFunctions::Function p_func);
	void _make_constant(const Variant &p_constant);
	void _make_type(Variant::Type p_type);
	void _make_newline(int p_indent);
	void _make_error(const String &p_message);

	// Scans exactly one token into the ring.
	void _advance();
	void _scan_newline();
	void _scan_comment();
	bool _scan_continuation();
	void _scan_operator(CharType p_char);
	void _scan_number();
	void _scan_string(bool p_node_path);
	String _scan_escape(int p_index, CharType &r_char, int &r_length) const;
	void _scan_word();
	void _make_word(const String &p_word);
};

// The compiled token form ("ZVSC" files, extension "zvc"): identifiers and
// constants gathered into tables, a line map and the token stream.
// Columns are not kept and lexical errors cannot occur.
class ZVScriptTokenizerBuffer : public ZVScriptTokenizer {
public:
	static constexpr uint32_t BYTECODE_VERSION = 12;
	// XORed into every byte of an identifier record (not its length).
	static constexpr uint8_t IDENTIFIER_SCRAMBLE = 0x9E;
	// A token word: the kind in the low byte, the operand above it.
	enum {
		TOKEN_BITS = 8,
		TOKEN_MASK = (1 << TOKEN_BITS) - 1,
		TOKEN_BYTE_MASK = 0x80, // set on the first byte of a four-byte token
		TOKEN_LINE_BITS = 24,
		TOKEN_LINE_MASK = (1 << TOKEN_LINE_BITS) - 1
	};

	// The buffer for a source text; empty, with an error report, when the
	// text has a lexical error.
	static Vector<uint8_t> parse_code_string(const String &p_code);
	// Loads a buffer and makes its first token current. On failure every
	// table is empty and the stream presents TK_EOF.
	Error set_code_buffer(const Vector<uint8_t> &p_buffer);

	const Variant &get_token_constant(int p_offset = 0) const override;
	// TK_EOF, silently, outside the stream.
	Token get_token(int p_offset = 0) const override;
	StringName get_token_identifier(int p_offset = 0) const override;
	ZVScriptFunctions::Function get_token_built_in_func(int p_offset = 0) const override;
	Variant::Type get_token_type(int p_offset = 0) const override;
	int get_token_line(int p_offset = 0) const override;
	int get_token_column(int p_offset = 0) const override;
	int get_token_line_indent(int p_offset = 0) const override;
	// A buffer holds no error tokens: always reports and gives "".
	String get_token_error(int p_offset = 0) const override;
	// Any amount, also 0 or negative, that stays inside the stream.
	void advance(int p_amount = 1) override;

	// The read position while loading; public for the file's decoders.
	struct Cursor;

private:
	struct TokenTables;

	struct LineEntry {
		uint32_t token = 0;
		uint32_t value = 0; // line in the low 24 bits, column above
	};

	Vector<StringName> identifiers;
	Vector<Variant> constants;
	Vector<LineEntry> lines; // sorted by token index
	Vector<uint32_t> tokens;
	Variant nil;
	int token = 0;

	static bool _gather_tokens(const String &p_code, TokenTables &r_tables);
	void _clear();
	Error _load(const uint8_t *p_buf, int p_size);
	Error _read_identifiers(Cursor &r_c, uint32_t p_count);
	Error _read_constants(Cursor &r_c, uint32_t p_count);
	void _read_lines(const uint8_t *p_buf, uint32_t p_count);
	Error _read_tokens(Cursor &r_c, uint32_t p_count);
	static bool _is_valid_word(uint32_t p_word);
	// The line entry value covering the token at p_offset; 0 without
	// entries.
	uint32_t _line_value(int p_offset) const;
};

#endif // ZVSCRIPT_TOKENIZER_H
