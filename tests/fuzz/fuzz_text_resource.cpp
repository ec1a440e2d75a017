// Text scene and resource files: the bytes are read as a ".tscn" and as a
// ".tres": their type and dependencies, then loaded step by step. Their
// classes are the core's own and the scene's; a scene that loads is
// instanced. External paths reach only the in-memory file system, where
// the input itself is the one file. Last the bytes are converted to a
// binary file in a private temporary folder on disk (the conversion loads
// nothing the text refers to).

#include "fuzz_common.h"
#include "fuzz_scene.h"

#include "core/io/resource_loader.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/scene_format_text.h"
#include "support/unix_file_classes.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

namespace {

void fuzz_load(ResourceFormatLoaderText &p_loader, const String &p_path, size_t p_size) {
	p_loader.get_resource_type(p_path);
	Ref<ResourceInteractiveLoader> ril = p_loader.load_interactive(p_path, p_path);
	if (ril.is_null()) {
		return;
	}
	// Every step reads at least one tag: the input's size bounds them.
	Error err = OK;
	for (size_t i = 0; i <= p_size && (err = ril->poll()) == OK; i++) {
	}
	Ref<PackedScene> scene = err == ERR_FILE_EOF ? ril->get_resource() : RES();
	Node *root = scene.is_valid() ? scene->instance() : nullptr;
	if (root) {
		memdelete(root);
	}
}

std::string folder;

void remove_private_folder() {
	remove((folder + "/in.tscn").c_str());
	rmdir(folder.c_str());
}

// A folder of this process's own, made once and removed at exit.
const std::string &private_folder() {
	static bool made = false;
	if (!made) {
		made = true;
		char name[] = "/tmp/zelvo-fuzz-text-XXXXXX";
		if (mkdtemp(name)) {
			folder = name;
			atexit(remove_private_folder);
		}
	}
	return folder;
}

void fuzz_convert(const uint8_t *p_data, size_t p_size) {
	if (private_folder().empty()) {
		return;
	}
	std::string src = private_folder() + "/in.tscn";
	std::string dst = private_folder() + "/out.res";
	FILE *f = fopen(src.c_str(), "wb");
	if (!f) {
		return;
	}
	fwrite(p_data, 1, p_size, f);
	fclose(f);
	ScopedUnixFileClasses disk;
	ResourceFormatLoaderText::convert_file_to_binary(String::utf8(src.c_str()), String::utf8(dst.c_str()));
	remove(dst.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init_scene();
	static ResourceFormatLoaderText loader;
	static bool added = false;
	if (!added) {
		// Files may name themselves: loads go through the table too.
		ResourceLoader::add_resource_format_loader(&loader, true);
		ResourceLoader::set_abort_on_missing_resources(false);
		added = true;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	fuzz_load(loader, fuzz_register_file("/fuzz/file.tscn", p_data, p_size), p_size);
	fuzz_load(loader, fuzz_register_file("/fuzz/file.tres", p_data, p_size), p_size);
	fuzz_convert(p_data, p_size);
	if (settings) {
		memdelete(settings);
	}
	return 0;
}
