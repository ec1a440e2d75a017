#include "drivers/unix/file_access_unix.h"

#include "drivers/unix/unix_fixtures.h"
#include "support/error_capture.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

class FileAccessUnixTest : public UnixFilesTest {
protected:
	FileAccess *open(const std::string &p_name, int p_mode, Error *r_err = nullptr) {
		return FileAccess::open(path(p_name), p_mode, r_err);
	}
};

std::vector<String> notified_paths;

void record_close_failure(const String &p_path) {
	notified_paths.push_back(p_path);
}

} // namespace

// --- Opening ---

TEST_F(FileAccessUnixTest, WritesAndReadsBack) {
	FileAccess *f = open("a.bin", FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	f->store_32(0x01020304);
	f->store_buffer((const uint8_t *)"xyz", 3);
	f->store_buffer((const uint8_t *)"never", 0);
	memdelete(f);
	EXPECT_EQ(read_file("a.bin"), std::string("\x04\x03\x02\x01xyz", 7));

	f = open("a.bin", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(str(f->get_path()), str(path("a.bin")));
	EXPECT_EQ(str(f->get_path_absolute()), str(path("a.bin")));
	EXPECT_EQ(f->get_len(), 7u);
	EXPECT_EQ(f->get_32(), 0x01020304u);
	EXPECT_EQ(f->get_position(), 4u);
	uint8_t buf[3];
	EXPECT_EQ(f->get_buffer(buf, 3), 3);
	EXPECT_EQ(f->get_buffer(buf, 0), 0);
	EXPECT_FALSE(f->eof_reached());
	memdelete(f);
}

TEST_F(FileAccessUnixTest, OpenFailures) {
	make_dir("folder");
	write_file("file", "x");
	struct Case {
		const char *name;
		int mode;
		Error expected;
	};
	const Case cases[] = {
		{ "folder", FileAccess::READ, ERR_FILE_CANT_OPEN },
		{ "folder", FileAccess::WRITE, ERR_FILE_CANT_OPEN },
		{ "missing", FileAccess::READ, ERR_FILE_CANT_OPEN },
		{ "missing", FileAccess::READ_WRITE, ERR_FILE_CANT_OPEN },
		{ "nodir/file", FileAccess::WRITE, ERR_FILE_CANT_OPEN },
		{ "file", 5, ERR_INVALID_PARAMETER },
		{ "file", 0, ERR_INVALID_PARAMETER },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Error err = OK;
		EXPECT_EQ(open(c.name, c.mode, &err), nullptr);
		EXPECT_EQ(err, c.expected);
	}
	EXPECT_EQ(read_file("file"), "x");
}

TEST_F(FileAccessUnixTest, ReopenClosesTheOldStream) {
	write_file("a", "A");
	write_file("b", "B");
	FileAccess *f = open("a", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->reopen(path("b"), FileAccess::READ), OK);
	EXPECT_EQ(f->get_8(), 'B');
	EXPECT_EQ(str(f->get_path()), str(path("b")));
	memdelete(f);
}

TEST_F(FileAccessUnixTest, ResourcePathsGoThroughTheProject) {
	write_file("icon.txt", "res");
	ScopedProject project(String::utf8(tmp.c_str()));
	FileAccess *f = FileAccess::open("res://icon.txt", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(str(f->get_path()), "res://icon.txt");
	EXPECT_EQ(str(f->get_path_absolute()), tmp + "/icon.txt");
	EXPECT_EQ(str(f->get_line()), "res");
	memdelete(f);
}

// --- Safe save ---

TEST_F(FileAccessUnixTest, SafeSaveWritesATemporaryFileUntilClose) {
	write_file("save.cfg", "old");
	FileAccess::set_backup_save(true);
	FileAccess *f = open("save.cfg", FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(str(f->get_path_absolute()), tmp + "/save.cfg.tmp");
	f->store_string("new");
	f->flush();
	EXPECT_EQ(read_file("save.cfg"), "old");
	EXPECT_EQ(read_file("save.cfg.tmp"), "new");
	f->close();
	EXPECT_EQ(read_file("save.cfg"), "new");
	EXPECT_FALSE(exists("save.cfg.tmp"));
	memdelete(f);

	// Only WRITE alone goes through the temporary file.
	f = open("save.cfg", FileAccess::WRITE_READ);
	ASSERT_NE(f, nullptr);
	f->store_string("direct");
	f->flush();
	EXPECT_EQ(read_file("save.cfg"), "direct");
	EXPECT_FALSE(exists("save.cfg.tmp"));
	memdelete(f);
}

TEST_F(FileAccessUnixTest, FailedSafeSaveMoveKeepsTheTargetAndNotifies) {
	write_file("t", "old");
	FileAccess::set_backup_save(true);
	FileAccess *f = open("t", FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	f->store_string("new");
	// A non-empty folder in the target's place makes the final move fail.
	ASSERT_EQ(::remove((tmp + "/t").c_str()), 0);
	make_dir("t");
	write_file("t/inside", "i");

	notified_paths.clear();
	FileAccess::close_fail_notify = record_close_failure;
	ErrorCapture capture;
	f->close();
	FileAccess::close_fail_notify = nullptr;
	EXPECT_EQ(capture.last().text, "Condition ' rename_error != 0 ' is true.");
	ASSERT_EQ(notified_paths.size(), 1u);
	EXPECT_EQ(str(notified_paths[0]), tmp + "/t");
	EXPECT_EQ(read_file("t.tmp"), "new");
	EXPECT_EQ(read_file("t/inside"), "i");
	memdelete(f);
}

TEST_F(FileAccessUnixTest, FailedWritesKeepTheSavedFile) {
	// A child with a small file-size limit stands in for a full disk; the
	// death test runs the whole test again there, so it checks for itself.
	EXPECT_EXIT(
			{
				write_file("w.cfg", "old");
				signal(SIGXFSZ, SIG_IGN);
				struct rlimit limit;
				limit.rlim_cur = 4096;
				limit.rlim_max = 4096;
				setrlimit(RLIMIT_FSIZE, &limit);
				FileAccess::set_backup_save(true);
				FileAccess *f = open("w.cfg", FileAccess::WRITE);
				std::string big(65536, 'x');
				f->store_buffer((const uint8_t *)big.data(), big.size());
				f->flush();
				bool failed = f->get_error() == ERR_FILE_CANT_WRITE;
				f->close();
				memdelete(f);
				bool kept = read_file("w.cfg") == "old" && exists("w.cfg.tmp");
				_exit(failed && kept ? 0 : 1);
			},
			testing::ExitedWithCode(0), "");
}

// --- Reading past the end ---

TEST_F(FileAccessUnixTest, EndOfFileStateClearsOnlyWithSeek) {
	write_file("e", "ab");
	FileAccess *f = open("e", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->get_8(), 'a');
	EXPECT_EQ(f->get_8(), 'b');
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);

	f->seek_end(0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_position(), 2u);
	f->seek(0);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_error(), OK);

	uint8_t buf[8];
	f->seek(1);
	EXPECT_EQ(f->get_buffer(buf, 8), 1);
	EXPECT_EQ(buf[0], 'b');
	EXPECT_TRUE(f->eof_reached());
	memdelete(f);
}

TEST_F(FileAccessUnixTest, PositionsAreSixtyFourBit) {
	// A sparse file just past 4 GiB: positions and lengths must not wrap.
	const uint64_t far = (uint64_t(1) << 32) + 10;
	FileAccess *f = open("big", FileAccess::WRITE_READ);
	ASSERT_NE(f, nullptr);
	f->seek(far);
	EXPECT_EQ(f->get_position(), far);
	f->store_8(7);
	EXPECT_EQ(f->get_len(), far + 1);
	f->seek_end(-1);
	EXPECT_EQ(f->get_position(), far);
	EXPECT_EQ(f->get_8(), 7);
	memdelete(f);
}

TEST_F(FileAccessUnixTest, ClosedHandleReportsAndReturnsNeutralValues) {
	FileAccessUnix f;
	ErrorCapture capture;
	uint8_t buf[4];
	EXPECT_FALSE(f.is_open());
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_EQ(f.get_buffer(buf, 4), -1);
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(f.get_position(), 0u);
	f.store_8(1);
	f.seek(0);
	f.close();
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
										"Condition ' !f ' is true. returned: 0",
										"Condition ' !f ' is true. returned: -1",
										"Condition ' !f ' is true. returned: 0",
										"Condition ' !f ' is true. returned: 0",
										"Condition ' !f ' is true.",
										"Condition ' !f ' is true.",
								}));
}

// --- Path queries ---

TEST_F(FileAccessUnixTest, FileExistsOnlyForRegularFiles) {
	write_file("f", "");
	make_dir("d");
	ASSERT_EQ(symlink((tmp + "/f").c_str(), (tmp + "/link").c_str()), 0);
	FileAccessUnix f;
	EXPECT_TRUE(f.file_exists(path("f")));
	EXPECT_TRUE(f.file_exists(path("link")));
	EXPECT_FALSE(f.file_exists(path("d")));
	EXPECT_FALSE(f.file_exists(path("missing")));
}

TEST_F(FileAccessUnixTest, ModifiedTime) {
	write_file("m", "x");
	struct utimbuf times = { 1000000000, 1234567890 };
	ASSERT_EQ(utime((tmp + "/m").c_str(), &times), 0);
	EXPECT_EQ(FileAccess::get_modified_time(path("m")), 1234567890u);

	ErrorCapture capture;
	EXPECT_EQ(FileAccess::get_modified_time(path("missing")), 0u);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: 0");
	ASSERT_FALSE(capture.prints.empty());
	EXPECT_EQ(capture.prints.back().text, "ERROR IN: " + tmp + "/missing");
}

TEST_F(FileAccessUnixTest, ChmodAppliesModeBits) {
	write_file("c", "x");
	FileAccessUnix f;
	EXPECT_EQ(f._chmod(path("c"), 0600), OK);
	struct stat st;
	ASSERT_EQ(stat((tmp + "/c").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	EXPECT_EQ(f._chmod(path("missing"), 0600), FAILED);
}
