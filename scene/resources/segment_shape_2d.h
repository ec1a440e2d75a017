#ifndef SCENE_RESOURCES_SEGMENT_SHAPE_2D_H
#define SCENE_RESOURCES_SEGMENT_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

// The segment from a to b.
class SegmentShape2D : public Shape2D {
	ZVCLASS(SegmentShape2D, Shape2D);

	Vector2 a;
	Vector2 b = Vector2(0, 10);

	void _update_shape();

protected:
	static void _bind_methods();

public:
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_a(const Vector2 &p_a);
	Vector2 get_a() const;

	void set_b(const Vector2 &p_b);
	Vector2 get_b() const;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	SegmentShape2D();
};

// A ray from the origin to (0, length).
class RayShape2D : public Shape2D {
	ZVCLASS(RayShape2D, Shape2D);

	real_t length = 20;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_length(real_t p_length);
	real_t get_length() const;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	RayShape2D();
};

#endif // SCENE_RESOURCES_SEGMENT_SHAPE_2D_H
