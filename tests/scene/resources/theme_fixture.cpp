#include "scene/resources/theme_fixture.h"

#include "core/class_db.h"
#include "scene/resources/shader.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "support/fake_rasterizer.h"

void SignalLog::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_record", "name"), &SignalLog::_record);
}

void SignalLog::watch(Object *p_object, const String &p_signal) {
	Vector<Variant> binds;
	binds.push_back(p_signal);
	p_object->connect(p_signal, this, "_record", binds);
}

void ChangeCount::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_changed"), &ChangeCount::_changed);
}

void ChangeCount::watch(Object *p_resource) {
	p_resource->connect("changed", this, "_changed");
}

void ThemeTest::SetUpTestSuite() {
	ClassDB::register_class<SignalLog>();
	ClassDB::register_class<ChangeCount>();
	ClassDB::register_class<Shader>();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<ImageTexture>();
	ClassDB::register_virtual_class<Font>();
	ClassDB::register_class<BitmapFont>();
	ClassDB::register_virtual_class<StyleBox>();
	ClassDB::register_class<StyleBoxEmpty>();
	ClassDB::register_class<StyleBoxTexture>();
	ClassDB::register_class<StyleBoxFlat>();
	ClassDB::register_class<StyleBoxLine>();
	ClassDB::register_class<Theme>();
}

void ThemeTest::SetUp() {
	files = new ScopedUnixFileClasses;
	settings = memnew(ProjectSettings);
	VisualServerRaster::changes = 0;
	FakeRasterizer::install();
	vs = memnew(VisualServerRaster);
	canvas_item = vs->canvas_item_create();
	signals = memnew(SignalLog);
	changes = memnew(ChangeCount);
}

void ThemeTest::TearDown() {
	memdelete(changes);
	memdelete(signals);
	vs->free(canvas_item);
	memdelete(vs);
	FakeRasterizer::uninstall();
	memdelete(settings);
	delete files;
}

Ref<ImageTexture> ThemeTest::make_texture(int p_width, int p_height) {
	Ref<ImageTexture> t;
	t.instance();
	t->create(p_width, p_height, Image::FORMAT_RGBA8, 0);
	return t;
}

void ThemeTest::clear_canvas_item() {
	vs->canvas_item_clear(canvas_item);
}

std::vector<RasterizerCanvas::Item::Command *> ThemeTest::commands() const {
	std::vector<RasterizerCanvas::Item::Command *> out;
	VisualServerCanvas::Item *item = VisualServerGlobals::canvas->canvas_item_owner.getornull(canvas_item);
	for (int i = 0; i < item->commands.size(); i++) {
		out.push_back(item->commands[i]);
	}
	return out;
}
