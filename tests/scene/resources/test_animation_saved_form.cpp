// The "tracks/N/..." property form: values read and refused, what a refused
// property leaves behind, a round trip through the text and binary resource
// files, and the transform-key reduction.

#include "scene/resources/animation_fixture.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/math/math_funcs.h"
#include "scene/resources/curve.h"
#include "scene/resources/scene_format_text.h"
#include "support/error_capture.h"
#include "support/scoped_project.h"
#include "support/unix_file_classes.h"
#include "support/utf8_string.h"

#include <cstdlib>
#include <string>

namespace {

PoolVector<float> floats(std::initializer_list<float> p_values) {
	PoolVector<float> out;
	for (float v : p_values) {
		out.push_back(v);
	}
	return out;
}

std::vector<float> to_vector(const PoolVector<float> &p_array) {
	std::vector<float> out;
	for (int i = 0; i < p_array.size(); i++) {
		out.push_back(p_array[i]);
	}
	return out;
}

Dictionary key_dictionary(const PoolVector<float> &p_times, const Array &p_values) {
	Dictionary d;
	d["times"] = p_times;
	d["values"] = p_values;
	return d;
}

Dictionary method_key(const char *p_name) {
	Dictionary d;
	d["method"] = p_name;
	d["args"] = Array();
	return d;
}

Array array_of(std::initializer_list<Variant> p_values) {
	Array out;
	for (const Variant &v : p_values) {
		out.push_back(v);
	}
	return out;
}

} // namespace

TEST_F(AnimationTest, TransformKeysAreTwelveFloatsEach) {
	Ref<Animation> anim;
	anim.instance();
	anim->add_track(Animation::TYPE_TRANSFORM);
	anim->transform_track_insert_key(0, 0.5f, Vector3(1, 2, 3), Quat(), Vector3(1, 1, 1));
	bool valid = false;
	PoolVector<float> keys = anim->get("tracks/0/keys", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(to_vector(keys), (std::vector<float>{ 0.5f, 1, 1, 2, 3, 0, 0, 0, 1, 1, 1, 1 }));

	{
		ErrorCapture capture;
		PoolVector<float> thirteen = keys;
		thirteen.push_back(0);
		anim->set("tracks/0/keys", thirteen, &valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' vcount % 12 ' is true. returned: false" });
		EXPECT_EQ(anim->track_get_key_count(0), 1);
	}

	// Stored order is kept, unsorted; "key_values" is read on setting only.
	PoolVector<float> two = floats({ 2, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1 });
	anim->set("tracks/0/key_values", two, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(times(anim, 0), (std::vector<float>{ 2, 1 }));
	EXPECT_EQ(anim->track_get_key_transition(0, 1), 0.5f);
	anim->get("tracks/0/key_values", &valid);
	EXPECT_FALSE(valid);

	anim->set("tracks/0/keys", PoolVector<float>(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(anim->track_get_key_count(0), 0);
}

TEST_F(AnimationTest, TrackFieldsAreCreatedByTypeAndCheckedByIndex) {
	Ref<Animation> anim;
	anim.instance();
	bool valid = false;
	anim->set("tracks/0/type", "value", &valid);
	EXPECT_TRUE(valid);
	anim->set("tracks/0/type", "method", &valid);
	EXPECT_FALSE(valid);
	anim->set("tracks/1/type", "wobble", &valid);
	EXPECT_FALSE(valid);
	{
		ErrorCapture capture;
		anim->set("tracks/3/type", "value", &valid);
		EXPECT_FALSE(valid);
		anim->get("tracks/3/path", &valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index track=3 out of size (tracks.size()=1)", "Index track=3 out of size (tracks.size()=1)" }));
	}
	EXPECT_EQ(anim->get_track_count(), 1);

	anim->set("tracks/0/path", "Node:position");
	anim->set("tracks/0/interp", 2);
	anim->set("tracks/0/loop_wrap", false);
	anim->set("tracks/0/imported", true);
	anim->set("tracks/0/enabled", false);
	EXPECT_EQ(anim->get("tracks/0/type"), Variant("value"));
	EXPECT_EQ(anim->get("tracks/0/path"), Variant(NodePath("Node:position")));
	EXPECT_EQ(anim->get("tracks/0/interp"), Variant(2));
	EXPECT_EQ(anim->get("tracks/0/loop_wrap"), Variant(false));
	EXPECT_EQ(anim->get("tracks/0/imported"), Variant(true));
	EXPECT_EQ(anim->get("tracks/0/enabled"), Variant(false));
	anim->get("tracks/0/speed", &valid);
	EXPECT_FALSE(valid);

	List<PropertyInfo> props;
	anim->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name.begins_with("tracks/")) {
			names.push_back(str(E->get().name));
			EXPECT_EQ(E->get().usage, 0x100005u);
		}
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "tracks/0/type", "tracks/0/path", "tracks/0/interp", "tracks/0/loop_wrap", "tracks/0/imported", "tracks/0/enabled", "tracks/0/keys" }));
}

TEST_F(AnimationTest, ValueDictionariesSetTheUpdateModeAndKeys) {
	struct Case {
		const char *field;
		Variant value;
		Animation::UpdateMode expected;
	};
	const Case cases[] = {
		{ "update", 7, Animation::UPDATE_TRIGGER },
		{ "update", -3, Animation::UPDATE_CONTINUOUS },
		{ "update", 1, Animation::UPDATE_DISCRETE },
		{ "cont", false, Animation::UPDATE_DISCRETE },
		{ "cont", true, Animation::UPDATE_CONTINUOUS },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.field);
		Ref<Animation> anim = value_animation({ { 1, 1 } });
		anim->value_track_set_update_mode(0, Animation::UPDATE_TRIGGER);
		Dictionary d = key_dictionary(floats({ 0.5f }), array_of({ "x" }));
		d[c.field] = c.value;
		bool valid = false;
		anim->set("tracks/0/keys", d, &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(anim->value_track_get_update_mode(0), c.expected);
	}

	// Existing keys keep their transitions; empty arrays leave the keys.
	Ref<Animation> anim = value_animation({ { 1, 1 }, { 2, 2 } });
	anim->track_set_key_transition(0, 0, 0.5f);
	anim->set("tracks/0/keys", key_dictionary(floats({ 3, 4, 5 }), array_of({ "a", "b", "c" })));
	EXPECT_EQ(times(anim, 0), (std::vector<float>{ 3, 4, 5 }));
	EXPECT_EQ(anim->track_get_key_transition(0, 0), 0.5f);
	EXPECT_EQ(anim->track_get_key_transition(0, 2), 1.0f);
	EXPECT_EQ(anim->track_get_key_value(0, 2), Variant("c"));
	bool valid = false;
	anim->set("tracks/0/keys", key_dictionary(PoolVector<float>(), Array()), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(anim->track_get_key_count(0), 3);

	Dictionary saved = anim->get("tracks/0/keys");
	EXPECT_EQ(saved.size(), 4);
	EXPECT_EQ(to_vector(saved["transitions"]), (std::vector<float>{ 0.5f, 1, 1 }));
	EXPECT_EQ(saved["update"], Variant(0));
}

TEST_F(AnimationTest, RefusedKeyDictionariesLeaveTheTrackAsItWas) {
	Dictionary no_times;
	no_times["values"] = Array();
	Dictionary no_values;
	no_values["times"] = PoolVector<float>();
	Dictionary short_transitions = key_dictionary(floats({ 0.5f, 0.7f }), array_of({ method_key("a"), method_key("b") }));
	short_transitions["transitions"] = floats({ 1 });
	Dictionary discrete = short_transitions.duplicate();
	discrete["update"] = 1;
	struct Row {
		Variant value;
		const char *message;
	};
	const Row rows[] = {
		{ no_times, "Condition ' !d.has(\"times\") ' is true. returned: false" },
		{ no_values, "Condition ' !d.has(\"values\") ' is true. returned: false" },
		{ key_dictionary(floats({ 1, 2 }), array_of({ method_key("a") })), "Condition ' times.size() != values.size() ' is true. returned: false" },
		{ discrete, "Condition ' transitions.size() != valcount ' is true. returned: false" },
	};
	for (int kind = 0; kind < 2; kind++) {
		for (const Row &row : rows) {
			SCOPED_TRACE(testing::Message() << kind << " " << row.message);
			Ref<Animation> anim;
			anim.instance();
			anim->add_track(kind == 0 ? Animation::TYPE_VALUE : Animation::TYPE_METHOD);
			anim->track_insert_key(0, 9, method_key("kept"));
			ErrorCapture capture;
			bool valid = true;
			anim->set("tracks/0/keys", row.value, &valid);
			EXPECT_FALSE(valid);
			EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.message });
			EXPECT_EQ(times(anim, 0), std::vector<float>{ 9 });
			if (kind == 0) {
				EXPECT_EQ(anim->value_track_get_update_mode(0), Animation::UPDATE_CONTINUOUS);
			}
		}
	}

	// Method keys load through insertion, so they come out sorted.
	Ref<Animation> anim;
	anim.instance();
	anim->add_track(Animation::TYPE_METHOD);
	Dictionary d = key_dictionary(floats({ 2, 1 }), array_of({ method_key("late"), method_key("early") }));
	d["transitions"] = floats({ 0.25f, 0.75f });
	anim->set("tracks/0/keys", d);
	EXPECT_EQ(times(anim, 0), (std::vector<float>{ 1, 2 }));
	EXPECT_EQ(str(String(anim->method_track_get_name(0, 0))), "early");
	// Transitions go by index, as stored.
	EXPECT_EQ(anim->track_get_key_transition(0, 0), 0.25f);
}

// Saves and loads through the resource formats in a temporary "res://".
class AnimationFileTest : public AnimationTest {
protected:
	ScopedUnixFileClasses *files = nullptr;
	ScopedProject *project = nullptr;
	ResourceFormatSaverText text_saver;
	ResourceFormatLoaderText text_loader;
	std::string dir;

	void SetUp() override {
		AnimationTest::SetUp();
		char name[] = "/tmp/zelvo-anim-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		dir = name;
		files = new ScopedUnixFileClasses;
		project = memnew(ScopedProject(String::utf8(dir.c_str())));
		ResourceSaver::add_resource_format_saver(&text_saver, true);
		ResourceLoader::add_resource_format_loader(&text_loader, true);
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(&text_loader);
		ResourceSaver::remove_resource_format_saver(&text_saver);
		memdelete(project);
		delete files;
		std::string cmd = "rm -rf '" + dir + "'";
		EXPECT_EQ(system(cmd.c_str()), 0);
		AnimationTest::TearDown();
	}

	RES round_trip(const RES &p_resource, const char *p_name) {
		String path = String("res://") + p_name;
		EXPECT_EQ(ResourceSaver::save(path, p_resource), OK);
		return ResourceLoader::load(path, "", true);
	}
};

TEST_F(AnimationFileTest, TracksOfEveryKindSurviveTextAndBinaryFiles) {
	Ref<Animation> anim;
	anim.instance();
	anim->set_length(2.5f);
	anim->set_loop(true);
	anim->set_step(0.25f);
	anim->add_track(Animation::TYPE_VALUE);
	anim->track_set_path(0, NodePath("Sprite:modulate"));
	anim->track_insert_key(0, 0, Color(1, 0, 0, 1));
	anim->track_insert_key(0, 1, Color(0, 1, 0, 1), 0.5f);
	anim->value_track_set_update_mode(0, Animation::UPDATE_DISCRETE);
	anim->track_set_interpolation_type(0, Animation::INTERPOLATION_CUBIC);
	anim->add_track(Animation::TYPE_TRANSFORM);
	anim->track_set_path(1, NodePath("Arm"));
	anim->transform_track_insert_key(1, 0.5f, Vector3(1, 2, 3), Quat(0, 0.6f, 0, 0.8f), Vector3(1, 2, 1));
	anim->track_set_interpolation_loop_wrap(1, false);
	anim->track_set_imported(1, true);
	anim->add_track(Animation::TYPE_METHOD);
	anim->track_set_path(2, NodePath("."));
	Dictionary call = method_key("shout");
	call["args"] = array_of({ 1, "two" });
	anim->track_insert_key(2, 2, call);
	anim->track_insert_key(2, 0.1f, method_key("whisper"));
	anim->track_set_enabled(2, false);

	for (const char *name : { "a.tres", "a.res" }) {
		SCOPED_TRACE(name);
		Ref<Animation> loaded = round_trip(anim, name);
		ASSERT_TRUE(loaded.is_valid());
		EXPECT_EQ(loaded->get_length(), 2.5f);
		EXPECT_TRUE(loaded->has_loop());
		EXPECT_EQ(loaded->get_step(), 0.25f);
		ASSERT_EQ(loaded->get_track_count(), 3);
		for (int t = 0; t < 3; t++) {
			SCOPED_TRACE(t);
			EXPECT_EQ(loaded->track_get_type(t), anim->track_get_type(t));
			EXPECT_EQ(loaded->track_get_path(t), anim->track_get_path(t));
			EXPECT_EQ(loaded->track_get_interpolation_type(t), anim->track_get_interpolation_type(t));
			EXPECT_EQ(loaded->track_get_interpolation_loop_wrap(t), anim->track_get_interpolation_loop_wrap(t));
			EXPECT_EQ(loaded->track_is_imported(t), anim->track_is_imported(t));
			EXPECT_EQ(loaded->track_is_enabled(t), anim->track_is_enabled(t));
			EXPECT_EQ(times(loaded, t), times(anim, t));
			for (int k = 0; k < anim->track_get_key_count(t); k++) {
				EXPECT_EQ(loaded->track_get_key_transition(t, k), anim->track_get_key_transition(t, k));
				// Dictionaries compare by identity: compare their text.
				EXPECT_EQ(str(String(loaded->track_get_key_value(t, k))), str(String(anim->track_get_key_value(t, k))));
			}
		}
		EXPECT_EQ(loaded->value_track_get_update_mode(0), Animation::UPDATE_DISCRETE);
		EXPECT_EQ(str(String(loaded->method_track_get_name(2, 0))), "whisper");
	}
}

TEST_F(AnimationFileTest, CurvesSurviveTextAndBinaryFiles) {
	Ref<Curve2D> c2;
	c2.instance();
	c2->set_bake_interval(2.5f);
	c2->add_point(Vector2(1, 2), Vector2(-1, 0), Vector2(1, 0));
	c2->add_point(Vector2(5, 6));
	Ref<Curve3D> c3;
	c3.instance();
	c3->add_point(Vector3(1, 2, 3), Vector3(0, -1, 0), Vector3(0, 1, 0));
	c3->add_point(Vector3(4, 5, 6));
	c3->set_point_tilt(1, 0.75f);

	for (const char *ext : { "tres", "res" }) {
		SCOPED_TRACE(ext);
		Ref<Curve2D> l2 = round_trip(c2, (std::string("c2.") + ext).c_str());
		ASSERT_TRUE(l2.is_valid());
		EXPECT_EQ(l2->get_bake_interval(), 2.5f);
		ASSERT_EQ(l2->get_point_count(), 2);
		EXPECT_EQ(l2->get_point_in(0), Vector2(-1, 0));
		EXPECT_EQ(l2->get_point_out(0), Vector2(1, 0));
		EXPECT_EQ(l2->get_point_position(1), Vector2(5, 6));

		Ref<Curve3D> l3 = round_trip(c3, (std::string("c3.") + ext).c_str());
		ASSERT_TRUE(l3.is_valid());
		EXPECT_EQ(l3->get_bake_interval(), 0.2f);
		ASSERT_EQ(l3->get_point_count(), 2);
		EXPECT_EQ(l3->get_point_out(0), Vector3(0, 1, 0));
		EXPECT_EQ(l3->get_point_position(1), Vector3(4, 5, 6));
		EXPECT_EQ(l3->get_point_tilt(1), 0.75f);
	}
}

TEST_F(AnimationTest, OptimizeDropsKeysTheNeighboursReproduce) {
	struct Key {
		float time;
		Vector3 loc;
	};
	struct Case {
		const char *name;
		std::vector<Key> keys;
		std::vector<float> kept;
	};
	const Case cases[] = {
		{ "straight line at constant speed", { { 0, Vector3(0, 0, 0) }, { 1, Vector3(1, 0, 0) }, { 2, Vector3(2, 0, 0) }, { 3, Vector3(3, 0, 0) } }, { 0, 3 } },
		{ "off the line", { { 0, Vector3(0, 0, 0) }, { 1, Vector3(1, 0.5f, 0) }, { 2, Vector3(2, 0, 0) } }, { 0, 1, 2 } },
		{ "off in time", { { 0, Vector3(0, 0, 0) }, { 1.5f, Vector3(1, 0, 0) }, { 2, Vector3(2, 0, 0) } }, { 0, 1.5f, 2 } },
		{ "standing still", { { 0, Vector3(1, 1, 1) }, { 1, Vector3(1, 1, 1) }, { 2, Vector3(1, 1, 1) } }, { 0, 2 } },
		{ "two keys", { { 0, Vector3(0, 0, 0) }, { 1, Vector3(5, 0, 0) } }, { 0, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Animation> anim;
		anim.instance();
		anim->add_track(Animation::TYPE_VALUE);
		anim->add_track(Animation::TYPE_TRANSFORM);
		for (const Key &k : c.keys) {
			anim->transform_track_insert_key(1, k.time, k.loc, Quat(), Vector3(1, 1, 1));
		}
		anim->optimize(0.05f, 0.01f, Math_PI * 0.125f);
		EXPECT_EQ(times(anim, 1), c.kept);
	}

	// A rotation turning steadily with the motion goes too.
	Ref<Animation> anim;
	anim.instance();
	anim->add_track(Animation::TYPE_TRANSFORM);
	for (int i = 0; i < 3; i++) {
		anim->transform_track_insert_key(0, i, Vector3(i, 0, 0), Quat(Vector3(0, 1, 0), 0.2f * i), Vector3(1, 1, 1));
	}
	anim->optimize(0.05f, 0.01f, Math_PI * 0.25f);
	EXPECT_EQ(times(anim, 0), (std::vector<float>{ 0, 2 }));
}
