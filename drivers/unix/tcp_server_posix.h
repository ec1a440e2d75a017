#ifndef TCP_SERVER_POSIX_H
#define TCP_SERVER_POSIX_H

#include "core/io/ip.h"
#include "core/io/tcp_server.h"

// The POSIX TCP listener: a non-blocking socket that hands out accepted
// connections as StreamPeerTCPPosix streams. Not thread-safe.
class TCPServerPosix : public TCP_Server {
	ZVCLASS(TCPServerPosix, TCP_Server);

	int listen_sockfd = -1;
	IP::Type sock_type = IP::TYPE_NONE;

	static TCP_Server *_create();

public:
	// ERR_ALREADY_IN_USE when listening already or the port is taken.
	virtual Error listen(uint16_t p_port, const IP_Address &p_bind_address = IP_Address("*")) override;
	// True also when the poll itself fails, so take_connection reports it.
	virtual bool is_connection_available() const override;
	// Null, silently, when no client waits.
	virtual Ref<StreamPeerTCP> take_connection() override;
	virtual void stop() override;

	static void make_default();

	TCPServerPosix();
	~TCPServerPosix();
};

#endif // TCP_SERVER_POSIX_H
