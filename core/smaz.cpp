#include "core/smaz.h"

#include <cstring>

namespace {

struct SmazEntry {
	int len;
	const char *text;
};

#include "core/smaz_codebook.gen.h"

enum {
	SMAZ_VERBATIM_BYTE = 254,
	SMAZ_VERBATIM_RUN = 255,
};

} // namespace

int smaz_decompress(const char *p_in, int p_in_len, char *p_out, int p_out_len) {
	if (!p_in || !p_out || p_in_len < 0 || p_out_len < 0) {
		return -1;
	}
	const unsigned char *in = reinterpret_cast<const unsigned char *>(p_in);
	int pos = 0;
	int written = 0;
	while (pos < p_in_len) {
		int code = in[pos++];
		const char *src;
		int len;
		if (code == SMAZ_VERBATIM_BYTE) {
			len = 1;
			src = p_in + pos;
		} else if (code == SMAZ_VERBATIM_RUN) {
			if (pos >= p_in_len) {
				return -1;
			}
			len = in[pos++] + 1;
			src = p_in + pos;
		} else {
			len = smaz_codebook[code].len;
			src = smaz_codebook[code].text;
		}
		if (code >= SMAZ_VERBATIM_BYTE) {
			if (len > p_in_len - pos) {
				return -1;
			}
			pos += len;
		}
		if (len > p_out_len - written) {
			return -1;
		}
		memcpy(p_out + written, src, len);
		written += len;
	}
	return written;
}
