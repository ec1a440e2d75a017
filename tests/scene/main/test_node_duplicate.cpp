#include "scene/main/copy_fixture.h"

#include "core/os/memory.h"
#include "core/script_fakes.h"
#include "scene/main/instance_placeholder.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

typedef CopyTest Duplicate;

// Targets of the connections of p_signal on p_node, by name.
std::vector<std::string> targets(Node *p_node, const char *p_signal) {
	List<Object::Connection> conns;
	p_node->get_signal_connection_list(p_signal, &conns);
	std::vector<std::string> out;
	for (const List<Object::Connection>::Element *E = conns.front(); E; E = E->next()) {
		out.push_back(str(Object::cast_to<Node>(E->get().target)->get_name()) + "." + str(E->get().method));
	}
	return out;
}

} // namespace

TEST_F(Duplicate, FlagsZeroCopiesStoredPropertiesNameAndChildrenOnly) {
	Ref<FakeScript> script(memnew(FakeScript));
	PropsNode *src = props(nullptr, "Src");
	PropsNode *child = props(src, "Child", src);
	props(src, "Other");
	src->set_i(4);
	child->set_f(1.5);
	Dictionary d;
	d["k"] = 1;
	src->set_dict(d);
	src->set_script(script.get_ref_ptr());
	src->add_to_group("g", true);
	child->connect("fired", src, "on_signal", Vector<Variant>(), Object::CONNECT_PERSIST);

	PropsNode *copy = Object::cast_to<PropsNode>(src->duplicate(0));
	ASSERT_TRUE(copy);
	EXPECT_EQ(shape(copy), "Src:PropsNode(Child:PropsNode Other:PropsNode)");
	EXPECT_EQ(copy->get_i(), 4);
	EXPECT_FLOAT_EQ(Object::cast_to<PropsNode>(copy->get_child(0))->get_f(), 1.5);
	EXPECT_TRUE(Ref<Script>(copy->get_script()).is_null());
	EXPECT_FALSE(copy->is_in_group("g"));
	EXPECT_TRUE(targets(copy->get_child(0), "fired").empty());
	EXPECT_EQ(copy->get_child(0)->get_owner(), nullptr);

	// The copy's dictionary is its own.
	copy->get_dict()["k2"] = 2;
	EXPECT_EQ(src->get_dict().size(), 1);
	memdelete(copy);

	// Scripts and groups with their flags when asked.
	Node *full = src->duplicate(Node::DUPLICATE_SCRIPTS | Node::DUPLICATE_GROUPS);
	EXPECT_EQ(Ref<Script>(full->get_script()), script);
	List<Node::GroupInfo> groups;
	full->get_groups(&groups);
	ASSERT_EQ(groups.size(), 1);
	EXPECT_TRUE(groups.front()->get().persistent);
	memdelete(full);
	memdelete(src);
}

TEST_F(Duplicate, CopyResourceUsageDuplicatesTheResourceAndSkipsNull) {
	CopyResNode *src = memnew(CopyResNode);
	src->set_name("Src");
	Ref<Resource> res;
	res.instance();
	src->set_res(res);
	CopyResNode *copy = Object::cast_to<CopyResNode>(src->duplicate(0));
	ASSERT_TRUE(copy->get_res().is_valid());
	EXPECT_NE(copy->get_res(), res);
	memdelete(copy);

	// A null value is not set: the copy keeps its own default.
	src->set_res(Ref<Resource>());
	CopyResNode *from_null = Object::cast_to<CopyResNode>(src->duplicate(0));
	EXPECT_TRUE(from_null->get_res().is_null());
	memdelete(from_null);
	memdelete(src);
}

TEST_F(Duplicate, PlaceholderStaysAPlaceholderWhateverTheFlags) {
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	ip->set_name("Later");
	ip->set_instance_path("res://later.scn");
	for (int flags : { 0, 15 }) {
		InstancePlaceholder *copy = Object::cast_to<InstancePlaceholder>(ip->duplicate(flags));
		ASSERT_TRUE(copy) << flags;
		EXPECT_EQ(str(copy->get_instance_path()), "res://later.scn");
		EXPECT_EQ(str(copy->get_name()), "Later");
		memdelete(copy);
	}
	memdelete(ip);
}

// Main { Sub (instance of inner.scn: Inner { A { B } }) with Extra added
// under Sub/A before B, Sibling }, and Outside beside Main.
class DuplicateScene : public Duplicate {
protected:
	Ref<PackedScene> inner;
	PropsNode *main = nullptr;
	Node *sub = nullptr;
	PropsNode *outside = nullptr;

	void SetUp() override {
		Duplicate::SetUp();
		PropsNode *in = props(nullptr, "Inner");
		PropsNode *a = props(in, "A", in);
		props(a, "B", in);
		inner = pack(in, "res://inner.scn");
		memdelete(in);

		main = props(root, "Main");
		sub = inner->instance();
		main->add_child(sub);
		sub->set_owner(main);
		Object::cast_to<PropsNode>(sub)->set_i(5);
		Object::cast_to<PropsNode>(at(sub, "A"))->set_f(2.5);
		PropsNode *extra = props(at(sub, "A"), "Extra", main);
		at(sub, "A")->move_child(extra, 0);
		PropsNode *sibling = props(main, "Sibling", main);
		outside = props(root, "Outside");

		sibling->connect("fired", main, "on_signal", Vector<Variant>(), Object::CONNECT_PERSIST);
		sibling->connect("fired", outside, "on_signal", Vector<Variant>(), Object::CONNECT_PERSIST);
		sibling->connect("fired", sub, "on_signal");
	}
};

TEST_F(DuplicateScene, InstancingReinstancesAndPutsExtraNodesBack) {
	ErrorCapture capture;
	Node *copy = main->duplicate(15);
	ASSERT_TRUE(copy);
	EXPECT_EQ(shape(copy), "Main:PropsNode(Inner:PropsNode(A:PropsNode(Extra:PropsNode B:PropsNode)) Sibling:PropsNode)");
	Node *csub = copy->get_child(0);
	EXPECT_EQ(str(csub->get_filename()), "res://inner.scn");
	EXPECT_EQ(Object::cast_to<PropsNode>(csub)->get_i(), 5);
	EXPECT_FLOAT_EQ(Object::cast_to<PropsNode>(at(csub, "A"))->get_f(), 2.5);
	// The scene's own nodes are owned by the new instance root.
	EXPECT_EQ(at(csub, "A/B")->get_owner(), csub);

	// Persistent connections: inside re-targeted, outside kept; the lookup
	// of the outside target reports itself.
	std::vector<std::string> t = targets(copy->get_child(1), "fired");
	std::sort(t.begin(), t.end());
	EXPECT_EQ(t, (std::vector<std::string>{ "Main.on_signal", "Outside.on_signal" }));
	List<Object::Connection> conns;
	copy->get_child(1)->get_signal_connection_list("fired", &conns);
	for (const List<Object::Connection>::Element *E = conns.front(); E; E = E->next()) {
		if (Object::cast_to<Node>(E->get().target)->get_name() == StringName("Main")) {
			EXPECT_EQ(E->get().target, copy);
		} else {
			EXPECT_EQ(E->get().target, outside);
		}
	}
	bool reported = false;
	for (const CapturedError &e : capture.errors) {
		reported = reported || e.explanation == "Node not found: ../Outside";
	}
	EXPECT_TRUE(reported);
	memdelete(copy);
}

TEST_F(DuplicateScene, WithoutInstancingRebuildsByClassAndKeepsTheFilename) {
	Node *copy = sub->duplicate(0);
	ASSERT_TRUE(copy);
	EXPECT_EQ(str(copy->get_filename()), "res://inner.scn");
	EXPECT_EQ(shape(copy), "Inner:PropsNode(A:PropsNode(Extra:PropsNode B:PropsNode))");
	EXPECT_EQ(at(copy, "A/B")->get_owner(), nullptr);
	memdelete(copy);
}

TEST_F(DuplicateScene, MissingSceneFileFailsTheWholeCopy) {
	sub->set_filename("res://missing.scn");
	ErrorCapture capture;
	EXPECT_EQ(main->duplicate(15), nullptr);
	EXPECT_EQ(capture.last().text, "Condition ' res.is_null() ' is true. returned: __null");
}

// R { S { C { Stray } } }: S and C belong to R's scene, Stray to none.
TEST_F(Duplicate, AndReownMapsOwnersAndUnsharesEveryLevel) {
	PropsNode *r = props(nullptr, "R");
	PropsNode *src = props(r, "S", r);
	PropsNode *c = props(src, "C", r);
	props(c, "Stray");
	Dictionary d;
	d["k"] = 1;
	src->set_dict(d);
	c->set_dict(d.duplicate());
	c->connect("fired", src, "on_signal", Vector<Variant>(), Object::CONNECT_PERSIST);

	// The copy becomes a scene of its own: R's nodes are owned by it.
	Map<Node *, Node *> reown;
	reown[r] = src;
	PropsNode *copy = Object::cast_to<PropsNode>(src->duplicate_and_reown(reown));
	ASSERT_TRUE(copy);
	EXPECT_EQ(shape(copy), "S:PropsNode(C:PropsNode)");
	EXPECT_EQ(copy->get_owner(), nullptr);
	EXPECT_EQ(copy->get_child(0)->get_owner(), copy);
	EXPECT_EQ(targets(copy->get_child(0), "fired"), (std::vector<std::string>{ "S.on_signal" }));
	copy->get_dict()["x"] = 0;
	Object::cast_to<PropsNode>(copy->get_child(0))->get_dict()["x"] = 0;
	EXPECT_EQ(src->get_dict().size(), 1);
	EXPECT_EQ(c->get_dict().size(), 1);
	memdelete(copy);

	src->set_filename("res://s.scn");
	ErrorCapture capture;
	EXPECT_EQ(src->duplicate_and_reown(reown), nullptr);
	EXPECT_EQ(capture.last().text, "Condition ' get_filename() != \"\" ' is true. returned: __null");
	memdelete(r);
}
