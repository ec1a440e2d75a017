#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/math/math_funcs.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstring>

// The std140 blocks of the scene program: SceneData and Radiance per view,
// the light and reflection arrays per pass, one directional light at a time.

typedef RasterizerSceneGLES3::State State;

// The shader declares these blocks with exactly these offsets.
static_assert(sizeof(State::SceneDataUBO) == 432, "SceneData is 432 bytes");
static_assert(offsetof(State::SceneDataUBO, ambient_light_color) == 256, "SceneData layout");
static_assert(offsetof(State::SceneDataUBO, bg_color) == 272, "SceneData layout");
static_assert(offsetof(State::SceneDataUBO, ambient_energy) == 320, "SceneData layout");
static_assert(offsetof(State::SceneDataUBO, viewport_size) == 344, "SceneData layout");
static_assert(offsetof(State::SceneDataUBO, time) == 376, "SceneData layout");
static_assert(offsetof(State::SceneDataUBO, z_far) == 380, "SceneData layout");
static_assert(offsetof(State::SceneDataUBO, fog_depth_enabled) == 396, "SceneData layout");
static_assert(offsetof(State::SceneDataUBO, fog_height_curve) == 428, "SceneData layout");
static_assert(sizeof(State::EnvironmentRadianceUBO) == 80, "Radiance is 80 bytes");
static_assert(sizeof(State::LightDataUBO) == 160, "LightData is 160 bytes");
static_assert(offsetof(State::LightDataUBO, shadow_matrix) == 96, "LightData layout");
static_assert(sizeof(State::DirectionalLightDataUBO) == 368, "DirectionalLightData is 368 bytes");
static_assert(offsetof(State::DirectionalLightDataUBO, shadow_split_offsets) == 352, "DirectionalLightData layout");
static_assert(sizeof(State::ReflectionDataUBO) == 144, "ReflectionData is 144 bytes");
static_assert(offsetof(State::ReflectionDataUBO, local_matrix) == 80, "ReflectionData layout");

enum {
	SCENE_DATA_BINDING = 0,
	RADIANCE_BINDING = 2,
	DIRECTIONAL_BINDING = 3,
	OMNI_BINDING = 4,
	SPOT_BINDING = 5,
	REFLECTION_BINDING = 6,
};

static void _store_camera(const CameraMatrix &p_mtx, float *p_array) {
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			p_array[c * 4 + r] = p_mtx.columns[c][r];
		}
	}
}

static void _store_transform(const Transform &p_xform, float *p_array) {
	_store_camera(CameraMatrix(p_xform), p_array);
}

static void _store_vec4(float p_x, float p_y, float p_z, float p_w, float *p_array) {
	p_array[0] = p_x;
	p_array[1] = p_y;
	p_array[2] = p_z;
	p_array[3] = p_w;
}

static void _store_color(const Color &p_color, float *p_array) {
	_store_vec4(p_color.r, p_color.g, p_color.b, p_color.a, p_array);
}

static void _upload(uint32_t p_buffer, const void *p_data, size_t p_size) {
	glBindBuffer(GL_UNIFORM_BUFFER, p_buffer);
	glBufferSubData(GL_UNIFORM_BUFFER, 0, p_size, p_data);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// The light's -Z axis in view space; zero when it has no length.
static Vector3 _view_direction(const Transform &p_camera_inverse, const Transform &p_light) {
	Vector3 dir = p_camera_inverse.basis.xform(p_light.basis.xform(Vector3(0, 0, -1)));
	return dir.length_squared() > 0 ? dir.normalized() : Vector3();
}

// From view space to the light's slot of a shadow atlas.
static CameraMatrix _atlas_shadow_matrix(const Rect2 &p_rect, const CameraMatrix &p_projection, const Transform &p_modelview) {
	CameraMatrix bias;
	bias.set_light_bias();
	CameraMatrix rectm;
	rectm.set_light_atlas_rect(p_rect);
	return rectm * bias * p_projection * CameraMatrix(p_modelview);
}

// Colour, energy and specular as every light kind stores them.
template <class T>
static void _fill_light_common(const RasterizerStorageGLES3::Light *p_light, T &r_data) {
	float sign = p_light->negative ? -1.0 : 1.0;
	Color linear = p_light->color.to_linear();
	float energy = p_light->param[VisualServer::LIGHT_PARAM_ENERGY] * Math_PI * sign;
	_store_vec4(linear.r * energy, linear.g * energy, linear.b * energy, 0, r_data.light_color_energy);
	_store_vec4(0, 0, p_light->param[VisualServer::LIGHT_PARAM_SPECULAR], 0, r_data.light_params);
	Color shadow = p_light->shadow_color.to_linear();
	_store_vec4(shadow.r, shadow.g, shadow.b, p_light->param[VisualServer::LIGHT_PARAM_CONTACT_SHADOW_SIZE], r_data.shadow_color_contact);
}

// --- SceneData and Radiance ---

void RasterizerSceneGLES3::_setup_environment(Environment *p_env, const CameraMatrix &p_cam_projection, const Transform &p_cam_transform) {
	State::SceneDataUBO &sd = state.scene_data;
	_store_camera(p_cam_projection, sd.projection_matrix);
	_store_camera(p_cam_projection.inverse(), sd.inv_projection_matrix);
	_store_transform(p_cam_transform.affine_inverse(), sd.camera_inverse_matrix);
	_store_transform(p_cam_transform, sd.camera_matrix);
	sd.time = storage->frame.time[0];
	sd.z_far = p_cam_projection.get_z_far();

	Color clear_linear = storage->frame.clear_request_color.to_linear();
	if (p_env) {
		_fill_environment_fields(p_env);
	} else {
		sd.ambient_energy = 1.0;
		sd.bg_energy = 1.0;
		_store_color(clear_linear, sd.ambient_light_color);
		_store_color(clear_linear, sd.bg_color);
		sd.fog_color_enabled[3] = 0.0;
		sd.ambient_occlusion_affect_light = 0;
	}

	float dsize = directional_shadow.size > 0 ? 1.0 / directional_shadow.size : 0.0;
	sd.directional_shadow_pixel_size[0] = dsize;
	sd.directional_shadow_pixel_size[1] = dsize;

	_ensure_directional_shadow();
	glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 4);
	glBindTexture(GL_TEXTURE_2D, directional_shadow.depth);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LESS);

	_upload(state.scene_ubo, &sd, sizeof(sd));
	glBindBufferBase(GL_UNIFORM_BUFFER, SCENE_DATA_BINDING, state.scene_ubo);

	State::EnvironmentRadianceUBO &rd = state.env_radiance_data;
	_store_transform(p_cam_transform, rd.transform);
	rd.ambient_contribution = p_env ? p_env->ambient_sky_contribution : 0.0;
	_upload(state.env_radiance_ubo, &rd, sizeof(rd));
	glBindBufferBase(GL_UNIFORM_BUFFER, RADIANCE_BINDING, state.env_radiance_ubo);
}

void RasterizerSceneGLES3::_fill_environment_fields(const Environment *p_env) {
	State::SceneDataUBO &sd = state.scene_data;
	sd.ambient_energy = p_env->ambient_energy;
	sd.bg_energy = p_env->bg_energy;
	_store_color(p_env->ambient_color.to_linear(), sd.ambient_light_color);
	switch (p_env->bg_mode) {
		case VisualServer::ENV_BG_CLEAR_COLOR:
			_store_color(storage->frame.clear_request_color.to_linear(), sd.bg_color);
			break;
		case VisualServer::ENV_BG_COLOR:
			_store_color(p_env->bg_color.to_linear(), sd.bg_color);
			break;
		default:
			_store_vec4(0, 0, 0, 1, sd.bg_color);
	}

	Color fog = p_env->fog_color.to_linear();
	_store_vec4(fog.r, fog.g, fog.b, p_env->fog_enabled ? 1.0 : 0.0, sd.fog_color_enabled);
	Color sun = p_env->fog_sun_color.to_linear();
	_store_vec4(sun.r, sun.g, sun.b, p_env->fog_sun_amount, sd.fog_sun_color_amount);
	sd.ambient_occlusion_affect_light = p_env->ssao_light_affect;
	sd.fog_depth_enabled = p_env->fog_depth_enabled;
	sd.fog_depth_begin = p_env->fog_depth_begin;
	sd.fog_depth_curve = p_env->fog_depth_curve;
	sd.fog_transmit_enabled = p_env->fog_transmit_enabled;
	sd.fog_transmit_curve = p_env->fog_transmit_curve;
	sd.fog_height_enabled = p_env->fog_height_enabled;
	sd.fog_height_min = p_env->fog_height_min;
	sd.fog_height_max = p_env->fog_height_max;
	sd.fog_height_curve = p_env->fog_height_curve;
}

// --- Omni, spot and directional lights ---

void RasterizerSceneGLES3::_setup_lights(RID *p_light_cull_result, int p_light_cull_count, const Transform &p_camera_inverse_transform, const CameraMatrix &p_camera_projection, RID p_shadow_atlas) {
	state.omni_light_count = 0;
	state.spot_light_count = 0;
	state.directional_light_count = 0;
	state.directional_light = nullptr;
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.getornull(p_shadow_atlas);

	for (int i = 0; i < p_light_cull_count; i++) {
		ERR_BREAK(i >= RenderList::MAX_LIGHTS);
		LightInstance *li = light_instance_owner.getornull(p_light_cull_result[i]);
		if (!li || !li->light_ptr) {
			continue;
		}
		switch (li->light_ptr->type) {
			case VisualServer::LIGHT_DIRECTIONAL: {
				if (state.directional_light_count >= RenderList::MAX_DIRECTIONAL_LIGHTS) {
					continue;
				}
				state.directional_lights[state.directional_light_count++] = li;
			} break;
			case VisualServer::LIGHT_OMNI:
			case VisualServer::LIGHT_SPOT: {
				bool omni = li->light_ptr->type == VisualServer::LIGHT_OMNI;
				int &count = omni ? state.omni_light_count : state.spot_light_count;
				// The arrays hold max_ubo_lights records; later lights sit
				// this pass out, like the 17th directional light.
				Vector<uint8_t> &array = omni ? state.omni_array_tmp : state.spot_array_tmp;
				if (count >= MIN(state.max_ubo_lights, int(array.size() / sizeof(State::LightDataUBO)))) {
					continue;
				}
				// The slot as the shadow pass placed it; a key naming no slot
				// leaves the light out of this pass.
				int slot_key = -1;
				if (li->light_ptr->shadow && shadow_atlas && shadow_atlas->shadow_owners.has(li->self_rid)) {
					uint32_t key = shadow_atlas->shadow_owners[li->self_rid];
					uint32_t quadrant = (key >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
					uint32_t shadow = key & ShadowAtlas::SHADOW_INDEX_MASK;
					ERR_CONTINUE(shadow >= (uint32_t)shadow_atlas->quadrants[quadrant].shadows.size());
					slot_key = int(key);
				}
				State::LightDataUBO data = {};
				_fill_light_data(li, p_camera_inverse_transform, shadow_atlas, slot_key, data);
				memcpy(array.ptrw() + size_t(count) * sizeof(data), &data, sizeof(data));
				li->light_index = uint16_t(count);
				count++;
			} break;
			default: {
				continue;
			}
		}
		li->last_pass = render_pass;
	}

	_upload_light_arrays();
}

void RasterizerSceneGLES3::_upload_light_arrays() {
	if (state.omni_light_count) {
		_upload(state.omni_array_ubo, state.omni_array_tmp.ptr(), size_t(state.omni_light_count) * sizeof(State::LightDataUBO));
	}
	glBindBufferBase(GL_UNIFORM_BUFFER, OMNI_BINDING, state.omni_array_ubo);
	if (state.spot_light_count) {
		_upload(state.spot_array_ubo, state.spot_array_tmp.ptr(), size_t(state.spot_light_count) * sizeof(State::LightDataUBO));
	}
	glBindBufferBase(GL_UNIFORM_BUFFER, SPOT_BINDING, state.spot_array_ubo);
}

void RasterizerSceneGLES3::_fill_light_data(LightInstance *p_li, const Transform &p_camera_inverse_transform, const ShadowAtlas *p_shadow_atlas, int p_slot_key, State::LightDataUBO &r_data) {
	const RasterizerStorageGLES3::Light *light = p_li->light_ptr;
	bool spot = light->type == VisualServer::LIGHT_SPOT;
	Vector3 pos = p_camera_inverse_transform.xform(p_li->transform.origin);
	float range = MAX(light->param[VisualServer::LIGHT_PARAM_RANGE], 0.001f);
	_store_vec4(pos.x, pos.y, pos.z, 1.0 / range, r_data.light_pos_inv_radius);
	Vector3 dir = spot ? _view_direction(p_camera_inverse_transform, p_li->transform) : Vector3();
	_store_vec4(dir.x, dir.y, dir.z, light->param[VisualServer::LIGHT_PARAM_ATTENUATION], r_data.light_direction_attenuation);
	_fill_light_common(light, r_data);
	if (spot) {
		r_data.light_params[0] = light->param[VisualServer::LIGHT_PARAM_SPOT_ATTENUATION];
		r_data.light_params[1] = Math::cos(Math::deg2rad(double(light->param[VisualServer::LIGHT_PARAM_SPOT_ANGLE])));
	}
	if (p_slot_key < 0) {
		return;
	}

	const ShadowAtlas *shadow_atlas = p_shadow_atlas;
	uint32_t quadrant = (uint32_t(p_slot_key) >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
	uint32_t shadow = uint32_t(p_slot_key) & ShadowAtlas::SHADOW_INDEX_MASK;
	float atlas_size = shadow_atlas->size;
	uint32_t quadrant_size = shadow_atlas->size >> 1;
	uint32_t subdivision = shadow_atlas->quadrants[quadrant].subdivision;
	uint32_t slot_size = quadrant_size / subdivision;
	float x = (quadrant & 1) * quadrant_size + (shadow % subdivision) * slot_size;
	float y = (quadrant >> 1) * quadrant_size + (shadow / subdivision) * slot_size;
	float w = slot_size;
	float h = slot_size;
	r_data.light_params[3] = 1.0;

	Transform modelview = (p_camera_inverse_transform * p_li->transform).affine_inverse();
	if (!spot) {
		if (light->omni_shadow_detail == VisualServer::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL) {
			w *= 0.5;
		} else {
			h *= 0.5;
		}
		_store_vec4(x / atlas_size, y / atlas_size, w / atlas_size, h / atlas_size, r_data.light_clamp);
		_store_transform(modelview, r_data.shadow_matrix);
		return;
	}
	Rect2 rect(x / atlas_size, y / atlas_size, w / atlas_size, h / atlas_size);
	_store_vec4(rect.position.x, rect.position.y, rect.size.x, rect.size.y, r_data.light_clamp);
	_store_camera(_atlas_shadow_matrix(rect, p_li->shadow_transforms[0].projection, modelview), r_data.shadow_matrix);
}

void RasterizerSceneGLES3::_setup_directional_light(int p_index, const Transform &p_camera_inverse_transform, bool p_use_shadows) {
	ERR_FAIL_INDEX(p_index, state.directional_light_count);
	LightInstance *li = state.directional_lights[p_index];
	const RasterizerStorageGLES3::Light *light = li->light_ptr;
	State::DirectionalLightDataUBO &d = state.directional_data;

	_store_vec4(0, 0, 0, 0, d.light_pos_inv_radius);
	Vector3 dir = _view_direction(p_camera_inverse_transform, li->transform);
	_store_vec4(dir.x, dir.y, dir.z, 1.0, d.light_direction_attenuation);
	_fill_light_common(light, d);

	int s = directional_shadow.size;
	if (p_use_shadows && light->shadow && s > 0) {
		int splits = 1;
		if (light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
			splits = 2;
		} else if (light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
			splits = 4;
		}
		for (int j = 0; j < splits; j++) {
			_fill_directional_split(li, j, splits, p_camera_inverse_transform);
		}
	}

	_upload(state.directional_ubo, &d, sizeof(d));
	state.directional_light = li;
	glBindBufferBase(GL_UNIFORM_BUFFER, DIRECTIONAL_BINDING, state.directional_ubo);
}

void RasterizerSceneGLES3::_fill_directional_split(LightInstance *p_li, int p_split, int p_splits, const Transform &p_camera_inverse_transform) {
	State::DirectionalLightDataUBO &d = state.directional_data;
	float s = directional_shadow.size;
	int x = int(p_li->directional_rect.position.x);
	int y = int(p_li->directional_rect.position.y);
	int w = int(p_li->directional_rect.size.x);
	int h = int(p_li->directional_rect.size.y);
	if (p_splits == 4) {
		w >>= 1;
		h >>= 1;
		x += (p_split & 1) ? w : 0;
		y += (p_split >= 2) ? h : 0;
	} else if (p_splits == 2) {
		h >>= 1;
		y += p_split == 1 ? h : 0;
	}

	const LightInstance::ShadowTransform &st = p_li->shadow_transforms[p_split];
	d.shadow_split_offsets[p_split] = st.split;
	Transform modelview = (p_camera_inverse_transform * st.transform).affine_inverse();
	Rect2 rect(x / s, y / s, w / s, h / s);
	_store_camera(_atlas_shadow_matrix(rect, st.projection, modelview), d.shadow_matrices[p_split]);
	if (p_split == p_splits - 1) {
		_store_vec4(rect.position.x, rect.position.y, rect.size.x, rect.size.y, d.light_clamp);
	}
}

// --- Reflection probes ---

void RasterizerSceneGLES3::_setup_reflections(RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, const Transform &p_camera_inverse_transform, const CameraMatrix &p_camera_projection, RID p_reflection_atlas, Environment *p_env) {
	state.reflection_probe_count = 0;
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.owns_rid(p_reflection_atlas) ? reflection_atlas_owner.get(p_reflection_atlas) : nullptr;

	for (int i = 0; i < p_reflection_probe_cull_count; i++) {
		ReflectionProbeInstance *rpi = reflection_probe_instance_owner.owns_rid(p_reflection_probe_cull_result[i]) ? reflection_probe_instance_owner.get(p_reflection_probe_cull_result[i]) : nullptr;
		ERR_CONTINUE(!rpi);
		ERR_CONTINUE(!reflection_atlas);
		ERR_CONTINUE(rpi->reflection_atlas_index < 0);
		if (state.reflection_probe_count >= MIN(state.max_ubo_reflections, int(state.reflection_array_tmp.size() / sizeof(State::ReflectionDataUBO)))) {
			break;
		}
		if (!rpi->probe_ptr || reflection_atlas->subdiv <= 0 || reflection_atlas->size <= 0) {
			continue;
		}
		State::ReflectionDataUBO data = {};
		_fill_reflection_data(rpi, reflection_atlas, p_camera_inverse_transform, p_env, data);
		memcpy(state.reflection_array_tmp.ptrw() + size_t(state.reflection_probe_count) * sizeof(data), &data, sizeof(data));
		rpi->last_pass = render_pass;
		rpi->reflection_index = state.reflection_probe_count;
		state.reflection_probe_count++;
	}

	if (state.reflection_probe_count) {
		_upload(state.reflection_array_ubo, state.reflection_array_tmp.ptr(), size_t(state.reflection_probe_count) * sizeof(State::ReflectionDataUBO));
	}
	glBindBufferBase(GL_UNIFORM_BUFFER, REFLECTION_BINDING, state.reflection_array_ubo);
}

void RasterizerSceneGLES3::_fill_reflection_data(const ReflectionProbeInstance *p_rpi, const ReflectionAtlas *p_atlas, const Transform &p_camera_inverse_transform, const Environment *p_env, State::ReflectionDataUBO &r_data) {
	const RasterizerStorageGLES3::ReflectionProbe *probe = p_rpi->probe_ptr;
	_store_vec4(probe->extents.x, probe->extents.y, probe->extents.z, 0, r_data.box_extents);
	_store_vec4(probe->origin_offset.x, probe->origin_offset.y, probe->origin_offset.z, 0, r_data.box_offset);
	_store_vec4(probe->intensity, 0, probe->interior ? 1.0 : 0.0, probe->box_projection ? 1.0 : 0.0, r_data.params);

	if (probe->interior) {
		Color ambient = probe->interior_ambient.to_linear();
		float energy = probe->interior_ambient_energy;
		_store_vec4(ambient.r * energy, ambient.g * energy, ambient.b * energy, probe->interior_ambient_probe_contribution, r_data.ambient);
	} else if (p_env) {
		Color ambient = p_env->ambient_color.to_linear();
		float energy = p_env->ambient_energy;
		_store_vec4(ambient.r * energy, ambient.g * energy, ambient.b * energy, 0, r_data.ambient);
	} else {
		_store_vec4(0, 0, 0, 0, r_data.ambient);
	}

	int subdiv = p_atlas->subdiv;
	int cell = p_atlas->size / subdiv;
	int k = p_rpi->reflection_atlas_index;
	float size = p_atlas->size;
	_store_vec4(cell * (k % subdiv) / size, cell * (k / subdiv) / size, cell / size, cell / size, r_data.atlas_clamp);

	_store_transform((p_camera_inverse_transform * p_rpi->transform).affine_inverse(), r_data.local_matrix);
}
