// The core drivers' registration, and the built-in pictures start-up shows
// decoding through it.

#include "core/io/image_loader.h"
#include "core/io/resource_saver.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/register_driver_types.h"
#include "main/app_icon.gen.h"
#include "main/splash.gen.h"
#include "scene/resources/texture.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

class AnyTexture : public Texture {
	ZVCLASS(AnyTexture, Texture);

public:
	int get_width() const override { return 1; }
	int get_height() const override { return 1; }
	RID get_rid() const override { return RID(); }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
};

std::vector<std::string> saver_extensions() {
	Ref<AnyTexture> texture = memnew(AnyTexture);
	List<String> extensions;
	ResourceSaver::get_recognized_extensions(texture, &extensions);
	std::vector<std::string> out;
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		out.push_back(E->get().utf8().get_data());
	}
	return out;
}

} // namespace

TEST(CoreDrivers, PNGLoaderComesFirstAndTheSaverLastAndBothLeaveAgain) {
	const int loaders_before = ImageLoader::get_loader_count();
	const std::vector<std::string> savers_before = saver_extensions();
	register_core_driver_types();
	ASSERT_EQ(ImageLoader::get_loader_count(), loaders_before + 1);
	EXPECT_NE(dynamic_cast<ImageLoaderPNG *>(ImageLoader::get_loader(0)), nullptr);
	std::vector<std::string> savers = saver_extensions();
	ASSERT_EQ(savers.size(), savers_before.size() + 1);
	EXPECT_EQ(savers.back(), "png");

	// The built-in pictures decode as start-up decodes them.
	Ref<Image> splash = memnew(Image(boot_splash_png, int(sizeof(boot_splash_png))));
	EXPECT_EQ(splash->get_width(), 320);
	EXPECT_EQ(splash->get_height(), 200);
	EXPECT_EQ(splash->get_format(), Image::FORMAT_RGBA8);
	Ref<Image> icon = memnew(Image(app_icon_png, int(sizeof(app_icon_png))));
	EXPECT_FALSE(icon->empty());

	unregister_core_driver_types();
	EXPECT_EQ(ImageLoader::get_loader_count(), loaders_before);
	EXPECT_EQ(saver_extensions(), savers_before);
	// A late load finds no loader instead of a freed one.
	char path[] = "/tmp/zelvo_late_XXXXXX";
	close(mkstemp(path));
	FILE *f = fopen(path, "wb");
	fwrite(boot_splash_png, 1, sizeof(boot_splash_png), f);
	fclose(f);
	const std::string png_path = std::string(path) + ".png";
	rename(path, png_path.c_str());
	ScopedUnixFileClasses unix_files;
	Ref<Image> late;
	late.instance();
	EXPECT_EQ(late->load(String::utf8(png_path.c_str())), ERR_FILE_UNRECOGNIZED);
	unlink(png_path.c_str());
}
