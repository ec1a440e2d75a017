#ifndef SERVERS_VISUAL_SERVER_H
#define SERVERS_VISUAL_SERVER_H

// The rendering interface. Nodes, resources and scripts reach rendering only
// through the singleton: objects are named by RIDs that the *_create
// operations hand out and `free` releases. The raster server does the work;
// the threaded wrapper may stand in front of it. The operation list itself
// is generated (tools/gen/gen_visual_server_ops.py).

#include "core/image.h"
#include "core/list.h"
#include "core/math/aabb.h"
#include "core/math/geometry.h"
#include "core/math/math_2d.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/rid.h"
#include "core/type_info.h"
#include "core/variant.h"

class VisualServer : public Object {
	ZVCLASS(VisualServer, Object);

	static VisualServer *singleton;

	// Built on first request, kept until _free_internal_rids.
	RID test_texture;
	RID white_texture;

	// Script forms of operations that take or fill engine containers.
	Array _texture_debug_usage_bind();
	Array _shader_get_param_list_bind(RID p_shader) const;
	Array _mesh_surface_get_skeleton_aabb_bind(RID p_mesh, int p_surface) const;
	Array _instances_cull_aabb_bind(const AABB &p_aabb, RID p_scenario = RID()) const;
	Array _instances_cull_ray_bind(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario = RID()) const;
	Array _instances_cull_convex_bind(const Array &p_convex, RID p_scenario = RID()) const;

protected:
	static void _bind_methods();

	// Frees the white and test textures this server handed out, if any.
	void _free_internal_rids();
	// A new mesh holding a two-unit cube with normals, tangents and UVs.
	RID _make_test_cube();

public:
	// Never set by the engine: the platform builds its server itself.
	static VisualServer *(*create_func)();

	// --- Constants ---

	enum {
		NO_INDEX_ARRAY = -1,
		ARRAY_WEIGHTS_SIZE = 4,
		CANVAS_ITEM_Z_MIN = -4096,
		CANVAS_ITEM_Z_MAX = 4096,
		MAX_GLOW_LEVELS = 7,
		MAX_CURSORS = 8,
		MATERIAL_RENDER_PRIORITY_MIN = -128,
		MATERIAL_RENDER_PRIORITY_MAX = 127,
	};

	// --- Textures, shaders and meshes ---

	enum CubeMapSide {
		CUBEMAP_LEFT,
		CUBEMAP_RIGHT,
		CUBEMAP_BOTTOM,
		CUBEMAP_TOP,
		CUBEMAP_FRONT,
		CUBEMAP_BACK,
	};

	// Bits 6 to 10 carry no flag.
	enum TextureFlags {
		TEXTURE_FLAG_MIPMAPS = 1,
		TEXTURE_FLAG_REPEAT = 2,
		TEXTURE_FLAG_FILTER = 4,
		TEXTURE_FLAG_ANISOTROPIC_FILTER = 8,
		TEXTURE_FLAG_CONVERT_TO_LINEAR = 16,
		TEXTURE_FLAG_MIRRORED_REPEAT = 32,
		TEXTURE_FLAG_CUBEMAP = 2048,
		TEXTURE_FLAG_USED_FOR_STREAMING = 4096,
		TEXTURE_FLAGS_DEFAULT = TEXTURE_FLAG_REPEAT | TEXTURE_FLAG_MIPMAPS | TEXTURE_FLAG_FILTER
	};

	enum ShaderMode {
		SHADER_SPATIAL,
		SHADER_CANVAS_ITEM,
		SHADER_PARTICLES,
		SHADER_MAX
	};

	// The slot of each array of a surface, and the bit of its format flag.
	enum ArrayType {
		ARRAY_VERTEX = 0,
		ARRAY_NORMAL = 1,
		ARRAY_TANGENT = 2,
		ARRAY_COLOR = 3,
		ARRAY_TEX_UV = 4,
		ARRAY_TEX_UV2 = 5,
		ARRAY_BONES = 6,
		ARRAY_WEIGHTS = 7,
		ARRAY_INDEX = 8,
		ARRAY_MAX = 9
	};

	// A surface's format word: presence bits 0 to 8, the matching compression
	// bits 9 to 17, then three flags.
	enum ArrayFormat {
		ARRAY_FORMAT_VERTEX = 1 << ARRAY_VERTEX,
		ARRAY_FORMAT_NORMAL = 1 << ARRAY_NORMAL,
		ARRAY_FORMAT_TANGENT = 1 << ARRAY_TANGENT,
		ARRAY_FORMAT_COLOR = 1 << ARRAY_COLOR,
		ARRAY_FORMAT_TEX_UV = 1 << ARRAY_TEX_UV,
		ARRAY_FORMAT_TEX_UV2 = 1 << ARRAY_TEX_UV2,
		ARRAY_FORMAT_BONES = 1 << ARRAY_BONES,
		ARRAY_FORMAT_WEIGHTS = 1 << ARRAY_WEIGHTS,
		ARRAY_FORMAT_INDEX = 1 << ARRAY_INDEX,

		ARRAY_COMPRESS_VERTEX = 1 << (ARRAY_VERTEX + 9),
		ARRAY_COMPRESS_NORMAL = 1 << (ARRAY_NORMAL + 9),
		ARRAY_COMPRESS_TANGENT = 1 << (ARRAY_TANGENT + 9),
		ARRAY_COMPRESS_COLOR = 1 << (ARRAY_COLOR + 9),
		ARRAY_COMPRESS_TEX_UV = 1 << (ARRAY_TEX_UV + 9),
		ARRAY_COMPRESS_TEX_UV2 = 1 << (ARRAY_TEX_UV2 + 9),
		ARRAY_COMPRESS_BONES = 1 << (ARRAY_BONES + 9),
		ARRAY_COMPRESS_WEIGHTS = 1 << (ARRAY_WEIGHTS + 9),
		ARRAY_COMPRESS_INDEX = 1 << (ARRAY_INDEX + 9),

		ARRAY_FLAG_USE_2D_VERTICES = ARRAY_COMPRESS_INDEX << 1,
		ARRAY_FLAG_USE_16_BIT_BONES = ARRAY_COMPRESS_INDEX << 2,
		ARRAY_FLAG_USE_DYNAMIC_BUFFER = ARRAY_COMPRESS_INDEX << 3,

		ARRAY_COMPRESS_DEFAULT = ARRAY_COMPRESS_VERTEX | ARRAY_COMPRESS_NORMAL | ARRAY_COMPRESS_TANGENT | ARRAY_COMPRESS_COLOR | ARRAY_COMPRESS_TEX_UV | ARRAY_COMPRESS_TEX_UV2 | ARRAY_COMPRESS_WEIGHTS
	};

	enum PrimitiveType {
		PRIMITIVE_POINTS = 0,
		PRIMITIVE_LINES = 1,
		PRIMITIVE_LINE_STRIP = 2,
		PRIMITIVE_LINE_LOOP = 3,
		PRIMITIVE_TRIANGLES = 4,
		PRIMITIVE_TRIANGLE_STRIP = 5,
		PRIMITIVE_TRIANGLE_FAN = 6,
		PRIMITIVE_MAX = 7,
	};

	enum BlendShapeMode {
		BLEND_SHAPE_MODE_NORMALIZED,
		BLEND_SHAPE_MODE_RELATIVE,
	};

	enum MultimeshTransformFormat {
		MULTIMESH_TRANSFORM_2D,
		MULTIMESH_TRANSFORM_3D,
	};

	enum MultimeshColorFormat {
		MULTIMESH_COLOR_NONE,
		MULTIMESH_COLOR_8BIT,
		MULTIMESH_COLOR_FLOAT,
	};

	// --- Lights, probes and particles ---

	enum LightType {
		LIGHT_DIRECTIONAL,
		LIGHT_OMNI,
		LIGHT_SPOT
	};

	// Value 1 has no script constant, but the light node sends it.
	enum LightParam {
		LIGHT_PARAM_ENERGY,
		LIGHT_PARAM_INDIRECT_ENERGY,
		LIGHT_PARAM_SPECULAR,
		LIGHT_PARAM_RANGE,
		LIGHT_PARAM_ATTENUATION,
		LIGHT_PARAM_SPOT_ANGLE,
		LIGHT_PARAM_SPOT_ATTENUATION,
		LIGHT_PARAM_CONTACT_SHADOW_SIZE,
		LIGHT_PARAM_SHADOW_MAX_DISTANCE,
		LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET,
		LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET,
		LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET,
		LIGHT_PARAM_SHADOW_NORMAL_BIAS,
		LIGHT_PARAM_SHADOW_BIAS,
		LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE,
		LIGHT_PARAM_MAX
	};

	enum LightOmniShadowMode {
		LIGHT_OMNI_SHADOW_DUAL_PARABOLOID,
		LIGHT_OMNI_SHADOW_CUBE,
	};

	enum LightOmniShadowDetail {
		LIGHT_OMNI_SHADOW_DETAIL_VERTICAL,
		LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL
	};

	enum LightDirectionalShadowMode {
		LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS
	};

	enum LightDirectionalShadowDepthRangeMode {
		LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE,
		LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED,
	};

	enum ReflectionProbeUpdateMode {
		REFLECTION_PROBE_UPDATE_ONCE,
		REFLECTION_PROBE_UPDATE_ALWAYS,
	};

	enum ParticlesDrawOrder {
		PARTICLES_DRAW_ORDER_INDEX,
		PARTICLES_DRAW_ORDER_LIFETIME,
		PARTICLES_DRAW_ORDER_VIEW_DEPTH,
	};

	// --- Viewports and scenarios ---

	enum ViewportUpdateMode {
		VIEWPORT_UPDATE_DISABLED,
		VIEWPORT_UPDATE_ONCE,
		VIEWPORT_UPDATE_WHEN_VISIBLE,
		VIEWPORT_UPDATE_ALWAYS
	};

	enum ViewportClearMode {
		VIEWPORT_CLEAR_ALWAYS,
		VIEWPORT_CLEAR_NEVER,
		VIEWPORT_CLEAR_ONLY_NEXT_FRAME
	};

	enum ViewportMSAA {
		VIEWPORT_MSAA_DISABLED,
		VIEWPORT_MSAA_2X,
		VIEWPORT_MSAA_4X,
		VIEWPORT_MSAA_8X,
		VIEWPORT_MSAA_16X,
	};

	enum ViewportUsage {
		VIEWPORT_USAGE_2D,
		VIEWPORT_USAGE_2D_NO_SAMPLING,
		VIEWPORT_USAGE_3D,
		VIEWPORT_USAGE_3D_NO_EFFECTS,
	};

	enum ViewportRenderInfo {
		VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME,
		VIEWPORT_RENDER_INFO_VERTICES_IN_FRAME,
		VIEWPORT_RENDER_INFO_MATERIAL_CHANGES_IN_FRAME,
		VIEWPORT_RENDER_INFO_SHADER_CHANGES_IN_FRAME,
		VIEWPORT_RENDER_INFO_SURFACE_CHANGES_IN_FRAME,
		VIEWPORT_RENDER_INFO_DRAW_CALLS_IN_FRAME,
		VIEWPORT_RENDER_INFO_MAX
	};

	enum ViewportDebugDraw {
		VIEWPORT_DEBUG_DRAW_DISABLED,
		VIEWPORT_DEBUG_DRAW_UNSHADED,
		VIEWPORT_DEBUG_DRAW_OVERDRAW,
		VIEWPORT_DEBUG_DRAW_WIREFRAME,
	};

	enum ScenarioDebugMode {
		SCENARIO_DEBUG_DISABLED,
		SCENARIO_DEBUG_WIREFRAME,
		SCENARIO_DEBUG_OVERDRAW,
		SCENARIO_DEBUG_SHADELESS,
	};

	// --- Instances ---

	// The mask is no kind: bit k is set for each geometry kind k.
	enum InstanceType {
		INSTANCE_NONE,
		INSTANCE_MESH,
		INSTANCE_MULTIMESH,
		INSTANCE_IMMEDIATE,
		INSTANCE_PARTICLES,
		INSTANCE_LIGHT,
		INSTANCE_REFLECTION_PROBE,
		INSTANCE_GI_PROBE,
		INSTANCE_LIGHTMAP_CAPTURE,
		INSTANCE_MAX,

		INSTANCE_GEOMETRY_MASK = (1 << INSTANCE_MESH) | (1 << INSTANCE_MULTIMESH) | (1 << INSTANCE_IMMEDIATE) | (1 << INSTANCE_PARTICLES)
	};

	enum InstanceFlags {
		INSTANCE_FLAG_USE_BAKED_LIGHT,
		INSTANCE_FLAG_MAX
	};

	enum ShadowCastingSetting {
		SHADOW_CASTING_SETTING_OFF,
		SHADOW_CASTING_SETTING_ON,
		SHADOW_CASTING_SETTING_DOUBLE_SIDED,
		SHADOW_CASTING_SETTING_SHADOWS_ONLY,
	};

	// --- Canvas ---

	enum NinePatchAxisMode {
		NINE_PATCH_STRETCH,
		NINE_PATCH_TILE,
		NINE_PATCH_TILE_FIT,
	};

	enum CanvasLightMode {
		CANVAS_LIGHT_MODE_ADD,
		CANVAS_LIGHT_MODE_SUB,
		CANVAS_LIGHT_MODE_MIX,
		CANVAS_LIGHT_MODE_MASK,
	};

	enum CanvasLightShadowFilter {
		CANVAS_LIGHT_FILTER_NONE,
		CANVAS_LIGHT_FILTER_PCF3,
		CANVAS_LIGHT_FILTER_PCF5,
		CANVAS_LIGHT_FILTER_PCF7,
		CANVAS_LIGHT_FILTER_PCF9,
		CANVAS_LIGHT_FILTER_PCF13,
	};

	enum CanvasOccluderPolygonCullMode {
		CANVAS_OCCLUDER_POLYGON_CULL_DISABLED,
		CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE,
		CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE,
	};

	// --- Statistics and features ---

	// Six counts of the last frame, then four memory figures.
	enum RenderInfo {
		INFO_OBJECTS_IN_FRAME,
		INFO_VERTICES_IN_FRAME,
		INFO_MATERIAL_CHANGES_IN_FRAME,
		INFO_SHADER_CHANGES_IN_FRAME,
		INFO_SURFACE_CHANGES_IN_FRAME,
		INFO_DRAW_CALLS_IN_FRAME,
		INFO_USAGE_VIDEO_MEM_TOTAL,
		INFO_VIDEO_MEM_USED,
		INFO_TEXTURE_MEM_USED,
		INFO_VERTEX_MEM_USED,
	};

	enum Features {
		FEATURE_SHADERS,
		FEATURE_MULTITHREADED,
	};

	// --- Environments ---

	enum EnvironmentBG {
		ENV_BG_CLEAR_COLOR,
		ENV_BG_COLOR,
		ENV_BG_SKY,
		ENV_BG_COLOR_SKY,
		ENV_BG_CANVAS,
		ENV_BG_KEEP,
		ENV_BG_MAX
	};

	enum EnvironmentDOFBlurQuality {
		ENV_DOF_BLUR_QUALITY_LOW,
		ENV_DOF_BLUR_QUALITY_MEDIUM,
		ENV_DOF_BLUR_QUALITY_HIGH,
	};

	enum EnvironmentGlowBlendMode {
		GLOW_BLEND_MODE_ADDITIVE,
		GLOW_BLEND_MODE_SCREEN,
		GLOW_BLEND_MODE_SOFTLIGHT,
		GLOW_BLEND_MODE_REPLACE,
	};

	enum EnvironmentToneMapper {
		ENV_TONE_MAPPER_LINEAR,
		ENV_TONE_MAPPER_REINHARDT,
		ENV_TONE_MAPPER_FILMIC,
		ENV_TONE_MAPPER_ACES
	};

	enum EnvironmentSSAOQuality {
		ENV_SSAO_QUALITY_LOW,
		ENV_SSAO_QUALITY_MEDIUM,
		ENV_SSAO_QUALITY_HIGH,
	};

	enum EnvironmentSSAOBlur {
		ENV_SSAO_BLUR_DISABLED,
		ENV_SSAO_BLUR_1x1,
		ENV_SSAO_BLUR_2x2,
		ENV_SSAO_BLUR_3x3,
	};

	// One entry of texture_debug_usage.
	struct TextureInfo {
		RID texture;
		Vector2 size; // as allocated
		Image::Format format = Image::FORMAT_L8;
		int bytes = 0;
		String path;
	};

	// Told, with its userdata, how a texture is used; the storage records it.
	typedef void (*TextureDetectCallback)(void *);

	// The server that exists, or null before the platform made one and after
	// it was deleted.
	static VisualServer *get_singleton();
	// What create_func makes, or null without one; refused while a server
	// exists.
	static VisualServer *create();

#include "servers/visual_server_ops.gen.h"

	// --- Packed surfaces ---
	// The stored form of a surface: interleaved vertex records laid out by
	// the format word, then 16-bit indices below 65536 vertices, else 32-bit.
	// Mesh files keep this form, so it must never change.

	// Writes the present kinds of p_arrays into buffers sized by the caller
	// for p_format; grows r_aabb and the per-bone boxes r_bone_aabb.
	static Error _surface_set_data(const Array &p_arrays, uint32_t p_format, const uint32_t *p_offsets, uint32_t p_stride, PoolVector<uint8_t> &r_vertex_array, int p_vertex_array_len, PoolVector<uint8_t> &r_index_array, int p_index_array_len, AABB &r_aabb, Vector<AABB> &r_bone_aabb);
	// The surface arrays of packed buffers. Buffers that do not match the
	// format word and the counts are reported and give an empty Array.
	static Array _get_array_from_surface(uint32_t p_format, const PoolVector<uint8_t> &p_vertex_data, int p_vertex_len, const PoolVector<uint8_t> &p_index_data, int p_index_len);
	// Offsets of each kind in a record of p_format and the record's size; the
	// index slot holds the index size.
	static void _surface_layout(uint32_t p_format, int p_vertex_len, uint32_t *r_offsets, uint32_t &r_stride);

	// A texture holding p_image, or an empty RID for a null image.
	RID texture_create_from_image(const Ref<Image> &p_image, uint32_t p_flags = TEXTURE_FLAGS_DEFAULT);

	VisualServer();
	virtual ~VisualServer();
};

VARIANT_ENUM_CAST(VisualServer::CubeMapSide)
VARIANT_ENUM_CAST(VisualServer::TextureFlags)
VARIANT_ENUM_CAST(VisualServer::ShaderMode)
VARIANT_ENUM_CAST(VisualServer::ArrayType)
VARIANT_ENUM_CAST(VisualServer::ArrayFormat)
VARIANT_ENUM_CAST(VisualServer::PrimitiveType)
VARIANT_ENUM_CAST(VisualServer::BlendShapeMode)
VARIANT_ENUM_CAST(VisualServer::MultimeshTransformFormat)
VARIANT_ENUM_CAST(VisualServer::MultimeshColorFormat)
VARIANT_ENUM_CAST(VisualServer::LightType)
VARIANT_ENUM_CAST(VisualServer::LightParam)
VARIANT_ENUM_CAST(VisualServer::LightOmniShadowMode)
VARIANT_ENUM_CAST(VisualServer::LightOmniShadowDetail)
VARIANT_ENUM_CAST(VisualServer::LightDirectionalShadowMode)
VARIANT_ENUM_CAST(VisualServer::LightDirectionalShadowDepthRangeMode)
VARIANT_ENUM_CAST(VisualServer::ReflectionProbeUpdateMode)
VARIANT_ENUM_CAST(VisualServer::ParticlesDrawOrder)
VARIANT_ENUM_CAST(VisualServer::ViewportUpdateMode)
VARIANT_ENUM_CAST(VisualServer::ViewportClearMode)
VARIANT_ENUM_CAST(VisualServer::ViewportMSAA)
VARIANT_ENUM_CAST(VisualServer::ViewportUsage)
VARIANT_ENUM_CAST(VisualServer::ViewportRenderInfo)
VARIANT_ENUM_CAST(VisualServer::ViewportDebugDraw)
VARIANT_ENUM_CAST(VisualServer::ScenarioDebugMode)
VARIANT_ENUM_CAST(VisualServer::InstanceType)
VARIANT_ENUM_CAST(VisualServer::InstanceFlags)
VARIANT_ENUM_CAST(VisualServer::ShadowCastingSetting)
VARIANT_ENUM_CAST(VisualServer::NinePatchAxisMode)
VARIANT_ENUM_CAST(VisualServer::CanvasLightMode)
VARIANT_ENUM_CAST(VisualServer::CanvasLightShadowFilter)
VARIANT_ENUM_CAST(VisualServer::CanvasOccluderPolygonCullMode)
VARIANT_ENUM_CAST(VisualServer::RenderInfo)
VARIANT_ENUM_CAST(VisualServer::Features)
VARIANT_ENUM_CAST(VisualServer::EnvironmentBG)
VARIANT_ENUM_CAST(VisualServer::EnvironmentDOFBlurQuality)
VARIANT_ENUM_CAST(VisualServer::EnvironmentGlowBlendMode)
VARIANT_ENUM_CAST(VisualServer::EnvironmentToneMapper)
VARIANT_ENUM_CAST(VisualServer::EnvironmentSSAOQuality)
VARIANT_ENUM_CAST(VisualServer::EnvironmentSSAOBlur)

#endif // SERVERS_VISUAL_SERVER_H
