// What scripts see of SceneTree: methods, properties, signals and constants
// in their fixed order, and the entries whose behaviour is the binding's own.

#include "scene/main/binding_table.h"
#include "scene/resources/environment.h"
#include "scene/scene_fixture.h"
#include "support/error_capture.h"
#include "support/test_os.h"

namespace {

class SceneTreeBindings : public SceneTest {
protected:
	static void SetUpTestSuite() {
		SceneTest::SetUpTestSuite();
		ClassDB::register_class<Node>();
		ClassDB::register_class<Environment>();
		ClassDB::register_class<SceneTree>();
		ClassDB::register_virtual_class<SceneTreeTimer>();
	}
};

} // namespace

TEST_F(SceneTreeBindings, MethodsInTheirOrderWithArgumentsDefaultsAndConstFlags) {
	expect_methods("SceneTree", {
			{ "get_root", {}, {}, true },
			{ "has_group", { "name" }, {}, true },
			{ "set_auto_accept_quit", { "enabled" }, {}, false },
			{ "set_quit_on_go_back", { "enabled" }, {}, false },
			{ "set_debug_collisions_hint", { "enable" }, {}, false },
			{ "is_debugging_collisions_hint", {}, {}, true },
			{ "set_debug_navigation_hint", { "enable" }, {}, false },
			{ "is_debugging_navigation_hint", {}, {}, true },
			{ "set_edited_scene_root", { "scene" }, {}, false },
			{ "get_edited_scene_root", {}, {}, true },
			{ "set_pause", { "enable" }, {}, false },
			{ "is_paused", {}, {}, true },
			{ "set_input_as_handled", {}, {}, false },
			{ "is_input_handled", {}, {}, false },
			{ "create_timer", { "time_sec", "pause_mode_process" }, { true }, false },
			{ "get_node_count", {}, {}, true },
			{ "get_frame", {}, {}, true },
			{ "quit", {}, {}, false },
			{ "set_screen_stretch", { "mode", "aspect", "minsize", "shrink" }, { 1 }, false },
			{ "queue_delete", { "obj" }, {}, false },
			{ "call_group_flags", { "flags", "group", "method" }, {}, false },
			{ "notify_group_flags", { "call_flags", "group", "notification" }, {}, false },
			{ "set_group_flags", { "call_flags", "group", "property", "value" }, {}, false },
			{ "call_group", { "group", "method" }, {}, false },
			{ "notify_group", { "group", "notification" }, {}, false },
			{ "set_group", { "group", "property", "value" }, {}, false },
			{ "get_nodes_in_group", { "group" }, {}, false },
			{ "set_current_scene", { "child_node" }, {}, false },
			{ "get_current_scene", {}, {}, true },
			{ "change_scene", { "path" }, {}, false },
			{ "change_scene_to", { "packed_scene" }, {}, false },
			{ "reload_current_scene", {}, {}, false },
			{ "_change_scene", { "arg0" }, {}, false },
			{ "set_network_peer", { "peer" }, {}, false },
			{ "get_network_peer", {}, {}, true },
			{ "is_network_server", {}, {}, true },
			{ "has_network_peer", {}, {}, true },
			{ "get_network_connected_peers", {}, {}, true },
			{ "get_network_unique_id", {}, {}, true },
			{ "get_rpc_sender_id", {}, {}, true },
			{ "set_refuse_new_network_connections", { "refuse" }, {}, false },
			{ "is_refusing_new_network_connections", {}, {}, true },
			{ "_network_peer_connected", { "arg0" }, {}, false },
			{ "_network_peer_disconnected", { "arg0" }, {}, false },
			{ "_connected_to_server", {}, {}, false },
			{ "_connection_failed", {}, {}, false },
			{ "_server_disconnected", {}, {}, false },
			{ "set_use_font_oversampling", { "enable" }, {}, false },
			{ "is_using_font_oversampling", {}, {}, true },
	});

	struct Case {
		const char *method;
		int argument; // -1: the result
		Variant::Type type;
		const char *class_name;
	};
	const Case cases[] = {
		{ "has_group", 0, Variant::STRING, "" },
		{ "set_screen_stretch", 0, Variant::INT, "SceneTree.StretchMode" },
		{ "set_screen_stretch", 1, Variant::INT, "SceneTree.StretchAspect" },
		{ "set_screen_stretch", 3, Variant::REAL, "" },
		{ "get_root", -1, Variant::OBJECT, "Viewport" },
		{ "create_timer", -1, Variant::OBJECT, "SceneTreeTimer" },
		{ "get_network_connected_peers", -1, Variant::POOL_INT_ARRAY, "" },
		{ "change_scene", -1, Variant::INT, "Error" },
		{ "get_frame", -1, Variant::INT, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.argument));
		MethodBind *bind = ClassDB::get_method("SceneTree", c.method);
		ASSERT_NE(bind, nullptr);
		PropertyInfo info = c.argument < 0 ? bind->get_return_info() : bind->get_argument_info(c.argument);
		EXPECT_EQ(info.type, c.type);
		EXPECT_EQ(str(info.class_name), c.class_name);
	}
}

TEST_F(SceneTreeBindings, PropertiesSignalsAndConstants) {
	expect_properties("SceneTree", {
			{ "debug_collisions_hint", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
			{ "debug_navigation_hint", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
			{ "paused", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
			{ "refuse_new_network_connections", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
			{ "use_font_oversampling", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
			{ "edited_scene_root", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Node", 0 },
			{ "current_scene", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Node", 0 },
			{ "network_peer", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "NetworkedMultiplayerPeer", 0 },
			{ "root", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Node", 0 },
	});

	List<MethodInfo> signals;
	ClassDB::get_signal_list("SceneTree", &signals, true);
	std::map<std::string, std::vector<std::string>> got;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		std::vector<std::string> args;
		for (const List<PropertyInfo>::Element *A = E->get().arguments.front(); A; A = A->next()) {
			args.push_back(str(A->get().name) + ":" + std::to_string(A->get().type) + str(A->get().class_name));
		}
		got[str(E->get().name)] = args;
	}
	const std::string object = ":" + std::to_string(Variant::OBJECT), integer = ":" + std::to_string(Variant::INT);
	const std::map<std::string, std::vector<std::string>> expected = {
		{ "tree_changed", {} },
		{ "node_added", { "node" + object } },
		{ "node_removed", { "node" + object } },
		{ "screen_resized", {} },
		{ "node_configuration_warning_changed", { "node" + object } },
		{ "idle_frame", {} },
		{ "physics_frame", {} },
		{ "files_dropped", { "files:" + std::to_string(Variant::POOL_STRING_ARRAY), "screen" + integer } },
		{ "network_peer_connected", { "id" + integer } },
		{ "network_peer_disconnected", { "id" + integer } },
		{ "connected_to_server", {} },
		{ "connection_failed", {} },
		{ "server_disconnected", {} },
	};
	EXPECT_EQ(got, expected);

	const std::vector<std::pair<std::string, int>> constants = {
		{ "GROUP_CALL_DEFAULT", 0 }, { "GROUP_CALL_REVERSE", 1 }, { "GROUP_CALL_REALTIME", 2 }, { "GROUP_CALL_UNIQUE", 4 },
		{ "STRETCH_MODE_DISABLED", 0 }, { "STRETCH_MODE_2D", 1 }, { "STRETCH_MODE_VIEWPORT", 2 },
		{ "STRETCH_ASPECT_IGNORE", 0 }, { "STRETCH_ASPECT_KEEP", 1 }, { "STRETCH_ASPECT_KEEP_WIDTH", 2 },
		{ "STRETCH_ASPECT_KEEP_HEIGHT", 3 }, { "STRETCH_ASPECT_EXPAND", 4 },
	};
	EXPECT_EQ(constants_of("SceneTree"), constants);
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("SceneTree", "GROUP_CALL_UNIQUE", true)), "GroupCallFlags");
}

// Unlike Node's remote-call forms, the group calls print a failed check and
// leave the call error OK.
TEST_F(SceneTreeBindings, GroupCallsCheckTheirArgumentsByPrintingAndPassAtMostFive) {
	Node *member = add(root, "M");
	member->add_to_group("g");
	int seen_args = -1;
	script(member, { { "m", [&](const Variant **, int p_argcount) {
						  seen_args = p_argcount;
						  return Variant();
					  } } });
	struct Case {
		const char *method;
		std::vector<Variant> args;
		const char *report; // "" when the call goes through
		int passed;
	};
	const Case cases[] = {
		{ "call_group_flags", { "2", "g", "m" }, "Condition ' !p_args[0]->is_num() ' is true. returned: Variant()", -1 },
		{ "call_group_flags", { 2.0, "g", "m", 1 }, "", 1 },
		{ "call_group_flags", { 2, "g" }, "Condition ' p_argcount < 3 ' is true. returned: Variant()", -1 },
		{ "call_group", { NodePath("g"), "m" }, "Condition ' p_args[0]->get_type() != Variant::STRING ' is true. returned: Variant()", -1 },
		{ "call_group", { "g", "m", 1, 2, 3, 4, 5, 6, 7 }, "", 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.method) + " " + c.report);
		std::vector<const Variant *> argv;
		for (const Variant &v : c.args) {
			argv.push_back(&v);
		}
		seen_args = -1;
		ErrorCapture capture;
		Variant::CallError error;
		Variant ret = tree->call(c.method, argv.data(), int(argv.size()), error);
		tree->idle(0); // the deferred form runs at the flush
		EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		if (*c.report) {
			EXPECT_EQ(capture.texts(), std::vector<std::string>{ c.report });
		} else {
			EXPECT_TRUE(capture.errors.empty());
		}
		EXPECT_EQ(seen_args, c.passed);
	}
}

TEST_F(SceneTreeBindings, DefaultsAndPropertiesThatScriptsReach) {
	// create_timer(time) processes in pause.
	Ref<SceneTreeTimer> timer = tree->call("create_timer", 1.0);
	ASSERT_TRUE(timer.is_valid());
	EXPECT_TRUE(timer->is_pause_mode_process());

	// set_screen_stretch(mode, aspect, minsize) shrinks by 1.0.
	TestOS::get()->set_test_video_mode(OS::VideoMode(1280, 720));
	TestOS::get()->set_window_size(Size2(1280, 720));
	tree->idle(0);
	tree->call("set_screen_stretch", SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_KEEP, Vector2(1024, 600), 2);
	EXPECT_EQ(root->get_size(), Size2(640, 360));
	tree->call("set_screen_stretch", SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_KEEP, Vector2(1024, 600));
	EXPECT_EQ(root->get_size(), Size2(1280, 720));
	TestOS::get()->set_test_video_mode(OS::VideoMode(1024, 600));
	TestOS::get()->set_window_size(Size2(1024, 600));

	// "root" reads the root and has no setter.
	EXPECT_EQ(tree->get("root").operator Object *(), root);
	bool valid = true;
	tree->set("root", Variant(), &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(tree->get_root(), root);

	// The running tree keeps no edited scene.
	Node *scene = add(root, "Scene");
	tree->set("edited_scene_root", scene);
	EXPECT_EQ(tree->get("edited_scene_root").operator Object *(), nullptr);

	tree->set("paused", true);
	EXPECT_TRUE(tree->is_paused());
	tree->set("paused", false);

	// Declared, never sent.
	EXPECT_EQ(tree->connect("node_configuration_warning_changed", scene, "queue_free"), OK);
}
