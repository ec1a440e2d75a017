#ifndef SHA256_H
#define SHA256_H

#include <stdint.h>

// SHA-256 (FIPS 180-4) behind three calls: start, add bytes, finish. The work
// is done by libcrypto; this layer keeps its headers out of the engine's.

struct evp_md_ctx_st;

struct sha256_context {
	evp_md_ctx_st *evp = nullptr;

	sha256_context() = default;
	sha256_context(const sha256_context &) = delete;
	sha256_context &operator=(const sha256_context &) = delete;
	// Frees the digest state of a context that was started but never finished.
	~sha256_context();
};

// Starts a new digest, dropping any unfinished one.
void sha256_init(sha256_context *r_ctx);
// Adds p_len bytes; ignored when the context was not started.
void sha256_hash(sha256_context *r_ctx, const uint8_t *p_data, uint32_t p_len);
// Writes the 32 digest bytes to r_digest and ends the digest. A context that
// was never started (or could not be) gives 32 zero bytes.
void sha256_done(sha256_context *r_ctx, uint8_t *r_digest);

#endif
