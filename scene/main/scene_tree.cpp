#include "scene/main/scene_tree.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "scene/main/node.h"
#include "scene/main/viewport.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/environment.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/world.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

SceneTree *SceneTree::singleton = nullptr;
SceneTree::IdleCallback SceneTree::idle_callbacks[SceneTree::MAX_IDLE_CALLBACKS];
int SceneTree::idle_callback_count = 0;

// Answered by spatial and canvas-item nodes.
static const int NOTIFICATION_TRANSFORM_CHANGED = 29;

// --- Main-loop hooks ---

void SceneTree::init() {
	input_handled = false;
	paused = false;
	root->_set_tree(this);
	MainLoop::init();
}

bool SceneTree::iteration(float p_time) {
	frame_count++;
	flush_transform_notifications();

	MainLoop::iteration(p_time);
	physics_step_time = p_time;

	emit_signal("physics_frame");

	_notify_group_pause("physics_process_internal", Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS);
	_notify_group_pause("physics_process", Node::NOTIFICATION_PHYSICS_PROCESS);
	_flush_ugc();
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "update_worlds");

	_flush_delete_queue();
	_call_idle_callbacks();

	return quit_requested;
}

bool SceneTree::idle(float p_time) {
	MainLoop::idle(p_time);
	idle_step_time = p_time;

	_network_poll();

	emit_signal("idle_frame");

	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();

	_notify_group_pause("idle_process_internal", Node::NOTIFICATION_INTERNAL_PROCESS);
	_notify_group_pause("idle_process", Node::NOTIFICATION_PROCESS);

	OS::VideoMode mode = OS::get_singleton()->get_video_mode();
	Size2 win_size((float)mode.width, (float)mode.height);
	if (win_size != last_window_size) {
		last_window_size = win_size;
		_update_root_rect();
		if (use_font_oversampling) {
			_update_font_oversampling();
			DynamicFont::update_oversampling();
		}
		emit_signal("screen_resized");
	}

	_flush_ugc();
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "update_worlds");

	_flush_delete_queue();
	_count_timers(p_time);
	_call_idle_callbacks();

	return quit_requested;
}

void SceneTree::finish() {
	_flush_delete_queue();
	_flush_ugc();
	MainLoop::finish();
	if (root) {
		// The whole tree leaves first, so every exit notification finds it.
		root->_set_tree(nullptr);
		memdelete(root);
		root = nullptr;
	}
}

// --- Input ---

void SceneTree::input_event(const Ref<InputEvent> &p_event) {
	event_count++;
	input_handled = false;

	MainLoop::input_event(p_event);

	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_vp_input", p_event);

	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (debugger && debugger->is_remote()) {
		// The debugger's quit key works whether or not the game used the key.
		Ref<InputEventKey> k = p_event;
		if (k.is_valid() && k->is_pressed() && !k->is_echo() && k->get_scancode() == KEY_F8) {
			debugger->request_quit();
		}
	}

	_flush_ugc();
	if (!input_handled) {
		call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_vp_unhandled_input", p_event);
		_flush_ugc();
	}

	_call_idle_callbacks();
}

void SceneTree::input_text(const String &p_text) {
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_vp_input_text", p_text);
}

void SceneTree::drop_files(const Vector<String> &p_files, int p_from_screen) {
	PoolStringArray files;
	for (int i = 0; i < p_files.size(); i++) {
		files.push_back(p_files[i]);
	}
	emit_signal("files_dropped", files, p_from_screen);
	MainLoop::drop_files(p_files, p_from_screen);
}

void SceneTree::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_WM_FOCUS_IN: {
			Input *input = Input::get_singleton();
			if (input) {
				input->ensure_touch_mouse_raised();
			}
			root->propagate_notification(p_notification);
		} break;
		case NOTIFICATION_WM_MOUSE_ENTER:
		case NOTIFICATION_WM_MOUSE_EXIT:
		case NOTIFICATION_WM_FOCUS_OUT:
		case NOTIFICATION_OS_MEMORY_WARNING:
		case NOTIFICATION_WM_ABOUT: {
			root->propagate_notification(p_notification);
		} break;
		case NOTIFICATION_WM_QUIT_REQUEST: {
			root->propagate_notification(p_notification);
			if (auto_accept_quit) {
				quit_requested = true;
			}
		} break;
		case NOTIFICATION_WM_GO_BACK_REQUEST: {
			root->propagate_notification(p_notification);
			if (quit_on_go_back) {
				quit_requested = true;
			}
		} break;
		case NOTIFICATION_WM_UNFOCUS_REQUEST: {
			notify_group_flags(GROUP_CALL_REALTIME | GROUP_CALL_MULTILEVEL, "input", NOTIFICATION_WM_UNFOCUS_REQUEST);
		} break;
		case NOTIFICATION_TRANSLATION_CHANGED: {
			root->propagate_notification(Node::NOTIFICATION_TRANSLATION_CHANGED);
		} break;
		default:
			break;
	}
}

// --- Pause ---

void SceneTree::set_pause(bool p_enabled) {
	if (p_enabled == paused) {
		return;
	}
	paused = p_enabled;
	// No engine is registered in some programs: nothing to stop then.
	if (PhysicsServer::get_singleton()) {
		PhysicsServer::get_singleton()->set_active(!p_enabled);
	}
	if (Physics2DServer::get_singleton()) {
		Physics2DServer::get_singleton()->set_active(!p_enabled);
	}
	if (root) {
		root->propagate_notification(p_enabled ? Node::NOTIFICATION_PAUSED : Node::NOTIFICATION_UNPAUSED);
	}
}

// --- Deferred deletion ---

void SceneTree::queue_delete(Object *p_object) {
	ThreadSafeMethod lock(&tree_lock);
	ERR_FAIL_NULL(p_object);
	// Deleting a reference-counted object would leave its holders with a
	// freed pointer; they free it by dropping their references.
	ERR_EXPLAIN("Can't queue a Reference for deletion: it is freed when its last reference is dropped.");
	ERR_FAIL_COND(Object::cast_to<Reference>(p_object));
	p_object->queued_for_deletion = true;
	deletion_queue.push_back(p_object->get_instance_id());
}

void SceneTree::_flush_delete_queue() {
	ThreadSafeMethod lock(&tree_lock);
	// Deleting an object may queue more; they go in this same flush.
	while (deletion_queue.size()) {
		Object *obj = ObjectDB::get_instance(deletion_queue.front()->get());
		if (obj) {
			memdelete(obj);
		}
		deletion_queue.erase(deletion_queue.front());
	}
}

// --- Scene changes ---

void SceneTree::_change_scene(Node *p_to) {
	if (current_scene) {
		memdelete(current_scene);
		current_scene = nullptr;
	}
	if (p_to) {
		current_scene = p_to;
		root->add_child(p_to);
	}
}

Error SceneTree::change_scene(const String &p_path) {
	Ref<PackedScene> new_scene = ResourceLoader::load(p_path);
	if (new_scene.is_null()) {
		return ERR_CANT_OPEN;
	}
	return change_scene_to(new_scene);
}

Error SceneTree::change_scene_to(const Ref<PackedScene> &p_scene) {
	Node *new_scene = nullptr;
	if (p_scene.is_valid()) {
		new_scene = p_scene->instance();
		ERR_FAIL_COND_V(!new_scene, ERR_CANT_CREATE);
	}
	// The switch waits for the flush: the caller is often inside the scene
	// about to be deleted.
	call_deferred("_change_scene", new_scene);
	return OK;
}

Error SceneTree::reload_current_scene() {
	ERR_FAIL_COND_V(!current_scene, ERR_UNCONFIGURED);
	return change_scene(current_scene->get_filename());
}

void SceneTree::set_current_scene(Node *p_scene) {
	ERR_FAIL_COND(p_scene && p_scene->get_parent() != root);
	current_scene = p_scene;
}

void SceneTree::add_current_scene(Node *p_current) {
	current_scene = p_current;
	root->add_child(p_current);
}

// --- Hooks called by Node ---

void SceneTree::tree_changed() {
	emit_signal(tree_changed_signal);
}

void SceneTree::node_added(Node *p_node) {
	emit_signal(node_added_signal, p_node);
}

void SceneTree::node_removed(Node *p_node) {
	if (current_scene == p_node) {
		current_scene = nullptr;
	}
	emit_signal(node_removed_signal, p_node);
	// The passes running now must not reach it again.
	if (call_depth > 0) {
		call_skip.insert(p_node);
	}
}

// --- Transform notifications ---

void SceneTree::flush_transform_notifications() {
	SelfList<Node> *n = transform_change_list.first();
	while (n) {
		// Taken before the notification: the node may link itself in again,
		// at the front, for the next flush.
		SelfList<Node> *next = n->next();
		transform_change_list.remove(n);
		n->self()->notification(NOTIFICATION_TRANSFORM_CHANGED);
		n = next;
	}
}

// --- Idle callbacks ---

void SceneTree::add_idle_callback(IdleCallback p_callback) {
	ERR_FAIL_COND(idle_callback_count >= MAX_IDLE_CALLBACKS);
	idle_callbacks[idle_callback_count++] = p_callback;
}

void SceneTree::_call_idle_callbacks() {
	for (int i = 0; i < idle_callback_count; i++) {
		idle_callbacks[i]();
	}
}

// --- Font oversampling ---

void SceneTree::_update_font_oversampling() {
	float visible_width = root->get_visible_rect().size.x;
	// A root of no width has nothing to scale fonts for.
	DynamicFontAtSize::font_oversampling = visible_width > 0 ? OS::get_singleton()->get_window_size().x / visible_width : 1.0f;
}

void SceneTree::set_use_font_oversampling(bool p_oversampling) {
	use_font_oversampling = p_oversampling;
	if (use_font_oversampling) {
		_update_font_oversampling();
	} else {
		DynamicFontAtSize::font_oversampling = 1.0;
	}
}

// --- Life ---

void SceneTree::_read_quality_settings() {
	int ref_atlas_size = GLOBAL_DEF("rendering/quality/reflections/atlas_size", 2048);
	int ref_atlas_subdiv = GLOBAL_DEF("rendering/quality/reflections/atlas_subdiv", 8);

	int msaa_mode = GLOBAL_DEF("rendering/quality/filters/msaa", 0);
	ProjectSettings::get_singleton()->set_custom_property_info("rendering/quality/filters/msaa", PropertyInfo(Variant::INT, "rendering/quality/filters/msaa", PROPERTY_HINT_ENUM, "Disabled,2x,4x,8x,16x"));
	root->set_msaa(Viewport::MSAA(msaa_mode));

	GLOBAL_DEF("rendering/quality/depth/hdr", true);
	GLOBAL_DEF("rendering/quality/depth/hdr.mobile", false);
	// Read back so that a feature-tagged variant of the key wins.
	bool hdr = GLOBAL_GET("rendering/quality/depth/hdr");
	root->set_hdr(hdr);

	VisualServer *vs = VisualServer::get_singleton();
	if (vs && root->get_world().is_valid()) {
		vs->scenario_set_reflection_atlas_size(root->get_world()->get_scenario(), ref_atlas_size, ref_atlas_subdiv);
	}

	List<String> exts;
	ResourceLoader::get_recognized_extensions_for_type("Environment", &exts);
	String ext_hint;
	for (List<String>::Element *E = exts.front(); E; E = E->next()) {
		if (ext_hint != String()) {
			ext_hint += ",";
		}
		ext_hint += "*." + E->get();
	}
	String env_path = GLOBAL_DEF("rendering/environment/default_environment", "");
	ProjectSettings::get_singleton()->set_custom_property_info("rendering/environment/default_environment", PropertyInfo(Variant::STRING, "rendering/viewport/default_environment", PROPERTY_HINT_FILE, ext_hint));
	env_path = env_path.strip_edges();
	if (env_path != String()) {
		Ref<Environment> env = ResourceLoader::load(env_path);
		if (env.is_valid()) {
			root->get_world()->set_fallback_environment(env);
		} else {
			ERR_PRINT(RTR("Default Environment as specified in Project Settings (Rendering -> Environment -> Default Environment) could not be loaded."));
		}
	}
}

SceneTree::SceneTree() {
	singleton = this;
	_read_debug_settings();

	tree_changed_signal = "tree_changed";
	node_added_signal = "node_added";
	node_removed_signal = "node_removed";

	root = memnew(Viewport);
	root->set_name("root");
	if (!root->get_world().is_valid()) {
		root->set_world(Ref<World>(memnew(World)));
	}
	root->set_as_audio_listener(true);
	root->set_as_audio_listener_2d(true);
	current_scene = nullptr;

	_read_quality_settings();

	stretch_mode = STRETCH_MODE_DISABLED;
	stretch_aspect = STRETCH_ASPECT_IGNORE;
	stretch_shrink = 1.0;
	OS::VideoMode mode = OS::get_singleton()->get_video_mode();
	last_window_size = Size2((float)mode.width, (float)mode.height);
	_update_root_rect();

	root->set_physics_object_picking(GLOBAL_DEF("physics/common/enable_object_picking", true));
	_live_edit_register();
}

SceneTree::~SceneTree() {
	_live_edit_unregister();
	// A tree that never ran (made and freed by a script) still owns its
	// root and everything below it.
	if (root) {
		memdelete(root);
		root = nullptr;
	}
	// Nodes outside any tree ask for the singleton when they queue their
	// deletion; it must not outlive the tree.
	if (singleton == this) {
		singleton = nullptr;
	}
}
