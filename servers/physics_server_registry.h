#ifndef SERVERS_PHYSICS_SERVER_REGISTRY_H
#define SERVERS_PHYSICS_SERVER_REGISTRY_H

// The physics engines built in, by name, for one kind of physics server; the
// default is the one registered with the highest priority. The 2D and 3D
// managers are this registry over their own server class.

#include "core/error_macros.h"
#include "core/ustring.h"
#include "core/vector.h"

template <class T>
class PhysicsServerRegistry {
public:
	typedef T *(*CreateCallback)();

private:
	struct ClassInfo {
		String name;
		CreateCallback create_callback = nullptr;
	};

	static inline Vector<ClassInfo> physics_servers;
	static inline int default_server_id = -1;
	static inline int default_server_priority = -1;

public:
	static void register_server(const String &p_name, CreateCallback p_create_callback) {
		ERR_FAIL_COND(!p_create_callback);
		ERR_FAIL_COND(find_server_id(p_name) != -1);
		ClassInfo info;
		info.name = p_name;
		info.create_callback = p_create_callback;
		physics_servers.push_back(info);
	}

	static void set_default_server(const String &p_name, int p_priority = 0) {
		const int id = find_server_id(p_name);
		ERR_FAIL_COND(id == -1);
		if (default_server_priority < p_priority) {
			default_server_id = id;
			default_server_priority = p_priority;
		}
	}

	static int find_server_id(const String &p_name) {
		for (int i = 0; i < physics_servers.size(); i++) {
			if (physics_servers[i].name == p_name) {
				return i;
			}
		}
		return -1;
	}

	static int get_servers_count() { return physics_servers.size(); }

	static String get_server_name(int p_id) {
		ERR_FAIL_INDEX_V(p_id, physics_servers.size(), String());
		return physics_servers[p_id].name;
	}

	// A new server of the engine of that name; null when none has it.
	static T *new_server(const String &p_name) {
		const int id = find_server_id(p_name);
		if (id == -1) {
			return nullptr;
		}
		return physics_servers[id].create_callback();
	}

	// A new server of the default engine; null when none is registered.
	static T *new_default_server() {
		if (default_server_id == -1) {
			return nullptr;
		}
		return physics_servers[default_server_id].create_callback();
	}

	// Forgets every engine (for shutdown and tests).
	static void clear() {
		physics_servers.clear();
		default_server_id = -1;
		default_server_priority = -1;
	}
};

#endif // SERVERS_PHYSICS_SERVER_REGISTRY_H
