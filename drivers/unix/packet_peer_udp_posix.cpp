#include "drivers/unix/packet_peer_udp_posix.h"

#include "drivers/unix/socket_helpers.h"

#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int PacketPeerUDPPosix::get_available_packet_count() const {
	Error err = const_cast<PacketPeerUDPPosix *>(this)->_poll(false);
	if (err != OK) {
		return 0;
	}
	return queue_count;
}

Error PacketPeerUDPPosix::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	Error err = _poll(false);
	if (err != OK) {
		return err;
	}
	if (queue_count == 0) {
		return ERR_UNAVAILABLE;
	}

	uint8_t type;
	rb.read(&type, 1);
	uint8_t ip[16];
	if (type == IP::TYPE_IPV4) {
		rb.read(ip, 4);
		packet_ip.set_ipv4(ip);
	} else {
		rb.read(ip, 16);
		packet_ip.set_ipv6(ip);
	}
	uint32_t port;
	rb.read((uint8_t *)&port, 4);
	packet_port = port;
	int32_t size;
	rb.read((uint8_t *)&size, 4);
	rb.read(packet_buffer, size);
	queue_count--;

	*r_buffer = packet_buffer;
	r_buffer_size = size;
	return OK;
}

Error PacketPeerUDPPosix::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(!peer_addr.is_valid(), ERR_UNCONFIGURED);

	if (sock_type == IP::TYPE_NONE) {
		sock_type = peer_addr.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	int sock = _get_socket();
	ERR_FAIL_COND_V(sock == -1, FAILED);

	struct sockaddr_storage addr;
	size_t addr_size = _set_sockaddr(&addr, peer_addr, peer_port, sock_type);
	errno = 0;
	_set_sock_blocking(blocking);
	while (sendto(sock, p_buffer, p_buffer_size, 0, (struct sockaddr *)&addr, addr_size) != p_buffer_size) {
		if (errno != EAGAIN) {
			return FAILED;
		}
		if (!blocking) {
			return ERR_UNAVAILABLE;
		}
	}
	return OK;
}

int PacketPeerUDPPosix::get_max_packet_size() const {
	return 512;
}

Error PacketPeerUDPPosix::listen(int p_port, const IP_Address &p_bind_address, int p_recv_buffer_size) {
	ERR_FAIL_COND_V(sockfd != -1, ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(!p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER);
	// The ring is a power of two above the size and must stay addressable.
	ERR_FAIL_COND_V(p_recv_buffer_size <= 0 || p_recv_buffer_size >= (1 << 30), ERR_INVALID_PARAMETER);

	if (p_bind_address.is_wildcard()) {
		sock_type = IP::TYPE_ANY;
	} else {
		sock_type = p_bind_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	int sock = _get_socket();
	if (sock == -1) {
		return ERR_CANT_CREATE;
	}

	struct sockaddr_storage addr;
	size_t addr_size = _make_listen_sockaddr(&addr, p_port, sock_type, p_bind_address);
	if (bind(sock, (struct sockaddr *)&addr, addr_size) == -1) {
		close();
		return ERR_UNAVAILABLE;
	}

	int highest_bit = 31 - __builtin_clz((uint32_t)p_recv_buffer_size);
	rb.resize(1 << (highest_bit + 1));
	rb.clear();
	return OK;
}

void PacketPeerUDPPosix::close() {
	if (sockfd != -1) {
		::close(sockfd);
	}
	sockfd = -1;
	sock_type = IP::TYPE_NONE;
	rb.resize(DEFAULT_RING_SIZE);
	rb.clear();
	queue_count = 0;
}

Error PacketPeerUDPPosix::wait() {
	return _poll(true);
}

void PacketPeerUDPPosix::_queue_datagram(const struct sockaddr_storage *p_from, int32_t p_size) {
	uint8_t type;
	uint8_t addr[16];
	uint32_t addr_size;
	uint32_t port;
	if (p_from->ss_family == AF_INET) {
		const struct sockaddr_in *sin = (const struct sockaddr_in *)p_from;
		type = IP::TYPE_IPV4;
		addr_size = 4;
		memcpy(addr, &sin->sin_addr, 4);
		port = ntohs(sin->sin_port);
	} else {
		const struct sockaddr_in6 *sin6 = (const struct sockaddr_in6 *)p_from;
		type = IP::TYPE_IPV6;
		addr_size = 16;
		memcpy(addr, &sin6->sin6_addr, 16);
		port = ntohs(sin6->sin6_port);
	}
	rb.write(&type, 1);
	rb.write(addr, addr_size);
	rb.write((const uint8_t *)&port, 4);
	rb.write((const uint8_t *)&p_size, 4);
	rb.write(recv_buffer, p_size);
	queue_count++;
}

Error PacketPeerUDPPosix::_poll(bool p_wait) {
	if (sockfd == -1) {
		return FAILED;
	}
	_set_sock_blocking(p_wait);

	while (true) {
		// Look at the next datagram's sender and full size before taking it,
		// so one that does not fit stays queued in the system.
		struct sockaddr_storage from;
		socklen_t from_len = sizeof(from);
		memset(&from, 0, sizeof(from));
		uint8_t peek_byte;
		ssize_t size = recvfrom(sockfd, &peek_byte, 1, MSG_PEEK | MSG_TRUNC, (struct sockaddr *)&from, &from_len);
		if (size < 0) {
			break;
		}
		uint32_t record_size = (from.ss_family == AF_INET ? 1 + 4 : 1 + 16) + 4 + 4 + (uint32_t)size;
		bool never_fits = size > PACKET_BUFFER_SIZE || record_size > uint32_t(rb.size() - 1);
		if (!never_fits && record_size > uint32_t(rb.space_left())) {
			return OK;
		}

		from_len = sizeof(from);
		ssize_t ret = recvfrom(sockfd, recv_buffer, PACKET_BUFFER_SIZE, 0, (struct sockaddr *)&from, &from_len);
		if (ret < 0) {
			break;
		}
		if (never_fits) {
			// Bigger than the whole ring: it would block the queue forever.
			continue;
		}

		_queue_datagram(&from, (int32_t)ret);

		if (p_wait) {
			return OK;
		}
	}

	if (errno != EAGAIN && errno != EWOULDBLOCK) {
		close();
		return FAILED;
	}
	return OK;
}

bool PacketPeerUDPPosix::is_listening() const {
	return sockfd != -1;
}

IP_Address PacketPeerUDPPosix::get_packet_address() const {
	return packet_ip;
}

int PacketPeerUDPPosix::get_packet_port() const {
	return packet_port;
}

int PacketPeerUDPPosix::_get_socket() {
	if (sockfd != -1) {
		return sockfd;
	}
	sockfd = _socket_create(sock_type, SOCK_DGRAM, IPPROTO_UDP);
	if (sockfd != -1) {
		// A new socket blocks, whatever the last one was set to.
		sock_blocking = true;
		_set_sock_blocking(false);
	}
	return sockfd;
}

void PacketPeerUDPPosix::_set_sock_blocking(bool p_blocking) {
	if (sock_blocking == p_blocking) {
		return;
	}
	sock_blocking = p_blocking;
	if (!_set_fd_non_blocking(sockfd, !p_blocking)) {
		perror("setting non-block mode");
	}
}

void PacketPeerUDPPosix::set_dest_address(const IP_Address &p_address, int p_port) {
	peer_addr = p_address;
	peer_port = p_port;
}

PacketPeerUDP *PacketPeerUDPPosix::_create() {
	return memnew(PacketPeerUDPPosix);
}

void PacketPeerUDPPosix::make_default() {
	PacketPeerUDP::_create = PacketPeerUDPPosix::_create;
}

PacketPeerUDPPosix::PacketPeerUDPPosix() {
	rb.resize(DEFAULT_RING_SIZE);
}

PacketPeerUDPPosix::~PacketPeerUDPPosix() {
	close();
}
