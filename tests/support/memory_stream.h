#ifndef TESTS_MEMORY_STREAM_H
#define TESTS_MEMORY_STREAM_H

#include "core/io/stream_peer.h"

#include <algorithm>
#include <cstring>
#include <string>

// A byte stream in memory: what is written can be read back, and the test
// feeds the bytes the packet stream reads.
class MemoryStream : public StreamPeer {
public:
	std::string written;
	std::string to_read;

	Error put_data(const uint8_t *p_data, int p_bytes) override {
		written.append((const char *)p_data, p_bytes);
		return OK;
	}
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return put_data(p_data, p_bytes);
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override { return ERR_UNAVAILABLE; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = std::min<int>(p_bytes, to_read.size());
		memcpy(p_buffer, to_read.data(), r_received);
		to_read.erase(0, r_received);
		return OK;
	}
	int get_available_bytes() const override { return to_read.size(); }
};

#endif // TESTS_MEMORY_STREAM_H
