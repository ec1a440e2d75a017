#include "core/os/file_access.h"

#include "core/os/mem_file_system.h"
#include "support/error_capture.h"
#include "support/scoped_project.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

namespace {

// Opens p_path on the in-memory file system; the test owns the handle.
FileAccess *open_mem(const char *p_path, int p_mode) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, p_mode, &err);
	EXPECT_EQ(err, OK);
	return f;
}

FileAccess *file_with(const std::string &p_bytes) {
	MemFS::files["/f"] = p_bytes;
	return open_mem("/f", FileAccess::READ);
}

} // namespace

// --- Typed values ---

TEST(FileAccess, StoresMultiByteValuesInTheChosenByteOrder) {
	MemFileSystemScope fs;
	struct Case {
		bool swap;
		int width;
		uint64_t value;
		std::string bytes;
	};
	const Case cases[] = {
		{ false, 16, 0x0102, "\x02\x01" },
		{ true, 16, 0x0102, "\x01\x02" },
		{ false, 32, 0x01020304, "\x04\x03\x02\x01" },
		{ true, 32, 0x01020304, "\x01\x02\x03\x04" },
		{ false, 64, 0x0102030405060708ull, "\x08\x07\x06\x05\x04\x03\x02\x01" },
		{ true, 64, 0x0102030405060708ull, "\x01\x02\x03\x04\x05\x06\x07\x08" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << (c.swap ? " swapped" : ""));
		FileAccess *f = open_mem("/v", FileAccess::WRITE_READ);
		f->set_endian_swap(c.swap);
		if (c.width == 16) {
			f->store_16(c.value);
		} else if (c.width == 32) {
			f->store_32(c.value);
		} else {
			f->store_64(c.value);
		}
		EXPECT_EQ(MemFS::files["/v"], c.bytes);
		f->seek(0);
		uint64_t back = c.width == 16 ? f->get_16() : (c.width == 32 ? f->get_32() : f->get_64());
		EXPECT_EQ(back, c.value);
		memdelete(f);
	}
}

TEST(FileAccess, FloatsTravelAsTheirBitPatterns) {
	MemFileSystemScope fs;
	FileAccess *f = open_mem("/v", FileAccess::WRITE_READ);
	f->set_endian_swap(true);
	f->store_float(1.0f);
	f->store_double(-2.5);
	f->store_real(0.5f);
	EXPECT_EQ(MemFS::files["/v"], std::string("\x3f\x80\x00\x00\xc0\x04\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x00", 16));
	f->seek(0);
	EXPECT_EQ(f->get_float(), 1.0f);
	EXPECT_EQ(f->get_double(), -2.5);
	EXPECT_EQ(f->get_real(), 0.5f);
	memdelete(f);
}

TEST(FileAccess, GetRealReadsDoublesWhenAsked) {
	MemFileSystemScope fs;
	FileAccess *f = open_mem("/v", FileAccess::WRITE_READ);
	f->store_double(0.25);
	f->seek(0);
	f->real_is_double = true;
	EXPECT_EQ(f->get_real(), 0.25f);
	memdelete(f);
}

TEST(FileAccess, BaseGetBufferStopsAtTheEnd) {
	MemFileSystemScope fs;
	MemFile *f = static_cast<MemFile *>(file_with("abc"));
	f->byte_loop = true;
	uint8_t buf[8] = {};
	EXPECT_EQ(f->get_buffer(buf, 2), 2);
	// The read that meets the end stores a zero before eof_reached turns true.
	EXPECT_EQ(f->get_buffer(buf, 8), 2);
	EXPECT_EQ(buf[0], 'c');
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_buffer(buf, 8), 0);
	memdelete(f);
}

// --- Strings ---

TEST(FileAccess, PascalStringOfEmptyTextIsFourZeroBytes) {
	MemFileSystemScope fs;
	FileAccess *f = open_mem("/v", FileAccess::WRITE_READ);
	f->store_pascal_string("");
	EXPECT_EQ(MemFS::files["/v"], std::string(4, '\0'));
	f->store_pascal_string(String::utf8("h\xc3\xa9"));
	EXPECT_EQ(MemFS::files["/v"].substr(4), std::string("\x03\x00\x00\x00h\xc3\xa9", 7));
	f->seek(0);
	EXPECT_EQ(str(f->get_pascal_string()), "");
	EXPECT_EQ(str(f->get_pascal_string()), "h\xc3\xa9");
	memdelete(f);
}

TEST(FileAccess, PascalStringWithCorruptCountReadsOnlyWhatIsLeft) {
	MemFileSystemScope fs;
	struct Case {
		std::string bytes;
		std::string expected;
	};
	const Case cases[] = {
		{ std::string("\xff\xff\xff\xff" "abc", 7), "abc" }, // count far past the end
		{ std::string("\x00\x00\x00\x80" "ab", 6), "ab" }, // negative as signed
		{ std::string("\x05\x00\x00\x00" "a\0bcd", 9), "a" }, // decoding stops at zero
		{ std::string("\x09\x00\x00\x00", 4), "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		FileAccess *f = file_with(c.bytes);
		EXPECT_EQ(str(f->get_pascal_string()), c.expected);
		memdelete(f);
	}
}

TEST(FileAccess, StoreStringWritesUtf8WithoutTerminator) {
	MemFileSystemScope fs;
	FileAccess *f = open_mem("/v", FileAccess::WRITE);
	f->store_string("");
	EXPECT_EQ(MemFS::files["/v"], "");
	f->store_string(String::utf8("\xc3\xa9t\xc3\xa9"));
	f->store_line("x");
	EXPECT_EQ(MemFS::files["/v"], "\xc3\xa9t\xc3\xa9x\n");
	memdelete(f);
}

TEST(FileAccess, GetLineSplitsAtLineFeedAndZeroAndDropsCarriageReturns) {
	MemFileSystemScope fs;
	struct Case {
		std::string bytes;
		std::vector<std::string> lines;
	};
	const Case cases[] = {
		{ "a\r\nb", { "a", "b" } },
		{ "a\rb\n", { "ab", "" } },
		{ std::string("a\0b", 3), { "a", "b" } },
		{ "last", { "last" } },
		{ "", { "" } },
		{ "\xc3\xa9\n", { "\xc3\xa9", "" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bytes);
		FileAccess *f = file_with(c.bytes);
		std::vector<std::string> lines;
		do {
			lines.push_back(str(f->get_line()));
		} while (!f->eof_reached());
		EXPECT_EQ(lines, c.lines);
		memdelete(f);
	}
}

TEST(FileAccess, GetLineHasNoLengthLimit) {
	MemFileSystemScope fs;
	std::string longline(70000, 'x');
	FileAccess *f = file_with(longline + "\nnext");
	EXPECT_EQ(str(f->get_line()), longline);
	EXPECT_EQ(str(f->get_line()), "next");
	memdelete(f);
}

TEST(FileAccess, GetTokenSkipsBlanks) {
	MemFileSystemScope fs;
	FileAccess *f = file_with("  one\t\ntwo  ");
	EXPECT_EQ(str(f->get_token()), "one");
	EXPECT_EQ(str(f->get_token()), "two");
	EXPECT_EQ(str(f->get_token()), "");
	memdelete(f);
}

TEST(FileAccess, CsvLineHandlesQuotesDelimitersAndLineBreaks) {
	MemFileSystemScope fs;
	struct Case {
		std::string bytes;
		std::string delim;
		std::vector<std::string> fields;
	};
	const Case cases[] = {
		{ "a,\"b,c\",\"d\"\"e\"", ",", { "a", "b,c", "d\"e" } },
		{ "\"multi\nline\",z\nrest", ",", { "multi\nline", "z" } },
		{ "\n", ",", { "" } },
		{ "\"\"", ",", { "\"" } }, // a doubled quote is always a literal quote
		{ "a;b,c", ";", { "a", "b,c" } },
		{ "x,", ",", { "x", "" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bytes);
		FileAccess *f = file_with(c.bytes);
		Vector<String> fields = f->get_csv_line(String::utf8(c.delim.c_str()));
		std::vector<std::string> got;
		for (int i = 0; i < fields.size(); i++) {
			got.push_back(str(fields[i]));
		}
		EXPECT_EQ(got, c.fields);
		memdelete(f);
	}
}

TEST(FileAccess, CsvLineRefusesLongDelimiterAndTheEnd) {
	MemFileSystemScope fs;
	FileAccess *f = file_with("a,b");
	ErrorCapture capture;
	EXPECT_EQ(f->get_csv_line(",,").size(), 0);
	EXPECT_EQ(capture.last().text, "Condition ' delim.length() != 1 ' is true. returned: Vector<String>()");
	EXPECT_EQ(f->get_csv_line(",").size(), 2);
	EXPECT_EQ(f->get_csv_line(",").size(), 0);
	EXPECT_EQ(capture.last().text, "Condition ' eof_reached() ' is true. returned: Vector<String>()");
	memdelete(f);
}

// --- Factories and opening ---

TEST(FileAccess, CreateChoosesTheAccessTypeByRoot) {
	MemFileSystemScope fs;
	struct Case {
		const char *path;
		FileAccess::AccessType type;
	};
	const Case cases[] = {
		{ "res://a", FileAccess::ACCESS_RESOURCES },
		{ "user://a", FileAccess::ACCESS_USERDATA },
		{ "/res://a", FileAccess::ACCESS_FILESYSTEM },
		{ "a", FileAccess::ACCESS_FILESYSTEM },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		MemFile *f = static_cast<MemFile *>(FileAccess::create_for_path(c.path));
		ASSERT_NE(f, nullptr);
		EXPECT_EQ(f->type(), c.type);
		memdelete(f);
	}
}

TEST(FileAccess, CreateOutOfRangeReportsIndex) {
	ErrorCapture capture;
	EXPECT_EQ(FileAccess::create(FileAccess::ACCESS_MAX), nullptr);
	EXPECT_EQ(capture.last().text, "Index p_access=3 out of size (ACCESS_MAX=3)");
}

TEST(FileAccess, EmptyFactorySlotMakesOpenFailCleanly) {
	MemFileSystemScope fs;
	MemFS::files["/a"] = "x";
	FileAccess::create_func[FileAccess::ACCESS_FILESYSTEM] = nullptr;
	EXPECT_EQ(FileAccess::get_create_func(FileAccess::ACCESS_FILESYSTEM), nullptr);
	EXPECT_EQ(FileAccess::create(FileAccess::ACCESS_FILESYSTEM), nullptr);
	Error err = OK;
	EXPECT_EQ(FileAccess::open("/a", FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_UNAVAILABLE);
	EXPECT_FALSE(FileAccess::exists("/a"));
	ErrorCapture capture;
	EXPECT_EQ(FileAccess::get_modified_time("/a"), 0u);
	EXPECT_EQ(capture.last().text, "Condition ' !fa ' is true. returned: 0");
}

TEST(FileAccess, OpenPassesTheHandlesError) {
	MemFileSystemScope fs;
	MemFS::files["/a"] = "x";
	Error err = OK;
	EXPECT_EQ(FileAccess::open("/missing", FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_EQ(FileAccess::open("/a", 5, &err), nullptr);
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	EXPECT_EQ(FileAccess::open("/missing", FileAccess::READ), nullptr);

	FileAccess *f = FileAccess::open("/a", FileAccess::READ, &err);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(f->is_open());
	memdelete(f);

	EXPECT_TRUE(FileAccess::exists("/a"));
	EXPECT_FALSE(FileAccess::exists("/missing"));
	EXPECT_EQ(FileAccess::get_modified_time("/a"), 1234u);
}

TEST(FileAccess, RefDeletesItsHandle) {
	MemFileSystemScope fs;
	MemFS::files["/a"] = "x";
	uint64_t before = Memory::get_alloc_count();
	{
		FileAccessRef f = FileAccess::open("/a", FileAccess::READ);
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_8(), 'x');
	}
	EXPECT_EQ(Memory::get_alloc_count(), before);
}

// --- Paths ---

TEST(FileAccess, FixPathMapsRootsByAccessType) {
	MemFileSystemScope fs;
	struct Case {
		FileAccess::AccessType type;
		const char *resource_path; // null: no project settings
		const char *path;
		const char *expected;
	};
	const Case cases[] = {
		{ FileAccess::ACCESS_RESOURCES, "/p/game", "res://a\\b.txt", "/p/game/a/b.txt" },
		{ FileAccess::ACCESS_RESOURCES, "/p/game", "res://x/res://y", "/p/game/x//p/game/y" },
		{ FileAccess::ACCESS_RESOURCES, "", "res://a/res://b", "a/b" },
		{ FileAccess::ACCESS_RESOURCES, nullptr, "res://a", "res://a" },
		{ FileAccess::ACCESS_RESOURCES, "/p/game", "/abs/res://a", "/abs/res://a" },
		{ FileAccess::ACCESS_FILESYSTEM, "/p/game", "res://a\\b", "res://a/b" },
		{ FileAccess::ACCESS_FILESYSTEM, nullptr, "user://a", "user://a" },
		// The base OS's user data directory is ".".
		{ FileAccess::ACCESS_USERDATA, nullptr, "user://s/a.cfg", "./s/a.cfg" },
		{ FileAccess::ACCESS_USERDATA, nullptr, "res://a", "res://a" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ScopedProject *project = c.resource_path ? new ScopedProject(c.resource_path) : nullptr;
		MemFile f;
		f._set_access_type(c.type);
		EXPECT_EQ(str(f.fixed(c.path)), c.expected);
		delete project;
	}
}

// --- Digests and whole files ---

TEST(FileAccess, DigestsOfFiles) {
	MemFileSystemScope fs;
	MemFS::files["/empty"] = "";
	MemFS::files["/abc"] = "abc";
	EXPECT_EQ(str(FileAccess::get_md5("/empty")), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(str(FileAccess::get_md5("/abc")), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(str(FileAccess::get_md5("/missing")), "");
	EXPECT_EQ(str(FileAccess::get_sha256("/empty")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
	EXPECT_EQ(str(FileAccess::get_sha256("/abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	EXPECT_EQ(str(FileAccess::get_sha256("/missing")), "");
}

TEST(FileAccess, DigestsReadFilesLargerThanOneBlock) {
	MemFileSystemScope fs;
	std::string big(70001, 'q');
	MemFS::files["/big"] = big;
	String text = String::utf8(big.c_str());
	EXPECT_EQ(FileAccess::get_md5("/big"), text.md5_text());
	EXPECT_EQ(FileAccess::get_sha256("/big"), text.sha256_text());
}

TEST(FileAccess, MultipleMd5SkipsFilesThatDoNotOpen) {
	MemFileSystemScope fs;
	MemFS::files["/a"] = "a";
	MemFS::files["/bc"] = "bc";
	Vector<String> paths;
	paths.push_back("/a");
	paths.push_back("/missing");
	paths.push_back("/bc");
	ErrorCapture capture;
	EXPECT_EQ(str(FileAccess::get_multiple_md5(paths)), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !f ' is true. Continuing..:" });
	EXPECT_EQ(str(FileAccess::get_multiple_md5(Vector<String>())), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(FileAccess, FileAsArray) {
	MemFileSystemScope fs;
	MemFS::files["/a"] = std::string("x\0y", 3);
	Vector<uint8_t> data = FileAccess::get_file_as_array("/a");
	ASSERT_EQ(data.size(), 3);
	EXPECT_EQ(data[0], 'x');
	EXPECT_EQ(data[1], 0);
	EXPECT_EQ(data[2], 'y');

	ErrorCapture capture;
	EXPECT_EQ(FileAccess::get_file_as_array("/missing").size(), 0);
	EXPECT_EQ(capture.last().text, "Condition ' !f ' is true. returned: Vector<uint8_t>()");
}
