#include "scene/gui/scroll_bar.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

#include <cmath>

bool ScrollBar::can_focus_by_default = false;

static Size2 _icon_size(const Ref<Texture> &p_icon) {
	return p_icon.is_valid() ? p_icon->get_size() : Size2();
}

static Size2 _box_min(const Ref<StyleBox> &p_box) {
	return p_box.is_valid() ? p_box->get_minimum_size() : Size2();
}

static Size2 _box_center(const Ref<StyleBox> &p_box) {
	return p_box.is_valid() ? p_box->get_center_size() : Size2();
}

double ScrollBar::get_grabber_min_size() const {
	Ref<StyleBox> grabber = get_stylebox("grabber");
	return _along(_box_min(grabber) + _box_center(grabber));
}

double ScrollBar::get_area_size() const {
	const Size2 decr = _icon_size(get_icon("decrement"));
	const Size2 incr = _icon_size(get_icon("increment"));
	const Size2 bg = _box_min(get_stylebox("scroll"));
	return _along(get_size()) - _along(bg) - _along(incr) - _along(decr) - get_grabber_min_size();
}

double ScrollBar::get_grabber_size() const {
	const float span = get_max() - get_min();
	if (span <= 0) {
		return 0;
	}
	const float page = get_page() > 0 ? get_page() : 0;
	return get_area_size() * (page / span) + get_grabber_min_size();
}

double ScrollBar::get_grabber_offset() const {
	return get_area_size() * get_as_ratio();
}

Size2 ScrollBar::get_minimum_size() const {
	const Size2 incr = _icon_size(get_icon("increment"));
	const Size2 decr = _icon_size(get_icon("decrement"));
	Ref<StyleBox> bg = get_stylebox("scroll");
	const Size2 bg_min = _box_min(bg);
	const Size2 bg_thick = bg_min + _box_center(bg);
	Size2 min;
	if (orientation == VERTICAL) {
		min.x = MAX(incr.x, bg_thick.x);
		min.y = incr.y + decr.y + bg_min.y + get_grabber_min_size();
	} else {
		min.y = MAX(incr.y, bg_thick.y);
		min.x = incr.x + decr.x + bg_min.x + get_grabber_min_size();
	}
	return min;
}

void ScrollBar::_page_to(double p_base) {
	double target = p_base;
	if (target < get_min()) {
		target = get_min();
	} else if (target > get_max() - get_page()) {
		target = get_max() - get_page();
	}
	smooth_target = target;
	if (smooth_scroll_enabled) {
		smooth_active = true;
		set_physics_process(true);
	} else {
		set_value(target);
	}
}

void ScrollBar::_gui_input(Ref<InputEvent> p_event) {
	Ref<InputEventMouseMotion> motion = p_event;
	if (motion.is_null() || grab_active) {
		emit_signal("scrolling");
	}
	const double step = custom_step >= 0 ? custom_step : get_step();

	Ref<InputEventMouseButton> button = p_event;
	if (button.is_valid()) {
		accept_event();
		if (button->get_button_index() == BUTTON_WHEEL_DOWN && button->is_pressed()) {
			set_value(get_value() + get_page() / 4.0);
			accept_event();
		}
		if (button->get_button_index() == BUTTON_WHEEL_UP && button->is_pressed()) {
			set_value(get_value() - get_page() / 4.0);
			accept_event();
		}
		if (button->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (!button->is_pressed()) {
			grab_active = false;
			update();
			return;
		}
		float ofs = _along(button->get_position());
		const float decr = _along(_icon_size(get_icon("decrement")));
		const float incr = _along(_icon_size(get_icon("increment")));
		const double grabber_ofs = get_grabber_offset();
		const double grabber_size = get_grabber_size();
		const float total = _along(get_size());
		if (ofs < decr) {
			set_value(get_value() - step);
			return;
		}
		if (ofs > total - incr) {
			set_value(get_value() + step);
			return;
		}
		ofs -= decr;
		const double base = smooth_active ? smooth_target : get_value();
		if (ofs < grabber_ofs) {
			_page_to(base - get_page());
			return;
		}
		ofs -= grabber_ofs;
		if (ofs < grabber_size) {
			grab_active = true;
			grab_press_pos = ofs + grabber_ofs;
			grab_press_ratio = get_as_ratio();
			update();
			return;
		}
		_page_to(base + get_page());
		return;
	}

	if (motion.is_valid()) {
		accept_event();
		const float ofs = _along(motion->get_position());
		const float decr = _along(_icon_size(get_icon("decrement")));
		if (grab_active) {
			// A bar with no room to move the grabber has nothing to drag.
			const double area = get_area_size();
			if (area <= 0) {
				return;
			}
			set_as_ratio(grab_press_ratio + (ofs - grab_press_pos - decr) / area);
			return;
		}
		const float incr = _along(_icon_size(get_icon("increment")));
		HighlightStatus part;
		if (ofs < decr) {
			part = HIGHLIGHT_DECR;
		} else if (ofs > _along(get_size()) - incr) {
			part = HIGHLIGHT_INCR;
		} else {
			part = HIGHLIGHT_RANGE;
		}
		if (part != hover_part) {
			hover_part = part;
			update();
		}
		return;
	}

	Ref<InputEventKey> key = p_event;
	if (key.is_valid() && key->is_pressed()) {
		switch (key->get_scancode()) {
			case KEY_HOME:
				set_value(get_min());
				break;
			case KEY_END:
				set_value(get_max());
				break;
			case KEY_LEFT:
				if (orientation == HORIZONTAL) {
					set_value(get_value() - step);
				}
				break;
			case KEY_RIGHT:
				if (orientation == HORIZONTAL) {
					set_value(get_value() + step);
				}
				break;
			case KEY_UP:
				if (orientation == VERTICAL) {
					set_value(get_value() - step);
				}
				break;
			case KEY_DOWN:
				if (orientation == VERTICAL) {
					set_value(get_value() + step);
				}
				break;
			default:
				break;
		}
	}
}

void ScrollBar::_physics_step() {
	const float dt = get_physics_process_delta_time();
	if (smooth_active) {
		if (get_value() == smooth_target) {
			smooth_active = false;
			set_physics_process(false);
			return;
		}
		const double d = smooth_target - get_value();
		const double move = (d > 0 ? 1 : -1) * 500.0 * dt;
		if (std::fabs(move) < std::fabs(d)) {
			set_value(get_value() + move);
		} else {
			set_value(smooth_target);
		}
		return;
	}
	if (!touch_active) {
		return;
	}
	if (!touch_coasting) {
		if (touch_idle_time == 0 || touch_idle_time > 0.1f) {
			const Vector2 diff = touch_accum - touch_last_accum;
			touch_last_accum = touch_accum;
			touch_speed = diff / dt;
		}
		touch_idle_time += dt;
		return;
	}

	Vector2 pos = orientation == HORIZONTAL ? Vector2(get_value(), 0) : Vector2(0, get_value());
	pos += touch_speed * dt;
	real_t &along = orientation == HORIZONTAL ? pos.x : pos.y;
	real_t &speed = orientation == HORIZONTAL ? touch_speed.x : touch_speed.y;
	bool stop = false;
	// The coast stops at 0 rather than at min, as it always has.
	if (along < 0) {
		along = 0;
		stop = true;
	} else if (along > get_max() - get_page()) {
		along = get_max() - get_page();
		stop = true;
	}
	set_value(along);
	const float sign = speed < 0 ? -1 : 1;
	const float magnitude = std::fabs(speed) - 1000 * dt;
	speed = sign * magnitude;
	if (magnitude < 0) {
		stop = true;
	}
	if (stop) {
		set_physics_process(false);
		touch_active = false;
		touch_coasting = false;
	}
}

void ScrollBar::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			RID ci = get_canvas_item();
			Ref<Texture> decr = hover_part == HIGHLIGHT_DECR ? get_icon("decrement_highlight") : get_icon("decrement");
			Ref<Texture> incr = hover_part == HIGHLIGHT_INCR ? get_icon("increment_highlight") : get_icon("increment");
			Ref<StyleBox> bg = has_focus() ? get_stylebox("scroll_focus") : get_stylebox("scroll");
			Ref<StyleBox> grabber;
			if (grab_active) {
				grabber = get_stylebox("grabber_pressed");
			} else if (hover_part == HIGHLIGHT_RANGE) {
				grabber = get_stylebox("grabber_highlight");
			} else {
				grabber = get_stylebox("grabber");
			}

			const Size2 decr_size = _icon_size(decr);
			const Size2 incr_size = _icon_size(incr);
			const Size2 size = get_size();
			if (decr.is_valid()) {
				decr->draw(ci, Point2());
			}
			Point2 ofs;
			Size2 area;
			if (orientation == HORIZONTAL) {
				ofs.x = decr_size.x;
				area = Size2(size.x - incr_size.x - decr_size.x, size.y);
			} else {
				ofs.y = decr_size.y;
				area = Size2(size.x, size.y - incr_size.y - decr_size.y);
			}
			if (bg.is_valid()) {
				bg->draw(ci, Rect2(ofs, area));
			}
			if (orientation == HORIZONTAL) {
				ofs.x += area.x;
			} else {
				ofs.y += area.y;
			}
			if (incr.is_valid()) {
				incr->draw(ci, ofs);
			}

			// Drawing counts the track's leading margin; hit testing does not.
			Rect2 grabber_rect;
			if (orientation == HORIZONTAL) {
				grabber_rect.position.x = get_grabber_offset() + decr_size.x + (bg.is_valid() ? bg->get_margin(MARGIN_LEFT) : 0);
				grabber_rect.size = Size2(get_grabber_size(), size.y);
			} else {
				grabber_rect.position.y = get_grabber_offset() + decr_size.y + (bg.is_valid() ? bg->get_margin(MARGIN_TOP) : 0);
				grabber_rect.size = Size2(size.x, get_grabber_size());
			}
			if (grabber.is_valid()) {
				grabber->draw(ci, grabber_rect);
			}
		} break;
		case NOTIFICATION_ENTER_TREE:
			_connect_drag_slave();
			break;
		case NOTIFICATION_EXIT_TREE:
			_disconnect_drag_slave();
			drag_slave = nullptr;
			break;
		case NOTIFICATION_PHYSICS_PROCESS:
			_physics_step();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			hover_part = HIGHLIGHT_NONE;
			update();
			break;
	}
}

void ScrollBar::_connect_drag_slave() {
	drag_slave = nullptr;
	if (drag_slave_path.is_empty() || !has_node(drag_slave_path)) {
		return;
	}
	drag_slave = Object::cast_to<Control>(get_node(drag_slave_path));
	if (drag_slave) {
		drag_slave->connect("gui_input", this, "_drag_slave_input");
		drag_slave->connect("tree_exiting", this, "_drag_slave_exit", Vector<Variant>(), CONNECT_ONESHOT);
	}
}

void ScrollBar::_disconnect_drag_slave() {
	if (!drag_slave) {
		return;
	}
	if (drag_slave->is_connected("gui_input", this, "_drag_slave_input")) {
		drag_slave->disconnect("gui_input", this, "_drag_slave_input");
	}
	if (drag_slave->is_connected("tree_exiting", this, "_drag_slave_exit")) {
		drag_slave->disconnect("tree_exiting", this, "_drag_slave_exit");
	}
}

void ScrollBar::set_drag_slave(const NodePath &p_path) {
	if (is_inside_tree()) {
		_disconnect_drag_slave();
	}
	drag_slave = nullptr;
	drag_slave_path = p_path;
	if (is_inside_tree()) {
		_connect_drag_slave();
	}
}

void ScrollBar::_drag_slave_exit() {
	if (drag_slave && drag_slave->is_connected("gui_input", this, "_drag_slave_input")) {
		drag_slave->disconnect("gui_input", this, "_drag_slave_input");
	}
	drag_slave = nullptr;
}

void ScrollBar::_drag_slave_input(const Ref<InputEvent> &p_event) {
	Ref<InputEventMouseButton> button = p_event;
	if (button.is_valid()) {
		if (button->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (button->is_pressed()) {
			if (touch_active) {
				set_physics_process(false);
				touch_from = Vector2();
				touch_active = false;
				touch_coasting = false;
			}
			touch_speed = Vector2();
			touch_accum = Vector2();
			touch_last_accum = Vector2();
			touch_from = orientation == HORIZONTAL ? Vector2(get_value(), 0) : Vector2(0, get_value());
			touch_active = OS::get_singleton()->has_touchscreen_ui_hint();
			touch_coasting = false;
			touch_idle_time = 0;
			if (touch_active) {
				set_physics_process(true);
			}
		} else if (touch_active) {
			if (touch_speed != Vector2()) {
				touch_coasting = true;
			} else {
				touch_active = false;
				touch_coasting = false;
				set_physics_process(false);
			}
		}
		return;
	}

	Ref<InputEventMouseMotion> motion = p_event;
	if (motion.is_valid() && touch_active && !touch_coasting) {
		touch_accum -= motion->get_relative();
		if (orientation == HORIZONTAL) {
			set_value(touch_from.x + touch_accum.x);
		} else {
			set_value(touch_from.y + touch_accum.y);
		}
		touch_idle_time = 0;
	}
}

void ScrollBar::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_gui_input"), &ScrollBar::_gui_input);
	ClassDB::bind_method(D_METHOD("set_custom_step", "step"), &ScrollBar::set_custom_step);
	ClassDB::bind_method(D_METHOD("get_custom_step"), &ScrollBar::get_custom_step);
	ClassDB::bind_method(D_METHOD("_drag_slave_input"), &ScrollBar::_drag_slave_input);
	ClassDB::bind_method(D_METHOD("_drag_slave_exit"), &ScrollBar::_drag_slave_exit);

	ADD_SIGNAL(MethodInfo("scrolling"));

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "custom_step", PROPERTY_HINT_RANGE, "-1,4096"), "set_custom_step", "get_custom_step");
}

ScrollBar::ScrollBar(Orientation p_orientation) :
		orientation(p_orientation) {
	if (can_focus_by_default) {
		set_focus_mode(FOCUS_ALL);
	}
	set_step(0);
}
