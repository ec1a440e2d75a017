#ifndef SCENE_RESOURCES_CAPSULE_SHAPE_2D_H
#define SCENE_RESOURCES_CAPSULE_SHAPE_2D_H

#include "scene/resources/shape_2d.h"

// A capsule along the y axis: half circles of the radius centred at
// y = -height/2 and +height/2 joined by straight sides.
class CapsuleShape2D : public Shape2D {
	ZVCLASS(CapsuleShape2D, Shape2D);

	real_t height = 20;
	real_t radius = 10;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	// The 26-point outline that draw and the hit test use.
	Vector<Vector2> _get_points() const;

	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_height(real_t p_height);
	real_t get_height() const;

	void set_radius(real_t p_radius);
	real_t get_radius() const;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	CapsuleShape2D();
};

#endif // SCENE_RESOURCES_CAPSULE_SHAPE_2D_H
