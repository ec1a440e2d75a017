#ifndef TESTS_SUPPORT_FAKE_PHYSICS_H
#define TESTS_SUPPORT_FAKE_PHYSICS_H

// Fake 2D and 3D physics servers: no simulation. The frame-loop calls write
// lines to `logger` when one is set; spaces are records whose settings the
// tests read back, and whose debug contacts they fill. Construction makes
// each the singleton of its interface, as a real engine is.

#include "core/map.h"
#include "core/rid.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"

#include <functional>
#include <string>
#include <vector>

typedef void (*FakePhysicsLogger)(const std::string &p_line);

// One space of either fake; `V` is the contact point type.
template <class V>
struct FakeSpace : public RID_Data {
	bool active = false;
	Map<int, Variant> area_params; // the space's own area, by parameter
	int debug_contacts = 0;
	Vector<V> contacts;
	int contact_count = 0;
};

// The queries answer what a test scripts: nothing by default.
class FakeDirectSpaceState2D : public Physics2DDirectSpaceState {
public:
	// Answers a point query (with its pick flag) into the given room.
	std::function<int(const Vector2 &, ShapeResult *, int)> point_query;
	int point_queries = 0;

	bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask) override { return false; }
	int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_pick_point) override {
		point_queries++;
		return point_query ? point_query(p_point, r_results, p_result_max) : 0;
	}
};

class FakeDirectSpaceState3D : public PhysicsDirectSpaceState {
public:
	// Answers a pick ray from, to.
	std::function<bool(const Vector3 &, const Vector3 &, RayResult &)> ray_query;
	int ray_queries = 0;

	int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask) override { return 0; }
	bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_pick_ray) override {
		ray_queries++;
		return ray_query ? ray_query(p_from, p_to, r_result) : false;
	}
};

// The spaces, calls and process info both fakes keep; `Server` is the
// interface, `V` the contact point type, `State` the direct space state.
template <class Server, class V, class State>
class FakePhysicsSpaces : public Server {
	State direct_state;

public:
	typedef FakeSpace<V> Space;

	int info[3] = { 0 };
	RID_Owner<Space> spaces;
	std::vector<std::string> calls; // space and free calls, as "name"

	Space *get_space(RID p_space) { return spaces.owns_rid(p_space) ? spaces.getornull(p_space) : nullptr; }
	// Every space shares the one direct state.
	State &get_direct_state() { return direct_state; }

	RID space_create() override;
	void space_set_active(RID p_space, bool p_active) override;
	State *space_get_direct_state(RID p_space) override;
	void space_set_debug_contacts(RID p_space, int p_max_contacts) override;
	Vector<V> space_get_contacts(RID p_space) const override;
	int space_get_contact_count(RID p_space) const override;
	void area_set_param(RID p_area, typename Server::AreaParameter p_param, const Variant &p_value) override;
	void free(RID p_rid) override;

	void set_active(bool p_active) override { calls.push_back(p_active ? "set_active true" : "set_active false"); }
	int get_process_info(typename Server::ProcessInfo p_info) override { return info[p_info]; }

	~FakePhysicsSpaces();
};

class FakePhysicsServer : public FakePhysicsSpaces<PhysicsServer, Vector3, FakeDirectSpaceState3D> {
public:
	static FakePhysicsLogger logger;

	void init() override;
	void step(float p_step) override;
	void sync() override;
	void flush_queries() override;
	void finish() override;
};

class FakePhysics2DServer : public FakePhysicsSpaces<Physics2DServer, Vector2, FakeDirectSpaceState2D> {
public:
	static FakePhysicsLogger logger;

	void init() override;
	void step(float p_step) override;
	void sync() override;
	void flush_queries() override;
	void end_sync() override;
	void finish() override;
};

#endif // TESTS_SUPPORT_FAKE_PHYSICS_H
