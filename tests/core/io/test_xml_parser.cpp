#include "core/io/xml_parser.h"

#include "core/class_db.h"
#include "core/io/io_files_fixture.h"
#include "core/text_format_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

Vector<uint8_t> buffer_of(const std::string &p_bytes) {
	Vector<uint8_t> v;
	for (char c : p_bytes) {
		v.push_back(uint8_t(c));
	}
	return v;
}

// The current node as text: "TYPE name [attr=value,...] @offset".
std::string describe(XMLParser &p_parser) {
	static const char *names[] = { "NONE", "ELEMENT", "ELEMENT_END", "TEXT", "COMMENT", "CDATA", "UNKNOWN" };
	XMLParser::NodeType type = p_parser.get_node_type();
	std::string out = names[type];
	out += " " + str(type == XMLParser::NODE_TEXT ? p_parser.get_node_data() : p_parser.get_node_name());
	if (type == XMLParser::NODE_ELEMENT) {
		out += " [";
		for (int i = 0; i < p_parser.get_attribute_count(); i++) {
			out += (i ? "," : "") + str(p_parser.get_attribute_name(i)) + "=" + str(p_parser.get_attribute_value(i));
		}
		out += "]";
		if (p_parser.is_empty()) {
			out += "/";
		}
	}
	return out;
}

// Every node of the document, then the code that ended the reading.
Strings read_all_nodes(const std::string &p_doc) {
	Ref<XMLParser> parser;
	parser.instance();
	EXPECT_EQ(parser->open_buffer(buffer_of(p_doc)), OK);
	Strings out;
	for (int i = 0; i < 50; i++) {
		Error err = parser->read();
		if (err != OK) {
			out.push_back("end " + std::to_string(err));
			break;
		}
		out.push_back(describe(*parser.ptr()));
	}
	return out;
}

} // namespace

TEST(XMLParser, ReadsNodeByNode) {
	struct Case {
		const char *doc;
		Strings nodes;
	};
	const Case cases[] = {
		{ "<a x='1' y=\"2\">hi &amp; bye</a>", { "ELEMENT a [x=1,y=2]", "TEXT hi & bye", "ELEMENT_END a", "end 18" } },
		{ "<br/><br />", { "ELEMENT br []/", "ELEMENT br []/", "end 18" } },
		{ "<a>\n</a>", { "ELEMENT a []", "ELEMENT_END a", "end 18" } },
		{ "<a>\n\n\n</a>", { "ELEMENT a []", "TEXT \n\n\n", "ELEMENT_END a", "end 18" } },
		{ "<t>&lt;&gt;&quot;&apos;&amp;</t>", { "ELEMENT t []", "TEXT <>\"'&", "ELEMENT_END t", "end 18" } },
		{ "<t>&#65; &foo; & a&amp;b</t>", { "ELEMENT t []", "TEXT &#65; &foo; & a&b", "ELEMENT_END t", "end 18" } },
		{ "<t>x&amp</t>", { "ELEMENT t []", "TEXT x&amp", "ELEMENT_END t", "end 18" } },
		{ "<!-- a <b> c --><x/>", { "COMMENT  a <b> c ", "ELEMENT x []/", "end 18" } },
		{ "<!-- a > b --><x/>", { "COMMENT  ", "TEXT  b -->", "ELEMENT x []/", "end 18" } },
		{ "<!DOCTYPE note><x/>", { "COMMENT CTYPE no", "ELEMENT x []/", "end 18" } },
		{ "<!--><x/>", { "COMMENT ", "ELEMENT x []/", "end 18" } },
		{ "<![CDATA[x<y]]><z/>", { "CDATA x<y", "ELEMENT z []/", "end 18" } },
		{ "<![CDATA[abc", { "CDATA ", "end 18" } },
		{ "<?xml version=\"1.0\"?><r/>", { "UNKNOWN ?xml version=\"1.0\"?", "ELEMENT r []/", "end 18" } },
		{ "</a >x", { "ELEMENT_END a ", "end 18" } },
		{ "<a v='x &lt; y' v='2' n=>", { "ELEMENT a [v=x < y,v=2]", "end 18" } },
		{ "<a b='1'", { "ELEMENT a [b=1]", "end 18" } },
		{ "<x/><a b", { "ELEMENT x []/", "ELEMENT a []", "end 18" } },
		{ "<x/> <", { "ELEMENT x []/", "ELEMENT  []", "end 18" } },
		{ "<x/><", { "ELEMENT x []/", "end 18" } },
		{ "<x/>\n", { "ELEMENT x []/", "end 18" } },
		{ "<x/>trailing text", { "ELEMENT x []/", "end 18" } },
		{ "<é a='ü'>ö</é>", { "ELEMENT é [a=ü]", "TEXT ö", "ELEMENT_END é", "end 18" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.doc);
		EXPECT_EQ(read_all_nodes(c.doc), c.nodes);
	}
}

TEST(XMLParser, TrailingTextEndsWithTheNodeUnchanged) {
	Ref<XMLParser> parser;
	parser.instance();
	ASSERT_EQ(parser->open_buffer(buffer_of("<a k='v'>tail")), OK);
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(parser->read(), ERR_FILE_EOF);
	EXPECT_EQ(parser->get_node_type(), XMLParser::NODE_ELEMENT);
	EXPECT_EQ(str(parser->get_node_name()), "a");
	EXPECT_EQ(parser->get_attribute_count(), 1);
	EXPECT_EQ(parser->get_node_offset(), 0u);
	EXPECT_EQ(parser->read(), ERR_FILE_EOF);
}

TEST(XMLParser, OffsetsIncludeDroppedWhiteSpaceAndSeekRereads) {
	Ref<XMLParser> parser;
	parser.instance();
	ASSERT_EQ(parser->open_buffer(buffer_of("<a>\n<b/>")), OK);
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(parser->get_node_offset(), 0u);
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(str(parser->get_node_name()), "b");
	EXPECT_EQ(parser->get_node_offset(), 3u);
	ASSERT_EQ(parser->seek(3), OK);
	EXPECT_EQ(str(parser->get_node_name()), "b");
	EXPECT_EQ(parser->get_current_line(), 0);

	ErrorCapture capture;
	EXPECT_EQ(parser->seek(8), ERR_FILE_EOF);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_pos >= length ' is true. returned: ERR_FILE_EOF");
}

TEST(XMLParser, SkipSectionStopsOnTheOwnClosingElement) {
	Ref<XMLParser> parser;
	parser.instance();
	ASSERT_EQ(parser->open_buffer(buffer_of("<a><b></b><c/></a><d/>")), OK);
	ASSERT_EQ(parser->read(), OK);
	parser->skip_section();
	EXPECT_EQ(describe(*parser.ptr()), "ELEMENT_END a");
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(describe(*parser.ptr()), "ELEMENT d []/");
	// On a self-closing element it does nothing.
	parser->skip_section();
	EXPECT_EQ(describe(*parser.ptr()), "ELEMENT d []/");
}

TEST(XMLParser, AccessorsReportMisuse) {
	Ref<XMLParser> parser;
	parser.instance();
	ASSERT_EQ(parser->open_buffer(buffer_of("<a x='1' y='2'>t</a>")), OK);
	ASSERT_EQ(parser->read(), OK);
	ErrorCapture capture;
	EXPECT_EQ(str(parser->get_node_data()), "");
	EXPECT_EQ(str(parser->get_attribute_value(S("y"))), "2");
	EXPECT_EQ(str(parser->get_attribute_value(S("z"))), "");
	EXPECT_EQ(str(parser->get_attribute_value_safe(S("z"))), "");
	EXPECT_TRUE(parser->has_attribute("x"));
	EXPECT_EQ(str(parser->get_attribute_name(2)), "");
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(parser->get_attribute_count(), 2);
	EXPECT_EQ(str(parser->get_node_name()), "");
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(parser->get_attribute_count(), 0);

	ASSERT_EQ(capture.errors.size(), 4u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' node_type != NODE_TEXT ' is true. returned: \"\"");
	EXPECT_EQ(capture.errors[1].text, "Condition ' idx < 0 ' is true. returned: \"\"");
	EXPECT_EQ(capture.errors[1].explanation, "Attribute not found: z");
	EXPECT_EQ(capture.errors[2].text, "Index p_idx=2 out of size (attributes.size()=2)");
	EXPECT_EQ(capture.errors[3].text, "Condition ' node_type == NODE_TEXT ' is true. returned: \"\"");
}

TEST(XMLParser, CloseForgetsTheDocument) {
	Ref<XMLParser> parser;
	parser.instance();
	EXPECT_EQ(parser->read(), ERR_FILE_EOF);
	ASSERT_EQ(parser->open_buffer(buffer_of("<a/><b/>")), OK);
	ASSERT_EQ(parser->read(), OK);
	parser->close();
	EXPECT_EQ(parser->get_node_type(), XMLParser::NODE_NONE);
	EXPECT_EQ(parser->read(), ERR_FILE_EOF);
	ErrorCapture capture;
	EXPECT_EQ(parser->seek(0), ERR_FILE_EOF);
	EXPECT_EQ(parser->open_buffer(Vector<uint8_t>()), ERR_INVALID_DATA);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !data ' is true. returned: ERR_FILE_EOF");
	EXPECT_EQ(capture.errors[1].text, "Condition ' p_buffer.size() == 0 ' is true. returned: ERR_INVALID_DATA");
}

TEST(XMLParser, ScriptNamesAndConstantsAreBound) {
	ClassDB::register_class<Reference>();
	ClassDB::register_class<XMLParser>();
	for (const char *name : { "read", "get_node_type", "get_node_name", "get_node_data", "get_node_offset", "get_attribute_count", "get_attribute_name", "get_attribute_value", "has_attribute", "get_named_attribute_value", "get_named_attribute_value_safe", "is_empty", "get_current_line", "skip_section", "seek", "open", "open_buffer" }) {
		SCOPED_TRACE(name);
		EXPECT_TRUE(ClassDB::has_method("XMLParser", name, true));
	}
	EXPECT_FALSE(ClassDB::has_method("XMLParser", "close", true));
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("XMLParser", "NODE_UNKNOWN", &valid), 6);
	EXPECT_TRUE(valid);
}

class XMLParserFiles : public IoFilesTest {};

TEST_F(XMLParserFiles, OpensFiles) {
	write_file("doc.xml", "<r a='1'/>");
	Ref<XMLParser> parser;
	parser.instance();
	ASSERT_EQ(parser->open(path("doc.xml")), OK);
	ASSERT_EQ(parser->read(), OK);
	EXPECT_EQ(describe(*parser.ptr()), "ELEMENT r [a=1]/");

	ErrorCapture capture;
	write_file("empty.xml", "");
	EXPECT_EQ(parser->open(path("empty.xml")), ERR_FILE_CORRUPT);
	EXPECT_EQ(parser->read(), ERR_FILE_EOF);
	EXPECT_EQ(parser->open(path("missing.xml")), ERR_FILE_CANT_OPEN);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' length < 1 ' is true. returned: ERR_FILE_CORRUPT");
	EXPECT_EQ(capture.errors[1].text, "Condition ' err != OK ' is true. returned: err");
}
