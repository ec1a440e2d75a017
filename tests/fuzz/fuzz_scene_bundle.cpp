// Scene bundles: the bytes are a binary Variant (objects off) given to a
// scene as its "_bundled" Dictionary; a scene that takes it is instanced
// and the tree freed. Only core and scene classes exist here, so a bundle
// can name any of them.

#include "fuzz_common.h"
#include "fuzz_scene.h"

#include "core/io/marshalls.h"
#include "core/os/memory.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init_scene();
	Variant bundle;
	if (decode_variant(bundle, p_data, int(p_size), nullptr, false) != OK || bundle.get_type() != Variant::DICTIONARY) {
		return 0;
	}
	Ref<PackedScene> scene;
	scene.instance();
	scene->set("_bundled", bundle);
	Node *root = scene->instance();
	if (root) {
		memdelete(root);
	}
	return 0;
}
