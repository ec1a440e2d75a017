#include "scene/main/canvas_layer.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/main/viewport.h"
#include "scene/resources/world_2d.h"
#include "servers/visual_server.h"

// Fixed factors, so that a stored degree value reads back exactly as before.
static const double DEGREES_TO_RADIANS = 0.017453292519943295;
static const double RADIANS_TO_DEGREES = 57.29577951308232;

void CanvasLayer::set_layer(int p_layer) {
	layer = p_layer;
	if (viewport.is_valid()) {
		VisualServer::get_singleton()->viewport_set_canvas_layer(viewport, canvas->get_canvas(), layer);
	}
}

void CanvasLayer::set_transform(const Transform2D &p_xform) {
	transform = p_xform;
	locrotscale_dirty = true;
	if (viewport.is_valid()) {
		VisualServer::get_singleton()->viewport_set_canvas_transform(viewport, canvas->get_canvas(), transform);
	}
}

void CanvasLayer::_update_xform() {
	real_t c = Math::cos(rot);
	real_t s = Math::sin(rot);
	transform.x = Vector2(c * scale.x, s * scale.x);
	transform.y = Vector2(-s * scale.y, c * scale.y);
	transform.origin = ofs;
	if (viewport.is_valid()) {
		VisualServer::get_singleton()->viewport_set_canvas_transform(viewport, canvas->get_canvas(), transform);
	}
}

void CanvasLayer::_update_locrotscale() {
	ofs = transform.origin;
	rot = transform.get_rotation();
	scale = transform.get_scale();
	locrotscale_dirty = false;
}

void CanvasLayer::set_offset(const Vector2 &p_offset) {
	if (locrotscale_dirty) {
		_update_locrotscale();
	}
	ofs = p_offset;
	_update_xform();
}

Vector2 CanvasLayer::get_offset() const {
	if (locrotscale_dirty) {
		const_cast<CanvasLayer *>(this)->_update_locrotscale();
	}
	return ofs;
}

void CanvasLayer::set_rotation(real_t p_radians) {
	if (locrotscale_dirty) {
		_update_locrotscale();
	}
	rot = p_radians;
	_update_xform();
}

real_t CanvasLayer::get_rotation() const {
	if (locrotscale_dirty) {
		const_cast<CanvasLayer *>(this)->_update_locrotscale();
	}
	return rot;
}

void CanvasLayer::set_rotation_degrees(real_t p_degrees) {
	set_rotation(p_degrees * DEGREES_TO_RADIANS);
}

real_t CanvasLayer::get_rotation_degrees() const {
	return get_rotation() * RADIANS_TO_DEGREES;
}

void CanvasLayer::set_scale(const Size2 &p_scale) {
	if (locrotscale_dirty) {
		_update_locrotscale();
	}
	scale = p_scale;
	_update_xform();
}

Size2 CanvasLayer::get_scale() const {
	if (locrotscale_dirty) {
		const_cast<CanvasLayer *>(this)->_update_locrotscale();
	}
	return scale;
}

Ref<World2D> CanvasLayer::get_world_2d() const {
	return canvas;
}

Viewport *CanvasLayer::_live_custom_viewport() const {
	if (!custom_viewport || !ObjectDB::get_instance(custom_viewport_id)) {
		return nullptr;
	}
	return custom_viewport;
}

Size2 CanvasLayer::get_viewport_size() const {
	if (!is_inside_tree() || !vp) {
		return Size2(1, 1);
	}
	// A custom viewport may have been freed while the layer stayed inside.
	if (vp == custom_viewport && !_live_custom_viewport()) {
		return Size2(1, 1);
	}
	return vp->get_visible_rect().size;
}

void CanvasLayer::_attach() {
	viewport = vp->get_viewport_rid();
	VisualServer *vs = VisualServer::get_singleton();
	vs->viewport_attach_canvas(viewport, canvas->get_canvas());
	vs->viewport_set_canvas_layer(viewport, canvas->get_canvas(), layer);
	vs->viewport_set_canvas_transform(viewport, canvas->get_canvas(), transform);
}

// An enter that found no viewport left nothing to remove, and a freed
// custom viewport took its server record with it.
void CanvasLayer::_detach() {
	bool gone = vp && vp == custom_viewport && !_live_custom_viewport();
	if (viewport.is_valid() && !gone) {
		VisualServer::get_singleton()->viewport_remove_canvas(viewport, canvas->get_canvas());
	}
	viewport = RID();
}

void CanvasLayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Viewport *custom = _live_custom_viewport();
			vp = custom ? custom : Node::get_viewport();
			ERR_FAIL_COND(!vp);
			_attach();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			_detach();
		} break;
	}
}

void CanvasLayer::set_custom_viewport(Node *p_viewport) {
	ERR_FAIL_NULL(p_viewport);
	if (is_inside_tree()) {
		_detach();
	}
	custom_viewport = Object::cast_to<Viewport>(p_viewport);
	custom_viewport_id = custom_viewport ? custom_viewport->get_instance_id() : 0;
	if (!is_inside_tree()) {
		return;
	}
	vp = custom_viewport ? custom_viewport : Node::get_viewport();
	ERR_FAIL_COND(!vp);
	_attach();
}

Node *CanvasLayer::get_custom_viewport() const {
	return _live_custom_viewport();
}

void CanvasLayer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_layer", "layer"), &CanvasLayer::set_layer);
	ClassDB::bind_method(D_METHOD("get_layer"), &CanvasLayer::get_layer);

	ClassDB::bind_method(D_METHOD("set_transform", "transform"), &CanvasLayer::set_transform);
	ClassDB::bind_method(D_METHOD("get_transform"), &CanvasLayer::get_transform);

	ClassDB::bind_method(D_METHOD("set_offset", "offset"), &CanvasLayer::set_offset);
	ClassDB::bind_method(D_METHOD("get_offset"), &CanvasLayer::get_offset);

	ClassDB::bind_method(D_METHOD("set_rotation", "radians"), &CanvasLayer::set_rotation);
	ClassDB::bind_method(D_METHOD("get_rotation"), &CanvasLayer::get_rotation);

	ClassDB::bind_method(D_METHOD("set_rotation_degrees", "degrees"), &CanvasLayer::set_rotation_degrees);
	ClassDB::bind_method(D_METHOD("get_rotation_degrees"), &CanvasLayer::get_rotation_degrees);

	ClassDB::bind_method(D_METHOD("set_scale", "scale"), &CanvasLayer::set_scale);
	ClassDB::bind_method(D_METHOD("get_scale"), &CanvasLayer::get_scale);

	ClassDB::bind_method(D_METHOD("set_custom_viewport", "viewport"), &CanvasLayer::set_custom_viewport);
	ClassDB::bind_method(D_METHOD("get_custom_viewport"), &CanvasLayer::get_custom_viewport);

	ClassDB::bind_method(D_METHOD("get_world_2d"), &CanvasLayer::get_world_2d);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "layer", PROPERTY_HINT_RANGE, "-128,128,1"), "set_layer", "get_layer");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation_degrees", PROPERTY_HINT_RANGE, "-1440,1440,0.1", PROPERTY_USAGE_EDITOR), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scale"), "set_scale", "get_scale");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform"), "set_transform", "get_transform");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "custom_viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport", 0), "set_custom_viewport", "get_custom_viewport");
}

CanvasLayer::CanvasLayer() {
	canvas.instance();
}

CanvasLayer::~CanvasLayer() {
}
