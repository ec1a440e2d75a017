#ifndef SCENE_RESOURCES_RECTANGLE_SHAPE_2D_H
#define SCENE_RESOURCES_RECTANGLE_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

// A rectangle from -extents to +extents.
class RectangleShape2D : public Shape2D {
	ZVCLASS(RectangleShape2D, Shape2D);

	Vector2 extents = Vector2(10, 10);
	void _update_shape();

protected:
	static void _bind_methods();

public:
	void set_extents(const Vector2 &p_extents);
	Vector2 get_extents() const;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	RectangleShape2D();
};

#endif // SCENE_RESOURCES_RECTANGLE_SHAPE_2D_H
