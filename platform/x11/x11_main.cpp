// Program entry: the X11 OS, then start-up, the run loop and shutdown.

#include "main/main.h"
#include "platform/x11/os_x11.h"

#include <clocale>
#include <unistd.h>

int main(int argc, char *argv[]) {
	OS_X11 os;

	setlocale(LC_CTYPE, "");

	// Restored at the end: "--path" moves the working directory.
	char cwd[4096];
	if (!getcwd(cwd, sizeof(cwd))) {
		cwd[0] = '\0';
	}

	if (Main::setup(argv[0], argc - 1, &argv[1]) != OK) {
		return 255;
	}

	if (Main::start()) {
		os.run();
	}
	Main::cleanup();

	if (cwd[0] != '\0' && chdir(cwd) != 0) {
		// Nothing after this depends on the folder.
	}
	return os.get_exit_code();
}
