#include "scene/main/copy_fixture.h"

#include "core/os/memory.h"
#include "core/script_fakes.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

typedef CopyTest Replace;

} // namespace

// P { X, N { C1 (owned by P), C2 (owned by N) }, Y }, and Src.
TEST_F(Replace, KeepDataMovesPlaceChildrenOwnersGroupsPropertiesAndConnections) {
	PropsNode *p = props(nullptr, "P");
	props(p, "X", p);
	PropsNode *n = props(p, "N", p);
	props(p, "Y", p);
	PropsNode *c1 = props(n, "C1", p);
	PropsNode *c2 = props(n, "C2", n);
	n->set_i(7);
	n->set_filename("res://n.scn");
	n->add_to_group("kept", true);
	n->add_to_group("passing");
	PropsNode *src = props(nullptr, "Src");
	src->connect("fired", n, "on_signal", Vector<Variant>(), Object::CONNECT_PERSIST);
	src->connect("fired", n, "nowhere", Vector<Variant>(), Object::CONNECT_PERSIST);
	src->connect("script_changed", n, "on_signal");

	OtherProps *r = memnew(OtherProps);
	r->set_name("R");
	Ref<FakeScript> script(memnew(FakeScript));
	r->set_script(script.get_ref_ptr());

	ErrorCapture capture;
	n->replace_by(r, true);

	EXPECT_EQ(shape(p), "P:PropsNode(X:PropsNode R:OtherProps(C1:PropsNode C2:PropsNode) Y:PropsNode)");
	EXPECT_EQ(r->get_owner(), p);
	EXPECT_EQ(c1->get_owner(), p);
	EXPECT_EQ(c2->get_owner(), r);
	EXPECT_EQ(r->get_i(), 7);
	EXPECT_EQ(str(r->get_filename()), "res://n.scn");
	EXPECT_TRUE(r->is_in_group("kept"));
	EXPECT_TRUE(r->is_in_group("passing"));
	List<Node::GroupInfo> groups;
	r->get_groups(&groups);
	for (const List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		EXPECT_EQ(E->get().persistent, E->get().name == StringName("kept"));
	}

	// The method R has moves over; the one it lacks is dropped with N's class
	// in the explanation; the passing connection stays on N.
	EXPECT_TRUE(src->is_connected("fired", r, "on_signal"));
	EXPECT_FALSE(src->is_connected("fired", r, "nowhere"));
	EXPECT_FALSE(src->is_connected("fired", n, "nowhere"));
	EXPECT_TRUE(src->is_connected("script_changed", n, "on_signal"));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Attempt to connect signal 'PropsNode.fired' to nonexistent method 'PropsNode.nowhere'");
	EXPECT_EQ(capture.errors[0].text, "Condition ' !valid ' is true. Continuing..:");

	EXPECT_EQ(n->get_parent(), nullptr);
	EXPECT_EQ(n->get_child_count(), 0);
	memdelete(n);
	memdelete(src);
	memdelete(p);
}

TEST_F(Replace, WithoutKeepDataOrParentOnlyStructureMoves) {
	PropsNode *n = props(nullptr, "N");
	PropsNode *c = props(n, "C", n);
	n->set_i(3);
	n->add_to_group("g");
	PropsNode *r = memnew(PropsNode);
	r->set_name("R");
	n->replace_by(r);
	EXPECT_EQ(shape(r), "R:PropsNode(C:PropsNode)");
	EXPECT_EQ(c->get_owner(), r);
	EXPECT_EQ(r->get_i(), 0);
	EXPECT_FALSE(r->is_in_group("g"));
	memdelete(n);
	memdelete(r);
}

TEST_F(Replace, RefusesNullOrParentedReplacement) {
	Node *n = add(root, "N");
	Node *other = add(root, "Other");
	ErrorCapture capture;
	n->replace_by(nullptr);
	n->replace_by(other);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Parameter ' p_node ' is null.", "Condition ' p_node->data.parent ' is true." }));
	EXPECT_EQ(n->get_parent(), root);
}

TEST_F(Replace, RemoveAndSkipMovesOwnedChildrenUp) {
	Node *p = add(root, "P");
	Node *n = add(p, "N");
	Node *z = add(p, "Z");
	n->set_owner(p);
	z->set_owner(p);
	Node *a = add(n, "A");
	Node *b = add(n, "B");
	Node *a_inner = add(a, "AI");
	a->set_owner(n);
	a_inner->set_owner(n);

	n->remove_and_skip();
	EXPECT_EQ(n->get_parent(), nullptr);
	EXPECT_EQ(a->get_parent(), p);
	EXPECT_EQ(a->get_index(), p->get_child_count() - 1);
	EXPECT_EQ(a->get_owner(), p);
	EXPECT_EQ(a_inner->get_owner(), p);
	EXPECT_EQ(b->get_parent(), n);
	memdelete(n);

	ErrorCapture capture;
	Node *lone = make("Lone");
	lone->remove_and_skip();
	EXPECT_EQ(capture.last().text, "Condition ' !data.parent ' is true.");
	memdelete(lone);
}

TEST_F(Replace, EditableMarksFoldingAndImportPath) {
	Node *n = add(root, "N");
	Node *d = add(n, "D");
	n->set_display_folded(true);
	n->set_editable_instance(d, true);
	EXPECT_TRUE(n->is_displayed_folded());
	EXPECT_TRUE(n->is_editable_instance(d));
	n->set_editable_instance(d, false);
	EXPECT_FALSE(n->is_displayed_folded());
	EXPECT_FALSE(n->is_editable_instance(d));

	n->set_import_path(NodePath("res://x"));
	EXPECT_TRUE(n->get_import_path().is_empty());
}
