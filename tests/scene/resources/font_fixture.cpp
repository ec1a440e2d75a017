#include "scene/resources/font_fixture.h"

#include "core/class_db.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "support/fake_rasterizer.h"

PageTexture::PageTexture(int p_width, int p_height) :
		width(p_width), height(p_height) {
	texture = VisualServer::get_singleton()->texture_create();
}

PageTexture::~PageTexture() {
	VisualServer::get_singleton()->free(texture);
}

void ChangeCounter::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_changed"), &ChangeCounter::_changed);
}

void ChangeCounter::watch(Object *p_resource) {
	p_resource->connect("changed", this, "_changed");
}

void FontTest::SetUpTestSuite() {
	ClassDB::register_class<ChangeCounter>();
	ClassDB::register_virtual_class<Font>();
	ClassDB::register_class<BitmapFont>();
}

void FontTest::SetUp() {
	files = new ScopedUnixFileClasses;
	settings = memnew(ProjectSettings);
	VisualServerRaster::changes = 0;
	FakeRasterizer::install();
	vs = memnew(VisualServerRaster);
	canvas_item = vs->canvas_item_create();
	changes = memnew(ChangeCounter);
}

void FontTest::TearDown() {
	memdelete(changes);
	vs->free(canvas_item);
	memdelete(vs);
	FakeRasterizer::uninstall();
	memdelete(settings);
	delete files;
}

std::vector<RasterizerCanvas::Item::CommandRect *> FontTest::rects() const {
	std::vector<RasterizerCanvas::Item::CommandRect *> out;
	VisualServerCanvas::Item *item = VisualServerGlobals::canvas->canvas_item_owner.getornull(canvas_item);
	for (int i = 0; i < item->commands.size(); i++) {
		if (item->commands[i]->type == RasterizerCanvas::Item::Command::TYPE_RECT) {
			out.push_back(static_cast<RasterizerCanvas::Item::CommandRect *>(item->commands[i]));
		}
	}
	return out;
}

void FontTest::clear_canvas_item() {
	vs->canvas_item_clear(canvas_item);
}

String font_fixture_dir() {
	return String::utf8(ZELVO_TEST_DATA_DIR "/fonts");
}
