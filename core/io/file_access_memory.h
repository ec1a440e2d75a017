#ifndef FILE_ACCESS_MEMORY_H
#define FILE_ACCESS_MEMORY_H

#include "core/os/file_access.h"
#include "core/vector.h"

// A file over a byte buffer: one the caller hands over (open_custom), or
// one registered under a path beforehand (register_file) and found by
// _open. The buffer never grows; writes past its end store nothing.
class FileAccessMemory : public FileAccess {
	uint8_t *data = nullptr;
	uint64_t length = 0;
	// Not limited to the length: seeks and short transfers may pass it.
	mutable uint64_t pos = 0;

public:
	// A new closed handle: the factory form.
	static FileAccess *create();
	// Stores the bytes under the name, replacing an earlier entry. The
	// registry is process-wide and has no lock: register from one thread.
	static void register_file(String p_name, Vector<uint8_t> p_data);
	// Drops the registry and everything in it.
	static void cleanup();

	// Serves the caller's buffer, which must outlive the handle.
	virtual Error open_custom(const uint8_t *p_data, int p_len);

	// Opens the registered bytes; writes change the registry's copy. The
	// mode is ignored: a registered file can always be written in place.
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override { return 0; }

	void close() override { data = nullptr; }
	bool is_open() const override { return data != nullptr; }

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;
	// Only after a read past the end, while get_error already says EOF at it.
	bool eof_reached() const override { return pos > length; }

	uint8_t get_8() const override;
	// Moves the position by the count asked for, even when fewer remain.
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	Error get_error() const override { return pos >= length ? ERR_FILE_EOF : OK; }

	void flush() override;
	void store_8(uint8_t p_byte) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override;

	FileAccessMemory() {}
};

#endif // FILE_ACCESS_MEMORY_H
