#include "scene/resources/scene_format_text.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "scene/resources/packed_scene.h"

ResourceFormatSaverText *ResourceFormatSaverText::singleton = nullptr;

// Built into another file: no path, or the "<file>::<id>" form.
static bool _is_built_in(const Ref<Resource> &p_resource) {
	String path = p_resource->get_path();
	return path.length() == 0 || path.find("::") != -1;
}

// Quoted texts are escaped so that any name reads back as it was written.
static String _quoted(const String &p_text) {
	return "\"" + p_text.c_escape_multiline() + "\"";
}

String _valprop(const String &p_name) {
	for (int i = 0; i < p_name.length(); i++) {
		CharType c = p_name[i];
		if (c < 33 || c > 126 || c == '=' || c == '"') {
			return _quoted(p_name);
		}
	}
	return p_name;
}

// --- Discovery ---

void ResourceFormatSaverTextInstance::_find_resources(const Variant &p_value, bool p_main) {
	switch (p_value.get_type()) {
		case Variant::OBJECT: {
			Ref<Resource> res = p_value;
			if (res.is_null() || external_ids.has(res)) {
				return;
			}
			if (!p_main && !bundle_all && !_is_built_in(res)) {
				int id = external_ids.size();
				external_ids[res] = id;
				return;
			}
			if (resource_set.has(res)) {
				return;
			}
			List<PropertyInfo> props;
			res->get_property_list(&props);
			props.sort();
			for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				if (E->get().usage & PROPERTY_USAGE_STORAGE) {
					_find_resources(res->get(E->get().name));
				}
			}
			resource_set.insert(res);
			save_order.push_back(res);
		} break;
		case Variant::ARRAY: {
			Array array = p_value;
			for (int i = 0; i < array.size(); i++) {
				_find_resources(array[i]);
			}
		} break;
		case Variant::DICTIONARY: {
			Dictionary dict = p_value;
			List<Variant> keys;
			dict.get_key_list(&keys);
			// Keys too: a resource used only as a key must be written.
			for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_find_resources(E->get());
				_find_resources(dict[E->get()]);
			}
		} break;
		default: {
		}
	}
}

// --- References ---

String ResourceFormatSaverTextInstance::_write_resource(const Ref<Resource> &p_resource) {
	if (external_ids.has(p_resource)) {
		return "ExtResource( " + itos(external_ids[p_resource] + 1) + " )";
	}
	if (internal_ids.has(p_resource)) {
		return "SubResource( " + itos(internal_ids[p_resource]) + " )";
	}
	if (!_is_built_in(p_resource)) {
		String path = p_resource->get_path();
		if (use_relative_paths) {
			path = file_local_path.path_to_file(path);
		}
		return "Resource( " + _quoted(path) + " )";
	}
	ERR_PRINT("Resource was not pre cached for the resource section, bug?");
	return "null";
}

String ResourceFormatSaverTextInstance::_write_resources(void *p_self, const Ref<Resource> &p_resource) {
	return static_cast<ResourceFormatSaverTextInstance *>(p_self)->_write_resource(p_resource);
}

String ResourceFormatSaverTextInstance::_write_value(const Variant &p_value) {
	String text;
	VariantWriter::write_to_string(p_value, text, _write_resources, this);
	return text;
}

// --- Writing ---

void ResourceFormatSaverTextInstance::_write_header(const Ref<Resource> &p_resource) {
	int steps = save_order.size() + external_ids.size();
	String title = scene_to_save.is_valid() ? "[zv_scene " : "[zv_resource type=" + _quoted(p_resource->get_class()) + " ";
	if (steps > 1) {
		title += "load_steps=" + itos(steps) + " ";
	}
	out_file->store_string(title + "format=2");
	out_file->store_line("]\n");
}

void ResourceFormatSaverTextInstance::_write_externals() {
	Vector<Ref<Resource>> by_id;
	by_id.resize(external_ids.size());
	for (const Map<Ref<Resource>, int>::Element *E = external_ids.front(); E; E = E->next()) {
		by_id.set(E->get(), E->key());
	}
	for (int i = 0; i < by_id.size(); i++) {
		const Ref<Resource> &res = by_id[i];
		out_file->store_string("[ext_resource path=" + _quoted(res->get_path()) + " type=" + _quoted(res->get_save_class()) + " id=" + itos(i + 1) + "]\n");
	}
	if (by_id.size()) {
		out_file->store_line(String());
	}
}

// A repeated sub-index goes to the first resource that carries it.
void ResourceFormatSaverTextInstance::_assign_subindices() {
	Set<int> taken;
	for (const List<Ref<Resource>>::Element *E = save_order.front(); E && E->next(); E = E->next()) {
		Ref<Resource> res = E->get();
		if (!_is_built_in(res) || res->get_subindex() == 0) {
			continue;
		}
		if (taken.has(res->get_subindex())) {
			res->set_subindex(0);
		} else {
			taken.insert(res->get_subindex());
		}
	}
}

void ResourceFormatSaverTextInstance::_write_properties(const Ref<Resource> &p_resource) {
	List<PropertyInfo> props;
	p_resource->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if ((omit_editor_props && pi.name.begins_with("__editor")) || !(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant value = p_resource->get(pi.name);
		if (((pi.usage & PROPERTY_USAGE_STORE_IF_NONZERO) && value.is_zero()) || ((pi.usage & PROPERTY_USAGE_STORE_IF_NONONE) && value.is_one())) {
			continue;
		}
		if (value.get_type() == Variant::OBJECT && value.is_zero() && !(pi.usage & PROPERTY_USAGE_KEEP_NULL)) {
			continue;
		}
		out_file->store_string(_valprop(pi.name) + " = " + _write_value(value) + "\n");
	}
	out_file->store_string("\n");
}

void ResourceFormatSaverTextInstance::_write_sections(const String &p_path) {
	Set<int> taken;
	for (const List<Ref<Resource>>::Element *E = save_order.front(); E; E = E->next()) {
		if (E->get()->get_subindex() != 0 && _is_built_in(E->get()) && E->next()) {
			taken.insert(E->get()->get_subindex());
		}
	}
	for (const List<Ref<Resource>>::Element *E = save_order.front(); E; E = E->next()) {
		Ref<Resource> res = E->get();
		ERR_CONTINUE(!resource_set.has(res));
		if (!E->next()) {
			if (scene_to_save.is_valid()) {
				return;
			}
			out_file->store_line("[resource]\n");
		} else {
			if (res->get_subindex() == 0) {
				int id = taken.empty() ? 1 : taken.back()->get() + 1;
				res->set_subindex(id);
				taken.insert(id);
			}
			int id = res->get_subindex();
			out_file->store_line("[sub_resource type=" + _quoted(res->get_class()) + " id=" + itos(id) + "]\n");
			if (assign_sub_paths) {
				res->set_path(p_path + "::" + itos(id), true);
			}
			internal_ids[res] = id;
		}
		_write_properties(res);
	}
}

void ResourceFormatSaverTextInstance::_write_nodes() {
	Ref<SceneState> state = scene_to_save->get_state();
	for (int i = 0; i < state->get_node_count(); i++) {
		String tag = "[node name=" + _quoted(state->get_node_name(i));
		StringName type = state->get_node_type(i);
		if (type != StringName()) {
			tag += " type=" + _quoted(type);
		}
		NodePath parent = state->get_node_path(i, true);
		if (!parent.is_empty()) {
			tag += " parent=" + _quoted(String(parent.simplified()));
		}
		NodePath owner = state->get_node_owner_path(i);
		if (!owner.is_empty() && owner != NodePath(".")) {
			tag += " owner=" + _quoted(String(owner.simplified()));
		}
		if (state->get_node_index(i) >= 0) {
			tag += " index=\"" + itos(state->get_node_index(i)) + "\"";
		}
		Vector<StringName> groups = state->get_node_groups(i);
		if (groups.size()) {
			tag += " groups=[\n";
			for (int j = 0; j < groups.size(); j++) {
				tag += "\"" + String(groups[j]).c_escape() + "\",\n";
			}
			tag += "]";
		}
		out_file->store_string(tag);
		String placeholder = state->get_node_instance_placeholder(i);
		if (placeholder != String()) {
			out_file->store_string(" instance_placeholder=");
			out_file->store_string(_write_value(placeholder));
		}
		Ref<PackedScene> instance = state->get_node_instance(i);
		if (instance.is_valid()) {
			out_file->store_string(" instance=");
			out_file->store_string(_write_value(instance));
		}
		out_file->store_line("]\n");
		for (int j = 0; j < state->get_node_property_count(i); j++) {
			out_file->store_string(_valprop(state->get_node_property_name(i, j)) + " = " + _write_value(state->get_node_property_value(i, j)) + "\n");
		}
		if (state->get_node_property_count(i)) {
			out_file->store_line(String());
		}
	}
}

void ResourceFormatSaverTextInstance::_write_connections_and_editables() {
	Ref<SceneState> state = scene_to_save->get_state();
	for (int i = 0; i < state->get_connection_count(); i++) {
		String tag = "[connection signal=" + _quoted(state->get_connection_signal(i)) +
				" from=" + _quoted(String(state->get_connection_source(i).simplified())) +
				" to=" + _quoted(String(state->get_connection_target(i).simplified())) +
				" method=" + _quoted(state->get_connection_method(i));
		if (state->get_connection_flags(i) != Object::CONNECT_PERSIST) {
			tag += " flags=" + itos(state->get_connection_flags(i));
		}
		out_file->store_string(tag);
		Array binds = state->get_connection_binds(i);
		if (binds.size()) {
			out_file->store_string(" binds= " + _write_value(binds));
		}
		out_file->store_line("]\n");
	}
	out_file->store_line(String());
	Vector<NodePath> editables = state->get_editable_instances();
	for (int i = 0; i < editables.size(); i++) {
		out_file->store_line("[editable path=" + _quoted(String(editables[i])) + "]");
	}
}

Error ResourceFormatSaverTextInstance::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	if (p_path.ends_with(".tscn")) {
		scene_to_save = p_resource;
	}
	String temp = p_path + ".tmp";
	Error err;
	out_file = FileAccess::open(temp, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err != OK, ERR_CANT_OPEN);

	file_local_path = ProjectSettings::get_singleton()->localize_path(p_path);
	use_relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	bundle_all = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	omit_editor_props = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	assign_sub_paths = (p_flags & ResourceSaver::FLAG_TAKE_OVER_SUBRESOURCE_PATHS) && p_path.begins_with("res://");

	_find_resources(p_resource, true);
	if (scene_to_save.is_valid()) {
		Ref<SceneState> state = scene_to_save->get_state();
		for (int i = 0; i < state->get_node_count(); i++) {
			if (state->is_node_instance_placeholder(i)) {
				continue;
			}
			Ref<PackedScene> instance = state->get_node_instance(i);
			if (instance.is_valid() && !external_ids.has(instance)) {
				int id = external_ids.size();
				external_ids[instance] = id;
			}
		}
	}
	_write_header(p_resource);
	_write_externals();
	_assign_subindices();
	_write_sections(p_path);
	if (scene_to_save.is_valid()) {
		_write_nodes();
		_write_connections_and_editables();
	}
	Error state = out_file->get_error();
	memdelete(out_file);
	out_file = nullptr;
	// The previous file stays until the new one is complete.
	bool written = state == OK || state == ERR_FILE_EOF;
	if (DirAccess::replace_with_temp(temp, p_path, written) != OK) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

// --- Plug-in ---

Error ResourceFormatSaverText::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	if (p_path.ends_with(".sct") && p_resource->get_class() != "PackedScene") {
		return ERR_FILE_UNRECOGNIZED;
	}
	ResourceFormatSaverTextInstance saver;
	return saver.save(p_path, p_resource, p_flags);
}

bool ResourceFormatSaverText::recognize(const Ref<Resource> &p_resource) const {
	return true;
}

void ResourceFormatSaverText::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	p_extensions->push_back(p_resource->get_class() == "PackedScene" ? "tscn" : "tres");
}

ResourceFormatSaverText::ResourceFormatSaverText() {
	singleton = this;
}
