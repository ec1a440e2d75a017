#ifndef FILE_ACCESS_UNIX_H
#define FILE_ACCESS_UNIX_H

#include "core/os/file_access.h"

#include <cstdio>

// Files on the system library's buffered streams. Installed as the factory
// of all three access types when the POSIX core starts.
class FileAccessUnix : public FileAccess {
	FILE *f = nullptr;
	int flags = 0;
	// OK, ERR_FILE_EOF once a read met the end, or ERR_FILE_CANT_OPEN.
	mutable Error last_error = OK;
	// During a safe save: the final path, while the data go to "<path>.tmp".
	String save_path;
	// The host path after fix_path (the temporary file during a safe save).
	String path;
	// The path as passed to open.
	String path_src;

	void check_errors() const;

public:
	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual uint64_t _get_modified_time(const String &p_file) override;

	// Completes a safe save by moving the temporary file over the target.
	virtual void close() override;
	virtual bool is_open() const override;

	virtual String get_path() const override;
	virtual String get_path_absolute() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_len() const override;
	virtual bool eof_reached() const override;

	virtual uint8_t get_8() const override;
	// The count read; -1 when no file is open.
	virtual int get_buffer(uint8_t *p_dst, int p_length) const override;

	virtual Error get_error() const override;

	// Hands the stream's buffer to the system.
	virtual void flush() override;
	virtual void store_8(uint8_t p_dest) override;
	virtual void store_buffer(const uint8_t *p_src, int p_length) override;

	virtual bool file_exists(const String &p_path) override;
	// Applies the mode bits to the path exactly as passed.
	virtual Error _chmod(const String &p_path, int p_mod) override;

	FileAccessUnix() {}
	virtual ~FileAccessUnix();
};

#endif // FILE_ACCESS_UNIX_H
