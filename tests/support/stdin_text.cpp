#include "support/stdin_text.h"

#include <cstdio>
#include <unistd.h>

ScopedStdinText::ScopedStdinText(const std::string &p_text) {
	int fds[2];
	if (pipe(fds) != 0) {
		return;
	}
	// Small texts only: the pipe must hold all of it before anyone reads.
	bool written = write(fds[1], p_text.data(), p_text.size()) == ssize_t(p_text.size());
	close(fds[1]);
	if (!written) {
		close(fds[0]);
		return;
	}
	saved = dup(STDIN_FILENO);
	dup2(fds[0], STDIN_FILENO);
	close(fds[0]);
}

ScopedStdinText::~ScopedStdinText() {
	if (saved < 0) {
		return;
	}
	clearerr(stdin);
	dup2(saved, STDIN_FILENO);
	close(saved);
}
