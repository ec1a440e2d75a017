#ifndef SCENE_MAIN_CANVAS_LAYER_H
#define SCENE_MAIN_CANVAS_LAYER_H

// CanvasLayer: gives the 2D nodes below it a canvas of their own, which a
// viewport draws as a separate layer ordered by its layer number. The layer
// owns a World2D whose canvas it attaches to its enclosing viewport, or to a
// custom one, while it is inside the tree.

#include "core/math/math_2d.h"
#include "core/reference.h"
#include "core/rid.h"
#include "scene/main/node.h"

class Viewport;
class World2D;

class CanvasLayer : public Node {
	ZVCLASS(CanvasLayer, Node);

	// The transform is authoritative; the triple below is derived from it
	// on demand once a set_transform made it stale.
	bool locrotscale_dirty = false;
	Vector2 ofs;
	Size2 scale = Size2(1, 1);
	real_t rot = 0;
	int layer = 1;
	Transform2D transform;
	Ref<World2D> canvas;

	// The id tells a freed custom viewport from a live one.
	ObjectID custom_viewport_id = 0;
	Viewport *custom_viewport = nullptr;

	RID viewport; // empty while not attached
	Viewport *vp = nullptr; // consulted only inside the tree

	int sort_index = 0;

	void _update_xform();
	void _update_locrotscale();
	// Handle of vp, then attach, layer and transform, in that order.
	void _attach();
	void _detach();
	// The custom viewport while it is alive, else null.
	Viewport *_live_custom_viewport() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_layer(int p_layer);
	int get_layer() const { return layer; }

	void set_transform(const Transform2D &p_xform);
	Transform2D get_transform() const { return transform; }

	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const;
	void set_rotation(real_t p_radians);
	real_t get_rotation() const;
	void set_rotation_degrees(real_t p_degrees);
	real_t get_rotation_degrees() const;
	void set_scale(const Size2 &p_scale);
	Size2 get_scale() const;

	// A node that is not a Viewport clears the custom viewport; null is
	// refused. Inside the tree the canvas moves at once.
	void set_custom_viewport(Node *p_viewport);
	// Null once the custom viewport was freed.
	Node *get_custom_viewport() const;

	// The visual-server viewport the canvas is attached to; empty while
	// unattached. Hides Node::get_viewport on purpose.
	RID get_viewport() const { return viewport; }
	// The attached viewport's visible size inside the tree, else (1, 1).
	Size2 get_viewport_size() const;

	Ref<World2D> get_world_2d() const;

	// Draw indices for the top-level canvas items of this layer.
	int get_sort_index() { return sort_index++; }
	void reset_sort_index() { sort_index = 0; }

	CanvasLayer();
	~CanvasLayer();
};

#endif // SCENE_MAIN_CANVAS_LAYER_H
