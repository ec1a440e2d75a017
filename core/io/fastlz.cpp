#include "core/io/fastlz.h"

#include <stdint.h>
#include <string.h>

// Stream layout: a sequence of instructions, each starting with a control
// byte whose top three bits are its kind. Kind 0 copies (low five bits + 1)
// literal bytes. Kinds 1-6 copy a match of kind + 2 bytes; kind 7 a longer
// match whose extra length follows (one byte at level 1, a run of 255s and a
// final byte at level 2). The distance minus one is the low five bits, then
// one more byte; at level 2 the escape 31/255 adds a 16-bit far distance
// beyond 8191. The first instruction is always literals, so the top bits of
// the first byte are free to carry the level.

namespace {

const int HASH_LOG = 13;
const int HASH_SIZE = 1 << HASH_LOG;
const int MAX_LITERALS = 32;
const int L1_MAX_MATCH = 264;
const uint32_t L1_MAX_DISTANCE = 8192;
// Encoded distances (distance - 1) at or above this take the far form.
const uint32_t L2_NEAR_LIMIT = 8191;
const uint32_t L2_MAX_DISTANCE = 65535 + 8191 - 1;
// A far match costs four bytes: shorter ones are not worth it.
const int L2_MIN_FAR_MATCH = 5;

inline uint32_t read3(const uint8_t *p_src) {
	return uint32_t(p_src[0]) | (uint32_t(p_src[1]) << 8) | (uint32_t(p_src[2]) << 16);
}

inline uint32_t hash3(uint32_t p_value) {
	return (p_value * 2654435761u) >> (32 - HASH_LOG);
}

uint8_t *emit_literals(uint8_t *r_op, const uint8_t *p_src, int p_count) {
	while (p_count > 0) {
		int run = p_count < MAX_LITERALS ? p_count : MAX_LITERALS;
		*r_op++ = uint8_t(run - 1);
		memcpy(r_op, p_src, run);
		r_op += run;
		p_src += run;
		p_count -= run;
	}
	return r_op;
}

uint8_t *emit_long_length(uint8_t *r_op, int p_rest) {
	for (; p_rest >= 255; p_rest -= 255) {
		*r_op++ = 255;
	}
	*r_op++ = uint8_t(p_rest);
	return r_op;
}

uint8_t *emit_match(uint8_t *r_op, int p_level, int p_length, uint32_t p_distance) {
	uint32_t d = p_distance - 1;
	int l = p_length - 2;
	bool far = p_level == 2 && d >= L2_NEAR_LIMIT;
	if (far) {
		d -= L2_NEAR_LIMIT;
	}
	uint8_t high = far ? 31 : uint8_t(d >> 8);
	if (l < 7) {
		*r_op++ = uint8_t((l << 5) + high);
	} else {
		*r_op++ = uint8_t((7 << 5) + high);
		if (p_level == 1) {
			*r_op++ = uint8_t(l - 7);
		} else {
			r_op = emit_long_length(r_op, l - 7);
		}
	}
	if (far) {
		*r_op++ = 255;
		*r_op++ = uint8_t(d >> 8);
	}
	*r_op++ = uint8_t(d & 255);
	return r_op;
}

int match_length(const uint8_t *p_src, int p_ref, int p_pos, int p_max) {
	int len = 3;
	while (len < p_max && p_src[p_ref + len] == p_src[p_pos + len]) {
		len++;
	}
	return len;
}

} // namespace

int fastlz_compress(const void *p_input, int p_length, void *p_output) {
	if (p_length <= 0) {
		return 0;
	}
	const uint8_t *src = static_cast<const uint8_t *>(p_input);
	uint8_t *out = static_cast<uint8_t *>(p_output);
	const int level = p_length < 65536 ? 1 : 2;
	const uint32_t max_distance = level == 1 ? L1_MAX_DISTANCE : L2_MAX_DISTANCE;

	// Positions + 1, so that 0 means "nothing seen".
	uint32_t table[HASH_SIZE];
	memset(table, 0, sizeof(table));

	uint8_t *op = out;
	int anchor = 0;
	int ip = 0;
	while (ip + 3 <= p_length) {
		uint32_t v = read3(src + ip);
		uint32_t &slot = table[hash3(v)];
		uint32_t cand = slot;
		slot = uint32_t(ip) + 1;
		if (cand == 0) {
			ip++;
			continue;
		}
		int ref = int(cand) - 1;
		uint32_t distance = uint32_t(ip - ref);
		if (distance > max_distance || read3(src + ref) != v) {
			ip++;
			continue;
		}
		int max_len = p_length - ip;
		if (level == 1 && max_len > L1_MAX_MATCH) {
			max_len = L1_MAX_MATCH;
		}
		int len = match_length(src, ref, ip, max_len);
		if (level == 2 && distance - 1 >= L2_NEAR_LIMIT && len < L2_MIN_FAR_MATCH) {
			ip++;
			continue;
		}
		op = emit_literals(op, src + anchor, ip - anchor);
		op = emit_match(op, level, len, distance);
		ip += len;
		anchor = ip;
		// Seed the position just before the next search so runs keep matching.
		if (ip + 2 <= p_length && ip >= 1) {
			table[hash3(read3(src + ip - 1))] = uint32_t(ip);
		}
	}
	op = emit_literals(op, src + anchor, p_length - anchor);
	out[0] |= uint8_t((level - 1) << 5);
	return int(op - out);
}

namespace {

struct Decoder {
	const uint8_t *src;
	uint64_t src_len;
	uint64_t ip = 0;
	uint8_t *dst;
	uint64_t dst_max;
	uint64_t op = 0;

	bool next(uint8_t &r_byte) {
		if (ip >= src_len) {
			return false;
		}
		r_byte = src[ip++];
		return true;
	}

	bool literals(uint32_t p_count) {
		if (op + p_count > dst_max || ip + p_count > src_len) {
			return false;
		}
		memcpy(dst + op, src + ip, p_count);
		ip += p_count;
		op += p_count;
		return true;
	}

	bool copy(uint64_t p_distance, uint64_t p_count) {
		if (p_distance > op || op + p_count > dst_max) {
			return false;
		}
		uint8_t *to = dst + op;
		const uint8_t *from = to - p_distance;
		if (p_distance >= p_count) {
			memcpy(to, from, p_count);
		} else {
			// Overlapping: each byte may be one this copy just wrote.
			for (uint64_t i = 0; i < p_count; i++) {
				to[i] = from[i];
			}
		}
		op += p_count;
		return true;
	}

	bool match(int p_level, uint8_t p_ctrl) {
		uint64_t len = (p_ctrl >> 5) - 1;
		uint32_t ofs = uint32_t(p_ctrl & 31) << 8;
		uint8_t code = 0;
		if (len == 6) {
			do {
				if (!next(code)) {
					return false;
				}
				len += code;
			} while (p_level == 2 && code == 255);
		}
		if (!next(code)) {
			return false;
		}
		uint64_t distance = uint64_t(ofs) + code + 1;
		if (p_level == 2 && code == 255 && ofs == (31u << 8)) {
			uint8_t hi, lo;
			if (!next(hi) || !next(lo)) {
				return false;
			}
			distance = ((uint64_t(hi) << 8) | lo) + L2_NEAR_LIMIT + 1;
		}
		return copy(distance, len + 3);
	}
};

} // namespace

int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout) {
	if (p_length <= 0 || p_maxout < 0) {
		return 0;
	}
	Decoder d;
	d.src = static_cast<const uint8_t *>(p_input);
	d.src_len = uint64_t(p_length);
	d.dst = static_cast<uint8_t *>(p_output);
	d.dst_max = uint64_t(p_maxout);
	int level = (d.src[0] >> 5) + 1;
	if (level > 2) {
		return 0;
	}
	uint8_t ctrl = d.src[d.ip++] & 31;
	for (;;) {
		bool ok = ctrl >= 32 ? d.match(level, ctrl) : d.literals(uint32_t(ctrl) + 1);
		if (!ok) {
			return 0;
		}
		if (!d.next(ctrl)) {
			break;
		}
	}
	return int(d.op);
}
