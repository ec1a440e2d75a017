#include "core/io/file_access_memory.h"

#include "core/map.h"
#include "core/project_settings.h"

#include <string.h>

static Map<String, Vector<uint8_t>> *files = nullptr;

// What an empty registered array serves: a file of length 0 that is open.
static uint8_t empty_file_byte = 0;

void FileAccessMemory::register_file(String p_name, Vector<uint8_t> p_data) {
	if (!files) {
		files = memnew((Map<String, Vector<uint8_t>>));
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	String name = settings ? settings->globalize_path(p_name) : p_name;
	files->insert(name, p_data);
}

void FileAccessMemory::cleanup() {
	if (!files) {
		return;
	}
	memdelete(files);
	files = nullptr;
}

FileAccess *FileAccessMemory::create() {
	return memnew(FileAccessMemory);
}

Error FileAccessMemory::open_custom(const uint8_t *p_data, int p_len) {
	data = const_cast<uint8_t *>(p_data);
	length = p_len < 0 ? 0 : uint64_t(p_len);
	pos = 0;
	return OK;
}

Error FileAccessMemory::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(!files, ERR_FILE_NOT_FOUND);
	String name = fix_path(p_path);
	Map<String, Vector<uint8_t>>::Element *E = files->find(name);
	ERR_FAIL_COND_V(!E, ERR_FILE_NOT_FOUND);
	Vector<uint8_t> &bytes = E->get();
	// ptrw makes the registry's copy unique, so writes land there alone.
	data = bytes.size() ? bytes.ptrw() : &empty_file_byte;
	length = bytes.size();
	pos = 0;
	return OK;
}

bool FileAccessMemory::file_exists(const String &p_name) {
	return files && files->has(fix_path(p_name));
}

void FileAccessMemory::seek(uint64_t p_position) {
	ERR_FAIL_COND(!data);
	pos = p_position;
}

void FileAccessMemory::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!data);
	pos = length + p_position;
}

uint64_t FileAccessMemory::get_position() const {
	ERR_FAIL_COND_V(!data, 0);
	return pos;
}

uint64_t FileAccessMemory::get_len() const {
	ERR_FAIL_COND_V(!data, 0);
	return length;
}

uint8_t FileAccessMemory::get_8() const {
	uint8_t ret = 0;
	if (data && pos < length) {
		ret = data[pos];
	}
	pos++;
	return ret;
}

int FileAccessMemory::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!data, -1);
	if (p_length < 0) {
		return 0;
	}
	uint64_t left = pos < length ? length - pos : 0;
	uint64_t count = uint64_t(p_length) < left ? uint64_t(p_length) : left;
	if (count < uint64_t(p_length)) {
		WARN_PRINT("Reading less data than requested");
	}
	if (count) {
		memcpy(p_dst, data + pos, count);
	}
	pos += p_length;
	return int(count);
}

void FileAccessMemory::flush() {
	ERR_FAIL_COND(!data);
}

void FileAccessMemory::store_8(uint8_t p_byte) {
	ERR_FAIL_COND(!data);
	ERR_FAIL_COND(pos >= length);
	data[pos++] = p_byte;
}

void FileAccessMemory::store_buffer(const uint8_t *p_src, int p_length) {
	if (!data || p_length < 0) {
		return;
	}
	uint64_t left = pos < length ? length - pos : 0;
	uint64_t count = uint64_t(p_length) < left ? uint64_t(p_length) : left;
	if (count < uint64_t(p_length)) {
		WARN_PRINT("Writing less data than requested");
	}
	if (count) {
		memcpy(data + pos, p_src, count);
	}
	pos += p_length;
}
