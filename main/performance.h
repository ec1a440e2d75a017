#ifndef MAIN_PERFORMANCE_H
#define MAIN_PERFORMANCE_H

// The performance monitors: one number per monitor, read on demand from the
// subsystem that keeps it, except the two step times that the frame loop
// hands in once a second.

#include "core/type_info.h"

class Performance : public Object {
	ZVCLASS(Performance, Object);

	static Performance *singleton;

	float _process_time = 0;
	float _physics_process_time = 0;

protected:
	static void _bind_methods();

public:
	enum Monitor {
		TIME_FPS,
		TIME_PROCESS,
		TIME_PHYSICS_PROCESS,
		MEMORY_STATIC,
		MEMORY_DYNAMIC,
		MEMORY_STATIC_MAX,
		MEMORY_DYNAMIC_MAX,
		MEMORY_MESSAGE_BUFFER_MAX,
		OBJECT_COUNT,
		OBJECT_RESOURCE_COUNT,
		OBJECT_NODE_COUNT,
		RENDER_OBJECTS_IN_FRAME,
		RENDER_VERTICES_IN_FRAME,
		RENDER_MATERIAL_CHANGES_IN_FRAME,
		RENDER_SHADER_CHANGES_IN_FRAME,
		RENDER_SURFACE_CHANGES_IN_FRAME,
		RENDER_DRAW_CALLS_IN_FRAME,
		RENDER_VIDEO_MEM_USED,
		RENDER_TEXTURE_MEM_USED,
		RENDER_VERTEX_MEM_USED,
		RENDER_USAGE_VIDEO_MEM_TOTAL,
		PHYSICS_2D_ACTIVE_OBJECTS,
		PHYSICS_2D_COLLISION_PAIRS,
		PHYSICS_2D_ISLAND_COUNT,
		PHYSICS_3D_ACTIVE_OBJECTS,
		PHYSICS_3D_COLLISION_PAIRS,
		PHYSICS_3D_ISLAND_COUNT,
		MONITOR_MAX
	};

	// 0: a plain count, 1: bytes, 2: seconds.
	enum MonitorType {
		MONITOR_TYPE_QUANTITY,
		MONITOR_TYPE_MEMORY,
		MONITOR_TYPE_TIME
	};

	static Performance *get_singleton() { return singleton; }

	// The current value; 0 without a message outside the monitors.
	float get_monitor(Monitor p_monitor) const;
	String get_monitor_name(Monitor p_monitor) const;
	MonitorType get_monitor_type(Monitor p_monitor) const;

	// The longest steps of the last second, in seconds (the frame loop).
	void set_process_time(float p_pt);
	void set_physics_process_time(float p_pt);

	Performance();
	~Performance();
};

VARIANT_ENUM_CAST(Performance::Monitor);

#endif // MAIN_PERFORMANCE_H
