#ifndef TESTS_SCENE_GUI_GUI_FIXTURE_H
#define TESTS_SCENE_GUI_GUI_FIXTURE_H

// The set-up of the GUI tests: the scene fixture plus an engine, the input
// singleton over the default action map, and a root viewport of 800 x 600
// attached 1:1. Controls that log their GUI notifications (LogControl) and
// a few helpers to build small control trees and send events.

#include "core/engine.h"
#include "core/input_map.h"
#include "main/input_default.h"
#include "scene/gui/control.h"
#include "scene/main/input_test_helpers.h"
#include "scene/scene_fixture.h"

class Theme;

// Logs "<name> <what>" for the control and drag notifications: resized,
// mouse_enter, mouse_exit, focus_enter, focus_exit, theme, modal_close,
// drag_begin, drag_end.
class LogControl : public Control {
	ZVCLASS(LogControl, Control);

protected:
	void _notification(int p_what);

public:
	EventLog *log = nullptr;
};

class GuiTest : public SceneTest {
protected:
	Engine *engine = nullptr;
	InputMap *input_map = nullptr;
	InputDefault *input = nullptr;

	void SetUp() override;
	void TearDown() override;

	// A logging control with that rectangle (anchors 0), added under p_parent.
	LogControl *control(Node *p_parent, const char *p_name, const Rect2 &p_rect = Rect2());
	// Runs the deferred calls.
	void flush() { MessageQueue::get_singleton()->flush(); }
	void set_frames_drawn(uint64_t p_frames);
	// Sends p_event through the tree, as the platform would.
	void send(const Ref<InputEvent> &p_event) { tree->input_event(p_event); }
	// A left click at p_pos: press and release.
	void click(const Vector2 &p_pos) {
		send(mouse_button(p_pos, BUTTON_LEFT, true, BUTTON_MASK_LEFT));
		send(mouse_button(p_pos, BUTTON_LEFT, false));
	}
	// Logs "<name> _gui_input <class> <position> [down|up]" for every event
	// p_control gets, optionally running p_then afterwards. The script may
	// take further methods.
	TestScript *log_input(Control *p_control, std::function<void(const Ref<InputEvent> &)> p_then = nullptr);
};

std::string str_vec(const Vector2 &p_vec);

#endif // TESTS_SCENE_GUI_GUI_FIXTURE_H
