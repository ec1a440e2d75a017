#include "tests/drivers/gles3/storage_fixture.h"

#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using RT = RasterizerStorageGLES3::RenderTarget;

class RenderTargetTest : public StorageTest {
protected:
	RID rt;

	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
		rt = storage->render_target_create();
	}
	void TearDown() override {
		if (storage && rt.is_valid()) {
			storage->free(rt);
		}
		StorageTest::TearDown();
	}

	RT *target() { return storage->render_target_owner.get(rt); }

	void usage_2d(bool p_sampling = true) {
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D, true);
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS, true);
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_SAMPLING, !p_sampling);
	}

	static std::vector<std::pair<int, int>> sizes(const RT::Effects::MipMaps &p_chain) {
		std::vector<std::pair<int, int>> out;
		for (int i = 0; i < p_chain.sizes.size(); i++) {
			out.push_back({ p_chain.sizes[i].width, p_chain.sizes[i].height });
		}
		return out;
	}
};

} // namespace

TEST_F(RenderTargetTest, BlurChainsHalveUntilASideFallsBelowFour) {
	storage->render_target_set_size(rt, 640, 480);
	const RT::Effects::MipMaps *chains = target()->effects.mip_maps;
	EXPECT_EQ(sizes(chains[0]), (std::vector<std::pair<int, int>>{ { 640, 480 }, { 320, 240 }, { 160, 120 }, { 80, 60 }, { 40, 30 }, { 20, 15 }, { 10, 7 }, { 5, 3 } }));
	EXPECT_EQ(chains[0].levels, 7);
	EXPECT_EQ(chains[1].sizes.size(), 7);
	EXPECT_EQ(chains[1].sizes[0].width, 320);
	EXPECT_EQ(chains[1].levels, 6);
	// A new target is 3D with effects: every buffer is there.
	EXPECT_TRUE(target()->buffers.active);
	EXPECT_TRUE(target()->buffers.effects_active);
	EXPECT_NE(target()->exposure.fbo, 0u);
	EXPECT_EQ(target()->effects.ssao.depth_mipmap_fbos.size(), 4);
	EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE)); // back on the window
}

TEST_F(RenderTargetTest, BuffersFollowTheUsage) {
	struct Case {
		const char *name;
		bool no_3d, no_effects, no_sampling;
		VisualServer::ViewportMSAA msaa;
		int width;
		bool buffers, effects, chains;
	};
	const Case cases[] = {
		{ "2D", true, true, false, VisualServer::VIEWPORT_MSAA_DISABLED, 16, false, false, true },
		{ "2D without sampling", true, true, true, VisualServer::VIEWPORT_MSAA_DISABLED, 16, false, false, false },
		{ "width 1", true, true, false, VisualServer::VIEWPORT_MSAA_DISABLED, 1, false, false, false },
		{ "3D without effects", false, true, false, VisualServer::VIEWPORT_MSAA_DISABLED, 16, false, false, true },
		{ "3D without effects, MSAA 4x", false, true, false, VisualServer::VIEWPORT_MSAA_4X, 16, true, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D, c.no_3d);
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS, c.no_effects);
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_SAMPLING, c.no_sampling);
		storage->render_target_set_msaa(rt, c.msaa);
		storage->render_target_set_size(rt, c.width, 16);
		RT *t = target();
		EXPECT_NE(t->fbo, 0u);
		EXPECT_NE(t->color, 0u);
		EXPECT_NE(t->depth, 0u);
		EXPECT_EQ(t->buffers.active, c.buffers);
		EXPECT_EQ(t->buffers.effects_active, c.effects);
		EXPECT_EQ(t->buffers.diffuse != 0, c.buffers);
		EXPECT_EQ(t->buffers.specular, 0u);
		EXPECT_EQ(t->exposure.fbo, 0u);
		EXPECT_EQ(t->effects.mip_maps[0].color != 0, c.chains);
		EXPECT_EQ(t->effects.mip_maps[1].color != 0, c.chains);
		storage->render_target_set_size(rt, 0, 0);
		EXPECT_EQ(t->fbo, 0u);
	}
}

TEST_F(RenderTargetTest, TooManySamplesFallBackToTheMaximum) {
	GLint max_samples = 0;
	glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
	if (max_samples >= 8) {
		GTEST_SKIP() << "the context supports every MSAA level";
	}
	storage->render_target_set_size(rt, 8, 8);
	ErrorCapture capture;
	storage->render_target_set_msaa(rt, VisualServer::VIEWPORT_MSAA_8X);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "MSAA must be <= GL_MAX_SAMPLES, falling-back to GL_MAX_SAMPLES = " + std::to_string(max_samples));
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
	GLint samples = -1;
	glBindRenderbuffer(GL_RENDERBUFFER, target()->buffers.diffuse);
	glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	EXPECT_EQ(samples, max_samples);
}

TEST_F(RenderTargetTest, SameSizeKeepsTheBuffersAndTheTextureStays) {
	RID texture = storage->render_target_get_texture(rt);
	EXPECT_TRUE(texture.is_valid());
	storage->render_target_set_size(rt, 32, 16);
	uint32_t fbo = target()->fbo;
	storage->render_target_set_size(rt, 32, 16);
	storage->render_target_set_msaa(rt, VisualServer::VIEWPORT_MSAA_DISABLED);
	EXPECT_EQ(target()->fbo, fbo);
	storage->render_target_set_size(rt, 16, 16);
	EXPECT_EQ(storage->render_target_get_texture(rt), texture);
	EXPECT_EQ(storage->texture_get_texid(texture), target()->color);
	EXPECT_EQ(storage->texture_get_width(texture), 16u);
}

// A usage set again to what it is keeps the buffers and what they hold.
TEST_F(RenderTargetTest, UnchangedFlagsKeepTheBuffersContents) {
	storage->render_target_set_size(rt, 4, 4);
	glBindFramebuffer(GL_FRAMEBUFFER, target()->fbo);
	glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D, false);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS, false);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_SAMPLING, false);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_HDR, true);
	uint8_t pixel[4] = {};
	glBindFramebuffer(GL_FRAMEBUFFER, target()->fbo);
	glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
	// A real change still rebuilds them for the new usage.
	usage_2d();
	EXPECT_FALSE(target()->buffers.active);
	EXPECT_EQ(storage->texture_owner.get(storage->render_target_get_texture(rt))->gl_internal_format_cache, uint32_t(GL_RGB10_A2));
}

// An opaque 2D target stores 10 bits a channel; reading it back gives 8.
TEST_F(RenderTargetTest, OpaqueTargetReadsBackAsRGBA8) {
	usage_2d();
	storage->render_target_set_size(rt, 4, 4);
	RasterizerStorageGLES3::Texture *texture = storage->texture_owner.get(storage->render_target_get_texture(rt));
	ASSERT_EQ(texture->gl_internal_format_cache, uint32_t(GL_RGB10_A2));
	glBindFramebuffer(GL_FRAMEBUFFER, target()->fbo);
	glClearColor(1.0f, 0.5f, 0.0f, 1.0f / 3.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	uint32_t m = 0;
	glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, &m);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);

	Ref<Image> image = storage->texture_get_data(storage->render_target_get_texture(rt), VisualServer::CUBEMAP_LEFT);
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
	PoolVector<uint8_t> data = image->get_data();
	ASSERT_EQ(data.size(), 4 * 4 * 4);
	EXPECT_EQ(data[0], (m >> 2) & 255);
	EXPECT_EQ(data[1], (m >> 12) & 255);
	EXPECT_EQ(data[2], (m >> 22) & 255);
	EXPECT_EQ(data[3], (m >> 30) * 85);
	EXPECT_EQ(data[0], 255);
	EXPECT_EQ(data[2], 0);
}

// Transparency picks the colour format, so a live target follows it.
TEST_F(RenderTargetTest, TransparencyChangeReallocates) {
	usage_2d();
	storage->render_target_set_size(rt, 4, 4);
	RasterizerStorageGLES3::Texture *texture = storage->texture_owner.get(storage->render_target_get_texture(rt));
	EXPECT_EQ(texture->gl_internal_format_cache, uint32_t(GL_RGB10_A2));
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_TRANSPARENT, true);
	EXPECT_EQ(texture->gl_internal_format_cache, uint32_t(GL_RGBA8));
	uint32_t fbo = target()->fbo;
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_TRANSPARENT, true);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_VFLIP, true);
	EXPECT_EQ(target()->fbo, fbo); // no change, no re-allocation
}

TEST_F(RenderTargetTest, ForeignRIDsAreRefused) {
	RID texture = storage->texture_create();
	ErrorCapture capture;
	EXPECT_FALSE(storage->render_target_get_texture(texture).is_valid());
	EXPECT_FALSE(storage->render_target_was_used(texture));
	storage->render_target_clear_used(texture);
	std::vector<std::string> texts = capture.texts();
	ASSERT_EQ(texts.size(), 6u); // each after the owner's own report
	EXPECT_EQ(texts[1], "Condition ' !rt ' is true. returned: RID()");
	EXPECT_EQ(texts[3], "Condition ' !rt ' is true. returned: false");
	EXPECT_EQ(texts[5], "Condition ' !rt ' is true.");
	storage->free(texture);
}
