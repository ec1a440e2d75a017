#include "scene/gui/scroll_container.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/gui/scroll_bar.h"

#include <cmath>

bool ScrollContainer::_is_content(Node *p_child) const {
	Control *c = Object::cast_to<Control>(p_child);
	return c && !c->is_set_as_toplevel() && c != h_bar && c != v_bar;
}

Size2 ScrollContainer::get_minimum_size() const {
	Size2 min_size;
	for (int i = 0; i < get_child_count(); i++) {
		if (!_is_content(get_child(i))) {
			continue;
		}
		const Size2 ms = Object::cast_to<Control>(get_child(i))->get_combined_minimum_size();
		if (!h_enabled) {
			min_size.x = MAX(min_size.x, ms.x);
		}
		if (!v_enabled) {
			min_size.y = MAX(min_size.y, ms.y);
		}
	}
	if (h_bar->is_visible_in_tree()) {
		min_size.y += h_bar->get_minimum_size().y;
	}
	if (v_bar->is_visible_in_tree()) {
		min_size.x += v_bar->get_minimum_size().x;
	}
	return min_size;
}

void ScrollContainer::_cancel_drag() {
	set_physics_process(false);
	touch_dragging = false;
	coasting = false;
	touch_velocity = Vector2();
	touch_travel = Vector2();
	sampled_travel = Vector2();
	drag_origin = Vector2();
	if (past_deadzone) {
		emit_signal("scroll_ended");
		propagate_notification(NOTIFICATION_SCROLL_END);
		past_deadzone = false;
	}
}

void ScrollContainer::_gui_input(Ref<InputEvent> p_event) {
	const Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		if (mb->is_pressed()) {
			const int button = mb->get_button_index();
			if (button == BUTTON_WHEEL_UP || button == BUTTON_WHEEL_DOWN) {
				ScrollBar *target = nullptr;
				if (h_bar->is_visible() && !v_bar->is_visible()) {
					target = h_bar;
				} else if (v_bar->is_visible()) {
					target = v_bar;
				}
				if (target) {
					const double step = target->get_page() * mb->get_factor() * 0.125;
					target->set_value(target->get_value() + (button == BUTTON_WHEEL_UP ? -step : step));
				}
			}
			if ((button == BUTTON_WHEEL_LEFT || button == BUTTON_WHEEL_RIGHT) && h_bar->is_visible_in_tree()) {
				const double step = h_bar->get_page() * mb->get_factor() * 0.125;
				h_bar->set_value(h_bar->get_value() + (button == BUTTON_WHEEL_LEFT ? -step : step));
			}
		}

		if (!OS::get_singleton()->has_touchscreen_ui_hint() || mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (mb->is_pressed()) {
			if (touch_dragging) {
				_cancel_drag();
			}
			touch_velocity = Vector2();
			touch_travel = Vector2();
			sampled_travel = Vector2();
			drag_origin = Vector2(h_bar->get_value(), v_bar->get_value());
			touch_dragging = OS::get_singleton()->has_touchscreen_ui_hint();
			coasting = false;
			past_deadzone = false;
			since_last_motion = 0;
			set_physics_process(true);
		} else if (touch_dragging) {
			if (touch_velocity != Vector2()) {
				coasting = true;
			} else {
				_cancel_drag();
			}
		}
		return;
	}

	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		if (!touch_dragging || coasting) {
			return;
		}
		const Vector2 motion = mm->get_relative();
		touch_travel -= motion;
		if (!past_deadzone) {
			if ((h_enabled && std::fabs(touch_travel.x) > deadzone) || (v_enabled && std::fabs(touch_travel.y) > deadzone)) {
				propagate_notification(NOTIFICATION_SCROLL_BEGIN);
				emit_signal("scroll_started");
				past_deadzone = true;
				// The travel inside the dead zone is dropped.
				touch_travel = -motion;
			} else {
				return;
			}
		}
		if (h_enabled) {
			h_bar->set_value(drag_origin.x + touch_travel.x);
		} else {
			touch_travel.x = 0;
		}
		if (v_enabled) {
			v_bar->set_value(drag_origin.y + touch_travel.y);
		} else {
			touch_travel.y = 0;
		}
		since_last_motion = 0;
		return;
	}

	const Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid()) {
		if (h_bar->is_visible_in_tree()) {
			h_bar->set_value(h_bar->get_value() + h_bar->get_page() * pan->get_delta().x * 0.125);
		}
		if (v_bar->is_visible_in_tree()) {
			v_bar->set_value(v_bar->get_value() + v_bar->get_page() * pan->get_delta().y * 0.125);
		}
	}
}

void ScrollContainer::_update_scrollbar_position() {
	const Size2 hmin = h_bar->get_combined_minimum_size();
	const Size2 vmin = v_bar->get_combined_minimum_size();

	v_bar->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_END, -vmin.x, true);
	v_bar->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0, true);
	v_bar->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, 0, true);
	v_bar->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0, true);

	h_bar->set_anchor_and_margin(MARGIN_LEFT, ANCHOR_BEGIN, 0, true);
	h_bar->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0, true);
	h_bar->set_anchor_and_margin(MARGIN_TOP, ANCHOR_END, -hmin.y, true);
	h_bar->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0, true);

	h_bar->raise();
	v_bar->raise();
}

void ScrollContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_THEME_CHANGED: {
			MessageQueue::get_singleton()->push_call(this, "_update_scrollbar_position");
		} break;
		case NOTIFICATION_SORT_CHILDREN: {
			content_min_size = Vector2();
			Size2 size = get_size();
			if (h_bar->is_visible_in_tree()) {
				size.y -= h_bar->get_minimum_size().y;
			}
			if (v_bar->is_visible_in_tree()) {
				size.x -= v_bar->get_minimum_size().x;
			}
			for (int i = 0; i < get_child_count(); i++) {
				if (!_is_content(get_child(i))) {
					continue;
				}
				Control *c = Object::cast_to<Control>(get_child(i));
				const Size2 minsize = c->get_combined_minimum_size();
				content_min_size.x = MAX(content_min_size.x, minsize.x);
				content_min_size.y = MAX(content_min_size.y, minsize.y);

				Rect2 r(-scroll_offset, minsize);
				if (!h_enabled || (!h_bar->is_visible_in_tree() && (c->get_h_size_flags() & SIZE_EXPAND))) {
					r.position.x = 0;
					r.size.x = (c->get_h_size_flags() & SIZE_EXPAND) ? MAX(size.x, minsize.x) : minsize.x;
				}
				if (!v_enabled || (!v_bar->is_visible_in_tree() && (c->get_v_size_flags() & SIZE_EXPAND))) {
					r.position.y = 0;
					r.size.y = (c->get_v_size_flags() & SIZE_EXPAND) ? MAX(size.y, minsize.y) : minsize.y;
				}
				fit_child_in_rect(c, r);
			}
			update();
		} break;
		case NOTIFICATION_DRAW: {
			update_scrollbars();
		} break;
		case NOTIFICATION_PHYSICS_PROCESS: {
			if (!touch_dragging) {
				break;
			}
			const float dt = get_physics_process_delta_time();
			if (!coasting) {
				if (since_last_motion == 0 || since_last_motion > 0.1f) {
					touch_velocity = (touch_travel - sampled_travel) / dt;
					sampled_travel = touch_travel;
				}
				since_last_motion += dt;
				break;
			}

			bool h_finished = false;
			bool v_finished = false;
			Vector2 pos(float(h_bar->get_value()), float(v_bar->get_value()));
			pos += touch_velocity * dt;
			if (pos.x < 0) {
				pos.x = 0;
				h_finished = true;
			}
			if (pos.x > h_bar->get_max() - h_bar->get_page()) {
				pos.x = h_bar->get_max() - h_bar->get_page();
				h_finished = true;
			}
			if (pos.y < 0) {
				pos.y = 0;
				v_finished = true;
			}
			if (pos.y > v_bar->get_max() - v_bar->get_page()) {
				pos.y = v_bar->get_max() - v_bar->get_page();
				v_finished = true;
			}
			if (h_enabled) {
				h_bar->set_value(pos.x);
			}
			if (v_enabled) {
				v_bar->set_value(pos.y);
			}

			float sgn_x = touch_velocity.x < 0 ? -1 : 1;
			float val_x = std::fabs(touch_velocity.x) - 1000 * dt;
			if (val_x < 0) {
				h_finished = true;
				val_x = 0;
			}
			float sgn_y = touch_velocity.y < 0 ? -1 : 1;
			float val_y = std::fabs(touch_velocity.y) - 1000 * dt;
			if (val_y < 0) {
				v_finished = true;
				val_y = 0;
			}
			touch_velocity = Vector2(sgn_x * val_x, sgn_y * val_y);

			if (h_finished && v_finished) {
				_cancel_drag();
			}
		} break;
		default:
			break;
	}
}

void ScrollContainer::update_scrollbars() {
	const Size2 size = get_size();
	const Size2 hmin = h_bar->get_combined_minimum_size();
	const Size2 vmin = v_bar->get_combined_minimum_size();

	// The horizontal bar's room is taken whether or not it shows.
	if (v_enabled && size.y - hmin.y < content_min_size.y) {
		v_bar->show();
		v_bar->set_max(content_min_size.y);
		v_bar->set_page(size.y - hmin.y);
		scroll_offset.y = v_bar->get_value();
	} else {
		v_bar->hide();
		v_bar->set_max(0);
		scroll_offset.y = 0;
	}

	if (h_enabled && size.x - vmin.x < content_min_size.x) {
		h_bar->show();
		h_bar->set_max(content_min_size.x);
		h_bar->set_page(size.x - vmin.x);
		scroll_offset.x = h_bar->get_value();
	} else {
		h_bar->hide();
		h_bar->set_max(0);
		scroll_offset.x = 0;
	}
}

void ScrollContainer::_scroll_moved(float p_value) {
	scroll_offset.x = h_bar->get_value();
	scroll_offset.y = v_bar->get_value();
	queue_sort();
	update();
}

void ScrollContainer::set_enable_h_scroll(bool p_enable) {
	h_enabled = p_enable;
	queue_sort();
}

void ScrollContainer::set_enable_v_scroll(bool p_enable) {
	v_enabled = p_enable;
	queue_sort();
}

void ScrollContainer::set_h_scroll(int p_pos) {
	h_bar->set_value(p_pos);
	_cancel_drag();
}

int ScrollContainer::get_h_scroll() const {
	return int(h_bar->get_value());
}

void ScrollContainer::set_v_scroll(int p_pos) {
	v_bar->set_value(p_pos);
	_cancel_drag();
}

int ScrollContainer::get_v_scroll() const {
	return int(v_bar->get_value());
}

void ScrollContainer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_scroll_moved"), &ScrollContainer::_scroll_moved);
	ClassDB::bind_method(D_METHOD("_gui_input"), &ScrollContainer::_gui_input);
	ClassDB::bind_method(D_METHOD("set_enable_h_scroll", "enable"), &ScrollContainer::set_enable_h_scroll);
	ClassDB::bind_method(D_METHOD("is_h_scroll_enabled"), &ScrollContainer::is_h_scroll_enabled);
	ClassDB::bind_method(D_METHOD("set_enable_v_scroll", "enable"), &ScrollContainer::set_enable_v_scroll);
	ClassDB::bind_method(D_METHOD("is_v_scroll_enabled"), &ScrollContainer::is_v_scroll_enabled);
	ClassDB::bind_method(D_METHOD("_update_scrollbar_position"), &ScrollContainer::_update_scrollbar_position);
	ClassDB::bind_method(D_METHOD("set_h_scroll", "value"), &ScrollContainer::set_h_scroll);
	ClassDB::bind_method(D_METHOD("get_h_scroll"), &ScrollContainer::get_h_scroll);
	ClassDB::bind_method(D_METHOD("set_v_scroll", "value"), &ScrollContainer::set_v_scroll);
	ClassDB::bind_method(D_METHOD("get_v_scroll"), &ScrollContainer::get_v_scroll);
	ClassDB::bind_method(D_METHOD("set_deadzone", "deadzone"), &ScrollContainer::set_deadzone);
	ClassDB::bind_method(D_METHOD("get_deadzone"), &ScrollContainer::get_deadzone);

	ADD_SIGNAL(MethodInfo("scroll_started"));
	ADD_SIGNAL(MethodInfo("scroll_ended"));

	ADD_GROUP("Scroll", "scroll_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_horizontal_enabled"), "set_enable_h_scroll", "is_h_scroll_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_horizontal"), "set_h_scroll", "get_h_scroll");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_vertical_enabled"), "set_enable_v_scroll", "is_v_scroll_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_vertical"), "set_v_scroll", "get_v_scroll");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_deadzone"), "set_deadzone", "get_deadzone");

	GLOBAL_DEF("gui/common/default_scroll_deadzone", 0);
}

ScrollContainer::ScrollContainer() {
	h_bar = memnew(HScrollBar);
	h_bar->set_name("_h_scroll");
	add_child(h_bar);

	v_bar = memnew(VScrollBar);
	v_bar->set_name("_v_scroll");
	add_child(v_bar);

	h_bar->connect("value_changed", this, "_scroll_moved");
	v_bar->connect("value_changed", this, "_scroll_moved");

	deadzone = int(GLOBAL_GET("gui/common/default_scroll_deadzone"));
	set_clip_contents(true);
}
