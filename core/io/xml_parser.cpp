#include "core/io/xml_parser.h"

#include "core/class_db.h"
#include "core/os/file_access.h"

#include <string.h>

// Every scan below stops at the zero byte after the document, so a
// document cut short inside markup is never read past its end.

static bool _is_white_space(char p_c) {
	return p_c == ' ' || p_c == '\t' || p_c == '\n' || p_c == '\r';
}

static String _utf8(const char *p_begin, const char *p_end) {
	return String::utf8(p_begin, int(p_end - p_begin));
}

// Whether the entity name (after its replacement character) stands at p_at.
static bool _entity_at(const CharType *p_at, const String &p_entry) {
	for (int i = 1; i < p_entry.length(); i++) {
		if (p_at[i - 1] != p_entry[i]) {
			return false;
		}
	}
	return true;
}

// Only the five predefined entities; an "&" in the last two characters is
// left alone.
String XMLParser::_replace_special_characters(const String &p_str) const {
	int pos = p_str.find("&");
	if (pos == -1) {
		return p_str;
	}
	int len = p_str.length();
	int old_pos = 0;
	String result;
	while (pos != -1 && pos < len - 2) {
		int special = -1;
		for (int i = 0; i < special_characters.size(); i++) {
			if (_entity_at(p_str.c_str() + pos + 1, special_characters[i])) {
				special = i;
				break;
			}
		}
		if (special != -1) {
			result += p_str.substr(old_pos, pos - old_pos);
			result += special_characters[special][0];
			pos += special_characters[special].length();
		} else {
			result += p_str.substr(old_pos, pos - old_pos + 1);
			pos += 1;
		}
		old_pos = pos;
		pos = p_str.find("&", pos);
	}
	if (old_pos < len) {
		result += p_str.substr(old_pos, len - old_pos);
	}
	return result;
}

// False when the run is white space of at most two bytes, which is dropped.
bool XMLParser::_set_text(const char *p_start, const char *p_end) {
	if (p_end - p_start <= 2) {
		bool blank = true;
		for (const char *c = p_start; c != p_end; c++) {
			blank = blank && _is_white_space(*c);
		}
		if (blank) {
			return false;
		}
	}
	node_type = NODE_TEXT;
	node_name = _replace_special_characters(_utf8(p_start, p_end));
	return true;
}

// The cursor is on the "/"; white space before the ">" stays in the name.
void XMLParser::_parse_closing_xml_element() {
	node_type = NODE_ELEMENT_END;
	node_empty = false;
	attributes.clear();
	++P;
	const char *begin = P;
	while (*P && *P != '>') {
		++P;
	}
	node_name = _utf8(begin, P);
	if (*P) {
		++P;
	}
}

// "<?...>": the name is everything from the "?" up to the ">".
void XMLParser::_ignore_definition() {
	node_type = NODE_UNKNOWN;
	const char *begin = P;
	while (*P && *P != '>') {
		++P;
	}
	node_name.parse_utf8(begin, int(P - begin));
	if (*P) {
		++P;
	}
}

// The cursor is on the "!" of "<![": the opening's eight bytes are skipped
// without being compared.
bool XMLParser::_parse_cdata() {
	node_type = NODE_CDATA;
	for (int i = 0; i < 8 && *P; i++) {
		++P;
	}
	const char *begin = P;
	const char *end = nullptr;
	while (*P && !end) {
		if (*P == '>' && P - begin >= 2 && *(P - 1) == ']' && *(P - 2) == ']') {
			end = P - 2;
		}
		++P;
	}
	node_name = end ? _utf8(begin, end) : String();
	return true;
}

// The cursor is on the "!". Nested "<" and ">" are counted; the text runs
// from the third byte after the "!" to two bytes before the closing ">".
void XMLParser::_parse_comment() {
	node_type = NODE_COMMENT;
	const char *bang = P;
	++P;
	int depth = 1;
	while (*P && depth) {
		if (*P == '>') {
			--depth;
		} else if (*P == '<') {
			++depth;
		}
		++P;
	}
	if (depth) {
		node_name = String();
		return;
	}
	const char *gt = P - 1;
	if (gt - bang - 1 < 4) {
		node_name = String();
		return;
	}
	node_name = _utf8(bang + 3, gt - 2);
}

// One attribute at the cursor: its name runs to white space or "=", its
// value between the next pair of matching quotes. False when the document
// ends inside it.
bool XMLParser::_parse_attribute() {
	const char *name_begin = P;
	while (*P && !_is_white_space(*P) && *P != '=') {
		++P;
	}
	if (!*P) {
		return false;
	}
	const char *name_end = P;
	++P;
	while (*P && *P != '"' && *P != '\'') {
		++P;
	}
	if (!*P) {
		return false;
	}
	const char quote = *P;
	++P;
	const char *value_begin = P;
	while (*P && *P != quote) {
		++P;
	}
	if (!*P) {
		return false;
	}
	Attribute attr;
	attr.name = _utf8(name_begin, name_end);
	attr.value = _replace_special_characters(_utf8(value_begin, P));
	attributes.push_back(attr);
	++P;
	return true;
}

void XMLParser::_parse_opening_xml_element() {
	node_type = NODE_ELEMENT;
	node_empty = false;
	attributes.clear();
	const char *name_begin = P;
	while (*P && *P != '>' && !_is_white_space(*P)) {
		++P;
	}
	const char *name_end = P;
	while (*P && *P != '>') {
		if (_is_white_space(*P)) {
			++P;
		} else if (*P == '/') {
			++P;
			node_empty = true;
			break;
		} else if (!_parse_attribute()) {
			break;
		}
	}
	if (name_end > name_begin && *(name_end - 1) == '/') {
		--name_end;
		node_empty = true;
	}
	node_name = _utf8(name_begin, name_end);
	if (*P) {
		++P;
	}
}

// ERR_FILE_EOF, with the current node unchanged, when only text remains:
// text with no markup after it makes no node.
Error XMLParser::_parse_current_node() {
	const char *start = P;
	uint64_t offset = uint64_t(P - data);
	while (*P && *P != '<') {
		++P;
	}
	if (!*P) {
		return ERR_FILE_EOF;
	}
	node_offset = offset;
	if (P != start && _set_text(start, P)) {
		return OK;
	}
	++P;
	switch (*P) {
		case '/':
			_parse_closing_xml_element();
			break;
		case '?':
			_ignore_definition();
			break;
		case '!':
			if (P[1] == '[') {
				_parse_cdata();
			} else {
				_parse_comment();
			}
			break;
		default:
			_parse_opening_xml_element();
			break;
	}
	return OK;
}

Error XMLParser::read() {
	if (!data || !P || uint64_t(P - data) >= length - 1 || !*P) {
		return ERR_FILE_EOF;
	}
	return _parse_current_node();
}

XMLParser::NodeType XMLParser::get_node_type() {
	return node_type;
}

String XMLParser::get_node_name() const {
	ERR_FAIL_COND_V(node_type == NODE_TEXT, "");
	return node_name;
}

String XMLParser::get_node_data() const {
	ERR_FAIL_COND_V(node_type != NODE_TEXT, "");
	return node_name;
}

uint64_t XMLParser::get_node_offset() const {
	return node_offset;
}

int XMLParser::get_attribute_count() const {
	return attributes.size();
}

String XMLParser::get_attribute_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].name;
}

String XMLParser::get_attribute_value(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].value;
}

static int _find_attribute(const Vector<XMLParser::Attribute> &p_attributes, const String &p_name) {
	for (int i = 0; i < p_attributes.size(); i++) {
		if (p_attributes[i].name == p_name) {
			return i;
		}
	}
	return -1;
}

bool XMLParser::has_attribute(const String &p_name) const {
	return _find_attribute(attributes, p_name) != -1;
}

String XMLParser::get_attribute_value(const String &p_name) const {
	int idx = _find_attribute(attributes, p_name);
	if (idx < 0) {
		ERR_EXPLAIN("Attribute not found: " + p_name);
	}
	ERR_FAIL_COND_V(idx < 0, "");
	return attributes[idx].value;
}

String XMLParser::get_attribute_value_safe(const String &p_name) const {
	int idx = _find_attribute(attributes, p_name);
	if (idx < 0) {
		return "";
	}
	return attributes[idx].value;
}

bool XMLParser::is_empty() const {
	return node_empty;
}

int XMLParser::get_current_line() const {
	return 0;
}

void XMLParser::skip_section() {
	if (node_empty) {
		return;
	}
	int depth = 1;
	while (read() == OK) {
		if (node_type == NODE_ELEMENT && !node_empty) {
			depth++;
		} else if (node_type == NODE_ELEMENT_END) {
			if (depth == 1) {
				return;
			}
			depth--;
		}
	}
}

Error XMLParser::seek(uint64_t p_pos) {
	ERR_FAIL_COND_V(!data, ERR_FILE_EOF);
	ERR_FAIL_COND_V(p_pos >= length, ERR_FILE_EOF);
	P = data + p_pos;
	return read();
}

// --- Documents ---

// Owns p_data (p_length bytes and a zero after them) from now on.
void XMLParser::_take_buffer(char *p_data, uint64_t p_length) {
	if (data) {
		memdelete_arr(data);
	}
	data = p_data;
	length = p_length;
	P = data;
}

Error XMLParser::open_buffer(const Vector<uint8_t> &p_buffer) {
	ERR_FAIL_COND_V(p_buffer.size() == 0, ERR_INVALID_DATA);
	char *buffer = memnew_arr(char, p_buffer.size() + 1);
	memcpy(buffer, p_buffer.ptr(), p_buffer.size());
	buffer[p_buffer.size()] = 0;
	_take_buffer(buffer, p_buffer.size());
	return OK;
}

// Reads the whole file in pieces that fit get_buffer's count.
static bool _read_all(FileAccess *p_file, char *r_buffer, uint64_t p_length) {
	uint64_t done = 0;
	while (done < p_length) {
		int piece = int(MIN(p_length - done, uint64_t(1) << 30));
		int got = p_file->get_buffer(reinterpret_cast<uint8_t *>(r_buffer + done), piece);
		if (got <= 0) {
			return false;
		}
		done += got;
	}
	return true;
}

Error XMLParser::open(const String &p_path) {
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, err);
	uint64_t file_length = file->get_len();
	if (file_length < 1) {
		// Forget the old document too, so reads report the end until the
		// next successful open.
		memdelete(file);
		_take_buffer(nullptr, 0);
		P = nullptr;
		ERR_FAIL_COND_V(length < 1, ERR_FILE_CORRUPT);
	}
	char *buffer = memnew_arr(char, file_length + 1);
	bool complete = _read_all(file, buffer, file_length);
	memdelete(file);
	if (!complete) {
		memdelete_arr(buffer);
		return ERR_FILE_CANT_READ;
	}
	buffer[file_length] = 0;
	_take_buffer(buffer, file_length);
	return OK;
}

void XMLParser::close() {
	if (data) {
		memdelete_arr(data);
	}
	data = nullptr;
	P = nullptr;
	length = 0;
	node_empty = false;
	node_type = NODE_NONE;
	node_offset = 0;
}

void XMLParser::_bind_methods() {
	ClassDB::bind_method(D_METHOD("read"), &XMLParser::read);
	ClassDB::bind_method(D_METHOD("get_node_type"), &XMLParser::get_node_type);
	ClassDB::bind_method(D_METHOD("get_node_name"), &XMLParser::get_node_name);
	ClassDB::bind_method(D_METHOD("get_node_data"), &XMLParser::get_node_data);
	ClassDB::bind_method(D_METHOD("get_node_offset"), &XMLParser::get_node_offset);
	ClassDB::bind_method(D_METHOD("get_attribute_count"), &XMLParser::get_attribute_count);
	ClassDB::bind_method(D_METHOD("get_attribute_name", "idx"), &XMLParser::get_attribute_name);
	ClassDB::bind_method(D_METHOD("get_attribute_value", "idx"), (String(XMLParser::*)(int) const) & XMLParser::get_attribute_value);
	ClassDB::bind_method(D_METHOD("has_attribute", "name"), &XMLParser::has_attribute);
	ClassDB::bind_method(D_METHOD("get_named_attribute_value", "name"), (String(XMLParser::*)(const String &) const) & XMLParser::get_attribute_value);
	ClassDB::bind_method(D_METHOD("get_named_attribute_value_safe", "name"), &XMLParser::get_attribute_value_safe);
	ClassDB::bind_method(D_METHOD("is_empty"), &XMLParser::is_empty);
	ClassDB::bind_method(D_METHOD("get_current_line"), &XMLParser::get_current_line);
	ClassDB::bind_method(D_METHOD("skip_section"), &XMLParser::skip_section);
	ClassDB::bind_method(D_METHOD("seek", "position"), &XMLParser::seek);
	ClassDB::bind_method(D_METHOD("open", "file"), &XMLParser::open);
	ClassDB::bind_method(D_METHOD("open_buffer", "buffer"), &XMLParser::open_buffer);

	BIND_ENUM_CONSTANT(NODE_NONE);
	BIND_ENUM_CONSTANT(NODE_ELEMENT);
	BIND_ENUM_CONSTANT(NODE_ELEMENT_END);
	BIND_ENUM_CONSTANT(NODE_TEXT);
	BIND_ENUM_CONSTANT(NODE_COMMENT);
	BIND_ENUM_CONSTANT(NODE_CDATA);
	BIND_ENUM_CONSTANT(NODE_UNKNOWN);
}

XMLParser::XMLParser() {
	special_characters.push_back("&amp;");
	special_characters.push_back("<lt;");
	special_characters.push_back(">gt;");
	special_characters.push_back("\"quot;");
	special_characters.push_back("'apos;");
}

XMLParser::~XMLParser() {
	if (data) {
		memdelete_arr(data);
	}
}
