#ifndef CURVE_H
#define CURVE_H

// Curve: a function on x in 0..1 made of cubic segments between points
// ordered by x, each end slope a hand-set or linear tangent. A table of
// evenly spaced samples, rebuilt lazily, makes interpolate_baked cheap.

#include "core/resource.h"
#include "core/type_info.h"

class Curve : public Resource {
	ZVCLASS(Curve, Resource);

public:
	static const char *SIGNAL_RANGE_CHANGED;

	enum TangentMode {
		TANGENT_FREE = 0,
		TANGENT_LINEAR,
		TANGENT_MODE_COUNT
	};

	struct Point {
		Vector2 position;
		real_t left_tangent = 0;
		real_t right_tangent = 0;
		TangentMode left_mode = TANGENT_FREE;
		TangentMode right_mode = TANGENT_FREE;
	};

private:
	Vector<Point> _points;
	bool _baked_cache_dirty = false;
	Vector<real_t> _baked_cache;
	int _bake_resolution = 100;
	float _min_value = 0;
	float _max_value = 1;

	// Marks the table stale and emits "changed".
	void mark_dirty();

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return _points.size(); }

	// The index the point landed at; x is clamped to 0..1.
	int add_point(Vector2 p_pos, real_t left_tangent = 0, real_t right_tangent = 0, TangentMode left_mode = TANGENT_FREE, TangentMode right_mode = TANGENT_FREE);
	void remove_point(int p_index);
	void clear_points();

	// The segment holding x; needs at least one point.
	int get_index(real_t offset) const;

	void set_point_value(int p_index, real_t pos);
	// Moves a point along x; the point's new index.
	int set_point_offset(int p_index, float offset);
	Vector2 get_point_position(int p_index) const;
	Point get_point(int p_index) const;

	float get_min_value() const { return _min_value; }
	void set_min_value(float p_min);
	float get_max_value() const { return _max_value; }
	void set_max_value(float p_max);

	real_t interpolate(real_t offset) const;
	// Evaluates segment p_index at p_local from its first point; the caller
	// guarantees the segment exists.
	real_t interpolate_local_nocheck(int p_index, real_t local_offset) const;

	// Removes points closer than a hair to their predecessor.
	void clean_dupes();

	void set_point_left_tangent(int i, real_t tangent);
	void set_point_right_tangent(int i, real_t tangent);
	void set_point_left_mode(int i, TangentMode p_mode);
	void set_point_right_mode(int i, TangentMode p_mode);

	real_t get_point_left_tangent(int i) const;
	real_t get_point_right_tangent(int i) const;
	TangentMode get_point_left_mode(int i) const;
	TangentMode get_point_right_mode(int i) const;

	// Recomputes the linear tangents around point i (a valid index).
	void update_auto_tangents(int i);

	// Five elements per point: position, tangents, modes.
	Array get_data() const;
	void set_data(Array input);

	void bake();
	int get_bake_resolution() const { return _bake_resolution; }
	void set_bake_resolution(int p_resolution);
	// Bakes first when the table is stale.
	real_t interpolate_baked(real_t offset);

	Curve();
};

VARIANT_ENUM_CAST(Curve::TangentMode)

#endif // CURVE_H
