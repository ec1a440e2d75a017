#include "core/os/os.h"

#include "core/dvector.h"
#include "core/object.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/input.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/resource.h"

#include <cstring>

OS *OS::singleton = nullptr;
void (*OS::switch_vsync_function)(bool) = nullptr;

// Open only while print_all_resources writes to a file.
static FileAccess *_OSPRF = nullptr;

OS *OS::get_singleton() {
	return singleton;
}

// --- Printing and errors ---

void OS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorHandlerType p_type) {
	if (!logger) {
		return;
	}
	logger->log_error(p_function, p_file, p_line, p_code, p_rationale, (Logger::ErrorType)p_type);
}

void OS::print(const char *p_format, ...) {
	if (!logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logger->logv(p_format, argp, false);
	va_end(argp);
}

void OS::printerr(const char *p_format, ...) {
	if (!logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logger->logv(p_format, argp, true);
	va_end(argp);
}

void OS::add_logger(Logger *p_logger) {
	if (logger) {
		logger->add_logger(p_logger);
		return;
	}
	Vector<Logger *> loggers;
	loggers.push_back(p_logger);
	logger = memnew(CompositeLogger(loggers));
}

void OS::_set_logger(CompositeLogger *p_logger) {
	if (logger) {
		memdelete(logger);
	}
	logger = p_logger;
}

namespace {

// One thread's pending explanation, allocated with Memory. A thread that
// ends with one still pending frees it on its way out.
struct PendingExplanation {
	char *text = nullptr;

	void clear() {
		if (text) {
			Memory::free_static(text);
			text = nullptr;
		}
	}
	~PendingExplanation() { clear(); }
};

thread_local PendingExplanation pending_explanation;

} // namespace

void OS::set_last_error(const char *p_error) {
	if (p_error == nullptr) {
		p_error = "Unknown Error";
	}
	// Copy before freeing: the text may be the stored one.
	size_t len = strlen(p_error);
	char *copy = (char *)Memory::alloc_static(len + 1);
	if (copy) {
		memcpy(copy, p_error, len + 1);
	}
	pending_explanation.clear();
	pending_explanation.text = copy;
}

const char *OS::get_last_error() const {
	return pending_explanation.text ? pending_explanation.text : "";
}

void OS::clear_last_error() {
	pending_explanation.clear();
}

// --- Shared state ---

void OS::set_cmdline(const char *p_execpath, const List<String> &p_args) {
	executable_path = p_execpath;
	cmdline_args.clear();
	for (const List<String>::Element *E = p_args.front(); E; E = E->next()) {
		cmdline_args.push_back(E->get());
	}
}

void OS::set_mouse_mode(MouseMode p_mode) {
}

OS::MouseMode OS::get_mouse_mode() const {
	return MOUSE_MODE_VISIBLE;
}

void OS::set_clipboard(const String &p_text) {
	local_clipboard = p_text;
}

String OS::get_clipboard() const {
	return local_clipboard;
}

void OS::center_window() {
	if (is_window_fullscreen()) {
		return;
	}
	Size2 screen = get_screen_size(get_current_screen());
	Size2 window = get_real_window_size();
	int x = (int)((screen.x - window.x) * 0.5);
	int y = (int)((screen.y - window.y) * 0.5);
	set_window_position(Vector2(x, y));
}

Rect2 OS::get_window_safe_area() const {
	return Rect2(Vector2(), get_window_size());
}

void OS::set_keep_screen_on(bool p_enabled) {
	keep_screen_on = p_enabled;
}

bool OS::is_keep_screen_on() const {
	return keep_screen_on;
}

void OS::set_low_processor_usage_mode(bool p_enabled) {
	low_processor_usage_mode = p_enabled;
}

bool OS::is_in_low_processor_usage_mode() const {
	return low_processor_usage_mode;
}

void OS::set_low_processor_usage_mode_sleep_usec(int p_usec) {
	low_processor_usage_mode_sleep_usec = p_usec;
}

int OS::get_low_processor_usage_mode_sleep_usec() const {
	return low_processor_usage_mode_sleep_usec;
}

String OS::get_executable_path() const {
	return executable_path;
}

uint64_t OS::get_ticks_msec() const {
	return get_ticks_usec() / 1000;
}

bool OS::is_stdout_verbose() const {
	return stdout_verbose;
}

void OS::set_no_window_mode(bool p_enable) {
	no_window_mode = p_enable;
}

bool OS::is_no_window_mode_enabled() const {
	return no_window_mode;
}

void OS::set_screen_orientation(ScreenOrientation p_orientation) {
	screen_orientation = p_orientation;
}

OS::ScreenOrientation OS::get_screen_orientation() const {
	return (ScreenOrientation)screen_orientation;
}

int OS::get_exit_code() const {
	return exit_code;
}

void OS::set_exit_code(int p_code) {
	exit_code = p_code;
}

void OS::set_use_vsync(bool p_enable) {
	use_vsync = p_enable;
	if (switch_vsync_function) {
		switch_vsync_function(p_enable);
	} else {
		_set_use_vsync(p_enable);
	}
}

bool OS::is_vsync_enabled() const {
	return use_vsync;
}

bool OS::has_touchscreen_ui_hint() const {
	return Input::get_singleton() && Input::get_singleton()->is_emulating_touchscreen();
}

String OS::get_unique_id() const {
	ERR_FAIL_V("");
}

// --- Diagnostics ---

void OS::dump_resources_to_file(const char *p_file) {
	ResourceCache::dump(p_file);
}

void OS::print_resources_in_use(bool p_short) {
	ResourceCache::dump(nullptr, p_short);
}

// One line per live resource: id, class, name and path.
static void _OS_printres(Object *p_obj) {
	Resource *res = Object::cast_to<Resource>(p_obj);
	if (!res) {
		return;
	}
	String str = itos(res->get_instance_id()) + res->get_class() + ":" + res->get_name() + " - " + res->get_path();
	if (_OSPRF) {
		_OSPRF->store_line(str);
	} else {
		print_line(str);
	}
}

void OS::print_all_resources(String p_to_file) {
	ERR_FAIL_COND(p_to_file != "" && _OSPRF);
	if (p_to_file != "") {
		Error err;
		_OSPRF = FileAccess::open(p_to_file, FileAccess::WRITE, &err);
		if (err != OK) {
			_OSPRF = nullptr;
			ERR_FAIL_COND(err != OK);
		}
	}

	ObjectDB::debug_objects(_OS_printres);

	if (p_to_file != "") {
		if (_OSPRF) {
			memdelete(_OSPRF);
		}
		_OSPRF = nullptr;
	}
}

uint64_t OS::get_static_memory_usage() const {
	return Memory::get_mem_usage();
}

uint64_t OS::get_static_memory_peak_usage() const {
	return Memory::get_mem_max_usage();
}

size_t OS::get_dynamic_memory_usage() const {
	return MemoryPool::total_memory;
}

uint64_t OS::get_free_static_memory() const {
	return Memory::get_mem_available();
}

// --- Locale and folders ---

String OS::get_locale() const {
	return "en";
}

String OS::get_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator) const {
	Vector<String> invalid_chars = String(": * ? \" < > |").split(" ");
	if (p_allow_dir_separator) {
		invalid_chars.push_back("..");
	} else {
		invalid_chars.push_back("/");
	}

	String safe_dir_name = p_dir_name.replace("\\", "/").strip_edges();
	for (int i = 0; i < invalid_chars.size(); i++) {
		safe_dir_name = safe_dir_name.replace(invalid_chars[i], "-");
	}
	return safe_dir_name;
}

String OS::get_zelvo_dir_name() const {
	return "zelvo";
}

String OS::get_data_path() const {
	return ".";
}

String OS::get_config_path() const {
	return ".";
}

String OS::get_cache_path() const {
	return ".";
}

String OS::get_user_data_dir() const {
	return ".";
}

String OS::get_resource_dir() const {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return "";
	}
	return settings->get_resource_path();
}

String OS::get_system_dir(SystemDir p_dir) const {
	return ".";
}

bool OS::has_feature(const String &p_feature) {
	if (p_feature == get_name()) {
		return true;
	}
	// Build tags: a debug-enabled 64-bit x86 build.
	static const char *build_tags[] = { "debug", "64", "x86_64" };
	for (const char *tag : build_tags) {
		if (p_feature == tag) {
			return true;
		}
	}
	return _check_internal_feature_support(p_feature);
}

void OS::_ensure_user_data_dir() {
	String dd = get_user_data_dir();
	DirAccess *da = DirAccess::open(dd);
	if (da) {
		memdelete(da);
		return;
	}

	da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (!da) {
		return;
	}
	Error err = da->make_dir_recursive(dd);
	memdelete(da);
	if (err != OK) {
		ERR_EXPLAIN("Error attempting to create data dir: " + dd);
	}
	ERR_FAIL_COND(err != OK);
}

// --- Console dialogs ---

Error OS::dialog_show(String p_title, String p_description, Vector<String> p_buttons, Object *p_obj, String p_callback) {
	while (true) {
		print("%ls\n--------\n%ls\n", p_title.c_str(), p_description.c_str());
		for (int i = 0; i < p_buttons.size(); i++) {
			if (i > 0) {
				print(", ");
			}
			print("%i=%ls", i + 1, p_buttons[i].c_str());
		}
		print("\n");

		String raw = get_stdin_string(true);
		// Nobody will ever answer once input has ended.
		if (raw == "") {
			return FAILED;
		}
		String res = raw.strip_edges();
		if (!res.is_numeric()) {
			continue;
		}
		// The listed numbers count from 1.
		int n = res.to_int();
		if (n < 1 || n > p_buttons.size()) {
			continue;
		}
		if (p_obj && p_callback != "") {
			// The callback receives the button's index.
			p_obj->call_deferred(p_callback, n - 1);
		}
		return OK;
	}
}

Error OS::dialog_input_text(String p_title, String p_description, String p_partial, Object *p_obj, String p_callback) {
	ERR_FAIL_COND_V(!p_obj, FAILED);
	ERR_FAIL_COND_V(p_callback == "", FAILED);
	print("%ls\n---------\n%ls\n[%ls]:\n", p_title.c_str(), p_description.c_str(), p_partial.c_str());

	String res = get_stdin_string(true).strip_edges();
	if (res == "") {
		res = p_partial;
	}
	p_obj->call_deferred(p_callback, true, res);
	return OK;
}

// --- Life cycle ---

OS::OS() {
	singleton = this;
	Vector<Logger *> loggers;
	loggers.push_back(memnew(StdLogger));
	_set_logger(memnew(CompositeLogger(loggers)));
}

OS::~OS() {
	memdelete(logger);
	logger = nullptr;
	if (singleton == this) {
		singleton = nullptr;
	}
	clear_last_error();
}
