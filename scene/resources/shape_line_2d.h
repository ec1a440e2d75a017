#ifndef SCENE_RESOURCES_SHAPE_LINE_2D_H
#define SCENE_RESOURCES_SHAPE_LINE_2D_H

#include "scene/resources/shape_2d.h"

// An endless line perpendicular to the normal through d × normal; the
// normal is used as given, not normalised.
class LineShape2D : public Shape2D {
	ZVCLASS(LineShape2D, Shape2D);

	Vector2 normal = Vector2(0, -1);
	real_t d = 0;

	void _update_shape();

protected:
	static void _bind_methods();

public:
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_normal(const Vector2 &p_normal);
	void set_d(real_t p_d);

	Vector2 get_normal() const;
	real_t get_d() const;

	void draw(const RID &p_to_rid, const Color &p_color) override;
	Rect2 get_rect() const override;

	LineShape2D();
};

#endif // SCENE_RESOURCES_SHAPE_LINE_2D_H
