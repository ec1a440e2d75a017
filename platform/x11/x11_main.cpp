// Program entry. Start-up proper (project discovery, the frame loop) comes
// with the platform layer; until then the engine only identifies itself.
#include "core/version.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
	const char *line = VERSION_FULL_BUILD;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--version") == 0) {
			printf("%s\n", line);
			return 0;
		}
	}
	printf("%s v%s - %s\n", VERSION_NAME, line, VERSION_WEBSITE);
	return 0;
}
