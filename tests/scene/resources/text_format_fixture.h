#ifndef TESTS_TEXT_FORMAT_FIXTURE_H
#define TESTS_TEXT_FORMAT_FIXTURE_H

// The text format tests: a temporary folder that stands for "res://", the
// text loader added at the front of the loader table, and helpers that
// write and read files there.

#include "scene/resources/packed_scene_fixture.h"
#include "scene/resources/scene_format_text.h"
#include "support/unix_file_classes.h"

#include <string>

class TextFormatTest : public PackedSceneTest {
protected:
	ScopedUnixFileClasses files;
	ResourceFormatLoaderText loader;
	std::string dir;

	void SetUp() override;
	void TearDown() override;

	// Writes p_text to "res://<p_name>", making folders as needed.
	void write(const char *p_name, const std::string &p_text);
	std::string read(const char *p_name) const;
	bool exists(const char *p_name) const;
	// A reader of "res://<p_name>" (null when it can't be opened).
	Ref<ResourceInteractiveLoader> reader(const char *p_name);
};

#endif // TESTS_TEXT_FORMAT_FIXTURE_H
