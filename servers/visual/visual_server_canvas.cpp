#include "servers/visual/visual_server_canvas.h"

bool VisualServerCanvas::free(RID p_rid) {
	return false;
}

VisualServerCanvas::VisualServerCanvas() {
}

VisualServerCanvas::~VisualServerCanvas() {
}
