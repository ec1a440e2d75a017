#include "scene/resources/shader.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "scene/resources/texture.h"
#include "servers/visual/shader_language.h"
#include "servers/visual_server.h"

void Shader::set_code(const String &p_code) {
	String type = ShaderLanguage::get_shader_type(p_code);
	if (type == "canvas_item") {
		mode = MODE_CANVAS_ITEM;
	} else if (type == "particles") {
		mode = MODE_PARTICLES;
	} else {
		mode = MODE_SPATIAL;
	}
	VisualServer::get_singleton()->shader_set_code(shader_rid, p_code);
	param_names_dirty = true;
	emit_changed();
}

String Shader::get_code() const {
	return VisualServer::get_singleton()->shader_get_code(shader_rid);
}

void Shader::get_param_list(List<PropertyInfo> *p_params) const {
	List<PropertyInfo> local;
	VisualServer::get_singleton()->shader_get_param_list(shader_rid, &local);
	param_names.clear();
	param_names_dirty = false;
	for (const List<PropertyInfo>::Element *E = local.front(); E; E = E->next()) {
		PropertyInfo pi = E->get();
		pi.name = "shader_param/" + pi.name;
		param_names[pi.name] = E->get().name;
		if (p_params) {
			p_params->push_back(pi);
		}
	}
}

bool Shader::has_param(const StringName &p_param) const {
	return param_names.has(p_param);
}

void Shader::set_default_texture_param(const StringName &p_param, const Ref<Texture> &p_texture) {
	if (p_texture.is_valid()) {
		default_texture_params[p_param] = p_texture;
		VisualServer::get_singleton()->shader_set_default_texture_param(shader_rid, p_param, p_texture->get_rid());
	} else {
		default_texture_params.erase(p_param);
		VisualServer::get_singleton()->shader_set_default_texture_param(shader_rid, p_param, RID());
	}
}

Ref<Texture> Shader::get_default_texture_param(const StringName &p_param) const {
	const Map<StringName, Ref<Texture>>::Element *E = default_texture_params.find(p_param);
	return E ? E->get() : Ref<Texture>();
}

void Shader::get_default_texture_param_list(List<StringName> *r_textures) const {
	for (const Map<StringName, Ref<Texture>>::Element *E = default_texture_params.front(); E; E = E->next()) {
		r_textures->push_back(E->key());
	}
}

StringName Shader::uniform_name_for_param(const StringName &p_param) const {
	if (param_names_dirty) {
		get_param_list(nullptr);
	}
	const Map<StringName, StringName>::Element *E = param_names.find(p_param);
	return E ? E->get() : StringName();
}

void Shader::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_mode"), &Shader::get_mode);
	ClassDB::bind_method(D_METHOD("set_code", "code"), &Shader::set_code);
	ClassDB::bind_method(D_METHOD("get_code"), &Shader::get_code);
	ClassDB::bind_method(D_METHOD("set_default_texture_param", "param", "texture"), &Shader::set_default_texture_param);
	ClassDB::bind_method(D_METHOD("get_default_texture_param", "param"), &Shader::get_default_texture_param);
	ClassDB::bind_method(D_METHOD("has_param", "name"), &Shader::has_param);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "code", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_code", "get_code");

	BIND_ENUM_CONSTANT(MODE_SPATIAL);
	BIND_ENUM_CONSTANT(MODE_CANVAS_ITEM);
	BIND_ENUM_CONSTANT(MODE_PARTICLES);
}

Shader::Shader() {
	shader_rid = VisualServer::get_singleton()->shader_create();
}

Shader::~Shader() {
	VisualServer::get_singleton()->free(shader_rid);
}

// --- Shader files ---

RES ResourceFormatLoaderShader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	// A file that cannot be read is a failed load, never an empty shader.
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return RES();
	}
	// The length comes from outside: past what a byte array can index, or
	// when the memory is not there, the file is refused rather than cut.
	uint64_t len = f->get_len();
	Vector<uint8_t> buffer;
	if (len > uint64_t(INT32_MAX - 1) || buffer.resize(int(len)) != OK) {
		memdelete(f);
		if (r_error) {
			*r_error = ERR_OUT_OF_MEMORY;
		}
		return RES();
	}
	int read = buffer.size() ? f->get_buffer(buffer.ptrw(), buffer.size()) : 0;
	memdelete(f);

	String code;
	// The decoder's error is ignored: what it decoded stands as the code.
	code.parse_utf8((const char *)buffer.ptr(), read);

	Ref<Shader> shader;
	shader.instance();
	shader->set_code(code);
	if (r_error) {
		*r_error = OK;
	}
	return shader;
}

void ResourceFormatLoaderShader::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("shader");
}

bool ResourceFormatLoaderShader::handles_type(const String &p_type) const {
	return p_type == "Shader";
}

String ResourceFormatLoaderShader::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "shader" ? "Shader" : "";
}

Error ResourceFormatSaverShader::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	Ref<Shader> shader = p_resource;
	ERR_FAIL_COND_V(shader.is_null(), ERR_INVALID_PARAMETER);

	String code = shader->get_code();
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err, err);

	file->store_string(code);
	if (file->get_error() != OK && file->get_error() != ERR_FILE_EOF) {
		memdelete(file);
		return ERR_CANT_CREATE;
	}
	file->close();
	memdelete(file);
	return OK;
}

bool ResourceFormatSaverShader::recognize(const RES &p_resource) const {
	return Object::cast_to<Shader>(p_resource.ptr()) != nullptr;
}

void ResourceFormatSaverShader::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<Shader>(p_resource.ptr())) {
		p_extensions->push_back("shader");
	}
}
