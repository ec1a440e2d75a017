#ifndef SCENE_GUI_SCROLL_CONTAINER_H
#define SCENE_GUI_SCROLL_CONTAINER_H

// ScrollContainer: shows content larger than itself through a clipped
// window, moved by its two own scroll bars, the wheel, pan gestures and,
// on touch screens, by dragging with a dead zone and coasting.

#include "scene/gui/container.h"

class HScrollBar;
class InputEvent;
class VScrollBar;

class ScrollContainer : public Container {
	ZVCLASS(ScrollContainer, Container);

	HScrollBar *h_bar = nullptr;
	VScrollBar *v_bar = nullptr;

	Vector2 content_min_size;
	Vector2 scroll_offset;

	Vector2 touch_velocity;
	Vector2 touch_travel;
	Vector2 drag_origin;
	Vector2 sampled_travel;
	float since_last_motion = 0;
	bool touch_dragging = false;
	bool coasting = false;
	bool past_deadzone = false;

	bool h_enabled = true;
	bool v_enabled = true;
	int deadzone = 0;

	bool _is_content(Node *p_child) const;
	void _cancel_drag();
	void _update_scrollbar_position();
	void _scroll_moved(float p_value);

protected:
	void _gui_input(Ref<InputEvent> p_event);
	void _notification(int p_what);
	static void _bind_methods();

public:
	void update_scrollbars();

	void set_enable_h_scroll(bool p_enable);
	bool is_h_scroll_enabled() const { return h_enabled; }
	void set_enable_v_scroll(bool p_enable);
	bool is_v_scroll_enabled() const { return v_enabled; }

	void set_h_scroll(int p_pos);
	int get_h_scroll() const;
	void set_v_scroll(int p_pos);
	int get_v_scroll() const;

	void set_deadzone(int p_deadzone) { deadzone = p_deadzone; }
	int get_deadzone() const { return deadzone; }

	HScrollBar *get_h_scrollbar() const { return h_bar; }
	VScrollBar *get_v_scrollbar() const { return v_bar; }

	Size2 get_minimum_size() const override;
	bool clips_input() const override { return true; }
	String get_configuration_warning() const override { return String(); }

	ScrollContainer();
};

#endif // SCENE_GUI_SCROLL_CONTAINER_H
