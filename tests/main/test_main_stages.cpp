// The second stage, Main::start and cleanup, each in a forked child.

#include "main/main_fixture.h"

#include "core/engine.h"
#include "core/image.h"
#include "core/os/input.h"
#include "main/main.h"
#include "main/performance.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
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

// The built-in icon's size.
const char *const default_icon_line = "icon 64x64\n";

TEST(MainStages, EveryMainLoopGetsTheDefaultIcon) {
	std::string log = start_log(std::string(runnable_project) + "run/main_loop_type=\"MainLoop\"\n", {});
	EXPECT_TRUE(contains(log, std::string(default_icon_line) + "main loop MainLoop\n")) << log;
}

TEST(MainStages, AProjectIconThatLoadsReplacesTheDefaultOne) {
	TempProject project(std::string(runnable_project) + "config/icon=\"res://icon.png\"\n");
	std::string log = run_in_child([&]() {
		if (run_setup({ "zelvo", "--path", project.get_path() }, true) != 0) {
			return;
		}
		{
			Ref<Image> own;
			own.instance();
			own->create(3, 2, false, Image::FORMAT_RGBA8);
			own->save_png(String::utf8(project.get_path().c_str()) + "/icon.png");
		}
		fake_log_line(Main::start() ? "start true" : "start false");
		Main::cleanup();
	});
	EXPECT_TRUE(contains(log, "icon 3x2\n")) << log;
	EXPECT_FALSE(contains(log, default_icon_line)) << log;
	EXPECT_TRUE(contains(log, "start true\n")) << log;

	// One that does not load leaves the default in place.
	log = start_log(std::string(runnable_project) + "config/icon=\"res://nothing.png\"\n", {});
	EXPECT_TRUE(contains(log, default_icon_line)) << log;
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

TEST(MainStages, StartConfiguresASceneTree) {
	TempProject project(std::string(runnable_project) + "config/name=\"Skater\"\nconfig/auto_accept_quit=false\n[display]\nwindow/size/width=1024\nwindow/size/height=600\nwindow/stretch/mode=\"2d\"\nwindow/stretch/aspect=\"keep\"\n");
	std::string log = run_in_child([&]() {
		if (run_setup({ "zelvo", "--path", project.get_path(), "--debug-collisions" }, true) != 0) {
			return;
		}
		Main::start();
		SceneTree *tree = Object::cast_to<SceneTree>(FakeOS::get()->get_main_loop());
		if (!tree) {
			fake_log_line("no tree");
			return;
		}
		Viewport *root = tree->get_root();
		Size2 over = root->get_size_override();
		fake_log_line("override " + std::to_string(root->is_size_override_enabled()) + " " + std::to_string(root->is_size_override_stretch_enabled()) + " " + std::to_string(int(over.x)) + "x" + std::to_string(int(over.y)));
		fake_log_line("collisions " + std::to_string(tree->is_debugging_collisions_hint()) + " navigation " + std::to_string(tree->is_debugging_navigation_hint()));
		// The window's quit request is not accepted by this project.
		tree->init();
		tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
		fake_log_line("quit " + std::to_string(tree->idle(0)));
		fake_log_line("nodes " + std::to_string(int(Performance::get_singleton()->get_monitor(Performance::OBJECT_NODE_COUNT))) + " of " + std::to_string(tree->get_node_count()));
		tree->finish();
		Main::cleanup();
		fake_log_line("cleaned up");
	});
	// The stretch reached the tree as mode 2d, aspect keep, 1024x600.
	EXPECT_TRUE(contains(log, "override 1 1 1024x600\n")) << log;
	EXPECT_TRUE(contains(log, "title Skater\n")) << log;
	EXPECT_TRUE(contains(log, "collisions 1 navigation 0\n")) << log;
	EXPECT_TRUE(contains(log, "quit 0\n")) << log;
	// The root and the main scene.
	EXPECT_TRUE(contains(log, "nodes 2 of 2\n")) << log;
	EXPECT_TRUE(contains(log, "cleaned up\n")) << log;
}

TEST(MainStages, StartMakesTheMainSceneCurrentOrFailsWithItsPath) {
	TempProject project(runnable_project);
	std::string log = run_in_child([&]() {
		if (run_setup({ "zelvo", "--path", project.get_path() }, true) != 0) {
			return;
		}
		Main::start();
		SceneTree *tree = Object::cast_to<SceneTree>(FakeOS::get()->get_main_loop());
		Node *scene = tree ? tree->get_current_scene() : nullptr;
		fake_log_line(scene ? "scene " + std::string(String(scene->get_name()).utf8().get_data()) : "no scene");
		Main::cleanup();
	});
	EXPECT_TRUE(contains(log, "scene Main\n")) << log;

	log = start_log("[application]\nrun/main_scene=\"res://missing.tscn\"\n", {});
	EXPECT_TRUE(contains(log, "Failed loading scene: res://missing.tscn")) << log;
	EXPECT_TRUE(contains(log, "start false\n")) << log;
}

TEST(MainStages, AutoloadsThatDoNotLoadAreSkippedInSettingsOrder) {
	std::string log = start_log(std::string(runnable_project) + "[autoload]\nfirst=\"*res://first.gd\"\nsecond=\"res://second.gd\"\n", {});
	size_t first = log.find("Can't autoload: res://first.gd");
	size_t second = log.find("Can't autoload: res://second.gd");
	EXPECT_NE(std::string::npos, first) << log;
	EXPECT_NE(std::string::npos, second) << log;
	EXPECT_LT(first, second) << log;
	EXPECT_TRUE(contains(log, "start true\n")) << log;
}
