#include "tests/support/gl_test_context.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <X11/Xlib.h>
#include <cstdlib>

namespace {

struct GLTestContext {
	Display *display = nullptr;
	Window window = 0;
	GLXContext context = nullptr;
	GLuint vertex_array = 0;
	bool failed = false;
};

GLTestContext &context() {
	static GLTestContext c;
	return c;
}

// Opens the display, a window and a 3.3 core context, once per program.
bool make_context(int p_width, int p_height) {
	GLTestContext &c = context();
	if (c.context || c.failed) {
		return c.context != nullptr;
	}
	c.failed = true;
	c.display = XOpenDisplay(nullptr);
	if (!c.display) {
		return false;
	}
	static const int visual_attribs[] = {
		GLX_RENDER_TYPE, GLX_RGBA_BIT,
		GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
		GLX_DOUBLEBUFFER, True,
		GLX_RED_SIZE, 8,
		GLX_GREEN_SIZE, 8,
		GLX_BLUE_SIZE, 8,
		GLX_ALPHA_SIZE, 8,
		GLX_DEPTH_SIZE, 24,
		None
	};
	int count = 0;
	GLXFBConfig *configs = glXChooseFBConfig(c.display, DefaultScreen(c.display), visual_attribs, &count);
	if (!configs || count == 0) {
		return false;
	}
	GLXFBConfig config = configs[0];
	XFree(configs);
	XVisualInfo *vi = glXGetVisualFromFBConfig(c.display, config);
	if (!vi) {
		return false;
	}
	XSetWindowAttributes swa = {};
	swa.colormap = XCreateColormap(c.display, RootWindow(c.display, vi->screen), vi->visual, AllocNone);
	c.window = XCreateWindow(c.display, RootWindow(c.display, vi->screen), 0, 0, p_width, p_height, 0, vi->depth, InputOutput,
			vi->visual, CWColormap, &swa);
	XFree(vi);
	XMapWindow(c.display, c.window);
	XSync(c.display, False);

	static const int context_attribs[] = {
		GLX_CONTEXT_MAJOR_VERSION_ARB, 3,
		GLX_CONTEXT_MINOR_VERSION_ARB, 3,
		GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
		GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
		None
	};
	c.context = glXCreateContextAttribsARB(c.display, config, nullptr, True, context_attribs);
	if (!c.context || !glXMakeCurrent(c.display, c.window, c.context)) {
		return false;
	}
	glGenVertexArrays(1, &c.vertex_array);
	c.failed = false;
	return true;
}

void reset_state(int p_width, int p_height) {
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glUseProgram(0);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
	glDisable(GL_BLEND);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_CULL_FACE);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glDepthMask(GL_TRUE);
	glViewport(0, 0, p_width, p_height);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	glBindVertexArray(context().vertex_array);
	while (glGetError() != GL_NO_ERROR) {
	}
}

} // namespace

bool GLPixel::near(const GLPixel &p_other, int p_tolerance) const {
	return std::abs(r - p_other.r) <= p_tolerance && std::abs(g - p_other.g) <= p_tolerance &&
			std::abs(b - p_other.b) <= p_tolerance && std::abs(a - p_other.a) <= p_tolerance;
}

std::ostream &operator<<(std::ostream &p_stream, const GLPixel &p_pixel) {
	return p_stream << "(" << int(p_pixel.r) << ", " << int(p_pixel.g) << ", " << int(p_pixel.b) << ", " << int(p_pixel.a) << ")";
}

void GLTestFixture::SetUp() {
	XvfbFixture::SetUp();
	if (IsSkipped() || HasFatalFailure()) {
		return;
	}
	ASSERT_TRUE(make_context(WINDOW_WIDTH, WINDOW_HEIGHT)) << "no OpenGL 3.3 core context on the test display";
	reset_state(WINDOW_WIDTH, WINDOW_HEIGHT);
}

void GLTestFixture::TearDown() {
	if (context().context) {
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the test left a GL error behind";
	}
	XvfbFixture::TearDown();
}

GLPixel GLTestFixture::read_pixel(int p_x, int p_y) {
	uint8_t px[4] = {};
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	return GLPixel(px[0], px[1], px[2], px[3]);
}

// Mesa's software driver and its LLVM back end keep some allocations until
// the process ends, more of them the more programs a test compiles.
extern "C" const char *__lsan_default_suppressions() {
	return "leak:swrast_dri.so\nleak:libLLVM\nleak:libGLX_mesa.so\nleak:libglapi.so\n";
}
