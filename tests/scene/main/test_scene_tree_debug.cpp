// Settings the tree registers, debug colours, materials and the contact mesh.

#include "scene/scene_fixture.h"

#include "scene/resources/material.h"
#include "scene/resources/mesh.h"

void register_scene_tree_class(); // test_scene_tree_loop.cpp

namespace {

class SceneTreeDebug : public SceneTest {
protected:
	void SetUp() override {
		register_scene_tree_class();
		SceneTest::SetUp();
	}
};

TEST_F(SceneTreeDebug, SettingsAndColours) {
	EXPECT_EQ(Color(0.0, 0.6, 0.7, 0.5), tree->get_debug_collisions_color());
	EXPECT_EQ(Color(1.0, 0.2, 0.1, 0.8), tree->get_debug_collision_contact_color());
	EXPECT_EQ(Color(0.1, 1.0, 0.7, 0.4), tree->get_debug_navigation_color());
	EXPECT_EQ(Color(1.0, 0.7, 0.1, 0.4), tree->get_debug_navigation_disabled_color());
	EXPECT_EQ(10000, tree->get_max_debug_contacts());

	EXPECT_EQ(Variant(2048), GLOBAL_GET("rendering/quality/reflections/atlas_size"));
	EXPECT_EQ(Variant(8), GLOBAL_GET("rendering/quality/reflections/atlas_subdiv"));
	EXPECT_EQ(Variant(true), GLOBAL_GET("rendering/quality/depth/hdr"));
	EXPECT_EQ(Variant(false), GLOBAL_GET("rendering/quality/depth/hdr.mobile"));
	EXPECT_EQ(Variant(true), GLOBAL_GET("physics/common/enable_object_picking"));
	EXPECT_TRUE(root->get_physics_object_picking());

	List<PropertyInfo> props;
	settings->get_property_list(&props);
	bool found = false;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "rendering/quality/filters/msaa") {
			found = true;
			EXPECT_EQ(PROPERTY_HINT_ENUM, E->get().hint);
			EXPECT_EQ("Disabled,2x,4x,8x,16x", E->get().hint_string);
		}
	}
	EXPECT_TRUE(found);
}

TEST_F(SceneTreeDebug, MaterialsAreBuiltOnceWithTheColourOfTheMoment) {
	Ref<Material> first = tree->get_debug_collision_material();
	tree->set_debug_collisions_color(Color(1, 0, 0, 1));
	EXPECT_EQ(first, tree->get_debug_collision_material());
	Ref<SpatialMaterial> sm = first;
	ASSERT_TRUE(sm.is_valid());
	EXPECT_EQ(Color(0.0, 0.6, 0.7, 0.5), sm->get_albedo());
	EXPECT_EQ(Color(1, 0, 0, 1), tree->get_debug_collisions_color());
	EXPECT_NE(tree->get_debug_navigation_material(), tree->get_debug_navigation_disabled_material());
}

TEST_F(SceneTreeDebug, ContactMeshIsAnOctahedron) {
	Ref<ArrayMesh> mesh = tree->get_debug_contact_mesh();
	ASSERT_TRUE(mesh.is_valid());
	EXPECT_EQ(mesh, tree->get_debug_contact_mesh());
	ASSERT_EQ(1, mesh->get_surface_count());
	EXPECT_EQ(Mesh::PRIMITIVE_TRIANGLES, mesh->surface_get_primitive_type(0));
	EXPECT_EQ(97792u, mesh->surface_get_format(0) & 97792u);

	Array arrays = mesh->surface_get_arrays(0);
	PoolVector3Array vertices = arrays[Mesh::ARRAY_VERTEX];
	const Vector3 want[6] = { Vector3(-0.1, 0, 0), Vector3(0.1, 0, 0), Vector3(0, -0.1, 0), Vector3(0, 0.1, 0), Vector3(0, 0, -0.1), Vector3(0, 0, 0.1) };
	ASSERT_EQ(6, vertices.size());
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(want[i], vertices[i]);
	}
	PoolIntArray indices = arrays[Mesh::ARRAY_INDEX];
	const int tris[24] = { 0, 2, 4, 0, 3, 4, 1, 2, 4, 1, 3, 4, 0, 2, 5, 0, 3, 5, 1, 2, 5, 1, 3, 5 };
	ASSERT_EQ(24, indices.size());
	for (int i = 0; i < 24; i++) {
		EXPECT_EQ(tris[i], indices[i]);
	}

	Ref<SpatialMaterial> material = mesh->surface_get_material(0);
	ASSERT_TRUE(material.is_valid());
	EXPECT_TRUE(material->get_flag(SpatialMaterial::FLAG_UNSHADED));
	EXPECT_TRUE(material->get_feature(SpatialMaterial::FEATURE_TRANSPARENT));
	EXPECT_TRUE(material->get_flag(SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR));
	EXPECT_TRUE(material->get_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR));
	EXPECT_EQ(Color(1.0, 0.2, 0.1, 0.8), material->get_albedo());
	// Only the mesh holds it.
	EXPECT_EQ(2, material->reference_get_count());
}

} // namespace
