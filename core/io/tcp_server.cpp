#include "core/io/tcp_server.h"

#include "core/class_db.h"

TCP_Server *(*TCP_Server::_create)() = nullptr;

TCP_Server *TCP_Server::create() {
	if (!_create) {
		return nullptr;
	}
	return _create();
}

Ref<TCP_Server> TCP_Server::create_ref() {
	if (!_create) {
		return Ref<TCP_Server>();
	}
	return Ref<TCP_Server>(_create());
}

void TCP_Server::_bind_methods() {
	ClassDB::bind_method(D_METHOD("listen", "port", "bind_address"), &TCP_Server::listen, DEFVAL("*"));
	ClassDB::bind_method(D_METHOD("is_connection_available"), &TCP_Server::is_connection_available);
	ClassDB::bind_method(D_METHOD("take_connection"), &TCP_Server::take_connection);
	ClassDB::bind_method(D_METHOD("stop"), &TCP_Server::stop);
}
