#ifndef SCENE_MAIN_VIEWPORT_H
#define SCENE_MAIN_VIEWPORT_H

// Viewport: a node that shows a world and routes input to the nodes below
// it. The root of every scene tree is one. Inside a tree it is a member of
// "_viewports", through which the tree reaches every viewport, and its input
// groups are named after its instance id, so each viewport has its own.

#include "scene/main/node.h"

class Viewport : public Node {
	ZVCLASS(Viewport, Node);

	Viewport *parent_viewport = nullptr; // the viewport of the parent node

	// Built once from the instance id.
	StringName input_group;
	StringName gui_input_group;
	StringName unhandled_input_group;
	StringName unhandled_key_input_group;

protected:
	void _notification(int p_what);

public:
	// Always empty: a viewport needs no configuration to work.
	String get_configuration_warning() const override;

	Viewport();
	~Viewport();
};

#endif // SCENE_MAIN_VIEWPORT_H
