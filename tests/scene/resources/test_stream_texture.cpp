#include "texture_fixture.h"

#include "core/io/file_access_memory.h"
#include "drivers/png/image_loader_png.h"
#include "scene/resources/texture.h"
#include "support/error_capture.h"

// The ".stex" reader, StreamTexture and its loader, over files held in
// memory. Encoded levels go through the real PNG packer and unpacker.

namespace {

// The in-memory file class in the file-system slot for one test.
class MemoryFiles {
	FileAccess::CreateFunc saved;

public:
	MemoryFiles() {
		saved = FileAccess::create_func[FileAccess::ACCESS_FILESYSTEM];
		FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_FILESYSTEM);
	}
	~MemoryFiles() {
		FileAccessMemory::cleanup();
		FileAccess::create_func[FileAccess::ACCESS_FILESYSTEM] = saved;
	}
};

// A stream-texture file built up field by field.
struct Stex {
	std::vector<uint8_t> bytes;

	Stex &raw(const char *p_text) {
		bytes.insert(bytes.end(), p_text, p_text + strlen(p_text));
		return *this;
	}
	Stex &u32(uint32_t p_value) {
		for (int i = 0; i < 4; i++) {
			bytes.push_back(uint8_t(p_value >> (8 * i)));
		}
		return *this;
	}
	Stex &header(uint32_t p_width, uint32_t p_height, uint32_t p_flags, uint32_t p_data_format) {
		return raw("ZVST").u32(p_width).u32(p_height).u32(p_flags).u32(p_data_format);
	}
	Stex &body(const PoolVector<uint8_t> &p_data) {
		PoolVector<uint8_t>::Read r = p_data.read();
		bytes.insert(bytes.end(), r.ptr(), r.ptr() + p_data.size());
		return *this;
	}
	Stex &fill(int p_count, int p_first = 0) {
		for (int i = 0; i < p_count; i++) {
			bytes.push_back(uint8_t(p_first + i));
		}
		return *this;
	}
	// One encoded level: its length, then its bytes.
	Stex &level(const PoolVector<uint8_t> &p_encoded) {
		return u32(p_encoded.size()).body(p_encoded);
	}
	String file(const char *p_path) const {
		Vector<uint8_t> data;
		data.resize(bytes.size());
		if (!bytes.empty()) {
			memcpy(data.ptrw(), bytes.data(), bytes.size());
		}
		FileAccessMemory::register_file(p_path, data);
		return p_path;
	}
};

std::vector<uint8_t> bytes_of(const Ref<Image> &p_image) {
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}

class StreamTextureTest : public TextureTest {
protected:
	MemoryFiles files;
	static ImageLoaderPNG *png;

	static void SetUpTestSuite() {
		TextureTest::SetUpTestSuite();
		// Installs the PNG packer and unpacker.
		png = memnew(ImageLoaderPNG);
	}
	static void TearDownTestSuite() {
		memdelete(png);
		png = nullptr;
		TextureTest::TearDownTestSuite();
	}

	struct Read {
		Error err;
		int width = -1, height = -1, flags = -1;
		Ref<Image> image;
	};
	Read read(const String &p_path, int p_size_limit = 0) {
		Read r;
		r.image.instance();
		r.err = StreamTexture::_load_data(p_path, r.width, r.height, r.flags, r.image, p_size_limit);
		return r;
	}
	static PoolVector<uint8_t> png_of(const Ref<Image> &p_image) {
		return Image::lossless_packer(p_image);
	}
};

ImageLoaderPNG *StreamTextureTest::png = nullptr;

} // namespace

TEST_F(StreamTextureTest, RawFileLoads) {
	// Bytes past the 64 of a 4 x 4 RGBA8 body are ignored.
	String path = Stex().header(4, 4, 7, Image::FORMAT_RGBA8).fill(64).fill(9, 100).file("/t/raw.stex");
	Read r = read(path);
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(r.width, 4);
	EXPECT_EQ(r.height, 4);
	EXPECT_EQ(r.flags, 7);
	EXPECT_EQ(r.image->get_format(), Image::FORMAT_RGBA8);
	EXPECT_FALSE(r.image->has_mipmaps());
	EXPECT_EQ(bytes_of(r.image), bytes_of(image(4, 4)));

	Ref<StreamTexture> tex = memnew(StreamTexture);
	calls().clear();
	tex->set("load_path", path);
	EXPECT_EQ(tex->get_load_path(), path);
	EXPECT_EQ(tex->get_size(), Size2(4, 4));
	EXPECT_EQ(tex->get_flags(), 7u);
	EXPECT_EQ(tex->get_format(), Image::FORMAT_RGBA8);
	EXPECT_FALSE(tex->has_alpha());
	EXPECT_EQ(texture_calls(), (std::vector<std::string>{ "texture_allocate", "texture_set_data" }));
	Array alloc = args_of("texture_allocate")[0];
	EXPECT_EQ(RID(alloc[0]), tex->get_rid());
	EXPECT_EQ(int(alloc[4]), 7);
}

TEST_F(StreamTextureTest, ReaderErrors) {
	{
		ErrorCapture capture;
		Ref<Image> none;
		int w, h, f;
		EXPECT_EQ(StreamTexture::_load_data("/t/none.stex", w, h, f, none), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.last().text, "Condition ' image.is_null() ' is true. returned: ERR_INVALID_PARAMETER");
		EXPECT_EQ(read("/t/missing.stex").err, ERR_CANT_OPEN);
		EXPECT_EQ(capture.last().text, "Condition ' !f ' is true. returned: ERR_CANT_OPEN");
		EXPECT_EQ(read(Stex().raw("ZVSX").u32(4).u32(4).u32(7).u32(5).fill(64).file("/t/magic.stex")).err, ERR_FILE_CORRUPT);
		EXPECT_EQ(capture.last().text, "Condition ' header[0] != 'Z' || header[1] != 'V' || header[2] != 'S' || header[3] != 'T' ' is true. returned: ERR_FILE_CORRUPT");
	}
	{
		// A mipmapped 4 x 4 L8 chain is 16 + 4 + 1 bytes.
		ErrorCapture capture;
		Read r = read(Stex().header(4, 4, 0, Image::FORMAT_L8 | StreamTexture::DATA_BIT_MIPMAPS).fill(20).file("/t/short.stex"));
		EXPECT_EQ(r.err, ERR_FILE_CORRUPT);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
		EXPECT_TRUE(r.image->empty());
	}
}

// Damaged files of every kind are refused with the image left empty.
TEST_F(StreamTextureTest, DamagedFilesAreRefused) {
	const uint32_t png = StreamTexture::DATA_BIT_PNG;
	PoolVector<uint8_t> level4 = png_of(image(4, 4, Image::FORMAT_L8));
	PoolVector<uint8_t> level2 = png_of(image(2, 2, Image::FORMAT_L8));
	struct Row {
		const char *what;
		Stex file;
	};
	const Row rows[] = {
		{ "empty file", Stex() },
		{ "header cut short", Stex().raw("ZVST").u32(4) },
		{ "width 0", Stex().header(0, 4, 0, Image::FORMAT_L8).fill(16) },
		{ "height above the image limit", Stex().header(4, 16385, 0, Image::FORMAT_L8).fill(16) },
		{ "unknown format", Stex().header(4, 4, 0, Image::FORMAT_MAX).fill(256) },
		{ "raw body one byte short", Stex().header(4, 4, 0, Image::FORMAT_L8).fill(15) },
		{ "huge raw body", Stex().header(16384, 16384, 0, Image::FORMAT_RGBAF).fill(16) },
		{ "no levels", Stex().header(4, 4, 0, png).u32(0) },
		{ "level longer than the file", Stex().header(4, 4, 0, png).u32(1).u32(level4.size() + 1).body(level4) },
		{ "level that does not decode", Stex().header(4, 4, 0, png).u32(1).u32(8).fill(8) },
		{ "second level missing", Stex().header(4, 4, 0, png).u32(2).level(level4) },
		{ "skipped level longer than the file", Stex().header(1024, 1024, 0, png | StreamTexture::DATA_BIT_STREAM).u32(3).u32(1000000).fill(16) },
		{ "levels that do not add up", Stex().header(4, 4, 0, png).u32(2).level(level4).level(level4) },
		{ "levels short of the chain", Stex().header(4, 4, 0, png).u32(2).level(level4).level(level2) },
		{ "lossy levels without a lossy unpacker", Stex().header(4, 4, 0, StreamTexture::DATA_BIT_WEBP).u32(1).level(level4) },
	};
	ASSERT_EQ(Image::lossy_unpacker, nullptr);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		ErrorCapture capture;
		Read r = read(row.file.file("/t/damaged.stex"), 256);
		EXPECT_EQ(r.err, ERR_FILE_CORRUPT);
		EXPECT_FALSE(capture.errors.empty());
		EXPECT_TRUE(r.image->empty());
	}
}

TEST_F(StreamTextureTest, StreamBitDropsLevelsAboveTheLimit) {
	// 1024 x 1024 L8 with all 11 levels, each level's bytes its level number.
	Stex file;
	file.header(1024, 1024, 0, Image::FORMAT_L8 | StreamTexture::DATA_BIT_MIPMAPS | StreamTexture::DATA_BIT_STREAM);
	for (int level = 0, side = 1024; side >= 1; level++, side /= 2) {
		file.bytes.insert(file.bytes.end(), size_t(side) * side, uint8_t(level));
	}
	String path = file.file("/t/stream.stex");
	Read r = read(path, 256);
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(r.width, 1024);
	EXPECT_EQ(r.image->get_width(), 256);
	EXPECT_EQ(r.image->get_height(), 256);
	EXPECT_TRUE(r.image->has_mipmaps());
	EXPECT_EQ(bytes_of(r.image).front(), 2);
	EXPECT_EQ(bytes_of(r.image).back(), 10);

	// Without the stream bit the limit drops nothing.
	file.bytes[16 + 2] &= ~uint8_t(StreamTexture::DATA_BIT_STREAM >> 16);
	r = read(file.file("/t/full.stex"), 256);
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(r.image->get_width(), 1024);
	EXPECT_EQ(bytes_of(r.image).front(), 0);
}

TEST_F(StreamTextureTest, EncodedLevelsJoinIntoOneImage) {
	Ref<Image> l0 = image(4, 4, Image::FORMAT_RGBA8, 0);
	Ref<Image> l1 = image(2, 2, Image::FORMAT_RGBA8, 100);
	Ref<Image> l2 = image(1, 1, Image::FORMAT_RGBA8, 200);
	Read r = read(Stex().header(4, 4, 7, StreamTexture::DATA_BIT_PNG).u32(3).level(png_of(l0)).level(png_of(l1)).level(png_of(l2)).file("/t/png.stex"));
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(r.image->get_width(), 4);
	EXPECT_TRUE(r.image->has_mipmaps());
	std::vector<uint8_t> expected = bytes_of(l0);
	for (const Ref<Image> &level : { l1, l2 }) {
		std::vector<uint8_t> b = bytes_of(level);
		expected.insert(expected.end(), b.begin(), b.end());
	}
	EXPECT_EQ(bytes_of(r.image), expected);

	// With the stream bit and a limit of 2 the first level is skipped.
	r = read(Stex().header(4, 4, 7, StreamTexture::DATA_BIT_PNG | StreamTexture::DATA_BIT_STREAM).u32(3).level(png_of(l0)).level(png_of(l1)).level(png_of(l2)).file("/t/png2.stex"), 2);
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(r.image->get_width(), 2);
	EXPECT_EQ(r.image->get_data().size(), 16 + 4);
}

TEST_F(StreamTextureTest, OneEncodedLevelKeepsItsOwnSize) {
	Ref<Image> level = image(3, 2, Image::FORMAT_RGB8);
	String path = Stex().header(8, 8, 1, StreamTexture::DATA_BIT_PNG).u32(1).level(png_of(level)).file("/t/one.stex");
	Read r = read(path);
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(r.image->get_width(), 3);
	EXPECT_EQ(bytes_of(r.image), bytes_of(level));

	// The texture's logical size is still the header's.
	Ref<StreamTexture> tex = memnew(StreamTexture);
	calls().clear();
	ASSERT_EQ(tex->load(path), OK);
	EXPECT_EQ(tex->get_size(), Size2(8, 8));
	EXPECT_EQ(int(args_of("texture_allocate")[0][1]), 3);

	// A failed load changes nothing.
	ErrorCapture capture;
	calls().clear();
	EXPECT_EQ(tex->load("/t/missing.stex"), ERR_CANT_OPEN);
	EXPECT_EQ(tex->get_load_path(), path);
	EXPECT_EQ(tex->get_size(), Size2(8, 8));
	EXPECT_TRUE(texture_calls().empty());
}

TEST_F(StreamTextureTest, LoaderAnswersForStexFiles) {
	ResourceFormatLoaderStreamTexture loader;
	EXPECT_EQ(loader.get_resource_type("x.STEX"), "StreamTexture");
	EXPECT_EQ(loader.get_resource_type("x.stex"), "StreamTexture");
	EXPECT_EQ(loader.get_resource_type("x.png"), "");
	EXPECT_TRUE(loader.handles_type("StreamTexture"));
	EXPECT_FALSE(loader.handles_type("Texture"));
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "stex");

	Error err = FAILED;
	RES res = loader.load(Stex().header(2, 2, 0, Image::FORMAT_L8).fill(4).file("/t/ok.stex"), "", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(Ref<StreamTexture>(res).is_valid());
	EXPECT_EQ(Ref<StreamTexture>(res)->get_size(), Size2(2, 2));

	ErrorCapture capture;
	res = loader.load("/t/missing.stex", "", &err);
	EXPECT_EQ(err, ERR_CANT_OPEN);
	EXPECT_TRUE(res.is_null());
}

TEST_F(StreamTextureTest, RequestHooksNeedTheirCallbacks) {
	Ref<StreamTexture> tex = memnew(StreamTexture);
	{
		ErrorCapture capture;
		StreamTexture::_requested_3d(tex.ptr());
		StreamTexture::_requested_srgb(tex.ptr());
		StreamTexture::_requested_normal(tex.ptr());
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{
										   "Condition ' !request_3d_callback ' is true.",
										   "Condition ' !request_srgb_callback ' is true.",
										   "Condition ' !request_normal_callback ' is true.",
								   }));
	}
	static StreamTexture *seen = nullptr;
	StreamTexture::request_normal_callback = [](const Ref<StreamTexture> &p_texture) { seen = const_cast<StreamTexture *>(p_texture.ptr()); };
	StreamTexture::_requested_normal(tex.ptr());
	StreamTexture::request_normal_callback = nullptr;
	EXPECT_EQ(seen, tex.ptr());
}

TEST_F(StreamTextureTest, DrawsLikeAnImageTexture) {
	RID ci = visual_server->canvas_item_create();
	Ref<StreamTexture> tex = memnew(StreamTexture);
	tex->draw(ci, Point2());
	EXPECT_TRUE(rects(ci).empty());
	ASSERT_EQ(tex->load(Stex().header(2, 3, 0, Image::FORMAT_L8).fill(6).file("/t/draw.stex")), OK);
	tex->draw(ci, Point2(1, 1));
	tex->draw_rect_region(ci, Rect2(0, 0, 4, 4), Rect2(0, 0, 1, 1), Color(1, 1, 1), false, Ref<Texture>(), false);
	std::vector<TextureRectCommand *> r = rects(ci);
	ASSERT_EQ(r.size(), 2u);
	EXPECT_EQ(r[0]->rect, Rect2(1, 1, 2, 3));
	EXPECT_EQ(r[0]->texture, tex->get_rid());
	EXPECT_EQ(r[1]->flags, RasterizerCanvas::RECT_FLAG_REGION);
	visual_server->free(ci);
}
