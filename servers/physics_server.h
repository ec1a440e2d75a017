#ifndef SERVERS_PHYSICS_SERVER_H
#define SERVERS_PHYSICS_SERVER_H

// The 3D physics server as the frame loop and the monitors drive it, and the
// registry of physics engines that start-up picks one from by name.

#include "core/math/math_2d.h"
#include "core/math/vector3.h"
#include "core/object.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "servers/physics_server_registry.h"

// The immediate queries of one space, owned by the server; usable on the
// main thread between the physics step's query flush and the next step.
class PhysicsDirectSpaceState : public Object {
	ZVCLASS(PhysicsDirectSpaceState, Object);

public:
	struct RayResult {
		Vector3 position;
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	// Up to p_result_max shapes containing p_point; how many were found.
	virtual int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;
	// The collision object the segment from p_from to p_to hits first.
	// Picking queries (p_pick_ray) see only ray-pickable objects.
	virtual bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_pick_ray = false) = 0;

	PhysicsDirectSpaceState() {}
};

class PhysicsServer : public Object {
	ZVCLASS(PhysicsServer, Object);

	static PhysicsServer *singleton;

public:
	enum ProcessInfo {
		INFO_ACTIVE_OBJECTS,
		INFO_COLLISION_PAIRS,
		INFO_ISLAND_COUNT,
	};

	// The parameters of an area, or of a space's own area.
	enum AreaParameter {
		AREA_PARAM_GRAVITY,
		AREA_PARAM_GRAVITY_VECTOR,
		AREA_PARAM_GRAVITY_IS_POINT,
		AREA_PARAM_GRAVITY_DISTANCE_SCALE,
		AREA_PARAM_GRAVITY_POINT_ATTENUATION,
		AREA_PARAM_LINEAR_DAMP,
		AREA_PARAM_ANGULAR_DAMP,
		AREA_PARAM_PRIORITY,
	};

	static PhysicsServer *get_singleton();

	// --- Spaces ---

	// A new space with its own default area; only active spaces step.
	virtual RID space_create() = 0;
	virtual void space_set_active(RID p_space, bool p_active) = 0;
	// The space's query object, owned by the server; null when refused.
	virtual PhysicsDirectSpaceState *space_get_direct_state(RID p_space) = 0;
	// Keeps up to p_max_contacts contact points for debug drawing.
	virtual void space_set_debug_contacts(RID p_space, int p_max_contacts) = 0;
	virtual Vector<Vector3> space_get_contacts(RID p_space) const = 0;
	// How many of those points the last step filled.
	virtual int space_get_contact_count(RID p_space) const = 0;

	// --- Areas ---

	// Given a space, sets the parameter of the space's own area.
	virtual void area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) = 0;

	// Frees any object of this server.
	virtual void free(RID p_rid) = 0;

	// Whether the simulation steps at all; pausing the game turns it off.
	virtual void set_active(bool p_active) = 0;

	virtual void init() = 0;
	virtual void step(float p_step) = 0;
	// Hands queued work back to the main thread.
	virtual void sync() = 0;
	// Delivers the body and area callbacks of the last step.
	virtual void flush_queries() = 0;
	virtual void finish() = 0;

	// That counter of the last physics step.
	virtual int get_process_info(ProcessInfo p_info) = 0;

	PhysicsServer();
	virtual ~PhysicsServer();
};

class PhysicsServerManager : public PhysicsServerRegistry<PhysicsServer> {
public:
	// The project setting that names the engine to start.
	static const String setting_property_name;
};

#endif // SERVERS_PHYSICS_SERVER_H
