#include "scene/main/scene_tree.h"

#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

// Half away from zero, as the bars are centred.
static int round_margin(float p_value) {
	return p_value >= 0 ? (int)Math::floor(p_value + 0.5f) : -(int)Math::floor(0.5f - p_value);
}

void SceneTree::set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize, float p_shrink) {
	stretch_mode = p_mode;
	stretch_aspect = p_aspect;
	stretch_min_width = (int)p_minsize.x;
	stretch_min_height = (int)p_minsize.y;
	stretch_shrink = p_shrink;
	_update_root_rect();
}

void SceneTree::_update_root_rect() {
	VisualServer *vs = VisualServer::get_singleton();
	// Dividing by a shrink of zero or less would hand the viewport an
	// infinite or negative size; such a shrink lays out as no shrink.
	float shrink = stretch_shrink > 0 ? stretch_shrink : 1.0f;

	if (stretch_mode == STRETCH_MODE_DISABLED) {
		root->set_size((last_window_size / shrink).floor());
		root->set_attach_to_screen_rect(Rect2(Point2(), last_window_size));
		root->set_size_override_stretch(false);
		root->set_size_override(false, Size2());
		// Bars of an earlier stretched layout would cover the full-window root.
		vs->black_bars_set_margins(0, 0, 0, 0);
		return;
	}

	OS::VideoMode mode = OS::get_singleton()->get_video_mode();
	Size2 desired_res((float)stretch_min_width, (float)stretch_min_height);
	Size2 video_mode((float)mode.width, (float)mode.height);

	Size2 viewport_size;
	Size2 screen_size;

	// A zero side has no aspect to keep: the layout then ignores it rather
	// than dividing by zero.
	bool degenerate = desired_res.x == 0 || desired_res.y == 0 || video_mode.x == 0 || video_mode.y == 0;
	if (stretch_aspect == STRETCH_ASPECT_IGNORE || degenerate) {
		viewport_size = desired_res;
		screen_size = video_mode;
	} else {
		float viewport_aspect = desired_res.x / desired_res.y;
		float video_mode_aspect = video_mode.x / video_mode.y;

		if (Math::abs(viewport_aspect - video_mode_aspect) < 0.00001f) {
			viewport_size = desired_res;
			screen_size = video_mode;
		} else if (viewport_aspect < video_mode_aspect) {
			// The window is relatively wider.
			if (stretch_aspect == STRETCH_ASPECT_KEEP_HEIGHT || stretch_aspect == STRETCH_ASPECT_EXPAND) {
				viewport_size = Size2(desired_res.y * video_mode_aspect, desired_res.y);
				screen_size = video_mode;
			} else {
				viewport_size = desired_res;
				screen_size = Size2(video_mode.y * viewport_aspect, video_mode.y);
			}
		} else {
			// The window is relatively taller.
			if (stretch_aspect == STRETCH_ASPECT_KEEP_WIDTH || stretch_aspect == STRETCH_ASPECT_EXPAND) {
				viewport_size = Size2(desired_res.x, desired_res.x / video_mode_aspect);
				screen_size = video_mode;
			} else {
				viewport_size = desired_res;
				screen_size = Size2(video_mode.x, video_mode.x / viewport_aspect);
			}
		}
	}

	screen_size = screen_size.floor();
	viewport_size = viewport_size.floor();

	Size2 margin;
	if (stretch_aspect != STRETCH_ASPECT_EXPAND && screen_size.x < video_mode.x) {
		margin.x = round_margin((video_mode.x - screen_size.x) * 0.5f);
		vs->black_bars_set_margins((int)margin.x, 0, (int)margin.x, 0);
	} else if (stretch_aspect != STRETCH_ASPECT_EXPAND && screen_size.y < video_mode.y) {
		margin.y = round_margin((video_mode.y - screen_size.y) * 0.5f);
		vs->black_bars_set_margins(0, (int)margin.y, 0, (int)margin.y);
	} else {
		vs->black_bars_set_margins(0, 0, 0, 0);
	}

	switch (stretch_mode) {
		case STRETCH_MODE_2D: {
			root->set_size((screen_size / shrink).floor());
			root->set_attach_to_screen_rect(Rect2(margin, screen_size));
			root->set_size_override_stretch(true);
			root->set_size_override(true, (viewport_size / shrink).floor());
		} break;
		case STRETCH_MODE_VIEWPORT: {
			root->set_size((viewport_size / shrink).floor());
			root->set_attach_to_screen_rect(Rect2(margin, screen_size));
			root->set_size_override_stretch(false);
			root->set_size_override(false, Size2());
		} break;
		default:
			break;
	}
}
