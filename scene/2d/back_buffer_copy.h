#ifndef SCENE_2D_BACK_BUFFER_COPY_H
#define SCENE_2D_BACK_BUFFER_COPY_H

// BackBufferCopy: before its canvas item is drawn, the visual server copies
// its rectangle (placed by the node's transform) or the whole viewport to
// the back buffer, where items drawn later can read it.

#include "scene/2d/node_2d.h"

class BackBufferCopy : public Node2D {
	ZVCLASS(BackBufferCopy, Node2D);

public:
	enum CopyMode {
		COPY_MODE_DISABLED,
		COPY_MODE_RECT,
		COPY_MODE_VIEWPORT,
	};

private:
	Rect2 rect = Rect2(-100, -100, 200, 200);
	CopyMode copy_mode = COPY_MODE_RECT;

	void _update_copy_mode();

protected:
	static void _bind_methods();

public:
	Rect2 _edit_get_rect() const override { return rect; }

	void set_rect(const Rect2 &p_rect);
	Rect2 get_rect() const { return rect; }
	// Any value is stored; one outside the enumeration leaves the server's
	// copy setting as it was.
	void set_copy_mode(CopyMode p_mode);
	CopyMode get_copy_mode() const { return copy_mode; }

	BackBufferCopy();
};

VARIANT_ENUM_CAST(BackBufferCopy::CopyMode)

#endif // SCENE_2D_BACK_BUFFER_COPY_H
