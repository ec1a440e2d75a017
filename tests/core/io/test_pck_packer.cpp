#include "core/io/pck_packer.h"

#include "core/io/file_access_pack.h"
#include "core/io/io_files_fixture.h"
#include "support/error_capture.h"

namespace {

class PackerTest : public IoFilesTest {
protected:
	Ref<PCKPacker> packer;

	void SetUp() override {
		IoFilesTest::SetUp();
		packer.instance();
	}
	void TearDown() override {
		packer.unref();
		IoFilesTest::TearDown();
	}
};

} // namespace

TEST_F(PackerTest, EmptyPackIsHeaderCountAndPadding) {
	struct Case {
		int alignment;
		size_t size;
	};
	const Case cases[] = { { 0, 88 }, { 4, 88 }, { 8, 88 }, { 16, 96 }, { 64, 128 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.alignment);
		ASSERT_EQ(packer->pck_start(path("e.pck"), c.alignment), OK);
		ASSERT_EQ(packer->flush(false), OK);
		std::string file = read_file("e.pck");
		ASSERT_EQ(file.size(), c.size);
		EXPECT_EQ(file.substr(0, 4), "ZVPC");
		EXPECT_EQ(get32(file, 4), 1u);
		EXPECT_EQ(get32(file, 8), uint32_t(VERSION_MAJOR));
		EXPECT_EQ(get32(file, 12), uint32_t(VERSION_MINOR));
		EXPECT_EQ(get32(file, 16), 0u);
		EXPECT_EQ(file.substr(20, 64), std::string(64, '\0'));
		EXPECT_EQ(get32(file, 84), 0u);
		EXPECT_EQ(file.substr(88), std::string(c.size - 88, '\0'));
	}
}

TEST_F(PackerTest, EntryDataFollowsTheTableAtTheAlignment) {
	write_file("five.bin", "12345");
	struct Case {
		int alignment;
		uint64_t data_at;
		size_t size;
	};
	const Case cases[] = { { 0, 131, 136 }, { 16, 144, 160 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.alignment);
		ASSERT_EQ(packer->pck_start(path("one.pck"), c.alignment), OK);
		ASSERT_EQ(packer->add_file("res://a", path("five.bin")), OK);
		ASSERT_EQ(packer->flush(false), OK);
		std::string file = read_file("one.pck");
		ASSERT_EQ(file.size(), c.size);
		EXPECT_EQ(get32(file, 84), 1u);
		EXPECT_EQ(get32(file, 88), 7u);
		EXPECT_EQ(file.substr(92, 7), "res://a");
		EXPECT_EQ(get64(file, 99), c.data_at);
		EXPECT_EQ(get64(file, 107), 5u);
		EXPECT_EQ(file.substr(115, 16), std::string(16, '\0'));
		EXPECT_EQ(file.substr(c.data_at, 5), "12345");
	}
}

TEST_F(PackerTest, WrittenPackReadsBackWithEveryEntryIntact) {
	const std::string sizes[] = { mixed_bytes(65536, 1), mixed_bytes(65537, 2), "", "tiny" };
	ASSERT_EQ(packer->pck_start(path("all.pck"), 32), OK);
	for (int i = 0; i < 4; i++) {
		std::string name = "src" + std::to_string(i);
		write_file(name, sizes[i]);
		ASSERT_EQ(packer->add_file(("res://dir/f" + std::to_string(i)).c_str(), path(name)), OK);
	}
	ASSERT_EQ(packer->flush(false), OK);
	EXPECT_EQ(read_file("all.pck").size() % 32, 0u);

	PackedData packs;
	ASSERT_EQ(packs.add_pack(path("all.pck")), OK);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		FileAccessRef f = FileAccess::open(("res://dir/f" + std::to_string(i)).c_str(), FileAccess::READ);
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_len(), sizes[i].size());
		EXPECT_EQ(read_all(f.f), sizes[i]);
	}
}

TEST_F(PackerTest, VerboseFlushPrintsProgressEveryHundredFiles) {
	write_file("s", "x");
	ASSERT_EQ(packer->pck_start(path("many.pck"), 0), OK);
	for (int i = 0; i < 250; i++) {
		ASSERT_EQ(packer->add_file(("res://" + std::to_string(i)).c_str(), path("s")), OK);
	}
	testing::internal::CaptureStdout();
	Error err = packer->flush(true);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(err, OK);
	EXPECT_EQ(out, "100/250 (40.00)\r200/250 (80.00)\r\n");
}

TEST_F(PackerTest, CallsOutOfOrderOrOnMissingFilesFail) {
	ErrorCapture capture;
	EXPECT_EQ(packer->flush(false), ERR_INVALID_PARAMETER);
	EXPECT_EQ(packer->add_file("res://x", path("missing")), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(packer->pck_start(path("no/such/dir/x.pck"), 0), ERR_CANT_CREATE);
	EXPECT_EQ(packer->flush(false), ERR_INVALID_PARAMETER);
	EXPECT_EQ(packer->pck_start(path("x.pck"), -4), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' !file ' is true. returned: ERR_INVALID_PARAMETER",
									   "Condition ' !file ' is true. returned: ERR_INVALID_PARAMETER",
									   "Condition ' p_alignment < 0 ' is true. returned: ERR_INVALID_PARAMETER",
							   }));
}

TEST_F(PackerTest, SecondStartDropsTheEarlierEntries) {
	write_file("s", "abc");
	ASSERT_EQ(packer->pck_start(path("first.pck"), 0), OK);
	ASSERT_EQ(packer->add_file("res://old", path("s")), OK);
	ASSERT_EQ(packer->pck_start(path("second.pck"), 0), OK);
	ASSERT_EQ(packer->flush(false), OK);
	EXPECT_EQ(get32(read_file("second.pck"), 84), 0u);
}

TEST_F(PackerTest, UnreadableSourceIsZeroFilledToItsRecordedSize) {
	write_file("gone", "will vanish");
	write_file("shrinks", "0123456789");
	write_file("ok", "fine");
	ASSERT_EQ(packer->pck_start(path("z.pck"), 0), OK);
	ASSERT_EQ(packer->add_file("res://gone", path("gone")), OK);
	ASSERT_EQ(packer->add_file("res://shrinks", path("shrinks")), OK);
	ASSERT_EQ(packer->add_file("res://ok", path("ok")), OK);
	ASSERT_EQ(unlink(host("gone").c_str()), 0);
	write_file("shrinks", "0123");

	ErrorCapture capture;
	EXPECT_EQ(packer->flush(false), ERR_FILE_CANT_READ);
	EXPECT_EQ(capture.errors.size(), 2u);

	PackedData packs;
	ASSERT_EQ(packs.add_pack(path("z.pck")), OK);
	struct Case {
		const char *path;
		std::string bytes;
	};
	const Case cases[] = {
		{ "res://gone", std::string(11, '\0') },
		{ "res://shrinks", std::string("0123") + std::string(6, '\0') },
		{ "res://ok", "fine" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		FileAccessRef f = FileAccess::open(c.path, FileAccess::READ);
		ASSERT_TRUE(f);
		EXPECT_EQ(read_all(f.f), c.bytes);
	}
}

TEST_F(PackerTest, ScriptsDriveThePackerByName) {
	write_file("src", "abc");
	Variant::CallError ce;
	Variant start_args[] = { path("script.pck"), 0 };
	const Variant *start[] = { &start_args[0], &start_args[1] };
	EXPECT_EQ(int(packer->call("pck_start", start, 2, ce)), OK);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	Variant add_args[] = { "res://a.txt", path("src") };
	const Variant *add[] = { &add_args[0], &add_args[1] };
	EXPECT_EQ(int(packer->call("add_file", add, 2, ce)), OK);
	Variant verbose = false;
	const Variant *flush[] = { &verbose };
	EXPECT_EQ(int(packer->call("flush", flush, 1, ce)), OK);

	// Every argument is required.
	packer->call("flush", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
}
