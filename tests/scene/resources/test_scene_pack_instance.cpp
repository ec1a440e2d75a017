#include "scene/resources/packed_scene_fixture.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/memory.h"
#include "core/script_fakes.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"
#include "support/unix_file_classes.h"
#include "support/utf8_string.h"

#include <cstdlib>
#include <vector>

namespace {

// Records which nodes received NOTIFICATION_INSTANCED.
class InstancedLog : public Node {
	ZVCLASS(InstancedLog, Node);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_INSTANCED) {
			received.push_back(str(get_name()));
		}
	}

public:
	static std::vector<std::string> received;
};

std::vector<std::string> InstancedLog::received;

class PackInstance : public PackedSceneTest {
protected:
	static void SetUpTestSuite() {
		PackedSceneTest::SetUpTestSuite();
		ClassDB::register_class<InstancedLog>();
	}
	void TearDown() override {
		SceneState::set_disable_placeholders(false);
		PackedSceneTest::TearDown();
	}
};

std::vector<std::string> names_table(const Ref<SceneState> &p_state) {
	PoolVector<String> names = p_state->get_bundled_scene()["names"];
	std::vector<std::string> out;
	for (int i = 0; i < names.size(); i++) {
		out.push_back(str(names[i]));
	}
	return out;
}

bool printed(const ErrorCapture &p_capture, const std::string &p_line) {
	for (const CapturedLine &l : p_capture.prints) {
		if (l.text == p_line) {
			return true;
		}
	}
	return false;
}

std::vector<std::string> warnings(const ErrorCapture &p_capture) {
	std::vector<std::string> out;
	for (const CapturedError &e : p_capture.errors) {
		if (e.type == ERR_HANDLER_WARNING) {
			out.push_back(e.text);
		}
	}
	return out;
}

// Flags of the connections of p_signal on p_node.
std::vector<int> connection_flags(Node *p_node, const char *p_signal) {
	List<Object::Connection> conns;
	p_node->get_signal_connection_list(p_signal, &conns);
	std::vector<int> out;
	for (const List<Object::Connection>::Element *E = conns.front(); E; E = E->next()) {
		out.push_back(E->get().flags);
	}
	return out;
}

// An instance with a fixed property state, as a script carries over.
class StateInstance : public FakeInstance {
public:
	void get_property_state(List<Pair<StringName, Variant>> &r_state) override {
		r_state.push_back(Pair<StringName, Variant>("i", 11));
	}
};

class StateScript : public FakeScript {
public:
	ScriptInstance *instance_create(Object *p_this) override {
		StateInstance *si = memnew(StateInstance);
		si->owner = p_this;
		si->script = RefPtr(this);
		return si;
	}
};

} // namespace

// --- Packing ---

TEST_F(PackInstance, TablesFollowTheOrderOfFirstUse) {
	PropsNode *root = props(nullptr, "Root");
	root->set_f(1.5);
	root->set_i(2);
	root->add_to_group("saved", true);
	root->add_to_group("passing");
	PropsNode *child = props(root, "Child", root);
	child->connect("fired", root, "on_signal", Vector<Variant>(), Object::CONNECT_PERSIST);
	child->connect("script_changed", root, "on_signal");
	Ref<PackedScene> scene = pack(root);
	memdelete(root);

	Ref<SceneState> s = scene->get_state();
	// Name first, properties, groups, class last; a connection enters its
	// method before its signal.
	EXPECT_EQ(names_table(s), (std::vector<std::string>{ "Root", "f", "i", "arr", "dict", "res", "saved", "PropsNode", "Child", "on_signal", "fired" }));
	ASSERT_EQ(s->get_node_count(), 2);
	EXPECT_EQ(s->get_node_property_count(0), 5);
	EXPECT_EQ(double(s->get_node_property_value(0, 0)), 1.5);
	EXPECT_EQ(str(String(s->get_node_owner_path(1))), ".");
	EXPECT_EQ(s->get_node_index(0), -1);
	EXPECT_EQ(s->get_node_index(1), 0);
	// Only the persistent connection is kept.
	ASSERT_EQ(s->get_connection_count(), 1);
	EXPECT_EQ(str(s->get_connection_signal(0)), "fired");
	EXPECT_EQ(s->get_connection_flags(0), int(Object::CONNECT_PERSIST));
}

TEST_F(PackInstance, UnownedNodesAreLeftOutButTheirConnectionsKept) {
	Node *root = props(nullptr, "Root");
	PropsNode *runtime = props(root, "Runtime");
	props(runtime, "Below", root);
	runtime->connect("fired", root, "on_signal", Vector<Variant>(), Object::CONNECT_PERSIST);
	Ref<PackedScene> scene = pack(root);
	memdelete(root);

	Ref<SceneState> s = scene->get_state();
	EXPECT_EQ(s->get_node_count(), 1);
	ASSERT_EQ(s->get_connection_count(), 1);
	EXPECT_EQ(str(String(s->get_connection_source(0))), "Runtime");
}

// Base{Inner(f, i, Leaf)}; the derived scene changes Inner's int and adds
// a child under the unchanged Leaf.
TEST_F(PackInstance, AnInheritedSceneStoresOnlyItsChanges) {
	Node *base_root = props(nullptr, "Base");
	PropsNode *inner = props(base_root, "Inner", base_root);
	inner->set_f(0.5);
	inner->set_i(3);
	props(inner, "Leaf", base_root);
	Ref<PackedScene> base = pack(base_root, "res://base.scn");
	memdelete(base_root);
	// An edit-state instance fills the base's path cache.
	memdelete(base->get_state()->instance(SceneState::GEN_EDIT_STATE_INSTANCE));

	Node *root = base->instance();
	root->set_scene_inherited_state(base->get_state());
	PropsNode *inner2 = Object::cast_to<PropsNode>(at(root, "Inner"));
	inner2->set_f(0.5f + 0.000001f);
	inner2->set_i(4);
	props(at(root, "Inner/Leaf"), "Added", root);
	Ref<PackedScene> derived = pack(root);
	memdelete(root);

	Ref<SceneState> s = derived->get_state();
	EXPECT_EQ(s->get_node_instance(0), base);
	EXPECT_EQ(s->get_bundled_scene()["base_scene"], Variant(0));
	ASSERT_EQ(s->get_node_count(), 3);
	// Inner: only the int that changed.
	EXPECT_EQ(str(String(s->get_node_path(1))), "./Inner");
	EXPECT_EQ(str(s->get_node_type(1)), "");
	ASSERT_EQ(s->get_node_property_count(1), 1);
	EXPECT_EQ(str(s->get_node_property_name(1, 0)), "i");
	// Leaf is unchanged and not stored: Added finds it by path.
	EXPECT_EQ(str(String(s->get_node_path(2))), "Inner/Leaf/Added");
	Array paths = s->get_bundled_scene()["node_paths"];
	ASSERT_EQ(paths.size(), 1);
	EXPECT_EQ(str(String(NodePath(paths[0]))), "Inner/Leaf");
	EXPECT_EQ(str(s->get_node_type(2)), "PropsNode");
}

TEST_F(PackInstance, AnInstancedSceneIsStoredAsItsResource) {
	Node *sub_root = props(nullptr, "SubRoot");
	props(sub_root, "SubChild", sub_root);
	Ref<PackedScene> sub = pack(sub_root, "res://sub.scn");
	memdelete(sub_root);

	Node *root = props(nullptr, "Root");
	Node *instance = sub->instance();
	root->add_child(instance);
	instance->set_owner(root);
	instance->set_scene_instance_load_placeholder(false);
	Node *later = sub->instance();
	later->set_name("Later");
	root->add_child(later);
	later->set_owner(root);
	later->set_scene_instance_load_placeholder(true);
	Ref<PackedScene> scene = pack(root);
	memdelete(root);

	Ref<SceneState> s = scene->get_state();
	ASSERT_EQ(s->get_node_count(), 3);
	EXPECT_EQ(s->get_node_instance(1), sub);
	EXPECT_TRUE(s->is_node_instance_placeholder(2));
	EXPECT_EQ(str(s->get_node_instance_placeholder(2)), "res://sub.scn");
}

TEST_F(PackInstance, PackRefusesANullRootAndAnUnloadableInstance) {
	Ref<PackedScene> scene;
	scene.instance();
	ErrorCapture capture;
	EXPECT_EQ(scene->pack(nullptr), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().text, "Parameter ' p_scene ' is null.");

	Node *root = props(nullptr, "Root");
	Node *missing = props(root, "Missing", root);
	missing->set_filename("res://missing.scn");
	EXPECT_EQ(scene->pack(root), ERR_CANT_OPEN);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: err");
	EXPECT_EQ(scene->get_state()->get_node_count(), 0);
	memdelete(root);
}

// 2^18 distinct names before the child's name: the child's name index does
// not fit the bundle's name word.
TEST_F(PackInstance, PackFailsWhenANameIndexDoesNotFitTheBundle) {
	Node *root = memnew(Node);
	root->set_name("Root");
	for (int i = 0; i < (1 << 18); i++) {
		root->add_to_group(StringName("g" + itos(i)), true);
	}
	props(root, "Child", root);
	Ref<PackedScene> scene;
	scene.instance();
	ErrorCapture capture;
	EXPECT_EQ(scene->pack(root), ERR_INVALID_DATA);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_name < 0 || p_name > NAME_MASK ' is true. returned: -1", "Method/Function Failed, returning: err" }));
	EXPECT_EQ(scene->get_state()->get_node_count(), 0);
	memdelete(root);
}

// --- Instancing ---

TEST_F(PackInstance, InstancingRebuildsTheTree) {
	InstancedLog *root = memnew(InstancedLog);
	root->set_name("Root");
	PropsNode *a = props(root, "A", root);
	InstancedLog *b = memnew(InstancedLog);
	b->set_name("B");
	a->add_child(b);
	b->set_owner(root);
	a->set_i(7);
	a->add_to_group("g", true);
	a->connect("fired", b, "on_signal", Vector<Variant>(), Object::CONNECT_PERSIST | Object::CONNECT_DEFERRED);
	Ref<PackedScene> scene = pack(root, "res://main.scn");
	memdelete(root);

	InstancedLog::received.clear();
	Node *copy = scene->instance();
	ASSERT_TRUE(copy);
	EXPECT_EQ(shape(copy), "Root:InstancedLog(A:PropsNode(B:InstancedLog))");
	EXPECT_EQ(InstancedLog::received, (std::vector<std::string>{ "Root" }));
	EXPECT_EQ(str(copy->get_filename()), "res://main.scn");
	PropsNode *a2 = Object::cast_to<PropsNode>(at(copy, "A"));
	EXPECT_EQ(a2->get_i(), 7);
	EXPECT_TRUE(a2->is_in_group("g"));
	EXPECT_EQ(a2->get_owner(), copy);
	EXPECT_EQ(at(copy, "A/B")->get_owner(), copy);
	EXPECT_EQ(connection_flags(a2, "fired"), (std::vector<int>{ Object::CONNECT_PERSIST | Object::CONNECT_DEFERRED }));
	memdelete(copy);

	// A scene built into another file gives no file name.
	scene->set_path("res://pack.res::3");
	copy = scene->instance();
	EXPECT_EQ(str(copy->get_filename()), "");
	memdelete(copy);
}

TEST_F(PackInstance, StoredConnectionsAreMadePersistent) {
	Ref<SceneState> s;
	s.instance();
	int type = s->add_name("PropsNode");
	s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	s->add_node(0, 0, type, s->add_name("Child"), -1, -1);
	int fired = s->add_name("fired");
	int method = s->add_name("on_signal");
	s->add_connection(1, 0, fired, method, 0, Vector<int>());
	// An end that names no node is skipped.
	s->add_connection(0, s->add_node_path(NodePath("Nowhere")), fired, method, 0, Vector<int>());
	ErrorCapture capture;
	Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(root);
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(connection_flags(root->get_child(0), "fired"), (std::vector<int>{ Object::CONNECT_PERSIST }));
	EXPECT_TRUE(connection_flags(root, "fired").empty());
	memdelete(root);
}

// Setting "script" over a script instance sets the old instance's values
// again, by name, on the node.
TEST_F(PackInstance, ANewScriptTakesTheOldInstancesValues) {
	Ref<StateScript> first(memnew(StateScript));
	Ref<FakeScript> second(memnew(FakeScript));
	Ref<SceneState> s;
	s.instance();
	s->add_node(-1, -1, s->add_name("PropsNode"), s->add_name("R"), -1, -1);
	int script = s->add_name("script");
	s->add_node_property(0, script, s->add_value(first));
	s->add_node_property(0, s->add_name("i"), s->add_value(3));
	s->add_node_property(0, script, s->add_value(second));

	PropsNode *root = Object::cast_to<PropsNode>(s->instance(SceneState::GEN_EDIT_STATE_DISABLED));
	ASSERT_TRUE(root);
	EXPECT_EQ(root->get_i(), 11);
	EXPECT_EQ(Ref<Script>(root->get_script()), second);
	memdelete(root);
}

TEST_F(PackInstance, IndexMovesOnlyBelowTheLastPosition) {
	struct Case {
		int index;
		const char *order;
	};
	const Case cases[] = {
		{ -1, "R:Node(A:Node B:Node C:Node)" },
		{ 2, "R:Node(A:Node B:Node C:Node)" },
		{ 5, "R:Node(A:Node B:Node C:Node)" },
		{ 0, "R:Node(C:Node A:Node B:Node)" },
		{ 1, "R:Node(A:Node C:Node B:Node)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index);
		Ref<SceneState> s;
		s.instance();
		int type = s->add_name("Node");
		s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
		s->add_node(0, 0, type, s->add_name("A"), -1, -1);
		s->add_node(0, 0, type, s->add_name("B"), -1, -1);
		s->add_node(0, 0, type, s->add_name("C"), -1, c.index);
		Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
		EXPECT_EQ(shape(root), c.order);
		memdelete(root);
	}
}

TEST_F(PackInstance, ClassesThatCannotBeMadeGetAStandBy) {
	NotANode::constructed = 0;
	Ref<SceneState> s;
	s.instance();
	int props_type = s->add_name("PropsNode");
	s->add_node(-1, -1, props_type, s->add_name("R"), -1, -1);
	int i_name = s->add_name("i");
	s->add_node_property(0, i_name, s->add_value(3));
	s->add_node(0, 0, s->add_name("Nope"), s->add_name("Unknown"), -1, -1);
	s->add_node(0, 0, s->add_name("NotANode"), s->add_name("Plain"), -1, -1);

	ErrorCapture capture;
	Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(root);
	EXPECT_EQ(shape(root), "R:PropsNode(Unknown:Node Plain:Node)");
	EXPECT_EQ(NotANode::constructed, 0);
	EXPECT_EQ(warnings(capture), (std::vector<std::string>{ "Warning node of type Nope does not exist.", "Warning node of type NotANode does not exist." }));
	memdelete(root);
}

TEST_F(PackInstance, DisabledClassesMakeNoNode) {
	Ref<SceneState> s;
	s.instance();
	int node_type = s->add_name("Node");
	int props_type = s->add_name("PropsNode");
	s->add_node(-1, -1, node_type, s->add_name("R"), -1, -1);
	s->add_node(0, 0, props_type, s->add_name("Off"), -1, -1);
	s->add_node(1, 0, node_type, s->add_name("Below"), -1, -1);

	ClassDB::set_class_enabled("PropsNode", false);
	ErrorCapture capture;
	Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ClassDB::set_class_enabled("PropsNode", true);
	ASSERT_TRUE(root);
	// The node's child has no parent and is dropped.
	EXPECT_EQ(shape(root), "R:Node");
	EXPECT_TRUE(printed(capture, "Class is disabled for: 1"));
	EXPECT_TRUE(printed(capture, "name: PropsNode"));
	memdelete(root);

	// Without a root nothing else is made.
	Ref<SceneState> off;
	off.instance();
	off->add_node(-1, -1, off->add_name("PropsNode"), off->add_name("R"), -1, -1);
	off->add_node(0x40000000, 0, off->add_name("Node"), 1, -1, -1);
	off->add_node_path(NodePath("X"));
	ClassDB::set_class_enabled("PropsNode", false);
	capture.clear();
	EXPECT_EQ(off->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
	ClassDB::set_class_enabled("PropsNode", true);
	EXPECT_EQ(capture.last().text, "Condition ' !ret_nodes[0] ' is true. returned: __null");
	EXPECT_TRUE(warnings(capture).empty());
}

// Parents that name nothing: the node ends as a stray and is freed.
TEST_F(PackInstance, NodesWithoutAUsableParentAreDropped) {
	Ref<SceneState> s;
	s.instance();
	int type = s->add_name("Node");
	s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	s->add_node(-1, -1, type, s->add_name("NoParent"), -1, -1);
	s->add_node(SceneState::PARENT_NOT_SAVED, -1, type, s->add_name("NotSaved"), -1, -1);
	s->add_node(4, -1, type, s->add_name("Forward"), -1, -1);
	s->add_node(0, 0, type, s->add_name("Kept"), -1, -1);
	s->add_node(s->add_node_path(NodePath("Gone")), 0, type, s->add_name("Lost"), -1, -1);

	ErrorCapture capture;
	Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(root);
	EXPECT_EQ(shape(root), "R:Node(Kept:Node)");
	EXPECT_EQ(warnings(capture), (std::vector<std::string>{ "Parent path 'Gone' for node 'Lost' has vanished when instancing: ''." }));
	memdelete(root);

	Ref<SceneState> nothing;
	nothing.instance();
	capture.clear();
	EXPECT_EQ(nothing->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
	EXPECT_EQ(capture.last().text, "Condition ' nc == 0 ' is true. returned: __null");
}

// Failures part-way free what was made (the leak checker watches).
TEST_F(PackInstance, FailuresPartWayFreeTheNodesMade) {
	Ref<SceneState> s;
	s.instance();
	int type = s->add_name("Node");
	s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	s->add_node(0, 0, type, s->add_name("A"), -1, -1);
	s->add_node(-1, -1, type, s->add_name("Stray"), -1, -1);
	s->add_node(0, 0, SceneState::TYPE_FROM_SCENE, s->add_name("Sub"), s->add_value(5), -1);

	ErrorCapture capture;
	EXPECT_EQ(s->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
	EXPECT_EQ(capture.last().text, "Condition ' !sdata.is_valid() ' is true. returned: __null");

	// A scene that instances itself.
	Ref<PackedScene> self;
	self.instance();
	self->set_path("res://self.scn");
	Ref<SceneState> ss = self->get_state();
	ss->add_node(-1, -1, ss->add_name("Node"), ss->add_name("R"), -1, -1);
	ss->add_node(0, 0, SceneState::TYPE_FROM_SCENE, ss->add_name("Again"), ss->add_value(self), -1);
	capture.clear();
	EXPECT_EQ(self->instance(), nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Scene instances itself: res://self.scn", "Condition ' !node ' is true. returned: __null" }));
	// The state holds its own scene: break the cycle.
	ss->clear();
}

// Sub{Inner, Other} instanced under Main; Main changes Inner.
TEST_F(PackInstance, NodesInsideAnInstanceKeepTheirPlaceAndTakeChanges) {
	Node *sub_root = props(nullptr, "SubRoot");
	props(sub_root, "Inner", sub_root)->set_i(1);
	props(sub_root, "Other", sub_root);
	Ref<PackedScene> sub = pack(sub_root, "res://sub.scn");
	memdelete(sub_root);

	Ref<SceneState> s;
	s.instance();
	s->add_node(-1, -1, s->add_name("Node"), s->add_name("Main"), -1, -1);
	s->add_node(0, 0, SceneState::TYPE_FROM_SCENE, s->add_name("Sub"), s->add_value(sub), -1);
	s->add_node(1, -1, SceneState::TYPE_FROM_SCENE, s->add_name("Inner"), -1, 1);
	s->add_node_property(2, s->add_name("i"), s->add_value(7));
	s->add_node_group(2, s->add_name("g"));
	s->add_node(1, -1, SceneState::TYPE_FROM_SCENE, s->add_name("Gone"), -1, -1);
	s->add_node_property(3, s->add_name("i"), s->add_value(8));

	ErrorCapture capture;
	Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(root);
	EXPECT_EQ(shape(root), "Main:Node(Sub:PropsNode(Inner:PropsNode Other:PropsNode))");
	PropsNode *inner = Object::cast_to<PropsNode>(at(root, "Sub/Inner"));
	EXPECT_EQ(inner->get_i(), 7);
	EXPECT_TRUE(inner->is_in_group("g"));
	EXPECT_EQ(inner->get_owner(), at(root, "Sub"));
	EXPECT_EQ(at(root, "Sub")->get_owner(), root);
	EXPECT_EQ(str(at(root, "Sub")->get_filename()), "res://sub.scn");
	EXPECT_EQ(warnings(capture), (std::vector<std::string>{ "Node 'Sub/Gone' was modified from inside an instance, but it has vanished." }));
	memdelete(root);
}

TEST_F(PackInstance, AnInheritedSceneStartsFromItsBase) {
	Node *base_root = props(nullptr, "Base");
	props(base_root, "Inner", base_root);
	Ref<PackedScene> base = pack(base_root, "res://base.scn");
	memdelete(base_root);

	Ref<SceneState> s;
	s.instance();
	s->set_base_scene(s->add_value(base));
	s->add_node(-1, -1, SceneState::TYPE_FROM_SCENE, s->add_name("Derived"), -1, -1);
	s->add_node_property(0, s->add_name("i"), s->add_value(9));

	Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(root);
	EXPECT_EQ(shape(root), "Derived:PropsNode(Inner:PropsNode)");
	EXPECT_EQ(Object::cast_to<PropsNode>(root)->get_i(), 9);
	EXPECT_TRUE(root->get_scene_inherited_state().is_null());
	memdelete(root);

	// Nested scenes go through PackedScene::instance, which has no edit
	// states.
	ErrorCapture capture;
	EXPECT_EQ(s->instance(SceneState::GEN_EDIT_STATE_INSTANCE), nullptr);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors[0].explanation, "Edit state is only for editors, does not work without tools compiled");
}

TEST_F(PackInstance, OnlyEditStatesFillThePathCache) {
	Node *tree_root = props(nullptr, "R");
	props(props(tree_root, "A", tree_root), "B", tree_root);
	Ref<PackedScene> scene = pack(tree_root);
	memdelete(tree_root);
	Ref<SceneState> s = scene->get_state();

	memdelete(s->instance(SceneState::GEN_EDIT_STATE_DISABLED));
	EXPECT_EQ(s->find_node_by_path(NodePath("A/B")), -1);
	memdelete(s->instance(SceneState::GEN_EDIT_STATE_MAIN));
	EXPECT_EQ(s->find_node_by_path(NodePath(".")), 0);
	EXPECT_EQ(s->find_node_by_path(NodePath("A/B")), 2);
}

TEST_F(PackInstance, LocalResourcesAreCopiedPerInstanceAndArraysShared) {
	Ref<Resource> local;
	local.instance();
	local->set_local_to_scene(true);
	Ref<Resource> shared;
	shared.instance();

	PropsNode *root = props(nullptr, "R");
	root->set_res(local);
	props(root, "A", root)->set_res(local);
	props(root, "B", root)->set_res(shared);
	Array arr;
	arr.push_back(1);
	root->set_arr(arr);
	Ref<PackedScene> scene = pack(root);
	memdelete(root);

	PropsNode *one = Object::cast_to<PropsNode>(scene->instance());
	PropsNode *two = Object::cast_to<PropsNode>(scene->instance());
	Ref<Resource> copy = one->get_res();
	EXPECT_TRUE(copy.is_valid() && copy != local);
	EXPECT_EQ(Object::cast_to<PropsNode>(at(one, "A"))->get_res(), copy);
	EXPECT_EQ(copy->get_local_scene(), one);
	EXPECT_NE(two->get_res(), copy);
	EXPECT_EQ(Object::cast_to<PropsNode>(at(one, "B"))->get_res(), shared);
	// Arrays come from the state without a copy.
	one->get_arr().push_back(2);
	EXPECT_EQ(two->get_arr().size(), 2);
	memdelete(one);
	memdelete(two);

	// The main edit state configures the stored resource itself.
	PropsNode *main = Object::cast_to<PropsNode>(scene->get_state()->instance(SceneState::GEN_EDIT_STATE_MAIN));
	EXPECT_EQ(main->get_res(), local);
	EXPECT_EQ(local->get_local_scene(), main);
	memdelete(main);
}

TEST_F(PackInstance, PlaceholdersLoadTheirSceneWhenDisabled) {
	Node *sub_root = props(nullptr, "SubRoot");
	Ref<PackedScene> sub = pack(sub_root, "res://sub.scn");
	memdelete(sub_root);

	Ref<SceneState> s;
	s.instance();
	s->add_node(-1, -1, s->add_name("Node"), s->add_name("Main"), -1, -1);
	s->add_node(0, 0, SceneState::TYPE_FROM_SCENE, s->add_name("Later"), s->add_value("res://sub.scn") | SceneState::FLAG_PLACEHOLDER, -1);

	SceneState::set_disable_placeholders(true);
	Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_TRUE(root);
	EXPECT_EQ(shape(root), "Main:Node(Later:PropsNode)");
	EXPECT_TRUE(root->get_child(0)->get_scene_instance_load_placeholder());
	memdelete(root);
}

// --- PackedScene ---

TEST_F(PackInstance, PackedSceneInstancesOnlyForGames) {
	Node *tree_root = props(nullptr, "R");
	Ref<PackedScene> scene = pack(tree_root);
	memdelete(tree_root);

	ErrorCapture capture;
	EXPECT_EQ(scene->instance(PackedScene::GEN_EDIT_STATE_INSTANCE), nullptr);
	EXPECT_EQ(capture.last().explanation, "Edit state is only for editors, does not work without tools compiled");
	EXPECT_EQ(capture.last().text, "Condition ' p_edit_state != GEN_EDIT_STATE_DISABLED ' is true. returned: __null");

	// From a script, without an argument.
	Variant result = scene->call("instance");
	Node *root = Object::cast_to<Node>(result.operator Object *());
	ASSERT_TRUE(root);
	EXPECT_EQ(str(root->get_name()), "R");
	memdelete(root);
}

TEST_F(PackInstance, PackedSceneHoldsOneStateThatFollowsItsPath) {
	Ref<PackedScene> scene;
	scene.instance();
	EXPECT_FALSE(scene->can_instance());
	Dictionary bundled = scene->get("_bundled");
	EXPECT_EQ(int(bundled["node_count"]), 0);
	EXPECT_EQ(int(bundled["version"]), 2);
	EXPECT_EQ(str(scene->get_base_extension()), "scn");

	scene->set_path("res://a.scn");
	EXPECT_EQ(str(scene->get_state()->get_path()), "res://a.scn");

	Ref<SceneState> held = scene->get_state();
	ErrorCapture capture;
	scene->replace_state(Ref<SceneState>());
	EXPECT_EQ(capture.last().text, "Condition ' p_by.is_null() ' is true.");
	EXPECT_EQ(scene->get_state(), held);

	Ref<SceneState> other;
	other.instance();
	scene->replace_state(other);
	EXPECT_EQ(scene->get_state(), other);
	EXPECT_EQ(str(other->get_path()), "res://a.scn");
	scene->recreate_state();
	EXPECT_NE(scene->get_state(), other);
	EXPECT_EQ(str(scene->get_state()->get_path()), "res://a.scn");
	scene->set_path("");
}

TEST_F(PackInstance, ScriptInterfaceAsRegistered) {
	MethodBind *pack_bind = ClassDB::get_method("PackedScene", "pack");
	ASSERT_TRUE(pack_bind);
	EXPECT_EQ(str(pack_bind->get_argument_info(0).name), "path");
	MethodBind *instance_bind = ClassDB::get_method("PackedScene", "instance");
	ASSERT_TRUE(instance_bind);
	EXPECT_EQ(str(instance_bind->get_argument_info(0).name), "edit_state");
	EXPECT_EQ(str(instance_bind->get_argument_info(0).class_name), "PackedScene.GenEditState");
	EXPECT_EQ(int(instance_bind->get_default_argument(0)), 0);

	List<PropertyInfo> plist;
	ClassDB::get_property_list("PackedScene", &plist, true);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().name == "_bundled") {
			found = true;
			EXPECT_EQ(E->get().type, Variant::DICTIONARY);
			EXPECT_EQ(E->get().usage, 7u);
		}
	}
	EXPECT_TRUE(found);
	EXPECT_EQ(str(ClassDB::get_property_setter("PackedScene", "_bundled")), "_set_bundled_scene");
	EXPECT_EQ(str(ClassDB::get_property_getter("PackedScene", "_bundled")), "_get_bundled_scene");
	EXPECT_EQ(ClassDB::get_integer_constant("PackedScene", "GEN_EDIT_STATE_MAIN"), 2);
	EXPECT_EQ(ClassDB::get_integer_constant("SceneState", "GEN_EDIT_STATE_INSTANCE"), 1);
	EXPECT_FALSE(ClassDB::can_instance("SceneState"));

	Ref<SceneState> s;
	s.instance();
	s->add_node(-1, -1, s->add_name("Node"), s->add_name("R"), -1, -1);
	s->add_node_group(0, s->add_name("g"));
	Variant groups = s->call("get_node_groups", 0);
	EXPECT_EQ(groups.get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(str(String(s->call("get_node_path", 0))), ".");
}

// A tree with an instanced sub-scene, groups, properties and connections
// saved as a binary resource, loaded and instanced again.
TEST_F(PackInstance, ScenesRoundTripThroughTheBinaryFormat) {
	ScopedUnixFileClasses files;
	char dir[] = "/tmp/zelvo-scene-XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	String file = String(dir) + "/main.res";

	Node *sub_root = props(nullptr, "SubRoot");
	props(sub_root, "SubChild", sub_root)->set_i(4);
	Ref<PackedScene> sub = pack(sub_root, "res://sub.scn");
	memdelete(sub_root);

	PropsNode *root = props(nullptr, "Main");
	root->set_f(2.25);
	Dictionary dict;
	dict["k"] = "v";
	root->set_dict(dict);
	PropsNode *a = props(root, "A", root);
	a->add_to_group("enemies", true);
	Node *instance = sub->instance();
	instance->set_name("Sub");
	a->add_child(instance);
	instance->set_owner(root);
	Vector<Variant> binds;
	binds.push_back(3);
	a->connect("fired", Object::cast_to<PropsNode>(instance), "on_signal", binds, Object::CONNECT_PERSIST);
	Ref<PackedScene> scene = pack(root);
	std::string before = shape(root);
	memdelete(root);

	ASSERT_EQ(ResourceSaver::save(file, scene), OK);
	Ref<PackedScene> loaded = ResourceLoader::load(file, "", true);
	ASSERT_TRUE(loaded.is_valid());
	Node *copy = loaded->instance();
	ASSERT_TRUE(copy);
	EXPECT_EQ(shape(copy), before);
	EXPECT_EQ(Object::cast_to<PropsNode>(copy)->get_f(), 2.25f);
	EXPECT_EQ(str(String(Object::cast_to<PropsNode>(copy)->get_dict()["k"])), "v");
	EXPECT_TRUE(at(copy, "A")->is_in_group("enemies"));
	EXPECT_EQ(Object::cast_to<PropsNode>(at(copy, "A/Sub/SubChild"))->get_i(), 4);
	EXPECT_EQ(str(at(copy, "A/Sub")->get_filename()), "res://sub.scn");
	EXPECT_TRUE(at(copy, "A")->is_connected("fired", at(copy, "A/Sub"), "on_signal"));
	EXPECT_EQ(str(copy->get_filename()), str(file));
	memdelete(copy);

	std::string cmd = std::string("rm -rf '") + dir + "'";
	EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST_F(PackInstance, InstancingOutOfMemoryGivesTheWholeTreeOrNone) {
	Node *root = memnew(Node);
	root->set_name("Root");
	PropsNode *a = props(root, "A", root);
	props(a, "B", root);
	a->set_i(3);
	Ref<PackedScene> scene = pack(root);
	memdelete(root);

	ErrorCapture capture;
	Node *copy = nullptr;
	for_each_failed_allocation(
			[&]() {
				memdelete_notnull(copy);
				copy = scene->instance();
			},
			[&](uint64_t p_index) {
				SCOPED_TRACE(p_index);
				if (copy) {
					EXPECT_EQ(shape(copy), "Root:Node(A:PropsNode(B:PropsNode))");
				}
			});
	memdelete_notnull(copy);

	// A scene whose state could not be made refuses to load or instance.
	Ref<PackedScene> stateless;
	for_each_failed_allocation(
			[&]() { stateless = Ref<PackedScene>(memnew(PackedScene)); },
			[&](uint64_t) {
				if (stateless.is_null() || stateless->get_state().is_valid()) {
					return;
				}
				stateless->set_path("res://oom.scn");
				EXPECT_FALSE(stateless->can_instance());
				EXPECT_EQ(stateless->instance(), nullptr);
				EXPECT_EQ(stateless->pack(nullptr), ERR_OUT_OF_MEMORY);
			});
}
