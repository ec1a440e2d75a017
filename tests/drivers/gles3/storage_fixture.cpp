#include "tests/drivers/gles3/storage_fixture.h"

#include "core/project_settings.h"
#include "tests/support/gles3_display.h"

#include <epoxy/gl.h>

void StorageTest::SetUp() {
	GLTestFixture::SetUp();
	if (IsSkipped() || HasFatalFailure()) {
		return;
	}
	settings = memnew(ProjectSettings);
	GLOBAL_DEF("rendering/quality/filters/use_nearest_mipmap_filter", false);
	GLOBAL_DEF("rendering/quality/filters/anisotropic_filter_level", 4);
	register_gles3_quality_settings();
	storage = memnew(RasterizerStorageGLES3);
}

void StorageTest::initialize() {
	storage->initialize();
	initialized = true;
}

void StorageTest::TearDown() {
	if (storage) {
		storage->copy.unbind();
		if (initialized) {
			storage->finalize();
		}
		memdelete(storage);
		storage = nullptr;
	}
	if (settings) {
		memdelete(settings);
		settings = nullptr;
	}
	GLTestFixture::TearDown();
}

Ref<Image> StorageTest::filled_image(int p_width, int p_height, Image::Format p_format, const std::vector<uint8_t> &p_texel, bool p_mipmaps) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, p_mipmaps, p_format);
	PoolVector<uint8_t> data = image->get_data();
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i + int(p_texel.size()) <= data.size(); i += p_texel.size()) {
			for (size_t k = 0; k < p_texel.size(); k++) {
				w[i + k] = p_texel[k];
			}
		}
	}
	image->create(p_width, p_height, p_mipmaps, p_format, data);
	return image;
}

void StorageTest::copy_to(uint32_t p_texture, uint32_t p_fbo, int p_width, int p_height) {
	glBindFramebuffer(GL_FRAMEBUFFER, p_fbo);
	glViewport(0, 0, p_width, p_height);
	storage->copy.bind();
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, p_texture);
	glBindVertexArray(storage->resources.quadie_array);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glBindVertexArray(0);
	glBindTexture(GL_TEXTURE_2D, 0);
}
