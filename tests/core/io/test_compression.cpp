#include "core/io/compression.h"

#include "core/io/fastlz.h"
#include "core/io/io_files_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const Compression::Mode ALL_MODES[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP };

std::vector<uint8_t> compress(const std::string &p_src, Compression::Mode p_mode) {
	int bound = Compression::get_max_compressed_buffer_size(int(p_src.size()), p_mode);
	std::vector<uint8_t> out(bound > 0 ? bound : 1);
	int n = Compression::compress(out.data(), reinterpret_cast<const uint8_t *>(p_src.data()), int(p_src.size()), p_mode);
	EXPECT_GE(n, 0);
	EXPECT_LE(n, bound);
	out.resize(n > 0 ? n : 0);
	return out;
}

std::string decompress(const std::vector<uint8_t> &p_src, int p_size, Compression::Mode p_mode, int *r_ret = nullptr) {
	std::string out(p_size > 0 ? p_size : 1, '\0');
	int ret = Compression::decompress(reinterpret_cast<uint8_t *>(&out[0]), p_size, p_src.data(), int(p_src.size()), p_mode);
	if (r_ret) {
		*r_ret = ret;
	}
	out.resize(ret > 0 ? MIN(ret, p_size) : 0);
	return out;
}

// Runs of one byte and long repeats far apart: exercises both FastLZ levels'
// long and far matches.
std::string repetitive_bytes(size_t p_size) {
	std::string block = mixed_bytes(9000, 7);
	std::string out;
	while (out.size() < p_size) {
		out += block;
		out += std::string(300, 'z');
	}
	out.resize(p_size);
	return out;
}

struct ScopedZstdLdm {
	bool saved = Compression::zstd_long_distance_matching;
	ScopedZstdLdm() { Compression::zstd_long_distance_matching = true; }
	~ScopedZstdLdm() { Compression::zstd_long_distance_matching = saved; }
};

} // namespace

TEST(Compression, EveryModeRoundTrips) {
	const size_t sizes[] = { 0, 1, 15, 16, 17, 1000, 65535, 65536, 300000 };
	for (Compression::Mode mode : ALL_MODES) {
		for (size_t size : sizes) {
			SCOPED_TRACE(testing::Message() << "mode " << mode << " size " << size);
			std::string src = size > 70000 ? repetitive_bytes(size) : mixed_bytes(size, uint32_t(size));
			std::vector<uint8_t> packed = compress(src, mode);
			int ret = 0;
			std::string back = decompress(packed, int(size), mode, &ret);
			EXPECT_EQ(back, src);
			if (mode == Compression::MODE_FASTLZ && size < 16) {
				EXPECT_EQ(ret, 16);
			} else {
				EXPECT_EQ(ret, int(size));
			}
		}
	}
}

TEST(Compression, StreamHeadersNameTheirFormat) {
	std::string src = mixed_bytes(500);
	std::vector<uint8_t> deflated = compress(src, Compression::MODE_DEFLATE);
	std::vector<uint8_t> gzipped = compress(src, Compression::MODE_GZIP);
	std::vector<uint8_t> zstd = compress(src, Compression::MODE_ZSTD);
	EXPECT_EQ(deflated[0], 0x78);
	EXPECT_EQ(gzipped[0], 0x1F);
	EXPECT_EQ(gzipped[1], 0x8B);
	EXPECT_EQ(std::vector<uint8_t>(zstd.begin(), zstd.begin() + 4), std::vector<uint8_t>({ 0x28, 0xB5, 0x2F, 0xFD }));
}

TEST(Compression, FastlzBoundIsSixPercentWithAFloor) {
	struct Case {
		int size, bound;
	};
	const Case cases[] = { { 0, 66 }, { 62, 66 }, { 63, 66 }, { 100, 106 }, { 1000, 1060 } };
	for (const Case &c : cases) {
		EXPECT_EQ(Compression::get_max_compressed_buffer_size(c.size, Compression::MODE_FASTLZ), c.bound) << c.size;
	}
}

TEST(Compression, UnknownModeFailsWithReport) {
	uint8_t buf[16] = {};
	Compression::Mode bad = Compression::Mode(7);
	ErrorCapture capture;
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(10, bad), -1);
	EXPECT_EQ(Compression::compress(buf, buf, 4, bad), -1);
	EXPECT_EQ(Compression::decompress(buf, 16, buf, 4, bad), -1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(3, "Method/Function Failed, returning: -1"));
}

TEST(Compression, FastlzShortInputKeepsOnlyTheBytesAskedFor) {
	std::vector<uint8_t> packed = compress("abcde", Compression::MODE_FASTLZ);
	uint8_t out[8] = { 9, 9, 9, 9, 9, 9, 9, 9 };
	EXPECT_EQ(Compression::decompress(out, 3, packed.data(), int(packed.size()), Compression::MODE_FASTLZ), 16);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 4), "abc\x09");
}

TEST(Compression, DamagedZlibStreamsFailWithReport) {
	std::string src = mixed_bytes(2000);
	for (Compression::Mode mode : { Compression::MODE_DEFLATE, Compression::MODE_GZIP }) {
		SCOPED_TRACE(mode);
		std::vector<uint8_t> packed = compress(src, mode);
		std::vector<uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
		ErrorCapture capture;
		int ret = 0;
		decompress(cut, 2000, mode, &ret);
		EXPECT_EQ(ret, -1);
		// Too small a destination cannot hold the whole stream either.
		decompress(packed, 100, mode, &ret);
		EXPECT_EQ(ret, -1);
		EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' err != 1 ' is true. returned: -1"));
	}
}

TEST(Compression, DamagedZstdFrameFailsInsteadOfReturningACode) {
	std::vector<uint8_t> packed = compress(mixed_bytes(2000), Compression::MODE_ZSTD);
	packed.resize(packed.size() / 2);
	int ret = 0;
	decompress(packed, 2000, Compression::MODE_ZSTD, &ret);
	EXPECT_EQ(ret, -1);
}

TEST(Compression, ZstdLongDistanceSettingsRoundTrip) {
	ScopedZstdLdm ldm;
	std::string src = repetitive_bytes(200000);
	std::vector<uint8_t> packed = compress(src, Compression::MODE_ZSTD);
	EXPECT_EQ(decompress(packed, int(src.size()), Compression::MODE_ZSTD), src);
}

// --- FastLZ format ---

TEST(Fastlz, LevelFollowsTheInputSize) {
	for (size_t size : { size_t(65535), size_t(65536) }) {
		std::string src = repetitive_bytes(size);
		std::vector<uint8_t> out(size + size / 10 + 66);
		int n = fastlz_compress(src.data(), int(size), out.data());
		ASSERT_GT(n, 0);
		EXPECT_EQ(out[0] >> 5, size < 65536 ? 0 : 1);
		std::string back(size, '\0');
		EXPECT_EQ(fastlz_decompress(out.data(), n, &back[0], int(size)), int(size));
		EXPECT_EQ(back, src);
	}
}

TEST(Fastlz, HandWrittenStreamsOfBothLevelsDecode) {
	struct Case {
		const char *name;
		std::vector<uint8_t> stream;
		std::string expected;
	};
	const Case cases[] = {
		// Three literals, then a 4-byte match at distance 3 (kind 2).
		{ "level 1 short match", { 0x02, 'a', 'b', 'c', 0x40, 0x02 }, "abcabca" },
		// One literal, then a long match of 9 + 3 = 12 bytes at distance 1.
		{ "level 1 long match", { 0x00, 'x', 0xE0, 0x03, 0x00 }, std::string(13, 'x') },
		// Level 2: one literal, then a long match whose length runs over 255.
		{ "level 2 long length", { 0x20, 'y', 0xE0, 0xFF, 0x01, 0x00 }, std::string(1 + 9 + 256, 'y') },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string out(400, '\0');
		int n = fastlz_decompress(c.stream.data(), int(c.stream.size()), &out[0], int(out.size()));
		EXPECT_EQ(out.substr(0, n > 0 ? n : 0), c.expected);
	}
}

TEST(Fastlz, LevelTwoFarMatchReachesBeyond8191) {
	// 8200 literals, then a far match of 5 bytes copying from the start.
	std::string lits = mixed_bytes(8200, 3);
	std::vector<uint8_t> stream;
	for (size_t i = 0; i < lits.size(); i += 32) {
		size_t run = MIN(size_t(32), lits.size() - i);
		stream.push_back(uint8_t(run - 1));
		stream.insert(stream.end(), lits.begin() + i, lits.begin() + i + run);
	}
	stream[0] |= 0x20;
	// Distance 8200: far value 8200 - 8192 = 8; length 5 is kind 3.
	for (uint8_t b : { uint8_t(0x60 + 31), uint8_t(255), uint8_t(0), uint8_t(8) }) {
		stream.push_back(b);
	}
	std::string out(8205, '\0');
	ASSERT_EQ(fastlz_decompress(stream.data(), int(stream.size()), &out[0], int(out.size())), 8205);
	EXPECT_EQ(out, lits + lits.substr(0, 5));
}

TEST(Fastlz, BrokenStreamsDecodeToNothing) {
	struct Case {
		const char *name;
		std::vector<uint8_t> stream;
		int maxout;
	};
	const Case cases[] = {
		{ "unknown level", { 0x40, 'a' }, 16 },
		{ "literals past the input", { 0x05, 'a', 'b' }, 16 },
		{ "literals past the output", { 0x03, 'a', 'b', 'c', 'd' }, 3 },
		{ "match before the start", { 0x00, 'a', 0x20, 0x05 }, 16 },
		{ "match past the output", { 0x00, 'a', 0xE0, 0x10, 0x00 }, 16 },
		{ "match cut short", { 0x00, 'a', 0xE0 }, 16 },
		{ "far match cut short", { 0x20, 'a', 0x3F, 0xFF, 0x00 }, 16 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> out(c.maxout + 8, 0xAA);
		EXPECT_EQ(fastlz_decompress(c.stream.data(), int(c.stream.size()), out.data(), c.maxout), 0);
		EXPECT_EQ(out[c.maxout], 0xAA);
	}
	EXPECT_EQ(fastlz_decompress(nullptr, 0, nullptr, 0), 0);
}

TEST(Fastlz, IncompressibleInputStaysWithinTheBound) {
	std::string src;
	uint32_t state = 99;
	for (int i = 0; i < 100000; i++) {
		state = state * 1103515245u + 12345u;
		src.push_back(char(state >> 23));
	}
	for (int size : { 16, 40, 1000, 100000 }) {
		int bound = Compression::get_max_compressed_buffer_size(size, Compression::MODE_FASTLZ);
		std::vector<uint8_t> out(bound + 64, 0xAA);
		int n = fastlz_compress(src.data(), size, out.data());
		EXPECT_LE(n, bound) << size;
		EXPECT_EQ(out[bound], 0xAA) << size;
	}
}
