#ifndef MAIN_LOOP_H
#define MAIN_LOOP_H

// The object the platform drives: told when the loop starts, at every
// physics step, every frame, every input event, dropped files and the end.
// A plain MainLoop hands each of these to its script by method name; the
// scene tree derives from it and calls these from its own overrides.

#include "core/reference.h"

class InputEvent;
class Script;

class MainLoop : public Object {
	ZVCLASS(MainLoop, Object);

	// Attached to the loop itself by init.
	Ref<Script> init_script;

protected:
	static void _bind_methods();

public:
	// Received as notifications; the numbers are published to scripts.
	enum {
		NOTIFICATION_WM_MOUSE_ENTER = 2,
		NOTIFICATION_WM_MOUSE_EXIT = 3,
		NOTIFICATION_WM_FOCUS_IN = 4,
		NOTIFICATION_WM_FOCUS_OUT = 5,
		NOTIFICATION_WM_QUIT_REQUEST = 6,
		NOTIFICATION_WM_GO_BACK_REQUEST = 7,
		NOTIFICATION_WM_UNFOCUS_REQUEST = 8,
		NOTIFICATION_OS_MEMORY_WARNING = 9,
		NOTIFICATION_TRANSLATION_CHANGED = 90,
		NOTIFICATION_WM_ABOUT = 91,
	};

	// Once per parsed input event.
	virtual void input_event(const Ref<InputEvent> &p_event);
	virtual void input_text(const String &p_text);

	// Attaches the init script, if set, then runs "_initialize".
	virtual void init();
	// Once per physics step; true asks the program to leave its loop.
	virtual bool iteration(float p_time);
	// Once per frame; the frame loop does not act on the result.
	virtual bool idle(float p_time);
	// Runs "_finalize", then detaches the script if it has an instance.
	virtual void finish();

	// Files dropped on the window, and the screen they were dropped on.
	virtual void drop_files(const Vector<String> &p_files, int p_from_screen = 0);

	// Takes effect at init; an empty reference clears it.
	void set_init_script(const Ref<Script> &p_init_script);

	MainLoop();
	virtual ~MainLoop();
};

#endif // MAIN_LOOP_H
