#ifndef TESTS_SCENE_RESOURCES_ANIMATION_FIXTURE_H
#define TESTS_SCENE_RESOURCES_ANIMATION_FIXTURE_H

// The set-up of the animation and curve tests: the classes registered, a
// counter of "changed" signals, and small builders.

#include "core/object.h"
#include "scene/resources/animation.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

// Counts the "changed" signals of the resources it watches.
class ChangedCounter : public Object {
	ZVCLASS(ChangedCounter, Object);

protected:
	static void _bind_methods();

public:
	int count = 0;

	void _changed() { count++; }
	void watch(Object *p_resource);
};

class AnimationTest : public testing::Test {
protected:
	ChangedCounter *changes = nullptr;

	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	// A value track (index 0) with keys (time, value) inserted in order.
	static Ref<Animation> value_animation(std::initializer_list<std::pair<float, Variant>> p_keys, float p_length = 1, bool p_loop = false);
	// The key times of a track in index order.
	static std::vector<float> times(const Ref<Animation> &p_anim, int p_track);
};

#endif // TESTS_SCENE_RESOURCES_ANIMATION_FIXTURE_H
