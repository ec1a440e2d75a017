#include "core/io/compression.h"
#include "core/io/file_access_memory.h"
#include "core/os/dir_access.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/settings_fixture.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/os_unix_test_helpers.h"
#include "support/error_capture.h"

#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The constructor's defaults in registration order.
std::vector<const char *> default_names() {
	std::vector<const char *> names = {
		"application/config/name",
		"application/run/main_scene",
		"application/run/disable_stdout",
		"application/run/disable_stderr",
		"application/config/use_custom_user_dir",
		"application/config/custom_user_dir_name",
	};
	const char *actions[] = { "input/ui_accept", "input/ui_select", "input/ui_cancel", "input/ui_focus_next",
		"input/ui_focus_prev", "input/ui_left", "input/ui_right", "input/ui_up", "input/ui_down",
		"input/ui_page_up", "input/ui_page_down" };
	names.insert(names.end(), std::begin(actions), std::end(actions));
	const char *rest[] = {
		"rendering/quality/intended_usage/framebuffer_mode",
		"debug/settings/profiler/max_functions",
		"compression/formats/zstd/long_distance_matching",
		"compression/formats/zstd/compression_level",
		"compression/formats/zstd/window_log_size",
		"compression/formats/zlib/compression_level",
		"compression/formats/gzip/compression_level",
	};
	names.insert(names.end(), std::begin(rest), std::end(rest));
	return names;
}

std::vector<PropertyInfo> property_list(const Object *p_object) {
	List<PropertyInfo> list;
	p_object->get_property_list(&list);
	std::vector<PropertyInfo> out;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

const PropertyInfo *find_property(const std::vector<PropertyInfo> &p_list, const char *p_name) {
	for (const PropertyInfo &pi : p_list) {
		if (pi.name == p_name) {
			return &pi;
		}
	}
	return nullptr;
}

PoolVector<String> features(const char *p_feature) {
	PoolVector<String> list;
	list.push_back(p_feature);
	return list;
}

} // namespace

// --- Orders and defaults ---

TEST_F(SettingsTest, FreshStoreNumbersTheDefaultsFromZero) {
	std::vector<const char *> names = default_names();
	for (size_t i = 0; i < names.size(); i++) {
		SCOPED_TRACE(names[i]);
		EXPECT_EQ(settings->get_order(names[i]), int(i));
		EXPECT_FALSE(settings->property_can_revert(names[i]));
	}
	EXPECT_EQ(settings->next_builtin_order, int(names.size()));
	// Each default took a number from the ordinary counter first.
	EXPECT_EQ(settings->next_order, 65536 + int(names.size()));
	EXPECT_FALSE(settings->is_using_datapack());
	EXPECT_EQ(ProjectSettings::get_singleton(), settings);
}

TEST_F(SettingsTest, DefaultValuesAndCompressionLevels) {
	EXPECT_EQ(settings->get_setting("application/config/name"), Variant(""));
	EXPECT_EQ(settings->get_setting("application/run/disable_stdout"), Variant(false));
	EXPECT_EQ(settings->get_setting("rendering/quality/intended_usage/framebuffer_mode"), Variant(2));
	EXPECT_EQ(settings->get_setting("debug/settings/profiler/max_functions"), Variant(16384));
	EXPECT_EQ(settings->get_setting("compression/formats/zstd/window_log_size"), Variant(27));
	EXPECT_FALSE(Compression::zstd_long_distance_matching);
	EXPECT_EQ(Compression::zstd_level, 3);
	EXPECT_EQ(Compression::zstd_window_log_size, 27);
	EXPECT_EQ(Compression::zlib_level, -1);
	EXPECT_EQ(Compression::gzip_level, -1);
}

TEST_F(SettingsTest, NewSettingTakesTheNextOrderUntilDefaultRegistered) {
	int base = settings->next_order;
	int builtin = settings->next_builtin_order;
	settings->set_setting("foo", 1);
	EXPECT_EQ(settings->get_order("foo"), base);
	EXPECT_TRUE(settings->property_can_revert("foo"));

	// Loaded as 1, registered with 5: the value stays, the default is 5.
	EXPECT_EQ(_GLOBAL_DEF("foo", 5), Variant(1));
	EXPECT_EQ(settings->get_order("foo"), builtin);
	EXPECT_EQ(settings->property_get_revert("foo"), Variant(5));
	EXPECT_TRUE(settings->property_can_revert("foo"));

	// A second registration replaces the default and keeps the order.
	EXPECT_EQ(GLOBAL_DEF("foo", 1), Variant(1));
	EXPECT_EQ(settings->get_order("foo"), builtin);
	EXPECT_FALSE(settings->property_can_revert("foo"));

	// Numbers are never reused.
	settings->set_setting("foo", Variant());
	settings->set_setting("foo", 2);
	EXPECT_EQ(settings->get_order("foo"), base + 1);
}

TEST_F(SettingsTest, GlobalDefCreatesAbsentSettingWithItsDefault) {
	int builtin = settings->next_builtin_order;
	EXPECT_EQ(GLOBAL_DEF("memory/limits/x", 1024), Variant(1024));
	EXPECT_EQ(GLOBAL_GET("memory/limits/x"), Variant(1024));
	EXPECT_EQ(settings->get_order("memory/limits/x"), builtin);
	EXPECT_FALSE(settings->property_can_revert("memory/limits/x"));
}

TEST_F(SettingsTest, SetOrderAcceptsAnyValue) {
	settings->set_setting("a", 1);
	settings->set_order("a", 7);
	EXPECT_EQ(settings->get_order("a"), 7);
	// Below the split already: a later registration keeps it.
	GLOBAL_DEF("a", 1);
	EXPECT_EQ(settings->get_order("a"), 7);
}

TEST_F(SettingsTest, MissingSettingFailsEachNamedOperation) {
	ErrorCapture capture;
	EXPECT_EQ(settings->get_order("nope"), -1);
	settings->set_order("nope", 1);
	settings->set_builtin_order("nope");
	settings->set_initial_value("nope", 1);
	settings->clear("nope");
	settings->set_custom_property_info("nope", PropertyInfo(Variant::INT, "nope"));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !props.has(p_name) ' is true. returned: -1",
									   "Condition ' !props.has(p_name) ' is true.",
									   "Condition ' !props.has(p_name) ' is true.",
									   "Condition ' !props.has(p_name) ' is true.",
									   "Condition ' !props.has(p_name) ' is true.",
									   "Condition ' !props.has(p_prop) ' is true.",
							   }));
	// The revert queries are silent.
	capture.clear();
	EXPECT_FALSE(settings->property_can_revert("nope"));
	EXPECT_EQ(settings->property_get_revert("nope"), Variant());
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(SettingsTest, NilRemovesAndNilDefaultCreatesNothing) {
	settings->set_setting("gone", 1);
	settings->set_setting("gone", Variant());
	EXPECT_FALSE(settings->has_setting("gone"));

	ErrorCapture capture;
	EXPECT_EQ(GLOBAL_DEF("never", Variant()), Variant());
	EXPECT_FALSE(settings->has_setting("never"));
	EXPECT_EQ(capture.errors.size(), 2u);
}

TEST_F(SettingsTest, MissingReadWarnsAndYieldsNil) {
	ErrorCapture capture;
	bool valid = true;
	EXPECT_EQ(settings->get("absent", &valid), Variant());
	EXPECT_FALSE(valid);
	ASSERT_EQ(capture.prints.size(), 1u);
	EXPECT_EQ(capture.prints[0].text, "WARNING: not found: absent");
}

TEST_F(SettingsTest, ReservedObjectNamesNeverReachTheStore) {
	settings->set_setting("__meta__", Dictionary());
	EXPECT_FALSE(settings->has_setting("__meta__"));
	EXPECT_FALSE(settings->has_setting("script"));
}

TEST_F(SettingsTest, OptimizerPresetsAreSecondSlicesSorted) {
	settings->set_setting("optimizer_presets/fast", 1);
	settings->set_setting("optimizer_presets/best/x", 1);
	Vector<String> presets = settings->get_optimizer_presets();
	ASSERT_EQ(presets.size(), 2);
	EXPECT_EQ(str(presets[0]), "best");
	EXPECT_EQ(str(presets[1]), "fast");
}

TEST(ProjectSettingsGlobalDef, WithoutAStoreReportsAndReturnsTheDefault) {
	ErrorCapture capture;
	EXPECT_EQ(GLOBAL_DEF("x", 4), Variant(4));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Parameter ' ps ' is null." });
}

// Key events as (scancode, shift), then an optional joypad button.
TEST_F(SettingsTest, InputActionsHoldFreshEvents) {
	struct Case {
		const char *action;
		std::vector<uint32_t> keys;
		bool shift;
		int joy_button; // -1: none
	};
	const Case cases[] = {
		{ "input/ui_accept", { KEY_ENTER, KEY_KP_ENTER, KEY_SPACE }, false, 0 },
		{ "input/ui_select", { KEY_SPACE }, false, 3 },
		{ "input/ui_cancel", { KEY_ESCAPE }, false, 1 },
		{ "input/ui_focus_next", { KEY_TAB }, false, -1 },
		{ "input/ui_focus_prev", { 0x1000002 }, true, -1 },
		{ "input/ui_left", { KEY_LEFT }, false, 14 },
		{ "input/ui_right", { KEY_RIGHT }, false, 15 },
		{ "input/ui_up", { KEY_UP }, false, 12 },
		{ "input/ui_down", { KEY_DOWN }, false, 13 },
		{ "input/ui_page_up", { KEY_PAGEUP }, false, -1 },
		{ "input/ui_page_down", { KEY_PAGEDOWN }, false, -1 },
	};
	std::set<Object *> seen;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		Array events = settings->get_setting(c.action);
		ASSERT_EQ(events.size(), int(c.keys.size()) + (c.joy_button >= 0 ? 1 : 0));
		for (int i = 0; i < events.size(); i++) {
			Object *obj = events[i];
			EXPECT_TRUE(seen.insert(obj).second);
			if (i < int(c.keys.size())) {
				InputEventKey *key = Object::cast_to<InputEventKey>(obj);
				ASSERT_NE(key, nullptr);
				EXPECT_EQ(key->get_scancode(), c.keys[i]);
				EXPECT_EQ(key->get_shift(), c.shift);
				EXPECT_FALSE(key->get_control());
			} else {
				InputEventJoypadButton *joy = Object::cast_to<InputEventJoypadButton>(obj);
				ASSERT_NE(joy, nullptr);
				EXPECT_EQ(joy->get_button_index(), c.joy_button);
			}
		}
	}
}

// --- Feature overrides ---

TEST_F(SettingsTest, OverrideKeyWinsReadsOnly) {
	settings->set_setting("_custom_features", features("demo"));
	EXPECT_FALSE(settings->has_setting("_custom_features"));
	settings->set_setting("k", 1);
	settings->set_setting("k.demo", 2);
	EXPECT_EQ(settings->get_setting("k"), Variant(2));
	EXPECT_TRUE(settings->has_setting("k"));
	EXPECT_TRUE(settings->has_setting("k.demo"));

	// The base keeps its own value and order.
	int order = settings->get_order("k");
	settings->set_setting("k", 3);
	EXPECT_EQ(settings->get_setting("k"), Variant(2));
	EXPECT_EQ(settings->get_order("k"), order);

	settings->set_disable_feature_overrides(true);
	EXPECT_EQ(settings->get_setting("k"), Variant(3));
	settings->set_disable_feature_overrides(false);
	EXPECT_EQ(settings->get_setting("k"), Variant(2));
}

TEST_F(SettingsTest, OverrideIsDecidedWhenTheKeyIsSet) {
	settings->set_setting("k", 1);
	settings->set_setting("k.late", 2);
	settings->set_setting("_custom_features", features("late"));
	EXPECT_EQ(settings->get_setting("k"), Variant(1));
	// Setting the key again now applies it.
	settings->set_setting("k.late", 2);
	EXPECT_EQ(settings->get_setting("k"), Variant(2));
}

TEST_F(SettingsTest, OverrideTagRules) {
	// "test_feature" is a feature of the test OS; "64" of every build.
	struct Case {
		const char *key;
		bool applies;
	};
	const Case cases[] = {
		{ "k.test_feature", true },
		{ "k. test_feature ", true },
		{ "k.nope.test_feature", true },
		{ "k.nope", false },
		{ "k..64", true },
		{ "k.32", false },
		{ "k.x86", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		TestSettings *s = settings;
		s->set_setting("k", 1);
		s->set_setting(c.key, 2);
		EXPECT_EQ(s->get_setting("k"), Variant(c.applies ? 2 : 1));
		s->set_setting(c.key, Variant());
		s->set_setting("k", Variant());
	}
}

TEST_F(SettingsTest, LastApplicableKeyWins) {
	settings->set_setting("_custom_features", features("a"));
	settings->set_setting("_custom_features", features("b"));
	settings->set_setting("k.a", 1);
	settings->set_setting("k.b", 2);
	EXPECT_EQ(settings->get_setting("k"), Variant(2));
	settings->set_setting("k.a", 3);
	EXPECT_EQ(settings->get_setting("k"), Variant(3));
}

TEST_F(SettingsTest, OverrideOfMissingBaseAndGlobalDef) {
	settings->set_setting("_custom_features", features("t"));
	settings->set_setting("m.t", 7);
	EXPECT_FALSE(settings->has_setting("m"));
	EXPECT_EQ(settings->get_setting("m"), Variant(7));
	EXPECT_EQ(GLOBAL_DEF("m", 1), Variant(1));
	EXPECT_EQ(settings->get_setting("m"), Variant(7));
	// A setting present: the override supplies the result.
	EXPECT_EQ(GLOBAL_DEF("m", 1), Variant(7));
}

TEST_F(SettingsTest, RemovingOverrideKeyRestoresTheBase) {
	settings->set_setting("_custom_features", features("t"));
	settings->set_setting("k", 1);
	settings->set_setting("k.t", 2);
	settings->set_setting("k.t", Variant());
	ErrorCapture capture;
	EXPECT_EQ(settings->get_setting("k"), Variant(1));

	settings->set_setting("k.t", 2);
	settings->clear("k.t");
	EXPECT_EQ(settings->get_setting("k"), Variant(1));
	EXPECT_TRUE(capture.empty());
}

TEST_F(SettingsTest, CustomFeaturesComeOnlyFromArrays) {
	settings->set_setting("_custom_features", "plain");
	Array arr;
	arr.push_back("x");
	settings->set_setting("_custom_features", arr);
	EXPECT_FALSE(settings->custom_features.has("plain"));
	EXPECT_TRUE(settings->custom_features.has("x"));
	// Features are never removed.
	settings->set_setting("_custom_features", Variant());
	EXPECT_TRUE(settings->custom_features.has("x"));
}

// --- Property list ---

TEST_F(SettingsTest, PropertyListStartsWithCategoryThenDefaults) {
	std::vector<PropertyInfo> list = property_list(settings);
	std::vector<const char *> names = default_names();
	ASSERT_GE(list.size(), names.size() + 1);
	EXPECT_EQ(str(list[0].name), "ProjectSettings");
	EXPECT_EQ(list[0].type, Variant::NIL);
	EXPECT_EQ(list[0].usage, uint32_t(PROPERTY_USAGE_CATEGORY));
	// Nothing is bound as a class property, so the defaults follow at once.
	for (size_t i = 0; i < names.size(); i++) {
		const PropertyInfo &pi = list[i + 1];
		SCOPED_TRACE(names[i]);
		EXPECT_EQ(str(pi.name), names[i]);
		bool input = std::string(names[i]).rfind("input/", 0) == 0;
		EXPECT_EQ(pi.usage, input ? 1u : 3u);
	}
	const PropertyInfo *main_scene = find_property(list, "application/run/main_scene");
	ASSERT_NE(main_scene, nullptr);
	EXPECT_EQ(main_scene->hint, PROPERTY_HINT_FILE);
	EXPECT_EQ(str(main_scene->hint_string), "tscn,scn,res");
	EXPECT_EQ(main_scene->type, Variant::STRING);
	const PropertyInfo *level = find_property(list, "compression/formats/zstd/compression_level");
	ASSERT_NE(level, nullptr);
	EXPECT_EQ(level->hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(str(level->hint_string), "1,22,1");
	EXPECT_EQ(find_property(list, "display/window/handheld/orientation"), nullptr);
}

TEST_F(SettingsTest, PropertyListUsesHintsOfBaseAndPrefixFlags) {
	settings->set_setting("display/window/handheld/orientation", "portrait");
	settings->set_setting("display/window/handheld/orientation.nope", "sensor");
	settings->set_setting("import/a", 1);
	settings->set_setting("export/b", 1);
	settings->set_setting("zz", 1.5);
	settings->set_order("zz", -1);
	std::vector<PropertyInfo> list = property_list(settings);
	EXPECT_EQ(str(list[1].name), "zz");
	EXPECT_EQ(list[1].type, Variant::REAL);
	EXPECT_EQ(list[1].hint, PROPERTY_HINT_NONE);
	for (const char *name : { "display/window/handheld/orientation", "display/window/handheld/orientation.nope" }) {
		SCOPED_TRACE(name);
		const PropertyInfo *pi = find_property(list, name);
		ASSERT_NE(pi, nullptr);
		EXPECT_EQ(pi->hint, PROPERTY_HINT_ENUM);
		EXPECT_EQ(pi->usage, 3u);
	}
	EXPECT_EQ(find_property(list, "import/a")->usage, 1u);
	EXPECT_EQ(find_property(list, "export/b")->usage, 1u);
}

TEST_F(SettingsTest, AddPropertyInfoChecksItsDictionary) {
	settings->set_setting("s", 1);
	struct Case {
		Dictionary info;
		const char *error;
	};
	Dictionary no_name;
	no_name["type"] = Variant::INT;
	Dictionary no_type;
	no_type["name"] = "s";
	Dictionary missing;
	missing["name"] = "absent";
	missing["type"] = Variant::INT;
	Dictionary bad_type;
	bad_type["name"] = "s";
	bad_type["type"] = 27;
	const Case cases[] = {
		{ no_name, "Condition ' !p_info.has(\"name\") ' is true." },
		{ no_type, "Condition ' !p_info.has(\"type\") ' is true." },
		{ missing, "Condition ' !props.has(pinfo.name) ' is true." },
		{ bad_type, "Index pinfo.type=27 out of size (Variant::VARIANT_MAX=27)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.error);
		ErrorCapture capture;
		settings->call("add_property_info", c.info);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, c.error);
	}

	Dictionary good;
	good["name"] = "s";
	good["type"] = Variant::INT;
	good["hint"] = PROPERTY_HINT_RANGE;
	good["hint_string"] = "0,9";
	good["usage"] = 0;
	settings->call("add_property_info", good);
	std::vector<PropertyInfo> list = property_list(settings);
	const PropertyInfo *pi = find_property(list, "s");
	ASSERT_NE(pi, nullptr);
	EXPECT_EQ(pi->hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(str(pi->hint_string), "0,9");
	EXPECT_EQ(pi->usage, 3u);
}

// --- Paths ---

class SettingsPathTest : public SettingsTest {
	DirAccess::CreateFunc saved_fs = nullptr;

protected:
	// Canonical: the directory access reports symlinks resolved.
	std::string root;

	void SetUp() override {
		SettingsTest::SetUp();
		saved_fs = DirAccess::create_func[DirAccess::ACCESS_FILESYSTEM];
		DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
		char templ[] = "/tmp/zelvo-settings-XXXXXX";
		ASSERT_NE(mkdtemp(templ), nullptr);
		char *real = realpath(templ, nullptr);
		root = real;
		free(real);
		mkdir((root + "/p").c_str(), 0700);
		mkdir((root + "/p/sub").c_str(), 0700);
		mkdir((root + "/p2").c_str(), 0700);
		settings->resource_path = String::utf8((root + "/p").c_str());
	}
	void TearDown() override {
		std::string cmd = "rm -rf '" + root + "'";
		EXPECT_EQ(system(cmd.c_str()), 0);
		DirAccess::create_func[DirAccess::ACCESS_FILESYSTEM] = saved_fs;
		SettingsTest::TearDown();
	}
	String at(const std::string &p_rel) const { return String::utf8((root + p_rel).c_str()); }
};

TEST_F(SettingsPathTest, LocalizeTable) {
	struct Case {
		String path;
		std::string expected;
	};
	const Case cases[] = {
		{ at("/p"), "res:/" },
		{ at("/p/sub"), "res://sub" },
		{ at("/p/sub/../sub/x.png"), "res://sub/x.png" },
		{ at("/p/missing/a.png"), "res://missing/a.png" },
		{ "icon.png", "res://icon.png" },
		{ "res://a/../b.png", "res://b.png" },
		{ "user://x//y", "user://x/y" },
		{ "/elsewhere/./a", "/elsewhere/a" },
		// A sibling sharing the prefix is outside the project.
		{ at("/p2"), root + "/p2" },
		{ at("/p2/a.png"), root + "/p2/a.png" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.path));
		EXPECT_EQ(str(settings->localize_path(c.path)), c.expected);
	}
}

TEST_F(SettingsPathTest, EmptyResourcePathLeavesPathsAlone) {
	settings->resource_path = "";
	EXPECT_EQ(str(settings->localize_path(at("/p/sub"))), root + "/p/sub");
	EXPECT_EQ(str(settings->globalize_path("res://a/b.png")), "a/b.png");
}

TEST_F(SettingsPathTest, GlobalizeTable) {
	struct Case {
		const char *path;
		std::string expected;
	};
	const Case cases[] = {
		{ "res://a/b.png", root + "/p/a/b.png" },
		{ "/abs/x", "/abs/x" },
		{ "rel/x", "rel/x" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(str(settings->globalize_path(c.path)), c.expected);
	}
	// The test OS's user data directory is ".".
	EXPECT_EQ(str(settings->globalize_path("user://save.dat")), "./save.dat");
}

// --- Users of the store ---

TEST_F(SettingsPathTest, MemoryFilesRegisterUnderTheProjectPath) {
	FileAccess::CreateFunc saved = FileAccess::create_func[FileAccess::ACCESS_RESOURCES];
	FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_RESOURCES);
	Vector<uint8_t> bytes;
	bytes.push_back('z');
	FileAccessMemory::register_file("res://mem.bin", bytes);
	Error err;
	FileAccess *f = FileAccess::open("res://mem.bin", FileAccess::READ, &err);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->get_8(), 'z');
	memdelete(f);
	FileAccessMemory::cleanup();
	FileAccess::create_func[FileAccess::ACCESS_RESOURCES] = saved;
}

TEST_F(SettingsTest, UnixUserDataDirFollowsTheNameSettings) {
	TestOSUnix os;
	os.data_path = "/data";
	// No name: the project's own folder.
	EXPECT_EQ(str(os.get_user_data_dir()), str(settings->get_resource_path()));
	settings->set_setting("application/config/name", "Game");
	EXPECT_EQ(str(os.get_user_data_dir()), str(os._get_user_data_dir_for("Game", false, "")));
	settings->set_setting("application/config/use_custom_user_dir", true);
	settings->set_setting("application/config/custom_user_dir_name", "mine");
	EXPECT_EQ(str(os.get_user_data_dir()), "/data/mine");
}
