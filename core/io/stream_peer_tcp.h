#ifndef STREAM_PEER_TCP_H
#define STREAM_PEER_TCP_H

#include "core/io/ip_address.h"
#include "core/io/stream_peer.h"
#include "core/type_info.h"

// A TCP connection. The platform installs its implementation in _create
// while the core starts.
class StreamPeerTCP : public StreamPeer {
	ZVCLASS(StreamPeerTCP, StreamPeer);

protected:
	static void _bind_methods();

public:
	enum Status {
		STATUS_NONE = 0,
		STATUS_CONNECTING = 1,
		STATUS_CONNECTED = 2,
		STATUS_ERROR = 3,
	};

	// Filled by the platform; null until then.
	static StreamPeerTCP *(*_create)();
	// A new platform stream, not yet held by any Ref; null without a factory.
	static StreamPeerTCP *create();
	// A new platform stream owned by the result; null without a factory.
	static Ref<StreamPeerTCP> create_ref();

	// Connects to a literal address, or to a host name resolved for any
	// family; ERR_CANT_RESOLVE when the name does not resolve.
	virtual Error _connect(const String &p_address, int p_port);
	// Starts a non-blocking connection.
	virtual Error connect_to_host(const IP_Address &p_host, uint16_t p_port) = 0;
	// True while connecting, and while connected with an open socket.
	virtual bool is_connected_to_host() const = 0;
	// While connecting, polls the connection first.
	virtual Status get_status() const = 0;
	virtual void disconnect_from_host() = 0;
	virtual IP_Address get_connected_host() const = 0;
	virtual uint16_t get_connected_port() const = 0;
	// Switches Nagle's algorithm off (true) or on; needs a connection.
	virtual void set_no_delay(bool p_enabled) = 0;

	StreamPeerTCP() {}
};

VARIANT_ENUM_CAST(StreamPeerTCP::Status);

#endif // STREAM_PEER_TCP_H
