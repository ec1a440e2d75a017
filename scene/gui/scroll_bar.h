#ifndef SCENE_GUI_SCROLL_BAR_H
#define SCENE_GUI_SCROLL_BAR_H

// ScrollBar: a range drawn as a track between two arrows with a grabber for
// the page, with optional smooth page jumps and touch scrolling of another
// control (the drag slave) with inertia.

#include "scene/gui/range.h"

class InputEvent;

class ScrollBar : public Range {
	ZVCLASS(ScrollBar, Range);

	enum HighlightStatus {
		HIGHLIGHT_NONE,
		HIGHLIGHT_DECR,
		HIGHLIGHT_RANGE,
		HIGHLIGHT_INCR,
	};

	static bool can_focus_by_default;

	Orientation orientation;
	float custom_step = -1;
	HighlightStatus hover_part = HIGHLIGHT_NONE;
	bool grab_active = false;
	float grab_press_pos = 0;
	float grab_press_ratio = 0;

	Control *drag_slave = nullptr;
	NodePath drag_slave_path;
	Vector2 touch_speed;
	Vector2 touch_accum;
	Vector2 touch_from;
	Vector2 touch_last_accum;
	float touch_idle_time = 0;
	bool touch_active = false;
	bool touch_coasting = false;

	bool smooth_active = false;
	double smooth_target = 0;
	bool smooth_scroll_enabled = false;

	float _along(const Vector2 &p_vec) const { return orientation == HORIZONTAL ? p_vec.x : p_vec.y; }
	void _page_to(double p_base);
	void _connect_drag_slave();
	void _disconnect_drag_slave();
	void _drag_slave_exit();
	void _drag_slave_input(const Ref<InputEvent> &p_event);
	void _physics_step();
	void _gui_input(Ref<InputEvent> p_event);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	static void set_can_focus_by_default(bool p_can_focus) { can_focus_by_default = p_can_focus; }

	void set_custom_step(float p_step) { custom_step = p_step; }
	float get_custom_step() const { return custom_step; }
	void set_drag_slave(const NodePath &p_path);
	NodePath get_drag_slave() const { return drag_slave_path; }
	void set_smooth_scroll_enabled(bool p_enable) { smooth_scroll_enabled = p_enable; }
	bool is_smooth_scroll_enabled() const { return smooth_scroll_enabled; }

	double get_grabber_min_size() const;
	double get_grabber_size() const;
	double get_grabber_offset() const;
	double get_area_size() const;
	Size2 get_minimum_size() const override;

	explicit ScrollBar(Orientation p_orientation = VERTICAL);
};

class HScrollBar : public ScrollBar {
	ZVCLASS(HScrollBar, ScrollBar);

public:
	HScrollBar() :
			ScrollBar(HORIZONTAL) { set_v_size_flags(0); }
};

class VScrollBar : public ScrollBar {
	ZVCLASS(VScrollBar, ScrollBar);

public:
	VScrollBar() :
			ScrollBar(VERTICAL) { set_h_size_flags(0); }
};

#endif // SCENE_GUI_SCROLL_BAR_H
