#include "servers/visual/visual_server_viewport.h"

void VisualServerViewport::draw_viewports() {
}

bool VisualServerViewport::free(RID p_rid) {
	return false;
}

VisualServerViewport::VisualServerViewport() {
}

VisualServerViewport::~VisualServerViewport() {
}
