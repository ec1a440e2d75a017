#include "core/os/main_loop.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/script_language.h"

// The callbacks go through the attached instance, not init_script: a script
// attached by any other means is called the same way. A callback the script
// lacks yields Nil, which reads as false.

void MainLoop::input_event(const Ref<InputEvent> &p_event) {
	if (get_script_instance()) {
		get_script_instance()->call("_input_event", p_event);
	}
}

void MainLoop::input_text(const String &p_text) {
	if (get_script_instance()) {
		get_script_instance()->call("_input_text", p_text);
	}
}

void MainLoop::init() {
	if (init_script.is_valid()) {
		set_script(init_script.get_ref_ptr());
	}
	if (get_script_instance()) {
		get_script_instance()->call("_initialize");
	}
}

bool MainLoop::iteration(float p_time) {
	if (!get_script_instance()) {
		return false;
	}
	return get_script_instance()->call("_iteration", p_time);
}

bool MainLoop::idle(float p_time) {
	if (!get_script_instance()) {
		return false;
	}
	return get_script_instance()->call("_idle", p_time);
}

void MainLoop::finish() {
	if (!get_script_instance()) {
		return;
	}
	get_script_instance()->call("_finalize");
	set_script(RefPtr());
}

void MainLoop::drop_files(const Vector<String> &p_files, int p_from_screen) {
	if (get_script_instance()) {
		get_script_instance()->call("_drop_files", p_files, p_from_screen);
	}
}

void MainLoop::set_init_script(const Ref<Script> &p_init_script) {
	init_script = p_init_script;
}

void MainLoop::_bind_methods() {
	ClassDB::bind_method(D_METHOD("input_event", "ev"), &MainLoop::input_event);
	ClassDB::bind_method(D_METHOD("input_text", "text"), &MainLoop::input_text);
	ClassDB::bind_method(D_METHOD("init"), &MainLoop::init);
	ClassDB::bind_method(D_METHOD("iteration", "delta"), &MainLoop::iteration);
	ClassDB::bind_method(D_METHOD("idle", "delta"), &MainLoop::idle);
	ClassDB::bind_method(D_METHOD("finish"), &MainLoop::finish);

	BIND_CONSTANT(NOTIFICATION_WM_MOUSE_ENTER);
	BIND_CONSTANT(NOTIFICATION_WM_MOUSE_EXIT);
	BIND_CONSTANT(NOTIFICATION_WM_FOCUS_IN);
	BIND_CONSTANT(NOTIFICATION_WM_FOCUS_OUT);
	BIND_CONSTANT(NOTIFICATION_WM_QUIT_REQUEST);
	BIND_CONSTANT(NOTIFICATION_WM_GO_BACK_REQUEST);
	BIND_CONSTANT(NOTIFICATION_WM_UNFOCUS_REQUEST);
	BIND_CONSTANT(NOTIFICATION_OS_MEMORY_WARNING);
	BIND_CONSTANT(NOTIFICATION_TRANSLATION_CHANGED);
	BIND_CONSTANT(NOTIFICATION_WM_ABOUT);
}

MainLoop::MainLoop() {
}

MainLoop::~MainLoop() {
}
