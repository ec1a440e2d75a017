#include "platform/x11/context_gl_x11.h"

#include "core/os/memory.h"
#include "support/error_capture.h"
#include "support/xvfb_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Mesa's software driver keeps some allocations until the process ends.
extern "C" const char *__lsan_default_suppressions() {
	return "leak:swrast_dri.so\nleak:libLLVM\nleak:libGLX_mesa.so\nleak:libglapi.so\n";
}

namespace {

// What the fake swap-control functions saw.
std::string swap_calls;
const char *fake_extensions = "";

int fake_mesa(unsigned int p_interval) {
	swap_calls += "MESA " + std::to_string(p_interval) + ";";
	return 0;
}

int fake_sgi(int p_interval) {
	swap_calls += "SGI " + std::to_string(p_interval) + ";";
	return 0;
}

void fake_ext(Display *p_display, GLXDrawable p_drawable, int p_interval) {
	swap_calls += "EXT " + std::to_string(p_interval) + ";";
}

const char *fake_query(Display *p_display, int p_screen) {
	return fake_extensions;
}

void (*fake_get_proc(const unsigned char *p_name))() {
	const char *name = (const char *)p_name;
	if (strcmp(name, "glXSwapIntervalMESA") == 0) {
		return (void (*)())fake_mesa;
	}
	if (strcmp(name, "glXSwapIntervalSGI") == 0) {
		return (void (*)())fake_sgi;
	}
	if (strcmp(name, "glXSwapIntervalEXT") == 0) {
		return (void (*)())fake_ext;
	}
	return nullptr;
}

class ContextGLX11Test : public XvfbFixture {
protected:
	Display *display = nullptr;
	Window window = 0;
	ContextGL_X11 *context = nullptr;

	void SetUp() override {
		XvfbFixture::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		display = XOpenDisplay(nullptr);
		ASSERT_NE(display, nullptr);
		context = memnew(ContextGL_X11(display, window, OS::VideoMode(), true));
	}

	void TearDown() override {
		ContextGL_X11::set_swap_control_probe(nullptr, nullptr);
		if (context) {
			memdelete(context);
		}
		if (window) {
			XDestroyWindow(display, window);
		}
		if (display) {
			XCloseDisplay(display);
		}
		XvfbFixture::TearDown();
	}
};

} // namespace

TEST(ContextGL, FirstInstanceStaysRegistered) {
	Window w1 = 0, w2 = 0;
	ContextGL_X11 *first = memnew(ContextGL_X11(nullptr, w1, OS::VideoMode(), true));
	EXPECT_EQ(ContextGL::get_singleton(), first);
	{
		ErrorCapture capture;
		ContextGL_X11 *second = memnew(ContextGL_X11(nullptr, w2, OS::VideoMode(), true));
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' singleton ' is true." });
		EXPECT_EQ(ContextGL::get_singleton(), first);
		memdelete(second);
		EXPECT_EQ(ContextGL::get_singleton(), first);
	}
	memdelete(first);
	EXPECT_EQ(ContextGL::get_singleton(), nullptr);
}

TEST_F(ContextGLX11Test, CreatesWindowWithCoreContext) {
	ErrorCapture capture;
	ASSERT_EQ(context->initialize(), OK);
	EXPECT_TRUE(capture.empty());
	ASSERT_NE(window, 0u);
	EXPECT_EQ(ContextGL::get_singleton(), context);

	// Sized by the OS's video mode, named for window managers.
	OS::VideoMode mode = OS::get_singleton()->get_video_mode();
	EXPECT_EQ(context->get_window_width(), mode.width);
	EXPECT_EQ(context->get_window_height(), mode.height);
	XClassHint hint;
	ASSERT_NE(XGetClassHint(display, window, &hint), 0);
	EXPECT_STREQ(hint.res_name, "Zelvo_Engine");
	EXPECT_STREQ(hint.res_class, "Zelvo");
	XFree(hint.res_name);
	XFree(hint.res_class);

	ASSERT_NE(glXGetCurrentContext(), nullptr);
	GLint major = 0, minor = 0, profile = 0, flags = 0;
	glGetIntegerv(GL_MAJOR_VERSION, &major);
	glGetIntegerv(GL_MINOR_VERSION, &minor);
	glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
	glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
	EXPECT_GE(major * 10 + minor, 33);
	EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, GL_CONTEXT_CORE_PROFILE_BIT);
	EXPECT_EQ(flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT, GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT);

	glClearColor(1, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	context->swap_buffers();
	EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

	context->release_current();
	EXPECT_EQ(glXGetCurrentContext(), nullptr);
	context->make_current();
	EXPECT_NE(glXGetCurrentContext(), nullptr);
}

// Xvfb's GLX offers no swap control (the client library does, but the
// server doesn't): the request must then change nothing.
TEST_F(ContextGLX11Test, VsyncFollowsTheServersSwapControl) {
	ASSERT_EQ(context->initialize(), OK);
	const char *extensions = glXQueryExtensionsString(display, DefaultScreen(display));
	ASSERT_NE(extensions, nullptr);
	bool has_swap_control = strstr(extensions, "GLX_MESA_swap_control") || strstr(extensions, "GLX_SGI_swap_control") || strstr(extensions, "GLX_EXT_swap_control");
	EXPECT_FALSE(context->is_using_vsync());
	context->set_use_vsync(true);
	EXPECT_EQ(context->is_using_vsync(), has_swap_control);
	context->set_use_vsync(false);
	EXPECT_FALSE(context->is_using_vsync());
}

TEST_F(ContextGLX11Test, VsyncPrefersMesaThenSgiThenExt) {
	struct Case {
		const char *extensions;
		const char *calls;
		bool vsync;
	};
	const Case cases[] = {
		{ "GLX_EXT_swap_control GLX_MESA_swap_control GLX_SGI_swap_control", "MESA 1;MESA 0;", false },
		{ "GLX_EXT_swap_control GLX_MESA_swap_control", "MESA 1;MESA 0;", false },
		{ "GLX_SGI_swap_control GLX_EXT_swap_control", "SGI 1;SGI 0;", false },
		{ "GLX_EXT_swap_control", "EXT 1;EXT 0;", false },
		// Without any the call changes nothing, so vsync stays off.
		{ "GLX_ARB_create_context", "", false },
		{ "", "", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.extensions);
		fake_extensions = c.extensions;
		swap_calls.clear();
		ContextGL_X11::set_swap_control_probe(fake_query, fake_get_proc);
		context->set_use_vsync(true);
		EXPECT_EQ(context->is_using_vsync(), *c.calls != 0);
		context->set_use_vsync(false);
		EXPECT_EQ(swap_calls, c.calls);
		EXPECT_EQ(context->is_using_vsync(), c.vsync);
	}
}

TEST_F(ContextGLX11Test, VsyncProbesTheServerOnce) {
	fake_extensions = "GLX_MESA_swap_control";
	swap_calls.clear();
	ContextGL_X11::set_swap_control_probe(fake_query, fake_get_proc);
	context->set_use_vsync(true);
	fake_extensions = "";
	context->set_use_vsync(true);
	EXPECT_EQ(swap_calls, "MESA 1;MESA 1;");
}

// Mesa reads its version override once per process, so this runs in a child.
TEST_F(ContextGLX11Test, NoCoreContextReportsUnconfigured) {
	EXPECT_EXIT(
			{
				setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
				ErrorCapture capture;
				Error err = context->initialize();
				bool ok = err == ERR_UNCONFIGURED && capture.errors.size() == 1 &&
						capture.errors[0].text == "Condition ' ctxErrorOccurred || !p->glx_context ' is true. returned: ERR_UNCONFIGURED" &&
						capture.errors[0].explanation == "Could not obtain an OpenGL 3.3 context!";
				fprintf(stderr, "initialize: %d, reports: %d\n", (int)err, (int)capture.errors.size());
				// The window made before the failure is the owner's to destroy.
				fprintf(stderr, "window: %s\n", window ? "made" : "none");
				TearDown();
				exit(ok ? 0 : 1);
			},
			testing::ExitedWithCode(0), "initialize: 3, reports: 1\nwindow: made");
}
