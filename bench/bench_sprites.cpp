// 2D sprite throughput: the largest number of moving sprites the engine
// draws at 30 frames per second, on bench/sprites under its own Xvfb with
// Mesa's software renderer and vsync off. The count doubles until a run
// falls short, then bisection narrows it to within 5%. Each run reads the
// engine's own "Game FPS: N" lines (--print-fps) over a fixed window after
// a warm-up. Run by hand; the result is the counter "sprites_at_30fps".

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

const int kWarmUpSeconds = 3;
const int kWindowSeconds = 5;
const double kTargetFps = 30.0;

pid_t spawn(std::vector<std::string> p_args, int p_stdout_fd) {
	std::vector<char *> argv;
	for (std::string &a : p_args) {
		argv.push_back(&a[0]);
	}
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	if (p_stdout_fd >= 0) {
		posix_spawn_file_actions_adddup2(&actions, p_stdout_fd, 1);
	} else {
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	}
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
		pid = -1;
	}
	posix_spawn_file_actions_destroy(&actions);
	return pid;
}

void stop(pid_t p_pid) {
	kill(p_pid, SIGTERM);
	for (int i = 0; i < 50; i++) {
		if (waitpid(p_pid, nullptr, WNOHANG) == p_pid) {
			return;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	kill(p_pid, SIGKILL);
	waitpid(p_pid, nullptr, 0);
}

// One Xvfb for the whole run, on the first free display from :70.
struct Xvfb {
	pid_t pid = -1;
	std::string display;

	bool start() {
		for (int n = 70; n < 100; n++) {
			const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
			if (access(lock.c_str(), F_OK) == 0) {
				continue;
			}
			display = ":" + std::to_string(n);
			pid = spawn({ "Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }, -1);
			const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
			for (int i = 0; i < 100 && pid > 0; i++) {
				if (access(socket.c_str(), F_OK) == 0) {
					return true;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			return false;
		}
		return false;
	}
	~Xvfb() {
		if (pid > 0) {
			stop(pid);
		}
	}
};

bool copy_file(const std::string &p_from, const std::string &p_to) {
	std::ifstream in(p_from, std::ios::binary);
	std::ofstream out(p_to, std::ios::binary);
	out << in.rdbuf();
	return in.good() && out.good();
}

// A copy of the bench project whose override.cfg asks for p_count sprites.
bool make_project(const std::string &p_dir, int p_count) {
	const std::string src = ZELVO_SPRITES_PROJECT;
	for (const char *name : { "project.zelvo", "main.tscn", "main.zv" }) {
		if (!copy_file(src + "/" + name, p_dir + "/" + name)) {
			return false;
		}
	}
	if (!copy_file(ZELVO_SPRITE_PNG, p_dir + "/sprite.png")) {
		return false;
	}
	std::ofstream cfg(p_dir + "/override.cfg");
	cfg << "[bench]\n\nsprite_count=" << p_count << "\n";
	return cfg.good();
}

// The mean frame rate over the window after the warm-up, or -1.
double measure(const std::string &p_dir, int p_count) {
	if (!make_project(p_dir, p_count)) {
		return -1;
	}
	int fds[2];
	if (pipe(fds) != 0) {
		return -1;
	}
	const pid_t pid = spawn({ ZELVO_PROGRAM, "--path", p_dir, "--print-fps" }, fds[1]);
	close(fds[1]);
	if (pid < 0) {
		close(fds[0]);
		return -1;
	}
	FILE *out = fdopen(fds[0], "r");
	char line[256];
	int seen = 0;
	double sum = 0;
	int samples = 0;
	while (samples < kWindowSeconds && fgets(line, sizeof(line), out)) {
		int fps = 0;
		if (sscanf(line, "Game FPS: %d", &fps) != 1) {
			continue;
		}
		if (++seen > kWarmUpSeconds) {
			sum += fps;
			samples++;
		}
	}
	stop(pid);
	fclose(out);
	return samples == kWindowSeconds ? sum / samples : -1;
}

void Engine_SpritesAt30Fps(benchmark::State &state) {
	Xvfb xvfb;
	if (!xvfb.start()) {
		state.SkipWithError("could not start Xvfb");
		return;
	}
	setenv("DISPLAY", xvfb.display.c_str(), 1);
	setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
	char dir[] = "/tmp/zelvo_bench_sprites_XXXXXX";
	if (!mkdtemp(dir)) {
		state.SkipWithError("could not make a project folder");
		return;
	}
	int good = 0;
	for (auto _ : state) {
		int bad = 0;
		for (int n = 64; n <= (1 << 20); n *= 2) {
			const double fps = measure(dir, n);
			if (fps < 0) {
				state.SkipWithError("the engine gave no frame rate");
				return;
			}
			if (fps < kTargetFps) {
				bad = n;
				break;
			}
			good = n;
		}
		while (bad > 0 && bad - good > good / 20 + 1) {
			const int mid = (good + bad) / 2;
			(measure(dir, mid) >= kTargetFps ? good : bad) = mid;
		}
	}
	state.counters["sprites_at_30fps"] = good;
	for (const char *name : { "project.zelvo", "main.tscn", "main.zv", "sprite.png", "override.cfg" }) {
		unlink((std::string(dir) + "/" + name).c_str());
	}
	rmdir(dir);
}

} // namespace

BENCHMARK(Engine_SpritesAt30Fps)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
