#include "scene/main/copy_fixture.h"

#include "core/engine.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "core/script_debugger_remote.h"
#include "drivers/unix/stream_peer_tcp_posix.h"
#include "support/debugger_front_end.h"
#include "support/error_capture.h"
#include "support/recording_debugger.h"
#include "support/utf8_string.h"

namespace {

// The edited scene res://edited.scn is Edited { Icon { Deep } }; the running
// tree holds it twice, as A/E1 and B/E2.
class LiveEdit : public CopyTest {
protected:
	RecordingDebugger *debugger = nullptr;
	ScriptDebugger::LiveEditFuncs *f = nullptr;
	void *ud = nullptr;
	Ref<PackedScene> edited;
	Node *a = nullptr;
	Node *b = nullptr;
	Node *e1 = nullptr;
	Node *e2 = nullptr;

	void SetUp() override {
		// The tree registers with the debugger that exists when it is made.
		debugger = memnew(RecordingDebugger);
		CopyTest::SetUp();
		f = debugger->live_edit;
		ASSERT_TRUE(f);
		ud = f->table_user_data;

		PropsNode *scene_root = props(nullptr, "Edited");
		PropsNode *icon = props(scene_root, "Icon", scene_root);
		props(icon, "Deep", scene_root);
		edited = pack(scene_root, "res://edited.scn");
		memdelete(scene_root);

		a = add(root, "A");
		b = add(root, "B");
		e1 = edited->instance();
		e1->set_name("E1");
		a->add_child(e1);
		e2 = edited->instance();
		e2->set_name("E2");
		b->add_child(e2);
		f->root_entry(ud, NodePath("/root"), "res://edited.scn");
	}

	void TearDown() override {
		edited.unref();
		CopyTest::TearDown();
		// A debugger that outlives the tree is not left calling into it.
		EXPECT_EQ(debugger->live_edit, nullptr);
		EXPECT_EQ(debugger->request_func, nullptr);
		memdelete(debugger);
	}

	int icon_i(Node *p_instance) { return Object::cast_to<PropsNode>(p_instance->get_node(NodePath("Icon")))->get_i(); }
};

} // namespace

TEST_F(LiveEdit, TreeRequestSendsTheFlatView) {
	a->queue_delete();
	b->queue_delete();
	tree->_flush_delete_queue();
	PropsNode *main = props(root, "Main");
	PropsNode *icon = props(main, "Icon");

	debugger->request_scene_tree();
	ASSERT_EQ(debugger->messages.size(), 1u);
	EXPECT_EQ(str(debugger->messages[0].name), "scene_tree");
	std::vector<std::string> expected;
	for (Node *n : { (Node *)root, (Node *)main, (Node *)icon }) {
		expected.push_back(n == root ? "0" : n == main ? "1" : "2");
		expected.push_back(str(n->get_name()));
		expected.push_back(str(n->get_class()));
		expected.push_back(std::to_string(n->get_instance_id()));
	}
	Array args = debugger->messages[0].args;
	std::vector<std::string> got;
	for (int i = 0; i < args.size(); i++) {
		got.push_back(str(args[i]));
		// Depths and ids are ints, names and classes strings.
		EXPECT_EQ(args[i].get_type(), i % 4 == 0 || i % 4 == 3 ? Variant::INT : Variant::STRING) << i;
	}
	EXPECT_EQ(got, expected);
	EXPECT_EQ(str(debugger->messages[0].args[2]), "Viewport");
}

TEST_F(LiveEdit, PropertyReachesEveryInstanceUnderTheBase) {
	f->node_path_entry(ud, NodePath("Icon"), 1);
	f->node_property_entry(ud, 1, "i", 5);
	EXPECT_EQ(icon_i(e1), 5);
	EXPECT_EQ(icon_i(e2), 5);

	// Only under A; a base that is the instance root itself excludes it.
	f->root_entry(ud, NodePath("/root/A"), "res://edited.scn");
	f->node_property_entry(ud, 1, "i", 6);
	EXPECT_EQ(icon_i(e1), 6);
	EXPECT_EQ(icon_i(e2), 5);
	f->root_entry(ud, NodePath("/root/A/E1"), "res://edited.scn");
	f->node_property_entry(ud, 1, "i", 7);
	EXPECT_EQ(icon_i(e1), 6);

	// An undeclared id, and a call on every instance.
	f->root_entry(ud, NodePath("/root"), "res://edited.scn");
	f->node_property_entry(ud, 2, "i", 8);
	EXPECT_EQ(icon_i(e1), 6);
	f->node_method_entry(ud, 1, "set_i", 9, Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(icon_i(e1), 9);
	EXPECT_EQ(icon_i(e2), 9);
}

TEST_F(LiveEdit, AnInstanceWithoutTheNodeIsSkipped) {
	memdelete(e2->get_node(NodePath("Icon")));
	f->node_path_entry(ud, NodePath("Icon"), 1);
	f->node_property_entry(ud, 1, "i", 5);
	EXPECT_EQ(icon_i(e1), 5);
	f->remove_node_entry(ud, NodePath("Icon"));
	EXPECT_FALSE(e1->has_node(NodePath("Icon")));
	EXPECT_EQ(e2->get_child_count(), 0);
}

TEST_F(LiveEdit, CreateInstanceDuplicateAndReparent) {
	f->create_node_entry(ud, NodePath("Icon"), "NoSuchClass", "X");
	EXPECT_EQ(shape(e1), "E1:PropsNode(Icon:PropsNode(Deep:PropsNode))");
	f->create_node_entry(ud, NodePath("Icon"), "PropsNode", "New");
	EXPECT_EQ(shape(e1), "E1:PropsNode(Icon:PropsNode(Deep:PropsNode New:PropsNode))");
	EXPECT_EQ(shape(e2), "E2:PropsNode(Icon:PropsNode(Deep:PropsNode New:PropsNode))");

	PropsNode *small_root = props(nullptr, "Small");
	Ref<PackedScene> small = pack(small_root, "res://small.scn");
	memdelete(small_root);
	f->instance_node_entry(ud, NodePath("."), "res://small.scn", "Sub");
	EXPECT_EQ(str(e1->get_child(1)->get_name()), "Sub");
	EXPECT_EQ(str(e2->get_child(1)->get_filename()), "res://small.scn");

	f->duplicate_node_entry(ud, NodePath("Icon/New"), "Copy");
	EXPECT_EQ(shape(e2->get_child(0)), "Icon:PropsNode(Deep:PropsNode New:PropsNode Copy:PropsNode)");

	f->reparent_node_entry(ud, NodePath("Icon/Copy"), NodePath("Sub"), "Moved", 0);
	EXPECT_EQ(shape(e1->get_node(NodePath("Sub"))), "Sub:PropsNode(Moved:PropsNode)");

	// Under itself or its own descendant: skipped, no cycle.
	f->reparent_node_entry(ud, NodePath("Icon"), NodePath("Icon/Deep"), "Icon", -1);
	f->reparent_node_entry(ud, NodePath("Icon"), NodePath("Icon"), "Icon", -1);
	EXPECT_EQ(e1->get_node(NodePath("Icon"))->get_parent(), e1);
	EXPECT_EQ(e2->get_node(NodePath("Icon"))->get_parent(), e2);
}

TEST_F(LiveEdit, KeptNodesComeBackOnceAndDieWithTheirInstance) {
	Node *deep1 = e1->get_node(NodePath("Icon/Deep"));
	PropsNode *after = props(e1->get_node(NodePath("Icon")), "After");
	ObjectID deep1_id = deep1->get_instance_id();
	ObjectID deep2_id = e2->get_node(NodePath("Icon/Deep"))->get_instance_id();

	f->remove_and_keep_node_entry(ud, NodePath("Icon/Deep"), 77);
	EXPECT_FALSE(e1->has_node(NodePath("Icon/Deep")));
	EXPECT_NE(ObjectDB::get_instance(deep1_id), nullptr);

	// Restored at its former position, the same node.
	f->restore_node_entry(ud, 77, NodePath("Icon"), 0);
	EXPECT_EQ(e1->get_node(NodePath("Icon"))->get_child(0), deep1);
	EXPECT_EQ(after->get_index(), 1);
	f->restore_node_entry(ud, 77, NodePath("Icon"), 0);
	EXPECT_EQ(e1->get_node(NodePath("Icon"))->get_child_count(), 2);

	// A reused keep id drops the node kept under it before.
	f->remove_and_keep_node_entry(ud, NodePath("Icon/Deep"), 5);
	f->remove_and_keep_node_entry(ud, NodePath("Icon/After"), 5);
	EXPECT_EQ(ObjectDB::get_instance(deep1_id), nullptr);

	// The instance root leaving deletes what is kept under it.
	EXPECT_NE(ObjectDB::get_instance(deep2_id), nullptr);
	memdelete(e2);
	EXPECT_EQ(ObjectDB::get_instance(deep2_id), nullptr);
	f->restore_node_entry(ud, 5, NodePath("Icon"), -1);
	EXPECT_EQ(e1->get_node(NodePath("Icon"))->get_child_count(), 1);
}

TEST_F(LiveEdit, RemovingASubtreeWithALaterInstanceInside) {
	// E3 lies inside E1's Icon: removing Icon from E1 deletes E3 too,
	// whichever of the two the walk reaches first.
	Node *e3 = edited->instance();
	e3->set_name("E3");
	e1->get_node(NodePath("Icon"))->add_child(e3);
	f->remove_node_entry(ud, NodePath("Icon"));
	EXPECT_EQ(shape(e1), "E1:PropsNode");
	EXPECT_EQ(shape(e2), "E2:PropsNode");
}

TEST_F(LiveEdit, ResourcesChangeOnlyWhenCached) {
	Ref<Resource> shared;
	shared.instance();
	shared->set_path("res://shared.tres");
	f->resource_path_entry(ud, "res://shared.tres", 1);
	f->resource_property_entry(ud, 1, "resource_name", "changed");
	EXPECT_EQ(str(shared->get_name()), "changed");

	ErrorCapture capture;
	f->resource_path_entry(ud, "res://never.tres", 2);
	f->resource_property_entry(ud, 2, "resource_name", "x");
	f->resource_method_entry(ud, 2, "set_name", "x", Variant(), Variant(), Variant(), Variant());
	EXPECT_TRUE(capture.empty());
}

// Without a debugger when the tree is made, nothing is registered and the
// passes keep no cache.
TEST_F(CopyTest, LiveEditingNeedsADebuggerAtTheStart) {
	RecordingDebugger *late = memnew(RecordingDebugger);
	PropsNode *scene_root = props(nullptr, "Scene");
	Ref<PackedScene> scene = pack(scene_root, "res://scene.scn");
	memdelete(scene_root);
	Node *n = scene->instance();
	root->add_child(n);
	memdelete(n);
	EXPECT_EQ(late->live_edit, nullptr);
	EXPECT_EQ(late->request_func, nullptr);
	memdelete(late);
}

// The editor's messages through the real remote debugger, over a socket.
class RemoteLiveEdit : public CopyTest {
protected:
	Engine *engine = nullptr;
	FrontEnd *front = nullptr;
	ScriptDebuggerRemote *debugger = nullptr;

	void SetUp() override {
		CopyTest::SetUp();
		engine = memnew(Engine);
		StreamPeerTCPPosix::make_default();
		GLOBAL_DEF("network/limits/debugger_stdout/max_chars_per_second", 2048);
		GLOBAL_DEF("network/limits/debugger_stdout/max_messages_per_frame", 10);
		GLOBAL_DEF("network/limits/debugger_stdout/max_errors_per_frame", 10);
		front = new FrontEnd;
		debugger = memnew(ScriptDebuggerRemote);
		ASSERT_EQ(debugger->connect_to_host("127.0.0.1", front->port()), OK);
		ASSERT_TRUE(front->accept());
		// A tree made while the debugger exists registers with it.
		tree->finish();
		memdelete(tree);
		tree = memnew(SceneTree);
		root = tree->get_root();
		tree->init();
		debugger->idle_poll();
		front->messages(20);
	}

	void TearDown() override {
		CopyTest::TearDown();
		memdelete(debugger);
		delete front;
		memdelete(engine);
	}
};

TEST_F(RemoteLiveEdit, EditorMessagesReachTheRunningScene) {
	PropsNode *scene_root = props(nullptr, "Main");
	props(scene_root, "Icon", scene_root);
	Ref<PackedScene> scene = pack(scene_root, "res://main.scn");
	memdelete(scene_root);
	Node *main = scene->instance();
	root->add_child(main);
	PropsNode *icon = Object::cast_to<PropsNode>(main->get_child(0));

	front->send({ "live_set_root", NodePath("/root"), "res://main.scn" });
	front->send({ "live_node_path", NodePath("Icon"), 1 });
	front->send({ "live_node_prop", 1, "i", 42 });
	front->send({ "request_scene_tree" });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	EXPECT_EQ(icon->get_i(), 42);
	// The answer is queued, and goes out with the next poll.
	debugger->idle_poll();

	Lines expected = { "message:scene_tree(0, root, Viewport, " + std::to_string(root->get_instance_id()) +
					   ", 1, Main, PropsNode, " + std::to_string(main->get_instance_id()) +
					   ", 2, Icon, PropsNode, " + std::to_string(icon->get_instance_id()) + ")" };
	EXPECT_EQ(front->messages(), expected);
}
