#ifndef PACKET_PEER_H
#define PACKET_PEER_H

#include "core/reference.h"

// A channel of whole packets. Implementations supply these four operations.
class PacketPeer : public Reference {
	ZVCLASS(PacketPeer, Reference);

public:
	virtual int get_available_packet_count() const = 0;
	// The bytes belong to the peer and stay valid until its next operation.
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) = 0;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) = 0;
	virtual int get_max_packet_size() const = 0;

	PacketPeer() {}
};

#endif // PACKET_PEER_H
