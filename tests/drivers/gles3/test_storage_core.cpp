#include "tests/drivers/gles3/storage_fixture.h"

#include "core/project_settings.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> texture_texels(uint32_t p_tex, int p_level, int &r_width) {
	glBindTexture(GL_TEXTURE_2D, p_tex);
	GLint w = 0, h = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, p_level, GL_TEXTURE_WIDTH, &w);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, p_level, GL_TEXTURE_HEIGHT, &h);
	std::vector<uint8_t> texels(size_t(w * h * 3));
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	if (!texels.empty()) {
		glGetTexImage(GL_TEXTURE_2D, p_level, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
	}
	glBindTexture(GL_TEXTURE_2D, 0);
	r_width = w;
	return texels;
}

} // namespace

TEST_F(StorageTest, InitializeProbesTheContext) {
	initialize();
	struct Feature {
		const char *name;
		bool supported;
	};
	for (const Feature &f : { Feature{ "s3tc", true }, Feature{ "etc", false }, Feature{ "etc2", false }, Feature{ "pvrtc", false }, Feature{ "bptc", false } }) {
		SCOPED_TRACE(f.name);
		EXPECT_EQ(storage->has_os_feature(f.name), f.supported);
	}
	EXPECT_TRUE(storage->config.use_anisotropic_filter);
	EXPECT_EQ(storage->config.anisotropic_level, 4.0f); // the context offers 16
	GLint units = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	EXPECT_EQ(storage->config.max_texture_image_units, units);
	EXPECT_TRUE(storage->config.extensions.has("GL_EXT_texture_filter_anisotropic"));
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
}

TEST_F(StorageTest, DefaultTexturesAndQuad) {
	initialize();
	struct Default {
		uint32_t tex;
		uint8_t r, g, b;
	};
	const RasterizerStorageGLES3::Resources &res = storage->resources;
	for (const Default &d : { Default{ res.white_tex, 255, 255, 255 }, Default{ res.black_tex, 0, 0, 0 },
				 Default{ res.normal_tex, 128, 128, 255 }, Default{ res.aniso_tex, 255, 128, 0 } }) {
		SCOPED_TRACE(d.tex);
		int width = 0;
		std::vector<uint8_t> texels = texture_texels(d.tex, 0, width);
		EXPECT_EQ(width, 8);
		ASSERT_EQ(texels.size(), 8u * 8u * 3u);
		EXPECT_EQ(std::vector<uint8_t>(texels.begin() + 33, texels.begin() + 36), (std::vector<uint8_t>{ d.r, d.g, d.b }));
		texture_texels(d.tex, 3, width); // the mipmaps go down to 1x1
		EXPECT_EQ(width, 1);
	}

	float quad[16] = {};
	glBindBuffer(GL_ARRAY_BUFFER, res.quadie);
	GLint size = 0;
	glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
	glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	EXPECT_EQ(size, 64);
	EXPECT_EQ(std::vector<float>(quad, quad + 16), (std::vector<float>{ -1, -1, 0, 0, -1, 1, 0, 1, 1, 1, 1, 1, 1, -1, 1, 0 }));
}

TEST_F(StorageTest, DepthPrepassVendorsMatchNonEmptyParts) {
	struct Case {
		const char *renderer, *vendors;
		bool matches;
	};
	const Case cases[] = {
		{ "ARM mali-G71", "PowerVR,Mali,Adreno", true },
		{ "llvmpipe (LLVM 15.0.6, 256 bits)", "PowerVR,,Mali", false },
		{ "Adreno (TM) 640", " PowerVR , adreno ", true },
		{ "anything", ",,", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.renderer);
		EXPECT_EQ(RasterizerStorageGLES3::_renderer_matches_vendors(c.renderer, c.vendors), c.matches);
	}

	initialize(); // llvmpipe is no listed vendor
	EXPECT_FALSE(storage->config.no_depth_prepass);
	storage->finalize();
	ProjectSettings::get_singleton()->set("rendering/quality/depth_prepass/enable", false);
	storage->initialize();
	EXPECT_TRUE(storage->config.no_depth_prepass);
}

TEST_F(StorageTest, BaseTypesAndFreeing) {
	initialize();
	RID texture = storage->texture_create();
	EXPECT_EQ(storage->get_base_type(RID()), VisualServer::INSTANCE_NONE);
	EXPECT_EQ(storage->get_base_type(texture), VisualServer::INSTANCE_NONE);

	ErrorCapture capture;
	RID foreign = storage->render_target_create();
	storage->free(foreign);
	EXPECT_FALSE(storage->free(foreign)); // no owner holds it any more
	EXPECT_TRUE(capture.empty());

	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, 8, 8);
	RID rt_texture = storage->render_target_get_texture(rt);
	EXPECT_TRUE(storage->free(rt_texture));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' texture->render_target ' is true. returned: true" });
	EXPECT_NE(storage->texture_get_texid(rt_texture), 0u); // still usable
	EXPECT_TRUE(storage->free(rt));
	EXPECT_FALSE(storage->texture_owner.owns_rid(rt_texture));
	EXPECT_TRUE(storage->free(texture));
}

TEST_F(StorageTest, RenderInfoCapturesTheWorkBetweenBeginAndEnd) {
	initialize();
	RasterizerStorageGLES3::Info &info = storage->info;
	info.render.draw_call_count = 5;
	info.render.surface_switch_count = 2;
	storage->render_info_begin_capture();
	info.render.draw_call_count += 7;
	info.render.surface_switch_count += 3;
	storage->render_info_end_capture();
	info.render.draw_call_count += 100; // after the capture: not counted
	EXPECT_EQ(storage->get_captured_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME), 7);
	EXPECT_EQ(storage->get_captured_render_info(VisualServer::INFO_SURFACE_CHANGES_IN_FRAME), 3);

	info.render_final.copy_from(info.render);
	EXPECT_EQ(storage->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME), 112);
	info.texture_mem = 1000;
	info.vertex_mem = 24;
	EXPECT_EQ(storage->get_captured_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 1000);
	EXPECT_EQ(storage->get_render_info(VisualServer::INFO_VIDEO_MEM_USED), 1024);
	EXPECT_EQ(storage->get_render_info(VisualServer::INFO_USAGE_VIDEO_MEM_TOTAL), 0);
	// Past 2 GiB the 32-bit answer stays at its maximum.
	info.texture_mem = uint64_t(3) << 30;
	EXPECT_EQ(storage->get_render_info(VisualServer::INFO_TEXTURE_MEM_USED), 2147483647);
	info.texture_mem = 0;
	info.vertex_mem = 0;
}
