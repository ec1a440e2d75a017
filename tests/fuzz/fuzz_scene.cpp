#include "fuzz_scene.h"

#include "fuzz_common.h"

#include "core/class_db.h"
#include "scene/main/node.h"
#include "scene/resources/animation.h"
#include "scene/resources/color_ramp.h"
#include "scene/resources/curve.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_string_names.h"

#include <cstdlib>

namespace {

void fuzz_cleanup_scene() {
	SceneStringNames::free();
}

} // namespace

void fuzz_init_scene() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	fuzz_init();
	// Runs before the core's clean-up, which fuzz_init registered first.
	atexit(fuzz_cleanup_scene);
	SceneStringNames::create();
	ClassDB::register_class<Node>();
	ClassDB::register_virtual_class<SceneState>();
	ClassDB::register_class<PackedScene>();
	// Resources that scenes and resource files carry as plain data.
	ClassDB::register_class<Animation>();
	ClassDB::register_class<Curve>();
	ClassDB::register_class<Curve2D>();
	ClassDB::register_class<Curve3D>();
	ClassDB::register_class<Gradient>();
}
