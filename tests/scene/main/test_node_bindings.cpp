// What scripts see of Node: methods, constants, signals and properties in
// their fixed order, and the behaviour of the few entries that differ from
// the member they are bound to.

#include "scene/main/binding_table.h"
#include "scene/scene_fixture.h"
#include "support/error_capture.h"

namespace {

class NodeBindings : public SceneTest {
protected:
	static void SetUpTestSuite() {
		SceneTest::SetUpTestSuite();
		ClassDB::register_class<Node>();
		ClassDB::register_class<LogNode>(); // duplicated by class name
	}
};

} // namespace

TEST_F(NodeBindings, MethodsInTheirOrderWithArgumentsDefaultsAndConstFlags) {
	const Variant no;
	expect_methods("Node", {
			{ "add_child_below_node", { "node", "child_node", "legible_unique_name" }, { false }, false },
			{ "set_name", { "name" }, {}, false },
			{ "get_name", {}, {}, true },
			{ "add_child", { "node", "legible_unique_name" }, { false }, false },
			{ "remove_child", { "node" }, {}, false },
			{ "get_child_count", {}, {}, true },
			{ "get_children", {}, {}, true },
			{ "get_child", { "idx" }, {}, true },
			{ "has_node", { "path" }, {}, true },
			{ "get_node", { "path" }, {}, true },
			{ "get_parent", {}, {}, true },
			{ "find_node", { "mask", "recursive", "owned" }, { true, true }, true },
			{ "has_node_and_resource", { "path" }, {}, true },
			{ "get_node_and_resource", { "path" }, {}, false },
			{ "is_inside_tree", {}, {}, true },
			{ "is_a_parent_of", { "node" }, {}, true },
			{ "is_greater_than", { "node" }, {}, true },
			{ "get_path", {}, {}, true },
			{ "get_path_to", { "node" }, {}, true },
			{ "add_to_group", { "group", "persistent" }, { false }, false },
			{ "remove_from_group", { "group" }, {}, false },
			{ "is_in_group", { "group" }, {}, true },
			{ "move_child", { "child_node", "to_position" }, {}, false },
			{ "get_groups", {}, {}, true },
			{ "raise", {}, {}, false },
			{ "set_owner", { "owner" }, {}, false },
			{ "get_owner", {}, {}, true },
			{ "remove_and_skip", {}, {}, false },
			{ "get_index", {}, {}, true },
			{ "print_tree", {}, {}, false },
			{ "print_tree_pretty", {}, {}, false },
			{ "set_filename", { "filename" }, {}, false },
			{ "get_filename", {}, {}, true },
			{ "propagate_notification", { "what" }, {}, false },
			{ "propagate_call", { "method", "args", "parent_first" }, { Array(), false }, false },
			{ "set_physics_process", { "enable" }, {}, false },
			{ "get_physics_process_delta_time", {}, {}, true },
			{ "is_physics_processing", {}, {}, true },
			{ "get_process_delta_time", {}, {}, true },
			{ "set_process", { "enable" }, {}, false },
			{ "is_processing", {}, {}, true },
			{ "set_process_input", { "enable" }, {}, false },
			{ "is_processing_input", {}, {}, true },
			{ "set_process_unhandled_input", { "enable" }, {}, false },
			{ "is_processing_unhandled_input", {}, {}, true },
			{ "set_process_unhandled_key_input", { "enable" }, {}, false },
			{ "is_processing_unhandled_key_input", {}, {}, true },
			{ "set_pause_mode", { "mode" }, {}, false },
			{ "get_pause_mode", {}, {}, true },
			{ "can_process", {}, {}, true },
			{ "print_stray_nodes", {}, {}, false },
			{ "get_position_in_parent", {}, {}, true },
			{ "set_display_folded", { "fold" }, {}, false },
			{ "is_displayed_folded", {}, {}, true },
			{ "set_process_internal", { "enable" }, {}, false },
			{ "is_processing_internal", {}, {}, true },
			{ "set_physics_process_internal", { "enable" }, {}, false },
			{ "is_physics_processing_internal", {}, {}, true },
			{ "get_tree", {}, {}, true },
			{ "duplicate", { "flags" }, { 15 }, true },
			{ "replace_by", { "node", "keep_data" }, { false }, false },
			{ "set_scene_instance_load_placeholder", { "load_placeholder" }, {}, false },
			{ "get_scene_instance_load_placeholder", {}, {}, true },
			{ "get_viewport", {}, {}, true },
			{ "queue_free", {}, {}, false },
			{ "request_ready", {}, {}, false },
			{ "set_network_master", { "id", "recursive" }, { true }, false },
			{ "get_network_master", {}, {}, true },
			{ "is_network_master", {}, {}, true },
			{ "rpc_config", { "method", "mode" }, {}, false },
			{ "rset_config", { "property", "mode" }, {}, false },
			{ "_set_import_path", { "import_path" }, {}, false },
			{ "_get_import_path", {}, {}, true },
			{ "rpc", { "method" }, {}, false },
			{ "rpc_unreliable", { "method" }, {}, false },
			{ "rpc_id", { "peer_id", "method" }, {}, false },
			{ "rpc_unreliable_id", { "peer_id", "method" }, {}, false },
			{ "rset", { "property", "value" }, {}, false },
			{ "rset_id", { "peer_id", "property", "value" }, {}, false },
			{ "rset_unreliable", { "property", "value" }, {}, false },
			{ "rset_unreliable_id", { "peer_id", "property", "value" }, {}, false },
	});
}

// How argument and result types are reported: a StringName as String, an
// enum as int with its dotted name, a node pointer as an Object of its class.
TEST_F(NodeBindings, ArgumentTypesAreReportedAsScriptsSeeThem) {
	struct Case {
		const char *method;
		int argument; // -1: the result
		Variant::Type type;
		const char *class_name;
	};
	const Case cases[] = {
		{ "add_to_group", 0, Variant::STRING, "" },
		{ "propagate_call", 0, Variant::STRING, "" },
		{ "propagate_call", 1, Variant::ARRAY, "" },
		{ "set_pause_mode", 0, Variant::INT, "Node.PauseMode" },
		{ "get_pause_mode", -1, Variant::INT, "Node.PauseMode" },
		{ "rpc_config", 1, Variant::INT, "Node.RPCMode" },
		{ "add_child", 0, Variant::OBJECT, "Node" },
		{ "get_tree", -1, Variant::OBJECT, "SceneTree" },
		{ "get_viewport", -1, Variant::OBJECT, "Viewport" },
		{ "get_path_to", -1, Variant::NODE_PATH, "" },
		{ "get_children", -1, Variant::ARRAY, "" },
		{ "duplicate", 0, Variant::INT, "" },
		{ "get_process_delta_time", -1, Variant::REAL, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.argument));
		MethodBind *bind = ClassDB::get_method("Node", c.method);
		ASSERT_NE(bind, nullptr);
		PropertyInfo info = c.argument < 0 ? bind->get_return_info() : bind->get_argument_info(c.argument);
		EXPECT_EQ(info.type, c.type);
		EXPECT_EQ(str(info.class_name), c.class_name);
	}
}

TEST_F(NodeBindings, ConstantsSignalsAndProperties) {
	const std::vector<std::pair<std::string, int>> constants = {
		{ "NOTIFICATION_ENTER_TREE", 10 }, { "NOTIFICATION_EXIT_TREE", 11 }, { "NOTIFICATION_MOVED_IN_PARENT", 12 },
		{ "NOTIFICATION_READY", 13 }, { "NOTIFICATION_PAUSED", 14 }, { "NOTIFICATION_UNPAUSED", 15 },
		{ "NOTIFICATION_PHYSICS_PROCESS", 16 }, { "NOTIFICATION_PROCESS", 17 }, { "NOTIFICATION_PARENTED", 18 },
		{ "NOTIFICATION_UNPARENTED", 19 }, { "NOTIFICATION_INSTANCED", 20 }, { "NOTIFICATION_DRAG_BEGIN", 21 },
		{ "NOTIFICATION_DRAG_END", 22 }, { "NOTIFICATION_PATH_CHANGED", 23 }, { "NOTIFICATION_TRANSLATION_CHANGED", 24 },
		{ "NOTIFICATION_INTERNAL_PROCESS", 25 }, { "NOTIFICATION_INTERNAL_PHYSICS_PROCESS", 26 },
		{ "RPC_MODE_DISABLED", 0 }, { "RPC_MODE_REMOTE", 1 }, { "RPC_MODE_SYNC", 2 }, { "RPC_MODE_MASTER", 3 }, { "RPC_MODE_SLAVE", 4 },
		{ "PAUSE_MODE_INHERIT", 0 }, { "PAUSE_MODE_STOP", 1 }, { "PAUSE_MODE_PROCESS", 2 },
		{ "DUPLICATE_SIGNALS", 1 }, { "DUPLICATE_GROUPS", 2 }, { "DUPLICATE_SCRIPTS", 4 }, { "DUPLICATE_USE_INSTANCING", 8 },
	};
	EXPECT_EQ(constants_of("Node"), constants);
	const char *enums[][2] = { { "NOTIFICATION_READY", "" }, { "RPC_MODE_SYNC", "RPCMode" },
		{ "PAUSE_MODE_STOP", "PauseMode" }, { "DUPLICATE_SCRIPTS", "DuplicateFlags" } };
	for (auto &e : enums) {
		EXPECT_EQ(str(ClassDB::get_integer_constant_enum("Node", e[0], true)), e[1]) << e[0];
	}

	List<MethodInfo> signals;
	ClassDB::get_signal_list("Node", &signals, true);
	std::set<std::string> signal_names;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		signal_names.insert(str(E->get().name));
		EXPECT_TRUE(E->get().arguments.empty());
	}
	EXPECT_EQ(signal_names, (std::set<std::string>{ "renamed", "tree_entered", "tree_exiting", "tree_exited" }));

	expect_properties("Node", {
			{ "_import_path", Variant::NODE_PATH, PROPERTY_HINT_NONE, "", 1049093 },
			{ "Pause", Variant::NIL, PROPERTY_HINT_NONE, "pause_", PROPERTY_USAGE_GROUP },
			{ "pause_mode", Variant::INT, PROPERTY_HINT_ENUM, "Inherit,Stop,Process", 519 },
			{ "editor/display_folded", Variant::BOOL, PROPERTY_HINT_NONE, "", 1049093 },
			{ "name", Variant::STRING, PROPERTY_HINT_NONE, "", 512 },
			{ "filename", Variant::STRING, PROPERTY_HINT_NONE, "", 512 },
			{ "owner", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Node", 512 },
	});
}

TEST_F(NodeBindings, PropertiesByNameGoThroughTheirAccessors) {
	Node *a = add(root, "A");
	Node *b = add(a, "B");
	b->set("name", "Renamed");
	EXPECT_EQ(str(b->get_name()), "Renamed");
	b->set("owner", a);
	EXPECT_EQ(b->get_owner(), a);
	EXPECT_EQ(Object::cast_to<Node>(b->get("owner").operator Object *()), a);
	a->set("filename", "res://a.tscn");
	EXPECT_EQ(str(String(a->get("filename"))), "res://a.tscn");
	a->set("pause_mode", Node::PAUSE_MODE_PROCESS);
	EXPECT_EQ(a->get_pause_mode(), Node::PAUSE_MODE_PROCESS);
	// The node keeps no import path.
	bool valid = false;
	a->set("_import_path", NodePath("res://x.dae"), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(NodePath(a->get("_import_path")), NodePath());
}

TEST_F(NodeBindings, DefaultsFillTheCallsThatOmitThem) {
	Node *scene = add(root, "Scene");
	Node *owned = add(scene, "Owned");
	owned->set_owner(scene);
	add(owned, "Loose"); // no owner
	owned->add_to_group("g", true);

	// find_node(mask) searches recursively and only owned nodes.
	EXPECT_EQ(Object::cast_to<Node>(scene->call("find_node", "Owned").operator Object *()), owned);
	EXPECT_EQ(scene->call("find_node", "Loose").operator Object *(), nullptr);
	EXPECT_NE(scene->call("find_node", "Loose", true, false).operator Object *(), nullptr);

	// duplicate() copies with every flag, groups included.
	Node *copy = Object::cast_to<Node>(owned->call("duplicate").operator Object *());
	ASSERT_NE(copy, nullptr);
	EXPECT_TRUE(copy->is_in_group("g"));
	memdelete(copy);

	// propagate_call(method) calls children after their parent, no arguments.
	script(scene, { { "_touch", nullptr } });
	script(owned, { { "_touch", nullptr } });
	log.clear();
	scene->call("propagate_call", "_touch");
	EXPECT_EQ(log, (EventLog{ "Owned _touch", "Scene _touch" }));
}

// The remote-call forms report only through the call error, by exact type.
TEST_F(NodeBindings, RemoteCallFormsReportBadArgumentsThroughTheCallErrorAlone) {
	Node *n = add(root, "N");
	struct Case {
		const char *method;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
	};
	const Case cases[] = {
		{ "rpc", {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ "rpc_unreliable", { 5 }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING },
		{ "rpc_id", { 1.0, "m" }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT },
		{ "rpc_unreliable_id", { 1 }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant::NIL },
		{ "rpc_id", { 1, NodePath("m") }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::STRING },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		std::vector<const Variant *> argv;
		for (const Variant &v : c.args) {
			argv.push_back(&v);
		}
		ErrorCapture capture;
		Variant::CallError error;
		Variant ret = n->call(c.method, argv.data(), int(argv.size()), error);
		EXPECT_TRUE(capture.empty());
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_EQ(error.error, c.error);
		EXPECT_EQ(error.argument, c.argument);
		if (c.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(error.expected, c.expected);
		}
	}
}
