#ifndef TESTS_SCENE_RESOURCES_SHAPE_FIXTURE_H
#define TESTS_SCENE_RESOURCES_SHAPE_FIXTURE_H

// Helpers of the collision shape tests: what a shape sent to the recording
// physics servers, and Variant comparison within float rounding (the shapes
// keep 32-bit reals and send them widened).

#include "core/variant.h"
#include "scene/scene_fixture.h"

#include <string>

// Equal types and, for numbers and the math and array types, equal within
// p_eps per component; other types by ==.
::testing::AssertionResult variant_near(const Variant &p_a, const Variant &p_b, double p_eps = 1e-4);

// The shape_set_data calls the fake received for that RID, in order.
std::vector<Variant> sent_data(const FakeLog &p_log, RID p_rid);

#endif // TESTS_SCENE_RESOURCES_SHAPE_FIXTURE_H
