#include "core/sha256.h"

#include <openssl/evp.h>

#include <string.h>

static const unsigned int SHA256_DIGEST_BYTES = 32;

sha256_context::~sha256_context() {
	EVP_MD_CTX_free(evp);
}

void sha256_init(sha256_context *r_ctx) {
	EVP_MD_CTX_free(r_ctx->evp);
	r_ctx->evp = EVP_MD_CTX_new();
	if (r_ctx->evp && EVP_DigestInit_ex(r_ctx->evp, EVP_sha256(), nullptr) != 1) {
		EVP_MD_CTX_free(r_ctx->evp);
		r_ctx->evp = nullptr;
	}
}

void sha256_hash(sha256_context *r_ctx, const uint8_t *p_data, uint32_t p_len) {
	if (!r_ctx->evp || p_len == 0) {
		return;
	}
	EVP_DigestUpdate(r_ctx->evp, p_data, p_len);
}

void sha256_done(sha256_context *r_ctx, uint8_t *r_digest) {
	memset(r_digest, 0, SHA256_DIGEST_BYTES);
	if (!r_ctx->evp) {
		return;
	}
	unsigned int len = 0;
	unsigned char out[EVP_MAX_MD_SIZE];
	if (EVP_DigestFinal_ex(r_ctx->evp, out, &len) == 1 && len == SHA256_DIGEST_BYTES) {
		memcpy(r_digest, out, len);
	}
	EVP_MD_CTX_free(r_ctx->evp);
	r_ctx->evp = nullptr;
}
