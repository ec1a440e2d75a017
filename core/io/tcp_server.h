#ifndef TCP_SERVER_H
#define TCP_SERVER_H

#include "core/io/ip_address.h"
#include "core/io/stream_peer_tcp.h"

// A listening TCP socket that hands out connections as streams. The
// platform installs its implementation in _create while the core starts.
class TCP_Server : public Reference {
	ZVCLASS(TCP_Server, Reference);

protected:
	static void _bind_methods();

public:
	// Filled by the platform; null until then.
	static TCP_Server *(*_create)();
	// A new platform server, not yet held by any Ref; null without a factory.
	static TCP_Server *create();
	// A new platform server owned by the result; null without a factory.
	static Ref<TCP_Server> create_ref();

	// Listens on the port at the bind address; the wildcard "*" accepts IPv4
	// and IPv6 clients.
	virtual Error listen(uint16_t p_port, const IP_Address &p_bind_address = IP_Address("*")) = 0;
	virtual bool is_connection_available() const = 0;
	// The next waiting connection; null when none waits.
	virtual Ref<StreamPeerTCP> take_connection() = 0;
	virtual void stop() = 0;

	TCP_Server() {}
};

#endif // TCP_SERVER_H
