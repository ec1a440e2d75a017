#ifndef COLOR_RAMP_H
#define COLOR_RAMP_H

// Gradient: colour stops at offsets, blended linearly between neighbours.
// Edits append unsorted; the first lookup after an edit sorts the stops.

#include "core/resource.h"

class Gradient : public Resource {
	ZVCLASS(Gradient, Resource);

public:
	struct Point {
		float offset = 0;
		Color color;
		bool operator<(const Point &p_point) const { return offset < p_point.offset; }
	};

private:
	Vector<Point> points;
	bool is_sorted = true;

	// Grows the list to p_count stops of opaque black.
	void _grow(int p_count);

protected:
	static void _bind_methods();

public:
	void add_point(float p_offset, const Color &p_color);
	// A gradient never goes below two stops this way.
	void remove_point(int p_index);

	// Writing past the end grows the list.
	void set_offset(int p_index, float p_offset);
	float get_offset(int p_index) const;
	void set_color(int p_index, const Color &p_color);
	Color get_color(int p_index) const;
	int get_points_count() const { return points.size(); }

	void set_offsets(const Vector<float> &p_offsets);
	Vector<float> get_offsets() const;
	void set_colors(const Vector<Color> &p_colors);
	Vector<Color> get_colors() const;

	void set_points(Vector<Point> &p_points);
	Vector<Point> &get_points() { return points; }

	// Sorts the stops first when an edit left them unsorted.
	Color get_color_at_offset(float p_offset);

	Gradient();
};

#endif // COLOR_RAMP_H
