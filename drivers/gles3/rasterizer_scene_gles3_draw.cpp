#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/sort.h"

#include <epoxy/gl.h>

#include <cmath>

// Drawing the render list: per-element GL state, per-object lights, vertex
// arrays and the draw calls.

typedef RasterizerStorageGLES3 Storage;
typedef SceneShaderGLES3 SceneShader;
typedef ShaderLanguage::ShaderNode::Uniform::Hint TextureHint;

// One particle of the GPU buffer, sorted in place while mapped.
typedef Storage::Particles::Record RasterizerGLES3Particle;
static_assert(sizeof(RasterizerGLES3Particle) == 96, "particles are sorted in place as the buffer's 96-byte records");

// Far particles first: a before b when a lies less far along z_dir.
struct RasterizerGLES3ParticleSort {
	Vector3 z_dir;

	float along(const RasterizerGLES3Particle &p) const {
		return z_dir.x * p.xform_rows[0][3] + z_dir.y * p.xform_rows[1][3] + z_dir.z * p.xform_rows[2][3];
	}
	bool operator()(const RasterizerGLES3Particle &p_a, const RasterizerGLES3Particle &p_b) const {
		return along(p_a) < along(p_b);
	}
};

// The spatial shader modes as the storage records them.
enum {
	BLEND_MODE_MIX = 0,
	BLEND_MODE_ADD = 1,
	BLEND_MODE_SUB = 2,
	BLEND_MODE_MUL = 3,
	DEPTH_DRAW_OPAQUE = 0,
	DEPTH_DRAW_ALWAYS = 1,
	DEPTH_DRAW_NEVER = 2,
	DEPTH_DRAW_ALPHA_PREPASS = 3,
};

// Sort-key bits 44-49 seen as one number.
enum {
	SHADING_SHIFT = 44,
	SHADING_MASK = 0x3F,
	SHADING_VERTEX_LIT = 1 << 0,
	SHADING_LIGHTMAP = 1 << 2,
	SHADING_UNSHADED = 1 << 5,
};

// Per-object lists never hold more, whatever the forward-light setting.
enum {
	MAX_OBJECT_LIGHTS = 16,
};

// Per-instance attribute locations after the eight vertex arrays.
enum {
	ATTRIB_INSTANCE_ROW_0 = 8,
	ATTRIB_INSTANCE_ROW_1 = 9,
	ATTRIB_INSTANCE_ROW_2 = 10,
	ATTRIB_INSTANCE_COLOR = 11,
	ATTRIB_INSTANCE_CUSTOM = 12,
};

static const uint32_t PRIMITIVE_GL[VisualServer::PRIMITIVE_MAX] = {
	GL_POINTS,
	GL_LINES,
	GL_LINE_STRIP,
	GL_LINE_LOOP,
	GL_TRIANGLES,
	GL_TRIANGLE_STRIP,
	GL_TRIANGLE_FAN,
};

static inline const void *_gl_offset(uintptr_t p_offset) {
	return reinterpret_cast<const void *>(p_offset);
}

// --- The loop ---

void RasterizerSceneGLES3::_render_list(RenderList::Element **p_elements, int p_element_count, const Transform &p_view_transform, const CameraMatrix &p_projection, uint32_t p_radiance_tex, bool p_reverse_cull, bool p_alpha_pass, bool p_shadow, bool p_directional_add, bool p_directional_shadows) {
	(void)p_projection; // the program reads it from SceneData
	const bool use_radiance = _render_list_begin(p_radiance_tex, p_shadow || p_directional_add);
	storage->info.render.draw_call_count += p_element_count;

	DrawnElement prev;
	for (int i = 0; i < p_element_count; i++) {
		RenderList::Element *e = p_elements[i];
		const uint64_t key = e->sort_key;
		if (!p_shadow && !_element_light_state(e, prev, use_radiance, p_alpha_pass, p_directional_add, p_directional_shadows)) {
			continue;
		}
		Storage::Skeleton *skeleton = _element_program_state(e, prev);

		if (e->material != prev.material || prev.rebind) {
			storage->info.render.material_switch_count++;
			if (_setup_material(e->material, p_alpha_pass)) {
				storage->info.render.shader_rebind_count++;
			}
		}
		if (!(key & RenderList::SORT_KEY_UNSHADED_FLAG) && !p_shadow && !p_directional_add) {
			_setup_light(e, p_view_transform);
		}

		// A blended surface holds one instance's weights: another instance
		// of the same surface blends again.
		const int base_type = e->instance->base_type;
		const bool blends = base_type == VisualServer::INSTANCE_MESH && !static_cast<Storage::Surface *>(e->geometry)->blend_shapes.empty() && !e->instance->blend_values.empty();
		if (e->owner != prev.owner || base_type != prev.base_type || e->geometry != prev.geometry || (blends && e->instance != prev.instance)) {
			_setup_geometry(e, p_view_transform);
			storage->info.render.surface_switch_count++;
		}

		const bool mirror = key & RenderList::SORT_KEY_MIRROR_FLAG;
		_set_culling(key & RenderList::SORT_KEY_CULL_DISABLED_FLAG, p_reverse_cull ? !mirror : mirror);
		state.scene_shader.set_uniform(SceneShader::NORMAL_MULT, e->instance->mirror ? -1.0f : 1.0f);
		state.scene_shader.set_uniform(SceneShader::WORLD_TRANSFORM, e->instance->transform);

		_render_geometry(e);

		prev.skeleton = skeleton;
		prev.owner = e->owner;
		prev.material = e->material;
		prev.base_type = base_type;
		prev.instancing = base_type == VisualServer::INSTANCE_MULTIMESH || base_type == VisualServer::INSTANCE_PARTICLES;
		prev.prepass = key & RenderList::SORT_KEY_OPAQUE_PRE_PASS_FLAG;
		prev.geometry = e->geometry;
		prev.instance = e->instance;
		prev.rebind = false;
	}
	_render_list_end();
}

bool RasterizerSceneGLES3::_render_list_begin(uint32_t p_radiance_tex, bool p_no_radiance) {
	SceneShader &shader = state.scene_shader;
	glBindBufferBase(GL_UNIFORM_BUFFER, 0, state.scene_ubo);

	const bool use_radiance = !p_no_radiance && p_radiance_tex != 0;
	if (!p_no_radiance) {
		glBindBufferBase(GL_UNIFORM_BUFFER, 2, state.env_radiance_ubo);
	}
	if (use_radiance) {
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 2);
		glBindTexture(storage->config.use_texture_array_environment ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D, p_radiance_tex);
	}
	shader.set_conditional(SceneShader::USE_RADIANCE_MAP, use_radiance);
	shader.set_conditional(SceneShader::USE_RADIANCE_MAP_ARRAY, use_radiance && storage->config.use_texture_array_environment);

	state.cull_front = false;
	state.cull_disabled = false;
	glCullFace(GL_BACK);
	glEnable(GL_CULL_FACE);
	state.current_depth_test = true;
	glEnable(GL_DEPTH_TEST);
	shader.set_conditional(SceneShader::USE_SKELETON, false);
	state.current_blend_mode = -1;
	state.current_line_width = -1.0;
	state.current_depth_draw = -1;
	shader.set_conditional(SceneShader::SHADELESS, true);
	return use_radiance;
}

void RasterizerSceneGLES3::_render_list_end() {
	glBindVertexArray(0);
	static const SceneShader::Conditionals turned_off[] = {
		SceneShader::USE_INSTANCING,
		SceneShader::USE_SKELETON,
		SceneShader::USE_RADIANCE_MAP,
		SceneShader::USE_FORWARD_LIGHTING,
		SceneShader::USE_LIGHT_DIRECTIONAL,
		SceneShader::LIGHT_DIRECTIONAL_SHADOW,
		SceneShader::LIGHT_USE_PSSM4,
		SceneShader::LIGHT_USE_PSSM2,
		SceneShader::LIGHT_USE_PSSM_BLEND,
		SceneShader::SHADELESS,
		SceneShader::SHADOW_MODE_PCF_5,
		SceneShader::SHADOW_MODE_PCF_13,
		SceneShader::USE_GI_PROBES,
		SceneShader::USE_LIGHTMAP,
		SceneShader::USE_LIGHTMAP_CAPTURE,
		SceneShader::USE_CONTACT_SHADOWS,
		SceneShader::USE_VERTEX_LIGHTING,
		SceneShader::USE_OPAQUE_PREPASS,
	};
	for (SceneShader::Conditionals c : turned_off) {
		state.scene_shader.set_conditional(c, false);
	}
}

bool RasterizerSceneGLES3::_element_light_state(const RenderList::Element *e, DrawnElement &r_prev, bool p_radiance, bool p_alpha_pass, bool p_directional_add, bool p_directional_shadows) {
	const uint64_t key = e->sort_key;
	int64_t shading = int64_t((key >> SHADING_SHIFT) & SHADING_MASK);
	if (p_directional_add) {
		const LightInstance *light = state.directional_light;
		if ((key & RenderList::SORT_KEY_UNSHADED_FLAG) || !light || !(e->instance->layer_mask & light->light_ptr->cull_mask)) {
			return false;
		}
	}
	if ((shading & SHADING_LIGHTMAP) && !_instance_lightmap(e->instance, nullptr)) {
		// Drawn as without lightmap.
		shading &= ~int64_t(SHADING_LIGHTMAP);
	}
	if (shading != r_prev.shading) {
		_set_shading_conditionals(e, uint64_t(shading), p_radiance, p_directional_add, p_directional_shadows);
		r_prev.rebind = true;
		r_prev.shading = shading;
	}

	const int blend_mode = e->material->shader->spatial.blend_mode;
	if (p_directional_add) {
		if (state.current_blend_mode != BLEND_MODE_ADD) {
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(p_alpha_pass ? GL_SRC_ALPHA : GL_ONE, GL_ONE);
			state.current_blend_mode = BLEND_MODE_ADD;
		}
	} else if (p_alpha_pass && blend_mode != state.current_blend_mode) {
		_set_blend_mode(blend_mode);
	}
	return true;
}

RasterizerStorageGLES3::Skeleton *RasterizerSceneGLES3::_element_program_state(const RenderList::Element *e, DrawnElement &r_prev) {
	SceneShader &shader = state.scene_shader;
	const bool prepass = e->sort_key & RenderList::SORT_KEY_OPAQUE_PRE_PASS_FLAG;
	if (prepass != r_prev.prepass) {
		shader.set_conditional(SceneShader::USE_OPAQUE_PREPASS, prepass);
		r_prev.rebind = true;
	}

	const int base_type = e->instance->base_type;
	const bool instancing = base_type == VisualServer::INSTANCE_MULTIMESH || base_type == VisualServer::INSTANCE_PARTICLES;
	if (instancing != r_prev.instancing) {
		shader.set_conditional(SceneShader::USE_INSTANCING, instancing);
		r_prev.rebind = true;
	}

	Storage::Skeleton *skeleton = _element_skeleton(e);
	if (skeleton == r_prev.skeleton) {
		return skeleton;
	}
	if ((skeleton == nullptr) != (r_prev.skeleton == nullptr)) {
		shader.set_conditional(SceneShader::USE_SKELETON, skeleton != nullptr);
		r_prev.rebind = true;
	}
	if (skeleton) {
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 1);
		glBindTexture(GL_TEXTURE_2D, skeleton->texture);
	}
	return skeleton;
}

void RasterizerSceneGLES3::_set_culling(bool p_no_cull, bool p_front) {
	if (p_no_cull != state.cull_disabled) {
		if (p_no_cull) {
			glDisable(GL_CULL_FACE);
		} else {
			glEnable(GL_CULL_FACE);
		}
		state.cull_disabled = p_no_cull;
	}
	if (p_front != state.cull_front) {
		glCullFace(p_front ? GL_FRONT : GL_BACK);
		state.cull_front = p_front;
	}
}

RasterizerStorageGLES3::Skeleton *RasterizerSceneGLES3::_element_skeleton(const RenderList::Element *e) {
	// A handle to a freed skeleton draws the surface unskinned.
	if (!storage->skeleton_owner.owns_rid(e->instance->skeleton)) {
		return nullptr;
	}
	return storage->skeleton_owner.getornull(e->instance->skeleton);
}

bool RasterizerSceneGLES3::_instance_lightmap(const InstanceBase *p_instance, Storage::Texture **r_texture) {
	if (!p_instance->lightmap_capture || !storage->texture_owner.owns_rid(p_instance->lightmap) || !storage->lightmap_capture_owner.owns_rid(p_instance->lightmap_capture->base)) {
		return false;
	}
	if (r_texture) {
		*r_texture = storage->texture_owner.getornull(p_instance->lightmap)->get_ptr();
	}
	return true;
}

void RasterizerSceneGLES3::_set_shading_conditionals(const RenderList::Element *e, uint64_t p_shading_bits, bool p_radiance, bool p_directional_add, bool p_directional_shadows) {
	SceneShader &shader = state.scene_shader;
	if (p_shading_bits & SHADING_UNSHADED) {
		static const SceneShader::Conditionals lit_only[] = {
			SceneShader::USE_FORWARD_LIGHTING,
			SceneShader::USE_VERTEX_LIGHTING,
			SceneShader::USE_LIGHT_DIRECTIONAL,
			SceneShader::LIGHT_DIRECTIONAL_SHADOW,
			SceneShader::LIGHT_USE_PSSM4,
			SceneShader::LIGHT_USE_PSSM2,
			SceneShader::LIGHT_USE_PSSM_BLEND,
			SceneShader::SHADOW_MODE_PCF_5,
			SceneShader::SHADOW_MODE_PCF_13,
			SceneShader::USE_GI_PROBES,
			SceneShader::USE_LIGHTMAP_CAPTURE,
			SceneShader::USE_LIGHTMAP,
			SceneShader::USE_RADIANCE_MAP,
			SceneShader::USE_CONTACT_SHADOWS,
		};
		shader.set_conditional(SceneShader::SHADELESS, true);
		for (SceneShader::Conditionals c : lit_only) {
			shader.set_conditional(c, false);
		}
		return;
	}

	const bool gi_probes = !e->instance->gi_probe_instances.empty();
	const bool lightmap = (p_shading_bits & SHADING_LIGHTMAP) && !gi_probes;
	const bool capture = !e->instance->capture_samples.empty() && !(p_shading_bits & SHADING_LIGHTMAP) && !gi_probes;
	shader.set_conditional(SceneShader::USE_GI_PROBES, gi_probes);
	shader.set_conditional(SceneShader::USE_LIGHTMAP, lightmap);
	shader.set_conditional(SceneShader::USE_LIGHTMAP_CAPTURE, capture);
	shader.set_conditional(SceneShader::SHADELESS, false);
	shader.set_conditional(SceneShader::USE_FORWARD_LIGHTING, !p_directional_add);
	// Compared with the other shading bits in every pass, add passes too:
	// the version then always matches the element drawn.
	shader.set_conditional(SceneShader::USE_VERTEX_LIGHTING, p_shading_bits & SHADING_VERTEX_LIT);
	shader.set_conditional(SceneShader::SHADOW_MODE_PCF_5, shadow_filter_mode == 1);
	shader.set_conditional(SceneShader::SHADOW_MODE_PCF_13, shadow_filter_mode == 2);
	shader.set_conditional(SceneShader::USE_RADIANCE_MAP, p_radiance);
	shader.set_conditional(SceneShader::USE_CONTACT_SHADOWS, state.used_contact_shadows);

	const LightInstance *light = state.directional_light;
	const bool directional = p_directional_add || light;
	const bool shadows = directional && light && p_directional_shadows && light->light_ptr->shadow;
	const VisualServer::LightDirectionalShadowMode mode = light ? light->light_ptr->directional_shadow_mode : VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL;
	const bool pssm2 = shadows && mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS;
	const bool pssm4 = shadows && mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS;
	shader.set_conditional(SceneShader::USE_LIGHT_DIRECTIONAL, directional);
	shader.set_conditional(SceneShader::LIGHT_DIRECTIONAL_SHADOW, shadows);
	shader.set_conditional(SceneShader::LIGHT_USE_PSSM2, pssm2);
	shader.set_conditional(SceneShader::LIGHT_USE_PSSM4, pssm4);
	shader.set_conditional(SceneShader::LIGHT_USE_PSSM_BLEND, (pssm2 || pssm4) && light->light_ptr->directional_blend_splits);
}

void RasterizerSceneGLES3::_set_blend_mode(int p_blend_mode) {
	const bool transparent = storage->frame.current_rt && storage->frame.current_rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT];
	switch (p_blend_mode) {
		case BLEND_MODE_MIX:
			glBlendEquation(GL_FUNC_ADD);
			if (transparent) {
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			} else {
				glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			}
			break;
		case BLEND_MODE_ADD:
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case BLEND_MODE_SUB:
			glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case BLEND_MODE_MUL:
			glBlendEquation(GL_FUNC_ADD);
			if (transparent) {
				glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO);
			} else {
				glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
			}
			break;
		default:
			break;
	}
	state.current_blend_mode = p_blend_mode;
}

// --- Material ---

bool RasterizerSceneGLES3::_setup_material(Storage::Material *p_material, bool p_alpha_pass) {
	const Storage::Shader *shader = p_material->shader;

	state.current_line_width = p_material->line_width;

	const bool depth_test = !shader->spatial.no_depth_test;
	if (depth_test != state.current_depth_test) {
		if (depth_test) {
			glEnable(GL_DEPTH_TEST);
		} else {
			glDisable(GL_DEPTH_TEST);
		}
		state.current_depth_test = depth_test;
	}

	const int depth_draw = shader->spatial.depth_draw_mode;
	if (depth_draw != state.current_depth_draw) {
		switch (depth_draw) {
			case DEPTH_DRAW_OPAQUE:
			case DEPTH_DRAW_ALPHA_PREPASS:
				glDepthMask(!p_alpha_pass);
				break;
			case DEPTH_DRAW_ALWAYS:
				glDepthMask(GL_TRUE);
				break;
			case DEPTH_DRAW_NEVER:
				glDepthMask(GL_FALSE);
				break;
			default:
				break;
		}
		state.current_depth_draw = depth_draw;
	}

	state.scene_shader.set_custom_shader(shader->custom_code_id);
	const bool rebound = state.scene_shader.bind();

	if (p_material->ubo_id) {
		glBindBufferBase(GL_UNIFORM_BUFFER, 1, p_material->ubo_id);
	}
	_bind_material_textures(p_material);
	return rebound;
}

void RasterizerSceneGLES3::_bind_material_textures(Storage::Material *p_material) {
	typedef ShaderLanguage::ShaderNode::Uniform U;
	const Vector<TextureHint> &hints = p_material->shader->texture_hints;
	const int count = p_material->textures.size();
	state.current_main_tex = 0;

	for (int i = 0; i < count; i++) {
		glActiveTexture(GL_TEXTURE0 + i);
		const TextureHint hint = i < hints.size() ? hints[i] : U::HINT_NONE;
		const RID rid = p_material->textures[i];
		Storage::Texture *t = rid.is_valid() ? storage->texture_owner.get(rid) : nullptr;
		uint32_t tex_id;
		if (!t) {
			tex_id = storage->resources.hint_texture(hint);
			glBindTexture(GL_TEXTURE_2D, tex_id);
		} else {
			t = t->get_ptr();
			if (t->render_target) {
				t->render_target->used_in_frame = true;
			}
			tex_id = t->tex_id;
			glBindTexture(t->target, tex_id);
			if (storage->config.srgb_decode_supported) {
				const bool albedo = hint == U::HINT_ALBEDO || hint == U::HINT_BLACK_ALBEDO;
				if (t->srgb && albedo) {
					if (!t->using_srgb) {
						glTexParameteri(t->target, GL_TEXTURE_SRGB_DECODE_EXT, GL_DECODE_EXT);
						t->using_srgb = true;
					}
				} else if (t->using_srgb) {
					glTexParameteri(t->target, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
					t->using_srgb = false;
				}
			}
		}
		if (i == 0) {
			state.current_main_tex = tex_id;
		}
	}
}

// --- Per-object lights ---

void RasterizerSceneGLES3::_set_scene_uniform_ints(SceneShader::Uniforms p_uniform, const int *p_values, int p_count) {
	// The scalar set just before reported an inactive program.
	if (ShaderGLES3::get_active() != &state.scene_shader) {
		return;
	}
	const int location = state.scene_shader.get_uniform_location(int(p_uniform));
	if (location >= 0) {
		glUniform1iv(location, p_count, p_values);
	}
}

void RasterizerSceneGLES3::_set_scene_uniform_vec4s(SceneShader::Uniforms p_uniform, const float *p_values, int p_count) {
	if (ShaderGLES3::get_active() != &state.scene_shader) {
		return;
	}
	const int location = state.scene_shader.get_uniform_location(int(p_uniform));
	if (location >= 0) {
		glUniform4fv(location, p_count, p_values);
	}
}

void RasterizerSceneGLES3::_setup_light(RenderList::Element *e, const Transform &p_view_transform) {
	SceneShader &shader = state.scene_shader;
	const InstanceBase *inst = e->instance;
	const int limit = MIN(state.max_forward_lights_per_object, int(MAX_OBJECT_LIGHTS));

	int omni_indices[MAX_OBJECT_LIGHTS];
	int spot_indices[MAX_OBJECT_LIGHTS];
	int omni_count = 0;
	int spot_count = 0;
	for (int i = 0; i < inst->light_instances.size(); i++) {
		LightInstance *li = light_instance_owner.getornull(inst->light_instances[i]);
		if (!li || !li->light_ptr || li->last_pass != render_pass || !(li->light_ptr->cull_mask & inst->layer_mask)) {
			continue;
		}
		if (li->light_ptr->type == VisualServer::LIGHT_OMNI && omni_count < limit) {
			omni_indices[omni_count++] = li->light_index;
		} else if (li->light_ptr->type == VisualServer::LIGHT_SPOT && spot_count < limit) {
			spot_indices[spot_count++] = li->light_index;
		}
	}
	shader.set_uniform(SceneShader::OMNI_LIGHT_COUNT, int32_t(omni_count));
	if (omni_count) {
		_set_scene_uniform_ints(SceneShader::OMNI_LIGHT_INDICES, omni_indices, omni_count);
	}
	shader.set_uniform(SceneShader::SPOT_LIGHT_COUNT, int32_t(spot_count));
	if (spot_count) {
		_set_scene_uniform_ints(SceneShader::SPOT_LIGHT_INDICES, spot_indices, spot_count);
	}

	int reflection_indices[MAX_OBJECT_LIGHTS];
	int reflection_count = 0;
	for (int i = 0; i < inst->reflection_probe_instances.size() && reflection_count < limit; i++) {
		ReflectionProbeInstance *rpi = reflection_probe_instance_owner.getornull(inst->reflection_probe_instances[i]);
		if (rpi && rpi->last_pass == render_pass) {
			reflection_indices[reflection_count++] = rpi->reflection_index;
		}
	}
	shader.set_uniform(SceneShader::REFLECTION_COUNT, int32_t(reflection_count));
	if (reflection_count) {
		_set_scene_uniform_ints(SceneShader::REFLECTION_INDICES, reflection_indices, reflection_count);
	}

	if (!inst->gi_probe_instances.empty()) {
		_setup_gi_probes(inst, p_view_transform);
	} else if (!inst->capture_samples.empty()) {
		float captures[12 * 4] = {};
		const int samples = MIN(inst->capture_samples.size(), 12);
		for (int i = 0; i < samples; i++) {
			const Color &c = inst->capture_samples[i];
			captures[i * 4 + 0] = c.r;
			captures[i * 4 + 1] = c.g;
			captures[i * 4 + 2] = c.b;
			captures[i * 4 + 3] = c.a;
		}
		shader.set_uniform(SceneShader::LIGHTMAP_CAPTURE_SKY, false);
		_set_scene_uniform_vec4s(SceneShader::LIGHTMAP_CAPTURES, captures, 12);
	} else if (inst->lightmap.is_valid() && inst->lightmap_capture) {
		// A capture that is gone is reported; a texture that is gone is not.
		Storage::LightmapCapture *capture = storage->lightmap_capture_owner.getornull(inst->lightmap_capture->base);
		Storage::Texture *texture = nullptr;
		if (capture && _instance_lightmap(inst, &texture)) {
			glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 9);
			glBindTexture(GL_TEXTURE_2D, texture->tex_id);
			shader.set_uniform(SceneShader::LIGHTMAP_ENERGY, capture->energy);
		}
	}
}

void RasterizerSceneGLES3::_setup_gi_probes(const InstanceBase *p_instance, const Transform &p_view_transform) {
	SceneShader &shader = state.scene_shader;
	const float bias_scale = p_instance->use_baked_light ? 1.0 : 0.0;
	static const SceneShader::Uniforms uniforms[2][7] = {
		{ SceneShader::GI_PROBE_XFORM1, SceneShader::GI_PROBE_BOUNDS1, SceneShader::GI_PROBE_MULTIPLIER1, SceneShader::GI_PROBE_BIAS1, SceneShader::GI_PROBE_NORMAL_BIAS1, SceneShader::GI_PROBE_BLEND_AMBIENT1, SceneShader::GI_PROBE_CELL_SIZE1 },
		{ SceneShader::GI_PROBE_XFORM2, SceneShader::GI_PROBE_BOUNDS2, SceneShader::GI_PROBE_MULTIPLIER2, SceneShader::GI_PROBE_BIAS2, SceneShader::GI_PROBE_NORMAL_BIAS2, SceneShader::GI_PROBE_BLEND_AMBIENT2, SceneShader::GI_PROBE_CELL_SIZE2 },
	};
	const int count = MIN(p_instance->gi_probe_instances.size(), 2);
	for (int i = 0; i < count; i++) {
		const GIProbeInstance *gipi = gi_probe_instance_owner.getornull(p_instance->gi_probe_instances[i]);
		if (!gipi) {
			continue;
		}
		const Storage::GIProbe *probe = gipi->probe;
		const SceneShader::Uniforms *u = uniforms[i];
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 9 - i);
		glBindTexture(GL_TEXTURE_3D, gipi->texture);
		shader.set_uniform(u[0], gipi->transform_to_data * p_view_transform);
		shader.set_uniform(u[1], gipi->bounds);
		shader.set_uniform(u[2], probe ? probe->dynamic_range * probe->energy : 0.0f);
		shader.set_uniform(u[3], probe ? bias_scale * probe->bias : 0.0f);
		shader.set_uniform(u[4], probe ? bias_scale * probe->normal_bias : 0.0f);
		shader.set_uniform(u[5], probe ? !probe->interior : false);
		shader.set_uniform(u[6], gipi->texel_size);
	}
	shader.set_uniform(SceneShader::GI_PROBE2_ENABLED, count > 1);
}

// --- Vertex arrays ---

void RasterizerSceneGLES3::_setup_geometry(RenderList::Element *e, const Transform &p_view_transform) {
	const bool wireframe = state.debug_draw == VisualServer::VIEWPORT_DEBUG_DRAW_WIREFRAME;
	switch (e->instance->base_type) {
		case VisualServer::INSTANCE_MESH: {
			Storage::Surface *s = static_cast<Storage::Surface *>(e->geometry);
			// The wireframe indices belong to the surface's own vertices; and
			// weights past the instance's list would be read from beyond it.
			if (wireframe && s->wireframe_vertex_array) {
				glBindVertexArray(s->wireframe_vertex_array);
			} else if (!s->blend_shapes.empty() && e->instance->blend_values.size() >= s->blend_shapes.size()) {
				storage->mesh_render_blend_shapes(s, e->instance->blend_values.ptr());
				state.scene_shader.bind();
			} else {
				glBindVertexArray(s->vertex_array);
			}
		} break;
		case VisualServer::INSTANCE_MULTIMESH: {
			const Storage::Surface *s = static_cast<const Storage::Surface *>(e->geometry);
			glBindVertexArray(wireframe && s->wireframe_instancing_vertex_array ? s->wireframe_instancing_vertex_array : s->instancing_vertex_array);
			_setup_multimesh_attributes(static_cast<const Storage::MultiMesh *>(e->owner));
		} break;
		case VisualServer::INSTANCE_PARTICLES: {
			Storage::Particles *particles = static_cast<Storage::Particles *>(e->owner);
			const Storage::Surface *s = static_cast<const Storage::Surface *>(e->geometry);
			glBindVertexArray(wireframe && s->wireframe_instancing_vertex_array ? s->wireframe_instancing_vertex_array : s->instancing_vertex_array);
			if (particles->draw_order == VisualServer::PARTICLES_DRAW_ORDER_VIEW_DEPTH && particles->particle_valid_histories[1] && particles->amount > 0) {
				glBindBuffer(GL_ARRAY_BUFFER, particles->particle_buffer_histories[1]);
				// The GPU finished with this copy two frames ago: mapping it
				// doesn't stall.
				void *data = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(particles->amount) * sizeof(RasterizerGLES3Particle), GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
				if (data) {
					const Vector3 axis = _particle_sort_axis(p_view_transform, e->instance->transform, particles->use_local_coords);
					_sort_particles(static_cast<RasterizerGLES3Particle *>(data), particles->amount, axis);
					glUnmapBuffer(GL_ARRAY_BUFFER);
				}
			} else {
				glBindBuffer(GL_ARRAY_BUFFER, particles->particle_buffers[0]);
			}
			if (particles->draw_order != VisualServer::PARTICLES_DRAW_ORDER_LIFETIME) {
				_setup_particle_attributes(0);
			}
		} break;
		default:
			break;
	}
}

void RasterizerSceneGLES3::_setup_multimesh_attributes(const Storage::MultiMesh *p_multimesh) {
	glBindBuffer(GL_ARRAY_BUFFER, p_multimesh->buffer);
	const int stride = (p_multimesh->xform_floats + p_multimesh->color_floats) * 4;
	const bool xform_3d = p_multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_3D;

	const int rows = xform_3d ? 3 : 2;
	for (int i = 0; i < rows; i++) {
		glEnableVertexAttribArray(ATTRIB_INSTANCE_ROW_0 + i);
		glVertexAttribPointer(ATTRIB_INSTANCE_ROW_0 + i, 4, GL_FLOAT, GL_FALSE, stride, _gl_offset(uintptr_t(i) * 16));
		glVertexAttribDivisor(ATTRIB_INSTANCE_ROW_0 + i, 1);
	}
	if (!xform_3d) {
		glDisableVertexAttribArray(ATTRIB_INSTANCE_ROW_2);
		glVertexAttrib4f(ATTRIB_INSTANCE_ROW_2, 0, 0, 1, 0);
	}
	// Particles share the vertex array: their custom data must not be read
	// past the end of their buffer for a larger multimesh.
	glDisableVertexAttribArray(ATTRIB_INSTANCE_CUSTOM);

	const uintptr_t color_offset = xform_3d ? 48 : 32;
	switch (p_multimesh->color_format) {
		case VisualServer::MULTIMESH_COLOR_8BIT:
			glEnableVertexAttribArray(ATTRIB_INSTANCE_COLOR);
			glVertexAttribPointer(ATTRIB_INSTANCE_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, _gl_offset(color_offset));
			glVertexAttribDivisor(ATTRIB_INSTANCE_COLOR, 1);
			break;
		case VisualServer::MULTIMESH_COLOR_FLOAT:
			glEnableVertexAttribArray(ATTRIB_INSTANCE_COLOR);
			glVertexAttribPointer(ATTRIB_INSTANCE_COLOR, 4, GL_FLOAT, GL_FALSE, stride, _gl_offset(color_offset));
			glVertexAttribDivisor(ATTRIB_INSTANCE_COLOR, 1);
			break;
		default:
			glDisableVertexAttribArray(ATTRIB_INSTANCE_COLOR);
			glVertexAttrib4f(ATTRIB_INSTANCE_COLOR, 1, 1, 1, 1);
			break;
	}
}

void RasterizerSceneGLES3::_setup_particle_attributes(int p_first) {
	static const struct {
		int location;
		uintptr_t offset;
	} attribs[] = {
		{ ATTRIB_INSTANCE_ROW_0, 48 },
		{ ATTRIB_INSTANCE_ROW_1, 64 },
		{ ATTRIB_INSTANCE_ROW_2, 80 },
		{ ATTRIB_INSTANCE_COLOR, 0 },
		{ ATTRIB_INSTANCE_CUSTOM, 32 },
	};
	const uintptr_t base = uintptr_t(p_first) * sizeof(RasterizerGLES3Particle);
	for (const auto &a : attribs) {
		glEnableVertexAttribArray(a.location);
		glVertexAttribPointer(a.location, 4, GL_FLOAT, GL_FALSE, sizeof(RasterizerGLES3Particle), _gl_offset(base + a.offset));
		glVertexAttribDivisor(a.location, 1);
	}
}

Vector3 RasterizerSceneGLES3::_particle_sort_axis(const Transform &p_view_transform, const Transform &p_instance_transform, bool p_local_coords) {
	Vector3 axis = p_view_transform.basis.get_axis(2);
	if (p_local_coords) {
		axis = p_instance_transform.basis.inverse().xform(axis);
	}
	return axis.normalized();
}

int RasterizerSceneGLES3::_particle_lifetime_split(int p_amount, float p_phase) {
	const int split = int(Math::ceil(double(p_amount) * double(p_phase)));
	return CLAMP(split, 0, MAX(p_amount, 0));
}

void RasterizerSceneGLES3::_sort_particles(Storage::Particles::Record *p_records, int p_count, const Vector3 &p_axis) {
	SortArray<RasterizerGLES3Particle, RasterizerGLES3ParticleSort> sorter;
	sorter.compare.z_dir = p_axis;
	sorter.sort(p_records, p_count);
}

// --- Draw calls ---

void RasterizerSceneGLES3::_draw_surface(const Storage::Surface *p_surface, int p_instances) {
	const bool wireframe = state.debug_draw == VisualServer::VIEWPORT_DEBUG_DRAW_WIREFRAME && p_surface->wireframe_vertex_array;
	const uint32_t primitive = PRIMITIVE_GL[CLAMP(int(p_surface->primitive), 0, int(VisualServer::PRIMITIVE_MAX) - 1)];
	const uint32_t index_type = p_surface->array_len < (1 << 16) ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
	const int vertices = p_surface->index_array_len > 0 ? p_surface->index_array_len : p_surface->array_len;

	if (p_instances <= 0) {
		if (wireframe) {
			glDrawElements(GL_LINES, p_surface->wireframe_index_count, GL_UNSIGNED_INT, nullptr);
		} else if (p_surface->index_array_len > 0) {
			glDrawElements(primitive, p_surface->index_array_len, index_type, nullptr);
		} else {
			glDrawArrays(primitive, 0, p_surface->array_len);
		}
		storage->info.render.vertices_count += vertices;
		return;
	}
	if (wireframe) {
		glDrawElementsInstanced(GL_LINES, p_surface->wireframe_index_count, GL_UNSIGNED_INT, nullptr, p_instances);
	} else if (p_surface->index_array_len > 0) {
		glDrawElementsInstanced(primitive, p_surface->index_array_len, index_type, nullptr, p_instances);
	} else {
		glDrawArraysInstanced(primitive, 0, p_surface->array_len, p_instances);
	}
	storage->info.render.vertices_count += vertices * p_instances;
}

void RasterizerSceneGLES3::_render_geometry(RenderList::Element *e) {
	switch (e->instance->base_type) {
		case VisualServer::INSTANCE_MESH:
			_draw_surface(static_cast<const Storage::Surface *>(e->geometry), 0);
			break;
		case VisualServer::INSTANCE_MULTIMESH: {
			const Storage::MultiMesh *mm = static_cast<const Storage::MultiMesh *>(e->owner);
			int amount = mm->visible_instances < 0 ? mm->size : MIN(mm->visible_instances, mm->size);
			if (amount > 0) {
				_draw_surface(static_cast<const Storage::Surface *>(e->geometry), amount);
			}
		} break;
		case VisualServer::INSTANCE_IMMEDIATE:
			_render_immediate(static_cast<Storage::Immediate *>(e->geometry));
			break;
		case VisualServer::INSTANCE_PARTICLES:
			_render_particles(e);
			break;
		default:
			break;
	}
}

void RasterizerSceneGLES3::_render_particles(RenderList::Element *e) {
	Storage::Particles *particles = static_cast<Storage::Particles *>(e->owner);
	const Storage::Surface *s = static_cast<const Storage::Surface *>(e->geometry);
	if (!particles->use_local_coords) {
		state.scene_shader.set_uniform(SceneShader::WORLD_TRANSFORM, Transform());
	}
	if (particles->draw_order != VisualServer::PARTICLES_DRAW_ORDER_LIFETIME) {
		if (particles->amount > 0) {
			_draw_surface(s, particles->amount);
		}
		return;
	}

	const int split = _particle_lifetime_split(particles->amount, particles->phase);
	glBindBuffer(GL_ARRAY_BUFFER, particles->particle_buffers[0]);
	if (particles->amount - split > 0) {
		_setup_particle_attributes(split);
		_draw_surface(s, particles->amount - split);
	}
	if (split > 0) {
		_setup_particle_attributes(0);
		_draw_surface(s, split);
	}
}

void RasterizerSceneGLES3::_render_immediate(Storage::Immediate *p_immediate) {
	if (p_immediate->building) {
		return;
	}
	glBindBuffer(GL_ARRAY_BUFFER, state.immediate_buffer);
	glBindVertexArray(state.immediate_array);
	GLint64 buffer_size = 0;
	glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &buffer_size);

	bool restore_tex = false;
	for (const List<Storage::Immediate::Chunk>::Element *E = p_immediate->chunks.front(); E; E = E->next()) {
		const Storage::Immediate::Chunk &c = E->get();
		const int vertices = c.vertices.size();
		if (vertices == 0) {
			continue;
		}

		Storage::Texture *t = c.texture.is_valid() ? storage->texture_owner.get(c.texture) : nullptr;
		if (t) {
			t = t->get_ptr();
			if (t->render_target) {
				t->render_target->used_in_frame = true;
			}
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(t->target, t->tex_id);
			restore_tex = true;
		} else if (restore_tex) {
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_2D, state.current_main_tex);
			restore_tex = false;
		}

		// An array shorter than the vertices is left out: the attribute
		// takes its constant default instead of reading past the array.
		struct Stream {
			const void *data;
			int count;
			int components;
			int location;
			float fallback[4];
		};
		const Stream streams[] = {
			{ c.normals.ptr(), c.normals.size(), 3, VisualServer::ARRAY_NORMAL, { 0, 0, 1, 1 } },
			{ c.tangents.ptr(), c.tangents.size(), 4, VisualServer::ARRAY_TANGENT, { 1, 0, 0, 1 } },
			{ c.colors.ptr(), c.colors.size(), 4, VisualServer::ARRAY_COLOR, { 1, 1, 1, 1 } },
			{ c.uvs.ptr(), c.uvs.size(), 2, VisualServer::ARRAY_TEX_UV, { 0, 0, 0, 1 } },
			{ c.uvs2.ptr(), c.uvs2.size(), 2, VisualServer::ARRAY_TEX_UV2, { 0, 0, 0, 1 } },
			{ c.vertices.ptr(), vertices, 3, VisualServer::ARRAY_VERTEX, { 0, 0, 0, 1 } },
		};

		int64_t total = 0;
		for (const Stream &st : streams) {
			if (st.count >= vertices) {
				total += int64_t(vertices) * st.components * 4;
			}
		}
		if (total > buffer_size) {
			ERR_PRINT("An immediate chunk needs " + itos(total) + " bytes, more than the immediate buffer's " + itos(buffer_size) + " (\"rendering/limits/buffers/immediate_buffer_size_kb\"); the chunk is not drawn.");
			continue;
		}

		uintptr_t offset = 0;
		for (const Stream &st : streams) {
			if (st.count < vertices) {
				glDisableVertexAttribArray(st.location);
				glVertexAttrib4fv(st.location, st.fallback);
				continue;
			}
			const GLsizeiptr bytes = GLsizeiptr(vertices) * st.components * 4;
			glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), bytes, st.data);
			glEnableVertexAttribArray(st.location);
			glVertexAttribPointer(st.location, st.components, GL_FLOAT, GL_FALSE, st.components * 4, _gl_offset(offset));
			offset += uintptr_t(bytes);
		}

		glDrawArrays(PRIMITIVE_GL[CLAMP(int(c.primitive), 0, int(VisualServer::PRIMITIVE_MAX) - 1)], 0, vertices);
		storage->info.render.vertices_count += vertices;
	}

	if (restore_tex) {
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, state.current_main_tex);
	}
}
