#include "servers/physics/physics_fixture.h"
#include "support/error_capture.h"

#include <algorithm>
#include <cmath>

// The direct body states: the default integrator, the contact collider
// lookup, the deprecated alias and the script surface.

namespace {

class PhysicsBodyState : public PhysicsFixture {};

} // namespace

TEST_F(PhysicsBodyState, IntegratorCallsInOrder) {
	FakeDirectBodyState3D &body = physics->get_body_state();
	body.linear_velocity = Vector3(2, 0, 0);
	body.total_gravity = Vector3(0, -10, 0);
	body.step = 0.5;
	body.total_linear_damp = -1; // speeds up: factors are clamped from below only
	body.angular_velocity = Vector3(0, 4, 0);
	body.total_angular_damp = 1;
	body.call("integrate_forces");
	EXPECT_EQ(body.calls, (std::vector<std::string>{ "get_step", "get_linear_velocity", "get_total_gravity", "get_angular_velocity", "get_total_linear_damp", "get_total_angular_damp", "set_linear_velocity", "set_angular_velocity" }));
	EXPECT_EQ(body.linear_velocity, Vector3(3, -7.5, 0));
	EXPECT_EQ(body.angular_velocity, Vector3(0, 2, 0));

	// Damping past a whole step stops the body, gravity increment included.
	struct Row {
		float damp;
		Vector3 expected;
	};
	for (const Row &row : { Row{ 2, Vector3() }, Row{ 4, Vector3() }, Row{ 0, Vector3(2, -5, 0) } }) {
		body.linear_velocity = Vector3(2, 0, 0);
		body.total_linear_damp = row.damp;
		body.integrate_forces();
		EXPECT_EQ(body.linear_velocity, row.expected) << row.damp;
	}

	FakeDirectBodyState2D &body_2d = physics_2d->get_body_state();
	body_2d.linear_velocity = Vector2(2, 0);
	body_2d.total_gravity = Vector2(0, 10);
	body_2d.step = 0.5;
	body_2d.angular_velocity = -5;
	body_2d.total_angular_damp = 3;
	body_2d.call("integrate_forces");
	EXPECT_EQ(body_2d.calls, (std::vector<std::string>{ "get_step", "get_linear_velocity", "get_total_gravity", "get_angular_velocity", "get_total_linear_damp", "get_total_angular_damp", "set_linear_velocity", "set_angular_velocity" }));
	EXPECT_EQ(body_2d.linear_velocity, Vector2(2, 5));
	EXPECT_EQ(body_2d.angular_velocity, 0.0f);
	EXPECT_FALSE(std::signbit(body_2d.angular_velocity));
	body_2d.angular_velocity = 4;
	body_2d.total_angular_damp = 1;
	body_2d.integrate_forces();
	EXPECT_EQ(body_2d.angular_velocity, 2.0f);
}

TEST_F(PhysicsBodyState, ContactColliderObjectAndDeprecatedAlias) {
	Object *owner = memnew(Object);
	FakeContact<Vector3> contact;
	contact.collider_id = owner->get_instance_id();
	FakeDirectBodyState3D &body = physics->get_body_state();
	body.contacts.push_back(contact);
	FakeContact<Vector2> contact_2d;
	contact_2d.collider_id = owner->get_instance_id();
	contact_2d.collider_metadata = 9;
	FakeDirectBodyState2D &body_2d = physics_2d->get_body_state();
	body_2d.contacts.push_back(contact_2d);
	EXPECT_EQ(static_cast<Object *>(body.call("get_contact_collider_object", 0)), owner);
	EXPECT_EQ(static_cast<Object *>(body_2d.call("get_contact_collider_object", 0)), owner);
	EXPECT_EQ(int(body_2d.call("get_contact_collider_shape_metadata", 0)), 9);
	memdelete(owner);
	EXPECT_EQ(static_cast<Object *>(body.call("get_contact_collider_object", 0)), nullptr);
	EXPECT_EQ(body_2d.get_contact_collider_object(0), nullptr);
	EXPECT_EQ(uint64_t(body.call("get_contact_collider_id", 0)), contact.collider_id);

	ErrorCapture capture;
	body.call("apply_torqe_impulse", Vector3(1, 0, 0));
	body.call("apply_torqe_impulse", Vector3(0, 2, 0));
	EXPECT_EQ(body.torque_impulse, Vector3(1, 2, 0));
	ASSERT_EQ(capture.errors.size(), 2u);
	for (const CapturedError &e : capture.errors) {
		EXPECT_EQ(e.text, "This method is deprecated and will be removed in 3.1. Use `apply_torque_impulse` instead.");
		EXPECT_EQ(e.function, "_apply_torqe_impulse_deprecated");
		EXPECT_EQ(e.file, "servers/physics_server.cpp");
		EXPECT_EQ(e.type, ERR_HANDLER_WARNING);
	}
}

TEST_F(PhysicsBodyState, ScriptSurface) {
	for (const char *cls : { "PhysicsDirectBodyState", "Physics2DDirectBodyState", "PhysicsDirectSpaceState", "Physics2DDirectSpaceState" }) {
		EXPECT_FALSE(ClassDB::can_instance(cls)) << cls;
	}
	std::vector<std::string> names = method_names("PhysicsDirectBodyState");
	EXPECT_EQ(names.size(), 32u);
	EXPECT_EQ(names[15], "apply_torqe_impulse");
	EXPECT_EQ(names.back(), "get_space_state");
	EXPECT_EQ(std::count(names.begin(), names.end(), "get_inverse_inertia_tensor"), 0);
	std::vector<std::string> names_2d = method_names("Physics2DDirectBodyState");
	EXPECT_EQ(names_2d.size(), 27u);
	EXPECT_EQ(std::count(names_2d.begin(), names_2d.end(), "get_contact_collider_shape_metadata"), 1);

	EXPECT_EQ(property_names("PhysicsDirectBodyState"), (std::vector<std::string>{ "step", "inverse_mass", "total_angular_damp", "total_linear_damp", "inverse_inertia", "total_gravity", "center_of_mass", "principal_inertia_axes", "angular_velocity", "linear_velocity", "sleeping", "transform" }));
	EXPECT_EQ(property_names("Physics2DDirectBodyState"), (std::vector<std::string>{ "step", "inverse_mass", "inverse_inertia", "total_angular_damp", "total_linear_damp", "total_gravity", "angular_velocity", "linear_velocity", "sleeping", "transform" }));
	EXPECT_EQ(ClassDB::get_property_setter("PhysicsDirectBodyState", "step"), StringName());
	EXPECT_EQ(ClassDB::get_property_setter("Physics2DDirectBodyState", "sleeping"), StringName("set_sleep_state"));

	// The server hands out the state of a body only.
	EXPECT_EQ(physics->body_get_direct_state(physics->area_create()), nullptr);
	EXPECT_EQ(physics->call("body_get_direct_state", physics->body_create()), Variant(&physics->get_body_state()));
}
