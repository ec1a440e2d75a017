#include "fuzz_fonts.h"

#include "fuzz_common.h"

#include "core/class_db.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"
#include "servers/visual/visual_server_raster.h"
#include "support/fake_rasterizer.h"

#include <cstdlib>

namespace {

VisualServer *visual_server = nullptr;
RID canvas_item;

void fonts_cleanup() {
	if (visual_server) {
		visual_server->free(canvas_item);
		memdelete(visual_server);
		visual_server = nullptr;
		FakeRasterizer::uninstall();
	}
	DynamicFont::finish_dynamic_fonts();
}

} // namespace

void fuzz_init_fonts() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	fuzz_init_settings();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<ImageTexture>();
	ClassDB::register_virtual_class<Font>();
	ClassDB::register_class<BitmapFont>();
	ClassDB::register_class<DynamicFontData>();
	ClassDB::register_class<DynamicFont>();
	DynamicFont::initialize_dynamic_fonts();
	// Nothing reads the back end's log here: it stays empty.
	FakeRasterizer::install(false);
	visual_server = memnew(VisualServerRaster);
	canvas_item = visual_server->canvas_item_create();
	// Registered after the core's clean-up, so it runs before it.
	atexit(fonts_cleanup);
}

RID fuzz_fonts_clear() {
	visual_server->canvas_item_clear(canvas_item);
	return canvas_item;
}
