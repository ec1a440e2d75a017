#ifndef RING_BUFFER_H
#define RING_BUFFER_H

#include "core/vector.h"

#include <cstdint>

// A ring of bytes whose size is a power of two; one byte always stays free,
// so equal indices mean empty.
struct ByteRing {
	Vector<uint8_t> data;
	int read_pos = 0;
	int write_pos = 0;
	int mask = 0;

	// Keeps the indices (masked): resize only while empty, or clear after.
	void resize(int p_size);
	void clear() { read_pos = write_pos = 0; }
	int size() const { return data.size(); }
	int data_left() const { return (write_pos - read_pos) & mask; }
	int space_left() const { return size() - 1 - data_left(); }
	// Both answer how many bytes they moved: no more than there is room or data for.
	int write(const uint8_t *p_src, int p_count);
	int read(uint8_t *r_dst, int p_count);
	// Reads without consuming, starting p_offset bytes after the read index.
	int copy(uint8_t *r_dst, int p_offset, int p_count) const;
	void advance_read(int p_count) { read_pos = (read_pos + p_count) & mask; }
};

#endif // RING_BUFFER_H
