// The GUI record of a viewport: keyboard and click focus, the modal stack,
// the root and subwindow lists, the clean-up when controls hide or leave,
// and the drag-and-drop and tooltip services.

#include "scene/main/viewport.h"

#include "core/message_queue.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/style_box.h"
#include "scene/scene_string_names.h"

namespace {

Ref<InputEventMouseButton> button_event(const Vector2 &p_pos, int p_button, bool p_pressed) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_position(p_pos);
	mb->set_button_index(p_button);
	mb->set_pressed(p_pressed);
	return mb;
}

} // namespace

// --- Keyboard and click focus ---

void Viewport::_gui_control_grab_focus(Control *p_control) {
	if (gui.key_focus == p_control) {
		return;
	}
	// Focus is unique across every viewport of the tree.
	get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "_viewports", "_gui_remove_focus");
	gui.key_focus = p_control;
	p_control->notification(Control::NOTIFICATION_FOCUS_ENTER);
	p_control->update();
}

void Viewport::_gui_remove_focus() {
	if (gui.key_focus) {
		Control *f = gui.key_focus;
		gui.key_focus = nullptr;
		f->notification(Control::NOTIFICATION_FOCUS_EXIT, true);
	}
}

void Viewport::_gui_unfocus_control(Control *p_control) {
	if (gui.key_focus == p_control) {
		gui.key_focus->release_focus();
	}
}

bool Viewport::_gui_control_has_focus(const Control *p_control) {
	return gui.key_focus == p_control;
}

Control *Viewport::_gui_get_focus_owner() {
	return gui.key_focus;
}

void Viewport::_gui_accept_event() {
	gui.key_event_accepted = true;
	if (is_inside_tree()) {
		get_tree()->set_input_as_handled();
	}
}

void Viewport::_gui_grab_click_focus(Control *p_control) {
	if (!gui.mouse_focus || gui.mouse_focus == p_control) {
		return;
	}
	Transform2D old_inv = gui.mouse_focus->get_global_transform_with_canvas().affine_inverse();
	Ref<InputEventMouseButton> release = button_event(old_inv.xform(gui.last_mouse_pos), gui.mouse_focus_button, false);
	MessageQueue::get_singleton()->push_call(gui.mouse_focus, SceneStringNames::get_singleton()->_gui_input, release);

	gui.mouse_focus = p_control;
	gui.focus_inv_xform = p_control->get_global_transform_with_canvas().affine_inverse();
	Ref<InputEventMouseButton> press = button_event(gui.focus_inv_xform.xform(gui.last_mouse_pos), gui.mouse_focus_button, true);
	MessageQueue::get_singleton()->push_call(p_control, SceneStringNames::get_singleton()->_gui_input, press);
}

void Viewport::_drop_mouse_focus() {
	Control *c = gui.mouse_focus;
	if (!c) {
		return;
	}
	Ref<InputEventMouseButton> release = button_event(c->get_local_mouse_position(), gui.mouse_focus_button, false);
	release->set_global_position(c->get_local_mouse_position());
	gui.mouse_focus = nullptr;
	Variant ev = release;
	const Variant *args[1] = { &ev };
	c->call_multilevel(SceneStringNames::get_singleton()->_gui_input, args, 1);
}

// --- Modal stack ---

List<Control *>::Element *Viewport::_gui_show_modal(Control *p_control) {
	List<Control *>::Element *entry = gui.modal_stack.push_back(p_control);
	p_control->_modal_set_prev_focus_owner(gui.key_focus ? gui.key_focus->get_instance_id() : 0);

	if (gui.mouse_focus && !p_control->is_a_parent_of(gui.mouse_focus)) {
		// A control that held the mouse under the new modal lets it go.
		Control *holder = gui.mouse_focus;
		Ref<InputEventMouseButton> release = button_event(holder->get_local_mouse_position(), gui.mouse_focus_button, false);
		release->set_global_position(holder->get_local_mouse_position());
		gui.mouse_focus = nullptr;
		Variant ev = release;
		const Variant *args[1] = { &ev };
		holder->call_multilevel(SceneStringNames::get_singleton()->_gui_input, args, 1);
	}
	return entry;
}

void Viewport::_gui_remove_from_modal_stack(List<Control *>::Element *p_entry, ObjectID p_prev_focus_owner) {
	List<Control *>::Element *next = p_entry->next();
	gui.modal_stack.erase(p_entry);
	if (!p_prev_focus_owner) {
		return;
	}
	if (next) {
		// Focus goes back only when the last of a chain of modals closes.
		next->get()->_modal_set_prev_focus_owner(p_prev_focus_owner);
		return;
	}
	Control *c = Object::cast_to<Control>(ObjectDB::get_instance(p_prev_focus_owner));
	if (c && c->is_inside_tree() && c->is_visible_in_tree()) {
		c->grab_focus();
	}
}

void Viewport::_gui_remove_modal_control(List<Control *>::Element *p_entry) {
	gui.modal_stack.erase(p_entry);
}

void Viewport::_gui_sort_modal_stack() {
	gui.modal_stack.sort_custom<Control::CComparator>();
}

bool Viewport::_gui_is_modal_on_top(const Control *p_control) {
	return !gui.modal_stack.empty() && gui.modal_stack.back()->get() == p_control;
}

Control *Viewport::get_modal_stack_top() const {
	return gui.modal_stack.empty() ? nullptr : gui.modal_stack.back()->get();
}

bool Viewport::gui_has_modal_stack() const {
	return !gui.modal_stack.empty();
}

// --- Roots and subwindows ---

List<Control *>::Element *Viewport::_gui_add_root_control(Control *p_control) {
	gui.roots_order_dirty = true;
	return gui.roots.push_back(p_control);
}

List<Control *>::Element *Viewport::_gui_add_subwindow_control(Control *p_control) {
	gui.subwindow_order_dirty = true;
	return gui.subwindows.push_back(p_control);
}

void Viewport::_gui_remove_root_control(List<Control *>::Element *p_entry) {
	gui.roots.erase(p_entry);
}

void Viewport::_gui_remove_subwindow_control(List<Control *>::Element *p_entry) {
	gui.subwindows.erase(p_entry);
}

void Viewport::_gui_set_root_order_dirty() {
	gui.roots_order_dirty = true;
}

void Viewport::_gui_set_subwindow_order_dirty() {
	gui.subwindow_order_dirty = true;
}

void Viewport::_gui_sort_roots() {
	if (!gui.roots_order_dirty) {
		return;
	}
	gui.roots.sort_custom<Control::CComparator>();
	gui.roots_order_dirty = false;
}

void Viewport::_gui_sort_subwindows() {
	if (!gui.subwindow_order_dirty) {
		return;
	}
	gui.modal_stack.sort_custom<Control::CComparator>();
	gui.subwindows.sort_custom<Control::CComparator>();
	gui.subwindow_order_dirty = false;
}

// --- Clean-up ---

void Viewport::_gui_hid_control(Control *p_control) {
	if (gui.mouse_focus == p_control) {
		gui.mouse_focus = nullptr;
	}
	if (gui.key_focus == p_control) {
		gui.key_focus = nullptr;
	}
	if (gui.mouse_over == p_control) {
		gui.mouse_over = nullptr;
	}
	if (gui.tooltip == p_control) {
		gui.tooltip = nullptr;
	}
}

void Viewport::_gui_remove_control(Control *p_control) {
	_gui_hid_control(p_control);
	if (gui.tooltip_popup && gui.tooltip_popup == p_control->get_instance_id()) {
		_gui_cancel_tooltip();
	}
}

// --- Drag and drop ---

Control *Viewport::_gui_get_drag_preview() const {
	return gui.drag_preview ? Object::cast_to<Control>(ObjectDB::get_instance(gui.drag_preview)) : nullptr;
}

void Viewport::_gui_delete_drag_preview() {
	Control *preview = _gui_get_drag_preview();
	if (preview) {
		memdelete(preview);
	}
	gui.drag_preview = 0;
}

// The drag ends whether or not someone took the data.
void Viewport::_gui_end_drag() {
	_gui_delete_drag_preview();
	gui.drag_data = Variant();
	_propagate_viewport_notification(this, NOTIFICATION_DRAG_END);
}

void Viewport::_gui_force_drag(Control *p_base, const Variant &p_data, Control *p_control) {
	if (p_data.get_type() == Variant::NIL) {
		ERR_EXPLAIN("Drag data must be a value");
		ERR_FAIL_COND(p_data.get_type() == Variant::NIL);
	}
	gui.drag_data = p_data;
	gui.mouse_focus = nullptr;
	if (p_control) {
		_gui_set_drag_preview(p_base, p_control);
	}
}

void Viewport::_gui_set_drag_preview(Control *p_base, Control *p_control) {
	ERR_FAIL_NULL(p_control);
	ERR_FAIL_COND(!Object::cast_to<Control>((Object *)p_control));
	ERR_FAIL_COND(p_control->is_inside_tree());
	ERR_FAIL_COND(p_control->get_parent() != NULL);
	_gui_delete_drag_preview();
	p_control->set_as_toplevel(true);
	p_control->set_position(gui.last_mouse_pos);
	p_base->get_root_parent_control()->add_child(p_control);
	p_control->raise();
	gui.drag_preview = p_control->get_instance_id();
}

Variant Viewport::gui_get_drag_data() const {
	return gui.drag_data;
}

bool Viewport::_gui_drop(Control *p_at_control, Point2 p_at_pos, bool p_just_check) {
	CanvasItem *ci = p_at_control;
	Point2 pos = p_at_pos;
	while (ci) {
		Control *control = Object::cast_to<Control>(ci);
		if (control) {
			if (control->can_drop_data(pos, gui.drag_data)) {
				if (!p_just_check) {
					control->drop_data(pos, gui.drag_data);
				}
				return true;
			}
			if (control->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
				return false;
			}
		}
		pos = ci->get_transform().xform(pos);
		if (ci->is_set_as_toplevel()) {
			return false;
		}
		ci = ci->get_parent_item();
	}
	return false;
}

// --- Tooltips ---

Control *Viewport::_gui_get_tooltip_popup() const {
	return gui.tooltip_popup ? Object::cast_to<Control>(ObjectDB::get_instance(gui.tooltip_popup)) : nullptr;
}

void Viewport::_gui_cancel_tooltip() {
	gui.tooltip = nullptr;
	gui.tooltip_timer = -1;
	Control *popup = _gui_get_tooltip_popup();
	if (popup) {
		popup->queue_delete();
	}
	gui.tooltip_popup = 0;
	gui.tooltip_label = 0;
}

void Viewport::_gui_show_tooltip() {
	if (!gui.tooltip) {
		return;
	}
	String text = gui.tooltip->get_tooltip(gui.tooltip->get_global_transform().xform_inv(gui.tooltip_pos));
	if (text.length() == 0) {
		return;
	}
	// Forgotten first: leaving the tree, the old popup would cancel the
	// tooltip we are about to show.
	Control *old_popup = _gui_get_tooltip_popup();
	gui.tooltip_popup = 0;
	gui.tooltip_label = 0;
	if (old_popup) {
		memdelete(old_popup);
	}

	Control *rp = gui.tooltip->get_root_parent_control();
	if (!rp) {
		return;
	}
	TooltipPanel *panel = memnew(TooltipPanel);
	gui.tooltip_popup = panel->get_instance_id();
	rp->add_child(panel);
	panel->_set_owned_by_parent(true);

	TooltipLabel *label = memnew(TooltipLabel);
	gui.tooltip_label = label->get_instance_id();
	panel->add_child(label);
	panel->set_as_toplevel(true);
	panel->hide();

	Ref<StyleBox> style = label->get_stylebox("panel", "TooltipPanel");
	// Without any theme a tooltip still shows, only without a frame.
	float margins[4] = { 0, 0, 0, 0 };
	Size2 style_size;
	if (style.is_valid()) {
		for (int i = 0; i < 4; i++) {
			margins[i] = style->get_margin(Margin(i));
		}
		style_size = style->get_minimum_size();
	}
	label->set_anchor_and_margin(MARGIN_LEFT, Control::ANCHOR_BEGIN, margins[MARGIN_LEFT]);
	label->set_anchor_and_margin(MARGIN_TOP, Control::ANCHOR_BEGIN, margins[MARGIN_TOP]);
	label->set_anchor_and_margin(MARGIN_RIGHT, Control::ANCHOR_END, -margins[MARGIN_RIGHT]);
	label->set_anchor_and_margin(MARGIN_BOTTOM, Control::ANCHOR_END, -margins[MARGIN_BOTTOM]);
	label->set_text(text.strip_edges());

	Rect2 r(gui.tooltip_pos + Point2(10, 10), label->get_combined_minimum_size() + style_size);
	Rect2 vr = label->get_viewport_rect();
	if (r.size.x + r.position.x > vr.size.x) {
		r.position.x = vr.size.x - r.size.x;
	} else if (r.position.x < 0) {
		r.position.x = 0;
	}
	if (r.size.y + r.position.y > vr.size.y) {
		r.position.y = vr.size.y - r.size.y;
	} else if (r.position.y < 0) {
		r.position.y = 0;
	}
	panel->set_global_position(r.position);
	panel->set_size(r.size);
	panel->raise();
	panel->show();
}
