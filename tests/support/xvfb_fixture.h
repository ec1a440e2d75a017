#ifndef TESTS_XVFB_FIXTURE_H
#define TESTS_XVFB_FIXTURE_H

// Display tests run against an Xvfb server of their own, never a desktop's
// display. Mesa renders OpenGL in software there (llvmpipe).
//
//   class MyWindowTest : public XvfbFixture {};
//   TEST_F(MyWindowTest, OpensWindow) {
//       Display *d = XOpenDisplay(nullptr); // DISPLAY points at our server
//       ...
//   }
//
// For several screens joined by Xinerama, override options():
//
//   class TwoScreenTest : public XvfbFixture {
//       XvfbOptions options() const override {
//           XvfbOptions o;
//           o.screens = { "800x600x24", "1024x768x24" };
//           o.xinerama = true;
//           return o;
//       }
//   };
//
// Each program starts one server per distinct set of options, on the first
// test that needs it, and kills it at exit (also if the program dies: the
// server gets SIGTERM when its parent goes). Tests of one program share it;
// CTest runs each test in its own process, so there they don't. Without an
// Xvfb on PATH the tests are skipped.

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <vector>

struct XvfbOptions {
	// One "WxHxDEPTH" entry per screen.
	std::vector<std::string> screens = { "1024x768x24" };
	// Join the screens into one with Xinerama.
	bool xinerama = false;
	// Extra server arguments, e.g. "-dpi", "96".
	std::vector<std::string> extra_args;

	// The server arguments, without the display number.
	std::vector<std::string> arguments() const;
};

// One Xvfb process. start() picks a free display number itself, so
// programs that run at the same time never share a server.
class XvfbServer {
public:
	// True when an Xvfb executable is on PATH.
	static bool is_available();

	// Starts the server and waits until it accepts connections.
	bool start(const XvfbOptions &p_options);
	// Terminates the server and waits for it; safe to call twice.
	void stop();
	bool is_running() const { return pid > 0; }
	// ":N", the value for DISPLAY.
	const std::string &get_display_name() const { return display_name; }

	XvfbServer() {}
	~XvfbServer() { stop(); }
	XvfbServer(const XvfbServer &) = delete;
	XvfbServer &operator=(const XvfbServer &) = delete;

private:
	pid_t pid = -1;
	std::string display_name;

	// 1 when running, 0 when the number was taken, -1 when the server
	// can't start at all.
	int _try_display(int p_number, const XvfbOptions &p_options);
};

// Sets DISPLAY to the program's server for the options() of the fixture
// while a test runs, and puts the previous value back afterwards.
class XvfbFixture : public testing::Test {
protected:
	virtual XvfbOptions options() const { return XvfbOptions(); }
	// The server of this test; valid between SetUp and TearDown.
	XvfbServer *server = nullptr;

	void SetUp() override;
	void TearDown() override;

private:
	bool had_display = false;
	std::string old_display;
};

#endif // TESTS_XVFB_FIXTURE_H
