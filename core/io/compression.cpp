#include "core/io/compression.h"

#include "core/error_macros.h"
#include "core/io/fastlz.h"
#include "core/io/zip_io.h"

#include <string.h>
#include <zlib.h>
#include <zstd.h>

int Compression::zlib_level = Z_DEFAULT_COMPRESSION;
int Compression::gzip_level = Z_DEFAULT_COMPRESSION;
int Compression::zstd_level = 3;
bool Compression::zstd_long_distance_matching = false;
int Compression::zstd_window_log_size = 27;

namespace {

// FastLZ needs at least 16 input bytes; shorter ones are zero-padded.
const int FASTLZ_MIN_INPUT = 16;
const int FASTLZ_MIN_BOUND = 66;
const int ZLIB_WINDOW_BITS = 15;
// 15 plus 16 asks zlib for the gzip wrapper.
const int GZIP_WINDOW_BITS = 31;
const int ZLIB_MEM_LEVEL = 8;

int fastlz_compress_padded(uint8_t *p_dst, const uint8_t *p_src, int p_src_size) {
	if (p_src_size >= FASTLZ_MIN_INPUT) {
		return fastlz_compress(p_src, p_src_size, p_dst);
	}
	uint8_t src[FASTLZ_MIN_INPUT] = {};
	memcpy(src, p_src, p_src_size);
	return fastlz_compress(src, FASTLZ_MIN_INPUT, p_dst);
}

void init_stream(z_stream &r_strm) {
	memset(&r_strm, 0, sizeof(r_strm));
	r_strm.zalloc = zipio_alloc;
	r_strm.zfree = zipio_free;
	r_strm.opaque = Z_NULL;
}

int deflate_buffer(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, int p_level, int p_window_bits) {
	z_stream strm;
	init_stream(strm);
	int err = deflateInit2(&strm, p_level, Z_DEFLATED, p_window_bits, ZLIB_MEM_LEVEL, Z_DEFAULT_STRATEGY);
	if (err != Z_OK) {
		return -1;
	}
	uLong capacity = deflateBound(&strm, p_src_size);
	strm.avail_in = p_src_size;
	strm.next_in = const_cast<Bytef *>(p_src);
	strm.avail_out = capacity;
	strm.next_out = p_dst;
	err = deflate(&strm, Z_FINISH);
	int written = int(capacity - strm.avail_out);
	deflateEnd(&strm);
	// A stream that did not end is not a complete compressed buffer.
	ERR_FAIL_COND_V(err != Z_STREAM_END, -1);
	return written;
}

int deflate_bound(int p_src_size, int p_window_bits) {
	z_stream strm;
	init_stream(strm);
	int err = deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, p_window_bits, ZLIB_MEM_LEVEL, Z_DEFAULT_STRATEGY);
	if (err != Z_OK) {
		return -1;
	}
	int bound = int(deflateBound(&strm, p_src_size));
	deflateEnd(&strm);
	return bound;
}

int inflate_buffer(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, int p_window_bits) {
	z_stream strm;
	init_stream(strm);
	int err = inflateInit2(&strm, p_window_bits);
	ERR_FAIL_COND_V(err != 0, -1);
	strm.avail_in = p_src_size;
	strm.next_in = const_cast<Bytef *>(p_src);
	strm.avail_out = p_dst_max_size;
	strm.next_out = p_dst;
	err = inflate(&strm, Z_FINISH);
	int total = int(strm.total_out);
	inflateEnd(&strm);
	ERR_FAIL_COND_V(err != 1, -1);
	return total;
}

int zstd_compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size) {
	ZSTD_CCtx *cctx = ZSTD_createCCtx();
	if (!cctx) {
		return -1;
	}
	ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, Compression::zstd_level);
	if (Compression::zstd_long_distance_matching) {
		ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1);
		ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, Compression::zstd_window_log_size);
	}
	// compress2 keeps the parameters set above; compressCCtx would reset them.
	size_t ret = ZSTD_compress2(cctx, p_dst, ZSTD_compressBound(p_src_size), p_src, p_src_size);
	ZSTD_freeCCtx(cctx);
	return ZSTD_isError(ret) ? -1 : int(ret);
}

int zstd_decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size) {
	ZSTD_DCtx *dctx = ZSTD_createDCtx();
	if (!dctx) {
		return -1;
	}
	if (Compression::zstd_long_distance_matching) {
		ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, Compression::zstd_window_log_size);
	}
	size_t ret = ZSTD_decompressDCtx(dctx, p_dst, p_dst_max_size, p_src, p_src_size);
	ZSTD_freeDCtx(dctx);
	return ZSTD_isError(ret) ? -1 : int(ret);
}

} // namespace

int Compression::compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	if (p_src_size < 0) {
		return -1;
	}
	switch (p_mode) {
		case MODE_FASTLZ:
			return fastlz_compress_padded(p_dst, p_src, p_src_size);
		case MODE_DEFLATE:
			return deflate_buffer(p_dst, p_src, p_src_size, zlib_level, ZLIB_WINDOW_BITS);
		case MODE_GZIP:
			return deflate_buffer(p_dst, p_src, p_src_size, gzip_level, GZIP_WINDOW_BITS);
		case MODE_ZSTD:
			return zstd_compress(p_dst, p_src, p_src_size);
	}
	ERR_FAIL_V(-1);
}

int Compression::get_max_compressed_buffer_size(int p_src_size, Mode p_mode) {
	switch (p_mode) {
		case MODE_FASTLZ: {
			int ss = p_src_size + p_src_size * 6 / 100;
			return ss < FASTLZ_MIN_BOUND ? FASTLZ_MIN_BOUND : ss;
		}
		case MODE_DEFLATE:
			return deflate_bound(p_src_size, ZLIB_WINDOW_BITS);
		case MODE_GZIP:
			return deflate_bound(p_src_size, GZIP_WINDOW_BITS);
		case MODE_ZSTD:
			return int(ZSTD_compressBound(p_src_size));
	}
	ERR_FAIL_V(-1);
}

int Compression::decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	if (p_src_size < 0 || p_dst_max_size < 0) {
		return -1;
	}
	switch (p_mode) {
		case MODE_FASTLZ: {
			if (p_dst_max_size >= FASTLZ_MIN_INPUT) {
				return fastlz_decompress(p_src, p_src_size, p_dst, p_dst_max_size);
			}
			// A padded short input decodes to 16 bytes: keep only those asked for.
			uint8_t dst[FASTLZ_MIN_INPUT] = {};
			int ret = fastlz_decompress(p_src, p_src_size, dst, FASTLZ_MIN_INPUT);
			memcpy(p_dst, dst, p_dst_max_size);
			return ret;
		}
		case MODE_DEFLATE:
			return inflate_buffer(p_dst, p_dst_max_size, p_src, p_src_size, ZLIB_WINDOW_BITS);
		case MODE_GZIP:
			return inflate_buffer(p_dst, p_dst_max_size, p_src, p_src_size, GZIP_WINDOW_BITS);
		case MODE_ZSTD:
			return zstd_decompress(p_dst, p_dst_max_size, p_src, p_src_size);
	}
	ERR_FAIL_V(-1);
}
