#include "script_fixture.h"

#include "core/os/main_loop.h"
#include "support/utf8_string.h"

TEST_F(ZVScriptClassTest, GameScriptThroughTheApi) {
	write_file("res://game.zv", data("game.zv"));
	Ref<ZVScript> script = load("res://game.zv");
	ASSERT_TRUE(script.is_valid() && script->valid);

	Variant game = make(script);
	Object *obj = game;
	ASSERT_NE(obj, nullptr);
	// _init with its defaults; the setter ran from _init.
	EXPECT_EQ(int(obj->get("total")), 100);
	EXPECT_EQ(str(String(obj->get("label"))), "GAME");
	EXPECT_EQ(int(call(game, "add", { 5 })), 105);

	Variant named = make(script, { 1, "bob" });
	EXPECT_EQ(str(String(Object::cast_to<Object>(named)->get("label"))), "BOB");

	obj->set("label", "x");
	EXPECT_EQ(str(String(obj->get("label"))), "X");
	EXPECT_EQ(int(call(game, "count_with_inner", { 4 })), 8);

	// A yield on the object's own signal resumes when it is emitted.
	Variant state = call(game, "wait_for_go");
	EXPECT_EQ(str(state.get_type() == Variant::OBJECT ? String(Object::cast_to<Object>(state)->get_class()) : String()), "ZVScriptFunctionState");
	obj->emit_signal("go", 10);
	EXPECT_EQ(int(obj->get("total")), 115);
	Array events = obj->get("events");
	EXPECT_EQ(str(String(events[events.size() - 1])), "resumed");

	EXPECT_TRUE(script->instance_has(obj));
}

TEST_F(ZVScriptClassTest, MainLoopScriptDrivesIteration) {
	write_file("res://loop.zv", data("loop.zv"));
	Ref<ZVScript> script = load("res://loop.zv");
	ASSERT_TRUE(script.is_valid() && script->valid);
	MainLoop *loop = memnew(MainLoop);
	loop->set_script(script.get_ref_ptr());
	ASSERT_NE(loop->get_script_instance(), nullptr);
	EXPECT_FALSE(loop->iteration(0.1f));
	EXPECT_FALSE(loop->iteration(0.1f));
	EXPECT_TRUE(loop->iteration(0.1f));
	EXPECT_EQ(int(loop->get("frames")), 3);
	memdelete(loop);
	EXPECT_TRUE(script->instances.empty());
}
