#ifndef SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_2D_H
#define SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

// Separate segments, two points each. The list lives only in the server
// shape: every query reads it back from there.
class ConcavePolygonShape2D : public Shape2D {
	ZVCLASS(ConcavePolygonShape2D, Shape2D);

protected:
	static void _bind_methods();

public:
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_segments(const PoolVector<Vector2> &p_segments);
	PoolVector<Vector2> get_segments() const;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	ConcavePolygonShape2D();
};

#endif // SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_2D_H
