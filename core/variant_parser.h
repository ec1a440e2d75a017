#ifndef VARIANT_PARSER_H
#define VARIANT_PARSER_H

// The engine's text value syntax: every Variant type as text, read by
// VariantParser and written by VariantWriter. Settings files, configuration
// files, remap and import files and text scenes are all made of it. Both
// classes are static operations; the caller owns every piece of state (the
// stream, a line counter, an error text).

#include "core/map.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/variant.h"

class FileAccess;
class Resource;

class VariantParser {
public:
	// A source of characters, one per call, with one character of give-back.
	struct Stream {
		// A character a reader took and gave back; 0 means none, so the
		// character 0 itself can never be given back.
		CharType pending_char = 0;

		// The next character, or 0 when there is none.
		virtual CharType get_char() = 0;
		// True when the characters are UTF-8 bytes that strings must decode.
		virtual bool is_utf8() const = 0;
		// True once the underlying source reported its end.
		virtual bool is_eof() const = 0;

		Stream() {}
		virtual ~Stream() {}
	};

	// The bytes of an open file, which the caller opens and closes. Turns
	// eof only after a read went past the last byte.
	struct StreamFile : public Stream {
		FileAccess *file = nullptr;

		CharType get_char() override;
		bool is_utf8() const override;
		bool is_eof() const override;
	};

	// The characters of a String. Never eof through reading: its end shows
	// as the character 0.
	struct StreamString : public Stream {
		String text;
		int position = 0;

		CharType get_char() override;
		bool is_utf8() const override;
		bool is_eof() const override;
	};

	// Reads a resource reference's arguments and its closing ")" (the
	// parser has read the form's name and "(").
	typedef Error (*ResourceParseCallback)(void *p_callback_data, Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);

	// Callbacks for Resource(...), ExtResource(...) and SubResource(...);
	// a null callback lets the parser read the form by path.
	struct ResourceParser {
		void *callback_data = nullptr;
		ResourceParseCallback resource_func = nullptr;
		ResourceParseCallback extresource_func = nullptr;
		ResourceParseCallback subresource_func = nullptr;
	};

	enum TokenType {
		TK_BRACE_OPEN,
		TK_BRACE_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_PAREN_OPEN,
		TK_PAREN_CLOSE,
		TK_IDENTIFIER,
		TK_STRING,
		TK_NUMBER,
		TK_COLOR,
		TK_COLON,
		TK_COMMA,
		TK_PERIOD,
		TK_EQUAL,
		TK_EOF,
		TK_ERROR,
		TK_MAX
	};

	// The display names of the token kinds that error texts quote.
	static const char *tk_name[TK_MAX];

	struct Token {
		TokenType type = TK_EOF;
		// The text of identifiers and strings, the number, the colour;
		// other kinds leave it as it was.
		Variant value;
	};

	// A bracket tag: its name and its key=value fields.
	struct Tag {
		String name;
		Map<String, Variant> fields;
	};

	// Reads one token. OK with TK_EOF at the end of the input (again on
	// every later call); ERR_PARSE_ERROR with TK_ERROR and r_err_str set
	// for a lexical error.
	static Error get_token(Stream *p_stream, Token &r_token, int &r_line, String &r_err_str);

	// Reads one token and the value it starts: ERR_FILE_EOF (r_value
	// untouched) when the input is empty. With p_allow_objects false, the
	// Object and resource forms are refused, so text from outside the
	// project can't create objects or load files.
	static Error parse(Stream *p_stream, Variant &r_value, String &r_err_str, int &r_line, ResourceParser *p_res_parser = nullptr, bool p_allow_objects = true);
	// Builds the value that p_token (already read) starts; reads exactly as
	// far as the value reaches.
	static Error parse_value(Token &p_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser = nullptr, bool p_allow_objects = true);

	// Reads one bracket tag: ERR_FILE_EOF at the end of the input, "Expected
	// '['" for anything else. A simple tag is the raw text between the
	// brackets; a full one is a name and key=value fields.
	static Error parse_tag(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);
	// Reads the next tag or key=value line of a settings-style text: OK with
	// the tag filled and r_assign empty, OK with r_assign and r_value set,
	// ERR_FILE_EOF at the end, or an error.
	static Error parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);

	// A parenthesised list of raw items of the old settings syntax.
	static Error _parse_enginecfg(Stream *p_stream, Vector<String> &r_strings, int &r_line, String &r_err_str);

private:
	static Error _parse_array(Array &r_array, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser, bool p_allow_objects);
	static Error _parse_dictionary(Dictionary &r_object, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser, bool p_allow_objects);
	static Error _parse_tag(Token &p_token, Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag);
};

class VariantWriter {
public:
	// Receives each piece of the output in order; its result is ignored.
	typedef Error (*StoreTextCallback)(void *p_user_data, const String &p_text);
	// The text that stands for a resource, or empty to let the writer decide.
	typedef String (*EncodeResourceCallback)(void *p_user_data, const Ref<Resource> &p_resource);

	// Writes the value through the text callback; never fails.
	static Error write(const Variant &p_variant, StoreTextCallback p_store_text_func, void *p_store_text_ud, EncodeResourceCallback p_encode_res_func, void *p_encode_res_ud);
	// Empties r_string, then writes the value into it; never fails.
	static Error write_to_string(const Variant &p_variant, String &r_string, EncodeResourceCallback p_encode_res_func = nullptr, void *p_encode_res_ud = nullptr);
};

#endif // VARIANT_PARSER_H
