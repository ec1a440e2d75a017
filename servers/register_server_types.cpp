#include "servers/register_server_types.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/project_settings.h"
#include "core/script_debugger_remote.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/arvr_server.h"
#include "servers/audio/audio_effect.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/visual/shader_types.h"
#include "servers/visual_server.h"

// The server classes and their helpers, in a fixed order: scripts and the
// API hash see the registration order. Classes of subsystems that have not
// landed get their lines at their place when they do.

static ShaderTypes *shader_types = nullptr;

// One record per texture for the remote debugger's video-memory report.
static void _debugger_get_resource_usage(List<ScriptDebuggerRemote::ResourceUsage> *r_usage) {
	// A program run without a visual server has no textures to report.
	VisualServer *vs = VisualServer::get_singleton();
	if (!vs) {
		return;
	}
	List<VisualServer::TextureInfo> tinfo;
	vs->texture_debug_usage(&tinfo);

	for (List<VisualServer::TextureInfo>::Element *E = tinfo.front(); E; E = E->next()) {
		ScriptDebuggerRemote::ResourceUsage usage;
		usage.resource_path = E->get().path;
		usage.video_bytes = E->get().bytes;
		usage.rid = E->get().texture;
		usage.type_name = "Texture";
		usage.format_text = itos(int(E->get().size.x)) + "x" + itos(int(E->get().size.y)) + " " + Image::get_format_name(E->get().format);
		r_usage->push_back(usage);
	}
}

// The engine-choice settings, defined before the first engine registers in
// their registry; engines registered earlier (tests) are published at once.
static void _define_physics_engine_setting(const String &p_key) {
	GLOBAL_DEF(p_key, "DEFAULT");
	ProjectSettings::get_singleton()->set_custom_property_info(p_key, PropertyInfo(Variant::STRING, p_key, PROPERTY_HINT_ENUM, "DEFAULT"));
}

void register_server_types() {
	ClassDB::register_virtual_class<VisualServer>();
	ClassDB::register_class<AudioServer>();
	ClassDB::register_virtual_class<PhysicsServer>();
	ClassDB::register_virtual_class<Physics2DServer>();
	ClassDB::register_class<ARVRServer>();

	shader_types = memnew(ShaderTypes);

	ClassDB::register_virtual_class<ARVRInterface>();
	ClassDB::register_virtual_class<AudioStream>();
	ClassDB::register_virtual_class<AudioStreamPlayback>();
	ClassDB::register_class<AudioStreamRandomPitch>();

	ClassDB::register_virtual_class<AudioEffect>();
	ClassDB::register_class<AudioBusLayout>();

	ClassDB::register_virtual_class<Physics2DDirectBodyState>();
	ClassDB::register_virtual_class<Physics2DDirectSpaceState>();
	ClassDB::register_virtual_class<Physics2DShapeQueryResult>();
	ClassDB::register_class<Physics2DTestMotionResult>();
	ClassDB::register_class<Physics2DShapeQueryParameters>();
	ClassDB::register_class<PhysicsShapeQueryParameters>();
	ClassDB::register_virtual_class<PhysicsDirectBodyState>();
	ClassDB::register_virtual_class<PhysicsDirectSpaceState>();
	ClassDB::register_virtual_class<PhysicsShapeQueryResult>();

	ScriptDebuggerRemote::resource_usage_func = _debugger_get_resource_usage;

	_define_physics_engine_setting(Physics2DServerManager::setting_property_name);
	Physics2DServerManager::on_servers_changed();
	_define_physics_engine_setting(PhysicsServerManager::setting_property_name);
	PhysicsServerManager::on_servers_changed();
}

void register_server_singletons() {
	// A server not created (yet) is left out; the others keep their order.
	Object *servers[] = { VisualServer::get_singleton(), AudioServer::get_singleton(), PhysicsServer::get_singleton(), Physics2DServer::get_singleton(), ARVRServer::get_singleton() };
	const char *names[] = { "VisualServer", "AudioServer", "PhysicsServer", "Physics2DServer", "ARVRServer" };
	for (int i = 0; i < 5; i++) {
		if (servers[i]) {
			Engine::get_singleton()->add_singleton(Engine::Singleton(names[i], servers[i]));
		}
	}
}

void unregister_server_types() {
	memdelete(shader_types);
	shader_types = nullptr;
}
