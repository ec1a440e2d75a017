#ifndef RASTERIZER_GLES3_H
#define RASTERIZER_GLES3_H

// The OpenGL 3.3 renderer. So far only what the platform calls before the
// visual server exists: its settings and its selection.

class RasterizerGLES3 {
	static bool current;

public:
	// Defines the renderer's project settings.
	static void register_config();
	// Selects this renderer as the one the visual server creates.
	static void make_current();
	static bool is_current() { return current; }
};

#endif // RASTERIZER_GLES3_H
