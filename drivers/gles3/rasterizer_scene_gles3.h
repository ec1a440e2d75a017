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

	// The per-pass draw queue: opaque elements fill the storage from the
	// front, transparent ones from the back, against one capacity.
	struct RenderList {
		enum {
			DEFAULT_MAX_ELEMENTS = 65536,
			MIN_MAX_ELEMENTS = 1024,
			MAX_MAX_ELEMENTS = 1000000,
			MAX_LIGHTS = 4096,
			MAX_REFLECTIONS = 1024,
			MAX_DIRECTIONAL_LIGHTS = 16,
		};

		// Sort key layout; bits not named here stay 0.
		static constexpr uint64_t SORT_KEY_MIRROR_FLAG = 1ULL << 0;
		static constexpr uint64_t SORT_KEY_CULL_DISABLED_FLAG = 1ULL << 2;
		static constexpr uint64_t SORT_KEY_OPAQUE_PRE_PASS_FLAG = 1ULL << 3;
		static constexpr int SORT_KEY_GEOMETRY_TYPE_SHIFT = 5;
		static constexpr uint64_t SORT_KEY_GEOMETRY_TYPE_MASK = 0x7;
		static constexpr int SORT_KEY_GEOMETRY_INDEX_SHIFT = 8;
		static constexpr uint64_t SORT_KEY_GEOMETRY_INDEX_MASK = 0xFFFFF;
		static constexpr int SORT_KEY_MATERIAL_INDEX_SHIFT = 28;
		static constexpr uint64_t SORT_KEY_MATERIAL_INDEX_MASK = 0xFFFF;
		static constexpr uint64_t SORT_KEY_VERTEX_LIT_FLAG = 1ULL << 44;
		static constexpr uint64_t SORT_KEY_GI_PROBES_FLAG = 1ULL << 45;
		static constexpr uint64_t SORT_KEY_LIGHTMAP_FLAG = 1ULL << 46;
		static constexpr uint64_t SORT_KEY_LIGHTMAP_CAPTURE_FLAG = 1ULL << 47;
		static constexpr uint64_t SORT_KEY_UNSHADED_FLAG = 1ULL << 49;
		static constexpr int SORT_KEY_DEPTH_LAYER_SHIFT = 52;
		static constexpr uint64_t SORT_KEY_DEPTH_LAYER_MASK = 0xF;
		static constexpr int SORT_KEY_PRIORITY_SHIFT = 56;
		static constexpr uint64_t SORT_KEY_PRIORITY_MASK = 0xFF;

		struct Element {
			InstanceBase *instance = nullptr;
			RasterizerStorageGLES3::Geometry *geometry = nullptr;
			RasterizerStorageGLES3::Material *material = nullptr;
			// The multimesh or particles drawing the geometry; null otherwise.
			RasterizerStorageGLES3::GeometryOwner *owner = nullptr;
			uint64_t sort_key = 0;
		};

		int max_elements = DEFAULT_MAX_ELEMENTS;
		Element *base_elements = nullptr;
		Element **elements = nullptr;
		int element_count = 0;
		int alpha_element_count = 0;

		// Strict orders for SortArray.
		struct SortByKey {
			bool operator()(const Element *A, const Element *B) const { return A->sort_key < B->sort_key; }
		};
		// Near to far.
		struct SortByDepth {
			bool operator()(const Element *A, const Element *B) const { return A->instance->depth < B->instance->depth; }
		};
		// Priority ascending, then far to near.
		struct SortByReverseDepthAndPriority {
			bool operator()(const Element *A, const Element *B) const {
				uint64_t pa = A->sort_key >> SORT_KEY_PRIORITY_SHIFT;
				uint64_t pb = B->sort_key >> SORT_KEY_PRIORITY_SHIFT;
				if (pa != pb) {
					return pa < pb;
				}
				return A->instance->depth > B->instance->depth;
			}
		};

		// Clamps max_elements to 1024..1000000 and allocates the storage
		// (again, when called twice); both counts start at 0.
		void init();
		void clear() {
			element_count = 0;
			alpha_element_count = 0;
		}
		// The next opaque or transparent entry, or null when the list is full.
		Element *add_element();
		Element *add_alpha_element();
		// Sorts the opaque range, or the transparent one with p_alpha.
		void sort_by_key(bool p_alpha);
		void sort_by_depth(bool p_alpha);
		void sort_by_reverse_depth_and_priority(bool p_alpha);

		RenderList() {}
		RenderList(const RenderList &) = delete;
		RenderList &operator=(const RenderList &) = delete;
		// The list owns both arrays.
		~RenderList();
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
		// CPU copies of the std140 blocks the scene program reads; each is
		// filled whole and uploaded with one glBufferSubData.
		struct SceneDataUBO {
			float projection_matrix[16];
			float inv_projection_matrix[16];
			float camera_inverse_matrix[16];
			float camera_matrix[16];
			float ambient_light_color[4];
			float bg_color[4];
			float fog_color_enabled[4];
			float fog_sun_color_amount[4];
			float ambient_energy;
			float bg_energy;
			float z_offset;
			float z_slope_scale;
			float shadow_dual_paraboloid_render_zfar;
			float shadow_dual_paraboloid_render_side;
			float viewport_size[2];
			float screen_pixel_size[2];
			float shadow_atlas_pixel_size[2];
			float directional_shadow_pixel_size[2];
			float time;
			float z_far;
			float reflection_multiplier;
			float subsurface_scatter_width;
			float ambient_occlusion_affect_light;
			uint32_t fog_depth_enabled;
			float fog_depth_begin;
			float fog_depth_curve;
			uint32_t fog_transmit_enabled;
			float fog_transmit_curve;
			uint32_t fog_height_enabled;
			float fog_height_min;
			float fog_height_max;
			float fog_height_curve;
		} scene_data = {};
		uint32_t scene_ubo = 0;

		struct EnvironmentRadianceUBO {
			float transform[16];
			float ambient_contribution;
			float pad[3];
		} env_radiance_data = {};
		uint32_t env_radiance_ubo = 0;

		// One omni or spot light; also the head of the directional block.
		struct LightDataUBO {
			float light_pos_inv_radius[4];
			float light_direction_attenuation[4];
			float light_color_energy[4];
			float light_params[4]; // spot attenuation, spot cos, specular, shadow
			float light_clamp[4];
			float shadow_color_contact[4];
			float shadow_matrix[16];
		};

		struct DirectionalLightDataUBO {
			float light_pos_inv_radius[4];
			float light_direction_attenuation[4];
			float light_color_energy[4];
			float light_params[4];
			float light_clamp[4];
			float shadow_color_contact[4];
			float shadow_matrices[4][16];
			float shadow_split_offsets[4];
		} directional_data = {};
		uint32_t directional_ubo = 0;

		struct ReflectionDataUBO {
			float box_extents[4];
			float box_offset[4];
			float params[4]; // intensity, 0, interior, box projection
			float ambient[4];
			float atlas_clamp[4];
			float local_matrix[16];
		};

		uint32_t spot_array_ubo = 0;
		uint32_t omni_array_ubo = 0;
		uint32_t reflection_array_ubo = 0;
		int ubo_light_size = 160;
		// Staging copies: max_ubo_lights x 160 and max_ubo_reflections x 144
		// bytes; the arrays never hold more records than that.
		Vector<uint8_t> spot_array_tmp;
		Vector<uint8_t> omni_array_tmp;
		Vector<uint8_t> reflection_array_tmp;
		int max_ubo_lights = 0;
		int max_ubo_reflections = 0;

		// What the last set-up of this pass wrote.
		int omni_light_count = 0;
		int spot_light_count = 0;
		int reflection_probe_count = 0;
		LightInstance *directional_lights[RenderList::MAX_DIRECTIONAL_LIGHTS] = {};
		int directional_light_count = 0;
		LightInstance *directional_light = nullptr;

		// Raised while the render list fills: some material writes
		// SSS_STRENGTH / reads SCREEN_TEXTURE.
		bool used_sss = false;
		bool used_screen_texture = false;
		VisualServer::ViewportDebugDraw debug_draw = VisualServer::VIEWPORT_DEBUG_DRAW_DISABLED;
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
	// ---- end of reflection helpers ----

	// ---- Sky drawing and screen copies ----

	// Draws the storage's full-screen quad; the caller has bound the
	// framebuffer, program, textures and viewport.
	void _copy_screen(bool p_invalidate_color = false, bool p_invalidate_depth = false);

	// ---- end of sky drawing ----

	// ---- Render list filling ----
	// Dense per-pass numbers of geometries and materials; restart at every fill.
	int current_geometry_index = 0;
	int current_material_index = 0;

	// Appends one element per surface and material pass of the culled
	// instances. (true, false): depth pre-pass; (false, false): colour
	// pass; (true, true): shadow maps.
	void _fill_render_list(InstanceBase **p_cull_result, int p_cull_count, bool p_depth_pass, bool p_shadow_pass);
	// Resolves the material (override, per-surface p_material index, or the
	// geometry's own when p_material is -1) and adds it and its next passes.
	void _add_geometry(RasterizerStorageGLES3::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES3::GeometryOwner *p_owner, int p_material, bool p_depth_pass, bool p_shadow_pass);
	// Adds one element for one material pass, unless the pass excludes it.
	void _add_geometry_with_material(RasterizerStorageGLES3::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES3::GeometryOwner *p_owner, RasterizerStorageGLES3::Material *p_material, bool p_depth_pass, bool p_shadow_pass);
	// Fills e's records and sort key for one pass.
	void _fill_element(RenderList::Element *e, RasterizerStorageGLES3::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES3::GeometryOwner *p_owner, RasterizerStorageGLES3::Material *p_material, bool p_depth_pass);
	// The material record of p_material when its shader compiled; else null.
	RasterizerStorageGLES3::Material *_usable_material(RID p_material);
	// ---- end of render list filling ----

	// ---- Uniform data ----
	// SceneData and Radiance for one view (p_env may be null); binds the
	// directional shadow texture.
	void _setup_environment(Environment *p_env, const CameraMatrix &p_cam_projection, const Transform &p_cam_transform);
	// The omni and spot arrays of this pass, and the directional list.
	void _setup_lights(RID *p_light_cull_result, int p_light_cull_count, const Transform &p_camera_inverse_transform, const CameraMatrix &p_camera_projection, RID p_shadow_atlas);
	// DirectionalLightData for directional light p_index, made current.
	void _setup_directional_light(int p_index, const Transform &p_camera_inverse_transform, bool p_use_shadows);
	// The reflection probe array of this pass.
	void _setup_reflections(RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, const Transform &p_camera_inverse_transform, const CameraMatrix &p_camera_projection, RID p_reflection_atlas, Environment *p_env);
	// ---- end of uniform data ----

	// ---- Drawing ----
	// ---- end of drawing ----

	// ---- Passes, effects, post-processing ----
	// ---- end of passes ----

	RasterizerSceneGLES3() {}
	~RasterizerSceneGLES3() override;
};

#endif // RASTERIZER_SCENE_GLES3_H
