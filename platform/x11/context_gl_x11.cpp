#include "platform/x11/context_gl_x11.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <GL/glx.h>

#include <cstring>

struct ContextGL_X11_Private {
	GLXContext glx_context = nullptr;
};

namespace {

typedef GLXContext (*CreateContextAttribsFunc)(Display *, GLXFBConfig, GLXContext, Bool, const int *);
typedef void (*SwapIntervalEXTFunc)(Display *, GLXDrawable, int);
typedef int (*SwapIntervalMESAFunc)(unsigned int);
typedef int (*SwapIntervalSGIFunc)(int);

// Set by the X error handler while the context is being created: a refused
// version arrives as an X error, not always as a null context.
bool ctxErrorOccurred = false;

int ctxErrorHandler(Display *p_display, XErrorEvent *p_event) {
	ctxErrorOccurred = true;
	return 0;
}

const int visual_attribs[] = {
	GLX_RENDER_TYPE, GLX_RGBA_BIT,
	GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
	GLX_DOUBLEBUFFER, true,
	GLX_RED_SIZE, 1,
	GLX_GREEN_SIZE, 1,
	GLX_BLUE_SIZE, 1,
	GLX_DEPTH_SIZE, 24,
	None
};

const int context_attribs[] = {
	GLX_CONTEXT_MAJOR_VERSION_ARB, 3,
	GLX_CONTEXT_MINOR_VERSION_ARB, 3,
	GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
	GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
	None
};

const char *query_glx_extensions(Display *p_display, int p_screen) {
	return glXQueryExtensionsString(p_display, p_screen);
}

// The swap-control probe runs once per process (or after the probe changes).
struct SwapControl {
	bool setup = false;
	SwapIntervalEXTFunc glXSwapIntervalEXT = nullptr;
	SwapIntervalMESAFunc glXSwapIntervalMESA = nullptr;
	SwapIntervalSGIFunc glXSwapIntervalSGI = nullptr;
	ContextGL_X11::QueryExtensionsFunc query = query_glx_extensions;
	ContextGL_X11::GetProcAddressFunc get_proc = glXGetProcAddressARB;
};
SwapControl swap_control;

void probe_swap_control(Display *p_display) {
	swap_control.setup = true;
	const char *extensions = swap_control.query(p_display, DefaultScreen(p_display));
	if (!extensions) {
		return;
	}
	if (strstr(extensions, "GLX_EXT_swap_control")) {
		swap_control.glXSwapIntervalEXT = (SwapIntervalEXTFunc)swap_control.get_proc((const GLubyte *)"glXSwapIntervalEXT");
	}
	if (strstr(extensions, "GLX_MESA_swap_control")) {
		swap_control.glXSwapIntervalMESA = (SwapIntervalMESAFunc)swap_control.get_proc((const GLubyte *)"glXSwapIntervalMESA");
	}
	if (strstr(extensions, "GLX_SGI_swap_control")) {
		swap_control.glXSwapIntervalSGI = (SwapIntervalSGIFunc)swap_control.get_proc((const GLubyte *)"glXSwapIntervalSGI");
	}
}

} // namespace

void ContextGL_X11::release_current() {
	glXMakeCurrent(x11_display, None, nullptr);
}

void ContextGL_X11::make_current() {
	glXMakeCurrent(x11_display, x11_window, p->glx_context);
}

void ContextGL_X11::swap_buffers() {
	glXSwapBuffers(x11_display, x11_window);
}

static Window create_window(Display *p_display, XVisualInfo *p_visual) {
	Window root = RootWindow(p_display, p_visual->screen);
	XSetWindowAttributes swa;
	swa.colormap = XCreateColormap(p_display, root, p_visual->visual, AllocNone);
	swa.border_pixel = 0;
	// The full event selection comes later, from the OS object.
	swa.event_mask = StructureNotifyMask;
	OS::VideoMode mode = OS::get_singleton()->get_video_mode();
	return XCreateWindow(p_display, root, 0, 0, mode.width, mode.height, 0, p_visual->depth, InputOutput, p_visual->visual, CWBorderPixel | CWColormap | CWEventMask, &swa);
}

static void set_class_hint(Display *p_display, Window p_window) {
	XClassHint *hint = XAllocClassHint();
	if (!hint) {
		return;
	}
	hint->res_name = (char *)"Zelvo_Engine";
	hint->res_class = (char *)"Zelvo";
	XSetClassHint(p_display, p_window, hint);
	XFree(hint);
}

Error ContextGL_X11::initialize() {
	CreateContextAttribsFunc glXCreateContextAttribsARB = (CreateContextAttribsFunc)glXGetProcAddress((const GLubyte *)"glXCreateContextAttribsARB");
	ERR_FAIL_COND_V(!glXCreateContextAttribsARB, ERR_UNCONFIGURED);

	int fbcount = 0;
	GLXFBConfig *fbc = glXChooseFBConfig(x11_display, DefaultScreen(x11_display), visual_attribs, &fbcount);
	ERR_FAIL_COND_V(!fbc, ERR_UNCONFIGURED);

	XVisualInfo *vi = glXGetVisualFromFBConfig(x11_display, fbc[0]);
	if (!vi) {
		XFree(fbc);
		ERR_FAIL_COND_V(!vi, ERR_UNCONFIGURED);
	}
	x11_window = create_window(x11_display, vi);
	if (!x11_window) {
		XFree(vi);
		XFree(fbc);
		ERR_FAIL_COND_V(!x11_window, ERR_UNCONFIGURED);
	}
	set_class_hint(x11_display, x11_window);
	XMapWindow(x11_display, x11_window);

	ctxErrorOccurred = false;
	int (*old_handler)(Display *, XErrorEvent *) = XSetErrorHandler(&ctxErrorHandler);
	if (opengl_3_context) {
		p->glx_context = glXCreateContextAttribsARB(x11_display, fbc[0], nullptr, true, context_attribs);
	} else {
		p->glx_context = glXCreateContext(x11_display, vi, nullptr, true);
	}
	// Errors of the request arrive asynchronously: collect them first.
	XSync(x11_display, False);
	XSetErrorHandler(old_handler);
	XFree(vi);
	XFree(fbc);
	if (ctxErrorOccurred || !p->glx_context) {
		ERR_EXPLAIN("Could not obtain an OpenGL 3.3 context!");
		ERR_FAIL_COND_V(ctxErrorOccurred || !p->glx_context, ERR_UNCONFIGURED);
	}
	glXMakeCurrent(x11_display, x11_window, p->glx_context);
	return OK;
}

void ContextGL_X11::set_use_vsync(bool p_use) {
	if (!swap_control.setup) {
		probe_swap_control(x11_display);
	}
	int interval = p_use ? 1 : 0;
	if (swap_control.glXSwapIntervalMESA) {
		swap_control.glXSwapIntervalMESA(interval);
	} else if (swap_control.glXSwapIntervalSGI) {
		swap_control.glXSwapIntervalSGI(interval);
	} else if (swap_control.glXSwapIntervalEXT) {
		swap_control.glXSwapIntervalEXT(x11_display, glXGetCurrentDrawable(), interval);
	} else {
		return;
	}
	use_vsync = p_use;
}

bool ContextGL_X11::is_using_vsync() const {
	return use_vsync;
}

int ContextGL_X11::get_window_width() {
	XWindowAttributes xwa;
	XGetWindowAttributes(x11_display, x11_window, &xwa);
	return xwa.width;
}

int ContextGL_X11::get_window_height() {
	XWindowAttributes xwa;
	XGetWindowAttributes(x11_display, x11_window, &xwa);
	return xwa.height;
}

void ContextGL_X11::set_swap_control_probe(QueryExtensionsFunc p_query, GetProcAddressFunc p_get_proc) {
	swap_control = SwapControl();
	if (p_query) {
		swap_control.query = p_query;
	}
	if (p_get_proc) {
		swap_control.get_proc = p_get_proc;
	}
}

ContextGL_X11::ContextGL_X11(::Display *p_display, ::Window &p_window, const OS::VideoMode &p_default_video_mode, bool p_opengl_3_context) :
		default_video_mode(p_default_video_mode),
		x11_display(p_display),
		x11_window(p_window),
		opengl_3_context(p_opengl_3_context) {
	p = memnew(ContextGL_X11_Private);
}

ContextGL_X11::~ContextGL_X11() {
	if (x11_display) {
		glXMakeCurrent(x11_display, None, nullptr);
		if (p->glx_context) {
			glXDestroyContext(x11_display, p->glx_context);
		}
	}
	memdelete(p);
}
