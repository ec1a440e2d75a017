#include "scene/2d/parallax_layer.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/2d/parallax_background.h"
#include "scene/resources/world_2d.h"
#include "servers/visual_server.h"

void ParallaxLayer::_update_mirroring() {
	ParallaxBackground *pb = Object::cast_to<ParallaxBackground>(get_parent());
	if (!pb) {
		return;
	}
	RID canvas = pb->get_world_2d()->get_canvas();
	VisualServer::get_singleton()->canvas_set_item_mirroring(canvas, get_canvas_item(), mirroring * get_scale());
}

void ParallaxLayer::_place(const Point2 &p_offset, float p_scale) {
	Point2 new_ofs = (screen_offset + (p_offset - screen_offset) * motion_scale) + (orig_offset + motion_offset) * p_scale;
	if (mirroring.x) {
		double den = mirroring.x * p_scale;
		new_ofs.x -= den * Math::ceil(new_ofs.x / den);
	}
	if (mirroring.y) {
		double den = mirroring.y * p_scale;
		new_ofs.y -= den * Math::ceil(new_ofs.y / den);
	}
	set_position(new_ofs);
	set_scale(Vector2(1, 1) * orig_scale * p_scale);
	_update_mirroring();
}

void ParallaxLayer::set_base_offset_and_scale(const Point2 &p_offset, float p_scale, const Point2 &p_screen_offset) {
	screen_offset = p_screen_offset;
	if (!is_inside_tree()) {
		return;
	}
	_place(p_offset, p_scale);
}

void ParallaxLayer::set_motion_scale(const Size2 &p_scale) {
	motion_scale = p_scale;
	ParallaxBackground *pb = Object::cast_to<ParallaxBackground>(get_parent());
	if (pb && is_inside_tree()) {
		_place(pb->get_final_offset(), pb->get_scroll_scale());
	}
}

void ParallaxLayer::set_motion_offset(const Size2 &p_offset) {
	motion_offset = p_offset;
	ParallaxBackground *pb = Object::cast_to<ParallaxBackground>(get_parent());
	if (pb && is_inside_tree()) {
		_place(pb->get_final_offset(), pb->get_scroll_scale());
	}
}

void ParallaxLayer::set_mirroring(const Size2 &p_mirroring) {
	mirroring = p_mirroring;
	if (mirroring.x < 0) {
		mirroring.x = 0;
	}
	if (mirroring.y < 0) {
		mirroring.y = 0;
	}
	_update_mirroring();
}

void ParallaxLayer::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		orig_offset = get_position();
		orig_scale = get_scale();
		_update_mirroring();
	}
}

void ParallaxLayer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_motion_scale", "scale"), &ParallaxLayer::set_motion_scale);
	ClassDB::bind_method(D_METHOD("get_motion_scale"), &ParallaxLayer::get_motion_scale);
	ClassDB::bind_method(D_METHOD("set_motion_offset", "offset"), &ParallaxLayer::set_motion_offset);
	ClassDB::bind_method(D_METHOD("get_motion_offset"), &ParallaxLayer::get_motion_offset);
	ClassDB::bind_method(D_METHOD("set_mirroring", "mirror"), &ParallaxLayer::set_mirroring);
	ClassDB::bind_method(D_METHOD("get_mirroring"), &ParallaxLayer::get_mirroring);

	ADD_GROUP("Motion", "motion_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_scale"), "set_motion_scale", "get_motion_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_offset"), "set_motion_offset", "get_motion_offset");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "motion_mirroring"), "set_mirroring", "get_mirroring");
}
