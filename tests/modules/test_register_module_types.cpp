#include "modules/register_module_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RegisterModuleTypes, ModulesRegisterInTheirFixedOrder) {
	const std::vector<std::string> expected = {
		"bullet", "dds", "enet", "freetype", "zvnative", "zvscript", "gridmap", "hdr",
		"jpg", "mobile_vr", "ogg", "openssl", "opus", "pvr", "recast", "regex",
		"stb_vorbis", "svg", "tga", "theora", "visual_script", "vorbis", "webm", "webp"
	};
	std::vector<std::string> names;
	for (const ModuleRegistration *m = module_registrations; m->name; m++) {
		names.push_back(m->name);
		EXPECT_NE(m->register_func, nullptr) << m->name;
		EXPECT_NE(m->unregister_func, nullptr) << m->name;
	}
	// Both directions walk this one table, so shutdown keeps this order too.
	EXPECT_EQ(names, expected);
}
