#ifndef RASTERIZER_H
#define RASTERIZER_H

// The four interfaces between the visual server and its back end. The
// visual server never talks to a graphics API: its parts reach the back end
// through these, kept in VisualServerGlobals. The operation lists are
// generated (tools/gen/gen_visual_server_ops.py) and stay in slot order.

#include "core/math/camera_matrix.h"
#include "core/self_list.h"
#include "servers/visual_server.h"

// 3D rendering: environments, atlases, per-scenario light and probe
// instances and the render passes.
class RasterizerScene {
public:
	// The record of a 3D instance that the storage and the renderer see. The
	// scene server creates and updates it; the others only read it.
	struct InstanceBase : public RID_Data {
		VisualServer::InstanceType base_type = VisualServer::INSTANCE_NONE;
		RID base;
		RID skeleton;
		RID material_override;
		Transform transform;
		int depth_slice = 0; // coarse depth bucket 0..15, set when drawn
		uint32_t layer_mask = 1;
		Vector<RID> materials; // per surface; empty: the mesh's own
		Vector<RID> light_instances;
		Vector<RID> reflection_probe_instances;
		Vector<RID> gi_probe_instances;
		Vector<float> blend_values;
		VisualServer::ShadowCastingSetting cast_shadows = VisualServer::SHADOW_CASTING_SETTING_ON;
		bool mirror = false; // the basis flips handedness
		bool receives_shadows = true;
		bool visible = true;
		bool use_baked_light = false;
		float depth = 0; // sort depth, set when drawn
		// Through it the storage lists the users of a resource.
		SelfList<InstanceBase> dependency_link;
		InstanceBase *lightmap_capture = nullptr;
		RID lightmap;
		Vector<Color> capture_samples; // empty, or one colour per cone

		InstanceBase() :
				dependency_link(this) {}
		virtual ~InstanceBase() {}

		// The storage calls these on the users of a resource: when it is
		// freed, when its shape or bounds change, when its materials do.
		virtual void base_removed() = 0;
		virtual void base_changed() = 0;
		virtual void base_material_changed() = 0;
	};

#include "servers/visual/rasterizer_scene_ops.gen.h"

	virtual ~RasterizerScene() {}
};

// Every GPU resource the visual server names by RID.
class RasterizerStorage {
public:
	// The storage made last; set by the constructor.
	static RasterizerStorage *base_singleton;

	// Each indexes one boolean flag of a render target; the viewports set
	// them.
	enum RenderTargetFlags {
		RENDER_TARGET_VFLIP,
		RENDER_TARGET_TRANSPARENT,
		RENDER_TARGET_NO_3D_EFFECTS,
		RENDER_TARGET_NO_3D,
		RENDER_TARGET_NO_SAMPLING,
		RENDER_TARGET_HDR,
		RENDER_TARGET_FLAG_MAX
	};

	// The format of a GI probe's dynamic light data.
	enum GIProbeCompression {
		GI_COMPRESSION_NONE, // RGBA8 texels
		GI_COMPRESSION_S3TC, // DXT5 blocks
	};

	// One cell of a lightmap capture's octree. Stored data: the baker writes
	// arrays of these and the storage takes them in multiples of its size.
	struct LightmapCaptureOctree {
		enum : uint32_t {
			CHILD_NONE = 0xFFFFFFFF
		};

		// Red, green, blue arriving from -x, +x, -y, +y, -z, +z; 1024 is 1.0.
		uint16_t axis_light[6][3];
		float opacity;
		// By child number: bit 0 upper x half, bit 1 upper y, bit 2 upper z.
		uint32_t child_cells[8];
	};

#include "servers/visual/rasterizer_storage_ops.gen.h"

	RasterizerStorage();
	virtual ~RasterizerStorage();
};

static_assert(sizeof(RasterizerStorage::LightmapCaptureOctree) == 72, "lightmap capture cells are stored as 72-byte records");

// 2D rendering of canvas items, canvas lights and their shadows.
class RasterizerCanvas {
public:
	// Bits of CommandRect::flags.
	enum CanvasRectFlags {
		RECT_FLAG_REGION = 1, // source selects a part of the texture
		RECT_FLAG_TILE = 2,
		RECT_FLAG_FLIP_H = 4,
		RECT_FLAG_FLIP_V = 8,
		RECT_FLAG_TRANSPOSE = 16,
		RECT_FLAG_CLIP_UV = 32,
	};

	// A canvas item as the renderer sees it: its draw commands and what the
	// canvas part works out for it each frame. The canvas part derives its
	// own record from this one.
	struct Item : public RID_Data {
		struct Command {
			enum Type {
				TYPE_LINE,
				TYPE_POLYLINE,
				TYPE_RECT,
				TYPE_NINEPATCH,
				TYPE_PRIMITIVE,
				TYPE_POLYGON,
				TYPE_MESH,
				TYPE_MULTIMESH,
				TYPE_PARTICLES,
				TYPE_CIRCLE,
				TYPE_TRANSFORM,
				TYPE_CLIP_IGNORE,
			};

			Type type;

			explicit Command(Type p_type) :
					type(p_type) {}
			virtual ~Command() {}
		};

		struct CommandLine : public Command {
			Point2 from;
			Point2 to;
			Color color;
			float width = 1;
			bool antialiased = false;
			CommandLine() :
					Command(TYPE_LINE) {}
		};

		// triangles: a strip around a wide line; lines: a line strip, or
		// separate two-point segments when multiline. A colour vector of one
		// element colours every vertex.
		struct CommandPolyLine : public Command {
			bool antialiased = false;
			bool multiline = false;
			Vector<Point2> triangles;
			Vector<Color> triangle_colors;
			Vector<Point2> lines;
			Vector<Color> line_colors;
			CommandPolyLine() :
					Command(TYPE_POLYLINE) {}
		};

		struct CommandRect : public Command {
			Rect2 rect;
			RID texture;
			RID normal_map;
			Color modulate;
			Rect2 source;
			uint8_t flags = 0; // CanvasRectFlags
			CommandRect() :
					Command(TYPE_RECT) {}
		};

		struct CommandNinePatch : public Command {
			Rect2 rect;
			Rect2 source;
			RID texture;
			RID normal_map;
			float margin[4] = { 0, 0, 0, 0 }; // left, top, right, bottom
			bool draw_center = true;
			Color color;
			VisualServer::NinePatchAxisMode axis_x = VisualServer::NINE_PATCH_STRETCH;
			VisualServer::NinePatchAxisMode axis_y = VisualServer::NINE_PATCH_STRETCH;
			CommandNinePatch() :
					Command(TYPE_NINEPATCH) {}
		};

		// 1 to 4 points: a point, a line, a triangle or a four-corner fan.
		struct CommandPrimitive : public Command {
			Vector<Point2> points;
			Vector<Point2> uvs;
			Vector<Color> colors;
			RID texture;
			RID normal_map;
			float width = 1;
			CommandPrimitive() :
					Command(TYPE_PRIMITIVE) {}
		};

		// count vertices drawn, three per triangle, through indices when
		// there are any.
		struct CommandPolygon : public Command {
			Vector<int> indices;
			Vector<Point2> points;
			Vector<Point2> uvs;
			Vector<Color> colors;
			RID texture;
			RID normal_map;
			int count = 0;
			bool antialiased = false;
			CommandPolygon() :
					Command(TYPE_POLYGON) {}
		};

		struct CommandMesh : public Command {
			RID mesh;
			RID skeleton;
			CommandMesh() :
					Command(TYPE_MESH) {}
		};

		struct CommandMultiMesh : public Command {
			RID multimesh;
			RID skeleton;
			CommandMultiMesh() :
					Command(TYPE_MULTIMESH) {}
		};

		struct CommandParticles : public Command {
			RID particles;
			RID texture;
			RID normal_map;
			int h_frames = 1;
			int v_frames = 1;
			CommandParticles() :
					Command(TYPE_PARTICLES) {}
		};

		struct CommandCircle : public Command {
			Point2 pos;
			float radius = 0;
			Color color;
			CommandCircle() :
					Command(TYPE_CIRCLE) {}
		};

		// Replaces the transform of every later command of the item, up to
		// the next one of these.
		struct CommandTransform : public Command {
			Transform2D transform;
			CommandTransform() :
					Command(TYPE_TRANSFORM) {}
		};

		// While ignore is set, later commands are drawn without the clip.
		struct CommandClipIgnore : public Command {
			bool ignore = false;
			CommandClipIgnore() :
					Command(TYPE_CLIP_IGNORE) {}
		};

		// A copy of the screen to the back buffer before the item draws.
		struct CopyBackBuffer {
			Rect2 rect; // in the item's space, as the client gave it
			Rect2 screen_rect; // filled by the canvas part each frame
			bool full = false; // rect was all zero: the whole screen
		};

		Transform2D transform;
		bool clip = false;
		bool visible = true;
		bool draw_behind_parent = false;
		int light_mask = 1;
		Vector<Command *> commands; // owned
		bool use_custom_rect = false;
		mutable bool rect_dirty = true;
		mutable Rect2 rect;
		RID material;
		Item *next = nullptr;
		CopyBackBuffer *copy_back_buffer = nullptr; // owned

		// Written by the canvas part each frame, read by the renderer.
		Color final_modulate = Color(1, 1, 1, 1);
		Transform2D final_transform;
		Rect2 final_clip_rect;
		Item *final_clip_owner = nullptr;
		Item *material_owner = nullptr;
		bool distance_field = false;
		bool light_masked = false;
		Rect2 global_rect_cache;

		// The local bounds of what the commands draw, recomputed only after
		// a command changed them; the custom rect when one is set.
		const Rect2 &get_rect() const;
		// Deletes the commands; also turns the clip off.
		void clear();

		Item() {}
		virtual ~Item();
	};

	struct Light : public RID_Data {
		bool enabled = true;
		Color color = Color(1, 1, 1, 1);
		Transform2D transform;
		float height = 0;
		float energy = 1;
		float scale = 1;
		int z_min = -1024;
		int z_max = 1024;
		int layer_min = 0;
		int layer_max = 0;
		int item_cull_mask = 1;
		int item_shadow_cull_mask = -1;
		VisualServer::CanvasLightMode mode = VisualServer::CANVAS_LIGHT_MODE_ADD;
		RID texture;
		Vector2 texture_offset;
		RID canvas;
		RID shadow_buffer; // set exactly while shadows are enabled
		int shadow_buffer_size = 256; // a power of two in 32..16384
		float shadow_gradient_length = 0;
		VisualServer::CanvasLightShadowFilter shadow_filter = VisualServer::CANVAS_LIGHT_FILTER_NONE;
		Color shadow_color = Color(0, 0, 0, 0);
		float shadow_smooth = 0;

		// Written by the viewport drawing each frame.
		void *texture_cache = nullptr;
		Rect2 rect_cache;
		Transform2D xform_cache;
		float radius_cache = 0;
		CameraMatrix shadow_matrix_cache;
		Transform2D light_shader_xform;
		Vector2 light_shader_pos;
		Light *shadows_next = nullptr;
		Light *filter_next = nullptr;
		Light *next = nullptr;
		Light *mask_next = nullptr;

		RID light_internal; // the renderer's own record

		virtual ~Light() {}
	};

	struct LightOccluderInstance : public RID_Data {
		bool enabled = true;
		RID canvas;
		RID polygon;
		// Copies of the polygon's storage occluder, bounds and cull mode.
		RID polygon_buffer;
		Rect2 aabb_cache;
		Transform2D transform;
		Transform2D xform_cache; // per frame
		int light_mask = 1;
		VisualServer::CanvasOccluderPolygonCullMode cull_cache = VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
		LightOccluderInstance *next = nullptr; // per frame

		virtual ~LightOccluderInstance() {}
	};

#include "servers/visual/rasterizer_canvas_ops.gen.h"

	virtual ~RasterizerCanvas() {}
};

// The back end as a whole: frames, render targets and the boot image. It
// owns its storage, canvas and scene renderers and deletes them.
class Rasterizer {
public:
	// Installed by the back end that was made current; null before.
	static Rasterizer *(*_create_func)();

	// A new back end, or null with a report when none was installed.
	static Rasterizer *create();

#include "servers/visual/rasterizer_ops.gen.h"

	virtual ~Rasterizer() {}
};

#endif // RASTERIZER_H
