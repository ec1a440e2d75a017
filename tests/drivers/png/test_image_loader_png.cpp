#include "drivers/png/image_loader_png.h"

#include "png_fixtures.h"

#include "core/image_helpers.h"
#include "core/io/file_access_memory.h"
#include "core/os/memory.h"
#include "support/error_capture.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <unistd.h>

namespace {

Ref<Image> decode(const std::string &p_bytes) {
	Ref<Image> image;
	image.instance();
	Error err = image->load_png_from_buffer(pool_of(p_bytes));
	return err == OK ? image : Ref<Image>();
}

std::vector<int> ints(std::initializer_list<int> p_values) {
	return std::vector<int>(p_values);
}

// A 1-bit grey row of 8 pixels: 1010 0101.
PNGSpec grey1(bool p_trns) {
	PNGSpec s;
	s.width = 8;
	s.depth = 1;
	s.color_type = PNG_COLOR_TYPE_GRAY;
	s.rows = { 0xA5 };
	if (p_trns) {
		s.trns_grey = 0;
	}
	return s;
}

PNGSpec palette(bool p_trns) {
	PNGSpec s;
	s.width = 2;
	s.color_type = PNG_COLOR_TYPE_PALETTE;
	s.palette = { { 255, 0, 0 }, { 0, 0, 255 } };
	if (p_trns) {
		s.trns_alpha = { 10 };
	}
	s.rows = { 1, 0 };
	return s;
}

// A file on disk for one test; removed with the object.
struct TempFile {
	std::string path;
	explicit TempFile(const std::string &p_bytes, const char *p_ext = ".png") {
		char name[] = "/tmp/zelvo_png_XXXXXX";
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

} // namespace

TEST(ImageLoaderPNG, ColourTypesMapToFormatsAfterTheTransforms) {
	PNGSpec rgba16;
	rgba16.depth = 16;
	rgba16.rows = { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0 };
	struct Case {
		const char *name;
		PNGSpec spec;
		Image::Format format;
		std::vector<int> bytes;
	};
	const Case cases[] = {
		{ "palette", palette(false), Image::FORMAT_RGB8, ints({ 0, 0, 255, 255, 0, 0 }) },
		{ "palette with tRNS", palette(true), Image::FORMAT_RGBA8, ints({ 0, 0, 255, 255, 255, 0, 0, 10 }) },
		{ "1-bit grey", grey1(false), Image::FORMAT_L8, ints({ 255, 0, 255, 0, 0, 255, 0, 255 }) },
		{ "1-bit grey with tRNS", grey1(true), Image::FORMAT_LA8, ints({ 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255 }) },
		{ "16-bit RGBA", rgba16, Image::FORMAT_RGBA8, ints({ 0x12, 0x56, 0x9A, 0xDE }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		Ref<Image> image = decode(write_png(c.spec));
		ASSERT_TRUE(image.is_valid());
		EXPECT_EQ(image->get_format(), c.format);
		EXPECT_EQ(image->get_width(), c.spec.width);
		EXPECT_FALSE(image->has_mipmaps());
		EXPECT_EQ(bytes_of(**image), c.bytes);
		EXPECT_TRUE(capture.errors.empty());
	}
}

TEST(ImageLoaderPNG, InterlacedFileDecodesLikeItsPlainTwin) {
	PNGSpec plain;
	plain.width = 9;
	plain.height = 7;
	plain.rows = rgba_gradient(9, 7);
	PNGSpec interlaced = plain;
	interlaced.interlaced = true;
	ASSERT_NE(write_png(plain), write_png(interlaced));
	Ref<Image> a = decode(write_png(plain));
	Ref<Image> b = decode(write_png(interlaced));
	ASSERT_TRUE(a.is_valid() && b.is_valid());
	EXPECT_EQ(bytes_of(**b), bytes_of(**a));
	EXPECT_EQ(bytes_of(**a), std::vector<int>(plain.rows.begin(), plain.rows.end()));
}

TEST(ImageLoaderPNG, DamagedStreamReportsAndLeavesTheTargetAlone) {
	PNGSpec spec;
	spec.width = 4;
	spec.height = 3;
	spec.rows = rgba_gradient(4, 3);
	std::string bytes = write_png(spec);
	bytes[bytes.size() - 13] ^= 0x55; // the last byte of the image data CRC

	Ref<Image> target = image_of(1, 1, Image::FORMAT_L8, { 42 });
	ErrorCapture capture;
	EXPECT_EQ(target->load_png_from_buffer(pool_of(bytes)), ERR_PARSE_ERROR);
	EXPECT_EQ(bytes_of(**target), ints({ 42 }));
	std::vector<std::string> texts = capture.texts();
	ASSERT_EQ(texts.size(), 4u);
	EXPECT_EQ(texts[0], "IDAT: CRC error");
	EXPECT_EQ(texts[1], "PNG Corrupted");
	EXPECT_EQ(texts[2], "Condition ' err ' is true. returned: Ref<Image>()");
	EXPECT_EQ(texts[3], "Condition ' !image.is_valid() ' is true. returned: ERR_PARSE_ERROR");
	EXPECT_EQ(capture.errors[1].file, "drivers/png/image_loader_png.cpp");
}

TEST(ImageLoaderPNG, OversizedHeadersFailBeforeAnyPixelBuffer) {
	for (png_uint_32 side : { 65535u, 16385u }) {
		SCOPED_TRACE(side);
		// A valid header claiming the size, then the end: a few dozen bytes.
		PNGSpec spec;
		spec.width = 1;
		spec.rows = { 1, 2, 3, 4 };
		std::string bytes = write_png(spec);
		bytes.replace(16, 4, std::string{ char(side >> 24), char(side >> 16), char(side >> 8), char(side) });
		bytes.replace(20, 4, std::string{ char(side >> 24), char(side >> 16), char(side >> 8), char(side) });
		uint32_t crc = crc32(0, reinterpret_cast<const Bytef *>(bytes.data() + 12), 17);
		bytes.replace(29, 4, std::string{ char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc) });

		ErrorCapture capture;
		const uint64_t before = Memory::get_mem_max_usage();
		Ref<Image> target;
		target.instance();
		TempFile file(bytes);
		ScopedUnixFileClasses unix_files;
		EXPECT_EQ(target->load(String::utf8(file.path.c_str())), ERR_FILE_CORRUPT);
		EXPECT_LT(Memory::get_mem_max_usage() - before, 1024u * 1024u);
		EXPECT_TRUE(target->empty());
		ASSERT_GE(capture.errors.size(), 2u);
		EXPECT_EQ(capture.errors.back().text, "PNG Corrupted");
	}
}

TEST(ImageLoaderPNG, TruncatedFilesNeverDecode) {
	PNGSpec spec;
	spec.width = 16;
	spec.height = 16;
	spec.rows = rgba_gradient(16, 16);
	std::string whole = write_png(spec);
	for (size_t cut : { size_t(8), size_t(40), whole.size() - 20 }) {
		SCOPED_TRACE(cut);
		std::string bytes = whole.substr(0, cut);
		ErrorCapture capture;
		EXPECT_TRUE(decode(bytes).is_null());

		TempFile file(bytes);
		ScopedUnixFileClasses unix_files;
		Ref<Image> target;
		target.instance();
		EXPECT_EQ(target->load(String::utf8(file.path.c_str())), ERR_FILE_CORRUPT);
		EXPECT_TRUE(target->empty());
		EXPECT_EQ(capture.errors.back().text, "PNG Corrupted");
	}
}

TEST(ImageLoaderPNG, ChunksClaimingMoreThanTheBufferFailAtItsEnd) {
	PNGSpec spec;
	spec.rows = { 1, 2, 3, 4 };
	const std::string whole = write_png(spec);
	// Ancillary chunks after the header that claim about 2 GB: one libpng
	// skips, one it would read into a buffer of that size.
	for (const char *type : { "pHYs", "zTXt" }) {
		SCOPED_TRACE(type);
		std::string bytes = whole;
		bytes.insert(33, std::string("\x74\x52\x4e\x53", 4) + type + std::string(4, '\0'));
		ErrorCapture capture;
		const uint64_t before = Memory::get_mem_max_usage();
		EXPECT_TRUE(decode(bytes).is_null());
		EXPECT_LT(Memory::get_mem_max_usage() - before, 1024u * 1024u);
		std::vector<std::string> texts = capture.texts();
		ASSERT_GE(texts.size(), 4u);
		EXPECT_EQ(texts[texts.size() - 4], "Read past the end of the PNG data");
		EXPECT_EQ(texts[texts.size() - 3], "PNG Corrupted");
	}
}

TEST(ImageLoaderPNG, RegistrySelectsItByExtensionAndItClosesTheFile) {
	PNGSpec spec;
	spec.width = 4;
	spec.height = 3;
	spec.rows = rgba_gradient(4, 3);
	const std::string bytes = write_png(spec);
	for (const char *ext : { ".png", ".PNG", ".Png" }) {
		SCOPED_TRACE(ext);
		TempFile file(bytes, ext);
		ScopedUnixFileClasses unix_files;
		Ref<Image> image;
		image.instance();
		ASSERT_EQ(image->load(String::utf8(file.path.c_str())), OK);
		EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
		EXPECT_EQ(bytes_of(**image), std::vector<int>(spec.rows.begin(), spec.rows.end()));
	}

	// The caller's file is closed, not deleted, whatever the result.
	const std::string broken = bytes.substr(0, 30);
	for (const std::string *data : { &bytes, &broken }) {
		FileAccessMemory file;
		ASSERT_EQ(file.open_custom(reinterpret_cast<const uint8_t *>(data->data()), int(data->size())), OK);
		Ref<Image> image;
		image.instance();
		ErrorCapture capture;
		ImageLoader::load_image("memory.png", image, &file);
		EXPECT_FALSE(file.is_open());
	}
}

TEST(ImageLoaderPNG, LosslessPackingRoundTrips) {
	Ref<Image> rgba = image_of(2, 2, Image::FORMAT_RGBA8, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
	PoolVector<uint8_t> packed = Image::lossless_packer(rgba);
	std::string bytes = string_of(packed);
	ASSERT_GE(bytes.size(), 12u);
	EXPECT_EQ(bytes.substr(0, 12), std::string("PNG \x89PNG\r\n\x1a\n", 12));
	Ref<Image> back = Image::lossless_unpacker(packed);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(bytes_of(**back), bytes_of(**rgba));

	// Float RGB packs as RGB; the caller's image stays as it was.
	Ref<Image> rgbf = image_of_floats(1, 1, Image::FORMAT_RGBF, { 1.0f, 0.5f, 0.0f });
	std::vector<int> before = bytes_of(**rgbf);
	back = Image::lossless_unpacker(Image::lossless_packer(rgbf));
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(bytes_of(**back), ints({ 255, 127, 0 }));
	EXPECT_EQ(rgbf->get_format(), Image::FORMAT_RGBF);
	EXPECT_EQ(bytes_of(**rgbf), before);
}

TEST(ImageLoaderPNG, LosslessPackingRefusals) {
	ErrorCapture capture;
	EXPECT_TRUE(Image::lossless_unpacker(pool_of("PNG")).is_null());
	EXPECT_EQ(capture.last().text, "Condition ' len < 4 ' is true. returned: Ref<Image>()");
	EXPECT_TRUE(Image::lossless_unpacker(pool_of("WEBPxxxx")).is_null());
	EXPECT_EQ(capture.last().text, "Condition ' r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' ' ' is true. returned: Ref<Image>()");

	// Only the marker: the decoder itself fails on the missing stream.
	capture.clear();
	EXPECT_TRUE(Image::lossless_unpacker(pool_of("PNG ")).is_null());
	std::vector<std::string> texts = capture.texts();
	ASSERT_EQ(texts.size(), 3u);
	EXPECT_EQ(texts[1], "PNG Corrupted");
	EXPECT_EQ(texts[2], "Condition ' err ' is true. returned: Ref<Image>()");

	capture.clear();
	EXPECT_EQ(Image::lossless_packer(Ref<Image>()).size(), 0);
	EXPECT_EQ(capture.last().text, "Condition ' p_image.is_null() || p_image->empty() ' is true. returned: PoolVector<uint8_t>()");
	Ref<Image> dxt = make_image(4, 4, false, Image::FORMAT_DXT1);
	EXPECT_EQ(Image::lossless_packer(dxt).size(), 0);
	EXPECT_EQ(capture.last().text, "Condition ' img->is_compressed() ' is true. returned: PoolVector<uint8_t>()");
}

TEST(ImageLoaderPNG, MemoryConstructorTriesPNGFirst) {
	PNGSpec spec;
	spec.width = 3;
	spec.color_type = PNG_COLOR_TYPE_RGB;
	spec.rows = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	std::string bytes = write_png(spec);
	Ref<Image> image = memnew(Image(reinterpret_cast<const uint8_t *>(bytes.data()), int(bytes.size())));
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(bytes_of(**image), ints({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));

	ErrorCapture capture;
	const uint8_t jpeg[] = { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10 };
	Ref<Image> none = memnew(Image(jpeg, int(sizeof(jpeg))));
	EXPECT_TRUE(none->empty());
	EXPECT_EQ(capture.texts().back(), "Condition ' p_image.is_null() ' is true.");
	EXPECT_EQ(capture.errors.back().file, "core/image.h");
}
