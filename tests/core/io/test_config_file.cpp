#include "core/io/config_file.h"

#include "core/class_db.h"
#include "core/io/io_files_fixture.h"
#include "core/text_format_helpers.h"
#include "drivers/unix/file_access_unix.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> sections(const ConfigFile &p_cf) {
	List<String> list;
	p_cf.get_sections(&list);
	std::vector<std::string> out;
	for (const List<String>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

std::vector<std::string> keys(const ConfigFile &p_cf, const String &p_section) {
	List<String> list;
	p_cf.get_section_keys(p_section, &list);
	std::vector<std::string> out;
	for (const List<String>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

using Strings = std::vector<std::string>;

class ConfigFileTest : public IoFilesTest {};

} // namespace

// --- The object ---

TEST(ConfigFile, KeepsSectionsAndKeysInTheOrderFirstSet) {
	ConfigFile cf;
	cf.set_value("s", "a", 1);
	cf.set_value("s", "b", 2);
	cf.set_value("t", "c", 3);
	cf.set_value("s", "a", 10);
	EXPECT_EQ(keys(cf, "s"), (Strings{ "a", "b" }));
	EXPECT_EQ(int(cf.get_value("s", "a")), 10);

	// Nil removes; setting again places the key last.
	cf.set_value("s", "a", Variant());
	cf.set_value("s", "a", 3);
	EXPECT_EQ(keys(cf, "s"), (Strings{ "b", "a" }));

	// Removing the last key removes the section, which comes back last.
	cf.set_value("s", "a", Variant());
	cf.set_value("s", "b", Variant());
	EXPECT_FALSE(cf.has_section("s"));
	cf.set_value("s", "z", true);
	EXPECT_EQ(sections(cf), (Strings{ "t", "s" }));

	cf.erase_section("t");
	cf.erase_section("missing");
	cf.set_value("missing", "k", Variant());
	EXPECT_EQ(sections(cf), (Strings{ "s" }));
	EXPECT_TRUE(cf.has_section_key("s", "z"));
	EXPECT_FALSE(cf.has_section_key("s", "y"));
	EXPECT_FALSE(cf.has_section_key("t", "z"));
}

TEST(ConfigFile, MissingEntryWithoutDefaultReports) {
	ConfigFile cf;
	ErrorCapture capture;
	Variant v = cf.get_value("s", "k");
	EXPECT_EQ(v.get_type(), Variant::NIL);
	ASSERT_EQ(capture.errors.size(), 1u);
	const CapturedError &e = capture.errors[0];
	EXPECT_EQ(e.text, "Method/Function Failed, returning: p_default");
	EXPECT_EQ(e.explanation, "Couldn't find the given section/key and no default was given");
	EXPECT_EQ(e.function, "get_value");
	EXPECT_EQ(e.file, "core/io/config_file.cpp");
	EXPECT_EQ(e.line, 90);

	capture.clear();
	EXPECT_EQ(int(cf.get_value("s", "k", 0)), 0);
	EXPECT_TRUE(capture.errors.empty());
}

TEST(ConfigFile, KeysOfAMissingSectionFailTheCheck) {
	ConfigFile cf;
	ErrorCapture capture;
	EXPECT_TRUE(keys(cf, "none").empty());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !values.has(p_section) ' is true.");
}

TEST(ConfigFile, ScriptMethodsAreBound) {
	ClassDB::register_class<Reference>();
	ClassDB::register_class<ConfigFile>();
	for (const char *name : { "set_value", "get_value", "has_section", "has_section_key", "get_sections", "get_section_keys", "erase_section", "load", "save" }) {
		SCOPED_TRACE(name);
		EXPECT_TRUE(ClassDB::has_method("ConfigFile", name, true));
	}
}

// --- Files ---

TEST_F(ConfigFileTest, SavesSectionsInOrder) {
	ConfigFile cf;
	cf.set_value("a", "x", 1);
	cf.set_value("a", "y", false);
	cf.set_value("b", "z", true);
	ASSERT_EQ(cf.save(path("c.cfg")), OK);
	EXPECT_EQ(read_file("c.cfg"), "[a]\n\nx=1\ny=false\n\n[b]\n\nz=true\n");
	EXPECT_EQ(read_file("c.cfg.tmp"), "<missing>");

	ConfigFile empty;
	ASSERT_EQ(empty.save(path("c.cfg")), OK);
	EXPECT_EQ(read_file("c.cfg"), "");
}

TEST_F(ConfigFileTest, LoadsWhatItSaved) {
	ConfigFile cf;
	cf.set_value("s", "list", Array());
	cf.set_value("s", "text", S("é\n\"q\""));
	cf.set_value("s", "dict", Dictionary());
	cf.set_value("t", "v", Vector2(1, 2));
	ASSERT_EQ(cf.save(path("c.cfg")), OK);
	ConfigFile back;
	ASSERT_EQ(back.load(path("c.cfg")), OK);
	EXPECT_EQ(sections(back), (Strings{ "s", "t" }));
	EXPECT_EQ(keys(back, "s"), (Strings{ "list", "text", "dict" }));
	EXPECT_EQ(str(back.get_value("s", "text")), "é\n\"q\"");
	EXPECT_EQ(Vector2(back.get_value("t", "v")), Vector2(1, 2));
}

TEST_F(ConfigFileTest, KeysThatNeedQuotesReadBack) {
	ConfigFile cf;
	const char *names[] = { "my key", "a=b", "semi;colon", "quote\"d", "[bracket", "tab\tkey", "é", "back\\slash", "plain" };
	for (const char *name : names) {
		cf.set_value("s", S(name), 1);
	}
	ASSERT_EQ(cf.save(path("c.cfg")), OK);
	std::string text = read_file("c.cfg");
	EXPECT_NE(text.find("\n\"my key\"=1\n"), std::string::npos) << text;
	EXPECT_NE(text.find("\nplain=1\n"), std::string::npos) << text;
	EXPECT_NE(text.find("\nback\\slash=1\n"), std::string::npos) << text;
	ConfigFile back;
	ASSERT_EQ(back.load(path("c.cfg")), OK);
	Strings expected(std::begin(names), std::end(names));
	EXPECT_EQ(keys(back, "s"), expected);
}

TEST_F(ConfigFileTest, LoadMergesUnderTheSetRules) {
	write_file("one.cfg",
			"top=1\n"
			"[a]\n"
			"x=1\n"
			"y=2\n"
			"x=3\n"
			"[b]\n"
			"gone=null\n"
			"[a]\n"
			"z=4\n");
	write_file("two.cfg",
			"[c]\n"
			"k=\"v\"\n"
			"[a]\n"
			"y=null\n"
			"x=5\n"
			"dangling text");
	ConfigFile cf;
	ASSERT_EQ(cf.load(path("one.cfg")), OK);
	ASSERT_EQ(cf.load(path("two.cfg")), OK);
	EXPECT_EQ(sections(cf), (Strings{ "", "a", "c" }));
	EXPECT_EQ(keys(cf, "a"), (Strings{ "x", "z" }));
	EXPECT_EQ(int(cf.get_value("a", "x")), 5);
	EXPECT_EQ(int(cf.get_value("", "top")), 1);

	ASSERT_EQ(cf.save(path("out.cfg")), OK);
	EXPECT_EQ(read_file("out.cfg"), "[]\n\ntop=1\n\n[a]\n\nx=5\nz=4\n\n[c]\n\nk=\"v\"\n");
}

TEST_F(ConfigFileTest, LoadFailures) {
	ConfigFile cf;
	cf.set_value("keep", "k", 1);
	EXPECT_EQ(cf.load(path("missing.cfg")), ERR_CANT_OPEN);

	write_file("empty.cfg", "");
	EXPECT_EQ(cf.load(path("empty.cfg")), OK);

	write_file("bad.cfg", "[s]\na=1\nb=Vector2( 1 )\nc=2\n");
	ErrorCapture capture;
	EXPECT_EQ(cf.load(path("bad.cfg")), ERR_PARSE_ERROR);
	ASSERT_EQ(capture.errors.size(), 1u);
	const CapturedError &e = capture.errors[0];
	EXPECT_EQ(e.text, "ConfgFile::load - " + host("bad.cfg") + ":2 error: Expected 2 arguments for constructor");
	EXPECT_EQ(e.function, "load");
	EXPECT_EQ(e.file, "core/io/config_file.cpp");
	EXPECT_EQ(e.line, 189);
	// What came before the error stays.
	EXPECT_EQ(sections(cf), (Strings{ "keep", "s" }));
	EXPECT_EQ(keys(cf, "s"), (Strings{ "a" }));
}

namespace {

// A file that refuses every write, like a full disk.
class FullDiskFile : public FileAccessUnix {
public:
	void store_8(uint8_t p_byte) override {}
	void store_buffer(const uint8_t *p_src, int p_length) override {}
	Error get_error() const override { return ERR_FILE_CANT_WRITE; }
};

} // namespace

TEST_F(ConfigFileTest, FailedSaveKeepsTheOldFile) {
	write_file("c.cfg", "[old]\n\nk=1\n");
	ConfigFile cf;
	cf.set_value("new", "k", 2);

	FileAccess::make_default<FullDiskFile>(FileAccess::ACCESS_FILESYSTEM);
	EXPECT_EQ(cf.save(path("c.cfg")), ERR_FILE_CANT_WRITE);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	EXPECT_EQ(read_file("c.cfg"), "[old]\n\nk=1\n");
	EXPECT_EQ(read_file("c.cfg.tmp"), "<missing>");

	EXPECT_EQ(cf.save(path("no/such/dir/c.cfg")), ERR_FILE_CANT_OPEN);
}
