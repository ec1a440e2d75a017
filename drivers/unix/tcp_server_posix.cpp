#include "drivers/unix/tcp_server_posix.h"

#include "drivers/unix/socket_helpers.h"
#include "drivers/unix/stream_peer_tcp_posix.h"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

TCP_Server *TCPServerPosix::_create() {
	return memnew(TCPServerPosix);
}

void TCPServerPosix::make_default() {
	TCP_Server::_create = TCPServerPosix::_create;
}

Error TCPServerPosix::listen(uint16_t p_port, const IP_Address &p_bind_address) {
	ERR_FAIL_COND_V(listen_sockfd != -1, ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(!p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER);

	if (p_bind_address.is_wildcard()) {
		sock_type = IP::TYPE_ANY;
	} else {
		sock_type = p_bind_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	int sockfd = _socket_create(sock_type, SOCK_STREAM, IPPROTO_TCP);
	if (sockfd == -1) {
		sock_type = IP::TYPE_NONE;
	}
	ERR_FAIL_COND_V(sockfd == -1, FAILED);

	_set_fd_non_blocking(sockfd, true);
	int reuse = 1;
	if (setsockopt(sockfd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) < 0) {
		WARN_PRINT("REUSEADDR failed!");
	}

	struct sockaddr_storage addr;
	size_t addr_size = _make_listen_sockaddr(&addr, p_port, sock_type, p_bind_address);
	if (bind(sockfd, (struct sockaddr *)&addr, addr_size) == -1) {
		::close(sockfd);
		sock_type = IP::TYPE_NONE;
		return ERR_ALREADY_IN_USE;
	}
	if (::listen(sockfd, 1) == -1) {
		::close(sockfd);
		sock_type = IP::TYPE_NONE;
		ERR_FAIL_V(FAILED);
	}
	listen_sockfd = sockfd;
	return OK;
}

bool TCPServerPosix::is_connection_available() const {
	if (listen_sockfd == -1) {
		return false;
	}
	struct pollfd pfd;
	pfd.fd = listen_sockfd;
	pfd.events = POLLIN;
	pfd.revents = 0;
	int ret = poll(&pfd, 1, 0);
	ERR_FAIL_COND_V(ret < 0, FAILED);
	if (ret == 0) {
		return false;
	}
	return (pfd.revents & POLLIN) != 0;
}

Ref<StreamPeerTCP> TCPServerPosix::take_connection() {
	if (!is_connection_available()) {
		return Ref<StreamPeerTCP>();
	}

	struct sockaddr_storage their_addr;
	socklen_t size = sizeof(their_addr);
	int fd = accept(listen_sockfd, (struct sockaddr *)&their_addr, &size);
	ERR_FAIL_COND_V(fd == -1, Ref<StreamPeerTCP>());

	// set_socket makes the descriptor non-blocking.
	Ref<StreamPeerTCPPosix> conn = memnew(StreamPeerTCPPosix);
	IP_Address ip;
	int port = 0;
	_get_sockaddr_ip_port(ip, port, &their_addr);
	conn->set_socket(fd, ip, port, sock_type);
	return conn;
}

void TCPServerPosix::stop() {
	if (listen_sockfd != -1) {
		int ret = ::close(listen_sockfd);
		ERR_FAIL_COND(ret != 0);
	}
	listen_sockfd = -1;
	sock_type = IP::TYPE_NONE;
}

TCPServerPosix::TCPServerPosix() {
}

TCPServerPosix::~TCPServerPosix() {
	stop();
}
