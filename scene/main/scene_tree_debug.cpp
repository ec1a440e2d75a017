#include "scene/main/scene_tree.h"

#include "core/project_settings.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"

void SceneTree::_read_debug_settings() {
	debug_collisions_color = GLOBAL_DEF("debug/shapes/collision/shape_color", Color(0.0, 0.6, 0.7, 0.5));
	debug_collision_contact_color = GLOBAL_DEF("debug/shapes/collision/contact_color", Color(1.0, 0.2, 0.1, 0.8));
	debug_navigation_color = GLOBAL_DEF("debug/shapes/navigation/geometry_color", Color(0.1, 1.0, 0.7, 0.4));
	debug_navigation_disabled_color = GLOBAL_DEF("debug/shapes/navigation/disabled_geometry_color", Color(1.0, 0.7, 0.1, 0.4));
	max_debug_contacts = GLOBAL_DEF("debug/shapes/collision/max_contacts_displayed", 10000);
}

// Unshaded, see-through and coloured by its vertices, tinted by p_color.
static Ref<SpatialMaterial> make_debug_material(const Color &p_color) {
	Ref<SpatialMaterial> material;
	material.instance();
	material->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	material->set_feature(SpatialMaterial::FEATURE_TRANSPARENT, true);
	material->set_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR, true);
	material->set_flag(SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR, true);
	material->set_albedo(p_color);
	return material;
}

Ref<Material> SceneTree::get_debug_navigation_material() {
	if (debug_navigation_material.is_null()) {
		debug_navigation_material = make_debug_material(debug_navigation_color);
	}
	return debug_navigation_material;
}

Ref<Material> SceneTree::get_debug_navigation_disabled_material() {
	if (debug_navigation_disabled_material.is_null()) {
		debug_navigation_disabled_material = make_debug_material(debug_navigation_disabled_color);
	}
	return debug_navigation_disabled_material;
}

Ref<Material> SceneTree::get_debug_collision_material() {
	if (debug_collision_material.is_null()) {
		debug_collision_material = make_debug_material(debug_collisions_color);
	}
	return debug_collision_material;
}

Ref<ArrayMesh> SceneTree::get_debug_contact_mesh() {
	if (debug_contact_mesh.is_valid()) {
		return debug_contact_mesh;
	}

	debug_contact_mesh.instance();
	Ref<SpatialMaterial> material = make_debug_material(debug_collision_contact_color);

	// An octahedron: a point at 0.1 on each side of each axis.
	static const Vector3 points[6] = {
		Vector3(-0.1, 0, 0), Vector3(0.1, 0, 0),
		Vector3(0, -0.1, 0), Vector3(0, 0.1, 0),
		Vector3(0, 0, -0.1), Vector3(0, 0, 0.1)
	};
	static const int triangles[24] = {
		0, 2, 4, 0, 3, 4, 1, 2, 4, 1, 3, 4,
		0, 2, 5, 0, 3, 5, 1, 2, 5, 1, 3, 5
	};

	PoolVector3Array vertices;
	for (int i = 0; i < 6; i++) {
		vertices.push_back(points[i]);
	}
	PoolIntArray indices;
	for (int i = 0; i < 24; i++) {
		indices.push_back(triangles[i]);
	}

	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	arrays[Mesh::ARRAY_INDEX] = indices;

	debug_contact_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
	debug_contact_mesh->surface_set_material(0, material);

	return debug_contact_mesh;
}
