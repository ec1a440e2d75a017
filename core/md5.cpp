#include "core/md5.h"

#include <openssl/evp.h>

#include <string.h>

MD5Context::~MD5Context() {
	EVP_MD_CTX_free(evp);
}

void MD5Init(MD5Context *r_ctx) {
	EVP_MD_CTX_free(r_ctx->evp);
	memset(r_ctx->digest, 0, sizeof(r_ctx->digest));
	r_ctx->evp = EVP_MD_CTX_new();
	if (r_ctx->evp && EVP_DigestInit_ex(r_ctx->evp, EVP_md5(), nullptr) != 1) {
		EVP_MD_CTX_free(r_ctx->evp);
		r_ctx->evp = nullptr;
	}
}

void MD5Update(MD5Context *r_ctx, const unsigned char *p_data, uint32_t p_len) {
	if (!r_ctx->evp || p_len == 0) {
		return;
	}
	EVP_DigestUpdate(r_ctx->evp, p_data, p_len);
}

void MD5Final(MD5Context *r_ctx) {
	memset(r_ctx->digest, 0, sizeof(r_ctx->digest));
	if (!r_ctx->evp) {
		return;
	}
	unsigned int len = 0;
	unsigned char out[EVP_MAX_MD_SIZE];
	if (EVP_DigestFinal_ex(r_ctx->evp, out, &len) == 1 && len == sizeof(r_ctx->digest)) {
		memcpy(r_ctx->digest, out, len);
	}
	EVP_MD_CTX_free(r_ctx->evp);
	r_ctx->evp = nullptr;
}
