#ifndef SCENE_RESOURCES_SHAPE_2D_H
#define SCENE_RESOURCES_SHAPE_2D_H

// Shape2D: the base of the 2D collision shape resources. Each kind owns one
// shape of the 2D physics server from construction to destruction and
// sends it its whole data whenever a value changes; the base keeps the
// solver bias and asks the server about shape-against-shape contacts.

#include "core/math/math_2d.h"
#include "core/resource.h"

class Shape2D : public Resource {
	ZVCLASS(Shape2D, Resource);
	OBJ_SAVE_TYPE(Shape2D);

	RID shape; // empty when no 2D physics server ran at construction
	real_t custom_bias = 0;

protected:
	static void _bind_methods();
	Shape2D(const RID &p_rid);
	// shape_set_data on the server shape, skipped without a server.
	void _send_data(const Variant &p_data);

public:
	RID get_rid() const override;

	virtual bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const;
	virtual void draw(const RID &p_to_rid, const Color &p_color) {}
	virtual Rect2 get_rect() const { return Rect2(); }

	void set_custom_solver_bias(real_t p_bias);
	real_t get_custom_solver_bias() const;

	bool collide_with_motion(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion);
	bool collide(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform);
	Variant collide_with_motion_and_get_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion);
	Variant collide_and_get_contacts(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform);

	~Shape2D();
};

// The 2D physics server when one runs; the shapes skip every server call
// without one (unit tests, shutdown).
class Physics2DServer;
Physics2DServer *shape_2d_server();

#endif // SCENE_RESOURCES_SHAPE_2D_H
