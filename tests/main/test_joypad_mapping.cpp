#include "main/input_default.h"

#include "main/input_fixture.h"
#include "support/error_capture.h"

#include "core/class_db.h"
#include "main/default_controller_mappings.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const char *DS4_GUID = "030000004c050000c405000011010000";

// A joypad event as the main loop saw it: a button or an axis.
struct JoyRecord {
	bool button;
	int index;
	float value; // 1/0 for buttons

	bool operator==(const JoyRecord &p_other) const {
		return button == p_other.button && index == p_other.index && std::abs(value - p_other.value) < 1e-5;
	}
};

std::ostream &operator<<(std::ostream &p_out, const JoyRecord &p_record) {
	return p_out << (p_record.button ? "button " : "axis ") << p_record.index << " " << p_record.value;
}

JoyRecord button(int p_index, bool p_pressed) {
	return { true, p_index, p_pressed ? 1.0f : 0.0f };
}

JoyRecord axis(int p_index, float p_value) {
	return { false, p_index, p_value };
}

class JoypadMappingTest : public InputDefaultTest {
protected:
	std::vector<JoyRecord> take_joy_events() {
		std::vector<JoyRecord> out;
		for (const Ref<InputEvent> &event : take_events()) {
			Ref<InputEventJoypadButton> jb = event;
			Ref<InputEventJoypadMotion> jm = event;
			if (jb.is_valid()) {
				out.push_back(button(jb->get_button_index(), jb->is_pressed()));
			} else if (jm.is_valid()) {
				out.push_back(axis(jm->get_axis(), jm->get_axis_value()));
			}
		}
		return out;
	}
};

// Records the connection signal; on the first one it also checks that
// another thread cannot get into the input object meanwhile.
class JoySignalSink : public Object {
	ZVCLASS(JoySignalSink, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("_changed", "index", "connected"), &JoySignalSink::_changed);
	}

public:
	InputDefault *input = nullptr;
	std::vector<std::pair<int, bool>> calls;
	std::thread probe;
	std::atomic<bool> probe_done{ false };
	bool probed = false;
	bool probe_waited = false;

	void _changed(int p_index, bool p_connected) {
		calls.push_back({ p_index, p_connected });
		if (probed) {
			return;
		}
		probed = true;
		probe = std::thread([this]() {
			input->get_joy_name(0);
			probe_done = true;
		});
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		probe_waited = !probe_done;
	}
};

} // namespace

TEST_F(JoypadMappingTest, UnmappedHatPressesDpadButtonsInBitOrder) {
	input->joy_connection_changed(0, true, "Pad", "nope");
	take_events();
	input->joy_hat(0, InputDefault::HAT_MASK_UP);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(JOY_DPAD_UP, true) }));
	input->joy_hat(0, InputDefault::HAT_MASK_UP | InputDefault::HAT_MASK_RIGHT);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(JOY_DPAD_RIGHT, true) }));
	input->joy_hat(0, InputDefault::HAT_MASK_CENTER);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(JOY_DPAD_UP, false), button(JOY_DPAD_RIGHT, false) }));
	EXPECT_FALSE(input->is_joy_mapped(0));
}

TEST_F(JoypadMappingTest, MappedTriggerAxisCrossesItsCentre) {
	input->add_joy_mapping("0123,Trigger Pad,lefttrigger:a2,");
	input->joy_connection_changed(0, true, "Raw", "0123");
	EXPECT_TRUE(input->is_joy_mapped(0));
	EXPECT_EQ(std::string(input->get_joy_name(0).utf8().get_data()), "Trigger Pad");
	take_events();

	input->joy_axis(0, 2, { -1, -1 });
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ axis(JOY_ANALOG_L2, 0) }));
	input->joy_axis(0, 2, { -1, 1 });
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ axis(JOY_ANALOG_L2, 0.45), axis(JOY_ANALOG_L2, 1), button(JOY_L2, true) }));
	EXPECT_TRUE(input->is_joy_button_pressed(0, JOY_L2));
	EXPECT_FLOAT_EQ(input->get_joy_axis(0, JOY_ANALOG_L2), 1);
}

TEST_F(JoypadMappingTest, UnmappedAxisStepsAcrossTheCentreAndFiltersNoise) {
	input->joy_axis(0, 5, { 0, 0 });
	input->joy_axis(0, 5, { 0, 1 });
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ axis(5, -0.2), axis(5, 1) }));

	// Changes below the filter are dropped; exactly the filter passes.
	input->joy_axis(1, 0, { -1, 0.005 });
	input->joy_axis(1, 0, { -1, 0.01 });
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ axis(0, 0.01) }));
	EXPECT_EQ(input->get_joy_axis(7, 0), 0);

	ErrorCapture capture;
	input->joy_axis(0, 10, { -1, 1 });
	EXPECT_EQ(capture.errors.size(), 1u);
	EXPECT_TRUE(take_events().empty());
}

TEST_F(JoypadMappingTest, EmptyGuidIsBuiltFromTheName) {
	input->joy_connection_changed(0, true, "abc", "");
	EXPECT_EQ(std::string(input->get_joy_guid_remapped(0).utf8().get_data()), "616263");
	input->joy_connection_changed(1, true, "ABCDEFGHIJKLMNOPQRST", "");
	EXPECT_EQ(std::string(input->get_joy_guid_remapped(1).utf8().get_data()), "4142434445464748494a4b4c4d4e4f50");

	ErrorCapture capture;
	EXPECT_TRUE(input->get_joy_guid_remapped(9).empty());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !joy_names.has(p_device) ' is true. returned: \"\"");
}

TEST_F(JoypadMappingTest, NameTablesAnswerByNumberAndName) {
	struct AxisCase {
		int axis;
		const char *name;
	};
	const AxisCase axes[] = { { 0, "Left Stick X" }, { 4, "" }, { 6, "L2" }, { 7, "R2" }, { 8, "" }, { 9, "" } };
	ErrorCapture capture;
	for (const AxisCase &c : axes) {
		SCOPED_TRACE(c.axis);
		EXPECT_EQ(std::string(input->get_joy_axis_string(c.axis).utf8().get_data()), c.name);
	}
	EXPECT_TRUE(capture.errors.empty());

	EXPECT_EQ(input->get_joy_button_index_from_string("Start"), JOY_START);
	EXPECT_EQ(std::string(input->get_joy_button_string(JOY_DPAD_RIGHT).utf8().get_data()), "DPAD Right");
	EXPECT_EQ(input->get_joy_axis_index_from_string(""), 4);
	EXPECT_EQ(input->get_joy_axis_index_from_string("Nope"), -1);
	EXPECT_TRUE(capture.errors.empty());

	EXPECT_EQ(input->get_joy_button_index_from_string("Nope"), -1);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: -1");
	EXPECT_TRUE(input->get_joy_axis_string(10).empty());
	EXPECT_TRUE(input->get_joy_button_string(16).empty());
	EXPECT_EQ(capture.errors.size(), 3u);
}

TEST_F(JoypadMappingTest, AddedMappingRepointsConnectedPadsOnlyWhenAsked) {
	input->joy_connection_changed(0, true, "Old Name", "feed");
	input->add_joy_mapping("feed,New Name,a:b5,", false);
	EXPECT_FALSE(input->is_joy_mapped(0));

	input->add_joy_mapping("feed,Newer Name,b:b5,", true);
	EXPECT_TRUE(input->is_joy_mapped(0));
	EXPECT_EQ(std::string(input->get_joy_name(0).utf8().get_data()), "Old Name");
	take_events();
	input->joy_button(0, 5, true);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(JOY_BUTTON_1, true) }));

	// A line added without updating applies from the next connection.
	input->add_joy_mapping("feed,Newest Name,x:b5,", false);
	input->joy_connection_changed(0, false, "", "");
	input->joy_connection_changed(0, true, "Old Name", "feed");
	EXPECT_EQ(std::string(input->get_joy_name(0).utf8().get_data()), "Newest Name");
	take_events();
	input->joy_button(0, 5, true);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(JOY_BUTTON_2, true) }));
}

TEST_F(JoypadMappingTest, RemovedMappingLeavesOtherPadsOnTheirOwnLines) {
	input->add_joy_mapping("aaaa,First,a:b1,");
	input->add_joy_mapping("bbbb,Second,y:b1,");
	input->joy_connection_changed(0, true, "Pad", "bbbb");
	input->set_fallback_mapping("bbbb");
	input->joy_connection_changed(1, true, "Other", "cccc");

	input->remove_joy_mapping("aaaa");
	take_events();
	input->joy_button(0, 1, true);
	input->joy_button(1, 1, true);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(JOY_BUTTON_3, true), button(JOY_BUTTON_3, true) }));

	// Both the pad and the fallback lose a removed line.
	input->remove_joy_mapping("bbbb");
	input->joy_button(0, 1, false);
	input->joy_button(1, 1, false);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(1, false), button(1, false) }));
	input->joy_connection_changed(2, true, "Third", "dddd");
	EXPECT_FALSE(input->is_joy_mapped(2));
	take_events();
	input->joy_button(2, 4, true);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(4, true) }));
}

TEST_F(JoypadMappingTest, RawButtonsOutsideTheirRangeAreRefused) {
	ErrorCapture capture;
	input->joy_button(0, 35, true);
	input->joy_button(0, -1, true);
	EXPECT_EQ(capture.errors.size(), 2u);
	EXPECT_TRUE(take_events().empty());
	input->joy_button(0, 34, true);
	input->joy_button(0, 34, true);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(34, true) }));
}

TEST_F(JoypadMappingTest, DisconnectReleasesEverythingHeldWithoutEvents) {
	input->add_joy_mapping("dddd,Guide Pad,guide:b16,leftx:a0,");
	input->joy_connection_changed(0, true, "Pad", "dddd");
	input->joy_button(0, 16, true);
	input->joy_hat(0, InputDefault::HAT_MASK_UP);
	input->joy_axis(0, 0, { -1, 0.7 });
	input->joy_connection_changed(1, true, "Raw", "");
	input->joy_button(1, 20, true);
	EXPECT_TRUE(input->is_joy_button_pressed(0, JOY_BUTTON_MAX));
	EXPECT_TRUE(input->is_joy_button_pressed(0, 1024));
	EXPECT_TRUE(input->is_joy_button_pressed(1, 20));
	take_events();

	input->joy_connection_changed(0, false, "", "");
	input->joy_connection_changed(1, false, "", "");
	EXPECT_TRUE(take_joy_events().empty());
	EXPECT_FALSE(input->is_joy_button_pressed(0, JOY_BUTTON_MAX));
	EXPECT_FALSE(input->is_joy_button_pressed(0, 1024));
	EXPECT_FALSE(input->is_joy_button_pressed(1, 20));
	EXPECT_EQ(input->get_joy_axis(0, 0), 0);
	EXPECT_EQ(input->get_connected_joypads().size(), 0);
	EXPECT_EQ(input->get_unused_joy_id(), 0);
}

TEST_F(JoypadMappingTest, BuiltInLinesDriveTheirTargets) {
	// "hori": stick axes on raw buttons.
	input->joy_connection_changed(0, true, "Pad", "030000000d0f00000d00000000010000");
	take_events();
	input->joy_button(0, 4, true);
	input->joy_button(0, 4, false);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ axis(JOY_ANALOG_LX, 1), axis(JOY_ANALOG_LX, 0) }));

	// A hat source of value 0 is skipped: up stays on h0.1.
	input->joy_connection_changed(1, true, "Pad", "03000000380700001647000010040000");
	take_events();
	input->joy_hat(1, InputDefault::HAT_MASK_UP);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(JOY_DPAD_UP, true) }));
	EXPECT_EQ(input->get_unused_joy_id(), 2);

	Array connected = input->get_connected_joypads();
	ASSERT_EQ(connected.size(), 2);
	EXPECT_EQ((int)connected[0], 0);
	EXPECT_EQ((int)connected[1], 1);
}

TEST_F(JoypadMappingTest, EnvironmentLinesComeBeforeTheBuiltInOnes) {
	os->env["SDL_GAMECONTROLLERCONFIG"] = std::string("eeee,Env Pad,a:b1,\n\n") + DS4_GUID + ",Env DS4,a:b7,\n";
	memdelete(input);
	input = memnew(InputDefault);
	input->set_main_loop(loop);

	input->joy_connection_changed(0, true, "Raw", "eeee");
	EXPECT_EQ(std::string(input->get_joy_name(0).utf8().get_data()), "Env Pad");
	input->joy_connection_changed(1, true, "Raw", DS4_GUID);
	EXPECT_EQ(std::string(input->get_joy_name(1).utf8().get_data()), "Sony DualShock 4");

	// Read once: a later change of the variable is not seen.
	os->env.clear();
	input->joy_connection_changed(0, true, "Raw", "eeee");
	EXPECT_TRUE(input->is_joy_mapped(0));
}

TEST_F(JoypadMappingTest, VibrationOutsideTheRangeChangesNothing) {
	input->start_joy_vibration(0, 1.5, 0.5, 1);
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), 0u);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2());

	os->ticks += 10;
	input->start_joy_vibration(0, 1, 0.5, 1);
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), os->ticks);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2(1, 0.5));
	EXPECT_EQ(input->get_joy_vibration_duration(0), 1);

	os->ticks += 10;
	input->stop_joy_vibration(0);
	EXPECT_EQ(input->get_joy_vibration_timestamp(0), os->ticks);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2());
}

TEST_F(JoypadMappingTest, ConnectionSignalIsEmittedUnderTheLock) {
	JoySignalSink *sink = memnew(JoySignalSink);
	sink->input = input;
	ASSERT_EQ(input->connect("joy_connection_changed", sink, "_changed"), OK);

	input->joy_connection_changed(3, true, "Pad", "");
	ASSERT_TRUE(sink->probe.joinable());
	sink->probe.join();
	EXPECT_TRUE(sink->probe_waited);
	input->joy_connection_changed(3, false, "", "");
	EXPECT_EQ(sink->calls, (std::vector<std::pair<int, bool>>{ { 3, true }, { 3, false } }));
	memdelete(sink);
}

TEST_F(JoypadMappingTest, MappedSourcesDriveTheirTargets) {
	// DualShock 4: the triggers are raw buttons and bring their analog axis.
	input->joy_connection_changed(0, true, "Pad", DS4_GUID);
	// A line of our own: axes driving the d-pad and a face button, and the
	// guide button.
	input->add_joy_mapping("abcd,Axis Pad,dpup:a3,dpright:a4,a:a5,guide:b16,");
	input->joy_connection_changed(1, true, "Pad", "abcd");
	take_events();

	struct Step {
		int device;
		bool is_button;
		int raw;
		InputDefault::JoyAxis sample; // for axes
		bool pressed; // for buttons
		std::vector<JoyRecord> events;
	};
	const Step steps[] = {
		{ 0, true, 6, {}, true, { axis(JOY_ANALOG_L2, 1), button(JOY_L2, true) } },
		{ 0, true, 6, {}, false, { axis(JOY_ANALOG_L2, 0), button(JOY_L2, false) } },
		{ 0, true, 1, {}, true, { button(JOY_BUTTON_0, true) } },
		{ 1, true, 16, {}, true, { button(JOY_BUTTON_MAX, true) } },
		// Vertical: up below 0, down above, both released at 0; the
		// crossing sample (-0.1) keeps up held.
		{ 1, false, 3, { -1, -1 }, false, { button(JOY_DPAD_UP, true) } },
		{ 1, false, 3, { -1, 1 }, false, { button(JOY_DPAD_DOWN, true) } },
		{ 1, false, 3, { -1, 0 }, false, { button(JOY_DPAD_UP, false), button(JOY_DPAD_DOWN, false) } },
		{ 1, false, 4, { -1, -0.5 }, false, { button(JOY_DPAD_LEFT, true) } },
		// A 0-to-1 axis on a button presses above one half.
		{ 1, false, 5, { 0, 0.4 }, false, {} },
		{ 1, false, 5, { 0, 0.8 }, false, { button(JOY_BUTTON_0, true) } },
		// Unmapped raw sources make nothing on a mapped pad.
		{ 1, false, 0, { -1, 1 }, false, {} },
		{ 1, true, 2, {}, true, {} },
	};
	int n = 0;
	for (const Step &step : steps) {
		SCOPED_TRACE(n++);
		if (step.is_button) {
			input->joy_button(step.device, step.raw, step.pressed);
		} else {
			input->joy_axis(step.device, step.raw, step.sample);
		}
		EXPECT_EQ(take_joy_events(), step.events);
	}
}

TEST_F(JoypadMappingTest, MappingWalksReachOnlyExistingRecords) {
	// Ids a script may ask about: a negative one would keep a walk by id
	// going for ever, a huge one would fill every gap below it.
	input->get_joy_name(-1);
	input->get_joy_name(1 << 30);
	input->joy_connection_changed(-2, true, "Neg", "f00d");
	input->joy_connection_changed(2, true, "Pos", "f00d");

	input->add_joy_mapping("f00d,Food Pad,a:b0,", true);
	EXPECT_TRUE(input->is_joy_mapped(-2));
	EXPECT_TRUE(input->is_joy_mapped(2));
	input->remove_joy_mapping("f00d");
	EXPECT_FALSE(input->is_joy_mapped(-2));
	EXPECT_FALSE(input->is_joy_mapped(2));

	// Only the records the lookups made: no gap was filled.
	ErrorCapture capture;
	EXPECT_TRUE(input->get_joy_guid_remapped(1).empty());
	EXPECT_EQ(capture.errors.size(), 1u);
}

TEST_F(JoypadMappingTest, SixteenConnectedPadsLeaveNoFreeId) {
	for (int i = 0; i < InputDefault::JOYPADS_MAX; i++) {
		EXPECT_EQ(input->get_unused_joy_id(), i);
		input->joy_connection_changed(i, true, "Pad", "");
	}
	EXPECT_EQ(input->get_unused_joy_id(), -1);
	input->joy_connection_changed(5, false, "", "");
	EXPECT_EQ(input->get_unused_joy_id(), 5);
}

TEST_F(JoypadMappingTest, ParserReadsItsSubsetAndSkipsTheRest) {
	// Spaces go; unknown targets, empty sources, sources not starting with
	// a, b or h, and hat value 0 are skipped; the hat number before "." is
	// not looked at; a later field for the same source wins; a mark after
	// the digits changes nothing; a hat target of axis type still presses.
	input->add_joy_mapping("1111,Odd Pad, a : b 3 ,platform:Linux,x:b3,dpdown:,leftx:a1~,dpup:h0.0,dpleft:h2.8,+a:b4,b:-1,y:9,rightx:h0.4");
	input->joy_connection_changed(0, true, "Raw", "1111");
	take_events();

	input->joy_button(0, 3, true);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(JOY_BUTTON_2, true) }));
	input->joy_axis(0, 1, { -1, 1 });
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ axis(JOY_ANALOG_LX, 1) }));
	input->joy_hat(0, InputDefault::HAT_MASK_LEFT | InputDefault::HAT_MASK_UP | InputDefault::HAT_MASK_DOWN);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(1024, true), button(JOY_ANALOG_RX, true), button(JOY_DPAD_LEFT, true) }));
	for (int raw : { 4, 9, 1 }) {
		input->joy_button(0, raw, true);
	}
	EXPECT_TRUE(take_joy_events().empty());
}

TEST_F(JoypadMappingTest, BuiltInTableHoldsTheSixKnownLines) {
	struct Row {
		const char *guid;
		const char *name;
	};
	const Row rows[] = {
		{ "0000000058626f782047616d65706100", "Xbox Gamepad (userspace driver)" },
		{ "030000000d0f00000d00000000010000", "hori" },
		{ "03000000260900008888000000010000", "GameCube {WiseGroup USB box}" },
		{ "03000000380700001647000010040000", "Mad Catz Wired Xbox 360 Controller" },
		{ DS4_GUID, "Sony DualShock 4" },
		{ "050000004c0500006802000000010000", "PS3 Controller (Bluetooth)" },
	};
	int count = 0;
	for (int i = 0; DefaultControllerMappings::mappings[i]; i++) {
		ASSERT_LT(i, 6);
		SCOPED_TRACE(i);
		std::string line = DefaultControllerMappings::mappings[i];
		EXPECT_EQ(line.substr(0, line.find(',')), rows[i].guid);
		input->joy_connection_changed(i, true, "Raw", rows[i].guid);
		EXPECT_TRUE(input->is_joy_mapped(i));
		EXPECT_EQ(std::string(input->get_joy_name(i).utf8().get_data()), rows[i].name);
		count++;
	}
	EXPECT_EQ(count, 6);

	// Row 101's guide is raw button 16.
	take_events();
	input->joy_button(5, 16, true);
	EXPECT_EQ(take_joy_events(), std::vector<JoyRecord>({ button(JOY_BUTTON_MAX, true) }));
}
