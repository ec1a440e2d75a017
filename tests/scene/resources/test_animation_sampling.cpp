// Reading animations: the key search, interpolation with loop wrap, eased
// and held transitions, cubic blending by value kind, and key windows split
// at the loop point.

#include "scene/resources/animation_fixture.h"

#include "core/math/math_funcs.h"
#include "support/error_capture.h"

#include <string>

namespace {

std::vector<int> indices(const List<int> &p_list) {
	std::vector<int> out;
	for (const List<int>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

} // namespace

TEST_F(AnimationTest, KeySearchFindsTheLastKeyAtOrBefore) {
	Ref<Animation> anim = value_animation({ { 1, 0 }, { 2, 0 } }, 3);
	struct Case {
		float time;
		bool exact;
		int expected;
	};
	const Case cases[] = {
		{ 1.5f, false, 0 }, { 1.5f, true, -1 }, { 2, false, 1 }, { 2, true, 1 },
		{ 0.5f, false, -1 }, { 0.5f, true, -1 }, { 9, false, 1 }, { 1, true, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.time << (c.exact ? " exact" : ""));
		EXPECT_EQ(anim->track_find_key(0, c.time, c.exact), c.expected);
	}
	anim->add_track(Animation::TYPE_METHOD);
	EXPECT_EQ(anim->track_find_key(1, 1), -1);
}

TEST_F(AnimationTest, ValueTracksInterpolateAndWrap) {
	struct Case {
		bool loop;
		bool wrap;
		float time;
		Variant expected;
	};
	// Keys 0.2 -> 0.0 and 0.8 -> 1.0, length 1, linear.
	const Case cases[] = {
		{ true, true, 0.1f, 0.25 }, // before the first key: from the last one across the loop
		{ true, true, 0.9f, 0.75 },
		{ true, true, 0.5f, 0.5 },
		{ true, false, 0.1f, 0.0 }, // no wrap: the first key holds
		{ true, false, 0.9f, 1.0 },
		{ false, true, 0.1f, Variant() }, // nothing before the first key
		{ false, true, 0.9f, 1.0 },
		{ false, true, 5, 1.0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.loop << c.wrap << " " << c.time);
		Ref<Animation> anim = value_animation({ { 0.2f, 0.0 }, { 0.8f, 1.0 } }, 1, c.loop);
		anim->track_set_interpolation_loop_wrap(0, c.wrap);
		Variant got = anim->value_track_interpolate(0, c.time);
		ASSERT_EQ(got.get_type(), c.expected.get_type());
		if (c.expected.get_type() == Variant::REAL) {
			EXPECT_NEAR(double(got), double(c.expected), 1e-6);
		}
	}

	// Keys at 0 and 1 of a looping length 1: at 1 the wrap step has no
	// length, so the key at 1 holds.
	Ref<Animation> edge = value_animation({ { 0, 0.0 }, { 1, 1.0 } }, 1, true);
	EXPECT_EQ(float(edge->value_track_interpolate(0, 1)), 1.0f);
	EXPECT_NEAR(float(edge->value_track_interpolate(0, 0.25f)), 0.25f, 1e-6);

	// A key past the length is stored but closes no segment.
	Ref<Animation> late = value_animation({ { 0.5f, 3.0 }, { 2, 9.0 } }, 1);
	EXPECT_EQ(float(late->value_track_interpolate(0, 0.9f)), 3.0f);
	Ref<Animation> all_late = value_animation({ { 2, 9.0 } }, 1);
	EXPECT_EQ(all_late->value_track_interpolate(0, 0.5f).get_type(), Variant::NIL);
}

TEST_F(AnimationTest, TransitionsEaseHoldAndDiscreteTracksStep) {
	Ref<Animation> anim = value_animation({ { 0, 0.0 }, { 1, 10.0 } }, 2);
	anim->track_set_key_transition(0, 0, 0);
	EXPECT_EQ(float(anim->value_track_interpolate(0, 0.9f)), 0.0f);
	anim->track_set_key_transition(0, 0, 2.0f);
	EXPECT_NEAR(float(anim->value_track_interpolate(0, 0.5f)), 10 * Math::ease(0.5, 2.0), 1e-5);
	anim->track_set_key_transition(0, 0, 1);

	anim->track_set_interpolation_type(0, Animation::INTERPOLATION_NEAREST);
	EXPECT_EQ(float(anim->value_track_interpolate(0, 0.9f)), 0.0f);
	anim->track_set_interpolation_type(0, Animation::INTERPOLATION_CUBIC);
	anim->value_track_set_update_mode(0, Animation::UPDATE_DISCRETE);
	EXPECT_EQ(float(anim->value_track_interpolate(0, 0.9f)), 0.0f);
	anim->value_track_set_update_mode(0, Animation::UPDATE_CONTINUOUS);
	EXPECT_GT(float(anim->value_track_interpolate(0, 0.9f)), 0.0f);

	ErrorCapture capture;
	EXPECT_EQ(anim->value_track_interpolate(3, 0), Variant(0));
	anim->add_track(Animation::TYPE_TRANSFORM);
	EXPECT_EQ(anim->value_track_interpolate(1, 0).get_type(), Variant::NIL);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_track=3 out of size (tracks.size()=1)", "Condition ' t->type != TYPE_VALUE ' is true. returned: Variant()" }));
}

TEST_F(AnimationTest, CubicBlendDependsOnTheKindsOfValues) {
	struct Case {
		Variant a;
		Variant b;
		Variant expected;
	};
	const Case cases[] = {
		{ 0, 10, 2 }, // four ints: the linear int blend
		{ 0, 10.0, 2.03125 }, // a float among them: the cubic formula
		{ Vector2(1, 2), Vector3(3, 4, 5), Vector2(1, 2) }, // mixed kinds: key i
		{ Vector2(0, 0), Vector2(8, 0), Vector2(0, 0).cubic_interpolate(Vector2(8, 0), Vector2(0, 0), Vector2(8, 0), 0.25f) },
		{ Color(0, 0, 0, 1), Color(1, 1, 1, 1), Color(0.25f, 0.25f, 0.25f, 1) }, // other kinds blend linearly
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(String(c.expected).utf8().get_data()));
		Ref<Animation> anim = value_animation({ { 0, c.a }, { 1, c.b } }, 1);
		anim->track_set_interpolation_type(0, Animation::INTERPOLATION_CUBIC);
		Variant got = anim->value_track_interpolate(0, 0.25f);
		ASSERT_EQ(got.get_type(), c.expected.get_type());
		if (got.get_type() == Variant::REAL) {
			EXPECT_FLOAT_EQ(float(got), float(c.expected));
		} else {
			EXPECT_EQ(got, c.expected);
		}
	}
}

TEST_F(AnimationTest, TransformTracksBlendLocationRotationAndScale) {
	Ref<Animation> anim;
	anim.instance();
	anim->add_track(Animation::TYPE_TRANSFORM);
	anim->transform_track_insert_key(0, 0, Vector3(0, 0, 0), Quat(), Vector3(1, 1, 1));
	anim->transform_track_insert_key(0, 1, Vector3(4, 0, 0), Quat(Vector3(0, 1, 0), Math_PI / 2), Vector3(3, 3, 3));

	Vector3 loc, scale;
	Quat rot;
	ASSERT_EQ(anim->transform_track_interpolate(0, 0.5f, &loc, &rot, &scale), OK);
	EXPECT_NEAR(loc.x, 2, 1e-5);
	EXPECT_NEAR(scale.y, 2, 1e-5);
	Quat half(Vector3(0, 1, 0), Math_PI / 4);
	EXPECT_NEAR(rot.y, half.y, 1e-5);
	EXPECT_NEAR(rot.w, half.w, 1e-5);

	// Nothing before the first key: the outputs stay untouched.
	anim->set_length(3);
	anim->track_remove_key(0, 0);
	anim->transform_track_insert_key(0, 2, Vector3(), Quat(), Vector3(1, 1, 1));
	loc = Vector3(7, 7, 7);
	EXPECT_EQ(anim->transform_track_interpolate(0, 0.5f, &loc, nullptr, nullptr), ERR_UNAVAILABLE);
	EXPECT_EQ(loc, Vector3(7, 7, 7));

	// The script face drops the error and gives the starting values.
	Array arr = anim->call("transform_track_interpolate", 0, 0.5f);
	ASSERT_EQ(arr.size(), 3);
	EXPECT_EQ(arr[0], Variant(Vector3()));
	EXPECT_EQ(arr[1], Variant(Quat()));
	EXPECT_EQ(arr[2], Variant(Vector3()));
}

TEST_F(AnimationTest, KeyWindowsSplitAtTheLoopPoint) {
	struct Case {
		bool loop;
		float length;
		std::vector<float> keys;
		float time;
		float delta;
		std::vector<int> expected;
	};
	const Case cases[] = {
		{ false, 2, { 0, 1, 2 }, 2, 1, { 1, 2 } }, // the key at the end, through the 1% extension
		{ false, 2, { 0, 1, 2 }, 1, 1, { 0 } }, // a key at the end of a window waits for the next
		{ false, 2, { 0, 1, 2 }, 2, 0, {} },
		{ false, 2, { 0, 1, 2 }, 0.5f, -1, { 1 } }, // a negative delta looks forward
		{ false, 2, { 0, 1, 2 }, 5, 4, { 1, 2 } }, // clamped into the length
		{ true, 2, { 0.1f, 1.9f }, 2.15f, 0.3f, { 1, 0 } },
		{ true, 2, { 0.1f, 1.9f }, 2.05f, 0.2f, { 1 } },
		{ true, 2, { 0.1f, 1.9f }, 2.15f, 0.2f, { 0 } },
		{ true, 2, { 0.1f, 1.9f }, -0.05f, 0.2f, { 1 } }, // negative times count back from the length
		{ true, 0, { 0 }, 1, 0.5f, {} }, // a loop of no length lists nothing
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.loop << " " << c.time << " " << c.delta);
		Ref<Animation> anim;
		anim.instance();
		anim->set_length(c.length);
		anim->set_loop(c.loop);
		anim->add_track(Animation::TYPE_VALUE);
		anim->add_track(Animation::TYPE_METHOD);
		for (float k : c.keys) {
			anim->track_insert_key(0, k, 0);
			Dictionary d;
			d["method"] = "m";
			d["args"] = Array();
			anim->track_insert_key(1, k, d);
		}
		List<int> values;
		anim->value_track_get_key_indices(0, c.time, c.delta, &values);
		EXPECT_EQ(indices(values), c.expected);
		List<int> methods;
		anim->method_track_get_key_indices(1, c.time, c.delta, &methods);
		EXPECT_EQ(indices(methods), c.expected);
	}

	// The script faces give pooled int arrays.
	Ref<Animation> anim;
	anim.instance();
	anim->set_length(2);
	anim->set_loop(true);
	anim->add_track(Animation::TYPE_VALUE);
	anim->add_track(Animation::TYPE_METHOD);
	Dictionary d;
	d["method"] = "m";
	d["args"] = Array();
	for (float k : { 0.1f, 1.9f }) {
		anim->track_insert_key(0, k, 0);
		anim->track_insert_key(1, k, d);
	}
	PoolVector<int> v = anim->call("value_track_get_key_indices", 0, 2.15f, 0.3f);
	PoolVector<int> m = anim->call("method_track_get_key_indices", 1, 2.15f, 0.3f);
	ASSERT_EQ(v.size(), 2);
	EXPECT_EQ(v[0], 1);
	EXPECT_EQ(v[1], 0);
	ASSERT_EQ(m.size(), 2);
	EXPECT_EQ(m[0], 1);

	ErrorCapture capture;
	List<int> none;
	anim->value_track_get_key_indices(1, 1, 1, &none);
	anim->method_track_get_key_indices(0, 1, 1, &none);
	EXPECT_TRUE(none.empty());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' t->type != TYPE_VALUE ' is true.", "Condition ' t->type != TYPE_METHOD ' is true." }));
}
