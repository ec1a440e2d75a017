#include "main/performance.h"

#include "core/class_db.h"
#include "core/dvector.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/resource.h"
#include "scene/main/scene_tree.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

Performance *Performance::singleton = nullptr;

static const char *const monitor_names[Performance::MONITOR_MAX] = {
	"time/fps",
	"time/process",
	"time/physics_process",
	"memory/static",
	"memory/dynamic",
	"memory/static_max",
	"memory/dynamic_max",
	"memory/msg_buf_max",
	"object/objects",
	"object/resources",
	"object/nodes",
	"raster/objects_drawn",
	"raster/vertices_drawn",
	"raster/mat_changes",
	"raster/shader_changes",
	"raster/surface_changes",
	"raster/draw_calls",
	"video/video_mem",
	"video/texture_mem",
	"video/vertex_mem",
	"video/video_mem_max",
	"physics_2d/active_objects",
	"physics_2d/collision_pairs",
	"physics_2d/islands",
	"physics_3d/active_objects",
	"physics_3d/collision_pairs",
	"physics_3d/islands",
};

static const Performance::MonitorType monitor_types[Performance::MONITOR_MAX] = {
	Performance::MONITOR_TYPE_QUANTITY, // fps
	Performance::MONITOR_TYPE_TIME,
	Performance::MONITOR_TYPE_TIME,
	Performance::MONITOR_TYPE_MEMORY,
	Performance::MONITOR_TYPE_MEMORY,
	Performance::MONITOR_TYPE_MEMORY,
	Performance::MONITOR_TYPE_MEMORY,
	Performance::MONITOR_TYPE_MEMORY,
	Performance::MONITOR_TYPE_QUANTITY, // objects
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY, // render counters
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_MEMORY, // video memory
	Performance::MONITOR_TYPE_MEMORY,
	Performance::MONITOR_TYPE_MEMORY,
	Performance::MONITOR_TYPE_MEMORY,
	Performance::MONITOR_TYPE_QUANTITY, // physics
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY,
	Performance::MONITOR_TYPE_QUANTITY,
};

void Performance::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_monitor", "monitor"), &Performance::get_monitor);

	BIND_ENUM_CONSTANT(TIME_FPS);
	BIND_ENUM_CONSTANT(TIME_PROCESS);
	BIND_ENUM_CONSTANT(TIME_PHYSICS_PROCESS);
	BIND_ENUM_CONSTANT(MEMORY_STATIC);
	BIND_ENUM_CONSTANT(MEMORY_DYNAMIC);
	BIND_ENUM_CONSTANT(MEMORY_STATIC_MAX);
	BIND_ENUM_CONSTANT(MEMORY_DYNAMIC_MAX);
	BIND_ENUM_CONSTANT(MEMORY_MESSAGE_BUFFER_MAX);
	BIND_ENUM_CONSTANT(OBJECT_COUNT);
	BIND_ENUM_CONSTANT(OBJECT_RESOURCE_COUNT);
	BIND_ENUM_CONSTANT(OBJECT_NODE_COUNT);
	BIND_ENUM_CONSTANT(RENDER_OBJECTS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_VERTICES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_MATERIAL_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_SHADER_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_SURFACE_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_DRAW_CALLS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_VIDEO_MEM_USED);
	BIND_ENUM_CONSTANT(RENDER_TEXTURE_MEM_USED);
	BIND_ENUM_CONSTANT(RENDER_VERTEX_MEM_USED);
	BIND_ENUM_CONSTANT(RENDER_USAGE_VIDEO_MEM_TOTAL);
	BIND_ENUM_CONSTANT(PHYSICS_2D_ACTIVE_OBJECTS);
	BIND_ENUM_CONSTANT(PHYSICS_2D_COLLISION_PAIRS);
	BIND_ENUM_CONSTANT(PHYSICS_2D_ISLAND_COUNT);
	BIND_ENUM_CONSTANT(PHYSICS_3D_ACTIVE_OBJECTS);
	BIND_ENUM_CONSTANT(PHYSICS_3D_COLLISION_PAIRS);
	BIND_ENUM_CONSTANT(PHYSICS_3D_ISLAND_COUNT);
	BIND_ENUM_CONSTANT(MONITOR_MAX);
}

// Nodes live in a scene tree, which answers here once it exists; any other
// main loop has none.
// Nodes inside the running tree; a main loop that is not a tree has none.
static float _get_node_count() {
	MainLoop *ml = OS::get_singleton()->get_main_loop();
	SceneTree *tree = Object::cast_to<SceneTree>(ml);
	return tree ? float(tree->get_node_count()) : 0;
}

static float _render_info(VisualServer::RenderInfo p_info) {
	VisualServer *vs = VisualServer::get_singleton();
	return vs ? float(vs->get_render_info(p_info)) : 0;
}

static float _physics_2d_info(Physics2DServer::ProcessInfo p_info) {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	return ps ? float(ps->get_process_info(p_info)) : 0;
}

static float _physics_3d_info(PhysicsServer::ProcessInfo p_info) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? float(ps->get_process_info(p_info)) : 0;
}

static float _message_buffer_max() {
	MessageQueue *mq = MessageQueue::get_singleton();
	return mq ? float(mq->get_max_buffer_usage()) : 0;
}

float Performance::get_monitor(Monitor p_monitor) const {
	switch (p_monitor) {
		case TIME_FPS: return Engine::get_singleton()->get_frames_per_second();
		case TIME_PROCESS: return _process_time;
		case TIME_PHYSICS_PROCESS: return _physics_process_time;
		case MEMORY_STATIC: return float(Memory::get_mem_usage());
		case MEMORY_DYNAMIC: return float(MemoryPool::total_memory);
		case MEMORY_STATIC_MAX: return float(Memory::get_mem_max_usage());
		case MEMORY_DYNAMIC_MAX: return float(MemoryPool::max_memory);
		case MEMORY_MESSAGE_BUFFER_MAX: return _message_buffer_max();
		case OBJECT_COUNT: return float(ObjectDB::get_object_count());
		case OBJECT_RESOURCE_COUNT: return float(ResourceCache::get_cached_resource_count());
		case OBJECT_NODE_COUNT: return _get_node_count();
		case RENDER_OBJECTS_IN_FRAME: return _render_info(VisualServer::INFO_OBJECTS_IN_FRAME);
		case RENDER_VERTICES_IN_FRAME: return _render_info(VisualServer::INFO_VERTICES_IN_FRAME);
		case RENDER_MATERIAL_CHANGES_IN_FRAME: return _render_info(VisualServer::INFO_MATERIAL_CHANGES_IN_FRAME);
		case RENDER_SHADER_CHANGES_IN_FRAME: return _render_info(VisualServer::INFO_SHADER_CHANGES_IN_FRAME);
		case RENDER_SURFACE_CHANGES_IN_FRAME: return _render_info(VisualServer::INFO_SURFACE_CHANGES_IN_FRAME);
		case RENDER_DRAW_CALLS_IN_FRAME: return _render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME);
		case RENDER_VIDEO_MEM_USED: return _render_info(VisualServer::INFO_VIDEO_MEM_USED);
		case RENDER_TEXTURE_MEM_USED: return _render_info(VisualServer::INFO_TEXTURE_MEM_USED);
		case RENDER_VERTEX_MEM_USED: return _render_info(VisualServer::INFO_VERTEX_MEM_USED);
		case RENDER_USAGE_VIDEO_MEM_TOTAL: return _render_info(VisualServer::INFO_USAGE_VIDEO_MEM_TOTAL);
		case PHYSICS_2D_ACTIVE_OBJECTS: return _physics_2d_info(Physics2DServer::INFO_ACTIVE_OBJECTS);
		case PHYSICS_2D_COLLISION_PAIRS: return _physics_2d_info(Physics2DServer::INFO_COLLISION_PAIRS);
		case PHYSICS_2D_ISLAND_COUNT: return _physics_2d_info(Physics2DServer::INFO_ISLAND_COUNT);
		case PHYSICS_3D_ACTIVE_OBJECTS: return _physics_3d_info(PhysicsServer::INFO_ACTIVE_OBJECTS);
		case PHYSICS_3D_COLLISION_PAIRS: return _physics_3d_info(PhysicsServer::INFO_COLLISION_PAIRS);
		case PHYSICS_3D_ISLAND_COUNT: return _physics_3d_info(PhysicsServer::INFO_ISLAND_COUNT);
		default: return 0;
	}
}

String Performance::get_monitor_name(Monitor p_monitor) const {
	ERR_FAIL_INDEX_V(p_monitor, MONITOR_MAX, String());
	return monitor_names[p_monitor];
}

Performance::MonitorType Performance::get_monitor_type(Monitor p_monitor) const {
	ERR_FAIL_INDEX_V(p_monitor, MONITOR_MAX, MONITOR_TYPE_QUANTITY);
	return monitor_types[p_monitor];
}

void Performance::set_process_time(float p_pt) {
	_process_time = p_pt;
}

void Performance::set_physics_process_time(float p_pt) {
	_physics_process_time = p_pt;
}

Performance::Performance() {
	singleton = this;
}

Performance::~Performance() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
