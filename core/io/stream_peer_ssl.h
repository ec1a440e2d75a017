#ifndef STREAM_PEER_SSL_H
#define STREAM_PEER_SSL_H

#include "core/io/stream_peer.h"
#include "core/type_info.h"

// A TLS client stream over another, connected stream. The core only holds
// the interface; the TLS module fills the hooks when it starts.
class StreamPeerSSL : public StreamPeer {
	ZVCLASS(StreamPeerSSL, StreamPeer);

public:
	typedef void (*LoadCertsFromMemory)(const PoolVector<uint8_t> &p_certs);

	enum Status {
		STATUS_DISCONNECTED = 0,
		STATUS_CONNECTED = 1,
		STATUS_ERROR_NO_CERTIFICATE = 2,
		STATUS_ERROR_HOSTNAME_MISMATCH = 3,
	};

protected:
	static void _bind_methods();

public:
	// Filled by the TLS module; empty until it starts.
	static StreamPeerSSL *(*_create)();
	static LoadCertsFromMemory load_certs_func;
	static bool available;

	// A new implementation object, not yet held by any Ref; null without a
	// TLS module.
	static StreamPeerSSL *create();
	// Adds the PEM certificates to the trusted set; nothing without a TLS
	// module.
	static void load_certs_from_memory(const PoolVector<uint8_t> &p_memory);
	static bool is_available();

	// The server side of a handshake.
	virtual Error accept_stream(Ref<StreamPeer> p_base) = 0;
	// The client handshake over p_base. An empty host name neither checks
	// the server's name nor announces one.
	virtual Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs = false, const String &p_for_hostname = String()) = 0;
	virtual Status get_status() const = 0;
	// Ends the encrypted connection and lets go of the base stream.
	virtual void disconnect_from_stream() = 0;

	StreamPeerSSL() {}
};

VARIANT_ENUM_CAST(StreamPeerSSL::Status);

#endif // STREAM_PEER_SSL_H
