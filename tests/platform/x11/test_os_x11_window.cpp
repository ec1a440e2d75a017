#include "os_x11_test_helpers.h"

#include "core/image.h"

#include "support/error_capture.h"

#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <string.h>

// A stand-in window manager: redirects the root's substructure, so the
// state requests clients send to the root come to it.
class OSX11Window : public OSX11Test {
protected:
	// No Xinerama at all: the extension is switched off.
	XvfbOptions options() const override {
		XvfbOptions o;
		o.extra_args = { "-extension", "XINERAMA", "-extension", "RANDR" };
		return o;
	}

	struct Message {
		std::string type;
		long data[5];
	};

	void SetUp() override {
		OSX11Test::SetUp();
		if (IsSkipped()) {
			return;
		}
		XSelectInput(client, DefaultRootWindow(client), SubstructureRedirectMask);
		XSync(client, False);
	}

	std::vector<Message> take_messages() {
		XSync(os->x11_display, False);
		XSync(client, False);
		std::vector<Message> out;
		while (XPending(client)) {
			XEvent ev;
			XNextEvent(client, &ev);
			if (ev.type != ClientMessage || ev.xclient.window != os->x11_window) {
				continue;
			}
			char *name = XGetAtomName(client, ev.xclient.message_type);
			Message m;
			m.type = name;
			XFree(name);
			memcpy(m.data, ev.xclient.data.l, sizeof(m.data));
			out.push_back(m);
		}
		return out;
	}

	// What a window manager writes once it has maximized the window.
	void set_maximized_state() {
		long states[2] = { (long)atom("_NET_WM_STATE_MAXIMIZED_HORZ"), (long)atom("_NET_WM_STATE_MAXIMIZED_VERT") };
		XChangeProperty(client, os->x11_window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace, (unsigned char *)states, 2);
		XSync(client, False);
	}

	// The window property as C longs (format 32) or bytes (format 8).
	std::vector<long> read_longs(const char *p_property, Atom *r_type = nullptr) {
		Atom type;
		int format;
		unsigned long len, remaining;
		unsigned char *data = nullptr;
		std::vector<long> out;
		XSync(os->x11_display, False);
		XGetWindowProperty(client, os->x11_window, atom(p_property), 0, 100000, False, AnyPropertyType, &type, &format, &len, &remaining, &data);
		for (unsigned long i = 0; data && i < len; i++) {
			out.push_back(format == 32 ? ((long *)data)[i] : data[i]);
		}
		if (data) {
			XFree(data);
		}
		if (r_type) {
			*r_type = type;
		}
		return out;
	}
};

TEST_F(OSX11Window, StateRequestsReachTheWindowManager) {
	struct Case {
		const char *name;
		std::function<void(OS &)> before;
		std::function<void(OS &)> act;
		std::vector<std::pair<std::string, std::vector<const char *>>> expected;
	};
	// Data words named by atom; "1", "3" and "0" stand for numbers.
	const Case cases[] = {
		{ "fullscreen", [](OS &) {}, [](OS &o) { o.set_window_fullscreen(true); }, { { "_NET_WM_STATE", { "1", "_NET_WM_STATE_FULLSCREEN", "0", "0", "0" } } } },
		{ "fullscreen on top", [](OS &o) { o.set_window_always_on_top(true); }, [](OS &o) { o.set_window_fullscreen(true); }, { { "_NET_WM_STATE", { "1", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT", "0", "0" } }, { "_NET_WM_STATE", { "1", "_NET_WM_STATE_FULLSCREEN", "0", "0", "0" } } } },
		{ "on top", [](OS &) {}, [](OS &o) { o.set_window_always_on_top(true); }, { { "_NET_WM_STATE", { "1", "_NET_WM_STATE_ABOVE", "0", "1", "0" } } } },
		{ "minimize", [](OS &) {}, [](OS &o) { o.set_window_minimized(true); }, { { "WM_CHANGE_STATE", { "3", "0", "0", "0", "0" } }, { "_NET_WM_STATE", { "1", "_NET_WM_STATE_HIDDEN", "0", "0", "0" } } } },
		{ "attention", [](OS &) {}, [](OS &o) { o.request_attention(); }, { { "_NET_WM_STATE", { "1", "_NET_WM_STATE_DEMANDS_ATTENTION", "0", "0", "0" } } } },
		{ "fullscreen off", [](OS &o) { o.set_window_fullscreen(true); }, [](OS &o) { o.set_window_fullscreen(false); }, { { "_NET_WM_STATE", { "0", "_NET_WM_STATE_FULLSCREEN", "0", "0", "0" } } } },
		{ "on top off restores", [this](OS &o) { o.set_window_always_on_top(true); set_maximized_state(); }, [](OS &o) { o.set_window_always_on_top(false); }, { { "_NET_WM_STATE", { "0", "_NET_WM_STATE_ABOVE", "0", "1", "0" } }, { "_NET_WM_STATE", { "0", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT", "0", "0" } } } },
		{ "borderless unchanged", [](OS &) {}, [](OS &o) { o.set_borderless_window(false); }, {} },
		{ "fullscreen unchanged", [](OS &o) { o.set_window_fullscreen(true); }, [](OS &o) { o.set_window_fullscreen(true); }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		c.before(*os);
		take_messages();
		c.act(*os);
		std::vector<Message> got = take_messages();
		ASSERT_EQ(got.size(), c.expected.size());
		for (size_t i = 0; i < got.size(); i++) {
			EXPECT_EQ(got[i].type, c.expected[i].first);
			for (int w = 0; w < 5; w++) {
				const char *want = c.expected[i].second[w];
				long value = isdigit(want[0]) ? atol(want) : (long)atom(want);
				EXPECT_EQ(got[i].data[w], value) << "word " << w;
			}
		}
	}
}

// Format-32 properties travel as C longs, 8 bytes each here: the reads of
// the frame extents and of WM_STATE and the writes of the compositor
// bypass and the Motif hints must all use that unit.
TEST_F(OSX11Window, Format32PropertiesAreLongs) {
	EXPECT_FALSE(os->is_window_minimized());
	long wm_state[2] = { 3, 0 };
	XChangeProperty(client, os->x11_window, atom("WM_STATE"), atom("WM_STATE"), 32, PropModeReplace, (unsigned char *)wm_state, 2);
	long extents[4] = { 1, 2, 30, 4 };
	XChangeProperty(client, os->x11_window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace, (unsigned char *)extents, 4);
	XSync(client, False);
	EXPECT_TRUE(os->is_window_minimized());
	EXPECT_EQ(os->get_real_window_size(), Size2(640 + 3, 480 + 34));

	// The decoration hint is written only once the server knows its atom
	// (a repeated run on the same server already has it).
	if (XInternAtom(client, "_MOTIF_WM_HINTS", True) == None) {
		os->set_borderless_window(true);
		EXPECT_EQ(XInternAtom(client, "_MOTIF_WM_HINTS", True), (Atom)None);
		os->set_borderless_window(false);
	}
	atom("_MOTIF_WM_HINTS");
	os->set_borderless_window(true);
	Atom type = None;
	EXPECT_EQ(read_longs("_MOTIF_WM_HINTS", &type), (std::vector<long>{ 2, 0, 0, 0, 0 }));
	EXPECT_EQ(type, atom("_MOTIF_WM_HINTS"));

	// Fullscreen asks the compositor to step aside, and back.
	os->set_window_fullscreen(true);
	EXPECT_EQ(read_longs("_NET_WM_BYPASS_COMPOSITOR", &type), std::vector<long>{ 1 });
	EXPECT_EQ(type, (Atom)XA_CARDINAL);
	os->set_window_fullscreen(false);
	EXPECT_EQ(read_longs("_NET_WM_BYPASS_COMPOSITOR"), std::vector<long>{ 0 });
	// Borderless, so leaving fullscreen leaves the decorations off.
	EXPECT_EQ(read_longs("_MOTIF_WM_HINTS"), (std::vector<long>{ 2, 0, 0, 0, 0 }));
}

TEST_F(OSX11Window, MaximizeWaitIsBounded) {
	// The window manager lists maximizing as allowed but never does it.
	long allowed = atom("_NET_WM_ACTION_MAXIMIZE_HORZ");
	XChangeProperty(client, os->x11_window, atom("_NET_WM_ALLOWED_ACTIONS"), XA_ATOM, 32, PropModeReplace, (unsigned char *)&allowed, 1);
	XSync(client, False);
	auto start = std::chrono::steady_clock::now();
	os->set_window_maximized(true);
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_LT(seconds, 3.0);
	EXPECT_FALSE(os->is_window_maximized());
}

TEST_F(OSX11Window, MaximizedNeedsBothStates) {
	long states[2] = { (long)atom("_NET_WM_STATE_MAXIMIZED_HORZ"), (long)atom("_NET_WM_STATE_MAXIMIZED_VERT") };
	XChangeProperty(client, os->x11_window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace, (unsigned char *)states, 1);
	XSync(client, False);
	EXPECT_FALSE(os->is_window_maximized());
	set_maximized_state();
	EXPECT_TRUE(os->is_window_maximized());
}

TEST_F(OSX11Window, IconIsWrittenAsLongsAndDeletedWithoutImage) {
	Ref<Image> img;
	img.instance();
	img->create(16, 16, false, Image::FORMAT_RGBA8);
	img->lock();
	img->set_pixel(0, 0, Color(1.0, 0.0, 0.0, 1.0));
	img->set_pixel(1, 0, Color(0.0, 0.0, 1.0, 0.0));
	img->unlock();
	os->set_icon(img);
	std::vector<long> icon = read_longs("_NET_WM_ICON");
	ASSERT_EQ(icon.size(), 258u);
	EXPECT_EQ(icon[0], 16);
	EXPECT_EQ(icon[1], 16);
	// A in the top byte, then R, G, B.
	// Xlib hands format-32 items back sign-extended.
	EXPECT_EQ((uint32_t)icon[2], 0xFFFF0000u);
	EXPECT_EQ((uint32_t)icon[3], 0x000000FFu);
	EXPECT_EQ(icon[4], 0);

	// A compressed image has no RGBA8 form: refused, the icon stays.
	Ref<Image> dxt;
	dxt.instance();
	PoolVector<uint8_t> blocks;
	blocks.resize(16 * 16);
	dxt->create(16, 16, false, Image::FORMAT_DXT5, blocks);
	{
		ErrorCapture capture;
		os->set_icon(dxt);
		ASSERT_FALSE(capture.errors.empty());
		EXPECT_EQ(capture.errors.back().text, "Condition ' img->get_data().size() < w * h * 4 ' is true.");
	}
	EXPECT_EQ(read_longs("_NET_WM_ICON").size(), 258u);

	os->set_icon(Ref<Image>());
	EXPECT_TRUE(read_longs("_NET_WM_ICON").empty());
}

TEST_F(OSX11Window, TitleIsStoredAsUtf8) {
	os->set_window_title(String::utf8("h\xc3\xa9llo"));
	Atom type;
	std::vector<long> bytes = read_longs("_NET_WM_NAME", &type);
	EXPECT_EQ(type, atom("UTF8_STRING"));
	const unsigned char expected[] = { 'h', 0xC3, 0xA9, 'l', 'l', 'o' };
	ASSERT_EQ(bytes.size(), sizeof(expected));
	for (size_t i = 0; i < bytes.size(); i++) {
		EXPECT_EQ(bytes[i], expected[i]);
	}
}

TEST_F(OSX11Window, NotResizableSizeChangePinsTheHints) {
	os->set_window_resizable(false);
	os->set_window_size(Size2(300, 200));
	XSync(os->x11_display, False);
	XSizeHints hints;
	long supplied;
	XGetWMNormalHints(client, os->x11_window, &hints, &supplied);
	EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
	EXPECT_EQ(hints.min_width, 300);
	EXPECT_EQ(hints.max_height, 200);
}

// No window manager: the server applies the requests as they come.
class OSX11Geometry : public OSX11Test {};

// Scripts may ask for any size or position; the server would end the
// program with BadValue past X11's 16-bit range, so requests are clamped
// into it with a warning, and those inside it pass unreported.
TEST_F(OSX11Geometry, SizesAndPositionsOutsideX11AreClamped) {
	struct Case {
		Size2 asked;
		int width, height;
		const char *warning;
	};
	const Case cases[] = {
		{ Size2(40000, 40000), 32767, 32767, "Window size 40000x40000 is outside what X11 can hold, using 32767x32767." },
		{ Size2(32767, 32768), 32767, 32767, "Window size 32767x32768 is outside what X11 can hold, using 32767x32767." },
		{ Size2(0, -3), 1, 1, "Window size 0x-3 is outside what X11 can hold, using 1x1." },
		{ Size2(NAN, 20), 1, 20, "Window size nanx20 is outside what X11 can hold, using 1x20." },
		{ Size2(32767, 1), 32767, 1, nullptr },
	};
	XWindowAttributes xwa;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.width);
		ErrorCapture capture;
		os->set_window_size(c.asked);
		XSync(os->x11_display, False);
		ASSERT_TRUE(XGetWindowAttributes(client, os->x11_window, &xwa));
		EXPECT_EQ(xwa.width, c.width);
		EXPECT_EQ(xwa.height, c.height);
		EXPECT_EQ(capture.texts(), c.warning ? std::vector<std::string>{ c.warning } : std::vector<std::string>{});
	}

	ErrorCapture capture;
	os->set_window_position(Point2(40000, -40000));
	XSync(os->x11_display, False);
	ASSERT_TRUE(XGetWindowAttributes(client, os->x11_window, &xwa));
	EXPECT_EQ(xwa.x, 32767);
	EXPECT_EQ(xwa.y, -32768);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Window position 40000,-40000 is outside what X11 can hold, using 32767,-32768." });
	capture.clear();
	os->set_window_position(Point2(-32768, 5));
	XSync(os->x11_display, False);
	ASSERT_TRUE(XGetWindowAttributes(client, os->x11_window, &xwa));
	EXPECT_EQ(xwa.x, -32768);
	EXPECT_TRUE(capture.empty());
}

TEST(OSX11Dpi, MeanDensityTruncated) {
	struct Case {
		int w, h, mw, mh, dpi;
	};
	const Case cases[] = {
		{ 1920, 1080, 520, 290, 94 },
		{ 1920, 1080, 527, 296, 92 },
		{ 1920, 1080, 0, 0, 96 },
		{ 1920, 1080, 0, 290, 96 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mw);
		EXPECT_EQ(OS_X11::compute_monitor_dpi(c.w, c.h, c.mw, c.mh), c.dpi);
		EXPECT_EQ(OS_X11::compute_dpi(c.w, c.h, c.mw, c.mh), c.dpi);
	}
	// Only the height unknown: the horizontal density alone.
	EXPECT_EQ(OS_X11::compute_dpi(1920, 1080, 520, 0), 93);
}

TEST_F(OSX11Window, WithoutXineramaThereAreNoScreens) {
	EXPECT_EQ(os->get_screen_count(), 0);
	EXPECT_EQ(os->get_screen_position(0), Point2());
	EXPECT_EQ(os->get_screen_size(-1), Size2());
	EXPECT_EQ(os->get_current_screen(), 0);
	ErrorCapture capture;
	EXPECT_EQ(os->get_screen_dpi(os->get_screen_count()), 0);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Index p_screen=0 out of size (get_screen_count()=0)");
}

class OSX11TwoScreens : public OSX11Test {
protected:
	XvfbOptions options() const override {
		XvfbOptions o;
		o.screens = { "800x600x24", "1024x768x24" };
		o.xinerama = true;
		return o;
	}
};

TEST_F(OSX11TwoScreens, ScreensComeFromXinerama) {
	ASSERT_EQ(os->get_screen_count(), 2);
	EXPECT_EQ(os->get_screen_size(0), Size2(800, 600));
	EXPECT_EQ(os->get_screen_size(1), Size2(1024, 768));
	EXPECT_EQ(os->get_current_screen(), 0);
	EXPECT_EQ(os->get_screen_dpi(-1), os->get_screen_dpi(0));
	EXPECT_GT(os->get_screen_dpi(1), 0);
	ErrorCapture capture;
	EXPECT_EQ(os->get_screen_dpi(2), 0);
	EXPECT_EQ(capture.errors.size(), 1u);
}

// libXrandr keeps 32 bytes per display when the server lacks RANDR, as the
// tests without it run.
extern "C" const char *__lsan_default_suppressions() {
	return "leak:libXrandr.so.2\n";
}
