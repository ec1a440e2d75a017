#ifndef FILE_ACCESS_ENCRYPTED_H
#define FILE_ACCESS_ENCRYPTED_H

#include "core/os/file_access.h"
#include "core/vector.h"

// The decrypted contents of another file. Layout (little-endian): "ZVEC",
// u32 mode 1, the MD5 of the plaintext, u64 plaintext length L, then the
// plaintext zero-padded to a multiple of 16 and encrypted block by block
// with AES-256 (ECB: no chaining, no IV). Saves and encrypted scripts use
// this exact form, so it stays as it is. The whole plaintext is held in
// memory: decrypted at open, encrypted at close.
class FileAccessEncrypted : public FileAccess {
public:
	enum Mode {
		MODE_DECRYPT,
		MODE_ENCRYPT_AES256,
		MODE_MAX
	};

private:
	Mode mode = MODE_MAX;
	Vector<uint8_t> key;
	bool writing = false;
	FileAccess *file = nullptr;
	uint64_t base = 0;
	uint64_t length = 0;
	Vector<uint8_t> data;
	mutable uint64_t pos = 0;
	mutable bool eofflag = false;

	Error _decrypt(FileAccess *p_base);

public:
	// Takes over p_base, already open, on success; on failure it stays the
	// caller's. The key is 32 bytes. MODE_DECRYPT reads and checks the whole
	// file now; MODE_ENCRYPT_AES256 writes it at close.
	Error open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode);
	// The key is the 32 lower-case hex characters of the password's MD5,
	// taken as bytes (not the raw digest).
	Error open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode);

	// Does nothing: this handle is opened through open_and_parse.
	Error _open(const String &p_path, int p_mode_flags) override { return OK; }
	uint64_t _get_modified_time(const String &p_file) override { return 0; }

	// In write mode this encrypts and writes the file, then closes the inner one.
	void close() override;
	bool is_open() const override { return file != nullptr; }

	// Clamps to the data length and clears the end flag.
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override { return pos; }
	uint64_t get_len() const override { return data.size(); }
	bool eof_reached() const override { return eofflag; }

	uint8_t get_8() const override;
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	Error get_error() const override { return eofflag ? ERR_FILE_EOF : OK; }

	void flush() override;
	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override;

	FileAccessEncrypted() {}
	~FileAccessEncrypted();
};

#endif // FILE_ACCESS_ENCRYPTED_H
