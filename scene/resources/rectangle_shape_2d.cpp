#include "scene/resources/rectangle_shape_2d.h"

#include "core/class_db.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

void RectangleShape2D::_update_shape() {
	_send_data(extents);
	emit_changed();
}

void RectangleShape2D::set_extents(const Vector2 &p_extents) {
	extents = p_extents;
	_update_shape();
}

Vector2 RectangleShape2D::get_extents() const {
	return extents;
}

void RectangleShape2D::draw(const RID &p_to_rid, const Color &p_color) {
	VisualServer::get_singleton()->canvas_item_add_rect(p_to_rid, get_rect(), p_color);
}

Rect2 RectangleShape2D::get_rect() const {
	Rect2 rect;
	rect.position = -extents;
	rect.size = extents * 2.0;
	return rect;
}

void RectangleShape2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_extents", "extents"), &RectangleShape2D::set_extents);
	ClassDB::bind_method(D_METHOD("get_extents"), &RectangleShape2D::get_extents);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "extents"), "set_extents", "get_extents");
}

RectangleShape2D::RectangleShape2D() :
		Shape2D(shape_2d_server() ? shape_2d_server()->rectangle_shape_create() : RID()) {
	_update_shape();
}
