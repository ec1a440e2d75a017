#ifndef COMPRESSION_H
#define COMPRESSION_H

#include "core/typedefs.h"

// Whole-buffer compression in four modes. The levels are process-wide and
// are set once from the project settings at start-up; every call builds and
// frees its own stream, so calls may run on any thread.
class Compression {
public:
	static int zlib_level;
	static int gzip_level;
	static int zstd_level;
	static bool zstd_long_distance_matching;
	static int zstd_window_log_size;

	// Stored as a 32-bit integer in compressed files.
	enum Mode {
		MODE_FASTLZ,
		MODE_DEFLATE,
		MODE_ZSTD,
		MODE_GZIP
	};

	// Bytes written to p_dst, or -1. Size p_dst with
	// get_max_compressed_buffer_size. FastLZ pads inputs under 16 bytes to 16.
	static int compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode);
	// The destination size compress needs for p_src_size bytes, or -1.
	static int get_max_compressed_buffer_size(int p_src_size, Mode p_mode);
	// Bytes produced, or -1 when the stream is damaged or does not fit
	// (FastLZ answers 0 then). FastLZ answers 16 for a padded short input
	// even when fewer bytes were asked for and kept.
	static int decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode);
};

#endif // COMPRESSION_H
