#include "tests/drivers/gles3/scene_test_fixture.h"

#include <cstring>

void SceneTest::SetUp() {
	RasterizerTest::SetUp();
	if (IsSkipped() || HasFatalFailure()) {
		return;
	}
	configure();
	initialize();
	scene = rasterizer->get_scene();
	set_up_scene();
}

void SceneInstanceTest::TearDown() {
	if (scene) {
		for (RID rid : scene_rids) {
			scene->free(rid);
		}
		instances.clear();
		for (auto it = storage_rids.rbegin(); it != storage_rids.rend(); ++it) {
			storage->free(*it);
		}
	}
	SceneTest::TearDown();
}

RID SceneInstanceTest::own(RID p_rid) {
	storage_rids.push_back(p_rid);
	return p_rid;
}

void SceneInstanceTest::add_quad_mesh(const float *p_vertices, size_t p_bytes, uint32_t p_format, const AABB &p_aabb, const char *p_code) {
	const uint16_t idx[6] = { 0, 1, 2, 0, 2, 3 };
	PoolVector<uint8_t> vertices;
	vertices.resize(p_bytes);
	memcpy(vertices.write().ptr(), p_vertices, p_bytes);
	PoolVector<uint8_t> indices;
	indices.resize(sizeof(idx));
	memcpy(indices.write().ptr(), idx, sizeof(idx));
	RID mesh = own(storage->mesh_create());
	storage->mesh_add_surface(mesh, p_format | VisualServer::ARRAY_FORMAT_INDEX, VisualServer::PRIMITIVE_TRIANGLES, vertices, 4, indices, 6, p_aabb, Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	RID shader = own(storage->shader_create());
	storage->shader_set_code(shader, p_code);
	RID material = own(storage->material_create());
	storage->material_set_shader(material, shader);
	storage->mesh_surface_set_material(mesh, 0, material);
	storage->update_dirty_shaders();
	storage->update_dirty_materials();
	instances.emplace_back(new RecordingInstance);
	RecordingInstance *inst = instances.back().get();
	inst->attach(storage, VisualServer::INSTANCE_MESH, mesh);
	cull.push_back(inst);
}

void EnvironmentPassTest::set_up_scene() {
	env_rid = scene->environment_create();
	env = scene->environment_owner.get(env_rid);
	projection.set_perspective(60, 1, 0.1, 100);
}

void EnvironmentPassTest::TearDown() {
	if (scene) {
		storage->frame.current_rt = nullptr;
		scene->free(env_rid);
	}
	SceneTest::TearDown();
}

Color EnvironmentPassTest::read(GLuint p_fbo, int p_x, int p_y) {
	float px[4] = {};
	glBindFramebuffer(GL_READ_FRAMEBUFFER, p_fbo);
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_FLOAT, px);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	return Color(px[0], px[1], px[2], px[3]);
}

void EnvironmentPassTest::expect_rgb(const Color &p_got, const Color &p_want, float p_tolerance) {
	EXPECT_NEAR(p_got.r, p_want.r, p_tolerance);
	EXPECT_NEAR(p_got.g, p_want.g, p_tolerance);
	EXPECT_NEAR(p_got.b, p_want.b, p_tolerance);
}

void make_color_depth_target(int p_size, GLenum p_internal, GLenum p_type, uint32_t &r_fbo, uint32_t &r_color, uint32_t &r_depth) {
	glGenTextures(1, &r_color);
	glBindTexture(GL_TEXTURE_2D, r_color);
	glTexImage2D(GL_TEXTURE_2D, 0, p_internal, p_size, p_size, 0, GL_RGBA, p_type, nullptr);
	glBindTexture(GL_TEXTURE_2D, 0);
	glGenRenderbuffers(1, &r_depth);
	glBindRenderbuffer(GL_RENDERBUFFER, r_depth);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, p_size, p_size);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	glGenFramebuffers(1, &r_fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, r_fbo);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r_color, 0);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, r_depth);
	ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	glViewport(0, 0, p_size, p_size);
}

void free_color_depth_target(uint32_t &r_fbo, uint32_t &r_color, uint32_t &r_depth) {
	if (!r_fbo) {
		return;
	}
	glDeleteFramebuffers(1, &r_fbo);
	glDeleteTextures(1, &r_color);
	glDeleteRenderbuffers(1, &r_depth);
}

void FloatTargetTest::SetUp() {
	StorageTest::SetUp();
	if (IsSkipped() || HasFatalFailure()) {
		return;
	}
	initialize();
}

void FloatTargetTest::TearDown() {
	glDeleteFramebuffers(framebuffers.size(), framebuffers.data());
	glDeleteTextures(textures.size(), textures.data());
	StorageTest::TearDown();
}

GLuint FloatTargetTest::texture(GLenum p_internal, int p_width, int p_height, GLenum p_format, GLenum p_type, const void *p_data) {
	GLuint tex = 0;
	glGenTextures(1, &tex);
	textures.push_back(tex);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexImage2D(GL_TEXTURE_2D, 0, p_internal, p_width, p_height, 0, p_format, p_type, p_data);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
	glBindTexture(GL_TEXTURE_2D, 0);
	return tex;
}

GLuint FloatTargetTest::rgba(int p_width, int p_height, const std::vector<float> &p_texels) {
	return texture(GL_RGBA32F, p_width, p_height, GL_RGBA, GL_FLOAT, p_texels.data());
}

GLuint FloatTargetTest::filled(int p_width, int p_height, const Color &p_value) {
	std::vector<float> texels;
	for (int i = 0; i < p_width * p_height; i++) {
		texels.insert(texels.end(), { p_value.r, p_value.g, p_value.b, p_value.a });
	}
	return rgba(p_width, p_height, texels);
}

GLuint FloatTargetTest::depth(int p_width, int p_height, const std::vector<float> &p_values) {
	return texture(GL_DEPTH_COMPONENT32F, p_width, p_height, GL_DEPTH_COMPONENT, GL_FLOAT, p_values.data());
}

GLuint FloatTargetTest::target(GLuint p_texture) {
	GLuint fbo = 0;
	glGenFramebuffers(1, &fbo);
	framebuffers.push_back(fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_texture, 0);
	EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	return fbo;
}

void FloatTargetTest::bind_units(std::initializer_list<GLuint> p_textures) {
	int unit = 0;
	for (GLuint tex : p_textures) {
		glActiveTexture(GL_TEXTURE0 + unit++);
		glBindTexture(GL_TEXTURE_2D, tex);
	}
	glActiveTexture(GL_TEXTURE0);
}

void FloatTargetTest::draw(GLuint p_fbo, int p_width, int p_height) {
	glBindFramebuffer(GL_FRAMEBUFFER, p_fbo);
	glViewport(0, 0, p_width, p_height);
	glBindVertexArray(storage->resources.quadie_array);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glBindVertexArray(0);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<float> FloatTargetTest::read(GLuint p_fbo, int p_width, int p_height, GLenum p_format, int p_channels) {
	std::vector<float> out(p_width * p_height * p_channels);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, p_fbo);
	glReadPixels(0, 0, p_width, p_height, p_format, GL_FLOAT, out.data());
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	return out;
}
