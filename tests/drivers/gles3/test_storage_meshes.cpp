#include "tests/drivers/gles3/recording_instance.h"
#include "tests/drivers/gles3/storage_fixture.h"

#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef RasterizerStorageGLES3::Surface Surface;
typedef VisualServer VS;

class MeshTest : public StorageTest {
protected:
	std::vector<RID> owned;

	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
	}

	void TearDown() override {
		if (storage) {
			for (RID rid : owned) {
				storage->free(rid);
			}
		}
		StorageTest::TearDown();
	}

	RID make_mesh() {
		owned.push_back(storage->mesh_create());
		return owned.back();
	}

	RID make_skeleton(int p_bones) {
		owned.insert(owned.begin(), storage->skeleton_create());
		storage->skeleton_allocate(owned.front(), p_bones, false);
		return owned.front();
	}

	Surface *surface(RID p_mesh, int p_index) {
		return storage->mesh_owner.get(p_mesh)->surfaces[p_index];
	}

	template <class T>
	static PoolVector<uint8_t> bytes(const std::vector<T> &p_values) {
		PoolVector<uint8_t> out;
		out.resize(p_values.size() * sizeof(T));
		if (!p_values.empty()) {
			memcpy(out.write().ptr(), p_values.data(), out.size());
		}
		return out;
	}

	static PoolVector<uint8_t> zeros(int p_size) {
		return bytes(std::vector<uint8_t>(p_size, 0));
	}

	template <class T>
	static std::vector<T> values(const PoolVector<uint8_t> &p_bytes) {
		std::vector<T> out(p_bytes.size() / sizeof(T));
		if (!out.empty()) {
			memcpy(out.data(), p_bytes.read().ptr(), out.size() * sizeof(T));
		}
		return out;
	}

	template <class T>
	static std::vector<T> buffer_contents(GLenum p_target, uint32_t p_buffer) {
		glBindBuffer(p_target, p_buffer);
		GLint size = 0;
		glGetBufferParameteriv(p_target, GL_BUFFER_SIZE, &size);
		std::vector<T> out(size / sizeof(T));
		glGetBufferSubData(p_target, 0, size, out.data());
		glBindBuffer(p_target, 0);
		return out;
	}

	// A surface of p_vertex_count zeroed vertices in p_format.
	void add_zeroed(RID p_mesh, uint32_t p_format, int p_vertex_count, int p_stride, const AABB &p_aabb = AABB(), const Vector<AABB> &p_bones = Vector<AABB>()) {
		storage->mesh_add_surface(p_mesh, p_format, VS::PRIMITIVE_TRIANGLES, zeros(p_vertex_count * p_stride), p_vertex_count, PoolVector<uint8_t>(), 0, p_aabb, Vector<PoolVector<uint8_t>>(), p_bones);
	}
};

} // namespace

TEST_F(MeshTest, RefusesFormatsWithoutVertexOrWithHalfASkeleton) {
	struct Case {
		uint32_t format;
		const char *text;
		const char *explanation;
	};
	const char *bones_text = "Condition ' (p_format & bones_weight) && (p_format & bones_weight) != bones_weight ' is true.";
	const char *bones_explanation = "Array must have both bones and weights in format or none.";
	const Case cases[] = {
		{ VS::ARRAY_FORMAT_NORMAL, "Condition ' !(p_format & VisualServer::ARRAY_FORMAT_VERTEX) ' is true.", "" },
		{ VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_BONES, bones_text, bones_explanation },
		{ VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_WEIGHTS, bones_text, bones_explanation },
	};
	RID mesh = make_mesh();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		ErrorCapture capture;
		storage->mesh_add_surface(mesh, c.format, VS::PRIMITIVE_TRIANGLES, zeros(3 * 32), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, c.text);
		EXPECT_EQ(capture.errors[0].explanation, c.explanation);
		EXPECT_EQ(storage->mesh_get_surface_count(mesh), 0);
	}

	// The explanation is gone once a check passes.
	ErrorCapture capture;
	storage->mesh_add_surface(mesh, VS::ARRAY_FORMAT_VERTEX, VS::PRIMITIVE_TRIANGLES, zeros(1), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' array.size() != array_size ' is true.");
	EXPECT_EQ(capture.errors[0].explanation, "");
}

TEST_F(MeshTest, LayoutFollowsFormatAndPacking) {
	const uint32_t V = VS::ARRAY_FORMAT_VERTEX, N = VS::ARRAY_FORMAT_NORMAL, UV = VS::ARRAY_FORMAT_TEX_UV;
	const uint32_t SKIN = VS::ARRAY_FORMAT_BONES | VS::ARRAY_FORMAT_WEIGHTS;
	const uint32_t ALL = V | N | VS::ARRAY_FORMAT_TANGENT | VS::ARRAY_FORMAT_COLOR | UV | VS::ARRAY_FORMAT_TEX_UV2 | SKIN;
	struct Case {
		uint32_t format;
		int stride;
		GLenum vertex_type;
		int vertex_size;
	};
	const Case cases[] = {
		{ V | N | UV, 32, GL_FLOAT, 3 },
		{ V | N | UV | VS::ARRAY_COMPRESS_DEFAULT, 16, GL_HALF_FLOAT, 4 },
		{ V | VS::ARRAY_FLAG_USE_2D_VERTICES, 8, GL_FLOAT, 2 },
		{ V | VS::ARRAY_FLAG_USE_2D_VERTICES | VS::ARRAY_COMPRESS_VERTEX, 4, GL_HALF_FLOAT, 2 },
		{ V | SKIN, 32, GL_FLOAT, 3 },
		{ V | SKIN | VS::ARRAY_FLAG_USE_16_BIT_BONES | VS::ARRAY_COMPRESS_WEIGHTS, 28, GL_FLOAT, 3 },
		// Bone and index compression bits are not consulted.
		{ V | SKIN | VS::ARRAY_COMPRESS_BONES, 32, GL_FLOAT, 3 },
		{ ALL | VS::ARRAY_COMPRESS_DEFAULT, 40, GL_HALF_FLOAT, 4 },
	};
	RID mesh = make_mesh();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		add_zeroed(mesh, c.format, 3, c.stride);
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
		const Surface *s = surface(mesh, 0);
		EXPECT_EQ(s->attribs[VS::ARRAY_VERTEX].stride, c.stride);
		EXPECT_EQ(s->attribs[VS::ARRAY_VERTEX].type, c.vertex_type);
		EXPECT_EQ(s->attribs[VS::ARRAY_VERTEX].size, c.vertex_size);
		storage->mesh_remove_surface(mesh, 0);
	}

	// Offsets accumulate in array order; packed normals and colours are
	// normalized, bones are integers.
	add_zeroed(mesh, ALL | VS::ARRAY_COMPRESS_DEFAULT, 1, 40);
	const Surface *s = surface(mesh, 0);
	const uint32_t offsets[] = { 0, 8, 12, 16, 20, 24, 28, 32 };
	for (int i = 0; i < VS::ARRAY_INDEX; i++) {
		EXPECT_EQ(s->attribs[i].offset, offsets[i]) << i;
		EXPECT_EQ(s->attribs[i].stride, 40) << i;
	}
	EXPECT_TRUE(s->attribs[VS::ARRAY_NORMAL].normalized);
	EXPECT_EQ(s->attribs[VS::ARRAY_NORMAL].type, GLenum(GL_BYTE));
	EXPECT_TRUE(s->attribs[VS::ARRAY_COLOR].normalized);
	EXPECT_FALSE(s->attribs[VS::ARRAY_TEX_UV].normalized);
	EXPECT_TRUE(s->attribs[VS::ARRAY_BONES].integer);
	EXPECT_EQ(s->attribs[VS::ARRAY_BONES].type, GLenum(GL_UNSIGNED_BYTE));
	EXPECT_EQ(s->attribs[VS::ARRAY_WEIGHTS].type, GLenum(GL_UNSIGNED_SHORT));
	EXPECT_TRUE(s->attribs[VS::ARRAY_WEIGHTS].normalized);

	// Format bit 20 asks for a vertex buffer that changes often.
	const uint32_t dynamic = 1 << 20;
	for (uint32_t format : { V, V | dynamic }) {
		add_zeroed(mesh, format, 1, 12);
		glBindBuffer(GL_ARRAY_BUFFER, surface(mesh, 1)->vertex_buffer);
		GLint usage = 0;
		glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		EXPECT_EQ(usage, (format & dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
		storage->mesh_remove_surface(mesh, 1);
	}
}

TEST_F(MeshTest, ShortPackedPositionsAreWidened) {
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_COMPRESS_VERTEX | VS::ARRAY_FORMAT_TEX_UV | VS::ARRAY_COMPRESS_TEX_UV;
	// Two vertices of three half-float coordinates and a half-float UV.
	const std::vector<uint16_t> short_data = { 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0x9999, 0xAAAA };
	RID mesh = make_mesh();
	storage->mesh_add_surface(mesh, format, VS::PRIMITIVE_POINTS, bytes(short_data), 2, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
	EXPECT_EQ(storage->mesh_surface_get_array_len(mesh, 0), 2);
	EXPECT_EQ(values<uint16_t>(storage->mesh_surface_get_array(mesh, 0)),
			(std::vector<uint16_t>{ 0x1111, 0x2222, 0x3333, 0x3C00, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0x3C00, 0x9999, 0xAAAA }));

	// Unpacked positions and blend shapes must come whole.
	ErrorCapture capture;
	storage->mesh_add_surface(mesh, VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_TEX_UV, VS::PRIMITIVE_POINTS, zeros(2 * 18), 2, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' array.size() != array_size ' is true." });

	RID shaped = make_mesh();
	storage->mesh_set_blend_shape_count(shaped, 1);
	Vector<PoolVector<uint8_t>> shapes;
	shapes.push_back(bytes(short_data));
	capture.clear();
	storage->mesh_add_surface(shaped, format, VS::PRIMITIVE_POINTS, bytes(short_data), 2, PoolVector<uint8_t>(), 0, AABB(), shapes, Vector<AABB>());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_blend_shapes[i].size() != array_size ' is true." });
	EXPECT_EQ(storage->mesh_get_surface_count(shaped), 0);
}

TEST_F(MeshTest, IndexWidthFollowsTheVertexCount) {
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_INDEX | VS::ARRAY_COMPRESS_INDEX;
	struct Case {
		int vertices;
		GLenum type;
		int index_bytes;
	};
	const Case cases[] = { { 65535, GL_UNSIGNED_SHORT, 2 }, { 65536, GL_UNSIGNED_INT, 4 } };
	RID mesh = make_mesh();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.vertices);
		PoolVector<uint8_t> indices = zeros(3 * c.index_bytes);
		indices.write()[0] = 7;
		storage->mesh_add_surface(mesh, format, VS::PRIMITIVE_TRIANGLES, zeros(c.vertices * 12), c.vertices, indices, 3, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
		EXPECT_EQ(surface(mesh, 0)->attribs[VS::ARRAY_INDEX].type, c.type);
		EXPECT_EQ(storage->mesh_surface_get_array_index_len(mesh, 0), 3);
		EXPECT_EQ(storage->mesh_surface_get_index_array(mesh, 0)[0], 7);
		EXPECT_EQ(storage->mesh_surface_get_index_array(mesh, 0).size(), 3 * c.index_bytes);
		storage->mesh_remove_surface(mesh, 0);
	}

	// Indices need the index bit; with it, a count of 0 still makes a buffer.
	ErrorCapture capture;
	storage->mesh_add_surface(mesh, VS::ARRAY_FORMAT_VERTEX, VS::PRIMITIVE_TRIANGLES, zeros(36), 3, zeros(6), 3, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_index_array.size() != index_array_size ' is true." });
	storage->mesh_add_surface(mesh, format, VS::PRIMITIVE_TRIANGLES, zeros(36), 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
	EXPECT_NE(surface(mesh, 0)->index_buffer, 0u);
	capture.clear();
	EXPECT_EQ(storage->mesh_surface_get_index_array(mesh, 0).size(), 0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' surface->index_array_len == 0 ' is true. returned: PoolVector<uint8_t>()" });
}

TEST_F(MeshTest, WireframeCoversWholeTriangles) {
	storage->set_debug_generate_wireframes(true);
	struct Case {
		const char *name;
		int vertices;
		std::vector<uint16_t> indices;
		std::vector<uint32_t> lines;
	};
	const std::vector<uint32_t> two_triangles = { 0, 1, 1, 2, 2, 0, 3, 4, 4, 5, 5, 3 };
	const Case cases[] = {
		{ "six vertices", 6, {}, two_triangles },
		{ "seven vertices", 7, {}, two_triangles },
		{ "indexed, one index left over", 4, { 2, 1, 0, 0, 3, 2, 1 }, { 2, 1, 1, 0, 0, 2, 0, 3, 3, 2, 2, 0 } },
		{ "two vertices", 2, {}, {} },
	};
	RID mesh = make_mesh();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const uint32_t format = VS::ARRAY_FORMAT_VERTEX | (c.indices.empty() ? 0 : VS::ARRAY_FORMAT_INDEX);
		storage->mesh_add_surface(mesh, format, VS::PRIMITIVE_TRIANGLES, zeros(c.vertices * 12), c.vertices, bytes(c.indices), c.indices.size(), AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		ASSERT_EQ(storage->mesh_get_surface_count(mesh), 1);
		const Surface *s = surface(mesh, 0);
		EXPECT_EQ(s->wireframe_index_count, int(c.lines.size()));
		EXPECT_EQ(buffer_contents<uint32_t>(GL_ELEMENT_ARRAY_BUFFER, s->wireframe_index_buffer), c.lines);
		EXPECT_NE(s->wireframe_vertex_array, 0u);
		storage->mesh_remove_surface(mesh, 0);
	}

	// Only triangle lists get one, and only while the flag is on.
	storage->mesh_add_surface(mesh, VS::ARRAY_FORMAT_VERTEX, VS::PRIMITIVE_TRIANGLE_STRIP, zeros(72), 6, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	storage->set_debug_generate_wireframes(false);
	add_zeroed(mesh, VS::ARRAY_FORMAT_VERTEX, 6, 12);
	EXPECT_EQ(surface(mesh, 0)->wireframe_index_buffer, 0u);
	EXPECT_EQ(surface(mesh, 1)->wireframe_index_buffer, 0u);
}

TEST_F(MeshTest, RegionUpdatesStayInsideTheVertexData) {
	RID mesh = make_mesh();
	add_zeroed(mesh, VS::ARRAY_FORMAT_VERTEX, 2, 12);
	struct Case {
		int offset;
		int size;
		const char *error;
	};
	const Case cases[] = {
		{ 20, 4, nullptr },
		{ 0, 24, nullptr },
		{ 22, 4, "Condition ' p_offset + total_size > mesh->surfaces[p_surface]->array_byte_size ' is true." },
		{ -4, 4, "Condition ' p_offset < 0 ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.offset);
		PoolVector<uint8_t> before = storage->mesh_surface_get_array(mesh, 0);
		std::vector<uint8_t> data(c.size, uint8_t(c.offset + 100));
		ErrorCapture capture;
		storage->mesh_surface_update_region(mesh, 0, c.offset, bytes(data));
		std::vector<uint8_t> after = values<uint8_t>(storage->mesh_surface_get_array(mesh, 0));
		if (c.error) {
			EXPECT_EQ(capture.texts(), std::vector<std::string>{ c.error });
			EXPECT_EQ(after, values<uint8_t>(before));
		} else {
			EXPECT_TRUE(capture.empty());
			EXPECT_EQ(std::vector<uint8_t>(after.begin() + c.offset, after.begin() + c.offset + c.size), data);
		}
	}
}

TEST_F(MeshTest, BoundsPreferCustomThenSkinnedThenSurfaceBoxes) {
	const AABB a(Vector3(1, 1, 1), Vector3(1, 1, 1));
	const AABB b(Vector3(-3, 2, 2), Vector3(1, 2, 1));
	const uint32_t skinned = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_BONES | VS::ARRAY_FORMAT_WEIGHTS;
	RID mesh = make_mesh();
	Vector<AABB> bones;
	bones.push_back(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	bones.push_back(AABB(Vector3(0, 0, 0), Vector3(-1, 1, 1))); // unused bone
	add_zeroed(mesh, skinned, 3, 32, a, bones);
	add_zeroed(mesh, VS::ARRAY_FORMAT_VERTEX, 3, 12, b);
	const AABB both = a.merge(b);

	RID empty_skeleton = make_skeleton(0);
	RID skeleton = make_skeleton(2);
	Transform moved;
	moved.origin = Vector3(10, 0, 0);
	storage->skeleton_bone_set_transform(skeleton, 0, moved);
	storage->skeleton_bone_set_transform(skeleton, 1, Transform());

	EXPECT_EQ(storage->mesh_get_aabb(mesh, RID()), both);
	EXPECT_EQ(storage->mesh_get_aabb(mesh, empty_skeleton), both);
	EXPECT_EQ(storage->mesh_get_aabb(mesh, skeleton), AABB(Vector3(10, 0, 0), Vector3(1, 1, 1)).merge(b));

	// A surface naming more bones than the skeleton has is left out, and
	// the origin does not sneak in through it.
	RID one_bone = make_skeleton(1);
	ErrorCapture capture;
	EXPECT_EQ(storage->mesh_get_aabb(mesh, one_bone), b);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' bs > sbs ' is true. Continuing..:" });

	const AABB custom(Vector3(5, 5, 5), Vector3(1, 1, 1));
	storage->mesh_set_custom_aabb(mesh, custom);
	EXPECT_EQ(storage->mesh_get_aabb(mesh, skeleton), custom);
	EXPECT_EQ(storage->mesh_get_custom_aabb(mesh), custom);
}

TEST_F(MeshTest, SurfaceChangesReachInstancesAndMemoryCounts) {
	RID mesh = make_mesh();
	EXPECT_EQ(storage->get_base_type(mesh), VS::INSTANCE_MESH);
	RecordingInstance instance;
	instance.attach(storage, VS::INSTANCE_MESH, mesh);
	const uint64_t start_mem = storage->info.vertex_mem;

	storage->mesh_set_blend_shape_count(mesh, 1);
	Vector<PoolVector<uint8_t>> shapes;
	shapes.push_back(zeros(36));
	storage->mesh_add_surface(mesh, VS::ARRAY_FORMAT_VERTEX, VS::PRIMITIVE_TRIANGLES, zeros(36), 3, PoolVector<uint8_t>(), 0, AABB(Vector3(), Vector3(1, 1, 1)), shapes, Vector<AABB>());
	storage->mesh_add_surface(mesh, VS::ARRAY_FORMAT_VERTEX, VS::PRIMITIVE_TRIANGLES, zeros(36), 3, PoolVector<uint8_t>(), 0, AABB(Vector3(), Vector3(2, 2, 2)), shapes, Vector<AABB>());
	EXPECT_EQ(instance.changed, 2);
	EXPECT_EQ(storage->info.vertex_mem, start_mem + 2 * 72);
	EXPECT_EQ(storage->mesh_surface_get_blend_shapes(mesh, 1).size(), 1);

	ErrorCapture capture;
	storage->mesh_set_blend_shape_count(mesh, 2);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' mesh->surfaces.size() != 0 ' is true." });

	storage->mesh_remove_surface(mesh, 0);
	EXPECT_EQ(storage->mesh_surface_get_aabb(mesh, 0).size, Vector3(2, 2, 2));
	EXPECT_EQ(instance.material_changed, 1);
	EXPECT_EQ(instance.changed, 3);
	EXPECT_EQ(storage->info.vertex_mem, start_mem + 72);

	storage->free(mesh);
	owned.clear();
	EXPECT_EQ(instance.removed, 1);
	EXPECT_FALSE(instance.dependency_link.in_list());
	EXPECT_EQ(storage->info.vertex_mem, start_mem);
}

TEST_F(MeshTest, MissingMeshesAndSurfacesAnswerNeutralValues) {
	RID mesh = make_mesh();
	add_zeroed(mesh, VS::ARRAY_FORMAT_VERTEX, 3, 12);
	RID gone = storage->mesh_create();
	storage->free(gone);

	ErrorCapture capture;
	EXPECT_EQ(storage->mesh_surface_get_primitive_type(gone, 0), VS::PRIMITIVE_MAX);
	EXPECT_EQ(capture.last().text, "Condition ' !mesh ' is true. returned: VisualServer::PRIMITIVE_MAX");
	EXPECT_EQ(storage->mesh_surface_get_blend_shapes(gone, 0).size(), 0);
	EXPECT_EQ(capture.last().text, "Condition ' !mesh ' is true. returned: Vector<PoolVector<uint8_t> >()");
	EXPECT_EQ(storage->mesh_get_blend_shape_mode(gone), VS::BLEND_SHAPE_MODE_NORMALIZED);
	EXPECT_EQ(capture.last().text, "Condition ' !mesh ' is true. returned: VisualServer::BLEND_SHAPE_MODE_NORMALIZED");
	EXPECT_EQ(storage->mesh_surface_get_format(mesh, 1), 0u);
	EXPECT_EQ(capture.last().text, "Index p_surface=1 out of size (mesh->surfaces.size()=1)");
	EXPECT_EQ(storage->mesh_surface_get_array(mesh, -1).size(), 0);
	EXPECT_EQ(capture.last().text, "Index p_surface=-1 out of size (mesh->surfaces.size()=1)");

	// Clearing removes every surface; clearing again does nothing.
	storage->mesh_clear(mesh);
	EXPECT_EQ(storage->mesh_get_surface_count(mesh), 0);
	capture.clear();
	storage->mesh_clear(mesh);
	EXPECT_TRUE(capture.empty());
}

TEST_F(MeshTest, MaterialChangesReachInstancesOnce) {
	RID mesh = make_mesh();
	add_zeroed(mesh, VS::ARRAY_FORMAT_VERTEX, 3, 12);
	RecordingInstance instance;
	instance.attach(storage, VS::INSTANCE_MESH, mesh);
	RID material = storage->material_create();
	owned.push_back(material);
	const RasterizerStorageGLES3::Material *m = storage->material_owner.get(material);
	Surface *s = surface(mesh, 0);

	storage->mesh_surface_set_material(mesh, 0, material);
	EXPECT_EQ(instance.material_changed, 1);
	EXPECT_EQ(storage->mesh_surface_get_material(mesh, 0), material);
	EXPECT_TRUE(m->geometry_owners.has(s));
	storage->mesh_surface_set_material(mesh, 0, material);
	EXPECT_EQ(instance.material_changed, 1);

	// The material reaches the instances through the surface.
	s->material_changed_notify();
	EXPECT_EQ(instance.material_changed, 2);

	storage->mesh_surface_set_material(mesh, 0, RID());
	EXPECT_EQ(instance.material_changed, 3);
	EXPECT_FALSE(m->geometry_owners.has(s));

	// Removing a surface lets go of its material.
	storage->mesh_surface_set_material(mesh, 0, material);
	storage->mesh_remove_surface(mesh, 0);
	EXPECT_TRUE(m->geometry_owners.empty());
}

TEST_F(MeshTest, DependenciesNeedAMeshOfTheRightKind) {
	RID mesh = make_mesh();
	RID skeleton = make_skeleton(1);
	RecordingInstance instance;
	instance.storage = storage;
	struct Case {
		VS::InstanceType type;
		RID base;
		std::vector<std::string> texts;
	};
	const Case cases[] = {
		{ VS::INSTANCE_NONE, mesh, { "Method/Function Failed." } },
		{ VS::INSTANCE_MESH, skeleton, { "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null", "Condition ' !inst ' is true." } },
		{ VS::INSTANCE_MESH, RID(), { "Condition ' !inst ' is true." } },
		{ VS::INSTANCE_LIGHT, mesh, { "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null", "Condition ' !inst ' is true." } },
		{ VS::INSTANCE_GI_PROBE, mesh, { "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null", "Condition ' !inst ' is true." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		instance.base_type = c.type;
		ErrorCapture capture;
		storage->instance_add_dependency(c.base, &instance);
		EXPECT_EQ(capture.texts(), c.texts);
		capture.clear();
		storage->instance_remove_dependency(c.base, &instance);
		EXPECT_EQ(capture.texts(), c.texts);
		EXPECT_FALSE(instance.dependency_link.in_list());
	}

	// A second add of a linked instance is refused by the list itself.
	instance.attach(storage, VS::INSTANCE_MESH, mesh);
	ErrorCapture capture;
	storage->instance_add_dependency(mesh, &instance);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_elem->_root ' is true." });
	storage->instance_remove_dependency(mesh, &instance);
	EXPECT_FALSE(instance.dependency_link.in_list());
}
