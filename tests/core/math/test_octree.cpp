#include "core/math/octree.h"

#include "core/ustring.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

// Reads the tree's private structure so the tests can check cells and
// invariants that no public operation shows.
struct OctreeTestAccess {
	template <class O>
	static bool has_root(const O &p_tree) { return p_tree.root != nullptr; }

	template <class O>
	static AABB root_aabb(const O &p_tree) { return p_tree.root->aabb; }

	// The cubes of the cells that hold the element.
	template <class O>
	static std::vector<AABB> owner_cubes(const O &p_tree, OctreeElementID p_id) {
		std::vector<AABB> cubes;
		auto *E = p_tree.element_map.find(p_id);
		for (auto *I = E->get().octant_owners.front(); I; I = I->next()) {
			cubes.push_back(I->get().octant->aabb);
		}
		return cubes;
	}

	template <class O>
	static int pair_record_count(const O &p_tree) { return p_tree.pair_map.size(); }

	// Every structural invariant, as a list of broken ones (empty when sound).
	template <class O>
	static std::vector<std::string> check(const O &p_tree) {
		std::vector<std::string> broken;
		int octants = 0;
		std::map<const void *, int> listed; // element -> times listed in cells
		check_octant(p_tree, p_tree.root, decltype(p_tree.root)(nullptr), -1, &octants, &listed, &broken);
		if (octants != p_tree.octant_count) {
			broken.push_back("octant count");
		}
		int intersecting = 0;
		for (auto *P = p_tree.pair_map.front(); P; P = P->next()) {
			intersecting += P->get().intersecting ? 1 : 0;
			if (P->get().ref_count <= 0) {
				broken.push_back("pair without references");
			}
		}
		if (intersecting != p_tree.pair_count) {
			broken.push_back("pair count");
		}
		for (auto *E = p_tree.element_map.front(); E; E = E->next()) {
			const auto &e = E->get();
			if (listed[&e] != e.octant_owners.size()) {
				broken.push_back("element listed in cells other than its owners");
			}
			for (auto *I = e.pair_list.front(); I; I = I->next()) {
				if (I->get()->first != &e && I->get()->second != &e) {
					broken.push_back("pair in the list of an element outside it");
				}
			}
		}
		return broken;
	}

	template <class O, class Octant>
	static void check_octant(const O &p_tree, const Octant *p_octant, const Octant *p_parent, int p_index, int *r_octants, std::map<const void *, int> *r_listed, std::vector<std::string> *r_broken) {
		if (!p_octant) {
			return;
		}
		(*r_octants)++;
		if (p_octant->parent != p_parent || p_octant->parent_index != p_index) {
			r_broken->push_back("parent link");
		}
		int children = 0;
		for (int i = 0; i < 8; i++) {
			if (p_octant->children[i]) {
				children++;
				check_octant(p_tree, p_octant->children[i], p_octant, i, r_octants, r_listed, r_broken);
			}
		}
		if (children != p_octant->children_count) {
			r_broken->push_back("children count");
		}
		for (auto *I = p_octant->pairable_members.front(); I; I = I->next()) {
			(*r_listed)[I->get()]++;
			if (!I->get()->pairable) {
				r_broken->push_back("plain element in the pairable list");
			}
		}
		for (auto *I = p_octant->elements.front(); I; I = I->next()) {
			(*r_listed)[I->get()]++;
		}
	}
};

namespace {

typedef Octree<int, true> PairTree;

struct PairEvent {
	bool pair; // false: unpair
	OctreeElementID first;
	OctreeElementID second;
	bool operator==(const PairEvent &p_other) const {
		return pair == p_other.pair && first == p_other.first && second == p_other.second;
	}
};

std::ostream &operator<<(std::ostream &p_stream, const PairEvent &p_event) {
	return p_stream << (p_event.pair ? "pair " : "unpair ") << p_event.first << "," << p_event.second;
}

// Records every callback; the pair callback hands out a token that the
// matching unpair must bring back.
struct PairRecorder {
	std::vector<PairEvent> events;
	std::map<std::pair<OctreeElementID, OctreeElementID>, intptr_t> live; // intersecting pairs -> token
	intptr_t next_token = 1;
	bool token_mismatch = false;

	static std::pair<OctreeElementID, OctreeElementID> key(OctreeElementID p_a, OctreeElementID p_b) {
		return std::make_pair(MIN(p_a, p_b), MAX(p_a, p_b));
	}

	static void *on_pair(void *p_self, OctreeElementID p_a, int *, int, OctreeElementID p_b, int *, int) {
		PairRecorder *self = static_cast<PairRecorder *>(p_self);
		self->events.push_back({ true, p_a, p_b });
		intptr_t token = self->next_token++;
		self->token_mismatch |= self->live.count(key(p_a, p_b)) != 0;
		self->live[key(p_a, p_b)] = token;
		return reinterpret_cast<void *>(token);
	}

	static void on_unpair(void *p_self, OctreeElementID p_a, int *, int, OctreeElementID p_b, int *, int, void *p_data) {
		PairRecorder *self = static_cast<PairRecorder *>(p_self);
		self->events.push_back({ false, p_a, p_b });
		auto it = self->live.find(key(p_a, p_b));
		if (it == self->live.end() || it->second != reinterpret_cast<intptr_t>(p_data)) {
			self->token_mismatch = true;
			return;
		}
		self->live.erase(it);
	}

	void attach(PairTree &p_tree) {
		p_tree.set_pair_callback(&PairRecorder::on_pair, this);
		p_tree.set_unpair_callback(&PairRecorder::on_unpair, this);
	}
};

AABB box(real_t p_x, real_t p_y, real_t p_z, real_t p_size) {
	return AABB(Vector3(p_x, p_y, p_z), Vector3(p_size, p_size, p_size));
}

std::set<int> found(int *const *p_results, int p_count) {
	std::set<int> values;
	for (int i = 0; i < p_count; i++) {
		values.insert(*p_results[i]);
	}
	return values;
}

const uint32_t LIGHT = 1 << 5;
const uint32_t GEOMETRY = 1 << 1;

} // namespace

// --- Root and cells ---

TEST(Octree, FirstRootGrowsAroundTheOriginUntilItEncloses) {
	struct Case {
		AABB first;
		Vector3 root_position;
		real_t root_edge;
	};
	const Case cases[] = {
		// The unit cube does not enclose a box reaching its maximum.
		{ box(0, 0, 0, 1), Vector3(-1, -1, -1), 4 },
		{ box(0.25, 0.25, 0.25, 0.5), Vector3(0, 0, 0), 1 },
		{ box(10, 10, 10, 1), Vector3(-21, -21, -21), 64 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.first).utf8().get_data());
		PairTree tree;
		int value = 0;
		ASSERT_NE(tree.create(&value, c.first), 0u);
		AABB root = OctreeTestAccess::root_aabb(tree);
		EXPECT_EQ(root.position, c.root_position);
		EXPECT_EQ(root.size, Vector3(c.root_edge, c.root_edge, c.root_edge));
	}
}

TEST(Octree, ExistingRootGrowsBySlotsZeroAndSeven) {
	PairTree tree;
	int a = 0, b = 1;
	tree.create(&a, box(0.25, 0.25, 0.25, 0.5)); // root: the unit cube at the origin
	ASSERT_EQ(OctreeTestAccess::root_aabb(tree), box(0, 0, 0, 1));
	// Grows toward negative (slot 7) then positive (slot 0), keeping the old
	// root as the only child each time.
	tree.create(&b, box(-0.5, -0.5, -0.5, 0.25));
	EXPECT_EQ(OctreeTestAccess::root_aabb(tree), box(-1, -1, -1, 2));
	EXPECT_EQ(tree.get_octant_count(), 3); // the new root, the old one and a cell for b
}

TEST(Octree, ElementIsStoredInCellsOfItsSizeClass) {
	PairTree tree;
	int value = 0;
	// Root of edge 64; 4 / 4 is below 1 × 1.01 while 8 / 4 is not.
	OctreeElementID id = tree.create(&value, box(10, 10, 10, 1));
	ASSERT_EQ(OctreeTestAccess::root_aabb(tree).size.x, 64);
	std::vector<AABB> cubes = OctreeTestAccess::owner_cubes(tree, id);
	ASSERT_FALSE(cubes.empty());
	for (const AABB &cube : cubes) {
		EXPECT_EQ(cube.size, Vector3(4, 4, 4));
	}
	// A box ending exactly on a cell border touches the next cell too:
	// 9..11 reaches the cells starting at 11 on every axis, 2 × 2 × 2 of them.
	EXPECT_EQ(cubes.size(), 8u);
}

TEST(Octree, ErasingTheOnlyElementLeavesNoRootButErasingOneOfTwoKeepsItsCells) {
	PairTree tree;
	int a = 0, b = 1;
	OctreeElementID id = tree.create(&a, box(9.5, 9.5, 9.5, 1)); // one cell of edge 4
	ASSERT_EQ(OctreeTestAccess::owner_cubes(tree, id).size(), 1u);
	tree.erase(id);
	EXPECT_FALSE(OctreeTestAccess::has_root(tree));
	EXPECT_EQ(tree.get_octant_count(), 0);

	// Two elements in different branches: the root has two children, so the
	// cells emptied by the erase stay until a move empties them again.
	OctreeElementID first = tree.create(&a, box(0.5, 0.5, 0.5, 0.1));
	tree.create(&b, box(-40.5, -40.5, -40.5, 0.1));
	int before = tree.get_octant_count();
	tree.erase(first);
	EXPECT_EQ(tree.get_octant_count(), before);
	EXPECT_TRUE(OctreeTestAccess::check(tree).empty());
}

// --- Refusals and missing ids ---

TEST(Octree, CreateRefusesBoxesOutOfRangeOrWithNaN) {
	const float nan = NAN;
	struct Case {
		AABB aabb;
		const char *text; // nullptr: accepted
	};
	const Case cases[] = {
		{ AABB(Vector3(1e15, 0, 0), Vector3(1, 1, 1)), nullptr },
		{ AABB(Vector3(1.0000001e15, 0, 0), Vector3(1, 1, 1)), "Condition ' p_aabb.position.x > 1e15 || p_aabb.position.x < -1e15 ' is true. returned: 0" },
		{ AABB(Vector3(0, -2e15, 0), Vector3(1, 1, 1)), "Condition ' p_aabb.position.y > 1e15 || p_aabb.position.y < -1e15 ' is true. returned: 0" },
		{ AABB(Vector3(0, 0, 0), Vector3(1, 1, -1)), "Condition ' p_aabb.size.z > 1e15 || p_aabb.size.z < 0.0 ' is true. returned: 0" },
		{ AABB(Vector3(0, 0, 0), Vector3(2e15, 1, 1)), "Condition ' p_aabb.size.x > 1e15 || p_aabb.size.x < 0.0 ' is true. returned: 0" },
		{ AABB(Vector3(0, nan, 0), Vector3(1, 1, 1)), "Condition ' _has_nan(p_aabb) ' is true. returned: 0" },
		{ AABB(Vector3(0, 0, 0), Vector3(1, nan, 1)), "Condition ' _has_nan(p_aabb) ' is true. returned: 0" },
	};
	PairTree tree;
	int value = 0;
	OctreeElementID last = tree.create(&value, box(0, 0, 0, 1));
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.aabb).utf8().get_data());
		ErrorCapture capture;
		OctreeElementID id = tree.create(&value, c.aabb);
		if (!c.text) {
			// The far box is placed under a root that stopped growing.
			EXPECT_EQ(id, last + 1);
			last = id;
			continue;
		}
		EXPECT_EQ(id, 0u);
		ASSERT_FALSE(capture.errors.empty());
		EXPECT_EQ(capture.errors[0].text, c.text);
	}
	// Refusals use up no id.
	EXPECT_EQ(tree.create(&value, box(2, 2, 2, 1)), last + 1);
}

TEST(Octree, RootGrowthStopsAtTheSizeLimit) {
	// From an empty tree and from an existing root alike: the far box is
	// kept, the root stops past 1e15 and the tree stays usable.
	for (bool empty : { true, false }) {
		SCOPED_TRACE(empty);
		PairTree tree;
		int value = 0;
		if (!empty) {
			tree.create(&value, box(0, 0, 0, 1), 0, false, GEOMETRY, 0);
		}
		ErrorCapture capture;
		EXPECT_NE(tree.create(&value, AABB(Vector3(1e15, 0, 0), Vector3(1, 1, 1)), 0, false, GEOMETRY, 0), 0u);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
		EXPECT_EQ(capture.errors[0].explanation, "Octree upper size limit reeached, does the AABB supplied contain NAN?");
		EXPECT_GT(OctreeTestAccess::root_aabb(tree).size.x, 1e15);
		EXPECT_LT(OctreeTestAccess::root_aabb(tree).size.x, 2e15);
		EXPECT_TRUE(OctreeTestAccess::check(tree).empty());
	}
}

TEST(Octree, MoveRefusesBadBoxesAndLeavesTheElementInPlace) {
	const float nan = NAN;
	PairTree tree;
	int value = 7;
	OctreeElementID id = tree.create(&value, box(1.5, 1.5, 1.5, 1), 0, false, GEOMETRY, 0);
	struct Case {
		AABB aabb;
		const char *text;
	};
	const Case cases[] = {
		{ AABB(Vector3(2e15, 0, 0), Vector3(1, 1, 1)), "Condition ' p_aabb.position.x > 1e15 || p_aabb.position.x < -1e15 ' is true." },
		{ AABB(Vector3(0, 0, 0), Vector3(1, -1, 1)), "Condition ' p_aabb.size.y > 1e15 || p_aabb.size.y < 0.0 ' is true." },
		{ AABB(Vector3(nan, 0, 0), Vector3(1, 1, 1)), "Condition ' _has_nan(p_aabb) ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		tree.move(id, c.aabb);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ c.text });
		int *results[4];
		EXPECT_EQ(tree.cull_point(Vector3(2, 2, 2), results, 4), 1);
	}
}

TEST(Octree, MissingIdsAreReported) {
	PairTree tree;
	ErrorCapture capture;
	tree.move(5, box(0, 0, 0, 1));
	tree.erase(5);
	tree.set_pairable(5, true, 1, 1);
	EXPECT_EQ(tree.get(5), nullptr);
	EXPECT_FALSE(tree.is_pairable(5));
	EXPECT_EQ(tree.get_subindex(5), -1);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !E ' is true.",
									   "Condition ' !E ' is true.",
									   "Condition ' !E ' is true.",
									   "Condition ' !E ' is true. returned: __null",
									   "Condition ' !E ' is true. returned: false",
									   "Condition ' !E ' is true. returned: -1",
							   }));
}

TEST(Octree, LookupsAnswerForLiveElements) {
	PairTree tree;
	int value = 0;
	OctreeElementID id = tree.create(&value, AABB(), 3, true, LIGHT, GEOMETRY);
	EXPECT_EQ(tree.get(id), &value);
	EXPECT_TRUE(tree.is_pairable(id));
	EXPECT_EQ(tree.get_subindex(id), 3);
}

// --- Pairing ---

TEST(Octree, PairCallbacksFollowIntersectionTouchingIncluded) {
	PairTree tree;
	PairRecorder recorder;
	recorder.attach(tree);
	int light = 0, mesh = 1;
	OctreeElementID l = tree.create(&light, box(0, 0, 0, 2), 0, true, LIGHT, GEOMETRY);
	// Near but apart: a record exists, with no callback yet.
	OctreeElementID m = tree.create(&mesh, box(2.5, 0, 0, 1), 0, false, GEOMETRY, 0);
	EXPECT_EQ(OctreeTestAccess::pair_record_count(tree), 1);
	EXPECT_TRUE(recorder.events.empty());

	tree.move(m, box(2, 0, 0, 1)); // touching
	tree.move(m, box(1.5, 0, 0, 1)); // still intersecting: no new event
	tree.move(m, box(2.25, 0, 0, 1));
	tree.move(m, box(2, 0, 0, 1));
	EXPECT_EQ(recorder.events, (std::vector<PairEvent>{ { true, m, l }, { false, m, l }, { true, m, l } }));
	EXPECT_EQ(tree.get_pair_count(), 1);

	// The leaving element comes first.
	recorder.events.clear();
	tree.erase(l);
	EXPECT_EQ(recorder.events, (std::vector<PairEvent>{ { false, l, m } }));
	EXPECT_EQ(tree.get_pair_count(), 0);
	EXPECT_EQ(OctreeTestAccess::pair_record_count(tree), 0);
	EXPECT_FALSE(recorder.token_mismatch);
}

TEST(Octree, WhoPairsWithWhom) {
	struct Case {
		const char *name;
		bool a_pairable;
		uint32_t a_type, a_mask;
		bool b_pairable;
		uint32_t b_type, b_mask;
		bool same_userdata;
		bool pairs;
	};
	const Case cases[] = {
		{ "light and geometry", true, LIGHT, GEOMETRY, false, GEOMETRY, 0, false, true },
		{ "pairable with mask 0, the other's mask has its type", true, LIGHT, 0, false, GEOMETRY, LIGHT, false, true },
		{ "two plain elements", false, LIGHT, GEOMETRY, false, GEOMETRY, LIGHT, false, false },
		{ "no type in the other's mask", true, LIGHT, LIGHT, false, GEOMETRY, GEOMETRY, false, false },
		{ "same user data", true, LIGHT, GEOMETRY, false, GEOMETRY, 0, true, false },
		{ "two pairables", true, LIGHT, GEOMETRY, true, GEOMETRY, 0, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PairTree tree;
		PairRecorder recorder;
		recorder.attach(tree);
		int a = 0, b = 1;
		tree.create(&a, box(0, 0, 0, 1), 0, c.a_pairable, c.a_type, c.a_mask);
		tree.create(c.same_userdata ? &a : &b, box(0.5, 0.5, 0.5, 1), 0, c.b_pairable, c.b_type, c.b_mask);
		EXPECT_EQ(recorder.events.size(), c.pairs ? 1u : 0u);
	}
}

TEST(Octree, ElementWithoutSurfaceIsOutsideUntilMovedToABox) {
	PairTree tree;
	PairRecorder recorder;
	recorder.attach(tree);
	int light = 0, mesh = 1;
	OctreeElementID l = tree.create(&light, box(0, 0, 0, 4), 0, true, LIGHT, GEOMETRY);
	OctreeElementID m = tree.create(&mesh, AABB(Vector3(1, 1, 1), Vector3()), 0, false, GEOMETRY, 0);
	EXPECT_NE(m, 0u);
	int *results[4];
	EXPECT_EQ(found(results, tree.cull_aabb(box(-10, -10, -10, 20), results, 4)), std::set<int>{ 0 });
	EXPECT_TRUE(recorder.events.empty());

	tree.move(m, box(1, 1, 1, 1));
	EXPECT_EQ(recorder.events, (std::vector<PairEvent>{ { true, m, l } }));
	tree.move(m, AABB(Vector3(1, 1, 1), Vector3()));
	EXPECT_EQ(recorder.events.back(), (PairEvent{ false, m, l }));
	EXPECT_EQ(tree.cull_point(Vector3(1, 1, 1), results, 4), 1); // the light alone
}

TEST(Octree, SetPairableReinsertsOnlyOnChange) {
	PairTree tree;
	PairRecorder recorder;
	recorder.attach(tree);
	int light = 0, mesh = 1;
	OctreeElementID l = tree.create(&light, box(0, 0, 0, 2), 0, true, LIGHT, GEOMETRY);
	OctreeElementID m = tree.create(&mesh, box(1, 1, 1, 1), 0, false, GEOMETRY, 0);
	ASSERT_EQ(recorder.events.size(), 1u);
	tree.set_pairable(l, true, LIGHT, GEOMETRY);
	EXPECT_EQ(recorder.events.size(), 1u);

	tree.set_pairable(l, false, LIGHT, 0); // hidden: nothing pairs with it
	tree.set_pairable(l, true, LIGHT, GEOMETRY);
	EXPECT_EQ(recorder.events, (std::vector<PairEvent>{ { true, m, l }, { false, l, m }, { true, l, m } }));
	EXPECT_FALSE(recorder.token_mismatch);
}

TEST(Octree, DestroyingTheTreeCallsNoCallback) {
	PairRecorder recorder;
	{
		PairTree tree;
		recorder.attach(tree);
		int light = 0, mesh = 1;
		tree.create(&light, box(0, 0, 0, 2), 0, true, LIGHT, GEOMETRY);
		tree.create(&mesh, box(1, 1, 1, 1), 0, false, GEOMETRY, 0);
	}
	EXPECT_EQ(recorder.events.size(), 1u);
}

// --- Queries ---

TEST(Octree, QueriesFilterByTypeAndStopAtTheMaximum) {
	PairTree tree;
	int values[6] = { 0, 1, 2, 3, 4, 5 };
	int subindices[6];
	for (int i = 0; i < 6; i++) {
		tree.create(&values[i], box(i * 3.0 + 0.5, 0.5, 0.5, 1), 10 + i, false, i < 3 ? GEOMETRY : LIGHT, 0);
	}
	int *results[6];
	Vector<Plane> half_space;
	half_space.push_back(Plane(Vector3(1, 0, 0), 4));
	struct Case {
		const char *name;
		std::function<int()> query;
		std::set<int> values;
	};
	const Case cases[] = {
		{ "box touching the first", [&] { return tree.cull_aabb(box(-1, 0, 0, 1.5), results, 6); }, { 0 } },
		{ "geometry only", [&] { return tree.cull_aabb(box(-5, -5, -5, 30), results, 6, nullptr, GEOMETRY); }, { 0, 1, 2 } },
		{ "segment along x", [&] { return tree.cull_segment(Vector3(-1, 1, 1), Vector3(7, 1, 1), results, 6); }, { 0, 1, 2 } },
		{ "point on a face", [&] { return tree.cull_point(Vector3(15.5, 1, 1), results, 6); }, { 5 } },
		{ "half-space x <= 4", [&] { return tree.cull_convex(half_space, results, 6); }, { 0, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(found(results, c.query()), c.values);
	}

	EXPECT_EQ(tree.cull_aabb(box(-5, -5, -5, 30), results, 4, subindices), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(subindices[i], 10 + *results[i]);
	}
	EXPECT_EQ(tree.cull_convex(Vector<Plane>(), results, 6), 0);
	PairTree empty;
	EXPECT_EQ(empty.cull_aabb(box(-5, -5, -5, 30), results, 6), 0);
}

TEST(Octree, WithoutPairTrackingEveryElementIsPlainAndUnfiltered) {
	Octree<int> tree;
	int a = 0, b = 1;
	OctreeElementID first = tree.create(&a, box(0.5, 0.5, 0.5, 1), 0, true, LIGHT, GEOMETRY);
	tree.create(&b, box(1, 1, 1, 1), 0, false, 0, 0);
	int *results[4];
	EXPECT_EQ(found(results, tree.cull_aabb(box(0, 0, 0, 3), results, 4, nullptr, 0)), (std::set<int>{ 0, 1 }));
	tree.move(first, box(20.5, 20.5, 20.5, 1));
	EXPECT_EQ(found(results, tree.cull_point(Vector3(21, 21, 21), results, 4)), std::set<int>{ 0 });
	EXPECT_TRUE(OctreeTestAccess::check(tree).empty());
	tree.erase(first);
	EXPECT_EQ(tree.cull_point(Vector3(21, 21, 21), results, 4), 0);
}

// --- Against brute force ---

namespace {

struct Shadow {
	int *userdata;
	AABB aabb;
	bool pairable;
	uint32_t type;
	uint32_t mask;
	int subindex; // unique, so culls can be compared element by element
};

// Coordinates are whole numbers plus a third, so no box ever ends exactly on
// a cell border or on another box: pair records exist only for boxes that
// share a cell, and a touch across a border the element was not placed at
// is outside what the tree promises.
class OctreeDifferential {
public:
	explicit OctreeDifferential(uint32_t p_seed) :
			rng(p_seed) {
		recorder.attach(tree);
	}

	void run(int p_steps) {
		for (int step = 0; step < p_steps; step++) {
			SCOPED_TRACE(step);
			int action = pick(0, 9);
			if (shadows.empty() || (action < 4 && shadows.size() < 48)) {
				create();
			} else if (action < 7) {
				move(any());
			} else if (action < 8) {
				set_pairable(any());
			} else {
				erase(any());
			}
			check_pairs();
			check_culls();
			ASSERT_TRUE(OctreeTestAccess::check(tree).empty()) << OctreeTestAccess::check(tree)[0];
			if (HasFailure()) {
				return;
			}
		}
		EXPECT_TRUE(capture.empty()) << capture.errors[0].text;
		EXPECT_FALSE(recorder.token_mismatch);
	}

private:
	PairTree tree;
	PairRecorder recorder;
	ErrorCapture capture;
	std::mt19937 rng;
	std::map<OctreeElementID, Shadow> shadows;
	int users[5] = { 0, 1, 2, 3, 4 };
	int next_subindex = 0;

	static bool HasFailure() { return ::testing::Test::HasFailure(); }

	int pick(int p_min, int p_max) { return std::uniform_int_distribution<int>(p_min, p_max)(rng); }
	real_t third(int p_min, int p_max) { return pick(p_min, p_max) + real_t(1) / 3; }

	OctreeElementID any() {
		auto it = shadows.begin();
		std::advance(it, pick(0, int(shadows.size()) - 1));
		return it->first;
	}

	AABB random_box() {
		if (pick(0, 15) == 0) {
			return AABB(Vector3(third(-20, 20), third(-20, 20), third(-20, 20)), Vector3());
		}
		// Mostly small boxes, sometimes big ones, sometimes flat on an axis.
		int big = pick(0, 5) == 0 ? 12 : 3;
		Vector3 size(third(0, big), third(0, big), third(0, big));
		if (pick(0, 7) == 0) {
			size[pick(0, 2)] = 0;
		}
		return AABB(Vector3(third(-20, 20), third(-20, 20), third(-20, 20)), size);
	}

	void random_pairing(Shadow *r_shadow) {
		static const uint32_t types[3] = { GEOMETRY, LIGHT, 1 << 7 };
		int kind = pick(0, 2);
		r_shadow->type = types[kind];
		r_shadow->pairable = kind != 0 && pick(0, 4) != 0;
		r_shadow->mask = kind == 0 ? 0 : (kind == 1 ? GEOMETRY | (1 << 7) : GEOMETRY | LIGHT);
	}

	void create() {
		Shadow s;
		s.userdata = pick(0, 6) == 0 ? nullptr : &users[pick(0, 4)];
		s.aabb = random_box();
		random_pairing(&s);
		s.subindex = next_subindex++;
		OctreeElementID id = tree.create(s.userdata, s.aabb, s.subindex, s.pairable, s.type, s.mask);
		ASSERT_NE(id, 0u);
		shadows[id] = s;
	}

	void move(OctreeElementID p_id) {
		Shadow &s = shadows[p_id];
		if (pick(0, 2) == 0) {
			s.aabb = random_box();
		} else if (!s.aabb.has_no_surface()) {
			// A nudge, often staying inside the cells it is stored in.
			s.aabb.position += Vector3(pick(-1, 1), pick(-1, 1), pick(-1, 1));
		}
		tree.move(p_id, s.aabb);
	}

	void set_pairable(OctreeElementID p_id) {
		Shadow &s = shadows[p_id];
		random_pairing(&s);
		tree.set_pairable(p_id, s.pairable, s.type, s.mask);
	}

	void erase(OctreeElementID p_id) {
		shadows.erase(p_id);
		tree.erase(p_id);
	}

	static bool may_pair(const Shadow &p_a, const Shadow &p_b) {
		if (p_a.userdata && p_a.userdata == p_b.userdata) {
			return false;
		}
		if (!p_a.pairable && !p_b.pairable) {
			return false;
		}
		return (p_a.type & p_b.mask) || (p_b.type & p_a.mask);
	}

	void check_pairs() {
		std::set<std::pair<OctreeElementID, OctreeElementID>> expected;
		for (auto a = shadows.begin(); a != shadows.end(); ++a) {
			for (auto b = std::next(a); b != shadows.end(); ++b) {
				if (a->second.aabb.has_no_surface() || b->second.aabb.has_no_surface()) {
					continue;
				}
				if (may_pair(a->second, b->second) && a->second.aabb.intersects_inclusive(b->second.aabb)) {
					expected.insert(PairRecorder::key(a->first, b->first));
				}
			}
		}
		std::set<std::pair<OctreeElementID, OctreeElementID>> reported;
		for (const auto &live : recorder.live) {
			reported.insert(live.first);
		}
		ASSERT_EQ(reported, expected);
		ASSERT_EQ(tree.get_pair_count(), int(expected.size()));
	}

	template <class Test>
	std::set<int> brute(uint32_t p_mask, const Test &p_test) const {
		std::set<int> values;
		for (const auto &it : shadows) {
			const Shadow &s = it.second;
			if (!s.aabb.has_no_surface() && (s.type & p_mask) && p_test(s.aabb)) {
				values.insert(s.subindex);
			}
		}
		return values;
	}

	void check_culls() {
		static int *results[64];
		static int subindices[64];
		uint32_t mask = pick(0, 3) == 0 ? GEOMETRY : 0xFFFFFFFF;
		std::set<int> got;
		auto collect = [&](int p_count) {
			got = std::set<int>(subindices, subindices + p_count);
			return got;
		};

		AABB query = random_box();
		ASSERT_EQ(collect(tree.cull_aabb(query, results, 64, subindices, mask)),
				brute(mask, [&](const AABB &p_box) { return query.intersects_inclusive(p_box); }));

		Vector3 from(third(-25, 25), third(-25, 25), third(-25, 25));
		Vector3 to(third(-25, 25), third(-25, 25), third(-25, 25));
		ASSERT_EQ(collect(tree.cull_segment(from, to, results, 64, subindices, mask)),
				brute(mask, [&](const AABB &p_box) { return p_box.intersects_segment(from, to); }));

		ASSERT_EQ(collect(tree.cull_point(from, results, 64, subindices, mask)),
				brute(mask, [&](const AABB &p_box) { return p_box.has_point(from); }));

		// One plane, or the six faces of a box: the cell test is exact for
		// both, so the walk finds what a plain filter finds.
		Vector<Plane> planes;
		if (pick(0, 1) == 0) {
			planes.push_back(Plane(Vector3(pick(-3, 3), pick(-3, 3), 1).normalized(), third(-10, 10)));
		} else {
			Vector3 end = query.get_end();
			planes.push_back(Plane(Vector3(1, 0, 0), end.x));
			planes.push_back(Plane(Vector3(-1, 0, 0), -query.position.x));
			planes.push_back(Plane(Vector3(0, 1, 0), end.y));
			planes.push_back(Plane(Vector3(0, -1, 0), -query.position.y));
			planes.push_back(Plane(Vector3(0, 0, 1), end.z));
			planes.push_back(Plane(Vector3(0, 0, -1), -query.position.z));
		}
		// No sub-indices here: compare the user data, shared ones counted.
		int count = tree.cull_convex(planes, results, 64, mask);
		std::multiset<int *> convex(results, results + count);
		std::multiset<int *> convex_expected;
		for (const auto &it : shadows) {
			const Shadow &s = it.second;
			if (!s.aabb.has_no_surface() && (s.type & mask) && s.aabb.intersects_convex_shape(planes.ptr(), planes.size())) {
				convex_expected.insert(s.userdata);
			}
		}
		ASSERT_EQ(convex, convex_expected);
	}
};

} // namespace

TEST(Octree, RandomStepsMatchBruteForce) {
	for (uint32_t seed : { 1u, 2u, 3u }) {
		SCOPED_TRACE(seed);
		OctreeDifferential differential(seed);
		differential.run(1000);
		if (::testing::Test::HasFailure()) {
			return;
		}
	}
}
