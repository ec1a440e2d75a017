#include "scene/gui/control.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/script_language.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/shader.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

namespace {

// A type name counts as empty also when its text is "".
bool is_empty_type(const StringName &p_type) {
	return p_type == StringName() || String(p_type).empty();
}

// Distance of the closest points of two segments, each clamped to its
// segment; a segment shorter than the tolerance counts as a point.
float segment_distance(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b) {
	const float epsilon = 0.00001;
	Vector2 d1 = p_to_a - p_from_a;
	Vector2 d2 = p_to_b - p_from_b;
	Vector2 r = p_from_a - p_from_b;
	float a = d1.dot(d1);
	float e = d2.dot(d2);
	float f = d2.dot(r);
	float s = 0;
	float t = 0;
	if (a <= epsilon && e <= epsilon) {
		s = t = 0;
	} else if (a <= epsilon) {
		s = 0;
		t = CLAMP(f / e, 0.0f, 1.0f);
	} else {
		float c = d1.dot(r);
		if (e <= epsilon) {
			t = 0;
			s = CLAMP(-c / a, 0.0f, 1.0f);
		} else {
			float b = d1.dot(d2);
			float denom = a * e - b * b;
			s = denom != 0 ? CLAMP((b * f - c * e) / denom, 0.0f, 1.0f) : 0;
			t = (b * s + f) / e;
			if (t < 0) {
				t = 0;
				s = CLAMP(-c / a, 0.0f, 1.0f);
			} else if (t > 1) {
				t = 1;
				s = CLAMP((b - c) / a, 0.0f, 1.0f);
			}
		}
	}
	return ((p_from_a + d1 * s) - (p_from_b + d2 * t)).length();
}

// The corners of a control's rectangle in global coordinates: top-left,
// top-right, bottom-right, bottom-left.
void global_corners(const Control *p_control, Point2 (&r_points)[4]) {
	Transform2D xform = p_control->get_global_transform();
	Rect2 rect = p_control->_edit_get_rect();
	r_points[0] = xform.xform(rect.position);
	r_points[1] = xform.xform(rect.position + Vector2(rect.size.x, 0));
	r_points[2] = xform.xform(rect.position + rect.size);
	r_points[3] = xform.xform(rect.position + Vector2(0, rect.size.y));
}

const Vector2 margin_dirs[4] = { Vector2(-1, 0), Vector2(0, -1), Vector2(1, 0), Vector2(0, 1) };

} // namespace

bool Control::CComparator::operator()(const Control *p_a, const Control *p_b) const {
	if (p_a->get_canvas_layer() == p_b->get_canvas_layer()) {
		return p_b->is_greater_than(p_a);
	}
	return p_a->get_canvas_layer() < p_b->get_canvas_layer();
}

// --- Editing hooks ---

Dictionary Control::_edit_get_state() const {
	Dictionary s;
	s["rect"] = get_rect();
	s["rotation"] = get_rotation();
	s["scale"] = get_scale();
	Array anchors;
	for (int i = 0; i < 4; i++) {
		anchors.push_back(data.anchor[i]);
	}
	s["anchors"] = anchors;
	return s;
}

void Control::_edit_set_state(const Dictionary &p_state) {
	Dictionary state = p_state;
	Rect2 rect = state["rect"];
	set_position(rect.position);
	set_size(rect.size);
	data.rotation = state["rotation"];
	update();
	_notify_transform();
	set_scale(state["scale"]);
	Array anchors = state["anchors"];
	set_anchor(MARGIN_LEFT, anchors[0], true, true);
	set_anchor(MARGIN_TOP, anchors[1], true, true);
	set_anchor(MARGIN_RIGHT, anchors[2], true, true);
	set_anchor(MARGIN_BOTTOM, anchors[3], true, true);
}

void Control::_edit_set_position(const Point2 &p_position) {
	set_position(p_position);
}

Point2 Control::_edit_get_position() const {
	return get_position();
}

void Control::_edit_set_rect(const Rect2 &p_edit_rect) {
	Transform2D xform = _get_internal_transform();
	Vector2 new_position = data.pos_cache + xform.basis_xform(p_edit_rect.position);
	Vector2 new_size = p_edit_rect.size;
	new_position = new_position.snapped(Vector2(1, 1));
	new_size = new_size.snapped(Vector2(1, 1));
	set_position(new_position);
	set_size(new_size);
}

Rect2 Control::_edit_get_rect() const {
	return Rect2(Point2(), get_size());
}

void Control::_edit_set_rotation(float p_rotation) {
	set_rotation(p_rotation);
}

float Control::_edit_get_rotation() const {
	return get_rotation();
}

void Control::_edit_set_pivot(const Point2 &p_pivot) {
	set_pivot_offset(p_pivot);
}

Point2 Control::_edit_get_pivot() const {
	return get_pivot_offset();
}

Size2 Control::_edit_get_minimum_size() const {
	return get_combined_minimum_size();
}

// --- Layout ---

Size2 Control::get_parent_area_size() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Size2());
	if (data.parent_canvas_item) {
		return data.parent_canvas_item->_edit_get_rect().size;
	}
	return get_viewport()->get_visible_rect().size;
}

// Along x for p_idx 0, along y for 1; nothing outside the tree.
float Control::_get_parent_range(int p_idx) const {
	if (!is_inside_tree()) {
		return 0;
	}
	Size2 area = get_parent_area_size();
	return p_idx ? area.y : area.x;
}

void Control::_size_changed() {
	if (!is_inside_tree()) {
		return;
	}
	Size2 parent_size = get_parent_area_size();
	float edge[4];
	for (int i = 0; i < 4; i++) {
		float area = (i & 1) ? parent_size.y : parent_size.x;
		edge[i] = data.anchor[i] * area + data.margin[i];
	}
	Point2 new_pos(edge[0], edge[1]);
	Size2 new_size(edge[2] - edge[0], edge[3] - edge[1]);
	Size2 minimum = get_combined_minimum_size();

	if (minimum.x > new_size.x) {
		if (data.h_grow == GROW_DIRECTION_BEGIN) {
			new_pos.x += new_size.x - minimum.x;
		}
		new_size.x = minimum.x;
	}
	if (minimum.y > new_size.y) {
		if (data.v_grow == GROW_DIRECTION_BEGIN) {
			new_pos.y += new_size.y - minimum.y;
		}
		new_size.y = minimum.y;
	}

	if (get_viewport()->is_snap_controls_to_pixels_enabled()) {
		// Floored separately, so the far edge may move by up to a pixel.
		new_size = new_size.floor();
		new_pos = new_pos.floor();
	}

	bool pos_changed = new_pos != data.pos_cache;
	bool size_changed = new_size != data.size_cache;
	data.pos_cache = new_pos;
	data.size_cache = new_size;

	if (size_changed) {
		notification(NOTIFICATION_RESIZED);
		item_rect_changed(true);
		_notify_transform();
	} else if (pos_changed) {
		item_rect_changed(false);
		_notify_transform();
		// No redraw follows to hand it over.
		_update_canvas_item_transform();
	}
}

Size2 Control::get_minimum_size() const {
	ScriptInstance *si = const_cast<Control *>(this)->get_script_instance();
	if (si) {
		Variant::CallError ce;
		Variant s = si->call(SceneStringNames::get_singleton()->_get_minimum_size, nullptr, 0, ce);
		if (ce.error == Variant::CallError::CALL_OK) {
			return s;
		}
	}
	return Size2();
}

Size2 Control::get_combined_minimum_size() const {
	Size2 minsize = get_minimum_size();
	minsize.x = MAX(minsize.x, data.custom_minimum_size.x);
	minsize.y = MAX(minsize.y, data.custom_minimum_size.y);
	return minsize;
}

void Control::minimum_size_changed() {
	if (!is_inside_tree() || data.block_minimum_size_adjust || data.minimum_size_update_pending) {
		return;
	}
	data.minimum_size_update_pending = true;
	if (MessageQueue::get_singleton()->push_call(this, "_update_minimum_size") != OK) {
		// A lost call would block every later update of this control.
		data.minimum_size_update_pending = false;
	}
	if (!is_toplevel_control() && data.parent) {
		data.parent->minimum_size_changed();
	}
}

void Control::_update_minimum_size() {
	data.minimum_size_update_pending = false;
	if (!is_inside_tree()) {
		return;
	}
	Size2 minsize = get_combined_minimum_size();
	if (minsize.x > data.size_cache.x || minsize.y > data.size_cache.y) {
		_size_changed();
	}
	emit_signal(SceneStringNames::get_singleton()->minimum_size_changed);
}

void Control::set_anchor(Margin p_margin, float p_anchor, bool p_keep_margin, bool p_push_opposite_anchor) {
	ERR_FAIL_INDEX(p_margin, 4);
	float parent_range = _get_parent_range((p_margin == MARGIN_LEFT || p_margin == MARGIN_RIGHT) ? 0 : 1);
	int opposite = (p_margin + 2) % 4;
	float previous_pos = data.margin[p_margin] + data.anchor[p_margin] * parent_range;
	float previous_opposite_pos = data.margin[opposite] + data.anchor[opposite] * parent_range;

	data.anchor[p_margin] = CLAMP(p_anchor, 0.0f, 1.0f);
	bool near_side = p_margin == MARGIN_LEFT || p_margin == MARGIN_TOP;
	if ((near_side && data.anchor[p_margin] > data.anchor[opposite]) || (!near_side && data.anchor[p_margin] < data.anchor[opposite])) {
		if (p_push_opposite_anchor) {
			data.anchor[opposite] = data.anchor[p_margin];
		} else {
			data.anchor[p_margin] = data.anchor[opposite];
		}
	}

	if (!p_keep_margin) {
		data.margin[p_margin] = previous_pos - data.anchor[p_margin] * parent_range;
		if (p_push_opposite_anchor) {
			data.margin[opposite] = previous_opposite_pos - data.anchor[opposite] * parent_range;
		}
	}
	_size_changed();
	update();
}

void Control::_set_anchor(Margin p_margin, float p_anchor) {
	set_anchor(p_margin, p_anchor);
}

float Control::get_anchor(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0);
	return data.anchor[p_margin];
}

void Control::set_margin(Margin p_margin, float p_value) {
	ERR_FAIL_INDEX(p_margin, 4);
	data.margin[p_margin] = p_value;
	_size_changed();
}

float Control::get_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0);
	return data.margin[p_margin];
}

void Control::set_anchor_and_margin(Margin p_margin, float p_anchor, float p_pos, bool p_push_opposite_anchor) {
	ERR_FAIL_INDEX(p_margin, 4);
	set_anchor(p_margin, p_anchor, false, p_push_opposite_anchor);
	set_margin(p_margin, p_pos);
}

void Control::set_begin(const Point2 &p_point) {
	data.margin[MARGIN_LEFT] = p_point.x;
	data.margin[MARGIN_TOP] = p_point.y;
	_size_changed();
}

void Control::set_end(const Point2 &p_point) {
	data.margin[MARGIN_RIGHT] = p_point.x;
	data.margin[MARGIN_BOTTOM] = p_point.y;
	_size_changed();
}

Point2 Control::get_begin() const {
	return Point2(data.margin[MARGIN_LEFT], data.margin[MARGIN_TOP]);
}

Point2 Control::get_end() const {
	return Point2(data.margin[MARGIN_RIGHT], data.margin[MARGIN_BOTTOM]);
}

void Control::set_anchors_preset(LayoutPreset p_preset, bool p_keep_margin) {
	// Left, top, right, bottom anchors of each preset.
	static const float anchors[16][4] = {
		{ 0, 0, 0, 0 }, // top left
		{ 1, 0, 1, 0 }, // top right
		{ 0, 1, 0, 1 }, // bottom left
		{ 1, 1, 1, 1 }, // bottom right
		{ 0, 0.5, 0, 0.5 }, // centre left
		{ 0.5, 0, 0.5, 0 }, // centre top
		{ 1, 0.5, 1, 0.5 }, // centre right
		{ 0.5, 1, 0.5, 1 }, // centre bottom
		{ 0.5, 0.5, 0.5, 0.5 }, // centre
		{ 0, 0, 0, 1 }, // left wide
		{ 0, 0, 1, 0 }, // top wide
		{ 1, 0, 1, 1 }, // right wide
		{ 0, 1, 1, 1 }, // bottom wide
		{ 0.5, 0, 0.5, 1 }, // vcentre wide
		{ 0, 0.5, 1, 0.5 }, // hcentre wide
		{ 0, 0, 1, 1 }, // wide
	};
	if (p_preset < 0 || p_preset > PRESET_WIDE) {
		return;
	}
	for (int i = 0; i < 4; i++) {
		set_anchor(Margin(i), anchors[p_preset][i], p_keep_margin, true);
	}
}

void Control::set_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode, int p_margin) {
	Size2 new_size = get_size();
	Size2 min_size = get_minimum_size();
	if (p_resize_mode == PRESET_MODE_MINSIZE || p_resize_mode == PRESET_MODE_KEEP_HEIGHT) {
		new_size.x = min_size.x;
	}
	if (p_resize_mode == PRESET_MODE_MINSIZE || p_resize_mode == PRESET_MODE_KEEP_WIDTH) {
		new_size.y = min_size.y;
	}
	float pw = _get_parent_range(0);
	float ph = _get_parent_range(1);
	float w = new_size.x;
	float h = new_size.y;
	float m = p_margin;

	enum Target {
		NEAR,
		CENTRE,
		FAR,
	};
	// Where the left, top, right and bottom edges of each preset land.
	static const Target targets[16][4] = {
		{ NEAR, NEAR, NEAR, NEAR },
		{ FAR, NEAR, FAR, NEAR },
		{ NEAR, FAR, NEAR, FAR },
		{ FAR, FAR, FAR, FAR },
		{ NEAR, CENTRE, NEAR, CENTRE },
		{ CENTRE, NEAR, CENTRE, NEAR },
		{ FAR, CENTRE, FAR, CENTRE },
		{ CENTRE, FAR, CENTRE, FAR },
		{ CENTRE, CENTRE, CENTRE, CENTRE },
		{ NEAR, NEAR, NEAR, FAR },
		{ NEAR, NEAR, FAR, NEAR },
		{ FAR, NEAR, FAR, FAR },
		{ NEAR, FAR, FAR, FAR },
		{ CENTRE, NEAR, CENTRE, FAR },
		{ NEAR, CENTRE, FAR, CENTRE },
		{ NEAR, NEAR, FAR, FAR },
	};
	if (p_preset >= 0 && p_preset <= PRESET_WIDE) {
		const float left[3] = { m, pw / 2 - w / 2, pw - m - w };
		const float top[3] = { m, ph / 2 - h / 2, ph - h - m };
		const float right[3] = { m + w, pw / 2 + w / 2, pw - m };
		const float bottom[3] = { m + h, ph / 2 + h / 2, ph - m };
		data.margin[MARGIN_LEFT] = left[targets[p_preset][0]] - data.anchor[MARGIN_LEFT] * pw;
		data.margin[MARGIN_TOP] = top[targets[p_preset][1]] - data.anchor[MARGIN_TOP] * ph;
		data.margin[MARGIN_RIGHT] = right[targets[p_preset][2]] - data.anchor[MARGIN_RIGHT] * pw;
		data.margin[MARGIN_BOTTOM] = bottom[targets[p_preset][3]] - data.anchor[MARGIN_BOTTOM] * ph;
	}
	_size_changed();
}

void Control::set_anchors_and_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode, int p_margin) {
	set_anchors_preset(p_preset, true);
	set_margins_preset(p_preset, p_resize_mode, p_margin);
}

void Control::set_position(const Point2 &p_point) {
	float pw = _get_parent_range(0);
	float ph = _get_parent_range(1);
	float w0 = Math::floor(data.anchor[MARGIN_RIGHT] * pw + data.margin[MARGIN_RIGHT]) - Math::floor(data.anchor[MARGIN_LEFT] * pw + data.margin[MARGIN_LEFT]);
	float h0 = Math::floor(data.anchor[MARGIN_BOTTOM] * ph + data.margin[MARGIN_BOTTOM]) - Math::floor(data.anchor[MARGIN_TOP] * ph + data.margin[MARGIN_TOP]);
	Size2 minimum = get_combined_minimum_size();
	float w = MAX(w0, minimum.x);
	float h = MAX(h0, minimum.y);
	data.margin[MARGIN_LEFT] = p_point.x - data.anchor[MARGIN_LEFT] * pw;
	data.margin[MARGIN_TOP] = p_point.y - data.anchor[MARGIN_TOP] * ph;
	data.margin[MARGIN_RIGHT] = p_point.x + w - data.anchor[MARGIN_RIGHT] * pw;
	data.margin[MARGIN_BOTTOM] = p_point.y + h - data.anchor[MARGIN_BOTTOM] * ph;
	_size_changed();
}

void Control::set_size(const Size2 &p_size) {
	Size2 minimum = get_combined_minimum_size();
	float w = MAX(p_size.x, minimum.x);
	float h = MAX(p_size.y, minimum.y);
	float pw = _get_parent_range(0);
	float ph = _get_parent_range(1);
	data.margin[MARGIN_RIGHT] = Math::floor(data.anchor[MARGIN_LEFT] * pw + data.margin[MARGIN_LEFT]) + w - data.anchor[MARGIN_RIGHT] * pw;
	data.margin[MARGIN_BOTTOM] = Math::floor(data.anchor[MARGIN_TOP] * ph + data.margin[MARGIN_TOP]) + h - data.anchor[MARGIN_BOTTOM] * ph;
	_size_changed();
}

void Control::set_global_position(const Point2 &p_point) {
	Point2 pos = p_point;
	if (data.parent_canvas_item) {
		pos = data.parent_canvas_item->get_global_transform().affine_inverse().xform(pos);
	}
	set_position(pos);
}

Point2 Control::get_global_position() const {
	return get_global_transform().get_origin();
}

Rect2 Control::get_rect() const {
	return Rect2(get_position(), get_size());
}

Rect2 Control::get_global_rect() const {
	return Rect2(get_global_position(), get_size());
}

Rect2 Control::get_window_rect() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Rect2());
	Rect2 gr = get_global_rect();
	gr.position += get_viewport()->get_visible_rect().position;
	return gr;
}

void Control::set_rotation(float p_radians) {
	data.rotation = p_radians;
	update();
	_notify_transform();
}

void Control::set_rotation_degrees(float p_degrees) {
	set_rotation(p_degrees * 0.017453292519943295);
}

float Control::get_rotation_degrees() const {
	return data.rotation * 57.29577951308232;
}

void Control::set_scale(const Vector2 &p_scale) {
	data.scale = p_scale;
	update();
	_notify_transform();
}

void Control::set_pivot_offset(const Vector2 &p_pivot) {
	data.pivot_offset = p_pivot;
	update();
	_notify_transform();
}

void Control::set_custom_minimum_size(const Size2 &p_custom) {
	if (p_custom == data.custom_minimum_size) {
		return;
	}
	data.custom_minimum_size = p_custom;
	minimum_size_changed();
}

void Control::set_h_grow_direction(GrowDirection p_direction) {
	data.h_grow = p_direction;
	_size_changed();
}

void Control::set_v_grow_direction(GrowDirection p_direction) {
	data.v_grow = p_direction;
	_size_changed();
}

void Control::set_h_size_flags(int p_flags) {
	if (data.h_size_flags == p_flags) {
		return;
	}
	data.h_size_flags = p_flags;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

void Control::set_v_size_flags(int p_flags) {
	if (data.v_size_flags == p_flags) {
		return;
	}
	data.v_size_flags = p_flags;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

void Control::set_stretch_ratio(float p_ratio) {
	if (data.expand == p_ratio) {
		return;
	}
	data.expand = p_ratio;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

void Control::set_clip_contents(bool p_clip) {
	data.clip_contents = p_clip;
	update();
}

void Control::set_disable_visibility_clip(bool p_ignore) {
	data.disable_visibility_clip = p_ignore;
	update();
}

bool Control::is_toplevel_control() const {
	return is_inside_tree() && !data.parent_canvas_item && !data.RI && is_set_as_toplevel();
}

Control *Control::get_root_parent_control() const {
	const CanvasItem *ci = this;
	const Control *root = this;
	while (ci) {
		const Control *c = Object::cast_to<Control>(ci);
		if (c) {
			root = c;
			if (c->data.RI || c->data.MI || c->is_toplevel_control()) {
				break;
			}
		}
		ci = ci->get_parent_item();
	}
	return const_cast<Control *>(root);
}

Transform2D Control::_get_internal_transform() const {
	float c = Math::cos(data.rotation);
	float s = Math::sin(data.rotation);
	Transform2D rot_scale(c * data.scale.x, s * data.scale.x, -s * data.scale.y, c * data.scale.y, 0, 0);
	// About the pivot: translate(p) * R * translate(-p).
	rot_scale.origin = data.pivot_offset - rot_scale.basis_xform(data.pivot_offset);
	return rot_scale;
}

Transform2D Control::get_transform() const {
	Transform2D xform = _get_internal_transform();
	xform.origin += data.pos_cache;
	return xform;
}

void Control::_update_canvas_item_transform() {
	VisualServer::get_singleton()->canvas_item_set_transform(get_canvas_item(), get_transform());
}

// --- Lifecycle ---

void Control::_enter_canvas() {
	Viewport *viewport = get_viewport();
	data.parent = Object::cast_to<Control>(get_parent());

	if (is_set_as_toplevel()) {
		data.SI = viewport->_gui_add_subwindow_control(this);
		if (data.theme.is_null() && data.parent && data.parent->_get_theme_owner()) {
			data.theme_owner = data.parent->_get_theme_owner()->get_instance_id();
			notification(NOTIFICATION_THEME_CHANGED);
		}
		return;
	}

	Node *parent = get_parent();
	Control *parent_control = nullptr;
	bool subwindow = false;
	while (parent) {
		CanvasItem *ci = Object::cast_to<CanvasItem>(parent);
		if (!ci) {
			break;
		}
		if (ci->is_set_as_toplevel()) {
			subwindow = true;
			break;
		}
		parent_control = Object::cast_to<Control>(parent);
		if (parent_control) {
			break;
		}
		parent = parent->get_parent();
	}

	if (parent_control) {
		if (data.theme.is_null() && parent_control->_get_theme_owner()) {
			data.theme_owner = parent_control->_get_theme_owner()->get_instance_id();
			notification(NOTIFICATION_THEME_CHANGED);
		}
	} else if (subwindow) {
		data.SI = viewport->_gui_add_subwindow_control(this);
	} else {
		data.RI = viewport->_gui_add_root_control(this);
	}

	data.parent_canvas_item = get_parent_item();
	if (data.parent_canvas_item) {
		data.parent_canvas_item->connect("item_rect_changed", this, "_size_changed");
	} else {
		viewport->connect("size_changed", this, "_size_changed");
	}
}

void Control::_exit_canvas() {
	Viewport *viewport = get_viewport();
	if (data.parent_canvas_item) {
		data.parent_canvas_item->disconnect("item_rect_changed", this, "_size_changed");
		data.parent_canvas_item = nullptr;
	} else if (!is_set_as_toplevel()) {
		viewport->disconnect("size_changed", this, "_size_changed");
	}
	if (data.MI) {
		viewport->_gui_remove_modal_control(data.MI);
		data.MI = nullptr;
	}
	if (data.SI) {
		viewport->_gui_remove_subwindow_control(data.SI);
		data.SI = nullptr;
	}
	if (data.RI) {
		viewport->_gui_remove_root_control(data.RI);
		data.RI = nullptr;
	}
	data.parent = nullptr;
	data.parent_canvas_item = nullptr;
	// Entering a canvas again finds the owner anew; meanwhile the old one
	// may go away.
	if (data.theme.is_null()) {
		data.theme_owner = 0;
	}
}

void Control::add_child_notify(Node *p_child) {
	Control *child = Object::cast_to<Control>(p_child);
	if (!child) {
		return;
	}
	Control *owner = _get_theme_owner();
	if (child->data.theme.is_null() && owner) {
		_propagate_theme_changed(child, owner);
	}
}

void Control::remove_child_notify(Node *p_child) {
	Control *child = Object::cast_to<Control>(p_child);
	if (!child) {
		return;
	}
	if (child->data.theme_owner && child->data.theme.is_null()) {
		_propagate_theme_changed(child, nullptr);
	}
}

void Control::_notification(int p_what) {
	switch (p_what) {
		case MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST: {
			if (is_inside_tree()) {
				get_viewport()->_gui_unfocus_control(this);
			}
		} break;
		case NOTIFICATION_ENTER_TREE: {
			_size_changed();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			get_viewport()->_gui_remove_control(this);
		} break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			if (data.parent) {
				data.parent->update();
			}
			update();
			if (data.SI) {
				get_viewport()->_gui_set_subwindow_order_dirty();
			}
			if (data.RI) {
				get_viewport()->_gui_set_root_order_dirty();
			}
		} break;
		case NOTIFICATION_DRAW: {
			_update_canvas_item_transform();
			VisualServer::get_singleton()->canvas_item_set_custom_rect(get_canvas_item(), !data.disable_visibility_clip, Rect2(Point2(), get_size()));
			VisualServer::get_singleton()->canvas_item_set_clip(get_canvas_item(), data.clip_contents);
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			if (!is_visible_in_tree()) {
				if (get_viewport()) {
					get_viewport()->_gui_hid_control(this);
				}
				if (is_inside_tree()) {
					_modal_stack_remove();
					minimum_size_changed();
				}
			} else {
				_size_changed();
			}
		} break;
		case NOTIFICATION_ENTER_CANVAS: {
			_enter_canvas();
		} break;
		case NOTIFICATION_EXIT_CANVAS: {
			_exit_canvas();
		} break;
		case NOTIFICATION_RESIZED: {
			emit_signal(SceneStringNames::get_singleton()->resized);
		} break;
		case NOTIFICATION_MOUSE_ENTER: {
			emit_signal(SceneStringNames::get_singleton()->mouse_entered);
		} break;
		case NOTIFICATION_MOUSE_EXIT: {
			emit_signal(SceneStringNames::get_singleton()->mouse_exited);
		} break;
		case NOTIFICATION_FOCUS_ENTER: {
			emit_signal(SceneStringNames::get_singleton()->focus_entered);
			update();
		} break;
		case NOTIFICATION_FOCUS_EXIT: {
			emit_signal(SceneStringNames::get_singleton()->focus_exited);
			update();
		} break;
		case NOTIFICATION_THEME_CHANGED: {
			update();
		} break;
		case NOTIFICATION_MODAL_CLOSE: {
			emit_signal("modal_closed");
		} break;
	}
}

// --- Focus ---

bool Control::has_focus() const {
	return is_inside_tree() && get_viewport()->_gui_control_has_focus(this);
}

Control *Control::get_focus_owner() const {
	ERR_FAIL_COND_V(!is_inside_tree(), NULL);
	return get_viewport()->_gui_get_focus_owner();
}

void Control::grab_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	if (data.focus_mode == FOCUS_NONE) {
		return;
	}
	get_viewport()->_gui_control_grab_focus(this);
}

void Control::release_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	if (!has_focus()) {
		return;
	}
	get_viewport()->_gui_remove_focus();
	update();
}

void Control::set_focus_mode(FocusMode p_focus_mode) {
	if (is_inside_tree() && p_focus_mode == FOCUS_NONE && data.focus_mode != FOCUS_NONE && has_focus()) {
		release_focus();
	}
	data.focus_mode = p_focus_mode;
}

void Control::grab_click_focus() {
	ERR_FAIL_COND(!is_inside_tree());
	get_viewport()->_gui_grab_click_focus(this);
}

void Control::set_focus_neighbour(Margin p_margin, const NodePath &p_neighbour) {
	ERR_FAIL_INDEX(p_margin, 4);
	data.focus_neighbour[p_margin] = p_neighbour;
}

NodePath Control::get_focus_neighbour(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, NodePath());
	return data.focus_neighbour[p_margin];
}

namespace {

// A child the focus walks enter: a visible control that is not top-level.
Control *as_stop(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	if (c && c->is_visible_in_tree() && !c->is_set_as_toplevel()) {
		return c;
	}
	return nullptr;
}

} // namespace

Control *Control::_next_control(Control *p_from) const {
	while (p_from) {
		if (p_from->is_set_as_toplevel()) {
			return nullptr;
		}
		Control *parent = Object::cast_to<Control>(p_from->get_parent());
		if (!parent) {
			return nullptr;
		}
		for (int i = p_from->get_position_in_parent() + 1; i < parent->get_child_count(); i++) {
			Control *c = as_stop(parent->get_child(i));
			if (c) {
				return c;
			}
		}
		p_from = parent;
	}
	return nullptr;
}

Control *Control::_prev_control(Control *p_from) const {
	while (true) {
		Control *last = nullptr;
		for (int i = p_from->get_child_count() - 1; i >= 0; i--) {
			last = as_stop(p_from->get_child(i));
			if (last) {
				break;
			}
		}
		if (!last) {
			return p_from;
		}
		p_from = last;
	}
}

Control *Control::find_next_valid_focus() const {
	Control *self = const_cast<Control *>(this);
	Control *from = self;
	if (!data.focus_next.is_empty()) {
		Node *n = get_node(data.focus_next);
		if (!n) {
			return nullptr;
		}
		Control *c = Object::cast_to<Control>(n);
		if (!c) {
			ERR_EXPLAIN("Next focus node is not a control: " + n->get_name());
			ERR_FAIL_V(NULL);
		}
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
		from = c;
	}

	// A start that the walk can never meet again (hidden, say) must not
	// make it go round for ever.
	bool wrapped = false;
	while (true) {
		Control *next = nullptr;
		for (int i = 0; i < from->get_child_count() && !next; i++) {
			next = as_stop(from->get_child(i));
		}
		if (!next) {
			next = _next_control(from);
		}
		if (!next) {
			if (wrapped) {
				return nullptr;
			}
			wrapped = true;
			// Back to the start of the window.
			for (Control *c = self; c; c = Object::cast_to<Control>(c->get_parent())) {
				if (c->is_set_as_toplevel()) {
					next = c;
					break;
				}
			}
			if (!next) {
				for (Control *c = self; c; c = c->data.parent) {
					if (c->data.SI || c->data.RI) {
						next = c;
						break;
					}
				}
			}
			if (!next) {
				return nullptr;
			}
		}
		if (next == self) {
			return data.focus_mode == FOCUS_ALL ? self : nullptr;
		}
		if (next->data.focus_mode == FOCUS_ALL) {
			return next;
		}
		from = next;
	}
}

Control *Control::find_prev_valid_focus() const {
	Control *self = const_cast<Control *>(this);
	Control *from = self;
	if (!data.focus_prev.is_empty()) {
		Node *n = get_node(data.focus_prev);
		if (!n) {
			return nullptr;
		}
		Control *c = Object::cast_to<Control>(n);
		if (!c) {
			ERR_EXPLAIN("Prev focus node is not a control: " + n->get_name());
			ERR_FAIL_V(NULL);
		}
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
		from = c;
	}

	bool wrapped = false;
	while (true) {
		Control *prev = nullptr;
		if (from->is_set_as_toplevel() || !Object::cast_to<Control>(from->get_parent())) {
			if (wrapped) {
				return nullptr;
			}
			wrapped = true;
			prev = _prev_control(from);
		} else {
			for (int i = from->get_position_in_parent() - 1; i >= 0 && !prev; i--) {
				Control *c = as_stop(from->get_parent()->get_child(i));
				if (c) {
					prev = _prev_control(c);
				}
			}
			if (!prev) {
				prev = Object::cast_to<Control>(from->get_parent());
			}
		}
		if (prev == self) {
			return data.focus_mode == FOCUS_ALL ? self : nullptr;
		}
		if (prev->data.focus_mode == FOCUS_ALL) {
			return prev;
		}
		from = prev;
	}
}

Control *Control::_get_focus_neighbour(Margin p_margin, int p_count) {
	ERR_FAIL_INDEX_V(p_margin, 4, NULL);
	if (p_count >= 512) {
		return nullptr;
	}
	if (!data.focus_neighbour[p_margin].is_empty()) {
		Node *n = get_node(data.focus_neighbour[p_margin]);
		if (!n) {
			return nullptr;
		}
		Control *c = Object::cast_to<Control>(n);
		if (!c) {
			ERR_EXPLAIN("Neighbour focus node is not a control: " + n->get_name());
			ERR_FAIL_V(NULL);
		}
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
		return c->_get_focus_neighbour(p_margin, p_count + 1);
	}

	Point2 points[4];
	global_corners(this, points);
	Vector2 dir = margin_dirs[p_margin];
	float far_extent = -10000000;
	for (int i = 0; i < 4; i++) {
		far_extent = MAX(far_extent, dir.dot(points[i]));
	}

	Node *base = this;
	while (base) {
		Control *c = Object::cast_to<Control>(base);
		if (c && (c->data.SI || c->data.RI)) {
			break;
		}
		base = base->get_parent();
	}
	if (!base) {
		return nullptr;
	}
	float dist = 10000000;
	Control *result = nullptr;
	_window_find_focus_neighbour(dir, base, points, far_extent, dist, &result);
	return result;
}

void Control::_window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, float p_min, float &r_closest_dist, Control **r_closest) {
	if (Object::cast_to<Viewport>(p_at)) {
		return;
	}
	Control *c = Object::cast_to<Control>(p_at);
	if (c && c != this && c->get_focus_mode() == FOCUS_ALL && c->is_visible_in_tree()) {
		Point2 points[4];
		global_corners(c, points);
		float near_extent = 10000000;
		for (int i = 0; i < 4; i++) {
			near_extent = MIN(near_extent, p_dir.dot(points[i]));
		}
		// Only what lies wholly beyond this control's far edge.
		if (near_extent > p_min - 0.00001) {
			for (int i = 0; i < 4; i++) {
				for (int j = 0; j < 4; j++) {
					float d = segment_distance(p_points[i], p_points[(i + 1) % 4], points[j], points[(j + 1) % 4]);
					if (d < r_closest_dist) {
						r_closest_dist = d;
						*r_closest = c;
					}
				}
			}
		}
	}
	for (int i = 0; i < p_at->get_child_count(); i++) {
		Node *child = p_at->get_child(i);
		Control *child_control = Object::cast_to<Control>(child);
		if (child_control && child_control->data.SI) {
			continue;
		}
		_window_find_focus_neighbour(p_dir, child, p_points, p_min, r_closest_dist, r_closest);
	}
}

// --- Input, modal stack, drag and drop, tooltip, cursor ---

bool Control::has_point(const Point2 &p_point) const {
	ScriptInstance *si = const_cast<Control *>(this)->get_script_instance();
	if (si) {
		Variant v = p_point;
		const Variant *args[1] = { &v };
		Variant::CallError ce;
		Variant ret = si->call(SceneStringNames::get_singleton()->has_point, args, 1, ce);
		if (ce.error == Variant::CallError::CALL_OK) {
			return ret;
		}
	}
	return Rect2(Point2(), get_size()).has_point(p_point);
}

bool Control::clips_input() const {
	return false;
}

bool Control::is_text_field() const {
	return false;
}

void Control::set_mouse_filter(MouseFilter p_filter) {
	ERR_FAIL_INDEX(p_filter, 3);
	data.mouse_filter = p_filter;
}

void Control::accept_event() {
	if (is_inside_tree()) {
		get_viewport()->_gui_accept_event();
	}
}

void Control::warp_mouse(const Point2 &p_to_pos) {
	ERR_FAIL_COND(!is_inside_tree());
	get_viewport()->warp_mouse(get_global_transform().xform(p_to_pos));
}

void Control::show_modal(bool p_exclusive) {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(!data.SI);
	if (is_visible_in_tree()) {
		hide();
	}
	ERR_FAIL_COND(data.MI != NULL);
	show();
	raise();
	data.modal_exclusive = p_exclusive;
	data.MI = get_viewport()->_gui_show_modal(this);
	data.modal_frame = Engine::get_singleton()->get_frames_drawn();
}

void Control::_modal_stack_remove() {
	ERR_FAIL_COND(!is_inside_tree());
	if (!data.MI) {
		return;
	}
	List<Control *>::Element *entry = data.MI;
	data.MI = nullptr;
	ObjectID prev_focus_owner = data.modal_prev_focus_owner;
	data.modal_prev_focus_owner = 0;
	get_viewport()->_gui_remove_from_modal_stack(entry, prev_focus_owner);
}

bool Control::is_window_modal_on_top() const {
	if (!is_inside_tree()) {
		return false;
	}
	return get_viewport()->_gui_is_modal_on_top(this);
}

void Control::set_drag_forwarding(Control *p_target) {
	data.drag_owner = p_target ? p_target->get_instance_id() : 0;
}

Variant Control::get_drag_data(const Point2 &p_point) {
	Object *target = data.drag_owner ? ObjectDB::get_instance(data.drag_owner) : nullptr;
	if (target) {
		return target->call("get_drag_data_fw", p_point, this);
	}
	ScriptInstance *si = get_script_instance();
	if (si) {
		Variant v = p_point;
		const Variant *args[1] = { &v };
		Variant::CallError ce;
		Variant ret = si->call(SceneStringNames::get_singleton()->get_drag_data, args, 1, ce);
		if (ce.error == Variant::CallError::CALL_OK) {
			return ret;
		}
	}
	return Variant();
}

bool Control::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	Object *target = data.drag_owner ? ObjectDB::get_instance(data.drag_owner) : nullptr;
	if (target) {
		return target->call("can_drop_data_fw", p_point, p_data, const_cast<Control *>(this));
	}
	ScriptInstance *si = const_cast<Control *>(this)->get_script_instance();
	if (si) {
		Variant v = p_point;
		const Variant *args[2] = { &v, &p_data };
		Variant::CallError ce;
		Variant ret = si->call(SceneStringNames::get_singleton()->can_drop_data, args, 2, ce);
		if (ce.error == Variant::CallError::CALL_OK) {
			return ret;
		}
	}
	return false;
}

void Control::drop_data(const Point2 &p_point, const Variant &p_data) {
	Object *target = data.drag_owner ? ObjectDB::get_instance(data.drag_owner) : nullptr;
	if (target) {
		target->call("drop_data_fw", p_point, p_data, this);
		return;
	}
	ScriptInstance *si = get_script_instance();
	if (si) {
		Variant v = p_point;
		const Variant *args[2] = { &v, &p_data };
		Variant::CallError ce;
		si->call(SceneStringNames::get_singleton()->drop_data, args, 2, ce);
	}
}

void Control::force_drag(const Variant &p_data, Control *p_control) {
	ERR_FAIL_COND(!is_inside_tree());
	ERR_FAIL_COND(p_data.get_type() == Variant::NIL);
	get_viewport()->_gui_force_drag(this, p_data, p_control);
}

void Control::set_drag_preview(Control *p_control) {
	ERR_FAIL_COND(!is_inside_tree());
	get_viewport()->_gui_set_drag_preview(this, p_control);
}

String Control::get_tooltip(const Point2 &p_pos) const {
	return data.tooltip;
}

String Control::_get_tooltip() const {
	return data.tooltip;
}

Control::CursorShape Control::get_cursor_shape(const Point2 &p_pos) const {
	return data.default_cursor;
}

// --- Theme ---

Control *Control::_get_theme_owner() const {
	return data.theme_owner ? Object::cast_to<Control>(ObjectDB::get_instance(data.theme_owner)) : nullptr;
}

void Control::_propagate_theme_changed(CanvasItem *p_at, Control *p_owner, bool p_assign) {
	Control *c = Object::cast_to<Control>(p_at);
	if (c && c != p_owner && c->data.theme.is_valid()) {
		// Under a theme of its own nothing changes.
		return;
	}
	for (int i = 0; i < p_at->get_child_count(); i++) {
		CanvasItem *child = Object::cast_to<CanvasItem>(p_at->get_child(i));
		if (child) {
			_propagate_theme_changed(child, p_owner, p_assign);
		}
	}
	if (c) {
		if (p_assign) {
			c->data.theme_owner = p_owner ? p_owner->get_instance_id() : 0;
		}
		c->notification(NOTIFICATION_THEME_CHANGED);
		c->update();
	}
}

void Control::_theme_changed() {
	_propagate_theme_changed(this, this, false);
}

void Control::set_theme(const Ref<Theme> &p_theme) {
	if (data.theme == p_theme) {
		return;
	}
	if (data.theme.is_valid()) {
		data.theme->disconnect("changed", this, "_theme_changed");
	}
	data.theme = p_theme;
	if (data.theme.is_valid()) {
		data.theme_owner = get_instance_id();
		_propagate_theme_changed(this, this);
	} else {
		Control *parent = Object::cast_to<Control>(get_parent());
		_propagate_theme_changed(this, parent ? parent->_get_theme_owner() : nullptr);
	}
	if (data.theme.is_valid()) {
		data.theme->connect("changed", this, "_theme_changed");
	}
}

Ref<Theme> Control::get_theme() const {
	return data.theme;
}

void Control::_ref_font(Ref<Font> p_sc) {
	if (!data.font_refcount.has(p_sc)) {
		data.font_refcount[p_sc] = 1;
		p_sc->connect("changed", this, "_font_changed");
	} else {
		data.font_refcount[p_sc] += 1;
	}
}

void Control::_unref_font(Ref<Font> p_sc) {
	ERR_FAIL_COND(!data.font_refcount.has(p_sc));
	data.font_refcount[p_sc]--;
	if (data.font_refcount[p_sc] == 0) {
		p_sc->disconnect("changed", this, "_font_changed");
		data.font_refcount.erase(p_sc);
	}
}

void Control::_font_changed() {
	update();
	notification(NOTIFICATION_THEME_CHANGED);
	minimum_size_changed();
}

void Control::add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon) {
	ERR_FAIL_COND(p_icon.is_null());
	data.icon_override[p_name] = p_icon;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

void Control::add_shader_override(const StringName &p_name, const Ref<Shader> &p_shader) {
	ERR_FAIL_COND(p_shader.is_null());
	data.shader_override[p_name] = p_shader;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

void Control::add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style) {
	ERR_FAIL_COND(p_style.is_null());
	data.style_override[p_name] = p_style;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

void Control::add_font_override(const StringName &p_name, const Ref<Font> &p_font) {
	ERR_FAIL_COND(p_font.is_null());
	if (data.font_override.has(p_name)) {
		_unref_font(data.font_override[p_name]);
	}
	data.font_override[p_name] = p_font;
	_ref_font(p_font);
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

void Control::add_color_override(const StringName &p_name, const Color &p_color) {
	data.color_override[p_name] = p_color;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

void Control::add_constant_override(const StringName &p_name, int p_constant) {
	data.constant_override[p_name] = p_constant;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

namespace {

// The six kinds of theme items, seen through one shape so the lookups are
// written once. Each gives the theme's presence test and getter.
struct IconKind {
	typedef Ref<Texture> Value;
	static bool has(const Theme *t, const StringName &n, const StringName &k) { return t->has_icon(n, k); }
	static Value get(const Theme *t, const StringName &n, const StringName &k) { return t->get_icon(n, k); }
};
struct ShaderKind {
	typedef Ref<Shader> Value;
	static bool has(const Theme *t, const StringName &n, const StringName &k) { return t->has_shader(n, k); }
	static Value get(const Theme *t, const StringName &n, const StringName &k) { return t->get_shader(n, k); }
};
struct StyleKind {
	typedef Ref<StyleBox> Value;
	static bool has(const Theme *t, const StringName &n, const StringName &k) { return t->has_stylebox(n, k); }
	static Value get(const Theme *t, const StringName &n, const StringName &k) { return t->get_stylebox(n, k); }
};
struct FontKind {
	typedef Ref<Font> Value;
	static bool has(const Theme *t, const StringName &n, const StringName &k) { return t->has_font(n, k); }
	static Value get(const Theme *t, const StringName &n, const StringName &k) { return t->get_font(n, k); }
};
struct ColorKind {
	typedef Color Value;
	static bool has(const Theme *t, const StringName &n, const StringName &k) { return t->has_color(n, k); }
	static Value get(const Theme *t, const StringName &n, const StringName &k) { return t->get_color(n, k); }
};
struct ConstantKind {
	typedef int Value;
	static bool has(const Theme *t, const StringName &n, const StringName &k) { return t->has_constant(n, k); }
	static Value get(const Theme *t, const StringName &n, const StringName &k) { return t->get_constant(n, k); }
};

// What a lookup answers with no default theme at all.
template <class V>
V neutral_value() {
	return V();
}
template <>
Color neutral_value<Color>() {
	return Color(0, 0, 0, 1);
}
template <>
int neutral_value<int>() {
	return 0;
}

StringName search_type(const Control *p_control, const StringName &p_type) {
	return is_empty_type(p_type) ? p_control->get_class_name() : p_type;
}

// The owner walk: from the innermost owner outwards, each theme along the
// class chain. An owner that is gone ends the walk; one without a theme is
// passed over.
template <class Kind>
bool find_in_owners(const Control *p_owner, const StringName &p_name, const StringName &p_type, typename Kind::Value *r_value) {
	const Control *owner = p_owner;
	while (owner) {
		Ref<Theme> theme = owner->get_theme();
		if (theme.is_valid()) {
			for (StringName class_name = p_type; class_name != StringName(); class_name = ClassDB::get_parent_class_nocheck(class_name)) {
				if (Kind::has(theme.ptr(), p_name, class_name)) {
					if (r_value) {
						*r_value = Kind::get(theme.ptr(), p_name, class_name);
					}
					return true;
				}
			}
		}
		Control *parent = Object::cast_to<Control>(owner->get_parent());
		owner = parent ? parent->get_theme_owner() : nullptr;
	}
	return false;
}

template <class Kind, class Table>
typename Kind::Value lookup(const Control *p_control, const Table &p_overrides, const StringName &p_name, const StringName &p_type, bool p_chain_in_default) {
	if (is_empty_type(p_type)) {
		const typename Kind::Value *value = p_overrides.getptr(p_name);
		if (value) {
			return *value;
		}
	}
	StringName type = search_type(p_control, p_type);
	typename Kind::Value found;
	if (find_in_owners<Kind>(p_control->get_theme_owner(), p_name, type, &found)) {
		return found;
	}
	Ref<Theme> def = Theme::get_default();
	if (def.is_null()) {
		return neutral_value<typename Kind::Value>();
	}
	if (p_chain_in_default) {
		for (StringName class_name = type; class_name != StringName(); class_name = ClassDB::get_parent_class_nocheck(class_name)) {
			if (Kind::has(def.ptr(), p_name, class_name)) {
				return Kind::get(def.ptr(), p_name, class_name);
			}
		}
	}
	return Kind::get(def.ptr(), p_name, type);
}

template <class Kind, class Table>
bool presence(const Control *p_control, const Table &p_overrides, const StringName &p_name, const StringName &p_type) {
	if (is_empty_type(p_type) && p_overrides.has(p_name)) {
		return true;
	}
	StringName type = search_type(p_control, p_type);
	if (find_in_owners<Kind>(p_control->get_theme_owner(), p_name, type, nullptr)) {
		return true;
	}
	Ref<Theme> def = Theme::get_default();
	return def.is_valid() && Kind::has(def.ptr(), p_name, type);
}

} // namespace

Ref<Texture> Control::get_icon(const StringName &p_name, const StringName &p_type) const {
	return lookup<IconKind>(this, data.icon_override, p_name, p_type, false);
}

Ref<Shader> Control::get_shader(const StringName &p_name, const StringName &p_type) const {
	return lookup<ShaderKind>(this, data.shader_override, p_name, p_type, false);
}

Ref<StyleBox> Control::get_stylebox(const StringName &p_name, const StringName &p_type) const {
	return lookup<StyleKind>(this, data.style_override, p_name, p_type, true);
}

Ref<Font> Control::get_font(const StringName &p_name, const StringName &p_type) const {
	if (is_empty_type(p_type)) {
		const Ref<Font> *font = data.font_override.getptr(p_name);
		if (font) {
			return *font;
		}
	}
	StringName type = search_type(this, p_type);
	// Each owner's default theme font comes before any outer theme.
	const Control *owner = _get_theme_owner();
	while (owner) {
		Ref<Theme> theme = owner->data.theme;
		if (theme.is_valid()) {
			for (StringName class_name = type; class_name != StringName(); class_name = ClassDB::get_parent_class_nocheck(class_name)) {
				if (theme->has_font(p_name, class_name)) {
					return theme->get_font(p_name, class_name);
				}
			}
			if (theme->get_default_theme_font().is_valid()) {
				return theme->get_default_theme_font();
			}
		}
		Control *parent = Object::cast_to<Control>(owner->get_parent());
		owner = parent ? parent->_get_theme_owner() : nullptr;
	}
	Ref<Theme> def = Theme::get_default();
	if (def.is_null()) {
		return Ref<Font>();
	}
	return def->get_font(p_name, type);
}

Color Control::get_color(const StringName &p_name, const StringName &p_type) const {
	return lookup<ColorKind>(this, data.color_override, p_name, p_type, false);
}

int Control::get_constant(const StringName &p_name, const StringName &p_type) const {
	return lookup<ConstantKind>(this, data.constant_override, p_name, p_type, false);
}

bool Control::has_icon_override(const StringName &p_name) const {
	return data.icon_override.has(p_name);
}

bool Control::has_shader_override(const StringName &p_name) const {
	return data.shader_override.has(p_name);
}

bool Control::has_stylebox_override(const StringName &p_name) const {
	return data.style_override.has(p_name);
}

bool Control::has_font_override(const StringName &p_name) const {
	return data.font_override.has(p_name);
}

bool Control::has_color_override(const StringName &p_name) const {
	return data.color_override.has(p_name);
}

bool Control::has_constant_override(const StringName &p_name) const {
	return data.constant_override.has(p_name);
}

bool Control::has_icon(const StringName &p_name, const StringName &p_type) const {
	return presence<IconKind>(this, data.icon_override, p_name, p_type);
}

bool Control::has_shader(const StringName &p_name, const StringName &p_type) const {
	return presence<ShaderKind>(this, data.shader_override, p_name, p_type);
}

bool Control::has_stylebox(const StringName &p_name, const StringName &p_type) const {
	return presence<StyleKind>(this, data.style_override, p_name, p_type);
}

bool Control::has_font(const StringName &p_name, const StringName &p_type) const {
	return presence<FontKind>(this, data.font_override, p_name, p_type);
}

bool Control::has_color(const StringName &p_name, const StringName &p_type) const {
	return presence<ColorKind>(this, data.color_override, p_name, p_type);
}

bool Control::has_constant(const StringName &p_name, const StringName &p_type) const {
	return presence<ConstantKind>(this, data.constant_override, p_name, p_type);
}

// --- Stored theme overrides ---

namespace {

// The prefixes in the order every operation tests and lists them.
const char *const override_prefixes[6] = { "custom_icons/", "custom_shaders/", "custom_styles/", "custom_fonts/", "custom_colors/", "custom_constants/" };

// The kind whose prefix begins p_name, or -1.
int override_kind(const String &p_name) {
	for (int i = 0; i < 6; i++) {
		if (p_name.begins_with(override_prefixes[i])) {
			return i;
		}
	}
	return -1;
}

StringName override_item(const String &p_name) {
	return p_name.get_slicec('/', 1);
}

} // namespace

bool Control::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (!name.begins_with("custom")) {
		return false;
	}
	int kind = override_kind(name);
	if (kind < 0) {
		return false;
	}
	StringName dname = override_item(name);

	if (p_value.get_type() == Variant::NIL) {
		switch (kind) {
			case 0:
				data.icon_override.erase(dname);
				break;
			case 1:
				data.shader_override.erase(dname);
				break;
			case 2:
				data.style_override.erase(dname);
				break;
			case 3:
				if (data.font_override.has(dname)) {
					_unref_font(data.font_override[dname]);
				}
				data.font_override.erase(dname);
				break;
			case 4:
				data.color_override.erase(dname);
				break;
			case 5:
				data.constant_override.erase(dname);
				break;
		}
		notification(NOTIFICATION_THEME_CHANGED);
		update();
		return true;
	}

	switch (kind) {
		case 0:
			notification(NOTIFICATION_THEME_CHANGED);
			add_icon_override(dname, p_value);
			break;
		case 1:
			add_shader_override(dname, p_value);
			notification(NOTIFICATION_THEME_CHANGED);
			break;
		case 2:
			add_style_override(dname, p_value);
			notification(NOTIFICATION_THEME_CHANGED);
			break;
		case 3:
			add_font_override(dname, p_value);
			notification(NOTIFICATION_THEME_CHANGED);
			break;
		case 4:
			add_color_override(dname, p_value);
			notification(NOTIFICATION_THEME_CHANGED);
			break;
		case 5:
			add_constant_override(dname, p_value);
			notification(NOTIFICATION_THEME_CHANGED);
			break;
	}
	return true;
}

bool Control::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (!name.begins_with("custom")) {
		return false;
	}
	int kind = override_kind(name);
	if (kind < 0) {
		return false;
	}
	StringName dname = override_item(name);
	r_ret = Variant();
	switch (kind) {
		case 0:
			if (data.icon_override.has(dname)) {
				r_ret = data.icon_override[dname];
			}
			break;
		case 1:
			if (data.shader_override.has(dname)) {
				r_ret = data.shader_override[dname];
			}
			break;
		case 2:
			if (data.style_override.has(dname)) {
				r_ret = data.style_override[dname];
			}
			break;
		case 3:
			if (data.font_override.has(dname)) {
				r_ret = data.font_override[dname];
			}
			break;
		case 4:
			if (data.color_override.has(dname)) {
				r_ret = data.color_override[dname];
			}
			break;
		case 5:
			if (data.constant_override.has(dname)) {
				r_ret = data.constant_override[dname];
			}
			break;
	}
	return true;
}

void Control::_get_property_list(List<PropertyInfo> *p_list) const {
	Ref<Theme> theme = data.theme.is_valid() ? data.theme : Theme::get_default();
	if (theme.is_null()) {
		return;
	}
	StringName type = get_class_name();
	struct Kind {
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
	};
	const Kind kinds[6] = {
		{ Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" },
		{ Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "CanvasItemShader,CanvasItemShaderGraph" },
		{ Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "StyleBox" },
		{ Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Font" },
		{ Variant::COLOR, PROPERTY_HINT_NONE, "" },
		{ Variant::INT, PROPERTY_HINT_RANGE, "-16384,16384" },
	};
	for (int k = 0; k < 6; k++) {
		List<StringName> names;
		switch (k) {
			case 0:
				theme->get_icon_list(type, &names);
				break;
			case 1:
				theme->get_shader_list(type, &names);
				break;
			case 2:
				theme->get_stylebox_list(type, &names);
				break;
			case 3:
				theme->get_font_list(type, &names);
				break;
			case 4:
				theme->get_color_list(type, &names);
				break;
			case 5:
				theme->get_constant_list(type, &names);
				break;
		}
		for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
			bool overridden = false;
			switch (k) {
				case 0:
					overridden = data.icon_override.has(E->get());
					break;
				case 1:
					overridden = data.shader_override.has(E->get());
					break;
				case 2:
					overridden = data.style_override.has(E->get());
					break;
				case 3:
					overridden = data.font_override.has(E->get());
					break;
				case 4:
					overridden = data.color_override.has(E->get());
					break;
				case 5:
					overridden = data.constant_override.has(E->get());
					break;
			}
			uint32_t usage = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CHECKABLE;
			if (overridden) {
				usage |= PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_CHECKED;
			}
			p_list->push_back(PropertyInfo(kinds[k].type, String(override_prefixes[k]) + String(E->get()), kinds[k].hint, kinds[k].hint_string, usage));
		}
	}
}

void Control::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	Node::get_argument_options(p_function, p_idx, r_options);
	if (p_idx != 0) {
		return;
	}
	String name = p_function;
	int kind = -1;
	if (name == "add_color_override" || name == "has_color" || name == "has_color_override" || name == "get_color") {
		kind = 4;
	} else if (name == "add_stylebox_override" || name == "has_stylebox" || name == "has_stylebox_override" || name == "get_stylebox") {
		kind = 2;
	} else if (name == "add_font_override" || name == "has_font" || name == "has_font_override" || name == "get_font") {
		kind = 3;
	} else if (name == "add_constant_override" || name == "has_constant" || name == "has_constant_override" || name == "get_constant") {
		kind = 5;
	}
	Ref<Theme> def = Theme::get_default();
	if (kind < 0 || def.is_null()) {
		return;
	}
	List<StringName> names;
	StringName type = get_class();
	switch (kind) {
		case 2:
			def->get_stylebox_list(type, &names);
			break;
		case 3:
			def->get_font_list(type, &names);
			break;
		case 4:
			def->get_color_list(type, &names);
			break;
		case 5:
			def->get_constant_list(type, &names);
			break;
	}
	names.sort_custom<StringName::AlphCompare>();
	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		r_options->push_back("\"" + String(E->get()) + "\"");
	}
}

// --- Script face ---

void Control::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_size_changed"), &Control::_size_changed);
	ClassDB::bind_method(D_METHOD("_update_minimum_size"), &Control::_update_minimum_size);
	ClassDB::bind_method(D_METHOD("get_minimum_size"), &Control::get_minimum_size);
	ClassDB::bind_method(D_METHOD("get_combined_minimum_size"), &Control::get_combined_minimum_size);
	ClassDB::bind_method(D_METHOD("set_anchors_preset", "preset", "keep_margin"), &Control::set_anchors_preset, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("set_margins_preset", "preset", "resize_mode", "margin"), &Control::set_margins_preset, DEFVAL(PRESET_MODE_MINSIZE), DEFVAL(0));
	ClassDB::bind_method(D_METHOD("set_anchors_and_margins_preset", "preset", "resize_mode", "margin"), &Control::set_anchors_and_margins_preset, DEFVAL(PRESET_MODE_MINSIZE), DEFVAL(0));
	ClassDB::bind_method(D_METHOD("set_anchor", "margin", "anchor", "keep_margin", "push_opposite_anchor"), &Control::set_anchor, DEFVAL(false), DEFVAL(true));
	ClassDB::bind_method(D_METHOD("_set_anchor", "margin", "anchor"), &Control::_set_anchor);
	ClassDB::bind_method(D_METHOD("get_anchor", "margin"), &Control::get_anchor);
	ClassDB::bind_method(D_METHOD("set_margin", "margin", "offset"), &Control::set_margin);
	ClassDB::bind_method(D_METHOD("set_anchor_and_margin", "margin", "anchor", "offset", "push_opposite_anchor"), &Control::set_anchor_and_margin, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("set_begin", "position"), &Control::set_begin);
	ClassDB::bind_method(D_METHOD("set_end", "position"), &Control::set_end);
	ClassDB::bind_method(D_METHOD("set_position", "position"), &Control::set_position);
	ClassDB::bind_method(D_METHOD("set_size", "size"), &Control::set_size);
	ClassDB::bind_method(D_METHOD("set_custom_minimum_size", "size"), &Control::set_custom_minimum_size);
	ClassDB::bind_method(D_METHOD("set_global_position", "position"), &Control::set_global_position);
	ClassDB::bind_method(D_METHOD("set_rotation", "radians"), &Control::set_rotation);
	ClassDB::bind_method(D_METHOD("set_rotation_degrees", "degrees"), &Control::set_rotation_degrees);
	ClassDB::bind_method(D_METHOD("set_scale", "scale"), &Control::set_scale);
	ClassDB::bind_method(D_METHOD("set_pivot_offset", "pivot_offset"), &Control::set_pivot_offset);
	ClassDB::bind_method(D_METHOD("get_margin", "margin"), &Control::get_margin);
	ClassDB::bind_method(D_METHOD("get_begin"), &Control::get_begin);
	ClassDB::bind_method(D_METHOD("get_end"), &Control::get_end);
	ClassDB::bind_method(D_METHOD("get_position"), &Control::get_position);
	ClassDB::bind_method(D_METHOD("get_size"), &Control::get_size);
	ClassDB::bind_method(D_METHOD("get_rotation"), &Control::get_rotation);
	ClassDB::bind_method(D_METHOD("get_rotation_degrees"), &Control::get_rotation_degrees);
	ClassDB::bind_method(D_METHOD("get_scale"), &Control::get_scale);
	ClassDB::bind_method(D_METHOD("get_pivot_offset"), &Control::get_pivot_offset);
	ClassDB::bind_method(D_METHOD("get_custom_minimum_size"), &Control::get_custom_minimum_size);
	ClassDB::bind_method(D_METHOD("get_parent_area_size"), &Control::get_parent_area_size);
	ClassDB::bind_method(D_METHOD("get_global_position"), &Control::get_global_position);
	ClassDB::bind_method(D_METHOD("get_rect"), &Control::get_rect);
	ClassDB::bind_method(D_METHOD("get_global_rect"), &Control::get_global_rect);
	ClassDB::bind_method(D_METHOD("set_h_size_flags", "flags"), &Control::set_h_size_flags);
	ClassDB::bind_method(D_METHOD("get_h_size_flags"), &Control::get_h_size_flags);
	ClassDB::bind_method(D_METHOD("set_stretch_ratio", "ratio"), &Control::set_stretch_ratio);
	ClassDB::bind_method(D_METHOD("get_stretch_ratio"), &Control::get_stretch_ratio);
	ClassDB::bind_method(D_METHOD("set_v_size_flags", "flags"), &Control::set_v_size_flags);
	ClassDB::bind_method(D_METHOD("get_v_size_flags"), &Control::get_v_size_flags);
	ClassDB::bind_method(D_METHOD("get_parent_control"), &Control::get_parent_control);
	ClassDB::bind_method(D_METHOD("set_h_grow_direction", "direction"), &Control::set_h_grow_direction);
	ClassDB::bind_method(D_METHOD("get_h_grow_direction"), &Control::get_h_grow_direction);
	ClassDB::bind_method(D_METHOD("set_v_grow_direction", "direction"), &Control::set_v_grow_direction);
	ClassDB::bind_method(D_METHOD("get_v_grow_direction"), &Control::get_v_grow_direction);
	ClassDB::bind_method(D_METHOD("set_clip_contents", "enable"), &Control::set_clip_contents);
	ClassDB::bind_method(D_METHOD("is_clipping_contents"), &Control::is_clipping_contents);
	ClassDB::bind_method(D_METHOD("minimum_size_changed"), &Control::minimum_size_changed);

	ClassDB::bind_method(D_METHOD("set_focus_mode", "mode"), &Control::set_focus_mode);
	ClassDB::bind_method(D_METHOD("get_focus_mode"), &Control::get_focus_mode);
	ClassDB::bind_method(D_METHOD("has_focus"), &Control::has_focus);
	ClassDB::bind_method(D_METHOD("grab_focus"), &Control::grab_focus);
	ClassDB::bind_method(D_METHOD("release_focus"), &Control::release_focus);
	ClassDB::bind_method(D_METHOD("get_focus_owner"), &Control::get_focus_owner);
	ClassDB::bind_method(D_METHOD("set_focus_neighbour", "margin", "neighbour"), &Control::set_focus_neighbour);
	ClassDB::bind_method(D_METHOD("get_focus_neighbour", "margin"), &Control::get_focus_neighbour);
	ClassDB::bind_method(D_METHOD("set_focus_next", "next"), &Control::set_focus_next);
	ClassDB::bind_method(D_METHOD("get_focus_next"), &Control::get_focus_next);
	ClassDB::bind_method(D_METHOD("set_focus_previous", "previous"), &Control::set_focus_previous);
	ClassDB::bind_method(D_METHOD("get_focus_previous"), &Control::get_focus_previous);
	ClassDB::bind_method(D_METHOD("grab_click_focus"), &Control::grab_click_focus);

	ClassDB::bind_method(D_METHOD("set_theme", "theme"), &Control::set_theme);
	ClassDB::bind_method(D_METHOD("get_theme"), &Control::get_theme);
	ClassDB::bind_method(D_METHOD("add_icon_override", "name", "texture"), &Control::add_icon_override);
	ClassDB::bind_method(D_METHOD("add_shader_override", "name", "shader"), &Control::add_shader_override);
	ClassDB::bind_method(D_METHOD("add_stylebox_override", "name", "stylebox"), &Control::add_style_override);
	ClassDB::bind_method(D_METHOD("add_font_override", "name", "font"), &Control::add_font_override);
	ClassDB::bind_method(D_METHOD("add_color_override", "name", "color"), &Control::add_color_override);
	ClassDB::bind_method(D_METHOD("add_constant_override", "name", "constant"), &Control::add_constant_override);
	ClassDB::bind_method(D_METHOD("get_icon", "name", "type"), &Control::get_icon, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("get_stylebox", "name", "type"), &Control::get_stylebox, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("get_font", "name", "type"), &Control::get_font, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("get_color", "name", "type"), &Control::get_color, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("get_constant", "name", "type"), &Control::get_constant, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("has_icon_override", "name"), &Control::has_icon_override);
	ClassDB::bind_method(D_METHOD("has_shader_override", "name"), &Control::has_shader_override);
	ClassDB::bind_method(D_METHOD("has_stylebox_override", "name"), &Control::has_stylebox_override);
	ClassDB::bind_method(D_METHOD("has_font_override", "name"), &Control::has_font_override);
	ClassDB::bind_method(D_METHOD("has_color_override", "name"), &Control::has_color_override);
	ClassDB::bind_method(D_METHOD("has_constant_override", "name"), &Control::has_constant_override);
	ClassDB::bind_method(D_METHOD("has_icon", "name", "type"), &Control::has_icon, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("has_stylebox", "name", "type"), &Control::has_stylebox, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("has_font", "name", "type"), &Control::has_font, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("has_color", "name", "type"), &Control::has_color, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("has_constant", "name", "type"), &Control::has_constant, DEFVAL(""));
	ClassDB::bind_method(D_METHOD("_theme_changed"), &Control::_theme_changed);
	ClassDB::bind_method(D_METHOD("_font_changed"), &Control::_font_changed);

	ClassDB::bind_method(D_METHOD("accept_event"), &Control::accept_event);
	ClassDB::bind_method(D_METHOD("show_modal", "exclusive"), &Control::show_modal, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("set_tooltip", "tooltip"), &Control::set_tooltip);
	ClassDB::bind_method(D_METHOD("get_tooltip", "at_position"), &Control::get_tooltip, DEFVAL(Point2()));
	ClassDB::bind_method(D_METHOD("_get_tooltip"), &Control::_get_tooltip);
	ClassDB::bind_method(D_METHOD("set_default_cursor_shape", "shape"), &Control::set_default_cursor_shape);
	ClassDB::bind_method(D_METHOD("get_default_cursor_shape"), &Control::get_default_cursor_shape);
	ClassDB::bind_method(D_METHOD("get_cursor_shape", "position"), &Control::get_cursor_shape, DEFVAL(Point2()));
	ClassDB::bind_method(D_METHOD("force_drag", "data", "preview"), &Control::force_drag);
	ClassDB::bind_method(D_METHOD("set_mouse_filter", "filter"), &Control::set_mouse_filter);
	ClassDB::bind_method(D_METHOD("get_mouse_filter"), &Control::get_mouse_filter);
	ClassDB::bind_method(D_METHOD("set_drag_forwarding", "target"), &Control::set_drag_forwarding);
	ClassDB::bind_method(D_METHOD("set_drag_preview", "control"), &Control::set_drag_preview);
	ClassDB::bind_method(D_METHOD("warp_mouse", "to_position"), &Control::warp_mouse);

	ADD_GROUP("Anchor", "anchor_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_left", PROPERTY_HINT_RANGE, "0,1,0.01"), "_set_anchor", "get_anchor", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_top", PROPERTY_HINT_RANGE, "0,1,0.01"), "_set_anchor", "get_anchor", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_right", PROPERTY_HINT_RANGE, "0,1,0.01"), "_set_anchor", "get_anchor", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_bottom", PROPERTY_HINT_RANGE, "0,1,0.01"), "_set_anchor", "get_anchor", MARGIN_BOTTOM);

	const uint32_t nonzero = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	const uint32_t nonone = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONONE;
	ADD_GROUP("Margin", "margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_left", PROPERTY_HINT_RANGE, "-4096,4096", nonzero), "set_margin", "get_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_top", PROPERTY_HINT_RANGE, "-4096,4096", nonzero), "set_margin", "get_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_right", PROPERTY_HINT_RANGE, "-4096,4096", nonzero), "set_margin", "get_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_bottom", PROPERTY_HINT_RANGE, "-4096,4096", nonzero), "set_margin", "get_margin", MARGIN_BOTTOM);

	ADD_GROUP("Grow Direction", "grow_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "grow_horizontal", PROPERTY_HINT_ENUM, "Begin,End", nonone), "set_h_grow_direction", "get_h_grow_direction");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "grow_vertical", PROPERTY_HINT_ENUM, "Begin,End", nonone), "set_v_grow_direction", "get_v_grow_direction");

	ADD_GROUP("Rect", "rect_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORE_IF_NONZERO), "set_position", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_global_position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORE_IF_NONZERO), "set_global_position", "get_global_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_size", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORE_IF_NONZERO), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_min_size", PROPERTY_HINT_NONE, "", nonzero), "set_custom_minimum_size", "get_custom_minimum_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rect_rotation", PROPERTY_HINT_RANGE, "-1080,1080,0.01", nonzero), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_scale", PROPERTY_HINT_NONE, "", nonone), "set_scale", "get_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_pivot_offset", PROPERTY_HINT_NONE, "", nonone), "set_pivot_offset", "get_pivot_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rect_clip_content"), "set_clip_contents", "is_clipping_contents");

	ADD_GROUP("Hint", "hint_");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "hint_tooltip", PROPERTY_HINT_MULTILINE_TEXT, "", nonzero), "set_tooltip", "_get_tooltip");

	ADD_GROUP("Focus", "focus_");
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_left", PROPERTY_HINT_NONE, "", nonzero), "set_focus_neighbour", "get_focus_neighbour", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_top", PROPERTY_HINT_NONE, "", nonzero), "set_focus_neighbour", "get_focus_neighbour", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_right", PROPERTY_HINT_NONE, "", nonzero), "set_focus_neighbour", "get_focus_neighbour", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_bottom", PROPERTY_HINT_NONE, "", nonzero), "set_focus_neighbour", "get_focus_neighbour", MARGIN_BOTTOM);
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "focus_next", PROPERTY_HINT_NONE, "", nonzero), "set_focus_next", "get_focus_next");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "focus_previous", PROPERTY_HINT_NONE, "", nonzero), "set_focus_previous", "get_focus_previous");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "focus_mode", PROPERTY_HINT_ENUM, "None,Click,All", nonzero), "set_focus_mode", "get_focus_mode");

	ADD_GROUP("Mouse", "mouse_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mouse_filter", PROPERTY_HINT_ENUM, "Stop,Pass,Ignore"), "set_mouse_filter", "get_mouse_filter");
	// "Vertial" is the name the editors have always shown.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mouse_default_cursor_shape", PROPERTY_HINT_ENUM, "Arrow,Ibeam,Pointing hand,Cross,Wait,Busy,Drag,Can drop,Forbidden,Vertical resize,Horizontal resize,Secondary diagonal resize,Main diagonal resize,Move,Vertial split,Horizontal split,Help"), "set_default_cursor_shape", "get_default_cursor_shape");

	ADD_GROUP("Size Flags", "size_flags_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "size_flags_horizontal", PROPERTY_HINT_FLAGS, "Fill,Expand,Shrink Center,Shrink End"), "set_h_size_flags", "get_h_size_flags");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "size_flags_vertical", PROPERTY_HINT_FLAGS, "Fill,Expand,Shrink Center,Shrink End"), "set_v_size_flags", "get_v_size_flags");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "size_flags_stretch_ratio", PROPERTY_HINT_RANGE, "0,128,0.01", nonone), "set_stretch_ratio", "get_stretch_ratio");

	ADD_GROUP("Theme", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "theme", PROPERTY_HINT_RESOURCE_TYPE, "Theme", nonzero), "set_theme", "get_theme");
	ADD_GROUP("", "");

	BIND_ENUM_CONSTANT(FOCUS_NONE);
	BIND_ENUM_CONSTANT(FOCUS_CLICK);
	BIND_ENUM_CONSTANT(FOCUS_ALL);

	BIND_CONSTANT(NOTIFICATION_RESIZED);
	BIND_CONSTANT(NOTIFICATION_MOUSE_ENTER);
	BIND_CONSTANT(NOTIFICATION_MOUSE_EXIT);
	BIND_CONSTANT(NOTIFICATION_FOCUS_ENTER);
	BIND_CONSTANT(NOTIFICATION_FOCUS_EXIT);
	BIND_CONSTANT(NOTIFICATION_THEME_CHANGED);
	BIND_CONSTANT(NOTIFICATION_MODAL_CLOSE);
	BIND_CONSTANT(NOTIFICATION_SCROLL_BEGIN);
	BIND_CONSTANT(NOTIFICATION_SCROLL_END);

	BIND_ENUM_CONSTANT(CURSOR_ARROW);
	BIND_ENUM_CONSTANT(CURSOR_IBEAM);
	BIND_ENUM_CONSTANT(CURSOR_POINTING_HAND);
	BIND_ENUM_CONSTANT(CURSOR_CROSS);
	BIND_ENUM_CONSTANT(CURSOR_WAIT);
	BIND_ENUM_CONSTANT(CURSOR_BUSY);
	BIND_ENUM_CONSTANT(CURSOR_DRAG);
	BIND_ENUM_CONSTANT(CURSOR_CAN_DROP);
	BIND_ENUM_CONSTANT(CURSOR_FORBIDDEN);
	BIND_ENUM_CONSTANT(CURSOR_VSIZE);
	BIND_ENUM_CONSTANT(CURSOR_HSIZE);
	BIND_ENUM_CONSTANT(CURSOR_BDIAGSIZE);
	BIND_ENUM_CONSTANT(CURSOR_FDIAGSIZE);
	BIND_ENUM_CONSTANT(CURSOR_MOVE);
	BIND_ENUM_CONSTANT(CURSOR_VSPLIT);
	BIND_ENUM_CONSTANT(CURSOR_HSPLIT);
	BIND_ENUM_CONSTANT(CURSOR_HELP);

	BIND_ENUM_CONSTANT(PRESET_TOP_LEFT);
	BIND_ENUM_CONSTANT(PRESET_TOP_RIGHT);
	BIND_ENUM_CONSTANT(PRESET_BOTTOM_LEFT);
	BIND_ENUM_CONSTANT(PRESET_BOTTOM_RIGHT);
	BIND_ENUM_CONSTANT(PRESET_CENTER_LEFT);
	BIND_ENUM_CONSTANT(PRESET_CENTER_TOP);
	BIND_ENUM_CONSTANT(PRESET_CENTER_RIGHT);
	BIND_ENUM_CONSTANT(PRESET_CENTER_BOTTOM);
	BIND_ENUM_CONSTANT(PRESET_CENTER);
	BIND_ENUM_CONSTANT(PRESET_LEFT_WIDE);
	BIND_ENUM_CONSTANT(PRESET_TOP_WIDE);
	BIND_ENUM_CONSTANT(PRESET_RIGHT_WIDE);
	BIND_ENUM_CONSTANT(PRESET_BOTTOM_WIDE);
	BIND_ENUM_CONSTANT(PRESET_VCENTER_WIDE);
	BIND_ENUM_CONSTANT(PRESET_HCENTER_WIDE);
	BIND_ENUM_CONSTANT(PRESET_WIDE);

	BIND_ENUM_CONSTANT(PRESET_MODE_MINSIZE);
	BIND_ENUM_CONSTANT(PRESET_MODE_KEEP_WIDTH);
	BIND_ENUM_CONSTANT(PRESET_MODE_KEEP_HEIGHT);
	BIND_ENUM_CONSTANT(PRESET_MODE_KEEP_SIZE);

	BIND_ENUM_CONSTANT(SIZE_FILL);
	BIND_ENUM_CONSTANT(SIZE_EXPAND);
	BIND_ENUM_CONSTANT(SIZE_EXPAND_FILL);
	BIND_ENUM_CONSTANT(SIZE_SHRINK_CENTER);
	BIND_ENUM_CONSTANT(SIZE_SHRINK_END);

	BIND_ENUM_CONSTANT(MOUSE_FILTER_STOP);
	BIND_ENUM_CONSTANT(MOUSE_FILTER_PASS);
	BIND_ENUM_CONSTANT(MOUSE_FILTER_IGNORE);

	BIND_ENUM_CONSTANT(GROW_DIRECTION_BEGIN);
	BIND_ENUM_CONSTANT(GROW_DIRECTION_END);

	BIND_ENUM_CONSTANT(ANCHOR_BEGIN);
	BIND_ENUM_CONSTANT(ANCHOR_END);

	ADD_SIGNAL(MethodInfo("resized"));
	ADD_SIGNAL(MethodInfo("gui_input", PropertyInfo(Variant::OBJECT, "ev", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));
	ADD_SIGNAL(MethodInfo("focus_entered"));
	ADD_SIGNAL(MethodInfo("focus_exited"));
	ADD_SIGNAL(MethodInfo("size_flags_changed"));
	ADD_SIGNAL(MethodInfo("minimum_size_changed"));
	ADD_SIGNAL(MethodInfo("modal_closed"));
}

Control::Control() {
}

Control::~Control() {
}
