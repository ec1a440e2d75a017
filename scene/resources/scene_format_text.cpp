#include "scene/resources/scene_format_text.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "scene/resources/packed_scene.h"

ResourceFormatLoaderText *ResourceFormatLoaderText::singleton = nullptr;

// The newest format version this reader understands.
static const int TEXT_FORMAT_VERSION = 2;

// --- Reports and helpers ---

void ResourceInteractiveLoaderText::_report(const char *p_function) const {
	_err_print_error(p_function, __FILE__, __LINE__, resource_path + ":" + itos(line_number) + " - Parse Error: " + error_message);
}

Error ResourceInteractiveLoaderText::_fail(Error p_error, const String &p_message, const char *p_function) {
	error_message = p_message;
	last_error = p_error;
	_report(p_function);
	return p_error;
}

String ResourceInteractiveLoaderText::_resolve(const String &p_path, const String &p_base) {
	if (p_path.find("://") != -1 || !p_path.is_rel_path()) {
		return p_path;
	}
	return ProjectSettings::get_singleton()->localize_path(p_base.get_base_dir().plus_file(p_path));
}

Ref<Resource> ResourceInteractiveLoaderText::_create_resource(const String &p_type) {
	// Asked before creating: a file may name any class, and a constructor
	// of a class that is no resource must never run for it.
	if (!ClassDB::class_exists(p_type) || !ClassDB::can_instance(p_type)) {
		_fail(ERR_FILE_CORRUPT, "Can't create sub resource of type: " + p_type, "poll");
		return Ref<Resource>();
	}
	if (!ClassDB::is_parent_class(p_type, "Resource")) {
		_fail(ERR_FILE_CORRUPT, "Can't create sub resource of type, because not a resource: " + p_type, "poll");
		return Ref<Resource>();
	}
	Object *obj = ClassDB::instance(p_type);
	Resource *res = Object::cast_to<Resource>(obj);
	if (!res) {
		// A disabled class or a failed constructor.
		if (obj) {
			memdelete(obj);
		}
		_fail(ERR_FILE_CORRUPT, "Can't create sub resource of type: " + p_type, "poll");
		return Ref<Resource>();
	}
	return Ref<Resource>(res);
}

// --- Header ---

void ResourceInteractiveLoaderText::open(FileAccess *p_file, bool p_skip_first_tag) {
	last_error = OK;
	line_number = 1;
	file = p_file;
	text_stream.file = p_file;
	scene_file = false;
	skip_resource_loading = false;
	steps_done = 0;
	reference_parser.callback_data = this;
	reference_parser.extresource_func = _parse_ext_resources;
	reference_parser.subresource_func = _parse_sub_resources;
	reference_parser.resource_func = nullptr;

	VariantParser::Tag tag;
	Error err = VariantParser::parse_tag(&text_stream, line_number, error_message, tag);
	if (err) {
		last_error = err;
		_report("open");
		return;
	}
	if (tag.fields.has("format") && int(tag.fields["format"]) > TEXT_FORMAT_VERSION) {
		_fail(ERR_PARSE_ERROR, "Saved with newer format version", "open");
		return;
	}
	if (tag.name == "zv_scene") {
		scene_file = true;
	} else if (tag.name == "zv_resource") {
		if (!tag.fields.has("type")) {
			_fail(ERR_PARSE_ERROR, "Missing 'type' field in 'zv_resource' tag", "open");
			return;
		}
		main_type = tag.fields["type"];
	} else {
		_fail(ERR_PARSE_ERROR, "Unrecognized file type: " + tag.name, "open");
		return;
	}
	steps_total = tag.fields.has("load_steps") ? int(tag.fields["load_steps"]) : 0;
	if (p_skip_first_tag) {
		return;
	}
	err = VariantParser::parse_tag(&text_stream, line_number, error_message, current_tag, &reference_parser);
	if (err) {
		_fail(ERR_FILE_CORRUPT, "Unexpected end of file", "open");
	}
}

// --- Steps ---

Error ResourceInteractiveLoaderText::poll() {
	if (last_error != OK) {
		return last_error;
	}
	if (current_tag.name == "ext_resource") {
		return _poll_ext_resource();
	}
	if (current_tag.name == "sub_resource") {
		return _poll_sub_resource();
	}
	if (current_tag.name == "resource") {
		return _poll_main_resource();
	}
	if (current_tag.name == "node") {
		return _poll_nodes();
	}
	return _fail(ERR_FILE_CORRUPT, "Unknown tag in file: " + current_tag.name, "poll");
}

Error ResourceInteractiveLoaderText::_poll_ext_resource() {
	const Map<String, Variant> &fields = current_tag.fields;
	if (!fields.has("path")) {
		return _fail(ERR_FILE_CORRUPT, "Missing 'path' in external resource tag", "poll");
	}
	if (!fields.has("type")) {
		return _fail(ERR_FILE_CORRUPT, "Missing 'type' in external resource tag", "poll");
	}
	if (!fields.has("id")) {
		return _fail(ERR_FILE_CORRUPT, "Missing 'id' in external resource tag", "poll");
	}
	String path = _resolve(fields["path"], file_path);
	String type = fields["type"];
	int id = fields["id"];

	Ref<Resource> res = ResourceLoader::load(path, type);
	if (res.is_valid()) {
		held_resources.push_back(res);
	} else if (ResourceLoader::get_abort_on_missing_resources()) {
		return _fail(ERR_FILE_CORRUPT, "[ext_resource] referenced nonexistent resource at: " + path, "poll");
	} else {
		ResourceLoader::notify_dependency_error(file_path, path, type);
	}
	ExtResource &er = external_by_id[id];
	er.path = path;
	er.type = type;

	steps_done++;
	Error err = VariantParser::parse_tag(&text_stream, line_number, error_message, current_tag, &reference_parser);
	if (err == ERR_FILE_EOF) {
		// The file ended before its main part: nothing to return.
		return _fail(ERR_FILE_CORRUPT, "Unexpected end of file", "poll");
	}
	last_error = err;
	if (err) {
		_report("poll");
	}
	return err;
}

Error ResourceInteractiveLoaderText::_poll_sub_resource() {
	if (!current_tag.fields.has("type")) {
		return _fail(ERR_FILE_CORRUPT, "Missing 'type' in external resource tag", "poll");
	}
	if (!current_tag.fields.has("id")) {
		return _fail(ERR_FILE_CORRUPT, "Missing 'index' in external resource tag", "poll");
	}
	String type = current_tag.fields["type"];
	int id = current_tag.fields["id"];
	String path = file_path + "::" + itos(id);

	Ref<Resource> res;
	// A resource already cached under the path keeps its state; the
	// section's lines then set nothing.
	if (!ResourceCache::has(path)) {
		res = _create_resource(type);
		if (res.is_null()) {
			return last_error;
		}
		held_resources.push_back(res);
		res->set_path(path);
	}
	steps_done++;
	Error err = _read_properties(res.ptr());
	if (err == ERR_FILE_EOF) {
		return _fail(ERR_FILE_CORRUPT, "Unexpected end of file", "poll");
	}
	return err;
}

Error ResourceInteractiveLoaderText::_read_properties(Resource *p_target) {
	while (true) {
		String assign;
		Variant value;
		last_error = VariantParser::parse_tag_assign_eof(&text_stream, line_number, error_message, current_tag, assign, value, &reference_parser);
		if (last_error == ERR_FILE_EOF) {
			return last_error;
		}
		if (last_error) {
			_report("poll");
			return last_error;
		}
		if (assign == String()) {
			return OK;
		}
		if (p_target) {
			p_target->set(assign, value);
		}
	}
}

Error ResourceInteractiveLoaderText::_poll_main_resource() {
	if (scene_file) {
		return _fail(ERR_FILE_CORRUPT, "found the 'resource' tag on a scene file!", "poll");
	}
	main_resource = _create_resource(main_type);
	if (main_resource.is_null()) {
		return last_error;
	}
	steps_done++;
	Error err = _read_properties(main_resource.ptr());
	if (err == OK) {
		return _fail(ERR_FILE_CORRUPT, "Extra tag found when parsing main resource file", "poll");
	}
	if (err != ERR_FILE_EOF) {
		return err;
	}
	if (!ResourceCache::has(resource_path)) {
		main_resource->set_path(resource_path);
	}
	main_resource->set_as_translation_remapped(mark_translation_remapped);
	return ERR_FILE_EOF;
}

Error ResourceInteractiveLoaderText::_poll_nodes() {
	if (!scene_file) {
		return _fail(ERR_FILE_CORRUPT, "found the 'node' tag on a resource file!", "poll");
	}
	Ref<PackedScene> scene = _parse_node_tag(reference_parser);
	if (scene.is_null()) {
		return last_error;
	}
	main_resource = scene;
	if (!ResourceCache::has(resource_path)) {
		scene->set_path(resource_path);
	}
	last_error = ERR_FILE_EOF;
	return ERR_FILE_EOF;
}

// --- The node section ---

bool ResourceInteractiveLoaderText::_add_node(SceneState *p_state) {
	const Map<String, Variant> &fields = current_tag.fields;
	bool has_placeholder = fields.has("instance_placeholder");
	if (has_placeholder && p_state->get_node_count() == 0) {
		_fail(ERR_FILE_CORRUPT, "Instance Placeholder can't be used for inheritance.", "_parse_node_tag");
		return false;
	}
	int name = -1;
	int parent = -1;
	int type = SceneState::TYPE_FROM_SCENE;
	int instance = -1;
	int owner = -1;
	int index = -1;
	if (fields.has("name")) {
		name = p_state->add_name(String(fields["name"]));
	}
	if (fields.has("parent")) {
		NodePath np = String(fields["parent"]);
		np.prepend_period();
		parent = p_state->add_node_path(np);
	}
	if (fields.has("type")) {
		type = p_state->add_name(String(fields["type"]));
	}
	if (fields.has("instance")) {
		int value = p_state->add_value(fields["instance"]);
		if (p_state->get_node_count() == 0 && parent == -1) {
			p_state->set_base_scene(value);
		} else {
			instance = value;
		}
	}
	if (has_placeholder) {
		instance = p_state->add_value(fields["instance_placeholder"]) | SceneState::FLAG_PLACEHOLDER;
	}
	if (fields.has("owner")) {
		owner = p_state->add_node_path(NodePath(String(fields["owner"])));
	} else if (parent != -1 && (fields.has("type") || fields.has("instance") || has_placeholder)) {
		owner = 0;
	}
	if (fields.has("index")) {
		index = fields["index"];
	}
	int node = p_state->add_node(parent, owner, type, name, instance, index);
	if (node < 0) {
		// The state refused it (and said why): the file can't be kept.
		last_error = ERR_FILE_CORRUPT;
		return false;
	}
	if (fields.has("groups")) {
		Array groups = fields["groups"];
		for (int i = 0; i < groups.size(); i++) {
			p_state->add_node_group(node, p_state->add_name(String(groups[i])));
		}
	}
	return true;
}

bool ResourceInteractiveLoaderText::_add_connection(SceneState *p_state) {
	static const char *const required[] = { "from", "to", "signal", "method" };
	for (const char *key : required) {
		if (!current_tag.fields.has(key)) {
			// Not reported: only the error code tells.
			error_message = String("missing '") + key + "' field fron connection tag";
			last_error = ERR_FILE_CORRUPT;
			return false;
		}
	}
	const Map<String, Variant> &fields = current_tag.fields;
	int flags = fields.has("flags") ? int(fields["flags"]) : Object::CONNECT_PERSIST;
	Vector<int> binds;
	if (fields.has("binds")) {
		Array values = fields["binds"];
		for (int i = 0; i < values.size(); i++) {
			binds.push_back(p_state->add_value(values[i]));
		}
	}
	int method = p_state->add_name(String(fields["method"]));
	int signal = p_state->add_name(String(fields["signal"]));
	int to = p_state->add_node_path(NodePath(String(fields["to"])).simplified());
	int from = p_state->add_node_path(NodePath(String(fields["from"])).simplified());
	p_state->add_connection(from, to, signal, method, flags, binds);
	return true;
}

bool ResourceInteractiveLoaderText::_next_scene_tag(VariantParser::ResourceParser &p_parser, bool &r_done) {
	last_error = VariantParser::parse_tag(&text_stream, line_number, error_message, current_tag, &p_parser);
	if (last_error == ERR_FILE_EOF) {
		r_done = true;
		return false;
	}
	if (last_error) {
		_report("_parse_node_tag");
		return false;
	}
	return true;
}

Ref<PackedScene> ResourceInteractiveLoaderText::_parse_node_tag(VariantParser::ResourceParser &p_parser) {
	Ref<PackedScene> packed_scene;
	packed_scene.instance();
	SceneState *state = packed_scene->get_state().ptr();
	while (true) {
		bool done = false;
		if (current_tag.name == "node") {
			if (!_add_node(state)) {
				return Ref<PackedScene>();
			}
			int node = state->get_node_count() - 1;
			while (true) {
				String assign;
				Variant value;
				last_error = VariantParser::parse_tag_assign_eof(&text_stream, line_number, error_message, current_tag, assign, value, &p_parser);
				if (last_error == ERR_FILE_EOF) {
					return packed_scene;
				}
				if (last_error) {
					_report("_parse_node_tag");
					return Ref<PackedScene>();
				}
				if (assign == String()) {
					break;
				}
				int name = state->add_name(assign);
				state->add_node_property(node, name, state->add_value(value));
			}
			continue;
		}
		if (current_tag.name == "connection") {
			if (!_add_connection(state)) {
				return Ref<PackedScene>();
			}
		} else if (current_tag.name == "editable") {
			if (!current_tag.fields.has("path")) {
				_fail(ERR_FILE_CORRUPT, "missing 'path' field fron connection tag", "_parse_node_tag");
				return Ref<PackedScene>();
			}
			state->add_editable_instance(NodePath(String(current_tag.fields["path"])).simplified());
		} else {
			last_error = ERR_FILE_CORRUPT;
			_report("_parse_node_tag");
			return Ref<PackedScene>();
		}
		if (!_next_scene_tag(p_parser, done)) {
			return done ? packed_scene : Ref<PackedScene>();
		}
	}
}

// --- Reference callbacks ---

Error ResourceInteractiveLoaderText::_parse_ext_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return static_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_ext_resource(p_stream, r_res, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_sub_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return static_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_sub_resource(p_stream, r_res, r_line, r_err_str);
}

// Reads the closing ")" of a reference.
static Error _expect_paren_close(VariantParser::Stream *p_stream, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ResourceInteractiveLoaderText::_parse_ext_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}
	int id = token.value;
	if (skip_resource_loading) {
		r_res = Ref<Resource>();
	} else {
		const Map<int, ExtResource>::Element *E = external_by_id.find(id);
		if (!E) {
			r_err_str = "Can't load cached ext-resource #" + itos(id);
			return ERR_PARSE_ERROR;
		}
		String path = _resolve(E->get().path, resource_path);
		r_res = ResourceLoader::load(path, E->get().type);
		if (r_res.is_null()) {
			WARN_PRINT(String("Couldn't load external resource: " + path));
		}
	}
	return _expect_paren_close(p_stream, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_sub_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}
	int id = token.value;
	String path = file_path + "::" + itos(id);
	if (skip_resource_loading) {
		r_res = Ref<Resource>();
	} else {
		r_res = ResourceCache::get_ref(path);
		if (r_res.is_null()) {
			r_err_str = "Can't load cached sub-resource: " + path;
			return ERR_PARSE_ERROR;
		}
	}
	return _expect_paren_close(p_stream, r_line, r_err_str);
}

// --- Loader interface ---

void ResourceInteractiveLoaderText::set_local_path(const String &p_local_path) {
	resource_path = p_local_path;
}

Ref<Resource> ResourceInteractiveLoaderText::get_resource() {
	return main_resource;
}

int ResourceInteractiveLoaderText::get_stage() const {
	return steps_done;
}

int ResourceInteractiveLoaderText::get_stage_count() const {
	return steps_total;
}

void ResourceInteractiveLoaderText::set_translation_remapped(bool p_remapped) {
	mark_translation_remapped = p_remapped;
}

ResourceInteractiveLoaderText::ResourceInteractiveLoaderText() {}

ResourceInteractiveLoaderText::~ResourceInteractiveLoaderText() {
	if (file) {
		memdelete(file);
	}
}

Ref<ResourceInteractiveLoaderText> ResourceFormatLoaderText::_prepare_reader(const String &p_path) {
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	ria->file_path = ProjectSettings::get_singleton()->localize_path(p_path);
	ria->resource_path = ria->file_path;
	return ria;
}

Ref<ResourceInteractiveLoader> ResourceFormatLoaderText::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, Ref<ResourceInteractiveLoader>());

	Ref<ResourceInteractiveLoaderText> ria = _prepare_reader(p_original_path != "" ? p_original_path : p_path);
	ria->open(f);
	// The reader exists: how the file reads shows in its polls.
	if (r_error) {
		*r_error = OK;
	}
	return ria;
}

void ResourceFormatLoaderText::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tscn");
	p_extensions->push_back("tres");
}

void ResourceFormatLoaderText::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
	} else if (p_type == "PackedScene") {
		p_extensions->push_back("tscn");
	} else {
		p_extensions->push_back("tres");
	}
}

bool ResourceFormatLoaderText::handles_type(const String &p_type) const {
	return true;
}
