#ifndef RASTERIZER_STORAGE_GLES3_H
#define RASTERIZER_STORAGE_GLES3_H

// The OpenGL 3.3 storage: every GPU resource the visual server names by
// RID, as records owned here, with the limits probed from the context, the
// default textures and buffers the renderers bind, the memory and per-frame
// counters and the frame state shared with the shell and the renderers.
// Record families are split over rasterizer_storage_gles3_<family>.cpp.

#include "core/self_list.h"
#include "core/set.h"
#include "drivers/gles3/shader_compiler_gles3.h"
#include "drivers/gles3/shaders/blend_shape.glsl.gen.h"
#include "drivers/gles3/shaders/copy.glsl.gen.h"
#include "drivers/gles3/shaders/cubemap_filter.glsl.gen.h"
#include "drivers/gles3/shaders/particles.glsl.gen.h"
#include "servers/visual/rasterizer.h"

#include <atomic>

class RasterizerCanvasGLES3;
class RasterizerSceneGLES3;

// Allocates p_levels levels without data, each half the size of the one
// before (never below 1).
void glTexStorage2DCustom(uint32_t p_target, int p_levels, uint32_t p_internalformat, int p_width, int p_height, uint32_t p_format, uint32_t p_type);

class RasterizerStorageGLES3 : public RasterizerStorage {
public:
	RasterizerCanvasGLES3 *canvas = nullptr;
	RasterizerSceneGLES3 *scene = nullptr;

	// The window's framebuffer; bound again after building anything else.
	static uint32_t system_fbo;

	struct Config {
		bool shrink_textures_x2 = false;
		bool use_fast_texture_filter = false;
		bool use_anisotropic_filter = false;
		bool s3tc_supported = false;
		bool latc_supported = false;
		bool rgtc_supported = false;
		bool bptc_supported = false;
		bool etc_supported = false;
		bool etc2_supported = false;
		bool pvrtc_supported = false;
		bool hdr_supported = false;
		bool srgb_decode_supported = false;
		bool use_rgba_2d_shadows = false;
		float anisotropic_level = 1.0f;
		int max_texture_image_units = 0;
		int max_texture_size = 0;
		bool generate_wireframes = false;
		bool use_texture_array_environment = false;
		Set<String> extensions;
		bool keep_original_textures = false;
		bool no_depth_prepass = false;
		bool force_vertex_shading = false;
	} config;

	mutable CopyShaderGLES3 copy;

	// Material shaders: one compiler, and one actions record per mode that
	// is pointed at the shader being compiled before each compile.
	struct Shaders {
		mutable CubemapFilterShaderGLES3 cubemap_filter;
		// Where each shader mode's custom versions go, by mode: the scene
		// renderer's scene program, the canvas item program, the particles
		// program. Null while the renderer that owns it doesn't exist.
		ShaderGLES3 *programs[VisualServer::SHADER_MAX] = {};
		ShaderCompilerGLES3 compiler;
		ShaderCompilerGLES3::IdentifierActions actions_canvas;
		ShaderCompilerGLES3::IdentifierActions actions_scene;
		ShaderCompilerGLES3::IdentifierActions actions_particles;
		ParticlesShaderGLES3 particles;
	} shaders;

	struct Resources {
		uint32_t white_tex = 0;
		uint32_t black_tex = 0;
		uint32_t normal_tex = 0;
		uint32_t aniso_tex = 0;
		uint32_t quadie = 0;
		uint32_t quadie_array = 0;
		uint32_t transform_feedback_buffers[2] = {};
		uint32_t transform_feedback_array = 0;
		// Bytes in each of the two feedback buffers.
		uint64_t transform_feedback_buffer_size = 0;
		// Their storage is made by the first blend-shape draw.
		bool transform_feedback_stored = false;

		// The default texture bound for a sampler uniform of hint p_hint
		// that has no texture of its own.
		uint32_t hint_texture(ShaderLanguage::ShaderNode::Uniform::Hint p_hint) const;
	} resources;

	// Counters other threads may read (render info, monitors): atomic.
	struct Info {
		struct Render {
			std::atomic<int32_t> object_count{ 0 };
			std::atomic<int32_t> draw_call_count{ 0 };
			std::atomic<int32_t> material_switch_count{ 0 };
			std::atomic<int32_t> surface_switch_count{ 0 };
			std::atomic<int32_t> shader_rebind_count{ 0 };
			std::atomic<int32_t> vertices_count{ 0 };

			void copy_from(const Render &p_other);
			void reset();
			Render() {}
			Render(const Render &) = delete;
			Render &operator=(const Render &) = delete;
		};

		std::atomic<uint64_t> texture_mem{ 0 };
		std::atomic<uint64_t> vertex_mem{ 0 };
		Render render;
		Render render_final;
		Render snap;
	} info;

	// A record that scene instances can use as their base; they hear of its
	// changes through the instance list.
	struct Instantiable : public RID_Data {
		SelfList<RasterizerScene::InstanceBase>::List instance_list;

		// base_changed() on every instance: bounds or shape changed.
		void instance_change_notify();
		// base_material_changed() on every instance.
		void instance_material_change_notify();
		// base_removed() on every instance; each unlinks itself.
		void instance_remove_deps();
	};

	// What the render list holds: a mesh surface or an immediate.
	struct Geometry : public Instantiable {
		enum Type {
			GEOMETRY_INVALID,
			GEOMETRY_SURFACE,
			GEOMETRY_IMMEDIATE,
		};

		int type = GEOMETRY_INVALID;
		RID material;
		uint64_t last_pass = 0;
		uint32_t index = 0;

		// Called on every geometry registered with a material when the
		// material changes.
		virtual void material_changed_notify() {}
	};

	// What a scene instance points to: a mesh, multimesh or particles.
	struct GeometryOwner : public Instantiable {
	};

	struct RenderTarget;

	struct Texture : public RID_Data {
		Texture *proxy = nullptr;
		Set<Texture *> proxy_owners;
		String path;
		uint32_t flags = 0;
		int width = 0, height = 0;
		int alloc_width = 0, alloc_height = 0;
		Image::Format format = Image::FORMAT_L8;
		uint32_t target = 0;
		uint32_t gl_format_cache = 0, gl_internal_format_cache = 0, gl_type_cache = 0;
		int data_size = 0;
		bool compressed = false;
		bool srgb = false;
		int total_data_size = 0;
		bool ignore_mipmaps = false;
		int mipmaps = 0;
		bool active = false;
		uint32_t tex_id = 0;
		bool using_srgb = false;
		uint16_t stored_cube_sides = 0;
		RenderTarget *render_target = nullptr;
		Ref<Image> images[6];
		VisualServer::TextureDetectCallback detect_3d = nullptr;
		void *detect_3d_ud = nullptr;
		VisualServer::TextureDetectCallback detect_srgb = nullptr;
		void *detect_srgb_ud = nullptr;
		VisualServer::TextureDetectCallback detect_normal = nullptr;
		void *detect_normal_ud = nullptr;

		// The texture the renderers bind: the proxy when there is one.
		Texture *get_ptr() { return proxy ? proxy : this; }
		~Texture() override;
	};

	struct RenderTarget : public RID_Data {
		uint32_t fbo = 0;
		uint32_t color = 0;
		uint32_t depth = 0;

		struct Buffers {
			bool active = false;
			bool effects_active = false;
			uint32_t fbo = 0;
			uint32_t depth = 0;
			uint32_t specular = 0;
			uint32_t diffuse = 0;
			uint32_t normal_rough = 0;
			uint32_t sss = 0;
			uint32_t effect_fbo = 0;
			uint32_t effect = 0;
		} buffers;

		struct Effects {
			struct MipMaps {
				struct Size {
					uint32_t fbo = 0;
					int width = 0;
					int height = 0;
				};
				Vector<Size> sizes;
				uint32_t color = 0;
				int levels = 0;
			};
			MipMaps mip_maps[2];

			struct SSAO {
				uint32_t blur_fbo[2] = {};
				uint32_t blur_red[2] = {};
				uint32_t linear_depth = 0;
				Vector<uint32_t> depth_mipmap_fbos;
			} ssao;
		} effects;

		struct Exposure {
			uint32_t fbo = 0;
			uint32_t color = 0;
		} exposure;

		uint64_t last_exposure_tick = 0;
		int width = 0, height = 0;
		bool flags[RENDER_TARGET_FLAG_MAX] = {};
		bool used_in_frame = false;
		VisualServer::ViewportMSAA msaa = VisualServer::VIEWPORT_MSAA_DISABLED;
		RID texture;

		RenderTarget() { flags[RENDER_TARGET_HDR] = true; }
	};

	struct CanvasLightShadow : public RID_Data {
		int size = 0;
		int height = 0;
		uint32_t fbo = 0;
		uint32_t depth = 0;
		uint32_t distance = 0;
	};

	struct CanvasOccluder : public RID_Data {
		uint32_t array_id = 0;
		uint32_t vertex_id = 0;
		uint32_t index_id = 0;
		PoolVector<Vector2> lines;
		int len = 0;
	};

	mutable RID_Owner<Texture> texture_owner;
	mutable RID_Owner<RenderTarget> render_target_owner;
	mutable RID_Owner<CanvasLightShadow> canvas_light_shadow_owner;
	mutable RID_Owner<CanvasOccluder> canvas_occluder_owner;

	struct Frame {
		RenderTarget *current_rt = nullptr;
		bool clear_request = false;
		Color clear_request_color = Color(0, 0, 0, 1);
		int canvas_draw_commands = 0;
		float time[4] = {};
		float delta = 0;
		uint64_t prev_tick = 0;
		uint64_t count = 0;
	} frame;

	// What the format table answers for one format and set of flags.
	struct GLFormat {
		uint32_t internal_format = 0;
		uint32_t format = 0;
		uint32_t type = 0;
		bool compressed = false;
		bool srgb = false;
	};

	// The GL formats for p_format, and the image to upload: p_image itself,
	// a decoded copy when the context can't sample the format, or the
	// still-compressed copy when decoding failed (reported).
	Ref<Image> _get_gl_image_and_format(const Ref<Image> &p_image, Image::Format p_format, uint32_t p_flags, GLFormat &r_gl) const;

	// True when a non-empty entry of the comma-separated p_vendors occurs
	// in p_renderer, ignoring case.
	static bool _renderer_matches_vendors(const String &p_renderer, const String &p_vendors);

	void _render_target_allocate(RenderTarget *p_rt);
	void _render_target_clear(RenderTarget *p_rt);

	void initialize();
	void finalize();

	// Textures.
	RID texture_create() override;
	void texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) override;
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, VisualServer::CubeMapSide p_cube_side) override;
	Ref<Image> texture_get_data(RID p_texture, VisualServer::CubeMapSide p_cube_side) const override;
	void texture_set_flags(RID p_texture, uint32_t p_flags) override;
	uint32_t texture_get_flags(RID p_texture) const override;
	Image::Format texture_get_format(RID p_texture) const override;
	uint32_t texture_get_texid(RID p_texture) const override;
	uint32_t texture_get_width(RID p_texture) const override;
	uint32_t texture_get_height(RID p_texture) const override;
	void texture_set_size_override(RID p_texture, int p_width, int p_height) override;
	void texture_set_path(RID p_texture, const String &p_path) override;
	String texture_get_path(RID p_texture) const override;
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override;
	void texture_debug_usage(List<VisualServer::TextureInfo> *r_info) override;
	void texture_set_detect_3d_callback(RID p_texture, VisualServer::TextureDetectCallback p_callback, void *p_userdata) override;
	void texture_set_detect_srgb_callback(RID p_texture, VisualServer::TextureDetectCallback p_callback, void *p_userdata) override;
	void texture_set_detect_normal_callback(RID p_texture, VisualServer::TextureDetectCallback p_callback, void *p_userdata) override;
	void textures_keep_original(bool p_enable) override;
	void texture_set_proxy(RID p_texture, RID p_proxy) override;

	// --- Skies, shaders and materials ---

	struct Sky : public RID_Data {
		RID panorama;
		uint32_t radiance = 0;
	};

	struct Material;

	// A user shader, compiled in the dirty pass into a custom version of the
	// program of its mode, with the layout and flags the renderers read.
	struct Shader : public RID_Data {
		RID self;
		VisualServer::ShaderMode mode = VisualServer::SHADER_SPATIAL;
		ShaderGLES3 *shader = nullptr;
		String code;
		SelfList<Material>::List materials;
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
		// By uniform order: byte offset in the material's "UniformData".
		Vector<uint32_t> ubo_offsets;
		uint32_t ubo_size = 0;
		uint32_t texture_count = 0;
		uint32_t custom_code_id = 0;
		uint32_t version = 1;
		SelfList<Shader> dirty_list;
		Map<StringName, RID> default_textures;
		// By texture order.
		Vector<ShaderLanguage::ShaderNode::Uniform::Hint> texture_hints;
		bool valid = false;
		String path;

		struct CanvasItem {
			int blend_mode = 0; // mix, add, sub, mul, premultiplied alpha
			int light_mode = 0; // normal, unshaded, light only
			bool uses_screen_texture = false;
			bool uses_screen_uv = false;
			bool uses_time = false;
		} canvas_item;

		struct Spatial {
			int blend_mode = 0; // mix, add, sub, mul
			int depth_draw_mode = 0; // opaque, always, never, alpha pre-pass
			int cull_mode = 1; // front, back, disabled
			bool uses_alpha = false;
			bool uses_alpha_scissor = false;
			bool unshaded = false;
			bool no_depth_test = false;
			bool uses_vertex = false;
			bool uses_discard = false;
			bool uses_sss = false;
			bool uses_screen_texture = false;
			bool uses_depth_texture = false;
			bool uses_time = false;
			bool writes_modelview_or_projection = false;
			bool uses_vertex_lighting = false;
			bool uses_world_coordinates = false;
		} spatial;

		bool uses_vertex_time = false;
		bool uses_fragment_time = false;

		Shader() :
				dirty_list(this) {}
	};

	// A shader's uniform values, packed for its "UniformData" block, and the
	// texture of each of its sampler slots.
	struct Material : public RID_Data {
		Shader *shader = nullptr;
		uint32_t ubo_id = 0;
		uint32_t ubo_size = 0;
		Map<StringName, Variant> params;
		SelfList<Material> list;
		SelfList<Material> dirty_list;
		// By texture order; empty slots draw the hint's default texture.
		Vector<RID> textures;
		float line_width = 1.0f;
		int render_priority = 0;
		RID next_pass;
		uint32_t index = 0;
		uint64_t last_pass = 0;
		Map<Geometry *, int> geometry_owners;
		Map<RasterizerScene::InstanceBase *, int> instance_owners;
		bool can_cast_shadow_cache = false;
		bool is_animated_cache = false;

		Material() :
				list(this), dirty_list(this) {}
	};

	mutable RID_Owner<Sky> sky_owner;
	mutable RID_Owner<Shader> shader_owner;
	mutable RID_Owner<Material> material_owner;
	SelfList<Shader>::List _shader_dirty_list;
	SelfList<Material>::List _material_dirty_list;

	// The program that receives p_mode's custom versions (shaders.programs).
	ShaderGLES3 *_get_shader_program(VisualServer::ShaderMode p_mode) const;
	// Queues the shader for the next dirty pass (once).
	void _shader_make_dirty(Shader *p_shader);
	// Compiles now and unlinks it from the dirty list, even on failure.
	void _update_shader(Shader *p_shader);
	void update_dirty_shaders();
	// The shader part of free: custom version, dirty link, materials.
	void _shader_free(Shader *p_shader);

	// Queues the material for the next dirty pass (once).
	void _material_make_dirty(Material *p_material);
	// Counted registrations of the geometries drawn with a material; an
	// empty p_material is refused without the owner's report.
	void _material_add_geometry(RID p_material, Geometry *p_geometry);
	void _material_remove_geometry(RID p_material, Geometry *p_geometry);
	// Rebuilds caches, buffer and texture slots (its shader first when
	// dirty); an invalid shader leaves all three as they were.
	void _update_material(Material *p_material);
	void update_dirty_materials();
	// The material part of free: shader link, buffer, users' handles.
	void _material_free(RID p_self, Material *p_material);
	// The shadow (or animation) answer of the material or else of its
	// next passes.
	bool _material_chain_answers(RID p_material, bool p_shadows);
	void _material_update_caches(Material *p_material);
	void _material_update_buffer(Material *p_material);
	void _material_update_textures(Material *p_material);
	// Whether p_material's next-pass chain, started at p_next, comes back
	// to p_material.
	bool _material_chain_reaches(const Material *p_material, RID p_next) const;

	// Releases the sky's radiance map and panorama.
	void _sky_clear(Sky *p_sky);
	// Fill sky->radiance (already generated, bound on unit 1) in one of the
	// two layouts, from the panorama bound on unit 0.
	void _sky_build_radiance_array(Sky *p_sky, Texture *p_panorama, int p_size);
	void _sky_build_radiance_chain(Sky *p_sky, int p_size);
	// Draws the quad into both halves of a dual-paraboloid image of p_size.
	void _draw_filter_hemispheres(int p_size) const;
	// Writes one uniform value in std140 layout at p_data; colours of
	// spatial shaders (p_linear_color) go from sRGB to linear first.
	static void _fill_std140_variant_ubo_value(ShaderLanguage::DataType p_type, const Variant &p_value, uint8_t *p_data, bool p_linear_color);
	// Packs every non-texture uniform of p_shader into p_block (ubo_size
	// bytes): the value in p_params, else the default, else zeros.
	static void _fill_material_ubo(const Shader *p_shader, const Map<StringName, Variant> &p_params, uint8_t *p_block);

	// Skies and radiance maps.
	RID texture_create_radiance_cubemap(RID p_source, int p_resolution) const override;
	RID sky_create() override;
	void sky_set_texture(RID p_sky, RID p_cube_map, int p_radiance_size) override;

	// Shaders.
	RID shader_create() override;
	void shader_set_code(RID p_shader, const String &p_code) override;
	String shader_get_code(RID p_shader) const override;
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const override;
	void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) override;
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) const override;

	// Materials.
	RID material_create() override;
	void material_set_render_priority(RID p_material, int p_priority) override;
	void material_set_shader(RID p_shader_material, RID p_shader) override;
	RID material_get_shader(RID p_shader_material) const override;
	void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override;
	Variant material_get_param(RID p_material, const StringName &p_param) const override;
	void material_set_line_width(RID p_material, float p_width) override;
	void material_set_next_pass(RID p_material, RID p_next_material) override;
	bool material_is_animated(RID p_material) override;
	bool material_casts_shadows(RID p_material) override;
	void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override;
	void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override;

	// Meshes and surfaces: a mesh owns its surfaces, each one interleaved
	// vertex buffer with optional indices and one vertex copy per blend shape.
	struct Mesh;
	struct MultiMesh;

	struct Surface : public Geometry {
		// One array type's GL attribute; location equals the array type.
		struct VertexAttrib {
			bool enabled = false;
			bool integer = false;
			uint32_t location = 0;
			int size = 0;
			uint32_t type = 0;
			bool normalized = false;
			int stride = 0;
			uint32_t offset = 0;
		};

		struct BlendShape {
			uint32_t vertex_buffer = 0;
			uint32_t vertex_array = 0;
		};

		VertexAttrib attribs[VisualServer::ARRAY_MAX];
		Mesh *mesh = nullptr;
		uint32_t format = 0;
		uint32_t vertex_array = 0;
		uint32_t instancing_vertex_array = 0;
		uint32_t vertex_buffer = 0;
		uint32_t index_buffer = 0;
		uint32_t wireframe_index_buffer = 0;
		uint32_t wireframe_vertex_array = 0;
		uint32_t wireframe_instancing_vertex_array = 0;
		int wireframe_index_count = 0;
		Vector<AABB> bone_aabbs;
		Vector<bool> bone_used;
		Vector<BlendShape> blend_shapes;
		AABB aabb;
		int array_len = 0;
		int index_array_len = 0;
		int array_byte_size = 0;
		int index_array_byte_size = 0;
		VisualServer::PrimitiveType primitive = VisualServer::PRIMITIVE_POINTS;
		int total_data_size = 0;

		// Tells every instance drawing the mesh, directly or through a
		// multimesh.
		void material_changed_notify() override;

		Surface() { type = GEOMETRY_SURFACE; }
	};

	struct Mesh : public GeometryOwner {
		Vector<Surface *> surfaces;
		int blend_shape_count = 0;
		VisualServer::BlendShapeMode blend_shape_mode = VisualServer::BLEND_SHAPE_MODE_NORMALIZED;
		AABB custom_aabb;
		// The multimeshes drawing this mesh, linked through their mesh_list.
		SelfList<MultiMesh>::List multimeshes;
	};

	mutable RID_Owner<Mesh> mesh_owner;

	// Blends the surface's shapes on the GPU with p_weights (one per shape)
	// and leaves transform_feedback_array bound over the result, with the
	// blend-shape program active. Returns false, with the surface's own
	// vertex array bound, when the blended data would not fit the feedback
	// buffers: the caller then draws the surface unblended.
	bool mesh_render_blend_shapes(Surface *p_surface, const float *p_weights);

	BlendShapeShaderGLES3 blend_shapes;

	RID mesh_create() override;
	void mesh_add_surface(RID p_mesh, uint32_t p_format, VisualServer::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override;
	void mesh_set_blend_shape_count(RID p_mesh, int p_amount) override;
	int mesh_get_blend_shape_count(RID p_mesh) const override;
	void mesh_set_blend_shape_mode(RID p_mesh, VisualServer::BlendShapeMode p_mode) override;
	VisualServer::BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const override;
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) override;
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override;
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override;
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override;
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override;
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override;
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override;
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override;
	VisualServer::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override;
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override;
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override;
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override;
	void mesh_remove_surface(RID p_mesh, int p_index) override;
	int mesh_get_surface_count(RID p_mesh) const override;
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override;
	AABB mesh_get_custom_aabb(RID p_mesh) const override;
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override;
	void mesh_clear(RID p_mesh) override;

	// Multimeshes: one mesh drawn per instance, with per-instance rows and
	// colour in `data`, mirrored in `buffer` once per update.
	struct MultiMesh : public GeometryOwner {
		RID mesh;
		int size = 0;
		VisualServer::MultimeshTransformFormat transform_format = VisualServer::MULTIMESH_TRANSFORM_2D;
		VisualServer::MultimeshColorFormat color_format = VisualServer::MULTIMESH_COLOR_NONE;
		Vector<float> data;
		AABB aabb;
		SelfList<MultiMesh> update_list;
		SelfList<MultiMesh> mesh_list;
		uint32_t buffer = 0;
		// -1 draws all; only the scene renderer reads it.
		int visible_instances = -1;
		int xform_floats = 0;
		int color_floats = 0;
		bool dirty_aabb = true;
		bool dirty_data = true;

		MultiMesh() :
				update_list(this), mesh_list(this) {}
	};

	mutable RID_Owner<MultiMesh> multimesh_owner;
	SelfList<MultiMesh>::List multimesh_update_list;

	// Uploads, re-bounds and notifies every queued multimesh.
	void update_dirty_multimeshes();
	// The union of the mesh's box (or a 0.001 box) under every instance.
	void _multimesh_update_aabb(MultiMesh *p_multimesh);
	// Joins or leaves the multimesh list of the mesh it draws, when that
	// mesh exists.
	void _multimesh_link_mesh(MultiMesh *p_multimesh);
	void _multimesh_unlink_mesh(MultiMesh *p_multimesh);
	// The storage's free of a multimesh: instances, mesh link, buffer, record.
	void _multimesh_free(RID p_multimesh);
	// Every multimesh drawing p_mesh, which is being freed, loses it and is
	// queued to re-bound.
	void _multimeshes_drop_mesh(Mesh *p_mesh);

	RID multimesh_create() override;
	void multimesh_allocate(RID p_multimesh, int p_instances, VisualServer::MultimeshTransformFormat p_transform_format, VisualServer::MultimeshColorFormat p_color_format) override;
	int multimesh_get_instance_count(RID p_multimesh) const override;
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override;
	void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) override;
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) override;
	void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) override;
	RID multimesh_get_mesh(RID p_multimesh) const override;
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) const override;
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const override;
	Color multimesh_instance_get_color(RID p_multimesh, int p_index) const override;
	void multimesh_set_visible_instances(RID p_multimesh, int p_visible) override;
	int multimesh_get_visible_instances(RID p_multimesh) const override;
	AABB multimesh_get_aabb(RID p_multimesh) const override;

	// Immediate geometry: vertices recorded on the CPU in begin/end chunks,
	// streamed by the scene renderer when drawn.
	struct Immediate : public Geometry {
		struct Chunk {
			RID texture;
			VisualServer::PrimitiveType primitive = VisualServer::PRIMITIVE_POINTS;
			Vector<Vector3> vertices;
			Vector<Vector3> normals;
			Vector<Plane> tangents;
			Vector<Color> colors;
			Vector<Vector2> uvs;
			Vector<Vector2> uvs2;
		};

		List<Chunk> chunks;
		bool building = false;
		// Array-format bits of the attributes given since the open chunk began.
		int mask = 0;
		AABB aabb;

		Immediate() { type = GEOMETRY_IMMEDIATE; }
	};

	mutable RID_Owner<Immediate> immediate_owner;

	// Attribute values shared by every immediate; only the attribute calls
	// change them.
	Vector3 current_normal;
	Plane current_tangent;
	Color current_color = Color(0, 0, 0, 1);
	Vector2 current_uv;
	Vector2 current_uv2;

	RID immediate_create() override;
	void immediate_begin(RID p_immediate, VisualServer::PrimitiveType p_primitive, RID p_texture) override;
	void immediate_vertex(RID p_immediate, const Vector3 &p_vertex) override;
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override;
	void immediate_tangent(RID p_immediate, const Plane &p_tangent) override;
	void immediate_color(RID p_immediate, const Color &p_color) override;
	void immediate_uv(RID p_immediate, const Vector2 &p_tex_uv) override;
	void immediate_uv2(RID p_immediate, const Vector2 &p_tex_uv) override;
	void immediate_end(RID p_immediate) override;
	void immediate_clear(RID p_immediate) override;
	void immediate_set_material(RID p_immediate, RID p_material) override;
	RID immediate_get_material(RID p_immediate) const override;
	AABB immediate_get_aabb(RID p_immediate) const override;

	// Skeletons: bone transforms packed into an RGBA32F texture 256 texels
	// wide, with a CPU copy, uploaded once per frame when changed.
	struct Skeleton : public RID_Data {
		bool use_2d = false;
		int size = 0;
		// The bone texture's texels, four floats each, row after row.
		Vector<float> bone_data;
		uint32_t texture = 0;
		SelfList<Skeleton> update_list;
		Set<RasterizerScene::InstanceBase *> instances;

		Skeleton() :
				update_list(this) {}
	};

	mutable RID_Owner<Skeleton> skeleton_owner;
	SelfList<Skeleton>::List skeleton_update_list;

	// Uploads the bone textures of changed skeletons and tells their
	// instances; once per frame.
	void update_dirty_skeletons();

	RID skeleton_create() override;
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) override;
	int skeleton_get_bone_count(RID p_skeleton) const override;
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override;
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override;
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override;
	Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const override;
	void instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override;
	void instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override;

	// --- Lights ---

	// A light's settings. Placed lights are the scene renderer's light
	// instances, which read this record directly while drawing.
	struct Light : public Instantiable {
		VisualServer::LightType type = VisualServer::LIGHT_DIRECTIONAL;
		float param[VisualServer::LIGHT_PARAM_MAX] = {};
		Color color = Color(1, 1, 1, 1);
		Color shadow_color = Color(0, 0, 0, 1);
		RID projector;
		bool shadow = false;
		bool negative = false;
		bool reverse_cull = false;
		uint32_t cull_mask = 0xFFFFFFFF;
		VisualServer::LightOmniShadowMode omni_shadow_mode = VisualServer::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID;
		VisualServer::LightOmniShadowDetail omni_shadow_detail = VisualServer::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL;
		VisualServer::LightDirectionalShadowMode directional_shadow_mode = VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL;
		VisualServer::LightDirectionalShadowDepthRangeMode directional_range_mode = VisualServer::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE;
		bool directional_blend_splits = false;
		// Raised by every change that alters the light's extent or shadow,
		// so shadow maps know to redraw.
		uint64_t version = 0;
	};

	mutable RID_Owner<Light> light_owner;

	RID light_create(VisualServer::LightType p_type) override;
	void light_set_color(RID p_light, const Color &p_color) override;
	void light_set_param(RID p_light, VisualServer::LightParam p_param, float p_value) override;
	void light_set_shadow(RID p_light, bool p_enabled) override;
	void light_set_shadow_color(RID p_light, const Color &p_color) override;
	void light_set_projector(RID p_light, RID p_texture) override;
	void light_set_negative(RID p_light, bool p_enable) override;
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override;
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enabled) override;
	void light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) override;
	void light_omni_set_shadow_detail(RID p_light, VisualServer::LightOmniShadowDetail p_detail) override;
	void light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode) override;
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override;
	bool light_directional_get_blend_splits(RID p_light) const override;
	void light_directional_set_shadow_depth_range_mode(RID p_light, VisualServer::LightDirectionalShadowDepthRangeMode p_range_mode) override;
	VisualServer::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_light) const override;
	VisualServer::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) override;
	VisualServer::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) override;
	bool light_has_shadow(RID p_light) const override;
	VisualServer::LightType light_get_type(RID p_light) const override;
	AABB light_get_aabb(RID p_light) const override;
	float light_get_param(RID p_light, VisualServer::LightParam p_param) override;
	Color light_get_color(RID p_light) override;
	uint64_t light_get_version(RID p_light) const override;

	// --- Reflection probes, GI probes and lightmap captures ---

	// The settings of a box captured into a cube map; the capture and its
	// atlas are the scene renderer's.
	struct ReflectionProbe : public Instantiable {
		VisualServer::ReflectionProbeUpdateMode update_mode = VisualServer::REFLECTION_PROBE_UPDATE_ONCE;
		float intensity = 1.0f;
		Color interior_ambient = Color(0, 0, 0, 1);
		float interior_ambient_energy = 1.0f;
		float interior_ambient_probe_contribution = 0.0f;
		float max_distance = 0.0f;
		Vector3 extents = Vector3(1, 1, 1);
		Vector3 origin_offset;
		bool interior = false;
		bool box_projection = false;
		bool enable_shadows = false;
		uint32_t cull_mask = 0xFFFFF; // the 20 render layers
	};

	// A voxel volume of global illumination with the baker's cell data,
	// which only the visual server reads.
	struct GIProbe : public Instantiable {
		AABB bounds = AABB(Vector3(), Vector3(1, 1, 1));
		Transform to_cell_xform;
		float cell_size = 1.0f;
		int dynamic_range = 1;
		float energy = 1.0f;
		float bias = 0.4f;
		float normal_bias = 0.4f;
		float propagation = 1.0f;
		bool interior = false;
		bool compress = false;
		// Raised when the bake must be redone.
		uint32_t version = 1;
		PoolVector<int> dynamic_data;
	};

	// The lit result of a GI probe: a mip-mapped 3D texture the visual
	// server refills from the CPU.
	struct GIProbeData : public RID_Data {
		int width = 0;
		int height = 0;
		int depth = 0;
		int levels = 0; // mip levels allocated
		uint32_t tex_id = 0;
		GIProbeCompression compression = GI_COMPRESSION_NONE;
	};

	// An octree of baked light samples that dynamic objects take their
	// ambient light from.
	struct LightmapCapture : public Instantiable {
		PoolVector<LightmapCaptureOctree> octree;
		AABB bounds;
		Transform cell_xform;
		int cell_subdiv = 1;
		float energy = 1.0f;
	};

	mutable RID_Owner<ReflectionProbe> reflection_probe_owner;
	mutable RID_Owner<GIProbe> gi_probe_owner;
	mutable RID_Owner<GIProbeData> gi_probe_data_owner;
	mutable RID_Owner<LightmapCapture> lightmap_capture_owner;

	// Whether the context takes DXT5 blocks in 3D textures; probed at
	// initialize, since some (Mesa's llvmpipe) refuse them.
	bool gi_probe_s3tc_supported = false;

	// Levels of GI probe data: halved until a side reaches the smallest a
	// format allows (4 for S3TC, 1 otherwise).
	static int _gi_probe_data_level_count(int p_width, int p_height, int p_depth, GIProbeCompression p_compression);
	// The first cell whose child is neither absent nor a later cell within
	// the octree, or -1 when every link is sound.
	static int64_t _lightmap_octree_first_bad_cell(const LightmapCaptureOctree *p_cells, uint32_t p_count);
	void _probe_gi_s3tc();

	RID reflection_probe_create() override;
	void reflection_probe_set_update_mode(RID p_probe, VisualServer::ReflectionProbeUpdateMode p_mode) override;
	void reflection_probe_set_intensity(RID p_probe, float p_intensity) override;
	void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) override;
	void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) override;
	void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contrib) override;
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override;
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override;
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override;
	void reflection_probe_set_as_interior(RID p_probe, bool p_enable) override;
	void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) override;
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override;
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) override;
	AABB reflection_probe_get_aabb(RID p_probe) const override;
	VisualServer::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const override;
	uint32_t reflection_probe_get_cull_mask(RID p_probe) const override;
	Vector3 reflection_probe_get_extents(RID p_probe) const override;
	Vector3 reflection_probe_get_origin_offset(RID p_probe) const override;
	float reflection_probe_get_origin_max_distance(RID p_probe) const override;
	bool reflection_probe_renders_shadows(RID p_probe) const override;
	RID gi_probe_create() override;
	void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) override;
	AABB gi_probe_get_bounds(RID p_probe) const override;
	void gi_probe_set_cell_size(RID p_probe, float p_range) override;
	float gi_probe_get_cell_size(RID p_probe) const override;
	void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform) override;
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override;
	void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) override;
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override;
	void gi_probe_set_dynamic_range(RID p_probe, int p_range) override;
	int gi_probe_get_dynamic_range(RID p_probe) const override;
	void gi_probe_set_energy(RID p_probe, float p_energy) override;
	float gi_probe_get_energy(RID p_probe) const override;
	void gi_probe_set_bias(RID p_probe, float p_bias) override;
	float gi_probe_get_bias(RID p_probe) const override;
	void gi_probe_set_normal_bias(RID p_probe, float p_bias) override;
	float gi_probe_get_normal_bias(RID p_probe) const override;
	void gi_probe_set_propagation(RID p_probe, float p_propagation) override;
	float gi_probe_get_propagation(RID p_probe) const override;
	void gi_probe_set_interior(RID p_probe, bool p_enable) override;
	bool gi_probe_is_interior(RID p_probe) const override;
	void gi_probe_set_compress(RID p_probe, bool p_enable) override;
	bool gi_probe_is_compressed(RID p_probe) const override;
	uint32_t gi_probe_get_version(RID p_probe) override;
	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override;
	RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) override;
	void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) override;
	RID lightmap_capture_create() override;
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override;
	AABB lightmap_capture_get_bounds(RID p_capture) const override;
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override;
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override;
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) override;
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override;
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) override;
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override;
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override;
	float lightmap_capture_get_energy(RID p_capture) const override;
	const PoolVector<LightmapCaptureOctree> *lightmap_capture_get_octree_ptr(RID p_capture) const override;

	// Instances, base types, freeing, features and render info.
	void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override;
	void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override;
	VisualServer::InstanceType get_base_type(RID p_rid) const override;
	bool free(RID p_rid) override;
	bool has_os_feature(const String &p_feature) const override;
	void update_dirty_resources() override;
	void set_debug_generate_wireframes(bool p_generate) override;
	void render_info_begin_capture() override;
	void render_info_end_capture() override;
	int get_captured_render_info(VisualServer::RenderInfo p_info) override;
	int get_render_info(VisualServer::RenderInfo p_info) override;

	// GPU particles: state lives only in two GL buffers that transform
	// feedback steps into each other; the renderers draw the newest one.
	struct Particles : public GeometryOwner {
		// One particle as both buffers hold it; the renderers read the same.
		struct Record {
			float color[4];
			float velocity_active[4]; // w: 1 active, 0 inactive
			float custom[4];
			float xform_rows[3][4]; // basis row, then that origin component
		};

		bool inactive = true;
		float inactive_time = 0;
		bool emitting = false;
		bool one_shot = false;
		int amount = 0;
		float lifetime = 1.0f;
		float pre_process_time = 0;
		float explosiveness = 0;
		float randomness = 0;
		bool restart_request = false;
		AABB custom_aabb = AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8));
		bool use_local_coords = true;
		RID process_material;
		VisualServer::ParticlesDrawOrder draw_order = VisualServer::PARTICLES_DRAW_ORDER_INDEX;
		Vector<RID> draw_passes;
		// [0] holds the current state, [1] receives the next step.
		uint32_t particle_buffers[2] = {};
		uint32_t particle_vaos[2] = {};
		// Only with view-depth order: [0] the newest copy, [1] the one before.
		uint32_t particle_buffer_histories[2] = {};
		uint32_t particle_vao_histories[2] = {};
		bool particle_valid_histories[2] = {};
		bool histories_enabled = false;
		SelfList<Particles> particle_element;
		float phase = 0;
		uint32_t random_seed = 0;
		uint32_t cycle_number = 0;
		float speed_scale = 1.0f;
		int fixed_fps = 0;
		bool fractional_delta = false;
		float frame_remainder = 0;
		bool clear = true;
		Transform emission_transform;

		Particles();
		~Particles() override;
	};

	mutable RID_Owner<Particles> particles_owner;
	SelfList<Particles>::List particle_update_list;

	// Steps every system that asked to be processed this frame.
	void update_particles();
	// One simulation step of p_delta seconds.
	void _particles_process(Particles *p_particles, float p_delta);
	// The pre-process after a clear, then this frame's steps.
	void _particles_step_frame(Particles *p_particles);
	// Binds the process material's version, block and textures, or selects
	// the built-in process.
	void _particles_bind_process_material(Particles *p_particles);
	// Binds the particles program's requested version, or the built-in one
	// when that can't be built; false when neither can.
	bool _particles_bind_program();
	// Keeps the newest state and the one before for view-depth sorting.
	void _particles_copy_history(Particles *p_particles);

	RID particles_create() override;
	void particles_set_emitting(RID p_particles, bool p_emitting) override;
	bool particles_get_emitting(RID p_particles) override;
	void particles_set_amount(RID p_particles, int p_amount) override;
	void particles_set_lifetime(RID p_particles, float p_lifetime) override;
	void particles_set_one_shot(RID p_particles, bool p_one_shot) override;
	void particles_set_pre_process_time(RID p_particles, float p_time) override;
	void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) override;
	void particles_set_randomness_ratio(RID p_particles, float p_ratio) override;
	void particles_set_custom_aabb(RID p_particles, const AABB &p_aabb) override;
	void particles_set_speed_scale(RID p_particles, float p_scale) override;
	void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override;
	void particles_set_process_material(RID p_particles, RID p_material) override;
	void particles_set_fixed_fps(RID p_particles, int p_fps) override;
	void particles_set_fractional_delta(RID p_particles, bool p_enable) override;
	void particles_restart(RID p_particles) override;
	void particles_set_draw_order(RID p_particles, VisualServer::ParticlesDrawOrder p_order) override;
	void particles_set_draw_passes(RID p_particles, int p_count) override;
	void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) override;
	void particles_request_process(RID p_particles) override;
	AABB particles_get_current_aabb(RID p_particles) override;
	AABB particles_get_aabb(RID p_particles) const override;
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override;
	int particles_get_draw_passes(RID p_particles) const override;
	RID particles_get_draw_pass_mesh(RID p_particles, int p_pass) const override;

	// Render targets.
	RID render_target_create() override;
	void render_target_set_size(RID p_render_target, int p_width, int p_height) override;
	RID render_target_get_texture(RID p_render_target) const override;
	void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) override;
	bool render_target_was_used(RID p_render_target) override;
	void render_target_clear_used(RID p_render_target) override;
	void render_target_set_msaa(RID p_render_target, VisualServer::ViewportMSAA p_msaa) override;

	// Canvas light shadow buffers and occluders.
	RID canvas_light_shadow_buffer_create(int p_width) override;
	RID canvas_light_occluder_create() override;
	void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) override;

	// Creates or deletes the history buffers as the draw order needs them.
	virtual void _particles_update_histories(Particles *p_particles);

private:
	Instantiable *_dependency_owner(RID p_base, VisualServer::InstanceType p_type, bool &r_kind_known) const;
	void _make_quad();
	void _make_blend_shape_buffers();
	void _store_blend_shape_buffers();
	void _surface_make_buffers(Surface *p_surface, const PoolVector<uint8_t> &p_array, const PoolVector<uint8_t> &p_index_array, const Vector<PoolVector<uint8_t>> &p_blend_shapes);
	void _blend_shape_bind_sum(uint32_t p_format, int p_first_location, int p_stride);
	void _skeleton_queue(Skeleton *p_skeleton);
	void _skeleton_free(RID p_skeleton, Skeleton *p_skeleton_data);
	void _mesh_free(RID p_mesh, Mesh *p_mesh_data);
	void _texture_apply_wrap(Texture *p_texture, uint32_t p_flags);
	void _texture_apply_min_filter(Texture *p_texture, uint32_t p_flags);
	void _texture_apply_srgb(Texture *p_texture, uint32_t p_flags);
	void _texture_apply_mag_filter(Texture *p_texture, uint32_t p_flags);
	void _texture_apply_anisotropy(Texture *p_texture, uint32_t p_flags);
	void _render_target_make_3d(RenderTarget *p_rt, uint32_t p_color_internal, uint32_t p_color_format, uint32_t p_color_type);
	void _render_target_make_chains(RenderTarget *p_rt, uint32_t p_color_internal, uint32_t p_color_format, uint32_t p_color_type);

public:
	RasterizerStorageGLES3();
	~RasterizerStorageGLES3() override;
};

#endif // RASTERIZER_STORAGE_GLES3_H
