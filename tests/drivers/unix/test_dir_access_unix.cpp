#include "drivers/unix/dir_access_unix.h"

#include "drivers/unix/unix_fixtures.h"
#include "support/error_capture.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DirAccessUnixTest : public UnixFilesTest {
protected:
	DirAccessUnix *open_dir(const std::string &p_name) {
		Error err = FAILED;
		DirAccess *d = DirAccess::open(path(p_name), &err);
		EXPECT_EQ(err, OK);
		return static_cast<DirAccessUnix *>(d);
	}
};

// Points the drive list at a fixture mount table and home folder.
class ScopedDriveSources : public DirAccessUnix {
	String saved_table;
	std::string saved_home;
	bool had_home;

public:
	ScopedDriveSources(const String &p_table, const std::string &p_home) {
		saved_table = mount_table_path;
		const char *home = getenv("HOME");
		had_home = home != nullptr;
		saved_home = home ? home : "";
		mount_table_path = p_table;
		setenv("HOME", p_home.c_str(), 1);
	}
	~ScopedDriveSources() {
		mount_table_path = saved_table;
		if (had_home) {
			setenv("HOME", saved_home.c_str(), 1);
		} else {
			unsetenv("HOME");
		}
	}
};

} // namespace

// --- Listing ---

TEST_F(DirAccessUnixTest, ListingFlagsDirectoriesAndHiddenEntries) {
	make_dir("d");
	make_dir(".config");
	write_file("f", "");
	ASSERT_EQ(symlink((tmp + "/d").c_str(), (tmp + "/dlink").c_str()), 0);
	DirAccessUnix *d = open_dir("");
	ASSERT_NE(d, nullptr);
	ASSERT_EQ(d->list_dir_begin(), OK);
	struct Flags {
		bool dir, hidden;
		bool operator==(const Flags &p) const { return dir == p.dir && hidden == p.hidden; }
	};
	std::map<std::string, Flags> got;
	for (String n = d->get_next(); n != ""; n = d->get_next()) {
		got[str(n)] = { d->current_is_dir(), d->current_is_hidden() };
	}
	std::map<std::string, Flags> expected = {
		{ ".", { true, false } },
		{ "..", { true, false } },
		{ ".config", { true, true } },
		{ "d", { true, false } },
		{ "dlink", { true, false } },
		{ "f", { false, false } },
	};
	EXPECT_TRUE(got == expected);
	EXPECT_FALSE(d->current_is_dir());
	EXPECT_EQ(str(d->get_next()), "");
	memdelete(d);
}

TEST_F(DirAccessUnixTest, ListingAMissingDirectoryFails) {
	make_dir("gone");
	DirAccessUnix *d = open_dir("gone");
	ASSERT_NE(d, nullptr);
	ASSERT_EQ(rmdir((tmp + "/gone").c_str()), 0);
	EXPECT_EQ(d->list_dir_begin(), ERR_CANT_OPEN);
	EXPECT_EQ(str(d->get_next()), "");
	memdelete(d);
}

// --- Current directory ---

TEST_F(DirAccessUnixTest, ChangeDirNeverMovesTheProcess) {
	make_dir("a");
	make_dir("a/b");
	std::string cwd = process_cwd();
	DirAccessUnix *d = open_dir("a/b");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(str(d->get_current_dir()), tmp + "/a/b");
	EXPECT_EQ(d->change_dir(".."), OK);
	EXPECT_EQ(str(d->get_current_dir()), tmp + "/a");
	EXPECT_EQ(process_cwd(), cwd);
	EXPECT_EQ(d->change_dir("missing"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(str(d->get_current_dir()), tmp + "/a");
	EXPECT_EQ(process_cwd(), cwd);
	EXPECT_EQ(d->change_dir("./b/../b"), OK);
	EXPECT_EQ(str(d->get_current_dir()), tmp + "/a/b");
	EXPECT_EQ(process_cwd(), cwd);
	memdelete(d);
}

TEST_F(DirAccessUnixTest, NewHandleStartsInTheWorkingDirectory) {
	DirAccessUnix d;
	EXPECT_EQ(str(d.get_current_dir()), process_cwd());
}

TEST_F(DirAccessUnixTest, ResourceHandleShowsPathsUnderResRoot) {
	make_dir("game");
	make_dir("game/sub");
	make_dir("game2");
	ScopedProject project(path("game"));
	struct Case {
		String dir;
		std::string expected;
	};
	const Case cases[] = {
		{ "res://", "res://" },
		{ "res://sub", "res://sub" },
		{ path("game"), "res://" },
		// A sibling that only shares the root's text is outside the root.
		{ path("game2"), tmp + "/game2" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.dir));
		DirAccess *d = DirAccess::create(DirAccess::ACCESS_RESOURCES);
		ASSERT_EQ(d->change_dir(c.dir), OK);
		EXPECT_EQ(str(d->get_current_dir()), c.expected);
		memdelete(d);
	}
}

// --- Path operations ---

TEST_F(DirAccessUnixTest, MakeDirResults) {
	make_dir("exists");
	DirAccessUnix *d = open_dir("");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->make_dir("new"), OK);
	EXPECT_TRUE(d->dir_exists("new"));
	EXPECT_EQ(d->make_dir("exists"), ERR_ALREADY_EXISTS);
	EXPECT_EQ(d->make_dir(path("missing/child")), ERR_CANT_CREATE);
	EXPECT_EQ(d->make_dir_recursive("x/y/z"), OK);
	EXPECT_TRUE(exists("x/y/z"));
	memdelete(d);
}

TEST_F(DirAccessUnixTest, ExistenceTestsTakeRelativeAndAbsolutePaths) {
	make_dir("d");
	write_file("d/f", "");
	DirAccessUnix *d = open_dir("d");
	ASSERT_NE(d, nullptr);
	EXPECT_TRUE(d->file_exists("f"));
	EXPECT_TRUE(d->file_exists(path("d/f")));
	EXPECT_FALSE(d->file_exists(path("d")));
	EXPECT_FALSE(d->file_exists("missing"));
	EXPECT_TRUE(d->dir_exists(path("d")));
	EXPECT_TRUE(d->dir_exists(".."));
	EXPECT_FALSE(d->dir_exists("f"));
	memdelete(d);
}

TEST_F(DirAccessUnixTest, RenameAndRemove) {
	make_dir("full");
	write_file("full/f", "x");
	make_dir("empty");
	write_file("a", "A");
	DirAccessUnix *d = open_dir("");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->rename("a", "b"), OK);
	EXPECT_EQ(read_file("b"), "A");
	EXPECT_EQ(d->rename("a", "c"), FAILED);
	EXPECT_EQ(d->remove("full"), FAILED);
	EXPECT_EQ(d->remove("empty"), OK);
	EXPECT_EQ(d->remove("b"), OK);
	EXPECT_EQ(d->remove("b"), FAILED);
	EXPECT_FALSE(exists("empty"));
	memdelete(d);
}

TEST_F(DirAccessUnixTest, RemovingALinkToADirectoryRemovesTheLink) {
	make_dir("target");
	ASSERT_EQ(symlink((tmp + "/target").c_str(), (tmp + "/link").c_str()), 0);
	DirAccessUnix *d = open_dir("");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->remove("link"), OK);
	EXPECT_FALSE(exists("link"));
	EXPECT_TRUE(exists("target"));
	memdelete(d);
}

TEST_F(DirAccessUnixTest, ModifiedTimeAndSpaceLeft) {
	write_file("f", "x");
	DirAccessUnix *d = open_dir("");
	ASSERT_NE(d, nullptr);
	struct stat st;
	ASSERT_EQ(stat((tmp + "/f").c_str(), &st), 0);
	EXPECT_EQ(d->get_modified_time("f"), uint64_t(st.st_mtime));
	ErrorCapture capture;
	EXPECT_EQ(d->get_modified_time("missing"), 0u);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: 0");
	EXPECT_GT(d->get_space_left(), 0u);
	memdelete(d);
}

// --- Recursive work on the real file system ---

TEST_F(DirAccessUnixTest, EraseContentsNeverFollowsLinks) {
	make_dir("outside");
	write_file("outside/precious", "keep");
	make_dir("work");
	make_dir("work/sub");
	write_file("work/sub/f", "x");
	ASSERT_EQ(symlink((tmp + "/outside").c_str(), (tmp + "/work/link").c_str()), 0);
	DirAccessUnix *d = open_dir("work");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->erase_contents_recursive(), OK);
	EXPECT_TRUE(exists("work"));
	EXPECT_FALSE(exists("work/link"));
	EXPECT_FALSE(exists("work/sub"));
	EXPECT_EQ(read_file("outside/precious"), "keep");
	memdelete(d);
}

TEST_F(DirAccessUnixTest, CopyAppliesPermissionBits) {
	write_file("src", "data");
	DirAccessUnix *d = open_dir("");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->copy(path("src"), path("dst"), 0640), OK);
	EXPECT_EQ(read_file("dst"), "data");
	struct stat st;
	ASSERT_EQ(stat((tmp + "/dst").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u);
	memdelete(d);
}

// --- Drives ---

TEST_F(DirAccessUnixTest, DrivesFromMountsHomeAndBookmarks) {
	write_file("mtab",
			"/dev/sdb1 /media/usb vfat rw 0 0\n"
			"/dev/sdc1 /run/media/u/disk ext4 rw 0 0\n"
			"tmpfs /mnt/ram tmpfs rw 0 0\n"
			"/dev/sda2 /srv ext4 rw 0 0\n"
			"/dev/sdb1 /media/usb vfat rw 0 0\n");
	make_dir("home");
	make_dir("home/.config");
	make_dir("home/.config/gtk-3.0");
	write_file("home/.config/gtk-3.0/bookmarks",
			"file:///data/My%20Music Music label\n"
			"file:///media/usb\n"
			"file://\n"
			"sftp://host/share\n");
	std::string home = tmp + "/home";
	ScopedDriveSources sources(path("mtab"), home);
	std::vector<std::string> drives;
	for (int i = 0; i < sources.get_drive_count(); i++) {
		drives.push_back(str(sources.get_drive(i)));
	}
	std::vector<std::string> expected = { "/data/My Music", "/media/usb", "/run/media/u/disk", home };
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(drives, expected);

	ErrorCapture capture;
	EXPECT_EQ(str(sources.get_drive(4)), "");
	EXPECT_EQ(capture.last().text, "Index p_drive=4 out of size (list.size()=4)");
}
