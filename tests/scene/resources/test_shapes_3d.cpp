// The 3D collision shapes against the recording physics server: the data
// each kind sends, who hears of a change, the debug lines, the cached debug
// mesh and the server shape's life.

#include "scene/resources/shape_fixture.h"

#include "core/dictionary.h"
#include "core/math/math_funcs.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/mesh.h"
#include "scene/resources/plane_shape.h"
#include "scene/resources/ray_shape.h"
#include "scene/resources/sphere_shape.h"
#include "support/error_capture.h"

#include <functional>

namespace {

PoolVector<Vector3> pool3(std::initializer_list<Vector3> p_points) {
	PoolVector<Vector3> out;
	for (const Vector3 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

Dictionary capsule_data(double p_radius, double p_height) {
	Dictionary d;
	d["radius"] = p_radius;
	d["height"] = p_height;
	return d;
}

template <class T>
Ref<Shape> new_shape() {
	return Ref<Shape>(memnew(T));
}

PoolVector<Vector3> tetrahedron() {
	return pool3({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) });
}

// Two triangles sharing the edge (1, 0, 0)-(0, 1, 0), given in opposite
// directions.
PoolVector<Vector3> two_triangles() {
	return pool3({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 0) });
}

struct Case {
	const char *kind;
	std::function<Ref<Shape>()> make;
	Variant initial; // Nil: nothing sent at construction
	std::function<void(Shape *)> change;
	Variant changed;
	bool emits_changed;
	int points; // debug line end points after the change
	int segment; // a segment to check, by index
	Vector3 from;
	Vector3 to;
};

class Shape3DTest : public SceneTest {
protected:
	int count(const std::string &p_entry) const {
		int n = 0;
		for (const std::string &e : log) {
			n += e == p_entry;
		}
		return n;
	}
};

} // namespace

TEST_F(Shape3DTest, EachKindSendsItsDataTellsItsOwnersAndDrawsItsLines) {
	const float s1 = Math::sin(Math::deg2rad(1.0f));
	const float c1 = Math::cos(Math::deg2rad(1.0f));
	const Case cases[] = {
		// Same value again: sent and told all the same.
		{ "sphere", new_shape<SphereShape>, 1.0, [](Shape *s) { static_cast<SphereShape *>(s)->set_radius(1); }, 1.0, false, 2166, 0, Vector3(0, 0, 1), Vector3(s1, 0, c1) },
		{ "box", new_shape<BoxShape>, Vector3(1, 1, 1), [](Shape *s) { static_cast<BoxShape *>(s)->set_extents(Vector3(2, 3, 4)); }, Vector3(2, 3, 4), false, 24, 0, Vector3(2, -3, -4), Vector3(-2, -3, -4) },
		{ "capsule", new_shape<CapsuleShape>, capsule_data(1, 1), [](Shape *s) { static_cast<CapsuleShape *>(s)->set_height(2); }, capsule_data(1, 2), false, 2888, 2, Vector3(0, 1, 1), Vector3(0, 1, -1) },
		{ "plane", new_shape<PlaneShape>, Plane(0, 1, 0, 0), [](Shape *s) { static_cast<PlaneShape *>(s)->set_plane(Plane(0, 1, 0, 2)); }, Plane(0, 1, 0, 2), false, 10, 4, Vector3(0, 2, 0), Vector3(0, 5, 0) },
		{ "ray", new_shape<RayShape>, 1.0, [](Shape *s) { static_cast<RayShape *>(s)->set_length(2); }, 2.0, true, 2, 0, Vector3(), Vector3(0, 0, 2) },
		{ "convex", new_shape<ConvexPolygonShape>, Variant(), [](Shape *s) { static_cast<ConvexPolygonShape *>(s)->set_points(tetrahedron()); }, tetrahedron(), true, 12, -1, Vector3(), Vector3() },
		// Edges in ascending order of their greater end.
		{ "concave", new_shape<ConcavePolygonShape>, Variant(), [](Shape *s) { static_cast<ConcavePolygonShape *>(s)->set_faces(two_triangles()); }, two_triangles(), false, 10, 0, Vector3(0, 1, 0), Vector3(0, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.kind);
		log.clear();
		// A freed shape's RID may come back for the next kind: count only this one's calls.
		physics->log.clear();
		RID rid;
		{
			Ref<Shape> shape = c.make();
			rid = shape->get_rid();
			ASSERT_NE(physics->get_object(rid), nullptr);
			std::vector<Variant> sent = sent_data(physics->log, rid);
			if (c.initial.get_type() == Variant::NIL) {
				EXPECT_TRUE(sent.empty());
			} else {
				ASSERT_EQ(sent.size(), 1u);
				EXPECT_TRUE(variant_near(sent[0], c.initial));
			}
			EXPECT_EQ(shape->get_save_class(), "Shape");
			EXPECT_EQ(shape->get_base_extension(), "shape");

			LogNode *owner = add(root, "owner");
			script(owner, { { "resource_changed", TestScript::Method() } });
			shape->register_owner(owner);
			watch(shape.ptr(), "changed", "changed");
			c.change(shape.ptr());
			EXPECT_EQ(count("owner resource_changed"), 1);
			EXPECT_EQ(count("changed"), c.emits_changed ? 1 : 0);
			sent = sent_data(physics->log, rid);
			ASSERT_FALSE(sent.empty());
			EXPECT_TRUE(variant_near(sent.back(), c.changed));

			Vector<Vector3> lines = shape->_gen_debug_mesh_lines();
			ASSERT_EQ(lines.size(), c.points);
			if (c.segment >= 0) {
				EXPECT_TRUE(variant_near(lines[c.segment * 2], c.from));
				EXPECT_TRUE(variant_near(lines[c.segment * 2 + 1], c.to));
			}
			shape->unregister_owner(owner);
			root->remove_child(owner);
			memdelete(owner);
		}
		EXPECT_EQ(physics->get_object(rid), nullptr);
	}
}

TEST_F(Shape3DTest, LinesFollowTheShapesRules) {
	Ref<SphereShape> sphere;
	sphere.instance();
	sphere->set_radius(2);
	Vector<Vector3> lines = sphere->_gen_debug_mesh_lines();
	// The 361st step repeats the first.
	for (int i = 0; i < 6; i++) {
		EXPECT_TRUE(variant_near(lines[lines.size() - 6 + i], lines[i]));
	}

	Ref<BoxShape> box;
	box.instance();
	box->set_extents(Vector3(1, 2, 3));
	lines = box->_gen_debug_mesh_lines();
	for (int i = 0; i < lines.size(); i++) {
		const Vector3 &p = lines[i];
		EXPECT_EQ(std::fabs(p.x), 1);
		EXPECT_EQ(std::fabs(p.y), 2);
		EXPECT_EQ(std::fabs(p.z), 3);
	}

	Ref<PlaneShape> plane;
	plane.instance();
	plane->set_plane(Plane(0, 1, 0, 2));
	lines = plane->_gen_debug_mesh_lines();
	for (int i = 0; i < 8; i++) {
		EXPECT_FLOAT_EQ(lines[i].y, 2);
	}

	Ref<ConvexPolygonShape> convex;
	convex.instance();
	convex->set_points(pool3({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	EXPECT_TRUE(convex->_gen_debug_mesh_lines().empty());
	// Four equal points: the hull fails to build.
	convex->set_points(pool3({ Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1) }));
	EXPECT_TRUE(convex->_gen_debug_mesh_lines().empty());

	Ref<ConcavePolygonShape> concave;
	concave.instance();
	concave->set_faces(pool3({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }));
	EXPECT_EQ(concave->_gen_debug_mesh_lines().size(), 6);
	EXPECT_TRUE(variant_near(concave->get_faces(), pool3({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) })));
	concave->set_faces(pool3({ Vector3(0, 0, 0), Vector3(1, 0, 0) }));
	ErrorCapture capture;
	EXPECT_TRUE(concave->_gen_debug_mesh_lines().empty());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' (datalen % 3) != 0 ' is true. returned: Vector<Vector3>()");
}

TEST_F(Shape3DTest, DebugMeshIsCachedUntilTheShapeChanges) {
	Ref<SphereShape> sphere;
	sphere.instance();
	Ref<ArrayMesh> mesh = sphere->get_debug_mesh();
	ASSERT_TRUE(mesh.is_valid());
	EXPECT_EQ(sphere->get_debug_mesh(), mesh);
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(mesh->surface_get_primitive_type(0), Mesh::PRIMITIVE_LINES);
	EXPECT_EQ(PoolVector<Vector3>(mesh->surface_get_arrays(0)[Mesh::ARRAY_VERTEX]).size(), 2166);
	// No SceneTree main loop here: no material.
	EXPECT_TRUE(mesh->surface_get_material(0).is_null());

	// A changed shape shows its new size.
	sphere->set_radius(3);
	Ref<ArrayMesh> resized = sphere->get_debug_mesh();
	EXPECT_NE(resized, mesh);
	PoolVector<Vector3> vertices = resized->surface_get_arrays(0)[Mesh::ARRAY_VERTEX];
	EXPECT_TRUE(variant_near(vertices[0], Vector3(0, 0, 3)));

	// Without lines, no surface; points given later show up.
	Ref<ConvexPolygonShape> convex;
	convex.instance();
	EXPECT_EQ(convex->get_debug_mesh()->get_surface_count(), 0);
	convex->set_points(tetrahedron());
	EXPECT_EQ(convex->get_debug_mesh()->get_surface_count(), 1);
}

TEST_F(Shape3DTest, VerticesAreAppendedTransformedAfterTheExistingOnes) {
	Ref<RayShape> ray;
	ray.instance();
	ray->set_length(2);
	PoolVector<Vector3> array = pool3({ Vector3(7, 7, 7) });
	ray->add_vertices_to_array(array, Transform(Basis(), Vector3(1, 0, 0)));
	EXPECT_TRUE(variant_near(array, pool3({ Vector3(7, 7, 7), Vector3(1, 0, 0), Vector3(1, 0, 2) })));

	Ref<ConvexPolygonShape> empty;
	empty.instance();
	empty->add_vertices_to_array(array, Transform());
	EXPECT_EQ(array.size(), 3);
}

TEST_F(Shape3DTest, PropertiesAsSavedAndLoaded) {
	Ref<ConcavePolygonShape> concave;
	concave.instance();
	concave->set("data", two_triangles());
	EXPECT_TRUE(variant_near(concave->get_faces(), two_triangles()));
	List<PropertyInfo> props;
	concave->get_property_list(&props);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		if (p.name == "data") {
			found = true;
			EXPECT_EQ(p.usage, 0x100005u);
		}
	}
	EXPECT_TRUE(found);

	Ref<ConvexPolygonShape> convex;
	convex.instance();
	props.clear();
	convex->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		if (p.name == "points") {
			EXPECT_EQ(p.type, Variant::ARRAY);
		}
	}
	convex->set("points", tetrahedron());
	EXPECT_EQ(convex->get_points().size(), 4);
}

namespace {

// Built through the constructor no kind uses.
class BareShape : public Shape {
public:
	Vector<Vector3> _gen_debug_mesh_lines() override { return Vector<Vector3>(); }
};

} // namespace

TEST_F(Shape3DTest, WithoutAServerOrAnRidNothingIsDereferencedOrFreed) {
	{
		ErrorCapture capture;
		BareShape *bare = memnew(BareShape);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Constructor must not be called!" });
		EXPECT_FALSE(bare->get_rid().is_valid());
		memdelete(bare);
	}

	tree->finish();
	memdelete(tree);
	tree = nullptr;
	memdelete(physics);
	physics = nullptr;
	ErrorCapture capture;
	{
		Ref<Shape> shapes[] = { new_shape<RayShape>(), new_shape<SphereShape>(), new_shape<BoxShape>(), new_shape<CapsuleShape>(),
			new_shape<PlaneShape>(), new_shape<ConvexPolygonShape>(), new_shape<ConcavePolygonShape>() };
		for (Ref<Shape> &s : shapes) {
			EXPECT_FALSE(s->get_rid().is_valid());
		}
		EXPECT_TRUE(Object::cast_to<ConcavePolygonShape>(shapes[6].ptr())->get_faces().size() == 0);
	}
	EXPECT_TRUE(capture.empty());
}
