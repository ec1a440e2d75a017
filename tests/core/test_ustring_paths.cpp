#include "core/ustring.h"

#include "ustring_test_common.h"

#include <gtest/gtest.h>

TEST(StringPaths, AbsoluteAndResourcePaths) {
	struct Case {
		const char *path;
		bool absolute, resource;
	};
	const Case cases[] = {
		{ "/a", true, false },
		{ "\\a", true, false },
		{ "c:/x", true, false },
		{ "c:\\x", true, false },
		{ "res://a.tres", true, true },
		{ "res://a.tscn::1", true, false },
		{ "user://a.tres", true, false },
		{ "/", true, false },
		{ "\\", true, false },
		{ "a", false, false },
		{ "a/b", false, false },
		{ "", false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(String(c.path).is_abs_path(), c.absolute);
		EXPECT_EQ(String(c.path).is_rel_path(), !c.absolute);
		EXPECT_EQ(String(c.path).is_resource_file(), c.resource);
	}
}

TEST(StringPaths, PathParts) {
	struct Case {
		const char *path;
		const char *base_dir, *file, *extension, *basename;
	};
	const Case cases[] = {
		{ "res://a/b.png", "res://a", "b.png", "png", "res://a/b" },
		{ "res://b.png", "res://", "b.png", "png", "res://b" },
		{ "/file", "/", "file", "", "/file" },
		{ "file.txt", "", "file.txt", "txt", "file" },
		{ "C:/x/y", "C:/x", "y", "", "C:/x/y" },
		{ "a\\b/c.png", "a\\b", "c.png", "png", "a\\b/c" },
		{ "a/b\\c.png", "a/b", "c.png", "png", "a/b\\c" },
		{ "name", "", "name", "", "name" },
		{ "a.b/c", "a.b", "c", "", "a.b/c" },
		{ "archive.tar.gz", "", "archive.tar.gz", "gz", "archive.tar" },
		{ ".hidden", "", ".hidden", "hidden", "" },
		{ "dir/file.png", "dir", "file.png", "png", "dir/file" },
		{ "", "", "", "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		String p(c.path);
		EXPECT_EQ(p.get_base_dir(), c.base_dir);
		EXPECT_EQ(p.get_file(), c.file);
		EXPECT_EQ(p.get_extension(), c.extension);
		EXPECT_EQ(p.get_basename(), c.basename);
	}
}

TEST(StringPaths, PlusFile) {
	struct Case {
		const char *path, *file, *result;
	};
	const Case cases[] = {
		{ "a", "b", "a/b" },
		{ "a/", "b", "a/b" },
		{ "a/", "/b", "a//b" },
		{ "a", "/b", "a/b" },
		{ "", "b", "b" },
		{ "a\\", "b", "a\\/b" },
		{ "a", "", "a/" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.path) + " + " + c.file);
		EXPECT_EQ(String(c.path).plus_file(c.file), c.result);
	}
}

TEST(StringPaths, SimplifyPath) {
	struct Case {
		const char *path, *result;
	};
	const Case cases[] = {
		{ "res://a/./b/../c", "res://a/c" },
		{ "/x//y/", "/x/y" },
		{ "C:\\a\\..\\b", "C:/b" },
		{ "C:/a/../b", "C:/b" },
		{ "../a", "a" },
		{ "user://../a", "user://a" },
		{ "local://x/./y", "local://x/y" },
		{ "a/b/../../..", "" },
		{ "res:////", "res://" },
		{ "\\a\\b", "\\a/b" },
		{ "a/./././b", "a/b" },
		{ "x/a:/b", "x/a:/b" }, // ":/" after the first "/" is no drive
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(String(c.path).simplify_path(), c.result);
	}
}

TEST(StringPaths, RelativePaths) {
	struct Case {
		const char *from, *to, *result;
	};
	const Case dir_cases[] = {
		{ "res://a/b", "res://a/c", "../c/" },
		{ "res://a", "res://a", "./" },
		{ "/x/y", "/x/y/z", "z/" },
		{ "/x/y/z", "/x", "../../" },
		{ "user://saves", "user://saves/slot1/", "slot1/" },
		{ "C:/a", "D:/a", "D:/a" },
		{ "C:\\a\\b", "C:/a/c", "../c/" },
		{ "a/b", "c/d", "c/d" },
		{ "a/b", "a/c", "../c/" },
		{ "res://a/b", "res://", "../../" },
		{ "res://", "res://a", "a/" },
	};
	for (const Case &c : dir_cases) {
		SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
		EXPECT_EQ(String(c.from).path_to(c.to), c.result);
	}

	const Case file_cases[] = {
		{ "res://scenes/a.tscn", "res://art/b.png", "../art/b.png" },
		{ "res://a.tscn", "res://b.png", "./b.png" },
		{ "res://a/x.tscn", "res://a/b/y.png", "b/y.png" },
		{ "C:/a/x.txt", "D:/b/y.txt", "D:/b/y.txt" },
		{ "res://a\\x.tscn", "res://c\\y.png", "../c/y.png" },
		{ "res://a/b/deep.tres", "res://y.tres", "../../y.tres" },
	};
	for (const Case &c : file_cases) {
		SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
		EXPECT_EQ(String(c.from).path_to_file(c.to), c.result);
	}
}
