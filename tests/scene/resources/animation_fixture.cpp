#include "scene/resources/animation_fixture.h"

#include "core/class_db.h"
#include "scene/resources/curve.h"

void ChangedCounter::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_changed"), &ChangedCounter::_changed);
}

void ChangedCounter::watch(Object *p_resource) {
	p_resource->connect("changed", this, "_changed");
}

void AnimationTest::SetUpTestSuite() {
	static bool registered = false;
	if (registered) {
		return;
	}
	registered = true;
	ClassDB::register_class<ChangedCounter>();
	ClassDB::register_class<Animation>();
	ClassDB::register_class<Curve2D>();
	ClassDB::register_class<Curve3D>();
}

void AnimationTest::SetUp() {
	changes = memnew(ChangedCounter);
}

void AnimationTest::TearDown() {
	memdelete(changes);
}

Ref<Animation> AnimationTest::value_animation(std::initializer_list<std::pair<float, Variant>> p_keys, float p_length, bool p_loop) {
	Ref<Animation> anim;
	anim.instance();
	anim->set_length(p_length);
	anim->set_loop(p_loop);
	anim->add_track(Animation::TYPE_VALUE);
	for (const std::pair<float, Variant> &k : p_keys) {
		anim->track_insert_key(0, k.first, k.second);
	}
	return anim;
}

std::vector<float> AnimationTest::times(const Ref<Animation> &p_anim, int p_track) {
	std::vector<float> out;
	for (int i = 0; i < p_anim->track_get_key_count(p_track); i++) {
		out.push_back(p_anim->track_get_key_time(p_track, i));
	}
	return out;
}
