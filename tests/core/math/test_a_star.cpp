#include "core/math/a_star.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/script_language.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<int> ids(const PoolVector<int> &p_path) {
	std::vector<int> out;
	for (int i = 0; i < p_path.size(); i++) {
		out.push_back(p_path[i]);
	}
	return out;
}

class AStarTest : public testing::Test {
protected:
	Ref<AStar> astar;
	void SetUp() override { astar.instance(); }
	void TearDown() override { astar.unref(); }

	// Two routes from 1 to 4: through 2, next to the start, or through 3,
	// further from it.
	void add_two_routes() {
		astar->add_point(1, Vector3(0, 0, 0));
		astar->add_point(2, Vector3(1, 0, 0));
		astar->add_point(3, Vector3(0, 3, 0));
		astar->add_point(4, Vector3(5, 0, 0));
		astar->connect_points(1, 2);
		astar->connect_points(1, 3);
		astar->connect_points(2, 4);
		astar->connect_points(3, 4);
	}
};

// A script that defines some cost methods as fixed tables.
class CostScript : public ScriptInstance {
public:
	std::map<std::string, std::map<std::pair<int, int>, float>> methods;
	std::vector<std::string> calls;

	bool has_method(const StringName &p_method) const override {
		return methods.count(String(p_method).utf8().get_data()) > 0;
	}
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		std::string name = String(p_method).utf8().get_data();
		calls.push_back(name);
		r_error.error = Variant::CallError::CALL_OK;
		if (p_argcount != 2 || !methods.count(name)) {
			return Variant();
		}
		auto &table = methods[name];
		auto it = table.find({ int(*p_args[0]), int(*p_args[1]) });
		return it == table.end() ? Variant(0.0f) : Variant(it->second);
	}
	void notification(int) override {}
};

CostScript *attach_cost_script(Object *p_object) {
	Ref<Reference> script;
	script.instance();
	CostScript *instance = memnew(CostScript);
	p_object->set_script_and_instance(script.get_ref_ptr(), instance);
	return instance;
}

} // namespace

// --- Points ---

TEST_F(AStarTest, AvailableIdFollowsTheLargest) {
	EXPECT_EQ(astar->get_available_point_id(), 1);
	for (int id : { 0, 5, 3 }) {
		astar->add_point(id, Vector3());
	}
	EXPECT_EQ(astar->get_available_point_id(), 6);
	Array list = astar->get_points();
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(int(list[0]), 0);
	EXPECT_EQ(int(list[1]), 3);
	EXPECT_EQ(int(list[2]), 5);
}

TEST_F(AStarTest, AddingAnExistingIdKeepsItsConnections) {
	astar->add_point(1, Vector3());
	astar->add_point(2, Vector3(1, 0, 0));
	astar->connect_points(1, 2);
	astar->add_point(1, Vector3(0, 5, 0), 3);
	EXPECT_EQ(astar->get_point_position(1), Vector3(0, 5, 0));
	EXPECT_FLOAT_EQ(astar->get_point_weight_scale(1), 3);
	EXPECT_EQ(ids(astar->get_point_connections(1)), (std::vector<int>{ 2 }));
	astar->set_point_position(1, Vector3(1, 1, 1));
	astar->set_point_weight_scale(1, 2);
	EXPECT_EQ(astar->get_point_position(1), Vector3(1, 1, 1));
	EXPECT_FLOAT_EQ(astar->get_point_weight_scale(1), 2);
}

TEST_F(AStarTest, RefusalsReportAndChangeNothing) {
	astar->add_point(1, Vector3(), 2);
	struct Case {
		std::function<void()> call;
		const char *message;
	};
	const Case cases[] = {
		{ [&] { astar->add_point(-1, Vector3()); }, "Condition ' p_id < 0 ' is true." },
		{ [&] { astar->add_point(2, Vector3(), 0.5); }, "Condition ' p_weight_scale < 1 ' is true." },
		{ [&] { astar->get_point_position(9); }, "Condition ' !points.has(p_id) ' is true. returned: Vector3()" },
		{ [&] { astar->set_point_position(9, Vector3()); }, "Condition ' !points.has(p_id) ' is true." },
		{ [&] { astar->get_point_weight_scale(9); }, "Condition ' !points.has(p_id) ' is true. returned: 0" },
		{ [&] { astar->set_point_weight_scale(9, 2); }, "Condition ' !points.has(p_id) ' is true." },
		{ [&] { astar->set_point_weight_scale(1, 0.5); }, "Condition ' p_weight_scale < 1 ' is true." },
		{ [&] { astar->remove_point(9); }, "Condition ' !points.has(p_id) ' is true." },
		{ [&] { astar->get_point_connections(9); }, "Condition ' !points.has(p_id) ' is true. returned: PoolVector<int>()" },
		{ [&] { astar->connect_points(9, 1); }, "Condition ' !points.has(p_id) ' is true." },
		{ [&] { astar->connect_points(1, 9); }, "Condition ' !points.has(p_with_id) ' is true." },
		{ [&] { astar->connect_points(1, 1); }, "Condition ' p_id == p_with_id ' is true." },
		{ [&] { astar->disconnect_points(1, 9); }, "Condition ' !segments.has(s) ' is true." },
		{ [&] { astar->get_id_path(9, 1); }, "Condition ' !points.has(p_from_id) ' is true. returned: PoolVector<int>()" },
		{ [&] { astar->get_id_path(1, 9); }, "Condition ' !points.has(p_to_id) ' is true. returned: PoolVector<int>()" },
		{ [&] { astar->get_point_path(9, 1); }, "Condition ' !points.has(p_from_id) ' is true. returned: PoolVector<Vector3>()" },
		{ [&] { astar->get_point_path(1, 9); }, "Condition ' !points.has(p_to_id) ' is true. returned: PoolVector<Vector3>()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		ErrorCapture capture;
		c.call();
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.message }));
	}
	EXPECT_EQ(astar->get_available_point_id(), 2);
	EXPECT_FLOAT_EQ(astar->get_point_weight_scale(1), 2);
	EXPECT_EQ(astar->get_point_connections(1).size(), 0);
}

// --- Connections ---

TEST_F(AStarTest, OneWayConnectionsSearchOneWay) {
	astar->add_point(1, Vector3());
	astar->add_point(2, Vector3(1, 0, 0));
	astar->connect_points(1, 2, false);
	EXPECT_EQ(ids(astar->get_id_path(1, 2)), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(ids(astar->get_id_path(2, 1)), (std::vector<int>{}));
	EXPECT_TRUE(astar->are_points_connected(2, 1));
	EXPECT_TRUE(astar->are_points_connected(1, 2));
}

TEST_F(AStarTest, DoubleConnectionAndOneDisconnect) {
	astar->add_point(1, Vector3());
	astar->add_point(2, Vector3(1, 0, 0));
	astar->connect_points(1, 2);
	astar->connect_points(2, 1);
	EXPECT_EQ(ids(astar->get_point_connections(1)), (std::vector<int>{ 2, 2 }));
	astar->disconnect_points(1, 2);
	EXPECT_FALSE(astar->are_points_connected(1, 2));
	EXPECT_EQ(ids(astar->get_point_connections(1)), (std::vector<int>{ 2 }));
	EXPECT_EQ(ids(astar->get_point_connections(2)), (std::vector<int>{ 1 }));
}

TEST_F(AStarTest, RemovingAPointDropsEveryReferenceToIt) {
	astar->add_point(1, Vector3());
	astar->add_point(2, Vector3(1, 0, 0));
	astar->add_point(3, Vector3(2, 0, 0));
	// 3 lists 2 through a one-way connection that 2 does not list back.
	astar->connect_points(3, 2, false);
	astar->connect_points(1, 2);
	astar->connect_points(1, 2, false);
	astar->remove_point(2);
	EXPECT_FALSE(astar->has_point(2));
	EXPECT_EQ(astar->get_point_connections(1).size(), 0);
	EXPECT_EQ(astar->get_point_connections(3).size(), 0);
	EXPECT_FALSE(astar->are_points_connected(3, 2));
	EXPECT_FALSE(astar->are_points_connected(1, 2));
	EXPECT_EQ(astar->get_closest_position_in_segment(Vector3(1, 1, 0)), Vector3());
	// A search from 3 must not walk into the freed record.
	EXPECT_EQ(ids(astar->get_id_path(3, 1)), (std::vector<int>{}));
}

TEST_F(AStarTest, ClearEmptiesEverything) {
	astar->add_point(1, Vector3());
	astar->add_point(2, Vector3(1, 0, 0));
	astar->connect_points(1, 2);
	astar->clear();
	EXPECT_EQ(astar->get_available_point_id(), 1);
	EXPECT_FALSE(astar->are_points_connected(1, 2));
	EXPECT_EQ(astar->get_closest_point(Vector3()), -1);
}

// --- Closest ---

TEST_F(AStarTest, ClosestPointPrefersTheSmallerIdOnTies) {
	EXPECT_EQ(astar->get_closest_point(Vector3()), -1);
	astar->add_point(7, Vector3(1, 0, 0));
	astar->add_point(4, Vector3(-1, 0, 0));
	astar->add_point(9, Vector3(0, 3, 0));
	EXPECT_EQ(astar->get_closest_point(Vector3()), 4);
	EXPECT_EQ(astar->get_closest_point(Vector3(0, 2, 0)), 9);
}

TEST_F(AStarTest, ClosestPositionOnSegments) {
	EXPECT_EQ(astar->get_closest_position_in_segment(Vector3(5, 5, 5)), Vector3());
	astar->add_point(1, Vector3(0, 0, 0));
	astar->add_point(2, Vector3(4, 0, 0));
	astar->add_point(3, Vector3(0, 0, 0)); // a zero-length segment with 1
	astar->connect_points(2, 1);
	EXPECT_EQ(astar->get_closest_position_in_segment(Vector3(9, 1, 0)), Vector3(4, 0, 0));
	EXPECT_EQ(astar->get_closest_position_in_segment(Vector3(-3, 1, 0)), Vector3(0, 0, 0));
	EXPECT_EQ(astar->get_closest_position_in_segment(Vector3(1, 2, 0)), Vector3(1, 0, 0));
	astar->connect_points(1, 3);
	EXPECT_EQ(astar->get_closest_position_in_segment(Vector3(-3, 1, 0)), Vector3(0, 0, 0));
}

// --- Search ---

TEST_F(AStarTest, PathThroughAChain) {
	astar->add_point(1, Vector3(0, 0, 0));
	astar->add_point(2, Vector3(1, 0, 0));
	astar->add_point(3, Vector3(2, 0, 0));
	EXPECT_EQ(ids(astar->get_id_path(1, 3)), (std::vector<int>{}));
	astar->connect_points(1, 2);
	astar->connect_points(2, 3);
	EXPECT_EQ(ids(astar->get_id_path(1, 3)), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(ids(astar->get_id_path(3, 1)), (std::vector<int>{ 3, 2, 1 }));
	PoolVector<Vector3> positions = astar->get_point_path(1, 3);
	ASSERT_EQ(positions.size(), 3);
	EXPECT_EQ(positions[1], Vector3(1, 0, 0));
	EXPECT_EQ(ids(astar->get_id_path(2, 2)), (std::vector<int>{ 2 }));
	PoolVector<Vector3> self = astar->get_point_path(2, 2);
	ASSERT_EQ(self.size(), 1);
	EXPECT_EQ(self[0], Vector3(1, 0, 0));
}

TEST_F(AStarTest, DirectConnectionWinsOverCheaperDetour) {
	// The end is accepted when first reached, from the start's own list.
	astar->add_point(1, Vector3(0, 0, 0));
	astar->add_point(2, Vector3(1, 0, 0), 100);
	astar->add_point(3, Vector3(0.5, 0.1, 0));
	astar->connect_points(1, 3);
	astar->connect_points(3, 2);
	astar->connect_points(1, 2);
	EXPECT_EQ(ids(astar->get_id_path(1, 2)), (std::vector<int>{ 1, 2 }));
}

TEST_F(AStarTest, WeightScaleSteersTheSearch) {
	// Two routes from 1 to 4; the scale of the point entered makes the
	// shorter one dear.
	astar->add_point(1, Vector3(0, 0, 0));
	astar->add_point(2, Vector3(1, 1, 0));
	astar->add_point(3, Vector3(1, -2, 0));
	astar->add_point(4, Vector3(2, 0, 0));
	astar->add_point(5, Vector3(3, 0, 0));
	for (auto c : { std::pair<int, int>(1, 2), { 1, 3 }, { 2, 4 }, { 3, 4 }, { 4, 5 } }) {
		astar->connect_points(c.first, c.second);
	}
	EXPECT_EQ(ids(astar->get_id_path(1, 5)), (std::vector<int>{ 1, 2, 4, 5 }));
	astar->set_point_weight_scale(2, 10);
	EXPECT_EQ(ids(astar->get_id_path(1, 5)), (std::vector<int>{ 1, 3, 4, 5 }));
}

TEST_F(AStarTest, DoublySeededPointReportsAndSearchGoesOn) {
	astar->add_point(1, Vector3(0, 0, 0));
	astar->add_point(2, Vector3(1, 0, 0));
	astar->add_point(3, Vector3(2, 0, 0));
	astar->connect_points(1, 2, false);
	astar->connect_points(1, 2, false);
	astar->connect_points(2, 3);
	ErrorCapture capture;
	EXPECT_EQ(ids(astar->get_id_path(1, 3)), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_elem->_root ' is true." }));
}

// --- Script costs ---

TEST_F(AStarTest, ScriptHeuristicKeepsEuclideanEdgeCosts) {
	add_two_routes();
	CostScript *script = attach_cost_script(astar.ptr());
	// Only the heuristic: it makes 3 look far better than 2.
	script->methods["_estimate_cost"] = { { { 2, 4 }, 100.0f }, { { 3, 4 }, 0.0f } };
	EXPECT_EQ(ids(astar->get_id_path(1, 4)), (std::vector<int>{ 1, 3, 4 }));
	for (const std::string &name : script->calls) {
		EXPECT_EQ(name, "_estimate_cost");
	}
}

TEST_F(AStarTest, ScriptEdgeCostKeepsEuclideanHeuristic) {
	add_two_routes();
	CostScript *script = attach_cost_script(astar.ptr());
	// Entering 2 costs 50: route through 3 instead.
	script->methods["_compute_cost"] = { { { 1, 2 }, 50.0f }, { { 1, 3 }, 3.0f }, { { 2, 4 }, 4.0f }, { { 3, 4 }, 6.0f } };
	EXPECT_EQ(ids(astar->get_id_path(1, 4)), (std::vector<int>{ 1, 3, 4 }));
	for (const std::string &name : script->calls) {
		EXPECT_EQ(name, "_compute_cost");
	}
}

TEST_F(AStarTest, UnboundedScriptCostsEndWithoutRoute) {
	astar->add_point(1, Vector3(0, 0, 0));
	astar->add_point(2, Vector3(1, 0, 0));
	astar->add_point(3, Vector3(2, 0, 0));
	astar->connect_points(1, 2);
	astar->connect_points(2, 3);
	CostScript *script = attach_cost_script(astar.ptr());
	script->methods["_estimate_cost"] = { { { 2, 3 }, 1e31f } };
	EXPECT_EQ(ids(astar->get_id_path(1, 3)), (std::vector<int>{}));
	// Points leave the open list: a later search works normally.
	script->methods.clear();
	EXPECT_EQ(ids(astar->get_id_path(1, 3)), (std::vector<int>{ 1, 2, 3 }));
}

TEST_F(AStarTest, NegativeScriptCostsCannotLoopThePathWalk) {
	// Negative edge costs rewire the predecessors of 2 and 3 into a cycle
	// that never returns to the start: no route rather than an endless walk.
	for (int i = 1; i <= 4; i++) {
		astar->add_point(i, Vector3(i, 0, 0));
	}
	astar->connect_points(1, 2, false);
	astar->connect_points(2, 3);
	astar->connect_points(3, 4, false);
	CostScript *script = attach_cost_script(astar.ptr());
	script->methods["_compute_cost"] = { { { 1, 2 }, 1.0f }, { { 2, 3 }, -10.0f }, { { 3, 2 }, -10.0f }, { { 3, 4 }, 1.0f } };
	script->methods["_estimate_cost"] = { { { 4, 4 }, 0.0f } };
	EXPECT_EQ(ids(astar->get_id_path(1, 4)), (std::vector<int>{}));
}

// --- Script API ---

TEST_F(AStarTest, BoundMethodsAndDefaults) {
	const char *names[] = { "get_available_point_id", "add_point", "get_point_position", "set_point_position",
		"get_point_weight_scale", "set_point_weight_scale", "remove_point", "has_point", "get_points",
		"get_point_connections", "connect_points", "disconnect_points", "are_points_connected", "clear",
		"get_closest_point", "get_closest_position_in_segment", "get_point_path", "get_id_path" };
	for (const char *name : names) {
		SCOPED_TRACE(name);
		EXPECT_NE(ClassDB::get_method("AStar", name), nullptr);
	}
	EXPECT_EQ(ClassDB::get_method("AStar", "_estimate_cost"), nullptr);
	EXPECT_EQ(ClassDB::get_method("AStar", "_compute_cost"), nullptr);

	MethodBind *add = ClassDB::get_method("AStar", "add_point");
	ASSERT_NE(add, nullptr);
	EXPECT_EQ(add->get_default_argument(2), Variant(1.0));
	MethodBind *connect = ClassDB::get_method("AStar", "connect_points");
	ASSERT_NE(connect, nullptr);
	EXPECT_EQ(connect->get_default_argument(2), Variant(true));
}
