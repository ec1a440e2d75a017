#ifndef MD5_H
#define MD5_H

#include <stdint.h>

// MD5 (RFC 1321) behind three calls: start, add bytes, finish. The work is
// done by libcrypto; this layer keeps its headers out of the engine's.

struct evp_md_ctx_st;

struct MD5Context {
	evp_md_ctx_st *evp = nullptr;
	// Filled by MD5Final.
	unsigned char digest[16] = {};

	MD5Context() = default;
	MD5Context(const MD5Context &) = delete;
	MD5Context &operator=(const MD5Context &) = delete;
	// Frees the digest state of a context that was started but never finished.
	~MD5Context();
};

// Starts a new digest, dropping any unfinished one.
void MD5Init(MD5Context *r_ctx);
// Adds p_len bytes; ignored when the context was not started.
void MD5Update(MD5Context *r_ctx, const unsigned char *p_data, uint32_t p_len);
// Writes the 16 digest bytes to r_ctx->digest and ends the digest. A context
// that was never started (or could not be) gives 16 zero bytes.
void MD5Final(MD5Context *r_ctx);

#endif
