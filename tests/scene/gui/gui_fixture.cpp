#include "scene/gui/gui_fixture.h"

#include "scene/resources/theme.h"
#include "support/test_os.h"

namespace {

// The frame loop owns the engine's counters; this sets one for the tests.
template <class Tag, typename Tag::type M>
struct EngineFieldAccess {
	friend typename Tag::type engine_field(Tag) { return M; }
};
struct FramesDrawnField {
	typedef uint64_t Engine::*type;
	friend type engine_field(FramesDrawnField);
};
template struct EngineFieldAccess<FramesDrawnField, &Engine::frames_drawn>;

} // namespace

void LogControl::_notification(int p_what) {
	static const std::map<int, const char *> names = {
		{ NOTIFICATION_RESIZED, "resized" },
		{ NOTIFICATION_MOUSE_ENTER, "mouse_enter" },
		{ NOTIFICATION_MOUSE_EXIT, "mouse_exit" },
		{ NOTIFICATION_FOCUS_ENTER, "focus_enter" },
		{ NOTIFICATION_FOCUS_EXIT, "focus_exit" },
		{ NOTIFICATION_THEME_CHANGED, "theme" },
		{ NOTIFICATION_MODAL_CLOSE, "modal_close" },
		{ NOTIFICATION_DRAG_BEGIN, "drag_begin" },
		{ NOTIFICATION_DRAG_END, "drag_end" },
	};
	auto found = names.find(p_what);
	if (log && found != names.end()) {
		log->push_back(std::string(String(get_name()).utf8().get_data()) + " " + found->second);
	}
}

void GuiTest::SetUp() {
	SceneTest::SetUp();
	engine = memnew(Engine);
	input_map = memnew(InputMap);
	input_map->load_default();
	input = memnew(InputDefault);
	TestOS::get()->mouse_mode = OS::MOUSE_MODE_VISIBLE;
	TestOS::get()->cursor_shape = OS::CURSOR_ARROW;
	root->set_size(Size2(800, 600));
	root->set_attach_to_screen_rect(Rect2(0, 0, 800, 600));
}

void GuiTest::TearDown() {
	// Controls leave while the singletons they use still exist.
	while (root->get_child_count()) {
		memdelete(root->get_child(0));
	}
	flush();
	Theme::set_default(Ref<Theme>());
	memdelete(input);
	memdelete(input_map);
	memdelete(engine);
	TestOS::get()->mouse_mode = OS::MOUSE_MODE_VISIBLE;
	SceneTest::TearDown();
}

LogControl *GuiTest::control(Node *p_parent, const char *p_name, const Rect2 &p_rect) {
	LogControl *c = memnew(LogControl);
	c->set_name(p_name);
	c->log = &log;
	c->set_begin(p_rect.position);
	c->set_end(p_rect.position + p_rect.size);
	if (p_parent) {
		p_parent->add_child(c);
	}
	return c;
}

void GuiTest::set_frames_drawn(uint64_t p_frames) {
	engine->*engine_field(FramesDrawnField()) = p_frames;
}

std::string str_vec(const Vector2 &p_vec) {
	char buf[64];
	snprintf(buf, sizeof(buf), "(%g, %g)", p_vec.x, p_vec.y);
	return buf;
}

TestScript *GuiTest::log_input(Control *p_control, std::function<void(const Ref<InputEvent> &)> p_then) {
	std::string name = String(p_control->get_name()).utf8().get_data();
	TestScript *ts = script(p_control, { { "_gui_input", [this, name, p_then](const Variant **p_args, int) {
						   Ref<InputEvent> ev = *p_args[0];
						   std::string line = name + " _gui_input " + std::string(String(ev->get_class()).utf8().get_data());
						   Ref<InputEventMouse> mouse = ev;
						   if (mouse.is_valid()) {
							   line += " " + str_vec(mouse->get_position());
						   }
						   Ref<InputEventMouseButton> mb = ev;
						   if (mb.is_valid()) {
							   line += mb->is_pressed() ? " down" : " up";
						   }
						   log.push_back(line);
						   if (p_then) {
							   p_then(ev);
						   }
						   return Variant();
					   } } });
	ts->log = nullptr;
	return ts;
}
