#ifndef TESTS_SCENE_MAIN_VIEWPORT_TEST_HELPERS_H
#define TESTS_SCENE_MAIN_VIEWPORT_TEST_HELPERS_H

// What the viewport tests read back: the raster server's record of a
// viewport and the recording back end's log.

#include "scene/main/viewport.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_viewport.h"
#include "support/fake_rasterizer.h"

inline VisualServerViewport::Viewport *server_record(const Viewport *p_viewport) {
	return VisualServerGlobals::viewport->viewport_owner.getornull(p_viewport->get_viewport_rid());
}

inline FakeLog &backend() {
	return FakeRasterizer::get_last()->calls();
}

#endif // TESTS_SCENE_MAIN_VIEWPORT_TEST_HELPERS_H
