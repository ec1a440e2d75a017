#include "servers/arvr_server.h"

ARVRServer *ARVRServer::singleton = nullptr;

ARVRServer *ARVRServer::get_singleton() {
	return singleton;
}

ARVRServer::ARVRServer() {
	singleton = this;
}

ARVRServer::~ARVRServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
