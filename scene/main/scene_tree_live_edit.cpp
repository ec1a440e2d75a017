// Live editing: the editor on the other end of the remote debugger declares
// node and resource paths by id, names the scene it edits and a base node,
// and every change is applied to each instance of that scene under the base.

#include "scene/main/scene_tree.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/memory.h"
#include "core/resource.h"
#include "core/script_debugger.h"
#include "scene/main/node.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"

struct SceneTree::LiveEdit {
	ScriptDebugger::LiveEditFuncs callbacks;
	Map<int, NodePath> node_paths;
	Map<int, String> resource_paths;
	NodePath base_path = NodePath("/root");
	String edited_scene;
	// Scene file to the roots of its instances inside the tree.
	Map<String, Set<Node *>> scene_instances;
	// Nodes taken out by remove-and-keep, owned here, per instance root.
	Map<Node *, Map<ObjectID, Node *>> kept_nodes;
};

namespace {

SceneTree *tree_of(void *p_ud) {
	return static_cast<SceneTree *>(p_ud);
}

void fill_array(Node *p_node, Array &r_array, int p_level) {
	r_array.push_back(p_level);
	r_array.push_back(String(p_node->get_name()));
	r_array.push_back(p_node->get_class());
	r_array.push_back(p_node->get_instance_id());
	for (int i = 0; i < p_node->get_child_count(); i++) {
		fill_array(p_node->get_child(i), r_array, p_level + 1);
	}
}

} // namespace

void SceneTree::_debugger_request_tree(void *p_ud) {
	SceneTree *tree = tree_of(p_ud);
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!tree->root || !debugger) {
		return;
	}
	Array arr;
	fill_array(tree->root, arr, 0);
	debugger->send_message("scene_tree", arr);
}

// --- Registration ---

void SceneTree::_live_edit_register() {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	// Editing the running game from outside is only for a debugged run.
	if (!debugger) {
		return;
	}
	debugger->set_request_scene_tree_message_func(_debugger_request_tree, this);

	live_edit = memnew(LiveEdit);
	ScriptDebugger::LiveEditFuncs &f = live_edit->callbacks;
	f.table_user_data = this;
	f.node_path_entry = [](void *p_ud, const NodePath &p_path, int p_id) { tree_of(p_ud)->_live_edit_node_path_func(p_path, p_id); };
	f.resource_path_entry = [](void *p_ud, const String &p_path, int p_id) { tree_of(p_ud)->_live_edit_res_path_func(p_path, p_id); };
	f.node_property_entry = [](void *p_ud, int p_id, const StringName &p_prop, const Variant &p_value) { tree_of(p_ud)->_live_edit_node_set_func(p_id, p_prop, p_value); };
	f.node_property_resource_entry = [](void *p_ud, int p_id, const StringName &p_prop, const String &p_res) { tree_of(p_ud)->_live_edit_node_set_res_func(p_id, p_prop, p_res); };
	f.node_method_entry = [](void *p_ud, int p_id, const StringName &p_method, VARIANT_ARG_LIST) { tree_of(p_ud)->_live_edit_node_call_func(p_id, p_method, VARIANT_ARG_PASS); };
	f.resource_property_entry = [](void *p_ud, int p_id, const StringName &p_prop, const Variant &p_value) { tree_of(p_ud)->_live_edit_res_set_func(p_id, p_prop, p_value); };
	f.resource_property_resource_entry = [](void *p_ud, int p_id, const StringName &p_prop, const String &p_res) { tree_of(p_ud)->_live_edit_res_set_res_func(p_id, p_prop, p_res); };
	f.resource_method_entry = [](void *p_ud, int p_id, const StringName &p_method, VARIANT_ARG_LIST) { tree_of(p_ud)->_live_edit_res_call_func(p_id, p_method, VARIANT_ARG_PASS); };
	f.root_entry = [](void *p_ud, const NodePath &p_scene_path, const String &p_scene_from) { tree_of(p_ud)->_live_edit_root_func(p_scene_path, p_scene_from); };
	f.create_node_entry = [](void *p_ud, const NodePath &p_parent, const String &p_type, const String &p_name) { tree_of(p_ud)->_live_edit_create_node_func(p_parent, p_type, p_name); };
	f.instance_node_entry = [](void *p_ud, const NodePath &p_parent, const String &p_path, const String &p_name) { tree_of(p_ud)->_live_edit_instance_node_func(p_parent, p_path, p_name); };
	f.remove_node_entry = [](void *p_ud, const NodePath &p_at) { tree_of(p_ud)->_live_edit_remove_node_func(p_at); };
	f.remove_and_keep_node_entry = [](void *p_ud, const NodePath &p_at, uint64_t p_keep_id) { tree_of(p_ud)->_live_edit_remove_and_keep_node_func(p_at, p_keep_id); };
	f.restore_node_entry = [](void *p_ud, uint64_t p_id, const NodePath &p_at, int p_at_pos) { tree_of(p_ud)->_live_edit_restore_node_func(p_id, p_at, p_at_pos); };
	f.duplicate_node_entry = [](void *p_ud, const NodePath &p_at, const String &p_new_name) { tree_of(p_ud)->_live_edit_duplicate_node_func(p_at, p_new_name); };
	f.reparent_node_entry = [](void *p_ud, const NodePath &p_at, const NodePath &p_new_place, const String &p_new_name, int p_at_pos) { tree_of(p_ud)->_live_edit_reparent_node_func(p_at, p_new_place, p_new_name, p_at_pos); };
	debugger->set_live_edit_funcs(&live_edit->callbacks);
}

void SceneTree::_live_edit_unregister() {
	if (!live_edit) {
		return;
	}
	// The debugger may outlive the tree; it must not call into a dead one.
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (debugger) {
		debugger->set_live_edit_funcs(nullptr);
		debugger->set_request_scene_tree_message_func(nullptr, nullptr);
	}
	for (Map<Node *, Map<ObjectID, Node *>>::Element *E = live_edit->kept_nodes.front(); E; E = E->next()) {
		for (Map<ObjectID, Node *>::Element *F = E->get().front(); F; F = F->next()) {
			memdelete(F->get());
		}
	}
	memdelete(live_edit);
	live_edit = nullptr;
}

// --- The cache of scene roots ---

void SceneTree::_live_edit_node_entered(Node *p_node) {
	if (!live_edit || p_node->get_filename() == "") {
		return;
	}
	live_edit->scene_instances[p_node->get_filename()].insert(p_node);
}

void SceneTree::_live_edit_node_exiting(Node *p_node) {
	if (!live_edit) {
		return;
	}
	if (p_node->get_filename() != "") {
		Map<String, Set<Node *>>::Element *E = live_edit->scene_instances.find(p_node->get_filename());
		if (E) {
			E->get().erase(p_node);
			if (E->get().empty()) {
				live_edit->scene_instances.erase(E);
			}
		}
	}
	Map<Node *, Map<ObjectID, Node *>>::Element *F = live_edit->kept_nodes.find(p_node);
	if (F) {
		for (Map<ObjectID, Node *>::Element *G = F->get().front(); G; G = G->next()) {
			memdelete(G->get());
		}
		live_edit->kept_nodes.erase(F);
	}
}

// --- Declarations ---

void SceneTree::_live_edit_node_path_func(const NodePath &p_path, int p_id) {
	live_edit->node_paths[p_id] = p_path;
}

void SceneTree::_live_edit_res_path_func(const String &p_path, int p_id) {
	live_edit->resource_paths[p_id] = p_path;
}

void SceneTree::_live_edit_root_func(const NodePath &p_scene_path, const String &p_scene_from) {
	live_edit->base_path = p_scene_path;
	live_edit->edited_scene = p_scene_from;
}

// --- Node operations ---

// Calls p_func(instance root, node at p_path) for every instance of the
// edited scene under the base node that has a node at p_path. The roots are
// taken up front by id: an operation may delete or add instances.
template <class F>
void SceneTree::_live_edit_for_each(const NodePath &p_path, F p_func) {
	ObjectID base_id = 0;
	if (root->has_node(live_edit->base_path)) {
		base_id = root->get_node(live_edit->base_path)->get_instance_id();
	}
	Map<String, Set<Node *>>::Element *E = live_edit->scene_instances.find(live_edit->edited_scene);
	if (!E) {
		return;
	}
	Vector<ObjectID> instances;
	for (Set<Node *>::Element *I = E->get().front(); I; I = I->next()) {
		instances.push_back(I->get()->get_instance_id());
	}
	for (int i = 0; i < instances.size(); i++) {
		Node *base = nullptr;
		if (base_id) {
			base = Object::cast_to<Node>(ObjectDB::get_instance(base_id));
			if (!base) {
				return; // deleted with an earlier instance; nothing is under it now
			}
		}
		Node *n = Object::cast_to<Node>(ObjectDB::get_instance(instances[i]));
		// Gone, or out of the tree, since the walk began.
		if (!n || !n->is_inside_tree()) {
			continue;
		}
		if (base && !base->is_a_parent_of(n)) {
			continue;
		}
		if (!n->has_node(p_path)) {
			continue;
		}
		p_func(n, n->get_node(p_path));
	}
}

void SceneTree::_live_edit_node_set_func(int p_id, const StringName &p_prop, const Variant &p_value) {
	if (!live_edit->node_paths.has(p_id)) {
		return;
	}
	_live_edit_for_each(live_edit->node_paths[p_id], [&](Node *, Node *p_target) {
		p_target->set(p_prop, p_value);
	});
}

void SceneTree::_live_edit_node_set_res_func(int p_id, const StringName &p_prop, const String &p_value) {
	RES r = ResourceLoader::load(p_value);
	if (!r.is_valid()) {
		return;
	}
	_live_edit_node_set_func(p_id, p_prop, r);
}

void SceneTree::_live_edit_node_call_func(int p_id, const StringName &p_method, VARIANT_ARG_LIST) {
	if (!live_edit->node_paths.has(p_id)) {
		return;
	}
	_live_edit_for_each(live_edit->node_paths[p_id], [&](Node *, Node *p_target) {
		p_target->call(p_method, VARIANT_ARG_PASS);
	});
}

void SceneTree::_live_edit_create_node_func(const NodePath &p_parent, const String &p_type, const String &p_name) {
	_live_edit_for_each(p_parent, [&](Node *, Node *p_target) {
		Object *obj = ClassDB::instance(p_type);
		Node *no = Object::cast_to<Node>(obj);
		if (!no) {
			if (obj) {
				memdelete(obj);
			}
			return;
		}
		no->set_name(p_name);
		p_target->add_child(no);
	});
}

void SceneTree::_live_edit_instance_node_func(const NodePath &p_parent, const String &p_path, const String &p_name) {
	Ref<PackedScene> ps = ResourceLoader::load(p_path);
	if (!ps.is_valid()) {
		return;
	}
	_live_edit_for_each(p_parent, [&](Node *, Node *p_target) {
		Node *no = ps->instance();
		if (!no) {
			return;
		}
		no->set_name(p_name);
		p_target->add_child(no);
	});
}

void SceneTree::_live_edit_remove_node_func(const NodePath &p_at) {
	_live_edit_for_each(p_at, [&](Node *, Node *p_target) {
		memdelete(p_target);
	});
}

void SceneTree::_live_edit_remove_and_keep_node_func(const NodePath &p_at, ObjectID p_keep_id) {
	_live_edit_for_each(p_at, [&](Node *p_instance, Node *p_target) {
		Node *parent = p_target->get_parent();
		if (!parent) {
			return;
		}
		parent->remove_child(p_target);
		// A reused keep id drops the node kept under it before.
		Map<ObjectID, Node *> &kept = live_edit->kept_nodes[p_instance];
		if (kept.has(p_keep_id)) {
			memdelete(kept[p_keep_id]);
		}
		kept[p_keep_id] = p_target;
	});
}

void SceneTree::_live_edit_restore_node_func(ObjectID p_id, const NodePath &p_at, int p_at_pos) {
	_live_edit_for_each(p_at, [&](Node *p_instance, Node *p_target) {
		Map<Node *, Map<ObjectID, Node *>>::Element *E = live_edit->kept_nodes.find(p_instance);
		if (!E || !E->get().has(p_id)) {
			return;
		}
		Node *kept = E->get()[p_id];
		E->get().erase(p_id);
		if (E->get().empty()) {
			live_edit->kept_nodes.erase(E);
		}
		p_target->add_child(kept);
		// Back where it was, as an undone removal should be.
		if (p_at_pos >= 0 && p_at_pos < p_target->get_child_count()) {
			p_target->move_child(kept, p_at_pos);
		}
	});
}

void SceneTree::_live_edit_duplicate_node_func(const NodePath &p_at, const String &p_new_name) {
	_live_edit_for_each(p_at, [&](Node *, Node *p_target) {
		Node *parent = p_target->get_parent();
		if (!parent) {
			return;
		}
		Node *copy = p_target->duplicate(Node::DUPLICATE_SIGNALS);
		if (!copy) {
			return;
		}
		copy->set_name(p_new_name);
		parent->add_child(copy);
	});
}

void SceneTree::_live_edit_reparent_node_func(const NodePath &p_at, const NodePath &p_new_place, const String &p_new_name, int p_at_pos) {
	_live_edit_for_each(p_at, [&](Node *p_instance, Node *p_target) {
		if (!p_instance->has_node(p_new_place)) {
			return;
		}
		Node *new_parent = p_instance->get_node(p_new_place);
		// Under itself would make a cycle.
		if (new_parent == p_target || p_target->is_a_parent_of(new_parent)) {
			return;
		}
		Node *parent = p_target->get_parent();
		if (!parent) {
			return;
		}
		parent->remove_child(p_target);
		p_target->set_name(p_new_name);
		new_parent->add_child(p_target);
		if (p_at_pos >= 0) {
			new_parent->move_child(p_target, p_at_pos);
		}
	});
}

// --- Resource operations ---

namespace {

// The cached resource of the declared id; never loads it.
Resource *cached_resource(const Map<int, String> &p_paths, int p_id) {
	if (!p_paths.has(p_id)) {
		return nullptr;
	}
	String path = p_paths[p_id];
	if (!ResourceCache::has(path)) {
		return nullptr;
	}
	return ResourceCache::get(path);
}

} // namespace

void SceneTree::_live_edit_res_set_func(int p_id, const StringName &p_prop, const Variant &p_value) {
	Resource *r = cached_resource(live_edit->resource_paths, p_id);
	if (r) {
		r->set(p_prop, p_value);
	}
}

void SceneTree::_live_edit_res_set_res_func(int p_id, const StringName &p_prop, const String &p_value) {
	RES r = ResourceLoader::load(p_value);
	if (!r.is_valid()) {
		return;
	}
	_live_edit_res_set_func(p_id, p_prop, r);
}

void SceneTree::_live_edit_res_call_func(int p_id, const StringName &p_method, VARIANT_ARG_LIST) {
	Resource *r = cached_resource(live_edit->resource_paths, p_id);
	if (r) {
		r->call(p_method, VARIANT_ARG_PASS);
	}
}
