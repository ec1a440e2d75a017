#include "tests/drivers/gles3/storage_fixture.h"

#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace {

class CanvasShadowTest : public StorageTest {
protected:
	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
	}

	static PoolVector<Vector2> points(std::initializer_list<Vector2> p_points) {
		PoolVector<Vector2> out;
		for (const Vector2 &p : p_points) {
			out.push_back(p);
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
};

} // namespace

TEST_F(CanvasShadowTest, SegmentsBecomeQuads) {
	RID occluder = storage->canvas_light_occluder_create();
	storage->canvas_light_occluder_set_polylines(occluder, points({ Vector2(1, 2), Vector2(3, 4), Vector2(5, 6), Vector2(7, 8) }));
	RasterizerStorageGLES3::CanvasOccluder *co = storage->canvas_occluder_owner.get(occluder);
	EXPECT_EQ(co->len, 4);
	const float F = 16384;
	EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, co->vertex_id),
			(std::vector<float>{ 1, 2, F, 3, 4, F, 3, 4, -F, 1, 2, -F, 5, 6, F, 7, 8, F, 7, 8, -F, 5, 6, -F }));
	EXPECT_EQ(buffer_contents<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, co->index_id), (std::vector<uint16_t>{ 0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4 }));

	// The same count updates in place; an empty list drops both buffers.
	uint32_t vertex_id = co->vertex_id, index_id = co->index_id;
	storage->canvas_light_occluder_set_polylines(occluder, points({ Vector2(0, 0), Vector2(1, 1), Vector2(2, 2), Vector2(3, 3) }));
	EXPECT_EQ(co->vertex_id, vertex_id);
	EXPECT_EQ(co->index_id, index_id);
	storage->canvas_light_occluder_set_polylines(occluder, PoolVector<Vector2>());
	EXPECT_EQ(co->len, 0);
	EXPECT_EQ(co->vertex_id, 0u);
	EXPECT_FALSE(glIsBuffer(vertex_id));
	EXPECT_TRUE(storage->free(occluder));
}

// Only whole segments are drawn, and 16-bit indices bound the count.
TEST_F(CanvasShadowTest, OddAndOversizedPointListsAreSafe) {
	RID occluder = storage->canvas_light_occluder_create();
	RasterizerStorageGLES3::CanvasOccluder *co = storage->canvas_occluder_owner.get(occluder);
	storage->canvas_light_occluder_set_polylines(occluder, points({ Vector2(1, 2), Vector2(3, 4), Vector2(5, 6) }));
	EXPECT_EQ(co->len, 2);
	EXPECT_EQ(buffer_contents<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, co->index_id).size(), 6u);
	storage->canvas_light_occluder_set_polylines(occluder, points({ Vector2(1, 2) }));
	EXPECT_EQ(co->len, 0);
	EXPECT_EQ(co->vertex_id, 0u);

	storage->canvas_light_occluder_set_polylines(occluder, points({ Vector2(1, 2), Vector2(3, 4) }));
	PoolVector<Vector2> too_many;
	too_many.resize(32770);
	ErrorCapture capture;
	storage->canvas_light_occluder_set_polylines(occluder, too_many);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_lines.size() > MAX_OCCLUDER_POINTS ' is true." });
	EXPECT_EQ(co->len, 2);
	too_many.resize(32768);
	storage->canvas_light_occluder_set_polylines(occluder, too_many);
	EXPECT_EQ(co->len, 32768);
	std::vector<uint16_t> indices = buffer_contents<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, co->index_id);
	ASSERT_EQ(indices.size(), 3u * 32768u);
	EXPECT_EQ(indices[indices.size() - 2], 65535);
	storage->free(occluder);
}

TEST_F(CanvasShadowTest, ShadowBufferIsCappedAtTheTextureLimit) {
	RID buffer = storage->canvas_light_shadow_buffer_create(storage->config.max_texture_size + 100);
	ASSERT_TRUE(buffer.is_valid());
	RasterizerStorageGLES3::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.get(buffer);
	EXPECT_EQ(cls->size, storage->config.max_texture_size);
	EXPECT_EQ(cls->height, 16);
	glBindTexture(GL_TEXTURE_2D, cls->distance);
	GLint format = 0, width = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
	glBindTexture(GL_TEXTURE_2D, 0);
	EXPECT_EQ(format, GL_R32F);
	EXPECT_EQ(width, storage->config.max_texture_size);
	uint32_t fbo = cls->fbo;
	EXPECT_TRUE(storage->free(buffer));
	EXPECT_FALSE(glIsFramebuffer(fbo));
}
