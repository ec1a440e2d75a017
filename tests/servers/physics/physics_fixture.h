#ifndef TESTS_SERVERS_PHYSICS_FIXTURE_H
#define TESTS_SERVERS_PHYSICS_FIXTURE_H

// The physics interfaces' classes as server registration makes them, and
// the two recording servers, made fresh for each test.

#include "support/fake_physics.h"

#include "core/class_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline void register_physics_classes() {
	if (ClassDB::class_exists("PhysicsServer")) {
		return;
	}
	ClassDB::register_virtual_class<PhysicsServer>();
	ClassDB::register_virtual_class<Physics2DServer>();
	ClassDB::register_virtual_class<Physics2DDirectBodyState>();
	ClassDB::register_virtual_class<Physics2DDirectSpaceState>();
	ClassDB::register_virtual_class<Physics2DShapeQueryResult>();
	ClassDB::register_class<Physics2DTestMotionResult>();
	ClassDB::register_class<Physics2DShapeQueryParameters>();
	ClassDB::register_class<PhysicsShapeQueryParameters>();
	ClassDB::register_virtual_class<PhysicsDirectBodyState>();
	ClassDB::register_virtual_class<PhysicsDirectSpaceState>();
	ClassDB::register_virtual_class<PhysicsShapeQueryResult>();
}

class PhysicsFixture : public ::testing::Test {
protected:
	FakePhysicsServer *physics = nullptr;
	FakePhysics2DServer *physics_2d = nullptr;

	void SetUp() override {
		register_physics_classes();
		physics = memnew(FakePhysicsServer);
		physics_2d = memnew(FakePhysics2DServer);
	}

	void TearDown() override {
		memdelete(physics_2d);
		memdelete(physics);
	}

	// The names a class binds itself, in binding order.
	static std::vector<std::string> method_names(const char *p_class) {
		List<MethodInfo> methods;
		ClassDB::get_method_list(p_class, &methods, true);
		std::vector<std::string> out;
		for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			out.push_back(E->get().name.utf8().get_data());
		}
		return out;
	}

	static std::vector<std::string> constant_names(const char *p_class) {
		List<String> constants;
		ClassDB::get_integer_constant_list(p_class, &constants, true);
		std::vector<std::string> out;
		for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
			out.push_back(E->get().utf8().get_data());
		}
		return out;
	}

	static std::vector<std::string> property_names(const char *p_class) {
		List<PropertyInfo> props;
		ClassDB::get_property_list(p_class, &props, true);
		std::vector<std::string> out;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			out.push_back(E->get().name.utf8().get_data());
		}
		return out;
	}
};

#endif // TESTS_SERVERS_PHYSICS_FIXTURE_H
