#ifndef TESTS_DRIVERS_GLES3_SCENE_TEST_FIXTURE_H
#define TESTS_DRIVERS_GLES3_SCENE_TEST_FIXTURE_H

// Fixtures the 3D renderer's tests share: the back end with its scene
// renderer at hand, a scene of recorded mesh instances, a scene with one
// environment and a perspective, and small float targets for driving one
// program by hand over the quad.

#include "core/math/camera_matrix.h"
#include "tests/drivers/gles3/rasterizer_fixture.h"
#include "tests/drivers/gles3/recording_instance.h"
#include "tests/drivers/gles3/storage_fixture.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The whole back end initialised, with its scene renderer.
class SceneTest : public RasterizerTest {
protected:
	RasterizerSceneGLES3 *scene = nullptr;

	void SetUp() override;
	// Runs before initialize(): settings the renderer reads only then.
	virtual void configure() {}
	// Runs once the scene renderer exists.
	virtual void set_up_scene() {}
};

// A scene of recorded mesh instances, culled in the order they were added;
// everything a test made is freed at the end.
class SceneInstanceTest : public SceneTest {
protected:
	std::vector<RID> scene_rids;
	std::vector<RID> storage_rids; // freed last to first
	std::vector<std::unique_ptr<RecordingInstance>> instances;
	std::vector<RasterizerSceneGLES3::InstanceBase *> cull;

	void TearDown() override;
	// p_rid, freed at the end by the storage.
	RID own(RID p_rid);
	// A quad of four vertices in p_format (triangles 0-1-2 and 0-2-3) with a
	// material of p_code, added to the cull list.
	void add_quad_mesh(const float *p_vertices, size_t p_bytes, uint32_t p_format, const AABB &p_aabb, const char *p_code);
};

// A scene with one environment, a 60-degree perspective and read-back
// helpers for the targets a pass draws into.
class EnvironmentPassTest : public SceneTest {
protected:
	using RT = RasterizerStorageGLES3::RenderTarget;
	using Env = RasterizerSceneGLES3::Environment;

	RT *rt = nullptr;
	RID env_rid;
	Env *env = nullptr;
	CameraMatrix projection;

	void set_up_scene() override;
	// Frees the environment; a fixture frees its targets before.
	void TearDown() override;

	// The RGBA floats of pixel (x, y) of colour attachment 0 of p_fbo.
	static Color read(GLuint p_fbo, int p_x, int p_y);
	static void expect_rgb(const Color &p_got, const Color &p_want, float p_tolerance = 0.005f);
};

// A colour texture of p_internal / p_type with a 24-bit depth renderbuffer,
// both p_size square, left bound with its viewport set.
void make_color_depth_target(int p_size, GLenum p_internal, GLenum p_type, uint32_t &r_fbo, uint32_t &r_color, uint32_t &r_depth);
// Frees what make_color_depth_target() made, if it made anything.
void free_color_depth_target(uint32_t &r_fbo, uint32_t &r_color, uint32_t &r_depth);

// The storage alone, with small float textures and targets that a test
// binds one program over by hand; all freed at the end.
class FloatTargetTest : public StorageTest {
protected:
	std::vector<GLuint> textures;
	std::vector<GLuint> framebuffers;

	void SetUp() override;
	void TearDown() override;

	// A single-level texture, GL_NEAREST and clamped, so texels read exactly.
	// Made on unit 0, so the units a test bound stay as they are.
	GLuint texture(GLenum p_internal, int p_width, int p_height, GLenum p_format, GLenum p_type, const void *p_data);
	GLuint rgba(int p_width, int p_height, const std::vector<float> &p_texels);
	// Every texel p_value.
	GLuint filled(int p_width, int p_height, const Color &p_value);
	GLuint depth(int p_width, int p_height, const std::vector<float> &p_values);
	GLuint target(GLuint p_texture);
	// Binds p_textures to units 0, 1, ... in order.
	void bind_units(std::initializer_list<GLuint> p_textures);
	// The storage's quad over the whole of p_fbo.
	void draw(GLuint p_fbo, int p_width, int p_height);
	// p_channels floats a texel, rows from the bottom.
	std::vector<float> read(GLuint p_fbo, int p_width, int p_height, GLenum p_format = GL_RGBA, int p_channels = 4);

	// Builds the version without conditionals, each of the first
	// p_conditional_count alone, then each listed combination; every one
	// must compile and link without a report.
	template <class T>
	void expect_versions_link(T &p_shader, int p_conditional_count, std::initializer_list<std::vector<int>> p_combinations = {}) {
		p_shader.init();
		std::vector<std::vector<int>> versions = { {} };
		for (int i = 0; i < p_conditional_count; i++) {
			versions.push_back({ i });
		}
		versions.insert(versions.end(), p_combinations.begin(), p_combinations.end());
		for (const std::vector<int> &bits : versions) {
			std::string name;
			for (int bit : bits) {
				p_shader.set_conditional(typename T::Conditionals(bit), true);
				name += std::to_string(bit) + " ";
			}
			SCOPED_TRACE("conditionals " + name);
			ErrorCapture capture;
			p_shader.bind();
			EXPECT_EQ(ShaderGLES3::get_active(), &p_shader);
			for (const CapturedError &e : capture.errors) {
				ADD_FAILURE() << e.text;
			}
			p_shader.unbind();
			for (int bit : bits) {
				p_shader.set_conditional(typename T::Conditionals(bit), false);
			}
		}
	}
};

#endif // TESTS_DRIVERS_GLES3_SCENE_TEST_FIXTURE_H
