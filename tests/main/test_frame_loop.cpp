// Main::iteration over a fake clock, fake physics servers, the recording
// back end and a logging main loop.

#include "main/main_fixture.h"

#include "core/engine.h"
#include "main/main.h"
#include "main/performance.h"
#include "servers/visual_server.h"
#include "support/fake_debug_language.h"

#include <gtest/gtest.h>

namespace {

const char *const runnable_project = "[application]\nrun/main_scene=\"res://main.tscn\"\n";

int count(const std::string &p_text, const std::string &p_part) {
	int n = 0;
	for (size_t pos = p_text.find(p_part); pos != std::string::npos; pos = p_text.find(p_part, pos + 1)) {
		n++;
	}
	return n;
}

// Advances the fake clock, runs one frame and logs its answer.
void frame(uint64_t p_advance_usec) {
	FakeOS::get()->now_usec += p_advance_usec;
	fake_log_line(Main::iteration() ? "frame true" : "frame false");
}

// The log of p_frames after start-up with p_args, one block per frame.
std::vector<std::string> frame_logs(const std::string &p_settings, const std::vector<std::string> &p_args, const std::function<void(FakeMainLoop *)> &p_frames) {
	TempProject project(p_settings);
	std::string log = run_in_child([&]() {
		std::vector<std::string> args = { "zelvo", "--path", project.get_path() };
		args.insert(args.end(), p_args.begin(), p_args.end());
		if (run_setup(args, true) != 0) {
			return;
		}
		FakeMainLoop *ml = memnew(FakeMainLoop);
		FakeOS::get()->set_main_loop(ml);
		fake_log().clear();
		p_frames(ml);
		Main::cleanup();
	});
	std::vector<std::string> frames;
	size_t begin = 0;
	for (size_t end = log.find("frame "); end != std::string::npos; end = log.find("frame ", begin)) {
		end = log.find('\n', end) + 1;
		frames.push_back(log.substr(begin, end - begin));
		begin = end;
	}
	return frames;
}

// A language that logs its per-frame call.
class FrameLanguage : public FakeDebugLanguage {
public:
	void frame() override { fake_log_line("language frame"); }
};

} // namespace

TEST(MainFrameLoop, AccumulatorOfExactlyOneSliceRunsNoSlice) {
	// A fixed 60 fps adds exactly one slice per frame; "-q" has no effect.
	std::vector<std::string> frames = frame_logs(runnable_project, { "--fixed-fps", "60", "-q" }, [](FakeMainLoop *) {
		for (int i = 0; i < 4; i++) {
			frame(0);
		}
	});
	ASSERT_EQ(frames.size(), 4u);
	EXPECT_EQ(count(frames[0], "iteration"), 0) << frames[0];
	for (int i = 1; i < 4; i++) {
		EXPECT_EQ(count(frames[i], "iteration 0.016667"), 1) << frames[i];
	}
	for (const std::string &f : frames) {
		EXPECT_FALSE(contains(f, "sleep")) << f;
		EXPECT_TRUE(contains(f, "frame false\n")) << f;
	}
}

TEST(MainFrameLoop, StallRunsAtMostEightSlices) {
	std::vector<std::string> frames = frame_logs(runnable_project, {}, [](FakeMainLoop *) {
		frame(0); // measured from the tick origin: a long start-up
		frame(1000000);
		frame(16667);
	});
	ASSERT_EQ(frames.size(), 3u);
	EXPECT_EQ(count(frames[0], "iteration"), 8) << frames[0];
	EXPECT_EQ(count(frames[1], "iteration"), 8) << frames[1];
	EXPECT_EQ(count(frames[2], "iteration"), 1) << frames[2];
	// The idle step is clamped as well.
	EXPECT_TRUE(contains(frames[1], "idle 0.133333\n")) << frames[1];
}

TEST(MainFrameLoop, TimeScaleShrinksTheSliceNotWhatItConsumes) {
	std::vector<std::string> frames = frame_logs(runnable_project, { "--fixed-fps", "60", "--time-scale", "0.5" }, [](FakeMainLoop *) {
		for (int i = 0; i < 4; i++) {
			frame(0);
		}
	});
	ASSERT_EQ(frames.size(), 4u);
	for (int i = 1; i < 4; i++) {
		EXPECT_EQ(count(frames[i], "iteration"), 1) << frames[i];
		EXPECT_TRUE(contains(frames[i], "iteration 0.008333\n3d step 0.008333\n2d end_sync\n2d step 0.008333\n")) << frames[i];
		EXPECT_TRUE(contains(frames[i], "idle 0.008333\n")) << frames[i];
	}
}

TEST(MainFrameLoop, QuitFromIterationEndsTheSlicesButFinishesTheFrame) {
	// The local debugger, profiling, reports from its poll once a second.
	std::vector<std::string> frames = frame_logs(runnable_project, { "-d", "--profiling" }, [](FakeMainLoop *p_ml) {
		FrameLanguage language;
		p_ml->quit_on_iteration = 2;
		frame(1000000);
	});
	ASSERT_EQ(frames.size(), 1u);
	const std::string slice = "3d sync\n3d flush\n2d sync\n2d flush\niteration 0.016667\n";
	const std::string expected = slice + "3d step 0.016667\n2d end_sync\n2d step 0.016667\n" + slice + "idle 0.133333\nbegin frame\nend frame\nlanguage frame\nout: FRAME: total: ";
	EXPECT_EQ(frames[0].substr(0, expected.size()), expected) << frames[0];
	EXPECT_EQ(count(frames[0], "iteration"), 2) << frames[0];
	EXPECT_TRUE(contains(frames[0], " %\nframe true\n")) << frames[0];
}

namespace {

// Logs the engine's physics-step count each slice sees.
class CountingMainLoop : public FakeMainLoop {
	ZVCLASS(CountingMainLoop, FakeMainLoop);

public:
	bool iteration(float p_time) override {
		fake_log_line("physics frames " + std::to_string(Engine::get_singleton()->get_physics_frames()));
		return FakeMainLoop::iteration(p_time);
	}
};

} // namespace

TEST(MainFrameLoop, EachSliceAdvancesThePhysicsCount) {
	// A step counts once it has run, so an action stamped before a frame is
	// "just pressed" in its first slice only; a quitting slice never ran.
	TempProject project(runnable_project);
	std::string log = run_in_child([&]() {
		if (run_setup({ "zelvo", "--path", project.get_path() }, true) != 0) {
			return;
		}
		CountingMainLoop *ml = memnew(CountingMainLoop);
		FakeOS::get()->set_main_loop(ml);
		frame(0); // from the tick origin: eight slices
		ml->quit_on_iteration = ml->iterations + 2;
		frame(50000); // quits on its second slice
		fake_log_line("after " + std::to_string(Engine::get_singleton()->get_physics_frames()));
		Main::cleanup();
	});
	std::vector<int> counts;
	for (size_t pos = log.find("physics frames "); pos != std::string::npos; pos = log.find("physics frames ", pos + 1)) {
		counts.push_back(std::stoi(log.substr(pos + 15)));
	}
	ASSERT_GE(counts.size(), 9u) << log;
	for (size_t i = 0; i < counts.size(); i++) {
		EXPECT_EQ(counts[i], int(i)) << log;
	}
	EXPECT_EQ(count(log, "2d step"), int(counts.size()) - 1) << log;
	EXPECT_TRUE(contains(log, "frame true\nafter " + std::to_string(counts.size() - 1) + "\n")) << log;
}

TEST(MainFrameLoop, PrintFpsOnceASecond) {
	std::vector<std::string> frames = frame_logs(runnable_project, { "--print-fps" }, [](FakeMainLoop *) {
		frame(0);
		fake_log_line("fps " + std::to_string(int(Engine::get_singleton()->get_frames_per_second())));
		for (int i = 0; i < 60; i++) {
			frame(16667);
		}
		fake_log_line("fps " + std::to_string(int(Engine::get_singleton()->get_frames_per_second())));
	});
	ASSERT_EQ(frames.size(), 61u);
	EXPECT_TRUE(contains(frames[0], "out: Game FPS: 1\n")) << frames[0];
	EXPECT_TRUE(contains(frames[60], "out: Game FPS: 60\n")) << frames[60];
	std::string all;
	for (const std::string &f : frames) {
		all += f;
	}
	EXPECT_EQ(count(all, "Game FPS"), 2);
	EXPECT_TRUE(contains(all, "fps 1\n"));
}

TEST(MainFrameLoop, TargetFrameRatePacesAndClampsTheDeadline) {
	std::vector<std::string> frames = frame_logs(std::string(runnable_project) + "[debug]\nsettings/fps/force_fps=30\n", {}, [](FakeMainLoop *) {
		for (int i = 0; i < 4; i++) {
			frame(0);
		}
		frame(100000); // a slow frame
		frame(0);
		frame(0);
	});
	ASSERT_EQ(frames.size(), 7u);
	const bool sleeps[] = { false, false, true, true, false, false, true };
	for (int i = 0; i < 7; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(contains(frames[i], "sleep 33333\n"), sleeps[i]) << frames[i];
		EXPECT_EQ(count(frames[i], "sleep"), sleeps[i] ? 1 : 0) << frames[i];
	}
}

TEST(MainFrameLoop, LowProcessorModeDrawsOnlyChangesOrForcedFrames) {
	std::vector<std::string> frames = frame_logs(std::string(runnable_project) + "run/low_processor_mode=true\n", {}, [](FakeMainLoop *) {
		frame(0); // the splash shown at start-up is a change
		frame(0);
		Main::force_redraw();
		frame(0);
		// Any changing operation will do.
		VisualServer::get_singleton()->texture_set_shrink_all_x2_on_set_data(false);
		frame(0);
	});
	ASSERT_EQ(frames.size(), 4u);
	const bool drawn[] = { true, false, true, true };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(count(frames[i], "begin frame\nend frame\n"), drawn[i] ? 1 : 0) << frames[i];
	}
	// Straight from the idle step to the low-processor sleep (the previous
	// frame's sleep is its step).
	EXPECT_TRUE(contains(frames[1], "idle 0.008000\nsleep 8000\nframe false\n")) << frames[1];
}

TEST(MainFrameLoop, DisabledRenderLoopStillRunsTheFrame) {
	std::vector<std::string> frames = frame_logs(runnable_project, { "--disable-render-loop" }, [](FakeMainLoop *) {
		frame(0);
	});
	ASSERT_EQ(frames.size(), 1u);
	EXPECT_TRUE(contains(frames[0], "idle ")) << frames[0];
	EXPECT_FALSE(contains(frames[0], "begin frame")) << frames[0];
	EXPECT_TRUE(contains(frames[0], "frame false\n")) << frames[0];
}
