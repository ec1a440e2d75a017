// The second stage, Main::start and cleanup, each in a forked child.

#include "main/main_fixture.h"

#include "core/engine.h"
#include "core/os/input.h"
#include "main/main.h"
#include "platform/javascript/api/javascript_api.h"

#include <gtest/gtest.h>

namespace {

const char *const runnable_project = "[application]\nrun/main_scene=\"res://main.tscn\"\n";

// Setup with both stages and the arguments after the project, then start
// (logging its answer), a frame of a viewport, and cleanup.
std::string start_log(const std::string &p_settings, const std::vector<std::string> &p_args) {
	TempProject project(p_settings);
	return run_in_child([&]() {
		std::vector<std::string> args = { "zelvo", "--path", project.get_path() };
		args.insert(args.end(), p_args.begin(), p_args.end());
		if (run_setup(args, true) != 0) {
			return;
		}
		fake_log_line(Main::start() ? "start true" : "start false");
		draw_test_viewport();
		Main::cleanup();
		fake_log_line("cleaned up");
	});
}

} // namespace

TEST(MainStages, WindowRequestsFromTheCommandLine) {
	struct Case {
		std::vector<std::string> args;
		bool maximized, fullscreen, on_top;
	};
	const Case cases[] = {
		{ { "-m", "-f" }, true, false, false },
		{ { "-f" }, false, true, false },
		{ { "-w", "-m" }, false, false, false },
		{ { "-w", "-f", "-t" }, false, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.args.size());
		std::string log = start_log(runnable_project, c.args);
		EXPECT_EQ(contains(log, "\nmaximized\n"), c.maximized) << log;
		EXPECT_EQ(contains(log, "\nfullscreen\n"), c.fullscreen) << log;
		EXPECT_EQ(contains(log, "\nalways on top\n"), c.on_top) << log;
	}
}

TEST(MainStages, SecondStageShowsTheBuiltInSplashAndRestoresTheClearColour) {
	std::string log = start_log(runnable_project, { "--position", "80,128" });
	EXPECT_TRUE(contains(log, "initialize 1024x600 resizable audio 0\nposition 80,128\n")) << log;
	// The splash over its own colour; the project's clear colour (its
	// default here) is back for the frames after it.
	EXPECT_TRUE(contains(log, "boot image 0.137255, 0.137255, 0.137255, 1 plain\n")) << log;
	EXPECT_TRUE(contains(log, "\nbegin frame\nclear target 0.3, 0.3, 0.3, 1\n")) << log;
	EXPECT_TRUE(contains(log, "3d init\n2d init\n")) << log;
	EXPECT_TRUE(contains(log, "3d finish\n2d finish\n")) << log;
	EXPECT_TRUE(contains(log, "cleaned up\n")) << log;
}

TEST(MainStages, BlankBootSplashPathUsesTheBuiltInOneQuietly) {
	std::string log = start_log(std::string(runnable_project) + "boot_splash/image=\"   \"\n", {});
	EXPECT_FALSE(contains(log, "Boot splash path")) << log;
	EXPECT_TRUE(contains(log, "boot image 0.137255, 0.137255, 0.137255, 1 plain\n")) << log;
	EXPECT_TRUE(contains(log, "\nbegin frame\nclear target 0.3, 0.3, 0.3, 1\n")) << log;
}

TEST(MainStages, MissingBootSplashFallsBackToTheBuiltInOne) {
	std::string log = start_log(std::string(runnable_project) + "boot_splash/image=\" /nonexistent.png \"\n", {});
	EXPECT_TRUE(contains(log, "out: Boot splash path: /nonexistent.png\n")) << log;
	EXPECT_TRUE(contains(log, "error Non-existing or invalid boot splash at: /nonexistent.png. Loading default splash.\n")) << log;
	EXPECT_TRUE(contains(log, "boot image 0.137255, 0.137255, 0.137255, 1 plain\n")) << log;
}

TEST(MainStages, StartChoosesTheMainLoopType) {
	struct Case {
		std::string type;
		std::string expected;
	};
	const Case cases[] = {
		{ "MainLoop", "main loop MainLoop\nstart true\n" },
		{ "Nope", "alert Error: MainLoop type doesn't exist: Nope / ALERT!\nstart false\n" },
		{ "Reference", "error Invalid MainLoop type\nstart false\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		std::string log = start_log(std::string(runnable_project) + "run/main_loop_type=\"" + c.type + "\"\n", {});
		EXPECT_TRUE(contains(log, c.expected)) << log;
		EXPECT_TRUE(contains(log, "cleaned up\n")) << log;
	}
}

TEST(MainStages, EveryMainLoopGetsTheDefaultIcon) {
	std::string log = start_log(std::string(runnable_project) + "run/main_loop_type=\"MainLoop\"\n", {});
	EXPECT_TRUE(contains(log, "icon\nmain loop MainLoop\n")) << log;
}

TEST(MainStages, StartSkipsScriptAndTestOptionsGivenLast) {
	// "-s" last made setup keep an argument, so no main scene was needed;
	// start then runs the configured main loop.
	std::string log = start_log("[application]\nrun/main_loop_type=\"MainLoop\"\n", { "-s" });
	EXPECT_TRUE(contains(log, "main loop MainLoop\nstart true\n")) << log;

	log = start_log("[application]\nrun/main_loop_type=\"MainLoop\"\n", { "--test" });
	EXPECT_TRUE(contains(log, "main loop MainLoop\nstart true\n")) << log;

	log = start_log("", { "-s", "res://missing.zvs" });
	EXPECT_TRUE(contains(log, "error Can't load script: res://missing.zvs\nstart false\n")) << log;

	// A self-test name nobody knows installs no main loop.
	log = start_log("[application]\nrun/main_loop_type=\"MainLoop\"\n", { "--test", "nope" });
	EXPECT_TRUE(contains(log, "\nstart false\n")) << log;
	EXPECT_FALSE(contains(log, "main loop")) << log;
}

TEST(MainStages, CleanupWithoutSecondStageOnlyReports) {
	std::string log = run_in_child([]() { Main::cleanup(); });
	EXPECT_EQ(log, "error Condition ' !_start_success ' is true.\nexit\n");
}

TEST(MainStages, JavaScriptSingletonAnswersEvalWithNil) {
	TempProject project(runnable_project);
	std::string log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path() }, true);
		Object *js = Engine::get_singleton()->get_singleton_object("JavaScript");
		fake_log_line(js ? std::string(js->get_class().utf8().get_data()) : "none");
		Variant result = js ? js->call("eval", "1 + 1", true) : Variant(1);
		fake_log_line(result.get_type() == Variant::NIL ? "nil" : "value");
		// A second object is refused; the first stays the singleton.
		JavaScript *second = memnew(JavaScript);
		fake_log_line(JavaScript::get_singleton() == js ? "first stays" : "replaced");
		memdelete(second);
		fake_log_line(JavaScript::get_singleton() == js ? "first stays" : "cleared");
		Main::cleanup();
		fake_log_line(JavaScript::get_singleton() ? "still set" : "gone");
	});
	EXPECT_TRUE(contains(log, "JavaScript\nnil\nerror Condition ' singleton != nullptr ' is true.\nfirst stays\nfirst stays\n")) << log;
	EXPECT_TRUE(contains(log, "gone\n")) << log;
}

TEST(MainStages, TouchEmulationFollowsTheHandheldSettings) {
	TempProject project(std::string(runnable_project) + "[display]\nwindow/handheld/emulate_touchscreen=true\nwindow/handheld/emulate_mouse_from_touch=false\n");
	std::string log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path() }, true);
		Input *input = Input::get_singleton();
		fake_log_line(std::string("touch ") + (input->is_emulating_touchscreen() ? "on" : "off") + ", mouse " + (input->is_emulating_mouse_from_touch() ? "on" : "off"));
		Main::cleanup();
	});
	EXPECT_TRUE(contains(log, "touch on, mouse off\n")) << log;
}
