#ifndef PACKET_PEER_UDP_POSIX_H
#define PACKET_PEER_UDP_POSIX_H

#include "core/io/ip.h"
#include "core/io/packet_peer_udp.h"
#include "core/ring_buffer.h"

struct sockaddr_storage;

// The POSIX UDP endpoint: one datagram socket (IPv4, IPv6 or dual stack)
// whose arriving datagrams are drained into a byte ring together with their
// sender and handed out one at a time. Not thread-safe.
class PacketPeerUDPPosix : public PacketPeerUDP {
	ZVCLASS(PacketPeerUDPPosix, PacketPeerUDP);

	enum {
		PACKET_BUFFER_SIZE = 65536,
		DEFAULT_RING_SIZE = 65536,
	};

	// Received records: type byte, 4 or 16 address bytes, port (u32) and
	// size (i32) in host order, then the payload.
	ByteRing rb;
	uint8_t recv_buffer[PACKET_BUFFER_SIZE];
	uint8_t packet_buffer[PACKET_BUFFER_SIZE];
	IP_Address packet_ip;
	int packet_port = 0;
	int queue_count = 0;
	int sockfd = -1;
	bool sock_blocking = true;
	IP::Type sock_type = IP::TYPE_NONE;

	IP_Address peer_addr;
	int peer_port = 0;

	static PacketPeerUDP *_create();

	// The socket, made on first use; -1 when it cannot be created.
	int _get_socket();
	void _set_sock_blocking(bool p_blocking);
	// Appends the record of the datagram in recv_buffer.
	void _queue_datagram(const struct sockaddr_storage *p_from, int32_t p_size);
	// Drains waiting datagrams into the ring; with p_wait, waits for one.
	Error _poll(bool p_wait);

public:
	// 0 when the poll fails.
	virtual int get_available_packet_count() const override;
	// ERR_UNAVAILABLE when nothing is queued.
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	virtual int get_max_packet_size() const override;

	// The ring becomes the smallest power of two above p_recv_buffer_size,
	// which must be above 0 and below 2^30.
	virtual Error listen(int p_port, const IP_Address &p_bind_address = IP_Address("*"), int p_recv_buffer_size = 65536) override;
	virtual void close() override;
	virtual Error wait() override;
	virtual bool is_listening() const override;
	virtual IP_Address get_packet_address() const override;
	virtual int get_packet_port() const override;
	// Stored without any test; put_packet checks it.
	virtual void set_dest_address(const IP_Address &p_address, int p_port) override;

	static void make_default();

	PacketPeerUDPPosix();
	~PacketPeerUDPPosix();
};

#endif // PACKET_PEER_UDP_POSIX_H
