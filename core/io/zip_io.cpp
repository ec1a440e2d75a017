#include "core/io/zip_io.h"

#include "core/map.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"

#include <limits.h>
#include <string.h>

namespace {

const int BZIP2_METHOD = 12;
const int SKIP_STEP = 512;

// minizip keeps the opaque value to itself: this is the way back from a
// handle. Handles are opened on any thread, hence the lock.
Map<unzFile, FileAccess *> &opaque_map() {
	static Map<unzFile, FileAccess *> map;
	return map;
}

void *zelvo_open(void *p_opaque, const void *p_filename, int p_mode) {
	if (p_mode & ZLIB_FILEFUNC_MODE_WRITE) {
		return nullptr;
	}
	FileAccess *f = static_cast<FileAccess *>(p_opaque);
	return f->is_open() ? f : nullptr;
}

uLong zelvo_read(void *p_opaque, void *p_stream, void *p_buf, uLong p_size) {
	FileAccess *f = static_cast<FileAccess *>(p_stream);
	int size = p_size > uLong(INT_MAX) ? INT_MAX : int(p_size);
	int read = f->get_buffer(static_cast<uint8_t *>(p_buf), size);
	return read > 0 ? uLong(read) : 0;
}

uLong zelvo_write(void *p_opaque, void *p_stream, const void *p_buf, uLong p_size) {
	return 0;
}

ZPOS64_T zelvo_tell(void *p_opaque, void *p_stream) {
	return static_cast<FileAccess *>(p_stream)->get_position();
}

long zelvo_seek(void *p_opaque, void *p_stream, ZPOS64_T p_offset, int p_origin) {
	FileAccess *f = static_cast<FileAccess *>(p_stream);
	uint64_t pos = p_offset;
	if (p_origin == ZLIB_FILEFUNC_SEEK_CUR) {
		pos = f->get_position() + p_offset;
	} else if (p_origin == ZLIB_FILEFUNC_SEEK_END) {
		pos = f->get_len() + p_offset;
	}
	f->seek(pos);
	return 0;
}

int zelvo_close(void *p_opaque, void *p_stream) {
	static_cast<FileAccess *>(p_stream)->close();
	return 0;
}

// The end of the file counts as an error: minizip only asks after a short read.
int zelvo_testerror(void *p_opaque, void *p_stream) {
	return static_cast<FileAccess *>(p_stream)->get_error() != OK ? 1 : 0;
}

// Reads and drops up to p_count bytes of the open entry. Negative on a read
// error, else 0 (also when the entry ended first).
int skip_forward(unzFile p_handle, uint64_t p_count) {
	uint8_t scratch[SKIP_STEP];
	while (p_count > 0) {
		unsigned int step = p_count < uint64_t(SKIP_STEP) ? unsigned(p_count) : unsigned(SKIP_STEP);
		int read = unzReadCurrentFile(p_handle, scratch, step);
		if (read < 0) {
			return read;
		}
		if (read == 0) {
			break;
		}
		p_count -= uint64_t(read);
	}
	return 0;
}

// Moves to uncompressed byte p_target, reopening the entry to go back.
int move_to(unzFile p_handle, uint64_t p_target) {
	uint64_t done = unztell64(p_handle);
	if (p_target < done) {
		unzCloseCurrentFile(p_handle);
		int err = unzOpenCurrentFile(p_handle);
		if (err != UNZ_OK) {
			return err;
		}
		done = 0;
	}
	return skip_forward(p_handle, p_target - done);
}

} // namespace

void *zipio_alloc(void *p_opaque, unsigned int p_items, unsigned int p_size) {
	size_t bytes = size_t(p_items) * size_t(p_size);
	void *ptr = Memory::alloc_static(bytes, false);
	if (ptr) {
		memset(ptr, 0, bytes);
	}
	return ptr;
}

void zipio_free(void *p_opaque, void *p_address) {
	Memory::free_static(p_address, false);
}

zlib_filefunc64_def zipio_create_io(FileAccess *p_file) {
	zlib_filefunc64_def io;
	io.zopen64_file = zelvo_open;
	io.zread_file = zelvo_read;
	io.zwrite_file = zelvo_write;
	io.ztell64_file = zelvo_tell;
	io.zseek64_file = zelvo_seek;
	io.zclose_file = zelvo_close;
	io.zerror_file = zelvo_testerror;
	io.opaque = p_file;
	return io;
}

unzFile zipio_open(const String &p_path, FileAccess *p_file) {
	zlib_filefunc64_def io = zipio_create_io(p_file);
	unzFile handle = unzOpen2_64(p_path.utf8().get_data(), &io);
	if (!handle) {
		return nullptr;
	}
	_global_lock();
	opaque_map()[handle] = p_file;
	_global_unlock();
	return handle;
}

int zipio_close(unzFile p_handle) {
	_global_lock();
	opaque_map().erase(p_handle);
	_global_unlock();
	return unzClose(p_handle);
}

FileAccess *unzGetOpaque(unzFile p_handle) {
	if (!p_handle) {
		return nullptr;
	}
	_global_lock();
	Map<unzFile, FileAccess *>::Element *E = opaque_map().find(p_handle);
	FileAccess *f = E ? E->get() : nullptr;
	_global_unlock();
	return f;
}

int unzSeekCurrentFile(unzFile p_handle, int p_pos) {
	// unzeof answers UNZ_PARAMERROR when no entry is open for reading.
	if (!p_handle || unzeof(p_handle) < 0) {
		return UNZ_PARAMERROR;
	}
	unz_file_info64 info;
	int err = unzGetCurrentFileInfo64(p_handle, &info, nullptr, 0, nullptr, 0, nullptr, 0);
	if (err != UNZ_OK) {
		return err;
	}
	if (info.compression_method == BZIP2_METHOD) {
		return UNZ_INTERNALERROR;
	}
	if (info.compression_method != 0) {
		// Deflated: the position is taken as unsigned 32-bit.
		err = move_to(p_handle, uint32_t(p_pos));
		return err < 0 ? err : p_pos;
	}
	// Stored: clamp, so that the entry's remaining counts never go below 0.
	uint64_t target = p_pos < 0 ? 0 : uint64_t(p_pos);
	if (target > info.uncompressed_size) {
		target = info.uncompressed_size;
	}
	err = move_to(p_handle, target);
	return err < 0 ? err : 0;
}
