#include "scene/resources/text_format_fixture.h"

#include "support/scoped_project.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

void TextFormatTest::SetUp() {
	PackedSceneTest::SetUp();
	char name[] = "/tmp/zelvo-text-XXXXXX";
	ASSERT_NE(mkdtemp(name), nullptr);
	dir = name;
	// "res://" is the temporary folder for this test.
	memdelete(settings);
	settings = memnew(ScopedProject(String::utf8(dir.c_str())));
	GLOBAL_DEF("node/name_num_separator", 0);
	GLOBAL_DEF("node/name_casing", 0);
	ResourceLoader::add_resource_format_loader(&loader, true);
}

void TextFormatTest::TearDown() {
	ResourceLoader::remove_resource_format_loader(&loader);
	ResourceLoader::set_abort_on_missing_resources(true);
	ResourceLoader::set_dependency_error_notify_func(nullptr, nullptr);
	std::string cmd = "rm -rf '" + dir + "'";
	EXPECT_EQ(system(cmd.c_str()), 0);
	PackedSceneTest::TearDown();
}

void TextFormatTest::write(const char *p_name, const std::string &p_text) {
	std::string path = dir + "/" + p_name;
	std::string folder = path.substr(0, path.rfind('/'));
	std::string cmd = "mkdir -p '" + folder + "'";
	ASSERT_EQ(system(cmd.c_str()), 0);
	std::ofstream out(path, std::ios::binary);
	out << p_text;
}

std::string TextFormatTest::read(const char *p_name) const {
	std::ifstream in(dir + "/" + p_name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

bool TextFormatTest::exists(const char *p_name) const {
	return std::ifstream(dir + "/" + p_name).good();
}

Ref<ResourceInteractiveLoader> TextFormatTest::reader(const char *p_name) {
	return loader.load_interactive(String("res://") + p_name);
}
