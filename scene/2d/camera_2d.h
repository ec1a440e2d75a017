#ifndef SCENE_2D_CAMERA_2D_H
#define SCENE_2D_CAMERA_2D_H

// Camera2D: while current, sets its viewport's canvas transform from its
// own global position, the viewport's size, drag margins, smoothing, limits,
// zoom and offsets, and tells the parallax backgrounds of that viewport
// through the group "__cameras_<viewport id>".

#include "core/layout_enums.h"
#include "scene/2d/node_2d.h"

class Viewport;

class Camera2D : public Node2D {
	ZVCLASS(Camera2D, Node2D);

public:
	enum AnchorMode {
		ANCHOR_MODE_FIXED_TOP_LEFT,
		ANCHOR_MODE_DRAG_CENTER,
	};

protected:
	Point2 camera_pos;
	Point2 smoothed_camera_pos;
	bool first = true; // the next computation snaps to the node

	ObjectID custom_viewport_id = 0; // the custom viewport is looked up by it
	Viewport *custom_viewport = nullptr;
	Viewport *viewport = nullptr;

	StringName group_name;
	StringName canvas_group_name;
	RID canvas;
	Vector2 offset;
	Vector2 zoom = Vector2(1, 1);
	AnchorMode anchor_mode = ANCHOR_MODE_DRAG_CENTER;
	bool rotating = false;
	bool current = false;
	float smoothing = 5.0;
	bool smoothing_enabled = false;
	int limit[4] = { -10000000, -10000000, 10000000, 10000000 };
	bool limit_smoothing_enabled = false;
	float drag_margin[4] = { 0.2, 0.2, 0.2, 0.2 };

	bool h_drag_enabled = true;
	bool v_drag_enabled = true;
	float h_ofs = 0;
	float v_ofs = 0;

	Point2 camera_screen_center;

	bool screen_drawing_enabled = true;
	bool limit_drawing_enabled = false;
	bool margin_drawing_enabled = false;

	// True when a custom viewport was set and has been freed since.
	bool _custom_viewport_gone() const;
	void _update_scroll();
	void _make_current(Object *p_which);
	void _set_current(bool p_current);
	void _set_old_smoothing(float p_speed);
	void _join_groups();
	void _leave_groups();

	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const { return offset; }
	void set_anchor_mode(AnchorMode p_anchor_mode);
	AnchorMode get_anchor_mode() const { return anchor_mode; }
	void set_rotating(bool p_rotating);
	bool is_rotating() const { return rotating; }

	// Indexed by Margin; other indexes are refused.
	void set_limit(int p_margin, int p_limit);
	int get_limit(int p_margin) const;
	void set_limit_smoothing_enabled(bool p_enabled);
	bool is_limit_smoothing_enabled() const { return limit_smoothing_enabled; }

	void set_h_drag_enabled(bool p_enabled) { h_drag_enabled = p_enabled; }
	bool is_h_drag_enabled() const { return h_drag_enabled; }
	void set_v_drag_enabled(bool p_enabled) { v_drag_enabled = p_enabled; }
	bool is_v_drag_enabled() const { return v_drag_enabled; }
	void set_drag_margin(int p_margin, float p_drag_margin);
	float get_drag_margin(int p_margin) const;
	void set_h_offset(float p_offset);
	float get_h_offset() const { return h_ofs; }
	void set_v_offset(float p_offset);
	float get_v_offset() const { return v_ofs; }

	// A positive speed updates the camera every idle frame.
	void set_follow_smoothing(float p_speed);
	float get_follow_smoothing() const { return smoothing; }
	void set_enable_follow_smoothing(bool p_enabled) { smoothing_enabled = p_enabled; }
	bool is_follow_smoothing_enabled() const { return smoothing_enabled; }

	void make_current();
	void clear_current();
	bool is_current() const { return current; }

	// A zoom change does not advance smoothing.
	void set_zoom(const Vector2 &p_zoom);
	Vector2 get_zoom() const { return zoom; }

	Point2 get_camera_screen_center() const { return camera_screen_center; }
	Point2 get_camera_position() const { return camera_pos; }

	void set_custom_viewport(Node *p_viewport);
	Node *get_custom_viewport() const;

	void force_update_scroll() { _update_scroll(); }
	void reset_smoothing();
	void align();

	void set_screen_drawing_enabled(bool p_enable);
	bool is_screen_drawing_enabled() const { return screen_drawing_enabled; }
	void set_limit_drawing_enabled(bool p_enable);
	bool is_limit_drawing_enabled() const { return limit_drawing_enabled; }
	void set_margin_drawing_enabled(bool p_enable);
	bool is_margin_drawing_enabled() const { return margin_drawing_enabled; }

	// The canvas transform the camera gives its viewport.
	virtual Transform2D get_camera_transform();

	Camera2D();
};

VARIANT_ENUM_CAST(Camera2D::AnchorMode)

#endif // SCENE_2D_CAMERA_2D_H
