// Start-up, the frame loop and shutdown. The file is long because the two
// start-up stages, the command line and their mirror in cleanup share one
// set of module variables and read best side by side.

#include "main/main.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/io/logger.h"
#include "core/io/resource_loader.h"
#include "core/message_queue.h"
#include "core/os/dir_access.h"
#include "core/os/input.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "core/script_debugger.h"
#include "core/script_debugger_local.h"
#include "core/script_debugger_remote.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "core/version.h"
#include "drivers/register_driver_types.h"
#include "main/app_icon.gen.h"
#include "main/input_default.h"
#include "main/performance.h"
#include "main/splash.gen.h"
#include "main/tests/test_main.h"
#include "modules/register_module_types.h"
#include "platform/x11/platform_apis.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/texture.h"
#include "servers/arvr_server.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/register_server_types.h"
#include "servers/visual_server.h"

#include <cstring>

// --- Module state ---

static Engine *engine = nullptr;
static ProjectSettings *globals = nullptr;
static InputMap *input_map = nullptr;
static TranslationServer *translation_server = nullptr;
static Performance *performance = nullptr;
static PackedData *packed_data = nullptr;
static ZipArchive *zip_packed_data = nullptr;
static FileAccessNetworkClient *file_access_network_client = nullptr;
static ScriptDebugger *script_debugger = nullptr;
static MessageQueue *message_queue = nullptr;
static AudioServer *audio_server = nullptr;
static ARVRServer *arvr_server = nullptr;
static PhysicsServer *physics_server = nullptr;
static Physics2DServer *physics_2d_server = nullptr;

static OS::VideoMode video_mode;
static bool init_maximized = false;
static bool init_windowed = false;
static bool init_fullscreen = false;
static bool init_always_on_top = false;
static bool init_use_custom_pos = false;
static Vector2 init_custom_pos;
static String locale;
static int video_driver_idx = -1;
static int audio_driver_idx = -1;

static int fixed_fps = -1;
static int frame_delay = 0;
static bool print_fps = false;
static bool auto_quit = false;
static bool disable_render_loop = false;
static bool use_debug_profiler = false;
static bool debug_collisions = false;
static bool debug_navigation = false;
static bool force_lowdpi = false;
static bool show_help = false;
static int64_t allow_focus_steal_pid = 0;

static bool _start_success = false;

static uint64_t idle_process_max = 0;
static uint64_t physics_process_max = 0;

static const Color boot_splash_bg_color = Color::html("#232323");

uint64_t Main::last_ticks = 0;
uint64_t Main::target_ticks = 0;
uint32_t Main::frames = 0;
uint32_t Main::frame = 0;
float Main::time_accum = 0;
bool Main::force_redraw_requested = false;

static const char *const crash_handler_message_default = "Please include this when reporting the bug on https://zelvo.example/issues";

static void initialize_physics();
static void finalize_physics();

// Frees an object the module owns and forgets it: setup's error exit and
// cleanup may each meet any of them made or not.
template <class T>
static void delete_owned(T *&r_object) {
	if (r_object) {
		memdelete(r_object);
		r_object = nullptr;
	}
}

// The version line: the five release fields, then the first seven
// characters of the revision when the build has one.
static String get_full_version_string() {
	String hash = VERSION_HASH;
	if (hash.length() != 0) {
		hash = "." + hash.left(7);
	}
	return String(VERSION_FULL_BUILD) + hash;
}

bool Main::is_project_manager() {
	return false;
}

// --- Help ---

static void print_driver_list(const char *p_label, int p_count, const char *(*p_name)(int)) {
	String line = p_label;
	for (int i = 0; i < p_count; i++) {
		line += String(i > 0 ? ", " : "") + "'" + p_name(i) + "'";
	}
	OS::get_singleton()->print("%s).\n", line.utf8().get_data());
}

static const char *audio_driver_name(int p_index) {
	return OS::get_singleton()->get_audio_driver_name(p_index);
}

static const char *video_driver_name(int p_index) {
	return OS::get_singleton()->get_video_driver_name(p_index);
}

void Main::print_help(const char *p_binary) {
	OS *os = OS::get_singleton();
	print_line(String(VERSION_NAME) + " v" + get_full_version_string() + " - " + VERSION_WEBSITE);
	os->print("Free and open source software under the terms of the MIT license.\n");
	os->print("(c) 2026 The Zelvo developers.\n");
	os->print("\n");
	os->print("Usage: %s [options] [path to scene or 'project.zelvo' file]\n", p_binary);
	os->print("\n");

	os->print("General options:\n");
	os->print("  -h, --help                       Display this help message.\n");
	os->print("  --version                        Display the version string.\n");
	os->print("  -v, --verbose                    Use verbose stdout mode.\n");
	os->print("  --quiet                          Quiet mode, silences stdout messages. Errors are still displayed.\n");
	os->print("\n");

	os->print("Run options:\n");
	os->print("  -q, --quit                       Quit after the first iteration.\n");
	os->print("  -l, --language <locale>          Use a specific locale (<locale> being a two-letter code).\n");
	os->print("  --path <directory>               Path to a project (<directory> must contain a 'project.zelvo' file).\n");
	os->print("  -u, --upwards                    Scan folders upwards for project.zelvo file.\n");
	os->print("  --main-pack <file>               Path to a pack (.pck) file to load.\n");
	os->print("  --render-thread <mode>           Render thread mode ('unsafe', 'safe', 'separate').\n");
	os->print("  --remote-fs <address>            Remote filesystem (<host/IP>[:<port>] address).\n");
	os->print("  --remote-fs-password <password>  Password for remote filesystem.\n");
	print_driver_list("  --audio-driver <driver>          Audio driver (", os->get_audio_driver_count(), audio_driver_name);
	print_driver_list("  --video-driver <driver>          Video driver (", os->get_video_driver_count(), video_driver_name);
	os->print("\n");

	os->print("Display options:\n");
	os->print("  -f, --fullscreen                 Request fullscreen mode.\n");
	os->print("  -m, --maximized                  Request a maximized window.\n");
	os->print("  -w, --windowed                   Request windowed mode.\n");
	os->print("  -t, --always-on-top              Request an always-on-top window.\n");
	os->print("  --resolution <W>x<H>             Request window resolution.\n");
	os->print("  --position <X>,<Y>               Request window position.\n");
	os->print("  --low-dpi                        Force low-DPI mode (macOS and Windows only).\n");
	os->print("  --no-window                      Disable window creation (Windows only). Useful together with --script.\n");
	os->print("\n");

	os->print("Debug options:\n");
	os->print("  -d, --debug                      Debug (local stdout debugger).\n");
	os->print("  -b, --breakpoints                Breakpoint list as source::line comma-separated pairs, no spaces (use %%20 instead).\n");
	os->print("  --profiling                      Enable profiling in the script debugger.\n");
	os->print("  --remote-debug <address>         Remote debug (<host/IP>:<port> address).\n");
	os->print("  --debug-collisions               Show collisions shapes when running the scene.\n");
	os->print("  --debug-navigation               Show navigation polygons when running the scene.\n");
	os->print("  --frame-delay <ms>               Simulate high CPU load (delay each frame by <ms> milliseconds).\n");
	os->print("  --time-scale <scale>             Force time scale (higher values are faster, 1.0 is normal speed).\n");
	os->print("  --disable-render-loop            Disable render loop so rendering only occurs when called explicitly from script.\n");
	os->print("  --disable-crash-handler          Disable crash handler when supported by the platform code.\n");
	os->print("  --fixed-fps <fps>                Force a fixed number of frames per second. This setting disables real-time synchronization.\n");
	os->print("  --print-fps                      Print the frames per second to the stdout.\n");
	os->print("\n");

	os->print("Standalone tools:\n");
	os->print("  -s, --script <script>            Run a script.\n");
}

// --- Command line, first pass ---

// What the first pass decides that lives only while setup runs.
struct SetupOptions {
	List<String> main_args;
	String video_driver;
	String audio_driver;
	String project_path = ".";
	String debug_mode;
	String debug_host;
	String main_pack;
	String remote_fs;
	String remote_fs_password;
	Vector<String> breakpoints;
	int render_thread_mode = -1;
	bool upwards = false;
	bool quiet = false;
	bool force_res = false;
	bool verbose = false;
};

// A port given on the command line must name a real TCP port.
static bool is_valid_port(const String &p_text) {
	if (!p_text.is_valid_integer()) {
		return false;
	}
	int64_t port = p_text.to_int64();
	return port >= 1 && port <= 65535;
}

static void change_to_project_dir(const String &p_dir, SetupOptions &r_opts) {
	if (OS::get_singleton()->set_cwd(p_dir) != OK) {
		r_opts.project_path = p_dir;
	}
}

// What an X11 window can have: 16-bit sizes and positions.
static const int MAX_WINDOW_SIZE = 32767;
static const int MIN_WINDOW_POSITION = -32768;
static const int MAX_WINDOW_POSITION = 32767;

static bool parse_resolution(const String &p_value) {
	OS *os = OS::get_singleton();
	if (p_value.find("x") == -1) {
		os->print("Invalid resolution '%s', it should be e.g. '1280x720'.\n", p_value.utf8().get_data());
		return false;
	}
	int w = p_value.get_slice("x", 0).to_int();
	int h = p_value.get_slice("x", 1).to_int();
	if (w <= 0 || h <= 0) {
		os->print("Invalid resolution '%s', width and height must be above 0.\n", p_value.utf8().get_data());
		return false;
	}
	// X11 holds window sizes in 16 bits; the server would end the program.
	if (w > MAX_WINDOW_SIZE || h > MAX_WINDOW_SIZE) {
		os->print("Invalid resolution '%s', width and height must be at most %d.\n", p_value.utf8().get_data(), MAX_WINDOW_SIZE);
		return false;
	}
	video_mode.width = w;
	video_mode.height = h;
	return true;
}

static bool parse_position(const String &p_value) {
	if (p_value.find(",") == -1) {
		OS::get_singleton()->print("Invalid position '%s', it should be e.g. '80,128'.\n", p_value.utf8().get_data());
		return false;
	}
	int x = p_value.get_slice(",", 0).to_int();
	int y = p_value.get_slice(",", 1).to_int();
	if (x < MIN_WINDOW_POSITION || x > MAX_WINDOW_POSITION || y < MIN_WINDOW_POSITION || y > MAX_WINDOW_POSITION) {
		OS::get_singleton()->print("Invalid position '%s', x and y must be between %d and %d.\n", p_value.utf8().get_data(), MIN_WINDOW_POSITION, MAX_WINDOW_POSITION);
		return false;
	}
	init_custom_pos = Point2(x, y);
	init_use_custom_pos = true;
	return true;
}

// The value options: each reads the argument after it. Returns false after
// printing the message of a bad value.
static bool parse_value_option(const String &p_option, const String &p_value, SetupOptions &r_opts) {
	OS *os = OS::get_singleton();
	if (p_option == "--resolution") {
		if (!parse_resolution(p_value)) {
			return false;
		}
		r_opts.force_res = true;
	} else if (p_option == "--position") {
		return parse_position(p_value);
	} else if (p_option == "--video-driver") {
		r_opts.video_driver = p_value;
	} else if (p_option == "-l" || p_option == "--language") {
		locale = p_value;
	} else if (p_option == "--remote-fs") {
		r_opts.remote_fs = p_value;
	} else if (p_option == "--render-thread") {
		if (p_value == "safe") {
			r_opts.render_thread_mode = OS::RENDER_THREAD_SAFE;
		} else if (p_value == "unsafe") {
			r_opts.render_thread_mode = OS::RENDER_THREAD_UNSAFE;
		} else if (p_value == "separate") {
			r_opts.render_thread_mode = OS::RENDER_SEPARATE_THREAD;
		}
	} else if (p_option == "--audio-driver") {
		r_opts.audio_driver = p_value;
	} else if (p_option == "--path") {
		change_to_project_dir(p_value, r_opts);
	} else if (p_option == "-b" || p_option == "--breakpoints") {
		r_opts.breakpoints = p_value.split(",", true);
	} else if (p_option == "--frame-delay") {
		frame_delay = p_value.to_int();
	} else if (p_option == "--time-scale") {
		Engine::get_singleton()->set_time_scale(p_value.to_double());
	} else if (p_option == "--main-pack") {
		r_opts.main_pack = p_value;
	} else if (p_option == "--remote-debug") {
		// The port must be there and be a real port: a truncated one would
		// connect somewhere else.
		int sep = p_value.find_last(":");
		if (sep == -1 || !is_valid_port(p_value.substr(sep + 1, p_value.length()))) {
			os->print("Invalid debug host address, it should be of the form <host/IP>:<port>.\n");
			return false;
		}
		r_opts.debug_mode = "remote";
		r_opts.debug_host = p_value;
	} else if (p_option == "--allow_focus_steal_pid") {
		allow_focus_steal_pid = p_value.to_int64();
	} else if (p_option == "--fixed-fps") {
		// The frame loop divides by it.
		int fps = p_value.to_int();
		if (fps < 1) {
			os->print("Invalid fixed-fps '%s', it should be above 0.\n", p_value.utf8().get_data());
			return false;
		}
		fixed_fps = fps;
	}
	return true;
}

struct ValueOption {
	const char *name;
	const char *alias;
	const char *missing;
};

// In the parser's order; the switches between them are tested first.
static const ValueOption value_options[] = {
	{ "--resolution", nullptr, "Missing resolution argument, aborting.\n" },
	{ "--position", nullptr, "Missing position argument, aborting.\n" },
	{ "--video-driver", nullptr, "Missing video driver argument, aborting.\n" },
	{ "-l", "--language", "Missing language argument, aborting.\n" },
	{ "--remote-fs", nullptr, "Missing remote filesystem address, aborting.\n" },
	{ "--remote-fs-password", nullptr, "Missing remote filesystem password, aborting.\n" },
	{ "--render-thread", nullptr, "Missing render thread mode argument, aborting.\n" },
	{ "--audio-driver", nullptr, "Missing audio driver argument, aborting.\n" },
	{ "--path", nullptr, "Missing relative or absolute path, aborting.\n" },
	{ "-b", "--breakpoints", "Missing list of breakpoints, aborting.\n" },
	{ "--frame-delay", nullptr, "Missing frame delay argument, aborting.\n" },
	{ "--time-scale", nullptr, "Missing time scale argument, aborting.\n" },
	{ "--main-pack", nullptr, "Missing path to main pack file, aborting.\n" },
	{ "--remote-debug", nullptr, "Missing remote debug host address, aborting.\n" },
	{ "--allow_focus_steal_pid", nullptr, "Missing editor PID argument, aborting.\n" },
	{ "--fixed-fps", nullptr, "Missing fixed-fps argument, aborting.\n" },
	{ nullptr, nullptr, nullptr },
};

static const ValueOption *find_value_option(const String &p_arg) {
	for (const ValueOption *o = value_options; o->name; o++) {
		if (p_arg == o->name || (o->alias && p_arg == o->alias)) {
			return o;
		}
	}
	return nullptr;
}

// The switches without a value. False when p_arg is none of them.
static bool parse_switch(const String &p_arg, SetupOptions &r_opts) {
	OS *os = OS::get_singleton();
	if (p_arg == "-m" || p_arg == "--maximized") {
		init_maximized = true;
		video_mode.maximized = true;
	} else if (p_arg == "-w" || p_arg == "--windowed") {
		init_windowed = true;
	} else if (p_arg == "-t" || p_arg == "--always-on-top") {
		init_always_on_top = true;
	} else if (p_arg == "--profiling") {
		use_debug_profiler = true;
	} else if (p_arg == "--low-dpi") {
		force_lowdpi = true;
	} else if (p_arg == "-f" || p_arg == "--fullscreen") {
		init_fullscreen = true;
	} else if (p_arg == "--no-window") {
		os->set_no_window_mode(true);
	} else if (p_arg == "--quiet") {
		r_opts.quiet = true;
	} else if (p_arg == "-v" || p_arg == "--verbose") {
		r_opts.verbose = true;
	} else if (p_arg == "-u" || p_arg == "--upwards") {
		r_opts.upwards = true;
	} else if (p_arg == "-q" || p_arg == "--quit") {
		auto_quit = true;
	} else if (p_arg == "-d" || p_arg == "--debug") {
		r_opts.debug_mode = "local";
	} else if (p_arg == "--debug-collisions") {
		debug_collisions = true;
	} else if (p_arg == "--debug-navigation") {
		debug_navigation = true;
	} else if (p_arg == "--disable-render-loop") {
		disable_render_loop = true;
	} else if (p_arg == "--print-fps") {
		print_fps = true;
	} else if (p_arg == "--disable-crash-handler") {
		os->disable_crash_handler();
	} else {
		return false;
	}
	return true;
}

// A bare argument: a project folder when none was chosen, else kept for
// the main loop.
static void parse_other(const String &p_arg, SetupOptions &r_opts) {
	if (p_arg.ends_with("project.zelvo")) {
		int sep = MAX(p_arg.find_last("/"), p_arg.find_last("\\"));
		change_to_project_dir(sep == -1 ? String(".") : p_arg.substr(0, sep), r_opts);
		return;
	}
	if (!p_arg.begins_with("-") && r_opts.project_path == "") {
		DirAccess *da = DirAccess::open(p_arg);
		if (da) {
			r_opts.project_path = p_arg;
			memdelete(da);
			return;
		}
	}
	r_opts.main_args.push_back(p_arg);
}

// One pass over the arguments. False when setup must take the error exit
// (a bad or missing value, help, version).
static bool parse_command_line(Vector<String> &r_args, char *p_argv[], SetupOptions &r_opts) {
	OS *os = OS::get_singleton();
	for (int i = 0; i < r_args.size(); i++) {
		const String arg = r_args[i];
		if (arg == "-h" || arg == "--help" || arg == "/?") {
			show_help = true;
			return false;
		}
		if (arg == "--version") {
			print_line(get_full_version_string());
			return false;
		}
		if (parse_switch(arg, r_opts)) {
			continue;
		}
		const ValueOption *option = find_value_option(arg);
		if (!option) {
			parse_other(arg, r_opts);
			continue;
		}
		if (i + 1 >= r_args.size()) {
			os->print("%s", option->missing);
			return false;
		}
		i++;
		if (arg == "--remote-fs-password") {
			// Keep the secret out of the process list and out of our copies.
			r_opts.remote_fs_password = r_args[i];
			r_args.set(i, String());
			memset(p_argv[i], 0, strlen(p_argv[i]));
			continue;
		}
		if (!parse_value_option(arg, r_args[i], r_opts)) {
			return false;
		}
	}
	return true;
}

// --- First stage ---

static Vector<String> build_argument_list(int p_argc, char *p_argv[]) {
	Vector<String> args;
	for (int i = 0; i < p_argc; i++) {
		args.push_back(String::utf8(p_argv[i]).strip_escapes().replace("%20", " "));
	}
	return args;
}

static void setup_pack_sources() {
	packed_data = PackedData::get_singleton();
	if (!packed_data) {
		packed_data = memnew(PackedData);
	}
	zip_packed_data = ZipArchive::get_singleton();
	if (!zip_packed_data) {
		zip_packed_data = memnew(ZipArchive);
	}
	packed_data->add_pack_source(zip_packed_data);
}

// Step 10: a failed remote connection is not fatal, the game runs without.
static void setup_debugger(const SetupOptions &p_opts) {
	if (p_opts.debug_mode == "remote") {
		// The parser made sure the address ends in a valid port.
		String host = p_opts.debug_host;
		int sep = host.find_last(":");
		int port = host.substr(sep + 1, host.length()).to_int();
		host = host.substr(0, sep);
		ScriptDebuggerRemote *sdr = memnew(ScriptDebuggerRemote);
		if (sdr->connect_to_host(host, port) != OK) {
			memdelete(sdr);
			return;
		}
		sdr->set_allow_focus_steal_pid(allow_focus_steal_pid);
		script_debugger = sdr;
	} else if (p_opts.debug_mode == "local") {
		script_debugger = memnew(ScriptDebuggerLocal);
	}
}

// Step 11. The address splits at its last ":" so IPv6 hosts keep theirs.
static Error setup_remote_fs(const SetupOptions &p_opts) {
	FileAccessNetwork::configure();
	if (p_opts.remote_fs == "") {
		return OK;
	}
	file_access_network_client = memnew(FileAccessNetworkClient);
	String host = p_opts.remote_fs;
	int port = 6010;
	bool port_valid = true;
	int sep = host.find_last(":");
	if (sep != -1) {
		String port_text = host.substr(sep + 1, host.length());
		host = host.substr(0, sep);
		port = port_text.to_int();
		port_valid = is_valid_port(port_text);
	}
	if (!port_valid || file_access_network_client->connect(host, port, p_opts.remote_fs_password) != OK) {
		OS::get_singleton()->printerr("Could not connect to remotefs: %s:%i.\n", host.utf8().get_data(), port);
		return ERR_CANT_CONNECT;
	}
	FileAccess::make_default<FileAccessNetwork>(FileAccess::ACCESS_RESOURCES);
	return OK;
}

static void setup_breakpoints(const Vector<String> &p_breakpoints) {
	if (!script_debugger) {
		return;
	}
	for (int i = 0; i < p_breakpoints.size(); i++) {
		String bp = p_breakpoints[i];
		int sp = bp.find_last(":");
		if (sp == -1) {
			ERR_PRINT("Invalid breakpoint: '" + bp + "', expected file:line format.");
			continue;
		}
		script_debugger->insert_breakpoint(bp.substr(sp + 1, bp.length()).to_int(), bp.substr(0, sp));
	}
}

static void setup_file_logging() {
	GLOBAL_DEF("logging/file_logging/enable_file_logging", false);
	String base_path = GLOBAL_DEF("logging/file_logging/log_path", "user://logs/log.txt");
	int max_files = GLOBAL_DEF("logging/file_logging/max_log_files", 10);
	if (FileAccess::get_create_func(FileAccess::ACCESS_USERDATA) && bool(GLOBAL_GET("logging/file_logging/enable_file_logging"))) {
		OS::get_singleton()->add_logger(memnew(RotatedFileLogger(base_path, max_files)));
	}
}

static void setup_window_settings(bool p_force_res) {
	int width = GLOBAL_DEF("display/window/size/width", 1024);
	int height = GLOBAL_DEF("display/window/size/height", 600);
	bool resizable = GLOBAL_DEF("display/window/size/resizable", true);
	bool borderless = GLOBAL_DEF("display/window/size/borderless", false);
	bool fullscreen = GLOBAL_DEF("display/window/size/fullscreen", false);
	bool always_on_top = GLOBAL_DEF("display/window/size/always_on_top", false);
	int test_width = GLOBAL_DEF("display/window/size/test_width", 0);
	int test_height = GLOBAL_DEF("display/window/size/test_height", 0);
	if (!p_force_res) {
		video_mode.width = width;
		video_mode.height = height;
		if (test_width >= 1 && test_height >= 1) {
			video_mode.width = test_width;
			video_mode.height = test_height;
		}
	}
	video_mode.resizable = resizable;
	video_mode.borderless_window = borderless;
	video_mode.fullscreen = fullscreen;
	video_mode.always_on_top = always_on_top;
}

static int find_video_driver(const String &p_name) {
	OS *os = OS::get_singleton();
	for (int i = 0; i < os->get_video_driver_count(); i++) {
		if (p_name == os->get_video_driver_name(i)) {
			return i;
		}
	}
	return 0;
}

static int find_audio_driver(String p_name) {
	OS *os = OS::get_singleton();
	if (p_name == "") {
		p_name = GLOBAL_DEF("audio/driver", os->get_audio_driver_name(0));
	}
	for (int i = 0; i < os->get_audio_driver_count(); i++) {
		if (p_name == os->get_audio_driver_name(i)) {
			return i;
		}
	}
	os->alert("Invalid Audio Driver: " + p_name, "ALERT!");
	return 0;
}

static OS::ScreenOrientation read_orientation() {
	static const char *const names[] = { "portrait", "reverse_landscape", "reverse_portrait", "sensor_landscape", "sensor_portrait", "sensor" };
	String orientation = GLOBAL_DEF("display/window/handheld/orientation", "landscape");
	for (int i = 0; i < 6; i++) {
		if (orientation == names[i]) {
			return OS::ScreenOrientation(i + 1);
		}
	}
	return OS::SCREEN_ORIENTATION_LANDSCAPE;
}

// Step 24, engine side. The slice length divides by the rate.
static void setup_physics_rate() {
	int physics_fps = GLOBAL_DEF("physics/common/physics_fps", 60);
	if (physics_fps <= 0) {
		ERR_PRINT("Invalid value of 'physics/common/physics_fps' (" + itos(physics_fps) + "), it must be above 0; using 60.");
		physics_fps = 60;
	}
	engine->set_iterations_per_second(physics_fps);
	engine->set_target_fps(GLOBAL_DEF("debug/settings/fps/force_fps", 0));
}

// The error exit of setup: everything made so far goes, in this order.
static void setup_error_exit(SetupOptions &r_opts, Vector<String> &r_args, const char *p_execpath) {
	r_opts = SetupOptions();
	r_opts.project_path = "";
	r_args.clear();
	if (show_help) {
		Main::print_help(p_execpath);
	}
	delete_owned(performance);
	delete_owned(input_map);
	delete_owned(translation_server);
	delete_owned(globals);
	delete_owned(engine);
	delete_owned(script_debugger);
	if (packed_data) {
		delete_owned(packed_data);
		zip_packed_data = nullptr; // a source of the pack data, freed with it
	}
	delete_owned(file_access_network_client);
	unregister_core_driver_types();
	unregister_core_types();
	OS::get_singleton()->set_cmdline("", List<String>());
	delete_owned(message_queue);
	OS::get_singleton()->finalize_core();
	locale = "";
}

// Steps 1 to 3: the object model, the core types and the core singletons.
static void setup_core() {
	RID_OwnerBase::init_rid();
	OS::get_singleton()->initialize_core();

	engine = memnew(Engine);
	ClassDB::init();
	register_core_types();
	register_core_driver_types();
	Thread::_main_thread_id = Thread::get_caller_id();

	globals = memnew(ProjectSettings);
	input_map = memnew(InputMap);
	register_core_settings();
	translation_server = memnew(TranslationServer);
	performance = memnew(Performance);
	ClassDB::register_class<Performance>();
	engine->add_singleton(Engine::Singleton("Performance", performance));
}

static void apply_quiet_settings(bool p_quiet) {
	if (bool(globals->get("application/run/disable_stdout"))) {
		p_quiet = true;
	}
	if (bool(globals->get("application/run/disable_stderr"))) {
		_print_error_enabled = false;
	}
	if (p_quiet) {
		_print_line_enabled = false;
	}
}

// Steps 17 to 24: the window, renderer, driver, orientation and timing
// settings, each defined where it is read.
void Main::_read_startup_settings(SetupOptions &r_opts) {
	OS *os = OS::get_singleton();
	setup_window_settings(r_opts.force_res);
	if (!force_lowdpi) {
		os->allow_hidpi = GLOBAL_DEF("display/window/dpi/allow_hidpi", false);
	}
	video_mode.use_vsync = GLOBAL_DEF("display/window/vsync/use_vsync", true);

	GLOBAL_DEF("rendering/quality/intended_usage/framebuffer_allocation", 2);
	GLOBAL_DEF("rendering/quality/intended_usage/framebuffer_allocation.mobile", 3);
	engine->use_pixel_snap = GLOBAL_DEF("rendering/quality/2d/use_pixel_snap", false);
	os->set_keep_screen_on(GLOBAL_DEF("display/window/energy_saving/keep_screen_on", true));

	if (r_opts.render_thread_mode == -1) {
		r_opts.render_thread_mode = GLOBAL_DEF("rendering/threads/thread_model", OS::RENDER_THREAD_SAFE);
	}
	if (r_opts.render_thread_mode >= 0 && r_opts.render_thread_mode <= 2) {
		os->render_thread_mode = r_opts.render_thread_mode;
	}

	video_driver_idx = find_video_driver(r_opts.video_driver);
	audio_driver_idx = find_audio_driver(r_opts.audio_driver);
	os->set_screen_orientation(read_orientation());

	setup_physics_rate();
	GLOBAL_DEF("debug/settings/stdout/print_fps", false);
	if (!os->stdout_verbose) {
		os->stdout_verbose = GLOBAL_DEF("debug/settings/stdout/verbose_stdout", false);
	}
	if (frame_delay == 0) {
		frame_delay = GLOBAL_DEF("application/run/frame_delay_msec", 0);
	}
	os->set_low_processor_usage_mode(GLOBAL_DEF("application/run/low_processor_mode", false));
	// Both sleeps are unsigned further on: a negative one would stall every
	// frame for over an hour.
	int sleep_usec = GLOBAL_DEF("application/run/low_processor_mode_sleep_usec", 8000);
	os->set_low_processor_usage_mode_sleep_usec(MAX(sleep_usec, 0));
	engine->set_frame_delay(MAX(frame_delay, 0));
}

Error Main::setup(const char *p_execpath, int p_argc, char *p_argv[], bool p_second_phase) {
	OS *os = OS::get_singleton();
	setup_core();

	GLOBAL_DEF("debug/settings/crash_handler/message", String(crash_handler_message_default));

	Vector<String> args = build_argument_list(p_argc, p_argv);
	setup_pack_sources();

	SetupOptions opts;
	if (!parse_command_line(args, p_argv, opts)) {
		setup_error_exit(opts, args, p_execpath);
		return ERR_INVALID_PARAMETER;
	}
	if (opts.verbose) {
		os->stdout_verbose = true;
	}

	// Finding no settings file is no failure: the run then stops at the
	// main-scene check unless the command line names what to run.
	Error project_err = globals->setup(opts.project_path, opts.main_pack, opts.upwards);
	bool no_project_file = project_err == ERR_FILE_NOT_FOUND || project_err == ERR_FILE_CANT_OPEN;
	if (project_err != OK && !no_project_file) {
		os->print("Error: Could not load game path '%s'.\n", opts.project_path.ascii().get_data());
		setup_error_exit(opts, args, p_execpath);
		return ERR_INVALID_PARAMETER;
	}

	GLOBAL_DEF("memory/limits/multithreaded_server/rid_pool_prealloc", 60);
	GLOBAL_DEF("network/limits/debugger_stdout/max_chars_per_second", 2048);
	GLOBAL_DEF("network/limits/debugger_stdout/max_messages_per_frame", 10);
	GLOBAL_DEF("network/limits/debugger_stdout/max_errors_per_frame", 10);

	setup_debugger(opts);
	if (setup_remote_fs(opts) != OK) {
		setup_error_exit(opts, args, p_execpath);
		return ERR_INVALID_PARAMETER;
	}
	setup_breakpoints(opts.breakpoints);
	setup_file_logging();

	if (opts.main_args.size() == 0 && String(GLOBAL_DEF("application/run/main_scene", "")) == "") {
		os->print("Error: Can't run project: no main scene defined.\n");
		setup_error_exit(opts, args, p_execpath);
		return ERR_INVALID_PARAMETER;
	}

	apply_quiet_settings(opts.quiet);

	os->set_cmdline(p_execpath, opts.main_args);
	input_map->load_from_globals();

	_read_startup_settings(opts);

	message_queue = memnew(MessageQueue);
	globals->register_global_defaults();

	if (p_second_phase) {
		return setup2();
	}
	return OK;
}

// --- Second stage ---

static void apply_window_requests() {
	OS *os = OS::get_singleton();
	if (!init_windowed) {
		if (init_maximized) {
			os->set_window_maximized(true);
		} else if (init_fullscreen) {
			os->set_window_fullscreen(true);
		}
	}
	if (init_always_on_top) {
		os->set_window_always_on_top(true);
	}
}

static void set_file_hint(const String &p_key, const String &p_hint) {
	ProjectSettings::get_singleton()->set_custom_property_info(p_key, PropertyInfo(Variant::STRING, p_key, PROPERTY_HINT_FILE, p_hint));
}

// The picture in a PNG or JPEG file; null when it is missing or unreadable.
static Ref<Image> load_image_file(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return Ref<Image>();
	}
	Vector<uint8_t> bytes;
	bytes.resize(f->get_len());
	int read = bytes.size() ? f->get_buffer(bytes.ptrw(), bytes.size()) : 0;
	memdelete(f);
	if (read <= 0) {
		return Ref<Image>();
	}
	Ref<Image> image = memnew(Image(bytes.ptr(), read));
	return image->empty() ? Ref<Image>() : image;
}

// A custom splash when one is set and loads; the built-in one otherwise.
// True when the custom one is shown, with the tick it was shown at.
static bool show_boot_splash(uint64_t &r_splash_tick) {
	VisualServer *vs = VisualServer::get_singleton();
	String boot_logo_path = GLOBAL_DEF("application/boot_splash/image", String());
	bool boot_logo_scale = GLOBAL_DEF("application/boot_splash/fullsize", true);
	set_file_hint("application/boot_splash/image", "*.png");

	boot_logo_path = boot_logo_path.strip_edges();
	Ref<Image> boot_logo;
	if (boot_logo_path != String()) {
		print_line("Boot splash path: " + boot_logo_path);
		boot_logo = load_image_file(boot_logo_path);
		if (boot_logo.is_null()) {
			ERR_PRINT("Non-existing or invalid boot splash at: " + boot_logo_path + ". Loading default splash.");
		}
	}
	if (boot_logo.is_valid()) {
		r_splash_tick = OS::get_singleton()->get_ticks_msec();
		Color boot_bg_color = GLOBAL_DEF("application/boot_splash/bg_color", GLOBAL_GET("rendering/environment/default_clear_color"));
		if (vs) {
			vs->set_boot_image(boot_logo, boot_bg_color, boot_logo_scale);
		}
		return true;
	}
	Ref<Image> splash = memnew(Image(boot_splash_png, int(sizeof(boot_splash_png))));
	if (vs) {
		vs->set_default_clear_color(boot_splash_bg_color);
		vs->set_boot_image(splash, boot_splash_bg_color, false);
	}
	return false;
}

static void set_default_clear_color() {
	Color clear = GLOBAL_DEF("rendering/environment/default_clear_color", Color(0.3, 0.3, 0.3));
	if (VisualServer::get_singleton()) {
		VisualServer::get_singleton()->set_default_clear_color(clear);
	}
}

static void setup_input_emulation() {
	InputDefault *id = Object::cast_to<InputDefault>(Input::get_singleton());
	if (!id) {
		return;
	}
	if (bool(GLOBAL_DEF("display/window/handheld/emulate_touchscreen", false)) && !OS::get_singleton()->has_touchscreen_ui_hint()) {
		id->set_emulate_touch(true);
	}
	id->set_emulate_mouse_from_touch(GLOBAL_DEF("display/window/handheld/emulate_mouse_from_touch", true));
}

static void setup_custom_cursor() {
	String cursor_path = GLOBAL_DEF("display/mouse_cursor/custom_image", String());
	GLOBAL_DEF("display/mouse_cursor/custom_image_hotspot", Vector2());
	set_file_hint("display/mouse_cursor/custom_image", "*.png,*.webp");
	if (cursor_path == String()) {
		return;
	}
	Ref<Texture> cursor = ResourceLoader::load(cursor_path);
	if (cursor.is_valid()) {
		Vector2 hotspot = GLOBAL_GET("display/mouse_cursor/custom_image_hotspot");
		Input::get_singleton()->set_custom_mouse_cursor(cursor, Input::CURSOR_ARROW, hotspot);
	}
}

Error Main::setup2(Thread::ID p_main_tid_override) {
	if (p_main_tid_override) {
		Thread::_main_thread_id = p_main_tid_override;
	}
	OS *os = OS::get_singleton();
	Error err = os->initialize(video_mode, video_driver_idx, audio_driver_idx);
	if (err != OK) {
		return err;
	}
	if (init_use_custom_pos) {
		os->set_window_position(init_custom_pos);
	}

	audio_server = memnew(AudioServer);
	audio_server->init();
	arvr_server = memnew(ARVRServer);
	register_core_singletons();

	apply_window_requests();
	register_server_types();

	set_default_clear_color();
	uint64_t splash_tick = 0;
	if (show_boot_splash(splash_tick)) {
		os->splash_tick_msec = splash_tick;
	}
	// The splash colour must not outlive the splash.
	set_default_clear_color();

	GLOBAL_DEF("application/config/icon", String());
	set_file_hint("application/config/icon", "*.png,*.webp");

	setup_input_emulation();
	register_scene_types();
	setup_custom_cursor();

	register_platform_apis();
	register_module_types();
	initialize_physics();
	register_server_singletons();
	register_driver_types();
	ScriptServer::init_languages();

	translation_server->setup();
	if (locale != "") {
		translation_server->set_locale(locale);
	}
	translation_server->load_translations();
	ResourceLoader::load_translation_remaps();
	ResourceLoader::load_path_remaps();

	audio_server->load_default_bus_layout();

	if (use_debug_profiler && script_debugger) {
		script_debugger->profiling_start();
	}

	_start_success = true;
	locale = String();
	ClassDB::set_current_api(ClassDB::API_NONE);

	if (os->is_stdout_verbose()) {
		print_line("CORE API HASH: " + String::num_uint64(ClassDB::get_api_hash(ClassDB::API_CORE)));
		print_line("EDITOR API HASH: " + String::num_uint64(ClassDB::get_api_hash(ClassDB::API_EDITOR)));
	}
	return OK;
}

// --- Start ---

// What the second pass over the kept arguments chooses.
struct StartChoice {
	String game_path;
	String script;
	String test;
};

static StartChoice parse_start_arguments(const List<String> &p_args) {
	StartChoice choice;
	Vector<String> args;
	for (const List<String>::Element *E = p_args.front(); E; E = E->next()) {
		args.push_back(E->get());
	}
	for (int i = 0; i < args.size(); i++) {
		const String &arg = args[i];
		if (arg == "--no-docbase") {
			continue;
		}
		if (arg.length() && arg[0] != '-' && choice.game_path == "") {
			choice.game_path = arg;
			continue;
		}
		if (i + 1 >= args.size()) {
			continue;
		}
		if (arg == "-s" || arg == "--script") {
			choice.script = args[++i];
		} else if (arg == "--test") {
			choice.test = args[++i];
		}
	}
	return choice;
}

// A scene tree builds its root viewport and worlds on the visual server,
// which the executable has only with a rendering back end.
static bool scene_tree_without_renderer(const String &p_type) {
	if (VisualServer::get_singleton() || !ClassDB::is_parent_class(p_type, "SceneTree")) {
		return false;
	}
	ERR_PRINT("Can't run the main loop '" + p_type + "': a scene tree needs a rendering back end, and none is available.");
	return true;
}

static MainLoop *create_script_main_loop(const String &p_path) {
	Ref<Script> script_res = ResourceLoader::load(p_path);
	if (script_res.is_null()) {
		ERR_PRINT("Can't load script: " + p_path);
		return nullptr;
	}
	if (!script_res->can_instance()) {
		return nullptr;
	}
	if (scene_tree_without_renderer(script_res->get_instance_base_type())) {
		return nullptr;
	}
	Object *obj = ClassDB::instance(script_res->get_instance_base_type());
	MainLoop *script_loop = Object::cast_to<MainLoop>(obj);
	if (!script_loop) {
		if (obj) {
			memdelete(obj);
		}
		ERR_PRINT("Can't load script '" + p_path + "', it does not inherit from a MainLoop type");
		return nullptr;
	}
	script_loop->set_init_script(script_res);
	return script_loop;
}

static MainLoop *create_typed_main_loop() {
	String main_loop_type = GLOBAL_DEF("application/run/main_loop_type", "");
	if (main_loop_type == "") {
		main_loop_type = "SceneTree";
	}
	if (!ClassDB::class_exists(main_loop_type)) {
		OS::get_singleton()->alert("Error: MainLoop type doesn't exist: " + main_loop_type, "ALERT!");
		return nullptr;
	}
	if (scene_tree_without_renderer(main_loop_type)) {
		return nullptr;
	}
	Object *ml = ClassDB::instance(main_loop_type);
	if (!ml) {
		ERR_PRINT("Can't instance MainLoop type");
		return nullptr;
	}
	MainLoop *main_loop = Object::cast_to<MainLoop>(ml);
	if (!main_loop) {
		memdelete(ml);
		ERR_PRINT("Invalid MainLoop type");
		return nullptr;
	}
	return main_loop;
}

// The project's stretch, quit, title and rendering settings.
static void configure_scene_tree(SceneTree *p_tree) {
	if (debug_collisions) {
		p_tree->set_debug_collisions_hint(true);
	}
	if (debug_navigation) {
		p_tree->set_debug_navigation_hint(true);
	}

	String stretch_mode = GLOBAL_DEF("display/window/stretch/mode", "disabled");
	String stretch_aspect = GLOBAL_DEF("display/window/stretch/aspect", "ignore");
	Size2i stretch_size = Size2i(GLOBAL_DEF("display/window/size/width", 0), GLOBAL_DEF("display/window/size/height", 0));
	real_t stretch_shrink = GLOBAL_DEF("display/window/stretch/shrink", 1.0);

	SceneTree::StretchMode sml_sm = SceneTree::STRETCH_MODE_DISABLED;
	if (stretch_mode == "2d") {
		sml_sm = SceneTree::STRETCH_MODE_2D;
	} else if (stretch_mode == "viewport") {
		sml_sm = SceneTree::STRETCH_MODE_VIEWPORT;
	}

	SceneTree::StretchAspect sml_aspect = SceneTree::STRETCH_ASPECT_IGNORE;
	if (stretch_aspect == "keep") {
		sml_aspect = SceneTree::STRETCH_ASPECT_KEEP;
	} else if (stretch_aspect == "keep_width") {
		sml_aspect = SceneTree::STRETCH_ASPECT_KEEP_WIDTH;
	} else if (stretch_aspect == "keep_height") {
		sml_aspect = SceneTree::STRETCH_ASPECT_KEEP_HEIGHT;
	} else if (stretch_aspect == "expand") {
		sml_aspect = SceneTree::STRETCH_ASPECT_EXPAND;
	}

	p_tree->set_screen_stretch(sml_sm, sml_aspect, Size2(stretch_size.x, stretch_size.y), stretch_shrink);

	p_tree->set_auto_accept_quit(GLOBAL_DEF("application/config/auto_accept_quit", true));
	p_tree->set_quit_on_go_back(GLOBAL_DEF("application/config/quit_on_go_back", true));
	String appname = ProjectSettings::get_singleton()->get("application/config/name");
	appname = TranslationServer::get_singleton()->translate(appname);
	OS::get_singleton()->set_window_title(appname);

	Viewport *root = p_tree->get_root();
	// Defined with the renderer's defaults in case no renderer defined them.
	root->set_shadow_atlas_size(GLOBAL_DEF("rendering/quality/shadow_atlas/size", 4096));
	root->set_shadow_atlas_quadrant_subdiv(0, Viewport::ShadowAtlasQuadrantSubdiv(int(GLOBAL_DEF("rendering/quality/shadow_atlas/quadrant_0_subdiv", 1))));
	root->set_shadow_atlas_quadrant_subdiv(1, Viewport::ShadowAtlasQuadrantSubdiv(int(GLOBAL_DEF("rendering/quality/shadow_atlas/quadrant_1_subdiv", 2))));
	root->set_shadow_atlas_quadrant_subdiv(2, Viewport::ShadowAtlasQuadrantSubdiv(int(GLOBAL_DEF("rendering/quality/shadow_atlas/quadrant_2_subdiv", 3))));
	root->set_shadow_atlas_quadrant_subdiv(3, Viewport::ShadowAtlasQuadrantSubdiv(int(GLOBAL_DEF("rendering/quality/shadow_atlas/quadrant_3_subdiv", 4))));
	root->set_usage(Viewport::Usage(int(GLOBAL_GET("rendering/quality/intended_usage/framebuffer_allocation"))));
	root->set_snap_controls_to_pixels(GLOBAL_DEF("gui/common/snap_controls_to_pixels", true));
	p_tree->set_use_font_oversampling(GLOBAL_DEF("rendering/quality/dynamic_fonts/use_oversampling", false));
}

// The project's autoloaded nodes, in settings order, under the root. A
// name whose path starts with "*" is also a global of every script
// language, published before anything loads so scripts can name it.
static void add_autoloads(SceneTree *p_tree) {
	List<PropertyInfo> props;
	ProjectSettings::get_singleton()->get_property_list(&props);

	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		String s = E->get().name;
		if (!s.begins_with("autoload/")) {
			continue;
		}
		String name = s.get_slicec('/', 1);
		String path = ProjectSettings::get_singleton()->get(s);
		if (path.begins_with("*")) {
			for (int i = 0; i < ScriptServer::get_language_count(); i++) {
				ScriptServer::get_language(i)->add_global_constant(name, Variant());
			}
		}
	}

	List<Node *> to_add;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		String s = E->get().name;
		if (!s.begins_with("autoload/")) {
			continue;
		}
		String name = s.get_slicec('/', 1);
		String path = ProjectSettings::get_singleton()->get(s);
		bool global_var = false;
		if (path.begins_with("*")) {
			global_var = true;
			path = path.substr(1, path.length() - 1);
		}

		RES res = ResourceLoader::load(path);
		ERR_EXPLAIN("Can't autoload: " + path);
		ERR_CONTINUE(res.is_null());

		Node *n = nullptr;
		Ref<PackedScene> scn = res;
		if (scn.is_valid()) {
			n = scn->instance();
		}
		Ref<Script> script_res = res;
		if (!n && script_res.is_valid()) {
			StringName ibt = script_res->get_instance_base_type();
			bool valid_type = ClassDB::is_parent_class(ibt, "Node");
			ERR_EXPLAIN("Script does not inherit a Node: " + path);
			ERR_CONTINUE(!valid_type);

			Object *obj = ClassDB::instance(ibt);
			ERR_EXPLAIN("Cannot instance script for autoload, expected 'Node' inheritance, got: " + String(ibt));
			ERR_CONTINUE(obj == nullptr);

			n = Object::cast_to<Node>(obj);
			n->set_script(script_res.get_ref_ptr());
		}

		ERR_EXPLAIN("Path in autoload not a node or script: " + path);
		ERR_CONTINUE(!n);
		n->set_name(name);

		to_add.push_back(n);

		if (global_var) {
			for (int i = 0; i < ScriptServer::get_language_count(); i++) {
				ScriptServer::get_language(i)->add_global_constant(name, n);
			}
		}
	}

	for (List<Node *>::Element *E = to_add.front(); E; E = E->next()) {
		p_tree->get_root()->add_child(E->get());
	}
}

// The game path as the project names it: a relative path outside a pack is
// taken from the working folder first.
static String localize_game_path(const String &p_path) {
	String local = p_path.replace("\\", "/");
	bool absolute = local.begins_with("/") || (local.length() > 1 && local[1] == ':');
	if (local.begins_with("res://") || absolute) {
		return ProjectSettings::get_singleton()->localize_path(local);
	}
	if (ProjectSettings::get_singleton()->is_using_datapack()) {
		return ProjectSettings::get_singleton()->localize_path("res://" + local);
	}
	int sep = local.find_last("/");
	if (sep == -1) {
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		local = da->get_current_dir() + "/" + local;
		memdelete(da);
	} else {
		DirAccess *da = DirAccess::open(local.substr(0, sep));
		if (da) {
			local = da->get_current_dir() + "/" + local.substr(sep + 1, local.length());
			memdelete(da);
		}
	}
	return ProjectSettings::get_singleton()->localize_path(local);
}

// False, with the report, when the scene does not load or instance.
static bool add_main_scene(SceneTree *p_tree, const String &p_path) {
	Ref<PackedScene> scene = ResourceLoader::load(p_path);
	Node *n = scene.is_valid() ? scene->instance() : nullptr;
	ERR_EXPLAIN("Failed loading scene: " + p_path);
	ERR_FAIL_COND_V(!n, false);
	p_tree->add_current_scene(n);
	return true;
}

// True when the project's own icon loaded and was set.
static bool set_project_icon() {
	String path = GLOBAL_GET("application/config/icon");
	if (path == "") {
		return false;
	}
	Ref<Image> icon;
	icon.instance();
	if (icon->load(path) != OK) {
		return false;
	}
	OS::get_singleton()->set_icon(icon);
	return true;
}

bool Main::start() {
	ERR_FAIL_COND_V(!_start_success, false);

	StartChoice choice = parse_start_arguments(OS::get_singleton()->get_cmdline_args());
	GLOBAL_DEF("editor/active", false);
	String main_scene = GLOBAL_DEF("application/run/main_scene", "");
	if (choice.script == "" && choice.game_path == "" && main_scene != "") {
		choice.game_path = main_scene;
	}

	MainLoop *main_loop = nullptr;
	if (choice.test != "") {
		main_loop = test_main(choice.test, OS::get_singleton()->get_cmdline_args());
	} else if (choice.script != "") {
		main_loop = create_script_main_loop(choice.script);
	} else {
		main_loop = create_typed_main_loop();
	}
	if (!main_loop) {
		return false;
	}

	bool has_icon = false;
	// A script main loop deriving from the tree is configured too.
	if (main_loop->is_class("SceneTree")) {
		SceneTree *tree = static_cast<SceneTree *>(main_loop);
		configure_scene_tree(tree);
		if (choice.game_path != "" || choice.script != "") {
			add_autoloads(tree);
		}
		if (choice.game_path != "") {
			if (!add_main_scene(tree, localize_game_path(choice.game_path))) {
				memdelete(main_loop);
				return false;
			}
			has_icon = set_project_icon();
		}
	}

	if (!has_icon) {
		Ref<Image> icon = memnew(Image(app_icon_png, int(sizeof(app_icon_png))));
		OS::get_singleton()->set_icon(icon);
	}

	OS::get_singleton()->set_main_loop(main_loop);
	return true;
}

// --- Frame loop ---

// The physics slices of one frame; each that runs to its end advances
// r_physics_frames, so the next slice sees its own step count. True when the
// main loop asked to quit.
static bool run_physics_slices(float &r_time_accum, float p_slice, float p_time_scale, uint64_t &r_frame_physics_max, uint64_t &r_physics_frames) {
	OS *os = OS::get_singleton();
	const float scaled = p_slice * p_time_scale;
	while (r_time_accum > p_slice) {
		uint64_t slice_begin = os->get_ticks_usec();
		if (physics_server) {
			physics_server->sync();
			physics_server->flush_queries();
		}
		if (physics_2d_server) {
			physics_2d_server->sync();
			physics_2d_server->flush_queries();
		}
		MainLoop *ml = os->get_main_loop();
		if (ml && ml->iteration(scaled)) {
			return true;
		}
		message_queue->flush();
		if (physics_server) {
			physics_server->step(scaled);
		}
		if (physics_2d_server) {
			physics_2d_server->end_sync();
			physics_2d_server->step(scaled);
		}
		r_time_accum -= p_slice;
		message_queue->flush();

		uint64_t slice_time = os->get_ticks_usec() - slice_begin;
		r_frame_physics_max = MAX(r_frame_physics_max, slice_time);
		physics_process_max = MAX(physics_process_max, slice_time);
		r_physics_frames++;
	}
	return false;
}

// True when a frame was drawn.
static bool draw_frame(bool &r_force_redraw) {
	OS *os = OS::get_singleton();
	VisualServer *vs = VisualServer::get_singleton();
	if (!vs || !os->can_draw() || disable_render_loop) {
		return false;
	}
	if (r_force_redraw || !os->is_in_low_processor_usage_mode()) {
		vs->draw();
		r_force_redraw = false;
		return true;
	}
	if (vs->has_changed()) {
		vs->draw();
		return true;
	}
	return false;
}

// Sleeps the frame delay, then paces to the target frame rate.
static void pace_frame(uint64_t &r_target_ticks) {
	OS *os = OS::get_singleton();
	Engine *eng = Engine::get_singleton();
	if (os->is_in_low_processor_usage_mode() || !os->can_draw()) {
		os->delay_usec(os->get_low_processor_usage_mode_sleep_usec());
	} else if (eng->get_frame_delay() > 0) {
		os->delay_usec(eng->get_frame_delay() * 1000);
	}

	int target_fps = int(eng->get_target_fps());
	if (target_fps <= 0) {
		return;
	}
	uint64_t time_step = 1000000 / target_fps;
	r_target_ticks += time_step;
	uint64_t current_ticks = os->get_ticks_usec();
	if (current_ticks < r_target_ticks) {
		os->delay_usec(r_target_ticks - current_ticks);
	}
	current_ticks = os->get_ticks_usec();
	r_target_ticks = MAX(r_target_ticks, current_ticks - time_step);
	r_target_ticks = MIN(r_target_ticks, current_ticks + time_step);
}

// Once a second of frame time: the frame rate and the longest steps.
void Main::_report_second() {
	Engine *eng = Engine::get_singleton();
	if (print_fps || bool(GLOBAL_GET("debug/settings/stdout/print_fps"))) {
		print_line("Game FPS: " + itos(frames));
	}
	eng->frames_per_second = frames;
	performance->set_process_time(idle_process_max * 0.000001);
	performance->set_physics_process_time(physics_process_max * 0.000001);
	idle_process_max = 0;
	physics_process_max = 0;
	frame %= 1000000;
	frames = 0;
}

bool Main::iteration() {
	OS *os = OS::get_singleton();
	Engine *eng = Engine::get_singleton();

	uint64_t ticks = os->get_ticks_usec();
	eng->frame_ticks = ticks;
	uint64_t ticks_elapsed = ticks - last_ticks;

	double step = fixed_fps != -1 ? 1.0 / fixed_fps : ticks_elapsed * 0.000001;
	float frame_slice = 1.0 / eng->get_iterations_per_second();

	frame += ticks_elapsed;
	last_ticks = ticks;
	eng->frame_step = step;

	if (fixed_fps == -1 && step > frame_slice * 8) {
		step = frame_slice * 8;
	}
	time_accum += step;
	float time_scale = eng->get_time_scale();
	eng->in_physics_frame = true;

	uint64_t frame_physics_max = 0;
	bool exit = run_physics_slices(time_accum, frame_slice, time_scale, frame_physics_max, eng->physics_frames);

	eng->in_physics_frame = false;
	uint64_t idle_begin = os->get_ticks_usec();

	if (os->get_main_loop()) {
		os->get_main_loop()->idle(step * time_scale);
	}
	message_queue->flush();
	if (VisualServer::get_singleton()) {
		VisualServer::get_singleton()->sync();
	}
	if (draw_frame(force_redraw_requested)) {
		eng->frames_drawn++;
	}
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->update();
	}

	uint64_t idle_time = os->get_ticks_usec() - idle_begin;
	idle_process_max = MAX(idle_process_max, idle_time);
	uint64_t frame_time = os->get_ticks_usec() - ticks;

	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->frame();
	}

	if (script_debugger) {
		if (script_debugger->is_profiling()) {
			script_debugger->profiling_set_frame_times(frame_time * 0.000001, idle_time * 0.000001, frame_physics_max * 0.000001, frame_slice);
		}
		script_debugger->idle_poll();
	}

	frames++;
	eng->idle_frames++;

	if (frame > 1000000) {
		_report_second();
	}

	if (fixed_fps != -1) {
		return exit;
	}
	pace_frame(target_ticks);
	return exit || auto_quit;
}

void Main::force_redraw() {
	force_redraw_requested = true;
}

// --- Physics servers ---

// The engine a project names; "" when it names none.
static String physics_engine_setting(const String &p_key) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	return ps->has_setting(p_key) ? String(ps->get(p_key)) : String();
}

static void initialize_physics() {
	physics_server = PhysicsServerManager::new_server(physics_engine_setting(PhysicsServerManager::setting_property_name));
	if (!physics_server) {
		physics_server = PhysicsServerManager::new_default_server();
	}
	ERR_FAIL_COND(!physics_server);
	physics_server->init();

	physics_2d_server = Physics2DServerManager::new_server(physics_engine_setting(Physics2DServerManager::setting_property_name));
	if (!physics_2d_server) {
		physics_2d_server = Physics2DServerManager::new_default_server();
	}
	ERR_FAIL_COND(!physics_2d_server);
	physics_2d_server->init();
}

static void finalize_physics() {
	if (physics_server) {
		physics_server->finish();
		memdelete(physics_server);
		physics_server = nullptr;
	}
	if (physics_2d_server) {
		physics_2d_server->finish();
		memdelete(physics_2d_server);
		physics_2d_server = nullptr;
	}
}

// --- Shutdown ---

void Main::cleanup() {
	ERR_FAIL_COND(!_start_success);
	OS *os = OS::get_singleton();

	message_queue->flush();
	delete_owned(message_queue);

	if (script_debugger) {
		if (use_debug_profiler) {
			script_debugger->profiling_end();
		}
		delete_owned(script_debugger);
	}

	os->delete_main_loop();
	os->cmdline_args.clear();
	os->executable_path = String();
	os->local_clipboard = String();

	ResourceLoader::clear_translation_remaps();
	ResourceLoader::clear_path_remaps();
	ScriptServer::finish_languages();

	delete_owned(arvr_server);

	unregister_driver_types();
	unregister_module_types();
	unregister_platform_apis();
	unregister_scene_types();
	unregister_server_types();

	if (audio_server) {
		audio_server->finish();
		delete_owned(audio_server);
	}

	os->finalize();
	finalize_physics();

	if (packed_data) {
		delete_owned(packed_data);
		zip_packed_data = nullptr; // a source of the pack data, freed with it
	}
	delete_owned(file_access_network_client);
	delete_owned(performance);
	delete_owned(input_map);
	delete_owned(translation_server);
	delete_owned(globals);
	delete_owned(engine);

	unregister_core_driver_types();
	unregister_core_types();

	os->clear_last_error();
	os->finalize_core();
	_start_success = false;
}
