#include "core/io/file_access_pack.h"

#include "core/io/io_files_fixture.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include <memory>

namespace {

class PackTest : public IoFilesTest {
protected:
	PackedData *packs = nullptr;

	void SetUp() override {
		IoFilesTest::SetUp();
		packs = memnew(PackedData);
	}
	void TearDown() override {
		memdelete(packs);
		IoFilesTest::TearDown();
	}

	Error load(const std::string &p_name, const std::string &p_bytes) {
		write_file(p_name, p_bytes);
		return packs->add_pack(path(p_name));
	}

	// The bytes of a packed path read through FileAccess::open.
	std::string read_packed(const char *p_path) {
		FileAccessRef f = FileAccess::open(p_path, FileAccess::READ);
		if (!f) {
			return "<none>";
		}
		return read_all(f.f);
	}
};

std::vector<std::string> list_dir(DirAccess *p_da, std::vector<bool> *r_is_dir = nullptr) {
	std::vector<std::string> names;
	p_da->list_dir_begin();
	bool is_dir = false;
	for (String n = p_da->get_next(&is_dir); n != ""; n = p_da->get_next(&is_dir)) {
		names.push_back(str(n));
		if (r_is_dir) {
			r_is_dir->push_back(is_dir);
		}
	}
	p_da->list_dir_end();
	return names;
}

} // namespace

// --- Loading packs ---

TEST_F(PackTest, StandAlonePackServesItsFiles) {
	ASSERT_EQ(load("game.pck", make_pack({ { "res://a.txt", "hello" }, { "res://dir/b.bin", std::string("\0\1\2", 3) } })), OK);
	EXPECT_EQ(read_packed("res://a.txt"), "hello");
	EXPECT_EQ(read_packed("res://dir/b.bin"), std::string("\0\1\2", 3));
	EXPECT_TRUE(FileAccess::exists("res://a.txt"));
}

TEST_F(PackTest, AppendedPackUsesOffsetsAbsoluteInTheHost) {
	std::string host_bytes = "#!host executable bytes" + std::string(100, 'x');
	ASSERT_EQ(load("game.run", make_appended_pack(host_bytes, { { "res://a.txt", "inside" } })), OK);
	EXPECT_EQ(read_packed("res://a.txt"), "inside");
}

TEST_F(PackTest, EmptyPackIsAcceptedAndAddsNothing) {
	ErrorCapture capture;
	ASSERT_EQ(load("empty.pck", make_pack({})), OK);
	EXPECT_TRUE(capture.errors.empty());
	DirAccessPack da;
	EXPECT_TRUE(list_dir(&da).empty());
}

TEST_F(PackTest, FileThatIsNoPackIsUnrecognizedWithoutReport) {
	ErrorCapture capture;
	EXPECT_EQ(load("plain.txt", "just some text, no magic"), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(load("tiny", "ZV"), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(packs->add_pack(path("missing.pck")), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(PackTest, OtherFormatVersionIsRefusedWithItsRationale) {
	PackHeader h;
	h.version = 2;
	ErrorCapture capture;
	EXPECT_EQ(load("v2.pck", make_pack({ { "res://a", "x" } }, h)), ERR_FILE_UNRECOGNIZED);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' version != 1 ' is true. returned: false");
	EXPECT_EQ(capture.errors[0].explanation, "Pack version unsupported: 2");
	EXPECT_FALSE(packs->has_entry("res://a"));
}

TEST_F(PackTest, EngineVersionDecidesWhetherAPackIsTooNew) {
	struct Case {
		uint32_t major, minor;
		bool accepted;
	};
	const Case cases[] = {
		{ VERSION_MAJOR, VERSION_MINOR, true },
		{ VERSION_MAJOR, VERSION_MINOR + 1, false },
		{ VERSION_MAJOR + 1, 0, false },
		{ VERSION_MAJOR - 1, VERSION_MINOR + 9, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
		PackHeader h;
		h.major = c.major;
		h.minor = c.minor;
		h.revision = 7;
		ErrorCapture capture;
		Error err = load("v.pck", make_pack({}, h));
		EXPECT_EQ(err, c.accepted ? OK : ERR_FILE_UNRECOGNIZED);
		if (!c.accepted) {
			ASSERT_EQ(capture.errors.size(), 1u);
			std::string want = "Pack created with a newer version of the engine: " + std::to_string(c.major) + "." + std::to_string(c.minor) + ".7";
			EXPECT_EQ(capture.errors[0].explanation, want);
		}
	}
}

TEST_F(PackTest, DamagedTableAddsNothing) {
	std::string good = make_pack({ { "res://a.txt", "aaaa" }, { "res://b.txt", "bbbb" } });
	// Offsets inside the fixture: the first entry starts at 88.
	const size_t first_len = 88, first_offset = 88 + 4 + 11, second_size = 88 + 4 + 11 + 8 + 8 + 16 + 4 + 11 + 8;
	struct Case {
		const char *name;
		std::string bytes;
	};
	std::string huge_path = good, past_end = good, huge_count = good;
	huge_path.replace(first_len, 4, std::string("\xFF\xFF\xFF\xFF", 4));
	past_end.replace(second_size, 8, std::string("\x00\x10\x00\x00\x00\x00\x00\x00", 8));
	huge_count.replace(84, 4, std::string("\xFF\xFF\xFF\x7F", 4));
	std::string bad_offset = good;
	bad_offset.replace(first_offset, 8, std::string("\xF0\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
	const Case cases[] = {
		{ "path length past the end", huge_path },
		{ "data past the end", past_end },
		{ "offset past the end", bad_offset },
		{ "count above the table", huge_count },
		{ "cut inside the table", good.substr(0, 88 + 30) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		EXPECT_EQ(load("bad.pck", c.bytes), ERR_FILE_UNRECOGNIZED);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' !table_ok ' is true. returned: false");
		EXPECT_FALSE(packs->has_entry("res://a.txt"));
		EXPECT_FALSE(packs->has_entry("res://b.txt"));
	}
}

// Out of memory a pack may be refused, a table without its root or reader
// refuses every pack, and where text helpers came out empty fewer paths may
// be listed; nothing crashes, and a new table with memory to spare serves
// the whole pack.
TEST_F(PackTest, FailedAllocationLeavesNothingBehindForTheNextTable) {
	write_file("game.pck", make_pack({ { "res://a.txt", "aaaa" }, { "res://dir/sub/b.txt", "bbbb" } }));
	const String pack_path = path("game.pck");
	ErrorCapture capture;
	uint64_t allocations = for_each_failed_allocation(
			[&]() {
				memdelete(packs);
				packs = memnew(PackedData);
				if (packs) {
					packs->add_pack(pack_path);
				}
			},
			[&](uint64_t p_index) {
				SCOPED_TRACE(p_index);
				memdelete_notnull(packs);
				packs = memnew(PackedData);
				ASSERT_EQ(packs->add_pack(pack_path), OK);
				EXPECT_EQ(read_packed("res://a.txt"), "aaaa");
				EXPECT_EQ(read_packed("res://dir/sub/b.txt"), "bbbb");
				DirAccessPack da;
				ASSERT_EQ(da.change_dir("res://dir/sub"), OK);
				EXPECT_EQ(list_dir(&da), std::vector<std::string>{ "b.txt" });
			});
	EXPECT_GT(allocations, 5u);
}

TEST_F(PackTest, PackLoadedLastWinsForTheSamePath) {
	ASSERT_EQ(load("one.pck", make_pack({ { "res://x/same.txt", "first" } })), OK);
	ASSERT_EQ(load("two.pck", make_pack({ { "res://x/same.txt", "second!" } })), OK);
	EXPECT_EQ(read_packed("res://x/same.txt"), "second!");
	DirAccessPack da;
	ASSERT_EQ(da.change_dir("x"), OK);
	EXPECT_EQ(list_dir(&da), std::vector<std::string>({ "same.txt" }));
}

// --- Lookups through FileAccess ---

TEST_F(PackTest, PackedPathHidesTheHostFileForReadingOnly) {
	ScopedProject project(path(""));
	write_file("a.txt", "from disk");
	ASSERT_EQ(load("game.pck", make_pack({ { "res://a.txt", "from pack" } })), OK);

	Error err = FAILED;
	FileAccess *f = FileAccess::open("res://a.txt", FileAccess::READ, &err);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(err, OK);
	EXPECT_NE(dynamic_cast<FileAccessPack *>(f), nullptr);
	memdelete(f);

	f = FileAccess::open("res://a.txt", FileAccess::WRITE, &err);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(dynamic_cast<FileAccessPack *>(f), nullptr);
	f->store_string("written");
	memdelete(f);
	EXPECT_EQ(read_file("a.txt"), "written");
	EXPECT_EQ(read_packed("res://a.txt"), "from pack");
}

TEST_F(PackTest, LookupUsesTheExactPathText) {
	ScopedProject project(path(""));
	write_file("a.txt", "from disk");
	ASSERT_EQ(load("game.pck", make_pack({ { "res://a.txt", "from pack" } })), OK);
	EXPECT_EQ(read_packed("res://./a.txt"), "from disk");
	EXPECT_FALSE(packs->has_entry("res://./a.txt"));
}

TEST_F(PackTest, ErasedEntryIsNotOpenedButExists) {
	const uint8_t md5[16] = {};
	packs->add_path(path("nowhere.pck"), "res://gone.txt", 0, 4, md5, nullptr);
	ErrorCapture capture;
	EXPECT_EQ(FileAccess::open("res://gone.txt", FileAccess::READ), nullptr);
	EXPECT_TRUE(FileAccess::exists("res://gone.txt"));
	EXPECT_EQ(FileAccess::get_modified_time("res://gone.txt"), 0u);
}

TEST_F(PackTest, DisabledTableIsBypassedByOpenButNotByExists) {
	ScopedProject project(path(""));
	write_file("a.txt", "from disk");
	ASSERT_EQ(load("game.pck", make_pack({ { "res://a.txt", "from pack" }, { "res://only.txt", "p" } })), OK);
	EXPECT_EQ(FileAccess::get_modified_time("res://a.txt"), 0u);
	packs->set_disabled(true);
	EXPECT_EQ(read_packed("res://a.txt"), "from disk");
	EXPECT_NE(FileAccess::get_modified_time("res://a.txt"), 0u);
	EXPECT_TRUE(FileAccess::exists("res://only.txt"));
}

TEST_F(PackTest, MissingPackFileLetsOpenGoToTheDisk) {
	ScopedProject project(path(""));
	write_file("a.txt", "from disk");
	ASSERT_EQ(load("game.pck", make_pack({ { "res://a.txt", "from pack" } })), OK);
	ASSERT_EQ(unlink(host("game.pck").c_str()), 0);

	ErrorCapture capture;
	EXPECT_EQ(read_packed("res://a.txt"), "from disk");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !f ' is true.");
	EXPECT_EQ(capture.errors[0].explanation, "Can't open pack-referenced file: " + host("game.pck"));
}

// --- FileAccessPack ---

TEST_F(PackTest, PackedFileEndFlagFollowsTheEntrySize) {
	ASSERT_EQ(load("game.pck", make_pack({ { "res://pre", "zz" }, { "res://ten", "0123456789" }, { "res://post", "yy" } })), OK);
	FileAccessRef f = FileAccess::open("res://ten", FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_len(), 10u);

	f->seek(10);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);

	f->seek(4);
	uint8_t buf[16] = {};
	EXPECT_EQ(f->get_buffer(buf, 16), 6);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 6), "456789");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_position(), 20u);

	f->seek(11);
	EXPECT_TRUE(f->eof_reached());
	f->seek(2);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_buffer(buf, -5), 0);
	EXPECT_EQ(f->get_8(), '2');
	f->seek_end(-1);
	EXPECT_EQ(f->get_8(), '9');
}

TEST_F(PackTest, PackedFileReadsTypedValuesAndRefusesWrites) {
	std::string bytes;
	put32(bytes, 0x01020304);
	ASSERT_EQ(load("game.pck", make_pack({ { "res://v", bytes } })), OK);
	FileAccessRef f = FileAccess::open("res://v", FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_32(), 0x01020304u);
	f->seek(0);
	f->set_endian_swap(true);
	EXPECT_EQ(f->get_32(), 0x04030201u);

	ErrorCapture capture;
	f->store_8(1);
	f->store_buffer(reinterpret_cast<const uint8_t *>("ab"), 2);
	f->flush();
	EXPECT_EQ(f->_open("res://v", FileAccess::READ), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed, returning: ERR_UNAVAILABLE" }));
	EXPECT_FALSE(f->file_exists("res://v"));
}

// --- DirAccessPack ---

TEST_F(PackTest, DirectoryTreeListsSubdirectoriesBeforeFiles) {
	const uint8_t md5[16] = {};
	PackedSourcePCK src;
	packs->add_path("p", "res://top.png", 1, 1, md5, &src);
	packs->add_path("p", "res://a/b/c.png", 1, 1, md5, &src);
	packs->add_path("p", "res://d/", 1, 0, md5, &src);
	packs->add_path("p", "res://B.txt", 1, 1, md5, &src);

	DirAccessPack da;
	std::vector<bool> dirs;
	EXPECT_EQ(list_dir(&da, &dirs), std::vector<std::string>({ "a", "d", "B.txt", "top.png" }));
	EXPECT_EQ(dirs, std::vector<bool>({ true, true, false, false }));

	ASSERT_EQ(da.change_dir("a/b"), OK);
	EXPECT_EQ(str(da.get_current_dir()), "res://a/b");
	EXPECT_EQ(list_dir(&da), std::vector<std::string>({ "c.png" }));
	EXPECT_TRUE(da.file_exists("c.png"));
	EXPECT_FALSE(da.file_exists("res://a/b/c.png"));

	ASSERT_EQ(da.change_dir("res://d"), OK);
	EXPECT_TRUE(list_dir(&da).empty());
}

TEST_F(PackTest, ChangeDirResolvesRelativeAndRootedPaths) {
	const uint8_t md5[16] = {};
	PackedSourcePCK src;
	packs->add_path("p", "res://a/b/c.png", 1, 1, md5, &src);

	struct Case {
		const char *from, *to;
		Error err;
		const char *current;
	};
	const Case cases[] = {
		{ "res://", "..", OK, "res://" },
		{ "res://a/b", "res://", OK, "res://" },
		{ "res://a/b", "/", OK, "res://" },
		{ "res://a", "b", OK, "res://a/b" },
		{ "res://a/b", "..", OK, "res://a" },
		{ "res://a/b", "../../..", OK, "res://" },
		{ "res://a", "x", ERR_INVALID_PARAMETER, "res://a" },
		{ "res://a", "b/x", ERR_INVALID_PARAMETER, "res://a" },
		{ "res://", "a\\b", OK, "res://a/b" },
		{ "res://a", "./b/.", OK, "res://a/b" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
		DirAccessPack da;
		ASSERT_EQ(da.change_dir(c.from), OK);
		EXPECT_EQ(da.change_dir(c.to), c.err);
		EXPECT_EQ(str(da.get_current_dir()), c.current);
	}
	DirAccessPack da;
	EXPECT_TRUE(da.dir_exists("a"));
	EXPECT_FALSE(da.dir_exists("a/b"));
	EXPECT_EQ(da.make_dir("n"), ERR_UNAVAILABLE);
	EXPECT_EQ(da.remove("a"), ERR_UNAVAILABLE);
	EXPECT_EQ(da.rename("a", "b"), ERR_UNAVAILABLE);
}
