#include "core/image.h"

#include "core/dictionary.h"
#include "image_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Which fake hook ran last, for the hook tests.
std::string called;

// Sets a hook for one scope and empties it again (the engine never clears
// its hooks; the tests must, to leave the next test a clean slate).
template <class F>
struct ScopedHook {
	F &slot;
	ScopedHook(F &p_slot, F p_value) :
			slot(p_slot) { slot = p_value; }
	~ScopedHook() { slot = nullptr; }
};

Ref<Image> one_pixel_png(const uint8_t *p_bytes, int p_len) {
	called = "png " + std::to_string(p_len);
	return p_bytes[0] == 'P' ? image_of(1, 1, Image::FORMAT_RGB8, { 1, 2, 3 }) : Ref<Image>();
}

Ref<Image> empty_jpg(const uint8_t *, int) {
	called += " jpg";
	Ref<Image> image;
	image.instance();
	return image;
}

Ref<Image> one_pixel_jpg(const uint8_t *, int) {
	called += " jpg";
	return image_of(1, 1, Image::FORMAT_L8, { 9 });
}

} // namespace

TEST(ImageCodecs, CompressCallsTheModesHookOrReportsItMissing) {
	struct Case {
		Image::CompressMode mode;
		const char *text;
	};
	const Case cases[] = {
		{ Image::COMPRESS_S3TC, "Condition ' !_image_compress_bc_func ' is true. returned: ERR_UNAVAILABLE" },
		{ Image::COMPRESS_PVRTC2, "Condition ' !_image_compress_pvrtc2_func ' is true. returned: ERR_UNAVAILABLE" },
		{ Image::COMPRESS_PVRTC4, "Condition ' !_image_compress_pvrtc4_func ' is true. returned: ERR_UNAVAILABLE" },
		{ Image::COMPRESS_ETC, "Condition ' !_image_compress_etc1_func ' is true. returned: ERR_UNAVAILABLE" },
		{ Image::COMPRESS_ETC2, "Condition ' !_image_compress_etc2_func ' is true. returned: ERR_UNAVAILABLE" },
	};
	Ref<Image> image = make_image(4, 4, false, Image::FORMAT_RGBA8);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		ErrorCapture capture;
		EXPECT_EQ(image->compress(c.mode, Image::COMPRESS_SOURCE_GENERIC, 0.7f), ERR_UNAVAILABLE);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.last().text, c.text);
		EXPECT_EQ(capture.last().function, "compress");
	}
	ErrorCapture capture;
	EXPECT_EQ(image->compress(Image::CompressMode(7), Image::COMPRESS_SOURCE_GENERIC, 0.7f), OK);
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
	EXPECT_TRUE(capture.empty());

	{
		ScopedHook<void (*)(Image *, Image::CompressSource)> bc(Image::_image_compress_bc_func, nullptr);
		Image::set_compress_bc_func([](Image *p_image, Image::CompressSource p_source) { called = "bc " + std::to_string(p_source); });
		EXPECT_EQ(image->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_NORMAL, 0.7f), OK);
		EXPECT_EQ(called, "bc 2");
	}
	ScopedHook<void (*)(Image *, float, Image::CompressSource)> etc2(Image::_image_compress_etc2_func, [](Image *, float p_quality, Image::CompressSource p_source) {
		called = "etc2 " + std::to_string(int(p_quality * 10)) + " " + std::to_string(p_source);
	});
	EXPECT_EQ(image->compress(Image::COMPRESS_ETC2, Image::COMPRESS_SOURCE_SRGB, 0.5f), OK);
	EXPECT_EQ(called, "etc2 5 1");
}

TEST(ImageCodecs, DecompressUsesTheFamilysOwnHookAndIsSilentWithout) {
	{
		ErrorCapture capture;
		EXPECT_EQ(make_image(4, 4, false, Image::FORMAT_RGBA8)->decompress(), ERR_UNAVAILABLE);
		EXPECT_EQ(make_image(4, 4, false, Image::FORMAT_ETC2_RGBA8)->decompress(), ERR_UNAVAILABLE);
		EXPECT_EQ(make_image(4, 4, false, Image::FORMAT_DXT5)->decompress(), ERR_UNAVAILABLE);
		EXPECT_TRUE(capture.empty());
	}
	ScopedHook<void (*)(Image *)> bc(Image::_image_decompress_bc, [](Image *) { called = "bc"; });
	ScopedHook<void (*)(Image *)> pvrtc(Image::_image_decompress_pvrtc, [](Image *) { called = "pvrtc"; });
	ScopedHook<void (*)(Image *)> etc1(Image::_image_decompress_etc1, [](Image *) { called = "etc1"; });
	ScopedHook<void (*)(Image *)> etc2(Image::_image_decompress_etc2, [](Image *) { called = "etc2"; });
	struct Case {
		Image::Format format;
		const char *hook;
	};
	const Case cases[] = {
		{ Image::FORMAT_DXT1, "bc" },
		{ Image::FORMAT_BPTC_RGBFU, "bc" },
		{ Image::FORMAT_PVRTC2, "pvrtc" },
		{ Image::FORMAT_PVRTC4A, "pvrtc" },
		{ Image::FORMAT_ETC, "etc1" },
		{ Image::FORMAT_ETC2_R11, "etc2" },
		{ Image::FORMAT_ETC2_RGB8A1, "etc2" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		called.clear();
		EXPECT_EQ(make_image(8, 8, false, c.format)->decompress(), OK);
		EXPECT_EQ(called, c.hook);
	}
	called.clear();
	EXPECT_EQ(make_image(4, 4, false, Image::FORMAT_RGBE9995)->decompress(), ERR_UNAVAILABLE);
	EXPECT_EQ(called, "");
}

TEST(ImageCodecs, BufferLoadersCheckInOrderAndKeepTheImageOnFailure) {
	Ref<Image> image = image_of(1, 1, Image::FORMAT_L8, { 42 });
	ErrorCapture capture;
	{
		ScopedHook<ImageMemLoadFunc> png(Image::_png_mem_loader_func, one_pixel_png);
		called.clear();
		EXPECT_EQ(image->load_png_from_buffer(PoolVector<uint8_t>()), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.last().text, "Condition ' buffer_size == 0 ' is true. returned: ERR_INVALID_PARAMETER");
		EXPECT_EQ(called, "");

		PoolVector<uint8_t> bad;
		bad.push_back('X');
		EXPECT_EQ(image->load_png_from_buffer(bad), ERR_PARSE_ERROR);
		EXPECT_EQ(capture.last().text, "Condition ' !image.is_valid() ' is true. returned: ERR_PARSE_ERROR");
		EXPECT_EQ(called, "png 1");
		EXPECT_EQ(bytes_of(**image), std::vector<int>{ 42 });

		PoolVector<uint8_t> good;
		good.push_back('P');
		good.push_back('N');
		EXPECT_EQ(image->load_png_from_buffer(good), OK);
		EXPECT_EQ(image->get_format(), Image::FORMAT_RGB8);
		EXPECT_EQ(bytes_of(**image), (std::vector<int>{ 1, 2, 3 }));
	}
	PoolVector<uint8_t> some;
	some.push_back(1);
	EXPECT_EQ(image->load_png_from_buffer(some), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().text, "Condition ' !_png_mem_loader_func ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(image->load_jpg_from_buffer(some), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().text, "Condition ' !_jpg_mem_loader_func ' is true. returned: ERR_INVALID_PARAMETER");

	// The JPEG decoder's empty answer is a failure, not a success.
	ScopedHook<ImageMemLoadFunc> jpg(Image::_jpg_mem_loader_func, empty_jpg);
	EXPECT_EQ(image->load_jpg_from_buffer(some), ERR_PARSE_ERROR);
	EXPECT_EQ(capture.last().text, "Condition ' image->empty() ' is true. returned: ERR_PARSE_ERROR");
	EXPECT_EQ(capture.last().function, "load_jpg_from_buffer");
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGB8);
	Image::_jpg_mem_loader_func = one_pixel_jpg;
	EXPECT_EQ(image->load_jpg_from_buffer(some), OK);
	EXPECT_EQ(bytes_of(**image), std::vector<int>{ 9 });
}

TEST(ImageCodecs, MemoryConstructorFallsBackToJPEG) {
	ScopedHook<ImageMemLoadFunc> png(Image::_png_mem_loader_func, one_pixel_png);
	ScopedHook<ImageMemLoadFunc> jpg(Image::_jpg_mem_loader_func, one_pixel_jpg);
	const uint8_t jpeg[] = { 0xFF, 0xD8 };
	ErrorCapture capture;
	called.clear();
	Ref<Image> image = memnew(Image(jpeg, 2));
	EXPECT_EQ(called, "png 2 jpg");
	EXPECT_EQ(image->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_image.is_null() ' is true." });

	const uint8_t png_bytes[] = { 'P' };
	called.clear();
	image = Ref<Image>(memnew(Image(png_bytes, 1)));
	EXPECT_EQ(called, "png 1");
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGB8);
}

TEST(ImageCodecs, SavePNGWithoutASaverIsSilentlyUnavailable) {
	ErrorCapture capture;
	EXPECT_EQ(make_image(1, 1, false, Image::FORMAT_L8)->save_png("/tmp/never.png"), ERR_UNAVAILABLE);
	EXPECT_TRUE(capture.empty());
	ScopedHook<SavePNGFunc> saver(Image::save_png_func, [](const String &p_path, const Ref<Image> &p_image) {
		called = p_path.utf8().get_data() + std::string(" ") + std::to_string(p_image->get_width());
		return ERR_BUSY;
	});
	EXPECT_EQ(make_image(3, 1, false, Image::FORMAT_L8)->save_png("x.png"), ERR_BUSY);
	EXPECT_EQ(called, "x.png 3");
}

// --- Dictionary form ---

TEST(ImageCodecs, DictionaryFormRoundTripsWithExactFormatNames) {
	Ref<Image> image = make_image(8, 4, true, Image::FORMAT_DXT5);
	Dictionary d = image->_get_data();
	Array keys = d.keys();
	ASSERT_EQ(keys.size(), 5);
	const char *expected[] = { "width", "height", "format", "mipmaps", "data" };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(String(keys[i]), expected[i]);
	}
	EXPECT_EQ(int(d["width"]), 8);
	EXPECT_EQ(String(d["format"]), "DXT5 RGBA8");
	EXPECT_TRUE(bool(d["mipmaps"]));

	Ref<Image> copy;
	copy.instance();
	copy->_set_data(d);
	EXPECT_EQ(copy->get_format(), Image::FORMAT_DXT5);
	EXPECT_EQ(copy->get_width(), 8);
	EXPECT_EQ(copy->get_height(), 4);
	EXPECT_TRUE(copy->has_mipmaps());
	EXPECT_EQ(bytes_of(**copy), bytes_of(**image));
}

TEST(ImageCodecs, DictionaryRefusalsLeaveTheImageUnchanged) {
	Ref<Image> image = image_of(1, 1, Image::FORMAT_L8, { 5 });
	Dictionary good = image_of(2, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4, 5, 6, 7, 8 })->_get_data();
	ErrorCapture capture;

	Dictionary lower = good.duplicate();
	lower["format"] = "rgba8";
	image->_set_data(lower);
	EXPECT_EQ(capture.last().text, "Condition ' ddformat == FORMAT_MAX ' is true.");

	const char *keys[] = { "width", "height", "format", "mipmaps", "data" };
	for (const char *key : keys) {
		SCOPED_TRACE(key);
		Dictionary missing = good.duplicate();
		missing.erase(key);
		image->_set_data(missing);
		EXPECT_EQ(capture.last().text, "Condition ' !p_data.has(\"" + std::string(key) + "\") ' is true.");
	}
	EXPECT_EQ(image->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(bytes_of(**image), std::vector<int>{ 5 });
}

// --- XPM ---

TEST(ImageCodecs, XPMWithMagentaHasAlpha) {
	const char *xpm[] = {
		"3 2 2 1",
		". c #FF00FF",
		"# c #10a0Ff",
		".#.",
		"##.",
	};
	Ref<Image> image = memnew(Image(xpm));
	ASSERT_EQ(image->get_format(), Image::FORMAT_RGBA8);
	EXPECT_FALSE(image->has_mipmaps());
	EXPECT_EQ(bytes_of(**image), (std::vector<int>{ 0, 0, 0, 0, 16, 160, 255, 255, 0, 0, 0, 0, 16, 160, 255, 255, 16, 160, 255, 255, 0, 0, 0, 0 }));

	// Tabs in the header count as spaces; two-character keys.
	const char *plain[] = {
		"2\t1\t2\t2",
		"aa\tc\t#000000",
		"bb c #FFFFFF",
		"bbaa",
	};
	image = Ref<Image>(memnew(Image(plain)));
	ASSERT_EQ(image->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(bytes_of(**image), (std::vector<int>{ 255, 255, 255, 0, 0, 0 }));
}

TEST(ImageCodecs, XPMStopsAtUnknownKeysAndShortRows) {
	const char *unknown[] = { "2 2 1 1", "a c #FFFFFF", "aa", "ax" };
	const char *short_row[] = { "2 2 1 1", "a c #FFFFFF", "aa", "a" };
	ErrorCapture capture;
	// Pixels before the failure are written, the rest stay zero.
	Ref<Image> image = memnew(Image(unknown));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !colorptr ' is true." });
	EXPECT_EQ(bytes_of(**image), (std::vector<int>{ 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0 }));
	capture.clear();
	image = Ref<Image>(memnew(Image(short_row)));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' int64_t(strlen(line)) < int64_t(size_width) * pixelchars ' is true." });
	EXPECT_EQ(bytes_of(**image), (std::vector<int>{ 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0 }));

	const char *big[] = { "32768 1 1 1", "a c #FFFFFF" };
	image = Ref<Image>(memnew(Image(big)));
	EXPECT_EQ(capture.last().text, "Condition ' size_width > 32767 ' is true.");
	EXPECT_TRUE(image->empty());
}
