#include "core/aes256.h"

#include <openssl/evp.h>

#include <string.h>

static const int AES_BLOCK_BYTES = 16;

static evp_cipher_ctx_st *_make_ctx(const uint8_t *p_key, bool p_encrypt) {
	EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
	if (!ctx) {
		return nullptr;
	}
	int ok = p_encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, p_key, nullptr) : EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, p_key, nullptr);
	// Blocks are always whole; libcrypto must neither add nor strip padding.
	if (ok != 1 || EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
		EVP_CIPHER_CTX_free(ctx);
		return nullptr;
	}
	return ctx;
}

static void _run_block(evp_cipher_ctx_st *p_ctx, uint8_t *r_buf) {
	uint8_t out[AES_BLOCK_BYTES];
	int len = 0;
	if (!p_ctx || EVP_CipherUpdate(p_ctx, out, &len, r_buf, AES_BLOCK_BYTES) != 1 || len != AES_BLOCK_BYTES) {
		memset(r_buf, 0, AES_BLOCK_BYTES);
		return;
	}
	memcpy(r_buf, out, AES_BLOCK_BYTES);
}

aes256_context::~aes256_context() {
	EVP_CIPHER_CTX_free(enc);
	EVP_CIPHER_CTX_free(dec);
}

void aes256_init(aes256_context *r_ctx, const uint8_t *p_key) {
	aes256_done(r_ctx);
	r_ctx->enc = _make_ctx(p_key, true);
	r_ctx->dec = _make_ctx(p_key, false);
}

void aes256_encrypt_ecb(aes256_context *r_ctx, uint8_t *r_buf) {
	_run_block(r_ctx->enc, r_buf);
}

void aes256_decrypt_ecb(aes256_context *r_ctx, uint8_t *r_buf) {
	_run_block(r_ctx->dec, r_buf);
}

void aes256_done(aes256_context *r_ctx) {
	EVP_CIPHER_CTX_free(r_ctx->enc);
	EVP_CIPHER_CTX_free(r_ctx->dec);
	r_ctx->enc = nullptr;
	r_ctx->dec = nullptr;
}
