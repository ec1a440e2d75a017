#include "modules/openssl/register_types.h"

#include "core/class_db.h"
#include "modules/openssl/stream_peer_openssl.h"

void register_openssl_types() {
	// Under the core's name "StreamPeerSSL", so a script's new() makes one.
	ClassDB::register_class<StreamPeerOpenSSL>();
	StreamPeerOpenSSL::initialize_ssl();
}

void unregister_openssl_types() {
	StreamPeerOpenSSL::finalize_ssl();
}
