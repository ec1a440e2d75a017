#include "core/os/dir_access.h"

#include "core/os/file_access.h"
#include "core/os/mem_file_system.h"
#include "support/error_capture.h"
#include "support/scoped_project.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

namespace {

MemDir *mem_dir_at(const char *p_path) {
	Error err;
	MemDir *d = static_cast<MemDir *>(DirAccess::open(p_path, &err));
	EXPECT_EQ(err, OK);
	return d;
}

} // namespace

// --- Creation ---

TEST(DirAccess, OpenChangesToThePathOrFails) {
	MemFileSystemScope fs;
	MemFS::dirs.insert("/a");
	MemDir *d = mem_dir_at("/a");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(str(d->get_current_dir()), "/a");
	memdelete(d);

	Error err = OK;
	EXPECT_EQ(DirAccess::open("/missing", &err), nullptr);
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	EXPECT_TRUE(DirAccess::exists("/a"));
	EXPECT_FALSE(DirAccess::exists("/missing"));
	EXPECT_EQ(str(DirAccess::get_full_path("/a/../a", DirAccess::ACCESS_FILESYSTEM)), "/a");
}

TEST(DirAccess, EmptyFactorySlotGivesNoHandle) {
	MemFileSystemScope fs;
	DirAccess::create_func[DirAccess::ACCESS_FILESYSTEM] = nullptr;
	EXPECT_EQ(DirAccess::create(DirAccess::ACCESS_FILESYSTEM), nullptr);
	EXPECT_FALSE(DirAccess::exists("/"));
	EXPECT_EQ(str(DirAccess::get_full_path("/x/../y", DirAccess::ACCESS_FILESYSTEM)), "/x/../y");

	ErrorCapture capture;
	EXPECT_EQ(DirAccess::open("/"), nullptr);
	EXPECT_EQ(capture.last().text, "Condition ' !da ' is true. returned: __null");
}

TEST(DirAccess, CreateForPathSetsTheAccessType) {
	MemFileSystemScope fs;
	ScopedProject project("/p/game");
	struct Case {
		const char *path;
		const char *root_string;
	};
	const Case cases[] = { { "res://x", "res://" }, { "user://x", "user://" }, { "/x", "" } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		MemDir *d = static_cast<MemDir *>(DirAccess::create_for_path(c.path));
		ASSERT_NE(d, nullptr);
		EXPECT_EQ(str(d->root_string()), c.root_string);
		memdelete(d);
	}
}

TEST(DirAccess, RootPathFollowsTheAccessType) {
	MemFileSystemScope fs;
	ScopedProject project("/p/game");
	MemDir *res = static_cast<MemDir *>(DirAccess::create(DirAccess::ACCESS_RESOURCES));
	MemDir *user = static_cast<MemDir *>(DirAccess::create(DirAccess::ACCESS_USERDATA));
	MemDir *host = static_cast<MemDir *>(DirAccess::create(DirAccess::ACCESS_FILESYSTEM));
	EXPECT_EQ(str(res->root_path()), "/p/game");
	// The base OS's user data directory is ".".
	EXPECT_EQ(str(user->root_path()), ".");
	EXPECT_EQ(str(host->root_path()), "");
	memdelete(res);
	memdelete(user);
	memdelete(host);
}

// --- Paths ---

TEST(DirAccess, FixPathReplacesOnlyTheFirstRootAndKeepsBackslashes) {
	MemFileSystemScope fs;
	struct Case {
		DirAccess::AccessType type;
		const char *resource_path; // null: no project settings
		const char *path;
		const char *expected;
	};
	const Case cases[] = {
		{ DirAccess::ACCESS_RESOURCES, "/p/game", "res://a\\b", "/p/game/a\\b" },
		{ DirAccess::ACCESS_RESOURCES, "/p/game", "res://x/res://y", "/p/game/x/res://y" },
		{ DirAccess::ACCESS_RESOURCES, "", "res://a/res://b", "a/res://b" },
		{ DirAccess::ACCESS_RESOURCES, nullptr, "res://a", "res://a" },
		{ DirAccess::ACCESS_USERDATA, nullptr, "user://s/user://t", "./s/user://t" },
		{ DirAccess::ACCESS_FILESYSTEM, "/p/game", "res://a\\b", "res://a\\b" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ScopedProject *project = c.resource_path ? new ScopedProject(c.resource_path) : nullptr;
		MemDir *d = static_cast<MemDir *>(DirAccess::create(c.type));
		EXPECT_EQ(str(d->fixed(c.path)), c.expected);
		memdelete(d);
		delete project;
	}
}

TEST(DirAccess, CurrentDriveIsTheFirstPrefixIgnoringCase) {
	MemFileSystemScope fs;
	MemFS::drives = { "/home", "/MNT/usb" };
	MemDir d;
	struct Case {
		const char *current;
		int drive;
	};
	const Case cases[] = { { "/mnt/usb/x", 1 }, { "/home/u", 0 }, { "/srv", 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.current);
		d.current = c.current;
		EXPECT_EQ(d.get_current_drive(), c.drive);
	}
}

TEST(DirAccess, GetNextWithFlagAsksCurrentIsDirOnlyWhenWanted) {
	MemFileSystemScope fs;
	MemFS::dirs.insert("/sub");
	MemDir d;
	d.list_dir_begin();
	EXPECT_EQ(str(d.get_next(nullptr)), ".");
	EXPECT_EQ(d.is_dir_queries, 0);
	bool is_dir = false;
	EXPECT_EQ(str(d.get_next(&is_dir)), "..");
	EXPECT_TRUE(is_dir);
	EXPECT_EQ(d.is_dir_queries, 1);
	d.list_dir_end();
}

// --- Recursive creation ---

TEST(DirAccess, MakeDirRecursiveCreatesMissingLevels) {
	struct Case {
		const char *current;
		const char *path;
		std::vector<std::string> calls;
	};
	const Case cases[] = {
		{ "/", "", {} },
		{ "/", "/a/b/c", { "/a", "/a/b", "/a/b/c" } },
		{ "/a", "x\\y", { "/a", "/a/x", "/a/x/y" } },
		{ "/a", "/a/./m/../n/", { "/a", "/a/n" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		MemFileSystemScope fs;
		MemFS::dirs.insert("/a");
		MemDir d;
		d.current = c.current;
		EXPECT_EQ(d.make_dir_recursive(c.path), OK);
		EXPECT_EQ(MemFS::make_dir_calls, c.calls);
		for (const std::string &dir : c.calls) {
			EXPECT_TRUE(MemFS::dirs.count(dir)) << dir;
		}
	}
}

TEST(DirAccess, MakeDirRecursiveReportsUnrootedPathsAndFailures) {
	MemFileSystemScope fs;
	MemDir d;
	ErrorCapture capture;
	d.current = "data";
	EXPECT_EQ(d.make_dir_recursive("x"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: ERR_INVALID_PARAMETER");
	EXPECT_TRUE(MemFS::make_dir_calls.empty());

	d.current = "/";
	MemFS::failing_make_dirs.insert("/a/b");
	EXPECT_EQ(d.make_dir_recursive("/a/b/c"), ERR_CANT_CREATE);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: err");
	EXPECT_EQ(MemFS::make_dir_calls, (std::vector<std::string>{ "/a", "/a/b" }));
}

// --- Copies ---

TEST(DirAccess, CopyCopiesBytes) {
	MemFileSystemScope fs;
	MemFS::files["/src"] = std::string("a\0b", 3);
	MemFS::files["/empty"] = "";
	MemDir d;
	EXPECT_EQ(d.copy("/src", "/dst"), OK);
	EXPECT_EQ(MemFS::files["/dst"], std::string("a\0b", 3));
	EXPECT_EQ(d.copy("/empty", "/dst2"), OK);
	EXPECT_EQ(MemFS::files.count("/dst2"), 1u);
	EXPECT_EQ(MemFS::files["/dst2"], "");
	// In-memory files have no permission bits: the copy still succeeds.
	EXPECT_EQ(d.copy("/src", "/dst3", 0644), OK);
}

TEST(DirAccess, CopyReportsTheSideThatDoesNotOpen) {
	MemFileSystemScope fs;
	MemFS::files["/src"] = "x";
	MemDir d;
	ErrorCapture capture;
	EXPECT_EQ(d.copy("/missing", "/dst"), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.last().text, "Failed to open /missing");
	EXPECT_EQ(d.copy("/src", "/nodir/dst"), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.last().text, "Failed to open /nodir/dst");
}

TEST(DirAccess, CopyDirCopiesTheTreeAndReturnsToTheStart) {
	MemFileSystemScope fs;
	MemFS::dirs.insert("/src");
	MemFS::dirs.insert("/src/sub");
	MemFS::dirs.insert("/here");
	MemFS::files["/src/a"] = "A";
	MemFS::files["/src/sub/b"] = "B";
	MemDir *d = mem_dir_at("/here");
	EXPECT_EQ(d->copy_dir("/src", "/out/deep"), OK);
	EXPECT_EQ(str(d->get_current_dir()), "/here");
	EXPECT_EQ(MemFS::files["/out/deep/a"], "A");
	EXPECT_EQ(MemFS::files["/out/deep/sub/b"], "B");

	ErrorCapture capture;
	EXPECT_EQ(d->copy_dir("/nothing", "/out2"), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(capture.last().text, "Condition ' !dir_exists(p_from) ' is true. returned: ERR_FILE_NOT_FOUND");
	memdelete(d);
}

// --- Recursive removal ---

TEST(DirAccess, EraseContentsRecursiveEmptiesTheCurrentDirectory) {
	MemFileSystemScope fs;
	for (const char *dir : { "/top", "/top/a", "/top/a/b", "/other" }) {
		MemFS::dirs.insert(dir);
	}
	MemFS::files["/top/f"] = "1";
	MemFS::files["/top/a/g"] = "2";
	MemFS::files["/top/a/b/h"] = "3";
	MemFS::files["/other/keep"] = "4";
	MemDir *d = mem_dir_at("/top");
	EXPECT_EQ(d->erase_contents_recursive(), OK);
	EXPECT_EQ(MemFS::dirs, (std::set<std::string>{ "/", "/top", "/other" }));
	EXPECT_EQ(MemFS::files.size(), 1u);
	EXPECT_EQ(str(d->get_current_dir()), "/top");
	memdelete(d);
}

TEST(DirAccess, EraseContentsRecursiveStopsAtAFailingRemoval) {
	MemFileSystemScope fs;
	MemFS::dirs.insert("/top");
	MemFS::dirs.insert("/top/a");
	MemFS::files["/top/f"] = "1";
	MemFS::files["/top/a/g"] = "2";
	MemDir *d = mem_dir_at("/top");
	ErrorCapture capture;

	MemFS::failing_removals = { "/top/f" };
	EXPECT_EQ(d->erase_contents_recursive(), FAILED);
	ASSERT_FALSE(capture.prints.empty());
	EXPECT_EQ(capture.prints.back().text, "no remove filef");
	EXPECT_FALSE(MemFS::dirs.count("/top/a"));

	MemFS::dirs.insert("/top/a");
	MemFS::files["/top/a/g"] = "2";
	MemFS::failing_removals = { "/top/a/g" };
	capture.clear();
	EXPECT_EQ(d->erase_contents_recursive(), FAILED);
	std::vector<std::string> lines;
	for (const CapturedLine &l : capture.prints) {
		lines.push_back(l.text);
	}
	EXPECT_EQ(lines, (std::vector<std::string>{ "no remove fileg", "err recurso a" }));
	EXPECT_EQ(str(d->get_current_dir()), "/top");
	EXPECT_TRUE(MemFS::files.count("/top/f"));
	memdelete(d);
}
