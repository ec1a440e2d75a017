#ifndef FILE_ACCESS_COMPRESSED_H
#define FILE_ACCESS_COMPRESSED_H

#include "core/io/compression.h"
#include "core/os/file_access.h"
#include "core/vector.h"

// A file stored as independently compressed blocks inside another file.
// Layout (u32 little-endian): magic ("ZCMP", "ZCPF" or "RSCC"), mode,
// block size B, total size T, then N = T / B + 1 compressed block sizes
// (the last block is empty when B divides T), the blocks, and the magic
// again. Written whole at close; read one block at a time.
class FileAccessCompressed : public FileAccess {
	struct ReadBlock {
		uint32_t csize = 0;
		uint64_t offset = 0;
	};

	uint8_t magic[4] = { 'Z', 'C', 'M', 'P' };
	Compression::Mode cmode = Compression::MODE_ZSTD;
	uint32_t block_size = 0;
	FileAccess *f = nullptr;
	bool writing = false;

	// Write state: the whole file in memory until close.
	Vector<uint8_t> write_buffer;
	uint64_t write_pos = 0;
	uint64_t write_max = 0;

	// Read state: one block decompressed, one compressed.
	Vector<ReadBlock> read_blocks;
	uint64_t read_total = 0;
	int read_block_count = 0;
	mutable int read_block = 0;
	mutable uint32_t read_block_size = 0;
	mutable uint32_t read_pos = 0;
	mutable Vector<uint8_t> comp_buffer;
	mutable Vector<uint8_t> read_buffer;
	// At T: the next read sets read_eof.
	mutable bool at_end = false;
	mutable bool read_eof = false;
	// A block failed to decompress: nothing more is read.
	mutable bool corrupt = false;

	bool _read_header();
	bool _decode_block(int p_block) const;
	bool _load_block(int p_block) const;
	void _next_block() const;
	void _write_file();

public:
	// The magic is cut to four characters or padded with blanks. Call
	// before _open; every writer uses a block size of 4096.
	void configure(const String &p_magic, Compression::Mode p_mode, int p_block_size);

	// For a caller that opened the inner file and read the magic itself:
	// takes the file and reads the rest of the header. On ERR_FILE_CORRUPT
	// the inner file is already closed and deleted.
	Error open_after_magic(FileAccess *p_base);

	// READ_WRITE is refused; the inner file must seek when writing.
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override;

	// In write mode this produces the whole file.
	void close() override;
	bool is_open() const override { return f != nullptr; }

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;
	bool eof_reached() const override;

	uint8_t get_8() const override;
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	// ERR_FILE_CORRUPT once a block failed, ERR_FILE_EOF after reading at T.
	Error get_error() const override;

	// The data stays in memory until close.
	void flush() override;
	void store_8(uint8_t p_dest) override;

	bool file_exists(const String &p_name) override;

	FileAccessCompressed() {}
	~FileAccessCompressed();
};

#endif // FILE_ACCESS_COMPRESSED_H
