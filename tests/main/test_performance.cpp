// The monitors after start-up, read from the fake physics servers and the
// recording back end.

#include "main/main_fixture.h"

#include "main/main.h"
#include "main/performance.h"
#include "support/fake_rasterizer.h"

#include <gtest/gtest.h>

namespace {

std::string monitor(Performance::Monitor p_monitor) {
	return std::to_string(Performance::get_singleton()->get_monitor(p_monitor));
}

} // namespace

TEST(Performance, MonitorsReadTheirSources) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n");
	std::string log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path() }, true);
		// The server answers what the back end's storage reports.
		FakeStorage *storage = FakeRasterizer::get_last()->storage;
		for (int i = 0; i < 10; i++) {
			storage->render_info[i] = 100 + i;
		}
		static_cast<FakePhysics2DServer *>(Physics2DServer::get_singleton())->info[1] = 7;
		static_cast<FakePhysicsServer *>(PhysicsServer::get_singleton())->info[2] = 9;
		fake_log().clear();
		FakeOS::get()->set_main_loop(memnew(FakeMainLoop));
		for (int m : { 0, 1, 2, 10, 11, 16, 17, 18, 19, 20, 22, 26, 27, -1 }) {
			fake_log_line(std::to_string(m) + " " + monitor(Performance::Monitor(m)));
		}
		fake_log_line(Performance::get_singleton()->get_monitor_name(Performance::RENDER_USAGE_VIDEO_MEM_TOTAL).utf8().get_data());
		fake_log_line("type " + std::to_string(Performance::get_singleton()->get_monitor_type(Performance::RENDER_VIDEO_MEM_USED)));
		fake_log_line("[" + std::string(Performance::get_singleton()->get_monitor_name(Performance::MONITOR_MAX).utf8().get_data()) + "]");
		Main::cleanup();
	});
	// Before the first full second: the engine's initial rate and no times.
	EXPECT_TRUE(contains(log, "main loop FakeMainLoop\n0 1.000000\n1 0.000000\n2 0.000000\n")) << log;
	// A main loop that is not a scene tree has no nodes.
	EXPECT_TRUE(contains(log, "10 0.000000\n11 100.000000\n16 105.000000\n")) << log;
	// Rows 17-19 read render info 7-9; row 20 reads info 6.
	EXPECT_TRUE(contains(log, "17 107.000000\n18 108.000000\n19 109.000000\n20 106.000000\n")) << log;
	EXPECT_TRUE(contains(log, "22 7.000000\n26 9.000000\n")) << log;
	// Outside the monitors: 0 without a report.
	EXPECT_TRUE(contains(log, "26 9.000000\n27 0.000000\n-1 0.000000\nvideo/video_mem_max\ntype 1\n")) << log;
	EXPECT_TRUE(contains(log, "error Index p_monitor=27 out of size (MONITOR_MAX=27)\n[]\n")) << log;
}

TEST(Performance, StepTimesArriveOnceASecond) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n");
	std::string log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path() }, true);
		FakeOS *os = FakeOS::get();
		os->set_main_loop(memnew(FakeMainLoop));
		Main::iteration();
		os->now_usec += 500000;
		Main::iteration();
		fake_log_line("process " + monitor(Performance::TIME_PROCESS));
		os->now_usec += 600000;
		Main::iteration();
		fake_log_line("fps " + monitor(Performance::TIME_FPS));
		Main::cleanup();
	});
	EXPECT_TRUE(contains(log, "process 0.000000\n")) << log;
	EXPECT_TRUE(contains(log, "fps 2.000000\n")) << log;
}
