// The tools that read a text file without loading it: its class, its
// dependencies, and renaming them in place.

#include "scene/resources/text_format_fixture.h"

#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <sys/stat.h>

namespace {

class TextTools : public TextFormatTest {};

std::vector<std::string> listed(ResourceFormatLoaderText &p_loader, const char *p_path, bool p_add_types) {
	List<String> deps;
	p_loader.get_dependencies(p_path, &deps, p_add_types);
	std::vector<std::string> out;
	for (const List<String>::Element *E = deps.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

const char *const LEVEL_REST =
		"\n[sub_resource type=\"Resource\" id=1]\n\n"
		"[ext_resource path=\"late.tres\" type=\"Resource\" id=9]\n\n"
		"[node name=\"Root\" type=\"Node\"]\n";

const char *const LEVEL =
		"[zv_scene format=2 extra=1]\n"
		"[ext_resource path=\"res://a.png\" type=\"Texture\" id=1]\n"
		"[ext_resource path=\"b.tres\" type=\"Resource\" id=2]\n"
		"[ext_resource path=\"user://u.tres\" type=\"Resource\" id=3]\n";

} // namespace

TEST_F(TextTools, DependenciesAreTheLeadingExternalResources) {
	write("levels/one.tscn", std::string(LEVEL) + LEVEL_REST);
	EXPECT_EQ(listed(loader, "res://levels/one.tscn", false), (std::vector<std::string>{ "res://a.png", "res://levels/b.tres", "user://u.tres" }));
	EXPECT_EQ(listed(loader, "res://levels/one.tscn", true), (std::vector<std::string>{ "res://a.png::Texture", "res://levels/b.tres::Resource", "user://u.tres::Resource" }));

	ErrorCapture capture;
	write("bad.tscn", "[zv_scene format=2]\n[ext_resource path=\"x\" id=1]\n");
	EXPECT_TRUE(listed(loader, "res://bad.tscn", false).empty());
	EXPECT_EQ(capture.last().text, "res://bad.tscn:2 - Parse Error: Missing 'type' in external resource tag");
	write("bad.tscn", "[zv_scene format=2]\n[ext_resource path=\"x\" type=\"Resource\"]\n");
	EXPECT_TRUE(listed(loader, "res://bad.tscn", false).empty());
	EXPECT_EQ(capture.last().text, "res://bad.tscn:2 - Parse Error: Missing 'index' in external resource tag");
	// Ends in the run: what was read is listed, then the report.
	write("bad.tscn", "[zv_scene format=2]\n[ext_resource path=\"x.tres\" type=\"Resource\" id=1]\n");
	EXPECT_EQ(listed(loader, "res://bad.tscn", false), std::vector<std::string>{ "res://x.tres" });
	EXPECT_EQ(capture.last().text, "res://bad.tscn:3 - Parse Error: Unexpected end of file");
}

TEST_F(TextTools, TheResourceTypeComesFromTheExtensionOrTheHeader) {
	write("t.tres", "[zv_resource type=\"ImageTexture\" format=2]\n\n[resource]\n");
	write("s.tres", "[zv_scene format=2]\n");
	write("o.res", "[zv_resource type=\"Resource\"]\n");
	EXPECT_EQ(str(loader.get_resource_type("res://x.TSCN")), "PackedScene");
	EXPECT_EQ(str(loader.get_resource_type("res://t.tres")), "ImageTexture");
	EXPECT_EQ(str(loader.get_resource_type("res://s.tres")), "PackedScene");
	EXPECT_EQ(str(loader.get_resource_type("res://o.res")), "");
	EXPECT_EQ(str(loader.get_resource_type("res://none.tres")), "");

	ErrorCapture capture;
	write("n.tres", "[zv_resource type=\"Resource\" format=3]\n");
	EXPECT_EQ(str(loader.get_resource_type("res://n.tres")), "");
	EXPECT_EQ(capture.last().text, "res://n.tres:1 - Parse Error: Saved with newer format version");
	write("n.tres", "[zv_resource format=2]\n");
	EXPECT_EQ(str(loader.get_resource_type("res://n.tres")), "");
	EXPECT_EQ(capture.last().text, "res://n.tres:1 - Parse Error: Missing 'type' field in 'zv_resource' tag");
}

TEST_F(TextTools, RenamingRewritesTheLeadingRunAndKeepsTheRest) {
	write("levels/one.tscn", std::string(LEVEL) + LEVEL_REST);
	Map<String, String> renames;
	renames["res://levels/b.tres"] = "res://levels/c.tres";
	renames["res://a.png"] = "res://img/a2.png";
	ASSERT_EQ(loader.rename_dependencies("res://levels/one.tscn", renames), OK);
	EXPECT_EQ(read("levels/one.tscn"),
			std::string("[zv_scene load_steps=0 format=2]\n"
						"[ext_resource path=\"res://img/a2.png\" type=\"Texture\" id=1]\n"
						"[ext_resource path=\"./c.tres\" type=\"Resource\" id=2]\n"
						"[ext_resource path=\"user://u.tres\" type=\"Resource\" id=3]\n"
						// what followed the last tag, its line end included
						"\n") +
					LEVEL_REST);
	EXPECT_FALSE(exists("levels/one.tscn.depren"));
	// The reader resolves the relative path to the new file.
	EXPECT_EQ(listed(loader, "res://levels/one.tscn", false)[1], "res://levels/c.tres");

	// Several folders deep, towards a parent folder.
	write("a/b/deep.tres", "[zv_resource type=\"Resource\" load_steps=3 format=1]\n\n[ext_resource path=\"../x.tres\" type=\"Resource\" id=1]\n\n[resource]\n");
	Map<String, String> up;
	up["res://a/x.tres"] = "res://y.tres";
	ASSERT_EQ(loader.rename_dependencies("res://a/b/deep.tres", up), OK);
	EXPECT_EQ(read("a/b/deep.tres"), "[zv_resource type=\"Resource\" load_steps=3 format=2]\n[ext_resource path=\"../../y.tres\" type=\"Resource\" id=1]\n\n\n[resource]\n");
}

TEST_F(TextTools, AFailedRenamingLeavesTheSourceAndNoTemporaryFile) {
	const std::string plain = "[zv_scene format=2]\n\n[node name=\"Root\" type=\"Node\"]\n";
	write("plain.tscn", plain);
	EXPECT_EQ(loader.rename_dependencies("res://plain.tscn", Map<String, String>()), OK);
	EXPECT_EQ(read("plain.tscn"), plain);
	EXPECT_FALSE(exists("plain.tscn.depren"));

	ErrorCapture capture;
	const std::vector<std::string> damaged = {
		"[zv_scene format=2]\n[ext_resource path=\"a.tres\" type=\"Resource\" id=1]\n[ext_resource path=\"b.tres\" type=\"Resource\"]\n",
		"[zv_scene format=2]\n[ext_resource path=\"a.tres\" type=\"Resource\" id=1]\nkey = 1\n",
	};
	for (const std::string &text : damaged) {
		write("d.tscn", text);
		EXPECT_EQ(loader.rename_dependencies("res://d.tscn", Map<String, String>()), ERR_FILE_CORRUPT);
		EXPECT_EQ(read("d.tscn"), text);
		EXPECT_FALSE(exists("d.tscn.depren"));
	}
	write("v.tscn", "[zv_scene format=3]\n");
	EXPECT_EQ(loader.rename_dependencies("res://v.tscn", Map<String, String>()), ERR_PARSE_ERROR);
	EXPECT_EQ(loader.rename_dependencies("res://none.tscn", Map<String, String>()), ERR_CANT_OPEN);

	// The temporary file can't be made: the source stays.
	const std::string text = std::string(LEVEL) + LEVEL_REST;
	write("levels/one.tscn", text);
	ASSERT_EQ(mkdir((dir + "/levels/one.tscn.depren").c_str(), 0700), 0);
	EXPECT_EQ(loader.rename_dependencies("res://levels/one.tscn", Map<String, String>()), ERR_CANT_CREATE);
	EXPECT_EQ(read("levels/one.tscn"), text);
}
