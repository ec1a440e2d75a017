#include "scene/resources/world.h"

#include "core/project_settings.h"
#include "scene/resources/environment.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

PhysicsDirectSpaceState *World::get_direct_space_state() {
	PhysicsServer *physics = PhysicsServer::get_singleton();
	if (!physics || !space.is_valid()) {
		return nullptr;
	}
	return physics->space_get_direct_state(space);
}

// Nothing watches 3D visibility yet.
void World::_update(uint64_t p_frame) {
}

void World::set_fallback_environment(const Ref<Environment> &p_environment) {
	fallback_environment = p_environment;
	VisualServer::get_singleton()->scenario_set_fallback_environment(scenario, p_environment.is_valid() ? p_environment->get_rid() : RID());
}

Ref<Environment> World::get_fallback_environment() const {
	return fallback_environment;
}

String World::get_base_extension() const {
	return "world";
}

World::World() {
	PhysicsServer *physics = PhysicsServer::get_singleton();
	// Without a physics engine the world has no space; space queries skip.
	if (physics) {
		space = physics->space_create();
	}
	scenario = VisualServer::get_singleton()->scenario_create();
	if (!physics) {
		return;
	}
	physics->space_set_active(space, true);
	physics->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY, GLOBAL_DEF("physics/3d/default_gravity", 9.8));
	physics->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY_VECTOR, GLOBAL_DEF("physics/3d/default_gravity_vector", Vector3(0, -1, 0)));
	physics->area_set_param(space, PhysicsServer::AREA_PARAM_LINEAR_DAMP, GLOBAL_DEF("physics/3d/default_linear_damp", 0.1));
	physics->area_set_param(space, PhysicsServer::AREA_PARAM_ANGULAR_DAMP, GLOBAL_DEF("physics/3d/default_angular_damp", 0.1));
}

World::~World() {
	PhysicsServer *physics = PhysicsServer::get_singleton();
	if (physics && space.is_valid()) {
		physics->free(space);
	}
	VisualServer::get_singleton()->free(scenario);
}
