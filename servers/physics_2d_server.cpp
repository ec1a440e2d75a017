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

Vector<Physics2DServerManager::ClassInfo> Physics2DServerManager::physics_servers;
int Physics2DServerManager::default_server_id = -1;
int Physics2DServerManager::default_server_priority = -1;
const String Physics2DServerManager::setting_property_name("physics/2d/physics_engine");

void Physics2DServerManager::register_server(const String &p_name, CreatePhysics2DServerCallback p_create_callback) {
	ERR_FAIL_COND(!p_create_callback);
	ERR_FAIL_COND(find_server_id(p_name) != -1);
	ClassInfo info;
	info.name = p_name;
	info.create_callback = p_create_callback;
	physics_servers.push_back(info);
}

void Physics2DServerManager::set_default_server(const String &p_name, int p_priority) {
	const int id = find_server_id(p_name);
	ERR_FAIL_COND(id == -1);
	if (default_server_priority < p_priority) {
		default_server_id = id;
		default_server_priority = p_priority;
	}
}

int Physics2DServerManager::find_server_id(const String &p_name) {
	for (int i = 0; i < physics_servers.size(); i++) {
		if (physics_servers[i].name == p_name) {
			return i;
		}
	}
	return -1;
}

int Physics2DServerManager::get_servers_count() {
	return physics_servers.size();
}

String Physics2DServerManager::get_server_name(int p_id) {
	ERR_FAIL_INDEX_V(p_id, physics_servers.size(), String());
	return physics_servers[p_id].name;
}

Physics2DServer *Physics2DServerManager::new_server(const String &p_name) {
	const int id = find_server_id(p_name);
	if (id == -1) {
		return nullptr;
	}
	return physics_servers[id].create_callback();
}

Physics2DServer *Physics2DServerManager::new_default_server() {
	if (default_server_id == -1) {
		return nullptr;
	}
	return physics_servers[default_server_id].create_callback();
}

void Physics2DServerManager::clear() {
	physics_servers.clear();
	default_server_id = -1;
	default_server_priority = -1;
}
