#include "core/ring_buffer.h"

#include "core/typedefs.h"

#include <cstring>

void ByteRing::resize(int p_size) {
	data.resize(p_size);
	mask = p_size - 1;
	read_pos &= mask;
	write_pos &= mask;
}

int ByteRing::write(const uint8_t *p_src, int p_count) {
	int to_write = MIN(p_count, space_left());
	uint8_t *dst = data.ptrw();
	for (int done = 0; done < to_write;) {
		int chunk = MIN(to_write - done, size() - write_pos);
		memcpy(dst + write_pos, p_src + done, chunk);
		done += chunk;
		write_pos = (write_pos + chunk) & mask;
	}
	return to_write;
}

int ByteRing::copy(uint8_t *r_dst, int p_offset, int p_count) const {
	int to_read = MIN(p_count, data_left() - p_offset);
	int pos = (read_pos + p_offset) & mask;
	const uint8_t *src = data.ptr();
	for (int done = 0; done < to_read;) {
		int chunk = MIN(to_read - done, size() - pos);
		memcpy(r_dst + done, src + pos, chunk);
		done += chunk;
		pos = (pos + chunk) & mask;
	}
	return MAX(to_read, 0);
}

int ByteRing::read(uint8_t *r_dst, int p_count) {
	int got = copy(r_dst, 0, p_count);
	advance_read(got);
	return got;
}
