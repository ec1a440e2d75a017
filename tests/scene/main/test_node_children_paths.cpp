#include "scene/scene_fixture.h"

#include "core/os/memory.h"
#include "core/resource.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class NodeChildrenPaths : public SceneTest {
protected:
	// Children named c0, c1, ... under a new node P of the tree.
	LogNode *row(int p_count) {
		LogNode *p = add(root, "P");
		for (int i = 0; i < p_count; i++) {
			add(p, ("c" + std::to_string(i)).c_str());
		}
		return p;
	}

	std::vector<std::string> children_of(const Node *p_node) {
		std::vector<std::string> names;
		for (int i = 0; i < p_node->get_child_count(); i++) {
			names.push_back(str(p_node->get_child(i)->get_name()));
			EXPECT_EQ(p_node->get_child(i)->get_index(), i);
		}
		return names;
	}
};

} // namespace

TEST_F(NodeChildrenPaths, AddChildRefusesAndChangesNothing) {
	LogNode *p = add(root, "P");
	LogNode *a = add(p, "A");
	LogNode *b = add(a, "B");
	struct Case {
		Node *parent;
		Node *child;
		const char *text;
		const char *explanation;
	};
	const Case cases[] = {
		{ a, nullptr, "Parameter ' p_child ' is null.", "" },
		{ a, a, "Condition ' p_child == this ' is true.", "Can't add child 'A' to itself." },
		{ root, b, "Condition ' p_child->data.parent ' is true.", "Can't add child 'B' to 'root', already has a parent 'A'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		c.parent->add_child(c.child);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, c.text);
		EXPECT_EQ(capture.errors[0].explanation, c.explanation);
	}
	EXPECT_EQ(children_of(a), (std::vector<std::string>{ "B" }));
	EXPECT_EQ(b->get_parent(), a);
}

TEST_F(NodeChildrenPaths, AddingAnAncestorUnderItsDescendantIsRefused) {
	LogNode *a = make("A");
	LogNode *b = add(a, "B");
	LogNode *c = add(b, "C");

	ErrorCapture capture;
	c->add_child(a);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_child->is_a_parent_of(this) ' is true.");
	EXPECT_EQ(capture.errors[0].explanation, "Can't add child 'A' to 'C', it is an ancestor of it.");
	EXPECT_EQ(a->get_parent(), nullptr);
	EXPECT_EQ(c->get_child_count(), 0);
	memdelete(a);
}

TEST_F(NodeChildrenPaths, MoveChildNotifiesTheChildrenThatMovedInOrder) {
	LogNode *p = row(5);
	Node *c1 = p->get_child(1);
	log.clear();
	p->move_child(c1, 3);
	EXPECT_EQ(children_of(p), (std::vector<std::string>{ "c0", "c2", "c3", "c1", "c4" }));
	EXPECT_EQ(log, (EventLog{ "c2 moved", "c3 moved", "c1 moved" }));

	log.clear();
	p->move_child(c1, 3);
	EXPECT_TRUE(log.empty());

	p->move_child(c1, 5); // the count means the last place
	EXPECT_EQ(children_of(p), (std::vector<std::string>{ "c0", "c2", "c3", "c4", "c1" }));
	p->get_child(0)->raise();
	EXPECT_EQ(children_of(p), (std::vector<std::string>{ "c2", "c3", "c4", "c1", "c0" }));
}

TEST_F(NodeChildrenPaths, MoveChildRefusals) {
	LogNode *p = row(3);
	LogNode *other = add(root, "Other");
	Node *c0 = p->get_child(0);
	struct Case {
		Node *child;
		int pos;
		const char *text;
		const char *explanation;
	};
	const Case cases[] = {
		{ nullptr, 0, "Parameter ' p_child ' is null.", "" },
		{ c0, 4, "Index p_pos=4 out of size (data.children.size() + 1=4)", "Invalid new child position: 4" },
		{ c0, -1, "Index p_pos=-1 out of size (data.children.size() + 1=4)", "Invalid new child position: -1" },
		{ other, 0, "Condition ' p_child->data.parent != this ' is true.", "child is not a child of this node." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		p->move_child(c.child, c.pos);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, c.text);
		EXPECT_EQ(capture.errors[0].explanation, c.explanation);
	}
	EXPECT_EQ(children_of(p), (std::vector<std::string>{ "c0", "c1", "c2" }));
}

TEST_F(NodeChildrenPaths, RemoveChildDetachesAndRenumbers) {
	LogNode *p = row(3);
	Node *c0 = p->get_child(0);
	p->remove_child(c0);
	EXPECT_EQ(children_of(p), (std::vector<std::string>{ "c1", "c2" }));
	EXPECT_EQ(c0->get_parent(), nullptr);
	EXPECT_EQ(c0->get_index(), -1);
	EXPECT_FALSE(c0->is_inside_tree());

	ErrorCapture capture;
	p->remove_child(c0);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' idx == -1 ' is true.");
	EXPECT_EQ(children_of(p), (std::vector<std::string>{ "c1", "c2" }));
	memdelete(c0);
}

TEST_F(NodeChildrenPaths, GetChildOutOfRangeReportsTheIndex) {
	LogNode *p = row(3);
	ErrorCapture capture;
	EXPECT_EQ(p->get_child(3), nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Index p_index=3 out of size (data.children.size()=3)");
}

TEST_F(NodeChildrenPaths, AddChildBelowNodePlacesItAfterTheNode) {
	LogNode *p = row(3);
	LogNode *x = make("X");
	p->add_child_below_node(p->get_child(0), x);
	EXPECT_EQ(children_of(p), (std::vector<std::string>{ "c0", "X", "c1", "c2" }));

	LogNode *stranger = add(root, "Stranger");
	LogNode *y = make("Y");
	ErrorCapture capture;
	p->add_child_below_node(stranger, y);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
	EXPECT_EQ(capture.errors[0].text, "Cannot move under node Stranger as Y does not share a parent.");
	EXPECT_EQ(p->get_child(4), y);
}

TEST_F(NodeChildrenPaths, PathsFromAndToNodes) {
	LogNode *main = add(root, "Main");
	EXPECT_EQ(str(main->get_path()), "/root/Main");
	EXPECT_EQ(str(root->get_path()), "/root");

	LogNode *a = add(main, "A");
	LogNode *c = add(add(a, "B"), "C");
	LogNode *e = add(add(a, "D"), "E");
	EXPECT_EQ(str(c->get_path_to(e)), "../../D/E");
	EXPECT_EQ(str(a->get_path_to(e->get_parent())), "D");
	EXPECT_EQ(str(c->get_path_to(c)), ".");
	EXPECT_EQ(c->find_common_parent_with(e), a);

	// The cached path follows a rename above the node.
	EXPECT_EQ(str(e->get_path()), "/root/Main/A/D/E");
	a->set_name("Z");
	EXPECT_EQ(str(e->get_path()), "/root/Main/Z/D/E");

	LogNode *stray = make("Stray");
	ErrorCapture capture;
	EXPECT_TRUE(c->get_path_to(stray).is_empty());
	EXPECT_TRUE(stray->get_path().is_empty());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !common_parent ' is true. returned: NodePath()",
									   "Condition ' !is_inside_tree() ' is true. returned: NodePath()",
							   }));
	EXPECT_EQ(c->find_common_parent_with(stray), nullptr);
	memdelete(stray);
}

TEST_F(NodeChildrenPaths, GetNodeResolvesRelativeAndAbsolutePaths) {
	LogNode *main = add(root, "Main");
	LogNode *a = add(main, "A");
	struct Case {
		const Node *from;
		const char *path;
		const Node *expected;
	};
	const Case cases[] = {
		{ main, "A", a },
		{ main, ".", main },
		{ a, "..", main },
		{ a, "../A/./..", main },
		{ a, "/root/Main", main },
		{ a, "/root", root },
		// An absolute path must start with the root's own name.
		{ a, "/x/root/Main", nullptr },
		{ a, "/Main", nullptr },
		{ root, "..", nullptr },
		{ main, "Missing", nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ErrorCapture capture;
		EXPECT_EQ(c.from->has_node(NodePath(c.path)), c.expected != nullptr);
		EXPECT_TRUE(capture.empty());
		EXPECT_EQ(c.from->get_node(NodePath(c.path)), c.expected);
		if (!c.expected) {
			ASSERT_EQ(capture.errors.size(), 1u);
			EXPECT_EQ(capture.errors[0].text, "Condition ' !node ' is true. returned: __null");
			EXPECT_EQ(capture.errors[0].explanation, std::string("Node not found: ") + c.path);
		}
	}
}

TEST_F(NodeChildrenPaths, AbsolutePathsNeedTheTree) {
	LogNode *stray = make("Stray");
	add(stray, "Child");
	EXPECT_NE(stray->get_node(NodePath("Child")), nullptr);

	ErrorCapture capture;
	EXPECT_FALSE(stray->has_node(NodePath("/root/Child")));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: __null");
	EXPECT_EQ(capture.errors[0].explanation, "Can't use get_node() with absolute paths from outside the active scene tree.");
	memdelete(stray);
}

TEST_F(NodeChildrenPaths, TreeOrderComparesPositionsFromTheRoot) {
	LogNode *p = add(root, "P");
	LogNode *first = add(p, "First");
	LogNode *second = add(p, "Second");
	LogNode *inner = add(first, "Inner");
	EXPECT_TRUE(first->is_greater_than(p));
	EXPECT_FALSE(p->is_greater_than(first));
	EXPECT_FALSE(first->is_greater_than(second));
	EXPECT_TRUE(second->is_greater_than(inner));
	EXPECT_FALSE(inner->is_greater_than(inner));
	EXPECT_TRUE(p->is_a_parent_of(inner));
	EXPECT_FALSE(inner->is_a_parent_of(p));
	EXPECT_FALSE(p->is_a_parent_of(p));

	// Deeper than the positions kept on the stack.
	Node *deep = first;
	for (int i = 0; i < 200; i++) {
		deep = add(deep, "D");
	}
	EXPECT_TRUE(deep->is_greater_than(inner));
	EXPECT_TRUE(second->is_greater_than(deep));
	EXPECT_FALSE(deep->is_greater_than(second));

	LogNode *stray = make("Stray");
	ErrorCapture capture;
	EXPECT_FALSE(stray->is_greater_than(p));
	EXPECT_FALSE(p->is_greater_than(stray));
	EXPECT_FALSE(p->is_greater_than(nullptr));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !data.inside_tree ' is true. returned: false",
									   "Condition ' !p_node->data.inside_tree ' is true. returned: false",
									   "Parameter ' p_node ' is null.",
							   }));
	memdelete(stray);
}

TEST_F(NodeChildrenPaths, FindNodeSkipsUnownedSubtrees) {
	LogNode *scene = add(root, "Scene");
	LogNode *unowned = add(scene, "Name1");
	LogNode *hidden = add(unowned, "Name2");
	hidden->set_owner(scene);
	LogNode *owned = add(scene, "Other");
	owned->set_owner(scene);
	LogNode *target = add(owned, "Nam3");
	target->set_owner(scene);

	EXPECT_EQ(scene->find_node("Na*"), target);
	EXPECT_EQ(scene->find_node("Na*", true, false), unowned);
	EXPECT_EQ(scene->find_node("Nam?", false, true), nullptr);
	EXPECT_EQ(scene->find_node("Scene", true, false), nullptr);
}

TEST_F(NodeChildrenPaths, NodeAndResourceFollowTheSubNames) {
	LogNode *sprite = add(root, "Sprite");
	Ref<Resource> texture;
	texture.instance();
	TestScript *si = script(sprite, {});
	si->properties["texture"] = texture;
	si->properties["frame"] = 3;

	struct Case {
		const char *path;
		bool last_is_property;
		bool finds_texture;
		std::vector<std::string> leftover;
	};
	const Case cases[] = {
		{ "Sprite:texture:size", true, true, { "size" } },
		{ "Sprite:texture", true, false, { "texture" } },
		{ "Sprite:texture", false, true, {} },
		{ "Sprite:frame:x", false, false, { "frame", "x" } },
		{ "Sprite", true, false, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		Ref<Resource> res;
		Vector<StringName> leftover;
		EXPECT_EQ(root->get_node_and_resource(NodePath(c.path), res, leftover, c.last_is_property), sprite);
		EXPECT_EQ(res == texture, c.finds_texture);
		std::vector<std::string> left;
		for (int i = 0; i < leftover.size(); i++) {
			left.push_back(str(leftover[i]));
		}
		EXPECT_EQ(left, c.leftover);
	}

	Array found = root->_get_node_and_resource(NodePath("Sprite:texture:size"));
	ASSERT_EQ(found.size(), 3);
	EXPECT_EQ(found[0].operator Object *(), sprite);
	EXPECT_EQ(found[1].operator Object *(), texture.ptr());
	EXPECT_EQ(str(found[2].operator NodePath()), ":size");

	EXPECT_TRUE(root->has_node_and_resource(NodePath("Sprite:texture")));
	EXPECT_FALSE(root->has_node_and_resource(NodePath("Sprite")));
	EXPECT_FALSE(root->has_node_and_resource(NodePath("Sprite:frame:nothing")));
	EXPECT_FALSE(root->has_node_and_resource(NodePath("Nowhere:texture")));

	ErrorCapture capture;
	Ref<Resource> res = texture;
	Vector<StringName> leftover;
	leftover.push_back("stale");
	EXPECT_EQ(root->get_node_and_resource(NodePath("Nowhere:texture"), res, leftover), nullptr);
	EXPECT_TRUE(res.is_null());
	EXPECT_EQ(leftover.size(), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !node ' is true. returned: __null" }));
}
