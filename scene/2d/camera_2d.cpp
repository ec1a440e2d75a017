#include "scene/2d/camera_2d.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"

bool Camera2D::_custom_viewport_gone() const {
	return custom_viewport && !ObjectDB::get_instance(custom_viewport_id);
}

// --- View computation ---

Transform2D Camera2D::get_camera_transform() {
	if (!get_tree()) {
		return Transform2D();
	}
	ERR_FAIL_COND_V(custom_viewport && !ObjectDB::get_instance(custom_viewport_id), Transform2D());
	if (!viewport) {
		return Transform2D();
	}

	Size2 screen_size = viewport->get_visible_rect().size;
	Point2 new_camera_pos = get_global_transform().get_origin();
	Point2 ret_camera_pos;

	if (first) {
		first = false;
		camera_pos = new_camera_pos;
		smoothed_camera_pos = camera_pos;
		ret_camera_pos = camera_pos;
	} else {
		if (anchor_mode == ANCHOR_MODE_DRAG_CENTER) {
			if (h_drag_enabled) {
				camera_pos.x = MIN(camera_pos.x, (new_camera_pos.x + screen_size.x * 0.5 * drag_margin[MARGIN_LEFT]));
				camera_pos.x = MAX(camera_pos.x, (new_camera_pos.x - screen_size.x * 0.5 * drag_margin[MARGIN_RIGHT]));
			} else {
				// Kept asymmetric on purpose: a negative horizontal offset
				// takes the right margin, a negative vertical one the top.
				camera_pos.x = new_camera_pos.x + screen_size.x * 0.5 * h_ofs * (h_ofs < 0 ? drag_margin[MARGIN_RIGHT] : drag_margin[MARGIN_LEFT]);
			}
			if (v_drag_enabled) {
				camera_pos.y = MIN(camera_pos.y, (new_camera_pos.y + screen_size.y * 0.5 * drag_margin[MARGIN_TOP]));
				camera_pos.y = MAX(camera_pos.y, (new_camera_pos.y - screen_size.y * 0.5 * drag_margin[MARGIN_BOTTOM]));
			} else {
				camera_pos.y = new_camera_pos.y + screen_size.y * 0.5 * v_ofs * (v_ofs < 0 ? drag_margin[MARGIN_TOP] : drag_margin[MARGIN_BOTTOM]);
			}
		} else {
			camera_pos = new_camera_pos;
		}

		Point2 screen_offset = anchor_mode == ANCHOR_MODE_DRAG_CENTER ? screen_size * 0.5 * zoom : Point2();
		Rect2 screen_rect(-screen_offset + camera_pos, screen_size * zoom);
		if (offset != Vector2()) {
			screen_rect.position += offset;
		}

		if (limit_smoothing_enabled) {
			if (screen_rect.position.x < limit[MARGIN_LEFT]) {
				camera_pos.x -= screen_rect.position.x - limit[MARGIN_LEFT];
			}
			if (screen_rect.position.x + screen_rect.size.x > limit[MARGIN_RIGHT]) {
				camera_pos.x -= screen_rect.position.x + screen_rect.size.x - limit[MARGIN_RIGHT];
			}
			if (screen_rect.position.y + screen_rect.size.y > limit[MARGIN_BOTTOM]) {
				camera_pos.y -= screen_rect.position.y + screen_rect.size.y - limit[MARGIN_BOTTOM];
			}
			if (screen_rect.position.y < limit[MARGIN_TOP]) {
				camera_pos.y -= screen_rect.position.y - limit[MARGIN_TOP];
			}
		}

		if (smoothing_enabled) {
			// Clamped: past 1 the camera would overshoot, and past 2 swing
			// ever wider after a long frame.
			float c = MIN(smoothing * get_process_delta_time(), 1.0f);
			smoothed_camera_pos = ((camera_pos - smoothed_camera_pos) * c) + smoothed_camera_pos;
			ret_camera_pos = smoothed_camera_pos;
		} else {
			ret_camera_pos = smoothed_camera_pos = camera_pos;
		}
	}

	Point2 screen_offset = anchor_mode == ANCHOR_MODE_DRAG_CENTER ? screen_size * 0.5 * zoom : Point2();
	float angle = get_global_transform().get_rotation();
	if (rotating) {
		screen_offset = screen_offset.rotated(angle);
	}

	Rect2 screen_rect(-screen_offset + ret_camera_pos, screen_size * zoom);
	if (screen_rect.position.x < limit[MARGIN_LEFT]) {
		screen_rect.position.x = limit[MARGIN_LEFT];
	}
	if (screen_rect.position.x + screen_rect.size.x > limit[MARGIN_RIGHT]) {
		screen_rect.position.x = limit[MARGIN_RIGHT] - screen_rect.size.x;
	}
	if (screen_rect.position.y + screen_rect.size.y > limit[MARGIN_BOTTOM]) {
		screen_rect.position.y = limit[MARGIN_BOTTOM] - screen_rect.size.y;
	}
	if (screen_rect.position.y < limit[MARGIN_TOP]) {
		screen_rect.position.y = limit[MARGIN_TOP];
	}

	if (offset != Vector2()) {
		screen_rect.position += offset;
		if (screen_rect.position.x + screen_rect.size.x > limit[MARGIN_RIGHT]) {
			screen_rect.position.x = limit[MARGIN_RIGHT] - screen_rect.size.x;
		}
		if (screen_rect.position.y + screen_rect.size.y > limit[MARGIN_BOTTOM]) {
			screen_rect.position.y = limit[MARGIN_BOTTOM] - screen_rect.size.y;
		}
		if (screen_rect.position.x < limit[MARGIN_LEFT]) {
			screen_rect.position.x = limit[MARGIN_LEFT];
		}
		if (screen_rect.position.y < limit[MARGIN_TOP]) {
			screen_rect.position.y = limit[MARGIN_TOP];
		}
	}

	camera_screen_center = screen_rect.position + screen_rect.size * 0.5;

	Transform2D xform;
	if (rotating) {
		xform = Transform2D(angle, Point2());
	}
	xform.scale_basis(zoom);
	xform.origin = screen_rect.position;
	return xform.affine_inverse();
}

void Camera2D::_update_scroll() {
	if (!is_inside_tree() || !current) {
		return;
	}
	ERR_FAIL_COND(custom_viewport && !ObjectDB::get_instance(custom_viewport_id));

	Transform2D xform = get_camera_transform();
	if (viewport) {
		viewport->set_canvas_transform(xform);
	}
	Size2 screen_size = viewport ? viewport->get_visible_rect().size : Size2();
	Point2 screen_offset = anchor_mode == ANCHOR_MODE_DRAG_CENTER ? screen_size * 0.5 : Point2();
	get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, group_name, "_camera_moved", xform, screen_offset);
}

// --- Tree life ---

void Camera2D::_join_groups() {
	RID vp_rid = viewport ? viewport->get_viewport_rid() : RID();
	group_name = "__cameras_" + itos(vp_rid.get_id());
	canvas_group_name = "__cameras_c" + itos(canvas.get_id());
	add_to_group(group_name);
	add_to_group(canvas_group_name);
}

void Camera2D::_leave_groups() {
	remove_from_group(group_name);
	remove_from_group(canvas_group_name);
}

void Camera2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_INTERNAL_PROCESS:
			_update_scroll();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (!is_processing_internal()) {
				_update_scroll();
			}
			break;
		case NOTIFICATION_ENTER_TREE: {
			viewport = custom_viewport && ObjectDB::get_instance(custom_viewport_id) ? custom_viewport : Node::get_viewport();
			canvas = get_canvas();
			_join_groups();
			_update_scroll();
			first = true;
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (current && viewport && !_custom_viewport_gone()) {
				viewport->set_canvas_transform(Transform2D());
			}
			_leave_groups();
			viewport = nullptr;
		} break;
	}
}

// --- Current camera ---

void Camera2D::_make_current(Object *p_which) {
	current = p_which == this;
}

void Camera2D::_set_current(bool p_current) {
	if (p_current) {
		make_current();
	}
	current = p_current;
	update();
}

void Camera2D::make_current() {
	if (!is_inside_tree()) {
		current = true;
		return;
	}
	get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, group_name, "_make_current", this);
}

void Camera2D::clear_current() {
	current = false;
	if (is_inside_tree()) {
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, group_name, "_make_current", (Object *)nullptr);
	}
}

// --- Settings ---

void Camera2D::set_offset(const Vector2 &p_offset) {
	offset = p_offset;
	_update_scroll();
}

void Camera2D::set_anchor_mode(AnchorMode p_anchor_mode) {
	anchor_mode = p_anchor_mode;
	_update_scroll();
}

void Camera2D::set_rotating(bool p_rotating) {
	rotating = p_rotating;
	_update_scroll();
}

void Camera2D::set_limit(int p_margin, int p_limit) {
	ERR_FAIL_INDEX(p_margin, 4);
	limit[p_margin] = p_limit;
	update();
}

int Camera2D::get_limit(int p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0);
	return limit[p_margin];
}

void Camera2D::set_limit_smoothing_enabled(bool p_enabled) {
	limit_smoothing_enabled = p_enabled;
	_update_scroll();
}

void Camera2D::set_drag_margin(int p_margin, float p_drag_margin) {
	ERR_FAIL_INDEX(p_margin, 4);
	drag_margin[p_margin] = p_drag_margin;
	update();
}

float Camera2D::get_drag_margin(int p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0);
	return drag_margin[p_margin];
}

void Camera2D::set_h_offset(float p_offset) {
	h_ofs = p_offset;
	_update_scroll();
}

void Camera2D::set_v_offset(float p_offset) {
	v_ofs = p_offset;
	_update_scroll();
}

void Camera2D::set_follow_smoothing(float p_speed) {
	smoothing = p_speed;
	set_process_internal(smoothing > 0);
}

void Camera2D::_set_old_smoothing(float p_speed) {
	if (p_speed > 0) {
		smoothing_enabled = true;
		set_follow_smoothing(p_speed);
	}
}

void Camera2D::set_zoom(const Vector2 &p_zoom) {
	zoom = p_zoom;
	Point2 old_smoothed = smoothed_camera_pos;
	_update_scroll();
	smoothed_camera_pos = old_smoothed;
}

void Camera2D::set_custom_viewport(Node *p_viewport) {
	ERR_FAIL_NULL(p_viewport);
	if (is_inside_tree()) {
		_leave_groups();
	}
	custom_viewport = Object::cast_to<Viewport>(p_viewport);
	custom_viewport_id = custom_viewport ? custom_viewport->get_instance_id() : 0;
	if (is_inside_tree()) {
		viewport = custom_viewport ? custom_viewport : Node::get_viewport();
		_join_groups();
	}
}

Node *Camera2D::get_custom_viewport() const {
	// Answers none once the viewport is gone, without touching it.
	return _custom_viewport_gone() ? nullptr : custom_viewport;
}

void Camera2D::reset_smoothing() {
	smoothed_camera_pos = camera_pos;
	_update_scroll();
}

void Camera2D::align() {
	ERR_FAIL_COND(custom_viewport && !ObjectDB::get_instance(custom_viewport_id));
	if (!viewport) {
		return;
	}
	Size2 screen_size = viewport->get_visible_rect().size;
	Point2 current_camera_pos = get_global_transform().get_origin();
	if (anchor_mode == ANCHOR_MODE_DRAG_CENTER) {
		camera_pos.x = current_camera_pos.x + screen_size.x * 0.5 * h_ofs * (h_ofs < 0 ? drag_margin[MARGIN_RIGHT] : drag_margin[MARGIN_LEFT]);
		camera_pos.y = current_camera_pos.y + screen_size.y * 0.5 * v_ofs * (v_ofs < 0 ? drag_margin[MARGIN_TOP] : drag_margin[MARGIN_BOTTOM]);
	} else {
		camera_pos = current_camera_pos;
	}
	_update_scroll();
}

void Camera2D::set_screen_drawing_enabled(bool p_enable) {
	screen_drawing_enabled = p_enable;
	update();
}

void Camera2D::set_limit_drawing_enabled(bool p_enable) {
	limit_drawing_enabled = p_enable;
	update();
}

void Camera2D::set_margin_drawing_enabled(bool p_enable) {
	margin_drawing_enabled = p_enable;
	update();
}

void Camera2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_offset", "offset"), &Camera2D::set_offset);
	ClassDB::bind_method(D_METHOD("get_offset"), &Camera2D::get_offset);
	ClassDB::bind_method(D_METHOD("set_anchor_mode", "anchor_mode"), &Camera2D::set_anchor_mode);
	ClassDB::bind_method(D_METHOD("get_anchor_mode"), &Camera2D::get_anchor_mode);
	ClassDB::bind_method(D_METHOD("set_rotating", "rotating"), &Camera2D::set_rotating);
	ClassDB::bind_method(D_METHOD("is_rotating"), &Camera2D::is_rotating);
	ClassDB::bind_method(D_METHOD("make_current"), &Camera2D::make_current);
	ClassDB::bind_method(D_METHOD("clear_current"), &Camera2D::clear_current);
	ClassDB::bind_method(D_METHOD("_make_current"), &Camera2D::_make_current);
	ClassDB::bind_method(D_METHOD("_update_scroll"), &Camera2D::_update_scroll);
	ClassDB::bind_method(D_METHOD("_set_current", "current"), &Camera2D::_set_current);
	ClassDB::bind_method(D_METHOD("is_current"), &Camera2D::is_current);
	ClassDB::bind_method(D_METHOD("set_limit", "margin", "limit"), &Camera2D::set_limit);
	ClassDB::bind_method(D_METHOD("get_limit", "margin"), &Camera2D::get_limit);
	ClassDB::bind_method(D_METHOD("set_limit_smoothing_enabled", "limit_smoothing_enabled"), &Camera2D::set_limit_smoothing_enabled);
	ClassDB::bind_method(D_METHOD("is_limit_smoothing_enabled"), &Camera2D::is_limit_smoothing_enabled);
	ClassDB::bind_method(D_METHOD("set_v_drag_enabled", "enabled"), &Camera2D::set_v_drag_enabled);
	ClassDB::bind_method(D_METHOD("is_v_drag_enabled"), &Camera2D::is_v_drag_enabled);
	ClassDB::bind_method(D_METHOD("set_h_drag_enabled", "enabled"), &Camera2D::set_h_drag_enabled);
	ClassDB::bind_method(D_METHOD("is_h_drag_enabled"), &Camera2D::is_h_drag_enabled);
	ClassDB::bind_method(D_METHOD("set_v_offset", "ofs"), &Camera2D::set_v_offset);
	ClassDB::bind_method(D_METHOD("get_v_offset"), &Camera2D::get_v_offset);
	ClassDB::bind_method(D_METHOD("set_h_offset", "ofs"), &Camera2D::set_h_offset);
	ClassDB::bind_method(D_METHOD("get_h_offset"), &Camera2D::get_h_offset);
	ClassDB::bind_method(D_METHOD("set_drag_margin", "margin", "drag_margin"), &Camera2D::set_drag_margin);
	ClassDB::bind_method(D_METHOD("get_drag_margin", "margin"), &Camera2D::get_drag_margin);
	ClassDB::bind_method(D_METHOD("get_camera_position"), &Camera2D::get_camera_position);
	ClassDB::bind_method(D_METHOD("get_camera_screen_center"), &Camera2D::get_camera_screen_center);
	ClassDB::bind_method(D_METHOD("set_zoom", "zoom"), &Camera2D::set_zoom);
	ClassDB::bind_method(D_METHOD("get_zoom"), &Camera2D::get_zoom);
	ClassDB::bind_method(D_METHOD("set_custom_viewport", "viewport"), &Camera2D::set_custom_viewport);
	ClassDB::bind_method(D_METHOD("get_custom_viewport"), &Camera2D::get_custom_viewport);
	ClassDB::bind_method(D_METHOD("set_follow_smoothing", "follow_smoothing"), &Camera2D::set_follow_smoothing);
	ClassDB::bind_method(D_METHOD("get_follow_smoothing"), &Camera2D::get_follow_smoothing);
	ClassDB::bind_method(D_METHOD("set_enable_follow_smoothing", "follow_smoothing"), &Camera2D::set_enable_follow_smoothing);
	ClassDB::bind_method(D_METHOD("is_follow_smoothing_enabled"), &Camera2D::is_follow_smoothing_enabled);
	ClassDB::bind_method(D_METHOD("force_update_scroll"), &Camera2D::force_update_scroll);
	ClassDB::bind_method(D_METHOD("reset_smoothing"), &Camera2D::reset_smoothing);
	ClassDB::bind_method(D_METHOD("align"), &Camera2D::align);
	ClassDB::bind_method(D_METHOD("_set_old_smoothing", "follow_smoothing"), &Camera2D::_set_old_smoothing);
	ClassDB::bind_method(D_METHOD("set_screen_drawing_enabled", "screen_drawing_enabled"), &Camera2D::set_screen_drawing_enabled);
	ClassDB::bind_method(D_METHOD("is_screen_drawing_enabled"), &Camera2D::is_screen_drawing_enabled);
	ClassDB::bind_method(D_METHOD("set_limit_drawing_enabled", "limit_drawing_enabled"), &Camera2D::set_limit_drawing_enabled);
	ClassDB::bind_method(D_METHOD("is_limit_drawing_enabled"), &Camera2D::is_limit_drawing_enabled);
	ClassDB::bind_method(D_METHOD("set_margin_drawing_enabled", "margin_drawing_enabled"), &Camera2D::set_margin_drawing_enabled);
	ClassDB::bind_method(D_METHOD("is_margin_drawing_enabled"), &Camera2D::is_margin_drawing_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "anchor_mode", PROPERTY_HINT_ENUM, "Fixed TopLeft,Drag Center"), "set_anchor_mode", "get_anchor_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rotating"), "set_rotating", "is_rotating");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "current"), "_set_current", "is_current");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "zoom"), "set_zoom", "get_zoom");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "custom_viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport", 0), "set_custom_viewport", "get_custom_viewport");

	ADD_GROUP("Limit", "limit_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_left"), "set_limit", "get_limit", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_top"), "set_limit", "get_limit", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_right"), "set_limit", "get_limit", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "limit_bottom"), "set_limit", "get_limit", MARGIN_BOTTOM);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "limit_smoothed"), "set_limit_smoothing_enabled", "is_limit_smoothing_enabled");

	ADD_GROUP("Draw Margin", "draw_margin_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_margin_h_enabled"), "set_h_drag_enabled", "is_h_drag_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_margin_v_enabled"), "set_v_drag_enabled", "is_v_drag_enabled");

	ADD_GROUP("Smoothing", "smoothing_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smoothing_enabled"), "set_enable_follow_smoothing", "is_follow_smoothing_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "smoothing_speed"), "set_follow_smoothing", "get_follow_smoothing");

	ADD_GROUP("Offset", "offset_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset_v", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_v_offset", "get_v_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset_h", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_h_offset", "get_h_offset");

	ADD_GROUP("Drag Margin", "drag_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_left", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_top", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_right", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "drag_margin_bottom", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_margin", "get_drag_margin", MARGIN_BOTTOM);

	ADD_GROUP("Editor", "editor_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_draw_screen"), "set_screen_drawing_enabled", "is_screen_drawing_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_draw_limits"), "set_limit_drawing_enabled", "is_limit_drawing_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_draw_drag_margin"), "set_margin_drawing_enabled", "is_margin_drawing_enabled");

	BIND_ENUM_CONSTANT(ANCHOR_MODE_FIXED_TOP_LEFT);
	BIND_ENUM_CONSTANT(ANCHOR_MODE_DRAG_CENTER);
}

Camera2D::Camera2D() {
	set_notify_transform(true);
}
