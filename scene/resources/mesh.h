#ifndef SCENE_RESOURCES_MESH_H
#define SCENE_RESOURCES_MESH_H

// Meshes: resources of surfaces, each a primitive list of vertex arrays with
// a material. ArrayMesh is the mesh built from arrays lists.

#include "core/math/aabb.h"
#include "core/resource.h"
#include "scene/resources/material.h"

class Mesh : public Resource {
	ZVCLASS(Mesh, Resource);

public:
	// The slots of an arrays list, and the primitive of a surface; the
	// visual server's values.
	enum ArrayType {
		ARRAY_VERTEX = 0,
		ARRAY_NORMAL = 1,
		ARRAY_TANGENT = 2,
		ARRAY_COLOR = 3,
		ARRAY_TEX_UV = 4,
		ARRAY_TEX_UV2 = 5,
		ARRAY_BONES = 6,
		ARRAY_WEIGHTS = 7,
		ARRAY_INDEX = 8,
		ARRAY_MAX = 9
	};

	enum ArrayFormat {
		ARRAY_COMPRESS_BASE = ARRAY_INDEX + 1,
		ARRAY_COMPRESS_DEFAULT = 97792,
	};

	enum PrimitiveType {
		PRIMITIVE_POINTS = 0,
		PRIMITIVE_LINES = 1,
		PRIMITIVE_LINE_STRIP = 2,
		PRIMITIVE_LINE_LOOP = 3,
		PRIMITIVE_TRIANGLES = 4,
		PRIMITIVE_TRIANGLE_STRIP = 5,
		PRIMITIVE_TRIANGLE_FAN = 6,
	};

	virtual int get_surface_count() const = 0;
	virtual Ref<Material> surface_get_material(int p_idx) const = 0;
};

class ArrayMesh : public Mesh {
	ZVCLASS(ArrayMesh, Mesh);

	struct Surface {
		String name;
		AABB aabb;
		Ref<Material> material;
		bool is_2d = false;
		// Kept here until the server packs surfaces from arrays.
		PrimitiveType primitive = PRIMITIVE_TRIANGLES;
		uint32_t format = 0;
		Array arrays;
	};

	Vector<Surface> surfaces;
	RID mesh;
	AABB aabb;

public:
	void add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes = Array(), uint32_t p_flags = ARRAY_COMPRESS_DEFAULT);

	int get_surface_count() const override { return surfaces.size(); }
	Array surface_get_arrays(int p_surface) const;
	uint32_t surface_get_format(int p_idx) const;
	PrimitiveType surface_get_primitive_type(int p_idx) const;
	void surface_set_material(int p_idx, const Ref<Material> &p_material);
	Ref<Material> surface_get_material(int p_idx) const override;

	AABB get_aabb() const { return aabb; }
	RID get_rid() const override { return mesh; }
	String get_base_extension() const override { return "mesh"; }

	ArrayMesh();
	~ArrayMesh();
};

VARIANT_ENUM_CAST(Mesh::PrimitiveType)

#endif // SCENE_RESOURCES_MESH_H
