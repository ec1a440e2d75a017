// Viewport: the worlds it shows, and its cameras and listeners.

#include "scene/main/viewport.h"

#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/3d/spatial.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "servers/visual_server.h"

// --- Worlds ---

Ref<World2D> Viewport::get_world_2d() const {
	return world_2d;
}

Ref<World2D> Viewport::find_world_2d() const {
	if (world_2d.is_valid()) {
		return world_2d;
	}
	if (parent_viewport) {
		return parent_viewport->find_world_2d();
	}
	return Ref<World2D>();
}

void Viewport::set_world_2d(const Ref<World2D> &p_world_2d) {
	if (world_2d == p_world_2d) {
		return;
	}
	if (parent_viewport && parent_viewport->find_world_2d() == p_world_2d) {
		WARN_PRINT("Unable to use parent world as world_2d");
		return;
	}
	if (is_inside_tree()) {
		find_world_2d()->_remove_viewport(this);
		VisualServer::get_singleton()->viewport_remove_canvas(viewport_rid, canvas_rid);
	}
	if (p_world_2d.is_valid()) {
		world_2d = p_world_2d;
	} else {
		WARN_PRINT("Invalid world");
		world_2d.instance();
	}
	if (is_inside_tree()) {
		canvas_rid = world_2d->get_canvas();
		VisualServer::get_singleton()->viewport_attach_canvas(viewport_rid, canvas_rid);
		world_2d->_register_viewport(this, Rect2());
	}
}

Ref<World> Viewport::get_world() const {
	return world;
}

Ref<World> Viewport::find_world() const {
	if (own_world.is_valid()) {
		return own_world;
	}
	if (world.is_valid()) {
		return world;
	}
	if (parent_viewport) {
		return parent_viewport->find_world();
	}
	return Ref<World>();
}

void Viewport::_world_change_begin() {
	if (is_inside_tree()) {
		_propagate_exit_world(this);
	}
	if (find_world().is_valid() && current_camera) {
		current_camera->notification(Camera::NOTIFICATION_LOST_CURRENT);
	}
}

void Viewport::_world_change_end() {
	if (is_inside_tree()) {
		_propagate_enter_world(this);
	}
	Ref<World> w = find_world();
	if (w.is_valid() && current_camera) {
		current_camera->notification(Camera::NOTIFICATION_BECAME_CURRENT);
	}
	if (is_inside_tree()) {
		VisualServer::get_singleton()->viewport_set_scenario(viewport_rid, w.is_valid() ? w->get_scenario() : RID());
	}
}

void Viewport::set_world(const Ref<World> &p_world) {
	if (world == p_world) {
		return;
	}
	_world_change_begin();
	world = p_world;
	_world_change_end();
}

void Viewport::set_use_own_world(bool p_use) {
	if (p_use == is_using_own_world()) {
		return;
	}
	_world_change_begin();
	if (p_use) {
		own_world.instance();
	} else {
		own_world = Ref<World>();
	}
	_world_change_end();
}

// Both walks skip nodes outside the tree and stop at a nested viewport that
// has a world of its own set.
void Viewport::_propagate_enter_world(Node *p_node) {
	if (p_node != this) {
		if (!p_node->is_inside_tree()) {
			return;
		}
		if (Object::cast_to<Spatial>(p_node) || p_node->is_class("WorldEnvironment")) {
			p_node->notification(Spatial::NOTIFICATION_ENTER_WORLD);
		} else {
			Viewport *v = Object::cast_to<Viewport>(p_node);
			if (v && v->world.is_valid()) {
				return;
			}
		}
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		_propagate_enter_world(p_node->get_child(i));
	}
}

void Viewport::_propagate_exit_world(Node *p_node) {
	if (p_node != this) {
		if (!p_node->is_inside_tree()) {
			return;
		}
		if (Object::cast_to<Spatial>(p_node) || p_node->is_class("WorldEnvironment")) {
			p_node->notification(Spatial::NOTIFICATION_EXIT_WORLD, true);
		} else {
			Viewport *v = Object::cast_to<Viewport>(p_node);
			if (v && v->world.is_valid()) {
				return;
			}
		}
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		_propagate_exit_world(p_node->get_child(i));
	}
}

void Viewport::_propagate_viewport_notification(Node *p_node, int p_what) {
	p_node->notification(p_what);
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *child = p_node->get_child(i);
		if (Object::cast_to<Viewport>(child)) {
			continue;
		}
		_propagate_viewport_notification(child, p_what);
	}
}

void Viewport::update_worlds() {
	if (!is_inside_tree()) {
		return;
	}
	Rect2 visible = Rect2(Point2(), get_visible_rect().size);
	Rect2 canvas_rect = (global_canvas_transform * canvas_transform).affine_inverse().xform(visible);
	Ref<World2D> w2d = find_world_2d();
	w2d->_update_viewport(this, canvas_rect);
	w2d->_update();
	Ref<World> w = find_world();
	if (w.is_valid()) {
		w->_update(get_tree()->get_frame());
	}
}

// --- Cameras ---

bool Viewport::_camera_add(Camera *p_camera) {
	cameras[p_camera->get_instance_id()] = p_camera;
	return cameras.size() == 1;
}

void Viewport::_camera_remove(Camera *p_camera) {
	cameras.erase(p_camera->get_instance_id());
	if (current_camera == p_camera) {
		if (find_world().is_valid()) {
			current_camera->notification(Camera::NOTIFICATION_LOST_CURRENT);
		}
		current_camera = nullptr;
	}
}

void Viewport::_camera_set(Camera *p_camera) {
	if (current_camera == p_camera) {
		return;
	}
	bool has_world = find_world().is_valid();
	if (current_camera && has_world) {
		current_camera->notification(Camera::NOTIFICATION_LOST_CURRENT);
	}
	current_camera = p_camera;
	VisualServer::get_singleton()->viewport_attach_camera(viewport_rid, p_camera ? p_camera->get_camera() : RID());
	if (p_camera && has_world) {
		p_camera->notification(Camera::NOTIFICATION_BECAME_CURRENT);
	}
}

void Viewport::_camera_make_next_current(Camera *p_exclude) {
	for (Map<ObjectID, Camera *>::Element *e = cameras.front(); e; e = e->next()) {
		Camera *c = e->get();
		if (c == p_exclude || !c->is_inside_tree()) {
			continue;
		}
		if (current_camera) {
			return;
		}
		c->make_current();
	}
}

// --- Listeners ---

bool Viewport::_listener_add(Listener *p_listener) {
	listeners[p_listener->get_instance_id()] = p_listener;
	return listeners.size() == 1;
}

void Viewport::_listener_remove(Listener *p_listener) {
	listeners.erase(p_listener->get_instance_id());
	if (current_listener == p_listener) {
		current_listener = nullptr;
	}
}

void Viewport::_listener_set(Listener *p_listener) {
	current_listener = p_listener;
}

void Viewport::_listener_make_next_current(Listener *p_exclude) {
	for (Map<ObjectID, Listener *>::Element *e = listeners.front(); e; e = e->next()) {
		Listener *l = e->get();
		if (l == p_exclude || !l->is_inside_tree()) {
			continue;
		}
		if (current_listener) {
			return;
		}
		l->make_current();
	}
}
