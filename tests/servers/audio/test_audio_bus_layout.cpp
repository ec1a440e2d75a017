#include "servers/audio_server.h"

#include "core/os/memory.h"
#include "support/audio_test_driver.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SilentEffectInstance : public AudioEffectInstance {
	ZVCLASS(SilentEffectInstance, AudioEffectInstance);

public:
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_count) override {
		for (int i = 0; i < p_count; i++) {
			p_dst[i] = AudioFrame();
		}
	}
};

class SilentEffect : public AudioEffect {
	ZVCLASS(SilentEffect, AudioEffect);

public:
	Ref<AudioEffectInstance> instance() override {
		Ref<SilentEffectInstance> ins;
		ins.instance();
		return ins;
	}
};

std::vector<std::string> property_names(Object *p_object) {
	List<PropertyInfo> list;
	p_object->get_property_list(&list);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (String(E->get().name).begins_with("bus/")) {
			names.push_back(String(E->get().name).utf8().get_data());
			EXPECT_EQ(E->get().usage, 0x100005u) << names.back();
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_NONE);
		}
	}
	return names;
}

} // namespace

TEST(AudioBusLayout, PropertiesListReadAndGrow) {
	Ref<AudioBusLayout> layout;
	layout.instance();
	EXPECT_EQ(property_names(layout.ptr()), (std::vector<std::string>{ "bus/0/name", "bus/0/solo", "bus/0/mute", "bus/0/bypass_fx", "bus/0/volume_db", "bus/0/send" }));
	EXPECT_EQ(String(layout->get("bus/0/name")), "Master");
	EXPECT_EQ(layout->get("bus/0/send").get_type(), Variant::STRING);

	bool valid = false;
	layout->set("bus/3/volume_db", -3.0, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(layout->get_bus_count(), 4);
	EXPECT_EQ(String(layout->get("bus/2/name")), "");
	EXPECT_EQ(float(layout->get("bus/3/volume_db")), -3.0f);

	layout->set("bus/0/effect/2/enabled", true, &valid);
	EXPECT_TRUE(valid);
	std::vector<std::string> names = property_names(layout.ptr());
	EXPECT_EQ(names.size(), 4u * 6 + 3 * 2);
	EXPECT_EQ(names[6], "bus/0/effect/0/effect");

	// Names outside the scheme, or indices past the bounds, change nothing.
	const char *refused[] = { "bus/2147483647/name", "bus/255/name", "bus/-1/name", "bus/0/effect/100000/enabled", "bus/0/effect/256/effect", "bus/0/colour", "bux/0/name" };
	for (const char *name : refused) {
		layout->set(name, true, &valid);
		EXPECT_FALSE(valid) << name;
		layout->get(name, &valid);
		EXPECT_FALSE(valid) << name;
	}
	EXPECT_EQ(layout->get_bus_count(), 4);
	layout->set("bus/254/name", "Last", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(layout->get_bus_count(), 255);
}

TEST(AudioBusLayout, SetBusLayoutReplacesBusesWithoutSignal) {
	AudioServerEnvironment env;
	AudioSignalCounter *counter = memnew(AudioSignalCounter);
	counter->watch(env.server, "bus_layout_changed");
	Ref<SilentEffect> fx;
	fx.instance();
	Ref<AudioBusLayout> layout;
	layout.instance();
	layout->set("bus/0/name", "Main");
	layout->set("bus/0/send", "Sfx");
	layout->set("bus/1/name", "Sfx");
	layout->set("bus/1/send", "Master");
	layout->set("bus/1/mute", true);
	layout->set("bus/1/volume_db", -12.0);
	layout->set("bus/1/effect/1/effect", fx);
	layout->set("bus/1/effect/1/enabled", true);
	layout->set("bus/1/effect/2/effect", Ref<AudioBusLayout>(memnew(AudioBusLayout))); // not an effect

	env.server->set_bus_layout(layout);
	EXPECT_EQ(counter->count, 0);
	EXPECT_EQ(env.server->get_bus_count(), 2);
	EXPECT_EQ(env.server->get_bus_name(0), "Master");
	EXPECT_EQ(String(env.server->get_bus_send(0)), "");
	EXPECT_EQ(env.server->get_bus_name(1), "Sfx");
	EXPECT_TRUE(env.server->is_bus_mute(1));
	EXPECT_EQ(env.server->get_bus_volume_db(1), -12.0f);
	ASSERT_EQ(env.server->get_bus_effect_count(1), 1); // null entries dropped
	EXPECT_EQ(env.server->get_bus_effect(1, 0), fx);
	EXPECT_EQ(env.server->get_bus_effect_instance_count(1, 0), 1);

	// Round trip: same buses, fresh instances, every pair inactive.
	AudioConstantProducer p;
	p.bus = 1;
	p.value = AudioFrame(0.5f, 0.5f);
	env.server->add_callback(AudioConstantProducer::mix, &p);
	env.driver.mix(1024);
	env.server->remove_callback(AudioConstantProducer::mix, &p);
	EXPECT_TRUE(env.server->is_bus_channel_active(1, 0));
	Ref<AudioEffectInstance> old_instance = env.server->get_bus_effect_instance(1, 0, 0);
	Ref<AudioBusLayout> generated = env.server->generate_bus_layout();
	env.server->set_bus_layout(generated);
	EXPECT_EQ(env.server->get_bus_name(1), "Sfx");
	EXPECT_EQ(String(env.server->get_bus_send(1)), "Master");
	EXPECT_TRUE(env.server->is_bus_mute(1));
	EXPECT_TRUE(env.server->is_bus_effect_enabled(1, 0));
	EXPECT_NE(env.server->get_bus_effect_instance(1, 0, 0), old_instance);
	EXPECT_FALSE(env.server->is_bus_channel_active(1, 0));
	EXPECT_EQ(env.server->get_bus_index("Sfx"), 1);

	ErrorCapture capture;
	env.server->set_bus_layout(Ref<AudioBusLayout>());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_bus_layout.is_null() || p_bus_layout->buses.size() == 0 ' is true." });
	EXPECT_EQ(env.server->get_bus_count(), 2);
	memdelete(counter);
}
