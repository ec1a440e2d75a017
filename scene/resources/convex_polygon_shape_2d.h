#ifndef SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_2D_H
#define SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

// A convex polygon; the points close from the last back to the first.
class ConvexPolygonShape2D : public Shape2D {
	ZVCLASS(ConvexPolygonShape2D, Shape2D);

	Vector<Vector2> points;
	void _update_shape();

protected:
	static void _bind_methods();

public:
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_point_cloud(const Vector<Vector2> &p_points);
	void set_points(const Vector<Vector2> &p_points);
	Vector<Vector2> get_points() const;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	ConvexPolygonShape2D();
};

#endif // SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_2D_H
