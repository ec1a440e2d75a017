#ifndef TESTS_SERVERS_VISUAL_FIXTURE_H
#define TESTS_SERVERS_VISUAL_FIXTURE_H

// A raster server over the recording back end, made and deleted per test.

#include "support/fake_rasterizer.h"

#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_viewport.h"

#include <gtest/gtest.h>

class RasterServer : public testing::Test {
protected:
	VisualServerRaster *vs = nullptr;
	FakeRasterizer *fake = nullptr;

	void SetUp() override {
		VisualServerRaster::changes = 0;
		FakeRasterizer::install();
		vs = memnew(VisualServerRaster);
		fake = FakeRasterizer::get_last();
		fake->calls().clear();
	}
	void TearDown() override {
		if (vs) {
			memdelete(vs);
		}
		FakeRasterizer::uninstall();
	}

	FakeStorage *storage() { return fake->storage; }
	std::vector<std::string> names() { return fake->calls().names(); }
	// The names of the calls, kept only when in p_only.
	std::vector<std::string> names_among(const std::vector<std::string> &p_only) {
		std::vector<std::string> out;
		for (const std::string &n : names()) {
			for (const std::string &o : p_only) {
				if (n == o) {
					out.push_back(n);
					break;
				}
			}
		}
		return out;
	}

	// The canvas part's records behind RIDs made through the interface.
	VisualServerCanvas::Item *item(RID p_item) { return VisualServerGlobals::canvas->canvas_item_owner.getornull(p_item); }
	VisualServerCanvas::Canvas *canvas(RID p_canvas) { return VisualServerGlobals::canvas->canvas_owner.getornull(p_canvas); }
	RasterizerCanvas::Light *light(RID p_light) { return VisualServerGlobals::canvas->canvas_light_owner.getornull(p_light); }
	RasterizerCanvas::LightOccluderInstance *occluder(RID p_occluder) { return VisualServerGlobals::canvas->occluder_owner.getornull(p_occluder); }
	VisualServerCanvas::LightOccluderPolygon *polygon(RID p_polygon) { return VisualServerGlobals::canvas->occluder_polygon_owner.getornull(p_polygon); }
	VisualServerViewport::Viewport *viewport(RID p_viewport) { return VisualServerGlobals::viewport->viewport_owner.getornull(p_viewport); }

	// The command an item got last.
	template <class T>
	T *last_command(RID p_item) {
		const Vector<RasterizerCanvas::Item::Command *> &commands = item(p_item)->commands;
		return commands.empty() ? nullptr : static_cast<T *>(commands[commands.size() - 1]);
	}
};

// How the fake logs a pointer argument.
inline uint64_t logged_pointer(const void *p_pointer) {
	return uint64_t(reinterpret_cast<uintptr_t>(p_pointer));
}

#endif // TESTS_SERVERS_VISUAL_FIXTURE_H
