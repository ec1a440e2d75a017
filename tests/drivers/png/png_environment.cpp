// The PNG loader and saver, registered once for the test program as the
// core driver registration does it.

#include "core/io/image_loader.h"
#include "core/io/resource_saver.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"

#include <gtest/gtest.h>

namespace {

class PNGEnvironment : public testing::Environment {
	ImageLoaderPNG *loader = nullptr;
	ResourceSaverPNG *saver = nullptr;

public:
	void SetUp() override {
		loader = memnew(ImageLoaderPNG);
		ImageLoader::add_image_format_loader(loader);
		saver = memnew(ResourceSaverPNG);
		ResourceSaver::add_resource_format_saver(saver);
	}
	void TearDown() override {
		ImageLoader::remove_image_format_loader(loader);
		memdelete(loader);
		ResourceSaver::remove_resource_format_saver(saver);
		memdelete(saver);
	}
};

// Registered after the core environment (its file is listed first).
[[maybe_unused]] testing::Environment *const png_environment = testing::AddGlobalTestEnvironment(new PNGEnvironment);

} // namespace
