#ifndef SERVERS_PHYSICS_2D_SERVER_H
#define SERVERS_PHYSICS_2D_SERVER_H

// The 2D physics server every engine implements and every client calls, the
// views of one body and one space it hands out during a physics step, the
// query objects scripts use, and the registry of engines that start-up picks
// one from by name.
//
// The operation lists are generated: the tables are in
// tools/gen/gen_physics_server_ops.py, which also writes the script bindings
// and the recording test double.

#include "core/list.h"
#include "core/math/math_2d.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/type_info.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "servers/physics_server_registry.h"

class Physics2DDirectSpaceState;

// The state of one body inside an engine's step. Owned by the engine and
// valid only during the callback that received it, or right after
// body_get_direct_state in the same step.
class Physics2DDirectBodyState : public Object {
	ZVCLASS(Physics2DDirectBodyState, Object);

protected:
	static void _bind_methods();

public:
	virtual Vector2 get_total_gravity() const = 0;
	virtual float get_total_linear_damp() const = 0;
	virtual float get_total_angular_damp() const = 0;

	virtual float get_inverse_mass() const = 0;
	virtual float get_inverse_inertia() const = 0;

	virtual void set_linear_velocity(const Vector2 &p_velocity) = 0;
	virtual Vector2 get_linear_velocity() const = 0;
	virtual void set_angular_velocity(float p_velocity) = 0;
	virtual float get_angular_velocity() const = 0;
	virtual void set_transform(const Transform2D &p_transform) = 0;
	virtual Transform2D get_transform() const = 0;

	virtual void set_sleep_state(bool p_enable) = 0;
	virtual bool is_sleeping() const = 0;

	// Contacts recorded in the last step, 0 .. get_contact_count() - 1.
	virtual int get_contact_count() const = 0;
	virtual Vector2 get_contact_local_position(int p_contact_idx) const = 0;
	virtual Vector2 get_contact_local_normal(int p_contact_idx) const = 0;
	virtual int get_contact_local_shape(int p_contact_idx) const = 0;
	virtual RID get_contact_collider(int p_contact_idx) const = 0;
	virtual Vector2 get_contact_collider_position(int p_contact_idx) const = 0;
	virtual ObjectID get_contact_collider_id(int p_contact_idx) const = 0;
	// The live owner of the collider; null once it is freed.
	virtual Object *get_contact_collider_object(int p_contact_idx) const;
	virtual int get_contact_collider_shape(int p_contact_idx) const = 0;
	virtual Variant get_contact_collider_shape_metadata(int p_contact_idx) const = 0;
	virtual Vector2 get_contact_collider_velocity_at_position(int p_contact_idx) const = 0;

	virtual float get_step() const = 0;
	// Gravity, then damping, through the operations above only; the angular
	// velocity is exactly 0 once its damping passes a whole step.
	virtual void integrate_forces();

	virtual Physics2DDirectSpaceState *get_space_state() = 0;

	Physics2DDirectBodyState() {}
};

// The shape, placement, motion and filter of a script's shape query.
class Physics2DShapeQueryParameters : public Reference {
	ZVCLASS(Physics2DShapeQueryParameters, Reference);
	friend class Physics2DDirectSpaceState;

	RID shape;
	Transform2D transform;
	Vector2 motion;
	float margin = 0;
	Set<RID> exclude;
	uint32_t collision_mask = 0x7FFFFFFF;

protected:
	static void _bind_methods();

public:
	void set_shape(const RES &p_shape);
	void set_shape_rid(const RID &p_shape);
	RID get_shape_rid() const;

	void set_transform(const Transform2D &p_transform);
	Transform2D get_transform() const;

	void set_motion(const Vector2 &p_motion);
	Vector2 get_motion() const;

	void set_margin(float p_margin);
	float get_margin() const;

	// Scripts call it "collision_layer".
	void set_collision_mask(int p_collision_mask);
	int get_collision_mask() const;

	void set_exclude(const Vector<RID> &p_exclude);
	// In RID order.
	Vector<RID> get_exclude() const;

	Physics2DShapeQueryParameters() {}
};

// The immediate queries of one space, owned by the server; usable on the
// main thread between the physics step's query flush and the next step. An
// object takes part only when its layer shares a bit with the mask and it is
// not excluded; every shape query sweeps its shape along a motion.
class Physics2DDirectSpaceState : public Object {
	ZVCLASS(Physics2DDirectSpaceState, Object);

	Array _intersect_point(const Vector2 &p_point, int p_max_results = 32, const Vector<RID> &p_exclude = Vector<RID>(), uint32_t p_collision_mask = 0x7FFFFFFF);
	Dictionary _intersect_ray(const Vector2 &p_from, const Vector2 &p_to, const Vector<RID> &p_exclude = Vector<RID>(), uint32_t p_collision_mask = 0x7FFFFFFF);
	Array _intersect_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results = 32);
	Array _cast_motion(const Ref<Physics2DShapeQueryParameters> &p_shape_query);
	Array _collide_shape(const Ref<Physics2DShapeQueryParameters> &p_shape_query, int p_max_results = 32);
	Dictionary _get_rest_info(const Ref<Physics2DShapeQueryParameters> &p_shape_query);

protected:
	static void _bind_methods();

public:
	struct RayResult {
		Vector2 position;
		Vector2 normal;
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
		Variant metadata;
	};

	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
		Variant metadata;
	};

	struct ShapeRestInfo {
		Vector2 point;
		Vector2 normal;
		RID rid;
		ObjectID collider_id = 0;
		int shape = 0;
		Vector2 linear_velocity;
		Variant metadata;
	};

	// The collision object the segment from p_from to p_to hits first.
	virtual bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;
	// Up to p_result_max shapes containing p_point; how many were found.
	// Picking queries (p_pick_point) see only pickable objects.
	virtual int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_pick_point = false) = 0;
	virtual int intersect_shape(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;
	// True with both fractions 1 when nothing is in the way; false, the outs
	// untouched, when the shape starts inside something; otherwise true with
	// r_closest_safe < r_closest_unsafe.
	virtual bool cast_motion(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, float p_margin, float &r_closest_safe, float &r_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;
	// One pair of points per contact (on the query shape, on the other),
	// at most p_result_max pairs into room for 2 * p_result_max points.
	virtual bool collide_shape(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, float p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;
	virtual bool rest_info(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;

	Physics2DDirectSpaceState() {}
};

// A result list nothing fills; scripts can name it.
class Physics2DShapeQueryResult : public Reference {
	ZVCLASS(Physics2DShapeQueryResult, Reference);

	Vector<Physics2DDirectSpaceState::ShapeResult> result;

	friend class Physics2DDirectSpaceState;

protected:
	static void _bind_methods();

public:
	int get_result_count() const;
	RID get_result_rid(int p_idx) const;
	ObjectID get_result_object_id(int p_idx) const;
	Object *get_result_object(int p_idx) const;
	int get_result_object_shape(int p_idx) const;

	Physics2DShapeQueryResult() {}
};

class Physics2DTestMotionResult;

// Every object is named by an RID from a create operation and freed with
// free. Callbacks hold their receiver by instance id and run on the main
// thread in flush_queries. The most recently constructed server is the
// singleton, so a wrapper built around an engine takes its place.
class Physics2DServer : public Object {
	ZVCLASS(Physics2DServer, Object);

	static Physics2DServer *singleton;

protected:
	static void _bind_methods();

public:
#include "servers/physics_2d_server_enums.gen.h"

	// What body_test_motion found; the caller owns it.
	struct MotionResult {
		Vector2 motion;
		Vector2 remainder;
		Vector2 collision_point;
		Vector2 collision_normal;
		Vector2 collider_velocity;
		int collision_local_shape = 0;
		ObjectID collider_id = 0;
		RID collider;
		int collider_shape = 0;
		Variant collider_metadata;
	};

	static Physics2DServer *get_singleton();

	// What scripts call as body_test_motion: the engine fills p_result's
	// record in place; a null result only asks whether the motion collides.
	virtual bool _body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, float p_margin, const Ref<Physics2DTestMotionResult> &p_result);

#include "servers/physics_2d_server_ops.gen.h"

	Physics2DServer();
	virtual ~Physics2DServer();
};

// The record of a script's body_test_motion, filled by the engine.
class Physics2DTestMotionResult : public Reference {
	ZVCLASS(Physics2DTestMotionResult, Reference);

	Physics2DServer::MotionResult result;
	friend class Physics2DServer;

protected:
	static void _bind_methods();

public:
	Physics2DServer::MotionResult *get_result_ptr() const { return const_cast<Physics2DServer::MotionResult *>(&result); }

	Vector2 get_motion() const;
	Vector2 get_motion_remainder() const;
	Vector2 get_collision_point() const;
	Vector2 get_collision_normal() const;
	Vector2 get_collider_velocity() const;
	ObjectID get_collider_id() const;
	RID get_collider_rid() const;
	// The live collider; null once it is freed.
	Object *get_collider() const;
	int get_collider_shape() const;

	Physics2DTestMotionResult() {}
};

// The 2D engines, by name. Reports name this file's source.
class Physics2DServerManager {
public:
	typedef Physics2DServer *(*CreatePhysics2DServerCallback)();

	PHYSICS_SERVER_REGISTRY_DECLARE(Physics2DServer, CreatePhysics2DServerCallback, physics_2d_servers)
};

VARIANT_ENUM_CAST(Physics2DServer::ShapeType)
VARIANT_ENUM_CAST(Physics2DServer::SpaceParameter)
VARIANT_ENUM_CAST(Physics2DServer::AreaParameter)
VARIANT_ENUM_CAST(Physics2DServer::AreaSpaceOverrideMode)
VARIANT_ENUM_CAST(Physics2DServer::BodyMode)
VARIANT_ENUM_CAST(Physics2DServer::BodyParameter)
VARIANT_ENUM_CAST(Physics2DServer::BodyState)
VARIANT_ENUM_CAST(Physics2DServer::JointType)
VARIANT_ENUM_CAST(Physics2DServer::JointParam)
VARIANT_ENUM_CAST(Physics2DServer::PinJointParam)
VARIANT_ENUM_CAST(Physics2DServer::DampedStringParam)
VARIANT_ENUM_CAST(Physics2DServer::CCDMode)
VARIANT_ENUM_CAST(Physics2DServer::AreaBodyStatus)
VARIANT_ENUM_CAST(Physics2DServer::ProcessInfo)

#endif // SERVERS_PHYSICS_2D_SERVER_H
