#ifndef TESTS_SUPPORT_GLES3_DISPLAY_H
#define TESTS_SUPPORT_GLES3_DISPLAY_H

// What the GL tests need around the GLES3 back end: the settings it reads,
// the test OS's window at the GL test context's size, and the raster visual
// server over it for tests that draw through the server.

#include "tests/support/gl_test_context.h"

class Engine;
class MessageQueue;
class ProjectSettings;
class ShaderTypes;
class VisualServerRaster;

// The quality settings the back end reads but other servers register, at
// their defaults.
void register_gles3_quality_settings();
// The test OS's window and video mode at p_width x p_height.
void fit_test_window(int p_width, int p_height);
// The test OS's window and video mode back at their defaults, and the
// system framebuffer forgotten.
void restore_test_window();

// The raster visual server over the GLES3 back end, built in two steps so
// a test can change settings before the server reads them.
class GLES3DisplayTest : public GLTestFixture {
protected:
	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;
	MessageQueue *queue = nullptr;
	// What registering the server types makes: the scene renderer's
	// default materials compile against it.
	ShaderTypes *types = nullptr;
	VisualServerRaster *vs = nullptr;

	// The settings with the back end's registered, the engine, and the
	// window at the context's size.
	void begin_display();
	// The message queue, the back end made current and the server initialised.
	void start_display();
	// Finishes the server and frees it all, newest first; puts the window back.
	void end_display();
};

#endif // TESTS_SUPPORT_GLES3_DISPLAY_H
