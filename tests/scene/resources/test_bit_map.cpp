#include "texture_fixture.h"

#include "scene/resources/bit_mask.h"
#include "support/error_capture.h"

// BitMap: cell layout, the two rounding rules, rectangles, the saved form
// and masks from images.

namespace {

std::vector<bool> cells(const Ref<BitMap> &p_map) {
	std::vector<bool> out;
	Size2 size = p_map->get_size();
	for (int y = 0; y < size.y; y++) {
		for (int x = 0; x < size.x; x++) {
			out.push_back(p_map->get_bit(Point2(x, y)));
		}
	}
	return out;
}

Ref<BitMap> map_of(const Size2 &p_size) {
	Ref<BitMap> map = memnew(BitMap);
	map->create(p_size);
	return map;
}

} // namespace

TEST_F(TextureTest, BitMapCreateAndSavedForm) {
	Ref<BitMap> map = map_of(Size2(10, 3));
	Dictionary d = map->get("data");
	EXPECT_EQ(d.keys().size(), 2);
	EXPECT_EQ(Size2(d["size"]), Size2(10, 3));
	EXPECT_EQ(PoolVector<uint8_t>(d["data"]).size(), 4);
	EXPECT_EQ(PoolVector<uint8_t>(map_of(Size2(8, 1))->get("data").operator Dictionary()["data"]).size(), 2);

	map->set_bit(Point2(9, 2), true);
	map->set_bit(Point2(0, 1), true);
	Ref<BitMap> copy = memnew(BitMap);
	copy->set("data", map->get("data"));
	EXPECT_EQ(copy->get_size(), Size2(10, 3));
	EXPECT_EQ(cells(copy), cells(map));
	EXPECT_EQ(copy->get_true_bit_count(), 2);

	// The spare bits count too.
	Ref<BitMap> eight = map_of(Size2(8, 1));
	for (int x = 0; x < 8; x++) {
		eight->set_bit(Point2(x, 0), true);
	}
	EXPECT_EQ(eight->get_true_bit_count(), 8);
	Dictionary spare;
	spare["size"] = Size2(1, 1);
	PoolVector<uint8_t> full;
	full.push_back(0xFF);
	spare["data"] = full;
	eight->set("data", spare);
	EXPECT_EQ(eight->get_true_bit_count(), 8);
}

TEST_F(TextureTest, BitMapRefusesBadSizesAndData) {
	Ref<BitMap> map = map_of(Size2(4, 4));
	map->set_bit(Point2(1, 1), true);
	Dictionary no_size;
	no_size["data"] = PoolVector<uint8_t>();
	Dictionary no_data;
	no_data["size"] = Size2(4, 4);
	Dictionary short_data;
	short_data["size"] = Size2(40, 40);
	PoolVector<uint8_t> bytes;
	bytes.resize(199);
	short_data["data"] = bytes;
	struct Row {
		const char *what;
		std::function<void()> call;
		const char *message;
	};
	const Row rows[] = {
		{ "half a cell wide", [&] { map->create(Size2(0.5f, 4)); }, "Condition ' p_size.width < 1 ' is true." },
		{ "no rows", [&] { map->create(Size2(4, 0)); }, "Condition ' p_size.height < 1 ' is true." },
		{ "more cells than an int counts", [&] { map->create(Size2(65536, 65536)); }, "Condition ' cells > MAX_CELLS ' is true." },
		{ "no size", [&] { map->set("data", no_size); }, "Condition ' !p_d.has(\"size\") ' is true." },
		{ "no data", [&] { map->set("data", no_data); }, "Condition ' !p_d.has(\"data\") ' is true." },
		{ "data short of the cells", [&] { map->set("data", short_data); }, "Condition ' data.size() < (cells + 7) / 8 ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		ErrorCapture capture;
		row.call();
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.message });
		EXPECT_EQ(map->get_size(), Size2(4, 4));
		EXPECT_TRUE(map->get_bit(Point2(1, 1)));
	}
}

TEST_F(TextureTest, BitMapReadsRoundedAndWritesTruncated) {
	Ref<BitMap> map = map_of(Size2(4, 1));
	map->set_bit(Point2(2.5f, 0), true);
	EXPECT_FALSE(map->get_bit(Point2(2.5f, 0)));
	EXPECT_TRUE(map->get_bit(Point2(2, 0)));
	EXPECT_TRUE(map->get_bit(Point2(1.5f, 0)));

	map->set_bit(Point2(-0.6f, 0), true);
	EXPECT_TRUE(map->get_bit(Point2(-0.4f, 0)));
	ErrorCapture capture;
	EXPECT_FALSE(map->get_bit(Point2(-0.6f, 0)));
	map->set_bit(Point2(4, 0), true);
	map->set_bit(Point2(0, -1), true);
	EXPECT_FALSE(map->get_bit(Point2(1e20f, 0)));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index x=-1 out of size (width=4)",
									   "Index x=4 out of size (width=4)",
									   "Index y=-1 out of size (height=1)",
									   "Index x=-1 out of size (width=4)",
							   }));
	EXPECT_EQ(map->get_true_bit_count(), 2);
}

TEST_F(TextureTest, BitMapRectanglesClipSilently) {
	struct Row {
		const char *what;
		Rect2 rect;
		int set;
	};
	const Row rows[] = {
		{ "over the whole map", Rect2(-5, -5, 10, 10), 16 },
		{ "right of the map", Rect2(4, 0, 2, 2), 0 },
		{ "inside", Rect2(1, 1, 2, 2), 4 },
		{ "clipped at the bottom right", Rect2(3, 3, 5, 5), 1 },
		{ "huge", Rect2(-1e30f, -1e30f, 2e30f, 2e30f), 16 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Ref<BitMap> map = map_of(Size2(4, 4));
		ErrorCapture capture;
		map->set_bit_rect(row.rect, true);
		EXPECT_TRUE(capture.empty());
		EXPECT_EQ(map->get_true_bit_count(), row.set);
		map->set_bit_rect(row.rect, false);
		EXPECT_EQ(map->get_true_bit_count(), 0);
	}
}

TEST_F(TextureTest, BitMapFromImageAlpha) {
	// Opaque black, transparent white, half-transparent grey, opaque white.
	PoolVector<uint8_t> pixels;
	for (int b : { 0, 0, 0, 255, 255, 255, 255, 0, 128, 128, 128, 1, 255, 255, 255, 255 }) {
		pixels.push_back(uint8_t(b));
	}
	Ref<Image> img = memnew(Image(4, 1, false, Image::FORMAT_RGBA8, pixels));
	Ref<BitMap> map = memnew(BitMap);
	map->create_from_image_alpha(img);
	EXPECT_EQ(map->get_size(), Size2(4, 1));
	EXPECT_EQ(cells(map), (std::vector<bool>{ true, false, true, true }));
	// The caller's image is left as it was.
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);

	// Without alpha every pixel counts.
	map->create_from_image_alpha(image(3, 1, Image::FORMAT_RGB8));
	EXPECT_EQ(map->get_true_bit_count(), 3);

	ErrorCapture capture;
	Ref<Image> empty;
	empty.instance();
	map->create_from_image_alpha(empty);
	map->create_from_image_alpha(image(4, 4, Image::FORMAT_DXT1));
	EXPECT_EQ(capture.errors.front().text, "Condition ' p_image.is_null() || p_image->empty() ' is true.");
	EXPECT_EQ(capture.errors.back().text, "Condition ' img->get_format() != Image::FORMAT_LA8 ' is true.");
	EXPECT_EQ(map->get_size(), Size2(3, 1));
}
