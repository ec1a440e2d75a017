#ifndef SCENE_RESOURCES_CIRCLE_SHAPE_2D_H
#define SCENE_RESOURCES_CIRCLE_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

// A circle centred on the origin.
class CircleShape2D : public Shape2D {
	ZVCLASS(CircleShape2D, Shape2D);

	real_t radius = 10;
	void _update_shape();

protected:
	static void _bind_methods();

public:
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_radius(real_t p_radius);
	real_t get_radius() const;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	CircleShape2D();
};

#endif // SCENE_RESOURCES_CIRCLE_SHAPE_2D_H
