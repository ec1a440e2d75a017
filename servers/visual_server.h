#ifndef SERVERS_VISUAL_SERVER_H
#define SERVERS_VISUAL_SERVER_H

// The rendering server's interface as start-up, the frame loop and the
// monitors see it. Concrete servers (the raster server and its threaded
// wrapper) derive from it; the one that exists is the singleton.

#include "core/color.h"
#include "core/object.h"
#include "core/reference.h"

class Image;

class VisualServer : public Object {
	ZVCLASS(VisualServer, Object);

	static VisualServer *singleton;

public:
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

	enum ShaderMode {
		SHADER_SPATIAL,
		SHADER_CANVAS_ITEM,
		SHADER_PARTICLES,
		SHADER_MAX
	};

	// The server that exists, or null before the platform made one.
	static VisualServer *get_singleton();

	// Called once each by the platform: after the GL context exists and
	// before it is destroyed.
	virtual void init() = 0;
	virtual void finish() = 0;

	virtual void set_default_clear_color(const Color &p_color) = 0;
	// Draws the image over the colour and shows it at once; an empty image
	// draws nothing.
	virtual void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) = 0;

	// Hands queued work back to the main thread (a threaded server).
	virtual void sync() = 0;
	virtual void draw(bool p_swap_buffers = true) = 0;
	// True when something changed since the last drawn frame.
	virtual bool has_changed() const = 0;

	// A counter of the last drawn frame, or bytes of video memory.
	virtual int get_render_info(RenderInfo p_info) = 0;

	VisualServer();
	virtual ~VisualServer();
};

#endif // SERVERS_VISUAL_SERVER_H
