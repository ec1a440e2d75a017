#include "core/input_map.h"

#include "core/class_db.h"
#include "core/os/keyboard.h"
#include "core/project_settings.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

Ref<InputEventKey> key(uint32_t p_scancode, bool p_shift = false, bool p_pressed = false) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_shift(p_shift);
	k->set_pressed(p_pressed);
	return k;
}

Ref<InputEventAction> action_event(const char *p_action, bool p_pressed) {
	Ref<InputEventAction> a;
	a.instance();
	a->set_action(p_action);
	a->set_pressed(p_pressed);
	return a;
}

// A fresh action table per test.
class InputMapTest : public testing::Test {
protected:
	InputMap *map = nullptr;

	void SetUp() override { map = memnew(InputMap); }
	void TearDown() override { memdelete(map); }

	std::vector<Ref<InputEvent>> events(const char *p_action) {
		std::vector<Ref<InputEvent>> out;
		const List<Ref<InputEvent>> *list = map->get_action_list(p_action);
		if (!list) {
			return out;
		}
		for (const List<Ref<InputEvent>>::Element *E = list->front(); E; E = E->next()) {
			out.push_back(E->get());
		}
		return out;
	}

	int id_of(const char *p_action) {
		return map->get_action_map()[p_action].id;
	}

	// Sorted: the table's order is that of name identities.
	std::vector<std::string> action_names() {
		std::vector<std::string> names;
		List<StringName> actions = map->get_actions();
		for (const List<StringName>::Element *E = actions.front(); E; E = E->next()) {
			names.push_back(str(E->get()));
		}
		std::sort(names.begin(), names.end());
		return names;
	}
};

} // namespace

TEST_F(InputMapTest, SingletonIsTheOneInstance) {
	EXPECT_EQ(InputMap::get_singleton(), map);
	ErrorCapture capture;
	InputMap *second = memnew(InputMap);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' singleton ' is true.");
	EXPECT_EQ(InputMap::get_singleton(), map);
	memdelete(second);
	EXPECT_EQ(InputMap::get_singleton(), map);
}

TEST_F(InputMapTest, EquivalentEventsAreAddedOnce) {
	map->add_action("tab");
	map->action_add_event("tab", key(KEY_TAB));
	map->action_add_event("tab", key(KEY_TAB));
	// A released event's key test ignores modifiers: Shift+Tab is Tab.
	map->action_add_event("tab", key(KEY_TAB, true));
	ASSERT_EQ(events("tab").size(), 1u);
	EXPECT_FALSE(Ref<InputEventKey>(events("tab")[0])->get_shift());

	// The other way round only Shift+Tab stays too.
	map->add_action("back");
	map->action_add_event("back", key(KEY_TAB, true));
	map->action_add_event("back", key(KEY_TAB));
	ASSERT_EQ(events("back").size(), 1u);
	EXPECT_TRUE(Ref<InputEventKey>(events("back")[0])->get_shift());

	// A pressed event must hold the stored event's modifiers.
	map->action_add_event("back", key(KEY_TAB, false, true));
	EXPECT_EQ(events("back").size(), 2u);
}

TEST_F(InputMapTest, DevicesKeepEventsApart) {
	map->add_action("fire");
	Ref<InputEventKey> device0 = key(KEY_SPACE);
	Ref<InputEventKey> device1 = key(KEY_SPACE);
	device1->set_device(1);
	map->action_add_event("fire", device0);
	EXPECT_FALSE(map->event_is_action(device1, "fire"));
	map->action_add_event("fire", device1);
	EXPECT_EQ(events("fire").size(), 2u);
	EXPECT_TRUE(map->event_is_action(device1, "fire"));
	EXPECT_TRUE(map->action_has_event("fire", device0));
}

TEST_F(InputMapTest, EraseEventRemovesTheFirstEquivalent) {
	map->add_action("move");
	Ref<InputEventKey> left = key(KEY_LEFT);
	map->action_add_event("move", left);
	map->action_add_event("move", key(KEY_A));
	map->action_erase_event("move", key(KEY_LEFT, true, true));
	ASSERT_EQ(events("move").size(), 1u);
	EXPECT_EQ(Ref<InputEventKey>(events("move")[0])->get_scancode(), uint32_t(KEY_A));
	EXPECT_EQ(left->reference_get_count(), 1);

	ErrorCapture capture;
	map->action_erase_event("move", key(KEY_Z));
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(events("move").size(), 1u);
}

TEST_F(InputMapTest, RefusedCallsReportAndChangeNothing) {
	map->add_action("jump");
	map->action_add_event("jump", key(KEY_SPACE));
	int id = id_of("jump");

	ErrorCapture capture;
	map->add_action("jump");
	map->erase_action("missing");
	map->action_add_event("missing", key(KEY_A));
	map->action_erase_event("missing", key(KEY_A));
	EXPECT_FALSE(map->action_has_event("missing", key(KEY_A)));
	// A null event is refused before the name is looked up.
	map->action_add_event("missing", Ref<InputEvent>());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' input_map.has(p_action) ' is true.",
									   "Condition ' !input_map.has(p_action) ' is true.",
									   "Condition ' !input_map.has(p_action) ' is true.",
									   "Condition ' !input_map.has(p_action) ' is true.",
									   "Condition ' !input_map.has(p_action) ' is true. returned: false",
									   "Condition ' p_event.is_null() ' is true.",
							   }));
	EXPECT_EQ(id_of("jump"), id);
	EXPECT_EQ(events("jump").size(), 1u);
	EXPECT_EQ(action_names(), std::vector<std::string>{ "jump" });
}

TEST_F(InputMapTest, NullEventMatchesNothing) {
	map->add_action("jump");
	map->action_add_event("jump", key(KEY_SPACE));
	ErrorCapture capture;
	EXPECT_FALSE(map->event_is_action(Ref<InputEvent>(), "jump"));
	EXPECT_FALSE(map->action_has_event("jump", Ref<InputEvent>()));
	map->action_erase_event("jump", Ref<InputEvent>());
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(events("jump").size(), 1u);
}

TEST_F(InputMapTest, ErasedActionComesBackEmptyWithALargerId) {
	map->add_action("jump");
	map->action_add_event("jump", key(KEY_SPACE));
	int first = id_of("jump");
	map->erase_action("jump");
	EXPECT_FALSE(map->has_action("jump"));
	EXPECT_EQ(map->get_action_list("jump"), nullptr);
	map->add_action("jump");
	EXPECT_TRUE(events("jump").empty());
	EXPECT_GT(id_of("jump"), first);
}

TEST_F(InputMapTest, ActionEventsNameTheirAction) {
	map->add_action("ui_accept");
	map->add_action("ui_cancel");
	map->action_add_event("ui_cancel", key(KEY_ESCAPE));
	ErrorCapture capture;
	EXPECT_TRUE(map->event_is_action(action_event("ui_accept", false), "ui_accept"));
	EXPECT_FALSE(map->event_is_action(action_event("ui_accept", true), "ui_cancel"));
	EXPECT_TRUE(capture.empty());

	// The event's own query does not consult the table at all.
	Ref<InputEventAction> jump = action_event("jump", true);
	EXPECT_TRUE(jump->is_action("jump"));
	EXPECT_FALSE(jump->is_action("run"));
	EXPECT_TRUE(jump->is_action_pressed("jump"));
	EXPECT_FALSE(jump->is_action_released("jump"));
	EXPECT_TRUE(capture.empty());
}

TEST_F(InputMapTest, MissingActionIsReportedWithItsName) {
	ErrorCapture capture;
	EXPECT_FALSE(map->event_is_action(key(KEY_A), "foo"));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Request for nonexistent InputMap action: foo");
	EXPECT_EQ(capture.errors[0].text, "Condition ' !E ' is true. returned: false");

	capture.clear();
	EXPECT_FALSE(map->event_is_action(action_event("foo", true), "foo"));
	EXPECT_EQ(capture.errors.size(), 1u);
}

TEST_F(InputMapTest, EventQueriesCheckPressedStateFirst) {
	map->add_action("jump");
	map->action_add_event("jump", key(KEY_SPACE));

	Ref<InputEventKey> press = key(KEY_SPACE, false, true);
	EXPECT_TRUE(press->is_action("jump"));
	EXPECT_TRUE(press->is_action_pressed("jump"));
	EXPECT_FALSE(press->is_action_released("jump"));

	Ref<InputEventKey> echo = key(KEY_SPACE, false, true);
	echo->set_echo(true);
	EXPECT_FALSE(echo->is_action_pressed("jump"));
	EXPECT_FALSE(echo->is_action_released("jump"));

	Ref<InputEventKey> release = key(KEY_SPACE);
	EXPECT_TRUE(release->is_action_released("jump"));
	EXPECT_FALSE(release->is_action_pressed("jump"));

	// A missing action is reported only when the table is asked.
	ErrorCapture capture;
	EXPECT_FALSE(release->is_action_pressed("missing"));
	EXPECT_TRUE(capture.empty());
	EXPECT_FALSE(press->is_action_pressed("missing"));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Request for nonexistent InputMap action: missing");
}

TEST_F(InputMapTest, AxisEventsPressAndReleaseTheirSide) {
	map->add_action("left");
	Ref<InputEventJoypadMotion> binding;
	binding.instance();
	binding->set_axis(0);
	binding->set_axis_value(-1);
	map->action_add_event("left", binding);

	Ref<InputEventJoypadMotion> motion;
	motion.instance();
	motion->set_axis(0);
	motion->set_axis_value(-0.8f);
	EXPECT_TRUE(motion->is_action_pressed("left"));
	motion->set_axis_value(-0.3f);
	EXPECT_TRUE(motion->is_action_released("left"));
	motion->set_axis_value(0);
	EXPECT_TRUE(motion->is_action_released("left"));
	motion->set_axis_value(0.8f);
	EXPECT_FALSE(motion->is_action("left"));
}

TEST_F(InputMapTest, LoadFromGlobalsReadsTheInputSettings) {
	ProjectSettings *settings = memnew(ProjectSettings);
	Array jump;
	jump.push_back(key(KEY_SPACE));
	jump.push_back(3);
	Ref<InputEventMouseButton> click;
	click.instance();
	click->set_button_index(BUTTON_LEFT);
	jump.push_back(click);
	jump.push_back(key(KEY_SPACE, true));
	settings->set("input/jump", jump);
	settings->set("input/move/left", Array());
	settings->set("input/empty", 5);
	settings->set("display/jump", jump);

	map->add_action("stale");
	map->load_from_globals();
	EXPECT_EQ(action_names(), (std::vector<std::string>{ "empty", "jump", "move/left", "ui_accept", "ui_cancel",
									  "ui_down", "ui_focus_next", "ui_focus_prev", "ui_left", "ui_page_down",
									  "ui_page_up", "ui_right", "ui_select", "ui_up" }));
	std::vector<Ref<InputEvent>> jump_events = events("jump");
	ASSERT_EQ(jump_events.size(), 2u);
	EXPECT_EQ(jump_events[0], jump[0]);
	EXPECT_EQ(jump_events[1], jump[2]);
	EXPECT_TRUE(events("empty").empty());
	EXPECT_TRUE(events("move/left").empty());
	EXPECT_EQ(events("ui_accept").size(), 4u);

	// Loading again gives the same actions with new ids.
	int first_id = id_of("jump");
	map->load_from_globals();
	EXPECT_EQ(action_names().size(), 14u);
	EXPECT_EQ(events("jump").size(), 2u);
	EXPECT_GT(id_of("jump"), first_id);
	memdelete(settings);
}

TEST_F(InputMapTest, LoadDefaultAddsTheInterfaceActionsWithoutClearing) {
	map->add_action("keep");
	map->load_default();
	EXPECT_EQ(action_names().size(), 12u);
	std::vector<Ref<InputEvent>> accept = events("ui_accept");
	ASSERT_EQ(accept.size(), 3u);
	EXPECT_EQ(Ref<InputEventKey>(accept[0])->get_scancode(), uint32_t(KEY_ENTER));
	EXPECT_EQ(Ref<InputEventKey>(accept[1])->get_scancode(), uint32_t(KEY_KP_ENTER));
	EXPECT_EQ(Ref<InputEventKey>(accept[2])->get_scancode(), uint32_t(KEY_SPACE));
	ASSERT_EQ(events("ui_focus_prev").size(), 1u);
	EXPECT_TRUE(Ref<InputEventKey>(events("ui_focus_prev")[0])->get_shift());
	EXPECT_EQ(Ref<InputEventKey>(events("ui_page_down")[0])->get_scancode(), uint32_t(KEY_PAGEDOWN));

	// Again: each action is refused, and its keys are already there.
	ErrorCapture capture;
	map->load_default();
	EXPECT_EQ(capture.errors.size(), 11u);
	EXPECT_EQ(events("ui_accept").size(), 3u);
}

TEST_F(InputMapTest, ScriptApi) {
	ClassDB::register_class<InputMap>();
	map->add_action("jump");
	Ref<InputEventKey> space = key(KEY_SPACE);
	map->call("action_add_event", "jump", space);

	Array actions = map->call("get_actions");
	ASSERT_EQ(actions.size(), 1);
	EXPECT_EQ(actions[0].get_type(), Variant::STRING);
	EXPECT_EQ(str(actions[0]), "jump");

	Array list = map->call("get_action_list", "jump");
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(Ref<InputEventKey>(list[0]), space);
	EXPECT_TRUE(bool(map->call("event_is_action", space, "jump")));

	ErrorCapture capture;
	Array missing = map->call("get_action_list", "missing");
	EXPECT_EQ(missing.size(), 0);
	EXPECT_TRUE(capture.empty());
	EXPECT_FALSE(bool(map->call("action_has_event", "missing", space)));
	EXPECT_EQ(capture.errors.size(), 1u);
}
