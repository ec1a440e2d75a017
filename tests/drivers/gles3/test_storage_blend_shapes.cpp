#include "tests/drivers/gles3/storage_fixture.h"

#include "core/project_settings.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef VisualServer VS;

class BlendShapeTest : public StorageTest {
protected:
	RID mesh;

	void TearDown() override {
		if (storage && mesh.is_valid()) {
			storage->free(mesh);
		}
		StorageTest::TearDown();
	}

	template <class T>
	static PoolVector<uint8_t> bytes(const std::vector<T> &p_values) {
		PoolVector<uint8_t> out;
		out.resize(p_values.size() * sizeof(T));
		memcpy(out.write().ptr(), p_values.data(), out.size());
		return out;
	}

	// A one-surface mesh of p_base and the shapes, all in p_format.
	RasterizerStorageGLES3::Surface *make_surface(uint32_t p_format, int p_vertices, const PoolVector<uint8_t> &p_base, const std::vector<PoolVector<uint8_t>> &p_shapes, VS::BlendShapeMode p_mode) {
		mesh = storage->mesh_create();
		storage->mesh_set_blend_shape_count(mesh, p_shapes.size());
		storage->mesh_set_blend_shape_mode(mesh, p_mode);
		Vector<PoolVector<uint8_t>> shapes;
		for (const PoolVector<uint8_t> &s : p_shapes) {
			shapes.push_back(s);
		}
		storage->mesh_add_surface(mesh, p_format, VS::PRIMITIVE_POINTS, p_base, p_vertices, PoolVector<uint8_t>(), 0, AABB(), shapes, Vector<AABB>());
		RasterizerStorageGLES3::Mesh *m = storage->mesh_owner.get(mesh);
		return m->surfaces.size() ? m->surfaces[0] : nullptr;
	}

	// The first p_count values of the latest blend result.
	template <class T>
	std::vector<T> result(int p_count) {
		std::vector<T> out(p_count);
		glBindBuffer(GL_ARRAY_BUFFER, storage->resources.transform_feedback_buffers[0]);
		glGetBufferSubData(GL_ARRAY_BUFFER, 0, p_count * sizeof(T), out.data());
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		return out;
	}

	static void expect_near(const std::vector<float> &p_actual, const std::vector<float> &p_expected) {
		ASSERT_EQ(p_actual.size(), p_expected.size());
		for (size_t i = 0; i < p_actual.size(); i++) {
			EXPECT_NEAR(p_actual[i], p_expected[i], 1e-4) << "float " << i;
		}
	}
};

} // namespace

TEST_F(BlendShapeTest, WeightsMixShapesIntoTheBase) {
	initialize();
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_TANGENT;
	// Position, then tangent with its sign in w.
	const std::vector<float> base = { 1, 2, 3, 1, 0, 0, 1 };
	const std::vector<float> shape_a = { 3, 2, 1, 0, 1, 0, -1 };
	const std::vector<float> shape_b = { 5, 6, 7, 0, 0, 1, -1 };
	struct Case {
		const char *name;
		VS::BlendShapeMode mode;
		float weights[2];
		std::vector<float> expected;
	};
	const Case cases[] = {
		{ "all zero", VS::BLEND_SHAPE_MODE_NORMALIZED, { 0, 0 }, base },
		{ "halves average the shapes", VS::BLEND_SHAPE_MODE_NORMALIZED, { 0.5, 0.5 }, { 4, 4, 4, 0, 0.5, 0.5, 1 } },
		// Too small to draw, but it still takes its share from the base.
		{ "tiny weight", VS::BLEND_SHAPE_MODE_NORMALIZED, { 0.0009f, 0 }, { 0.9991f, 1.9982f, 2.9973f, 0.9991f, 0, 0, 1 } },
		{ "negative weight", VS::BLEND_SHAPE_MODE_NORMALIZED, { -1, 0 }, { 2, 4, 6, 2, 0, 0, 1 } },
		{ "relative adds offsets", VS::BLEND_SHAPE_MODE_RELATIVE, { 1, 0 }, { 4, 4, 4, 1, 1, 0, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RasterizerStorageGLES3::Surface *s = make_surface(format, 1, bytes(base), { bytes(shape_a), bytes(shape_b) }, c.mode);
		ASSERT_TRUE(s);
		EXPECT_TRUE(storage->mesh_render_blend_shapes(s, c.weights));
		expect_near(result<float>(7), c.expected);

		GLint bound = 0;
		glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
		EXPECT_EQ(GLuint(bound), storage->resources.transform_feedback_array);
		glBindVertexArray(0);
		storage->free(mesh);
		mesh = RID();
	}
}

TEST_F(BlendShapeTest, BonesAndWeightsComeFromTheBase) {
	initialize();
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_BONES | VS::ARRAY_FORMAT_WEIGHTS;
	struct Vertex {
		float position[3];
		uint8_t bones[4];
		float weights[4];
	};
	const Vertex base = { { 1, 1, 1 }, { 1, 2, 3, 4 }, { 1, 0, 0, 0 } };
	const Vertex shape = { { 3, 3, 3 }, { 9, 9, 9, 9 }, { 0, 1, 0, 0 } };
	RasterizerStorageGLES3::Surface *s = make_surface(format, 1, bytes(std::vector<Vertex>{ base }), { bytes(std::vector<Vertex>{ shape }) }, VS::BLEND_SHAPE_MODE_NORMALIZED);
	ASSERT_TRUE(s);
	const float weights[] = { 0.25 };
	ASSERT_TRUE(storage->mesh_render_blend_shapes(s, weights));

	// Blended layout: 3 floats, 4 integers, 4 floats.
	std::vector<uint32_t> raw = result<uint32_t>(11);
	std::vector<float> position(3), blended_weights(4);
	memcpy(position.data(), &raw[0], 12);
	memcpy(blended_weights.data(), &raw[7], 16);
	expect_near(position, { 1.5, 1.5, 1.5 });
	EXPECT_EQ(std::vector<uint32_t>(raw.begin() + 3, raw.begin() + 7), (std::vector<uint32_t>{ 1, 2, 3, 4 }));
	expect_near(blended_weights, { 0.75, 0.25, 0, 0 });
}

TEST_F(BlendShapeTest, PackedSurfacesBlendIntoFloats) {
	initialize();
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_COMPRESS_VERTEX | VS::ARRAY_FORMAT_NORMAL | VS::ARRAY_COMPRESS_NORMAL;
	struct Vertex {
		uint16_t position[4];
		int8_t normal[4];
	};
	// Half floats: 1.0 0x3C00, 2.0 0x4000, 3.0 0x4200.
	const Vertex base = { { 0x3C00, 0x4000, 0x4200, 0x3C00 }, { 0, 0, 127, 0 } };
	const Vertex shape = { { 0x4200, 0x4000, 0x3C00, 0x3C00 }, { 0, 127, 0, 0 } };
	RasterizerStorageGLES3::Surface *s = make_surface(format, 1, bytes(std::vector<Vertex>{ base }), { bytes(std::vector<Vertex>{ shape }) }, VS::BLEND_SHAPE_MODE_NORMALIZED);
	ASSERT_TRUE(s);
	const float weights[] = { 0.5 };
	ASSERT_TRUE(storage->mesh_render_blend_shapes(s, weights));
	// Same 24-byte record as an unpacked position and normal.
	expect_near(result<float>(6), { 2, 2, 2, 0, 0.5, 0.5 });
}

TEST_F(BlendShapeTest, FlatSurfacesBlendTwoCoordinates) {
	initialize();
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FLAG_USE_2D_VERTICES | VS::ARRAY_FORMAT_TEX_UV;
	const std::vector<float> base = { 1, 2, 0, 0, 3, 4, 1, 1 };
	const std::vector<float> shape = { 5, 6, 1, 0, 7, 8, 0, 1 };
	RasterizerStorageGLES3::Surface *s = make_surface(format, 2, bytes(base), { bytes(shape) }, VS::BLEND_SHAPE_MODE_RELATIVE);
	ASSERT_TRUE(s);
	const float weights[] = { 0.5 };
	ASSERT_TRUE(storage->mesh_render_blend_shapes(s, weights));
	expect_near(result<float>(8), { 3.5, 5, 0.5, 0, 6.5, 8, 1, 1.5 });
}

TEST_F(BlendShapeTest, SurfacesTooLargeForTheBuffersDrawUnblended) {
	ProjectSettings::get_singleton()->set("rendering/limits/buffers/blend_shape_max_buffer_size_kb", 1);
	initialize();
	EXPECT_EQ(storage->resources.transform_feedback_buffer_size, 1024u);
	// 86 positions fill 1032 bytes; 85 fit.
	std::vector<float> base(86 * 3, 1.0f);
	RasterizerStorageGLES3::Surface *s = make_surface(VS::ARRAY_FORMAT_VERTEX, 86, bytes(base), { bytes(base) }, VS::BLEND_SHAPE_MODE_NORMALIZED);
	ASSERT_TRUE(s);
	const float weights[] = { 0.5 };
	ErrorCapture capture;
	EXPECT_FALSE(storage->mesh_render_blend_shapes(s, weights));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Blend shapes need 1032 bytes for this surface, but the blend shape buffers hold 1024 (\"rendering/limits/buffers/blend_shape_max_buffer_size_kb\"); drawing it without blend shapes." });
	GLint bound = 0;
	glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
	EXPECT_EQ(GLuint(bound), s->vertex_array);
	glBindVertexArray(0);
	storage->free(mesh);

	base.resize(85 * 3);
	s = make_surface(VS::ARRAY_FORMAT_VERTEX, 85, bytes(base), { bytes(base) }, VS::BLEND_SHAPE_MODE_NORMALIZED);
	ASSERT_TRUE(s);
	EXPECT_TRUE(storage->mesh_render_blend_shapes(s, weights));
	glBindVertexArray(0);
}
