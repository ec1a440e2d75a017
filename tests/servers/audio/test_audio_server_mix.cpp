#include "servers/audio_server.h"

#include "core/project_settings.h"
#include "support/audio_test_driver.h"
#include "support/error_capture.h"
#include "support/polling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Doubles its input and counts the instances made and the calls.
class DoublingEffectInstance : public AudioEffectInstance {
	ZVCLASS(DoublingEffectInstance, AudioEffectInstance);

public:
	int serial = 0;
	int *calls = nullptr;
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_count) override {
		(*calls)++;
		for (int i = 0; i < p_count; i++) {
			p_dst[i] = p_src[i] * 2.0f;
		}
	}
};

class DoublingEffect : public AudioEffect {
	ZVCLASS(DoublingEffect, AudioEffect);

public:
	int made = 0;
	int calls = 0;
	Ref<AudioEffectInstance> instance() override {
		Ref<DoublingEffectInstance> ins;
		ins.instance();
		ins->serial = ++made;
		ins->calls = &calls;
		return ins;
	}
};

struct MixTest : testing::Test {
	AudioServerEnvironment env;
	AudioConstantProducer producer;

	void add_producer(AudioConstantProducer &p) { env.server->add_callback(AudioConstantProducer::mix, &p); }
	void remove_producer(AudioConstantProducer &p) { env.server->remove_callback(AudioConstantProducer::mix, &p); }
};

} // namespace

TEST(AudioServerMix, ConvertsMasterToDriverSamples) {
	struct Case {
		float value;
		int32_t expected;
	};
	const Case cases[] = {
		{ 0.5f, 1073739776 },
		{ 1.0f, 2147481600 },
		{ -1.0f, -2147481600 },
		{ 1.5f, 2147481600 },
		{ -7.0f, -2147481600 },
		{ NAN, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		AudioServerEnvironment env(44100, AudioDriver::SPEAKER_SURROUND_51);
		AudioConstantProducer p;
		p.value = AudioFrame(c.value, c.value);
		env.server->add_callback(AudioConstantProducer::mix, &p);
		env.driver.mix(1024);
		for (int f : { 0, 1023 }) {
			EXPECT_EQ(env.driver.sample(f, 0, 0), c.expected);
			EXPECT_EQ(env.driver.sample(f, 0, 1), c.expected);
			for (int pair : { 1, 2 }) {
				EXPECT_EQ(env.driver.sample(f, pair, 0), 0);
				EXPECT_EQ(env.driver.sample(f, pair, 1), 0);
			}
		}
		env.server->remove_callback(AudioConstantProducer::mix, &p);
	}
}

TEST_F(MixTest, SilenceIsExactlyZeroAndAnImpulseLandsOnItsFrame) {
	env.driver.mix(1024);
	for (int32_t s : env.driver.block) {
		ASSERT_EQ(s, 0);
	}

	struct Impulse {
		static void mix(void *p_frame) {
			AudioFrame *buf = AudioServer::get_singleton()->thread_get_channel_mix_buffer(0, 0);
			buf[*(int *)p_frame] += AudioFrame(0.25f, -0.25f);
		}
	};
	int frame = 700;
	env.server->add_callback(Impulse::mix, &frame);
	env.driver.mix(1024);
	env.server->remove_callback(Impulse::mix, &frame);
	for (int f = 0; f < 1024; f++) {
		ASSERT_EQ(env.driver.sample(f, 0, 0), f == frame ? 262143 * 2048 : 0) << f;
		ASSERT_EQ(env.driver.sample(f, 0, 1), f == frame ? -262143 * 2048 : 0) << f;
	}
}

TEST_F(MixTest, DriverBlocksDrawOnWholeSteps) {
	add_producer(producer);
	const int blocks[] = { 1500, 1500, 1500 };
	const int steps_after[] = { 2, 3, 5 };
	for (int i = 0; i < 3; i++) {
		env.driver.mix(blocks[i]);
		EXPECT_EQ(producer.steps, steps_after[i]) << i;
	}
	remove_producer(producer);

	// Blocks of 256 frames take one step every four blocks.
	AudioConstantProducer counter;
	add_producer(counter);
	for (int i = 0; i < 8; i++) {
		env.driver.mix(256);
	}
	EXPECT_EQ(counter.steps, 2);
	remove_producer(counter);
}

TEST_F(MixTest, PairDeactivatesAfterTheDisableTime) {
	env.server->add_bus();
	producer.bus = 1;
	producer.value = AudioFrame(0.5f, 0.5f);
	add_producer(producer);
	env.driver.mix(1024); // step s
	producer.enabled = false;
	for (int i = 1; i <= 86; i++) {
		env.driver.mix(1024);
	}
	EXPECT_TRUE(env.server->is_bus_channel_active(1, 0));
	env.driver.mix(1024); // s + 87
	EXPECT_FALSE(env.server->is_bus_channel_active(1, 0));
	// A written pair is never dropped, even when it is silent.
	producer.enabled = true;
	producer.value = AudioFrame(0, 0);
	for (int i = 0; i < 100; i++) {
		env.driver.mix(1024);
	}
	EXPECT_TRUE(env.server->is_bus_channel_active(1, 0));
	remove_producer(producer);
}

TEST_F(MixTest, VolumeMuteSoloAndSends) {
	// Buses: Master, A (to Master), B (to A), C (to a later bus: Master).
	env.server->set_bus_count(4);
	env.server->set_bus_name(1, "A");
	env.server->set_bus_name(2, "B");
	env.server->set_bus_name(3, "C");
	env.server->set_bus_send(2, "A");
	env.server->set_bus_send(3, "D");
	env.server->add_bus();
	env.server->set_bus_name(4, "D");
	env.server->set_bus_count(4); // D goes again: C sends to a missing bus

	AudioConstantProducer a, b, c;
	a.bus = 1;
	a.value = AudioFrame(0.1f, 0.1f);
	b.bus = 2;
	b.value = AudioFrame(0.2f, 0.2f);
	c.bus = 3;
	c.value = AudioFrame(0.4f, 0.4f);
	add_producer(a);
	add_producer(b);
	add_producer(c);

	struct Case {
		const char *what;
		float b_volume_db;
		bool a_mute, b_solo, c_solo_and_mute;
		float expected;
	};
	const Case cases[] = {
		{ "plain", 0, false, false, false, 0.7f },
		{ "B at -6 dB", -6, false, false, false, 0.1f + 0.2f * std::pow(10.0f, -6 / 20.0f) + 0.4f },
		{ "A muted, and B through it", 0, true, false, false, 0.4f },
		{ "solo B keeps its send path", 0, true, true, false, 0.3f },
		{ "solo C ignores its mute", 0, false, false, true, 0.4f },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		env.server->set_bus_volume_db(2, k.b_volume_db);
		env.server->set_bus_mute(1, k.a_mute);
		env.server->set_bus_solo(2, k.b_solo);
		env.server->set_bus_solo(3, k.c_solo_and_mute);
		env.server->set_bus_mute(3, k.c_solo_and_mute);
		env.driver.mix(1024);
		EXPECT_NEAR(env.driver.sample(10, 0, 0) / 2147481600.0, k.expected, 1e-5);
	}
	EXPECT_NEAR(env.server->get_bus_peak_volume_left_db(3, 0), 20 * std::log10(0.4), 1e-4);
	remove_producer(a);
	remove_producer(b);
	remove_producer(c);
}

TEST_F(MixTest, EffectInstancesFollowTheChain) {
	AudioServerEnvironment *e = &env;
	e->driver.speaker_mode = AudioDriver::SPEAKER_SURROUND_51;
	e->driver.mix(1); // the server follows the new speaker mode
	Ref<DoublingEffect> fx1, fx2, fx3;
	fx1.instance();
	fx2.instance();
	fx3.instance();
	auto made = [&]() { return fx1->made + fx2->made + fx3->made; };
	e->server->add_bus_effect(0, fx1);
	int total = made();
	e->server->add_bus_effect(0, fx2);
	EXPECT_EQ(made() - total, 6);
	for (int pair = 0; pair < 3; pair++) {
		EXPECT_EQ(e->server->get_bus_effect_instance_count(0, pair), 2);
	}
	total = made();
	e->server->add_bus_effect(0, fx3, 5); // past the end: appended
	EXPECT_EQ(made() - total, 9);
	EXPECT_EQ(e->server->get_bus_effect(0, 2), fx3);

	total = made();
	Ref<AudioEffectInstance> before = e->server->get_bus_effect_instance(0, 1, 0);
	e->server->set_bus_effect_enabled(0, 1, false);
	EXPECT_EQ(made(), total);
	EXPECT_EQ(e->server->get_bus_effect_instance(0, 1, 0), before);

	{
		ErrorCapture capture;
		e->server->remove_bus_effect(0, 7);
		EXPECT_EQ(capture.errors.size(), 1u);
	}
	EXPECT_EQ(e->server->get_bus_effect_count(0), 3);
	EXPECT_EQ(made() - total, 9); // rebuilt all the same
	total = made();
	e->server->swap_bus_effects(0, 0, 2);
	EXPECT_EQ(e->server->get_bus_effect(0, 0), fx3);
	EXPECT_EQ(made() - total, 9);
}

TEST_F(MixTest, EnabledEffectsProcessActivePairsInOrder) {
	Ref<DoublingEffect> fx1, fx2;
	fx1.instance();
	fx2.instance();
	env.server->add_bus_effect(0, fx1);
	env.server->add_bus_effect(0, fx2);
	env.server->set_bus_effect_enabled(0, 1, false);
	producer.value = AudioFrame(0.125f, -0.125f);
	add_producer(producer);
	env.driver.mix(1024);
	EXPECT_EQ(env.driver.sample(5, 0, 0), int32_t(0.25f * 1048575) * 2048);
	EXPECT_EQ(env.driver.sample(5, 0, 1), -int32_t(0.25f * 1048575) * 2048);
	EXPECT_EQ(fx1->calls, 1);
	EXPECT_EQ(fx2->calls, 0);

	env.server->set_bus_effect_enabled(0, 1, true);
	env.driver.mix(1024);
	EXPECT_EQ(env.driver.sample(5, 0, 0), int32_t(0.5f * 1048575) * 2048);
	env.server->set_bus_bypass_effects(0, true);
	env.driver.mix(1024);
	EXPECT_EQ(env.driver.sample(5, 0, 0), int32_t(0.125f * 1048575) * 2048);
	remove_producer(producer);

	// An inactive pair costs no effect call.
	env.server->set_bus_bypass_effects(0, false);
	int calls = fx1->calls;
	for (int i = 0; i < 100; i++) {
		env.driver.mix(1024);
	}
	EXPECT_FALSE(env.server->is_bus_channel_active(0, 0));
	int after_disable = fx1->calls;
	env.driver.mix(1024);
	EXPECT_EQ(fx1->calls, after_disable);
	EXPECT_GT(after_disable, calls);
}

TEST_F(MixTest, SpeakerModeChangeGivesNewPairsTheirInstances) {
	Ref<DoublingEffect> fx;
	fx.instance();
	env.server->add_bus_effect(0, fx);
	producer.value = AudioFrame(0.125f, 0.125f);
	producer.pair = 2;
	add_producer(producer);
	env.driver.speaker_mode = AudioDriver::SPEAKER_SURROUND_51;
	env.driver.mix(1024);
	for (int pair = 0; pair < 3; pair++) {
		EXPECT_EQ(env.server->get_bus_effect_instance_count(0, pair), 1) << pair;
	}
	EXPECT_EQ(env.driver.sample(0, 2, 0), int32_t(0.25f * 1048575) * 2048);
	EXPECT_EQ(env.driver.sample(0, 0, 0), 0);
	remove_producer(producer);
}

TEST_F(MixTest, ThreadBufferChecksItsIndices) {
	ErrorCapture capture;
	EXPECT_EQ(env.server->thread_get_channel_mix_buffer(1, 0), nullptr);
	EXPECT_EQ(env.server->thread_get_channel_mix_buffer(0, 1), nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_bus=1 out of size (buses.size()=1)",
									   "Index p_buffer=1 out of size (buses[p_bus]->channels.size()=1)",
							   }));
	EXPECT_EQ(env.server->thread_find_bus_index("Nothing"), 0);
}

namespace {

// Counts steps on the mixing thread; the test thread reads the count.
struct ThreadedProducer {
	std::atomic<int> steps{ 0 };
	static void mix(void *p_self) {
		ThreadedProducer *self = static_cast<ThreadedProducer *>(p_self);
		AudioServer *as = AudioServer::get_singleton();
		int bus = as->thread_find_bus_index("Music");
		AudioFrame *buf = as->thread_get_channel_mix_buffer(bus, 0);
		for (int i = 0; buf && i < as->thread_get_mix_buffer_size(); i++) {
			buf[i] += AudioFrame(0.1f, 0.1f);
		}
		self->steps++;
	}
};

// Empties the static registry, so the silent driver is the one chosen.
class EmptyRegistry : public AudioDriverManager {
public:
	static void reset() { driver_count = 0; }
};

} // namespace

// The one test on the fallback driver's own thread: the main thread edits
// buses, effects and callbacks under the server's lock while it mixes.
TEST(AudioServerMix, MixingThreadAndBusEditsShareTheLock) {
	ProjectSettings *settings = memnew(ProjectSettings);
	EmptyRegistry::reset();
	{
		ErrorCapture capture; // the fallback's message
		AudioDriverManager::initialize(-1);
	}
	ASSERT_NE(AudioDriver::get_singleton(), nullptr);
	AudioServer *server = memnew(AudioServer);
	server->init();
	ThreadedProducer producer;
	server->add_callback(ThreadedProducer::mix, &producer);
	Ref<DoublingEffect> fx;
	fx.instance();
	for (int round = 0; round < 20; round++) {
		server->add_bus();
		server->set_bus_name(1, "Music");
		server->set_bus_volume_db(1, -float(round));
		server->add_bus_effect(1, fx);
		int seen = producer.steps;
		EXPECT_TRUE(wait_for([&]() { return producer.steps > seen; }));
		server->remove_bus(1);
		server->set_bus_layout(server->generate_bus_layout());
	}
	server->remove_callback(ThreadedProducer::mix, &producer);
	server->finish();
	memdelete(server);
	memdelete(settings);
}
