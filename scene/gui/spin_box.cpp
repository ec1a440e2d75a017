#include "scene/gui/spin_box.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "scene/gui/line_edit.h"
#include "scene/main/timer.h"
#include "scene/resources/texture.h"

#include <cmath>

Size2 SpinBox::get_minimum_size() const {
	Size2 min = line_edit->get_combined_minimum_size();
	min.x += arrow_width;
	return min;
}

void SpinBox::_refresh_text() {
	String text = String::num(get_value(), Math::step_decimals(get_step()));
	if (prefix != "") {
		text = prefix + " " + text;
	}
	if (suffix != "") {
		text += " " + suffix;
	}
	shown_text = text;
	line_edit->set_text(text);
}

void SpinBox::_value_changed(double) {
	_refresh_text();
}

void SpinBox::_apply_text(const String &p_text) {
	String text = p_text;
	if (prefix != "" && text.begins_with(prefix)) {
		text = text.substr(prefix.length(), text.length() - prefix.length());
	}
	set_value(text.to_double());
	_refresh_text();
}

void SpinBox::_text_entered(const String &p_text) {
	_apply_text(p_text);
}

void SpinBox::_line_edit_focus_exit() {
	if (line_edit->get_text() == shown_text) {
		return;
	}
	_apply_text(line_edit->get_text());
}

void SpinBox::_range_click_timeout() {
	if (!value_drag_active && Input::get_singleton()->is_mouse_button_pressed(BUTTON_LEFT)) {
		const bool up = get_local_mouse_position().y < get_size().y / 2;
		set_value(get_value() + (up ? get_step() : -get_step()));
		if (click_timer->is_one_shot()) {
			click_timer->set_wait_time(0.075);
			click_timer->set_one_shot(false);
			click_timer->start();
		}
	} else {
		click_timer->stop();
	}
}

void SpinBox::_gui_input(Ref<InputEvent> p_event) {
	if (!line_edit->is_editable()) {
		return;
	}
	Ref<InputEventMouseButton> button = p_event;
	if (button.is_valid() && button->is_pressed()) {
		const bool up = get_size().y * 0.5 > button->get_position().y;
		switch (button->get_button_index()) {
			case BUTTON_LEFT:
				set_value(get_value() + (up ? get_step() : -get_step()));
				click_timer->set_wait_time(0.6);
				click_timer->set_one_shot(true);
				click_timer->start();
				line_edit->grab_focus();
				break;
			case BUTTON_RIGHT:
				set_value(up ? get_max() : get_min());
				line_edit->grab_focus();
				break;
			case BUTTON_WHEEL_UP:
				if (line_edit->has_focus()) {
					set_value(get_value() + get_step() * button->get_factor());
					accept_event();
				}
				break;
			case BUTTON_WHEEL_DOWN:
				if (line_edit->has_focus()) {
					set_value(get_value() - get_step() * button->get_factor());
					accept_event();
				}
				break;
		}
	}
	if (button.is_valid() && button->is_pressed() && button->get_button_index() == BUTTON_LEFT) {
		value_drag_press_pos = button->get_position();
	}
	if (button.is_valid() && !button->is_pressed() && button->get_button_index() == BUTTON_LEFT) {
		click_timer->stop();
		if (value_drag_active) {
			value_drag_active = false;
			Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_VISIBLE);
			warp_mouse(value_drag_return_pos);
		}
	}

	Ref<InputEventMouseMotion> motion = p_event;
	if (motion.is_valid() && (motion->get_button_mask() & BUTTON_MASK_LEFT)) {
		const Vector2 pos = motion->get_position();
		if (value_drag_active) {
			float dy = value_drag_press_pos.y - pos.y;
			dy = (dy < 0 ? -1 : (dy > 0 ? 1 : 0)) * std::pow(std::fabs(dy), 1.8f) * 0.1f;
			value_drag_press_pos = pos;
			float v = value_drag_base + get_step() * dy;
			if (v < get_min()) {
				v = get_min();
			} else if (v > get_max()) {
				v = get_max();
			}
			value_drag_base = v;
			set_value(v);
		} else if (value_drag_press_pos.distance_to(pos) > 2) {
			Input::get_singleton()->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
			value_drag_active = true;
			value_drag_base = get_value();
			value_drag_press_pos = pos;
			value_drag_return_pos = pos;
		}
	}
}

void SpinBox::_update_arrow_margin() {
	Ref<Texture> updown = get_icon("updown");
	const int w = updown.is_valid() ? updown->get_width() : 0;
	if (w != arrow_width) {
		line_edit->set_margin(MARGIN_RIGHT, -w);
		arrow_width = w;
	}
}

void SpinBox::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			_update_arrow_margin();
			_refresh_text();
			break;
		case NOTIFICATION_DRAW: {
			_update_arrow_margin();
			Ref<Texture> updown = get_icon("updown");
			if (updown.is_valid()) {
				const int w = int(get_size().x);
				const int h = int(get_size().y);
				updown->draw(get_canvas_item(), Point2(w - updown->get_width(), (h - updown->get_height()) / 2));
			}
		} break;
	}
}

void SpinBox::set_prefix(const String &p_prefix) {
	prefix = p_prefix;
	_refresh_text();
}

void SpinBox::set_suffix(const String &p_suffix) {
	suffix = p_suffix;
	_refresh_text();
}

void SpinBox::set_editable(bool p_editable) {
	line_edit->set_editable(p_editable);
}

bool SpinBox::is_editable() const {
	return line_edit->is_editable();
}

void SpinBox::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_gui_input"), &SpinBox::_gui_input);
	ClassDB::bind_method(D_METHOD("_text_entered"), &SpinBox::_text_entered);
	ClassDB::bind_method(D_METHOD("set_suffix", "suffix"), &SpinBox::set_suffix);
	ClassDB::bind_method(D_METHOD("get_suffix"), &SpinBox::get_suffix);
	ClassDB::bind_method(D_METHOD("set_prefix", "prefix"), &SpinBox::set_prefix);
	ClassDB::bind_method(D_METHOD("get_prefix"), &SpinBox::get_prefix);
	ClassDB::bind_method(D_METHOD("set_editable", "editable"), &SpinBox::set_editable);
	ClassDB::bind_method(D_METHOD("is_editable"), &SpinBox::is_editable);
	ClassDB::bind_method(D_METHOD("_line_edit_focus_exit"), &SpinBox::_line_edit_focus_exit);
	ClassDB::bind_method(D_METHOD("_line_edit_input"), &SpinBox::_line_edit_input);
	ClassDB::bind_method(D_METHOD("_range_click_timeout"), &SpinBox::_range_click_timeout);
	ClassDB::bind_method(D_METHOD("get_line_edit"), &SpinBox::get_line_edit);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "prefix"), "set_prefix", "get_prefix");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "suffix"), "set_suffix", "get_suffix");
}

SpinBox::SpinBox() {
	line_edit = memnew(LineEdit);
	add_child(line_edit);
	line_edit->set_anchors_and_margins_preset(PRESET_WIDE, PRESET_MODE_MINSIZE, 0);
	line_edit->connect("text_entered", this, "_text_entered", Vector<Variant>(), CONNECT_DEFERRED);
	line_edit->connect("focus_exited", this, "_line_edit_focus_exit", Vector<Variant>(), CONNECT_DEFERRED);
	line_edit->connect("gui_input", this, "_line_edit_input");

	click_timer = memnew(Timer);
	click_timer->connect("timeout", this, "_range_click_timeout");
	add_child(click_timer);
}
