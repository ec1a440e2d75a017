// The DDS and PVR loaders through the resource system: the decoded picture
// arrives as an ImageTexture with the loader's flags.

#include "modules/dds/texture_loader_dds.h"
#include "modules/pvr/texture_loader_pvr.h"

#include "image_loader_helpers.h"

#include "../../scene/resources/texture_fixture.h"
#include "core/io/resource_loader.h"
#include "scene/resources/texture.h"
#include "support/error_capture.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

struct TempFile {
	std::string path;
	TempFile(const std::string &p_bytes, const char *p_ext) {
		char name[] = "/tmp/zelvo_texture_XXXXXX";
		int fd = mkstemp(name);
		close(fd);
		unlink(name);
		path = std::string(name) + p_ext;
		FILE *f = fopen(path.c_str(), "wb");
		fwrite(p_bytes.data(), 1, p_bytes.size(), f);
		fclose(f);
	}
	~TempFile() { unlink(path.c_str()); }
};

std::string dds_dxt1_256x128(uint32_t p_flags, uint32_t p_mipmaps, size_t p_data) {
	std::string s;
	put32(s, 0x20534444);
	put32(s, 124);
	put32(s, p_flags);
	put32(s, 128);
	put32(s, 256);
	put32(s, 16384);
	put32(s, 0);
	put32(s, p_mipmaps);
	for (int i = 0; i < 11; i++) {
		put32(s, 0);
	}
	put32(s, 32);
	put32(s, 0x4);
	s += "DXT1";
	for (int i = 0; i < 10; i++) {
		put32(s, 0);
	}
	return s + std::string(p_data, '\x33');
}

std::string pvr_64(uint32_t p_mipmaps, uint32_t p_flags, uint32_t p_size) {
	std::string s;
	put32(s, 52);
	put32(s, 64);
	put32(s, 64);
	put32(s, p_mipmaps);
	put32(s, p_flags);
	put32(s, p_size);
	for (int i = 0; i < 5; i++) {
		put32(s, 0);
	}
	s += "PVR!";
	put32(s, 1);
	return s + std::string(p_size, '\x44');
}

class TextureLoaderWrapTest : public TextureTest {
protected:
	ResourceFormatDDS *dds = nullptr;
	ResourceFormatPVR *pvr = nullptr;

	void SetUp() override {
		TextureTest::SetUp();
		dds = memnew(ResourceFormatDDS);
		pvr = memnew(ResourceFormatPVR);
		ResourceLoader::add_resource_format_loader(dds);
		ResourceLoader::add_resource_format_loader(pvr);
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(dds);
		ResourceLoader::remove_resource_format_loader(pvr);
		memdelete(dds);
		memdelete(pvr);
		TextureTest::TearDown();
	}
};

} // namespace

TEST_F(TextureLoaderWrapTest, DDSLoadsAsAnImageTextureWithFlagsSeven) {
	ScopedUnixFileClasses files;
	struct Case {
		uint32_t flags, mipmaps;
		size_t data;
	};
	const Case cases[] = {
		{ 0x81007, 0, 16384 },
		{ 0xA1007, 9, 21864 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mipmaps);
		TempFile file(dds_dxt1_256x128(c.flags, c.mipmaps, c.data), ".dds");
		Error err = FAILED;
		Ref<ImageTexture> texture = ResourceLoader::load(String::utf8(file.path.c_str()), "", true, &err);
		ASSERT_TRUE(texture.is_valid());
		EXPECT_EQ(err, OK);
		EXPECT_EQ(texture->get_flags(), 7u);
		EXPECT_EQ(texture->get_width(), 256);
		EXPECT_EQ(texture->get_height(), 128);
		EXPECT_EQ(texture->get_format(), Image::FORMAT_DXT1);
	}

	ErrorCapture capture;
	TempFile broken(dds_dxt1_256x128(0x81007, 0, 100), ".dds");
	Error err = OK;
	EXPECT_TRUE(dds->load(String::utf8(broken.path.c_str()), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
}

TEST_F(TextureLoaderWrapTest, PVRLoadsAsAnImageTextureWithFlagsSixOrSeven) {
	ScopedUnixFileClasses files;
	const int chain = int(Image::get_image_data_size(64, 64, Image::FORMAT_PVRTC4, -1));
	struct Case {
		uint32_t mipmaps, flags, size, texture_flags;
		Image::Format format;
	};
	const Case cases[] = {
		{ 0, 0x800D, 2048, 6, Image::FORMAT_PVRTC4A },
		{ 1, 0x0D, uint32_t(chain), 7, Image::FORMAT_PVRTC4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		ErrorCapture capture;
		TempFile file(pvr_64(c.mipmaps, c.flags, c.size), ".pvr");
		Error err = FAILED;
		Ref<ImageTexture> texture = pvr->load(String::utf8(file.path.c_str()), "", &err);
		ASSERT_TRUE(texture.is_valid());
		EXPECT_EQ(err, OK);
		EXPECT_EQ(texture->get_flags(), c.texture_flags);
		EXPECT_EQ(texture->get_format(), c.format);
		EXPECT_EQ(capture.prints.back().text, "flip: 0");
	}
	Error err = OK;
	EXPECT_TRUE(pvr->load("/no/such/file.pvr", "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
}
