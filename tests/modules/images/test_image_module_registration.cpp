#include "modules/register_module_types.h"

#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> extensions_from(int p_first) {
	std::vector<std::string> out;
	for (int i = p_first; i < ImageLoader::get_loader_count(); i++) {
		List<String> extensions;
		ImageLoader::get_loader(i)->get_recognized_extensions(&extensions);
		std::string joined;
		for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
			joined += (joined.empty() ? "" : "/") + std::string(E->get().utf8().get_data());
		}
		out.push_back(joined);
	}
	return out;
}

} // namespace

TEST(ImageModuleRegistration, LoadersJoinInModuleOrderAndLeaveBeforeTheyGo) {
	const char *image_modules[] = { "dds", "hdr", "jpg", "pvr", "svg", "tga", "webp" };
	const int before = ImageLoader::get_loader_count();
	List<String> resource_extensions_before;
	ResourceLoader::get_recognized_extensions_for_type("Texture", &resource_extensions_before);

	for (const ModuleRegistration *m = module_registrations; m->name; m++) {
		for (const char *name : image_modules) {
			if (std::string(m->name) == name) {
				m->register_func();
			}
		}
	}
	EXPECT_EQ(extensions_from(before), (std::vector<std::string>{ "hdr", "jpg/jpeg", "svg/svgz", "tga", "webp" }));
	List<String> resource_extensions;
	ResourceLoader::get_recognized_extensions_for_type("Texture", &resource_extensions);
	EXPECT_EQ(resource_extensions.size(), resource_extensions_before.size() + 2);
	EXPECT_NE(Image::_jpg_mem_loader_func, nullptr);
	EXPECT_NE(Image::lossy_unpacker, nullptr);
	EXPECT_NE(Image::_image_decompress_pvrtc, nullptr);

	for (const ModuleRegistration *m = module_registrations; m->name; m++) {
		for (const char *name : image_modules) {
			if (std::string(m->name) == name) {
				m->unregister_func();
			}
		}
	}
	EXPECT_EQ(ImageLoader::get_loader_count(), before);
	resource_extensions.clear();
	ResourceLoader::get_recognized_extensions_for_type("Texture", &resource_extensions);
	EXPECT_EQ(resource_extensions.size(), resource_extensions_before.size());
}
