// A LineEdit in a small project run by the engine executable: a real click
// and real keys through the X server edit the field, Enter reports the
// text, and the context menu's Undo takes the last edit back.

#include "support/xvfb_fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char *kProject = R"(config_version=3

[application]

config/name="LineEdit Run"
run/main_scene="res://main.tscn"

[display]

window/size/width=320
window/size/height=120
)";

const char *kScene = R"([zv_scene load_steps=2 format=2]

[ext_resource path="res://main.zv" type="Script" id=1]

[node name="Main" type="Control"]
margin_right = 320.0
margin_bottom = 120.0
script = ExtResource( 1 )

[node name="Field" type="LineEdit" parent="."]
margin_left = 10.0
margin_top = 10.0
margin_right = 210.0
margin_bottom = 40.0
max_length = 8
placeholder_text = "name"
)";

const char *kScript = R"(extends Control

func _ready():
	$Field.connect("text_changed", self, "_on_changed")
	$Field.connect("text_entered", self, "_on_entered")
	var r = $Field.get_global_rect()
	print("FIELD ", r.position.x, " ", r.position.y, " ", r.size.x, " ", r.size.y)

func _on_changed(text):
	print("CHANGED ", text)

func _on_entered(text):
	print("ENTERED ", text)
	$Field.menu_option(LineEdit.MENU_UNDO)
	print("UNDONE ", $Field.text)
	get_tree().quit()
)";

class Project {
public:
	std::string path;

	Project() {
		char dir[] = "/tmp/zelvo_line_edit_XXXXXX";
		path = mkdtemp(dir);
		std::ofstream(path + "/project.zelvo") << kProject;
		std::ofstream(path + "/main.tscn") << kScene;
		std::ofstream(path + "/main.zv") << kScript;
	}
	~Project() {
		for (const char *name : { "project.zelvo", "main.tscn", "main.zv" }) {
			unlink((path + "/" + name).c_str());
		}
		rmdir(path.c_str());
	}
};

// The engine on a project, its standard output read line by line.
class EngineRun {
	pid_t pid = -1;
	int out_fd = -1;
	std::string pending;

public:
	std::string output;

	explicit EngineRun(const std::string &p_project) {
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
			execl(ZELVO_BINARY, ZELVO_BINARY, "--path", p_project.c_str(), "--fixed-fps", "60", (char *)nullptr);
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

	// The exit status, or -1 when the run is still going at p_seconds.
	int wait_exit(int p_seconds) {
		const Clock::time_point end = Clock::now() + std::chrono::seconds(p_seconds);
		while (Clock::now() < end) {
			int s = 0;
			if (waitpid(pid, &s, WNOHANG) == pid) {
				pid = -1;
				return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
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

// The mapped top-level window named p_title, or 0 after p_seconds.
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

void tap(Display *p_display, KeySym p_key) {
	const KeyCode code = XKeysymToKeycode(p_display, p_key);
	XTestFakeKeyEvent(p_display, code, True, CurrentTime);
	XTestFakeKeyEvent(p_display, code, False, CurrentTime);
	XSync(p_display, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

class LineEditRun : public XvfbFixture {};

} // namespace

TEST_F(LineEditRun, TypedKeysEditTheFieldAndEnterReportsIt) {
	Project project;
	EngineRun run(project.path);
	const std::string field = run.wait_line("FIELD ", 60);
	ASSERT_FALSE(field.empty()) << run.output;

	Display *display = XOpenDisplay(nullptr);
	ASSERT_NE(display, nullptr);
	const Window window = wait_window(display, "LineEdit Run", 30);
	ASSERT_NE(window, 0u) << run.output;
	int wx = 0, wy = 0;
	Window child;
	XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &wx, &wy, &child);

	// A click in the field gives it the focus.
	XTestFakeMotionEvent(display, -1, wx + 60, wy + 25, CurrentTime);
	XSync(display, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	XTestFakeButtonEvent(display, 1, True, CurrentTime);
	XTestFakeButtonEvent(display, 1, False, CurrentTime);
	XSync(display, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));

	tap(display, XK_h);
	tap(display, XK_i);
	tap(display, XK_BackSpace);
	tap(display, XK_y);
	tap(display, XK_Return);

	EXPECT_EQ(run.wait_line("CHANGED ", 30), "CHANGED h") << run.output;
	EXPECT_EQ(run.wait_line("CHANGED ", 10), "CHANGED hi") << run.output;
	EXPECT_EQ(run.wait_line("CHANGED ", 10), "CHANGED h") << run.output;
	EXPECT_EQ(run.wait_line("CHANGED ", 10), "CHANGED hy") << run.output;
	EXPECT_EQ(run.wait_line("ENTERED ", 10), "ENTERED hy") << run.output;
	EXPECT_EQ(run.wait_line("UNDONE ", 10), "UNDONE h") << run.output;
	EXPECT_EQ(run.wait_exit(30), 0) << run.output;
	XCloseDisplay(display);
}
