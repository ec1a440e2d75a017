#ifndef RASTERIZER_SCENE_GLES3_H
#define RASTERIZER_SCENE_GLES3_H

// The OpenGL 3.3 3D renderer: shadow and reflection atlases, environments,
// light, probe and GI instances, the render list and the passes that draw
// one camera view into the current render target.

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

	struct ShadowAtlas : public RID_Data {
	};

	struct LightInstance : public RID_Data {
	};

	// ---- end of shadow atlases ----

	// ---- Reflection atlases and probe instances ----

	struct ReflectionCubeMap {
		uint32_t fbo_id[6] = {};
		uint32_t cubemap = 0;
		uint32_t depth = 0;
		int size = 0;
	};

	// One square, six-level half-float texture cut into subdiv x subdiv
	// cells; each cell holds one probe as a dual paraboloid per roughness
	// level (one level per mip).
	struct ReflectionAtlas : public RID_Data {
		struct Reflection {
			RID owner; // the probe instance in the cell; empty = free
			uint64_t last_frame = 0; // storage frame count when taken
		};

		int subdiv = 0;
		int size = 0;
		uint32_t fbo[6] = {};
		uint32_t color = 0;
		Vector<Reflection> reflections;
	};

	// A placed reflection probe. While it holds a cell (index >= 0) it is
	// that cell's owner in the atlas named by `atlas`.
	struct ReflectionProbeInstance : public RID_Data {
		RasterizerStorageGLES3::ReflectionProbe *probe_ptr = nullptr;
		RID probe;
		RID self;
		RID atlas;
		int reflection_atlas_index = -1;
		// -1 idle; 0..5 the next roughness level to filter; 6 done.
		int render_step = -1;
		uint64_t last_pass = 0;
		int reflection_index = 0;
		Transform transform;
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
	// ---- end of shadow helpers ----

	// ---- Reflection helpers ----
	// Index in `reflection_cubemaps` of the cube map a probe of cell side
	// p_cell_size is rendered into and filtered from: the largest not above
	// twice the cell side, else the smallest.
	int _get_reflection_cubemap_index(int p_cell_size) const;
	// Takes every probe out of the atlas's cells.
	void _reflection_atlas_detach_probes(ReflectionAtlas *p_atlas);
	// ---- end of reflection helpers ----

	// ---- Sky drawing and screen copies ----

	// Draws the storage's full-screen quad; the caller has bound the
	// framebuffer, program, textures and viewport.
	void _copy_screen(bool p_invalidate_color = false, bool p_invalidate_depth = false);
	// Paints p_sky's panorama behind the opaque scene, seen from a camera
	// with p_transform (camera to world); p_custom_fov in degrees, 0 keeps
	// the projection's own.
	void _draw_sky(RasterizerStorageGLES3::Sky *p_sky, const CameraMatrix &p_projection, const Transform &p_transform, bool p_vflip, float p_custom_fov, float p_energy);
	// Copies p_texture into the lower-left quarter of the current render
	// target's framebuffer.
	void _copy_texture_to_front_buffer(uint32_t p_texture);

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
