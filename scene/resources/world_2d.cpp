#include "scene/resources/world_2d.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

Physics2DDirectSpaceState *World2D::get_direct_space_state() {
	Physics2DServer *physics = Physics2DServer::get_singleton();
	if (!physics || !space.is_valid()) {
		return nullptr;
	}
	return physics->space_get_direct_state(space);
}

void World2D::_register_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	viewports[p_viewport] = p_rect;
}

void World2D::_update_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	Map<Viewport *, Rect2>::Element *e = viewports.find(p_viewport);
	if (e) {
		e->get() = p_rect;
	}
}

void World2D::_remove_viewport(Viewport *p_viewport) {
	viewports.erase(p_viewport);
}

// Nothing watches visibility yet; the rectangles wait for the notifiers.
void World2D::_update() {
}

void World2D::get_viewport_list(List<Viewport *> *r_viewports) {
	for (Map<Viewport *, Rect2>::Element *e = viewports.front(); e; e = e->next()) {
		r_viewports->push_back(e->key());
	}
}

void World2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_canvas"), &World2D::get_canvas);
	ClassDB::bind_method(D_METHOD("get_space"), &World2D::get_space);
	ClassDB::bind_method(D_METHOD("get_direct_space_state"), &World2D::get_direct_space_state);

	ADD_PROPERTY(PropertyInfo(Variant::_RID, "canvas", PROPERTY_HINT_NONE, "", 0), "", "get_canvas");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "direct_space_state", PROPERTY_HINT_RESOURCE_TYPE, "Physics2DDirectSpaceState", 0), "", "get_direct_space_state");
}

World2D::World2D() {
	canvas = VisualServer::get_singleton()->canvas_create();

	// Without a physics engine the world has no space; space queries skip.
	Physics2DServer *physics = Physics2DServer::get_singleton();
	Variant gravity = GLOBAL_DEF("physics/2d/default_gravity", 98);
	Variant gravity_vector = GLOBAL_DEF("physics/2d/default_gravity_vector", Vector2(0, 1));
	Variant linear_damp = GLOBAL_DEF("physics/2d/default_linear_damp", 0.1);
	Variant angular_damp = GLOBAL_DEF("physics/2d/default_angular_damp", 1);
	if (!physics) {
		return;
	}
	space = physics->space_create();
	physics->space_set_active(space, true);
	physics->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, gravity);
	physics->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, gravity_vector);
	physics->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, linear_damp);
	physics->area_set_param(space, Physics2DServer::AREA_PARAM_ANGULAR_DAMP, angular_damp);
}

World2D::~World2D() {
	VisualServer::get_singleton()->free(canvas);
	Physics2DServer *physics = Physics2DServer::get_singleton();
	if (physics && space.is_valid()) {
		physics->free(space);
	}
}
