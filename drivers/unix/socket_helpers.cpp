#include "drivers/unix/socket_helpers.h"

#include "core/error_macros.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <string.h>
#include <unistd.h>

int _socket_create(IP::Type &r_type, int p_type, int p_protocol) {
	int family = r_type == IP::TYPE_IPV4 ? AF_INET : AF_INET6;
	int sockfd = socket(family, p_type, p_protocol);
	if (sockfd == -1 && r_type == IP::TYPE_ANY) {
		// No IPv6 on this machine: serve IPv4 alone.
		r_type = IP::TYPE_IPV4;
		family = AF_INET;
		sockfd = socket(family, p_type, p_protocol);
	}
	ERR_FAIL_COND_V(sockfd == -1, -1);

	if (family == AF_INET6) {
		int v6_only = r_type == IP::TYPE_IPV6 ? 1 : 0;
		if (setsockopt(sockfd, IPPROTO_IPV6, IPV6_V6ONLY, &v6_only, sizeof(v6_only)) != 0) {
			WARN_PRINT("Unable to set/unset IPv4 address mapping over IPv6");
		}
	}
	return sockfd;
}

size_t _set_sockaddr(struct sockaddr_storage *p_addr, const IP_Address &p_ip, int p_port, IP::Type p_sock_type) {
	memset(p_addr, 0, sizeof(struct sockaddr_storage));
	ERR_FAIL_COND_V(!p_ip.is_valid(), 0);

	if (p_sock_type == IP::TYPE_IPV6 || p_sock_type == IP::TYPE_ANY) {
		ERR_FAIL_COND_V(p_sock_type == IP::TYPE_IPV6 && p_ip.is_ipv4(), 0);
		struct sockaddr_in6 *addr6 = (struct sockaddr_in6 *)p_addr;
		addr6->sin6_family = AF_INET6;
		addr6->sin6_port = htons(p_port);
		memcpy(&addr6->sin6_addr.s6_addr, p_ip.get_ipv6(), 16);
		return sizeof(struct sockaddr_in6);
	}

	ERR_FAIL_COND_V(!p_ip.is_ipv4(), 0);
	struct sockaddr_in *addr4 = (struct sockaddr_in *)p_addr;
	addr4->sin_family = AF_INET;
	addr4->sin_port = htons(p_port);
	memcpy(&addr4->sin_addr.s_addr, p_ip.get_ipv4(), 4);
	return sizeof(struct sockaddr_in);
}

size_t _make_listen_sockaddr(struct sockaddr_storage *p_addr, int p_port, IP::Type p_sock_type, const IP_Address &p_bind_address) {
	memset(p_addr, 0, sizeof(struct sockaddr_storage));
	if (p_sock_type == IP::TYPE_IPV4) {
		struct sockaddr_in *addr4 = (struct sockaddr_in *)p_addr;
		addr4->sin_family = AF_INET;
		addr4->sin_port = htons(p_port);
		if (p_bind_address.is_valid()) {
			memcpy(&addr4->sin_addr.s_addr, p_bind_address.get_ipv4(), 4);
		} else {
			addr4->sin_addr.s_addr = INADDR_ANY;
		}
		return sizeof(struct sockaddr_in);
	}

	struct sockaddr_in6 *addr6 = (struct sockaddr_in6 *)p_addr;
	addr6->sin6_family = AF_INET6;
	addr6->sin6_port = htons(p_port);
	if (p_bind_address.is_valid()) {
		memcpy(&addr6->sin6_addr.s6_addr, p_bind_address.get_ipv6(), 16);
	} else {
		addr6->sin6_addr = in6addr_any;
	}
	return sizeof(struct sockaddr_in6);
}

void _get_sockaddr_ip_port(IP_Address &r_ip, int &r_port, const struct sockaddr_storage *p_addr) {
	if (p_addr->ss_family == AF_INET) {
		const struct sockaddr_in *addr4 = (const struct sockaddr_in *)p_addr;
		r_ip.set_ipv4((const uint8_t *)&addr4->sin_addr.s_addr);
		r_port = ntohs(addr4->sin_port);
	} else if (p_addr->ss_family == AF_INET6) {
		const struct sockaddr_in6 *addr6 = (const struct sockaddr_in6 *)p_addr;
		r_ip.set_ipv6(addr6->sin6_addr.s6_addr);
		r_port = ntohs(addr6->sin6_port);
	} else {
		r_ip.clear();
		r_port = 0;
	}
}

bool _set_fd_non_blocking(int p_fd, bool p_non_blocking) {
	int flags = fcntl(p_fd, F_GETFL, 0);
	if (flags == -1) {
		return false;
	}
	flags = p_non_blocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
	return fcntl(p_fd, F_SETFL, flags) != -1;
}
