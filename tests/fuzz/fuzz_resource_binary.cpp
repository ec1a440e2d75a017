// Binary resource files: the bytes are a file, plain or compressed, whose
// type and dependencies are read, then loaded stage by stage. Its classes
// are the core's own and the scene's; a scene that loads is instanced.

#include "fuzz_common.h"
#include "fuzz_scene.h"

#include "core/io/resource_format_binary.h"
#include "core/os/memory.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init_scene();
	// Paths are made project-local through the settings store.
	fuzz_init_settings();
	static ResourceFormatLoaderBinary loader;
	String path = fuzz_register_file("/fuzz/file.res", p_data, p_size);
	loader.get_resource_type(path);
	List<String> dependencies;
	loader.get_dependencies(path, &dependencies, true);
	Ref<ResourceInteractiveLoader> ril = loader.load_interactive(path, path);
	if (ril.is_valid()) {
		// Every poll finishes a stage or fails for good.
		Error err = OK;
		for (int i = 0; i <= ril->get_stage_count() && (err = ril->poll()) == OK; i++) {
		}
		Ref<PackedScene> scene = err == ERR_FILE_EOF ? ril->get_resource() : RES();
		Node *root = scene.is_valid() ? scene->instance() : nullptr;
		if (root) {
			memdelete(root);
		}
	}
	ril.unref();
	return 0;
}
