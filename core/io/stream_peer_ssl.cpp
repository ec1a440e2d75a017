#include "core/io/stream_peer_ssl.h"

#include "core/class_db.h"

StreamPeerSSL *(*StreamPeerSSL::_create)() = nullptr;
StreamPeerSSL::LoadCertsFromMemory StreamPeerSSL::load_certs_func = nullptr;
bool StreamPeerSSL::available = false;

StreamPeerSSL *StreamPeerSSL::create() {
	if (!_create) {
		return nullptr;
	}
	return _create();
}

void StreamPeerSSL::load_certs_from_memory(const PoolVector<uint8_t> &p_memory) {
	if (load_certs_func) {
		load_certs_func(p_memory);
	}
}

bool StreamPeerSSL::is_available() {
	return available;
}

void StreamPeerSSL::_bind_methods() {
	ClassDB::bind_method(D_METHOD("accept_stream", "stream"), &StreamPeerSSL::accept_stream);
	// Scripts connect to servers from outside: certificates are checked
	// unless the call turns that off.
	ClassDB::bind_method(D_METHOD("connect_to_stream", "stream", "validate_certs", "for_hostname"), &StreamPeerSSL::connect_to_stream, DEFVAL(true), DEFVAL(String()));
	ClassDB::bind_method(D_METHOD("get_status"), &StreamPeerSSL::get_status);
	ClassDB::bind_method(D_METHOD("disconnect_from_stream"), &StreamPeerSSL::disconnect_from_stream);

	BIND_ENUM_CONSTANT(STATUS_DISCONNECTED);
	BIND_ENUM_CONSTANT(STATUS_CONNECTED);
	BIND_ENUM_CONSTANT(STATUS_ERROR_NO_CERTIFICATE);
	BIND_ENUM_CONSTANT(STATUS_ERROR_HOSTNAME_MISMATCH);
}
