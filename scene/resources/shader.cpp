#include "scene/resources/shader.h"

#include "core/class_db.h"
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
