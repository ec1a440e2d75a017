#include "servers/physics_2d_server.h"

Physics2DServer *Physics2DServer::singleton = nullptr;

Physics2DServer *Physics2DServer::get_singleton() {
	return singleton;
}

Physics2DServer::Physics2DServer() {
	singleton = this;
}

Physics2DServer::~Physics2DServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

const String Physics2DServerManager::setting_property_name("physics/2d/physics_engine");
