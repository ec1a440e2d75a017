// Converting text files to binary resource files without loading what
// they refer to.

#include "scene/resources/text_format_fixture.h"

#include "core/resource.h"
#include "core/version.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class TextConvert : public TextFormatTest {
protected:
	Error convert(const char *p_src, const char *p_dst) {
		return ResourceFormatLoaderText::convert_file_to_binary(String("res://") + p_src, String("res://") + p_dst);
	}
};

void put32(std::string &r_bytes, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_bytes += char((p_value >> (8 * i)) & 0xFF);
	}
}

void put64(std::string &r_bytes, uint64_t p_value) {
	put32(r_bytes, uint32_t(p_value));
	put32(r_bytes, uint32_t(p_value >> 32));
}

void put_string(std::string &r_bytes, const std::string &p_text, bool p_bit = false) {
	put32(r_bytes, uint32_t(p_text.size() + 1) | (p_bit ? 0x80000000u : 0));
	r_bytes += p_text;
	r_bytes += '\0';
}

} // namespace

TEST_F(TextConvert, AResourceConvertsToItsExactBinaryForm) {
	write("r.tres", "[zv_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = \"x\"\n");
	ASSERT_EQ(convert("r.tres", "r.res"), OK);

	std::string expected = "RSRC";
	put32(expected, 0);
	put32(expected, 0);
	put32(expected, VERSION_MAJOR);
	put32(expected, VERSION_MINOR);
	put32(expected, 3);
	put_string(expected, "Resource");
	put64(expected, 0);
	expected += std::string(56, '\0');
	put32(expected, 0); // string table
	put32(expected, 0); // externals
	put32(expected, 1); // internals
	put_string(expected, "local://0");
	put64(expected, expected.size() + 8);
	put_string(expected, "Resource");
	put32(expected, 1);
	put_string(expected, "resource_name", true);
	std::string got = read("r.res");
	// The value's encoding is the binary saver's own: compare up to it.
	ASSERT_GE(got.size(), expected.size() + 4);
	EXPECT_EQ(got.substr(0, expected.size()), expected);
	EXPECT_EQ(got.substr(got.size() - 4), "RSRC");
	EXPECT_FALSE(exists("r.res.temp"));
	EXPECT_FALSE(exists("r.res.tmp"));

	Ref<Resource> loaded = ResourceLoader::load("res://r.res", "", true);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(str(loaded->get_name()), "x");
}

// External ids become table positions, sub-resource ids stay; nothing the
// file refers to is loaded, and no stand-in is left in the cache.
TEST_F(TextConvert, AScenesReferencesSurviveTheConversion) {
	write("a.tres", "[zv_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = \"a\"\n");
	write("b.tres", "[zv_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = \"b\"\n");
	write("s.tscn",
			"[zv_scene load_steps=4 format=2]\n\n"
			"[ext_resource path=\"res://b.tres\" type=\"Resource\" id=7]\n"
			"[ext_resource path=\"a.tres\" type=\"Resource\" id=3]\n\n"
			"[sub_resource type=\"Resource\" id=5]\nresource_name = \"five\"\n\n"
			"[node name=\"Root\" type=\"PropsNode\"]\nres = SubResource( 5 )\n\n"
			"[node name=\"A\" type=\"PropsNode\" parent=\".\"]\nres = ExtResource( 3 )\n\n"
			// a tag after a connection still refers through stand-ins
			"[connection signal=\"fired\" from=\"A\" to=\".\" method=\"on_signal\"]\n"
			"[node name=\"B\" type=\"PropsNode\" parent=\".\" unused=ExtResource( 7 )]\n");
	// A resource already cached where a stand-in's path would be.
	Ref<Resource> squatter;
	squatter.instance();
	squatter->set_path("res://dummy1");
	ErrorCapture capture;
	ASSERT_EQ(convert("s.tscn", "s.res"), OK);
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_FALSE(ResourceCache::has("res://a.tres"));
	EXPECT_FALSE(ResourceCache::has("res://b.tres"));
	EXPECT_FALSE(ResourceCache::has("res://dummy0"));
	EXPECT_EQ(ResourceCache::get("res://dummy1"), squatter.ptr());
	std::string bytes = read("s.res");
	EXPECT_NE(bytes.find("local://5"), std::string::npos);
	EXPECT_NE(bytes.find("local://0"), std::string::npos);

	Ref<PackedScene> scene = ResourceLoader::load("res://s.res", "", true);
	ASSERT_TRUE(scene.is_valid());
	Node *copy = scene->instance();
	ASSERT_TRUE(copy);
	Ref<Resource> five = Object::cast_to<PropsNode>(copy)->get_res();
	ASSERT_TRUE(five.is_valid());
	EXPECT_EQ(str(five->get_name()), "five");
	Ref<Resource> a = Object::cast_to<PropsNode>(at(copy, "A"))->get_res();
	ASSERT_TRUE(a.is_valid());
	EXPECT_EQ(str(a->get_name()), "a");
	memdelete(copy);
}

TEST_F(TextConvert, AFailedConversionLeavesTheDestinationAsItWas) {
	struct Case {
		const char *text;
		Error error;
		const char *report;
	};
	const Case cases[] = {
		{ "[zv_resource type=\"Resource\" format=2]\n\n[sub_resource type=\"Resource\" id=1]\nresource_name = \"x\"\n", ERR_FILE_EOF, "" },
		{ "[zv_scene format=2]\n\n[ext_resource path=\"a.tres\" type=\"Resource\" id=1]\n", ERR_FILE_EOF, "" },
		{ "[zv_scene format=2]\n\n[ext_resource path=\"a.tres\" id=1]\n", ERR_FILE_CORRUPT, "res://f.tscn:3 - Parse Error: Missing 'type' in external resource tag" },
		{ "[zv_scene format=2]\n\n[sub_resource type=\"Resource\"]\n", ERR_FILE_CORRUPT, "res://f.tscn:3 - Parse Error: Missing 'index' in external resource tag" },
		{ "[zv_resource type=\"Resource\" format=2]\n\n[node name=\"R\"]\n", ERR_FILE_CORRUPT, "res://f.tscn:3 - Parse Error: found the 'node' tag on a resource file!" },
		{ "[zv_scene format=3]\n", ERR_PARSE_ERROR, "res://f.tscn:1 - Parse Error: Saved with newer format version" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		write("f.tscn", c.text);
		write("f.scn", "old");
		ErrorCapture capture;
		EXPECT_EQ(convert("f.tscn", "f.scn"), c.error);
		if (*c.report) {
			ASSERT_FALSE(capture.errors.empty());
			EXPECT_EQ(capture.last().text, c.report);
		}
		EXPECT_EQ(read("f.scn"), "old");
		EXPECT_FALSE(exists("f.scn.temp"));
		EXPECT_FALSE(exists("f.scn.tmp"));
	}
}
