#include "scene/2d/node_2d.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "servers/visual_server.h"

// Degrees are converted in double and stored as float, the same on every
// floating-point unit.
static float to_radians(float p_degrees) {
	return float(double(p_degrees) * 0.017453292519943295);
}

static float to_degrees(float p_radians) {
	return float(double(p_radians) * 57.29577951308232);
}

static Size2 guard_zero(Size2 p_scale) {
	if (p_scale.x == 0 || Math::is_nan(p_scale.x)) {
		p_scale.x = 0.00001;
	}
	if (p_scale.y == 0 || Math::is_nan(p_scale.y)) {
		p_scale.y = 0.00001;
	}
	return p_scale;
}

void Node2D::_update_xform_values() const {
	pos = _mat.origin;
	angle = _mat.get_rotation();
	_scale = _mat.get_scale();
	_xform_dirty = false;
}

void Node2D::_update_transform() {
	_mat = Transform2D(angle, pos);
	_mat.x *= _scale.x;
	_mat.y *= _scale.y;
	VisualServer::get_singleton()->canvas_item_set_transform(get_canvas_item(), _mat);
	_notify_transform();
}

// --- Editing hooks ---

void Node2D::_edit_set_state(const Dictionary &p_state) {
	pos = p_state["position"];
	angle = p_state["rotation"];
	_scale = p_state["scale"];
	_update_transform();
}

Dictionary Node2D::_edit_get_state() const {
	_refresh();
	Dictionary state;
	state["position"] = pos;
	state["rotation"] = angle;
	state["scale"] = _scale;
	return state;
}

void Node2D::_edit_set_rect(const Rect2 &p_edit_rect) {
	Rect2 r = _edit_get_rect();
	Vector2 zero_offset;
	if (r.size.x != 0) {
		zero_offset.x = -r.position.x / r.size.x;
	}
	if (r.size.y != 0) {
		zero_offset.y = -r.position.y / r.size.y;
	}
	Size2 new_scale(1, 1);
	if (r.size.x != 0) {
		new_scale.x = p_edit_rect.size.x / r.size.x;
	}
	if (r.size.y != 0) {
		new_scale.y = p_edit_rect.size.y / r.size.y;
	}
	Point2 p = p_edit_rect.position + p_edit_rect.size * zero_offset;
	float c = Math::cos(angle);
	float s = Math::sin(angle);
	pos += Point2(c * _scale.x * p.x - s * _scale.y * p.y, s * _scale.x * p.x + c * _scale.y * p.y);
	_scale *= new_scale;
	_update_transform();
}

void Node2D::_edit_set_rotation(float p_rotation) {
	angle = p_rotation;
	_update_transform();
}

// --- Local components ---

void Node2D::set_position(const Point2 &p_pos) {
	_refresh();
	pos = p_pos;
	_update_transform();
}

Point2 Node2D::get_position() const {
	_refresh();
	return pos;
}

void Node2D::set_rotation(float p_radians) {
	_refresh();
	angle = p_radians;
	_update_transform();
}

float Node2D::get_rotation() const {
	_refresh();
	return angle;
}

void Node2D::set_rotation_degrees(float p_degrees) {
	set_rotation(to_radians(p_degrees));
}

float Node2D::get_rotation_degrees() const {
	return to_degrees(get_rotation());
}

void Node2D::set_scale(const Size2 &p_scale) {
	_refresh();
	_scale = guard_zero(p_scale);
	_update_transform();
}

Size2 Node2D::get_scale() const {
	_refresh();
	return _scale;
}

void Node2D::rotate(float p_radians) {
	set_rotation(get_rotation() + p_radians);
}

void Node2D::move_x(float p_delta, bool p_scaled) {
	Transform2D t = get_transform();
	Vector2 m = t[0];
	if (!p_scaled) {
		m = m.normalized();
	}
	set_position(t.origin + m * p_delta);
}

void Node2D::move_y(float p_delta, bool p_scaled) {
	Transform2D t = get_transform();
	Vector2 m = t[1];
	if (!p_scaled) {
		m = m.normalized();
	}
	set_position(t.origin + m * p_delta);
}

void Node2D::translate(const Vector2 &p_amount) {
	set_position(get_position() + p_amount);
}

void Node2D::global_translate(const Vector2 &p_amount) {
	set_global_position(get_global_position() + p_amount);
}

void Node2D::apply_scale(const Size2 &p_amount) {
	set_scale(get_scale() * p_amount);
}

// --- Global forms ---

void Node2D::set_global_position(const Point2 &p_pos) {
	CanvasItem *pi = get_parent_item();
	set_position(pi ? pi->get_global_transform().affine_inverse().xform(p_pos) : p_pos);
}

Point2 Node2D::get_global_position() const {
	return get_global_transform().origin;
}

void Node2D::set_global_rotation(float p_radians) {
	CanvasItem *pi = get_parent_item();
	set_rotation(pi ? p_radians - pi->get_global_transform().get_rotation() : p_radians);
}

float Node2D::get_global_rotation() const {
	return get_global_transform().get_rotation();
}

void Node2D::set_global_rotation_degrees(float p_degrees) {
	set_global_rotation(to_radians(p_degrees));
}

float Node2D::get_global_rotation_degrees() const {
	return to_degrees(get_global_rotation());
}

void Node2D::set_global_scale(const Size2 &p_scale) {
	CanvasItem *pi = get_parent_item();
	set_scale(pi ? p_scale / pi->get_global_transform().get_scale() : p_scale);
}

Size2 Node2D::get_global_scale() const {
	return get_global_transform().get_scale();
}

void Node2D::set_transform(const Transform2D &p_transform) {
	_mat = p_transform;
	_xform_dirty = true;
	VisualServer::get_singleton()->canvas_item_set_transform(get_canvas_item(), _mat);
	_notify_transform();
}

void Node2D::set_global_transform(const Transform2D &p_transform) {
	CanvasItem *pi = get_parent_item();
	set_transform(pi ? pi->get_global_transform().affine_inverse() * p_transform : p_transform);
}

void Node2D::look_at(const Vector2 &p_pos) {
	rotate(get_angle_to(p_pos));
}

float Node2D::get_angle_to(const Vector2 &p_pos) const {
	return to_local(p_pos).angle();
}

Point2 Node2D::to_local(Point2 p_global) const {
	return get_global_transform().affine_inverse().xform(p_global);
}

Point2 Node2D::to_global(Point2 p_local) const {
	return get_global_transform().xform(p_local);
}

// --- Drawing order ---

void Node2D::set_z_index(int p_z) {
	ERR_FAIL_COND(p_z < VisualServer::CANVAS_ITEM_Z_MIN);
	ERR_FAIL_COND(p_z > VisualServer::CANVAS_ITEM_Z_MAX);
	z_index = p_z;
	VisualServer::get_singleton()->canvas_item_set_z_index(get_canvas_item(), z_index);
}

void Node2D::set_z_as_relative(bool p_enabled) {
	if (z_relative == p_enabled) {
		return;
	}
	z_relative = p_enabled;
	VisualServer::get_singleton()->canvas_item_set_z_as_relative_to_parent(get_canvas_item(), p_enabled);
}

Transform2D Node2D::get_relative_transform_to_parent(const Node *p_parent) const {
	if (p_parent == this) {
		return Transform2D();
	}
	Node2D *parent_2d = Object::cast_to<Node2D>(get_parent());
	ERR_FAIL_COND_V(!parent_2d, Transform2D());
	if (p_parent == parent_2d) {
		return get_transform();
	}
	return parent_2d->get_relative_transform_to_parent(p_parent) * get_transform();
}

void Node2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_position", "position"), &Node2D::set_position);
	ClassDB::bind_method(D_METHOD("set_rotation", "radians"), &Node2D::set_rotation);
	ClassDB::bind_method(D_METHOD("set_rotation_degrees", "degrees"), &Node2D::set_rotation_degrees);
	ClassDB::bind_method(D_METHOD("set_scale", "scale"), &Node2D::set_scale);

	ClassDB::bind_method(D_METHOD("get_position"), &Node2D::get_position);
	ClassDB::bind_method(D_METHOD("get_rotation"), &Node2D::get_rotation);
	ClassDB::bind_method(D_METHOD("get_rotation_degrees"), &Node2D::get_rotation_degrees);
	ClassDB::bind_method(D_METHOD("get_scale"), &Node2D::get_scale);

	ClassDB::bind_method(D_METHOD("rotate", "radians"), &Node2D::rotate);
	ClassDB::bind_method(D_METHOD("move_local_x", "delta", "scaled"), &Node2D::move_x, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("move_local_y", "delta", "scaled"), &Node2D::move_y, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("translate", "offset"), &Node2D::translate);
	ClassDB::bind_method(D_METHOD("global_translate", "offset"), &Node2D::global_translate);
	ClassDB::bind_method(D_METHOD("apply_scale", "ratio"), &Node2D::apply_scale);

	ClassDB::bind_method(D_METHOD("set_global_position", "position"), &Node2D::set_global_position);
	ClassDB::bind_method(D_METHOD("get_global_position"), &Node2D::get_global_position);
	ClassDB::bind_method(D_METHOD("set_global_rotation", "radians"), &Node2D::set_global_rotation);
	ClassDB::bind_method(D_METHOD("get_global_rotation"), &Node2D::get_global_rotation);
	ClassDB::bind_method(D_METHOD("set_global_rotation_degrees", "degrees"), &Node2D::set_global_rotation_degrees);
	ClassDB::bind_method(D_METHOD("get_global_rotation_degrees"), &Node2D::get_global_rotation_degrees);
	ClassDB::bind_method(D_METHOD("set_global_scale", "scale"), &Node2D::set_global_scale);
	ClassDB::bind_method(D_METHOD("get_global_scale"), &Node2D::get_global_scale);

	ClassDB::bind_method(D_METHOD("set_transform", "xform"), &Node2D::set_transform);
	ClassDB::bind_method(D_METHOD("set_global_transform", "xform"), &Node2D::set_global_transform);

	ClassDB::bind_method(D_METHOD("look_at", "point"), &Node2D::look_at);
	ClassDB::bind_method(D_METHOD("get_angle_to", "point"), &Node2D::get_angle_to);

	ClassDB::bind_method(D_METHOD("to_local", "global_point"), &Node2D::to_local);
	ClassDB::bind_method(D_METHOD("to_global", "local_point"), &Node2D::to_global);

	ClassDB::bind_method(D_METHOD("set_z_index", "z_index"), &Node2D::set_z_index);
	ClassDB::bind_method(D_METHOD("get_z_index"), &Node2D::get_z_index);

	ClassDB::bind_method(D_METHOD("set_z_as_relative", "enable"), &Node2D::set_z_as_relative);
	ClassDB::bind_method(D_METHOD("is_z_relative"), &Node2D::is_z_relative);

	ClassDB::bind_method(D_METHOD("get_relative_transform_to_parent", "parent"), &Node2D::get_relative_transform_to_parent);

	ADD_GROUP("Transform", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_position", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_STORE_IF_NONZERO), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation_degrees", PROPERTY_HINT_RANGE, "-1440,1440,0.1", PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORE_IF_NONZERO), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scale", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONONE), "set_scale", "get_scale");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform", PROPERTY_HINT_NONE, "", 0), "set_transform", "get_transform");

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "global_position", PROPERTY_HINT_NONE, "", 0), "set_global_position", "get_global_position");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "global_rotation", PROPERTY_HINT_NONE, "", 0), "set_global_rotation", "get_global_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "global_rotation_degrees", PROPERTY_HINT_NONE, "", 0), "set_global_rotation_degrees", "get_global_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "global_scale", PROPERTY_HINT_NONE, "", 0), "set_global_scale", "get_global_scale");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "global_transform", PROPERTY_HINT_NONE, "", 0), "set_global_transform", "get_global_transform");

	ADD_GROUP("Z Index", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "z_index", PROPERTY_HINT_RANGE, itos(VisualServer::CANVAS_ITEM_Z_MIN) + "," + itos(VisualServer::CANVAS_ITEM_Z_MAX) + ",1", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_z_index", "get_z_index");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "z_as_relative", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONONE), "set_z_as_relative", "is_z_relative");
}
