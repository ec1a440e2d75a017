#include "scene/main/copy_fixture.h"

#include "core/os/memory.h"
#include "core/resource.h"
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

TEST(LiveEditRegistration, NoDebuggerNoCallbacks) {
	ASSERT_EQ(ScriptDebugger::get_singleton(), nullptr);
}
