#ifndef SERVERS_PHYSICS_SERVER_H
#define SERVERS_PHYSICS_SERVER_H

// The 3D physics server as the frame loop and the monitors drive it, and the
// registry of physics engines that start-up picks one from by name.

#include "core/object.h"
#include "core/ustring.h"

class PhysicsServer : public Object {
	ZVCLASS(PhysicsServer, Object);

	static PhysicsServer *singleton;

public:
	enum ProcessInfo {
		INFO_ACTIVE_OBJECTS,
		INFO_COLLISION_PAIRS,
		INFO_ISLAND_COUNT,
	};

	static PhysicsServer *get_singleton();

	virtual void init() = 0;
	virtual void step(float p_step) = 0;
	// Hands queued work back to the main thread.
	virtual void sync() = 0;
	// Delivers the body and area callbacks of the last step.
	virtual void flush_queries() = 0;
	virtual void finish() = 0;

	// That counter of the last physics step.
	virtual int get_process_info(ProcessInfo p_info) = 0;

	PhysicsServer();
	virtual ~PhysicsServer();
};

typedef PhysicsServer *(*CreatePhysicsServerCallback)();

// The physics engines built in, by name; the default is the one registered
// with the highest priority.
class PhysicsServerManager {
	struct ClassInfo {
		String name;
		CreatePhysicsServerCallback create_callback = nullptr;
	};

	static Vector<ClassInfo> physics_servers;
	static int default_server_id;
	static int default_server_priority;

public:
	static const String setting_property_name;

	static void register_server(const String &p_name, CreatePhysicsServerCallback p_create_callback);
	static void set_default_server(const String &p_name, int p_priority = 0);
	static int find_server_id(const String &p_name);
	static int get_servers_count();
	static String get_server_name(int p_id);
	// A new server of the engine of that name; null when none has it.
	static PhysicsServer *new_server(const String &p_name);
	// A new server of the default engine; null when none is registered.
	static PhysicsServer *new_default_server();
	// Forgets every engine (for shutdown and tests).
	static void clear();
};

#endif // SERVERS_PHYSICS_SERVER_H
