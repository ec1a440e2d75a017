// Animation tracks and keys: key order and replacement, the track editing
// operations with their checks, copying, and which edits announce
// themselves.

#include "scene/resources/animation_fixture.h"

#include "core/dictionary.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <functional>
#include <string>

namespace {

Dictionary method_key(const char *p_name, const Array &p_args = Array()) {
	Dictionary d;
	d["method"] = p_name;
	d["args"] = p_args;
	return d;
}

} // namespace

TEST_F(AnimationTest, KeysStayInTimeOrderAndReplaceAtTheSameTime) {
	Ref<Animation> anim = value_animation({ { 2, "b" }, { 1, "a" }, { 3, "c" } });
	EXPECT_EQ(times(anim, 0), (std::vector<float>{ 1, 2, 3 }));
	anim->track_insert_key(0, 2, "B", 0.5f);
	EXPECT_EQ(times(anim, 0), (std::vector<float>{ 1, 2, 3 }));
	EXPECT_EQ(anim->track_get_key_value(0, 1), Variant("B"));
	EXPECT_EQ(anim->track_get_key_transition(0, 1), 0.5f);

	// A transform key at an existing time takes that index and transition 1.
	int t = anim->add_track(Animation::TYPE_TRANSFORM);
	EXPECT_EQ(anim->transform_track_insert_key(t, 1, Vector3(1, 0, 0), Quat(), Vector3(1, 1, 1)), 0);
	EXPECT_EQ(anim->transform_track_insert_key(t, 2, Vector3(2, 0, 0), Quat(), Vector3(1, 1, 1)), 1);
	anim->track_set_key_transition(t, 0, 0.25f);
	EXPECT_EQ(anim->transform_track_insert_key(t, 1, Vector3(5, 0, 0), Quat(), Vector3(1, 1, 1)), 0);
	EXPECT_EQ(anim->track_get_key_transition(t, 0), 1.0f);
	EXPECT_EQ(anim->track_get_key_count(t), 2);

	// An empty dictionary: zero location, identity rotation, zero scale.
	anim->track_insert_key(t, 4, Dictionary(), 0.5f);
	Vector3 loc(9, 9, 9), scale(9, 9, 9);
	Quat rot(1, 0, 0, 0);
	ASSERT_EQ(anim->transform_track_get_key(t, 2, &loc, &rot, &scale), OK);
	EXPECT_EQ(loc, Vector3());
	EXPECT_EQ(rot, Quat());
	EXPECT_EQ(scale, Vector3());
	EXPECT_EQ(anim->track_get_key_transition(t, 2), 0.5f);

	// Method keys come back as their dictionaries.
	int m = anim->add_track(Animation::TYPE_METHOD);
	Array args;
	args.push_back(7);
	anim->track_insert_key(m, 0.5f, method_key("jump", args));
	Dictionary got = anim->track_get_key_value(m, 0);
	EXPECT_EQ(got["method"], Variant("jump"));
	EXPECT_EQ(Array(got["args"]).size(), 1);
	EXPECT_EQ(str(String(anim->method_track_get_name(m, 0))), "jump");
	EXPECT_EQ(anim->method_track_get_params(m, 0).size(), 1);
}

TEST_F(AnimationTest, MalformedMethodKeysAreRefusedSilently) {
	Ref<Animation> anim;
	anim.instance();
	anim->add_track(Animation::TYPE_METHOD);
	changes->watch(anim.ptr());

	Dictionary no_method;
	no_method["args"] = Array();
	Dictionary int_method = method_key("x");
	int_method["method"] = 3;
	Dictionary no_args;
	no_args["method"] = "x";
	Dictionary int_args = method_key("x");
	int_args["args"] = 1;
	struct Row {
		Variant key;
		const char *message;
	};
	const Row rows[] = {
		{ "x", "Condition ' p_key.get_type() != Variant::DICTIONARY ' is true." },
		{ no_method, "Condition ' !d.has(\"method\") || d[\"method\"].get_type() != Variant::STRING ' is true." },
		{ int_method, "Condition ' !d.has(\"method\") || d[\"method\"].get_type() != Variant::STRING ' is true." },
		{ no_args, "Condition ' !d.has(\"args\") || !d[\"args\"].is_array() ' is true." },
		{ int_args, "Condition ' !d.has(\"args\") || !d[\"args\"].is_array() ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.message);
		ErrorCapture capture;
		anim->track_insert_key(0, 1, row.key);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.message });
	}
	EXPECT_EQ(anim->track_get_key_count(0), 0);
	EXPECT_EQ(changes->count, 0);

	// A pooled array is an array too.
	Dictionary pooled = method_key("x");
	pooled["args"] = PoolVector<int>();
	anim->track_insert_key(0, 1, pooled);
	EXPECT_EQ(anim->track_get_key_count(0), 1);
}

TEST_F(AnimationTest, TrackOperationsCheckTheirArguments) {
	Ref<Animation> anim;
	anim.instance();
	anim->add_track(Animation::TYPE_VALUE);
	anim->add_track(Animation::TYPE_METHOD);
	changes->watch(anim.ptr());

	{
		ErrorCapture capture;
		EXPECT_EQ(anim->track_get_type(5), Animation::TYPE_TRANSFORM);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Index p_track=5 out of size (tracks.size()=2)" });
	}
	EXPECT_EQ(anim->add_track(Animation::TYPE_TRANSFORM, 5), 2);
	EXPECT_EQ(anim->add_track(Animation::TYPE_VALUE, 0), 0);
	EXPECT_EQ(anim->track_get_type(1), Animation::TYPE_VALUE);
	EXPECT_EQ(anim->track_get_type(2), Animation::TYPE_METHOD);
	EXPECT_EQ(changes->count, 2);
	{
		// An unknown kind adds nothing and announces nothing.
		ErrorCapture capture;
		EXPECT_EQ(anim->add_track(Animation::TrackType(7)), -1);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Unknown track type" });
		EXPECT_EQ(anim->get_track_count(), 4);
		EXPECT_EQ(changes->count, 2);
	}

	// Moving past either end changes nothing but still announces.
	anim->track_set_path(3, NodePath("last"));
	anim->track_move_up(3);
	anim->track_move_down(0);
	EXPECT_EQ(str(String(anim->track_get_path(3))), "last");
	anim->track_move_up(2);
	EXPECT_EQ(str(String(anim->track_get_path(2))), "last");
	EXPECT_EQ(anim->track_get_type(3), Animation::TYPE_METHOD);
	EXPECT_EQ(changes->count, 6);

	anim->track_set_path(0, NodePath("last"));
	EXPECT_EQ(anim->find_track(NodePath("last")), 0);
	EXPECT_EQ(anim->find_track(NodePath("none")), -1);

	struct Row {
		std::function<void()> call;
		const char *message;
	};
	const Row rows[] = {
		{ [&] { anim->track_set_interpolation_type(0, Animation::InterpolationType(3)); }, "Index p_interp=3 out of size (3=3)" },
		{ [&] { anim->value_track_set_update_mode(0, Animation::UpdateMode(-1)); }, "Index p_mode=-1 out of size (3=3)" },
		{ [&] { anim->value_track_set_update_mode(3, Animation::UPDATE_DISCRETE); }, "Condition ' t->type != TYPE_VALUE ' is true." },
		{ [&] { EXPECT_EQ(anim->value_track_get_update_mode(3), Animation::UPDATE_CONTINUOUS); }, "Condition ' t->type != TYPE_VALUE ' is true. returned: UPDATE_CONTINUOUS" },
		{ [&] { EXPECT_EQ(anim->transform_track_insert_key(0, 0, Vector3(), Quat(), Vector3()), -1); }, "Condition ' t->type != TYPE_TRANSFORM ' is true. returned: -1" },
		{ [&] { EXPECT_EQ(anim->transform_track_get_key(0, 0, nullptr, nullptr, nullptr), ERR_INVALID_PARAMETER); }, "Condition ' t->type != TYPE_TRANSFORM ' is true. returned: ERR_INVALID_PARAMETER" },
		{ [&] { EXPECT_EQ(str(String(anim->method_track_get_name(0, 0))), ""); }, "Condition ' t->type != TYPE_METHOD ' is true. returned: StringName()" },
		{ [&] { EXPECT_EQ(anim->method_track_get_params(3, 0).size(), 0); }, "Index p_key_idx=0 out of size (pm->methods.size()=0)" },
		{ [&] { EXPECT_EQ(anim->track_get_key_time(0, 2), -1); }, "Index p_key_idx=2 out of size (vt->values.size()=0)" },
		{ [&] { anim->track_remove_key(3, 0); }, "Index p_idx=0 out of size (mt->methods.size()=0)" },
		{ [&] { anim->set_length(-1); }, "Condition ' p_length < 0 ' is true." },
		{ [&] { anim->copy_track(0, Ref<Animation>()); }, "Condition ' p_to_animation.is_null() ' is true." },
	};
	int before = changes->count;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.message);
		ErrorCapture capture;
		row.call();
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.message });
	}
	EXPECT_EQ(changes->count, before);
	EXPECT_EQ(anim->get_length(), 1.0f);
	anim->set_length(0);
	EXPECT_EQ(anim->get_length(), 0.0f);
}

TEST_F(AnimationTest, SilentEditsAndClear) {
	Ref<Animation> anim = value_animation({ { 1, 1 }, { 2, 2 } });
	changes->watch(anim.ptr());
	anim->track_set_key_value(0, 0, 5);
	anim->track_set_key_transition(0, 0, 0.5f);
	anim->value_track_set_update_mode(0, Animation::UPDATE_TRIGGER);
	anim->track_set_imported(0, true);
	EXPECT_EQ(changes->count, 0);
	EXPECT_EQ(anim->track_get_key_value(0, 0), Variant(5));
	EXPECT_EQ(anim->value_track_get_update_mode(0), Animation::UPDATE_TRIGGER);
	EXPECT_TRUE(anim->track_is_imported(0));

	{
		ErrorCapture capture;
		anim->track_remove_key_at_position(0, 1.5f);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' idx < 0 ' is true." });
		EXPECT_EQ(anim->track_get_key_count(0), 2);
	}
	anim->track_remove_key_at_position(0, 2);
	EXPECT_EQ(times(anim, 0), std::vector<float>{ 1 });
	EXPECT_EQ(changes->count, 1);

	// Transform and method keys change only the parts given.
	int t = anim->add_track(Animation::TYPE_TRANSFORM);
	anim->transform_track_insert_key(t, 0, Vector3(1, 2, 3), Quat(), Vector3(1, 1, 1));
	Dictionary part;
	part["scale"] = Vector3(2, 2, 2);
	anim->track_set_key_value(t, 0, part);
	Dictionary key = anim->track_get_key_value(t, 0);
	EXPECT_EQ(key["location"], Variant(Vector3(1, 2, 3)));
	EXPECT_EQ(key["scale"], Variant(Vector3(2, 2, 2)));

	anim->set_length(5);
	anim->set_loop(true);
	anim->set_step(0.5f);
	int count = changes->count;
	anim->clear();
	EXPECT_EQ(anim->get_track_count(), 0);
	EXPECT_EQ(anim->get_length(), 1.0f);
	EXPECT_FALSE(anim->has_loop());
	EXPECT_EQ(anim->get_step(), 0.5f);
	EXPECT_EQ(changes->count, count);
}

TEST_F(AnimationTest, CopiedTracksKeepKeysButNotTheUpdateMode) {
	Ref<Animation> src = value_animation({ { 0.5f, 1 }, { 1, 2 } });
	src->track_set_key_transition(0, 1, 2.0f);
	src->value_track_set_update_mode(0, Animation::UPDATE_DISCRETE);
	src->track_set_path(0, NodePath("A:b"));
	src->track_set_enabled(0, false);
	src->track_set_interpolation_type(0, Animation::INTERPOLATION_CUBIC);
	src->track_set_interpolation_loop_wrap(0, false);
	int t = src->add_track(Animation::TYPE_TRANSFORM);
	src->transform_track_insert_key(t, 0.25f, Vector3(1, 2, 3), Quat(0, 1, 0, 0), Vector3(4, 5, 6));

	Ref<Animation> dst;
	dst.instance();
	dst->add_track(Animation::TYPE_METHOD);
	src->copy_track(0, dst);
	src->copy_track(t, dst);
	ASSERT_EQ(dst->get_track_count(), 3);
	EXPECT_EQ(dst->track_get_type(1), Animation::TYPE_VALUE);
	EXPECT_EQ(dst->value_track_get_update_mode(1), Animation::UPDATE_CONTINUOUS);
	EXPECT_EQ(times(dst, 1), (std::vector<float>{ 0.5f, 1 }));
	EXPECT_EQ(dst->track_get_key_transition(1, 1), 2.0f);
	EXPECT_EQ(dst->track_get_key_value(1, 1), Variant(2));
	EXPECT_EQ(str(String(dst->track_get_path(1))), "A:b");
	EXPECT_FALSE(dst->track_is_enabled(1));
	EXPECT_EQ(dst->track_get_interpolation_type(1), Animation::INTERPOLATION_CUBIC);
	EXPECT_FALSE(dst->track_get_interpolation_loop_wrap(1));

	Vector3 loc, scale;
	Quat rot;
	ASSERT_EQ(dst->transform_track_get_key(2, 0, &loc, &rot, &scale), OK);
	EXPECT_EQ(loc, Vector3(1, 2, 3));
	EXPECT_EQ(rot, Quat(0, 1, 0, 0));
	EXPECT_EQ(scale, Vector3(4, 5, 6));
}
