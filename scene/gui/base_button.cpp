#include "scene/gui/base_button.h"

#include "core/class_db.h"
#include "core/script_language.h"
#include "scene/main/viewport.h"

void BaseButton::pressed() {
	if (get_script_instance()) {
		get_script_instance()->call("pressed");
	}
}

void BaseButton::toggled(bool p_pressed) {
	if (get_script_instance()) {
		get_script_instance()->call("toggled", p_pressed);
	}
}

void BaseButton::_momentary_activation() {
	pressed();
	if (get_script_instance()) {
		get_script_instance()->call("_pressed");
	}
	emit_signal("pressed");
}

void BaseButton::_toggle_activation(bool p_release_group_midway) {
	status_pressed = !status_pressed;
	pressed();
	emit_signal("pressed");
	if (p_release_group_midway) {
		_unpress_group();
	}
	toggled(status_pressed);
	if (get_script_instance()) {
		get_script_instance()->call("_toggled", status_pressed);
	}
	emit_signal("toggled", status_pressed);
}

void BaseButton::_unpress_group() {
	if (group.is_null()) {
		return;
	}
	if (toggle_mode) {
		status_pressed = true;
	}
	// A member's redraw cannot change the set, but a copy keeps the walk
	// independent of it.
	List<BaseButton *> members;
	group->get_buttons(&members);
	for (List<BaseButton *>::Element *E = members.front(); E; E = E->next()) {
		if (E->get() != this) {
			E->get()->set_pressed(false);
		}
	}
}

void BaseButton::_gui_input(Ref<InputEvent> p_event) {
	if (disabled) {
		return;
	}

	Ref<InputEventMouseButton> button = p_event;
	if (button.is_valid()) {
		if (button->get_button_index() != BUTTON_LEFT || accept_presses != 0) {
			return;
		}
		if (action_mode == ACTION_MODE_BUTTON_PRESS) {
			if (button->is_pressed()) {
				emit_signal("button_down");
				if (!toggle_mode) {
					pressing = true;
					press_inside = true;
					_momentary_activation();
					_unpress_group();
				} else {
					_toggle_activation(true);
				}
			} else {
				emit_signal("button_up");
				pressing = false;
			}
		} else if (button->is_pressed()) {
			pressing = true;
			press_inside = true;
			emit_signal("button_down");
		} else {
			emit_signal("button_up");
			if (pressing && press_inside) {
				if (toggle_mode) {
					_toggle_activation(false);
				} else {
					_momentary_activation();
				}
				_unpress_group();
			}
			pressing = false;
		}
		update();
		return;
	}

	Ref<InputEventMouseMotion> motion = p_event;
	if (motion.is_valid()) {
		if (pressing && accept_presses == 0) {
			const bool inside = has_point(motion->get_position());
			if (inside != press_inside) {
				press_inside = inside;
				update();
			}
		}
		return;
	}

	if (p_event->is_echo() || (pressing && accept_presses == 0)) {
		return;
	}
	if (!p_event->is_action("ui_accept")) {
		return;
	}
	if (p_event->is_pressed()) {
		accept_presses++;
		pressing = true;
		press_inside = true;
		emit_signal("button_down");
	} else if (pressing) {
		if (accept_presses != 0) {
			accept_presses--;
			if (accept_presses != 0) {
				return;
			}
		}
		pressing = false;
		press_inside = false;
		emit_signal("button_up");
		if (toggle_mode) {
			_toggle_activation(false);
		} else {
			_momentary_activation();
		}
		_unpress_group();
	}
	accept_event();
	update();
}

void BaseButton::_unhandled_input(Ref<InputEvent> p_event) {
	if (disabled || !is_visible_in_tree() || p_event.is_null() || !p_event->is_pressed() || p_event->is_echo() || shortcut.is_null() || !shortcut->is_shortcut(p_event)) {
		return;
	}
	Control *modal = get_viewport() ? get_viewport()->get_modal_stack_top() : nullptr;
	if (modal && !modal->is_a_parent_of(this)) {
		return;
	}
	if (toggle_mode) {
		status_pressed = !status_pressed;
		if (status_pressed) {
			_unpress_group();
		}
		update();
		emit_signal("toggled", is_pressed());
	}
	emit_signal("pressed");
}

void BaseButton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_MOUSE_ENTER:
		case NOTIFICATION_FOCUS_ENTER:
			hovered = true;
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			hovered = false;
			update();
			break;
		case NOTIFICATION_FOCUS_EXIT:
			if (accept_presses != 0 && pressing) {
				accept_presses = 0;
				hovered = false;
				pressing = false;
				update();
			} else if (hovered) {
				hovered = false;
				update();
			}
			break;
		case NOTIFICATION_DRAG_BEGIN:
		case NOTIFICATION_SCROLL_BEGIN:
			if (pressing) {
				pressing = false;
				accept_presses = 0;
				update();
			}
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (!is_visible_in_tree()) {
				if (!toggle_mode) {
					status_pressed = false;
				}
				hovered = false;
				pressing = false;
				press_inside = false;
				accept_presses = 0;
			}
			break;
	}
}

BaseButton::DrawMode BaseButton::get_draw_mode() const {
	if (disabled) {
		return DRAW_DISABLED;
	}
	if (pressing) {
		return (status_pressed != press_inside) ? DRAW_PRESSED : DRAW_NORMAL;
	}
	if (hovered && !status_pressed) {
		return DRAW_HOVER;
	}
	return status_pressed ? DRAW_PRESSED : DRAW_NORMAL;
}

void BaseButton::set_pressed(bool p_pressed) {
	if (!toggle_mode || status_pressed == p_pressed) {
		return;
	}
	status_pressed = p_pressed;
	if (p_pressed) {
		_unpress_group();
	}
	update();
}

void BaseButton::set_disabled(bool p_disabled) {
	disabled = p_disabled;
	update();
}

void BaseButton::set_enabled_focus_mode(FocusMode p_mode) {
	enabled_focus_mode = p_mode;
	if (!disabled) {
		set_focus_mode(p_mode);
	}
}

// A replacement shortcut takes effect; input processing follows whether
// one is set.
void BaseButton::set_shortcut(const Ref<ShortCut> &p_shortcut) {
	shortcut = p_shortcut;
	set_process_unhandled_input(shortcut.is_valid());
}

void BaseButton::set_button_group(const Ref<ButtonGroup> &p_group) {
	if (group.is_valid()) {
		group->buttons.erase(this);
	}
	group = p_group;
	if (group.is_valid()) {
		group->buttons.insert(this);
	}
	update();
}

Ref<ButtonGroup> BaseButton::get_button_group() const {
	return group;
}

String BaseButton::get_tooltip(const Point2 &p_pos) const {
	const String tooltip = Control::get_tooltip(p_pos);
	if (shortcut.is_valid() && shortcut->is_valid()) {
		String text = shortcut->get_name() + " (" + shortcut->get_as_text() + ")";
		if (shortcut->get_name().nocasecmp_to(tooltip) != 0) {
			text += "\n" + tooltip;
		}
		return text;
	}
	return tooltip;
}

void BaseButton::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_gui_input"), &BaseButton::_gui_input);
	ClassDB::bind_method(D_METHOD("_unhandled_input"), &BaseButton::_unhandled_input);
	ClassDB::bind_method(D_METHOD("set_pressed", "pressed"), &BaseButton::set_pressed);
	ClassDB::bind_method(D_METHOD("is_pressed"), &BaseButton::is_pressed);
	ClassDB::bind_method(D_METHOD("is_hovered"), &BaseButton::is_hovered);
	ClassDB::bind_method(D_METHOD("set_toggle_mode", "enabled"), &BaseButton::set_toggle_mode);
	ClassDB::bind_method(D_METHOD("is_toggle_mode"), &BaseButton::is_toggle_mode);
	ClassDB::bind_method(D_METHOD("set_disabled", "disabled"), &BaseButton::set_disabled);
	ClassDB::bind_method(D_METHOD("is_disabled"), &BaseButton::is_disabled);
	ClassDB::bind_method(D_METHOD("set_action_mode", "mode"), &BaseButton::set_action_mode);
	ClassDB::bind_method(D_METHOD("get_action_mode"), &BaseButton::get_action_mode);
	ClassDB::bind_method(D_METHOD("get_draw_mode"), &BaseButton::get_draw_mode);
	ClassDB::bind_method(D_METHOD("set_enabled_focus_mode", "mode"), &BaseButton::set_enabled_focus_mode);
	ClassDB::bind_method(D_METHOD("get_enabled_focus_mode"), &BaseButton::get_enabled_focus_mode);
	ClassDB::bind_method(D_METHOD("set_shortcut", "shortcut"), &BaseButton::set_shortcut);
	ClassDB::bind_method(D_METHOD("get_shortcut"), &BaseButton::get_shortcut);
	ClassDB::bind_method(D_METHOD("set_button_group", "button_group"), &BaseButton::set_button_group);
	ClassDB::bind_method(D_METHOD("get_button_group"), &BaseButton::get_button_group);

	ADD_SIGNAL(MethodInfo("pressed"));
	ADD_SIGNAL(MethodInfo("button_up"));
	ADD_SIGNAL(MethodInfo("button_down"));
	ADD_SIGNAL(MethodInfo("toggled", PropertyInfo(Variant::BOOL, "button_pressed")));

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_disabled", "is_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "toggle_mode"), "set_toggle_mode", "is_toggle_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_pressed", "is_pressed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "action_mode", PROPERTY_HINT_ENUM, "Button Press,Button Release", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONONE), "set_action_mode", "get_action_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "enabled_focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_enabled_focus_mode", "get_enabled_focus_mode");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shortcut", PROPERTY_HINT_RESOURCE_TYPE, "ShortCut"), "set_shortcut", "get_shortcut");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "group", PROPERTY_HINT_RESOURCE_TYPE, "ButtonGroup"), "set_button_group", "get_button_group");

	BIND_ENUM_CONSTANT(DRAW_NORMAL);
	BIND_ENUM_CONSTANT(DRAW_PRESSED);
	BIND_ENUM_CONSTANT(DRAW_HOVER);
	BIND_ENUM_CONSTANT(DRAW_DISABLED);
	BIND_ENUM_CONSTANT(ACTION_MODE_BUTTON_PRESS);
	BIND_ENUM_CONSTANT(ACTION_MODE_BUTTON_RELEASE);
}

BaseButton::BaseButton() {
	set_focus_mode(FOCUS_ALL);
}

BaseButton::~BaseButton() {
	if (group.is_valid()) {
		group->buttons.erase(this);
	}
}

BaseButton *ButtonGroup::get_pressed_button() {
	for (Set<BaseButton *>::Element *E = buttons.front(); E; E = E->next()) {
		if (E->get()->is_pressed()) {
			return E->get();
		}
	}
	return nullptr;
}

void ButtonGroup::get_buttons(List<BaseButton *> *r_buttons) {
	for (Set<BaseButton *>::Element *E = buttons.front(); E; E = E->next()) {
		r_buttons->push_back(E->get());
	}
}

void ButtonGroup::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_pressed_button"), &ButtonGroup::get_pressed_button);
}

ButtonGroup::ButtonGroup() {
	set_local_to_scene(true);
}
