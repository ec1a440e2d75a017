#include "texture_fixture.h"

#include "core/class_db.h"
#include "scene/resources/texture.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"

void TextureTest::SetUpTestSuite() {
	SceneTest::SetUpTestSuite();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<ImageTexture>();
	ClassDB::register_class<AtlasTexture>();
	ClassDB::register_class<LargeTexture>();
	ClassDB::register_class<ProxyTexture>();
}

void TextureTest::SetUp() {
	SceneTest::SetUp();
	calls().clear();
}

std::vector<Array> TextureTest::args_of(const char *p_name) {
	std::vector<Array> out;
	for (const FakeCall &c : calls().named(p_name)) {
		out.push_back(c.args);
	}
	return out;
}

std::vector<std::string> TextureTest::texture_calls() {
	std::vector<std::string> out;
	for (const std::string &n : calls().names()) {
		if (n.compare(0, 8, "texture_") == 0) {
			out.push_back(n);
		}
	}
	return out;
}

std::vector<TextureRectCommand *> TextureTest::rects(RID p_item) {
	std::vector<TextureRectCommand *> out;
	VisualServerCanvas::Item *item = VisualServerGlobals::canvas->canvas_item_owner.getornull(p_item);
	for (int i = 0; item && i < item->commands.size(); i++) {
		if (item->commands[i]->type == RasterizerCanvas::Item::Command::TYPE_RECT) {
			out.push_back(static_cast<TextureRectCommand *>(item->commands[i]));
		}
	}
	return out;
}

Ref<Image> TextureTest::image(int p_width, int p_height, Image::Format p_format, int p_first) {
	PoolVector<uint8_t> data;
	data.resize(Image::get_image_data_size(p_width, p_height, p_format, 0));
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < data.size(); i++) {
			w[i] = uint8_t(p_first + i);
		}
	}
	Ref<Image> img;
	img.instance();
	img->create(p_width, p_height, false, p_format, data);
	return img;
}
