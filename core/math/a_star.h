#ifndef A_STAR_H
#define A_STAR_H

#include "core/dvector.h"
#include "core/map.h"
#include "core/reference.h"
#include "core/self_list.h"
#include "core/set.h"

class Array;

// A graph of points in 3D with one-way or two-way connections, searched
// best-first. A script attached to the object may supply the heuristic
// ("_estimate_cost") and the edge cost ("_compute_cost"). The search keeps
// its state in the point records and allocates nothing but its result.
class AStar : public Reference {
	ZVCLASS(AStar, Reference);

	struct Point {
		SelfList<Point> open_link; // in the open list of a running search only
		int id = 0;
		Vector3 position;
		real_t weight_scale = 1;
		uint64_t visited_pass = 0; // reached by the search of that pass
		Vector<Point *> connections; // reachable in one step, repeats allowed
		Point *predecessor = nullptr;
		real_t path_cost = 0;

		Point() :
				open_link(this) {}
	};

	// One per connected pair, whatever the direction, ordered by the larger
	// id, then the smaller.
	struct Segment {
		int low_id = 0;
		int high_id = 0;
		Point *low_point = nullptr;
		Point *high_point = nullptr;

		Segment() {}
		Segment(int p_a, int p_b) :
				low_id(p_a < p_b ? p_a : p_b), high_id(p_a < p_b ? p_b : p_a) {}
		uint64_t key() const { return (uint64_t(uint32_t(high_id)) << 32) | uint32_t(low_id); }
		bool operator<(const Segment &p_s) const { return key() < p_s.key(); }
	};

	uint64_t search_pass = 1;
	Map<int, Point *> points;
	Set<Segment> segments;

	bool _solve(Point *p_begin, Point *p_end);
	// Start to end through the predecessor links; false when the links do
	// not lead back to the start within the number of points.
	bool _walk_path(Point *p_begin, Point *p_end, Vector<Point *> &r_path) const;
	// The route between two existing points, both included; empty when
	// there is none.
	Vector<Point *> _find_route(int p_from_id, int p_to_id);
	void _forget_point(Point *p_point);

protected:
	static void _bind_methods();

	// Overridable by a script method of the same name; Euclidean otherwise.
	virtual real_t _estimate_cost(int p_from_id, int p_to_id);
	virtual real_t _compute_cost(int p_from_id, int p_to_id);

public:
	// 1 when empty, otherwise the largest id plus one.
	int get_available_point_id() const;

	// Adds a point, or moves an existing one keeping its connections.
	void add_point(int p_id, const Vector3 &p_pos, real_t p_weight_scale = 1);
	Vector3 get_point_position(int p_id) const;
	void set_point_position(int p_id, const Vector3 &p_pos);
	real_t get_point_weight_scale(int p_id) const;
	void set_point_weight_scale(int p_id, real_t p_weight_scale);
	// Removes the point with every connection and segment that names it.
	void remove_point(int p_id);
	bool has_point(int p_id) const;
	// The ids in ascending order.
	Array get_points();
	PoolVector<int> get_point_connections(int p_id);

	void connect_points(int p_id, int p_with_id, bool p_bidirectional = true);
	void disconnect_points(int p_id, int p_with_id);
	// Whether the pair is connected, in either direction.
	bool are_points_connected(int p_id, int p_with_id) const;

	void clear();

	// The nearest point's id, the smallest of equally near ones; -1 when empty.
	int get_closest_point(const Vector3 &p_point) const;
	// The nearest position on any segment; (0, 0, 0) without segments.
	Vector3 get_closest_position_in_segment(const Vector3 &p_point) const;

	// The route from start to end, both included; empty when there is none.
	PoolVector<Vector3> get_point_path(int p_from_id, int p_to_id);
	PoolVector<int> get_id_path(int p_from_id, int p_to_id);

	AStar() {}
	~AStar();
};

#endif // A_STAR_H
