#include "core/io/compression.h"
#include "core/io/file_access_pack.h"
#include "core/io/pck_packer.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/settings_fixture.h"
#include "drivers/unix/unix_fixtures.h"
#include "support/error_capture.h"
#include "support/test_os.h"

#include <cstdlib>
#include <string>

namespace {

const std::string header =
		"; Engine configuration file.\n"
		"; It's best edited using the editor UI and not directly,\n"
		"; since the parameters that go here are not all obvious.\n"
		";\n"
		"; Format:\n"
		";   [section] ; section goes between []\n"
		";   param=value ; assign values to parameters\n"
		"\n"
		"config_version=3\n";

// A temporary directory (canonical) with the POSIX file and directory
// classes in every factory slot, and a fresh store.
class SettingsFilesTest : public UnixFilesTest {
protected:
	TestSettings *settings = nullptr;

	void SetUp() override {
		UnixFilesTest::SetUp();
		char *real = realpath(tmp.c_str(), nullptr);
		tmp = real;
		free(real);
		settings = memnew(TestSettings);
	}

	void TearDown() override {
		memdelete(settings);
		UnixFilesTest::TearDown();
	}

	void mkdirs(const std::string &p_rel) const {
		std::string cmd = "mkdir -p '" + tmp + "/" + p_rel + "'";
		ASSERT_EQ(system(cmd.c_str()), 0);
	}
	// A new store in place of the fixture's, for reading back what a save
	// wrote.
	void renew() {
		memdelete(settings);
		settings = memnew(TestSettings);
	}
};

std::string le32(uint32_t p_value) {
	std::string out;
	for (int i = 0; i < 4; i++) {
		out.push_back(char((p_value >> (8 * i)) & 0xFF));
	}
	return out;
}

// One binary entry: key length, key, value length, value.
std::string entry(const std::string &p_key, const std::string &p_value) {
	return le32(p_key.size()) + p_key + le32(p_value.size()) + p_value;
}

// The encoded int 1: 64-bit form.
const std::string encoded_one = std::string("\x02\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12);

} // namespace

// --- Text files ---

TEST_F(SettingsFilesTest, SaveWithDefaultsOnlyWritesTheHeader) {
	settings->resource_path = String::utf8(tmp.c_str());
	EXPECT_EQ(settings->save(), OK);
	EXPECT_EQ(read_file("project.zelvo"), header + "\n");
	EXPECT_FALSE(exists("project.zelvo.tmp"));
}

TEST_F(SettingsFilesTest, SaveWritesChangedSettingsBySection) {
	settings->set_setting("foo", 1);
	settings->set_setting("application/config/name", "X");
	settings->set_setting("b/c d", 2);
	settings->set_setting("a/z", Vector2(1, 2));
	EXPECT_EQ(settings->save_custom(path("p.zelvo")), OK);
	EXPECT_EQ(read_file("p.zelvo"), header + "\n" +
											 "foo=1\n"
											 "\n[a]\n\nz=Vector2( 1, 2 )\n"
											 "\n[application]\n\nconfig/name=\"X\"\n"
											 "\n[b]\n\n\"c d\"=2\n");

	renew();
	EXPECT_EQ(settings->_load_settings_text(path("p.zelvo")), OK);
	EXPECT_EQ(settings->get_setting("foo"), Variant(1));
	EXPECT_EQ(settings->get_setting("b/c d"), Variant(2));
	EXPECT_EQ(settings->get_setting("application/config/name"), Variant("X"));
	EXPECT_FALSE(settings->has_setting("config_version"));
}

TEST_F(SettingsFilesTest, SaveOrdersWithinSectionAndPutsCustomEntriesLast) {
	settings->set_setting("s/b", 1);
	settings->set_setting("s/a", 2);
	ProjectSettings::CustomMap custom;
	custom["s/0"] = 3;
	custom["s/b"] = 4;
	EXPECT_EQ(settings->save_custom(path("p.zelvo"), custom), OK);
	EXPECT_EQ(read_file("p.zelvo"), header + "\n[s]\n\nb=4\na=2\n0=3\n");
	// Without merging, only the custom values.
	EXPECT_EQ(settings->save_custom(path("q.zelvo"), custom, Vector<String>(), false), OK);
	EXPECT_EQ(read_file("q.zelvo"), header + "\n[s]\n\nb=4\n0=3\n");
}

TEST_F(SettingsFilesTest, SaveReadsThroughOverridesUnlessDisabled) {
	// "test_feature" is a feature of the test OS.
	settings->set_setting("k", 1);
	settings->set_setting("k.test_feature", 2);
	EXPECT_EQ(settings->save_custom(path("p.zelvo")), OK);
	EXPECT_EQ(read_file("p.zelvo"), header + "\nk=2\nk.test_feature=2\n");
	settings->set_disable_feature_overrides(true);
	EXPECT_EQ(settings->save_custom(path("p.zelvo")), OK);
	EXPECT_EQ(read_file("p.zelvo"), header + "\nk=1\nk.test_feature=2\n");
}

TEST_F(SettingsFilesTest, CustomFeaturesSurviveATextRoundTrip) {
	Vector<String> features;
	features.push_back(" de\"mo ");
	features.push_back("x");
	EXPECT_EQ(settings->save_custom(path("p.zelvo"), ProjectSettings::CustomMap(), features), OK);
	EXPECT_EQ(read_file("p.zelvo"), header + "custom_features=\"demo,x\"\n\n");

	renew();
	write_file("p.zelvo", read_file("p.zelvo") + "k=1\nk.demo=2\n");
	EXPECT_EQ(settings->_load_settings_text(path("p.zelvo")), OK);
	EXPECT_TRUE(settings->custom_features.has("demo"));
	EXPECT_TRUE(settings->custom_features.has("x"));
	EXPECT_FALSE(settings->has_setting("custom_features"));
	EXPECT_EQ(settings->get_setting("k"), Variant(2));
}

TEST_F(SettingsFilesTest, TextLoadRules) {
	write_file("p.zelvo",
			"; comment\n"
			"a=1\n"
			"a=2\n"
			"b=3\n"
			"b=null\n"
			"[sec]\n"
			"config_version=9\n"
			"[]\n"
			"c=\"x\" ; trailing\n");
	int order_before = settings->next_order;
	EXPECT_EQ(settings->_load_settings_text(path("p.zelvo")), OK);
	EXPECT_EQ(settings->get_setting("a"), Variant(2));
	EXPECT_EQ(settings->get_order("a"), order_before);
	EXPECT_FALSE(settings->has_setting("b"));
	// Only before the first header is the version special; an empty tag
	// keeps the section.
	EXPECT_EQ(settings->get_setting("sec/config_version"), Variant(9));
	EXPECT_EQ(settings->get_setting("sec/c"), Variant("x"));
}

TEST_F(SettingsFilesTest, VersionAboveThreeIsRefused) {
	struct Case {
		const char *text;
		Error expected;
	};
	const Case cases[] = {
		{ "config_version=1\n", OK },
		{ "config_version=3\n", OK },
		{ "x=1\n", OK },
		{ "x=1\nconfig_version=4\ny=2\n", ERR_FILE_CANT_OPEN },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		write_file("p.zelvo", c.text);
		ErrorCapture capture;
		EXPECT_EQ(settings->_load_settings_text(path("p.zelvo")), c.expected);
		if (c.expected != OK) {
			EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' config_version > 3 ' is true. returned: ERR_FILE_CANT_OPEN" });
			// Read before the refusal: stays.
			EXPECT_EQ(settings->get_setting("x"), Variant(1));
			EXPECT_FALSE(settings->has_setting("y"));
		}
	}
}

TEST_F(SettingsFilesTest, ParseErrorIsReportedAndBinaryNotTried) {
	write_file("p.zelvo", "a=1\nb=[\n");
	write_file("p.binary", "ECFG" + le32(1) + entry("c", encoded_one));
	ErrorCapture capture;
	Error err = settings->_load_settings_text_or_binary(path("p.zelvo"), path("p.binary"));
	EXPECT_NE(err, OK);
	ASSERT_EQ(capture.errors.size(), 2u);
	std::string first = capture.errors[0].text;
	std::string prefix = "Error parsing " + tmp + "/p.zelvo at line ";
	EXPECT_EQ(first.compare(0, prefix.size(), prefix), 0) << first;
	std::string suffix = " File might be corrupted.";
	ASSERT_GE(first.size(), suffix.size());
	EXPECT_EQ(first.substr(first.size() - suffix.size()), suffix);
	EXPECT_EQ(capture.errors[1].text, "Couldn't load file '" + tmp + "/p.zelvo', error code " + std::to_string(err) + ".");
	EXPECT_EQ(settings->get_setting("a"), Variant(1));
	EXPECT_FALSE(settings->has_setting("c"));
}

TEST_F(SettingsFilesTest, MissingTextFileFallsBackToBinary) {
	ErrorCapture capture;
	EXPECT_EQ(settings->_load_settings_text(path("none.zelvo")), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(settings->_load_settings_text_or_binary(path("none.zelvo"), path("none.binary")), ERR_FILE_CANT_OPEN);
	write_file("p.binary", "ECFG" + le32(1) + entry("c", encoded_one));
	EXPECT_EQ(settings->_load_settings_text_or_binary(path("none.zelvo"), path("p.binary")), OK);
	EXPECT_EQ(settings->get_setting("c"), Variant(1));
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(SettingsFilesTest, ProjectLevelsStayInTheStore) {
	write_file("p.zelvo", "[compression]\nformats/zstd/compression_level=10\n");
	EXPECT_EQ(settings->_load_settings_text(path("p.zelvo")), OK);
	EXPECT_EQ(settings->get_setting("compression/formats/zstd/compression_level"), Variant(10));
	EXPECT_EQ(Compression::zstd_level, 3);
}

// --- Saving errors ---

TEST_F(SettingsFilesTest, SaveRefusesBadPaths) {
	ErrorCapture capture;
	EXPECT_EQ(settings->save_custom(""), ERR_INVALID_PARAMETER);
	EXPECT_EQ(settings->save_custom(path("x.cfg")), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(exists("x.cfg"));
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_path == \"\" ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.errors[1].text, "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED");
	EXPECT_EQ(capture.errors[1].explanation, "Unknown config file format: " + tmp + "/x.cfg");
}

TEST_F(SettingsFilesTest, SaveReportsFilesThatCantBeOpened) {
	struct Case {
		const char *name;
		const char *explanation;
	};
	const Case cases[] = {
		{ "nodir/p.zelvo", "Couldn't save project.zelvo - " },
		{ "nodir/p.binary", "Couldn't save project.binary at " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		EXPECT_EQ(settings->save_custom(path(c.name)), ERR_FILE_CANT_OPEN);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' err ' is true. returned: err");
		EXPECT_EQ(capture.errors[0].explanation, c.explanation + tmp + "/" + c.name);
	}
}

TEST_F(SettingsFilesTest, FailedBinarySaveKeepsTheOldFile) {
	write_file("p.binary", "old");
	Array looped;
	looped.push_back(looped);
	settings->set_setting("bad", looped);
	ErrorCapture capture;
	EXPECT_EQ(settings->save_custom(path("p.binary")), ERR_INVALID_DATA);
	EXPECT_EQ(capture.errors.back().text, "Condition ' err != OK ' is true. returned: ERR_INVALID_DATA");
	EXPECT_EQ(read_file("p.binary"), "old");
	EXPECT_FALSE(exists("p.binary.tmp"));
	looped.clear();
}

// --- Binary files ---

TEST_F(SettingsFilesTest, BinaryLayoutOfOneSetting) {
	settings->set_setting("a/b", 1);
	EXPECT_EQ(settings->save_custom(path("p.binary")), OK);
	EXPECT_EQ(read_file("p.binary"), "ECFG" + le32(1) + entry("a/b", encoded_one));
}

TEST_F(SettingsFilesTest, BinaryRoundTripWithCustomFeatures) {
	settings->set_setting("k", 1);
	settings->set_setting("sec/v", "text");
	Vector<String> features;
	features.push_back("demo");
	features.push_back("y");
	EXPECT_EQ(settings->save_custom(path("p.binary"), ProjectSettings::CustomMap(), features), OK);
	std::string bytes = read_file("p.binary");
	EXPECT_EQ(bytes.substr(0, 8), "ECFG" + le32(3));
	EXPECT_EQ(bytes.substr(8, 20), le32(16) + "_custom_features");

	renew();
	EXPECT_EQ(settings->_load_settings_binary(path("p.binary")), OK);
	EXPECT_TRUE(settings->custom_features.has("demo"));
	EXPECT_TRUE(settings->custom_features.has("y"));
	EXPECT_FALSE(settings->has_setting("_custom_features"));
	EXPECT_EQ(settings->get_setting("k"), Variant(1));
	EXPECT_EQ(settings->get_setting("sec/v"), Variant("text"));
}

TEST_F(SettingsFilesTest, BinaryHeaderAndEmptyFile) {
	write_file("bad.binary", "ECFX" + le32(0));
	ErrorCapture capture;
	EXPECT_EQ(settings->_load_settings_binary(path("bad.binary")), ERR_FILE_CORRUPT);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: ERR_FILE_CORRUPT;");
	EXPECT_EQ(capture.errors[0].explanation, "Corrupted header in binary project.binary (not ECFG)");

	write_file("empty.binary", "ECFG" + le32(0));
	EXPECT_EQ(settings->_load_settings_binary(path("empty.binary")), OK);
}

TEST_F(SettingsFilesTest, BinaryLengthsThatCantBeHonouredStopTheLoad) {
	const std::string good = entry("a", encoded_one);
	struct Case {
		const char *what;
		std::string body;
		const char *explanation;
	};
	const Case cases[] = {
		{ "key length with top bit", good + le32(0x80000001) + "b", "Invalid key length in binary settings file: " },
		{ "key past the end", good + le32(50) + "b", "Invalid key length in binary settings file: " },
		{ "value past the end", good + le32(1) + "b" + le32(13) + encoded_one, "Invalid value length in binary settings file: " },
		{ "count above the entries", good, "Invalid key length in binary settings file: " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		write_file("p.binary", "ECFG" + le32(2) + c.body);
		settings->set_setting("a", Variant());
		ErrorCapture capture;
		EXPECT_EQ(settings->_load_settings_binary(path("p.binary")), ERR_FILE_CORRUPT);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: ERR_FILE_CORRUPT");
		EXPECT_EQ(capture.errors[0].explanation, c.explanation + tmp + "/p.binary");
		// Applied before the bad entry: stays.
		EXPECT_EQ(settings->get_setting("a"), Variant(1));
		EXPECT_FALSE(settings->has_setting("b"));
	}
}

TEST_F(SettingsFilesTest, UndecodableValueIsSkipped) {
	write_file("p.binary", "ECFG" + le32(2) + entry("bad", std::string("\xFF\x00\x00\x00", 4)) + entry("good", encoded_one));
	ErrorCapture capture;
	EXPECT_EQ(settings->_load_settings_binary(path("p.binary")), OK);
	ASSERT_GE(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors.back().text, "Condition ' err != OK ' is true. Continuing..:");
	EXPECT_EQ(capture.errors.back().explanation, "Error decoding property: bad");
	EXPECT_FALSE(settings->has_setting("bad"));
	EXPECT_EQ(settings->get_setting("good"), Variant(1));
}

// --- Discovery ---

class SettingsSetupTest : public SettingsFilesTest {
	PackedData *packs = nullptr;
	String saved_exec;

protected:
	void SetUp() override {
		SettingsFilesTest::SetUp();
		packs = memnew(PackedData);
		saved_exec = TestOS::get()->get_executable_path();
		set_exec("");
	}
	void TearDown() override {
		set_exec(saved_exec);
		memdelete(packs);
		SettingsFilesTest::TearDown();
	}
	void set_exec(const String &p_path) { TestOS::get()->set_cmdline(p_path.utf8().get_data(), List<String>()); }

	// A pack at p_rel holding one project file.
	void make_pack(const std::string &p_rel, const std::string &p_project) {
		write_file("packsrc.zelvo", p_project);
		Ref<PCKPacker> packer;
		packer.instance();
		ASSERT_EQ(packer->pck_start(path(p_rel), 0), OK);
		ASSERT_EQ(packer->add_file("res://project.zelvo", path("packsrc.zelvo")), OK);
		ASSERT_EQ(packer->flush(), OK);
	}
};

TEST_F(SettingsSetupTest, SearchUpwardsFindsTheProject) {
	mkdirs("proj/a/b");
	write_file("proj/project.zelvo", "k=1\nboth=1\n");
	write_file("proj/override.cfg", "both=2\nk=null\n");
	EXPECT_EQ(settings->setup(path("proj/a/b"), "", true), OK);
	EXPECT_EQ(str(settings->get_resource_path()), tmp + "/proj");
	EXPECT_EQ(settings->get_setting("both"), Variant(2));
	EXPECT_FALSE(settings->has_setting("k"));
}

TEST_F(SettingsSetupTest, WithoutUpwardsTheGivenDirectoryStays) {
	mkdirs("proj/a");
	write_file("proj/project.zelvo", "k=1\n");
	EXPECT_EQ(settings->setup(path("proj/a"), "", false), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(str(settings->get_resource_path()), tmp + "/proj/a");
	EXPECT_FALSE(settings->has_setting("k"));
}

TEST_F(SettingsSetupTest, BrokenProjectFileCountsAsNotFoundUpwards) {
	mkdirs("proj/a");
	write_file("proj/project.zelvo", "k=1\n");
	write_file("proj/a/project.zelvo", "config_version=4\n");
	ErrorCapture capture;
	EXPECT_EQ(settings->setup(path("proj/a"), "", true), OK);
	EXPECT_EQ(str(settings->get_resource_path()), tmp + "/proj");
	EXPECT_EQ(settings->get_setting("k"), Variant(1));
}

TEST_F(SettingsSetupTest, SecondSetupUsesTheResourceDirectory) {
	write_file("project.zelvo", "k=1\n");
	EXPECT_EQ(settings->setup(String::utf8(tmp.c_str()), "", false), OK);
	write_file("project.zelvo", "k=2\n");
	write_file("override.cfg", "o=1\n");
	EXPECT_EQ(settings->setup("", "", false), OK);
	EXPECT_EQ(settings->get_setting("k"), Variant(2));
	EXPECT_EQ(settings->get_setting("o"), Variant(1));
}

TEST_F(SettingsSetupTest, MissingMainPackFails) {
	write_file("project.zelvo", "k=1\n");
	ErrorCapture capture;
	EXPECT_EQ(settings->setup(String::utf8(tmp.c_str()), path("none.pck"), false), ERR_CANT_OPEN);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !ok ' is true. returned: ERR_CANT_OPEN" });
	EXPECT_FALSE(settings->is_using_datapack());
}

TEST_F(SettingsSetupTest, MainPackLoadsWithOverrideBesideIt) {
	mkdirs("dist");
	make_pack("dist/game.pck", "k=1\nname=\"packed\"\n");
	write_file("dist/override.cfg", "k=2\n");
	EXPECT_EQ(settings->setup("", path("dist/game.pck"), false), OK);
	EXPECT_TRUE(settings->is_using_datapack());
	EXPECT_EQ(str(settings->get_resource_path()), "");
	EXPECT_EQ(settings->get_setting("name"), Variant("packed"));
	EXPECT_EQ(settings->get_setting("k"), Variant(2));
	// res:// now lists the pack.
	DirAccess *da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	ASSERT_NE(da, nullptr);
	EXPECT_NE(dynamic_cast<DirAccessPack *>(da), nullptr);
	memdelete(da);
}

TEST_F(SettingsSetupTest, PackBesideTheExecutable) {
	mkdirs("opt/game");
	make_pack("opt/game/run.pck", "k=1\n");
	write_file("opt/game/override.cfg", "o=1\n");
	set_exec(path("opt/game/run.x86"));
	EXPECT_EQ(settings->setup("", "", false), OK);
	EXPECT_TRUE(settings->is_using_datapack());
	EXPECT_EQ(settings->get_setting("k"), Variant(1));
	EXPECT_EQ(settings->get_setting("o"), Variant(1));
}

TEST_F(SettingsSetupTest, DisabledPacksMountNothing) {
	make_pack("game.pck", "k=1\n");
	PackedData::get_singleton()->set_disabled(true);
	EXPECT_FALSE(settings->_load_resource_pack(path("game.pck")));
	PackedData::get_singleton()->set_disabled(false);
	EXPECT_FALSE(settings->_load_resource_pack(path("none.pck")));
	EXPECT_FALSE(settings->is_using_datapack());
}
