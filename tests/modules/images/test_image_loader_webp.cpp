#include "modules/webp/image_loader_webp.h"

#include "image_loader_helpers.h"

#include "core/image_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <webp/decode.h>
#include <webp/encode.h>

namespace {

std::string encode_webp(int p_width, int p_height, bool p_alpha) {
	const int channels = p_alpha ? 4 : 3;
	std::vector<uint8_t> pixels(size_t(p_width) * p_height * channels);
	for (size_t i = 0; i < pixels.size(); i += channels) {
		pixels[i] = 200;
		pixels[i + 1] = 100;
		pixels[i + 2] = 50;
		if (p_alpha) {
			pixels[i + 3] = 128;
		}
	}
	uint8_t *out = nullptr;
	size_t size;
	if (p_alpha) {
		size = WebPEncodeRGBA(pixels.data(), p_width, p_height, p_width * 4, 90, &out);
	} else {
		size = WebPEncodeRGB(pixels.data(), p_width, p_height, p_width * 3, 90, &out);
	}
	std::string bytes(reinterpret_cast<char *>(out), size);
	WebPFree(out);
	return bytes;
}

PoolVector<uint8_t> pool(const std::string &p_bytes) {
	PoolVector<uint8_t> data;
	data.resize(int(p_bytes.size()));
	if (!p_bytes.empty()) {
		PoolVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), p_bytes.data(), p_bytes.size());
	}
	return data;
}

bool stream_has_alpha(const PoolVector<uint8_t> &p_packed) {
	PoolVector<uint8_t>::Read r = p_packed.read();
	WebPBitstreamFeatures features;
	return WebPGetFeatures(r.ptr() + 4, p_packed.size() - 4, &features) == VP8_STATUS_OK && features.has_alpha;
}

} // namespace

TEST(ImageLoaderWEBP, AlphaGivesRGBA8AndOpaqueRGB8) {
	ImageLoaderWEBP loader;
	for (bool alpha : { false, true }) {
		SCOPED_TRACE(alpha);
		Ref<Image> image;
		ASSERT_EQ(load_with(loader, encode_webp(9, 5, alpha), image), OK);
		EXPECT_EQ(image->get_format(), alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8);
		EXPECT_EQ(image->get_width(), 9);
		EXPECT_EQ(image->get_height(), 5);
		const Color c = pixel_of(image, 4, 2);
		EXPECT_NEAR(c.r * 255, 200, 6);
		EXPECT_NEAR(c.g * 255, 100, 6);
		EXPECT_NEAR(c.b * 255, 50, 6);
	}
}

TEST(ImageLoaderWEBP, FileFailures) {
	ImageLoaderWEBP loader;
	ErrorCapture capture;
	Ref<Image> image;
	EXPECT_EQ(load_with(loader, "", image), ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Method/Function Failed, returning: ERR_FILE_CORRUPT" }));
	EXPECT_TRUE(image->empty());
}

TEST(ImageLoaderWEBP, QualityClampsToTheEncoderRange) {
	const float cases[][2] = { { 0.7f, 70 }, { 1.5f, 100 }, { -0.2f, 0 }, { 0, 0 }, { 1, 100 } };
	for (const auto &c : cases) {
		EXPECT_FLOAT_EQ(_webp_quality_factor(c[0]), c[1]);
	}
}

TEST(ImageLoaderWEBP, PackingKeepsAlphaOnlyWhereItIsUsed) {
	ImageLoaderWEBP loader;
	struct Case {
		const char *name;
		Ref<Image> image;
		bool alpha;
	};
	Ref<Image> opaque = make_image(8, 8, false, Image::FORMAT_RGBA8);
	opaque->fill(Color(1, 0, 0, 1));
	Ref<Image> la = make_image(8, 8, false, Image::FORMAT_LA8);
	la->fill(Color(0.5, 0.5, 0.5, 0.5));
	Ref<Image> dxt = make_image(8, 8, false, Image::FORMAT_DXT1);
	const Case cases[] = {
		{ "opaque RGBA8", opaque, false },
		{ "translucent LA8", la, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PoolVector<uint8_t> packed = Image::lossy_packer(c.image, 0.9f);
		ASSERT_GT(packed.size(), 4);
		EXPECT_EQ(packed[0], 'W');
		EXPECT_EQ(packed[3], 'P');
		EXPECT_EQ(stream_has_alpha(packed), c.alpha);
		Ref<Image> back = Image::lossy_unpacker(packed);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_format(), c.alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8);
		EXPECT_EQ(back->get_width(), 8);
	}

	// A compressed image is decompressed on a copy first; without a
	// decompressor it can't be packed.
	ErrorCapture capture;
	EXPECT_EQ(Image::lossy_packer(dxt, 0.5f).size(), 0);
	EXPECT_EQ(capture.last().text, "Condition ' img->is_compressed() ' is true. returned: PoolVector<uint8_t>()");
	EXPECT_EQ(dxt->get_format(), Image::FORMAT_DXT1);
}

TEST(ImageLoaderWEBP, UnpackerFailures) {
	ImageLoaderWEBP loader;
	struct Case {
		const char *name;
		std::string bytes;
		std::string message;
		std::string explanation;
	};
	const Case cases[] = {
		{ "marker alone", "WEBP", "Condition ' size <= 0 ' is true. returned: Ref<Image>()", "" },
		{ "empty", "", "Condition ' size <= 0 ' is true. returned: Ref<Image>()", "" },
		{ "wrong marker", "PNG junkjunk", "Condition ' r[0] != 'W' || r[1] != 'E' || r[2] != 'B' || r[3] != 'P' ' is true. returned: Ref<Image>()", "" },
		{ "not a stream", "WEBPjunkjunkjunk", "Method/Function Failed, returning: Ref<Image>()", "Error unpacking WEBP image:" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		EXPECT_TRUE(Image::lossy_unpacker(pool(c.bytes)).is_null());
		EXPECT_EQ(capture.last().text, c.message);
		EXPECT_EQ(capture.last().explanation, c.explanation);
	}
}
