#include "drivers/unix/file_access_unix.h"

#include "core/print_string.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// --- Opening and closing ---

static const char *_stream_mode(int p_mode_flags) {
	switch (p_mode_flags) {
		case FileAccess::READ:
			return "rb";
		case FileAccess::WRITE:
			return "wb";
		case FileAccess::READ_WRITE:
			return "rb+";
		case FileAccess::WRITE_READ:
			return "wb+";
		default:
			return nullptr;
	}
}

Error FileAccessUnix::_open(const String &p_path, int p_mode_flags) {
	if (f) {
		fclose(f);
	}
	f = nullptr;
	save_path = "";

	path_src = p_path;
	path = fix_path(p_path);

	const char *mode = _stream_mode(p_mode_flags);
	if (!mode) {
		return ERR_INVALID_PARAMETER;
	}

	// Directories, devices and pipes are not files (links are followed).
	struct stat st;
	if (stat(path.utf8().get_data(), &st) == 0 && !S_ISREG(st.st_mode)) {
		last_error = ERR_FILE_CANT_OPEN;
		return last_error;
	}

	// A safe save writes a temporary file and moves it over the target on
	// close, so a crash mid-write never leaves the target half-written.
	if (is_backup_save_enabled() && p_mode_flags == WRITE) {
		save_path = path;
		path = path + ".tmp";
	}

	f = fopen(path.utf8().get_data(), mode);
	if (!f) {
		save_path = "";
		last_error = ERR_FILE_CANT_OPEN;
		return last_error;
	}
	last_error = OK;
	flags = p_mode_flags;
	return OK;
}

void FileAccessUnix::close() {
	if (!f) {
		return;
	}
	bool write_failed = fclose(f) != 0 || last_error == ERR_FILE_CANT_WRITE;
	f = nullptr;
	if (save_path == "") {
		return;
	}
	String target = save_path;
	save_path = "";
	// A short temporary file must never replace the saved one: keep the
	// target as it was and leave the partial file beside it.
	if (write_failed) {
		if (close_fail_notify) {
			close_fail_notify(target);
		}
		ERR_FAIL_COND(write_failed);
	}
	int rename_error = rename((target + ".tmp").utf8().get_data(), target.utf8().get_data());
	if (rename_error && close_fail_notify) {
		close_fail_notify(target);
	}
	ERR_FAIL_COND(rename_error != 0);
}

bool FileAccessUnix::is_open() const {
	return f != nullptr;
}

String FileAccessUnix::get_path() const {
	return path_src;
}

String FileAccessUnix::get_path_absolute() const {
	return path;
}

// --- Positions ---

void FileAccessUnix::check_errors() const {
	ERR_FAIL_COND(!f);
	if (feof(f)) {
		last_error = ERR_FILE_EOF;
	}
}

void FileAccessUnix::seek(uint64_t p_position) {
	ERR_FAIL_COND(!f);
	last_error = OK;
	if (p_position > uint64_t(INT64_MAX) || fseeko(f, off_t(p_position), SEEK_SET)) {
		check_errors();
	}
}

void FileAccessUnix::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	if (fseeko(f, off_t(p_position), SEEK_END)) {
		check_errors();
	}
}

uint64_t FileAccessUnix::get_position() const {
	ERR_FAIL_COND_V(!f, 0);
	off_t pos = ftello(f);
	if (pos < 0) {
		check_errors();
		ERR_FAIL_V(0);
	}
	return uint64_t(pos);
}

uint64_t FileAccessUnix::get_len() const {
	ERR_FAIL_COND_V(!f, 0);
	off_t pos = ftello(f);
	ERR_FAIL_COND_V(pos < 0, 0);
	ERR_FAIL_COND_V(fseeko(f, 0, SEEK_END), 0);
	off_t size = ftello(f);
	ERR_FAIL_COND_V(size < 0, 0);
	ERR_FAIL_COND_V(fseeko(f, pos, SEEK_SET), 0);
	return uint64_t(size);
}

bool FileAccessUnix::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

Error FileAccessUnix::get_error() const {
	return last_error;
}

// --- Reading and writing ---

uint8_t FileAccessUnix::get_8() const {
	ERR_FAIL_COND_V(!f, 0);
	uint8_t b;
	if (fread(&b, 1, 1, f) == 0) {
		check_errors();
		b = 0;
	}
	return b;
}

int FileAccessUnix::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!f, -1);
	if (p_length <= 0) {
		return 0;
	}
	int count = fread(p_dst, 1, p_length, f);
	check_errors();
	return count;
}

void FileAccessUnix::flush() {
	ERR_FAIL_COND(!f);
	if (fflush(f) != 0) {
		last_error = ERR_FILE_CANT_WRITE;
	}
}

void FileAccessUnix::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	bool written = fwrite(&p_dest, 1, 1, f) == 1;
	if (!written) {
		last_error = ERR_FILE_CANT_WRITE;
	}
	ERR_FAIL_COND(!written);
}

void FileAccessUnix::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL_COND(!f);
	if (p_length <= 0) {
		return;
	}
	bool written = (int)fwrite(p_src, 1, p_length, f) == p_length;
	if (!written) {
		last_error = ERR_FILE_CANT_WRITE;
	}
	ERR_FAIL_COND(!written);
}

// --- Path queries ---

bool FileAccessUnix::file_exists(const String &p_path) {
	CharString filename = fix_path(p_path).utf8();
	struct stat st;
	if (stat(filename.get_data(), &st) != 0) {
		return false;
	}
	if (access(filename.get_data(), F_OK) != 0) {
		return false;
	}
	return S_ISREG(st.st_mode);
}

uint64_t FileAccessUnix::_get_modified_time(const String &p_file) {
	String file = fix_path(p_file);
	struct stat st;
	if (stat(file.utf8().get_data(), &st) == 0) {
		return uint64_t(st.st_mtime);
	}
	print_line("ERROR IN: " + p_file);
	ERR_FAIL_V(0);
}

Error FileAccessUnix::_chmod(const String &p_path, int p_mod) {
	if (chmod(p_path.utf8().get_data(), p_mod) != 0) {
		return FAILED;
	}
	return OK;
}

FileAccessUnix::~FileAccessUnix() {
	close();
}
