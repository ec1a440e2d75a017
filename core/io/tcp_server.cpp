#include "core/io/tcp_server.h"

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
