#include "scene/resources/material.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

// --- Material ---

void Material::set_next_pass(const Ref<Material> &p_pass) {
	if (next_pass == p_pass) {
		return;
	}
	next_pass = p_pass;
	VisualServer::get_singleton()->material_set_next_pass(material, p_pass.is_valid() ? p_pass->get_rid() : RID());
}

void Material::set_render_priority(int p_priority) {
	ERR_FAIL_COND(p_priority < RENDER_PRIORITY_MIN);
	ERR_FAIL_COND(p_priority > RENDER_PRIORITY_MAX);
	render_priority = p_priority;
	VisualServer::get_singleton()->material_set_render_priority(material, p_priority);
}

void Material::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name == "next_pass" && !_can_do_next_pass()) {
		r_property.usage = 0;
	}
}

void Material::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_next_pass", "next_pass"), &Material::set_next_pass);
	ClassDB::bind_method(D_METHOD("get_next_pass"), &Material::get_next_pass);
	ClassDB::bind_method(D_METHOD("set_render_priority", "priority"), &Material::set_render_priority);
	ClassDB::bind_method(D_METHOD("get_render_priority"), &Material::get_render_priority);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "render_priority", PROPERTY_HINT_RANGE, itos(RENDER_PRIORITY_MIN) + "," + itos(RENDER_PRIORITY_MAX) + ",1"), "set_render_priority", "get_render_priority");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "next_pass", PROPERTY_HINT_RESOURCE_TYPE, "Material"), "set_next_pass", "get_next_pass");

	BIND_CONSTANT(RENDER_PRIORITY_MAX);
	BIND_CONSTANT(RENDER_PRIORITY_MIN);
}

Material::Material() {
	material = VisualServer::get_singleton()->material_create();
}

Material::~Material() {
	VisualServer::get_singleton()->free(material);
}

// --- SpatialMaterial ---

void SpatialMaterial::set_feature(Feature p_feature, bool p_enabled) {
	ERR_FAIL_INDEX(p_feature, FEATURE_MAX);
	features[p_feature] = p_enabled;
}

bool SpatialMaterial::get_feature(Feature p_feature) const {
	ERR_FAIL_INDEX_V(p_feature, FEATURE_MAX, false);
	return features[p_feature];
}

void SpatialMaterial::set_flag(Flags p_flag, bool p_enabled) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	flags[p_flag] = p_enabled;
}

bool SpatialMaterial::get_flag(Flags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void SpatialMaterial::set_albedo(const Color &p_albedo) {
	albedo = p_albedo;
	VisualServer::get_singleton()->material_set_param(get_rid(), "albedo", p_albedo);
}
