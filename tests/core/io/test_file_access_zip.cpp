#include "core/io/file_access_zip.h"

#include "core/io/io_files_fixture.h"
#include "core/io/zip_io.h"
#include "support/error_capture.h"

namespace {

class ZipTest : public IoFilesTest {
protected:
	PackedData *packs = nullptr;

	void SetUp() override {
		IoFilesTest::SetUp();
		packs = memnew(PackedData);
		packs->add_pack_source(ZipArchive::get_singleton());
	}
	void TearDown() override {
		memdelete(packs);
		IoFilesTest::TearDown();
	}

	Error mount(const std::string &p_name, const std::vector<ZipEntry> &p_entries) {
		write_zip(host(p_name), p_entries);
		return packs->add_pack(path(p_name));
	}

	std::string read_n(FileAccess *p_file, int p_count) {
		std::string out(p_count, '\0');
		int n = p_file->get_buffer(reinterpret_cast<uint8_t *>(&out[0]), p_count);
		out.resize(n > 0 ? n : 0);
		return out;
	}
};

} // namespace

TEST_F(ZipTest, ArchivesAreRecognizedByExtensionIgnoringCase) {
	struct Case {
		const char *name;
		Error err;
	};
	const Case cases[] = {
		{ "DATA.ZIP", OK },
		{ "data.Pcz", OK },
		{ "data.zip.bak", ERR_FILE_UNRECOGNIZED },
		{ "data.jar", ERR_FILE_UNRECOGNIZED },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		EXPECT_EQ(mount(c.name, { { "x.txt", "x" } }), c.err);
		EXPECT_TRUE(capture.errors.empty());
	}
}

TEST_F(ZipTest, ZipExtensionOnAnotherFileIsReported) {
	write_file("fake.zip", "this is not an archive at all");
	ErrorCapture capture;
	EXPECT_EQ(packs->add_pack(path("fake.zip")), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !zfile ' is true. returned: false" }));
}

TEST_F(ZipTest, EntriesBecomeResourcePathsWithDirectories) {
	std::string body = mixed_bytes(3000);
	ASSERT_EQ(mount("data.zip", { { "a/", "", false }, { "a/b.txt", body }, { "top.txt", "t", false } }), OK);
	EXPECT_TRUE(ZipArchive::get_singleton()->file_exists("res://a/b.txt"));
	EXPECT_TRUE(FileAccess::exists("res://top.txt"));

	DirAccessPack da;
	ASSERT_EQ(da.change_dir("a"), OK);
	EXPECT_TRUE(da.file_exists("b.txt"));
	ASSERT_EQ(da.change_dir(".."), OK);
	EXPECT_TRUE(da.dir_exists("a"));
	EXPECT_FALSE(da.file_exists("a"));

	FileAccessRef f = FileAccess::open("res://a/b.txt", FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_NE(dynamic_cast<FileAccessZip *>(f.f), nullptr);
	EXPECT_EQ(f->get_len(), body.size());
	EXPECT_EQ(read_all(f.f), body);
}

TEST_F(ZipTest, DeflatedEntrySeeksByRestartingOrSkipping) {
	std::string body = mixed_bytes(5000);
	ASSERT_EQ(mount("data.zip", { { "big.bin", body } }), OK);
	FileAccessRef f = FileAccess::open("res://big.bin", FileAccess::READ);
	ASSERT_TRUE(f);

	EXPECT_EQ(read_n(f.f, 100), body.substr(0, 100));
	f->seek(5);
	EXPECT_EQ(f->get_position(), 5u);
	EXPECT_EQ(read_n(f.f, 10), body.substr(5, 10));
	f->seek(4000);
	EXPECT_EQ(read_n(f.f, 10), body.substr(4000, 10));

	EXPECT_EQ(read_all(f.f), body.substr(4010));
	EXPECT_TRUE(f->eof_reached());
	f->seek(0);
	EXPECT_EQ(read_all(f.f), body);

	f->seek(body.size() + 100);
	EXPECT_EQ(f->get_position(), body.size());
	uint8_t b;
	EXPECT_EQ(f->get_buffer(&b, 1), 0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	EXPECT_EQ(f->get_8(), 0);
}

TEST_F(ZipTest, StoredEntrySeeksAndStopsAtItsEnd) {
	std::string body = mixed_bytes(2000);
	ASSERT_EQ(mount("data.zip", { { "first.bin", "FIRST", false }, { "s.bin", body, false }, { "after.bin", "AFTER", false } }), OK);
	FileAccessRef f = FileAccess::open("res://s.bin", FileAccess::READ);
	ASSERT_TRUE(f);
	f->seek(1500);
	EXPECT_EQ(read_n(f.f, 10), body.substr(1500, 10));
	f->seek(3);
	EXPECT_EQ(read_n(f.f, 4), body.substr(3, 4));
	f->seek_end(-2);
	EXPECT_EQ(read_n(f.f, 10), body.substr(1998));
	EXPECT_TRUE(f->eof_reached());

	// Past the end stops at it: the next entry's bytes are never read.
	f->seek(body.size() + 50);
	EXPECT_EQ(f->get_position(), body.size());
	EXPECT_EQ(read_n(f.f, 10), "");
}

TEST_F(ZipTest, ShortReadSetsTheEndFlagThenReadsNothing) {
	ASSERT_EQ(mount("data.zip", { { "s.txt", "0123456789" } }), OK);
	FileAccessRef f = FileAccess::open("res://s.txt", FileAccess::READ);
	ASSERT_TRUE(f);
	f->seek(6);
	EXPECT_EQ(read_n(f.f, 16), "6789");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(read_n(f.f, 16), "");
	f->seek(0);
	EXPECT_EQ(f->get_16(), uint16_t('0' | ('1' << 8)));
}

TEST_F(ZipTest, LongEntryNamesAreSkippedWithAReport) {
	std::string long_name(300, 'n');
	ErrorCapture capture;
	ASSERT_EQ(mount("data.zip", { { long_name, "L" }, { "ok.txt", "ok" } }), OK);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' file_info.size_filename >= sizeof(filename_inzip) ' is true. Continuing..:" }));
	EXPECT_TRUE(FileAccess::exists("res://ok.txt"));
	EXPECT_FALSE(FileAccess::exists(("res://" + long_name.substr(0, 255)).c_str()));
}

TEST_F(ZipTest, ArchiveLoadedLastWinsForTheSameName) {
	ASSERT_EQ(mount("one.zip", { { "same.txt", "one" } }), OK);
	ASSERT_EQ(mount("two.zip", { { "same.txt", "two" } }), OK);
	FileAccessRef f = FileAccess::open("res://same.txt", FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(read_all(f.f), "two");
}

TEST_F(ZipTest, EntryHandleRefusesWritesAndMissingEntries) {
	ASSERT_EQ(mount("data.zip", { { "s.txt", "abc" } }), OK);
	ErrorCapture capture;
	FileAccessZip *fz = static_cast<FileAccessZip *>(FileAccess::open("res://s.txt", FileAccess::READ));
	ASSERT_NE(fz, nullptr);
	fz->store_8(1);
	fz->flush();
	EXPECT_EQ(fz->_open("res://s.txt", FileAccess::WRITE), FAILED);
	EXPECT_FALSE(fz->is_open());
	EXPECT_EQ(fz->get_error(), ERR_UNCONFIGURED);
	uint8_t b;
	EXPECT_EQ(fz->get_buffer(&b, 1), -1);
	EXPECT_EQ(fz->_open("res://none.txt", FileAccess::READ), FAILED);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Method/Function Failed.",
									   "Method/Function Failed.",
									   "Condition ' p_mode_flags & FileAccess::WRITE ' is true. returned: FAILED",
									   "Condition ' !zfile ' is true. returned: -1",
									   "Condition ' !file_exists(p_file) ' is true. returned: __null",
									   "Condition ' !zfile ' is true. returned: FAILED",
							   }));
	memdelete(fz);
}

TEST_F(ZipTest, OpaqueAndSeekWithoutAnOpenEntry) {
	EXPECT_EQ(unzGetOpaque(nullptr), nullptr);
	EXPECT_EQ(unzSeekCurrentFile(nullptr, 0), UNZ_PARAMERROR);
	write_zip(host("d.zip"), { { "a", "abc" } });
	FileAccess *f = FileAccess::open(path("d.zip"), FileAccess::READ);
	ASSERT_NE(f, nullptr);
	unzFile z = zipio_open(path("d.zip"), f);
	ASSERT_NE(z, nullptr);
	EXPECT_EQ(unzGetOpaque(z), f);
	EXPECT_EQ(unzSeekCurrentFile(z, 1), UNZ_PARAMERROR);
	zipio_close(z);
	EXPECT_EQ(unzGetOpaque(z), nullptr);
	memdelete(f);
}
