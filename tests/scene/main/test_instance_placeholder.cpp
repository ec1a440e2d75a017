#include "scene/main/copy_fixture.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "scene/main/instance_placeholder.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

// Records "i" as it enters the tree.
class EnterProbe : public PropsNode {
	ZVCLASS(EnterProbe, PropsNode);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_ENTER_TREE) {
			i_at_enter = get_i();
		}
	}

public:
	int i_at_enter = -1;
};

class Placeholder : public CopyTest {
protected:
	Ref<PackedScene> sub;

	static void SetUpTestSuite() {
		CopyTest::SetUpTestSuite();
		ClassDB::register_class<EnterProbe>();
	}

	void SetUp() override {
		CopyTest::SetUp();
		EnterProbe *sub_root = memnew(EnterProbe);
		sub_root->set_name("SubRoot");
		props(sub_root, "Inside", sub_root);
		sub = pack(sub_root, "res://sub.scn");
		memdelete(sub_root);
	}

	void TearDown() override {
		sub.unref();
		CopyTest::TearDown();
	}

	// A placeholder with "i" set to 1 then 2 and "x" (a name the scene's root
	// lacks) to 3.
	InstancePlaceholder *placeholder(const char *p_path = "res://sub.scn") {
		InstancePlaceholder *ip = memnew(InstancePlaceholder);
		ip->set_name("Later");
		ip->set_instance_path(p_path);
		ip->set("i", 1);
		ip->set("i", 2);
		ip->set("x", 3);
		return ip;
	}
};

} // namespace

TEST_F(Placeholder, StoresEverySettingAndReadsTheLast) {
	InstancePlaceholder *ip = placeholder();
	EXPECT_EQ(int(ip->get("i")), 2);
	Dictionary plain = ip->get_stored_values(false);
	EXPECT_EQ(plain.size(), 2);
	EXPECT_EQ(int(plain["i"]), 2);
	EXPECT_EQ(int(plain["x"]), 3);
	Dictionary ordered = ip->get_stored_values(true);
	EXPECT_EQ(ordered.size(), 3);
	EXPECT_EQ(int(ordered["i"]), 2);
	PoolStringArray order = ordered[".order"];
	ASSERT_EQ(order.size(), 3);
	EXPECT_EQ(str(order[0]), "i");
	EXPECT_EQ(str(order[1]), "i");
	EXPECT_EQ(str(order[2]), "x");

	// The stored names follow the class's category entry, storage only.
	List<PropertyInfo> plist;
	ip->get_property_list(&plist);
	std::vector<std::string> tail;
	bool after_category = false;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (after_category && E->get().name != "script") {
			tail.push_back(str(E->get().name));
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_STORAGE));
		}
		after_category = after_category || E->get().name == "InstancePlaceholder";
	}
	EXPECT_EQ(tail, (std::vector<std::string>{ "i", "i", "x" }));
	memdelete(ip);

	InstancePlaceholder *empty = memnew(InstancePlaceholder);
	EXPECT_TRUE(empty->get_stored_values(false).empty());
	Dictionary only_order = empty->get_stored_values(true);
	EXPECT_EQ(only_order.size(), 1);
	EXPECT_EQ(PoolStringArray(only_order[".order"]).size(), 0);
	memdelete(empty);
}

TEST_F(Placeholder, ReplaceByInstanceTakesNameIndexAndValuesBeforeEntering) {
	Node *parent = add(root, "Parent");
	add(parent, "Before");
	InstancePlaceholder *ip = placeholder();
	parent->add_child(ip);
	add(parent, "After");
	ObjectID ip_id = ip->get_instance_id();

	ip->replace_by_instance();

	Node *made = parent->get_child(1);
	EXPECT_EQ(shape(parent), "Parent:LogNode(Before:LogNode Later:EnterProbe(Inside:PropsNode) After:LogNode)");
	EXPECT_EQ(Object::cast_to<PropsNode>(made)->get_i(), 2);
	EXPECT_EQ(Object::cast_to<EnterProbe>(made)->i_at_enter, 2);
	EXPECT_EQ(ip->get_parent(), nullptr);
	EXPECT_FALSE(ip->is_inside_tree());
	tree->_flush_delete_queue();
	EXPECT_EQ(ObjectDB::get_instance(ip_id), nullptr);
}

TEST_F(Placeholder, CustomSceneIsUsedEvenWithoutAPath) {
	PropsNode *other_root = props(nullptr, "Other");
	Ref<PackedScene> other = pack(other_root);
	memdelete(other_root);

	InstancePlaceholder *ip = placeholder("");
	root->add_child(ip);
	ip->replace_by_instance(other);
	EXPECT_EQ(shape(root->get_child(0)), "Later:PropsNode");
	tree->_flush_delete_queue();
}

TEST_F(Placeholder, FailuresLeaveThePlaceholder) {
	InstancePlaceholder *ip = placeholder();
	ErrorCapture capture;
	ip->replace_by_instance();
	EXPECT_EQ(capture.last().text, "Condition ' !is_inside_tree() ' is true.");

	// A scene that gives no node, and a path that loads nothing.
	root->add_child(ip);
	Ref<PackedScene> empty;
	empty.instance();
	ip->replace_by_instance(empty);
	ip->set_instance_path("res://missing.scn");
	ip->replace_by_instance();
	EXPECT_EQ(ip->get_parent(), root);
	EXPECT_EQ(root->get_child_count(), 1);
}

TEST_F(Placeholder, InstancingMakesAPlaceholderForALaterScene) {
	Ref<SceneState> s;
	s.instance();
	s->add_node(-1, -1, s->add_name("Node"), s->add_name("Main"), -1, -1);
	int later = s->add_node(0, 0, SceneState::TYPE_FROM_SCENE, s->add_name("Later"), s->add_value("res://sub.scn") | SceneState::FLAG_PLACEHOLDER, -1);
	s->add_node_property(later, s->add_name("i"), s->add_value(9));

	Node *main = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(main);
	InstancePlaceholder *ip = Object::cast_to<InstancePlaceholder>(main->get_child(0));
	ASSERT_TRUE(ip);
	EXPECT_EQ(str(ip->get_instance_path()), "res://sub.scn");
	EXPECT_TRUE(ip->get_scene_instance_load_placeholder());
	EXPECT_EQ(int(ip->get("i")), 9);

	root->add_child(main);
	ip->replace_by_instance();
	EXPECT_EQ(Object::cast_to<PropsNode>(main->get_child(0))->get_i(), 9);
	tree->_flush_delete_queue();
}
