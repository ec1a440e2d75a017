// SpatialMaterial: the settings that shape the shader, the key they make,
// the pending list and the cache of shared server shaders.

#include "scene/resources/material.h"

#include "core/os/mutex.h"
#include "servers/visual_server.h"

namespace {

// The number of values of each mode; a larger value would spill out of its
// field in the key and leave the render mode without a word.
constexpr int DETAIL_UV_COUNT = 2;
constexpr int BLEND_MODE_COUNT = 4;
constexpr int DEPTH_DRAW_MODE_COUNT = 4;
constexpr int CULL_MODE_COUNT = 3;
constexpr int DIFFUSE_MODE_COUNT = 5;
constexpr int SPECULAR_MODE_COUNT = 5;
constexpr int BILLBOARD_MODE_COUNT = 4;
constexpr int EMISSION_OPERATOR_COUNT = 2;

} // namespace

SpatialMaterial::ShaderNames *SpatialMaterial::shader_names = nullptr;
Mutex *SpatialMaterial::material_mutex = nullptr;
SelfList<SpatialMaterial>::List SpatialMaterial::dirty_materials;
Map<SpatialMaterial::MaterialKey, SpatialMaterial::ShaderData> SpatialMaterial::shader_map;
Ref<SpatialMaterial> SpatialMaterial::materials_for_2d[32];

void SpatialMaterial::init_shaders() {
	material_mutex = Mutex::create(true);
	ShaderNames *names = memnew(ShaderNames);
	ShaderNames &n = *names;
	n.albedo = "albedo";
	n.specular = "specular";
	n.metallic = "metallic";
	n.roughness = "roughness";
	n.emission = "emission";
	n.emission_energy = "emission_energy";
	n.normal_scale = "normal_scale";
	n.rim = "rim";
	n.rim_tint = "rim_tint";
	n.clearcoat = "clearcoat";
	n.clearcoat_gloss = "clearcoat_gloss";
	n.anisotropy = "anisotropy_ratio";
	n.depth_scale = "depth_scale";
	n.subsurface_scattering_strength = "subsurface_scattering_strength";
	n.transmission = "transmission";
	n.refraction = "refraction";
	n.point_size = "point_size";
	n.uv1_scale = "uv1_scale";
	n.uv1_offset = "uv1_offset";
	n.uv2_scale = "uv2_scale";
	n.uv2_offset = "uv2_offset";
	n.particles_anim_h_frames = "particles_anim_h_frames";
	n.particles_anim_v_frames = "particles_anim_v_frames";
	n.particles_anim_loop = "particles_anim_loop";
	n.depth_min_layers = "depth_min_layers";
	n.depth_max_layers = "depth_max_layers";
	n.uv1_blend_sharpness = "uv1_blend_sharpness";
	n.uv2_blend_sharpness = "uv2_blend_sharpness";
	n.grow = "grow";
	n.proximity_fade_distance = "proximity_fade_distance";
	n.distance_fade_min = "distance_fade_min";
	n.distance_fade_max = "distance_fade_max";
	n.ao_light_affect = "ao_light_affect";
	n.metallic_texture_channel = "metallic_texture_channel";
	n.roughness_texture_channel = "roughness_texture_channel";
	n.ao_texture_channel = "ao_texture_channel";
	n.clearcoat_texture_channel = "clearcoat_texture_channel";
	n.rim_texture_channel = "rim_texture_channel";
	n.depth_texture_channel = "depth_texture_channel";
	n.refraction_texture_channel = "refraction_texture_channel";
	n.alpha_scissor_threshold = "alpha_scissor_threshold";
	// Still the plain names: the table is not in place yet.
	for (int i = 0; i < TEXTURE_MAX; i++) {
		n.texture_names[i] = _texture_name(TextureParam(i));
	}
	shader_names = names;
}

void SpatialMaterial::finish_shaders() {
	// The sprite materials leave the cache first, under the lock they use.
	for (int i = 0; i < 32; i++) {
		materials_for_2d[i].unref();
	}
	if (material_mutex) {
		memdelete(material_mutex);
		material_mutex = nullptr;
	}
	if (shader_names) {
		memdelete(shader_names);
		shader_names = nullptr;
	}
}

void SpatialMaterial::flush_changes() {
	MutexLock lock(material_mutex);
	while (dirty_materials.first()) {
		dirty_materials.first()->self()->_update_shader();
	}
}

void SpatialMaterial::_queue_shader_change() {
	MutexLock lock(material_mutex);
	if (!element.in_list()) {
		dirty_materials.add(&element);
	}
}

void SpatialMaterial::_release_key(MaterialKey p_key) {
	Map<MaterialKey, ShaderData>::Element *E = shader_map.find(p_key);
	if (!E) {
		return;
	}
	E->get().users--;
	if (E->get().users == 0) {
		VisualServer::get_singleton()->free(E->get().shader);
		shader_map.erase(E);
	}
}

SpatialMaterial::MaterialKey SpatialMaterial::_compute_key() const {
	// From the lowest bit: features 0-11, detail UV 12, blend 13-14, depth
	// draw 15-16, cull 17-18, flags 19-32, detail blend 33-34, diffuse
	// 35-37, specular 38-40, (invalid marker 41), deep parallax 42,
	// billboard 43-44, grow 45, proximity fade 46, distance fade 47,
	// emission operator 48.
	MaterialKey key = 0;
	for (int i = 0; i < FEATURE_MAX; i++) {
		if (features[i]) {
			key |= uint64_t(1) << i;
		}
	}
	key |= uint64_t(detail_uv & 1) << 12;
	key |= uint64_t(blend_mode & 3) << 13;
	key |= uint64_t(depth_draw_mode & 3) << 15;
	key |= uint64_t(cull_mode & 3) << 17;
	for (int i = 0; i < FLAG_MAX; i++) {
		if (flags[i]) {
			key |= uint64_t(1) << (19 + i);
		}
	}
	key |= uint64_t(detail_blend_mode & 3) << 33;
	key |= uint64_t(diffuse_mode & 7) << 35;
	key |= uint64_t(specular_mode & 7) << 38;
	key |= uint64_t(deep_parallax ? 1 : 0) << 42;
	key |= uint64_t(billboard_mode & 3) << 43;
	key |= uint64_t(grow_enabled ? 1 : 0) << 45;
	key |= uint64_t(proximity_fade_enabled ? 1 : 0) << 46;
	key |= uint64_t(distance_fade_enabled ? 1 : 0) << 47;
	key |= uint64_t(emission_op & 1) << 48;
	return key;
}

void SpatialMaterial::_update_shader() {
	dirty_materials.remove(&element);

	MaterialKey key = _compute_key();
	if (key == current_key) {
		return;
	}
	_release_key(current_key);
	current_key = key;

	VisualServer *vs = VisualServer::get_singleton();
	Map<MaterialKey, ShaderData>::Element *E = shader_map.find(key);
	if (E) {
		vs->material_set_shader(get_rid(), E->get().shader);
		E->get().users++;
		return;
	}
	ShaderData data;
	data.shader = vs->shader_create();
	data.users = 1;
	vs->shader_set_code(data.shader, _generate_shader_code());
	shader_map[key] = data;
	vs->material_set_shader(get_rid(), data.shader);
}

RID SpatialMaterial::get_shader_rid() const {
	MutexLock lock(material_mutex);
	ERR_FAIL_COND_V(!shader_map.has(current_key), RID());
	return shader_map[current_key].shader;
}

// --- Settings that shape the shader ---
// Stored under the lock: a flush on another thread reads them while a
// background load may still be setting up the material.

void SpatialMaterial::set_feature(Feature p_feature, bool p_enabled) {
	ERR_FAIL_INDEX(p_feature, FEATURE_MAX);
	MutexLock lock(material_mutex);
	if (features[p_feature] == p_enabled) {
		return;
	}
	features[p_feature] = p_enabled;
	_queue_shader_change();
}

bool SpatialMaterial::get_feature(Feature p_feature) const {
	ERR_FAIL_INDEX_V(p_feature, FEATURE_MAX, false);
	return features[p_feature];
}

void SpatialMaterial::set_flag(Flags p_flag, bool p_enabled) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	MutexLock lock(material_mutex);
	if (flags[p_flag] == p_enabled) {
		return;
	}
	flags[p_flag] = p_enabled;
	_queue_shader_change();
}

bool SpatialMaterial::get_flag(Flags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void SpatialMaterial::set_detail_uv(DetailUV p_detail_uv) {
	ERR_FAIL_INDEX(p_detail_uv, DETAIL_UV_COUNT);
	MutexLock lock(material_mutex);
	if (detail_uv == p_detail_uv) {
		return;
	}
	detail_uv = p_detail_uv;
	_queue_shader_change();
}

void SpatialMaterial::set_blend_mode(BlendMode p_mode) {
	ERR_FAIL_INDEX(p_mode, BLEND_MODE_COUNT);
	MutexLock lock(material_mutex);
	if (blend_mode == p_mode) {
		return;
	}
	blend_mode = p_mode;
	_queue_shader_change();
}

void SpatialMaterial::set_detail_blend_mode(BlendMode p_mode) {
	ERR_FAIL_INDEX(p_mode, BLEND_MODE_COUNT);
	MutexLock lock(material_mutex);
	detail_blend_mode = p_mode;
	_queue_shader_change();
}

void SpatialMaterial::set_depth_draw_mode(DepthDrawMode p_mode) {
	ERR_FAIL_INDEX(p_mode, DEPTH_DRAW_MODE_COUNT);
	MutexLock lock(material_mutex);
	if (depth_draw_mode == p_mode) {
		return;
	}
	depth_draw_mode = p_mode;
	_queue_shader_change();
}

void SpatialMaterial::set_cull_mode(CullMode p_mode) {
	ERR_FAIL_INDEX(p_mode, CULL_MODE_COUNT);
	MutexLock lock(material_mutex);
	if (cull_mode == p_mode) {
		return;
	}
	cull_mode = p_mode;
	_queue_shader_change();
}

void SpatialMaterial::set_diffuse_mode(DiffuseMode p_mode) {
	ERR_FAIL_INDEX(p_mode, DIFFUSE_MODE_COUNT);
	MutexLock lock(material_mutex);
	if (diffuse_mode == p_mode) {
		return;
	}
	diffuse_mode = p_mode;
	_queue_shader_change();
}

void SpatialMaterial::set_specular_mode(SpecularMode p_mode) {
	ERR_FAIL_INDEX(p_mode, SPECULAR_MODE_COUNT);
	MutexLock lock(material_mutex);
	if (specular_mode == p_mode) {
		return;
	}
	specular_mode = p_mode;
	_queue_shader_change();
}

void SpatialMaterial::set_billboard_mode(BillboardMode p_mode) {
	ERR_FAIL_INDEX(p_mode, BILLBOARD_MODE_COUNT);
	MutexLock lock(material_mutex);
	billboard_mode = p_mode;
	_queue_shader_change();
}

void SpatialMaterial::set_emission_operator(EmissionOperator p_op) {
	ERR_FAIL_INDEX(p_op, EMISSION_OPERATOR_COUNT);
	MutexLock lock(material_mutex);
	if (emission_op == p_op) {
		return;
	}
	emission_op = p_op;
	_queue_shader_change();
}

void SpatialMaterial::set_grow_enabled(bool p_enable) {
	MutexLock lock(material_mutex);
	grow_enabled = p_enable;
	_queue_shader_change();
}

void SpatialMaterial::set_depth_deep_parallax(bool p_enable) {
	MutexLock lock(material_mutex);
	deep_parallax = p_enable;
	_queue_shader_change();
}

void SpatialMaterial::set_proximity_fade(bool p_enable) {
	MutexLock lock(material_mutex);
	proximity_fade_enabled = p_enable;
	_queue_shader_change();
}

void SpatialMaterial::set_distance_fade(bool p_enable) {
	MutexLock lock(material_mutex);
	distance_fade_enabled = p_enable;
	_queue_shader_change();
}

void SpatialMaterial::set_on_top_of_alpha() {
	set_feature(FEATURE_TRANSPARENT, true);
	set_render_priority(RENDER_PRIORITY_MAX);
	set_flag(FLAG_DISABLE_DEPTH_TEST, true);
}

void SpatialMaterial::_validate_property(PropertyInfo &r_property) const {
	Material::_validate_property(r_property);

	struct FeaturePrefix {
		const char *prefix;
		Feature feature;
	};
	static const FeaturePrefix feature_prefixes[] = {
		{ "normal", FEATURE_NORMAL_MAPPING },
		{ "emission", FEATURE_EMISSION },
		{ "rim", FEATURE_RIM },
		{ "clearcoat", FEATURE_CLEARCOAT },
		{ "anisotropy", FEATURE_ANISOTROPY },
		{ "ao", FEATURE_AMBIENT_OCCLUSION },
		{ "depth", FEATURE_DEPTH_MAPPING },
		{ "subsurf_scatter", FEATURE_SUBSURACE_SCATTERING },
		{ "transmission", FEATURE_TRANSMISSION },
		{ "refraction", FEATURE_REFRACTION },
		{ "detail", FEATURE_DETAIL },
	};

	const String &name = r_property.name;
	for (const FeaturePrefix &fp : feature_prefixes) {
		// The switch itself stays visible so the feature can be turned on.
		if (name.begins_with(fp.prefix) && name != String(fp.prefix) + "_enabled" && !features[fp.feature]) {
			r_property.usage = 0;
		}
	}
	if (name.begins_with("particles_anim_") && billboard_mode != BILLBOARD_PARTICLES) {
		r_property.usage = 0;
	}
	if (name == "params_grow_amount" && !grow_enabled) {
		r_property.usage = 0;
	}
	if (name == "proximity_fade_distance" && !proximity_fade_enabled) {
		r_property.usage = 0;
	}
	if ((name == "distance_fade_max_distance" || name == "distance_fade_min_distance") && !distance_fade_enabled) {
		r_property.usage = 0;
	}
	if (name == "params_alpha_scissor_threshold" && !flags[FLAG_USE_ALPHA_SCISSOR]) {
		r_property.usage = 0;
	}
	if ((name == "depth_min_layers" || name == "depth_max_layers") && !deep_parallax) {
		r_property.usage = 0;
	}
}
