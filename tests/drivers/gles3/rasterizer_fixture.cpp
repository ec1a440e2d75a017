#include "tests/drivers/gles3/rasterizer_fixture.h"

#include "core/engine.h"
#include "core/project_settings.h"
#include "servers/visual/shader_types.h"
#include "tests/support/gles3_display.h"
#include "tests/support/test_os.h"

#include <epoxy/gl.h>

void RasterizerTest::SetUp() {
	GLTestFixture::SetUp();
	if (IsSkipped() || HasFatalFailure()) {
		return;
	}
	settings = memnew(ProjectSettings);
	engine = memnew(Engine);
	RasterizerGLES3::register_config();
	register_gles3_quality_settings();
	// Registered by the visual server, read by the scene renderer.
	GLOBAL_DEF("rendering/quality/directional_shadow/size", 4096);
	GLOBAL_DEF("rendering/quality/shadows/filter_mode", 1);

	fit_test_window(WINDOW_WIDTH, WINDOW_HEIGHT);

	types = memnew(ShaderTypes);
	rasterizer = memnew(RasterizerGLES3);
	storage = rasterizer->get_storage();
	canvas = rasterizer->get_canvas();
}

void RasterizerTest::initialize() {
	rasterizer->initialize();
}

void RasterizerTest::TearDown() {
	if (rasterizer) {
		ShaderGLES3 *active = ShaderGLES3::get_active();
		if (active) {
			active->unbind();
		}
		if (storage->resources.white_tex) {
			rasterizer->finalize();
		}
		memdelete(rasterizer);
		rasterizer = nullptr;
	}
	if (types) {
		memdelete(types);
		types = nullptr;
	}
	if (engine) {
		memdelete(engine);
		engine = nullptr;
	}
	if (settings) {
		memdelete(settings);
		settings = nullptr;
	}
	restore_test_window();
	TestOS::get()->clear_ticks_usec();
	GLTestFixture::TearDown();
}

RID RasterizerTest::make_target(int p_width, int p_height, bool p_transparent) {
	RID rt = storage->render_target_create();
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D, true);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS, true);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_TRANSPARENT, p_transparent);
	storage->render_target_set_size(rt, p_width, p_height);
	return rt;
}

RID RasterizerTest::make_texture(int p_width, int p_height, uint32_t p_flags, const std::function<Color(int, int)> &p_pixels) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	image->lock();
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			image->set_pixel(x, y, p_pixels(x, y));
		}
	}
	image->unlock();
	RID texture = storage->texture_create();
	// Linear storage, so texels read back as given.
	storage->texture_allocate(texture, p_width, p_height, Image::FORMAT_RGBA8, p_flags | VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR);
	storage->texture_set_data(texture, image, VisualServer::CUBEMAP_LEFT);
	return texture;
}

void RasterizerTest::draw(RID p_target, const Color &p_clear, Item *p_items, const Color &p_modulate, RasterizerCanvas::Light *p_lights, int p_z) {
	rasterizer->set_current_render_target(p_target);
	rasterizer->clear_render_target(p_clear);
	canvas->canvas_begin();
	canvas->canvas_render_items(p_items, p_z, p_modulate, p_lights);
	canvas->canvas_end();
}

GLPixel RasterizerTest::pixel(RID p_target, int p_x, int p_y) {
	RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.getornull(p_target);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, rt->fbo);
	GLPixel p = read_pixel(p_x, rt->height - 1 - p_y);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	return p;
}

RasterizerTest::Item *RasterizerTest::make_item(std::initializer_list<Item::Command *> p_commands) {
	Item *item = memnew(Item);
	for (Item::Command *c : p_commands) {
		item->commands.push_back(c);
	}
	return item;
}

RasterizerTest::Item::CommandRect *RasterizerTest::rect(const Rect2 &p_rect, const Color &p_color, RID p_texture, uint8_t p_flags) {
	Item::CommandRect *r = memnew(Item::CommandRect);
	r->rect = p_rect;
	r->modulate = p_color;
	r->texture = p_texture;
	r->flags = p_flags;
	return r;
}
