#include "core/io/file_access_encrypted.h"

#include "core/aes256.h"
#include "core/md5.h"

#include <string.h>

namespace {

const uint32_t ENCRYPTED_HEADER_MAGIC = 0x4345565A; // "ZVEC"
const uint64_t AES_BLOCK = 16;

uint64_t round_to_block(uint64_t p_len) {
	uint64_t rest = p_len % AES_BLOCK;
	return rest ? p_len + AES_BLOCK - rest : p_len;
}

} // namespace

Error FileAccessEncrypted::open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode) {
	ERR_FAIL_COND_V(file != NULL, ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(p_key.size() != 32, ERR_INVALID_PARAMETER);
	pos = 0;
	eofflag = false;

	if (p_mode == MODE_ENCRYPT_AES256) {
		data.clear();
		writing = true;
		file = p_base;
		mode = p_mode;
		key = p_key;
		return OK;
	}
	ERR_FAIL_COND_V(p_mode != MODE_DECRYPT, ERR_INVALID_PARAMETER);
	writing = false;
	key = p_key;
	return _decrypt(p_base);
}

Error FileAccessEncrypted::_decrypt(FileAccess *p_base) {
	uint32_t magic = p_base->get_32();
	ERR_FAIL_COND_V(magic != 0x4345565A, ERR_FILE_UNRECOGNIZED);
	// Checked as a plain number: a stored value need not be a Mode.
	uint32_t mode = p_base->get_32();
	ERR_FAIL_INDEX_V(mode, MODE_MAX, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(mode == 0, ERR_FILE_CORRUPT);
	this->mode = Mode(mode);

	unsigned char md5d[16];
	p_base->get_buffer(md5d, 16);
	length = p_base->get_64();
	base = p_base->get_position();
	// No length fits past this: capping it keeps base + length from wrapping.
	if (length > UINT64_MAX - base) {
		length = UINT64_MAX - base;
	}
	ERR_FAIL_COND_V(p_base->get_len() < base + length, ERR_FILE_CORRUPT);
	uint64_t padded = round_to_block(length);
	// The plaintext is held in one array.
	ERR_FAIL_COND_V(padded > uint64_t(INT32_MAX), ERR_OUT_OF_MEMORY);
	int ds = int(padded);

	data.resize(ds);
	int blen = p_base->get_buffer(data.ptrw(), ds);
	if (blen != ds) {
		data.clear();
	}
	ERR_FAIL_COND_V(blen != ds, ERR_FILE_CORRUPT);

	aes256_context ctx;
	aes256_init(&ctx, key.ptr());
	uint8_t *w = data.ptrw();
	for (int i = 0; i < ds; i += int(AES_BLOCK)) {
		aes256_decrypt_ecb(&ctx, w + i);
	}
	aes256_done(&ctx);
	data.resize(int(length));

	MD5Context md5;
	MD5Init(&md5);
	MD5Update(&md5, data.ptr(), uint32_t(length));
	MD5Final(&md5);
	// A wrong key shows here: keep none of what it produced.
	if (String::md5(md5.digest) != String::md5(md5d)) {
		data.clear();
	}
	ERR_FAIL_COND_V(String::md5(md5.digest) != String::md5(md5d), ERR_FILE_CORRUPT);

	file = p_base;
	return OK;
}

Error FileAccessEncrypted::open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode) {
	String cs = p_key.md5_text();
	ERR_FAIL_COND_V(cs.length() != 32, ERR_INVALID_PARAMETER);
	Vector<uint8_t> key_bytes;
	key_bytes.resize(32);
	for (int i = 0; i < 32; i++) {
		key_bytes[i] = uint8_t(cs[i]);
	}
	return open_and_parse(p_base, key_bytes, p_mode);
}

void FileAccessEncrypted::close() {
	if (!file) {
		return;
	}
	if (writing) {
		uint64_t len = round_to_block(data.size());
		Vector<uint8_t> cipher;
		cipher.resize(int(len));
		uint8_t *w = cipher.ptrw();
		if (len) {
			memset(w, 0, len);
			memcpy(w, data.ptr(), data.size());
		}

		MD5Context md5;
		MD5Init(&md5);
		MD5Update(&md5, data.ptr(), uint32_t(data.size()));
		MD5Final(&md5);

		aes256_context ctx;
		aes256_init(&ctx, key.ptr());
		for (uint64_t i = 0; i < len; i += AES_BLOCK) {
			aes256_encrypt_ecb(&ctx, w + i);
		}
		aes256_done(&ctx);

		file->store_32(ENCRYPTED_HEADER_MAGIC);
		file->store_32(mode);
		file->store_buffer(md5.digest, 16);
		file->store_64(data.size());
		file->store_buffer(cipher.ptr(), int(len));
	}
	file->close();
	memdelete(file);
	file = nullptr;
	data = Vector<uint8_t>();
}

FileAccessEncrypted::~FileAccessEncrypted() {
	if (file) {
		close();
	}
}

void FileAccessEncrypted::seek(uint64_t p_position) {
	uint64_t size = data.size();
	pos = p_position > size ? size : p_position;
	eofflag = false;
}

void FileAccessEncrypted::seek_end(int64_t p_position) {
	seek(data.size() + p_position);
}

uint8_t FileAccessEncrypted::get_8() const {
	ERR_FAIL_COND_V(writing, 0);
	if (pos >= uint64_t(data.size())) {
		eofflag = true;
		return 0;
	}
	return data[int(pos++)];
}

int FileAccessEncrypted::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(writing, 0);
	if (p_length < 0) {
		return 0;
	}
	uint64_t left = uint64_t(data.size()) - pos;
	uint64_t to_copy = MIN(uint64_t(p_length), left);
	if (to_copy) {
		memcpy(p_dst, data.ptr() + pos, to_copy);
	}
	pos += to_copy;
	if (to_copy < uint64_t(p_length)) {
		eofflag = true;
	}
	return int(to_copy);
}

void FileAccessEncrypted::flush() {
	ERR_FAIL_COND(!writing);
}

void FileAccessEncrypted::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!writing);
	if (pos < uint64_t(data.size())) {
		data[int(pos)] = p_dest;
	} else {
		data.push_back(p_dest);
	}
	pos++;
}

void FileAccessEncrypted::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL_COND(!writing);
	if (p_length <= 0) {
		return;
	}
	if (pos < uint64_t(data.size())) {
		for (int i = 0; i < p_length; i++) {
			store_8(p_src[i]);
		}
		return;
	}
	int old = data.size();
	data.resize(old + p_length);
	memcpy(data.ptrw() + old, p_src, p_length);
	pos += p_length;
}

bool FileAccessEncrypted::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, FileAccess::READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}
