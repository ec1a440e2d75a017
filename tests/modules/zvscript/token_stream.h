#ifndef TESTS_MODULES_ZVSCRIPT_TOKEN_STREAM_H
#define TESTS_MODULES_ZVSCRIPT_TOKEN_STREAM_H

// Reading whole token streams for the tokenizer tests and fuzz targets:
// each token as one readable line, and the stream of a text compared with
// the stream read back from its compiled buffer.

#include "modules/zvscript/zvscript_tokenizer.h"

#include "core/node_path.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

// Engine text as UTF-8 with control characters as \xNN, so a token line
// stays on one line.
inline std::string token_text(const String &p_text) {
	std::string out;
	CharString utf8 = p_text.utf8();
	for (int i = 0; i < utf8.length(); i++) {
		unsigned char c = (unsigned char)utf8[i];
		if (c < 0x20) {
			char code[8];
			snprintf(code, sizeof(code), "\\x%02X", c);
			out += code;
		} else {
			out += char(c);
		}
	}
	return out;
}

inline std::string constant_text(const Variant &p_value) {
	char number[64];
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "null";
		case Variant::BOOL:
			return bool(p_value) ? "bool true" : "bool false";
		case Variant::INT:
			snprintf(number, sizeof(number), "int %" PRId64, int64_t(p_value));
			return number;
		case Variant::REAL:
			snprintf(number, sizeof(number), "float %.17g", double(p_value));
			return number;
		case Variant::STRING:
			return "String \"" + token_text(p_value) + "\"";
		case Variant::NODE_PATH:
			return "NodePath " + token_text(String(NodePath(p_value)));
		default:
			return "other " + token_text(Variant::get_type_name(p_value.get_type()));
	}
}

// The token at p_offset: its display name, its payload, and "@line" or
// "@line:column".
inline std::string token_line(const ZVScriptTokenizer &p_tk, int p_offset, bool p_columns) {
	ZVScriptTokenizer::Token kind = p_tk.get_token(p_offset);
	std::string out = ZVScriptTokenizer::get_token_name(kind);
	switch (kind) {
		case ZVScriptTokenizer::TK_IDENTIFIER:
			out += " " + token_text(p_tk.get_token_identifier(p_offset));
			break;
		case ZVScriptTokenizer::TK_CONSTANT:
			out += " " + constant_text(p_tk.get_token_constant(p_offset));
			break;
		case ZVScriptTokenizer::TK_BUILT_IN_FUNC:
			out += std::string(" ") + ZVScriptFunctions::get_func_name(p_tk.get_token_built_in_func(p_offset));
			break;
		case ZVScriptTokenizer::TK_BUILT_IN_TYPE:
			out += " " + token_text(Variant::get_type_name(p_tk.get_token_type(p_offset)));
			break;
		case ZVScriptTokenizer::TK_NEWLINE:
			out += " " + std::to_string(p_tk.get_token_line_indent(p_offset));
			break;
		case ZVScriptTokenizer::TK_ERROR:
			out += " \"" + token_text(p_tk.get_token_error(p_offset)) + "\"";
			break;
		default:
			break;
	}
	out += "@" + std::to_string(p_tk.get_token_line(p_offset));
	if (p_columns) {
		out += ":" + std::to_string(p_tk.get_token_column(p_offset));
	}
	return out;
}

// Every token from the current one up to and including the first TK_EOF
// or TK_ERROR, at most p_limit of them.
inline std::vector<std::string> token_lines(ZVScriptTokenizer &r_tk, bool p_columns, int p_limit = 100000) {
	std::vector<std::string> lines;
	for (int i = 0; i < p_limit; i++) {
		lines.push_back(token_line(r_tk, 0, p_columns));
		ZVScriptTokenizer::Token kind = r_tk.get_token();
		if (kind == ZVScriptTokenizer::TK_EOF || kind == ZVScriptTokenizer::TK_ERROR) {
			break;
		}
		r_tk.advance();
	}
	return lines;
}

inline std::vector<std::string> text_token_lines(const String &p_code, bool p_columns = true, int p_limit = 100000) {
	ZVScriptTokenizerText tk;
	tk.set_code(p_code);
	return token_lines(tk, p_columns, p_limit);
}

// The lines joined with " | ", for tables of expected streams.
inline std::string joined(const std::vector<std::string> &p_lines) {
	std::string out;
	for (const std::string &line : p_lines) {
		out += (out.empty() ? "" : " | ") + line;
	}
	return out;
}

#endif // TESTS_MODULES_ZVSCRIPT_TOKEN_STREAM_H
