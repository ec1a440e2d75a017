#ifndef PACKET_PEER_H
#define PACKET_PEER_H

#include "core/dvector.h"
#include "core/io/stream_peer.h"
#include "core/reference.h"
#include "core/ring_buffer.h"

// A channel of whole packets. Implementations supply the four pure
// operations; values and pooled byte arrays travel on top of them.
class PacketPeer : public Reference {
	ZVCLASS(PacketPeer, Reference);

	Error last_packet_error = OK;
	// Also chooses how put_var encodes objects: in full, or as their id.
	bool allow_object_decoding = false;

	Variant _bnd_get_var();
	Error _put_packet(const PoolVector<uint8_t> &p_buffer);
	PoolVector<uint8_t> _get_packet();
	Error _get_packet_error() const;

protected:
	static void _bind_methods();

public:
	virtual int get_available_packet_count() const = 0;
	// The bytes belong to the peer and stay valid until its next operation.
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) = 0;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) = 0;
	virtual int get_max_packet_size() const = 0;

	// A copy of the next packet.
	virtual Error get_packet_buffer(PoolVector<uint8_t> &r_buffer);
	// An empty array sends nothing.
	virtual Error put_packet_buffer(const PoolVector<uint8_t> &p_buffer);
	// One packet holds exactly one encoded value; full objects are refused
	// with ERR_UNAUTHORIZED unless decoding them is allowed.
	virtual Error get_var(Variant &r_variant);
	virtual Error put_var(const Variant &p_packet);

	void set_allow_object_decoding(bool p_enable);
	bool is_object_decoding_allowed() const;

	PacketPeer() {}
};

// Packets over a byte stream: each one is a 4-byte little-endian length
// and the payload. Incoming bytes gather in a ring until a packet is whole.
class PacketPeerStream : public PacketPeer {
	ZVCLASS(PacketPeerStream, PacketPeer);

	mutable Ref<StreamPeer> peer;
	mutable ByteRing ring_buffer;
	mutable Vector<uint8_t> input_buffer;
	Vector<uint8_t> output_buffer;

	Error _poll_buffer() const;
	void _set_stream_peer(const Ref<Reference> &p_peer);

protected:
	static void _bind_methods();

public:
	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	// Counts the 4-byte length: the largest payload is 4 bytes less.
	int get_max_packet_size() const override;

	// Changing the stream drops what the old one left in the ring.
	void set_stream_peer(const Ref<StreamPeer> &p_peer);
	Ref<StreamPeer> get_stream_peer() const;
	// Refused while the ring holds bytes.
	void set_input_buffer_max_size(int p_max_size);
	void set_output_buffer_max_size(int p_max_size);
	// The largest payloads, without the length.
	int get_input_buffer_max_size() const;
	int get_output_buffer_max_size() const;

	PacketPeerStream();
};

#endif // PACKET_PEER_H
