// The GUI's share of input: which control gets an event, how it travels up
// the control ancestors, and the hit test behind both. Handlers may take
// focus, open modals, start drags or free controls, so the GUI record is
// read afresh after every call into a control.

#include "scene/main/viewport.h"

#include "core/engine.h"
#include "core/os/os.h"
#include "core/script_debugger.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/scene_string_names.h"

namespace {

template <class T>
Ref<T> copy_of(const Ref<T> &p_event) {
	return p_event->xformed_by(Transform2D());
}

void set_cursor(int p_shape) {
	OS::get_singleton()->set_cursor_shape(OS::CursorShape(p_shape));
}

} // namespace

void Viewport::_vp_input_text(const String &p_text) {
	if (gui.key_focus) {
		gui.key_focus->call("set_text", p_text);
	}
}

// --- Hit test ---

Control *Viewport::_gui_find_control(const Point2 &p_global) {
	_gui_sort_subwindows();
	for (List<Control *>::Element *E = gui.subwindows.back(); E; E = E->prev()) {
		Control *sw = E->get();
		if (!sw->is_visible_in_tree()) {
			continue;
		}
		CanvasItem *pci = sw->get_parent_item();
		Transform2D xform = pci ? pci->get_global_transform_with_canvas() : sw->get_canvas_transform();
		Control *ret = _gui_find_control_at_pos(sw, p_global, xform, gui.focus_inv_xform);
		if (ret) {
			return ret;
		}
	}

	_gui_sort_roots();
	for (List<Control *>::Element *E = gui.roots.back(); E; E = E->prev()) {
		Control *root = E->get();
		if (!root->is_visible_in_tree()) {
			continue;
		}
		CanvasItem *pci = root->get_parent_item();
		Transform2D xform = pci ? pci->get_global_transform_with_canvas() : root->get_canvas_transform();
		Control *ret = _gui_find_control_at_pos(root, p_global, xform, gui.focus_inv_xform);
		if (ret) {
			return ret;
		}
	}
	return nullptr;
}

Control *Viewport::_gui_find_control_at_pos(CanvasItem *p_node, const Point2 &p_global, const Transform2D &p_xform, Transform2D &r_inv_xform) {
	if (!p_node->is_visible()) {
		return nullptr;
	}
	Transform2D matrix = p_xform * p_node->get_transform();
	float det = matrix.basis_determinant();
	if (det == 0 || Math::is_nan(det)) {
		return nullptr;
	}

	Control *c = Object::cast_to<Control>(p_node);
	if (!c || !c->clips_input() || c->has_point(matrix.affine_inverse().xform(p_global))) {
		// The tooltip's own children are never targets.
		bool is_tooltip_popup = gui.tooltip_popup && p_node->get_instance_id() == gui.tooltip_popup;
		for (int i = p_node->get_child_count() - 1; i >= 0 && !is_tooltip_popup; i--) {
			CanvasItem *ci = Object::cast_to<CanvasItem>(p_node->get_child(i));
			if (!ci || ci->is_set_as_toplevel()) {
				continue;
			}
			Control *ret = _gui_find_control_at_pos(ci, p_global, matrix, r_inv_xform);
			if (ret) {
				return ret;
			}
		}
	}
	if (!c) {
		return nullptr;
	}

	matrix.affine_invert();
	if (c->data.mouse_filter == Control::MOUSE_FILTER_IGNORE || !c->has_point(matrix.xform(p_global))) {
		return nullptr;
	}
	// The preview follows the mouse; it must not hide the drop target.
	Control *preview = _gui_get_drag_preview();
	if (preview && (preview == c || preview->is_a_parent_of(c))) {
		return nullptr;
	}
	r_inv_xform = matrix;
	return c;
}

// --- Delivery up the ancestors ---

void Viewport::_gui_call_input(Control *p_control, const Ref<InputEvent> &p_input) {
	Ref<InputEvent> ev = p_input;
	Ref<InputEventMouseButton> mb = p_input;
	// The wheel goes past controls that stop other events.
	bool unstoppable = mb.is_valid() && mb->get_button_index() >= BUTTON_WHEEL_UP && mb->get_button_index() <= BUTTON_WHEEL_RIGHT;

	CanvasItem *ci = p_control;
	while (ci) {
		// A handler may free the control it runs on.
		ObjectID id = ci->get_instance_id();
		Control *control = Object::cast_to<Control>(ci);
		if (control) {
			control->call_multilevel(SceneStringNames::get_singleton()->_gui_input, ev);
			if (gui.key_event_accepted || !ObjectDB::get_instance(id) || !control->is_inside_tree()) {
				break;
			}
			control->emit_signal(SceneStringNames::get_singleton()->gui_input, ev);
			if (!ObjectDB::get_instance(id) || !control->is_inside_tree() || control->is_set_as_toplevel() || gui.key_event_accepted) {
				break;
			}
			if (!unstoppable && control->data.mouse_filter == Control::MOUSE_FILTER_STOP) {
				break;
			}
		}
		if (ci->is_set_as_toplevel()) {
			break;
		}
		ev = ev->xformed_by(ci->get_transform());
		ci = ci->get_parent_item();
	}
}

// --- The dispatch ---

namespace {

// The event is in the top modal, or there is none.
bool inside_modal(const List<Control *> &p_stack, const Control *p_control) {
	if (p_stack.empty()) {
		return true;
	}
	const Control *top = p_stack.back()->get();
	return p_control == top || top->is_a_parent_of(p_control);
}

} // namespace

void Viewport::_gui_input_event(Ref<InputEvent> p_event) {
	ERR_FAIL_COND(p_event.is_null());
	SceneTree *tree = get_tree();

	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		gui.key_event_accepted = false;
		Point2 mpos = mb->get_position();
		if (mb->is_pressed()) {
			// A left press while another button holds a control goes there.
			bool keep_focus = gui.mouse_focus && mb->get_button_index() != gui.mouse_focus_button && mb->get_button_index() == BUTTON_LEFT;
			if (!keep_focus) {
				_gui_sort_modal_stack();
				bool eaten = false;
				while (!gui.modal_stack.empty()) {
					Control *top = gui.modal_stack.back()->get();
					if (top->has_point(top->get_global_transform_with_canvas().affine_inverse().xform(mpos))) {
						break;
					}
					if (top->data.modal_exclusive || top->data.modal_frame == Engine::get_singleton()->get_frames_drawn()) {
						tree->set_input_as_handled();
						return;
					}
					top->notification(Control::NOTIFICATION_MODAL_CLOSE);
					top->_modal_stack_remove();
					top->hide();
					if (!top->data.pass_on_modal_close_click) {
						eaten = true;
					}
				}
				if (eaten) {
					tree->set_input_as_handled();
					return;
				}

				gui.mouse_focus = _gui_find_control(mpos);
				gui.mouse_focus_button = mb->get_button_index();
				if (!gui.mouse_focus) {
					return;
				}
				if (mb->get_button_index() == BUTTON_LEFT) {
					gui.drag_accum = Vector2();
					gui.drag_attempted = false;
				}
			}

			mb = copy_of(mb);
			mb->set_global_position(mpos);
			mb->set_position(gui.focus_inv_xform.xform(mpos));

			ScriptDebugger *debugger = ScriptDebugger::get_singleton();
			if (debugger) {
				Array arr;
				arr.push_back(gui.mouse_focus->get_path());
				arr.push_back(gui.mouse_focus->get_class());
				debugger->send_message("click_ctrl", arr);
			}

			if (mb->get_button_index() == BUTTON_LEFT) {
				// Click focus: the first control on the way up that takes it.
				CanvasItem *ci = gui.mouse_focus;
				while (ci) {
					Control *control = Object::cast_to<Control>(ci);
					if (control) {
						if (control->get_focus_mode() != Control::FOCUS_NONE) {
							if (control != gui.key_focus) {
								control->grab_focus();
							}
							break;
						}
						if (control->data.mouse_filter == Control::MOUSE_FILTER_STOP) {
							break;
						}
					}
					if (ci->is_set_as_toplevel()) {
						break;
					}
					ci = ci->get_parent_item();
				}
			}

			if (gui.mouse_focus && gui.mouse_focus->can_process()) {
				_gui_call_input(gui.mouse_focus, mb);
			}
			tree->set_input_as_handled();

			if (gui.drag_data.get_type() != Variant::NIL && mb->get_button_index() == BUTTON_LEFT) {
				// A drag started from code ends at the next press.
				if (gui.mouse_focus) {
					_gui_drop(gui.mouse_focus, mb->get_position(), false);
				}
				_gui_end_drag();
			}
			_gui_cancel_tooltip();
		} else {
			if (gui.drag_data.get_type() != Variant::NIL && mb->get_button_index() == BUTTON_LEFT) {
				if (gui.mouse_over) {
					_gui_drop(gui.mouse_over, gui.focus_inv_xform.xform(mpos), false);
				}
				_gui_end_drag();
			}
			if (!gui.mouse_focus) {
				// A release is only delivered where a press was.
				return;
			}
			mb = copy_of(mb);
			mb->set_global_position(mpos);
			mb->set_position(gui.focus_inv_xform.xform(mpos));

			Control *target = gui.mouse_focus;
			if (mb->get_button_index() == gui.mouse_focus_button) {
				// Before delivery, so a popup opened on release keeps nothing.
				gui.mouse_focus = nullptr;
				gui.mouse_focus_button = -1;
			}
			if (target->can_process()) {
				_gui_call_input(target, mb);
			}
			tree->set_input_as_handled();
		}
	}

	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		gui.key_event_accepted = false;
		Point2 mpos = mm->get_position();
		gui.last_mouse_pos = mpos;

		if (!gui.drag_attempted && gui.mouse_focus && (mm->get_button_mask() & BUTTON_MASK_LEFT)) {
			gui.drag_accum += mm->get_relative();
			if (gui.drag_accum.length() > 10.0) {
				CanvasItem *ci = gui.mouse_focus;
				while (ci) {
					ObjectID id = ci->get_instance_id();
					Control *control = Object::cast_to<Control>(ci);
					if (control) {
						// Asked at the point of the press; the last answer counts.
						gui.drag_data = control->get_drag_data(control->get_global_transform_with_canvas().affine_inverse().xform(mpos) - gui.drag_accum);
						if (!ObjectDB::get_instance(id)) {
							break;
						}
						if (gui.drag_data.get_type() != Variant::NIL) {
							gui.mouse_focus = nullptr;
						}
						if (control->data.mouse_filter == Control::MOUSE_FILTER_STOP) {
							break;
						}
					}
					if (ci->is_set_as_toplevel()) {
						break;
					}
					ci = ci->get_parent_item();
				}
				gui.drag_attempted = true;
				if (gui.drag_data.get_type() != Variant::NIL) {
					_propagate_viewport_notification(this, NOTIFICATION_DRAG_BEGIN);
				}
			}
		}

		Control *over = gui.mouse_focus ? gui.mouse_focus : _gui_find_control(mpos);
		if (gui.drag_data.get_type() == Variant::NIL && over && !inside_modal(gui.modal_stack, over)) {
			over = nullptr;
		}
		if (over != gui.mouse_over) {
			if (gui.mouse_over) {
				gui.mouse_over->notification(Control::NOTIFICATION_MOUSE_EXIT);
			}
			_gui_cancel_tooltip();
			if (over) {
				over->notification(Control::NOTIFICATION_MOUSE_ENTER);
			}
		}
		gui.mouse_over = over;

		Control *preview = _gui_get_drag_preview();
		if (preview) {
			preview->set_position(mpos);
		}
		if (!over) {
			set_cursor(Control::CURSOR_ARROW);
			return;
		}

		Transform2D localizer = over->get_global_transform_with_canvas().affine_inverse();
		Point2 pos = localizer.xform(mpos);
		Vector2 speed = localizer.basis_xform(mm->get_speed());
		Vector2 rel = localizer.basis_xform(mm->get_relative());
		mm = copy_of(mm);
		mm->set_global_position(mpos);
		mm->set_speed(speed);
		mm->set_relative(rel);

		if (mm->get_button_mask() == 0) {
			bool can_tooltip = inside_modal(gui.modal_stack, over);
			bool is_tooltip_shown = false;
			if (_gui_get_tooltip_popup()) {
				// A hidden control may have cleared the tooltip's owner.
				if (can_tooltip && gui.tooltip) {
					String tooltip = over->get_tooltip(gui.tooltip->get_global_transform().xform_inv(mpos));
					Label *label = Object::cast_to<Label>(ObjectDB::get_instance(gui.tooltip_label));
					if (tooltip.length() == 0) {
						_gui_cancel_tooltip();
					} else if (label && tooltip == label->get_text()) {
						is_tooltip_shown = true;
					}
				} else {
					_gui_cancel_tooltip();
				}
			}
			if (can_tooltip && !is_tooltip_shown) {
				gui.tooltip = over;
				gui.tooltip_pos = mpos;
				gui.tooltip_timer = gui.tooltip_delay;
			}
		}

		mm->set_position(pos);
		set_cursor(over->get_cursor_shape(pos));

		ObjectID over_id = over->get_instance_id();
		if (over->can_process()) {
			_gui_call_input(over, mm);
		}
		tree->set_input_as_handled();

		if (gui.drag_data.get_type() != Variant::NIL && (mm->get_button_mask() & BUTTON_MASK_LEFT) && ObjectDB::get_instance(over_id)) {
			bool can_drop = _gui_drop(over, pos, true);
			set_cursor(can_drop ? Control::CURSOR_CAN_DROP : Control::CURSOR_FORBIDDEN);
		}
	}

	Ref<InputEventScreenTouch> touch_event = p_event;
	if (touch_event.is_valid()) {
		Point2 pos = touch_event->get_position();
		if (touch_event->is_pressed()) {
			Control *over = _gui_find_control(pos);
			if (over) {
				if (!inside_modal(gui.modal_stack, over)) {
					return;
				}
				if (over->can_process()) {
					touch_event = copy_of(touch_event);
					touch_event->set_position(over == gui.mouse_focus ? gui.focus_inv_xform.xform(pos) : over->get_global_transform_with_canvas().affine_inverse().xform(pos));
					gui.key_event_accepted = false;
					_gui_call_input(over, touch_event);
				}
				tree->set_input_as_handled();
				return;
			}
		} else if (gui.mouse_focus) {
			if (gui.mouse_focus->can_process()) {
				touch_event = copy_of(touch_event);
				touch_event->set_position(gui.focus_inv_xform.xform(pos));
				gui.key_event_accepted = false;
				_gui_call_input(gui.mouse_focus, touch_event);
			}
			tree->set_input_as_handled();
			return;
		}
	}

	Ref<InputEventGesture> gesture_event = p_event;
	if (gesture_event.is_valid()) {
		_gui_cancel_tooltip();
		Point2 pos = gesture_event->get_position();
		Control *over = _gui_find_control(pos);
		if (over) {
			if (over->can_process()) {
				gesture_event = copy_of(gesture_event);
				gesture_event->set_position(over == gui.mouse_focus ? gui.focus_inv_xform.xform(pos) : over->get_global_transform_with_canvas().affine_inverse().xform(pos));
				gui.key_event_accepted = false;
				_gui_call_input(over, gesture_event);
			}
			tree->set_input_as_handled();
			return;
		}
	}

	Ref<InputEventScreenDrag> drag_event = p_event;
	if (drag_event.is_valid()) {
		Control *over = gui.mouse_focus ? gui.mouse_focus : _gui_find_control(drag_event->get_position());
		if (over) {
			if (!inside_modal(gui.modal_stack, over)) {
				return;
			}
			if (over->can_process()) {
				Transform2D localizer = over->get_global_transform_with_canvas().affine_inverse();
				Point2 pos = localizer.xform(drag_event->get_position());
				Vector2 speed = localizer.basis_xform(drag_event->get_speed());
				Vector2 rel = localizer.basis_xform(drag_event->get_relative());
				drag_event = copy_of(drag_event);
				drag_event->set_speed(speed);
				drag_event->set_relative(rel);
				drag_event->set_position(pos);
				gui.key_event_accepted = false;
				_gui_call_input(over, drag_event);
			}
			tree->set_input_as_handled();
			return;
		}
	}

	if (mb.is_null() && mm.is_null() && p_event->is_action_type()) {
		if (gui.key_focus && !gui.key_focus->is_visible_in_tree()) {
			gui.key_focus->release_focus();
		}
		if (gui.key_focus) {
			gui.key_event_accepted = false;
			if (gui.key_focus->can_process()) {
				gui.key_focus->call_multilevel(SceneStringNames::get_singleton()->_gui_input, p_event);
				if (gui.key_focus) {
					gui.key_focus->emit_signal(SceneStringNames::get_singleton()->gui_input, p_event);
				}
			}
			if (gui.key_event_accepted) {
				tree->set_input_as_handled();
				return;
			}
		}

		if (!gui.modal_stack.empty() && p_event->is_pressed() && p_event->is_action("ui_cancel")) {
			_gui_sort_modal_stack();
			Control *top = gui.modal_stack.back()->get();
			if (!top->data.modal_exclusive) {
				top->notification(Control::NOTIFICATION_MODAL_CLOSE);
				top->_modal_stack_remove();
				top->hide();
			}
		}

		Control *from = gui.key_focus;
		if (from && p_event->is_pressed()) {
			Ref<InputEventKey> k = p_event;
			// Direction keys with a modifier belong to the control.
			bool modified = k.is_valid() && (k->get_control() || k->get_alt() || k->get_shift() || k->get_metakey());
			Control *next = nullptr;
			if (p_event->is_action("ui_focus_next")) {
				next = from->find_next_valid_focus();
			}
			if (p_event->is_action("ui_focus_prev")) {
				next = from->find_prev_valid_focus();
			}
			if (!modified) {
				if (p_event->is_action("ui_up")) {
					next = from->_get_focus_neighbour(MARGIN_TOP);
				}
				if (p_event->is_action("ui_left")) {
					next = from->_get_focus_neighbour(MARGIN_LEFT);
				}
				if (p_event->is_action("ui_right")) {
					next = from->_get_focus_neighbour(MARGIN_RIGHT);
				}
				if (p_event->is_action("ui_down")) {
					next = from->_get_focus_neighbour(MARGIN_BOTTOM);
				}
			}
			if (next) {
				next->grab_focus();
				tree->set_input_as_handled();
			}
		}
	}
}
