#include "tests/drivers/gles3/storage_fixture.h"

#include "tests/drivers/gles3/recording_instance.h"
#include "tests/support/error_capture.h"

#include <string>
#include <vector>

namespace {

// Immediates touch no GL, so the storage is not initialised.
class ImmediateTest : public StorageTest {
protected:
	RID im;

	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		im = storage->immediate_create();
	}

	void TearDown() override {
		if (storage && im.is_valid()) {
			storage->free(im);
		}
		StorageTest::TearDown();
	}

	const RasterizerStorageGLES3::Immediate *record() {
		return storage->immediate_owner.get(im);
	}
};

} // namespace

TEST_F(ImmediateTest, AttributesFollowTheVerticesAfterThem) {
	enum Step { BEGIN, NORMAL, COLOR, VERTEX, END };
	struct Case {
		const char *name;
		std::vector<Step> steps;
		int vertices, normals, colors;
	};
	const Case cases[] = {
		{ "normal first", { BEGIN, NORMAL, VERTEX, VERTEX, END }, 2, 2, 0 },
		{ "normal between", { BEGIN, VERTEX, NORMAL, VERTEX, END }, 2, 1, 0 },
		{ "two attributes", { BEGIN, COLOR, VERTEX, NORMAL, VERTEX, VERTEX, END }, 3, 2, 3 },
		// The mask starts empty at each begin, though the value is kept.
		{ "next chunk", { BEGIN, NORMAL, VERTEX, END, BEGIN, VERTEX, END }, 1, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		storage->immediate_clear(im);
		for (Step s : c.steps) {
			switch (s) {
				case BEGIN:
					storage->immediate_begin(im, VisualServer::PRIMITIVE_TRIANGLES, RID());
					break;
				case NORMAL:
					storage->immediate_normal(im, Vector3(0, 1, 0));
					break;
				case COLOR:
					storage->immediate_color(im, Color(1, 0, 0, 1));
					break;
				case VERTEX:
					storage->immediate_vertex(im, Vector3(1, 2, 3));
					break;
				case END:
					storage->immediate_end(im);
					break;
			}
		}
		const RasterizerStorageGLES3::Immediate::Chunk &chunk = record()->chunks.back()->get();
		EXPECT_EQ(chunk.vertices.size(), c.vertices);
		EXPECT_EQ(chunk.normals.size(), c.normals);
		EXPECT_EQ(chunk.colors.size(), c.colors);
		for (int i = 0; i < chunk.normals.size(); i++) {
			EXPECT_EQ(chunk.normals[i], Vector3(0, 1, 0));
		}
		EXPECT_FALSE(record()->building);
	}
}

TEST_F(ImmediateTest, ChunksKeepPrimitiveTextureAndAllAttributes) {
	RID texture = storage->texture_create();
	storage->immediate_begin(im, VisualServer::PRIMITIVE_LINES, texture);
	storage->immediate_tangent(im, Plane(1, 0, 0, -1));
	storage->immediate_uv(im, Vector2(0.5, 0.25));
	storage->immediate_uv2(im, Vector2(2, 3));
	storage->immediate_vertex(im, Vector3());
	storage->immediate_end(im);
	storage->immediate_begin(im, VisualServer::PRIMITIVE_POINTS, RID());
	storage->immediate_end(im);

	ASSERT_EQ(record()->chunks.size(), 2);
	const RasterizerStorageGLES3::Immediate::Chunk &first = record()->chunks.front()->get();
	EXPECT_EQ(first.primitive, VisualServer::PRIMITIVE_LINES);
	EXPECT_EQ(first.texture, texture);
	ASSERT_EQ(first.tangents.size(), 1);
	EXPECT_EQ(first.tangents[0], Plane(1, 0, 0, -1));
	ASSERT_EQ(first.uvs.size(), 1);
	EXPECT_EQ(first.uvs[0], Vector2(0.5, 0.25));
	ASSERT_EQ(first.uvs2.size(), 1);
	EXPECT_EQ(first.uvs2[0], Vector2(2, 3));
	EXPECT_EQ(record()->chunks.back()->get().primitive, VisualServer::PRIMITIVE_POINTS);
	storage->free(texture);
}

TEST_F(ImmediateTest, BoundsGrowFromFirstVertexAndSurviveClear) {
	storage->immediate_begin(im, VisualServer::PRIMITIVE_TRIANGLES, RID());
	storage->immediate_vertex(im, Vector3(1, 2, 3));
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(1, 2, 3), Vector3()));
	storage->immediate_vertex(im, Vector3(-1, 0, 0));
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(-1, 0, 0), Vector3(2, 2, 3)));
	storage->immediate_end(im);
	// A second chunk's first vertex grows the box instead of restarting it.
	storage->immediate_begin(im, VisualServer::PRIMITIVE_TRIANGLES, RID());
	storage->immediate_vertex(im, Vector3(0, 0, 5));
	storage->immediate_end(im);
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(-1, 0, 0), Vector3(2, 2, 5)));

	storage->immediate_clear(im);
	EXPECT_EQ(record()->chunks.size(), 0);
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(-1, 0, 0), Vector3(2, 2, 5)));
	storage->immediate_begin(im, VisualServer::PRIMITIVE_TRIANGLES, RID());
	storage->immediate_vertex(im, Vector3(7, 7, 7));
	EXPECT_EQ(storage->immediate_get_aabb(im), AABB(Vector3(7, 7, 7), Vector3()));
	storage->immediate_end(im);
}

TEST_F(ImmediateTest, CallsOutOfOrderAreRefused) {
	ErrorCapture capture;
	storage->immediate_vertex(im, Vector3());
	storage->immediate_end(im);
	storage->immediate_begin(im, VisualServer::PRIMITIVE_TRIANGLES, RID());
	storage->immediate_begin(im, VisualServer::PRIMITIVE_LINES, RID());
	storage->immediate_clear(im);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !im->building ' is true.",
									   "Condition ' !im->building ' is true.",
									   "Condition ' im->building ' is true.",
									   "Condition ' im->building ' is true.",
							   }));
	EXPECT_EQ(record()->chunks.size(), 1);
	EXPECT_EQ(record()->chunks.back()->get().primitive, VisualServer::PRIMITIVE_TRIANGLES);
	storage->immediate_end(im);
}

TEST_F(ImmediateTest, UnknownHandlesReportTheLookupFirst) {
	ErrorCapture capture;
	storage->immediate_begin(RID(), VisualServer::PRIMITIVE_TRIANGLES, RID());
	EXPECT_EQ(storage->immediate_get_aabb(RID()), AABB());
	EXPECT_EQ(storage->immediate_get_material(RID()), RID());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !p_rid.is_valid() ' is true. returned: __null",
									   "Condition ' !im ' is true.",
									   "Condition ' !p_rid.is_valid() ' is true. returned: __null",
									   "Condition ' !im ' is true. returned: AABB()",
									   "Condition ' !p_rid.is_valid() ' is true. returned: __null",
									   "Condition ' !im ' is true. returned: RID()",
							   }));
}

TEST_F(ImmediateTest, MaterialAndBaseType) {
	RID material_stand_in = storage->texture_create();
	storage->immediate_set_material(im, material_stand_in);
	EXPECT_EQ(storage->immediate_get_material(im), material_stand_in);
	EXPECT_EQ(record()->type, RasterizerStorageGLES3::Geometry::GEOMETRY_IMMEDIATE);
	EXPECT_EQ(storage->get_base_type(im), VisualServer::INSTANCE_IMMEDIATE);
	storage->free(material_stand_in);
}

TEST_F(ImmediateTest, InstancesHearOfEndsClearsMaterialsAndRemoval) {
	RecordingInstance instance;
	instance.attach(storage, VisualServer::INSTANCE_IMMEDIATE, im);
	storage->immediate_begin(im, VisualServer::PRIMITIVE_POINTS, RID());
	storage->immediate_vertex(im, Vector3());
	EXPECT_EQ(instance.changed, 0);
	storage->immediate_end(im);
	storage->immediate_clear(im);
	EXPECT_EQ(instance.changed, 2);
	storage->immediate_set_material(im, RID());
	EXPECT_EQ(instance.material_changed, 1);

	EXPECT_TRUE(storage->free(im));
	im = RID();
	EXPECT_EQ(instance.removed, 1);
	EXPECT_FALSE(instance.dependency_link.in_list());
}
