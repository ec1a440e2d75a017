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

// Curve2D and Curve3D: Bezier paths through control points, each point with
// an in and an out handle relative to its position; Curve3D also carries a
// tilt per point. The baked form (points about one bake interval apart, and
// the length) is rebuilt lazily by the first baked query after an edit.
// Their code is in curve_paths.cpp.

class Curve2D : public Resource {
	ZVCLASS(Curve2D, Resource);

	struct Point {
		Vector2 in;
		Vector2 out;
		Vector2 pos;
	};

	Vector<Point> points;

	mutable bool baked_cache_dirty = false;
	mutable PoolVector2Array baked_point_cache;
	mutable float baked_max_ofs = 0;

	float bake_interval = 5;

	void _bake() const;
	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return points.size(); }
	// Inserted before the point at p_atpos, or appended when out of range.
	void add_point(const Vector2 &p_pos, const Vector2 &p_in = Vector2(), const Vector2 &p_out = Vector2(), int p_atpos = -1);
	void set_point_position(int p_index, const Vector2 &p_pos);
	Vector2 get_point_position(int p_index) const;
	void set_point_in(int p_index, const Vector2 &p_in);
	Vector2 get_point_in(int p_index) const;
	void set_point_out(int p_index, const Vector2 &p_out);
	Vector2 get_point_out(int p_index) const;
	void remove_point(int p_index);
	void clear_points();

	// Segment p_index at parameter p_offset (not clamped).
	Vector2 interpolate(int p_index, float p_offset) const;
	// The integer part picks the segment, the fraction the parameter.
	Vector2 interpolatef(real_t p_findex) const;

	void set_bake_interval(float p_tolerance);
	float get_bake_interval() const { return bake_interval; }

	float get_baked_length() const;
	// The point p_offset along the baked path.
	Vector2 interpolate_baked(float p_offset, bool p_cubic = false) const;
	PoolVector2Array get_baked_points() const;

	// A polyline refined until neighbouring chords turn less than the
	// tolerance, at most p_max_stages levels deep per segment.
	PoolVector2Array tessellate(int p_max_stages = 5, float p_tolerance = 4) const;

	Curve2D();
};

class Curve3D : public Resource {
	ZVCLASS(Curve3D, Resource);

	struct Point {
		Vector3 in;
		Vector3 out;
		Vector3 pos;
		float tilt = 0;
	};

	Vector<Point> points;

	mutable bool baked_cache_dirty = false;
	mutable PoolVector3Array baked_point_cache;
	mutable PoolRealArray baked_tilt_cache;
	mutable float baked_max_ofs = 0;

	float bake_interval = 0.2f;

	void _bake() const;
	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return points.size(); }
	void add_point(const Vector3 &p_pos, const Vector3 &p_in = Vector3(), const Vector3 &p_out = Vector3(), int p_atpos = -1);
	void set_point_position(int p_index, const Vector3 &p_pos);
	Vector3 get_point_position(int p_index) const;
	void set_point_tilt(int p_index, float p_tilt);
	float get_point_tilt(int p_index) const;
	void set_point_in(int p_index, const Vector3 &p_in);
	Vector3 get_point_in(int p_index) const;
	void set_point_out(int p_index, const Vector3 &p_out);
	Vector3 get_point_out(int p_index) const;
	void remove_point(int p_index);
	void clear_points();

	Vector3 interpolate(int p_index, float p_offset) const;
	Vector3 interpolatef(real_t p_findex) const;

	void set_bake_interval(float p_tolerance);
	float get_bake_interval() const { return bake_interval; }

	float get_baked_length() const;
	Vector3 interpolate_baked(float p_offset, bool p_cubic = false) const;
	// The tilt p_offset along the baked path, always linear.
	float interpolate_baked_tilt(float p_offset) const;
	PoolVector3Array get_baked_points() const;
	PoolRealArray get_baked_tilts() const;

	PoolVector3Array tessellate(int p_max_stages = 5, float p_tolerance = 4) const;

	Curve3D();
};

#endif // CURVE_H
