#ifndef RASTERIZER_CANVAS_GLES3_H
#define RASTERIZER_CANVAS_GLES3_H

// The OpenGL 3.3 canvas renderer: draws canvas items, their lights and the
// lights' occluder shadow maps into the current render target, or into the
// window when there is none, and the window's letterbox margins.
//
// State is cached between draw calls (bound textures, the texture-rectangle
// mode, the item program's matrices and modulate), so callers go through
// the helpers below rather than touching GL directly.

#include "drivers/gles3/rasterizer_storage_gles3.h"
#include "drivers/gles3/shaders/canvas.glsl.gen.h"
#include "drivers/gles3/shaders/canvas_shadow.glsl.gen.h"
#include "servers/visual/rasterizer.h"

class RasterizerSceneGLES3;

class RasterizerCanvasGLES3 : public RasterizerCanvas {
public:
	// The std140 image of the item program's "CanvasItemData".
	struct CanvasItemUBO {
		float projection_matrix[16];
		float time;
		uint8_t padding[12];
	};

	// The std140 image of the item program's "LightData".
	struct LightUBO {
		float light_matrix[16];
		float light_local_matrix[16];
		float shadow_matrix[16];
		float light_color[4];
		float light_shadow_color[4];
		float light_pos[2];
		float shadowpixel_size;
		float shadow_gradient;
		float light_height;
		float light_outside_alpha;
		float shadow_distance_mult;
		uint8_t padding[4];
	};

	struct LightInternal : public RID_Data {
		LightUBO block_data;
		uint32_t block_buffer = 0;
	};

	RasterizerSceneGLES3 *scene_renderer = nullptr;
	RasterizerStorageGLES3 *storage = nullptr;

	uint32_t unit_quad_buffer = 0;
	uint32_t unit_quad_layout = 0;
	uint32_t stream_buffer = 0;
	uint32_t stream_layouts[4] = {};
	uint32_t stream_free_layout = 0;
	uint32_t stream_index_buffer = 0;
	uint32_t particle_quad_buffer = 0;
	uint32_t particle_quad_layout = 0;
	uint32_t stream_buffer_size = 0;
	// Grown past the setting when one draw needs more.
	uint32_t stream_index_buffer_size = 0;

	CanvasItemUBO item_block_data;
	uint32_t item_block_buffer = 0;

	bool screen_copied = false;

	CanvasShaderGLES3 item_program;
	CanvasShadowShaderGLES3 shadow_program;

	bool rect_mode = false;
	bool ninepatch_mode = false;
	RID bound_texture;
	RID bound_normal_map;
	RasterizerStorageGLES3::Texture *bound_texture_record = nullptr;

	Color cached_modulate = Color(0, 0, 0, 1);
	Transform2D cached_extra_matrix;
	Transform2D cached_modelview;

	RID_Owner<LightInternal> light_record_owner;

	// --- Interface ---

	RID light_internal_create() override;
	void light_internal_update(RID p_rid, Light *p_light) override;
	void light_internal_free(RID p_rid) override;
	void canvas_begin() override;
	void canvas_end() override;
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light) override;
	void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) override;
	void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override;
	void reset_canvas() override;
	void draw_window_margins(int *p_black_margin, RID *p_black_image) override;

	// --- Drawing helpers ---

	RasterizerStorageGLES3::Texture *_bind_canvas_texture(const RID &p_texture, const RID &p_normal_map);
	void _set_texture_rect_mode(bool p_enable, bool p_ninepatch = false);
	void _draw_generic(uint32_t p_primitive, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_one_color);
	void _draw_polygon(const int *p_indices, int p_index_count, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_one_color);
	void _draw_gui_primitive(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs);
	void draw_generic_textured_rect(const Rect2 &p_rect, const Rect2 &p_src);
	void _copy_texscreen(const Rect2 &p_rect);
	void _canvas_item_render_commands(Item *p_item, Item *p_clip_item, bool &r_clip_suspended);
	// A particle system as instanced quads, one texture frame each.
	void _draw_particles(Item::CommandParticles *p_command);
	// The texture frame uniforms of a particles command.
	void _bind_particle_frames(const Item::CommandParticles *p_command);
	// Draws every particle record in the system's order.
	void _draw_particle_records(const RasterizerStorageGLES3::Particles *p_particles);

	void initialize();
	void finalize();

	RasterizerCanvasGLES3();
	~RasterizerCanvasGLES3() override;

private:
	Vector2 _screen_pixel_size() const;
	void _set_scissor(const Item *p_clip_owner);
	void _upload_cached_uniforms();
	// Make the vertex or index stream hold p_bytes: a draw larger than the
	// setting gets a larger buffer rather than reading past the end.
	void _reserve_stream(uint32_t p_bytes);
	void _reserve_index_stream(uint32_t p_bytes);
	void _bind_light_texture(const RID &p_texture);
	// Selects the item program version of a canvas material and binds its
	// uniform block and textures; returns the shader now in use, or none.
	RasterizerStorageGLES3::Shader *_bind_item_material(const RID &p_material, RasterizerStorageGLES3::Shader *p_shader_cache);
	// Binds the material's textures on units 2 + i, a hint's default where
	// one is missing.
	void _bind_material_textures(const RasterizerStorageGLES3::Material *p_material, const RasterizerStorageGLES3::Shader *p_shader);
};

static_assert(sizeof(RasterizerCanvasGLES3::CanvasItemUBO) == 80, "CanvasItemData is 80 bytes in std140");
static_assert(sizeof(RasterizerCanvasGLES3::LightUBO) == 256, "LightData is 256 bytes in std140");

#endif // RASTERIZER_CANVAS_GLES3_H
