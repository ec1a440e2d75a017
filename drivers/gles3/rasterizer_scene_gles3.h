#ifndef RASTERIZER_SCENE_GLES3_H
#define RASTERIZER_SCENE_GLES3_H

// The OpenGL 3.3 3D renderer: shadow and reflection atlases, environments,
// light, probe and GI instances, the render list and the passes that draw
// one camera view into the current render target.

#include "core/map.h"
#include "core/rid.h"
#include "drivers/gles3/rasterizer_storage_gles3.h"
#include "drivers/gles3/shaders/cube_to_dp.glsl.gen.h"
#include "drivers/gles3/shaders/effect_blur.glsl.gen.h"
#include "drivers/gles3/shaders/exposure.glsl.gen.h"
#include "drivers/gles3/shaders/resolve.glsl.gen.h"
#include "drivers/gles3/shaders/scene.glsl.gen.h"
#include "drivers/gles3/shaders/screen_space_reflection.glsl.gen.h"
#include "drivers/gles3/shaders/ssao.glsl.gen.h"
#include "drivers/gles3/shaders/ssao_blur.glsl.gen.h"
#include "drivers/gles3/shaders/ssao_minify.glsl.gen.h"
#include "drivers/gles3/shaders/subsurf_scattering.glsl.gen.h"
#include "drivers/gles3/shaders/tonemap.glsl.gen.h"
#include "servers/visual/rasterizer.h"

class RasterizerSceneGLES3 : public RasterizerScene {
public:
	// ---- Shadow atlases, light instances, shadow cube maps ----

	struct ShadowCubeMap {
		uint32_t fbo_id[6] = {};
		uint32_t cubemap = 0;
		int size = 0;
	};

	// One square depth texture per viewport, cut into four quadrants of
	// n x n equal slots that omni and spot lights share.
	struct ShadowAtlas : public RID_Data {
		enum {
			// A slot key is quadrant << QUADRANT_SHIFT | slot index.
			QUADRANT_SHIFT = 27,
			SHADOW_INDEX_MASK = (1 << QUADRANT_SHIFT) - 1,
		};

		struct Quadrant {
			uint32_t subdivision = 0; // slots per side; 0 = disabled

			struct Shadow {
				RID owner; // light instance; empty = free
				uint64_t version = 0; // light version last drawn into it
				uint64_t allocation_tick = 0; // msec, low 32 bits of the clock
			};

			Vector<Shadow> shadows; // row by row
		};

		Quadrant quadrants[4];
		int quadrant_order[4] = { 0, 1, 2, 3 }; // smallest slots first
		uint32_t smallest_subdivision = 0; // 0 when every quadrant is off
		int size = 0; // power of two, or 0 for no texture
		uint32_t fbo = 0;
		uint32_t depth = 0;
		Map<RID, uint32_t> shadow_owners; // light instance -> slot key
	};

	// A placed light: its storage light, world transform, the shadow
	// projections the visual server computes and per-pass bookkeeping.
	struct LightInstance : public RID_Data {
		struct ShadowTransform {
			CameraMatrix projection;
			Transform transform;
			float far = 0.0;
			float split = 0.0;
			float bias_scale = 0.0;
		};

		ShadowTransform shadow_transforms[4]; // directional splits; others use 0
		RID self_rid;
		RID light;
		RasterizerStorageGLES3::Light *light_ptr = nullptr;
		Transform transform;
		uint64_t last_scene_pass = 0;
		uint64_t last_scene_shadow_pass = 0;
		uint64_t last_pass = 0; // render pass that set light_index
		uint16_t light_index = 0;
		uint16_t light_directional_index = 0;
		Rect2 directional_rect; // pixels of the directional shadow texture
		Set<RID> shadow_atlases; // atlases where it owns a slot
	};

	// ---- end of shadow atlases ----

	// ---- Reflection atlases and probe instances ----

	struct ReflectionCubeMap {
		uint32_t fbo_id[6] = {};
		uint32_t cubemap = 0;
		uint32_t depth = 0;
		int size = 0;
	};

	struct ReflectionAtlas : public RID_Data {
	};

	struct ReflectionProbeInstance : public RID_Data {
	};

	// ---- end of reflection atlases ----

	// ---- Environments ----

	struct Environment : public RID_Data {
	};

	// ---- end of environments ----

	// ---- GI probe instances ----

	struct GIProbeInstance : public RID_Data {
	};

	// ---- end of GI probe instances ----

	// ---- Render list ----

	struct RenderList {
		enum {
			DEFAULT_MAX_ELEMENTS = 65536,
		};

		struct Element {
		};

		int max_elements = DEFAULT_MAX_ELEMENTS;
		Element *base_elements = nullptr;
		Element **elements = nullptr;
		int element_count = 0;
		int alpha_element_count = 0;

		void init();
		void clear();
	};

	// ---- end of render list ----

	// ---- Members ----

	int shadow_filter_mode = 0;
	uint64_t shadow_atlas_realloc_tolerance_msec = 500;
	int subsurface_scattering_quality = 1;
	float subsurface_scattering_size = 1.0;
	bool subsurface_scattering_follow_surface = false;
	bool subsurface_scattering_weight_samples = true;

	uint64_t render_pass = 0;
	uint64_t scene_pass = 0;

	RID default_material;
	RID default_material_two_sided;
	RID default_shader;
	RID default_shader_two_sided;
	RID default_world_coords_material;
	RID default_world_coords_material_two_sided;
	RID default_world_coords_shader;
	RID default_world_coords_shader_two_sided;
	RID overdraw_material;
	RID overdraw_shader;

	RasterizerStorageGLES3 *storage = nullptr;

	struct State {
		Vector<RasterizerStorageGLES3::RenderTarget::Exposure> exposure_shrink;
		int exposure_shrink_size = 0;

		SceneShaderGLES3 scene_shader;
		CubeToDpShaderGLES3 cube_to_dp_shader;
		ResolveShaderGLES3 resolve_shader;
		ScreenSpaceReflectionShaderGLES3 ssr_shader;
		EffectBlurShaderGLES3 effect_blur_shader;
		SubsurfScatteringShaderGLES3 sss_shader;
		SsaoMinifyShaderGLES3 ssao_minify_shader;
		SsaoShaderGLES3 ssao_shader;
		SsaoBlurShaderGLES3 ssao_blur_shader;
		ExposureShaderGLES3 exposure_shader;
		TonemapShaderGLES3 tonemap_shader;

		// ---- state: core ----
		// ---- end of state: core ----

		// ---- state: drawing ----
		// ---- end of state: drawing ----

		// ---- state: passes ----
		// ---- end of state: passes ----
	} state;

	Vector<ShadowCubeMap> shadow_cubemaps;
	RID_Owner<ShadowAtlas> shadow_atlas_owner;

	struct DirectionalShadow {
		uint32_t fbo = 0;
		uint32_t depth = 0;
		int light_count = 0;
		int size = 0;
		int current_light = 0;
	} directional_shadow;

	RID_Owner<ReflectionAtlas> reflection_atlas_owner;
	Vector<ReflectionCubeMap> reflection_cubemaps;
	RID_Owner<ReflectionProbeInstance> reflection_probe_instance_owner;
	RID_Owner<Environment> environment_owner;
	RID_Owner<LightInstance> light_instance_owner;
	RID_Owner<GIProbeInstance> gi_probe_instance_owner;

	RenderList render_list;

	// ---- end of members ----

	RID shadow_atlas_create() override;
	void shadow_atlas_set_size(RID p_atlas, int p_size) override;
	void shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) override;
	bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) override;
	int get_directional_light_shadow_size(RID p_light_instance) override;
	void set_directional_shadow_count(int p_count) override;
	RID environment_create() override;
	void environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) override;
	void environment_set_sky(RID p_env, RID p_sky) override;
	void environment_set_sky_custom_fov(RID p_env, float p_scale) override;
	void environment_set_bg_color(RID p_env, const Color &p_color) override;
	void environment_set_bg_energy(RID p_env, float p_energy) override;
	void environment_set_canvas_max_layer(RID p_env, int p_max_layer) override;
	void environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy, float p_sky_contribution) override;
	void environment_set_dof_blur_near(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, VisualServer::EnvironmentDOFBlurQuality p_quality) override;
	void environment_set_dof_blur_far(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, VisualServer::EnvironmentDOFBlurQuality p_quality) override;
	void environment_set_glow(RID p_env, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, VisualServer::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, bool p_bicubic_upscale) override;
	void environment_set_fog(RID p_env, bool p_enable, float p_begin, float p_end, RID p_gradient_texture) override;
	void environment_set_ssr(RID p_env, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) override;
	void environment_set_ssao(RID p_env, bool p_enable, float p_radius, float p_intensity, float p_radius2, float p_intensity2, float p_bias, float p_light_affect, const Color &p_color, VisualServer::EnvironmentSSAOQuality p_quality, VisualServer::EnvironmentSSAOBlur p_blur, float p_bilateral_sharpness) override;
	void environment_set_tonemap(RID p_env, VisualServer::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_min_luminance, float p_max_luminance, float p_auto_exp_speed, float p_auto_exp_grey) override;
	void environment_set_adjustment(RID p_env, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp) override;
	void environment_set_fog(RID p_env, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) override;
	void environment_set_fog_depth(RID p_env, bool p_enable, float p_depth_begin, float p_depth_curve, bool p_transmit, float p_transmit_curve) override;
	void environment_set_fog_height(RID p_env, bool p_enable, float p_min_height, float p_max_height, float p_height_curve) override;
	bool is_environment(RID p_env) override;
	VisualServer::EnvironmentBG environment_get_background(RID p_env) override;
	int environment_get_canvas_max_layer(RID p_env) override;
	RID light_instance_create(RID p_light) override;
	void light_instance_set_transform(RID p_light_instance, const Transform &p_transform) override;
	void light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) override;
	void light_instance_mark_visible(RID p_light_instance) override;
	RID reflection_atlas_create() override;
	void reflection_atlas_set_size(RID p_ref_atlas, int p_size) override;
	void reflection_atlas_set_subdivision(RID p_ref_atlas, int p_subdiv) override;
	RID reflection_probe_instance_create(RID p_probe) override;
	void reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) override;
	void reflection_probe_release_atlas_index(RID p_instance) override;
	bool reflection_probe_instance_needs_redraw(RID p_instance) override;
	bool reflection_probe_instance_has_reflection(RID p_instance) override;
	bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) override;
	bool reflection_probe_instance_postprocess_step(RID p_instance) override;
	RID gi_probe_instance_create() override;
	void gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) override;
	void gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) override;
	void gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) override;
	void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) override;
	void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) override;
	void set_scene_pass(uint64_t p_pass) override;
	void set_debug_draw_mode(VisualServer::ViewportDebugDraw p_debug_draw) override;
	bool free(RID p_rid) override;


	void initialize();
	void iteration();
	void finalize() {}

	// ---- Core helpers ----
	// Until every record exists, creating a missing one says so.
	RID _report_missing_family(const char *p_family) const;
	// ---- end of core helpers ----

	// ---- Shadow helpers ----
	// The quadrants a light of p_coverage may use, smallest slots first, up
	// to those whose slots reach the wanted size; r_best_subdiv is the last's.
	int _shadow_atlas_candidates(const ShadowAtlas *p_atlas, float p_coverage, int *r_quadrants, int &r_best_subdiv) const;
	// Slot search over the candidate quadrants, best fit first; true with
	// r_quadrant and r_shadow set when a free or takeable slot was found.
	bool _shadow_atlas_find_shadow(ShadowAtlas *p_atlas, const int *p_in_quadrants, int p_quadrant_count, int p_current_subdiv, uint64_t p_tick, int &r_quadrant, int &r_shadow);
	// Gives the slot (q, s) of p_atlas to p_light_instance, taking it from
	// its previous owner and releasing the instance's old slot if any.
	void _shadow_atlas_grant(ShadowAtlas *p_atlas, RID p_atlas_rid, LightInstance *p_light_instance, int p_quadrant, int p_shadow, uint64_t p_tick, uint64_t p_version);
	// The first half of freeing a light instance: its slot in every atlas
	// that holds one becomes free. The caller then deletes the record.
	void _light_instance_release_shadow_slots(RID p_rid);
	// ---- end of shadow helpers ----

	// ---- Reflection helpers ----
	// ---- end of reflection helpers ----

	// ---- Sky drawing and screen copies ----

	// Draws the storage's full-screen quad; the caller has bound the
	// framebuffer, program, textures and viewport.
	void _copy_screen(bool p_invalidate_color = false, bool p_invalidate_depth = false);

	// ---- end of sky drawing ----

	// ---- Render list filling ----
	// ---- end of render list filling ----

	// ---- Uniform data ----
	// ---- end of uniform data ----

	// ---- Drawing ----
	// ---- end of drawing ----

	// ---- Passes, effects, post-processing ----
	// ---- end of passes ----

	RasterizerSceneGLES3() {}
	~RasterizerSceneGLES3() override;
};

#endif // RASTERIZER_SCENE_GLES3_H
