#include "scene/resources/material.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "servers/visual_server.h"

// --- Material ---

bool Material::_pass_chain_has(const Material *p_material) const {
	// Chains are kept free of loops, so the walk ends.
	for (const Material *m = this; m; m = m->next_pass.ptr()) {
		if (m == p_material) {
			return true;
		}
	}
	return false;
}

void Material::set_next_pass(const Ref<Material> &p_pass) {
	if (next_pass == p_pass) {
		return;
	}
	ERR_FAIL_COND(p_pass.is_valid() && p_pass->_pass_chain_has(this));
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

// --- ShaderMaterial ---

bool ShaderMaterial::_set(const StringName &p_name, const Variant &p_value) {
	if (shader.is_null()) {
		return false;
	}
	StringName uniform = shader->uniform_name_for_param(p_name);
	if (uniform == StringName()) {
		// Older files name the uniforms "param/<name>"; taken on writes only.
		String name = p_name;
		if (!name.begins_with("param/")) {
			return false;
		}
		uniform = name.substr(6, name.length() - 6);
	}
	VisualServer::get_singleton()->material_set_param(get_rid(), uniform, p_value);
	return true;
}

bool ShaderMaterial::_get(const StringName &p_name, Variant &r_ret) const {
	if (shader.is_null()) {
		return false;
	}
	StringName uniform = shader->uniform_name_for_param(p_name);
	if (uniform == StringName()) {
		return false;
	}
	r_ret = VisualServer::get_singleton()->material_get_param(get_rid(), uniform);
	return true;
}

void ShaderMaterial::_get_property_list(List<PropertyInfo> *p_list) const {
	if (shader.is_valid()) {
		shader->get_param_list(p_list);
	}
}

void ShaderMaterial::set_shader(const Ref<Shader> &p_shader) {
	shader = p_shader;
	VisualServer::get_singleton()->material_set_shader(get_rid(), shader.is_valid() ? shader->get_rid() : RID());
	emit_changed();
}

void ShaderMaterial::set_shader_param(const StringName &p_param, const Variant &p_value) {
	VisualServer::get_singleton()->material_set_param(get_rid(), p_param, p_value);
}

Variant ShaderMaterial::get_shader_param(const StringName &p_param) const {
	return VisualServer::get_singleton()->material_get_param(get_rid(), p_param);
}

Shader::Mode ShaderMaterial::get_shader_mode() const {
	return shader.is_valid() ? shader->get_mode() : Shader::MODE_SPATIAL;
}

void ShaderMaterial::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	const String function = p_function;
	if ((function == "get_shader_param" || function == "set_shader_param") && p_idx == 0 && shader.is_valid()) {
		List<PropertyInfo> params;
		shader->get_param_list(&params);
		for (const List<PropertyInfo>::Element *E = params.front(); E; E = E->next()) {
			r_options->push_back(E->get().name.replace_first("shader_param/", "").quote());
		}
	}
	Material::get_argument_options(p_function, p_idx, r_options);
}

bool ShaderMaterial::_can_do_next_pass() const {
	return shader.is_valid() && shader->get_mode() == Shader::MODE_SPATIAL;
}

void ShaderMaterial::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_shader", "shader"), &ShaderMaterial::set_shader);
	ClassDB::bind_method(D_METHOD("get_shader"), &ShaderMaterial::get_shader);
	ClassDB::bind_method(D_METHOD("set_shader_param", "param", "value"), &ShaderMaterial::set_shader_param);
	ClassDB::bind_method(D_METHOD("get_shader_param", "param"), &ShaderMaterial::get_shader_param);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shader", PROPERTY_HINT_RESOURCE_TYPE, "Shader"), "set_shader", "get_shader");
}

// --- SpatialMaterial: values, textures, construction ---

static const char *const texture_param_names[SpatialMaterial::TEXTURE_MAX] = {
	"texture_albedo",
	"texture_metallic",
	"texture_roughness",
	"texture_emission",
	"texture_normal",
	"texture_rim",
	"texture_clearcoat",
	"texture_flowmap",
	"texture_ambient_occlusion",
	"texture_depth",
	"texture_subsurface_scattering",
	"texture_transmission",
	"texture_refraction",
	"texture_detail_mask",
	"texture_detail_albedo",
	"texture_detail_normal",
};

StringName SpatialMaterial::_param_name(const StringName ShaderNames::*p_name, const char *p_plain) {
	return shader_names ? shader_names->*p_name : StringName(p_plain);
}

StringName SpatialMaterial::_texture_name(TextureParam p_param) {
	return shader_names ? shader_names->texture_names[p_param] : StringName(texture_param_names[p_param]);
}

#define SEND_PARAM(m_name, m_value) \
	VisualServer::get_singleton()->material_set_param(get_rid(), _param_name(&ShaderNames::m_name, #m_name), m_value)

void SpatialMaterial::set_albedo(const Color &p_albedo) {
	albedo = p_albedo;
	SEND_PARAM(albedo, albedo);
}

void SpatialMaterial::set_specular(float p_specular) {
	specular = p_specular;
	SEND_PARAM(specular, specular);
}

void SpatialMaterial::set_metallic(float p_metallic) {
	metallic = p_metallic;
	SEND_PARAM(metallic, metallic);
}

void SpatialMaterial::set_roughness(float p_roughness) {
	roughness = p_roughness;
	SEND_PARAM(roughness, roughness);
}

void SpatialMaterial::set_emission(const Color &p_emission) {
	emission = p_emission;
	SEND_PARAM(emission, emission);
}

void SpatialMaterial::set_emission_energy(float p_emission_energy) {
	emission_energy = p_emission_energy;
	SEND_PARAM(emission_energy, emission_energy);
}

void SpatialMaterial::set_normal_scale(float p_normal_scale) {
	normal_scale = p_normal_scale;
	SEND_PARAM(normal_scale, normal_scale);
}

void SpatialMaterial::set_rim(float p_rim) {
	rim = p_rim;
	SEND_PARAM(rim, rim);
}

void SpatialMaterial::set_rim_tint(float p_rim_tint) {
	rim_tint = p_rim_tint;
	SEND_PARAM(rim_tint, rim_tint);
}

void SpatialMaterial::set_clearcoat(float p_clearcoat) {
	clearcoat = p_clearcoat;
	SEND_PARAM(clearcoat, clearcoat);
}

void SpatialMaterial::set_clearcoat_gloss(float p_clearcoat_gloss) {
	clearcoat_gloss = p_clearcoat_gloss;
	SEND_PARAM(clearcoat_gloss, clearcoat_gloss);
}

void SpatialMaterial::set_anisotropy(float p_anisotropy) {
	anisotropy = p_anisotropy;
	VisualServer::get_singleton()->material_set_param(get_rid(), _param_name(&ShaderNames::anisotropy, "anisotropy_ratio"), anisotropy);
}

void SpatialMaterial::set_depth_scale(float p_depth_scale) {
	depth_scale = p_depth_scale;
	SEND_PARAM(depth_scale, depth_scale);
}

void SpatialMaterial::set_subsurface_scattering_strength(float p_strength) {
	subsurface_scattering_strength = p_strength;
	SEND_PARAM(subsurface_scattering_strength, subsurface_scattering_strength);
}

void SpatialMaterial::set_transmission(const Color &p_transmission) {
	transmission = p_transmission;
	SEND_PARAM(transmission, transmission);
}

void SpatialMaterial::set_refraction(float p_refraction) {
	refraction = p_refraction;
	SEND_PARAM(refraction, refraction);
}

void SpatialMaterial::set_line_width(float p_line_width) {
	line_width = p_line_width;
	VisualServer::get_singleton()->material_set_line_width(get_rid(), line_width);
}

void SpatialMaterial::set_point_size(float p_point_size) {
	point_size = p_point_size;
	SEND_PARAM(point_size, point_size);
}

void SpatialMaterial::set_alpha_scissor_threshold(float p_threshold) {
	alpha_scissor_threshold = p_threshold;
	SEND_PARAM(alpha_scissor_threshold, alpha_scissor_threshold);
}

void SpatialMaterial::set_ao_light_affect(float p_amount) {
	ao_light_affect = p_amount;
	SEND_PARAM(ao_light_affect, ao_light_affect);
}

void SpatialMaterial::set_grow(float p_amount) {
	grow = p_amount;
	SEND_PARAM(grow, grow);
}

void SpatialMaterial::set_particles_anim_h_frames(int p_frames) {
	particles_anim_h_frames = p_frames;
	SEND_PARAM(particles_anim_h_frames, particles_anim_h_frames);
}

void SpatialMaterial::set_particles_anim_v_frames(int p_frames) {
	particles_anim_v_frames = p_frames;
	SEND_PARAM(particles_anim_v_frames, particles_anim_v_frames);
}

void SpatialMaterial::set_particles_anim_loop(int p_frames) {
	particles_anim_loop = p_frames != 0;
	SEND_PARAM(particles_anim_loop, p_frames);
}

void SpatialMaterial::set_uv1_scale(const Vector3 &p_scale) {
	uv1_scale = p_scale;
	SEND_PARAM(uv1_scale, uv1_scale);
}

void SpatialMaterial::set_uv1_offset(const Vector3 &p_offset) {
	uv1_offset = p_offset;
	SEND_PARAM(uv1_offset, uv1_offset);
}

void SpatialMaterial::set_uv1_triplanar_blend_sharpness(float p_sharpness) {
	uv1_triplanar_sharpness = p_sharpness;
	SEND_PARAM(uv1_blend_sharpness, uv1_triplanar_sharpness);
}

void SpatialMaterial::set_uv2_scale(const Vector3 &p_scale) {
	uv2_scale = p_scale;
	SEND_PARAM(uv2_scale, uv2_scale);
}

void SpatialMaterial::set_uv2_offset(const Vector3 &p_offset) {
	uv2_offset = p_offset;
	SEND_PARAM(uv2_offset, uv2_offset);
}

void SpatialMaterial::set_uv2_triplanar_blend_sharpness(float p_sharpness) {
	uv2_triplanar_sharpness = p_sharpness;
	SEND_PARAM(uv2_blend_sharpness, uv2_triplanar_sharpness);
}

void SpatialMaterial::set_depth_deep_parallax_min_layers(int p_layer) {
	deep_parallax_min_layers = p_layer;
	SEND_PARAM(depth_min_layers, deep_parallax_min_layers);
}

void SpatialMaterial::set_depth_deep_parallax_max_layers(int p_layer) {
	deep_parallax_max_layers = p_layer;
	SEND_PARAM(depth_max_layers, deep_parallax_max_layers);
}

void SpatialMaterial::set_proximity_fade_distance(float p_distance) {
	proximity_fade_distance = p_distance;
	SEND_PARAM(proximity_fade_distance, proximity_fade_distance);
}

void SpatialMaterial::set_distance_fade_min_distance(float p_distance) {
	distance_fade_min_distance = p_distance;
	SEND_PARAM(distance_fade_min, distance_fade_min_distance);
}

void SpatialMaterial::set_distance_fade_max_distance(float p_distance) {
	distance_fade_max_distance = p_distance;
	SEND_PARAM(distance_fade_max, distance_fade_max_distance);
}

// The mask a channel's texture sample is dotted with.
static Plane channel_mask(SpatialMaterial::TextureChannel p_channel) {
	static const Plane masks[5] = {
		Plane(1, 0, 0, 0),
		Plane(0, 1, 0, 0),
		Plane(0, 0, 1, 0),
		Plane(0, 0, 0, 1),
		Plane(0.333333, 0.333333, 0.333333, 0),
	};
	return masks[p_channel];
}

void SpatialMaterial::set_metallic_texture_channel(TextureChannel p_channel) {
	ERR_FAIL_INDEX(p_channel, 5);
	metallic_texture_channel = p_channel;
	SEND_PARAM(metallic_texture_channel, channel_mask(p_channel));
}

void SpatialMaterial::set_roughness_texture_channel(TextureChannel p_channel) {
	ERR_FAIL_INDEX(p_channel, 5);
	roughness_texture_channel = p_channel;
	SEND_PARAM(roughness_texture_channel, channel_mask(p_channel));
}

void SpatialMaterial::set_ao_texture_channel(TextureChannel p_channel) {
	ERR_FAIL_INDEX(p_channel, 5);
	ao_texture_channel = p_channel;
	SEND_PARAM(ao_texture_channel, channel_mask(p_channel));
}

void SpatialMaterial::set_refraction_texture_channel(TextureChannel p_channel) {
	ERR_FAIL_INDEX(p_channel, 5);
	refraction_texture_channel = p_channel;
	SEND_PARAM(refraction_texture_channel, channel_mask(p_channel));
}

#undef SEND_PARAM

void SpatialMaterial::set_texture(TextureParam p_param, const Ref<Texture> &p_texture) {
	ERR_FAIL_INDEX(p_param, TEXTURE_MAX);
	textures[p_param] = p_texture;
	VisualServer::get_singleton()->material_set_param(get_rid(), _texture_name(p_param), p_texture.is_valid() ? p_texture->get_rid() : RID());
}

Ref<Texture> SpatialMaterial::get_texture(TextureParam p_param) const {
	ERR_FAIL_INDEX_V(p_param, TEXTURE_MAX, Ref<Texture>());
	return textures[p_param];
}

Ref<Texture> SpatialMaterial::get_texture_by_name(const StringName &p_name) const {
	for (int i = 0; i < TEXTURE_MAX; i++) {
		if (p_name == _texture_name(TextureParam(i))) {
			return textures[i];
		}
	}
	return Ref<Texture>();
}

RID SpatialMaterial::get_material_rid_for_2d(bool p_shaded, bool p_transparent, bool p_double_sided, bool p_cut_alpha, bool p_opaque_prepass) {
	// The variant bits are not in argument order.
	int version = 0;
	if (p_shaded) {
		version |= 1;
	}
	if (p_transparent) {
		version |= 2;
	}
	if (p_cut_alpha) {
		version |= 4;
	}
	if (p_opaque_prepass) {
		version |= 8;
	}
	if (p_double_sided) {
		version |= 16;
	}
	if (materials_for_2d[version].is_valid()) {
		return materials_for_2d[version]->get_rid();
	}

	Ref<SpatialMaterial> material;
	material.instance();
	material->set_flag(FLAG_UNSHADED, !p_shaded);
	material->set_feature(FEATURE_TRANSPARENT, p_transparent);
	material->set_cull_mode(p_double_sided ? CULL_DISABLED : CULL_BACK);
	material->set_depth_draw_mode(p_opaque_prepass ? DEPTH_DRAW_ALPHA_OPAQUE_PREPASS : DEPTH_DRAW_OPAQUE_ONLY);
	material->set_flag(FLAG_SRGB_VERTEX_COLOR, true);
	material->set_flag(FLAG_ALBEDO_FROM_VERTEX_COLOR, true);
	material->set_flag(FLAG_USE_ALPHA_SCISSOR, p_cut_alpha);
	materials_for_2d[version] = material;
	return material->get_rid();
}

SpatialMaterial::SpatialMaterial() :
		element(this) {
	// Every value goes to the server material once, in this order; the
	// fields start neutral (see the header) until their setter runs.
	set_albedo(Color(1, 1, 1, 1));
	set_specular(0.5);
	set_roughness(0.0);
	set_metallic(0.0);
	set_emission(Color(0, 0, 0));
	set_emission_energy(1.0);
	set_normal_scale(1);
	set_rim(1.0);
	set_rim_tint(0.5);
	set_clearcoat(1);
	set_clearcoat_gloss(0.5);
	set_anisotropy(0);
	set_depth_scale(0.05);
	set_subsurface_scattering_strength(0);
	set_transmission(Color(0, 0, 0));
	set_refraction(0.05);
	set_line_width(1);
	set_point_size(1);
	set_uv1_offset(Vector3(0, 0, 0));
	set_uv1_scale(Vector3(1, 1, 1));
	set_uv1_triplanar_blend_sharpness(1);
	set_uv2_offset(Vector3(0, 0, 0));
	set_uv2_scale(Vector3(1, 1, 1));
	set_uv2_triplanar_blend_sharpness(1);
	set_particles_anim_h_frames(1);
	set_particles_anim_v_frames(1);
	set_particles_anim_loop(0);
	set_alpha_scissor_threshold(0.98);
	set_proximity_fade_distance(1);
	set_distance_fade_min_distance(0);
	set_distance_fade_max_distance(10);
	set_ao_light_affect(0.0);
	set_metallic_texture_channel(TEXTURE_CHANNEL_RED);
	set_roughness_texture_channel(TEXTURE_CHANNEL_RED);
	set_ao_texture_channel(TEXTURE_CHANNEL_RED);
	set_refraction_texture_channel(TEXTURE_CHANNEL_RED);
	set_grow(0.0);
	set_depth_deep_parallax_min_layers(8);
	set_depth_deep_parallax_max_layers(32);

	// The settings that shape the shader are stored, not set: nothing is
	// queued for them one by one.
	billboard_mode = BILLBOARD_DISABLED;
	proximity_fade_enabled = false;
	distance_fade_enabled = false;
	emission_op = EMISSION_OP_ADD;
	grow_enabled = false;
	deep_parallax = false;
	detail_uv = DETAIL_UV_1;
	blend_mode = BLEND_MODE_MIX;
	detail_blend_mode = BLEND_MODE_MIX;
	depth_draw_mode = DEPTH_DRAW_OPAQUE_ONLY;
	cull_mode = CULL_BACK;
	for (int i = 0; i < FLAG_MAX; i++) {
		flags[i] = false;
	}
	specular_mode = SPECULAR_SCHLICK_GGX;
	diffuse_mode = DIFFUSE_BURLEY;
	for (int i = 0; i < FEATURE_MAX; i++) {
		features[i] = false;
	}

	current_key = INVALID_KEY;
	_queue_shader_change();
}

SpatialMaterial::~SpatialMaterial() {
	// One hold of the lock for all three steps: a flush on another thread
	// must not take the material from the pending list between them and
	// give it a cache entry nobody releases.
	MutexLock lock(material_mutex);
	if (shader_map.has(current_key)) {
		_release_key(current_key);
		VisualServer::get_singleton()->material_set_shader(get_rid(), RID());
	}
	for (int i = 0; i < TEXTURE_MAX; i++) {
		textures[i].unref();
	}
	if (element.in_list()) {
		dirty_materials.remove(&element);
	}
}
