#include "core/os/os.h"

#include "core/os/memory.h"
#include "core/print_string.h"
#include "os_test_helpers.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <initializer_list>

static Vector<String> strings(std::initializer_list<const char *> p_items) {
	Vector<String> v;
	for (const char *item : p_items) {
		v.push_back(item);
	}
	return v;
}

TEST(OS, HasFeatureAnswersBuildTagsNameThenPlatform) {
	struct Case {
		const char *feature;
		bool expected;
	};
	const Case cases[] = {
		{ "64", true }, { "x86_64", true }, { "debug", true }, { "Test", true },
		{ "test_feature", true }, { "32", false }, { "x86", false }, { "release", false }, { "", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.feature);
		EXPECT_EQ(OS::get_singleton()->has_feature(c.feature), c.expected);
	}
}

TEST(OS, BaseAnswersItsDefaults) {
	OS *os = OS::get_singleton();
	EXPECT_EQ(os->get_screen_dpi(), 72);
	EXPECT_EQ(str(os->get_model_name()), "GenericDevice");
	EXPECT_EQ(str(os->get_zelvo_dir_name()), "zelvo");
	EXPECT_EQ(str(os->get_locale()), "en");
	EXPECT_EQ(str(os->get_data_path()), ".");
	EXPECT_EQ(str(os->get_config_path()), ".");
	EXPECT_EQ(str(os->get_cache_path()), ".");
	EXPECT_EQ(str(os->get_user_data_dir()), ".");
	EXPECT_EQ(str(os->get_system_dir(OS::SYSTEM_DIR_MUSIC)), ".");
	EXPECT_EQ(str(os->get_joy_guid(0)), "Default Joypad");
	EXPECT_EQ(os->get_power_state(), OS::POWERSTATE_UNKNOWN);
	EXPECT_EQ(os->get_power_seconds_left(), -1);
	EXPECT_EQ(os->get_power_percent_left(), -1);
	EXPECT_EQ(os->get_processor_count(), 1);
	EXPECT_EQ(os->get_process_id(), -1);
	EXPECT_EQ(os->get_screen_size().x, os->get_window_size().x);
	EXPECT_TRUE(os->is_window_fullscreen());
	EXPECT_TRUE(os->is_window_maximized());
	EXPECT_FALSE(os->is_window_resizable());
	EXPECT_FALSE(os->has_touchscreen_ui_hint());
	EXPECT_EQ(os->get_free_static_memory(), 0xFFFFFFFFFFFFFFFFull);
	Rect2 safe = os->get_window_safe_area();
	EXPECT_EQ(safe.position, Vector2());
	EXPECT_EQ(safe.size, os->get_window_size());
}

TEST(OS, GetUniqueIdReportsAndReturnsEmpty) {
	ErrorCapture capture;
	EXPECT_EQ(str(OS::get_singleton()->get_unique_id()), "");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: \"\"");
	EXPECT_EQ(capture.errors[0].function, "get_unique_id");
}

TEST(OS, LastErrorIsCopiedAndNeverNull) {
	OS *os = OS::get_singleton();
	os->set_last_error(nullptr);
	EXPECT_STREQ(os->get_last_error(), "Unknown Error");

	char text[] = "disk gone";
	os->set_last_error(text);
	text[0] = 'X';
	EXPECT_STREQ(os->get_last_error(), "disk gone");

	// Setting the stored text itself again must not read freed memory.
	os->set_last_error(os->get_last_error());
	EXPECT_STREQ(os->get_last_error(), "disk gone");

	os->clear_last_error();
	ASSERT_NE(os->get_last_error(), nullptr);
	EXPECT_STREQ(os->get_last_error(), "");
}

TEST(OS, SafeDirNameReplacesWhatFoldersCannotHold) {
	struct Case {
		const char *name;
		bool allow_separators;
		const char *expected;
	};
	const Case cases[] = {
		{ " a\\b:c ", false, "a-b-c" },
		{ " a\\b:c ", true, "a/b-c" },
		{ "a/../b", true, "a/-/b" },
		{ "a/b", false, "a-b" },
		{ "x*?\"<>|y", false, "x------y" },
		{ "\t My Game \n", false, "My Game" },
		{ "..", false, ".." },
		{ "", false, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(str(OS::get_singleton()->get_safe_dir_name(c.name, c.allow_separators)), c.expected);
	}
}

TEST(OS, StoresSharedState) {
	LocalOS os;
	EXPECT_TRUE(os.is_keep_screen_on());
	EXPECT_FALSE(os.is_in_low_processor_usage_mode());
	EXPECT_EQ(os.get_low_processor_usage_mode_sleep_usec(), 10000);
	EXPECT_EQ(os.get_exit_code(), 0);
	EXPECT_EQ(os.get_screen_orientation(), OS::SCREEN_ORIENTATION_LANDSCAPE);
	EXPECT_FALSE(os.is_no_window_mode_enabled());
	EXPECT_EQ(os.get_render_thread_mode(), 1);
	EXPECT_FALSE(os.is_hidpi_allowed());

	os.set_keep_screen_on(false);
	os.set_low_processor_usage_mode(true);
	os.set_low_processor_usage_mode_sleep_usec(500);
	os.set_exit_code(3);
	os.set_screen_orientation(OS::SCREEN_ORIENTATION_SENSOR);
	os.set_no_window_mode(true);
	os.set_clipboard("copied");
	EXPECT_FALSE(os.is_keep_screen_on());
	EXPECT_TRUE(os.is_in_low_processor_usage_mode());
	EXPECT_EQ(os.get_low_processor_usage_mode_sleep_usec(), 500);
	EXPECT_EQ(os.get_exit_code(), 3);
	EXPECT_EQ(os.get_screen_orientation(), OS::SCREEN_ORIENTATION_SENSOR);
	EXPECT_TRUE(os.is_no_window_mode_enabled());
	EXPECT_EQ(str(os.get_clipboard()), "copied");

	List<String> args;
	args.push_back("--verbose");
	args.push_back("scene.tscn");
	os.set_cmdline("/opt/game/zelvo", args);
	args.push_back("later");
	EXPECT_EQ(str(os.get_executable_path()), "/opt/game/zelvo");
	List<String> stored = os.get_cmdline_args();
	ASSERT_EQ(stored.size(), 2);
	EXPECT_EQ(str(stored.front()->get()), "--verbose");
	EXPECT_EQ(str(stored.back()->get()), "scene.tscn");
	os.set_cmdline("/opt/other", List<String>());
	EXPECT_EQ(os.get_cmdline_args().size(), 0);
}

class TicksOS : public LocalOS {
public:
	uint64_t ticks = 0;
	uint64_t get_ticks_usec() const override { return ticks; }
};

TEST(OS, TicksMsecDropsTheRemainder) {
	TicksOS os;
	const uint64_t cases[][2] = { { 0, 0 }, { 999, 0 }, { 1000, 1 }, { 1999, 1 }, { 123456789, 123456 } };
	for (const auto &c : cases) {
		os.ticks = c[0];
		EXPECT_EQ(os.get_ticks_msec(), c[1]);
	}
}

static int switched_vsync = -1;
static void _switch_vsync(bool p_enable) {
	switched_vsync = p_enable;
}

class VsyncOS : public LocalOS {
public:
	int direct = -1;
	void _set_use_vsync(bool p_enable) override { direct = p_enable; }
};

TEST(OS, VsyncGoesToTheSwitchFunctionWhenSet) {
	VsyncOS os;
	os.set_use_vsync(true);
	EXPECT_TRUE(os.is_vsync_enabled());
	EXPECT_EQ(os.direct, 1);

	OS::switch_vsync_function = _switch_vsync;
	os.set_use_vsync(false);
	OS::switch_vsync_function = nullptr;
	EXPECT_FALSE(os.is_vsync_enabled());
	EXPECT_EQ(switched_vsync, 0);
	EXPECT_EQ(os.direct, 1);
}

class WindowOS : public LocalOS {
public:
	bool fullscreen = false;
	Vector2 moved_to = Vector2(-1, -1);
	bool is_window_fullscreen() const override { return fullscreen; }
	Size2 get_real_window_size() const override { return Size2(300, 101); }
	void set_window_position(const Point2 &p_position) override { moved_to = p_position; }
};

TEST(OS, CenterWindowTruncatesAndSkipsFullscreen) {
	WindowOS os;
	os.center_window();
	// Screen 1024 x 600 (the window size), window 300 x 101.
	EXPECT_EQ(os.moved_to, Vector2(362, 249));

	os.moved_to = Vector2(-1, -1);
	os.fullscreen = true;
	os.center_window();
	EXPECT_EQ(os.moved_to, Vector2(-1, -1));
}

TEST(OS, PrintingAndReportsReachAddedLoggers) {
	std::vector<std::string> lines;
	bool destroyed = false;
	{
		LocalOS os;
		os.add_logger(memnew(RecordingLogger(&lines, &destroyed)));
		os.print("%s=%d", "a", 1);
		os.printerr("oops %s", "x");
		os.print_error("f", "core/x.cpp", 7, "C", "R", ERR_HANDLER_WARNING);
		EXPECT_FALSE(destroyed);
	}
	// The composite owns what was added.
	EXPECT_TRUE(destroyed);
	const std::vector<std::string> expected = { "out:a=1", "err:oops x", "error:1:f:C:R" };
	EXPECT_EQ(lines, expected);
}

TEST(OS, PrintLineGoesThroughTheLoggers) {
	std::vector<std::string> lines;
	LocalOS os;
	os.add_logger(memnew(RecordingLogger(&lines)));
	testing::internal::CaptureStdout();
	print_line("hello");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "out:hello\n");
}

// --- Console dialogs ---

TEST(OS, DialogShowAcceptsOnlyListedNumbers) {
	LocalOS os;
	// Neither text, 0, nor a number past the list is an answer.
	os.set_stdin_lines({ "yes\n", "0\n", "3\n", " 2 \n" });
	testing::internal::CaptureStdout();
	Error err = os.dialog_show("Title", "Text", strings({ "Ok", "Cancel" }), nullptr, "");
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(err, OK);
	std::string prompt = "Title\n--------\nText\n1=Ok, 2=Cancel\n";
	EXPECT_EQ(out, prompt + prompt + prompt + prompt);
	EXPECT_EQ(str(os.get_stdin_string(true)), "");
}

TEST(OS, DialogShowFailsAtTheEndOfInput) {
	LocalOS os;
	os.set_stdin_lines({ "9\n" });
	testing::internal::CaptureStdout();
	Error err = os.dialog_show("T", "D", strings({ "Ok" }), nullptr, "");
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(err, FAILED);
}

TEST(OS, DialogInputTextNeedsTargetAndCallback) {
	LocalOS os;
	ErrorCapture capture;
	EXPECT_EQ(os.dialog_input_text("T", "D", "P", nullptr, "done"), FAILED);
	const std::vector<std::string> expected = { "Condition ' !p_obj ' is true. returned: FAILED" };
	EXPECT_EQ(capture.texts(), expected);
}
