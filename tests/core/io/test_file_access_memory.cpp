#include "core/io/file_access_memory.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Vector<uint8_t> bytes_of(const std::string &p_text) {
	Vector<uint8_t> v;
	v.resize(int(p_text.size()));
	for (size_t i = 0; i < p_text.size(); i++) {
		v.set(int(i), uint8_t(p_text[i]));
	}
	return v;
}

std::string text_of(const Vector<uint8_t> &p_bytes) {
	return std::string(reinterpret_cast<const char *>(p_bytes.ptr()), p_bytes.size());
}

// Leaves the registry empty for the next test.
struct RegistryScope {
	~RegistryScope() { FileAccessMemory::cleanup(); }
};

} // namespace

TEST(FileAccessMemory, ByteReadsReportTheEndOneReadApart) {
	const uint8_t data[4] = { 1, 2, 3, 4 };
	FileAccessMemory f;
	ASSERT_EQ(f.open_custom(data, 4), OK);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(f.get_8(), data[i]);
	}
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_error(), ERR_FILE_EOF);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
}

TEST(FileAccessMemory, ShortBufferReadWarnsAndMovesByTheRequest) {
	const uint8_t data[4] = { 'a', 'b', 'c', 'd' };
	FileAccessMemory f;
	f.open_custom(data, 4);
	f.seek(2);
	uint8_t buf[10] = {};
	ErrorCapture capture;
	EXPECT_EQ(f.get_buffer(buf, 10), 2);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 2), "cd");
	EXPECT_EQ(f.get_position(), 12u);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Reading less data than requested");
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
	EXPECT_EQ(f.get_buffer(buf, -3), 0);
	EXPECT_EQ(f.get_position(), 12u);
}

TEST(FileAccessMemory, WritesStayInsideTheBuffer) {
	uint8_t data[4] = { 0, 0, 0, 0 };
	FileAccessMemory f;
	f.open_custom(data, 4);
	f.seek(2);
	ErrorCapture capture;
	f.store_buffer(reinterpret_cast<const uint8_t *>("xyz"), 3);
	EXPECT_EQ(f.get_position(), 5u);
	f.store_8('q');
	f.seek_end(0);
	f.store_8('q');
	EXPECT_EQ(std::string(reinterpret_cast<char *>(data), 4), std::string("\0\0xy", 4));
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Writing less data than requested", "Condition ' pos >= length ' is true.", "Condition ' pos >= length ' is true." }));
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
}

TEST(FileAccessMemory, SeekFarPastTheEndTouchesNoMemory) {
	uint8_t data[4] = { 1, 2, 3, 4 };
	FileAccessMemory f;
	f.open_custom(data, 4);
	f.seek(uint64_t(1) << 40);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
	ErrorCapture capture;
	f.store_8(9);
	f.store_buffer(data, 4);
	uint8_t buf[4] = { 7, 7, 7, 7 };
	EXPECT_EQ(f.get_buffer(buf, 4), 0);
	EXPECT_EQ(buf[0], 7);
	EXPECT_EQ(data[0], 1);
}

TEST(FileAccessMemory, ClosedHandleReportsAndTouchesNoMemory) {
	FileAccessMemory f;
	ErrorCapture capture;
	EXPECT_FALSE(f.is_open());
	EXPECT_EQ(f.get_8(), 0);
	uint8_t buf[2];
	EXPECT_EQ(f.get_buffer(buf, 2), -1);
	f.store_buffer(buf, 2);
	f.store_8(1);
	f.seek(0);
	f.flush();
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(f.get_position(), 0u);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' !data ' is true. returned: -1",
									   "Condition ' !data ' is true.",
									   "Condition ' !data ' is true.",
									   "Condition ' !data ' is true.",
									   "Condition ' !data ' is true. returned: 0",
									   "Condition ' !data ' is true. returned: 0",
							   }));
}

TEST(FileAccessMemory, RegisteredFilesOpenByPath) {
	RegistryScope scope;
	FileAccessMemory f;
	ErrorCapture capture;
	EXPECT_EQ(f._open("/mem/a", FileAccess::READ), ERR_FILE_NOT_FOUND);
	FileAccessMemory::register_file("/mem/a", bytes_of("first"));
	EXPECT_EQ(f._open("/mem/b", FileAccess::READ), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !files ' is true. returned: ERR_FILE_NOT_FOUND", "Condition ' !E ' is true. returned: ERR_FILE_NOT_FOUND" }));

	FileAccessMemory::register_file("/mem/a", bytes_of("second"));
	ASSERT_EQ(f._open("/mem/a", FileAccess::READ), OK);
	EXPECT_EQ(f.get_len(), 6u);
	EXPECT_EQ(f.get_8(), 's');
	EXPECT_TRUE(f.file_exists("/mem/a"));
	EXPECT_FALSE(f.file_exists("/mem/b"));
	f.close();
	EXPECT_FALSE(f.is_open());
}

TEST(FileAccessMemory, WritesChangeTheRegistryCopyOnly) {
	RegistryScope scope;
	Vector<uint8_t> mine = bytes_of("abcd");
	FileAccessMemory::register_file("/m", mine);
	{
		FileAccessMemory f;
		ASSERT_EQ(f._open("/m", FileAccess::WRITE), OK);
		f.store_8('X');
	}
	FileAccessMemory g;
	ASSERT_EQ(g._open("/m", FileAccess::READ), OK);
	EXPECT_EQ(g.get_8(), 'X');
	EXPECT_EQ(text_of(mine), "abcd");
}

TEST(FileAccessMemory, EmptyRegisteredArrayOpensAsAnEmptyFile) {
	RegistryScope scope;
	FileAccessMemory::register_file("/empty", Vector<uint8_t>());
	FileAccessMemory f;
	ASSERT_EQ(f._open("/empty", FileAccess::READ), OK);
	EXPECT_TRUE(f.is_open());
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(f.get_error(), ERR_FILE_EOF);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
}

TEST(FileAccessMemory, InstalledAsFactoryServesFileAccessOpen) {
	RegistryScope scope;
	FileAccess::CreateFunc saved = FileAccess::create_func[FileAccess::ACCESS_FILESYSTEM];
	FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_FILESYSTEM);
	FileAccessMemory::register_file("/io/test.txt", bytes_of("line one\nline two\n"));
	FileAccess *f = FileAccess::open("/io/test.txt", FileAccess::READ);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->get_line(), "line one");
	EXPECT_EQ(f->get_line(), "line two");
	memdelete(f);
	FileAccess::create_func[FileAccess::ACCESS_FILESYSTEM] = saved;
}
