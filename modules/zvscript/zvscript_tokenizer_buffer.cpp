// The compiled token buffer: writing it from source text, reading it back,
// and serving the parser from it.
//
// Layout, every integer u32 little-endian: "ZVSC", version, the counts of
// identifiers, constants, line entries and tokens; the identifier records
// (length, then the scrambled UTF-8 text, zero-terminated and padded to
// the length, a multiple of 4); the constants in the binary Variant
// encoding; the line entries (token index, line | column << 24); the
// tokens, one byte, or four with bit 7 of the first set when the word
// (kind | operand << 8) does not fit in one.

#include "modules/zvscript/zvscript_tokenizer.h"

#include "core/error_macros.h"
#include "core/hash_map.h"
#include "core/io/marshalls.h"
#include "core/node_path.h"
#include "core/sort.h"

#include <cstring>

namespace {

const uint8_t MAGIC[4] = { 'Z', 'V', 'S', 'C' };
const int HEADER_SIZE = 24;
// The binary Variant encoding's header flag for a 64-bit payload, and the
// words of its NodePath form.
const uint32_t ENCODE_FLAG_64 = 1 << 16;
const uint32_t NODE_PATH_LISTS = 0x80000000; // else the path as text
const uint32_t NODE_PATH_ABSOLUTE = 1;
const uint32_t NODE_PATH_EXTRA_SUBNAME = 2; // an older writer's property name

void put_u32(Vector<uint8_t> &r_buf, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_buf.push_back(uint8_t(p_value >> (8 * i)));
	}
}

uint32_t get_u32(const uint8_t *p_buf) {
	return uint32_t(p_buf[0]) | (uint32_t(p_buf[1]) << 8) | (uint32_t(p_buf[2]) << 16) | (uint32_t(p_buf[3]) << 24);
}

// Only what the text tokenizer produces may come back from a file: never
// objects, which a crafted file could otherwise make the loader build.
bool is_token_constant_type(uint32_t p_type) {
	switch (p_type) {
		case Variant::NIL:
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
		case Variant::STRING:
		case Variant::NODE_PATH:
			return true;
		default:
			return false;
	}
}

struct LineEntrySort {
	uint32_t token;
	uint32_t value;
	int order; // position in the file: a later entry for a token wins
	bool operator<(const LineEntrySort &p_other) const {
		return token != p_other.token ? token < p_other.token : order < p_other.order;
	}
};

} // namespace

// --- Writing ---

// The token stream of a text as tables, gathered before any byte is written.
struct ZVScriptTokenizerBuffer::TokenTables {
	HashMap<StringName, uint32_t, StringNameHasher> identifier_index;
	Vector<StringName> identifiers;
	HashMap<Variant, uint32_t, VariantHasher, VariantComparator> constant_index;
	Vector<Variant> constants;
	Vector<uint32_t> line_tokens;
	Vector<uint32_t> line_values;
	Vector<uint32_t> tokens;

	uint32_t add_identifier(const StringName &p_name) {
		if (const uint32_t *index = identifier_index.getptr(p_name)) {
			return *index;
		}
		uint32_t index = identifiers.size();
		identifier_index[p_name] = index;
		identifiers.push_back(p_name);
		return index;
	}

	// Equal by the hash comparison: 1 and 1.0 stay two entries.
	uint32_t add_constant(const Variant &p_value) {
		if (const uint32_t *index = constant_index.getptr(p_value)) {
			return *index;
		}
		uint32_t index = constants.size();
		constant_index[p_value] = index;
		constants.push_back(p_value);
		return index;
	}
};

namespace {

void write_identifier(Vector<uint8_t> &r_buf, const StringName &p_name) {
	CharString utf8 = String(p_name).utf8();
	int text_length = utf8.length();
	uint32_t length = uint32_t(text_length + 1 + 3) & ~3u;
	put_u32(r_buf, length);
	for (uint32_t i = 0; i < length; i++) {
		uint8_t byte = int(i) < text_length ? uint8_t(utf8[i]) : 0;
		r_buf.push_back(byte ^ ZVScriptTokenizerBuffer::IDENTIFIER_SCRAMBLE);
	}
}

// The binary Variant encoding writes every float in single precision, so
// 0.1 would load as 0.100000001. A float that single precision would
// change goes in the encoding's 64-bit form, which every reader decodes.
void write_double(Vector<uint8_t> &r_buf, double p_value) {
	uint64_t bits = 0;
	memcpy(&bits, &p_value, sizeof(bits));
	put_u32(r_buf, Variant::REAL | ENCODE_FLAG_64);
	put_u32(r_buf, uint32_t(bits));
	put_u32(r_buf, uint32_t(bits >> 32));
}

// The root path "/" has no names, and the encoding's name lists cannot
// tell it from the empty path. It goes in the encoding's text form
// (its byte count, without bit 31, then the UTF-8 text, unpadded).
bool is_bare_root(const NodePath &p_path) {
	return p_path.is_absolute() && p_path.get_name_count() == 0 && p_path.get_subname_count() == 0;
}

void write_path_text(Vector<uint8_t> &r_buf, const NodePath &p_path) {
	CharString utf8 = String(p_path).utf8();
	put_u32(r_buf, Variant::NODE_PATH);
	put_u32(r_buf, uint32_t(utf8.length()));
	for (int i = 0; i < utf8.length(); i++) {
		r_buf.push_back(uint8_t(utf8[i]));
	}
}

Error write_constant(Vector<uint8_t> &r_buf, const Variant &p_value) {
	if (p_value.get_type() == Variant::REAL && double(float(double(p_value))) != double(p_value)) {
		write_double(r_buf, p_value);
		return OK;
	}
	if (p_value.get_type() == Variant::NODE_PATH && is_bare_root(p_value)) {
		write_path_text(r_buf, p_value);
		return OK;
	}
	int length = 0;
	Error err = encode_variant(p_value, nullptr, length, false);
	if (err != OK) {
		return err;
	}
	int at = r_buf.size();
	r_buf.resize(at + length);
	return encode_variant(p_value, r_buf.ptrw() + at, length, false);
}

void write_token(Vector<uint8_t> &r_buf, uint32_t p_word) {
	if (p_word <= 0xFF) {
		r_buf.push_back(uint8_t(p_word));
		return;
	}
	put_u32(r_buf, p_word | ZVScriptTokenizerBuffer::TOKEN_BYTE_MASK);
}

} // namespace

// The tokens of the text into the tables, up to and including TK_EOF;
// false at a lexical error.
bool ZVScriptTokenizerBuffer::_gather_tokens(const String &p_code, TokenTables &r_tables) {
	ZVScriptTokenizerText tt;
	tt.set_code(p_code);
	int last_line = -1;
	for (bool done = false; !done; tt.advance()) {
		Token kind = tt.get_token();
		done = kind == TK_EOF;
		int line = tt.get_token_line();
		if (line != last_line) {
			// Each line's entry points at the token that opens it.
			r_tables.line_tokens.push_back(r_tables.tokens.size());
			r_tables.line_values.push_back(uint32_t(line) & TOKEN_LINE_MASK);
			last_line = line;
		}
		uint32_t operand = 0;
		switch (kind) {
			case TK_IDENTIFIER:
				operand = r_tables.add_identifier(tt.get_token_identifier());
				break;
			case TK_CONSTANT:
				operand = r_tables.add_constant(tt.get_token_constant());
				break;
			case TK_BUILT_IN_TYPE:
				operand = tt.get_token_type();
				break;
			case TK_BUILT_IN_FUNC:
				operand = tt.get_token_built_in_func();
				break;
			case TK_NEWLINE:
				operand = tt.get_token_line_indent();
				break;
			case TK_ERROR:
				return false;
			default:
				break;
		}
		r_tables.tokens.push_back(uint32_t(kind) | (operand << TOKEN_BITS));
	}
	return true;
}

Vector<uint8_t> ZVScriptTokenizerBuffer::parse_code_string(const String &p_code) {
	TokenTables tables;
	if (!_gather_tokens(p_code, tables)) {
		ERR_FAIL_V(Vector<uint8_t>());
	}
	Vector<uint8_t> buf;
	for (uint8_t byte : MAGIC) {
		buf.push_back(byte);
	}
	put_u32(buf, BYTECODE_VERSION);
	put_u32(buf, tables.identifiers.size());
	put_u32(buf, tables.constants.size());
	put_u32(buf, tables.line_tokens.size());
	put_u32(buf, tables.tokens.size());
	for (int i = 0; i < tables.identifiers.size(); i++) {
		write_identifier(buf, tables.identifiers[i]);
	}
	for (int i = 0; i < tables.constants.size(); i++) {
		Error err = write_constant(buf, tables.constants[i]);
		ERR_FAIL_COND_V(err != OK, Vector<uint8_t>());
	}
	for (int i = 0; i < tables.line_tokens.size(); i++) {
		put_u32(buf, tables.line_tokens[i]);
		put_u32(buf, tables.line_values[i]);
	}
	for (int i = 0; i < tables.tokens.size(); i++) {
		write_token(buf, tables.tokens[i]);
	}
	return buf;
}

// --- Reading ---

struct ZVScriptTokenizerBuffer::Cursor {
	const uint8_t *b;
	uint64_t left; // bytes from b to the end of the buffer

	void skip(uint64_t p_bytes) {
		b += p_bytes;
		left -= p_bytes;
	}
};

namespace {

// UTF-8 exactly as the writer had it. parse_utf8 drops a byte-order mark
// at the start and stops at a zero byte, which would turn "\uFEFFx" into
// "x" and "a\u0000b" into "a"; both are taken apart here.
String utf8_exact(const uint8_t *p_bytes, uint32_t p_len) {
	String out;
	uint32_t pos = 0;
	while (pos < p_len) {
		if (p_bytes[pos] == 0) {
			out += CharType(0);
			pos++;
			continue;
		}
		if (p_len - pos >= 3 && p_bytes[pos] == 0xEF && p_bytes[pos + 1] == 0xBB && p_bytes[pos + 2] == 0xBF) {
			out += CharType(0xFEFF);
			pos += 3;
			continue;
		}
		uint32_t end = pos;
		while (end < p_len && p_bytes[end] != 0) {
			end++;
		}
		String run;
		run.parse_utf8(reinterpret_cast<const char *>(p_bytes + pos), int(end - pos));
		out += run;
		pos = end;
	}
	return out;
}

// A counted text of the binary Variant encoding at r_ofs bytes into the
// cursor's data: its byte count, the UTF-8 bytes, and, when padded, zero
// bytes up to a multiple of 4. False when it does not fit.
bool read_text(const ZVScriptTokenizerBuffer::Cursor &p_c, uint64_t &r_ofs, bool p_padded, String &r_text) {
	if (p_c.left - r_ofs < 4) {
		return false;
	}
	uint32_t length = get_u32(p_c.b + r_ofs);
	uint64_t total = uint64_t(length) + (p_padded ? (4 - length % 4) % 4 : 0);
	if (total > p_c.left - r_ofs - 4) {
		return false;
	}
	r_text = utf8_exact(p_c.b + r_ofs + 4, length);
	r_ofs += 4 + total;
	return true;
}

// A NodePath of the binary Variant encoding after its type word: the text
// form, or the name and sub-name lists.
bool read_node_path(const ZVScriptTokenizerBuffer::Cursor &p_c, uint64_t &r_ofs, NodePath &r_path) {
	if (p_c.left - r_ofs < 4) {
		return false;
	}
	uint32_t first = get_u32(p_c.b + r_ofs);
	if (!(first & NODE_PATH_LISTS)) {
		String text;
		if (!read_text(p_c, r_ofs, false, text)) {
			return false;
		}
		r_path = NodePath(text);
		return true;
	}
	if (p_c.left - r_ofs < 12) {
		return false;
	}
	uint64_t name_count = first & ~NODE_PATH_LISTS;
	uint64_t subname_count = get_u32(p_c.b + r_ofs + 4);
	uint32_t flags = get_u32(p_c.b + r_ofs + 8);
	if (flags & NODE_PATH_EXTRA_SUBNAME) {
		subname_count++;
	}
	r_ofs += 12;
	Vector<StringName> names;
	Vector<StringName> subnames;
	// Every text takes at least 4 bytes, so the loop ends with the data.
	for (uint64_t i = 0; i < name_count + subname_count; i++) {
		String text;
		if (!read_text(p_c, r_ofs, true, text)) {
			return false;
		}
		(i < name_count ? names : subnames).push_back(text);
	}
	r_path = NodePath(names, subnames, flags & NODE_PATH_ABSOLUTE);
	return true;
}

} // namespace

void ZVScriptTokenizerBuffer::_clear() {
	identifiers.clear();
	constants.clear();
	lines.clear();
	tokens.clear();
	token = 0;
}

Error ZVScriptTokenizerBuffer::set_code_buffer(const Vector<uint8_t> &p_buffer) {
	_clear();
	Error err = _load(p_buffer.ptr(), p_buffer.size());
	if (err != OK) {
		// Nothing half-read stays: the stream presents TK_EOF.
		_clear();
	}
	return err;
}

Error ZVScriptTokenizerBuffer::_load(const uint8_t *p_buf, int p_size) {
	ERR_FAIL_COND_V(p_size < HEADER_SIZE || memcmp(p_buf, MAGIC, 4) != 0, ERR_INVALID_DATA);
	uint32_t version = get_u32(p_buf + 4);
	if (version > BYTECODE_VERSION) {
		ERR_EXPLAIN("Bytecode is too New! Please use a newer engine version.");
		ERR_FAIL_COND_V(version > BYTECODE_VERSION, ERR_INVALID_DATA);
	}
	uint32_t identifier_count = get_u32(p_buf + 8);
	uint32_t constant_count = get_u32(p_buf + 12);
	uint32_t line_count = get_u32(p_buf + 16);
	uint32_t token_count = get_u32(p_buf + 20);
	// Every count is checked against the bytes left before anything is
	// sized, so a short file cannot ask for gigabytes.
	Cursor c = { p_buf + HEADER_SIZE, uint64_t(p_size - HEADER_SIZE) };

	Error err = _read_identifiers(c, identifier_count);
	if (err == OK) {
		err = _read_constants(c, constant_count);
	}
	if (err != OK) {
		return err;
	}
	ERR_FAIL_COND_V(uint64_t(line_count) * 8 > c.left, ERR_INVALID_DATA);
	_read_lines(c.b, line_count);
	c.skip(uint64_t(line_count) * 8);
	err = _read_tokens(c, token_count);
	if (err != OK) {
		return err;
	}
	// Readers stop at TK_EOF and advance refuses to pass the last token,
	// so a stream that does not end with one would keep a reader waiting.
	ERR_FAIL_COND_V(tokens.empty() || Token(tokens[tokens.size() - 1] & TOKEN_MASK) != TK_EOF, ERR_INVALID_DATA);
	token = 0;
	return OK;
}

Error ZVScriptTokenizerBuffer::_read_identifiers(Cursor &r_c, uint32_t p_count) {
	// A record takes at least its length word.
	ERR_FAIL_COND_V(uint64_t(p_count) * 4 > r_c.left, ERR_INVALID_DATA);
	identifiers.resize(p_count);
	for (uint32_t i = 0; i < p_count; i++) {
		ERR_FAIL_COND_V(r_c.left < 4, ERR_INVALID_DATA);
		uint32_t length = get_u32(r_c.b);
		// A record is never empty and always whole words, so the forced
		// terminator lands inside it.
		ERR_FAIL_COND_V(length == 0 || length % 4 != 0 || uint64_t(length) + 4 > r_c.left, ERR_INVALID_DATA);
		Vector<char> text;
		text.resize(length);
		char *w = text.ptrw();
		for (uint32_t j = 0; j < length; j++) {
			w[j] = char(r_c.b[4 + j] ^ IDENTIFIER_SCRAMBLE);
		}
		w[length - 1] = 0;
		String name;
		name.parse_utf8(w);
		identifiers.set(i, name);
		r_c.skip(4 + uint64_t(length));
	}
	return OK;
}

Error ZVScriptTokenizerBuffer::_read_constants(Cursor &r_c, uint32_t p_count) {
	// A constant takes at least its 4-byte type word.
	ERR_FAIL_COND_V(uint64_t(p_count) * 4 > r_c.left, ERR_INVALID_DATA);
	constants.resize(p_count);
	for (uint32_t i = 0; i < p_count; i++) {
		ERR_FAIL_COND_V(r_c.left < 4, ERR_INVALID_DATA);
		// The type is checked before decoding: nothing else is built.
		uint32_t type = r_c.b[0];
		ERR_FAIL_COND_V(!is_token_constant_type(type), ERR_INVALID_DATA);
		Variant value;
		uint64_t length = 4;
		if (type == Variant::STRING) {
			String text;
			ERR_FAIL_COND_V(!read_text(r_c, length, true, text), ERR_INVALID_DATA);
			value = text;
		} else if (type == Variant::NODE_PATH) {
			NodePath path;
			ERR_FAIL_COND_V(!read_node_path(r_c, length, path), ERR_INVALID_DATA);
			value = path;
		} else {
			int decoded = 0;
			Error err = decode_variant(value, r_c.b, int(r_c.left), &decoded, false);
			if (err != OK) {
				return err;
			}
			length = uint64_t(decoded);
		}
		constants.set(i, value);
		r_c.skip(length);
	}
	return OK;
}

Error ZVScriptTokenizerBuffer::_read_tokens(Cursor &r_c, uint32_t p_count) {
	// A token takes at least one byte.
	ERR_FAIL_COND_V(uint64_t(p_count) > r_c.left, ERR_INVALID_DATA);
	tokens.resize(p_count);
	uint32_t *t = tokens.ptrw();
	for (uint32_t i = 0; i < p_count; i++) {
		ERR_FAIL_COND_V(r_c.left < 1, ERR_INVALID_DATA);
		uint32_t word = r_c.b[0];
		int length = 1;
		if (word & TOKEN_BYTE_MASK) {
			ERR_FAIL_COND_V(r_c.left < 4, ERR_INVALID_DATA);
			word = get_u32(r_c.b) & ~uint32_t(TOKEN_BYTE_MASK);
			length = 4;
		}
		ERR_FAIL_COND_V(!_is_valid_word(word), ERR_INVALID_DATA);
		t[i] = word;
		r_c.skip(length);
	}
	return OK;
}

// Line entries sorted by token index; when a token index comes twice the
// later entry wins. Sorting (rather than inserting one by one) keeps a
// file with entries out of order from costing quadratic time.
void ZVScriptTokenizerBuffer::_read_lines(const uint8_t *p_buf, uint32_t p_count) {
	Vector<LineEntrySort> entries;
	entries.resize(p_count);
	LineEntrySort *e = entries.ptrw();
	for (uint32_t i = 0; i < p_count; i++) {
		e[i].token = get_u32(p_buf + i * 8);
		e[i].value = get_u32(p_buf + i * 8 + 4);
		e[i].order = int(i);
	}
	entries.sort();
	for (uint32_t i = 0; i < p_count; i++) {
		if (i + 1 < p_count && e[i + 1].token == e[i].token) {
			continue;
		}
		LineEntry entry;
		entry.token = e[i].token;
		entry.value = e[i].value;
		lines.push_back(entry);
	}
}

// A kind outside the table, or a type or function id that the enumerations
// cannot hold, would reach the parser as a value it cannot represent.
bool ZVScriptTokenizerBuffer::_is_valid_word(uint32_t p_word) {
	uint32_t kind = p_word & TOKEN_MASK;
	uint32_t operand = p_word >> TOKEN_BITS;
	if (kind >= TK_MAX) {
		return false;
	}
	if (kind == TK_BUILT_IN_TYPE) {
		return operand < Variant::VARIANT_MAX;
	}
	if (kind == TK_BUILT_IN_FUNC) {
		return operand < ZVScriptFunctions::FUNC_MAX;
	}
	return true;
}

// --- Getters ---

const Variant &ZVScriptTokenizerBuffer::get_token_constant(int p_offset) const {
	int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), nil);
	uint32_t constant = tokens[offset] >> TOKEN_BITS;
	ERR_FAIL_INDEX_V(constant, (uint32_t)constants.size(), nil);
	return constants[constant];
}

ZVScriptTokenizer::Token ZVScriptTokenizerBuffer::get_token(int p_offset) const {
	int64_t offset = int64_t(token) + p_offset;
	if (offset < 0 || offset >= tokens.size()) {
		return TK_EOF;
	}
	return Token(tokens[offset] & TOKEN_MASK);
}

StringName ZVScriptTokenizerBuffer::get_token_identifier(int p_offset) const {
	int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), StringName());
	uint32_t identifier = tokens[offset] >> TOKEN_BITS;
	ERR_FAIL_INDEX_V(identifier, (uint32_t)identifiers.size(), StringName());
	return identifiers[identifier];
}

// The operand getters do not check the kind; an operand that their
// enumeration cannot hold answers the neutral value instead.
ZVScriptFunctions::Function ZVScriptTokenizerBuffer::get_token_built_in_func(int p_offset) const {
	int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), ZVScriptFunctions::FUNC_MAX);
	uint32_t func = tokens[offset] >> TOKEN_BITS;
	return func < ZVScriptFunctions::FUNC_MAX ? ZVScriptFunctions::Function(func) : ZVScriptFunctions::FUNC_MAX;
}

Variant::Type ZVScriptTokenizerBuffer::get_token_type(int p_offset) const {
	int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), Variant::NIL);
	uint32_t type = tokens[offset] >> TOKEN_BITS;
	return type < Variant::VARIANT_MAX ? Variant::Type(type) : Variant::NIL;
}

uint32_t ZVScriptTokenizerBuffer::_line_value(int p_offset) const {
	if (lines.empty()) {
		return 0;
	}
	// The greatest entry not above the index; one before the first entry
	// takes the first.
	int64_t offset = int64_t(token) + p_offset;
	const LineEntry *e = lines.ptr();
	int low = 0;
	int high = lines.size() - 1;
	int found = 0;
	while (low <= high) {
		int middle = (low + high) / 2;
		if (int64_t(e[middle].token) <= offset) {
			found = middle;
			low = middle + 1;
		} else {
			high = middle - 1;
		}
	}
	return e[found].value;
}

int ZVScriptTokenizerBuffer::get_token_line(int p_offset) const {
	return int(_line_value(p_offset) & TOKEN_LINE_MASK);
}

int ZVScriptTokenizerBuffer::get_token_column(int p_offset) const {
	return int(_line_value(p_offset) >> TOKEN_LINE_BITS);
}

int ZVScriptTokenizerBuffer::get_token_line_indent(int p_offset) const {
	int64_t offset = int64_t(token) + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), 0);
	return int(tokens[offset] >> TOKEN_BITS);
}

String ZVScriptTokenizerBuffer::get_token_error(int) const {
	ERR_FAIL_V(String());
}

void ZVScriptTokenizerBuffer::advance(int p_amount) {
	int64_t target = int64_t(p_amount) + token;
	if (target < 0 || target >= tokens.size()) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, target, tokens.size(), "p_amount + token", "tokens.size()");
		return;
	}
	token = int(target);
}
