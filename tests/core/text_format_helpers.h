#ifndef TESTS_TEXT_FORMAT_HELPERS_H
#define TESTS_TEXT_FORMAT_HELPERS_H

// Helpers for the text format tests: reading the text value syntax from a
// String or from a file's bytes (a memory file, with a real file's end
// behaviour), and comparing texts in their UTF-8 form.

#include "core/io/file_access_memory.h"
#include "core/variant_parser.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// One source of the text value syntax: a string stream over the text, or a
// file stream over its UTF-8 bytes.
class TextSource {
	std::string bytes;
	FileAccessMemory file;
	VariantParser::StreamString string_stream;
	VariantParser::StreamFile file_stream;

public:
	VariantParser::Stream *stream = nullptr;

	TextSource(const std::string &p_utf8, bool p_from_file) :
			bytes(p_utf8) {
		if (p_from_file) {
			file.open_custom(reinterpret_cast<const uint8_t *>(bytes.data()), int(bytes.size()));
			file_stream.file = &file;
			stream = &file_stream;
		} else {
			string_stream.text = String::utf8(bytes.c_str(), int(bytes.size()));
			stream = &string_stream;
		}
	}
	TextSource(const TextSource &) = delete;
	TextSource &operator=(const TextSource &) = delete;
};

// The outcome of reading one value.
struct ParseResult {
	Error err = OK;
	Variant value;
	std::string error_text;
	int line = 0;
};

inline ParseResult parse_text(const std::string &p_utf8, bool p_from_file = false, bool p_allow_objects = true) {
	TextSource source(p_utf8, p_from_file);
	ParseResult r;
	String err_str;
	r.err = VariantParser::parse(source.stream, r.value, err_str, r.line, nullptr, p_allow_objects);
	r.error_text = str(err_str);
	return r;
}

inline std::string write_text(const Variant &p_value) {
	String out;
	VariantWriter::write_to_string(p_value, out);
	return str(out);
}

#endif // TESTS_TEXT_FORMAT_HELPERS_H
