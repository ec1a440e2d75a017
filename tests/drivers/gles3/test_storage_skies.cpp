#include "tests/drivers/gles3/storage_fixture.h"

#include "core/project_settings.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace {

// Reads the conditional bits a program was last asked for, through a
// member pointer: it reaches the protected field without a cast.
struct ConditionalPeek : public ShaderGLES3 {
	static uint32_t bits(const ShaderGLES3 &p_program) {
		VersionKey ShaderGLES3::*key = &ConditionalPeek::requested_version;
		return (p_program.*key).conditional_bits;
	}
};

const uint32_t LOW_QUALITY_BIT = 1u << CubemapFilterShaderGLES3::LOW_QUALITY;

class SkyStorageTest : public StorageTest {
protected:
	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
	}

	// Magenta: the same in sRGB and linear, so decoding can't move it.
	const std::vector<uint8_t> texel = { 255, 0, 255, 255 };

	RID panorama(int p_width, int p_height) {
		RID t = storage->texture_create();
		storage->texture_allocate(t, p_width, p_height, Image::FORMAT_RGBA8, VisualServer::TEXTURE_FLAG_FILTER);
		storage->texture_set_data(t, filled_image(p_width, p_height, Image::FORMAT_RGBA8, texel), VisualServer::CUBEMAP_LEFT);
		return t;
	}

	RID cube_map(int p_size) {
		RID t = storage->texture_create();
		storage->texture_allocate(t, p_size, p_size, Image::FORMAT_RGBA8, VisualServer::TEXTURE_FLAG_CUBEMAP | VisualServer::TEXTURE_FLAG_FILTER);
		for (int side = 0; side < 6; side++) {
			storage->texture_set_data(t, filled_image(p_size, p_size, Image::FORMAT_RGBA8, texel), VisualServer::CubeMapSide(side));
		}
		return t;
	}

	RasterizerStorageGLES3::Sky *sky_record(RID p_sky) { return storage->sky_owner.get(p_sky); }

	static void level_size(GLenum p_target, int p_level, GLint &r_width, GLint &r_height) {
		glGetTexLevelParameteriv(p_target, p_level, GL_TEXTURE_WIDTH, &r_width);
		glGetTexLevelParameteriv(p_target, p_level, GL_TEXTURE_HEIGHT, &r_height);
	}

	// Every texel of the bound image reads magenta, opaque, within 0.01.
	static void expect_magenta(GLenum p_target, int p_level, int p_texels) {
		std::vector<float> data(size_t(p_texels) * 4, -1.0f);
		glGetTexImage(p_target, p_level, GL_RGBA, GL_FLOAT, data.data());
		int wrong = 0;
		for (int i = 0; i < p_texels; i++) {
			const float *c = &data[size_t(i) * 4];
			if (std::abs(c[0] - 1) > 0.01f || std::abs(c[1]) > 0.01f || std::abs(c[2] - 1) > 0.01f || std::abs(c[3] - 1) > 0.01f) {
				wrong++;
			}
		}
		EXPECT_EQ(wrong, 0) << "level " << p_level << ", first texel " << data[0] << " " << data[1] << " " << data[2] << " " << data[3];
	}
};

} // namespace

TEST_F(SkyStorageTest, MipChainLevelsHalveFromTwiceTheSize) {
	storage->config.use_texture_array_environment = false;
	RID pano = panorama(8, 4);
	RID sky = storage->sky_create();
	storage->sky_set_texture(sky, pano, 256);
	GLuint radiance = sky_record(sky)->radiance;
	ASSERT_NE(radiance, 0u);
	glBindTexture(GL_TEXTURE_2D, radiance);
	for (int level = 0; level < 6; level++) {
		GLint w = 0, h = 0;
		level_size(GL_TEXTURE_2D, level, w, h);
		EXPECT_EQ(w, 256 >> level);
		EXPECT_EQ(h, 512 >> level);
	}
	GLint max_level = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max_level);
	EXPECT_EQ(max_level, 5);
	glBindTexture(GL_TEXTURE_2D, 0);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	GLint fbo = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
	EXPECT_EQ(fbo, 0);

	storage->free(sky);
	EXPECT_FALSE(glIsTexture(radiance));
	storage->free(pano);
}

TEST_F(SkyStorageTest, ConstantPanoramaGivesConstantRadianceInBothLayouts) {
	const int size = 32;
	RID pano = panorama(16, 8);
	for (bool array : { false, true }) {
		SCOPED_TRACE(array ? "array" : "mip chain");
		storage->config.use_texture_array_environment = array;
		RID sky = storage->sky_create();
		storage->sky_set_texture(sky, pano, size);
		GLuint radiance = sky_record(sky)->radiance;
		ASSERT_NE(radiance, 0u);
		if (array) {
			glBindTexture(GL_TEXTURE_2D_ARRAY, radiance);
			GLint w = 0, h = 0, layers = 0;
			level_size(GL_TEXTURE_2D_ARRAY, 0, w, h);
			glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &layers);
			EXPECT_EQ(w, size);
			EXPECT_EQ(h, size * 2);
			EXPECT_EQ(layers, 6);
			expect_magenta(GL_TEXTURE_2D_ARRAY, 0, size * size * 2 * 6);
			glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
		} else {
			glBindTexture(GL_TEXTURE_2D, radiance);
			for (int level = 0; level < 6; level++) {
				int s = size >> level;
				expect_magenta(GL_TEXTURE_2D, level, s * s * 2);
			}
			glBindTexture(GL_TEXTURE_2D, 0);
		}
		storage->free(sky);
	}
	storage->free(pano);
}

TEST_F(SkyStorageTest, EmptyPanoramaReleasesTheRadiance) {
	storage->config.use_texture_array_environment = false;
	RID pano = panorama(8, 4);
	RID sky = storage->sky_create();
	storage->sky_set_texture(sky, pano, 16);
	GLuint radiance = sky_record(sky)->radiance;
	ASSERT_TRUE(glIsTexture(radiance));
	storage->sky_set_texture(sky, RID(), 16);
	EXPECT_EQ(sky_record(sky)->radiance, 0u);
	EXPECT_EQ(sky_record(sky)->panorama, RID());
	EXPECT_FALSE(glIsTexture(radiance));
	storage->free(sky);
	storage->free(pano);
}

TEST_F(SkyStorageTest, PanoramaThatIsNoTextureLeavesTheSkyEmpty) {
	RID sky = storage->sky_create();
	RID other = storage->sky_create();
	ErrorCapture capture;
	storage->sky_set_texture(sky, other, 16);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null", "Condition ' !texture ' is true." }));
	EXPECT_EQ(sky_record(sky)->panorama, RID());
	EXPECT_EQ(sky_record(sky)->radiance, 0u);
	storage->free(sky);
	storage->free(other);
}

TEST_F(SkyStorageTest, RadianceCubeMapOfAConstantCube) {
	RID cube = cube_map(16);
	RID radiance = storage->texture_create_radiance_cubemap(cube, -1);
	ASSERT_TRUE(radiance.is_valid());
	EXPECT_EQ(storage->texture_get_flags(radiance), 2053u);
	EXPECT_EQ(storage->texture_get_width(radiance), 16u);
	RasterizerStorageGLES3::Texture *t = storage->texture_owner.get(radiance);
	EXPECT_EQ(t->mipmaps, 6);
	EXPECT_EQ(t->target, uint32_t(GL_TEXTURE_CUBE_MAP));
	EXPECT_EQ(t->format, Image::FORMAT_RGBAH);

	glBindTexture(GL_TEXTURE_CUBE_MAP, t->tex_id);
	for (int face = 0; face < 6; face++) {
		SCOPED_TRACE(face);
		for (int level = 0; level < 6; level++) {
			int s = 16 >> level;
			expect_magenta(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, s * s);
		}
	}
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	storage->free(radiance);
	storage->free(cube);
}

TEST_F(SkyStorageTest, RadianceCubeMapRefusals) {
	RID flat = panorama(4, 4);
	ErrorCapture capture;
	EXPECT_EQ(storage->texture_create_radiance_cubemap(flat, 8), RID());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !(texture->flags & VisualServer::TEXTURE_FLAG_CUBEMAP) ' is true. returned: RID()" });
	capture.clear();
	EXPECT_EQ(storage->texture_create_radiance_cubemap(RID(), 8), RID());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !p_rid.is_valid() ' is true. returned: __null", "Condition ' !texture ' is true. returned: RID()" }));
	storage->free(flat);
}

TEST_F(SkyStorageTest, FilterRunsInLowQualityUnlessTheMobileKeyAsksOtherwise) {
	EXPECT_EQ(ConditionalPeek::bits(storage->shaders.cubemap_filter), LOW_QUALITY_BIT);
	RID pano = panorama(8, 4);
	for (bool array : { false, true }) {
		storage->config.use_texture_array_environment = array;
		RID sky = storage->sky_create();
		storage->sky_set_texture(sky, pano, 8);
		// Only the quality bit outlives the build.
		EXPECT_EQ(ConditionalPeek::bits(storage->shaders.cubemap_filter), LOW_QUALITY_BIT);
		storage->free(sky);
	}
	storage->free(pano);
}

TEST_F(StorageTest, MobileGGXSettingTurnsTheFilterToHighQuality) {
	ProjectSettings::get_singleton()->set("rendering/quality/reflections/high_quality_ggx.mobile", true);
	initialize();
	EXPECT_EQ(ConditionalPeek::bits(storage->shaders.cubemap_filter), 0u);
}
