#ifndef RASTERIZER_H
#define RASTERIZER_H

// The four interfaces between the visual server and its back end. The
// visual server never talks to a graphics API: its parts reach the back end
// through these, kept in VisualServerGlobals. The operation lists are
// generated (tools/gen/gen_visual_server_ops.py) and stay in slot order.

#include "core/math/camera_matrix.h"
#include "servers/visual_server.h"

// 3D rendering: environments, atlases, per-scenario light and probe
// instances and the render passes.
class RasterizerScene {
public:
	// The record of a 3D instance that the storage and the renderer see.
	struct InstanceBase;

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
	// The records the canvas part fills and the renderer reads.
	struct Item;
	struct Light;
	struct LightOccluderInstance;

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
