#ifndef SOCKET_HELPERS_H
#define SOCKET_HELPERS_H

// Socket routines shared by the POSIX UDP peer, TCP stream and TCP server:
// sockets for an address type, and conversion between IP_Address plus port
// and system socket addresses.

#include "core/io/ip.h"

#include <sys/socket.h>

// A socket of family IPv4 for TYPE_IPV4, else IPv6: IPv6-only for
// TYPE_IPV6, dual stack for TYPE_ANY. Where IPv6 is unavailable TYPE_ANY
// falls back to IPv4 and r_type says so. -1 with a report on failure.
int _socket_create(IP::Type &r_type, int p_type, int p_protocol);

// Fills p_addr with the address and port for a socket of type p_sock_type
// and returns its length; 0 with a report when the address does not fit the
// socket's family.
size_t _set_sockaddr(struct sockaddr_storage *p_addr, const IP_Address &p_ip, int p_port, IP::Type p_sock_type);

// The address a socket of type p_sock_type binds to: the bind address when
// valid, else the any-address of the family.
size_t _make_listen_sockaddr(struct sockaddr_storage *p_addr, int p_port, IP::Type p_sock_type, const IP_Address &p_bind_address);

// Reads the address (IPv4 as mapped) and the host-order port out of a
// socket address; other families give an invalid address and port 0.
void _get_sockaddr_ip_port(IP_Address &r_ip, int &r_port, const struct sockaddr_storage *p_addr);

// Switches the descriptor's non-blocking flag; false when fcntl failed.
bool _set_fd_non_blocking(int p_fd, bool p_non_blocking);

#endif // SOCKET_HELPERS_H
