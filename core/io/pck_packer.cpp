#include "core/io/pck_packer.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/version.h"

#include <stdio.h>
#include <string.h>

namespace {

const uint32_t PACK_HEADER_MAGIC = 0x4350565A; // "ZVPC"
const uint32_t PACK_FORMAT_VERSION = 1;
const int PACK_RESERVED_WORDS = 16;
const int COPY_BUFFER_SIZE = 65536;
const int PROGRESS_STEP = 100;

uint64_t align_up(uint64_t p_n, int p_alignment) {
	if (p_alignment == 0) {
		return p_n;
	}
	uint64_t rest = p_n % uint64_t(p_alignment);
	return rest == 0 ? p_n : p_n + uint64_t(p_alignment) - rest;
}

} // namespace

Error PCKPacker::pck_start(const String &p_file, int p_alignment) {
	ERR_FAIL_COND_V(p_alignment < 0, ERR_INVALID_PARAMETER);
	if (file) {
		memdelete(file);
	}
	file = FileAccess::open(p_file, FileAccess::WRITE);
	if (!file) {
		return ERR_CANT_CREATE;
	}
	alignment = p_alignment;

	file->store_32(PACK_HEADER_MAGIC);
	file->store_32(PACK_FORMAT_VERSION);
	file->store_32(VERSION_MAJOR);
	file->store_32(VERSION_MINOR);
	file->store_32(0); // revision
	for (int i = 0; i < PACK_RESERVED_WORDS; i++) {
		file->store_32(0);
	}
	files.clear();
	return OK;
}

Error PCKPacker::add_file(const String &p_file, const String &p_src) {
	FileAccess *f = FileAccess::open(p_src, FileAccess::READ);
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}
	uint64_t len = f->get_len();
	memdelete(f);
	ERR_FAIL_COND_V(len > uint64_t(INT32_MAX), ERR_INVALID_PARAMETER);

	File pf;
	pf.path = p_file;
	pf.src_path = p_src;
	pf.size = int(len);
	files.push_back(pf);
	return OK;
}

void PCKPacker::_pad_to(uint64_t p_position) {
	for (uint64_t pos = file->get_position(); pos < p_position; pos++) {
		file->store_8(0);
	}
}

// Copies the recorded size of the source; what cannot be read (a missing
// or shrunken source) becomes zeros so the table still matches the data.
Error PCKPacker::_copy_source(const File &p_file, uint8_t *p_buf) {
	uint64_t to_write = uint64_t(p_file.size);
	FileAccess *src = FileAccess::open(p_file.src_path, FileAccess::READ);
	if (src) {
		while (to_write > 0) {
			int chunk = int(MIN(to_write, uint64_t(COPY_BUFFER_SIZE)));
			int read = src->get_buffer(p_buf, chunk);
			if (read <= 0) {
				break;
			}
			file->store_buffer(p_buf, read);
			to_write -= uint64_t(read);
		}
		memdelete(src);
	}
	if (to_write == 0) {
		return OK;
	}
	ERR_PRINT("Packed file source could not be read whole, zero-filled: " + p_file.src_path);
	memset(p_buf, 0, COPY_BUFFER_SIZE);
	while (to_write > 0) {
		int chunk = int(MIN(to_write, uint64_t(COPY_BUFFER_SIZE)));
		file->store_buffer(p_buf, chunk);
		to_write -= uint64_t(chunk);
	}
	return ERR_FILE_CANT_READ;
}

Error PCKPacker::flush(bool p_verbose) {
	ERR_FAIL_COND_V(!file, ERR_INVALID_PARAMETER);

	file->store_32(files.size());
	for (int i = 0; i < files.size(); i++) {
		file->store_pascal_string(files[i].path);
		files[i].offset_offset = file->get_position();
		file->store_64(0); // patched once the data is in place
		file->store_64(uint64_t(int64_t(files[i].size)));
		for (int j = 0; j < 4; j++) {
			file->store_32(0); // MD5, not computed
		}
	}
	uint64_t ofs = align_up(file->get_position(), alignment);
	_pad_to(ofs);

	Vector<uint8_t> buf;
	buf.resize(COPY_BUFFER_SIZE);
	uint8_t *w = buf.ptrw();
	Error result = OK;
	int count = 0;
	for (int i = 0; i < files.size(); i++) {
		if (_copy_source(files[i], w) != OK) {
			result = ERR_FILE_CANT_READ;
		}
		uint64_t pos = file->get_position();
		file->seek(files[i].offset_offset);
		file->store_64(ofs);
		file->seek(pos);

		ofs = align_up(ofs + uint64_t(files[i].size), alignment);
		_pad_to(ofs);

		count++;
		// Straight to standard output: a progress line, not a log line.
		if (p_verbose && count % PROGRESS_STEP == 0) {
			printf("%i/%i (%.2f)\r", count, files.size(), double(count) / files.size() * 100);
			fflush(stdout);
		}
	}
	if (p_verbose) {
		printf("\n");
		fflush(stdout);
	}
	file->close();
	return result;
}

PCKPacker::~PCKPacker() {
	if (file) {
		memdelete(file);
	}
}

void PCKPacker::_bind_methods() {
	ClassDB::bind_method(D_METHOD("pck_start", "pck_name", "alignment"), &PCKPacker::pck_start);
	ClassDB::bind_method(D_METHOD("add_file", "pck_path", "source_path"), &PCKPacker::add_file);
	ClassDB::bind_method(D_METHOD("flush", "verbose"), &PCKPacker::flush);
}
