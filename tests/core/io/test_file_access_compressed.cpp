#include "core/io/file_access_compressed.h"

#include "core/io/io_files_fixture.h"
#include "support/error_capture.h"

namespace {

class CompressedTest : public IoFilesTest {
protected:
	// Writes p_data through a compressed handle; the file is made at delete.
	void write_compressed(const std::string &p_name, const std::string &p_data, Compression::Mode p_mode = Compression::MODE_FASTLZ, int p_block = 4096, const char *p_magic = "ZCMP") {
		FileAccessCompressed *f = memnew(FileAccessCompressed);
		f->configure(p_magic, p_mode, p_block);
		ASSERT_EQ(f->_open(path(p_name), FileAccess::WRITE), OK);
		f->store_buffer(reinterpret_cast<const uint8_t *>(p_data.data()), int(p_data.size()));
		memdelete(f);
	}

	FileAccessCompressed *open_compressed(const std::string &p_name, const char *p_magic = "ZCMP", Error *r_err = nullptr) {
		FileAccessCompressed *f = memnew(FileAccessCompressed);
		f->configure(p_magic, Compression::MODE_ZSTD, 4096);
		Error err = f->_open(path(p_name), FileAccess::READ);
		if (r_err) {
			*r_err = err;
		}
		return f;
	}
};

} // namespace

TEST_F(CompressedTest, WholeBlocksEndWithAnEmptyBlock) {
	std::string data = mixed_bytes(8192);
	write_compressed("c.bin", data);
	std::string file = read_file("c.bin");
	ASSERT_GE(file.size(), 32u);
	EXPECT_EQ(file.substr(0, 4), "ZCMP");
	EXPECT_EQ(get32(file, 4), uint32_t(Compression::MODE_FASTLZ));
	EXPECT_EQ(get32(file, 8), 4096u);
	EXPECT_EQ(get32(file, 12), 8192u);
	uint64_t sizes = get32(file, 16) + get32(file, 20) + get32(file, 24);
	// The empty last block is FastLZ's 16 padded zeros.
	EXPECT_GT(get32(file, 24), 0u);
	EXPECT_EQ(file.size(), 16 + 12 + sizes + 4);
	EXPECT_EQ(file.substr(file.size() - 4), "ZCMP");

	Error err;
	FileAccessCompressed *f = open_compressed("c.bin", "ZCMP", &err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(f->get_len(), 8192u);
	EXPECT_EQ(read_all(f), data);
	EXPECT_EQ(f->get_position(), 8192u);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	memdelete(f);
}

TEST_F(CompressedTest, EveryModeRoundTripsAcrossBlocks) {
	const Compression::Mode modes[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP };
	std::string data = mixed_bytes(10000, 5);
	for (Compression::Mode mode : modes) {
		SCOPED_TRACE(mode);
		write_compressed("m.bin", data, mode, 4096, "RSCC");
		Error err;
		FileAccessCompressed *f = open_compressed("m.bin", "RSCC", &err);
		ASSERT_EQ(err, OK);
		uint8_t first = f->get_8();
		EXPECT_EQ(first, uint8_t(data[0]));
		EXPECT_EQ(read_all(f), data.substr(1));
		memdelete(f);
	}
}

TEST_F(CompressedTest, EmptyFileReadsAsEndOfFile) {
	write_compressed("e.bin", "");
	std::string file = read_file("e.bin");
	EXPECT_EQ(get32(file, 12), 0u);
	FileAccessCompressed *f = open_compressed("e.bin");
	ASSERT_TRUE(f->is_open());
	EXPECT_EQ(f->get_len(), 0u);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	memdelete(f);
}

TEST_F(CompressedTest, SeeksMoveBetweenBlocks) {
	std::string data = mixed_bytes(10000, 9);
	write_compressed("s.bin", data, Compression::MODE_DEFLATE, 1024);
	FileAccessCompressed *f = open_compressed("s.bin");
	ASSERT_TRUE(f->is_open());
	uint64_t positions[] = { 5000, 10, 1023, 1024, 9999, 0 };
	for (uint64_t p : positions) {
		SCOPED_TRACE(p);
		f->seek(p);
		EXPECT_EQ(f->get_position(), p);
		EXPECT_EQ(f->get_8(), uint8_t(data[p]));
	}
	f->seek(10000);
	EXPECT_EQ(f->get_position(), 10000u);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	f->seek(9998);
	EXPECT_FALSE(f->eof_reached());
	uint8_t buf[8];
	EXPECT_EQ(f->get_buffer(buf, 8), 2);
	EXPECT_TRUE(f->eof_reached());

	ErrorCapture capture;
	f->seek(10001);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_position > read_total ' is true." }));
	memdelete(f);
}

TEST_F(CompressedTest, WritingAllowsSeekingBackAndOverwriting) {
	FileAccessCompressed *f = memnew(FileAccessCompressed);
	f->configure("ZCPF", Compression::MODE_ZSTD, 4096);
	ASSERT_EQ(f->_open(path("w.bin"), FileAccess::WRITE), OK);
	f->store_32(0x11111111);
	f->store_32(0x22222222);
	EXPECT_EQ(f->get_len(), 8u);
	f->seek(2);
	f->store_8(0xAB);
	EXPECT_EQ(f->get_position(), 3u);
	EXPECT_FALSE(f->eof_reached());

	ErrorCapture capture;
	f->seek(9);
	EXPECT_EQ(f->get_8(), 0);
	uint8_t b;
	EXPECT_EQ(f->get_buffer(&b, 1), 0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_position > write_max ' is true.", "Condition ' writing ' is true. returned: 0", "Condition ' writing ' is true. returned: 0" }));
	memdelete(f);

	FileAccessCompressed *r = open_compressed("w.bin", "ZCPF");
	ASSERT_TRUE(r->is_open());
	EXPECT_EQ(r->get_32(), 0x11AB1111u);
	EXPECT_EQ(r->get_32(), 0x22222222u);
	memdelete(r);
}

TEST_F(CompressedTest, ConfigureCutsOrPadsTheMagic) {
	write_compressed("long.bin", "x", Compression::MODE_FASTLZ, 4096, "ABCDEF");
	write_compressed("short.bin", "x", Compression::MODE_FASTLZ, 4096, "AB");
	EXPECT_EQ(read_file("long.bin").substr(0, 4), "ABCD");
	EXPECT_EQ(read_file("short.bin").substr(0, 4), "AB  ");
	Error err;
	FileAccessCompressed *f = open_compressed("short.bin", "AB", &err);
	EXPECT_EQ(err, OK);
	memdelete(f);
}

TEST_F(CompressedTest, OpenRefusesReadWriteAndOtherMagic) {
	write_compressed("c.bin", "data");
	ErrorCapture capture;
	FileAccessCompressed f;
	f.configure("ZCMP", Compression::MODE_ZSTD, 4096);
	EXPECT_EQ(f._open(path("c.bin"), FileAccess::READ_WRITE), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_mode_flags == READ_WRITE ' is true. returned: ERR_UNAVAILABLE" }));
	f.configure("RSCC", Compression::MODE_ZSTD, 4096);
	EXPECT_EQ(f._open(path("c.bin"), FileAccess::READ), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(f.is_open());
	EXPECT_EQ(f._open(path("missing.bin"), FileAccess::READ), ERR_FILE_CANT_OPEN);
}

TEST_F(CompressedTest, ClosedHandleReportsEachCall) {
	FileAccessCompressed f;
	ErrorCapture capture;
	f.seek(0);
	f.store_8(1);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !f ' is true.", "Condition ' !f ' is true.", "Condition ' !f ' is true. returned: 0", "Condition ' !f ' is true. returned: 0", "Condition ' !f ' is true. returned: false" }));
}

TEST_F(CompressedTest, DamagedHeadersAreRefusedBeforeAllocating) {
	std::string good;
	{
		write_compressed("g.bin", mixed_bytes(5000), Compression::MODE_FASTLZ, 4096);
		good = read_file("g.bin");
	}
	std::string zero_block = good, huge_total = good, huge_size = good, bad_mode = good;
	zero_block.replace(8, 4, std::string("\0\0\0\0", 4));
	huge_total.replace(12, 4, std::string("\xFF\xFF\xFF\xFF", 4));
	huge_size.replace(16, 4, std::string("\xFF\xFF\xFF\x7F", 4));
	bad_mode.replace(4, 4, std::string("\x09\0\0\0", 4));
	// One block (size and total raised together) whose few compressed bytes
	// could never expand to the 1.3 GB the header claims.
	std::string huge_block = good;
	huge_block.replace(8, 8, std::string("\0\0\0\x50\xFF\xFF\xFF\x4F", 8));
	huge_block = huge_block.substr(0, 20) + good.substr(20, 40);
	huge_block.replace(16, 4, std::string("\x28\0\0\0", 4));
	const std::pair<const char *, std::string> cases[] = {
		{ "block size 0", zero_block },
		{ "table past the end", huge_total },
		{ "block past the end", huge_size },
		{ "unknown mode", bad_mode },
		{ "block larger than its data can expand to", huge_block },
		{ "cut in the table", good.substr(0, 18) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		write_file("d.bin", c.second);
		ErrorCapture capture;
		Error err;
		FileAccessCompressed *f = open_compressed("d.bin", "ZCMP", &err);
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		EXPECT_FALSE(f->is_open());
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !header_ok ' is true. returned: ERR_FILE_CORRUPT" }));
		memdelete(f);
	}
}

TEST_F(CompressedTest, CorruptBlockStopsReadingWithAnError) {
	std::string data = mixed_bytes(9000, 4);
	write_compressed("b.bin", data, Compression::MODE_ZSTD, 4096);
	std::string file = read_file("b.bin");
	// Damage block 1: it starts after the header, the table and block 0.
	size_t block1 = 16 + 12 + get32(file, 16);
	file[block1 + 6] ^= 0x55;
	file[block1 + 7] ^= 0x55;
	write_file("b.bin", file);

	FileAccessCompressed *f = open_compressed("b.bin");
	ASSERT_TRUE(f->is_open());
	ErrorCapture capture;
	std::string got = read_all(f);
	EXPECT_EQ(got, data.substr(0, 4096));
	EXPECT_EQ(f->get_error(), ERR_FILE_CORRUPT);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Compressed block 1 is corrupt");
	memdelete(f);
}

TEST_F(CompressedTest, OpenAfterMagicTakesTheInnerFile) {
	std::string data = mixed_bytes(300);
	write_compressed("r.bin", data, Compression::MODE_ZSTD, 4096, "RSCC");
	FileAccess *inner = FileAccess::open(path("r.bin"), FileAccess::READ);
	ASSERT_NE(inner, nullptr);
	EXPECT_EQ(inner->get_32(), 0x43435352u); // "RSCC"
	FileAccessCompressed f;
	ASSERT_EQ(f.open_after_magic(inner), OK);
	EXPECT_EQ(read_all(&f), data);
	EXPECT_TRUE(f.file_exists(path("r.bin")));
	EXPECT_FALSE(f.file_exists(path("none.bin")));
}
