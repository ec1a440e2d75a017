#include "scene/scene_fixture.h"

#include "core/os/memory.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class NodeNames : public SceneTest {};

} // namespace

TEST_F(NodeNames, ClashesAndMissingNamesTakeTheSerial) {
	Node::init_node_hrcr();
	LogNode *p = add(root, "P");
	Node *nameless = memnew(Node);
	p->add_child(nameless);
	EXPECT_EQ(str(nameless->get_name()), "@@2");

	LogNode *a = add(p, "A");
	LogNode *second_a = add(p, "A");
	EXPECT_EQ(str(a->get_name()), "A");
	EXPECT_EQ(str(second_a->get_name()), "@A@3");
}

TEST_F(NodeNames, SetNameStripsReservedCharactersAndRefusesEmpty) {
	LogNode *p = add(root, "P");
	LogNode *n = add(p, "N");
	n->set_name("a:b/c@d");
	EXPECT_EQ(str(n->get_name()), "abcd");
	EXPECT_EQ(str(n->get_path()), "/root/P/abcd");

	ErrorCapture capture;
	n->set_name("@");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' name == \"\" ' is true.");
	EXPECT_EQ(str(n->get_name()), "abcd");
}

TEST_F(NodeNames, RenameToASiblingNameIsMadeUnique) {
	Node::init_node_hrcr();
	LogNode *p = add(root, "P");
	add(p, "A");
	LogNode *b = add(p, "B");
	watch(b, "renamed", "renamed");
	watch(tree, "tree_changed", "tree_changed");
	log.clear();
	b->set_name("A");
	EXPECT_EQ(str(b->get_name()), "@A@2");
	EXPECT_EQ(log, (EventLog{ "renamed", "tree_changed" }));
}

TEST_F(NodeNames, LegibleNamesCountUpFromTheTrailingNumber) {
	struct Case {
		int separator;
		int casing;
		std::vector<const char *> siblings;
		const char *name; // null: a nameless node
		bool log_node; // class LogNode rather than Node
		const char *expected;
	};
	const Case cases[] = {
		{ 0, 0, { "Node" }, nullptr, false, "Node2" },
		{ 0, 0, { "Node", "Node2" }, nullptr, false, "Node3" },
		{ 0, 0, {}, nullptr, false, "Node" },
		{ 0, 0, { "Sprite7" }, "Sprite7", false, "Sprite8" },
		{ 0, 0, { "Item05" }, "Item05", false, "Item06" },
		{ 0, 0, { "Item0" }, "Item0", false, "Item1" },
		{ 1, 0, { "Node" }, "Node", false, "Node 2" },
		{ 1, 0, { "Node2" }, "Node2", false, "Node2 2" },
		{ 1, 0, { "Item 05" }, "Item 05", false, "Item 06" },
		{ 2, 0, { "Item_9" }, "Item_9", false, "Item_10" },
		{ 3, 0, { "Item" }, "Item", false, "Item-2" },
		{ 1, 1, {}, nullptr, true, "logNode" },
		{ 0, 1, { "logNode" }, nullptr, true, "logNode2" },
		{ 0, 2, {}, nullptr, true, "log_node" },
		// Casing applies only to a class-name base.
		{ 0, 2, { "LogNode" }, "LogNode", true, "LogNode2" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		settings->set_setting("node/name_num_separator", c.separator);
		settings->set_setting("node/name_casing", c.casing);
		LogNode *p = add(root, "P");
		for (const char *sibling : c.siblings) {
			add(p, sibling);
		}
		Node *child = c.log_node ? memnew(LogNode) : memnew(Node);
		if (c.name) {
			child->set_name(c.name);
		}
		p->add_child(child, true);
		EXPECT_EQ(str(child->get_name()), c.expected);
		memdelete(p);
	}
}

TEST_F(NodeNames, HumanReadableRenamingAppliesToEveryAdd) {
	LogNode *p = add(root, "P");
	add(p, "A");
	Node::set_human_readable_collision_renaming(true);
	LogNode *second = add(p, "A");
	Node::set_human_readable_collision_renaming(false);
	EXPECT_EQ(str(second->get_name()), "A2");
}
