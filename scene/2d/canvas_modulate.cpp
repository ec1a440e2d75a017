#include "scene/2d/canvas_modulate.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

void CanvasModulate::_join() {
	VisualServer::get_singleton()->canvas_set_modulate(get_canvas(), color);
	if (group == StringName()) {
		group = "_canvas_modulate_" + itos(get_canvas().get_id());
		add_to_group(group);
	}
}

void CanvasModulate::_leave() {
	if (group == StringName()) {
		return;
	}
	remove_from_group(group);
	// Another visible member keeps the canvas tinted rather than white.
	Color c(1, 1, 1, 1);
	List<Node *> members;
	get_tree()->get_nodes_in_group(group, &members);
	for (List<Node *>::Element *E = members.back(); E; E = E->prev()) {
		CanvasModulate *other = Object::cast_to<CanvasModulate>(E->get());
		if (other && other->is_visible_in_tree()) {
			c = other->color;
			break;
		}
	}
	group = StringName();
	VisualServer::get_singleton()->canvas_set_modulate(get_canvas(), c);
}

void CanvasModulate::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_CANVAS:
			if (is_visible_in_tree()) {
				_join();
			}
			break;
		case NOTIFICATION_EXIT_CANVAS:
			_leave();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (is_visible_in_tree()) {
				_join();
			} else {
				_leave();
			}
			update_configuration_warning();
			break;
	}
}

void CanvasModulate::set_color(const Color &p_color) {
	color = p_color;
	if (is_inside_tree() && is_visible_in_tree()) {
		VisualServer::get_singleton()->canvas_set_modulate(get_canvas(), color);
	}
}

void CanvasModulate::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_color", "color"), &CanvasModulate::set_color);
	ClassDB::bind_method(D_METHOD("get_color"), &CanvasModulate::get_color);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
}
