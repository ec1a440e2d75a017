#include "scene/2d/visibility_notifier_2d.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"

// --- VisibilityNotifier2D ---

void VisibilityNotifier2D::_enter_viewport(Viewport *p_viewport) {
	ERR_FAIL_COND(viewports.has(p_viewport));
	viewports.insert(p_viewport);
	if (viewports.size() == 1) {
		emit_signal(SceneStringNames::get_singleton()->screen_entered);
		_screen_enter();
	}
	emit_signal(SceneStringNames::get_singleton()->viewport_entered, p_viewport);
}

void VisibilityNotifier2D::_exit_viewport(Viewport *p_viewport) {
	ERR_FAIL_COND(!viewports.has(p_viewport));
	viewports.erase(p_viewport);
	emit_signal(SceneStringNames::get_singleton()->viewport_exited, p_viewport);
	if (viewports.size() == 0) {
		emit_signal(SceneStringNames::get_singleton()->screen_exited);
		_screen_exit();
	}
}

void VisibilityNotifier2D::set_rect(const Rect2 &p_rect) {
	rect = p_rect;
	if (is_inside_tree()) {
		get_world_2d()->_update_notifier(this, _global_rect());
	}
}

void VisibilityNotifier2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			get_world_2d()->_register_notifier(this, _global_rect());
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			get_world_2d()->_update_notifier(this, _global_rect());
			break;
		case NOTIFICATION_EXIT_TREE:
			get_world_2d()->_remove_notifier(this);
			break;
	}
}

void VisibilityNotifier2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_rect", "rect"), &VisibilityNotifier2D::set_rect);
	ClassDB::bind_method(D_METHOD("get_rect"), &VisibilityNotifier2D::get_rect);
	ClassDB::bind_method(D_METHOD("is_on_screen"), &VisibilityNotifier2D::is_on_screen);

	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "rect"), "set_rect", "get_rect");

	ADD_SIGNAL(MethodInfo("viewport_entered", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ADD_SIGNAL(MethodInfo("viewport_exited", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport")));
	ADD_SIGNAL(MethodInfo("screen_entered"));
	ADD_SIGNAL(MethodInfo("screen_exited"));
}

VisibilityNotifier2D::VisibilityNotifier2D() {
	set_notify_transform(true);
}

// --- VisibilityEnabler2D ---

// The node kinds below belong to other parts of the engine; they are told
// apart by class name and driven through their bound methods.

void VisibilityEnabler2D::_set_parent_processing(bool p_enabled) {
	Node *parent = get_parent();
	if (!parent) {
		return;
	}
	if (enabler[ENABLER_PARENT_PHYSICS_PROCESS]) {
		parent->set_physics_process(p_enabled);
	}
	if (enabler[ENABLER_PARENT_PROCESS]) {
		parent->set_process(p_enabled);
	}
}

void VisibilityEnabler2D::_screen_enter() {
	for (Set<Node *>::Element *E = nodes.front(); E; E = E->next()) {
		_change_node_state(E->get(), true);
	}
	_set_parent_processing(true);
	visible = true;
}

void VisibilityEnabler2D::_screen_exit() {
	for (Set<Node *>::Element *E = nodes.front(); E; E = E->next()) {
		_change_node_state(E->get(), false);
	}
	// Leaving the tree already handed the parent its processing back.
	if (!leaving) {
		_set_parent_processing(false);
	}
	visible = false;
}

void VisibilityEnabler2D::_find_nodes(Node *p_node) {
	bool add = false;
	if (enabler[ENABLER_FREEZE_BODIES] && p_node->is_class("RigidBody2D")) {
		// Bodies that can fall asleep by themselves are left alone.
		int mode = p_node->call("get_mode");
		bool can_sleep = p_node->call("is_able_to_sleep");
		add = mode == 2 || (mode == 0 && !can_sleep);
	}
	if (enabler[ENABLER_PAUSE_ANIMATIONS] && p_node->is_class("AnimationPlayer")) {
		add = true;
	}
	if (enabler[ENABLER_PAUSE_ANIMATED_SPRITES] && p_node->is_class("AnimatedSprite")) {
		add = true;
	}
	if (enabler[ENABLER_PAUSE_PARTICLES] && p_node->is_class("Particles2D")) {
		add = true;
	}

	if (add) {
		p_node->connect(SceneStringNames::get_singleton()->tree_exiting, this, "_node_removed", varray(p_node), CONNECT_ONESHOT);
		nodes.insert(p_node);
		_change_node_state(p_node, false);
	}

	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *c = p_node->get_child(i);
		if (c->get_filename() != String()) {
			continue; // an instanced scene looks after itself
		}
		_find_nodes(c);
	}
}

void VisibilityEnabler2D::_change_node_state(Node *p_node, bool p_enabled) {
	ERR_FAIL_COND(!nodes.has(p_node));
	if (p_node->is_class("RigidBody2D")) {
		p_node->call("set_sleeping", !p_enabled);
	} else if (p_node->is_class("AnimationPlayer")) {
		p_node->call("set_active", p_enabled);
	} else if (p_node->is_class("AnimatedSprite")) {
		if (p_enabled) {
			p_node->call("play", String());
		} else {
			p_node->call("stop");
		}
	} else if (p_node->is_class("Particles2D")) {
		p_node->call("set_emitting", p_enabled);
	}
}

void VisibilityEnabler2D::_node_removed(Node *p_node) {
	if (!visible) {
		_change_node_state(p_node, true);
	}
	nodes.erase(p_node);
}

void VisibilityEnabler2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		leaving = false;
		Node *from = this;
		while (from->get_parent() && from->get_filename() == String()) {
			from = from->get_parent();
		}
		_find_nodes(from);
		_set_parent_processing(false);
		return;
	}
	if (p_what != NOTIFICATION_EXIT_TREE) {
		return;
	}
	for (Set<Node *>::Element *E = nodes.front(); E; E = E->next()) {
		if (!visible) {
			_change_node_state(E->get(), true);
		}
		E->get()->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, "_node_removed");
	}
	nodes.clear();
	// The parent resumes too, or an enabler removed off screen would leave
	// it stopped for good; the notifier's exit that follows must not stop
	// it again.
	if (!visible) {
		_set_parent_processing(true);
	}
	leaving = true;
}

void VisibilityEnabler2D::set_enabler(Enabler p_enabler, bool p_enable) {
	ERR_FAIL_INDEX(p_enabler, ENABLER_MAX);
	enabler[p_enabler] = p_enable;
}

bool VisibilityEnabler2D::is_enabler_enabled(Enabler p_enabler) const {
	ERR_FAIL_INDEX_V(p_enabler, ENABLER_MAX, false);
	return enabler[p_enabler];
}

void VisibilityEnabler2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_enabler", "enabler", "enabled"), &VisibilityEnabler2D::set_enabler);
	ClassDB::bind_method(D_METHOD("is_enabler_enabled", "enabler"), &VisibilityEnabler2D::is_enabler_enabled);
	ClassDB::bind_method(D_METHOD("_node_removed"), &VisibilityEnabler2D::_node_removed);

	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_animations"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATIONS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "freeze_bodies"), "set_enabler", "is_enabler_enabled", ENABLER_FREEZE_BODIES);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_particles"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_PARTICLES);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_animated_sprites"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATED_SPRITES);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "process_parent"), "set_enabler", "is_enabler_enabled", ENABLER_PARENT_PROCESS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "physics_process_parent"), "set_enabler", "is_enabler_enabled", ENABLER_PARENT_PHYSICS_PROCESS);

	BIND_ENUM_CONSTANT(ENABLER_PAUSE_ANIMATIONS);
	BIND_ENUM_CONSTANT(ENABLER_FREEZE_BODIES);
	BIND_ENUM_CONSTANT(ENABLER_PAUSE_PARTICLES);
	BIND_ENUM_CONSTANT(ENABLER_PARENT_PROCESS);
	BIND_ENUM_CONSTANT(ENABLER_PARENT_PHYSICS_PROCESS);
	BIND_ENUM_CONSTANT(ENABLER_PAUSE_ANIMATED_SPRITES);
	BIND_ENUM_CONSTANT(ENABLER_MAX);
}
