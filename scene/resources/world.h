#ifndef SCENE_RESOURCES_WORLD_H
#define SCENE_RESOURCES_WORLD_H

// World: what a 3D scene shares, a scenario of the visual server and a space
// of the 3D physics server. Viewports own or share one; 3D nodes reach the
// scenario and the space through it.

#include "core/resource.h"

class Environment;

class PhysicsDirectSpaceState;

class World : public Resource {
	ZVCLASS(World, Resource);

	RID space; // empty while no 3D physics server runs
	RID scenario;
	Ref<Environment> fallback_environment;

public:
	RID get_space() const { return space; }
	RID get_scenario() const { return scenario; }

	// Used where no world-environment node sets an environment; the scenario
	// is told every time, also when the same one is set again.
	void set_fallback_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_fallback_environment() const;
	// The server's query object for the space; null without a space.
	PhysicsDirectSpaceState *get_direct_space_state();

	// The per-frame visibility pass, with the tree's frame counter.
	void _update(uint64_t p_frame);

	String get_base_extension() const override;

	World();
	~World();
};

#endif // SCENE_RESOURCES_WORLD_H
