// Text scene and resource files: the bytes are read as a ".tscn" and as a
// ".tres": their type and dependencies, then loaded step by step. Their
// classes are the core's own and the scene's; a scene that loads is
// instanced. External paths reach only the in-memory file system, where
// the input itself is the one file.

#include "fuzz_common.h"
#include "fuzz_scene.h"

#include "core/io/resource_loader.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/scene_format_text.h"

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
	if (settings) {
		memdelete(settings);
	}
	return 0;
}
