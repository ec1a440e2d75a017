#include "servers/physics/physics_fixture.h"
#include "support/error_capture.h"

#include "core/method_bind.h"

#include <algorithm>

// What scripts see of the two physics servers, and their singletons.

namespace {

struct ConstantRow {
	const char *name;
	int value;
	const char *enum_name;
};

bool has(const std::vector<std::string> &p_list, const std::string &p_name) {
	return std::find(p_list.begin(), p_list.end(), p_name) != p_list.end();
}

std::string arg_class(const char *p_class, const char *p_method, int p_arg) {
	MethodBind *bind = ClassDB::get_method(p_class, p_method);
	return bind ? String(bind->get_argument_info(p_arg).class_name).utf8().get_data() : "";
}

class PhysicsBindings : public PhysicsFixture {};

} // namespace

TEST_F(PhysicsBindings, Server3DScriptSurface) {
	std::vector<std::string> names = method_names("PhysicsServer");
	ASSERT_EQ(names.size(), 105u);
	EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), (std::vector<std::string>{ "shape_create", "shape_set_data", "shape_get_type", "shape_get_data" }));
	EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()), (std::vector<std::string>{ "free_rid", "set_active", "get_process_info" }));
	// Layer before mask, and the body group right after the areas.
	EXPECT_LT(std::find(names.begin(), names.end(), "area_set_collision_layer"), std::find(names.begin(), names.end(), "area_set_collision_mask"));
	EXPECT_EQ(*(std::find(names.begin(), names.end(), "area_is_ray_pickable") + 1), "body_create");
	for (const char *unbound : { "free", "init", "step", "sync", "flush_queries", "finish", "body_test_motion", "shape_set_custom_solver_bias", "joint_create_hinge_simple", "area_set_area_monitor_callback", "body_set_applied_force" }) {
		EXPECT_FALSE(has(names, unbound)) << unbound;
	}

	std::vector<std::string> constants = constant_names("PhysicsServer");
	ASSERT_EQ(constants.size(), 121u);
	// The joint enumerations come with the joint methods, the rest after.
	EXPECT_EQ(constants.front(), "JOINT_PIN");
	EXPECT_EQ(constants[5], "PIN_JOINT_BIAS");
	EXPECT_EQ(constants[63], "SHAPE_PLANE");
	EXPECT_EQ(constants.back(), "BODY_AXIS_ANGULAR_Z");
	const ConstantRow rows[] = {
		{ "SHAPE_HEIGHTMAP", 7, "ShapeType" },
		{ "SHAPE_CUSTOM", 8, "ShapeType" },
		{ "AREA_SPACE_OVERRIDE_COMBINE_REPLACE", 2, "AreaSpaceOverrideMode" },
		{ "AREA_SPACE_OVERRIDE_REPLACE", 3, "AreaSpaceOverrideMode" },
		{ "BODY_MODE_RIGID", 2, "BodyMode" },
		{ "BODY_PARAM_MAX", 6, "BodyParameter" },
		{ "SLIDER_JOINT_MAX", 22, "SliderJointParam" },
		{ "HINGE_JOINT_LIMIT_UPPER", 1, "HingeJointParam" },
		{ "HINGE_JOINT_LIMIT_LOWER", 2, "HingeJointParam" },
		{ "G6DOF_JOINT_LINEAR_LOWER_LIMIT", 0, "G6DOFJointAxisParam" },
		{ "G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT", 13, "G6DOFJointAxisParam" },
		{ "BODY_AXIS_ANGULAR_Z", 32, "BodyAxis" },
		{ "SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS", 7, "SpaceParameter" },
		{ "INFO_ISLAND_COUNT", 2, "ProcessInfo" },
	};
	for (const ConstantRow &row : rows) {
		EXPECT_EQ(ClassDB::get_integer_constant("PhysicsServer", row.name), row.value) << row.name;
		EXPECT_EQ(ClassDB::get_integer_constant_enum("PhysicsServer", row.name, true), StringName(row.enum_name)) << row.name;
	}
	EXPECT_EQ(arg_class("PhysicsServer", "shape_create", 0), "PhysicsServer.ShapeType");
	EXPECT_EQ(arg_class("PhysicsServer", "generic_6dof_joint_set_param", 1), "Vector3.Axis");
	EXPECT_EQ(arg_class("PhysicsServer", "generic_6dof_joint_get_flag", 2), "PhysicsServer.G6DOFJointAxisFlag");

	// Script calls reach the server with the defaults filled in.
	RID area = physics->area_create();
	RID shape = physics->shape_create(PhysicsServer::SHAPE_BOX);
	physics->log.clear();
	physics->call("area_add_shape", area, shape);
	physics->call("body_create");
	physics->call("free_rid", shape);
	// Instance ids keep all 64 bits.
	RID body = physics->body_create();
	physics->call("body_attach_object_instance_id", body, uint64_t(0x100000005));
	std::vector<FakeCall> calls = physics->log.get();
	ASSERT_EQ(calls.size(), 5u);
	EXPECT_EQ(calls[0].name, "area_add_shape");
	EXPECT_EQ(Transform(calls[0].args[2]), Transform());
	EXPECT_EQ(calls[1].name, "body_create");
	EXPECT_EQ(int(calls[1].args[0]), 2);
	EXPECT_EQ(calls[1].args[1], Variant(false));
	EXPECT_EQ(calls[2].name, "free");
	EXPECT_EQ(uint64_t(calls[4].args[1]), uint64_t(0x100000005));
	EXPECT_EQ(physics->get_object(shape), nullptr);
}

TEST_F(PhysicsBindings, Server2DScriptSurface) {
	std::vector<std::string> names = method_names("Physics2DServer");
	ASSERT_EQ(names.size(), 92u);
	EXPECT_EQ(names.front(), "line_shape_create");
	EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()), (std::vector<std::string>{ "free_rid", "set_active", "get_process_info" }));
	EXPECT_TRUE(has(names, "body_test_motion"));
	for (const char *unbound : { "free", "pin_joint_set_param", "end_sync", "shape_collide", "body_collide_shape", "_body_test_motion", "area_set_pickable" }) {
		EXPECT_FALSE(has(names, unbound)) << unbound;
	}

	std::vector<std::string> constants = constant_names("Physics2DServer");
	ASSERT_EQ(constants.size(), 63u);
	EXPECT_EQ(constants.front(), "SPACE_PARAM_CONTACT_RECYCLE_RADIUS");
	EXPECT_EQ(constants.back(), "INFO_ISLAND_COUNT");
	EXPECT_FALSE(has(constants, "PIN_JOINT_SOFTNESS"));
	const ConstantRow rows[] = {
		{ "BODY_MODE_CHARACTER", 3, "BodyMode" },
		{ "BODY_PARAM_INERTIA", 3, "BodyParameter" },
		{ "BODY_PARAM_MAX", 7, "BodyParameter" },
		{ "SHAPE_CONCAVE_POLYGON", 7, "ShapeType" },
		{ "DAMPED_STRING_DAMPING", 2, "DampedStringParam" },
		{ "CCD_MODE_CAST_SHAPE", 2, "CCDMode" },
		{ "SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS", 6, "SpaceParameter" },
		{ "JOINT_DAMPED_SPRING", 2, "JointType" },
	};
	for (const ConstantRow &row : rows) {
		EXPECT_EQ(ClassDB::get_integer_constant("Physics2DServer", row.name), row.value) << row.name;
		EXPECT_EQ(ClassDB::get_integer_constant_enum("Physics2DServer", row.name, true), StringName(row.enum_name)) << row.name;
	}
	EXPECT_EQ(arg_class("Physics2DServer", "body_set_mode", 1), "Physics2DServer.BodyMode");

	MethodBind *motion = ClassDB::get_method("Physics2DServer", "body_test_motion");
	ASSERT_NE(motion, nullptr);
	EXPECT_FLOAT_EQ(float(motion->get_default_argument(3)), 0.08f);
	EXPECT_EQ(motion->get_default_argument(4).get_type(), Variant::NIL);

	// Omitted bodies arrive as empty RIDs; shapes keep their data.
	physics_2d->call("groove_joint_create", Vector2(0, 0), Vector2(0, 10), Vector2(5, 5));
	std::vector<FakeCall> grooves = physics_2d->log.named("groove_joint_create");
	ASSERT_EQ(grooves.size(), 1u);
	EXPECT_EQ(RID(grooves[0].args[3]), RID());
	EXPECT_EQ(RID(grooves[0].args[4]), RID());
	RID circle = physics_2d->call("circle_shape_create");
	physics_2d->call("shape_set_data", circle, 4.5);
	EXPECT_EQ(int(physics_2d->call("shape_get_type", circle)), int(Physics2DServer::SHAPE_CIRCLE));
	EXPECT_EQ(float(physics_2d->call("shape_get_data", circle)), 4.5f);
}

TEST_F(PhysicsBindings, TestMotionResultFilledInPlace) {
	EXPECT_EQ(property_names("Physics2DTestMotionResult"), (std::vector<std::string>{ "motion", "motion_remainder", "collision_point", "collision_normal", "collider_velocity", "collider_id", "collider_rid", "collider", "collider_shape" }));
	List<PropertyInfo> props;
	ClassDB::get_property_list("Physics2DTestMotionResult", &props, true);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		EXPECT_EQ(ClassDB::get_property_setter("Physics2DTestMotionResult", E->get().name), StringName()) << String(E->get().name).utf8().get_data();
		EXPECT_EQ(int(E->get().hint), E->get().name == "collider_id" ? 22 : 0);
	}

	Object *collider = memnew(Object);
	const ObjectID id = collider->get_instance_id();
	RID body = physics_2d->body_create();
	physics_2d->test_motion_collides = true;
	physics_2d->test_motion_result.motion = Vector2(1, 0);
	physics_2d->test_motion_result.remainder = Vector2(2, 0);
	physics_2d->test_motion_result.collision_normal = Vector2(0, -1);
	physics_2d->test_motion_result.collider_id = id;
	physics_2d->test_motion_result.collider_shape = 3;

	// Without a result object only the answer comes back.
	EXPECT_EQ(physics_2d->call("body_test_motion", body, Transform2D(), Vector2(3, 0)), Variant(true));
	EXPECT_EQ(physics_2d->log.named("body_test_motion").back().args[4], Variant(false));

	Ref<Physics2DTestMotionResult> result;
	result.instance();
	EXPECT_EQ(result->get_collider_id(), 0u);
	EXPECT_EQ(physics_2d->call("body_test_motion", body, Transform2D(), Vector2(3, 0), 0.5, result), Variant(true));
	FakeCall call = physics_2d->log.named("body_test_motion").back();
	EXPECT_FLOAT_EQ(float(call.args[3]), 0.5f);
	EXPECT_EQ(result->get("motion"), Variant(Vector2(1, 0)));
	EXPECT_EQ(result->get_motion_remainder(), Vector2(2, 0));
	EXPECT_EQ(result->get_collision_normal(), Vector2(0, -1));
	EXPECT_EQ(result->get_collider_shape(), 3);
	EXPECT_EQ(result->get_collider(), collider);

	memdelete(collider);
	EXPECT_EQ(result->get_collider(), nullptr);
	EXPECT_EQ(result->get_collider_id(), id);
	EXPECT_EQ(static_cast<Object *>(result->get("collider")), nullptr);
}

TEST_F(PhysicsBindings, Singletons) {
	// 3D: one server; a second is refused and leaves the first in place.
	EXPECT_EQ(PhysicsServer::get_singleton(), physics);
	{
		ErrorCapture capture;
		FakePhysicsServer *second = memnew(FakePhysicsServer);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' singleton != __null ' is true." });
		EXPECT_EQ(PhysicsServer::get_singleton(), physics);
		memdelete(second);
	}
	EXPECT_EQ(PhysicsServer::get_singleton(), physics);

	// 2D: the newest wins; destroying an older one leaves it in place.
	FakePhysics2DServer *wrapper = memnew(FakePhysics2DServer);
	EXPECT_EQ(Physics2DServer::get_singleton(), wrapper);
	memdelete(physics_2d);
	EXPECT_EQ(Physics2DServer::get_singleton(), wrapper);
	physics_2d = wrapper;

	memdelete(physics);
	EXPECT_EQ(PhysicsServer::get_singleton(), nullptr);
	physics = memnew(FakePhysicsServer);
	EXPECT_EQ(PhysicsServer::get_singleton(), physics);
}

// The recording double in front of another server records and forwards.
TEST_F(PhysicsBindings, RecordingDoubleForwards) {
	FakePhysics2DServer *recorder = memnew(FakePhysics2DServer); // newest: the singleton
	recorder->forward = physics_2d;
	RID body = recorder->call("body_create");
	RID shape = recorder->call("rectangle_shape_create");
	recorder->call("shape_set_data", shape, Vector2(3, 4));
	EXPECT_NE(physics_2d->get_object(body), nullptr);
	EXPECT_EQ(recorder->get_object(body), nullptr);
	EXPECT_EQ(Vector2(recorder->call("shape_get_data", shape)), Vector2(3, 4));
	EXPECT_EQ(recorder->log.names(), (std::vector<std::string>{ "body_create", "rectangle_shape_create", "shape_set_data", "shape_get_data" }));
	EXPECT_EQ(physics_2d->log.names(), recorder->log.names());
	memdelete(recorder);
}
