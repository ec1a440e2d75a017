#include "fuzz_scene.h"

#include "fuzz_common.h"

#include "core/class_db.h"
#include "scene/main/node.h"
#include "scene/resources/animation.h"
#include "scene/resources/color_ramp.h"
#include "scene/resources/curve.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/plane_shape.h"
#include "scene/resources/ray_shape.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/shape_line_2d.h"
#include "scene/resources/sphere_shape.h"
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
	// Collision shapes, which scenes and resources carry as sub-resources.
	// No physics server runs here: they keep their values and send nothing.
	ClassDB::register_virtual_class<Shape>();
	ClassDB::register_class<RayShape>();
	ClassDB::register_class<SphereShape>();
	ClassDB::register_class<BoxShape>();
	ClassDB::register_class<CapsuleShape>();
	ClassDB::register_class<PlaneShape>();
	ClassDB::register_class<ConvexPolygonShape>();
	ClassDB::register_class<ConcavePolygonShape>();
	ClassDB::register_virtual_class<Shape2D>();
	ClassDB::register_class<LineShape2D>();
	ClassDB::register_class<SegmentShape2D>();
	ClassDB::register_class<RayShape2D>();
	ClassDB::register_class<CircleShape2D>();
	ClassDB::register_class<RectangleShape2D>();
	ClassDB::register_class<CapsuleShape2D>();
	ClassDB::register_class<ConvexPolygonShape2D>();
	ClassDB::register_class<ConcavePolygonShape2D>();
}
