#ifndef TESTS_NET_TEST_HELPERS_H
#define TESTS_NET_TEST_HELPERS_H

// Plain POSIX sockets on the loopback interface, for the peers the network
// tests talk to. Every wait is bounded.

#include "support/polling.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

namespace net_test {

// Polls p_cond every millisecond for up to three seconds.
inline bool wait_until(const std::function<bool()> &p_cond) {
	return wait_for(p_cond, 3000, 1);
}

// Whether ::1 can be bound here (containers may run without IPv6).
inline bool ipv6_available() {
	int fd = socket(AF_INET6, SOCK_DGRAM, 0);
	if (fd == -1) {
		return false;
	}
	sockaddr_in6 addr = {};
	addr.sin6_family = AF_INET6;
	addr.sin6_addr = in6addr_loopback;
	bool ok = bind(fd, (sockaddr *)&addr, sizeof(addr)) == 0;
	close(fd);
	return ok;
}

// A port that was free a moment ago on every interface, for the engine's
// listeners (which take the port number up front).
inline int free_port(int p_type) {
	int fd = socket(AF_INET, p_type, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	bind(fd, (sockaddr *)&addr, sizeof(addr));
	socklen_t len = sizeof(addr);
	getsockname(fd, (sockaddr *)&addr, &len);
	close(fd);
	return ntohs(addr.sin_port);
}

// A socket bound to a loopback address on an ephemeral port.
class RawSocket {
public:
	int fd = -1;
	int family = AF_INET;

	RawSocket(int p_type, bool p_v6 = false) {
		family = p_v6 ? AF_INET6 : AF_INET;
		fd = socket(family, p_type, 0);
		if (p_v6) {
			sockaddr_in6 addr = {};
			addr.sin6_family = AF_INET6;
			addr.sin6_addr = in6addr_loopback;
			bind(fd, (sockaddr *)&addr, sizeof(addr));
		} else {
			sockaddr_in addr = {};
			addr.sin_family = AF_INET;
			addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			bind(fd, (sockaddr *)&addr, sizeof(addr));
		}
	}
	~RawSocket() {
		if (fd != -1) {
			close(fd);
		}
	}
	RawSocket(const RawSocket &) = delete;
	RawSocket &operator=(const RawSocket &) = delete;

	int port() const {
		sockaddr_storage addr = {};
		socklen_t len = sizeof(addr);
		getsockname(fd, (sockaddr *)&addr, &len);
		if (addr.ss_family == AF_INET6) {
			return ntohs(((sockaddr_in6 *)&addr)->sin6_port);
		}
		return ntohs(((sockaddr_in *)&addr)->sin_port);
	}

	// Sends one datagram to the loopback address of this socket's family.
	bool send_to(int p_port, const std::string &p_bytes) {
		sockaddr_storage addr = {};
		socklen_t len;
		if (family == AF_INET6) {
			sockaddr_in6 *a = (sockaddr_in6 *)&addr;
			a->sin6_family = AF_INET6;
			a->sin6_addr = in6addr_loopback;
			a->sin6_port = htons(p_port);
			len = sizeof(sockaddr_in6);
		} else {
			sockaddr_in *a = (sockaddr_in *)&addr;
			a->sin_family = AF_INET;
			a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			a->sin_port = htons(p_port);
			len = sizeof(sockaddr_in);
		}
		return sendto(fd, p_bytes.data(), p_bytes.size(), 0, (sockaddr *)&addr, len) == (ssize_t)p_bytes.size();
	}

	// One datagram, or "<none>" after p_ms milliseconds.
	std::string receive(int p_ms = 3000) {
		pollfd pfd = { fd, POLLIN, 0 };
		if (poll(&pfd, 1, p_ms) <= 0) {
			return "<none>";
		}
		char buf[65536];
		ssize_t n = recv(fd, buf, sizeof(buf), 0);
		return n < 0 ? "<none>" : std::string(buf, n);
	}

	bool listen_tcp() { return ::listen(fd, 4) == 0; }

	// An accepted connection, or -1 after p_ms milliseconds.
	int accept_one(int p_ms = 3000) {
		pollfd pfd = { fd, POLLIN, 0 };
		if (poll(&pfd, 1, p_ms) <= 0) {
			return -1;
		}
		return accept(fd, nullptr, nullptr);
	}
};

// Reads exactly p_count bytes within p_ms milliseconds; false otherwise.
inline bool read_exact(int p_fd, void *r_buf, size_t p_count, int p_ms = 3000) {
	size_t got = 0;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_ms);
	while (got < p_count) {
		int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
		pollfd pfd = { p_fd, POLLIN, 0 };
		if (left <= 0 || poll(&pfd, 1, left) <= 0) {
			return false;
		}
		ssize_t n = recv(p_fd, (char *)r_buf + got, p_count - got, 0);
		if (n <= 0) {
			return false;
		}
		got += n;
	}
	return true;
}

inline bool write_all(int p_fd, const void *p_buf, size_t p_count) {
	size_t sent = 0;
	while (sent < p_count) {
		ssize_t n = send(p_fd, (const char *)p_buf + sent, p_count - sent, MSG_NOSIGNAL);
		if (n <= 0) {
			return false;
		}
		sent += n;
	}
	return true;
}

} // namespace net_test

#endif // TESTS_NET_TEST_HELPERS_H
