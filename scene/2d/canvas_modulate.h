#ifndef SCENE_2D_CANVAS_MODULATE_H
#define SCENE_2D_CANVAS_MODULATE_H

// CanvasModulate: tints the whole canvas it belongs to while it is visible
// in the tree. The visible ones of a canvas meet in the group
// "_canvas_modulate_<canvas id>"; when one leaves or hides, the canvas takes
// the colour of another visible one, or white when none is left.

#include "scene/2d/node_2d.h"

class CanvasModulate : public Node2D {
	ZVCLASS(CanvasModulate, Node2D);

	Color color = Color(1, 1, 1, 1);
	StringName group; // set while a member

	void _join();
	// Leaves the group and hands the canvas to the other visible members.
	void _leave();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Reaches the canvas only while the node is visible in the tree.
	void set_color(const Color &p_color);
	Color get_color() const { return color; }

	String get_configuration_warning() const override { return String(); }
};

#endif // SCENE_2D_CANVAS_MODULATE_H
