#include "core/io/file_access_encrypted.h"

#include "core/aes256.h"
#include "core/io/io_files_fixture.h"
#include "support/error_capture.h"

namespace {

Vector<uint8_t> test_key(uint8_t p_first = 0) {
	Vector<uint8_t> key;
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key.set(i, uint8_t(p_first + i));
	}
	return key;
}

class EncryptedTest : public IoFilesTest {
protected:
	void write_encrypted(const std::string &p_name, const std::string &p_plain, const Vector<uint8_t> &p_key) {
		FileAccess *inner = FileAccess::open(path(p_name), FileAccess::WRITE);
		ASSERT_NE(inner, nullptr);
		FileAccessEncrypted *f = memnew(FileAccessEncrypted);
		ASSERT_EQ(f->open_and_parse(inner, p_key, FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
		f->store_buffer(reinterpret_cast<const uint8_t *>(p_plain.data()), int(p_plain.size()));
		memdelete(f);
	}

	// The error of opening p_name for reading; r_plain gets the contents.
	Error read_encrypted(const std::string &p_name, const Vector<uint8_t> &p_key, std::string *r_plain = nullptr) {
		FileAccess *inner = FileAccess::open(path(p_name), FileAccess::READ);
		EXPECT_NE(inner, nullptr);
		FileAccessEncrypted f;
		Error err = f.open_and_parse(inner, p_key, FileAccessEncrypted::MODE_DECRYPT);
		if (err != OK) {
			memdelete(inner);
			return err;
		}
		if (r_plain) {
			*r_plain = read_all(&f);
		}
		return OK;
	}
};

} // namespace

TEST(Aes256, MatchesTheStandardsExampleVector) {
	uint8_t key[32];
	for (int i = 0; i < 32; i++) {
		key[i] = uint8_t(i);
	}
	uint8_t block[16];
	for (int i = 0; i < 16; i++) {
		block[i] = uint8_t(i * 0x11);
	}
	aes256_context ctx;
	aes256_init(&ctx, key);
	aes256_encrypt_ecb(&ctx, block);
	const uint8_t expected[16] = { 0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89 };
	EXPECT_EQ(memcmp(block, expected, 16), 0);
	aes256_decrypt_ecb(&ctx, block);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(block[i], uint8_t(i * 0x11));
	}
	aes256_done(&ctx);
}

TEST_F(EncryptedTest, EmptyPlaintextGivesAHeaderOnly) {
	write_encrypted("e.bin", "", test_key());
	std::string file = read_file("e.bin");
	ASSERT_EQ(file.size(), 32u);
	EXPECT_EQ(file.substr(0, 4), "ZVEC");
	EXPECT_EQ(get32(file, 4), 1u);
	EXPECT_EQ(str(String::hex_encode_buffer(reinterpret_cast<const uint8_t *>(file.data()) + 8, 16)), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(get64(file, 24), 0u);
	std::string plain = "x";
	EXPECT_EQ(read_encrypted("e.bin", test_key(), &plain), OK);
	EXPECT_EQ(plain, "");
}

TEST_F(EncryptedTest, PlaintextIsPaddedToWholeBlocks) {
	std::string plain = "seventeen bytes!!";
	ASSERT_EQ(plain.size(), 17u);
	write_encrypted("p.bin", plain, test_key());
	std::string file = read_file("p.bin");
	EXPECT_EQ(get64(file, 24), 17u);
	EXPECT_EQ(file.size(), 32u + 32u);
	std::string back;
	EXPECT_EQ(read_encrypted("p.bin", test_key(), &back), OK);
	EXPECT_EQ(back, plain);
}

TEST_F(EncryptedTest, SameInputGivesTheSameFileBlockByBlock) {
	std::string plain(16, 'A');
	plain += std::string(16, 'A');
	write_encrypted("a.bin", plain, test_key());
	write_encrypted("b.bin", plain, test_key());
	std::string a = read_file("a.bin");
	EXPECT_EQ(a, read_file("b.bin"));
	EXPECT_EQ(a.substr(32, 16), a.substr(48, 16));
}

TEST_F(EncryptedTest, PasswordKeyIsTheHexTextOfItsDigest) {
	const String password = "secret";
	FileAccess *inner = FileAccess::open(path("pw.bin"), FileAccess::WRITE);
	FileAccessEncrypted *f = memnew(FileAccessEncrypted);
	ASSERT_EQ(f->open_and_parse_password(inner, password, FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
	f->store_string("hidden");
	memdelete(f);

	CharString hex = password.md5_text().utf8();
	Vector<uint8_t> key;
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key.set(i, uint8_t(hex[i]));
	}
	std::string back;
	EXPECT_EQ(read_encrypted("pw.bin", key, &back), OK);
	EXPECT_EQ(back, "hidden");
}

TEST_F(EncryptedTest, WrongPasswordFailsAtTheDigest) {
	write_encrypted("k.bin", "payload", test_key());
	FileAccess *inner = FileAccess::open(path("k.bin"), FileAccess::READ);
	FileAccessEncrypted f;
	ErrorCapture capture;
	EXPECT_EQ(f.open_and_parse_password(inner, "wrong", FileAccessEncrypted::MODE_DECRYPT), ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' String::md5(md5.digest) != String::md5(md5d) ' is true. returned: ERR_FILE_CORRUPT" }));
	EXPECT_FALSE(f.is_open());
	EXPECT_EQ(f.get_len(), 0u);
	memdelete(inner);
}

TEST_F(EncryptedTest, DamagedFilesAreRefusedAsCorrupt) {
	write_encrypted("g.bin", "twenty bytes of text", test_key());
	std::string good = read_file("g.bin");
	std::string mode0 = good, mode2 = good, huge = good, magic = good;
	mode0.replace(4, 4, std::string("\0\0\0\0", 4));
	mode2.replace(4, 4, std::string("\2\0\0\0", 4));
	huge.replace(24, 8, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
	magic[0] = 'X';
	struct Case {
		const char *name;
		std::string bytes;
		Error err;
		std::string text;
	};
	const Case cases[] = {
		{ "wrong magic", magic, ERR_FILE_UNRECOGNIZED, "Condition ' magic != 0x4345565A ' is true. returned: ERR_FILE_UNRECOGNIZED" },
		{ "mode 0", mode0, ERR_FILE_CORRUPT, "Condition ' mode == 0 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "mode 2", mode2, ERR_FILE_CORRUPT, "Index mode=2 out of size (MODE_MAX=2)" },
		{ "huge length", huge, ERR_FILE_CORRUPT, "Condition ' p_base->get_len() < base + length ' is true. returned: ERR_FILE_CORRUPT" },
		{ "cut in the plaintext", good.substr(0, 32 + 10), ERR_FILE_CORRUPT, "Condition ' p_base->get_len() < base + length ' is true. returned: ERR_FILE_CORRUPT" },
		{ "cut in the padding", good.substr(0, 32 + 25), ERR_FILE_CORRUPT, "Condition ' blen != ds ' is true. returned: ERR_FILE_CORRUPT" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file("d.bin", c.bytes);
		ErrorCapture capture;
		EXPECT_EQ(read_encrypted("d.bin", test_key()), c.err);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ c.text }));
	}
}

TEST_F(EncryptedTest, KeyAndHandleStateAreChecked) {
	FileAccess *inner = FileAccess::open(path("s.bin"), FileAccess::WRITE);
	FileAccessEncrypted f;
	ErrorCapture capture;
	Vector<uint8_t> short_key;
	short_key.resize(16);
	EXPECT_EQ(f.open_and_parse(inner, short_key, FileAccessEncrypted::MODE_ENCRYPT_AES256), ERR_INVALID_PARAMETER);
	ASSERT_EQ(f.open_and_parse(inner, test_key(), FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
	EXPECT_EQ(f.open_and_parse(inner, test_key(), FileAccessEncrypted::MODE_ENCRYPT_AES256), ERR_ALREADY_IN_USE);
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' p_key.size() != 32 ' is true. returned: ERR_INVALID_PARAMETER",
									   "Condition ' file != __null ' is true. returned: ERR_ALREADY_IN_USE",
									   "Condition ' writing ' is true. returned: 0",
							   }));
}

TEST_F(EncryptedTest, ReadingSeeksWithinTheData) {
	write_encrypted("r.bin", "0123456789", test_key());
	FileAccess *inner = FileAccess::open(path("r.bin"), FileAccess::READ);
	FileAccessEncrypted f;
	ASSERT_EQ(f.open_and_parse(inner, test_key(), FileAccessEncrypted::MODE_DECRYPT), OK);
	f.seek(100);
	EXPECT_EQ(f.get_position(), 10u);
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());
	f.seek_end(-3);
	EXPECT_FALSE(f.eof_reached());
	uint8_t buf[8] = {};
	EXPECT_EQ(f.get_buffer(buf, 8), 3);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 3), "789");
	EXPECT_EQ(f.get_error(), ERR_FILE_EOF);

	ErrorCapture capture;
	f.store_8(1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !writing ' is true." }));
}

TEST_F(EncryptedTest, WritingOverwritesThenAppends) {
	FileAccess *inner = FileAccess::open(path("w.bin"), FileAccess::WRITE);
	FileAccessEncrypted *f = memnew(FileAccessEncrypted);
	ASSERT_EQ(f->open_and_parse(inner, test_key(), FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
	f->store_string("abcdef");
	f->seek(4);
	f->store_string("XYZ");
	EXPECT_EQ(f->get_len(), 7u);
	memdelete(f);
	std::string back;
	EXPECT_EQ(read_encrypted("w.bin", test_key(), &back), OK);
	EXPECT_EQ(back, "abcdXYZ");
}
