// examples/hello run through the engine executable as a player would:
// its window opens and closes cleanly, the screen shows what main.zv
// puts there, and a real click on the Button changes the Label.

#include "support/xvfb_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Values of examples/hello/main.zv and main.tscn that the checks predict.
const double kSpeeds[] = { 0.9, 1.3, 1.7, 2.1, 2.5 };
const double kLeft = 40.0, kRight = 600.0;
const unsigned char kBallColours[][3] = { { 255, 77, 77 }, { 255, 204, 51 }, { 77, 230, 102 }, { 77, 204, 255 }, { 204, 102, 255 } };
const unsigned char kButtonNormal[] = { 0x30, 0x70, 0xd0 };

// An autoload the test adds through override.cfg: it saves what the screen
// shows, reports where things are, and ends the run after the click.
const char *kProbe = R"(extends Node

var frame = 0
var clicked_at = -1

func _process(delta):
	frame += 1
	var main = get_node("/root/Main")
	if frame == 30:
		_report(main, "res://shot1.png")
		print("WAITING")
	elif clicked_at < 0 and frame > 30 and main.clicks > 0:
		clicked_at = frame
	elif clicked_at > 0 and frame == clicked_at + 2:
		_report(main, "res://shot2.png")
		get_tree().quit()

func _report(main, path):
	get_viewport().get_texture().get_data().save_png(path)
	print("TIME ", main.time)
	for sprite in main.get_node("Sprites").get_children():
		print("SPRITE ", sprite.position.x, " ", sprite.position.y)
	var r = main.get_node("Panel/Box/Label").get_global_rect()
	print("LABEL ", r.position.x, " ", r.position.y, " ", r.size.x, " ", r.size.y)
	print("TEXT ", main.get_node("Panel/Box/Label").text)
	r = main.get_node("Panel/Box/Button").get_global_rect()
	print("BUTTON ", r.position.x, " ", r.position.y, " ", r.size.x, " ", r.size.y)
)";

void copy_file(const std::string &p_from, const std::string &p_to) {
	std::ifstream in(p_from, std::ios::binary);
	std::ofstream out(p_to, std::ios::binary);
	out << in.rdbuf();
}

// A throw-away copy of examples/hello.
class HelloCopy {
	std::string path;

public:
	explicit HelloCopy(bool p_with_probe) {
		char dir[] = "/tmp/zelvo_hello_XXXXXX";
		path = mkdtemp(dir);
		DIR *d = opendir(ZELVO_HELLO_PROJECT);
		while (dirent *e = readdir(d)) {
			if (e->d_name[0] != '.') {
				copy_file(std::string(ZELVO_HELLO_PROJECT) + "/" + e->d_name, path + "/" + e->d_name);
			}
		}
		closedir(d);
		if (p_with_probe) {
			std::ofstream(path + "/probe.zv") << kProbe;
			std::ofstream(path + "/override.cfg") << "[autoload]\n\nProbe=\"*res://probe.zv\"\n";
		}
	}
	~HelloCopy() {
		DIR *d = opendir(path.c_str());
		while (dirent *e = readdir(d)) {
			if (e->d_name[0] != '.') {
				unlink((path + "/" + e->d_name).c_str());
			}
		}
		closedir(d);
		rmdir(path.c_str());
	}
	const std::string &get_path() const { return path; }
};

// The engine on a project, its standard output read line by line.
class EngineRun {
	pid_t pid = -1;
	int out_fd = -1;
	std::string pending;

public:
	std::string output;
	int status = -1;

	EngineRun(const std::string &p_project, const std::vector<std::string> &p_extra) {
		int fds[2];
		if (pipe(fds) != 0) {
			return;
		}
		pid = fork();
		if (pid == 0) {
			dup2(fds[1], 1);
			close(fds[0]);
			close(fds[1]);
			// Mesa keeps allocations for good once its driver unloads.
			setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
			std::vector<std::string> args = { ZELVO_BINARY, "--path", p_project };
			args.insert(args.end(), p_extra.begin(), p_extra.end());
			std::vector<char *> argv;
			for (std::string &a : args) {
				argv.push_back(&a[0]);
			}
			argv.push_back(nullptr);
			execv(ZELVO_BINARY, argv.data());
			_exit(127);
		}
		close(fds[1]);
		out_fd = fds[0];
	}

	// The next whole line starting with p_prefix, or "" after p_seconds.
	std::string wait_line(const std::string &p_prefix, int p_seconds) {
		const Clock::time_point end = Clock::now() + std::chrono::seconds(p_seconds);
		while (true) {
			size_t nl;
			while ((nl = pending.find('\n')) != std::string::npos) {
				std::string line = pending.substr(0, nl);
				pending.erase(0, nl + 1);
				if (line.compare(0, p_prefix.size(), p_prefix) == 0) {
					return line;
				}
			}
			const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
			pollfd p = { out_fd, POLLIN, 0 };
			if (left <= 0 || poll(&p, 1, left) <= 0) {
				return "";
			}
			char buffer[4096];
			const ssize_t n = read(out_fd, buffer, sizeof(buffer));
			if (n <= 0) {
				return "";
			}
			pending.append(buffer, n);
			output.append(buffer, n);
		}
	}

	// The exit status, or -1 after killing a run still going at p_seconds.
	int wait_exit(int p_seconds) {
		const Clock::time_point end = Clock::now() + std::chrono::seconds(p_seconds);
		while (Clock::now() < end) {
			int s = 0;
			if (waitpid(pid, &s, WNOHANG) == pid) {
				pid = -1;
				return status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return -1;
	}

	~EngineRun() {
		if (pid > 0) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
		if (out_fd >= 0) {
			close(out_fd);
		}
	}
};

// The top-level window named p_title once it is mapped, or 0.
Window wait_window(Display *p_display, const char *p_title, int p_seconds) {
	const Clock::time_point end = Clock::now() + std::chrono::seconds(p_seconds);
	while (Clock::now() < end) {
		Window root_return, parent, *children = nullptr;
		unsigned int count = 0;
		XQueryTree(p_display, DefaultRootWindow(p_display), &root_return, &parent, &children, &count);
		Window found = 0;
		for (unsigned int i = 0; i < count && !found; i++) {
			char *name = nullptr;
			XWindowAttributes attr;
			if (XFetchName(p_display, children[i], &name) && name) {
				if (strcmp(name, p_title) == 0 && XGetWindowAttributes(p_display, children[i], &attr) && attr.map_state == IsViewable) {
					found = children[i];
				}
				XFree(name);
			}
		}
		if (children) {
			XFree(children);
		}
		if (found) {
			return found;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	return 0;
}

void send_close_request(Display *p_display, Window p_window) {
	XEvent e = {};
	e.xclient.type = ClientMessage;
	e.xclient.window = p_window;
	e.xclient.message_type = XInternAtom(p_display, "WM_PROTOCOLS", False);
	e.xclient.format = 32;
	e.xclient.data.l[0] = long(XInternAtom(p_display, "WM_DELETE_WINDOW", False));
	e.xclient.data.l[1] = CurrentTime;
	XSendEvent(p_display, p_window, False, NoEventMask, &e);
	XSync(p_display, False);
}

struct Shot {
	int width = 0, height = 0;
	std::vector<unsigned char> rgba;

	bool load(const std::string &p_path) {
		png_image image = {};
		image.version = PNG_IMAGE_VERSION;
		if (!png_image_begin_read_from_file(&image, p_path.c_str())) {
			return false;
		}
		image.format = PNG_FORMAT_RGBA;
		rgba.resize(PNG_IMAGE_SIZE(image));
		width = int(image.width);
		height = int(image.height);
		// The viewport's texture data comes bottom row first, as GL reads
		// it back; a negative stride stores it top row first.
		const png_int_32 stride = -png_int_32(PNG_IMAGE_ROW_STRIDE(image));
		return png_image_finish_read(&image, nullptr, rgba.data(), stride, nullptr) != 0;
	}
	const unsigned char *at(int p_x, int p_y) const { return &rgba[(size_t(p_y) * width + p_x) * 4]; }
	bool near(int p_x, int p_y, const unsigned char *p_rgb, int p_tolerance) const {
		const unsigned char *px = at(p_x, p_y);
		for (int i = 0; i < 3; i++) {
			if (std::abs(int(px[i]) - int(p_rgb[i])) > p_tolerance) {
				return false;
			}
		}
		return true;
	}
	std::string describe(int p_x, int p_y) const {
		const unsigned char *px = at(p_x, p_y);
		std::ostringstream s;
		s << "(" << p_x << "," << p_y << ") = " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
		return s.str();
	}
};

std::vector<double> numbers(const std::string &p_line) {
	std::istringstream in(p_line.substr(p_line.find(' ') + 1));
	std::vector<double> v;
	double d;
	while (in >> d) {
		v.push_back(d);
	}
	return v;
}

// What one report of the probe said.
struct Report {
	double time = -1;
	std::vector<std::vector<double>> sprites;
	std::vector<double> label, button;
	std::string text;

	bool read(EngineRun &p_run) {
		time = numbers(p_run.wait_line("TIME ", 60)).at(0);
		for (int i = 0; i < 5; i++) {
			sprites.push_back(numbers(p_run.wait_line("SPRITE ", 10)));
		}
		label = numbers(p_run.wait_line("LABEL ", 10));
		text = p_run.wait_line("TEXT ", 10);
		button = numbers(p_run.wait_line("BUTTON ", 10));
		return button.size() == 4 && label.size() == 4;
	}
};

// Light pixels (the text) inside the Label's rectangle.
int text_pixels(const Shot &p_shot, const std::vector<double> &p_rect) {
	int count = 0;
	for (int y = int(p_rect[1]); y < int(p_rect[1] + p_rect[3]); y++) {
		for (int x = int(p_rect[0]); x < int(p_rect[0] + p_rect[2]); x++) {
			const unsigned char *px = p_shot.at(x, y);
			count += (px[0] > 160 && px[1] > 160 && px[2] > 160) ? 1 : 0;
		}
	}
	return count;
}

class HelloExample : public XvfbFixture {};

} // namespace

TEST_F(HelloExample, WindowRunsUntilClosedThenEndsWithStatusZero) {
	HelloCopy project(false);
	EngineRun run(project.get_path(), {});
	Display *display = XOpenDisplay(nullptr);
	ASSERT_NE(display, nullptr);
	const Window window = wait_window(display, "Hello Zelvo", 60);
	ASSERT_NE(window, 0u) << run.output;
	// Still running a while later: nothing ends it but the close request.
	EXPECT_EQ(run.wait_exit(2), -1);
	send_close_request(display, window);
	EXPECT_EQ(run.wait_exit(30), 0) << run.output;
	XCloseDisplay(display);
}

TEST_F(HelloExample, ScreenShowsTheSceneAndAClickChangesTheLabel) {
	HelloCopy project(true);
	EngineRun run(project.get_path(), { "--fixed-fps", "60" });
	Report before;
	ASSERT_TRUE(before.read(run)) << run.output;
	ASSERT_FALSE(run.wait_line("WAITING", 10).empty()) << run.output;
	Shot shot;
	ASSERT_TRUE(shot.load(project.get_path() + "/shot1.png"));
	ASSERT_EQ(shot.width, 640);
	ASSERT_EQ(shot.height, 360);

	// The panel's dark box sits at the window's top-left: the rows are
	// the right way up.
	const unsigned char panel[] = { 0x20, 0x28, 0x30 };
	EXPECT_TRUE(shot.near(150, 24, panel, 2)) << shot.describe(150, 24);
	EXPECT_FALSE(shot.near(150, 335, panel, 2)) << shot.describe(150, 335);

	EXPECT_EQ(before.text, "TEXT Clicks: 0");
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		const std::vector<double> &p = before.sprites[i];
		ASSERT_EQ(p.size(), 2u);
		const double x = kLeft + (kRight - kLeft) * (0.5 + 0.5 * std::sin(before.time * kSpeeds[i]));
		EXPECT_NEAR(p[0], x, 0.01);
		EXPECT_TRUE(shot.near(int(std::lround(x)), int(p[1]), kBallColours[i], 3)) << shot.describe(int(std::lround(x)), int(p[1]));
	}
	EXPECT_GT(text_pixels(shot, before.label), 20);
	const std::vector<double> &b = before.button;
	EXPECT_TRUE(shot.near(int(b[0]) + 3, int(b[1]) + 3, kButtonNormal, 2)) << shot.describe(int(b[0]) + 3, int(b[1]) + 3);

	// A real click at the Button's middle, through the X server.
	Display *display = XOpenDisplay(nullptr);
	ASSERT_NE(display, nullptr);
	const Window window = wait_window(display, "Hello Zelvo", 10);
	ASSERT_NE(window, 0u);
	int wx = 0, wy = 0;
	Window child;
	XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &wx, &wy, &child);
	XTestFakeMotionEvent(display, -1, wx + int(b[0] + b[2] / 2), wy + int(b[1] + b[3] / 2), CurrentTime);
	XSync(display, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	XTestFakeButtonEvent(display, 1, True, CurrentTime);
	XSync(display, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	XTestFakeButtonEvent(display, 1, False, CurrentTime);
	XSync(display, False);

	Report after;
	ASSERT_TRUE(after.read(run)) << run.output;
	EXPECT_EQ(after.text, "TEXT Clicks: 1");
	EXPECT_EQ(run.wait_exit(30), 0) << run.output;
	XCloseDisplay(display);

	Shot second;
	ASSERT_TRUE(second.load(project.get_path() + "/shot2.png"));
	int changed = 0;
	const std::vector<double> &l = after.label;
	for (int y = int(l[1]); y < int(l[1] + l[3]); y++) {
		for (int x = int(l[0]); x < int(l[0] + l[2]); x++) {
			changed += std::memcmp(shot.at(x, y), second.at(x, y), 3) != 0 ? 1 : 0;
		}
	}
	EXPECT_GT(changed, 5);
}
