#include "drivers/unix/stream_peer_tcp_posix.h"

#include "drivers/unix/socket_helpers.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

StreamPeerTCP *StreamPeerTCPPosix::_create() {
	return memnew(StreamPeerTCPPosix);
}

void StreamPeerTCPPosix::make_default() {
	StreamPeerTCP::_create = StreamPeerTCPPosix::_create;
}

Error StreamPeerTCPPosix::_block(int p_sockfd, bool p_read, bool p_write) const {
	struct pollfd pfd;
	pfd.fd = p_sockfd;
	pfd.events = 0;
	if (p_read) {
		pfd.events |= POLLIN;
	}
	if (p_write) {
		pfd.events |= POLLOUT;
	}
	pfd.revents = 0;
	int ret = poll(&pfd, 1, -1);
	return ret < 0 ? FAILED : OK;
}

Error StreamPeerTCPPosix::_poll_connection() const {
	ERR_FAIL_COND_V(status != STATUS_CONNECTING || sockfd == -1, FAILED);

	struct sockaddr_storage their_addr;
	size_t addr_size = _set_sockaddr(&their_addr, peer_host, peer_port, sock_type);
	if (::connect(sockfd, (struct sockaddr *)&their_addr, addr_size) == -1) {
		if (errno == EISCONN) {
			status = STATUS_CONNECTED;
			return OK;
		}
		if (errno == EINPROGRESS || errno == EALREADY) {
			return OK;
		}
		status = STATUS_ERROR;
		return ERR_CONNECTION_ERROR;
	}
	status = STATUS_CONNECTED;
	return OK;
}

void StreamPeerTCPPosix::set_socket(int p_sockfd, const IP_Address &p_host, int p_port, IP::Type p_sock_type) {
	sock_type = p_sock_type;
	sockfd = p_sockfd;
	_set_fd_non_blocking(sockfd, true);
	status = STATUS_CONNECTING;
	peer_host = p_host;
	peer_port = p_port;
}

Error StreamPeerTCPPosix::connect_to_host(const IP_Address &p_host, uint16_t p_port) {
	ERR_FAIL_COND_V(!p_host.is_valid(), ERR_INVALID_PARAMETER);

	sock_type = p_host.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	sockfd = _socket_create(sock_type, SOCK_STREAM, IPPROTO_TCP);
	if (sockfd == -1) {
		ERR_PRINT("Socket creation failed!");
		disconnect_from_host();
		return FAILED;
	}
	_set_fd_non_blocking(sockfd, true);

	struct sockaddr_storage their_addr;
	size_t addr_size = _set_sockaddr(&their_addr, p_host, p_port, sock_type);
	errno = 0;
	if (::connect(sockfd, (struct sockaddr *)&their_addr, addr_size) == -1 && errno != EINPROGRESS) {
		ERR_PRINT("Connection to remote host failed!");
		disconnect_from_host();
		return FAILED;
	}

	status = errno == EINPROGRESS ? STATUS_CONNECTING : STATUS_CONNECTED;
	peer_host = p_host;
	peer_port = p_port;
	return OK;
}

Error StreamPeerTCPPosix::write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block) {
	if (status == STATUS_NONE || status == STATUS_ERROR) {
		return FAILED;
	}
	if (status != STATUS_CONNECTED) {
		if (_poll_connection() != OK) {
			return FAILED;
		}
		if (status != STATUS_CONNECTED) {
			r_sent = 0;
			return OK;
		}
	}
	if (sockfd == -1) {
		return FAILED;
	}

	errno = 0;
	int total_sent = 0;
	while (total_sent < p_bytes) {
		// MSG_NOSIGNAL: a closed peer gives an error, never SIGPIPE.
		ssize_t ret = send(sockfd, p_data + total_sent, p_bytes - total_sent, MSG_NOSIGNAL);
		if (ret > 0) {
			total_sent += ret;
			continue;
		}
		if (errno != EAGAIN) {
			perror("Nothing sent");
			disconnect_from_host();
			ERR_PRINT("Server disconnected!\n");
			return FAILED;
		}
		if (!p_block) {
			break;
		}
		_block(sockfd, false, true);
	}
	r_sent = total_sent;
	return OK;
}

Error StreamPeerTCPPosix::read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block) {
	if (!is_connected_to_host()) {
		return FAILED;
	}
	if (status == STATUS_CONNECTING) {
		if (_poll_connection() != OK) {
			return FAILED;
		}
		if (status != STATUS_CONNECTED) {
			r_received = 0;
			return OK;
		}
	}

	errno = 0;
	int total_read = 0;
	while (total_read < p_bytes) {
		ssize_t ret = recv(sockfd, p_buffer + total_read, p_bytes - total_read, 0);
		if (ret > 0) {
			total_read += ret;
			continue;
		}
		if (ret == 0) {
			// The peer closed. A partial read keeps what arrived; the close
			// shows again on the next read.
			if (!p_block && total_read > 0) {
				break;
			}
			disconnect_from_host();
			r_received = total_read;
			return ERR_FILE_EOF;
		}
		if (errno != EAGAIN) {
			perror("Nothing read");
			disconnect_from_host();
			ERR_PRINT("Server disconnected!\n");
			return FAILED;
		}
		if (!p_block) {
			break;
		}
		_block(sockfd, true, false);
	}
	r_received = total_read;
	return OK;
}

Error StreamPeerTCPPosix::put_data(const uint8_t *p_data, int p_bytes) {
	int total;
	return write(p_data, p_bytes, total, true);
}

Error StreamPeerTCPPosix::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	return write(p_data, p_bytes, r_sent, false);
}

Error StreamPeerTCPPosix::get_data(uint8_t *p_buffer, int p_bytes) {
	int total;
	return read(p_buffer, p_bytes, total, true);
}

Error StreamPeerTCPPosix::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	return read(p_buffer, p_bytes, r_received, false);
}

int StreamPeerTCPPosix::get_available_bytes() const {
	int len = 0;
	int ret = ioctl(sockfd, FIONREAD, &len);
	ERR_FAIL_COND_V(ret == -1, 0);
	return len;
}

bool StreamPeerTCPPosix::is_connected_to_host() const {
	if (status == STATUS_NONE || status == STATUS_ERROR) {
		return false;
	}
	if (status != STATUS_CONNECTED) {
		return true;
	}
	return sockfd != -1;
}

StreamPeerTCP::Status StreamPeerTCPPosix::get_status() const {
	if (status == STATUS_CONNECTING) {
		_poll_connection();
	}
	return status;
}

void StreamPeerTCPPosix::disconnect_from_host() {
	if (sockfd != -1) {
		::close(sockfd);
	}
	sockfd = -1;
	sock_type = IP::TYPE_NONE;
	status = STATUS_NONE;
	peer_host = IP_Address();
	peer_port = 0;
}

IP_Address StreamPeerTCPPosix::get_connected_host() const {
	return peer_host;
}

uint16_t StreamPeerTCPPosix::get_connected_port() const {
	return peer_port;
}

void StreamPeerTCPPosix::set_no_delay(bool p_enabled) {
	ERR_FAIL_COND(!is_connected_to_host());
	int flag = p_enabled ? 1 : 0;
	setsockopt(sockfd, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof(flag));
}

StreamPeerTCPPosix::StreamPeerTCPPosix() {
}

StreamPeerTCPPosix::~StreamPeerTCPPosix() {
	disconnect_from_host();
}
