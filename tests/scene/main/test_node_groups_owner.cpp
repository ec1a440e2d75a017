#include "scene/scene_fixture.h"

#include "core/os/memory.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <algorithm>

namespace {

class NodeGroupsOwner : public SceneTest {};

// Adds a child while it is being constructed: an internal child.
class WithInternalChild : public Node {
	ZVCLASS(WithInternalChild, Node);

public:
	Node *internal = nullptr;
	WithInternalChild() {
		internal = memnew(Node);
		add_child(internal);
	}
};

// Hands the owners of its subtree over, as node replacement does.
class Replacer : public Node {
	ZVCLASS(Replacer, Node);

public:
	void replace_owner(Node *p_owner, Node *p_by_owner) { _propagate_replace_owner(p_owner, p_by_owner); }
};

} // namespace

TEST_F(NodeGroupsOwner, MembershipKeepsItsFirstFlagAndOutlivesTheTree) {
	LogNode *n = make("N");
	n->add_to_group("g");
	n->add_to_group("g", true);
	n->add_to_group("saved", true);
	EXPECT_TRUE(n->is_in_group("g"));
	EXPECT_TRUE(n->has_persistent_groups());

	List<Node::GroupInfo> groups;
	n->get_groups(&groups);
	std::vector<std::string> seen;
	for (const List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		seen.push_back(str(E->get().name) + (E->get().persistent ? " persistent" : ""));
	}
	std::sort(seen.begin(), seen.end());
	EXPECT_EQ(seen, (std::vector<std::string>{ "g", "saved persistent" }));
	EXPECT_EQ(n->_get_groups().size(), 2);

	EXPECT_FALSE(tree->has_group("g"));
	root->add_child(n);
	EXPECT_TRUE(tree->has_group("g"));
	EXPECT_TRUE(tree->has_group("saved"));
	root->remove_child(n);
	EXPECT_FALSE(tree->has_group("g"));
	EXPECT_TRUE(n->is_in_group("g"));

	n->remove_from_group("saved");
	EXPECT_FALSE(n->has_persistent_groups());
	memdelete(n);
}

TEST_F(NodeGroupsOwner, GroupRefusals) {
	LogNode *n = add(root, "N");
	ErrorCapture capture;
	n->add_to_group("");
	n->remove_from_group("absent");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !p_identifier.operator String().length() ' is true.",
									   "Condition ' !data.grouped.has(p_identifier) ' is true.",
							   }));
	EXPECT_EQ(n->_get_groups().size(), 0);
}

TEST_F(NodeGroupsOwner, ARefusedOwnerKeepsThePreviousOne) {
	LogNode *scene = add(root, "Scene");
	LogNode *child = add(scene, "Child");
	LogNode *unrelated = add(root, "Unrelated");
	child->set_owner(scene);
	struct Case {
		Node *owner;
		const char *text;
	};
	const Case cases[] = {
		{ child, "Condition ' p_owner == this ' is true." },
		{ unrelated, "Condition ' !owner_valid ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		child->set_owner(c.owner);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.text }));
		EXPECT_EQ(child->get_owner(), scene);
		List<Node *> owned;
		root->get_owned_by(scene, &owned);
		EXPECT_EQ(names_of(owned), (std::vector<std::string>{ "Child" }));
	}

	ErrorCapture capture;
	child->_set_owner_nocheck(unrelated);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' data.owner ' is true." }));
	EXPECT_EQ(child->get_owner(), scene);

	capture.clear();
	child->set_owner(nullptr);
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(child->get_owner(), nullptr);
}

TEST_F(NodeGroupsOwner, OwnedNodesAreFoundByTheirOwner) {
	LogNode *scene = add(root, "Scene");
	LogNode *a = add(scene, "A");
	LogNode *a1 = add(a, "A1");
	LogNode *b = add(scene, "B");
	a->set_owner(scene);
	b->set_owner(scene);
	a1->set_owner(a);

	List<Node *> unowned;
	scene->get_owned_by(nullptr, &unowned);
	EXPECT_EQ(names_of(unowned), (std::vector<std::string>{ "Scene" }));
	List<Node *> by_scene;
	find_owned_by(scene, root, &by_scene);
	EXPECT_EQ(names_of(by_scene), (std::vector<std::string>{ "A", "B" }));
}

TEST_F(NodeGroupsOwner, DetachingKeepsOnlyOwnersInsideTheSubtree) {
	LogNode *scene = add(root, "Scene");
	LogNode *a = add(scene, "A");
	LogNode *a1 = add(a, "A1");
	LogNode *a2 = add(a, "A2");
	a->set_owner(scene);
	a1->set_owner(scene);
	a2->set_owner(a);

	scene->remove_child(a);
	EXPECT_EQ(a->get_owner(), nullptr);
	EXPECT_EQ(a1->get_owner(), nullptr);
	EXPECT_EQ(a2->get_owner(), a);
	List<Node *> owned;
	root->get_owned_by(scene, &owned);
	EXPECT_TRUE(owned.empty());
	memdelete(a);
}

TEST_F(NodeGroupsOwner, DeletingTheOwnerClearsEveryOwnedNodeFirst) {
	LogNode *scene = add(root, "Scene");
	LogNode *a = add(scene, "A");
	LogNode *a1 = add(a, "A1");
	a->set_owner(scene);
	a1->set_owner(scene);
	std::vector<bool> owner_at_exit;
	a1->on_notification = [&](LogNode *p_node, int p_what) {
		if (p_what == Node::NOTIFICATION_EXIT_TREE) {
			owner_at_exit.push_back(p_node->get_owner() == nullptr);
		}
	};
	memdelete(scene);
	EXPECT_EQ(owner_at_exit, (std::vector<bool>{ true }));
}

TEST_F(NodeGroupsOwner, ChildrenMadeDuringConstructionAreOwnedByTheParent) {
	WithInternalChild *parent = memnew(WithInternalChild);
	Node *later = memnew(Node);
	parent->add_child(later);
	EXPECT_TRUE(parent->internal->is_owned_by_parent());
	EXPECT_FALSE(later->is_owned_by_parent());
	later->_set_owned_by_parent(true);
	EXPECT_TRUE(later->is_owned_by_parent());
	memdelete(parent);
}

TEST_F(NodeGroupsOwner, ReplacingAnOwnerWalksTheSubtree) {
	LogNode *scene = add(root, "Scene");
	Replacer *r = memnew(Replacer);
	r->set_name("R");
	scene->add_child(r);
	LogNode *a = add(r, "A");
	LogNode *b = add(a, "B");
	LogNode *kept = add(r, "Kept");
	r->set_owner(scene);
	a->set_owner(scene);
	b->set_owner(scene);
	kept->set_owner(r);

	ErrorCapture capture;
	r->replace_owner(scene, r);
	// R cannot own itself and keeps its owner; the rest move to R.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_owner == this ' is true." }));
	EXPECT_EQ(r->get_owner(), scene);
	EXPECT_EQ(a->get_owner(), r);
	EXPECT_EQ(b->get_owner(), r);
	EXPECT_EQ(kept->get_owner(), r);

	r->replace_owner(r, nullptr);
	List<Node *> unowned;
	r->get_owned_by(nullptr, &unowned);
	EXPECT_EQ(names_of(unowned), (std::vector<std::string>{ "A", "B", "Kept" }));
}
