#include "core/io/image_loader.h"

#include "core/image_helpers.h"
#include "core/io/file_access_memory.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A loader that records where it found the file, reads a few bytes and
// answers as it is told.
class FakeLoader : public ImageFormatLoader {
public:
	std::vector<const char *> extensions;
	Error answer = OK;
	int read_bytes = 0;
	int calls = 0;
	uint64_t found_at = 0;

	Error load_image(Ref<Image> p_image, FileAccess *p_file, bool p_force_linear, float p_scale) override {
		calls++;
		found_at = p_file->get_position();
		for (int i = 0; i < read_bytes; i++) {
			p_file->get_8();
		}
		if (answer == OK) {
			p_image->create(1, 1, false, Image::FORMAT_L8);
		}
		return answer;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const char *e : extensions) {
			p_extensions->push_back(e);
		}
	}
	FakeLoader(std::vector<const char *> p_extensions, Error p_answer = OK) :
			extensions(p_extensions), answer(p_answer) {}
};

// Memory files that count how many of them are alive and open.
class CountedFile : public FileAccessMemory {
public:
	static int alive;
	static int open;
	Error _open(const String &p_path, int p_mode) override {
		Error err = FileAccessMemory::_open(p_path, p_mode);
		open += err == OK;
		return err;
	}
	void close() override {
		open -= is_open();
		FileAccessMemory::close();
	}
	CountedFile() { alive++; }
	~CountedFile() { alive--; }
};
int CountedFile::alive = 0;
int CountedFile::open = 0;

// Registers the loaders for one test, and the counted memory files in
// every slot; takes both out again after.
class ImageLoaderTest : public testing::Test {
protected:
	std::vector<FakeLoader *> added;
	FileAccess::CreateFunc saved[FileAccess::ACCESS_MAX];

	FakeLoader *add(std::vector<const char *> p_extensions, Error p_answer = OK) {
		FakeLoader *l = new FakeLoader(p_extensions, p_answer);
		ImageLoader::add_image_format_loader(l);
		added.push_back(l);
		return l;
	}
	void SetUp() override {
		for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
			saved[i] = FileAccess::create_func[i];
			FileAccess::make_default<CountedFile>(FileAccess::AccessType(i));
		}
		Vector<uint8_t> bytes;
		for (int i = 0; i < 16; i++) {
			bytes.push_back(uint8_t(i));
		}
		for (const char *name : { "/img/a.png", "/img/a.PNG", "/img/a.Png", "/img/a.xyz" }) {
			FileAccessMemory::register_file(name, bytes);
		}
	}
	void TearDown() override {
		for (FakeLoader *l : added) {
			ImageLoader::remove_image_format_loader(l);
			delete l;
		}
		for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
			FileAccess::create_func[i] = saved[i];
		}
		FileAccessMemory::cleanup();
		EXPECT_EQ(ImageLoader::get_loader_count(), 0);
	}
};

} // namespace

TEST_F(ImageLoaderTest, ExtensionsMatchIgnoringCaseAndOpenedFilesAreClosed) {
	FakeLoader *png = add({ "png" });
	for (const char *path : { "/img/a.png", "/img/a.PNG", "/img/a.Png" }) {
		SCOPED_TRACE(path);
		Ref<Image> image;
		image.instance();
		EXPECT_EQ(ImageLoader::load_image(path, image), OK);
		EXPECT_EQ(image->get_width(), 1);
		EXPECT_EQ(CountedFile::alive, 0);
		EXPECT_EQ(CountedFile::open, 0);
	}
	EXPECT_EQ(png->calls, 3);
	EXPECT_TRUE(ImageLoader::recognize("PnG"));
	EXPECT_FALSE(ImageLoader::recognize("jpg"));

	// Nobody lists the extension: unrecognized, silently, and closed again.
	ErrorCapture capture;
	Ref<Image> image;
	image.instance();
	EXPECT_EQ(ImageLoader::load_image("/img/a.xyz", image), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(CountedFile::alive, 0);
	EXPECT_EQ(CountedFile::open, 0);
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(ImageLoaderTest, SecondLoaderGetsTheFileWhereTheFirstStopped) {
	FakeLoader *first = add({ "jpg", "png" }, ERR_FILE_UNRECOGNIZED);
	first->read_bytes = 3;
	FakeLoader *second = add({ "png" }, ERR_FILE_CORRUPT);
	Ref<Image> image;
	image.instance();
	EXPECT_EQ(ImageLoader::load_image("/img/a.png", image), ERR_FILE_CORRUPT);
	EXPECT_EQ(first->calls, 1);
	EXPECT_EQ(second->calls, 1);
	EXPECT_EQ(second->found_at, 3u);
	EXPECT_EQ(CountedFile::alive, 0);

	List<String> extensions;
	ImageLoader::get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 3);
	EXPECT_EQ(extensions.back()->get(), "png");
}

TEST_F(ImageLoaderTest, CallerFileIsNeverClosedAndTheExtensionComesFromThePath) {
	add({ "png" }, ERR_FILE_CORRUPT);
	add({ "tga" }, ERR_FILE_UNRECOGNIZED);
	const uint8_t bytes[4] = { 1, 2, 3, 4 };
	struct Case {
		const char *path;
		Error expected;
	};
	const Case cases[] = { { "x.png", ERR_FILE_CORRUPT }, { "x.tga", ERR_FILE_UNRECOGNIZED }, { "x.bmp", ERR_FILE_UNRECOGNIZED } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		FileAccessMemory file;
		ASSERT_EQ(file.open_custom(bytes, 4), OK);
		Ref<Image> image;
		image.instance();
		EXPECT_EQ(ImageLoader::load_image(c.path, image, &file), c.expected);
		EXPECT_TRUE(file.is_open());
	}
}

TEST_F(ImageLoaderTest, RefusalsReport) {
	ErrorCapture capture;
	EXPECT_EQ(ImageLoader::load_image("/img/a.png", Ref<Image>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().text, "Condition ' p_image.is_null() ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.last().file, "core/io/image_loader.cpp");

	Error open_err;
	FileAccess *none = FileAccess::open("/img/none.png", FileAccess::READ, &open_err);
	ASSERT_EQ(none, nullptr);
	Ref<Image> image;
	image.instance();
	capture.clear();
	EXPECT_EQ(ImageLoader::load_image("/img/none.png", image), open_err);
	EXPECT_EQ(capture.last().text, "Error opening file: /img/none.png");

	// Eight fit; the ninth is refused and the table is unchanged.
	for (int i = 0; i < 8; i++) {
		add({ "png" });
	}
	FakeLoader ninth({ "png" });
	capture.clear();
	ImageLoader::add_image_format_loader(&ninth);
	EXPECT_EQ(capture.last().text, "Condition ' loader_count >= MAX_LOADERS ' is true.");
	EXPECT_EQ(ImageLoader::get_loader_count(), 8);
}

TEST_F(ImageLoaderTest, RemovalKeepsTheOrderOfTheRest) {
	FakeLoader *a = add({ "a" });
	FakeLoader *b = add({ "b", "png" });
	FakeLoader *c = add({ "c" });
	ImageLoader::remove_image_format_loader(b);
	ImageLoader::remove_image_format_loader(b);
	ASSERT_EQ(ImageLoader::get_loader_count(), 2);
	EXPECT_EQ(ImageLoader::get_loader(0), a);
	EXPECT_EQ(ImageLoader::get_loader(1), c);
	EXPECT_FALSE(ImageLoader::recognize("b"));

	// A removed loader is no longer reached by Image::load.
	Ref<Image> image;
	image.instance();
	EXPECT_EQ(image->load("/img/a.png"), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(b->calls, 0);
}
