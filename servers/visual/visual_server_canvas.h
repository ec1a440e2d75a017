#ifndef VISUAL_SERVER_CANVAS_H
#define VISUAL_SERVER_CANVAS_H

// The canvas part of the visual server: canvases, canvas items, canvas
// lights and occluders. So far it owns no records.

#include "core/rid.h"

class VisualServerCanvas {
public:
	// Frees a record of this part and answers true; false for any other RID.
	bool free(RID p_rid);

	VisualServerCanvas();
	~VisualServerCanvas();
};

#endif // VISUAL_SERVER_CANVAS_H
