#include "drivers/png/resource_saver_png.h"

#include "png_fixtures.h"

#include "core/image_helpers.h"
#include "scene/resources/texture.h"
#include "support/error_capture.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// A scratch directory, removed with what the test left in it.
struct TempDir {
	std::string path;
	TempDir() {
		char name[] = "/tmp/zelvo_png_saver_XXXXXX";
		path = mkdtemp(name);
	}
	~TempDir() {
		std::string command = "rm -rf '" + path + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}
	String file(const char *p_name) const { return String::utf8((path + "/" + p_name).c_str()); }
};

std::string read_file(const String &p_path) {
	std::ifstream in(p_path.utf8().get_data(), std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

bool exists(const String &p_path) {
	return access(p_path.utf8().get_data(), F_OK) == 0;
}

// A texture that isn't an image texture.
class PlainTexture : public Texture {
	ZVCLASS(PlainTexture, Texture);

public:
	int get_width() const override { return 4; }
	int get_height() const override { return 4; }
	RID get_rid() const override { return RID(); }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
};

} // namespace

TEST(ResourceSaverPNG, SavedFilesFollowTheColourTypeTableAndReload) {
	struct Case {
		Ref<Image> image;
		int color_type;
		Image::Format reloaded;
		std::vector<int> bytes;
	};
	const Case cases[] = {
		{ image_of(2, 1, Image::FORMAT_L8, { 7, 200 }), 0, Image::FORMAT_L8, { 7, 200 } },
		{ image_of(2, 1, Image::FORMAT_LA8, { 7, 0, 200, 128 }), 4, Image::FORMAT_LA8, { 7, 0, 200, 128 } },
		{ image_of(1, 1, Image::FORMAT_RGB8, { 1, 2, 3 }), 2, Image::FORMAT_RGB8, { 1, 2, 3 } },
		{ image_of(1, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4 }), 6, Image::FORMAT_RGBA8, { 1, 2, 3, 4 } },
		{ image_of_floats(1, 1, Image::FORMAT_RGBF, { 1.0f, 0.0f, 0.5f }), 2, Image::FORMAT_RGB8, { 255, 0, 127 } },
		{ image_of_floats(1, 1, Image::FORMAT_RGBAF, { 1.0f, 0.0f, 0.5f, 0.5f }), 6, Image::FORMAT_RGBA8, { 255, 0, 127, 127 } },
	};
	TempDir dir;
	ScopedUnixFileClasses unix_files;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.color_type * 100 + c.image->get_format());
		String path = dir.file("out.png");
		ASSERT_EQ(c.image->save_png(path), OK);
		std::string bytes = read_file(path);
		ASSERT_GT(bytes.size(), 33u);
		EXPECT_EQ(bytes.substr(12, 4), "IHDR");
		EXPECT_EQ(int(uint8_t(bytes[24])), 8); // depth
		EXPECT_EQ(int(uint8_t(bytes[25])), c.color_type);
		EXPECT_EQ(int(uint8_t(bytes[28])), 0); // not interlaced
		EXPECT_FALSE(exists(path + ".tmp"));

		Ref<Image> back;
		back.instance();
		ASSERT_EQ(back->load(path), OK);
		EXPECT_EQ(back->get_format(), c.reloaded);
		EXPECT_EQ(bytes_of(**back), c.bytes);
	}
}

TEST(ResourceSaverPNG, OnlyTheFirstLevelIsWritten) {
	Ref<Image> image = make_image(4, 4, true, Image::FORMAT_RGBA8);
	image->fill(Color(1, 0, 0, 1));
	image->generate_mipmaps();
	TempDir dir;
	ScopedUnixFileClasses unix_files;
	ASSERT_EQ(image->save_png(dir.file("m.png")), OK);
	Ref<Image> back;
	back.instance();
	ASSERT_EQ(back->load(dir.file("m.png")), OK);
	EXPECT_FALSE(back->has_mipmaps());
	EXPECT_EQ(back->get_width(), 4);
	EXPECT_EQ(back->get_data().size(), 64);
	EXPECT_TRUE(image->has_mipmaps());
}

TEST(ResourceSaverPNG, FailuresLeaveNoFileAndKeepTheOldOne) {
	TempDir dir;
	ScopedUnixFileClasses unix_files;
	ErrorCapture capture;

	// A directory that doesn't exist: the open's own error.
	String missing = dir.file("none/x.png");
	Error open_err;
	FileAccess *probe = FileAccess::open(missing + ".tmp", FileAccess::WRITE, &open_err);
	EXPECT_EQ(probe, nullptr);
	Ref<Image> image = image_of(1, 1, Image::FORMAT_L8, { 9 });
	capture.clear();
	EXPECT_EQ(ResourceSaverPNG::save_image(missing, image), open_err);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: err");
	EXPECT_EQ(capture.last().file, "drivers/png/resource_saver_png.cpp");
	EXPECT_FALSE(exists(missing));

	// libpng refuses an empty image after the open: the old file stays.
	String target = dir.file("keep.png");
	ASSERT_EQ(image->save_png(target), OK);
	const std::string old = read_file(target);
	Ref<Image> empty;
	empty.instance();
	EXPECT_EQ(ResourceSaverPNG::save_image(target, empty), ERR_CANT_OPEN);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: ERR_CANT_OPEN");
	EXPECT_EQ(read_file(target), old);
	EXPECT_FALSE(exists(target + ".tmp"));

	// A texture without pixels hands over a null image.
	EXPECT_EQ(ResourceSaverPNG::save_image(target, Ref<Image>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().text, "Condition ' p_img.is_null() ' is true. returned: ERR_INVALID_PARAMETER");
	Ref<Image> dxt = make_image(4, 4, false, Image::FORMAT_DXT1);
	EXPECT_EQ(ResourceSaverPNG::save_image(target, dxt), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().text, "Condition ' img->is_compressed() ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(read_file(target), old);
}

TEST(ResourceSaverPNG, TakesOnlyImageTexturesButListsPNGForAnyTexture) {
	ResourceSaverPNG saver;
	Ref<PlainTexture> texture = memnew(PlainTexture);
	EXPECT_FALSE(saver.recognize(texture));
	EXPECT_FALSE(saver.recognize(RES()));
	List<String> extensions;
	saver.get_recognized_extensions(texture, &extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "png");
	extensions.clear();
	saver.get_recognized_extensions(make_image(1, 1, false, Image::FORMAT_L8), &extensions);
	EXPECT_EQ(extensions.size(), 0);

	ErrorCapture capture;
	EXPECT_EQ(saver.save("/tmp/never.png", texture), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().text, "Condition ' !texture.is_valid() ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.last().function, "save");
	EXPECT_FALSE(exists("/tmp/never.png"));
}
