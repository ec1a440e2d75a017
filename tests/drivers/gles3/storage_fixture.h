#ifndef TESTS_DRIVERS_GLES3_STORAGE_FIXTURE_H
#define TESTS_DRIVERS_GLES3_STORAGE_FIXTURE_H

// A GLES3 storage initialised on the test context, with the project
// settings it reads registered at their defaults.

#include "drivers/gles3/rasterizer_storage_gles3.h"
#include "tests/support/gl_test_context.h"

#include <vector>

class ProjectSettings;

class StorageTest : public GLTestFixture {
protected:
	ProjectSettings *settings = nullptr;
	RasterizerStorageGLES3 *storage = nullptr;

	// Registers the settings; a test may change them before initialize().
	void SetUp() override;
	void TearDown() override;
	void initialize();

	// An image of p_width x p_height filled with p_texel (one pixel's bytes).
	static Ref<Image> filled_image(int p_width, int p_height, Image::Format p_format, const std::vector<uint8_t> &p_texel, bool p_mipmaps = false);
	// Draws p_texture with the copy program over the whole of p_fbo.
	void copy_to(uint32_t p_texture, uint32_t p_fbo, int p_width, int p_height);

private:
	bool initialized = false;
};

#endif // TESTS_DRIVERS_GLES3_STORAGE_FIXTURE_H
