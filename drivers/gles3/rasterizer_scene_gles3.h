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

	// Plain data: setters store, the next frame reads.
	struct Environment : public RID_Data {
		VisualServer::EnvironmentBG bg_mode = VisualServer::ENV_BG_CLEAR_COLOR;
		RID sky;
		float sky_custom_fov = 0.0; // degrees; 0 uses the camera's
		Color bg_color = Color(0, 0, 0, 1);
		float bg_energy = 1.0;

		Color ambient_color = Color(0, 0, 0, 1);
		float ambient_energy = 1.0;
		float ambient_sky_contribution = 0.0;

		int canvas_max_layer = 0;

		bool ssr_enabled = false;
		int ssr_max_steps = 64;
		float ssr_fade_in = 0.15;
		float ssr_fade_out = 2.0;
		float ssr_depth_tolerance = 0.2;
		bool ssr_roughness = true;

		bool ssao_enabled = false;
		float ssao_intensity = 1.0;
		float ssao_radius = 1.0;
		float ssao_intensity2 = 1.0;
		float ssao_radius2 = 0.0;
		float ssao_bias = 0.01;
		float ssao_light_affect = 0.0;
		Color ssao_color = Color(0, 0, 0, 1);
		VisualServer::EnvironmentSSAOQuality ssao_quality = VisualServer::ENV_SSAO_QUALITY_LOW;
		float ssao_edge_sharpness = 4.0;
		VisualServer::EnvironmentSSAOBlur ssao_blur = VisualServer::ENV_SSAO_BLUR_3x3;

		bool glow_enabled = false;
		int glow_levels = (1 << 2) | (1 << 4); // bit i = glow level i
		float glow_intensity = 0.8;
		float glow_strength = 1.0;
		float glow_bloom = 0.0;
		VisualServer::EnvironmentGlowBlendMode glow_blend_mode = VisualServer::GLOW_BLEND_MODE_SOFTLIGHT;
		float glow_hdr_bleed_threshold = 1.0;
		float glow_hdr_bleed_scale = 2.0;
		bool glow_bicubic_upscale = false;

		VisualServer::EnvironmentToneMapper tone_mapper = VisualServer::ENV_TONE_MAPPER_LINEAR;
		float tone_mapper_exposure = 1.0;
		float tone_mapper_exposure_white = 1.0;
		bool auto_exposure = false;
		float auto_exposure_speed = 0.5;
		float auto_exposure_min = 0.05;
		float auto_exposure_max = 8.0;
		float auto_exposure_grey = 0.4;

		bool dof_blur_far_enabled = false;
		float dof_blur_far_distance = 10.0;
		float dof_blur_far_transition = 5.0;
		float dof_blur_far_amount = 0.1;
		VisualServer::EnvironmentDOFBlurQuality dof_blur_far_quality = VisualServer::ENV_DOF_BLUR_QUALITY_MEDIUM;

		bool dof_blur_near_enabled = false;
		float dof_blur_near_distance = 2.0;
		float dof_blur_near_transition = 1.0;
		float dof_blur_near_amount = 0.1;
		VisualServer::EnvironmentDOFBlurQuality dof_blur_near_quality = VisualServer::ENV_DOF_BLUR_QUALITY_MEDIUM;

		bool adjustments_enabled = false;
		float adjustments_brightness = 1.0;
		float adjustments_contrast = 1.0;
		float adjustments_saturation = 1.0;
		RID color_correction; // storage texture

		bool fog_enabled = false;
		Color fog_color = Color(0.5, 0.5, 0.5, 1);
		Color fog_sun_color = Color(0.8, 0.8, 0.0, 1);
		float fog_sun_amount = 0.0;

		bool fog_depth_enabled = true;
		float fog_depth_begin = 10.0;
		float fog_depth_curve = 1.0;
		bool fog_transmit_enabled = true;
		float fog_transmit_curve = 1.0;

		bool fog_height_enabled = false;
		float fog_height_min = 0.0;
		float fog_height_max = 100.0;
		float fog_height_curve = 1.0;
	};

	// ---- end of environments ----

	// ---- GI probe instances ----

	// One placed GI probe: its settings record, its lit data texture and
	// what drawing needs per frame, cached when the light data is set.
	struct GIProbeInstance : public RID_Data {
		RID data; // the GIProbeData holding the lit 3D texture
		RasterizerStorageGLES3::GIProbe *probe = nullptr;
		uint32_t texture = 0; // copy of the data's tex_id
		Vector3 texel_size; // 1 / width, height, depth of the data
		Vector3 bounds; // inside when the data-space position lies in [0, bounds]
		Transform transform_to_data; // world to data space, in cells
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
		uint32_t sky_verts = 0; // four (position, cube-map direction) vertices
		uint32_t sky_array = 0;
		uint32_t immediate_buffer = 0;
		uint32_t immediate_array = 0;
		int max_forward_lights_per_object = 0;
		int max_skeleton_bones = 0;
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

		// The GL state the draw loop last set, so it changes only what
		// differs; reset at every _render_list.
		bool cull_front = false;
		bool cull_disabled = false;
		bool current_depth_test = true;
		int current_blend_mode = -1;
		float current_line_width = -1.0;
		int current_depth_draw = -1;
		uint32_t current_main_tex = 0; // bound on unit 0 by the last material
		// ---- end of state: drawing ----

		// ---- state: passes ----
		bool used_contact_shadows = false;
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

	enum {
		SCENE_UBO_SIZE = 432,
		ENV_RADIANCE_UBO_SIZE = 80,
		DIRECTIONAL_UBO_SIZE = 368,
		UBO_LIGHT_SIZE = 160,
		REFLECTION_UBO_RECORD_SIZE = 144,
		SKELETON_BONE_SIZE = 48, // three vec4 rows
		MAX_SKELETON_BONES = 2048,
		MAX_FORWARD_LIGHTS = 8,
	};

	// How many records of each uniform array fit a block of
	// p_max_block_size bytes (GL_MAX_UNIFORM_BLOCK_SIZE), within the caps
	// the scene program is written for.
	struct UniformLimits {
		int lights = 0;
		int reflections = 0;
		int bones = 0;
	};
	static UniformLimits _uniform_limits(int64_t p_max_block_size);

	// A GL_DYNAMIC_DRAW buffer of p_size bytes, left unbound.
	static uint32_t _create_buffer(uint32_t p_target, int64_t p_size);
	// Releases the instance's slots in every shadow atlas, then the record.
	void _free_light_instance(RID p_rid);

	// The steps of initialize, in the order it runs them.
	void _create_default_materials();
	void _create_sky_array();
	void _create_directional_shadow();
	void _create_uniform_arrays();
	void _register_quality_settings();
	void _create_exposure_chain();

	// Shadow maps, reflection atlases and the cube maps that omni shadows
	// and reflection probes draw into get their storage on first use, so a
	// game that draws no 3D never pays for them. Each leaves the caller's
	// bindings, viewport, scissor test, clear values and write masks as
	// they were.
	void _ensure_shadow_cubemaps();
	void _ensure_reflection_cubemaps();
	void _ensure_directional_shadow();
	void _ensure_shadow_atlas_texture(ShadowAtlas *p_atlas);
	void _ensure_reflection_atlas_texture(ReflectionAtlas *p_atlas);
	void _create_shadow_cubemaps();
	void _create_reflection_cubemaps();
	// A depth texture over the whole atlas, cleared to 0, as its
	// framebuffer's depth attachment.
	static void _make_atlas_texture(ShadowAtlas *p_atlas);
	// ---- end of core helpers ----

	// ---- Shadow helpers ----
	// Cells per side of a square grid for a wanted cell count: the count
	// rounded up to a power of two with an even exponent, square-rooted.
	// Shadow atlas quadrants and reflection atlases share it.
	static uint32_t _grid_cells_per_side(uint32_t p_count);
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
	// Index in `reflection_cubemaps` of the cube map a probe of cell side
	// p_cell_size is rendered into and filtered from: the largest not above
	// twice the cell side, else the smallest.
	int _get_reflection_cubemap_index(int p_cell_size) const;
	// Takes every probe out of the atlas's cells.
	void _reflection_atlas_detach_probes(ReflectionAtlas *p_atlas);
	// The six-level texture of p_atlas->size and one cleared framebuffer
	// per level.
	void _reflection_atlas_allocate(ReflectionAtlas *p_atlas);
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
	// Dense per-pass numbers of geometries and materials; restart at every fill.
	int current_geometry_index = 0;
	int current_material_index = 0;

	// Appends one element per surface and material pass of the culled
	// instances. (true, false): depth pre-pass; (false, false): colour
	// pass; (true, true): shadow maps.
	void _fill_render_list(InstanceBase **p_cull_result, int p_cull_count, bool p_depth_pass, bool p_shadow_pass);
	// Every surface of p_mesh; p_owner is the multimesh or particles, if any.
	void _add_mesh(RasterizerStorageGLES3::Mesh *p_mesh, InstanceBase *p_instance, RasterizerStorageGLES3::GeometryOwner *p_owner, bool p_depth_pass, bool p_shadow_pass);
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
	// The used part of the omni and spot arrays, bound to their blocks.
	void _upload_light_arrays();
	// SceneData's environment fields.
	void _fill_environment_fields(const Environment *p_env);
	// One omni or spot record; p_slot_key is its checked shadow slot or -1.
	void _fill_light_data(LightInstance *p_li, const Transform &p_camera_inverse_transform, const ShadowAtlas *p_shadow_atlas, int p_slot_key, State::LightDataUBO &r_data);
	// Shadow matrix, split offset and (last split) clamp of one split.
	void _fill_directional_split(LightInstance *p_li, int p_split, int p_splits, const Transform &p_camera_inverse_transform);
	void _fill_reflection_data(const ReflectionProbeInstance *p_rpi, const ReflectionAtlas *p_atlas, const Transform &p_camera_inverse_transform, const Environment *p_env, State::ReflectionDataUBO &r_data);
	// ---- end of uniform data ----

	// ---- Drawing ----
	// Draws a sorted range of the render list with the scene program.
	// p_view_transform is the camera's (or light's) world transform;
	// p_radiance_tex 0 for none. p_shadow: any depth-only pass.
	void _render_list(RenderList::Element **p_elements, int p_element_count, const Transform &p_view_transform, const CameraMatrix &p_projection, uint32_t p_radiance_tex, bool p_reverse_cull, bool p_alpha_pass, bool p_shadow, bool p_directional_add, bool p_directional_shadows);
	// Depth state, program, uniform block and textures of p_material;
	// true when another program was bound.
	bool _setup_material(RasterizerStorageGLES3::Material *p_material, bool p_alpha_pass);
	// Per-object light, reflection, GI-probe and lightmap uniforms.
	void _setup_light(RenderList::Element *e, const Transform &p_view_transform);
	// Vertex arrays and per-instance attributes of e.
	void _setup_geometry(RenderList::Element *e, const Transform &p_view_transform);
	// The draw calls of e.
	void _render_geometry(RenderList::Element *e);

	// What the previous element of a _render_list set up.
	struct DrawnElement {
		int64_t shading = -1; // sort-key bits 44-49 as compared
		bool prepass = false;
		bool instancing = false;
		RasterizerStorageGLES3::Skeleton *skeleton = nullptr;
		RasterizerStorageGLES3::Material *material = nullptr;
		RasterizerStorageGLES3::GeometryOwner *owner = nullptr;
		int base_type = 9; // no instance has it
		RasterizerStorageGLES3::Geometry *geometry = nullptr;
		InstanceBase *instance = nullptr;
		bool rebind = true; // conditionals changed: bind the program again
	};
	// Uniform blocks, radiance and reset render state; true when the
	// radiance texture is bound.
	bool _render_list_begin(uint32_t p_radiance_tex, bool p_no_radiance);
	// Unbinds the vertex array and turns the per-element conditionals off.
	void _render_list_end();
	// Shading conditionals and blend state of a colour or add pass; false
	// when a directional add pass skips e.
	bool _element_light_state(const RenderList::Element *e, DrawnElement &r_prev, bool p_radiance, bool p_alpha_pass, bool p_directional_add, bool p_directional_shadows);
	// Pre-pass, instancing and skeleton conditionals, and the bone
	// texture; returns e's skeleton.
	RasterizerStorageGLES3::Skeleton *_element_program_state(const RenderList::Element *e, DrawnElement &r_prev);
	void _set_culling(bool p_no_cull, bool p_front);
	// The skeleton e is skinned with; null when its handle names none.
	RasterizerStorageGLES3::Skeleton *_element_skeleton(const RenderList::Element *e);
	// Whether the instance can draw its lightmap: the texture exists and
	// the instance is linked to a lightmap capture that exists. Silent;
	// r_texture, when given, is set when true.
	bool _instance_lightmap(const InstanceBase *p_instance, RasterizerStorageGLES3::Texture **r_texture);
	// Conditionals of a shaded or unshaded element for p_shading_bits
	// (sort-key bits 44-49).
	void _set_shading_conditionals(const RenderList::Element *e, uint64_t p_shading_bits, bool p_radiance, bool p_directional_add, bool p_directional_shadows);
	// Blend state for a material in the alpha pass.
	void _set_blend_mode(int p_blend_mode);
	void _bind_material_textures(RasterizerStorageGLES3::Material *p_material);
	void _setup_gi_probes(const InstanceBase *p_instance, const Transform &p_view_transform);
	// Integer or vec4 array uniforms of the scene program, which the
	// generated setters don't take. Silent when the program isn't active:
	// callers set a scalar first, whose setter reports that.
	void _set_scene_uniform_ints(SceneShaderGLES3::Uniforms p_uniform, const int *p_values, int p_count);
	void _set_scene_uniform_vec4s(SceneShaderGLES3::Uniforms p_uniform, const float *p_values, int p_count);
	void _setup_multimesh_attributes(const RasterizerStorageGLES3::MultiMesh *p_multimesh);
	// Particle attributes 8-12 over the bound buffer, from record p_first.
	static void _setup_particle_attributes(int p_first);
	void _render_immediate(RasterizerStorageGLES3::Immediate *p_immediate);
	void _render_particles(RenderList::Element *e);
	// The indexed or plain (instanced when p_instances > 0) draw of a surface.
	void _draw_surface(const RasterizerStorageGLES3::Surface *p_surface, int p_instances);

	// The direction particles are depth-sorted along: the view's Z axis,
	// in the emitter's space for local coordinates (a direction: the
	// emitter's translation plays no part).
	static Vector3 _particle_sort_axis(const Transform &p_view_transform, const Transform &p_instance_transform, bool p_local_coords);
	// Lifetime order draws the oldest particles first: records
	// [split, amount) then [0, split), split = ceil(amount x phase).
	static int _particle_lifetime_split(int p_amount, float p_phase);
	// Sorts p_count records in place, far ones (smaller along p_axis) first.
	static void _sort_particles(RasterizerStorageGLES3::Particles::Record *p_records, int p_count, const Vector3 &p_axis);
	// ---- end of drawing ----

	// ---- Passes, effects, post-processing ----
	// Combines the multiple-render-target buffers of the current render
	// target (SSAO, subsurface scattering, screen-space reflections,
	// specular) into level 0 of effects.mip_maps[0] and back into the
	// diffuse buffer. Needs the target's 3D buffers and effect chains.
	void _render_mrts(Environment *env, const CameraMatrix &p_cam_projection);
	// Fills levels 1.. of effects.mip_maps[0] with blurred copies of level
	// 0, through the half-size chain. Leaves the viewport at the last
	// level's size; the caller restores it.
	void _blur_effect_buffer();
	// Turns the finished high-range image in effects.mip_maps[0] (or the 3D
	// buffers) into the render target's final colour; env may be null.
	void _post_process(Environment *env, const CameraMatrix &p_cam_projection);

	// Steps of the three above, in the order they run.
	static void _bind_effect_texture(int p_unit, uint32_t p_texture);
	// Copies (0, 0, w, h) of colour attachment p_attachment (and depth, by
	// p_mask) between framebuffers; leaves both targets unbound.
	static void _blit_buffer(uint32_t p_from, int p_attachment, uint32_t p_to, int p_width, int p_height, uint32_t p_mask, uint32_t p_filter);
	void _mrts_ssao(Environment *env, const CameraMatrix &p_cam_projection, RasterizerStorageGLES3::RenderTarget *rt);
	void _ssao_minify(const CameraMatrix &p_cam_projection, RasterizerStorageGLES3::RenderTarget *rt);
	void _ssao_occlusion(Environment *env, const CameraMatrix &p_cam_projection, RasterizerStorageGLES3::RenderTarget *rt);
	void _ssao_blur(Environment *env, const CameraMatrix &p_cam_projection, RasterizerStorageGLES3::RenderTarget *rt);
	void _mrts_subsurface_scattering(const CameraMatrix &p_cam_projection, RasterizerStorageGLES3::RenderTarget *rt);
	void _mrts_ssr(Environment *env, const CameraMatrix &p_cam_projection, RasterizerStorageGLES3::RenderTarget *rt);
	void _mrts_resolve(bool p_use_ssr, RasterizerStorageGLES3::RenderTarget *rt);
	void _mrts_copy_back(RasterizerStorageGLES3::RenderTarget *rt);
	// A target without level chains: specular added onto the diffuse buffer.
	void _mrts_resolve_without_chains(RasterizerStorageGLES3::RenderTarget *rt);

	// The texture the post-processing reads, filled from the 3D buffers; 0
	// when the target has nothing to sample from.
	uint32_t _post_process_source(RasterizerStorageGLES3::RenderTarget *rt);
	void _post_process_srgb_copy(RasterizerStorageGLES3::RenderTarget *rt, uint32_t p_source);
	// amount^2 / K, with K 4, 10 or 20 by quality (clamped to the three).
	static float _dof_radius(float p_amount, VisualServer::EnvironmentDOFBlurQuality p_quality);
	static int _dof_quality_index(VisualServer::EnvironmentDOFBlurQuality p_quality);
	void _dof_setup(const CameraMatrix &p_cam_projection, VisualServer::EnvironmentDOFBlurQuality p_quality, RasterizerStorageGLES3::RenderTarget *rt);
	void _dof_uniforms(const CameraMatrix &p_cam_projection, float p_begin, float p_end, float p_radius, const Vector2 &p_dir, RasterizerStorageGLES3::RenderTarget *rt);
	void _dof_off();
	void _post_process_dof(Environment *env, const CameraMatrix &p_cam_projection, RasterizerStorageGLES3::RenderTarget *rt);
	// Measures p_source down the exposure chain to its 3x3 level.
	void _exposure_reduce(RasterizerStorageGLES3::RenderTarget *rt, uint32_t p_source);
	void _post_process_auto_exposure(Environment *env, RasterizerStorageGLES3::RenderTarget *rt, uint32_t p_source);
	// Bit i set when glow level i is used: each requested level, or the
	// half chain's last level (of p_chain_size) when it is beyond it.
	static int _glow_level_mask(int p_level_flags, int p_chain_size);
	// Runs every glow level up to the highest used; returns the mask.
	int _post_process_glow(Environment *env, RasterizerStorageGLES3::RenderTarget *rt, uint32_t p_source, bool p_auto_exposure);
	void _glow_horizontal(Environment *env, RasterizerStorageGLES3::RenderTarget *rt, uint32_t p_source, int p_level, const Size2 &p_size, bool p_auto_exposure);
	void _tonemap_conditionals(Environment *env, RasterizerStorageGLES3::RenderTarget *rt, bool p_auto_exposure, int p_glow_levels);
	void _post_process_tonemap(Environment *env, RasterizerStorageGLES3::RenderTarget *rt, uint32_t p_source, bool p_auto_exposure, int p_glow_levels);

	// Where one shadow pass draws: a rectangle of the directional texture
	// or the atlas, or a whole cube face (custom_size > 0), and the light
	// view it draws from.
	struct ShadowPass {
		CameraMatrix projection;
		Transform transform;
		int x = 0, y = 0, width = 0, height = 0;
		int custom_size = 0;
		bool flip_facing = false;
		float bias = 0.0;
		float normal_bias = 0.0;
		float zfar = 0.0;
		float dp_direction = 0.0;
		uint32_t fbo = 0; // what the pass draws into
		uint32_t atlas_fbo = 0; // where a cube map is folded to
		ShadowCubeMap *cube = nullptr;
	};
	// Directional lights share the shadow texture as one whole, two halves
	// or four quarters; a light beyond those gets no rectangle.
	static int _directional_shadow_capacity(int p_light_count);
	static Rect2 _directional_shadow_rect(int p_index, int p_light_count, int p_size);
	// The shadow cube map an atlas slot of p_slot_size pixels renders
	// into: the largest not above twice the slot, else the smallest.
	int _get_shadow_cubemap_index(int p_slot_size) const;
	// False when the light gets no shadow this frame (no rectangle left).
	bool _shadow_pass_directional(LightInstance *p_light_instance, int p_pass, ShadowPass &r_pass);
	// An omni or spot light's pass in its (checked) atlas slot.
	void _shadow_pass_atlas(LightInstance *p_light_instance, const ShadowAtlas *p_shadow_atlas, uint32_t p_quadrant, uint32_t p_shadow, int p_pass, ShadowPass &r_pass);
	void _shadow_pass_draw(const RasterizerStorageGLES3::Light *p_light, const ShadowPass &p_pass, InstanceBase **p_cull_result, int p_cull_count);
	// Folds the finished cube map into the atlas slot as two paraboloids.
	void _shadow_pass_cube_to_dp(const RasterizerStorageGLES3::Light *p_light, const ShadowPass &p_pass);

	// What the steps of one render_scene share.
	struct SceneView {
		Transform cam_transform;
		CameraMatrix cam_projection;
		Environment *env = nullptr;
		ReflectionAtlas *probe_atlas = nullptr; // set when a probe face is drawn
		int probe_face = 0;
		bool shadows = false; // a shadow atlas with a size was given
		bool use_mrt = false;
		RasterizerStorageGLES3::Sky *sky = nullptr;
		uint32_t radiance_tex = 0;
	};
	// The steps of render_scene that take more than a few calls.
	void _scene_bind_atlases(ShadowAtlas *p_shadow_atlas, ReflectionAtlas *p_reflection_atlas);
	void _scene_fill_scene_data(const CameraMatrix &p_cam_projection, bool p_probe);
	// True when it ran (and so cleared depth).
	bool _scene_depth_prepass(InstanceBase **p_cull_result, int p_cull_count, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection);
	// Target, clear, background and the opaque pass.
	void _scene_opaque(SceneView &r_view, bool p_depth_cleared);
	// Binds the probe face, the multiple render targets or the single
	// colour target; true for multiple render targets.
	bool _scene_bind_target(Environment *p_env, ReflectionAtlas *p_probe_atlas, int p_face);
	void _scene_clear(Environment *p_env, bool p_probe, bool p_depth_cleared);
	// The sky's radiance texture (0 for none) and the canvas background.
	uint32_t _scene_background(Environment *p_env, RasterizerStorageGLES3::Sky **r_sky);
	// One _render_list per directional light (once without any).
	void _scene_render_lit(bool p_alpha, const SceneView &p_view);
	// The sky, the screen-space effects and the screen texture.
	void _scene_sky_and_effects(const SceneView &p_view);
	void _scene_transparent(const SceneView &p_view);
	// Copies the opaque image into the first chain and blurs it, for
	// materials that read the screen texture.
	void _scene_copy_screen_texture();
	// ---- end of passes ----

	RasterizerSceneGLES3() {}
	~RasterizerSceneGLES3() override;
};

#endif // RASTERIZER_SCENE_GLES3_H
