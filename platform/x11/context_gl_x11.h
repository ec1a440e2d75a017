#ifndef CONTEXT_GL_X11_H
#define CONTEXT_GL_X11_H

// ContextGL_X11: the application window with an OpenGL 3.3 core context on
// it, made through GLX. The X11 OS object creates one in initialize and
// deletes it (through this type) after destroying the window.

#include "drivers/gl_context/context_gl.h"

#include "core/os/os.h"

// Xlib's own names, declared here so that users of this header don't get
// Xlib's macros (None, Bool, Status...) with it.
typedef struct _XDisplay Display;
typedef unsigned long XID;
typedef XID Window;
struct ContextGL_X11_Private;

class ContextGL_X11 final : public ContextGL {
	ContextGL_X11_Private *p = nullptr;
	OS::VideoMode default_video_mode;
	::Display *x11_display = nullptr;
	::Window &x11_window;
	bool opengl_3_context = false;
	bool use_vsync = false;

public:
	void release_current() override;
	void make_current() override;
	void swap_buffers() override;
	// Creates the window (stored through the window reference), maps it and
	// makes the context current on it. ERR_UNCONFIGURED when no suitable
	// framebuffer or context can be had; a window made already stays.
	Error initialize() override;
	// Sets the swap interval to 1 or 0 through the first swap-control
	// extension found (MESA, SGI, EXT); silently nothing without one.
	void set_use_vsync(bool p_use) override;
	bool is_using_vsync() const override;

	// The window's current size from the server.
	int get_window_width();
	int get_window_height();

	// Where the swap-control probe reads the GLX extension string and looks
	// up functions. Tests substitute both to watch which one is called;
	// null puts GLX's own back. Either way the next set_use_vsync probes anew.
	typedef const char *(*QueryExtensionsFunc)(::Display *p_display, int p_screen);
	typedef void (*(*GetProcAddressFunc)(const unsigned char *p_name))();
	static void set_swap_control_probe(QueryExtensionsFunc p_query, GetProcAddressFunc p_get_proc);

	// Keeps the display and the window reference; creates nothing yet.
	// p_opengl_3_context asks for a 3.3 core context, otherwise a legacy one.
	ContextGL_X11(::Display *p_display, ::Window &p_window, const OS::VideoMode &p_default_video_mode, bool p_opengl_3_context);
	// Releases and destroys the context; the window is the owner's.
	~ContextGL_X11();
};

#endif // CONTEXT_GL_X11_H
