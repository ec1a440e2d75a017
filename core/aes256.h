#ifndef AES256_H
#define AES256_H

#include <stdint.h>

// AES-256 (FIPS 197) one 16-byte block at a time, without chaining: the
// cipher behind encrypted files. The work is done by libcrypto; this layer
// keeps its headers out of the engine's.

struct evp_cipher_ctx_st;

struct aes256_context {
	evp_cipher_ctx_st *enc = nullptr;
	evp_cipher_ctx_st *dec = nullptr;

	aes256_context() = default;
	aes256_context(const aes256_context &) = delete;
	aes256_context &operator=(const aes256_context &) = delete;
	// Frees the key schedules of a context that was never finished.
	~aes256_context();
};

// Prepares both directions for the 32-byte key, dropping any earlier key.
// The key itself is not kept.
void aes256_init(aes256_context *r_ctx, const uint8_t *p_key);
// Encrypts or decrypts 16 bytes in place. A context that could not be
// prepared zero-fills the block, so no plaintext leaks through a failure.
void aes256_encrypt_ecb(aes256_context *r_ctx, uint8_t *r_buf);
void aes256_decrypt_ecb(aes256_context *r_ctx, uint8_t *r_buf);
// Frees the key schedules.
void aes256_done(aes256_context *r_ctx);

#endif
