// Start-up and quit: a whole run of examples/hello that quits after its
// first frame (`zelvo --path examples/hello -q`), as a player's launch and
// exit would see it. Needs an X server (run under xvfb-run). There is no
// peer; the number reads against the goal in wall time. startup_timeline.py
// beside it splits the same run at the first main-loop iteration.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

extern char **environ;

namespace {

void Engine_HelloRunAndQuit(benchmark::State &state) {
	if (!getenv("DISPLAY")) {
		state.SkipWithError("no X server: run under xvfb-run");
		return;
	}
	char program[] = ZELVO_PROGRAM;
	char path_flag[] = "--path";
	char project[] = ZELVO_HELLO_PROJECT;
	char quit_flag[] = "-q";
	char *argv[] = { program, path_flag, project, quit_flag, nullptr };
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	for (auto _ : state) {
		pid_t pid;
		if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
			state.SkipWithError("could not start the engine");
			break;
		}
		int status = 0;
		waitpid(pid, &status, 0);
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
			state.SkipWithError("the engine did not exit cleanly");
			break;
		}
	}
	posix_spawn_file_actions_destroy(&actions);
}

} // namespace

BENCHMARK(Engine_HelloRunAndQuit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

BENCHMARK_MAIN();
