#include "tests/drivers/gles3/scene_test_fixture.h"

#include "tests/drivers/gles3/recording_instance.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef VisualServer VS;
typedef RasterizerSceneGLES3 Scene;
typedef RasterizerSceneGLES3::RenderList RL;
typedef RasterizerStorageGLES3 Storage;
typedef SceneShaderGLES3 SceneShader;

// Reads the conditional bits a program was last asked for, through a
// member pointer: it reaches the protected field without a cast.
struct ConditionalPeek : public ShaderGLES3 {
	static uint32_t bits(const ShaderGLES3 &p_program) {
		VersionKey ShaderGLES3::*key = &ConditionalPeek::requested_version;
		return (p_program.*key).conditional_bits;
	}
};

const char *const UNSHADED_QUARTER = "shader_type spatial;\nrender_mode unshaded;\nvoid fragment() {\n\tALBEDO = vec3(0.25);\n}\n";
const char *const SHADED = "shader_type spatial;\nvoid fragment() {\n\tALBEDO = vec3(0.5);\n}\n";

// What one _render_list call is asked to draw.
struct Pass {
	bool reverse_cull = false;
	bool alpha = false;
	bool shadow = false;
	bool directional_add = false;
	bool directional_shadows = false;
};

class SceneDrawTest : public SceneTest {
protected:
	static constexpr int SIZE = 32;

	uint32_t fbo = 0;
	uint32_t color = 0;
	uint32_t depth = 0;
	std::vector<RID> rids; // freed last to first
	std::vector<std::unique_ptr<RecordingInstance>> instances;
	std::vector<std::unique_ptr<Scene::LightInstance>> light_instances;
	std::vector<RID> light_instance_rids;
	std::vector<RL::Element> elements;

	void set_up_scene() override {
		elements.reserve(64);
		_make_float_target();
		_upload_identity_view();
	}

	void TearDown() override {
		if (storage) {
			storage->frame.current_rt = nullptr;
		}
		for (RID rid : light_instance_rids) {
			scene->light_instance_owner.release_rid(rid);
		}
		for (auto it = rids.rbegin(); it != rids.rend(); ++it) {
			if (!scene->free(*it)) {
				storage->free(*it);
			}
		}
		free_color_depth_target(fbo, color, depth);
		SceneTest::TearDown();
	}

	// A plain RGBA32F target with depth, cleared to zero and far depth.
	void _make_float_target() {
		make_color_depth_target(SIZE, GL_RGBA32F, GL_FLOAT, fbo, color, depth);
		clear();
	}

	void clear() {
		glDepthMask(GL_TRUE);
		glClearColor(0, 0, 0, 0);
		glClearDepth(1.0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}

	// Camera and projection at the identity: clip space is world space.
	void _upload_identity_view() {
		Scene::State::SceneDataUBO &d = scene->state.scene_data;
		memset(&d, 0, sizeof(d));
		float *matrices[] = { d.projection_matrix, d.inv_projection_matrix, d.camera_inverse_matrix, d.camera_matrix };
		for (float *m : matrices) {
			for (int i = 0; i < 4; i++) {
				m[i * 5] = 1;
			}
		}
		d.ambient_energy = 1;
		d.bg_energy = 1;
		d.z_far = 100;
		d.viewport_size[0] = SIZE;
		d.viewport_size[1] = SIZE;
		d.screen_pixel_size[0] = 1.0f / SIZE;
		d.screen_pixel_size[1] = 1.0f / SIZE;
		glBindBuffer(GL_UNIFORM_BUFFER, scene->state.scene_ubo);
		glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(d), &d);
		glBindBuffer(GL_UNIFORM_BUFFER, 0);
	}

	RID own(RID p_rid) {
		rids.push_back(p_rid);
		return p_rid;
	}

	Storage::Material *material(const char *p_code, RID *r_rid = nullptr) {
		RID shader = own(storage->shader_create());
		storage->shader_set_code(shader, p_code);
		RID mat = own(storage->material_create());
		if (r_rid) {
			*r_rid = mat;
		}
		storage->material_set_shader(mat, shader);
		storage->update_dirty_shaders();
		storage->update_dirty_materials();
		Storage::Material *m = storage->material_owner.get(mat);
		EXPECT_TRUE(m && m->shader && m->shader->valid) << p_code;
		return m;
	}

	template <class T>
	static PoolVector<uint8_t> bytes(const std::vector<T> &p_values) {
		PoolVector<uint8_t> out;
		out.resize(p_values.size() * sizeof(T));
		memcpy(out.write().ptr(), p_values.data(), out.size());
		return out;
	}

	// Four corners of an axis-aligned rectangle at z = 0, clockwise as
	// seen by the camera (front-facing).
	static std::vector<float> corners(float p_x0, float p_y0, float p_x1, float p_y1) {
		return { p_x0, p_y0, 0, p_x0, p_y1, 0, p_x1, p_y1, 0, p_x1, p_y0, 0 };
	}

	static PoolVector<uint8_t> quad_indices() {
		return bytes(std::vector<uint16_t>{ 0, 1, 2, 0, 2, 3 });
	}

	// A mesh of one surface holding p_vertices (in p_format, four vertices).
	RID mesh(uint32_t p_format, const PoolVector<uint8_t> &p_vertices, const Vector<PoolVector<uint8_t>> &p_blend_shapes = Vector<PoolVector<uint8_t>>()) {
		RID m = own(storage->mesh_create());
		if (p_blend_shapes.size()) {
			storage->mesh_set_blend_shape_count(m, p_blend_shapes.size());
			storage->mesh_set_blend_shape_mode(m, VS::BLEND_SHAPE_MODE_NORMALIZED);
		}
		storage->mesh_add_surface(m, p_format | VS::ARRAY_FORMAT_INDEX, VS::PRIMITIVE_TRIANGLES, p_vertices, 4, quad_indices(), 6, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), p_blend_shapes, Vector<AABB>());
		return m;
	}

	RID quad(float p_x0 = -1, float p_y0 = -1, float p_x1 = 1, float p_y1 = 1) {
		return mesh(VS::ARRAY_FORMAT_VERTEX, bytes(corners(p_x0, p_y0, p_x1, p_y1)));
	}

	Storage::Surface *surface(RID p_mesh) { return storage->mesh_owner.get(p_mesh)->surfaces[0]; }

	RecordingInstance *instance(VS::InstanceType p_type, RID p_base) {
		instances.emplace_back(new RecordingInstance);
		RecordingInstance *inst = instances.back().get();
		inst->base_type = p_type;
		inst->base = p_base;
		return inst;
	}

	RL::Element *element(RecordingInstance *p_instance, Storage::Geometry *p_geometry, Storage::Material *p_material, uint64_t p_key, Storage::GeometryOwner *p_owner = nullptr) {
		elements.push_back(RL::Element());
		RL::Element *e = &elements.back();
		e->instance = p_instance;
		e->geometry = p_geometry;
		e->material = p_material;
		e->owner = p_owner;
		e->sort_key = p_key;
		return e;
	}

	// An unshaded mesh element drawing p_mesh with p_material.
	RL::Element *mesh_element(RID p_mesh, Storage::Material *p_material, uint64_t p_key = RL::SORT_KEY_UNSHADED_FLAG) {
		return element(instance(VS::INSTANCE_MESH, p_mesh), surface(p_mesh), p_material, p_key);
	}

	Scene::LightInstance *light_instance(VS::LightType p_type, uint32_t p_cull_mask, uint16_t p_index) {
		RID light = own(storage->light_create(p_type));
		storage->light_set_cull_mask(light, p_cull_mask);
		light_instances.emplace_back(new Scene::LightInstance);
		Scene::LightInstance *li = light_instances.back().get();
		li->light = light;
		li->light_ptr = storage->light_owner.get(light);
		li->light_index = p_index;
		li->last_pass = scene->render_pass;
		li->self_rid = scene->light_instance_owner.create_rid(li);
		light_instance_rids.push_back(li->self_rid);
		return li;
	}

	// Draws every element made so far, with fresh counters.
	void draw(const Pass &p_pass = Pass(), uint32_t p_radiance = 0) {
		std::vector<RL::Element *> list;
		for (RL::Element &e : elements) {
			list.push_back(&e);
		}
		storage->info.render.reset();
		scene->_render_list(list.data(), int(list.size()), Transform(), CameraMatrix(), p_radiance, p_pass.reverse_cull, p_pass.alpha, p_pass.shadow, p_pass.directional_add, p_pass.directional_shadows);
	}

	int vertices() const { return storage->info.render.vertices_count; }

	Color pixel_at(int p_x, int p_y) {
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		float rgba[4] = {};
		glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
		return Color(rgba[0], rgba[1], rgba[2], rgba[3]);
	}

	// The location of p_name in the program drawn with last; -1 when the
	// scene program doesn't use it.
	static int uniform_location(const char *p_name) {
		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		return program ? glGetUniformLocation(program, p_name) : -1;
	}

	static GLint integer(GLenum p_name) {
		GLint value = 0;
		glGetIntegerv(p_name, &value);
		return value;
	}

	// Bindings on unit max - p_from_last (scene textures) or p_unit.
	GLint bound_on_unit(int p_from_last, GLenum p_binding) { return bound_on(storage->config.max_texture_image_units - p_from_last, p_binding); }
	static GLint bound_on(int p_unit, GLenum p_binding) {
		glActiveTexture(GL_TEXTURE0 + p_unit);
		return integer(p_binding);
	}
};

} // namespace

// --- Pixels and counters ---

TEST_F(SceneDrawTest, UnshadedQuadWritesItsAlbedoIntoAFloatTarget) {
	RID q = quad();
	mesh_element(q, material(UNSHADED_QUARTER));
	draw();

	for (int xy : { 1, SIZE / 2, SIZE - 2 }) {
		Color c = pixel_at(xy, xy);
		EXPECT_NEAR(c.r, 0.25, 0.005) << xy;
		EXPECT_NEAR(c.g, 0.25, 0.005) << xy;
		EXPECT_NEAR(c.b, 0.25, 0.005) << xy;
	}
	EXPECT_EQ(storage->info.render.draw_call_count, 1);
	EXPECT_EQ(vertices(), 6);
	EXPECT_EQ(storage->info.render.surface_switch_count, 1);
}

TEST_F(SceneDrawTest, ConditionalsAreOffAndStateResetAfterTheList) {
	Storage::Material *m = material(UNSHADED_QUARTER);
	RID q = quad();
	mesh_element(q, m, RL::SORT_KEY_UNSHADED_FLAG | RL::SORT_KEY_OPAQUE_PRE_PASS_FLAG | RL::SORT_KEY_CULL_DISABLED_FLAG);

	Scene::State &st = scene->state;
	st.cull_front = true;
	st.current_depth_test = false;
	st.current_blend_mode = 3;
	st.current_line_width = 5;
	st.current_depth_draw = 2;
	const GLenum radiance_target = storage->config.use_texture_array_environment ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
	GLuint radiance = 0;
	glGenTextures(1, &radiance);
	glBindTexture(radiance_target, radiance);
	glBindTexture(radiance_target, 0);
	draw(Pass(), radiance);

	const uint32_t turned_off = (1u << SceneShader::USE_INSTANCING) | (1u << SceneShader::USE_SKELETON) | (1u << SceneShader::USE_RADIANCE_MAP) | (1u << SceneShader::USE_FORWARD_LIGHTING) | (1u << SceneShader::USE_LIGHT_DIRECTIONAL) | (1u << SceneShader::LIGHT_DIRECTIONAL_SHADOW) | (1u << SceneShader::LIGHT_USE_PSSM4) | (1u << SceneShader::LIGHT_USE_PSSM2) | (1u << SceneShader::LIGHT_USE_PSSM_BLEND) | (1u << SceneShader::SHADELESS) | (1u << SceneShader::SHADOW_MODE_PCF_5) | (1u << SceneShader::SHADOW_MODE_PCF_13) | (1u << SceneShader::USE_GI_PROBES) | (1u << SceneShader::USE_LIGHTMAP) | (1u << SceneShader::USE_LIGHTMAP_CAPTURE) | (1u << SceneShader::USE_CONTACT_SHADOWS) | (1u << SceneShader::USE_VERTEX_LIGHTING) | (1u << SceneShader::USE_OPAQUE_PREPASS);
	EXPECT_EQ(ConditionalPeek::bits(st.scene_shader) & turned_off, 0u);
	EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);

	// The element's no-cull is the last word; the rest was reset at the start.
	EXPECT_TRUE(st.cull_disabled);
	EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
	EXPECT_FALSE(st.cull_front);
	EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
	EXPECT_TRUE(st.current_depth_test);
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_EQ(st.current_blend_mode, -1);
	EXPECT_EQ(st.current_line_width, m->line_width);
	EXPECT_EQ(st.current_depth_draw, 0);
	EXPECT_EQ(bound_on_unit(2, radiance_target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_2D_ARRAY), GLint(radiance));
	glDeleteTextures(1, &radiance);
}

TEST_F(SceneDrawTest, MirroredElementsCullFrontFacesUnlessCullingIsReversed) {
	RID q = quad();
	RL::Element *e = mesh_element(q, material(UNSHADED_QUARTER), RL::SORT_KEY_UNSHADED_FLAG | RL::SORT_KEY_MIRROR_FLAG);
	e->instance->mirror = true;

	draw();
	EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);
	EXPECT_TRUE(scene->state.cull_front);
	// The quad faces the camera: culling its front leaves the target clear.
	EXPECT_NEAR(pixel_at(SIZE / 2, SIZE / 2).r, 0.0, 0.005);
	const int normal_mult = uniform_location("normal_mult");
	float value = 0;
	if (normal_mult >= 0) {
		GLint program = integer(GL_CURRENT_PROGRAM);
		glGetUniformfv(program, normal_mult, &value);
		EXPECT_EQ(value, -1.0f);
	}

	Pass reverse;
	reverse.reverse_cull = true;
	draw(reverse);
	EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
	EXPECT_NEAR(pixel_at(SIZE / 2, SIZE / 2).r, 0.25, 0.005);
}

TEST_F(SceneDrawTest, BlendShapesDrawAtTheWeightedAverage) {
	// Both shapes are full-height quads: the left half and the right half.
	Vector<PoolVector<uint8_t>> shapes;
	shapes.push_back(bytes(corners(-1, -1, 0, 1)));
	shapes.push_back(bytes(corners(0, -1, 1, 1)));
	RID m = mesh(VS::ARRAY_FORMAT_VERTEX, bytes(corners(-1, -1, 1, 1)), shapes);
	RL::Element *e = mesh_element(m, material(UNSHADED_QUARTER));
	e->instance->blend_values.push_back(0.5);
	e->instance->blend_values.push_back(0.5);

	draw();
	// Halfway between them: the middle half of the target.
	EXPECT_NEAR(pixel_at(SIZE / 2, SIZE / 2).r, 0.25, 0.005);
	EXPECT_NEAR(pixel_at(SIZE / 4 + 1, SIZE / 2).r, 0.25, 0.005);
	EXPECT_NEAR(pixel_at(2, SIZE / 2).r, 0.0, 0.005);
	EXPECT_NEAR(pixel_at(SIZE - 3, SIZE / 2).r, 0.0, 0.005);

	// Two instances of the surface in a row each blend with their own weights.
	clear();
	e->instance->blend_values.set(1, 0.0);
	e->instance->blend_values.set(0, 1.0);
	RL::Element *right = mesh_element(m, e->material);
	right->instance->blend_values.push_back(0.0);
	right->instance->blend_values.push_back(1.0);
	draw();
	EXPECT_NEAR(pixel_at(2, SIZE / 2).r, 0.25, 0.005);
	EXPECT_NEAR(pixel_at(SIZE - 3, SIZE / 2).r, 0.25, 0.005);
}

TEST_F(SceneDrawTest, SkinnedQuadFollowsBone300) {
	// Bone indices as 16-bit values, weights as floats after the position.
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_BONES | VS::ARRAY_FORMAT_WEIGHTS | VS::ARRAY_FLAG_USE_16_BIT_BONES;
	std::vector<uint8_t> data;
	std::vector<float> pos = corners(-1, -1, 0, 1);
	for (int v = 0; v < 4; v++) {
		const uint16_t bones[4] = { 300, 0, 0, 0 };
		const float weights[4] = { 1, 0, 0, 0 };
		const uint8_t *p = reinterpret_cast<const uint8_t *>(&pos[v * 3]);
		data.insert(data.end(), p, p + 12);
		data.insert(data.end(), reinterpret_cast<const uint8_t *>(bones), reinterpret_cast<const uint8_t *>(bones) + 8);
		data.insert(data.end(), reinterpret_cast<const uint8_t *>(weights), reinterpret_cast<const uint8_t *>(weights) + 16);
	}
	RID m = mesh(format, bytes(data));
	RID skeleton = own(storage->skeleton_create());
	storage->skeleton_allocate(skeleton, 301, false);
	// Half the view to the right.
	storage->skeleton_bone_set_transform(skeleton, 300, Transform(Basis(), Vector3(1, 0, 0)));
	storage->update_dirty_skeletons();

	RL::Element *e = mesh_element(m, material(UNSHADED_QUARTER));
	e->instance->skeleton = skeleton;
	draw();
	if (uniform_location("skeleton_texture") < 0) {
		FAIL() << "the scene program doesn't skin";
	}
	EXPECT_NEAR(pixel_at(SIZE / 4, SIZE / 2).r, 0.0, 0.005);
	EXPECT_NEAR(pixel_at(3 * SIZE / 4, SIZE / 2).r, 0.25, 0.005);
}

TEST_F(SceneDrawTest, IndexWidthFollowsTheVertexCount) {
	Storage::Material *m = material(UNSHADED_QUARTER);
	for (int count : { 65535, 65536 }) {
		SCOPED_TRACE(count);
		// The quad's corners first, every other vertex unused.
		std::vector<float> positions = corners(-1, -1, 1, 1);
		positions.resize(size_t(count) * 3);
		PoolVector<uint8_t> indices = count < 65536 ? quad_indices() : bytes(std::vector<uint32_t>{ 0, 1, 2, 0, 2, 3 });
		RID mesh = own(storage->mesh_create());
		storage->mesh_add_surface(mesh, VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_INDEX, VS::PRIMITIVE_TRIANGLES, bytes(positions), count, indices, 6, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		clear();
		elements.clear();
		mesh_element(mesh, m);
		draw();
		EXPECT_EQ(vertices(), 6);
		EXPECT_NEAR(pixel_at(SIZE / 4, SIZE / 4).r, 0.25, 0.005);
		EXPECT_NEAR(pixel_at(3 * SIZE / 4, 3 * SIZE / 4).r, 0.25, 0.005);
	}
}

TEST_F(SceneDrawTest, WireframeViewDrawsTheSurfacesLines) {
	storage->set_debug_generate_wireframes(true);
	Vector<PoolVector<uint8_t>> shapes;
	shapes.push_back(bytes(corners(-1, -1, 1, 1)));
	RID plain = quad();
	RID blended = mesh(VS::ARRAY_FORMAT_VERTEX, bytes(corners(-1, -1, 1, 1)), shapes);
	Storage::Material *m = material(UNSHADED_QUARTER);
	scene->state.debug_draw = VS::VIEWPORT_DEBUG_DRAW_WIREFRAME;

	for (RID mesh : { plain, blended }) {
		clear();
		elements.clear();
		RL::Element *e = mesh_element(mesh, m);
		e->instance->blend_values.push_back(1.0);
		while (glGetError() != GL_NO_ERROR) {
		}
		draw();
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		// The diagonal and the border are drawn, the inside of each triangle isn't.
		EXPECT_NEAR(pixel_at(SIZE / 2, SIZE / 2).r, 0.25, 0.005);
		EXPECT_NEAR(pixel_at(SIZE / 4, 3 * SIZE / 4).r, 0.0, 0.005);
	}
	scene->state.debug_draw = VS::VIEWPORT_DEBUG_DRAW_DISABLED;
}

TEST_F(SceneDrawTest, SkeletonHandleNamingNoSkeletonDrawsUnskinned) {
	// The live one first: a handle is its record's address, and a record
	// made after the free could take the freed one's.
	RID live = own(storage->skeleton_create());
	RID freed = storage->skeleton_create();
	storage->free(freed);

	RID q = quad();
	RL::Element *e = mesh_element(q, material(UNSHADED_QUARTER));
	ErrorCapture capture;
	EXPECT_EQ(scene->_element_skeleton(e), nullptr);
	e->instance->skeleton = freed;
	EXPECT_EQ(scene->_element_skeleton(e), nullptr);
	e->instance->skeleton = live;
	EXPECT_EQ(scene->_element_skeleton(e), storage->skeleton_owner.get(live));

	e->instance->skeleton = freed;
	draw();
	EXPECT_TRUE(capture.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
	EXPECT_EQ(vertices(), 6);
	EXPECT_NEAR(pixel_at(SIZE / 2, SIZE / 2).r, 0.25, 0.005);
}

// --- Render state ---

TEST_F(SceneDrawTest, DepthStateFollowsTheMaterialAndThePass) {
	Storage::Material *prepass = material("shader_type spatial;\nrender_mode unshaded, depth_draw_alpha_prepass;\nvoid fragment() {\n\tALBEDO = vec3(0.25);\n}\n");
	Storage::Material *never = material("shader_type spatial;\nrender_mode unshaded, depth_draw_never, depth_test_disable;\nvoid fragment() {\n\tALBEDO = vec3(0.25);\n}\n");
	Storage::Material *always = material("shader_type spatial;\nrender_mode unshaded, depth_draw_always;\nvoid fragment() {\n\tALBEDO = vec3(0.25);\n}\n");
	struct Case {
		const char *name;
		Storage::Material *material;
		bool alpha;
		bool shadow;
		bool depth_write;
		bool depth_test;
	};
	const Case cases[] = {
		{ "alpha pre-pass in a depth pass", prepass, false, true, true, true },
		{ "alpha pre-pass in the alpha pass", prepass, true, false, false, true },
		{ "never, without depth test", never, false, false, false, false },
		{ "always in the alpha pass", always, true, false, true, true },
	};
	RID q = quad();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		elements.clear();
		mesh_element(q, c.material);
		Pass pass;
		pass.alpha = c.alpha;
		pass.shadow = c.shadow;
		glDepthMask(!c.depth_write);
		draw(pass);
		GLboolean mask = GL_FALSE;
		glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
		EXPECT_EQ(bool(mask), c.depth_write);
		EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), c.depth_test);
		EXPECT_EQ(scene->state.current_depth_test, c.depth_test);
	}
}

TEST_F(SceneDrawTest, AlphaPassBlendFunctionsFollowTheTarget) {
	Storage::Material *mul = material("shader_type spatial;\nrender_mode unshaded, blend_mul;\nvoid fragment() {\n\tALBEDO = vec3(0.25);\n}\n");
	Storage::Material *mix = material(UNSHADED_QUARTER);
	struct Case {
		const char *name;
		Storage::Material *material;
		bool transparent;
		GLint equation, src_rgb, dst_rgb, src_alpha, dst_alpha;
	};
	const Case cases[] = {
		{ "mul, transparent", mul, true, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO },
		{ "mul, opaque", mul, false, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE },
		{ "mix, transparent", mix, true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA },
		{ "mix, opaque", mix, false, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
	};
	Storage::RenderTarget rt;
	storage->frame.current_rt = &rt;
	RID q = quad();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		rt.flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT] = c.transparent;
		elements.clear();
		mesh_element(q, c.material);
		glBlendFunc(GL_ONE, GL_ONE);
		glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
		Pass pass;
		pass.alpha = true;
		draw(pass);
		EXPECT_EQ(integer(GL_BLEND_EQUATION_RGB), c.equation);
		EXPECT_EQ(integer(GL_BLEND_SRC_RGB), c.src_rgb);
		EXPECT_EQ(integer(GL_BLEND_DST_RGB), c.dst_rgb);
		EXPECT_EQ(integer(GL_BLEND_SRC_ALPHA), c.src_alpha);
		EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), c.dst_alpha);
		EXPECT_EQ(scene->state.current_blend_mode, c.material->shader->spatial.blend_mode);
	}
}

TEST_F(SceneDrawTest, MaterialTexturesBindFromUnitZeroWithHintDefaults) {
	RID mat;
	Storage::Material *m = material("shader_type spatial;\nrender_mode unshaded;\nuniform sampler2D albedo_tex : hint_albedo;\nuniform sampler2D black_tex : hint_black;\nuniform sampler2D normal_tex : hint_normal;\n"
									"void fragment() {\n\tALBEDO = texture(albedo_tex, vec2(0.5)).rgb + texture(black_tex, vec2(0.5)).rgb + texture(normal_tex, vec2(0.5)).rgb;\n}\n",
			&mat);
	RID tex = own(make_texture(4, 4, VS::TEXTURE_FLAG_FILTER, [](int, int) { return Color(1, 0, 0, 1); }));
	Storage::Texture *t = storage->texture_owner.get(tex);
	t->srgb = true;
	storage->material_set_param(mat, "albedo_tex", tex);
	storage->update_dirty_materials();
	ASSERT_EQ(m->textures.size(), 3);

	RID q = quad();
	mesh_element(q, m);
	draw();
	EXPECT_EQ(bound_on(0, GL_TEXTURE_BINDING_2D), GLint(t->tex_id));
	EXPECT_EQ(scene->state.current_main_tex, t->tex_id);
	EXPECT_EQ(bound_on(1, GL_TEXTURE_BINDING_2D), GLint(storage->resources.black_tex));
	EXPECT_EQ(bound_on(2, GL_TEXTURE_BINDING_2D), GLint(storage->resources.normal_tex));

	if (!storage->config.srgb_decode_supported) {
		return;
	}
	GLint decode = 0;
	glBindTexture(GL_TEXTURE_2D, t->tex_id);
	EXPECT_TRUE(t->using_srgb);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, &decode);
	EXPECT_EQ(decode, GL_DECODE_EXT);

	// The same texture in a slot that isn't albedo is sampled raw.
	m->shader->texture_hints.set(0, ShaderLanguage::ShaderNode::Uniform::HINT_NONE);
	draw();
	EXPECT_FALSE(t->using_srgb);
	glActiveTexture(GL_TEXTURE0);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, &decode);
	EXPECT_EQ(decode, GL_SKIP_DECODE_EXT);
}

// --- Lights ---

TEST_F(SceneDrawTest, DirectionalAddPassSkipsUnlitAndMaskedElements) {
	Storage::Material *lit = material(SHADED);
	Scene::LightInstance *sun = light_instance(VS::LIGHT_DIRECTIONAL, 1, 0);
	scene->state.directional_light = sun;
	RID q = quad();
	RL::Element *layer2 = mesh_element(q, lit, 0);
	layer2->instance->layer_mask = 2;
	mesh_element(q, material(UNSHADED_QUARTER));
	Pass add;
	add.directional_add = true;

	draw(add);
	EXPECT_EQ(vertices(), 0);

	mesh_element(q, lit, 0); // layer 1, lit
	draw(add);
	scene->state.directional_light = nullptr;
	EXPECT_EQ(vertices(), 6);
	EXPECT_EQ(scene->state.current_blend_mode, 1);
	EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
	EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE);
}

TEST_F(SceneDrawTest, DirectionalAddPassSwitchesVertexLightingPerElement) {
	Storage::Material *lit = material(SHADED);
	scene->state.directional_light = light_instance(VS::LIGHT_DIRECTIONAL, 1, 0);
	RID q = quad();
	Pass add;
	add.directional_add = true;

	mesh_element(q, lit, 0);
	draw(add);
	const GLint per_pixel_program = integer(GL_CURRENT_PROGRAM);
	elements.clear();
	mesh_element(q, lit, RL::SORT_KEY_VERTEX_LIT_FLAG);
	draw(add);
	const GLint vertex_lit_program = integer(GL_CURRENT_PROGRAM);
	EXPECT_NE(vertex_lit_program, per_pixel_program);

	// Per-pixel first, then the vertex-lit one: it gets its own version.
	elements.clear();
	mesh_element(q, lit, 0);
	mesh_element(q, lit, RL::SORT_KEY_VERTEX_LIT_FLAG);
	draw(add);
	scene->state.directional_light = nullptr;
	EXPECT_EQ(vertices(), 12);
	EXPECT_EQ(integer(GL_CURRENT_PROGRAM), vertex_lit_program);
}

TEST_F(SceneDrawTest, ObjectsTakeTheFirstEightLightsPassingTheirMask) {
	RID q = quad();
	RL::Element *e = mesh_element(q, material(SHADED), 0);
	scene->render_pass = 7;
	// Even lights share the object's layer; odd ones don't.
	for (int i = 0; i < 20; i++) {
		Scene::LightInstance *li = light_instance(VS::LIGHT_OMNI, i % 2 ? 2 : 1, uint16_t(100 + i));
		e->instance->light_instances.push_back(li->self_rid);
	}
	// Set up in an earlier pass: left out.
	light_instances[0]->last_pass = 6;
	draw();

	const int count = uniform_location("omni_light_count");
	if (count < 0) {
		FAIL() << "the scene program doesn't read per-object lights";
	}
	GLint program = integer(GL_CURRENT_PROGRAM);
	GLint value = -1;
	glGetUniformiv(program, count, &value);
	EXPECT_EQ(value, 8);
	for (int i = 0; i < 8; i++) {
		const std::string name = "omni_light_indices[" + std::to_string(i) + "]";
		glGetUniformiv(program, glGetUniformLocation(program, name.c_str()), &value);
		EXPECT_EQ(value, 102 + 2 * i) << name;
	}
	glGetUniformiv(program, uniform_location("spot_light_count"), &value);
	EXPECT_EQ(value, 0);
}

TEST_F(SceneDrawTest, ReflectionsAndCapturesReachTheObject) {
	RID q = quad();
	RL::Element *e = mesh_element(q, material(SHADED), RL::SORT_KEY_LIGHTMAP_CAPTURE_FLAG);
	scene->render_pass = 3;
	RID probe = own(storage->reflection_probe_create());
	for (int i = 0; i < 3; i++) {
		RID rid = own(scene->reflection_probe_instance_create(probe));
		Scene::ReflectionProbeInstance *rpi = scene->reflection_probe_instance_owner.get(rid);
		rpi->reflection_index = 10 + i;
		// The middle one wasn't set up in this pass.
		rpi->last_pass = i == 1 ? 2 : 3;
		e->instance->reflection_probe_instances.push_back(rid);
	}
	for (int i = 0; i < 12; i++) {
		e->instance->capture_samples.push_back(Color(i, 0, 0, 1));
	}
	draw();

	const int count = uniform_location("reflection_count");
	const int captures = uniform_location("lightmap_captures[5]");
	if (count < 0 || captures < 0) {
		FAIL() << "the scene program doesn't read reflections or captures";
	}
	const GLint program = integer(GL_CURRENT_PROGRAM);
	GLint value = -1;
	glGetUniformiv(program, count, &value);
	EXPECT_EQ(value, 2);
	glGetUniformiv(program, uniform_location("reflection_indices[1]"), &value);
	EXPECT_EQ(value, 12);
	GLfloat color[4] = {};
	glGetUniformfv(program, captures, color);
	EXPECT_EQ(color[0], 5.0f);
}

TEST_F(SceneDrawTest, TwoGIProbesAreUsedAndAThirdIgnored) {
	Storage::Material *lit = material(SHADED);
	RID q = quad();
	RID probe = own(storage->gi_probe_create());
	uint32_t textures[3] = {};
	glGenTextures(3, textures);
	std::vector<RID> probe_instances;
	for (int i = 0; i < 3; i++) {
		glBindTexture(GL_TEXTURE_3D, textures[i]);
		glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		RID rid = own(scene->gi_probe_instance_create());
		Scene::GIProbeInstance *gipi = scene->gi_probe_instance_owner.get(rid);
		gipi->probe = storage->gi_probe_owner.get(probe);
		gipi->texture = textures[i];
		gipi->bounds = Vector3(i + 1, i + 1, i + 1);
		probe_instances.push_back(rid);
	}
	glBindTexture(GL_TEXTURE_3D, 0);

	struct Case {
		int probes;
		GLint unit_9, unit_10;
		bool second;
	};
	const Case cases[] = {
		{ 1, GLint(textures[0]), 0, false },
		{ 2, GLint(textures[0]), GLint(textures[1]), true },
		{ 3, GLint(textures[0]), GLint(textures[1]), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.probes);
		for (int unit : { 9, 10, 11 }) {
			glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - unit);
			glBindTexture(GL_TEXTURE_3D, 0);
		}
		elements.clear();
		RL::Element *e = mesh_element(q, lit, RL::SORT_KEY_GI_PROBES_FLAG);
		for (int i = 0; i < c.probes; i++) {
			e->instance->gi_probe_instances.push_back(probe_instances[i]);
		}
		draw();
		EXPECT_EQ(bound_on_unit(9, GL_TEXTURE_BINDING_3D), c.unit_9);
		EXPECT_EQ(bound_on_unit(10, GL_TEXTURE_BINDING_3D), c.unit_10);
		EXPECT_EQ(bound_on_unit(11, GL_TEXTURE_BINDING_3D), 0);
		const int enabled = uniform_location("gi_probe2_enabled");
		if (enabled >= 0) {
			GLint value = -1;
			glGetUniformiv(integer(GL_CURRENT_PROGRAM), enabled, &value);
			EXPECT_EQ(bool(value), c.second);
		}
	}
	glDeleteTextures(3, textures);
}

TEST_F(SceneDrawTest, LightmapIsBoundOnlyWithALiveCaptureLink) {
	Storage::Material *lit = material(SHADED);
	RID q = quad();
	RID lightmap = own(make_texture(4, 4, 0, [](int, int) { return Color(1, 1, 1, 1); }));
	RID capture = own(storage->lightmap_capture_create());
	RecordingInstance *live = instance(VS::INSTANCE_LIGHTMAP_CAPTURE, capture);
	RID freed = storage->lightmap_capture_create();
	storage->free(freed);
	RecordingInstance *gone = instance(VS::INSTANCE_LIGHTMAP_CAPTURE, freed);

	struct Case {
		const char *name;
		RecordingInstance *link;
		bool bound;
		std::vector<std::string> errors;
	};
	const Case cases[] = {
		{ "no link", nullptr, false, {} },
		{ "live capture", live, true, {} },
		{ "freed capture", gone, false, { "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 9);
		glBindTexture(GL_TEXTURE_2D, 0);
		elements.clear();
		RL::Element *e = mesh_element(q, lit, RL::SORT_KEY_LIGHTMAP_FLAG);
		e->instance->lightmap = lightmap;
		e->instance->lightmap_capture = c.link;
		ErrorCapture errors;
		draw();
		EXPECT_EQ(errors.texts(), c.errors);
		EXPECT_EQ(vertices(), 6);
		EXPECT_EQ(bound_on_unit(9, GL_TEXTURE_BINDING_2D), c.bound ? GLint(storage->texture_owner.get(lightmap)->tex_id) : 0);
	}
}

// --- Instances ---

TEST_F(SceneDrawTest, MultimeshDrawsItsVisibleInstances) {
	RID q = quad();
	RID mm = own(storage->multimesh_create());
	storage->multimesh_allocate(mm, 100, VS::MULTIMESH_TRANSFORM_2D, VS::MULTIMESH_COLOR_NONE);
	storage->multimesh_set_mesh(mm, q);
	storage->update_dirty_multimeshes();
	Storage::MultiMesh *record = storage->multimesh_owner.get(mm);
	Storage::Material *m = material(UNSHADED_QUARTER);

	struct Case {
		int visible;
		int instances;
	};
	const Case cases[] = { { 30, 30 }, { -1, 100 }, { 100, 100 }, { 150, 100 }, { 0, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.visible);
		storage->multimesh_set_visible_instances(mm, c.visible);
		elements.clear();
		element(instance(VS::INSTANCE_MULTIMESH, mm), surface(q), m, RL::SORT_KEY_UNSHADED_FLAG, record);
		draw();
		EXPECT_EQ(vertices(), 6 * c.instances);
	}

	// 2D rows leave the third row constant, and no colour is white.
	GLfloat row[4] = {};
	glGetVertexAttribfv(10, GL_CURRENT_VERTEX_ATTRIB, row);
	EXPECT_EQ(std::vector<float>(row, row + 4), std::vector<float>({ 0, 0, 1, 0 }));
	glGetVertexAttribfv(11, GL_CURRENT_VERTEX_ATTRIB, row);
	EXPECT_EQ(std::vector<float>(row, row + 4), std::vector<float>({ 1, 1, 1, 1 }));
}

TEST_F(SceneDrawTest, MultimeshAttributesFollowItsFormats) {
	RID q = quad();
	RID mm = own(storage->multimesh_create());
	storage->multimesh_allocate(mm, 4, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_8BIT);
	storage->multimesh_set_mesh(mm, q);
	storage->update_dirty_multimeshes();
	element(instance(VS::INSTANCE_MULTIMESH, mm), surface(q), material(UNSHADED_QUARTER), RL::SORT_KEY_UNSHADED_FLAG, storage->multimesh_owner.get(mm));
	// As particles drawing the same mesh leave it.
	glBindVertexArray(surface(q)->instancing_vertex_array);
	glEnableVertexAttribArray(12);
	glBindVertexArray(0);
	draw();

	glBindVertexArray(surface(q)->instancing_vertex_array);
	GLint custom = -1;
	glGetVertexAttribiv(12, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &custom);
	EXPECT_EQ(custom, GL_FALSE);
	struct Case {
		GLuint location;
		GLint type;
		GLint normalized;
		uintptr_t offset;
	};
	const Case cases[] = {
		{ 8, GL_FLOAT, GL_FALSE, 0 },
		{ 9, GL_FLOAT, GL_FALSE, 16 },
		{ 10, GL_FLOAT, GL_FALSE, 32 },
		{ 11, GL_UNSIGNED_BYTE, GL_TRUE, 48 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.location);
		GLint value = 0;
		glGetVertexAttribiv(c.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
		EXPECT_EQ(value, GL_TRUE);
		glGetVertexAttribiv(c.location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &value);
		EXPECT_EQ(value, c.type);
		glGetVertexAttribiv(c.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &value);
		EXPECT_EQ(value, c.normalized);
		glGetVertexAttribiv(c.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &value);
		EXPECT_EQ(value, 52);
		glGetVertexAttribiv(c.location, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &value);
		EXPECT_EQ(value, 1);
		void *pointer = nullptr;
		glGetVertexAttribPointerv(c.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), c.offset);
	}
	glBindVertexArray(0);
}

TEST_F(SceneDrawTest, LifetimeOrderedParticlesDrawOldestFirst) {
	struct Split {
		int amount;
		float phase;
		int split;
	};
	const Split splits[] = { { 100, 0.25f, 25 }, { 100, 0.0f, 0 }, { 100, 1.0f, 100 }, { 3, 0.5f, 2 }, { 100, 0.251f, 26 }, { 0, 0.5f, 0 } };
	for (const Split &s : splits) {
		EXPECT_EQ(Scene::_particle_lifetime_split(s.amount, s.phase), s.split) << s.amount << " at " << s.phase;
	}

	RID q = quad();
	RID p = own(storage->particles_create());
	storage->particles_set_amount(p, 100);
	storage->particles_set_draw_order(p, VS::PARTICLES_DRAW_ORDER_LIFETIME);
	storage->particles_set_draw_passes(p, 1);
	storage->particles_set_draw_pass_mesh(p, 0, q);
	Storage::Particles *record = storage->particles_owner.get(p);
	record->phase = 0.25;
	element(instance(VS::INSTANCE_PARTICLES, p), surface(q), material(UNSHADED_QUARTER), RL::SORT_KEY_UNSHADED_FLAG, record);
	draw();
	EXPECT_EQ(vertices(), 6 * 100);

	// Particles 0-24 went last, read from the start of the buffer.
	glBindVertexArray(surface(q)->instancing_vertex_array);
	const uintptr_t offsets[] = { 48, 64, 80, 0, 32 };
	for (int i = 0; i < 5; i++) {
		void *pointer = nullptr;
		glGetVertexAttribPointerv(8 + i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), offsets[i]) << 8 + i;
		GLint stride = 0;
		glGetVertexAttribiv(8 + i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
		EXPECT_EQ(stride, 96);
	}
	glBindVertexArray(0);
}

TEST_F(SceneDrawTest, WorldSpaceParticlesIgnoreTheInstanceTransform) {
	RID q = quad();
	RID p = own(storage->particles_create());
	storage->particles_set_amount(p, 2);
	storage->particles_set_draw_passes(p, 1);
	storage->particles_set_draw_pass_mesh(p, 0, q);
	Storage::Particles *record = storage->particles_owner.get(p);
	Storage::Material *m = material(UNSHADED_QUARTER);

	for (bool local : { true, false }) {
		SCOPED_TRACE(local);
		record->use_local_coords = local;
		elements.clear();
		RecordingInstance *inst = instance(VS::INSTANCE_PARTICLES, p);
		inst->transform.origin = Vector3(5, 6, 7);
		element(inst, surface(q), m, RL::SORT_KEY_UNSHADED_FLAG, record);
		draw();
		EXPECT_EQ(vertices(), 6 * 2);
		GLfloat matrix[16] = {};
		glGetUniformfv(integer(GL_CURRENT_PROGRAM), uniform_location("world_transform"), matrix);
		EXPECT_EQ(matrix[12], local ? 5.0f : 0.0f);
		EXPECT_EQ(matrix[14], local ? 7.0f : 0.0f);
	}
}

TEST_F(SceneDrawTest, ParticlesSortAlongTheViewAxisInTheEmittersSpace) {
	const Transform view(Basis(), Vector3(0, 0, 5));
	struct Case {
		const char *name;
		Transform emitter;
		bool local;
		Vector3 axis;
	};
	const Case cases[] = {
		{ "world space", Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(100, 0, 0)), false, Vector3(0, 0, 1) },
		// Only the emitter's rotation counts, never its position.
		{ "moved emitter", Transform(Basis(), Vector3(100, 0, 0)), true, Vector3(0, 0, 1) },
		{ "turned emitter", Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(100, 0, 0)), true, Vector3(-1, 0, 0) },
		{ "scaled emitter", Transform(Basis().scaled(Vector3(1, 1, 4)), Vector3()), true, Vector3(0, 0, 1) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Vector3 axis = Scene::_particle_sort_axis(view, c.emitter, c.local);
		EXPECT_NEAR(axis.x, c.axis.x, 1e-5);
		EXPECT_NEAR(axis.y, c.axis.y, 1e-5);
		EXPECT_NEAR(axis.z, c.axis.z, 1e-5);
	}

	Storage::Particles::Record records[4] = {};
	const float z[4] = { 3, -2, 7, 0 };
	for (int i = 0; i < 4; i++) {
		records[i].xform_rows[2][3] = z[i];
		records[i].color[0] = float(i);
	}
	Scene::_sort_particles(records, 4, Vector3(0, 0, 1));
	const float order[4] = { 1, 3, 0, 2 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(records[i].color[0], order[i]) << i;
	}
}

TEST_F(SceneDrawTest, ImmediateChunksLeaveOutShortArraysAndSkipOversizedOnes) {
	RID im = own(storage->immediate_create());
	Storage::Immediate *record = storage->immediate_owner.get(im);
	typedef Storage::Immediate::Chunk Chunk;

	Chunk oversized;
	oversized.primitive = VS::PRIMITIVE_POINTS;
	ASSERT_EQ(oversized.vertices.resize(200000), OK);
	record->chunks.push_back(oversized);

	// Three vertices, one colour: the colour array can't be read per vertex.
	Chunk short_colors;
	short_colors.primitive = VS::PRIMITIVE_TRIANGLES;
	short_colors.vertices.push_back(Vector3(-1, -1, 0));
	short_colors.vertices.push_back(Vector3(-1, 1, 0));
	short_colors.vertices.push_back(Vector3(1, 1, 0));
	short_colors.colors.push_back(Color(1, 0, 0, 1));
	short_colors.normals.push_back(Vector3(0, 0, 1));
	short_colors.normals.push_back(Vector3(0, 0, 1));
	short_colors.normals.push_back(Vector3(0, 0, 1));
	record->chunks.push_back(short_colors);

	element(instance(VS::INSTANCE_IMMEDIATE, im), record, material(UNSHADED_QUARTER), RL::SORT_KEY_UNSHADED_FLAG);
	glVertexAttrib4f(VS::ARRAY_COLOR, 0, 0, 0, 0);
	ErrorCapture capture;
	draw();

	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "An immediate chunk needs 2400000 bytes, more than the immediate buffer's 2097152 (\"rendering/limits/buffers/immediate_buffer_size_kb\"); the chunk is not drawn.");
	EXPECT_EQ(vertices(), 3);
	EXPECT_NEAR(pixel_at(2, SIZE - 3).r, 0.25, 0.005);

	glBindVertexArray(scene->state.immediate_array);
	GLint enabled = -1;
	glGetVertexAttribiv(VS::ARRAY_COLOR, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
	EXPECT_EQ(enabled, GL_FALSE);
	glGetVertexAttribiv(VS::ARRAY_NORMAL, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
	EXPECT_EQ(enabled, GL_TRUE);
	// Normals went first, the vertices after them.
	void *pointer = nullptr;
	glGetVertexAttribPointerv(VS::ARRAY_VERTEX, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 36u);
	glBindVertexArray(0);
	GLfloat value[4] = {};
	glGetVertexAttribfv(VS::ARRAY_COLOR, GL_CURRENT_VERTEX_ATTRIB, value);
	EXPECT_EQ(std::vector<float>(value, value + 4), std::vector<float>({ 1, 1, 1, 1 }));
}

TEST_F(SceneDrawTest, ViewDepthParticlesAreSortedInTheHistoryBuffer) {
	RID q = quad();
	RID p = own(storage->particles_create());
	storage->particles_set_draw_order(p, VS::PARTICLES_DRAW_ORDER_VIEW_DEPTH);
	storage->particles_set_amount(p, 3);
	storage->particles_set_draw_passes(p, 1);
	storage->particles_set_draw_pass_mesh(p, 0, q);
	Storage::Particles *record = storage->particles_owner.get(p);
	ASSERT_TRUE(record->histories_enabled);

	// Far first along the view's Z: b, c, a. Moving the axis with the
	// emitter's translation (as a point) would give b, a, c.
	Storage::Particles::Record records[3] = {};
	const float x[3] = { 0, 1, -1 };
	const float z[3] = { 1, -1, 0 };
	for (int i = 0; i < 3; i++) {
		records[i].xform_rows[0][3] = x[i];
		records[i].xform_rows[2][3] = z[i];
		records[i].color[0] = float(i);
	}
	glBindBuffer(GL_ARRAY_BUFFER, record->particle_buffer_histories[1]);
	glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(records), records);
	record->particle_valid_histories[1] = true;

	RecordingInstance *inst = instance(VS::INSTANCE_PARTICLES, p);
	inst->transform.origin = Vector3(100, 0, 0);
	element(inst, surface(q), material(UNSHADED_QUARTER), RL::SORT_KEY_UNSHADED_FLAG, record);
	draw();
	EXPECT_EQ(vertices(), 6 * 3);

	glBindBuffer(GL_ARRAY_BUFFER, record->particle_buffer_histories[1]);
	glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(records), records);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	const float order[3] = { 1, 2, 0 };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(records[i].color[0], order[i]) << i;
	}
}
