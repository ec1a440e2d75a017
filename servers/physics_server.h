#ifndef SERVERS_PHYSICS_SERVER_H
#define SERVERS_PHYSICS_SERVER_H

// The 3D physics server every engine implements and every client calls, the
// views of one body and one space it hands out during a physics step, the
// query objects scripts use, and the registry of engines that start-up picks
// one from by name.
//
// The operation lists are generated: the tables are in
// tools/gen/gen_physics_server_ops.py, which also writes the script bindings
// and the recording test double.

#include "core/list.h"
#include "core/math/math_2d.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"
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

class PhysicsDirectSpaceState;

// The state of one body inside an engine's step: what acts on it, its
// velocities, its contacts of the last step. Owned by the engine and valid
// only during the callback that received it, or right after
// body_get_direct_state in the same step.
class PhysicsDirectBodyState : public Object {
	ZVCLASS(PhysicsDirectBodyState, Object);

protected:
	static void _bind_methods();

	// The old misspelt script name; warns at every call.
	void _apply_torqe_impulse_deprecated(const Vector3 &p_j);

public:
	virtual Vector3 get_total_gravity() const = 0;
	virtual float get_total_angular_damp() const = 0;
	virtual float get_total_linear_damp() const = 0;

	virtual Vector3 get_center_of_mass() const = 0;
	virtual Basis get_principal_inertia_axes() const = 0;
	virtual float get_inverse_mass() const = 0;
	virtual Vector3 get_inverse_inertia() const = 0;
	virtual Basis get_inverse_inertia_tensor() const = 0;

	virtual void set_linear_velocity(const Vector3 &p_velocity) = 0;
	virtual Vector3 get_linear_velocity() const = 0;
	virtual void set_angular_velocity(const Vector3 &p_velocity) = 0;
	virtual Vector3 get_angular_velocity() const = 0;
	virtual void set_transform(const Transform &p_transform) = 0;
	virtual Transform get_transform() const = 0;

	// Position relative to the body, in the engine's frame.
	virtual void add_force(const Vector3 &p_force, const Vector3 &p_pos) = 0;
	virtual void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) = 0;
	virtual void apply_torque_impulse(const Vector3 &p_j) = 0;

	virtual void set_sleep_state(bool p_sleep) = 0;
	virtual bool is_sleeping() const = 0;

	// Contacts recorded in the last step, 0 .. get_contact_count() - 1.
	virtual int get_contact_count() const = 0;
	virtual Vector3 get_contact_local_position(int p_contact_idx) const = 0;
	virtual Vector3 get_contact_local_normal(int p_contact_idx) const = 0;
	virtual int get_contact_local_shape(int p_contact_idx) const = 0;
	virtual RID get_contact_collider(int p_contact_idx) const = 0;
	virtual Vector3 get_contact_collider_position(int p_contact_idx) const = 0;
	virtual ObjectID get_contact_collider_id(int p_contact_idx) const = 0;
	// The live owner of the collider; null once it is freed.
	virtual Object *get_contact_collider_object(int p_contact_idx) const;
	virtual int get_contact_collider_shape(int p_contact_idx) const = 0;
	virtual Vector3 get_contact_collider_velocity_at_position(int p_contact_idx) const = 0;

	virtual float get_step() const = 0;
	// Gravity, then damping, through the operations above only, so it works
	// over any engine's body. Factors are clamped from below at 0 only.
	virtual void integrate_forces();

	virtual PhysicsDirectSpaceState *get_space_state() = 0;

	PhysicsDirectBodyState() {}
};

// The shape, placement and filter of a script's shape query.
class PhysicsShapeQueryParameters : public Reference {
	ZVCLASS(PhysicsShapeQueryParameters, Reference);
	friend class PhysicsDirectSpaceState;

	RID shape;
	Transform transform;
	float margin = 0;
	Set<RID> exclude;
	uint32_t collision_mask = 0x7FFFFFFF;

protected:
	static void _bind_methods();

public:
	void set_shape(const RES &p_shape);
	void set_shape_rid(const RID &p_shape);
	RID get_shape_rid() const;

	void set_transform(const Transform &p_transform);
	Transform get_transform() const;

	void set_margin(float p_margin);
	float get_margin() const;

	void set_collision_mask(int p_collision_mask);
	int get_collision_mask() const;

	void set_exclude(const Vector<RID> &p_exclude);
	// In RID order.
	Vector<RID> get_exclude() const;

	PhysicsShapeQueryParameters() {}
};

// The immediate queries of one space, owned by the server; usable on the
// main thread between the physics step's query flush and the next step. An
// object takes part in a query only when its layer shares a bit with the
// mask and it is not excluded.
class PhysicsDirectSpaceState : public Object {
	ZVCLASS(PhysicsDirectSpaceState, Object);

	Dictionary _intersect_ray(const Vector3 &p_from, const Vector3 &p_to, const Vector<RID> &p_exclude = Vector<RID>(), uint32_t p_collision_mask = 0x7FFFFFFF);
	Array _intersect_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results = 32);
	Array _cast_motion(const Ref<PhysicsShapeQueryParameters> &p_shape_query, const Vector3 &p_motion);
	Array _collide_shape(const Ref<PhysicsShapeQueryParameters> &p_shape_query, int p_max_results = 32);
	Dictionary _get_rest_info(const Ref<PhysicsShapeQueryParameters> &p_shape_query);

protected:
	static void _bind_methods();

public:
	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	struct RayResult {
		Vector3 position;
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	struct ShapeRestInfo {
		Vector3 point;
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		int shape = 0;
		Vector3 linear_velocity;
	};

	// Up to p_result_max shapes containing p_point; how many were found.
	virtual int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;
	// The collision object the segment from p_from to p_to hits first.
	// Picking queries (p_pick_ray) see only ray-pickable objects.
	virtual bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_pick_ray = false) = 0;
	// Up to p_result_max shapes overlapping the shape at p_xform grown by
	// p_margin; how many were found.
	virtual int intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;
	// Sweeps the shape along p_motion. Every engine answers alike: true with
	// both fractions 1 when nothing is in the way; false, the outs untouched,
	// when the shape starts inside something; otherwise true with
	// r_closest_safe < r_closest_unsafe, moving by the safe fraction being
	// free of contact. r_info, when given, receives the contact found.
	virtual bool cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &r_closest_safe, float &r_closest_unsafe, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, ShapeRestInfo *r_info = nullptr) = 0;
	// One pair of points per contact (on the query shape, on the other),
	// at most p_result_max pairs into room for 2 * p_result_max points.
	virtual bool collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;
	virtual bool rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF) = 0;
	virtual Vector3 get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const = 0;

	PhysicsDirectSpaceState() {}
};

// A result list nothing fills; scripts can name it.
class PhysicsShapeQueryResult : public Reference {
	ZVCLASS(PhysicsShapeQueryResult, Reference);

	Vector<PhysicsDirectSpaceState::ShapeResult> result;

	friend class PhysicsDirectSpaceState;

protected:
	static void _bind_methods();

public:
	int get_result_count() const;
	RID get_result_rid(int p_idx) const;
	ObjectID get_result_object_id(int p_idx) const;
	Object *get_result_object(int p_idx) const;
	int get_result_object_shape(int p_idx) const;

	PhysicsShapeQueryResult() {}
};

// Main thread only: no command queue, no thread of its own. Every object is
// named by an RID from a create operation and freed with free. Callbacks
// (area monitors, force integration) hold their receiver by instance id and
// run on the main thread in flush_queries or step.
class PhysicsServer : public Object {
	ZVCLASS(PhysicsServer, Object);

	static PhysicsServer *singleton;

protected:
	static void _bind_methods();

public:
#include "servers/physics_server_enums.gen.h"

	// What body_test_motion found; the caller owns it.
	struct MotionResult {
		Vector3 motion;
		Vector3 remainder;
		Vector3 collision_point;
		Vector3 collision_normal;
		Vector3 collider_velocity;
		int collision_local_shape = 0;
		ObjectID collider_id = 0;
		RID collider;
		int collider_shape = 0;
		Variant collider_metadata;
	};

	static PhysicsServer *get_singleton();

#include "servers/physics_server_ops.gen.h"

	PhysicsServer();
	virtual ~PhysicsServer();
};

// The 3D engines, by name. Reports name this file's source.
class PhysicsServerManager {
public:
	typedef PhysicsServer *(*CreatePhysicsServerCallback)();

	PHYSICS_SERVER_REGISTRY_DECLARE(PhysicsServer, CreatePhysicsServerCallback, physics_servers)
};

VARIANT_ENUM_CAST(PhysicsServer::ShapeType)
VARIANT_ENUM_CAST(PhysicsServer::SpaceParameter)
VARIANT_ENUM_CAST(PhysicsServer::AreaParameter)
VARIANT_ENUM_CAST(PhysicsServer::AreaSpaceOverrideMode)
VARIANT_ENUM_CAST(PhysicsServer::BodyMode)
VARIANT_ENUM_CAST(PhysicsServer::BodyParameter)
VARIANT_ENUM_CAST(PhysicsServer::BodyState)
VARIANT_ENUM_CAST(PhysicsServer::BodyAxis)
VARIANT_ENUM_CAST(PhysicsServer::PinJointParam)
VARIANT_ENUM_CAST(PhysicsServer::JointType)
VARIANT_ENUM_CAST(PhysicsServer::HingeJointParam)
VARIANT_ENUM_CAST(PhysicsServer::HingeJointFlag)
VARIANT_ENUM_CAST(PhysicsServer::SliderJointParam)
VARIANT_ENUM_CAST(PhysicsServer::ConeTwistJointParam)
VARIANT_ENUM_CAST(PhysicsServer::G6DOFJointAxisParam)
VARIANT_ENUM_CAST(PhysicsServer::G6DOFJointAxisFlag)
VARIANT_ENUM_CAST(PhysicsServer::AreaBodyStatus)
VARIANT_ENUM_CAST(PhysicsServer::ProcessInfo)
VARIANT_ENUM_CAST(Vector3::Axis)

#endif // SERVERS_PHYSICS_SERVER_H
