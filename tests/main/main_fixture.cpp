#include "main/main_fixture.h"

#include "core/image.h"
#include "core/os/mutex.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/stream_peer_tcp_posix.h"
#include "main/input_default.h"
#include "main/main.h"
#include "servers/visual/visual_server_raster.h"
#include "support/fake_rasterizer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

static std::string child_log;
// How many calls of the current back end's log have joined child_log.
static const FakeRasterizer *backend_read = nullptr;
static size_t backend_calls_read = 0;

std::string &fake_log() {
	return child_log;
}

static std::string color_text(const Variant &p_color) {
	return String(Color(p_color)).utf8().get_data();
}

// The line a back-end call the tests read stands for; empty for the others.
static std::string backend_line(const FakeCall &p_call) {
	if (p_call.name == "set_boot_image") {
		return "boot image " + color_text(p_call.args[1]) + (bool(p_call.args[2]) ? " full" : " plain");
	}
	if (p_call.name == "begin_frame") {
		return "begin frame";
	}
	if (p_call.name == "end_frame") {
		return "end frame";
	}
	if (p_call.name == "clear_render_target") {
		return "clear target " + color_text(p_call.args[0]);
	}
	return std::string();
}

static void read_backend_calls() {
	FakeRasterizer *backend = FakeRasterizer::get_last();
	if (!backend) {
		return;
	}
	if (backend != backend_read) {
		backend_read = backend;
		backend_calls_read = 0;
	}
	std::vector<FakeCall> calls = backend->calls().get();
	for (; backend_calls_read < calls.size(); backend_calls_read++) {
		std::string line = backend_line(calls[backend_calls_read]);
		if (!line.empty()) {
			child_log += line + "\n";
		}
	}
}

void fake_log_line(const std::string &p_line) {
	read_backend_calls();
	child_log += p_line + "\n";
}

void draw_test_viewport() {
	VisualServer *vs = VisualServer::get_singleton();
	RID viewport = vs->viewport_create();
	vs->viewport_set_size(viewport, 16, 16);
	vs->viewport_set_update_mode(viewport, VisualServer::VIEWPORT_UPDATE_ALWAYS);
	vs->viewport_set_active(viewport, true);
	vs->draw();
	vs->free(viewport);
}

bool FakeMainLoop::iteration(float p_time) {
	iterations++;
	fake_log_line("iteration " + std::to_string(p_time));
	return iterations == quit_on_iteration;
}

bool FakeMainLoop::idle(float p_time) {
	fake_log_line("idle " + std::to_string(p_time));
	return false;
}

// Everything OS::print and OS::printerr write, into the log. Error reports
// come through FakeOS::print_error instead.
class LogCaptureLogger : public Logger {
public:
	void logv(const char *p_format, va_list p_list, bool p_err) override {
		char buffer[4096];
		vsnprintf(buffer, sizeof(buffer), p_format, p_list);
		read_backend_calls();
		child_log += (p_err ? "err: " : "out: ") + std::string(buffer);
	}
	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) override {}
};


FakeOS::FakeOS() {
	print_logger = memnew(LogCaptureLogger);
	add_logger(print_logger);
}

FakeOS::~FakeOS() {
	if (main_loop) {
		memdelete(main_loop);
	}
}

// The POSIX files, folders and TCP streams, as the platform's core
// start-up installs them.
void FakeOS::initialize_core() {
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
	// The remote debugger connects over TCP.
	StreamPeerTCPPosix::make_default();
}

Error FakeOS::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	fake_log_line("initialize " + std::to_string(p_desired.width) + "x" + std::to_string(p_desired.height) +
			(p_desired.fullscreen ? " fullscreen" : "") + (p_desired.maximized ? " maximized" : "") +
			(p_desired.resizable ? " resizable" : "") + " audio " + std::to_string(p_audio_driver));
	FakeRasterizer::install();
	memnew(VisualServerRaster);
	input = memnew(InputDefault);
	return OK;
}

void FakeOS::finalize() {
	if (VisualServer::get_singleton()) {
		// The server deletes the back end: what it did last joins the log
		// first, and a later one starts its reading afresh.
		read_backend_calls();
		backend_read = nullptr;
		memdelete(VisualServer::get_singleton());
	}
	FakeRasterizer::uninstall();
	if (input) {
		memdelete(input);
		input = nullptr;
	}
}

void FakeOS::alert(const String &p_alert, const String &p_title) {
	fake_log_line("alert " + std::string(p_alert.utf8().get_data()) + " / " + p_title.utf8().get_data());
}

void FakeOS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorHandlerType p_type) {
	fake_log_line("error " + std::string(p_rationale && *p_rationale ? p_rationale : p_code));
	TestOS::print_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
}

Error FakeOS::set_cwd(const String &p_cwd) {
	return chdir(p_cwd.utf8().get_data()) == 0 ? OK : ERR_CANT_OPEN;
}

void FakeOS::set_window_position(const Point2 &p_position) {
	fake_log_line("position " + std::to_string(int(p_position.x)) + "," + std::to_string(int(p_position.y)));
}

void FakeOS::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
	fake_log_line(std::string("main loop ") + (p_main_loop ? p_main_loop->get_class().utf8().get_data() : "none"));
}

void FakeOS::delete_main_loop() {
	if (main_loop) {
		memdelete(main_loop);
	}
	main_loop = nullptr;
}

void FakeOS::delay_usec(uint32_t p_usec) const {
	const_cast<FakeOS *>(this)->now_usec += p_usec;
	if (real_sleeps) {
		usleep(p_usec);
	}
	if (log_sleeps) {
		fake_log_line("sleep " + std::to_string(p_usec));
	}
}

static PhysicsServer *create_fake_physics() {
	return memnew(FakePhysicsServer);
}

static Physics2DServer *create_fake_physics_2d() {
	return memnew(FakePhysics2DServer);
}

std::string run_in_child(const std::function<void()> &p_scenario) {
	fflush(stdout);
	fflush(stderr);
	int fds[2];
	if (pipe(fds) != 0) {
		return "pipe failed";
	}
	pid_t pid = fork();
	if (pid == 0) {
		close(fds[0]);
		// The core makes its own global mutex; the parent's stays behind.
		_global_mutex = nullptr;
		{
			FakeOS os;
			FakePhysicsServer::logger = fake_log_line;
			FakePhysics2DServer::logger = fake_log_line;
			PhysicsServerManager::register_server("Fake", create_fake_physics);
			PhysicsServerManager::set_default_server("Fake");
			Physics2DServerManager::register_server("Fake", create_fake_physics_2d);
			Physics2DServerManager::set_default_server("Fake");
			p_scenario();
			child_log += "exit\n";
			ssize_t written = write(fds[1], child_log.data(), child_log.size());
			(void)written;
		}
		close(fds[1]);
		fflush(stdout);
		_exit(0);
	}
	close(fds[1]);
	std::string result;
	char buffer[4096];
	ssize_t n;
	while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) {
		result.append(buffer, n);
	}
	close(fds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	if (!WIFEXITED(status)) {
		result += "child crashed\n";
	}
	return result;
}

int run_setup(const std::vector<std::string> &p_args, bool p_second_phase) {
	std::vector<std::vector<char>> storage;
	std::vector<char *> argv;
	for (const std::string &arg : p_args) {
		storage.emplace_back(arg.begin(), arg.end());
		storage.back().push_back('\0');
	}
	for (std::vector<char> &s : storage) {
		argv.push_back(s.data());
	}
	argv.push_back(nullptr);
	Error err = Main::setup(argv[0], int(p_args.size()) - 1, argv.data() + 1, p_second_phase);
	fake_log_line("setup " + std::to_string(int(err)));
	for (size_t i = 1; i < p_args.size(); i++) {
		if (p_args[i] != argv[i]) {
			fake_log_line("argv " + std::to_string(i) + " now '" + std::string(argv[i]) + "'");
		}
	}
	return int(err);
}

void FakeOS::set_icon(const Ref<Image> &p_icon) {
	fake_log_line("icon " + std::to_string(p_icon->get_width()) + "x" + std::to_string(p_icon->get_height()));
}

TempProject::TempProject(const std::string &p_settings) {
	char templ[] = "/tmp/zelvo_main_XXXXXX";
	path = mkdtemp(templ);
	if (p_settings != "-") {
		std::ofstream(path + "/project.zelvo") << "config_version=3\n" << p_settings;
	}
	// The main scene most projects here name: one plain node.
	if (p_settings.find("\"res://main.tscn\"") != std::string::npos) {
		std::ofstream(path + "/main.tscn") << "[zv_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n";
	}
}

TempProject::~TempProject() {
	std::error_code ec;
	std::filesystem::remove_all(path, ec);
}
