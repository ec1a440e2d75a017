#ifndef PACKET_PEER_UDP_H
#define PACKET_PEER_UDP_H

#include "core/io/ip_address.h"
#include "core/io/packet_peer.h"

// A UDP socket. The platform installs its implementation in _create while
// the core starts.
class PacketPeerUDP : public PacketPeer {
	ZVCLASS(PacketPeerUDP, PacketPeer);

protected:
	// Whether put_packet waits while the socket cannot take the datagram.
	bool blocking = true;

	static void _bind_methods();

	// Script forms: the sender as text, and the destination by address or
	// host name (ERR_CANT_RESOLVE when the name does not resolve).
	String _get_packet_ip() const;
	Error _set_dest_address(const String &p_address, int p_port);

public:
	// Filled by the platform; null until then.
	static PacketPeerUDP *(*_create)();
	// A new platform peer, not yet held by any Ref; null without a factory.
	static PacketPeerUDP *create();
	// A new platform peer owned by the result; null without a factory.
	static Ref<PacketPeerUDP> create_ref();

	void set_blocking_mode(bool p_enable) { blocking = p_enable; }

	// Binds the port at the bind address ("*" for every interface), with a
	// receive ring sized after p_recv_buffer_size.
	virtual Error listen(int p_port, const IP_Address &p_bind_address = IP_Address("*"), int p_recv_buffer_size = 65536) = 0;
	virtual void close() = 0;
	// Blocks until a datagram arrives.
	virtual Error wait() = 0;
	virtual bool is_listening() const = 0;
	// The sender of the last packet taken.
	virtual IP_Address get_packet_address() const = 0;
	virtual int get_packet_port() const = 0;
	// Where put_packet sends to.
	virtual void set_dest_address(const IP_Address &p_address, int p_port) = 0;

	PacketPeerUDP() {}
};

#endif // PACKET_PEER_UDP_H
