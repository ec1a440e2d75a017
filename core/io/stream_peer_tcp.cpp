#include "core/io/stream_peer_tcp.h"

#include "core/io/ip.h"

StreamPeerTCP *(*StreamPeerTCP::_create)() = nullptr;

StreamPeerTCP *StreamPeerTCP::create() {
	if (!_create) {
		return nullptr;
	}
	return _create();
}

Ref<StreamPeerTCP> StreamPeerTCP::create_ref() {
	if (!_create) {
		return Ref<StreamPeerTCP>();
	}
	return Ref<StreamPeerTCP>(_create());
}

Error StreamPeerTCP::_connect(const String &p_address, int p_port) {
	IP_Address ip;
	if (p_address.is_valid_ip_address()) {
		ip = IP_Address(p_address);
	} else {
		ip = IP::get_singleton()->resolve_hostname(p_address, IP::TYPE_ANY);
		if (!ip.is_valid()) {
			return ERR_CANT_RESOLVE;
		}
	}
	return connect_to_host(ip, (uint16_t)p_port);
}
