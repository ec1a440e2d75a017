#include "scene/scene_fixture.h"

#include "core/os/memory.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class NodeTreePasses : public SceneTest {
protected:
	// P{A{A1},B}, outside any tree; A has a script with the three
	// callbacks and its signals are watched.
	LogNode *subtree() {
		LogNode *p = make("P");
		LogNode *a = add(p, "A");
		add(a, "A1");
		add(p, "B");
		script(a, { { "_enter_tree", nullptr }, { "_ready", nullptr }, { "_exit_tree", nullptr } });
		watch(a, "tree_entered", "A tree_entered");
		watch(a, "tree_exiting", "A tree_exiting");
		watch(a, "tree_exited", "A tree_exited");
		return p;
	}
};

} // namespace

TEST_F(NodeTreePasses, EnterReadyAndExitRunInTheirOrders) {
	LogNode *host = add(root, "Host");
	LogNode *p = subtree();
	watch(tree, "tree_changed", "tree_changed");
	log.clear();

	host->add_child(p);
	EXPECT_EQ(log, (EventLog{
						   "P parented",
						   "P enter",
						   "A enter",
						   "A _enter_tree",
						   "A tree_entered",
						   "A1 enter",
						   "B enter",
						   "A1 ready",
						   "A _ready",
						   "A ready",
						   "B ready",
						   "P ready",
						   "tree_changed",
						   "Host add_child_notify P",
				   }));

	log.clear();
	host->remove_child(p);
	EXPECT_EQ(log, (EventLog{
						   "B exit",
						   "tree_changed",
						   "A1 exit",
						   "tree_changed",
						   "A _exit_tree",
						   "A tree_exiting",
						   "A exit",
						   "tree_changed",
						   "A tree_exited",
						   "P exit",
						   "tree_changed",
						   "Host remove_child_notify P",
						   "P unparented",
				   }));

	// Ready comes once in a node's life unless asked for again.
	log.clear();
	p->get_child(0)->request_ready();
	host->add_child(p);
	EXPECT_EQ(log, (EventLog{
						   "P parented",
						   "P enter",
						   "A enter",
						   "A _enter_tree",
						   "A tree_entered",
						   "A1 enter",
						   "B enter",
						   "A _ready",
						   "A ready",
						   "tree_changed",
						   "Host add_child_notify P",
				   }));
	memdelete(p);
}

TEST_F(NodeTreePasses, ChildAddedDuringItsParentsEnterEntersOnceAndIsReadiedFirst) {
	LogNode *p = make("P");
	p->on_notification = [this](LogNode *p_node, int p_what) {
		if (p_what == Node::NOTIFICATION_ENTER_TREE) {
			p_node->add_child(make("Late"));
		}
	};
	add(p, "Early");
	log.clear();
	root->add_child(p);
	EXPECT_EQ(log, (EventLog{
						   "P parented",
						   "P enter",
						   "Late parented",
						   "Late enter",
						   "P add_child_notify Late",
						   "Early enter",
						   "Early ready",
						   "Late ready",
						   "P ready",
				   }));
}

TEST_F(NodeTreePasses, ChangesToABusyParentAreRefused) {
	struct Case {
		std::function<void(Node *, Node *)> change; // parent, its child
		const char *explanation;
	};
	const Case cases[] = {
		{ [this](Node *p_parent, Node *) {
			 LogNode *x = make("X");
			 p_parent->add_child(x);
			 memdelete(x);
		 },
				"Parent node is busy setting up children, add_node() failed. Consider using call_deferred(\"add_child\", child) instead." },
		{ [](Node *p_parent, Node *p_child) { p_parent->remove_child(p_child); },
				"Parent node is busy setting up children, remove_node() failed. Consider using call_deferred(\"remove_child\",child) instead." },
		{ [](Node *p_parent, Node *p_child) { p_parent->move_child(p_child, 0); },
				"Parent node is busy setting up children, move_child() failed. Consider using call_deferred(\"move_child\") instead (or \"popup\" if this is from a popup)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.explanation);
		LogNode *p = make("P");
		LogNode *child = add(p, "Child");
		add(p, "Sibling");
		ErrorCapture capture;
		child->on_notification = [&](LogNode *p_node, int p_what) {
			if (p_what == Node::NOTIFICATION_ENTER_TREE) {
				c.change(p, p_node);
			}
		};
		root->add_child(p);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' data.blocked > 0 ' is true.");
		EXPECT_EQ(capture.errors[0].explanation, c.explanation);
		EXPECT_EQ(p->get_child_count(), 2);
		EXPECT_EQ(p->get_child(0), child);
		child->on_notification = nullptr;
		memdelete(p);
	}
}

TEST_F(NodeTreePasses, OnlyAViewportCanBeTheRootOfATree) {
	LogNode *orphan = make("Orphan");
	ErrorCapture capture;
	orphan->_set_tree(tree);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Only a Viewport can be the root of a scene tree.");
	EXPECT_FALSE(orphan->is_inside_tree());
	EXPECT_EQ(orphan->get_viewport(), nullptr);
	memdelete(orphan);
}

TEST_F(NodeTreePasses, NodesCountAndInheritTheNearestViewport) {
	EXPECT_EQ(tree->get_node_count(), 1);
	EXPECT_EQ(root->get_viewport(), root);
	EXPECT_EQ(str(root->get_name()), "root");
	EXPECT_EQ(root->get_tree(), tree);

	LogNode *a = add(root, "A");
	Viewport *inner = memnew(Viewport);
	a->add_child(inner);
	LogNode *b = add(inner, "B");
	EXPECT_EQ(tree->get_node_count(), 4);
	EXPECT_EQ(a->get_viewport(), root);
	EXPECT_EQ(inner->get_viewport(), inner);
	EXPECT_EQ(b->get_viewport(), inner);

	List<Node *> viewports;
	tree->get_nodes_in_group("_viewports", &viewports);
	EXPECT_EQ(names_of(viewports), (std::vector<std::string>{ "root", str(inner->get_name()) }));

	root->remove_child(a);
	EXPECT_EQ(tree->get_node_count(), 1);
	EXPECT_EQ(b->get_viewport(), nullptr);
	List<Node *> left;
	tree->get_nodes_in_group("_viewports", &left);
	EXPECT_EQ(names_of(left), (std::vector<std::string>{ "root" }));

	ErrorCapture capture;
	EXPECT_EQ(a->get_tree(), nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !data.tree ' is true. returned: __null" }));
	memdelete(a);
}

TEST_F(NodeTreePasses, PropagationWalksTheSubtreeAndBlocksChanges) {
	LogNode *p = add(root, "P");
	LogNode *a = add(p, "A");
	add(a, "A1");
	add(p, "B");
	log.clear();

	p->propagate_notification(1001);
	EXPECT_EQ(log, (EventLog{ "P n1001", "A n1001", "A1 n1001", "B n1001" }));
	log.clear();
	p->_propagate_reverse_notification(1002);
	EXPECT_EQ(log, (EventLog{ "B n1002", "A1 n1002", "A n1002", "P n1002" }));

	log.clear();
	p->_propagate_deferred_notification(1003, false);
	p->_propagate_deferred_notification(1004, true);
	EXPECT_TRUE(log.empty());
	queue->flush();
	EXPECT_EQ(log, (EventLog{ "P n1003", "A n1003", "A1 n1003", "B n1003", "A1 n1004", "A n1004", "B n1004", "P n1004" }));

	script(p, { { "f", nullptr } });
	script(a->get_child(0), { { "f", nullptr } });
	log.clear();
	p->propagate_call("f", Array(), true);
	p->propagate_call("f", Array(), false);
	EXPECT_EQ(log, (EventLog{ "P f", "A1 f", "A1 f", "P f" }));

	// A child cannot be added while its parent's subtree is notified.
	ErrorCapture capture;
	a->on_notification = [this](LogNode *, int p_what) {
		if (p_what == 1005) {
			LogNode *x = make("X");
			root->get_child(0)->add_child(x);
			memdelete(x);
		}
	};
	p->propagate_notification(1005);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' data.blocked > 0 ' is true." }));

	LogNode *stray = make("Stray");
	capture.clear();
	stray->_propagate_deferred_notification(1006, false);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true." }));
	memdelete(stray);
}

TEST_F(NodeTreePasses, DeletingANodeTakesItOutOfTheTreeWithItsChildren) {
	LogNode *p = add(root, "P");
	LogNode *a = add(p, "A");
	LogNode *a1 = add(a, "A1");
	ObjectID a1_id = a1->get_instance_id();
	log.clear();
	memdelete(a);
	EXPECT_EQ(log, (EventLog{ "A1 exit", "A exit", "P remove_child_notify A", "A unparented", "A remove_child_notify A1", "A1 unparented" }));
	EXPECT_EQ(p->get_child_count(), 0);
	EXPECT_EQ(ObjectDB::get_instance(a1_id), nullptr);
	EXPECT_EQ(tree->get_node_count(), 2);
}

TEST_F(NodeTreePasses, QueuedDeletionHappensAtTheFlush) {
	LogNode *in_tree = add(root, "InTree");
	LogNode *stray = make("Stray");
	ObjectID ids[] = { in_tree->get_instance_id(), stray->get_instance_id() };
	in_tree->queue_delete();
	in_tree->queue_delete();
	stray->queue_delete();
	EXPECT_TRUE(in_tree->is_queued_for_deletion());
	EXPECT_NE(ObjectDB::get_instance(ids[0]), nullptr);

	ErrorCapture capture;
	tree->_flush_delete_queue();
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(ObjectDB::get_instance(ids[0]), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(ids[1]), nullptr);
	EXPECT_EQ(root->get_child_count(), 0);
}

TEST_F(NodeTreePasses, QueuedDeletionWithoutAnyTreeIsReported) {
	tree->finish();
	memdelete(tree);
	tree = nullptr;
	EXPECT_EQ(SceneTree::get_singleton(), nullptr);

	LogNode *stray = make("Stray");
	ErrorCapture capture;
	stray->queue_delete();
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Parameter ' tree ' is null." }));
	EXPECT_FALSE(stray->is_queued_for_deletion());
	memdelete(stray);
}
