#include "fuzz_common.h"

#include "core/core_fixture.h"
#include "support/test_hooks.h"
#include "support/test_os.h"

#include "core/io/file_access_memory.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/variant.h"
#include "drivers/unix/dir_access_unix.h"

#include <cstdlib>
#include <cstring>

namespace {

// The test OS without its logger output.
class FuzzOS : public TestOS {
public:
	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorHandlerType p_type) override {}
};

FuzzOS *os = nullptr;
ProjectSettings *settings = nullptr;
// Outside the counted allocator: the replay's counts are the decoder's.
Variant *result_value = nullptr;
bool kept = false;
bool kept_ok = false;

} // namespace

void fuzz_init() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	test_hooks_install();
	os = new FuzzOS;
	// libFuzzer ends with exit(): stop the core first, so the leak check
	// that follows sees only what the inputs leaked.
	atexit(fuzz_cleanup);
	Thread::_main_thread_id = Thread::get_caller_id();
	core_fixture_setup();
	_print_line_enabled = false;
	_print_error_enabled = false;
	for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
		FileAccess::make_default<FileAccessMemory>(FileAccess::AccessType(i));
	}
	for (int i = 0; i < DirAccess::ACCESS_MAX; i++) {
		DirAccess::make_default<DirAccessUnix>(DirAccess::AccessType(i));
	}
}

void fuzz_init_settings() {
	fuzz_init();
	if (!settings && !ProjectSettings::get_singleton()) {
		settings = memnew(ProjectSettings);
	}
}

void fuzz_cleanup() {
	if (!os) {
		return;
	}
	if (settings) {
		memdelete(settings);
		settings = nullptr;
	}
	delete result_value;
	result_value = nullptr;
	FileAccessMemory::cleanup();
	core_fixture_cleanup();
	delete os;
	os = nullptr;
}

String fuzz_register_file(const char *p_path, const uint8_t *p_data, size_t p_size) {
	Vector<uint8_t> bytes;
	// Out of memory (runs that fail allocations): the file is left empty.
	if (p_size && bytes.resize(p_size) == OK) {
		memcpy(bytes.ptrw(), p_data, p_size);
	}
	String path = p_path;
	FileAccessMemory::register_file(path, bytes);
	return path;
}

void fuzz_read_listed(DirAccess *p_dir, const String &p_path, int p_depth, int &r_budget) {
	// Entering a directory spends the budget too: a stored name such as
	// "\\" lists as a child but leads back up, and the walk would revisit.
	if (p_depth > 8 || r_budget <= 0 || p_dir->change_dir(p_path) != OK) {
		return;
	}
	r_budget--;
	Vector<String> names;
	Vector<bool> dirs;
	p_dir->list_dir_begin();
	bool is_dir = false;
	for (String n = p_dir->get_next(&is_dir); n != "" && names.size() < 32; n = p_dir->get_next(&is_dir)) {
		// Out of memory (runs that fail allocations) the listing stops.
		if (names.push_back(n) || dirs.push_back(is_dir)) {
			names.resize(dirs.size());
			break;
		}
	}
	p_dir->list_dir_end();
	for (int i = 0; i < names.size() && r_budget > 0; i++) {
		if (names[i] == "." || names[i] == "..") {
			continue;
		}
		String child = p_path.plus_file(names[i]);
		if (dirs[i]) {
			fuzz_read_listed(p_dir, child, p_depth + 1, r_budget);
			continue;
		}
		r_budget--;
		FileAccess *f = FileAccess::open(child, FileAccess::READ);
		if (!f) {
			continue;
		}
		uint8_t buffer[256];
		for (int j = 0; j < 64 && f->get_buffer(buffer, sizeof(buffer)) > 0; j++) {
		}
		f->seek_end(0);
		f->seek(0);
		f->get_8();
		memdelete(f);
	}
}

Variant &fuzz_result_value() {
	if (!result_value) {
		result_value = new Variant;
	}
	*result_value = Variant();
	return *result_value;
}

void fuzz_keep_result(bool p_ok) {
	kept = result_value != nullptr;
	kept_ok = p_ok;
}

bool fuzz_take_result(const Variant *&r_value, bool &r_ok) {
	r_value = result_value;
	r_ok = kept_ok;
	bool had = kept;
	kept = false;
	kept_ok = false;
	return had;
}
