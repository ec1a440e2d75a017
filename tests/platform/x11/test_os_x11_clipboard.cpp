#include "os_x11_test_helpers.h"

#include "scene/resources/texture.h"

#include "support/error_capture.h"
#include "support/polling.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The other side of the selections and drops: a window of the test client.
class OSX11Clipboard : public OSX11Test {
protected:
	Window peer = 0;

	void SetUp() override {
		OSX11Test::SetUp();
		if (IsSkipped()) {
			return;
		}
		peer = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 10, 10, 0, 0, 0);
		XSync(client, False);
	}

	// Pumps the OS until the peer gets an event of p_type, which is returned.
	bool wait_peer(int p_type, XEvent *r_event) {
		return os->pump_until([&] {
			XSync(client, False);
			while (XPending(client)) {
				XNextEvent(client, r_event);
				if (r_event->type == p_type) {
					return true;
				}
			}
			return false;
		});
	}

	// Asks the OS window, owner of CLIPBOARD, for p_target into p_property.
	XSelectionEvent request(const char *p_target, Atom p_property) {
		XConvertSelection(client, atom("CLIPBOARD"), atom(p_target), p_property, peer, CurrentTime);
		XEvent ev;
		EXPECT_TRUE(wait_peer(SelectionNotify, &ev));
		return ev.xselection;
	}

	std::vector<unsigned char> peer_property(Atom p_property, int *r_format = nullptr) {
		Atom type;
		int format = 0;
		unsigned long len, remaining;
		unsigned char *data = nullptr;
		std::vector<unsigned char> out;
		XGetWindowProperty(client, peer, p_property, 0, 100000, False, AnyPropertyType, &type, &format, &len, &remaining, &data);
		size_t unit = format == 32 ? sizeof(long) : format / 8;
		if (data) {
			out.assign(data, data + len * unit);
			XFree(data);
		}
		if (r_format) {
			*r_format = format;
		}
		return out;
	}

	void send_xdnd(const char *p_type, long p_d1, long p_d2, long p_d3, long p_d4) {
		send_client_message(p_type, { long(peer), p_d1, p_d2, p_d3, p_d4 });
	}
};

// Runs a program with its output read on a thread, while the test pumps.
struct ChildOutput {
	std::string output;
	std::atomic<bool> done{ false };
	std::thread reader;

	explicit ChildOutput(const std::string &p_command) {
		reader = std::thread([this, p_command] {
			FILE *f = popen(p_command.c_str(), "r");
			char buf[256];
			size_t n;
			while (f && (n = fread(buf, 1, sizeof(buf), f)) > 0) {
				output.append(buf, n);
			}
			if (f) {
				pclose(f);
			}
			done = true;
		});
	}
	~ChildOutput() { reader.join(); }
};

TEST_F(OSX11Clipboard, OwnTextIsServedToOthersAndReadWithoutAsking) {
	String text = String::utf8("h\xc3\xa9llo");
	os->set_clipboard(text);
	EXPECT_EQ(os->get_clipboard(), text);

	ChildOutput xclip("timeout 5 xclip -o -selection clipboard 2>/dev/null");
	os->pump_until([&] { return xclip.done.load(); });
	EXPECT_EQ(xclip.output, "h\xc3\xa9llo");
}

TEST_F(OSX11Clipboard, TargetsAnswerListsSevenAtomsInOrder) {
	os->set_clipboard("x");
	XSelectionEvent ev = request("TARGETS", atom("OUT"));
	ASSERT_EQ(ev.property, atom("OUT"));
	int format = 0;
	std::vector<unsigned char> bytes = peer_property(atom("OUT"), &format);
	ASSERT_EQ(format, 32);
	ASSERT_EQ(bytes.size(), 7 * sizeof(long));
	const long *atoms = (const long *)bytes.data();
	const char *expected[] = { "TARGETS", "UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING", "text/plain;charset=utf-8", "text/plain" };
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ((Atom)atoms[i], atom(expected[i])) << expected[i];
	}
}

TEST_F(OSX11Clipboard, UnknownTargetIsRefusedWithAMessage) {
	os->set_clipboard("x");
	ErrorCapture capture;
	XSelectionEvent ev = request("FOO", atom("OUT"));
	EXPECT_EQ(ev.property, (Atom)None);
	ASSERT_FALSE(capture.prints.empty());
	EXPECT_EQ(capture.prints.back().text, "No Target 'FOO'");
}

TEST_F(OSX11Clipboard, RequestWithoutPropertyIsAnsweredInTheTargetsName) {
	os->set_clipboard("abc");
	XSelectionEvent ev = request("UTF8_STRING", None);
	ASSERT_EQ(ev.property, atom("UTF8_STRING"));
	std::vector<unsigned char> bytes = peer_property(atom("UTF8_STRING"));
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
}

TEST_F(OSX11Clipboard, OtherOwnerWithOnlyStringDataYieldsThatText) {
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		int fds[2];
		if (pipe(fds) != 0) {
			_exit(1);
		}
		ssize_t w = write(fds[1], "plain", 5);
		(void)w;
		close(fds[1]);
		dup2(fds[0], 0);
		execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-t", "STRING", (char *)nullptr);
		_exit(127);
	}
	// Wait until xclip owns the selection.
	wait_for([&] { return XGetSelectionOwner(client, atom("CLIPBOARD")) != None; }, 2000, 5);
	EXPECT_EQ(os->get_clipboard(), "plain");
	// Each answer's property is deleted once read, so none can pass for a
	// later, refused one.
	Atom type = None;
	int format;
	unsigned long len, remaining;
	unsigned char *data = nullptr;
	XGetWindowProperty(client, os->x11_window, XA_PRIMARY, 0, 16, False, AnyPropertyType, &type, &format, &len, &remaining, &data);
	EXPECT_EQ(type, (Atom)None);
	if (data) {
		XFree(data);
	}
	kill(pid, SIGTERM);
	waitpid(pid, nullptr, 0);
}

TEST_F(OSX11Clipboard, RefusedConversionIsEmptyNotStaleData) {
	// Data an earlier answer might have left where answers arrive.
	XChangeProperty(client, os->x11_window, XA_PRIMARY, atom("UTF8_STRING"), 8, PropModeReplace, (const unsigned char *)"stale", 5);
	XSetSelectionOwner(client, atom("CLIPBOARD"), peer, CurrentTime);
	XSync(client, False);

	// The peer refuses every conversion; only this thread uses its
	// connection until it stops.
	std::atomic<bool> stop{ false };
	std::atomic<int> refused{ 0 };
	std::thread owner([&] {
		while (!stop) {
			while (XPending(client)) {
				XEvent ev;
				XNextEvent(client, &ev);
				if (ev.type != SelectionRequest) {
					continue;
				}
				XEvent answer;
				memset(&answer, 0, sizeof(answer));
				answer.xselection.type = SelectionNotify;
				answer.xselection.requestor = ev.xselectionrequest.requestor;
				answer.xselection.selection = ev.xselectionrequest.selection;
				answer.xselection.target = ev.xselectionrequest.target;
				answer.xselection.property = None;
				answer.xselection.time = ev.xselectionrequest.time;
				XSendEvent(client, answer.xselection.requestor, False, NoEventMask, &answer);
				XFlush(client);
				refused++;
			}
			usleep(2000);
		}
	});
	String text = os->get_clipboard();
	stop = true;
	owner.join();
	EXPECT_EQ(text, "");
	// UTF-8 first, then STRING.
	EXPECT_EQ(refused.load(), 2);
}

TEST_F(OSX11Clipboard, SilentOwnerCostsABoundedWaitAndKeepsOtherEvents) {
	// The peer owns the selection but never answers.
	XSetSelectionOwner(client, atom("CLIPBOARD"), peer, CurrentTime);
	send_client_message("WM_PROTOCOLS", { long(atom("WM_DELETE_WINDOW")) });
	XSync(os->x11_display, False);

	auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(os->get_clipboard(), "");
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_LT(seconds, 5.0);

	os->pump_a_little();
	EXPECT_EQ(std::count(os->loop->notifications.begin(), os->loop->notifications.end(), (int)MainLoop::NOTIFICATION_WM_QUIT_REQUEST), 1);
}

// Other clients may vanish before they are answered, or name atoms that do
// not exist; neither may end the program.
TEST_F(OSX11Clipboard, PeersThatAreGoneOrNameNoAtomAreSurvived) {
	os->set_clipboard("x");
	XSync(os->x11_display, False);
	Window gone = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 10, 10, 0, 0, 0);
	XConvertSelection(client, atom("CLIPBOARD"), atom("UTF8_STRING"), atom("OUT"), gone, CurrentTime);
	XDestroyWindow(client, gone);
	XSync(client, False);
	os->pump_a_little();

	// A drag whose first type is no atom at all, from a source that is gone
	// by the time its position is answered.
	const long no_such_atom = 0x1FFFFFFF;
	send_xdnd("XdndEnter", 5L << 24, no_such_atom, atom("text/uri-list"), 0);
	send_client_message("XdndPosition", { long(gone) });
	os->pump_a_little();

	// Still serving, and the drag's text/uri-list was found.
	XSelectionEvent ev = request("UTF8_STRING", atom("OUT"));
	EXPECT_EQ(ev.property, atom("OUT"));
	send_xdnd("XdndPosition", 0, 0, CurrentTime, atom("XdndActionCopy"));
	XEvent status;
	ASSERT_TRUE(wait_peer(ClientMessage, &status));
	EXPECT_EQ(status.xclient.data.l[1], 1);
}

TEST(OSX11UriList, LinesBecomeLocalPaths) {
	Vector<String> files = OS_X11::parse_uri_list("file:///tmp/a%20b\r\nfile:///tmp/c\r\n\nfile:///x%41\r\n");
	ASSERT_EQ(files.size(), 3);
	EXPECT_EQ(files[0], "/tmp/a b");
	EXPECT_EQ(files[1], "/tmp/c");
	// Only "%20" is decoded.
	EXPECT_EQ(files[2], "/x%41");
}

TEST_F(OSX11Clipboard, DropOfUriListReachesDropFiles) {
	Atom uri = atom("text/uri-list");
	send_xdnd("XdndEnter", 5L << 24, atom("text/plain"), uri, atom("UTF8_STRING"));
	send_xdnd("XdndPosition", 0, (10 << 16) | 10, CurrentTime, atom("XdndActionCopy"));
	XEvent ev;
	ASSERT_TRUE(wait_peer(ClientMessage, &ev));
	EXPECT_EQ(ev.xclient.message_type, atom("XdndStatus"));
	EXPECT_EQ(ev.xclient.data.l[0], (long)os->x11_window);
	EXPECT_EQ(ev.xclient.data.l[1], 1);
	EXPECT_EQ(ev.xclient.data.l[4], (long)atom("XdndActionCopy"));

	XSetSelectionOwner(client, atom("XdndSelection"), peer, CurrentTime);
	send_xdnd("XdndDrop", 0, CurrentTime, 0, 0);
	ASSERT_TRUE(wait_peer(SelectionRequest, &ev));
	XSelectionRequestEvent req = ev.xselectionrequest;
	EXPECT_EQ(req.target, uri);
	const char *data = "file:///tmp/a%20b\r\nfile:///tmp/c\r\n";
	XChangeProperty(client, req.requestor, req.property, req.target, 8, PropModeReplace, (const unsigned char *)data, strlen(data));
	XEvent answer;
	memset(&answer, 0, sizeof(answer));
	answer.xselection.type = SelectionNotify;
	answer.xselection.requestor = req.requestor;
	answer.xselection.selection = req.selection;
	answer.xselection.target = req.target;
	answer.xselection.property = req.property;
	answer.xselection.time = req.time;
	XSendEvent(client, req.requestor, False, NoEventMask, &answer);
	XSync(client, False);

	ASSERT_TRUE(wait_peer(ClientMessage, &ev));
	EXPECT_EQ(ev.xclient.message_type, atom("XdndFinished"));
	EXPECT_EQ(ev.xclient.data.l[1], 1);
	ASSERT_EQ(os->loop->drops.size(), 1u);
	EXPECT_EQ(os->loop->drops[0], (std::vector<std::string>{ "/tmp/a b", "/tmp/c" }));
}

TEST_F(OSX11Clipboard, ManyTypesAreReadFromTheTypeListAndNoUriListIsRefused) {
	struct Case {
		bool offer_uri_list;
		long accepted;
	};
	const Case cases[] = { { true, 1 }, { false, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.offer_uri_list);
		long types[4] = { (long)atom("text/plain"), (long)atom("UTF8_STRING"), (long)atom("TEXT"), (long)atom(c.offer_uri_list ? "text/uri-list" : "STRING") };
		XChangeProperty(client, peer, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace, (unsigned char *)types, 4);
		send_xdnd("XdndEnter", (5L << 24) | 1, 0, 0, 0);
		send_xdnd("XdndPosition", 0, 0, CurrentTime, atom("XdndActionCopy"));
		XEvent ev;
		ASSERT_TRUE(wait_peer(ClientMessage, &ev));
		EXPECT_EQ(ev.xclient.data.l[1], c.accepted);
		if (!c.offer_uri_list) {
			send_xdnd("XdndDrop", 0, CurrentTime, 0, 0);
			ASSERT_TRUE(wait_peer(ClientMessage, &ev));
			EXPECT_EQ(ev.xclient.message_type, atom("XdndFinished"));
			EXPECT_EQ(ev.xclient.data.l[1], 0);
		}
	}
}

class SizedTexture : public Texture {
	ZVCLASS(SizedTexture, Texture);

public:
	int size = 32;
	bool has_data = true;
	int get_width() const override { return size; }
	int get_height() const override { return size; }
	RID get_rid() const override { return RID(); }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
	Ref<Image> get_data() const override {
		if (!has_data) {
			return Ref<Image>();
		}
		Ref<Image> img;
		img.instance();
		img->create(size, size, false, Image::FORMAT_RGBA8);
		return img;
	}
};

TEST_F(OSX11Clipboard, CustomCursorMustBe32Pixels) {
	Ref<SizedTexture> tex;
	tex.instance();
	tex->size = 16;
	ErrorCapture capture;
	os->set_custom_mouse_cursor(tex, OS::CURSOR_ARROW, Vector2());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' texture->get_width() != 32 || texture->get_height() != 32 ' is true.");

	tex->size = 32;
	unsigned long before = os->cursors[OS::CURSOR_CROSS];
	os->set_custom_mouse_cursor(tex, OS::CURSOR_CROSS, Vector2(3, 4));
	EXPECT_NE(os->cursors[OS::CURSOR_CROSS], before);
	EXPECT_NE(os->cursors[OS::CURSOR_CROSS], 0u);

	// No pixels to show: refused, the shape keeps its cursor.
	tex->has_data = false;
	before = os->cursors[OS::CURSOR_CROSS];
	ErrorCapture no_data;
	os->set_custom_mouse_cursor(tex, OS::CURSOR_CROSS, Vector2());
	EXPECT_EQ(no_data.texts(), std::vector<std::string>{ "Condition ' image.is_null() ' is true." });
	EXPECT_EQ(os->cursors[OS::CURSOR_CROSS], before);
}

TEST_F(OSX11Clipboard, ShapeWhileHiddenIsRemembered) {
	// The size of the cursor the server shows over the window.
	XTestFakeMotionEvent(client, -1, 100, 100, CurrentTime);
	auto shown_width = [&] {
		XSync(os->x11_display, False);
		XFixesCursorImage *image = XFixesGetCursorImage(client);
		int width = image ? image->width : -1;
		if (image) {
			XFree(image);
		}
		return width;
	};
	EXPECT_EQ(os->current_cursor, OS::CURSOR_BUSY);
	os->set_mouse_mode(OS::MOUSE_MODE_HIDDEN);
	os->set_cursor_shape(OS::CURSOR_CROSS);
	EXPECT_EQ(os->current_cursor, OS::CURSOR_CROSS);
	// Still the invisible 1 x 1 cursor.
	EXPECT_EQ(shown_width(), 1);
	// Visible again, a change of shape shows the theme's cursor.
	os->set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
	ASSERT_NE(os->cursors[OS::CURSOR_IBEAM], 0u);
	os->set_cursor_shape(OS::CURSOR_IBEAM);
	EXPECT_GT(shown_width(), 1);
	ErrorCapture capture;
	os->set_cursor_shape(OS::CursorShape(17));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Index p_shape=17 out of size (CURSOR_MAX=17)");
}

TEST_F(OSX11Clipboard, CapturedModeGrabsAndWarpsToCentre) {
	os->set_mouse_mode(OS::MOUSE_MODE_CAPTURED);
	XSync(os->x11_display, False);
	Point2i pointer = pointer_in_window();
	EXPECT_EQ(pointer.x, 320);
	EXPECT_EQ(pointer.y, 240);
	EXPECT_EQ(XGrabPointer(client, DefaultRootWindow(client), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime), AlreadyGrabbed);

	// A warp in captured mode moves only the reported position.
	os->warp_mouse_position(Vector2(5, 6));
	XSync(os->x11_display, False);
	pointer = pointer_in_window();
	EXPECT_EQ(pointer.x, 320);
	EXPECT_EQ(pointer.y, 240);
	EXPECT_EQ(os->last_mouse_pos, Point2i(5, 6));

	os->set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
	XSync(os->x11_display, False);
	EXPECT_EQ(XGrabPointer(client, DefaultRootWindow(client), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime), GrabSuccess);
}
