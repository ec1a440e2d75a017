#include "scene/gui/viewport_container.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "scene/main/viewport.h"

Size2 ViewportContainer::get_minimum_size() const {
	if (stretch) {
		return Size2();
	}
	Size2 ms;
	for (int i = 0; i < get_child_count(); i++) {
		Viewport *c = Object::cast_to<Viewport>(get_child(i));
		if (!c) {
			continue;
		}
		const Size2 minsize = c->get_size();
		ms.x = MAX(ms.x, minsize.x);
		ms.y = MAX(ms.y, minsize.y);
	}
	return ms;
}

void ViewportContainer::set_stretch(bool p_enable) {
	stretch = p_enable;
	queue_sort();
	update();
}

void ViewportContainer::_resize_viewports() {
	for (int i = 0; i < get_child_count(); i++) {
		Viewport *c = Object::cast_to<Viewport>(get_child(i));
		if (c) {
			c->set_size(get_size() / shrink);
		}
	}
}

void ViewportContainer::set_stretch_shrink(int p_shrink) {
	ERR_FAIL_COND(p_shrink < 1);
	if (shrink == p_shrink) {
		return;
	}
	shrink = p_shrink;
	if (!stretch) {
		return;
	}
	_resize_viewports();
	update();
}

void ViewportContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_RESIZED: {
			if (stretch) {
				_resize_viewports();
			}
		} break;
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_VISIBILITY_CHANGED: {
			const Viewport::UpdateMode mode = is_visible_in_tree() ? Viewport::UPDATE_ALWAYS : Viewport::UPDATE_DISABLED;
			for (int i = 0; i < get_child_count(); i++) {
				Viewport *c = Object::cast_to<Viewport>(get_child(i));
				if (c) {
					c->set_update_mode(mode);
				}
			}
		} break;
		case NOTIFICATION_DRAW: {
			for (int i = 0; i < get_child_count(); i++) {
				Viewport *c = Object::cast_to<Viewport>(get_child(i));
				if (!c) {
					continue;
				}
				const Rect2 rect = stretch ? Rect2(Point2(), get_size()) : Rect2(Point2(), c->get_size());
				draw_texture_rect(c->get_texture(), rect, false);
			}
		} break;
		default:
			break;
	}
}

void ViewportContainer::_input(const Ref<InputEvent> &p_event) {
	// The viewports stop updating while the container is hidden; clicks
	// must not reach a UI nobody can see.
	if (!is_visible_in_tree()) {
		return;
	}
	Transform2D xform = get_global_transform();
	if (stretch) {
		Transform2D scale_xf;
		scale_xf.scale_basis(Vector2(shrink, shrink));
		xform *= scale_xf;
	}
	const Ref<InputEvent> ev = p_event->xformed_by(xform.affine_inverse());
	for (int i = 0; i < get_child_count(); i++) {
		Viewport *c = Object::cast_to<Viewport>(get_child(i));
		if (!c || c->is_input_disabled()) {
			continue;
		}
		c->input(ev);
	}
}

void ViewportContainer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_input", "event"), &ViewportContainer::_input);
	ClassDB::bind_method(D_METHOD("set_stretch", "enable"), &ViewportContainer::set_stretch);
	ClassDB::bind_method(D_METHOD("is_stretch_enabled"), &ViewportContainer::is_stretch_enabled);
	ClassDB::bind_method(D_METHOD("set_stretch_shrink", "amount"), &ViewportContainer::set_stretch_shrink);
	ClassDB::bind_method(D_METHOD("get_stretch_shrink"), &ViewportContainer::get_stretch_shrink);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stretch"), "set_stretch", "is_stretch_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "stretch_shrink"), "set_stretch_shrink", "get_stretch_shrink");
}

ViewportContainer::ViewportContainer() {
	set_process_input(true);
}
