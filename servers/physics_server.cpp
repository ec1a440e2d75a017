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

Vector<PhysicsServerManager::ClassInfo> PhysicsServerManager::physics_servers;
int PhysicsServerManager::default_server_id = -1;
int PhysicsServerManager::default_server_priority = -1;
const String PhysicsServerManager::setting_property_name("physics/3d/physics_engine");

void PhysicsServerManager::register_server(const String &p_name, CreatePhysicsServerCallback p_create_callback) {
	ERR_FAIL_COND(!p_create_callback);
	ERR_FAIL_COND(find_server_id(p_name) != -1);
	ClassInfo info;
	info.name = p_name;
	info.create_callback = p_create_callback;
	physics_servers.push_back(info);
}

void PhysicsServerManager::set_default_server(const String &p_name, int p_priority) {
	const int id = find_server_id(p_name);
	ERR_FAIL_COND(id == -1);
	if (default_server_priority < p_priority) {
		default_server_id = id;
		default_server_priority = p_priority;
	}
}

int PhysicsServerManager::find_server_id(const String &p_name) {
	for (int i = 0; i < physics_servers.size(); i++) {
		if (physics_servers[i].name == p_name) {
			return i;
		}
	}
	return -1;
}

int PhysicsServerManager::get_servers_count() {
	return physics_servers.size();
}

String PhysicsServerManager::get_server_name(int p_id) {
	ERR_FAIL_INDEX_V(p_id, physics_servers.size(), String());
	return physics_servers[p_id].name;
}

PhysicsServer *PhysicsServerManager::new_server(const String &p_name) {
	const int id = find_server_id(p_name);
	if (id == -1) {
		return nullptr;
	}
	return physics_servers[id].create_callback();
}

PhysicsServer *PhysicsServerManager::new_default_server() {
	if (default_server_id == -1) {
		return nullptr;
	}
	return physics_servers[default_server_id].create_callback();
}

void PhysicsServerManager::clear() {
	physics_servers.clear();
	default_server_id = -1;
	default_server_priority = -1;
}
