#include "scene/gui/slider.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

#include <cmath>

static Size2 _icon_size(const Ref<Texture> &p_icon) {
	return p_icon.is_valid() ? p_icon->get_size() : Size2();
}

static Size2 _box_thickness(const Ref<StyleBox> &p_box) {
	return p_box.is_valid() ? p_box->get_minimum_size() + p_box->get_center_size() : Size2();
}

// Pixel positions come from ratios that may be out of reach of an int.
static int _px(double p_value) {
	if (!std::isfinite(p_value) || std::fabs(p_value) > 1e9) {
		return 0;
	}
	return int(p_value);
}

static void _draw_box(const Ref<StyleBox> &p_box, RID p_ci, const Rect2 &p_rect) {
	if (p_box.is_valid()) {
		p_box->draw(p_ci, p_rect);
	}
}

static void _draw_icon(const Ref<Texture> &p_icon, RID p_ci, const Point2 &p_pos) {
	if (p_icon.is_valid()) {
		p_icon->draw(p_ci, p_pos);
	}
}

Size2 Slider::get_minimum_size() const {
	const Size2 s = _box_thickness(get_stylebox("slider"));
	return Size2(int(s.x), int(s.y));
}

void Slider::_gui_input(Ref<InputEvent> p_event) {
	if (!editable) {
		return;
	}
	const double step = custom_step >= 0 ? custom_step : get_step();

	Ref<InputEventMouseButton> button = p_event;
	if (button.is_valid()) {
		if (button->get_button_index() == BUTTON_LEFT) {
			if (button->is_pressed()) {
				Ref<Texture> grabber = (hovered || has_focus()) ? get_icon("grabber_highlight") : get_icon("grabber");
				const Size2 g = _icon_size(grabber);
				grab_press_pos = _px(orientation == VERTICAL ? button->get_position().y : button->get_position().x);
				const double len = orientation == VERTICAL ? get_size().y - g.y : get_size().x - g.x;
				// No free track: the click has nowhere to put the grabber.
				if (len <= 0) {
					return;
				}
				if (orientation == VERTICAL) {
					set_as_ratio(1 - (grab_press_pos - g.y / 2.0) / len);
				} else {
					set_as_ratio((grab_press_pos - g.x / 2.0) / len);
				}
				grab_active = true;
				grab_press_ratio = get_as_ratio();
			} else {
				grab_active = false;
			}
		} else if (button->is_pressed() && button->get_button_index() == BUTTON_WHEEL_UP) {
			set_value(get_value() + get_step());
		} else if (button->is_pressed() && button->get_button_index() == BUTTON_WHEEL_DOWN) {
			set_value(get_value() - get_step());
		}
		return;
	}

	Ref<InputEventMouseMotion> motion = p_event;
	if (motion.is_valid()) {
		if (!grab_active) {
			return;
		}
		const Size2i size(int(get_size().x), int(get_size().y));
		const Size2 g = _icon_size(get_icon("grabber"));
		double moved;
		double area;
		if (orientation == VERTICAL) {
			moved = grab_press_pos - motion->get_position().y;
			area = size.y - g.y;
		} else {
			moved = motion->get_position().x - grab_press_pos;
			area = size.x - g.x;
		}
		if (area <= 0) {
			return;
		}
		set_as_ratio(grab_press_ratio + moved / area);
		return;
	}

	if (p_event->is_action_pressed("ui_left")) {
		if (orientation != HORIZONTAL) {
			return;
		}
		set_value(get_value() - step);
		accept_event();
	} else if (p_event->is_action_pressed("ui_right")) {
		if (orientation != HORIZONTAL) {
			return;
		}
		set_value(get_value() + step);
		accept_event();
	} else if (p_event->is_action_pressed("ui_up")) {
		if (orientation != VERTICAL) {
			return;
		}
		set_value(get_value() + step);
		accept_event();
	} else if (p_event->is_action_pressed("ui_down")) {
		if (orientation != VERTICAL) {
			return;
		}
		set_value(get_value() - step);
		accept_event();
	} else {
		Ref<InputEventKey> key = p_event;
		if (key.is_valid() && key->is_pressed()) {
			if (key->get_scancode() == KEY_HOME) {
				set_value(get_min());
				accept_event();
			} else if (key->get_scancode() == KEY_END) {
				set_value(get_max());
				accept_event();
			}
		}
	}
}

void Slider::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_MOUSE_ENTER:
			hovered = true;
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			hovered = false;
			update();
			break;
		case NOTIFICATION_EXIT_TREE:
		case NOTIFICATION_VISIBILITY_CHANGED:
			hovered = false;
			grab_active = false;
			break;
		case NOTIFICATION_DRAW: {
			RID ci = get_canvas_item();
			const int w = int(get_size().x);
			const int h = int(get_size().y);
			Ref<StyleBox> style = get_stylebox("slider");
			Ref<StyleBox> grabber_area = get_stylebox("grabber_area");
			Ref<Texture> grabber;
			if (!editable) {
				grabber = get_icon("grabber_disabled");
			} else if (hovered || has_focus()) {
				grabber = get_icon("grabber_highlight");
			} else {
				grabber = get_icon("grabber");
			}
			Ref<Texture> tick = get_icon("tick");
			const Size2 g = _icon_size(grabber);
			const Size2 tick_size = _icon_size(tick);
			const double ratio = get_as_ratio();
			const Size2 thickness = _box_thickness(style);

			if (orientation == VERTICAL) {
				const int t = int(thickness.x);
				const double area = h - g.y;
				_draw_box(style, ci, Rect2(w / 2 - t / 2, 0, t, h));
				_draw_box(grabber_area, ci, Rect2((w - t) / 2, _px(h - ratio * area - g.y / 2), t, _px(ratio * area + g.x / 2)));
				if (ticks > 1) {
					for (int i = 0; i < ticks; i++) {
						if (!ticks_on_borders && (i == 0 || i + 1 == ticks)) {
							continue;
						}
						const int ofs = _px(i * area / (ticks - 1) + int(g.y / 2 - int(tick_size.y) / 2));
						_draw_icon(tick, ci, Point2((w - t) / 2, ofs));
					}
				}
				_draw_icon(grabber, ci, Point2(_px(w / 2 - g.x / 2), _px(h - ratio * area - g.y)));
			} else {
				const int t = int(thickness.y);
				const double area = w - g.x;
				const int y0 = (h - t) / 2;
				_draw_box(style, ci, Rect2(0, y0, w, t));
				_draw_box(grabber_area, ci, Rect2(0, y0, _px(ratio * area + g.x / 2), t));
				if (ticks > 1) {
					for (int i = 0; i < ticks; i++) {
						if (!ticks_on_borders && (i == 0 || i + 1 == ticks)) {
							continue;
						}
						const int ofs = _px(i * area / (ticks - 1) + int(g.x / 2 - int(tick_size.x) / 2));
						_draw_icon(tick, ci, Point2(ofs, y0));
					}
				}
				_draw_icon(grabber, ci, Point2(_px(ratio * area), _px(h / 2 - g.y / 2)));
			}
		} break;
	}
}

void Slider::set_ticks(int p_count) {
	ticks = p_count;
	update();
}

void Slider::set_ticks_on_borders(bool p_enable) {
	ticks_on_borders = p_enable;
	update();
}

void Slider::set_editable(bool p_editable) {
	editable = p_editable;
	update();
}

void Slider::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_gui_input"), &Slider::_gui_input);
	ClassDB::bind_method(D_METHOD("get_ticks"), &Slider::get_ticks);
	ClassDB::bind_method(D_METHOD("get_ticks_on_borders"), &Slider::get_ticks_on_borders);
	ClassDB::bind_method(D_METHOD("set_ticks", "count"), &Slider::set_ticks);
	ClassDB::bind_method(D_METHOD("set_ticks_on_borders", "ticks_on_border"), &Slider::set_ticks_on_borders);
	ClassDB::bind_method(D_METHOD("set_editable", "editable"), &Slider::set_editable);
	ClassDB::bind_method(D_METHOD("is_editable"), &Slider::is_editable);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tick_count", PROPERTY_HINT_RANGE, "0,4096,1"), "set_ticks", "get_ticks");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "ticks_on_borders"), "set_ticks_on_borders", "get_ticks_on_borders");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_focus_mode", "get_focus_mode");
}

Slider::Slider(Orientation p_orientation) :
		orientation(p_orientation) {
	set_focus_mode(FOCUS_ALL);
}
