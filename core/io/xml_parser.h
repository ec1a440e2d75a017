#ifndef XML_PARSER_H
#define XML_PARSER_H

// A pull parser for XML documents: it copies the whole document into a
// buffer of its own and reports it one node at a time. It checks nothing of
// well-formedness and counts no lines.

#include "core/reference.h"
#include "core/type_info.h"
#include "core/vector.h"

class XMLParser : public Reference {
	ZVCLASS(XMLParser, Reference);

public:
	enum NodeType {
		NODE_NONE,
		NODE_ELEMENT,
		NODE_ELEMENT_END,
		NODE_TEXT,
		NODE_COMMENT,
		NODE_CDATA,
		NODE_UNKNOWN
	};

	struct Attribute {
		String name;
		String value;
	};

private:
	// The document followed by one zero byte; every scan stops at that byte.
	char *data = nullptr;
	char *P = nullptr;
	uint64_t length = 0;
	Vector<String> special_characters;
	String node_name;
	bool node_empty = false;
	NodeType node_type = NODE_NONE;
	uint64_t node_offset = 0;
	Vector<Attribute> attributes;

	String _replace_special_characters(const String &p_str) const;
	bool _set_text(const char *p_start, const char *p_end);
	void _parse_closing_xml_element();
	void _ignore_definition();
	bool _parse_cdata();
	void _parse_comment();
	void _parse_opening_xml_element();
	bool _parse_attribute();
	Error _parse_current_node();
	void _take_buffer(char *p_data, uint64_t p_length);

protected:
	static void _bind_methods();

public:
	// Parses the next node: ERR_FILE_EOF at the end of the document,
	// including text after the last markup, which makes no node.
	Error read();
	NodeType get_node_type();
	// The name of an element, or the text of a comment, CDATA section or
	// processing instruction; empty (reported) for a text node.
	String get_node_name() const;
	// The text of a text node; empty (reported) for any other node.
	String get_node_data() const;
	// Where the parse of the current node began, dropped white space
	// included.
	uint64_t get_node_offset() const;
	int get_attribute_count() const;
	String get_attribute_name(int p_idx) const;
	String get_attribute_value(int p_idx) const;
	bool has_attribute(const String &p_name) const;
	// The first attribute with the name; empty (reported) when none has it.
	String get_attribute_value(const String &p_name) const;
	// The same, empty without any report.
	String get_attribute_value_safe(const String &p_name) const;
	bool is_empty() const;
	// Always 0: lines are not counted.
	int get_current_line() const;

	// Reads on to the current element's own closing element.
	void skip_section();
	// Moves to a byte offset and reads the node there.
	Error seek(uint64_t p_pos);

	// Copies the file or the bytes into a new buffer, cursor at the start.
	Error open(const String &p_path);
	Error open_buffer(const Vector<uint8_t> &p_buffer);

	// Frees the document; the current name and attributes stay.
	void close();

	XMLParser();
	~XMLParser();
};

VARIANT_ENUM_CAST(XMLParser::NodeType);

#endif // XML_PARSER_H
