#ifndef VISUAL_SERVER_GLOBALS_H
#define VISUAL_SERVER_GLOBALS_H

// How the parts of the visual server reach each other and the back end:
// one set per process, filled by the raster server's constructor and
// cleared by its destructor.

class Rasterizer;
class RasterizerCanvas;
class RasterizerScene;
class RasterizerStorage;
class VisualServerCanvas;
class VisualServerScene;
class VisualServerViewport;

class VisualServerGlobals {
public:
	static RasterizerStorage *storage;
	static RasterizerCanvas *canvas_render;
	static RasterizerScene *scene_render;
	static Rasterizer *rasterizer;

	static VisualServerCanvas *canvas;
	static VisualServerViewport *viewport;
	static VisualServerScene *scene;
};

#endif // VISUAL_SERVER_GLOBALS_H
