#include "servers/physics_server.h"

PhysicsServer *PhysicsServer::singleton = nullptr;

PhysicsServer *PhysicsServer::get_singleton() {
	return singleton;
}

PhysicsServer::PhysicsServer() {
	singleton = this;
}

PhysicsServer::~PhysicsServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

const String PhysicsServerManager::setting_property_name("physics/3d/physics_engine");
