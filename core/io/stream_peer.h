#ifndef STREAM_PEER_H
#define STREAM_PEER_H

#include "core/reference.h"

// An ordered byte stream (a TCP or TLS connection, a memory buffer).
// Implementations supply these five operations.
class StreamPeer : public Reference {
	ZVCLASS(StreamPeer, Reference);

public:
	// Writes all p_bytes bytes or fails.
	virtual Error put_data(const uint8_t *p_data, int p_bytes) = 0;
	// Writes what can go now; r_sent tells how much.
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) = 0;
	// Fills exactly p_bytes bytes or fails.
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) = 0;
	// Reads up to p_bytes bytes that are there now; r_received tells how many.
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) = 0;
	// Bytes that can be read now.
	virtual int get_available_bytes() const = 0;

	StreamPeer() {}
};

#endif // STREAM_PEER_H
