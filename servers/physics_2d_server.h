#ifndef SERVERS_PHYSICS_2D_SERVER_H
#define SERVERS_PHYSICS_2D_SERVER_H

// The 2D physics server as the frame loop and the monitors drive it, and the
// registry of physics engines that start-up picks one from by name.

#include "core/object.h"
#include "core/ustring.h"

class Physics2DServer : public Object {
	ZVCLASS(Physics2DServer, Object);

	static Physics2DServer *singleton;

public:
	enum ProcessInfo {
		INFO_ACTIVE_OBJECTS,
		INFO_COLLISION_PAIRS,
		INFO_ISLAND_COUNT,
	};

	static Physics2DServer *get_singleton();

	virtual void init() = 0;
	virtual void step(float p_step) = 0;
	// Hands queued work back to the main thread.
	virtual void sync() = 0;
	// Delivers the body and area callbacks of the last step.
	virtual void flush_queries() = 0;
	// Ends the main thread's access window before the step.
	virtual void end_sync() = 0;
	virtual void finish() = 0;

	// That counter of the last physics step.
	virtual int get_process_info(ProcessInfo p_info) = 0;

	Physics2DServer();
	virtual ~Physics2DServer();
};

typedef Physics2DServer *(*CreatePhysics2DServerCallback)();

// The physics engines built in, by name; the default is the one registered
// with the highest priority.
class Physics2DServerManager {
	struct ClassInfo {
		String name;
		CreatePhysics2DServerCallback create_callback = nullptr;
	};

	static Vector<ClassInfo> physics_servers;
	static int default_server_id;
	static int default_server_priority;

public:
	static const String setting_property_name;

	static void register_server(const String &p_name, CreatePhysics2DServerCallback p_create_callback);
	static void set_default_server(const String &p_name, int p_priority = 0);
	static int find_server_id(const String &p_name);
	static int get_servers_count();
	static String get_server_name(int p_id);
	// A new server of the engine of that name; null when none has it.
	static Physics2DServer *new_server(const String &p_name);
	// A new server of the default engine; null when none is registered.
	static Physics2DServer *new_default_server();
	// Forgets every engine (for shutdown and tests).
	static void clear();
};

#endif // SERVERS_PHYSICS_2D_SERVER_H
