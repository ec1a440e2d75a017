#ifndef SERVERS_PHYSICS_2D_SERVER_H
#define SERVERS_PHYSICS_2D_SERVER_H

// The 2D physics server as the frame loop and the monitors drive it, and the
// registry of physics engines that start-up picks one from by name.

#include "core/object.h"
#include "core/ustring.h"
#include "servers/physics_server_registry.h"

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

class Physics2DServerManager : public PhysicsServerRegistry<Physics2DServer> {
public:
	// The project setting that names the engine to start.
	static const String setting_property_name;
};

#endif // SERVERS_PHYSICS_2D_SERVER_H
