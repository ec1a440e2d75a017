#include "scene/resources/packed_scene_fixture.h"

#include "core/dvector.h"
#include "core/os/memory.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

class SceneStateTest : public PackedSceneTest {};

std::vector<int> ints(const Variant &p_value) {
	PoolVector<int> a = p_value;
	std::vector<int> out;
	for (int i = 0; i < a.size(); i++) {
		out.push_back(a[i]);
	}
	return out;
}

std::vector<std::string> keys(const Dictionary &p_dict) {
	std::vector<std::string> out;
	Array k = p_dict.keys();
	for (int i = 0; i < k.size(); i++) {
		out.push_back(str(k[i]));
	}
	return out;
}

// Dictionaries compare by identity; their text compares the contents.
std::string text(const Dictionary &p_dict) {
	return str(String(Variant(p_dict)));
}

// Root "Root" (class "Node") with one child "Child".
Ref<SceneState> two_nodes() {
	Ref<SceneState> s;
	s.instance();
	s->add_name("Root");
	s->add_name("Node");
	s->add_name("Child");
	s->add_node(-1, -1, 1, 0, -1, -1);
	s->add_node(0, 0, 1, 2, -1, 0);
	return s;
}

} // namespace

TEST_F(SceneStateTest, BundleHasTheFixedKeysAndNodeLayout) {
	Dictionary d = two_nodes()->get_bundled_scene();
	EXPECT_EQ(keys(d), (std::vector<std::string>{ "names", "variants", "node_count", "nodes", "conn_count", "conns", "node_paths", "editable_instances", "version" }));
	EXPECT_EQ(int(d["version"]), 2);
	EXPECT_EQ(int(d["node_count"]), 2);
	EXPECT_EQ(ints(d["nodes"]), (std::vector<int>{ -1, -1, 1, 0, -1, 0, 0, 0, 0, 1, 262146, -1, 0, 0 }));
	EXPECT_EQ(d["names"].get_type(), Variant::POOL_STRING_ARRAY);

	Ref<SceneState> empty;
	empty.instance();
	Dictionary e = empty->get_bundled_scene();
	EXPECT_EQ(int(e["node_count"]), 0);
	EXPECT_TRUE(ints(e["nodes"]).empty());
	EXPECT_FALSE(e.has("base_scene"));
	EXPECT_FALSE(empty->can_instance());
}

TEST_F(SceneStateTest, NameWordKeepsPositionsUpTo16382) {
	struct Case {
		int index, word, read_back;
	};
	const Case cases[] = {
		{ -1, 5, -1 },
		{ 0, 5 | (1 << 18), 0 },
		{ 16382, -262139, 16382 }, // 0xFFFC0005
		{ 16383, 5, -1 },
		{ 100000, 5, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index);
		Ref<SceneState> s;
		s.instance();
		for (int i = 0; i < 6; i++) {
			s->add_name(String::num(i));
		}
		s->add_node(-1, -1, 0, 5, -1, c.index);
		Dictionary d = s->get_bundled_scene();
		EXPECT_EQ(ints(d["nodes"])[3], c.word);

		Ref<SceneState> back;
		back.instance();
		back->set_bundled_scene(d);
		EXPECT_EQ(back->get_node_index(0), c.read_back);
		EXPECT_EQ(str(back->get_node_name(0)), "5");
	}
}

TEST_F(SceneStateTest, ANameIndexBeyondEighteenBitsIsNotAdded) {
	Ref<SceneState> s;
	s.instance();
	ErrorCapture capture;
	EXPECT_EQ(s->add_node(-1, -1, 0, 1 << 18, -1, -1), -1);
	EXPECT_EQ(capture.last().text, "Condition ' p_name < 0 || p_name > NAME_MASK ' is true. returned: -1");
	EXPECT_EQ(s->get_node_count(), 0);
	EXPECT_EQ(s->add_node(-1, -1, 0, (1 << 18) - 1, -1, -1), 0);
}

TEST_F(SceneStateTest, BundleVersionsAndMissingKeys) {
	Dictionary good = two_nodes()->get_bundled_scene();

	Ref<SceneState> s = two_nodes();
	s->add_name("Extra");
	Dictionary before = s->get_bundled_scene();
	{
		ErrorCapture capture;
		Dictionary d = good.duplicate();
		d["version"] = 3;
		s->set_bundled_scene(d);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].explanation, "Save format version too new!");
		EXPECT_EQ(capture.errors[0].text, "Condition ' version > 2 ' is true.");
	}
	{
		ErrorCapture capture;
		Dictionary d = good.duplicate();
		d.erase("conns");
		s->set_bundled_scene(d);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !p_dictionary.has(\"conns\") ' is true." }));
	}
	EXPECT_EQ(text(s->get_bundled_scene()), text(before));

	// No version reads as version 1; empty names keep the names held.
	Dictionary d = good.duplicate();
	d.erase("version");
	d["names"] = PoolVector<String>();
	Array values;
	values.push_back(7);
	d["variants"] = values;
	ErrorCapture capture;
	s->set_bundled_scene(d);
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(str(s->get_node_name(1)), "Child");
	EXPECT_EQ(s->get_bundled_scene()["variants"], Variant(values));

	d["variants"] = Array();
	s->set_bundled_scene(d);
	EXPECT_EQ(Array(s->get_bundled_scene()["variants"]).size(), 0);
}

// Each damaged bundle is refused with one report, and the state keeps what
// it had.
TEST_F(SceneStateTest, DamagedBundlesAreRefusedWhole) {
	Ref<PackedScene> base;
	base.instance();
	struct Case {
		const char *what;
		std::function<void(Dictionary &)> damage;
	};
	auto set_nodes = [](Dictionary &d, std::vector<int> p_ints) {
		PoolVector<int> a;
		for (int v : p_ints) {
			a.push_back(v);
		}
		d["nodes"] = a;
	};
	const Case cases[] = {
		{ "\"node_count\" does not match \"nodes\"", [](Dictionary &d) { d["node_count"] = 3; } },
		{ "\"node_count\" does not match \"nodes\"", [](Dictionary &d) { d["node_count"] = -1; } },
		{ "\"conn_count\" does not match \"conns\"", [](Dictionary &d) { d["conn_count"] = 1; } },
		{ "node 1 has a type or name outside \"names\"", [&](Dictionary &d) { set_nodes(d, { -1, -1, 1, 0, -1, 0, 0, 0, 0, 1, 9, -1, 0, 0 }); } },
		{ "node 1 has a type or name outside \"names\"", [&](Dictionary &d) { set_nodes(d, { -1, -1, 1, 0, -1, 0, 0, 0, 0, -5, 2, -1, 0, 0 }); } },
		{ "node 1 has a parent or owner outside the tables", [&](Dictionary &d) { set_nodes(d, { -1, -1, 1, 0, -1, 0, 0, 2, 0, 1, 2, -1, 0, 0 }); } },
		{ "node 1 has a parent or owner outside the tables", [&](Dictionary &d) { set_nodes(d, { -1, -1, 1, 0, -1, 0, 0, 0x40000000, 0, 1, 2, -1, 0, 0 }); } },
		{ "node 1 instances a value outside \"variants\"", [&](Dictionary &d) { set_nodes(d, { -1, -1, 1, 0, -1, 0, 0, 0, 0, 1, 2, 0, 0, 0 }); } },
		{ "\"nodes\" ends inside the properties of node 0", [&](Dictionary &d) { set_nodes(d, { -1, -1, 1, 0, -1, 0x7FFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0 }); } },
		{ "a property of node 0 is outside the tables", [&](Dictionary &d) { set_nodes(d, { -1, -1, 1, 0, -1, 1, 0, 0, 0, 0, 0, 1, 2, -1, 0, 0 }); } },
		{ "\"nodes\" ends inside the groups of node 1", [&](Dictionary &d) { set_nodes(d, { -1, -1, 1, 0, -1, 0, 0, 0, 0, 1, 2, -1, 0, 5 }); } },
		{ "a group of node 0 is outside \"names\"", [&](Dictionary &d) { set_nodes(d, { -1, -1, 1, 0, -1, 0, 1, 3, 0, 0, 1, 2, -1, 0, 0 }); } },
		{ "connection 0 has an end outside the tables", [](Dictionary &d) { d["conn_count"] = 1; d["conns"] = [] { PoolVector<int> c; for (int v : { 0, 2, 0, 0, 0, 0 }) c.push_back(v); return c; }(); } },
		{ "a bind of connection 0 is outside \"variants\"", [](Dictionary &d) { d["conn_count"] = 1; d["conns"] = [] { PoolVector<int> c; for (int v : { 0, 1, 0, 0, 0, 1, 0 }) c.push_back(v); return c; }(); } },
		{ "\"base_scene\" is outside \"variants\"", [](Dictionary &d) { d["base_scene"] = 0; } },
		{ "\"base_scene\" is not a PackedScene", [](Dictionary &d) { Array v; v.push_back(1); d["variants"] = v; d["base_scene"] = 0; } },
	};
	Ref<SceneState> s = two_nodes();
	Dictionary before = s->get_bundled_scene();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Dictionary d = before.duplicate();
		c.damage(d);
		ErrorCapture capture;
		s->set_bundled_scene(d);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ std::string("Corrupt scene bundle: ") + c.what }));
		EXPECT_EQ(text(s->get_bundled_scene()), text(before));
	}

	// The same bundle with a PackedScene as base is read.
	Dictionary d = before.duplicate();
	Array v;
	v.push_back(base);
	d["variants"] = v;
	d["base_scene"] = 0;
	s->set_bundled_scene(d);
	EXPECT_EQ(s->get_node_instance(0), base);
}

TEST_F(SceneStateTest, NodePathsFollowParentsAndStoredPaths) {
	Ref<SceneState> s = two_nodes();
	s->add_name("Grand");
	s->add_name("Far");
	EXPECT_EQ(s->add_node_path(NodePath("A/B")), 0x40000000);
	s->add_node(1, 0, 1, 3, -1, -1);
	s->add_node(0x40000000, 0, 1, 4, -1, -1);
	// A parent stored after its child names no node: read as a root.
	s->add_node(5, 0, 1, 4, -1, -1);

	struct Case {
		int idx;
		bool for_parent;
		const char *path;
	};
	const Case cases[] = {
		{ 0, false, "." },
		{ 0, true, "" },
		{ 1, false, "./Child" },
		{ 2, false, "./Child/Grand" },
		{ 2, true, "./Child" },
		{ 3, false, "A/B/Far" },
		{ 3, true, "A/B" },
		{ 4, false, "." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.idx);
		EXPECT_EQ(str(String(s->get_node_path(c.idx, c.for_parent))), c.path);
	}
	EXPECT_EQ(str(String(s->get_node_owner_path(2))), ".");
	EXPECT_EQ(str(String(s->get_node_owner_path(0))), "");

	ErrorCapture capture;
	EXPECT_EQ(str(String(s->get_node_path(9))), "");
	EXPECT_EQ(capture.last().text, "Index p_idx=9 out of size (nodes.size()=5)");
}

TEST_F(SceneStateTest, AccessorsReadTheTablesAndRefuseBadIndices) {
	Ref<PackedScene> sub;
	sub.instance();
	Ref<SceneState> s = two_nodes();
	int g = s->add_name("group");
	int p = s->add_name("prop");
	int sig = s->add_name("fired");
	int v = s->add_value(42);
	int path_value = s->add_value("res://later.scn");
	int scene_value = s->add_value(sub);
	s->add_node_property(1, p, v);
	s->add_node_group(1, g);
	s->add_node(0, 0, SceneState::TYPE_FROM_SCENE, 2, path_value | SceneState::FLAG_PLACEHOLDER, -1);
	s->add_node(0, 0, SceneState::TYPE_FROM_SCENE, 2, scene_value, -1);
	Vector<int> binds;
	binds.push_back(v);
	s->add_connection(1, 0, sig, p, 0, binds);

	EXPECT_EQ(str(s->get_node_type(1)), "Node");
	EXPECT_EQ(str(s->get_node_type(2)), "");
	EXPECT_EQ(s->get_node_property_count(1), 1);
	EXPECT_EQ(str(s->get_node_property_name(1, 0)), "prop");
	EXPECT_EQ(int(s->get_node_property_value(1, 0)), 42);
	EXPECT_EQ(s->get_node_groups(1).size(), 1);
	EXPECT_TRUE(s->is_node_instance_placeholder(2));
	EXPECT_EQ(str(s->get_node_instance_placeholder(2)), "res://later.scn");
	EXPECT_TRUE(s->get_node_instance(2).is_null());
	EXPECT_EQ(s->get_node_instance(3), sub);
	EXPECT_EQ(str(String(s->get_connection_source(0))), "./Child");
	EXPECT_EQ(str(String(s->get_connection_target(0))), ".");
	EXPECT_EQ(str(s->get_connection_signal(0)), "fired");
	EXPECT_EQ(s->get_connection_binds(0).size(), 1);
	EXPECT_EQ(s->find_name("fired"), sig);
	EXPECT_EQ(s->find_name("missing"), -1);

	ErrorCapture capture;
	EXPECT_EQ(s->get_node_property_count(7), -1);
	EXPECT_TRUE(s->get_node_property_value(1, 3).get_type() == Variant::NIL);
	EXPECT_EQ(s->get_connection_flags(1), -1);
	s->add_node_property(1, 99, 0);
	s->add_node_group(1, -1);
	s->add_connection(0, 1, sig, 99, 0, Vector<int>());
	s->set_base_scene(99);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_idx=7 out of size (nodes.size()=4)",
									   "Index p_prop=3 out of size (nodes[p_idx].properties.size()=1)",
									   "Index p_idx=1 out of size (connections.size()=1)",
									   "Index p_name=99 out of size (names.size()=6)",
									   "Index p_group=-1 out of size (names.size()=6)",
									   "Index p_method=99 out of size (names.size()=6)",
									   "Index p_idx=99 out of size (variants.size()=3)",
							   }));
	EXPECT_EQ(s->get_node_property_count(1), 1);
	EXPECT_EQ(s->get_connection_count(), 1);
	EXPECT_EQ(s->get_bundled_scene().has("base_scene"), false);
}

// A base scene whose path cache was filled by an edit-state instance.
TEST_F(SceneStateTest, PathsOnlyInTheBaseSceneGetRemapKeys) {
	Node *base_root = props(nullptr, "Base");
	props(base_root, "A", base_root)->add_to_group("ga", true);
	props(base_root, "B", base_root)->set_i(5);
	Ref<PackedScene> base = pack(base_root);
	memdelete(base_root);
	memdelete(base->get_state()->instance(SceneState::GEN_EDIT_STATE_INSTANCE));

	Ref<SceneState> s;
	s.instance();
	s->add_name("Root");
	s->set_base_scene(s->add_value(base));
	s->add_node(-1, -1, SceneState::TYPE_FROM_SCENE, 0, -1, -1);

	EXPECT_EQ(s->find_node_by_path(NodePath("B")), 1);
	EXPECT_EQ(s->find_node_by_path(NodePath("A")), 2);
	EXPECT_EQ(s->find_node_by_path(NodePath("B")), 1);
	EXPECT_EQ(s->find_node_by_path(NodePath("Missing")), -1);

	bool found = false;
	EXPECT_EQ(int(s->get_property_value(1, "i", found)), 5);
	EXPECT_TRUE(found);
	s->get_property_value(2, "nope", found);
	EXPECT_FALSE(found);
	EXPECT_TRUE(s->is_node_in_group(2, "ga"));
	EXPECT_FALSE(s->is_node_in_group(1, "ga"));

	ErrorCapture capture;
	s->get_property_value(-1, "i", found);
	EXPECT_FALSE(s->is_connection(0, "fired", -1, "on_signal"));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_node < 0 ' is true. returned: Variant()", "Condition ' p_to_node < 0 ' is true. returned: false" }));
}

TEST_F(SceneStateTest, ConnectionQueriesReachTheBaseScene) {
	Node *base_root = props(nullptr, "Base");
	PropsNode *a = props(base_root, "A", base_root);
	a->connect("fired", base_root, "on_signal", Vector<Variant>(), Object::CONNECT_PERSIST);
	Ref<PackedScene> base = pack(base_root);
	memdelete(base_root);
	memdelete(base->get_state()->instance(SceneState::GEN_EDIT_STATE_INSTANCE));

	Ref<SceneState> s;
	s.instance();
	s->add_name("Root");
	s->set_base_scene(s->add_value(base));
	s->add_node(-1, -1, SceneState::TYPE_FROM_SCENE, 0, -1, -1);
	// Stored paths keep their "./" prefix.
	EXPECT_TRUE(s->has_connection(NodePath("./A"), "fired", NodePath("."), "on_signal"));
	EXPECT_FALSE(s->has_connection(NodePath("."), "fired", NodePath("./A"), "on_signal"));

	int from = s->find_node_by_path(NodePath("A"));
	int to = s->find_node_by_path(NodePath("."));
	EXPECT_TRUE(s->is_connection(from, "fired", to, "on_signal"));
	EXPECT_FALSE(s->is_connection(to, "fired", from, "on_signal"));
}

TEST_F(SceneStateTest, ABundleReadOutOfMemoryIsWholeOrNone) {
	Ref<SceneState> full = two_nodes();
	full->add_connection(0, 1, full->add_name("fired"), full->add_name("on_signal"), 0, Vector<int>());
	full->add_node_path(NodePath("Child"));
	const Dictionary bundle = full->get_bundled_scene();
	Ref<SceneState> s;
	ErrorCapture capture;
	uint64_t count = for_each_failed_allocation(
			[&]() {
				s.instance();
				if (s.is_valid()) {
					s->set_bundled_scene(bundle);
				}
			},
			[&](uint64_t p_index) {
				SCOPED_TRACE(p_index);
				if (s.is_null() || s->get_node_count() == 0) {
					return;
				}
				// Anything read is read in full.
				EXPECT_EQ(text(s->get_bundled_scene()), text(bundle));
			});
	EXPECT_GT(count, 0u);
	std::vector<std::string> texts = capture.texts();
	EXPECT_NE(std::find(texts.begin(), texts.end(), "Out of memory while reading a scene bundle."), texts.end());
}
