#include "servers/audio_server.h"

#include "core/class_db.h"
#include "support/audio_test_driver.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> bus_names(AudioServer *p_server) {
	std::vector<std::string> names;
	for (int i = 0; i < p_server->get_bus_count(); i++) {
		names.push_back(p_server->get_bus_name(i).utf8().get_data());
	}
	return names;
}

typedef std::vector<std::string> Names;

} // namespace

TEST(AudioBuses, InitMakesMasterAndSetBusCountNamesNewBuses) {
	AudioServerEnvironment env(44100, AudioDriver::SPEAKER_MODE_STEREO, false);
	AudioSignalCounter *counter = memnew(AudioSignalCounter);
	counter->watch(env.server, "bus_layout_changed");
	env.server->init();
	EXPECT_TRUE(env.driver.started);
	EXPECT_EQ(bus_names(env.server), Names{ "Master" });
	EXPECT_EQ(env.server->get_bus_index("Master"), 0);
	EXPECT_EQ(String(env.server->get_bus_send(0)), "");
	EXPECT_EQ(counter->count, 2);

	env.server->set_bus_count(3);
	EXPECT_EQ(bus_names(env.server), (Names{ "Master", "New Bus", "New Bus 2" }));
	EXPECT_EQ(String(env.server->get_bus_send(1)), "Master");
	EXPECT_EQ(String(env.server->get_bus_send(2)), "Master");
	EXPECT_EQ(counter->count, 3);

	ErrorCapture capture;
	env.server->set_bus_count(256);
	env.server->set_bus_count(0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_count=256 out of size (256=256)", "Condition ' p_count < 1 ' is true." }));
	EXPECT_EQ(env.server->get_bus_count(), 3);
	EXPECT_EQ(counter->count, 3);
	env.server->set_bus_count(255);
	EXPECT_EQ(env.server->get_bus_count(), 255);
	env.server->set_bus_count(2);
	EXPECT_EQ(env.server->get_bus_index("New Bus 2"), -1);
	memdelete(counter);
}

TEST(AudioBuses, AddRemoveAndMove) {
	AudioServerEnvironment env;
	env.server->add_bus(0); // one bus: appends
	EXPECT_EQ(bus_names(env.server), (Names{ "Master", "New Bus" }));
	EXPECT_EQ(String(env.server->get_bus_send(1)), "");
	env.server->add_bus(0); // two or more: inserts at 1
	EXPECT_EQ(bus_names(env.server), (Names{ "Master", "New Bus 2", "New Bus" }));
	env.server->add_bus(1);
	env.server->add_bus(17);
	EXPECT_EQ(bus_names(env.server), (Names{ "Master", "New Bus 3", "New Bus 2", "New Bus", "New Bus 4" }));

	{
		// A position below -1 is refused before anything is made.
		ErrorCapture capture;
		env.server->add_bus(-2);
		env.server->remove_bus(0);
		env.server->remove_bus(5);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{
										   "Index p_at_pos=-2 out of size (buses.size()=5)",
										   "Condition ' p_index == 0 ' is true.",
										   "Index p_index=5 out of size (buses.size()=5)",
								   }));
		EXPECT_EQ(env.server->get_bus_count(), 5);
	}
	env.server->remove_bus(4);
	env.server->set_bus_name(1, "A");
	env.server->set_bus_name(2, "B");
	env.server->set_bus_name(3, "C");

	struct Case {
		int from, to;
		Names expected;
	};
	const Case cases[] = {
		{ 1, 3, { "Master", "B", "A", "C" } },
		{ 1, 4, { "Master", "A", "C", "B" } },
		{ 3, 1, { "Master", "B", "A", "C" } },
		{ 1, -1, { "Master", "A", "C", "B" } },
		{ 2, 2, { "Master", "A", "C", "B" } },
	};
	for (const Case &c : cases) {
		env.server->move_bus(c.from, c.to);
		EXPECT_EQ(bus_names(env.server), c.expected) << c.from << " -> " << c.to;
	}

	ErrorCapture capture;
	env.server->move_bus(1, 0);
	env.server->move_bus(0, 2);
	env.server->move_bus(1, 5);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_to_pos != -1 && (p_to_pos < 1 || p_to_pos > buses.size()) ' is true.",
									   "Condition ' p_bus < 1 || p_bus >= buses.size() ' is true.",
									   "Condition ' p_to_pos != -1 && (p_to_pos < 1 || p_to_pos > buses.size()) ' is true.",
							   }));
}

TEST(AudioBuses, RenamesStayUnique) {
	AudioServerEnvironment env;
	AudioSignalCounter *counter = memnew(AudioSignalCounter);
	counter->watch(env.server, "bus_layout_changed");
	env.server->set_bus_count(4);
	env.server->set_bus_name(1, "N");
	env.server->set_bus_name(2, "X");
	env.server->set_bus_name(3, "N");
	EXPECT_EQ(bus_names(env.server), (Names{ "Master", "N", "X", "N 2" }));
	env.server->set_bus_name(3, "N"); // its own name counts as taken
	EXPECT_EQ(env.server->get_bus_name(3), "N 3");
	EXPECT_EQ(env.server->get_bus_index("N 2"), -1);
	EXPECT_EQ(env.server->get_bus_index("N 3"), 3);
	int emitted = counter->count;

	env.server->set_bus_name(0, "Other");
	env.server->set_bus_name(0, "Master");
	env.server->set_bus_name(2, "X");
	EXPECT_EQ(env.server->get_bus_name(0), "Master");
	EXPECT_EQ(counter->count, emitted);

	ErrorCapture capture;
	EXPECT_EQ(env.server->get_bus_name(9), "");
	EXPECT_EQ(env.server->get_bus_volume_db(9), 0);
	EXPECT_FALSE(env.server->is_bus_solo(-1));
	EXPECT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(capture.texts()[0], "Index p_bus=9 out of size (buses.size()=4)");
	memdelete(counter);
}

TEST(AudioBuses, EffectChainErrors) {
	AudioServerEnvironment env;
	ErrorCapture capture;
	env.server->add_bus_effect(3, Ref<AudioEffect>());
	env.server->swap_bus_effects(0, 0, 1);
	EXPECT_TRUE(env.server->get_bus_effect(0, 0).is_null());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_effect.is_null() ' is true.",
									   "Index p_effect=0 out of size (buses[p_bus]->effects.size()=0)",
									   "Index p_effect=0 out of size (buses[p_bus]->effects.size()=0)",
							   }));
}

TEST(AudioBuses, SampleDataBookkeeping) {
	AudioServerEnvironment env;
	void *a = env.server->audio_data_alloc(1000);
	std::vector<uint8_t> bytes(500, 7);
	void *b = env.server->audio_data_alloc(500, bytes.data());
	EXPECT_EQ(memcmp(b, bytes.data(), 500), 0);
	env.server->audio_data_free(a);
	EXPECT_EQ(env.server->audio_data_get_total_memory_usage(), 500u);
	EXPECT_EQ(env.server->audio_data_get_max_memory_usage(), 1500u);
	ErrorCapture capture;
	env.server->audio_data_free(a);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Method/Function Failed." });
	env.server->audio_data_free(b);
	EXPECT_EQ(env.server->audio_data_get_total_memory_usage(), 0u);
}

TEST(AudioBuses, ScriptInterface) {
	AudioServerEnvironment env;
	EXPECT_TRUE(ClassDB::has_signal("AudioServer", "bus_layout_changed"));
	EXPECT_TRUE(ClassDB::has_method("AudioServer", "generate_bus_layout"));
	EXPECT_FALSE(ClassDB::has_method("AudioServer", "is_bus_channel_active"));
	bool valid = false;
	EXPECT_EQ(int(ClassDB::get_integer_constant("AudioServer", "SPEAKER_SURROUND_71", &valid)), 3);
	EXPECT_TRUE(valid);
	ClassDB::get_integer_constant("AudioServer", "SPEAKER_SURROUND_31", &valid);
	EXPECT_FALSE(valid);
	env.server->call("set_bus_count", 2);
	EXPECT_EQ(int(env.server->call("get_bus_count")), 2);
	EXPECT_EQ(String(env.server->call("get_bus_name", 1)), "New Bus");
}
