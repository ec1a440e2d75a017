#include "tests/drivers/gles3/storage_fixture.h"

#include "tests/drivers/gles3/recording_instance.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class MultiMeshTest : public StorageTest {
protected:
	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
	}

	RasterizerStorageGLES3::MultiMesh *record(RID p_multimesh) {
		return storage->multimesh_owner.get(p_multimesh);
	}

	// The instance buffer as the GPU holds it.
	std::vector<float> buffer_floats(RID p_multimesh) {
		glBindBuffer(GL_ARRAY_BUFFER, record(p_multimesh)->buffer);
		GLint size = 0;
		glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
		std::vector<float> out(size / sizeof(float));
		glGetBufferSubData(GL_ARRAY_BUFFER, 0, size, out.data());
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		return out;
	}

	static std::vector<uint8_t> slot_bytes(const float *p_slot) {
		std::vector<uint8_t> out(4);
		memcpy(out.data(), p_slot, 4);
		return out;
	}
};

void expect_aabb_near(const AABB &p_actual, const AABB &p_expected) {
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(p_actual.position[i], p_expected.position[i], 1e-5) << "position " << i;
		EXPECT_NEAR(p_actual.size[i], p_expected.size[i], 1e-5) << "size " << i;
	}
}

} // namespace

TEST_F(MultiMeshTest, StrideFollowsBothFormats) {
	struct Case {
		VisualServer::MultimeshTransformFormat transform;
		VisualServer::MultimeshColorFormat color;
		int stride;
	};
	const Case cases[] = {
		{ VisualServer::MULTIMESH_TRANSFORM_2D, VisualServer::MULTIMESH_COLOR_NONE, 8 },
		{ VisualServer::MULTIMESH_TRANSFORM_2D, VisualServer::MULTIMESH_COLOR_8BIT, 9 },
		{ VisualServer::MULTIMESH_TRANSFORM_2D, VisualServer::MULTIMESH_COLOR_FLOAT, 12 },
		{ VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_NONE, 12 },
		{ VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_8BIT, 13 },
		{ VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_FLOAT, 16 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.stride);
		RID mm = storage->multimesh_create();
		storage->multimesh_allocate(mm, 3, c.transform, c.color);
		RasterizerStorageGLES3::MultiMesh *m = record(mm);
		EXPECT_EQ(m->xform_floats + m->color_floats, c.stride);
		EXPECT_EQ(m->data.size(), 3 * c.stride);
		storage->update_dirty_multimeshes();
		EXPECT_EQ(buffer_floats(mm).size(), size_t(3 * c.stride));
		EXPECT_TRUE(storage->free(mm));
	}
}

TEST_F(MultiMeshTest, FloatColoursAndTransformsReachTheBuffer) {
	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 100, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_FLOAT);
	storage->multimesh_instance_set_color(mm, 99, Color(0.1, 0.2, 0.3, 0.4));
	Transform xform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
	storage->multimesh_instance_set_transform(mm, 1, xform);
	storage->update_dirty_multimeshes();

	std::vector<float> gpu = buffer_floats(mm);
	ASSERT_EQ(gpu.size(), 1600u);
	EXPECT_EQ(std::vector<float>(gpu.begin() + 1596, gpu.end()), (std::vector<float>{ 0.1f, 0.2f, 0.3f, 0.4f }));
	EXPECT_EQ(std::vector<float>(gpu.begin() + 16, gpu.begin() + 32),
			(std::vector<float>{ 1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 1, 1, 1, 1 }));
	// Untouched instances keep the identity and white.
	EXPECT_EQ(std::vector<float>(gpu.begin(), gpu.begin() + 16),
			(std::vector<float>{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1 }));
	EXPECT_EQ(storage->multimesh_instance_get_transform(mm, 1), xform);
	EXPECT_EQ(storage->multimesh_instance_get_color(mm, 99), Color(0.1, 0.2, 0.3, 0.4));
	storage->free(mm);
}

TEST_F(MultiMeshTest, EightBitColoursAreStoredAsBytes) {
	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 2, VisualServer::MULTIMESH_TRANSFORM_2D, VisualServer::MULTIMESH_COLOR_8BIT);
	storage->multimesh_instance_set_color(mm, 1, Color(2.0, -1.0, 0.5, 1.0));
	storage->update_dirty_multimeshes();

	// White is the all-ones pattern, which float arithmetic would not keep.
	std::vector<float> gpu = buffer_floats(mm);
	ASSERT_EQ(gpu.size(), 18u);
	EXPECT_EQ(slot_bytes(&gpu[8]), (std::vector<uint8_t>{ 255, 255, 255, 255 }));
	EXPECT_EQ(slot_bytes(&gpu[17]), (std::vector<uint8_t>{ 255, 0, 127, 255 }));
	EXPECT_EQ(storage->multimesh_instance_get_color(mm, 1), Color(1.0, 0.0, 127 / 255.0f, 1.0));
	EXPECT_EQ(storage->multimesh_instance_get_color(mm, 0), Color(1, 1, 1, 1));
	storage->free(mm);
}

TEST_F(MultiMeshTest, TwoDimensionalLayout) {
	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 1, VisualServer::MULTIMESH_TRANSFORM_2D, VisualServer::MULTIMESH_COLOR_NONE);
	Transform2D xform(1, 2, 3, 4, 5, 6);
	storage->multimesh_instance_set_transform_2d(mm, 0, xform);
	storage->update_dirty_multimeshes();
	EXPECT_EQ(buffer_floats(mm), (std::vector<float>{ 1, 3, 0, 5, 2, 4, 0, 6 }));
	EXPECT_EQ(storage->multimesh_instance_get_transform_2d(mm, 0), xform);
	storage->free(mm);
}

TEST_F(MultiMeshTest, BoundsWithoutMeshEncloseTinyBoxesAtOrigins) {
	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 2, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_NONE);
	storage->multimesh_instance_set_transform(mm, 0, Transform(Basis(), Vector3(1, 2, 3)));
	storage->multimesh_instance_set_transform(mm, 1, Transform(Basis(), Vector3(-1, 0, 5)));
	// Asked between frames, the bounds already include the queued changes.
	expect_aabb_near(storage->multimesh_get_aabb(mm), AABB(Vector3(-1, 0, 3), Vector3(2.001, 2.001, 2.001)));
	EXPECT_FALSE(record(mm)->update_list.in_list());

	// A scale grows the tiny box with it; 2D rows place it in the z = 0 plane.
	RID mm2 = storage->multimesh_create();
	storage->multimesh_allocate(mm2, 1, VisualServer::MULTIMESH_TRANSFORM_2D, VisualServer::MULTIMESH_COLOR_NONE);
	storage->multimesh_instance_set_transform_2d(mm2, 0, Transform2D(2, 0, 0, 2, 4, 5));
	expect_aabb_near(storage->multimesh_get_aabb(mm2), AABB(Vector3(4, 5, 0), Vector3(0.002, 0.002, 0.001)));
	storage->free(mm);
	storage->free(mm2);
}

TEST_F(MultiMeshTest, ReallocatingResetsOnlyOnChange) {
	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 2, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_FLOAT);
	storage->multimesh_instance_set_color(mm, 0, Color(0, 0, 1, 1));
	storage->update_dirty_multimeshes();
	uint32_t buffer = record(mm)->buffer;

	storage->multimesh_allocate(mm, 2, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_FLOAT);
	EXPECT_EQ(storage->multimesh_instance_get_color(mm, 0), Color(0, 0, 1, 1));
	EXPECT_EQ(record(mm)->buffer, buffer);
	EXPECT_FALSE(record(mm)->update_list.in_list());

	storage->multimesh_allocate(mm, 2, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_8BIT);
	EXPECT_EQ(storage->multimesh_instance_get_color(mm, 0), Color(1, 1, 1, 1));
	EXPECT_TRUE(record(mm)->update_list.in_list());
	EXPECT_FALSE(glIsBuffer(buffer));

	// Emptied: no buffer, and the bounds keep their last value.
	storage->update_dirty_multimeshes();
	AABB before = storage->multimesh_get_aabb(mm);
	storage->multimesh_allocate(mm, 0, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_8BIT);
	EXPECT_EQ(record(mm)->buffer, 0u);
	EXPECT_EQ(storage->multimesh_get_aabb(mm), before);
	storage->free(mm);
}

TEST_F(MultiMeshTest, NegativeCountIsRefusedAndChangesNothing) {
	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 3, VisualServer::MULTIMESH_TRANSFORM_2D, VisualServer::MULTIMESH_COLOR_NONE);
	storage->update_dirty_multimeshes();
	ErrorCapture capture;
	storage->multimesh_allocate(mm, -1, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_FLOAT);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_instances < 0 ' is true." }));
	EXPECT_EQ(storage->multimesh_get_instance_count(mm), 3);
	EXPECT_EQ(record(mm)->transform_format, VisualServer::MULTIMESH_TRANSFORM_2D);
	EXPECT_FALSE(record(mm)->update_list.in_list());
	storage->free(mm);
}

TEST_F(MultiMeshTest, RefusalsReportAndChangeNothing) {
	RID mm3 = storage->multimesh_create();
	storage->multimesh_allocate(mm3, 2, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_NONE);
	RID mm2 = storage->multimesh_create();
	storage->multimesh_allocate(mm2, 2, VisualServer::MULTIMESH_TRANSFORM_2D, VisualServer::MULTIMESH_COLOR_NONE);
	storage->update_dirty_multimeshes();
	RID texture = storage->texture_create();

	ErrorCapture capture;
	storage->multimesh_instance_set_transform(mm3, 2, Transform(Basis(), Vector3(1, 1, 1)));
	storage->multimesh_instance_set_transform(mm2, 0, Transform());
	storage->multimesh_instance_set_transform_2d(mm3, 0, Transform2D());
	storage->multimesh_instance_set_color(mm3, 0, Color());
	EXPECT_EQ(storage->multimesh_instance_get_transform(mm2, 0), Transform());
	EXPECT_EQ(storage->multimesh_instance_get_transform_2d(mm3, -1), Transform2D());
	EXPECT_EQ(storage->multimesh_instance_get_color(mm2, 0), Color(0, 0, 0, 1));
	EXPECT_EQ(storage->multimesh_get_visible_instances(texture), -1);
	EXPECT_EQ(storage->multimesh_get_instance_count(RID()), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_index=2 out of size (multimesh->size=2)",
									   "Condition ' multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_2D ' is true.",
									   "Condition ' multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_3D ' is true.",
									   "Condition ' multimesh->color_format == VisualServer::MULTIMESH_COLOR_NONE ' is true.",
									   "Condition ' multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_2D ' is true. returned: Transform()",
									   "Index p_index=-1 out of size (multimesh->size=2)",
									   "Condition ' multimesh->color_format == VisualServer::MULTIMESH_COLOR_NONE ' is true. returned: Color()",
									   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
									   "Condition ' !multimesh ' is true. returned: -1",
									   "Condition ' !multimesh ' is true. returned: 0",
							   }));
	EXPECT_FALSE(record(mm3)->update_list.in_list());
	EXPECT_FALSE(record(mm2)->update_list.in_list());
	storage->free(texture);
	storage->free(mm3);
	storage->free(mm2);
}

TEST_F(MultiMeshTest, VisibleInstancesAreOnlyStored) {
	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 2, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_NONE);
	storage->update_dirty_multimeshes();
	storage->multimesh_set_visible_instances(mm, 50);
	EXPECT_EQ(storage->multimesh_get_visible_instances(mm), 50);
	EXPECT_FALSE(record(mm)->update_list.in_list());
	storage->free(mm);
}

TEST_F(MultiMeshTest, FreeingReleasesBufferAndQueueEntry) {
	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 4, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_NONE);
	uint32_t buffer = record(mm)->buffer;
	EXPECT_EQ(storage->get_base_type(mm), VisualServer::INSTANCE_MULTIMESH);
	EXPECT_TRUE(storage->free(mm));
	EXPECT_FALSE(glIsBuffer(buffer));
	EXPECT_EQ(storage->multimesh_update_list.first(), nullptr);
	EXPECT_EQ(storage->get_base_type(mm), VisualServer::INSTANCE_NONE);
	// Nothing left queued for the frame's pass.
	storage->update_dirty_resources();
}

// Instances hear of changes once per update, not per setter; a multimesh
// drawing a mesh also hears of that mesh's material changes, and outlives it.
TEST_F(MultiMeshTest, InstancesFollowTheMultimeshAndItsMesh) {
	RID mesh = storage->mesh_create();
	PoolVector<uint8_t> vertices;
	vertices.resize(3 * 12);
	storage->mesh_add_surface(mesh, VisualServer::ARRAY_FORMAT_VERTEX, VisualServer::PRIMITIVE_TRIANGLES, vertices, 3, PoolVector<uint8_t>(), 0,
			AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());

	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 1, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_NONE);
	storage->multimesh_set_mesh(mm, mesh);
	RecordingInstance instance;
	instance.attach(storage, VisualServer::INSTANCE_MULTIMESH, mm);

	storage->multimesh_instance_set_transform(mm, 0, Transform(Basis(), Vector3(10, 0, 0)));
	storage->multimesh_instance_set_transform(mm, 0, Transform(Basis(), Vector3(20, 0, 0)));
	EXPECT_EQ(instance.changed, 0);
	expect_aabb_near(storage->multimesh_get_aabb(mm), AABB(Vector3(19, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(instance.changed, 1);

	storage->mesh_owner.get(mesh)->surfaces[0]->material_changed_notify();
	EXPECT_EQ(instance.material_changed, 1);

	// Freeing the mesh leaves the multimesh alive, meshless and queued.
	EXPECT_TRUE(storage->free(mesh));
	EXPECT_EQ(storage->multimesh_get_mesh(mm), RID());
	EXPECT_TRUE(record(mm)->dirty_aabb);
	EXPECT_TRUE(record(mm)->update_list.in_list());
	expect_aabb_near(storage->multimesh_get_aabb(mm), AABB(Vector3(20, 0, 0), Vector3(0.001, 0.001, 0.001)));

	EXPECT_TRUE(storage->free(mm));
	EXPECT_EQ(instance.removed, 1);
	EXPECT_FALSE(instance.dependency_link.in_list());
}
