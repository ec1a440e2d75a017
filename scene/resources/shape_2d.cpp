#include "scene/resources/shape_2d.h"

#include "core/class_db.h"
#include "servers/physics_2d_server.h"

Physics2DServer *shape_2d_server() {
	return Physics2DServer::get_singleton();
}

RID Shape2D::get_rid() const {
	return shape;
}

bool Shape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	return get_rect().has_point(p_point);
}

void Shape2D::set_custom_solver_bias(real_t p_bias) {
	custom_bias = p_bias;
	if (Physics2DServer *ps = shape_2d_server()) {
		ps->shape_set_custom_solver_bias(shape, custom_bias);
	}
}

real_t Shape2D::get_custom_solver_bias() const {
	return custom_bias;
}

bool Shape2D::collide_with_motion(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion) {
	ERR_FAIL_COND_V(p_shape.is_null(), false);
	Physics2DServer *ps = shape_2d_server();
	if (!ps) {
		return false;
	}
	int r = 0;
	return ps->shape_collide(get_rid(), p_local_xform, p_local_motion, p_shape->get_rid(), p_shape_xform, p_shape_motion, nullptr, 0, r);
}

bool Shape2D::collide(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform) {
	ERR_FAIL_COND_V(p_shape.is_null(), false);
	Physics2DServer *ps = shape_2d_server();
	if (!ps) {
		return false;
	}
	int r = 0;
	return ps->shape_collide(get_rid(), p_local_xform, Vector2(), p_shape->get_rid(), p_shape_xform, Vector2(), nullptr, 0, r);
}

// The contact forms share this: room for 16 pairs, Nil when nothing touches.
static Variant _collide_contacts(RID p_a, const Transform2D &p_xform_a, const Vector2 &p_motion_a, RID p_b, const Transform2D &p_xform_b, const Vector2 &p_motion_b) {
	Physics2DServer *ps = shape_2d_server();
	if (!ps) {
		return Variant();
	}
	const int max_contacts = 16;
	Vector2 result[max_contacts * 2];
	int contacts = 0;
	if (!ps->shape_collide(p_a, p_xform_a, p_motion_a, p_b, p_xform_b, p_motion_b, result, max_contacts, contacts)) {
		return Variant();
	}
	contacts = CLAMP(contacts, 0, max_contacts);
	Array results;
	results.resize(contacts * 2);
	for (int i = 0; i < contacts * 2; i++) {
		results[i] = result[i];
	}
	return results;
}

Variant Shape2D::collide_with_motion_and_get_contacts(const Transform2D &p_local_xform, const Vector2 &p_local_motion, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform, const Vector2 &p_shape_motion) {
	ERR_FAIL_COND_V(p_shape.is_null(), Variant());
	return _collide_contacts(get_rid(), p_local_xform, p_local_motion, p_shape->get_rid(), p_shape_xform, p_shape_motion);
}

Variant Shape2D::collide_and_get_contacts(const Transform2D &p_local_xform, const Ref<Shape2D> &p_shape, const Transform2D &p_shape_xform) {
	ERR_FAIL_COND_V(p_shape.is_null(), Variant());
	return _collide_contacts(get_rid(), p_local_xform, Vector2(), p_shape->get_rid(), p_shape_xform, Vector2());
}

void Shape2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_custom_solver_bias", "bias"), &Shape2D::set_custom_solver_bias);
	ClassDB::bind_method(D_METHOD("get_custom_solver_bias"), &Shape2D::get_custom_solver_bias);
	ClassDB::bind_method(D_METHOD("collide", "local_xform", "with_shape", "shape_xform"), &Shape2D::collide);
	ClassDB::bind_method(D_METHOD("collide_with_motion", "local_xform", "local_motion", "with_shape", "shape_xform", "shape_motion"), &Shape2D::collide_with_motion);
	ClassDB::bind_method(D_METHOD("collide_and_get_contacts", "local_xform", "with_shape", "shape_xform"), &Shape2D::collide_and_get_contacts);
	ClassDB::bind_method(D_METHOD("collide_with_motion_and_get_contacts", "local_xform", "local_motion", "with_shape", "shape_xform", "shape_motion"), &Shape2D::collide_with_motion_and_get_contacts);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "custom_solver_bias", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_custom_solver_bias", "get_custom_solver_bias");
}

void Shape2D::_send_data(const Variant &p_data) {
	if (Physics2DServer *ps = shape_2d_server()) {
		ps->shape_set_data(get_rid(), p_data);
	}
}

Shape2D::Shape2D(const RID &p_rid) {
	shape = p_rid;
}

Shape2D::~Shape2D() {
	Physics2DServer *ps = shape_2d_server();
	if (ps && shape.is_valid()) {
		ps->free(shape);
	}
}
