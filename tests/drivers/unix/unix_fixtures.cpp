#include "drivers/unix/unix_fixtures.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

void UnixFilesTest::SetUp() {
	char templ[] = "/tmp/zelvo-files-XXXXXX";
	ASSERT_NE(mkdtemp(templ), nullptr);
	tmp = templ;
}

void UnixFilesTest::TearDown() {
	std::string cmd = "rm -rf '" + tmp + "'";
	EXPECT_EQ(system(cmd.c_str()), 0);
	FileAccess::set_backup_save(false);
}

String UnixFilesTest::path(const std::string &p_name) const {
	return String::utf8((tmp + "/" + p_name).c_str());
}

void UnixFilesTest::write_file(const std::string &p_name, const std::string &p_bytes) const {
	std::ofstream out(tmp + "/" + p_name, std::ios::binary);
	out << p_bytes;
}

std::string UnixFilesTest::read_file(const std::string &p_name) const {
	std::ifstream in(tmp + "/" + p_name, std::ios::binary);
	if (!in) {
		return "<missing>";
	}
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

void UnixFilesTest::make_dir(const std::string &p_name) const {
	ASSERT_EQ(mkdir((tmp + "/" + p_name).c_str(), 0755), 0) << p_name;
}

bool UnixFilesTest::exists(const std::string &p_name) const {
	struct stat st;
	return lstat((tmp + "/" + p_name).c_str(), &st) == 0;
}

std::string process_cwd() {
	char buf[4096];
	return getcwd(buf, sizeof(buf)) ? buf : "";
}
