#ifndef SCENE_3D_VIEWPORT_SLOT_H
#define SCENE_3D_VIEWPORT_SLOT_H

// ViewportSlot: the rules by which a node claims the one current slot of
// its viewport (camera, listener). Each kind names the viewport's methods
// for its slot; the node keeps its own claim for while it is outside the
// tree.

#include "scene/3d/spatial.h"
#include "scene/main/viewport.h"

template <class T>
struct ViewportSlot {
	bool (Viewport::*add)(T *);
	void (Viewport::*remove)(T *);
	void (Viewport::*set)(T *);
	void (Viewport::*make_next_current)(T *);
	T *(Viewport::*get)() const;

	void notification(T *p_node, bool &r_current, int p_what) const {
		switch (p_what) {
			case Spatial::NOTIFICATION_ENTER_WORLD: {
				bool first = (p_node->get_viewport()->*add)(p_node);
				if (r_current || first) {
					p_node->make_current();
				}
			} break;
			case Spatial::NOTIFICATION_EXIT_WORLD: {
				if (p_node->is_current()) {
					p_node->clear_current();
					r_current = true; // reclaims the viewport when it comes back
				} else {
					r_current = false;
				}
				(p_node->get_viewport()->*remove)(p_node);
			} break;
		}
	}

	void make_current(T *p_node, bool &r_current) const {
		r_current = true;
		if (p_node->is_inside_tree()) {
			(p_node->get_viewport()->*set)(p_node);
		}
	}

	void clear_current(T *p_node, bool &r_current) const {
		r_current = false;
		if (p_node->is_inside_tree() && (p_node->get_viewport()->*get)() == p_node) {
			(p_node->get_viewport()->*set)(nullptr);
			(p_node->get_viewport()->*make_next_current)(p_node);
		}
	}

	bool is_current(const T *p_node, bool p_current) const {
		if (p_node->is_inside_tree()) {
			return (p_node->get_viewport()->*get)() == p_node;
		}
		return p_current;
	}
};

#endif // SCENE_3D_VIEWPORT_SLOT_H
