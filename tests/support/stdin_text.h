#ifndef TESTS_STDIN_TEXT_H
#define TESTS_STDIN_TEXT_H

#include <string>

// Makes standard input a closed pipe holding p_text for one scope, and puts
// the real standard input back afterwards (with its end-of-file mark cleared).
class ScopedStdinText {
	int saved = -1;

public:
	explicit ScopedStdinText(const std::string &p_text);
	~ScopedStdinText();
	bool is_ready() const { return saved >= 0; }
	ScopedStdinText(const ScopedStdinText &) = delete;
	ScopedStdinText &operator=(const ScopedStdinText &) = delete;
};

#endif // TESTS_STDIN_TEXT_H
