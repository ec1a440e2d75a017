#ifndef SCENE_2D_PARALLAX_LAYER_H
#define SCENE_2D_PARALLAX_LAYER_H

// ParallaxLayer: a child of a ParallaxBackground that moves at its own
// speed with the background's scroll and can repeat its content.

#include "scene/2d/node_2d.h"

class ParallaxLayer : public Node2D {
	ZVCLASS(ParallaxLayer, Node2D);

	Point2 orig_offset; // position on entering the tree
	Point2 orig_scale; // scale on entering the tree
	Size2 motion_scale = Size2(1, 1);
	Vector2 motion_offset;
	Vector2 mirroring;
	Point2 screen_offset;

	void _update_mirroring();
	// Steps three to five of a placement.
	void _place(const Point2 &p_offset, float p_scale);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_motion_scale(const Size2 &p_scale);
	Size2 get_motion_scale() const { return motion_scale; }
	void set_motion_offset(const Size2 &p_offset);
	Size2 get_motion_offset() const { return motion_offset; }
	// A negative period becomes 0: no repetition on that axis.
	void set_mirroring(const Size2 &p_mirroring);
	Size2 get_mirroring() const { return mirroring; }

	// Places the layer from its background's offset and scale.
	void set_base_offset_and_scale(const Point2 &p_offset, float p_scale, const Point2 &p_screen_offset);

	String get_configuration_warning() const override { return String(); }
};

#endif // SCENE_2D_PARALLAX_LAYER_H
