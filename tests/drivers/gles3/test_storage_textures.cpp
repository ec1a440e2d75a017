#include "tests/drivers/gles3/storage_fixture.h"

#include "modules/pvr/texture_loader_pvr.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace {

class TextureStorageTest : public StorageTest {
protected:
	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
	}

	RID texture(int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
		RID t = storage->texture_create();
		storage->texture_allocate(t, p_width, p_height, p_format, p_flags);
		return t;
	}

	uint64_t live_texture_bytes() {
		List<VisualServer::TextureInfo> usage;
		storage->texture_debug_usage(&usage);
		uint64_t sum = 0;
		for (List<VisualServer::TextureInfo>::Element *E = usage.front(); E; E = E->next()) {
			sum += E->get().bytes;
		}
		return sum;
	}
};

std::vector<uint8_t> bytes_of(const Ref<Image> &p_image) {
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}

} // namespace

TEST_F(TextureStorageTest, SizeOverrideRefusalsComeInOrder) {
	RID t = texture(4, 4, Image::FORMAT_RGBA8, 0);
	RID rt = storage->render_target_create();
	struct Case {
		RID rid;
		int width, height;
		const char *message; // "" when accepted
	};
	const Case cases[] = {
		{ t, 16384, 16384, "" },
		{ rt, 16385, 0, "Condition ' !texture ' is true." },
		{ storage->render_target_get_texture(rt), 16385, 0, "Condition ' texture->render_target ' is true." },
		{ t, 16385, 0, "Condition ' p_width <= 0 || p_width > 16384 ' is true." },
		{ t, 0, 5, "Condition ' p_width <= 0 || p_width > 16384 ' is true." },
		{ t, 5, 16385, "Condition ' p_height <= 0 || p_height > 16384 ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		ErrorCapture capture;
		storage->texture_set_size_override(c.rid, c.width, c.height);
		if (*c.message) {
			EXPECT_EQ(capture.errors.back().text, c.message);
		} else {
			EXPECT_TRUE(capture.empty());
		}
		EXPECT_EQ(storage->texture_get_width(t), 16384u); // kept after each refusal
	}
	storage->free(rt);
	storage->free(t);
}

TEST_F(TextureStorageTest, MemoryCounterFollowsUploadsAndFrees) {
	RID a = texture(8, 8, Image::FORMAT_RGBA8, 0);
	RID b = texture(4, 4, Image::FORMAT_L8, VisualServer::TEXTURE_FLAG_MIPMAPS);
	storage->texture_set_data(a, filled_image(8, 8, Image::FORMAT_RGBA8, { 1, 2, 3, 4 }), VisualServer::CUBEMAP_LEFT);
	storage->texture_set_data(b, filled_image(4, 4, Image::FORMAT_L8, { 9 }, true), VisualServer::CUBEMAP_LEFT);
	EXPECT_EQ(storage->info.texture_mem.load(), 256u + 16u + 4u + 1u);
	storage->texture_set_data(a, filled_image(2, 2, Image::FORMAT_RGBA8, { 1, 2, 3, 4 }), VisualServer::CUBEMAP_LEFT);
	EXPECT_EQ(storage->info.texture_mem.load(), live_texture_bytes());
	EXPECT_EQ(storage->info.texture_mem.load(), 16u + 21u);

	uint32_t gl_name = storage->texture_get_texid(b);
	EXPECT_TRUE(glIsTexture(gl_name));
	storage->free(b);
	EXPECT_FALSE(glIsTexture(gl_name));
	EXPECT_EQ(storage->info.texture_mem.load(), 16u);
	storage->free(a);
	EXPECT_EQ(storage->info.texture_mem.load(), 0u);
}

TEST_F(TextureStorageTest, ReadBackReturnsWhatWasUploaded) {
	RID t = texture(4, 2, Image::FORMAT_RGBA8, VisualServer::TEXTURE_FLAG_MIPMAPS);
	Ref<Image> image = filled_image(4, 2, Image::FORMAT_RGBA8, { 10, 20, 30, 40 }, true);
	storage->texture_set_data(t, image, VisualServer::CUBEMAP_LEFT);
	EXPECT_EQ(storage->texture_owner.get(t)->mipmaps, 3);
	Ref<Image> back = storage->texture_get_data(t, VisualServer::CUBEMAP_LEFT);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
	EXPECT_TRUE(back->has_mipmaps());
	EXPECT_EQ(bytes_of(back), bytes_of(image));
	storage->free(t);
}

// A cube map's mipmaps can only be made once all six faces exist.
TEST_F(TextureStorageTest, CubeMipmapsAreMadeWithTheSixthSide) {
	RID t = texture(4, 4, Image::FORMAT_RGBA8, VisualServer::TEXTURE_FLAG_MIPMAPS | VisualServer::TEXTURE_FLAG_CUBEMAP);
	uint32_t name = storage->texture_get_texid(t);
	for (int side = 0; side < 6; side++) {
		storage->texture_set_data(t, filled_image(4, 4, Image::FORMAT_RGBA8, { uint8_t(side * 40), 0, 0, 255 }), VisualServer::CubeMapSide(side));
		glBindTexture(GL_TEXTURE_CUBE_MAP, name);
		GLint level1 = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 1, GL_TEXTURE_WIDTH, &level1);
		glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
		SCOPED_TRACE(side);
		EXPECT_EQ(level1, side == 5 ? 2 : 0);
	}
	// A side reads back from its own face.
	Ref<Image> top = storage->texture_get_data(t, VisualServer::CUBEMAP_TOP);
	ASSERT_TRUE(top.is_valid());
	EXPECT_EQ(bytes_of(top)[0], 120);
	storage->free(t);
}

// L8 and LA8 sample as grey through their swizzle.
TEST_F(TextureStorageTest, LuminanceFormatsSampleGrey) {
	struct Case {
		Image::Format format;
		std::vector<uint8_t> texel;
		GLPixel expected;
	};
	const Case cases[] = {
		{ Image::FORMAT_L8, { 0x80 }, GLPixel(128, 128, 128, 255) },
		{ Image::FORMAT_LA8, { 0x80, 0x40 }, GLPixel(128, 128, 128, 64) },
	};
	RID rt = storage->render_target_create();
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D, true);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS, true);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_TRANSPARENT, true);
	storage->render_target_set_size(rt, 4, 4);
	RasterizerStorageGLES3::RenderTarget *target = storage->render_target_owner.get(rt);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		RID t = texture(4, 4, c.format, 0);
		storage->texture_set_data(t, filled_image(4, 4, c.format, c.texel), VisualServer::CUBEMAP_LEFT);
		copy_to(storage->texture_get_texid(t), target->fbo, 4, 4);
		EXPECT_TRUE(read_pixel(1, 1).near(c.expected)) << read_pixel(1, 1);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		storage->free(t);
	}
	storage->free(rt);
}

// ETC2 has no decoder here and llvmpipe can't sample it: refused whole.
TEST_F(TextureStorageTest, UnsampleableCompressedFormatIsRefused) {
	RID t = texture(4, 4, Image::FORMAT_ETC2_RGB8, 0);
	Ref<Image> image = filled_image(4, 4, Image::FORMAT_ETC2_RGB8, { 0x55 });
	ErrorCapture capture;
	storage->texture_set_data(t, image, VisualServer::CUBEMAP_LEFT);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' image->is_compressed() ' is true. returned: image",
									   "Can't upload a texture in a compressed format that this GPU can't sample and that can't be decompressed." }));
	EXPECT_EQ(storage->texture_get_format(t), Image::FORMAT_ETC2_RGB8);
	EXPECT_EQ(image->get_format(), Image::FORMAT_ETC2_RGB8);
	EXPECT_EQ(storage->texture_owner.get(t)->total_data_size, 0);
	EXPECT_EQ(storage->info.texture_mem.load(), 0u);
	storage->free(t);
}

// A decoder in the format's hook: the upload takes an RGBA8 decoding of a
// copy, the record keeps the compressed format and the caller's image stays.
TEST_F(TextureStorageTest, UnsampleableFormatUploadsItsDecodingWhenADecoderExists) {
	void (*saved)(Image *) = Image::_image_decompress_etc2;
	Image::_image_decompress_etc2 = [](Image *p_image) {
		Ref<Image> decoded = filled_image(p_image->get_width(), p_image->get_height(), Image::FORMAT_RGB8, { 10, 200, 30 });
		p_image->create(p_image->get_width(), p_image->get_height(), false, Image::FORMAT_RGB8, decoded->get_data());
	};
	RID t = texture(4, 4, Image::FORMAT_ETC2_RGB8, 0);
	Ref<Image> image = filled_image(4, 4, Image::FORMAT_ETC2_RGB8, { 0x55 });
	{
		ErrorCapture capture;
		storage->texture_set_data(t, image, VisualServer::CUBEMAP_LEFT);
		EXPECT_TRUE(capture.texts().empty());
	}
	Image::_image_decompress_etc2 = saved;
	EXPECT_EQ(image->get_format(), Image::FORMAT_ETC2_RGB8);
	EXPECT_EQ(storage->texture_get_format(t), Image::FORMAT_ETC2_RGB8);
	Ref<Image> back = storage->texture_get_data(t, VisualServer::CUBEMAP_LEFT);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
	std::vector<uint8_t> px = bytes_of(back);
	ASSERT_EQ(px.size(), 64u);
	EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{ 10, 200, 30, 255 }));
	EXPECT_EQ(storage->texture_owner.get(t)->total_data_size, 64);
	storage->free(t);
}

// On llvmpipe (no PVRTC extension) a PVRTC image uploads the software
// decoding of a copy, with the hooks installed as the PVR module does.
TEST_F(TextureStorageTest, PVRTCUploadsItsSoftwareDecodingWithoutTheExtension) {
	void (*saved_decompress)(Image *) = Image::_image_decompress_pvrtc;
	void (*saved_compress2)(Image *) = Image::_image_compress_pvrtc2_func;
	void (*saved_compress4)(Image *) = Image::_image_compress_pvrtc4_func;
	{
		ResourceFormatPVR hooks;
	}
	Ref<Image> image = filled_image(8, 8, Image::FORMAT_PVRTC4, { 0x1B, 0xE4, 0x39, 0x93, 0x00, 0xFC, 0x1F, 0xFC });
	Ref<Image> expected = image->duplicate();
	ASSERT_EQ(expected->decompress(), OK);
	ASSERT_EQ(expected->get_format(), Image::FORMAT_RGBA8);

	RID t = texture(8, 8, Image::FORMAT_PVRTC4, 0);
	{
		ErrorCapture capture;
		storage->texture_set_data(t, image, VisualServer::CUBEMAP_LEFT);
		EXPECT_TRUE(capture.texts().empty());
	}
	EXPECT_EQ(image->get_format(), Image::FORMAT_PVRTC4);
	EXPECT_EQ(int(storage->texture_get_format(t)), 27);
	Ref<Image> back = storage->texture_get_data(t, VisualServer::CUBEMAP_LEFT);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(bytes_of(back), bytes_of(expected));
	storage->free(t);

	Image::_image_decompress_pvrtc = saved_decompress;
	Image::_image_compress_pvrtc2_func = saved_compress2;
	Image::_image_compress_pvrtc4_func = saved_compress4;
}

// Shrink mode stores half the reported size at every upload, so re-uploads
// and the six sides of a cube all end at the same size.
TEST_F(TextureStorageTest, ShrinkModeHalvesTheReportedSizeAtEveryUpload) {
	storage->texture_set_shrink_all_x2_on_set_data(true);
	RID t = texture(8, 6, Image::FORMAT_RGBA8, 0);
	for (int i = 0; i < 2; i++) {
		storage->texture_set_data(t, filled_image(8, 6, Image::FORMAT_RGBA8, { 1, 2, 3, 4 }), VisualServer::CUBEMAP_LEFT);
		const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get(t);
		EXPECT_EQ(record->alloc_width, 4);
		EXPECT_EQ(record->alloc_height, 3);
		EXPECT_EQ(storage->texture_get_width(t), 8);
	}
	// Not twice the half size: resized, bilinear, to the half size.
	storage->texture_set_data(t, filled_image(10, 6, Image::FORMAT_RGBA8, { 9, 9, 9, 9 }), VisualServer::CUBEMAP_LEFT);
	Ref<Image> back = storage->texture_get_data(t, VisualServer::CUBEMAP_LEFT);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_width(), 4);
	EXPECT_EQ(bytes_of(back)[0], 9);

	RID cube = texture(4, 4, Image::FORMAT_RGBA8, VisualServer::TEXTURE_FLAG_CUBEMAP);
	for (int side = 0; side < 6; side++) {
		storage->texture_set_data(cube, filled_image(4, 4, Image::FORMAT_RGBA8, { 7, 7, 7, 255 }), VisualServer::CubeMapSide(side));
	}
	glBindTexture(GL_TEXTURE_CUBE_MAP, storage->texture_owner.get(cube)->tex_id);
	for (int face = 0; face < 6; face++) {
		GLint w = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_WIDTH, &w);
		EXPECT_EQ(w, 2) << "face " << face;
	}
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	storage->texture_set_shrink_all_x2_on_set_data(false);
	storage->free(t);
	storage->free(cube);
}

TEST_F(TextureStorageTest, ProxiesResolveOneLevelAndForgetFreedTargets) {
	RID a = storage->texture_create();
	RID b = storage->texture_create();
	ErrorCapture capture;
	storage->texture_set_proxy(a, a);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' proxy == texture ' is true." });
	storage->texture_set_proxy(a, b);
	RasterizerStorageGLES3::Texture *ta = storage->texture_owner.get(a);
	EXPECT_EQ(ta->get_ptr(), storage->texture_owner.get(b));
	storage->free(b);
	EXPECT_EQ(ta->proxy, nullptr);
	EXPECT_EQ(ta->get_ptr(), ta);
	storage->free(a);
}

TEST_F(TextureStorageTest, StreamingTexturesNeverMipmap) {
	RID t = texture(4, 4, Image::FORMAT_RGBA8, VisualServer::TEXTURE_FLAG_USED_FOR_STREAMING | VisualServer::TEXTURE_FLAG_MIPMAPS);
	EXPECT_EQ(storage->texture_get_flags(t), uint32_t(VisualServer::TEXTURE_FLAG_USED_FOR_STREAMING));
	storage->texture_set_data(t, filled_image(4, 4, Image::FORMAT_RGBA8, { 7, 7, 7, 7 }, true), VisualServer::CUBEMAP_LEFT);
	EXPECT_EQ(storage->texture_owner.get(t)->mipmaps, 1);
	Ref<Image> back = storage->texture_get_data(t, VisualServer::CUBEMAP_LEFT);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(bytes_of(back), std::vector<uint8_t>(64, 7));
	storage->free(t);
}

// Sides may be uploaded at other sizes than allocated: reading one back
// must take its real size, or GL would write past the buffer.
TEST_F(TextureStorageTest, ReadBackTakesTheStoredSizeOfTheSide) {
	RID t = texture(2, 2, Image::FORMAT_RGBA8, VisualServer::TEXTURE_FLAG_CUBEMAP);
	storage->texture_set_data(t, filled_image(4, 4, Image::FORMAT_RGBA8, { 1, 1, 1, 1 }), VisualServer::CUBEMAP_LEFT);
	storage->texture_set_data(t, filled_image(2, 2, Image::FORMAT_RGBA8, { 2, 2, 2, 2 }), VisualServer::CUBEMAP_RIGHT);
	Ref<Image> left = storage->texture_get_data(t, VisualServer::CUBEMAP_LEFT);
	ASSERT_TRUE(left.is_valid());
	EXPECT_EQ(left->get_width(), 4);
	EXPECT_EQ(bytes_of(left), std::vector<uint8_t>(64, 1));
	Ref<Image> right = storage->texture_get_data(t, VisualServer::CUBEMAP_RIGHT);
	ASSERT_TRUE(right.is_valid());
	EXPECT_EQ(bytes_of(right), std::vector<uint8_t>(16, 2));
	storage->free(t);
}

// Uncompressed images get generated mipmaps; a compressed one without its
// own can't, and samples without mipmap filtering.
TEST_F(TextureStorageTest, MipmapsAreGeneratedOnlyWhenTheyCanBe) {
	struct Case {
		Image::Format format;
		std::vector<uint8_t> texel;
		GLint level1_width;
		GLint min_filter;
	};
	const Case cases[] = {
		{ Image::FORMAT_RGBA8, { 1, 2, 3, 4 }, 2, GL_LINEAR_MIPMAP_LINEAR },
		{ Image::FORMAT_DXT1, { 0 }, 0, GL_LINEAR },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		RID t = texture(4, 4, c.format, VisualServer::TEXTURE_FLAG_MIPMAPS | VisualServer::TEXTURE_FLAG_FILTER);
		storage->texture_set_data(t, filled_image(4, 4, c.format, c.texel), VisualServer::CUBEMAP_LEFT);
		glBindTexture(GL_TEXTURE_2D, storage->texture_get_texid(t));
		GLint width = -1, filter = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
		glBindTexture(GL_TEXTURE_2D, 0);
		EXPECT_EQ(width, c.level1_width);
		EXPECT_EQ(filter, c.min_filter);
		storage->free(t);
	}
}

// Mipmap level 1 of a 2×2 texture, read back in p_format (p_channels bytes).
static std::vector<uint8_t> first_mip_level(uint32_t p_texid, GLenum p_format, int p_channels) {
	std::vector<uint8_t> level(p_channels);
	glBindTexture(GL_TEXTURE_2D, p_texid);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 1, p_format, GL_UNSIGNED_BYTE, level.data());
	glBindTexture(GL_TEXTURE_2D, 0);
	return level;
}

// A 2D image without mipmaps gets a box-filtered chain; the counted memory
// and the read-back stay those of the level given.
TEST_F(TextureStorageTest, GeneratedMipmapsAverageTheLevelAboveAndStayUncounted) {
	RID t = texture(2, 2, Image::FORMAT_LA8, VisualServer::TEXTURE_FLAG_MIPMAPS | VisualServer::TEXTURE_FLAG_FILTER);
	Ref<Image> image = filled_image(2, 2, Image::FORMAT_LA8, { 0, 255, 100, 255, 200, 255, 40, 255 });
	storage->texture_set_data(t, image, VisualServer::CUBEMAP_LEFT);
	// Luminance in red, alpha in green.
	EXPECT_EQ(first_mip_level(storage->texture_get_texid(t), GL_RG, 2), (std::vector<uint8_t>{ 85, 255 }));
	EXPECT_EQ(storage->info.texture_mem.load(), 8u);
	EXPECT_EQ(storage->texture_owner.get(t)->mipmaps, 1);
	Ref<Image> back = storage->texture_get_data(t, VisualServer::CUBEMAP_LEFT);
	ASSERT_TRUE(back.is_valid());
	EXPECT_FALSE(back->has_mipmaps());
	EXPECT_EQ(bytes_of(back), bytes_of(image));
	storage->free(t);
}

// Colour textures keep the levels GL would make: averaged in linear light
// when sampled with sRGB decoding (118 for these four values), byte
// averages (85) when sampled raw.
TEST_F(TextureStorageTest, ColourMipmapsFollowTheSamplingOfTheTexture) {
	struct Case {
		uint32_t extra_flags;
		int expected;
		int tolerance;
	};
	const Case cases[] = {
		{ VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR, 118, 2 },
		{ 0, 85, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.extra_flags);
		RID t = texture(2, 2, Image::FORMAT_RGBA8, VisualServer::TEXTURE_FLAG_MIPMAPS | VisualServer::TEXTURE_FLAG_FILTER | c.extra_flags);
		Ref<Image> image = filled_image(2, 2, Image::FORMAT_RGBA8, { 0, 0, 0, 255, 100, 100, 100, 255, 200, 200, 200, 255, 40, 40, 40, 255 });
		storage->texture_set_data(t, image, VisualServer::CUBEMAP_LEFT);
		std::vector<uint8_t> level1 = first_mip_level(storage->texture_get_texid(t), GL_RGBA, 4);
		EXPECT_NEAR(level1[0], c.expected, c.tolerance);
		EXPECT_EQ(level1[3], 255);
		storage->free(t);
	}
}

TEST_F(TextureStorageTest, KeptOriginalsAnswerReadBacks) {
	storage->textures_keep_original(true);
	RID t = texture(2, 2, Image::FORMAT_RGBA8, 0);
	Ref<Image> image = filled_image(2, 2, Image::FORMAT_RGBA8, { 5, 6, 7, 8 });
	storage->texture_set_data(t, image, VisualServer::CUBEMAP_LEFT);
	EXPECT_EQ(storage->texture_get_data(t, VisualServer::CUBEMAP_LEFT), image);
	storage->free(t);
	storage->textures_keep_original(false);
}

// A render target's texture takes only the filter flag.
TEST_F(TextureStorageTest, RenderTargetTextureKeepsOnlyTheFilterFlag) {
	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, 4, 4);
	RID t = storage->render_target_get_texture(rt);
	storage->texture_set_flags(t, VisualServer::TEXTURE_FLAGS_DEFAULT);
	EXPECT_EQ(storage->texture_get_flags(t), uint32_t(VisualServer::TEXTURE_FLAG_FILTER));
	storage->free(rt);
}
