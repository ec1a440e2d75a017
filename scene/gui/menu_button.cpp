#include "scene/gui/menu_button.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/viewport.h"

void MenuButton::_unhandled_key_input(Ref<InputEvent> p_event) {
	if (disable_shortcuts || !p_event->is_pressed() || p_event->is_echo()) {
		return;
	}
	if (!Object::cast_to<InputEventKey>(*p_event) && !Object::cast_to<InputEventJoypadButton>(*p_event) && !Object::cast_to<InputEventAction>(*p_event)) {
		return;
	}
	if (!get_parent() || !is_visible_in_tree() || is_disabled()) {
		return;
	}
	Control *modal = get_viewport()->get_modal_stack_top();
	const bool global_only = modal && !modal->is_a_parent_of(this);
	if (popup->activate_item_by_event(p_event, global_only)) {
		accept_event();
	}
}

void MenuButton::pressed() {
	emit_signal("about_to_show");
	const Size2 size = get_size();
	const Point2 gp = get_global_position();
	popup->set_global_position(gp + Size2(0, size.y));
	popup->set_size(Size2(size.x, 0));
	popup->set_parent_rect(Rect2(Point2(gp - popup->get_global_position()), get_size()));
	popup->popup();
	popup->set_invalidate_click_until_motion();
}

Array MenuButton::_get_items() const {
	return popup->get("items");
}

void MenuButton::_set_items(const Array &p_items) {
	popup->set("items", p_items);
}

void MenuButton::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_popup"), &MenuButton::get_popup);
	ClassDB::bind_method(D_METHOD("_unhandled_key_input"), &MenuButton::_unhandled_key_input);
	ClassDB::bind_method(D_METHOD("_set_items"), &MenuButton::_set_items);
	ClassDB::bind_method(D_METHOD("_get_items"), &MenuButton::_get_items);
	ClassDB::bind_method(D_METHOD("set_disable_shortcuts", "disabled"), &MenuButton::set_disable_shortcuts);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_items", "_get_items");

	ADD_SIGNAL(MethodInfo("about_to_show"));
}

MenuButton::MenuButton() {
	set_flat(true);
	set_enabled_focus_mode(FOCUS_NONE);
	popup = memnew(PopupMenu);
	popup->hide();
	add_child(popup);
	popup->set_as_toplevel(true);
	popup->set_pass_on_modal_close_click(false);
	Vector<Variant> binds;
	binds.push_back("grab_click_focus");
	connect("button_up", popup, "call_deferred", binds);
	set_process_unhandled_key_input(true);
	set_action_mode(ACTION_MODE_BUTTON_PRESS);
}
