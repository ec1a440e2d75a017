// The whole start-up and shutdown of the X11 OS under a private Xvfb with
// Mesa's software OpenGL. Keep the full start first: later tests add
// drivers to the process-wide audio registry without starting audio.

#include "platform/x11/os_x11.h"

#include "core/engine.h"
#include "core/project_settings.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "servers/audio_server.h"
#include "servers/visual_server.h"

#include "support/error_capture.h"
#include "support/xvfb_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>

class StartOSX11 : public OS_X11 {
	OS *previous = nullptr;

public:
	using OS_X11::x11_display;
	using OS_X11::x11_window;

	StartOSX11(OS *p_previous) :
			previous(p_previous) {}
	// The real one waits for someone to press a button.
	void alert(const String &p_alert, const String &p_title) override {
		fprintf(stderr, "alert: %s\n", p_title.utf8().get_data());
	}
	~StartOSX11() { singleton = previous; }
};

// One OS for the whole program: its constructor adds its drivers to the
// process-wide audio registry, which must not keep those of a deleted one.
class OSX11Start : public XvfbFixture {
protected:
	static StartOSX11 *os;
	static Engine *engine;
	static ProjectSettings *settings;

	static void SetUpTestSuite() {
		engine = memnew(Engine);
		// The renderer registers and reads its settings during start-up.
		settings = memnew(ProjectSettings);
		os = new StartOSX11(OS::get_singleton());
	}
	static void TearDownTestSuite() {
		delete os;
		memdelete(settings);
		memdelete(engine);
	}

	std::string xprop(const char *p_property) {
		XSync(os->x11_display, False);
		std::string cmd = "xprop -id " + std::to_string(os->x11_window) + " " + p_property + " 2>&1";
		FILE *f = popen(cmd.c_str(), "r");
		std::string out;
		char buf[256];
		while (f && fgets(buf, sizeof(buf), f)) {
			out += buf;
		}
		if (f) {
			pclose(f);
		}
		return out;
	}
};

StartOSX11 *OSX11Start::os = nullptr;
Engine *OSX11Start::engine = nullptr;
ProjectSettings *OSX11Start::settings = nullptr;

TEST_F(OSX11Start, InitializeUnderXvfbNamesTheWindow) {
	{
		ErrorCapture capture;
		ASSERT_EQ(os->initialize(OS::VideoMode(), 0, -1), OK);
		// The GLES3 back end installed itself: the visual server draws with it.
		EXPECT_NE(VisualServer::get_singleton(), nullptr);
	}
	EXPECT_EQ(xprop("WM_CLASS"), "WM_CLASS(STRING) = \"Zelvo_Engine\", \"Zelvo\"\n");
	EXPECT_EQ(xprop("WM_NAME"), "WM_NAME(STRING) = \"Zelvo\"\n");
	// Read as a number: as an atom, 5 would print as the name BITMAP.
	EXPECT_EQ(xprop("-f XdndAware 32c XdndAware"), "XdndAware(ATOM) = 5\n");
	EXPECT_EQ(xprop("WM_PROTOCOLS"), "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW\n");

	EXPECT_EQ(os->get_name(), "X11");
	EXPECT_STREQ(os->get_video_driver_name(0), "GLES3");
	EXPECT_TRUE(os->_check_internal_feature_support("pc"));
	EXPECT_TRUE(os->_check_internal_feature_support("s3tc"));
	EXPECT_FALSE(os->_check_internal_feature_support("mobile"));
	EXPECT_STREQ(os->get_audio_driver_name(0), "PulseAudio");
	EXPECT_STREQ(os->get_audio_driver_name(1), "ALSA");
	{
		ErrorCapture capture;
		EXPECT_STREQ(os->get_audio_driver_name(10), "");
		ASSERT_FALSE(capture.errors.empty());
		EXPECT_EQ(capture.errors.back().text, "Condition ' !driver ' is true. returned: \"\"");
	}

	os->set_context(0);
	EXPECT_EQ(xprop("WM_CLASS"), "WM_CLASS(STRING) = \"Zelvo_Editor\", \"Zelvo\"\n");
	os->set_context(5);
	EXPECT_EQ(xprop("WM_CLASS"), "WM_CLASS(STRING) = \"\", \"Zelvo\"\n");

	os->finalize();
	// Stopping the mixing thread is the audio server's part of shutdown.
	AudioDriver::get_singleton()->finish();
}

TEST_F(OSX11Start, WithoutDisplayReportsAndReturnsUnavailable) {
	unsetenv("DISPLAY");
	ErrorCapture capture;
	EXPECT_EQ(os->initialize(OS::VideoMode(), 0, -1), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "X11 Display is not available" }));
}

// Starts with no 3.3 core context to be had; reports what is left behind
// on standard error and exits.
static void start_without_core_context(StartOSX11 *p_os) {
	// Mesa then offers no 3.3 core context.
	setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
	Error err = p_os->initialize(OS::VideoMode(), 0, -1);
	unsetenv("MESA_GL_VERSION_OVERRIDE");

	Display *d = XOpenDisplay(nullptr);
	Window root, parent, *children = nullptr;
	unsigned int count = 0;
	if (d) {
		XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
	}
	if (children) {
		XFree(children);
	}
	fprintf(stderr, "initialize: %d, windows: %u, display closed: %d, audio started: %d\n", (int)err, count,
			p_os->x11_display == nullptr, AudioDriver::get_singleton() != nullptr);
	if (d) {
		XCloseDisplay(d);
	}
	// Straight out: the suite's engine is never torn down in this child, and
	// the leak check would count it. The private server goes with us.
	fflush(stderr);
	_exit(0);
}

// Mesa reads its version override once per process, so this runs in a
// child of its own.
TEST_F(OSX11Start, ContextFailureStopsEarlyAndLeavesNoWindow) {
	EXPECT_EXIT(start_without_core_context(os), testing::ExitedWithCode(0),
			"initialize: 2, windows: 0, display closed: 1, audio started: 0");
}

static bool version_three_two(int *r_major, int *r_minor) {
	*r_major = 3;
	*r_minor = 2;
	return true;
}

// A context the renderer can't use stops start-up like a missing one.
static void start_with_old_gl(StartOSX11 *p_os) {
	RasterizerGLES3::gl_version_query = version_three_two;
	Error err = p_os->initialize(OS::VideoMode(), 0, -1);
	fprintf(stderr, "initialize: %d, display closed: %d, audio started: %d, visual server: %d\n", (int)err,
			p_os->x11_display == nullptr, AudioDriver::get_singleton() != nullptr, VisualServer::get_singleton() != nullptr);
	fflush(stderr);
	_exit(0);
}

TEST_F(OSX11Start, TooOldGLStopsEarlyWithTheDriverMessage) {
	EXPECT_EXIT(start_with_old_gl(os), testing::ExitedWithCode(0),
			"seem not to support OpenGL 3.3 / OpenGL ES 3.0(.|\n)*alert: Fatal error: Insufficient OpenGL / GLES driver support\ninitialize: 2, display closed: 1, audio started: 0, visual server: 0");
}

TEST_F(OSX11Start, MaximizedWinsOverFullscreenAndFixedSizeIsPinned) {
	struct Case {
		const char *name;
		OS::VideoMode mode;
		std::vector<std::string> requests;
		int pinned_width, pinned_height;
	};
	const Case cases[] = {
		// The fullscreen flag stays set, so the pin is the root window's size.
		{ "maximized and fullscreen", OS::VideoMode(400, 300, true, false, false, true), { "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT" }, 1024, 768 },
		{ "windowed", OS::VideoMode(400, 300, false, false), {}, 400, 300 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A stand-in window manager catches the state requests.
		Display *wm = XOpenDisplay(nullptr);
		ASSERT_NE(wm, nullptr);
		XSelectInput(wm, DefaultRootWindow(wm), SubstructureRedirectMask);
		XSync(wm, False);

		ASSERT_EQ(os->initialize(c.mode, 0, -1), OK);
		XSync(os->x11_display, False);
		XSync(wm, False);
		std::vector<std::string> requests;
		while (XPending(wm)) {
			XEvent ev;
			XNextEvent(wm, &ev);
			if (ev.type != ClientMessage) {
				continue;
			}
			for (int i = 1; i < 3; i++) {
				char *name = ev.xclient.data.l[i] ? XGetAtomName(wm, ev.xclient.data.l[i]) : nullptr;
				requests.push_back(name ? name : "0");
				if (name) {
					XFree(name);
				}
			}
		}
		EXPECT_EQ(requests, c.requests);
		XSizeHints hints;
		long supplied;
		XGetWMNormalHints(wm, os->x11_window, &hints, &supplied);
		EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
		EXPECT_EQ(hints.min_width, c.pinned_width);
		EXPECT_EQ(hints.max_width, c.pinned_width);
		EXPECT_EQ(hints.min_height, c.pinned_height);
		EXPECT_EQ(hints.max_height, c.pinned_height);

		os->finalize();
		AudioDriver::get_singleton()->finish();
		XCloseDisplay(wm);
	}
}
