#ifndef TESTS_UNIX_FIXTURES_H
#define TESTS_UNIX_FIXTURES_H

// A fresh temporary folder per test and the POSIX file and directory
// classes in every factory slot, restored afterwards.

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "support/scoped_project.h"
#include "support/unix_file_classes.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>

class UnixFilesTest : public testing::Test {
	ScopedUnixFileClasses file_classes;

protected:
	// Absolute, without a trailing "/".
	std::string tmp;

	void SetUp() override;
	void TearDown() override;

	// tmp + "/" + p_name, as text.
	String path(const std::string &p_name) const;
	void write_file(const std::string &p_name, const std::string &p_bytes) const;
	// The file's bytes; "<missing>" when it cannot be read.
	std::string read_file(const std::string &p_name) const;
	void make_dir(const std::string &p_name) const;
	bool exists(const std::string &p_name) const;
};

// The process's working directory, as the system reports it.
std::string process_cwd();

#endif // TESTS_UNIX_FIXTURES_H
