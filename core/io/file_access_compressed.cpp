#include "core/io/file_access_compressed.h"

#include <string.h>

namespace {

const int HEADER_BYTES = 16;
const int WRITE_BUFFER_START = 256;
// The whole file is held in memory while it is written.
const uint64_t MAX_WRITE_SIZE = uint64_t(1) << 30;
// FastLZ pads short inputs to 16 bytes and decodes them back to 16.
const uint32_t FASTLZ_PADDED = 16;
// The best any codec here can do: Zstandard's run-length blocks turn 4
// bytes into 128 KiB; deflate stays near 1032 to 1.
const uint64_t MAX_EXPANSION = 32768;

} // namespace

void FileAccessCompressed::configure(const String &p_magic, Compression::Mode p_mode, int p_block_size) {
	for (int i = 0; i < 4; i++) {
		magic[i] = i < p_magic.length() ? uint8_t(p_magic[i]) : uint8_t(' ');
	}
	cmode = p_mode;
	block_size = uint32_t(p_block_size);
}

// --- Reading ---

bool FileAccessCompressed::_read_header() {
	uint32_t mode = f->get_32();
	block_size = f->get_32();
	read_total = f->get_32();
	if (block_size == 0 || mode > Compression::MODE_GZIP) {
		return false;
	}
	cmode = Compression::Mode(mode);

	uint64_t count = read_total / block_size + 1;
	uint64_t len = f->get_len();
	uint64_t pos = f->get_position();
	if (pos > len || count > (len - pos) / 4) {
		return false;
	}
	if (read_blocks.resize(int(count)) != OK) {
		return false;
	}
	uint64_t ofs = pos + 4 * count;
	uint32_t max_csize = 1;
	for (int i = 0; i < int(count); i++) {
		uint32_t csize = f->get_32();
		// Sizes are signed in the format and every block lies inside the file.
		if (csize > uint32_t(INT32_MAX) || csize > len - ofs) {
			return false;
		}
		// No supported codec expands a block further than this, so a header
		// claiming more is damaged; checking here bounds the buffers below by
		// the file's own size.
		uint64_t expected = i == int(count) - 1 ? read_total % block_size : block_size;
		if (expected > uint64_t(csize) * MAX_EXPANSION) {
			return false;
		}
		read_blocks[i].csize = csize;
		read_blocks[i].offset = ofs;
		ofs += csize;
		max_csize = MAX(max_csize, csize);
	}
	read_block_count = int(count);
	// A single block never holds more than T bytes.
	uint64_t buffer_size = count == 1 ? read_total : block_size;
	if (buffer_size > uint64_t(INT32_MAX)) {
		return false;
	}
	// Out of memory the file cannot be read, as if damaged.
	return comp_buffer.resize(int(max_csize)) == OK && read_buffer.resize(int(MAX(buffer_size, uint64_t(1)))) == OK;
}

// Decodes the block at the inner file's position; false unless it gives
// exactly the block's length.
bool FileAccessCompressed::_decode_block(int p_block) const {
	const ReadBlock &rb = read_blocks[p_block];
	uint8_t *cbuf = comp_buffer.ptrw();
	if (f->get_buffer(cbuf, int(rb.csize)) != int(rb.csize)) {
		return false;
	}
	uint32_t limit = read_block_count == 1 ? uint32_t(read_total) : block_size;
	int ret = Compression::decompress(read_buffer.ptrw(), int(limit), cbuf, int(rb.csize), cmode);
	uint32_t expected = p_block == read_block_count - 1 ? uint32_t(read_total % block_size) : block_size;
	if (ret == int(expected)) {
		return true;
	}
	return cmode == Compression::MODE_FASTLZ && expected < FASTLZ_PADDED && ret == int(FASTLZ_PADDED);
}

bool FileAccessCompressed::_load_block(int p_block) const {
	f->seek(read_blocks[p_block].offset);
	return _decode_block(p_block);
}

// Moves to the next block once the current one is used up; blocks follow
// each other in the inner file, so no seek is needed.
void FileAccessCompressed::_next_block() const {
	while (read_pos >= read_block_size && !at_end) {
		if (read_block + 1 >= read_block_count) {
			at_end = true;
			return;
		}
		read_block++;
		read_pos = 0;
		read_block_size = read_block == read_block_count - 1 ? uint32_t(read_total % block_size) : block_size;
		bool block_ok = _decode_block(read_block);
		if (!block_ok) {
			corrupt = at_end = read_eof = true;
			ERR_EXPLAIN("Compressed block " + itos(read_block) + " is corrupt");
		}
		ERR_FAIL_COND(!block_ok);
	}
}

Error FileAccessCompressed::open_after_magic(FileAccess *p_base) {
	f = p_base;
	writing = false;
	at_end = read_eof = corrupt = false;
	bool header_ok = _read_header();
	// The inner file stands at block 0 right after the table.
	bool block_ok = header_ok && _decode_block(0);
	if (!block_ok) {
		close();
	}
	ERR_FAIL_COND_V(!header_ok, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(!block_ok, ERR_FILE_CORRUPT);

	read_block = 0;
	read_pos = 0;
	read_block_size = read_block_count == 1 ? uint32_t(read_total) : block_size;
	at_end = read_block_size == 0;
	return OK;
}

uint8_t FileAccessCompressed::get_8() const {
	ERR_FAIL_COND_V(!f, 0);
	ERR_FAIL_COND_V(writing, 0);
	if (at_end) {
		read_eof = true;
		return 0;
	}
	uint8_t ret = read_buffer.ptr()[read_pos];
	read_pos++;
	_next_block();
	return ret;
}

int FileAccessCompressed::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!f, 0);
	ERR_FAIL_COND_V(writing, 0);
	int done = 0;
	while (done < p_length) {
		if (at_end) {
			read_eof = true;
			break;
		}
		uint32_t chunk = MIN(read_block_size - read_pos, uint32_t(p_length - done));
		memcpy(p_dst + done, read_buffer.ptr() + read_pos, chunk);
		done += int(chunk);
		read_pos += chunk;
		_next_block();
	}
	return done;
}

// --- Writing ---

Error FileAccessCompressed::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags == READ_WRITE, ERR_UNAVAILABLE);
	if (f) {
		close();
	}
	bool write = p_mode_flags & WRITE;
	ERR_FAIL_COND_V(write && block_size == 0, ERR_UNCONFIGURED);

	Error err = OK;
	f = FileAccess::open(p_path, p_mode_flags, &err);
	if (!f) {
		return err != OK ? err : ERR_FILE_CANT_OPEN;
	}
	if (write) {
		writing = true;
		write_pos = 0;
		write_max = 0;
		write_buffer.resize(WRITE_BUFFER_START);
		return OK;
	}
	uint8_t rmagic[4] = {};
	f->get_buffer(rmagic, 4);
	if (memcmp(rmagic, magic, 4) != 0) {
		memdelete(f);
		f = nullptr;
		return ERR_FILE_UNRECOGNIZED;
	}
	return open_after_magic(f);
}

void FileAccessCompressed::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(!writing);
	ERR_FAIL_COND(write_pos >= MAX_WRITE_SIZE);
	if (write_pos + 1 > write_max) {
		write_max = write_pos + 1;
	}
	if (write_max > uint64_t(write_buffer.size())) {
		write_buffer.resize(int(next_power_of_2(unsigned(write_max))));
	}
	write_buffer.ptrw()[write_pos++] = p_dest;
}

// Writes the header, a placeholder size table, the blocks, the real table
// and the closing magic. The inner file must therefore seek.
void FileAccessCompressed::_write_file() {
	f->store_buffer(magic, 4);
	f->store_32(cmode);
	f->store_32(block_size);
	f->store_32(uint32_t(write_max));
	int count = int(write_max / block_size + 1);
	for (int i = 0; i < count; i++) {
		f->store_32(0);
	}

	Vector<uint32_t> sizes;
	Vector<uint8_t> cblock;
	const uint8_t *src = write_buffer.ptr();
	for (int i = 0; i < count; i++) {
		uint32_t bl = i == count - 1 ? uint32_t(write_max % block_size) : block_size;
		cblock.resize(Compression::get_max_compressed_buffer_size(int(bl), cmode));
		int s = Compression::compress(cblock.ptrw(), src + uint64_t(i) * block_size, int(bl), cmode);
		// A zero size cannot decode to the block's length: readers see the damage.
		if (s < 0) {
			ERR_PRINT("Compressing a block failed; the block is left empty");
			s = 0;
		}
		f->store_buffer(cblock.ptr(), s);
		sizes.push_back(uint32_t(s));
	}

	f->seek(HEADER_BYTES);
	for (int i = 0; i < sizes.size(); i++) {
		f->store_32(sizes[i]);
	}
	f->seek_end();
	f->store_buffer(magic, 4);
}

void FileAccessCompressed::close() {
	if (!f) {
		return;
	}
	if (writing) {
		_write_file();
	}
	memdelete(f);
	f = nullptr;
	writing = false;
	write_buffer.clear();
	write_pos = 0;
	write_max = 0;
	read_blocks.clear();
	comp_buffer.clear();
	read_buffer.clear();
	read_total = 0;
	read_block_count = 0;
	at_end = read_eof = corrupt = false;
}

FileAccessCompressed::~FileAccessCompressed() {
	if (f) {
		close();
	}
}

// --- Positions and state ---

void FileAccessCompressed::seek(uint64_t p_position) {
	ERR_FAIL_COND(!f);
	if (writing) {
		ERR_FAIL_COND(p_position > write_max);
		write_pos = p_position;
		return;
	}
	ERR_FAIL_COND(p_position > read_total);
	if (corrupt) {
		return;
	}
	if (p_position == read_total) {
		at_end = true;
		return;
	}
	at_end = false;
	read_eof = false;
	int block_idx = int(p_position / block_size);
	if (block_idx != read_block) {
		read_block = block_idx;
		read_block_size = read_block == read_block_count - 1 ? uint32_t(read_total % block_size) : block_size;
		bool block_ok = _load_block(read_block);
		if (!block_ok) {
			corrupt = at_end = read_eof = true;
			ERR_EXPLAIN("Compressed block " + itos(read_block) + " is corrupt");
		}
		ERR_FAIL_COND(!block_ok);
	}
	read_pos = uint32_t(p_position % block_size);
}

void FileAccessCompressed::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	seek((writing ? write_max : read_total) + p_position);
}

uint64_t FileAccessCompressed::get_position() const {
	ERR_FAIL_COND_V(!f, 0);
	if (writing) {
		return write_pos;
	}
	return at_end ? read_total : uint64_t(read_block) * block_size + read_pos;
}

uint64_t FileAccessCompressed::get_len() const {
	ERR_FAIL_COND_V(!f, 0);
	return writing ? write_max : read_total;
}

bool FileAccessCompressed::eof_reached() const {
	ERR_FAIL_COND_V(!f, false);
	return !writing && read_eof;
}

Error FileAccessCompressed::get_error() const {
	if (corrupt) {
		return ERR_FILE_CORRUPT;
	}
	return read_eof ? ERR_FILE_EOF : OK;
}

void FileAccessCompressed::flush() {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(!writing);
}

bool FileAccessCompressed::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, FileAccess::READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}

uint64_t FileAccessCompressed::_get_modified_time(const String &p_file) {
	return f ? FileAccess::get_modified_time(p_file) : 0;
}
