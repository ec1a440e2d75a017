#ifndef VISUAL_SERVER_VIEWPORT_H
#define VISUAL_SERVER_VIEWPORT_H

// The viewport part of the visual server: viewports and their drawing. So
// far it owns no records.

#include "core/rid.h"

class VisualServerViewport {
public:
	// Draws every active viewport due this frame.
	void draw_viewports();

	// Frees a viewport and answers true; false for any other RID.
	bool free(RID p_rid);

	VisualServerViewport();
	~VisualServerViewport();
};

#endif // VISUAL_SERVER_VIEWPORT_H
