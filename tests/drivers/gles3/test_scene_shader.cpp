#include <gtest/gtest.h>

#include "drivers/gles3/shaders/scene.glsl.gen.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "servers/visual/shader_types.h"
#include "tests/drivers/gles3/storage_fixture.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The scene program of its own, built with the defines the renderer gives
// it, receiving the spatial materials' code through the storage. Versions
// are slow to build under llvmpipe: each test builds only the ones it
// checks.

namespace {

using Cond = SceneShaderGLES3::Conditionals;

class TestSceneProgram : public SceneShaderGLES3 {
public:
	GLuint program_id() const { return version ? version->id : 0; }
};

// Reads SCREEN_TEXTURE and DEPTH_TEXTURE, varyings, a material block and a
// texture, and assigns the surface built-ins the built-in light model reads.
const char *const surface_material =
		"shader_type spatial;\n"
		"render_mode diffuse_burley, specular_schlick_ggx, cull_disabled;\n"
		"uniform vec4 tint : hint_color;\n"
		"uniform float amount;\n"
		"uniform sampler2D tex : hint_albedo;\n"
		"varying vec3 world_pos;\n"
		"void vertex() {\n"
		"	world_pos = (WORLD_MATRIX * vec4(VERTEX, 1.0)).xyz;\n"
		"	VERTEX += NORMAL * amount * 0.0;\n"
		"	UV = UV * 2.0;\n"
		"	UV2 = UV2 + vec2(TIME * 0.0);\n"
		"	COLOR = COLOR * tint * INSTANCE_CUSTOM.x;\n"
		"	TANGENT = normalize(TANGENT);\n"
		"	BINORMAL = normalize(BINORMAL);\n"
		"	ROUGHNESS = 0.5;\n"
		"	POINT_SIZE = float(INSTANCE_ID) + VIEWPORT_SIZE.x;\n"
		"	MODELVIEW_MATRIX = INV_CAMERA_MATRIX * WORLD_MATRIX;\n"
		"	PROJECTION_MATRIX = PROJECTION_MATRIX * 1.0;\n"
		"}\n"
		"void fragment() {\n"
		"	vec4 t = texture(tex, UV);\n"
		"	ALBEDO = t.rgb * COLOR.rgb * tint.rgb;\n"
		"	ALPHA = t.a;\n"
		"	METALLIC = 0.5;\n"
		"	SPECULAR = 0.5;\n"
		"	ROUGHNESS = 0.5;\n"
		"	RIM = 0.1;\n"
		"	RIM_TINT = 0.1;\n"
		"	CLEARCOAT = 0.1;\n"
		"	CLEARCOAT_GLOSS = 0.5;\n"
		"	ANISOTROPY = 0.3;\n"
		"	ANISOTROPY_FLOW = vec2(1.0, 0.0);\n"
		"	NORMALMAP = vec3(0.5, 0.5, 1.0);\n"
		"	NORMALMAP_DEPTH = 1.0;\n"
		"	AO = 1.0;\n"
		"	AO_LIGHT_AFFECT = 0.5;\n"
		"	SSS_STRENGTH = 0.2;\n"
		"	TRANSMISSION = vec3(0.1);\n"
		"	ALPHA_SCISSOR = 0.1;\n"
		"	vec3 s = texture(SCREEN_TEXTURE, SCREEN_UV).rgb * texture(DEPTH_TEXTURE, SCREEN_UV).r;\n"
		"	EMISSION = world_pos * 0.1 + s * 0.0 + VERTEX * 0.0 + FRAGCOORD.xyz * 0.0 + vec3(UV2, 0.0) * 0.0;\n"
		"	NORMAL = FRONT_FACING ? NORMAL : -NORMAL;\n"
		"	TANGENT = normalize(TANGENT + (WORLD_MATRIX * vec4(0.0)).xyz);\n"
		"	BINORMAL = normalize(BINORMAL + (INV_CAMERA_MATRIX * INV_PROJECTION_MATRIX * PROJECTION_MATRIX * vec4(0.0)).xyz);\n"
		"}\n";

// A light function in place of the built-in model, reading each of its
// built-ins.
const char *const light_material =
		"shader_type spatial;\n"
		"render_mode world_vertex_coords;\n"
		"uniform float gloss = 8.0;\n"
		"void fragment() {\n"
		"	ALBEDO = vec3(0.5);\n"
		"}\n"
		"void light() {\n"
		"	DIFFUSE_LIGHT += ALBEDO * LIGHT_COLOR * ATTENUATION * max(dot(NORMAL, LIGHT), 0.0);\n"
		"	SPECULAR_LIGHT += LIGHT_COLOR * pow(max(dot(reflect(-LIGHT, NORMAL), VIEW), 0.0), gloss * (1.0 - ROUGHNESS)) + TRANSMISSION * 0.0 + (WORLD_MATRIX * vec4(TIME)).xyz * 0.0;\n"
		"}\n";

class SceneShaderTest : public StorageTest {
protected:
	ShaderTypes *types = nullptr;
	TestSceneProgram program;
	int max_ubo_lights = 0;
	int max_ubo_reflections = 0;

	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		types = memnew(ShaderTypes);
		initialize();
		program.init();

		// The same custom defines the renderer gives its scene program.
		GLint max_block = 0;
		glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &max_block);
		max_ubo_lights = std::min(4096, int(max_block / 160));
		max_ubo_reflections = std::min(1024, int(max_block / 144));
		program.add_custom_define("#define MAX_LIGHT_DATA_STRUCTS " + itos(max_ubo_lights) + "\n");
		program.add_custom_define("#define MAX_FORWARD_LIGHTS 8\n");
		program.add_custom_define("#define MAX_REFLECTION_DATA_STRUCTS " + itos(max_ubo_reflections) + "\n");
		program.add_custom_define("#define MAX_SKELETON_BONES " + itos(std::min(2048, int(max_block / 48))) + "\n");
		storage->shaders.programs[VisualServer::SHADER_SPATIAL] = &program;
	}

	void TearDown() override {
		if (storage) {
			List<RID> owned;
			storage->shader_owner.get_owned_list(&owned);
			for (List<RID>::Element *E = owned.front(); E; E = E->next()) {
				storage->free(E->get());
			}
			program.unbind();
			program.finish();
		}
		StorageTest::TearDown();
		if (types) {
			memdelete(types);
			types = nullptr;
		}
	}

	// The custom version id of a spatial shader compiled through the storage.
	uint32_t material_code(const char *p_code) {
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, p_code);
		storage->update_dirty_shaders();
		RasterizerStorageGLES3::Shader *record = storage->shader_owner.get(shader);
		EXPECT_TRUE(record->valid) << p_code;
		return record->custom_code_id;
	}

	// Builds the version with the conditionals of p_bits and p_code's code
	// (0: none); the GL program, 0 when it fails to compile or link.
	GLuint build(uint32_t p_bits, uint32_t p_code) {
		for (int i = 0; i <= Cond::SHADELESS; i++) {
			program.set_conditional(Cond(i), (p_bits & (1u << i)) != 0);
		}
		program.set_custom_shader(p_code);
		ErrorCapture capture;
		program.bind();
		GLuint id = program.program_id();
		if (!capture.empty()) {
			ADD_FAILURE() << "conditionals 0x" << std::hex << p_bits << std::dec << ": " << (capture.errors.empty() ? capture.prints[0].text : capture.errors.back().text);
			return 0;
		}
		return id;
	}

	void expect_every_conditional_links(uint32_t p_code) {
		EXPECT_NE(build(0, p_code), 0u) << "no conditional";
		for (int i = 0; i <= Cond::SHADELESS; i++) {
			EXPECT_NE(build(1u << i, p_code), 0u) << "conditional " << i;
		}
	}
};

uint32_t bits(std::initializer_list<Cond> p_conditionals) {
	uint32_t b = 0;
	for (Cond c : p_conditionals) {
		b |= 1u << c;
	}
	return b;
}

// The combinations the renderer switches on together.
const uint32_t combinations[] = {
	bits({ Cond::RENDER_DEPTH, Cond::RENDER_DEPTH_DUAL_PARABOLOID, Cond::SHADELESS }),
	bits({ Cond::RENDER_DEPTH, Cond::USE_SKELETON, Cond::USE_INSTANCING, Cond::SHADELESS }),
	bits({ Cond::USE_SKELETON, Cond::USE_INSTANCING, Cond::USE_FORWARD_LIGHTING }),
	bits({ Cond::USE_VERTEX_LIGHTING, Cond::USE_FORWARD_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL, Cond::LIGHT_DIRECTIONAL_SHADOW }),
	bits({ Cond::USE_VERTEX_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL }),
	bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL, Cond::LIGHT_DIRECTIONAL_SHADOW, Cond::LIGHT_USE_PSSM2, Cond::LIGHT_USE_PSSM_BLEND, Cond::SHADOW_MODE_PCF_5 }),
	bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL, Cond::LIGHT_DIRECTIONAL_SHADOW, Cond::LIGHT_USE_PSSM4, Cond::LIGHT_USE_PSSM_BLEND, Cond::SHADOW_MODE_PCF_13, Cond::USE_CONTACT_SHADOWS }),
	bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_RADIANCE_MAP, Cond::USE_RADIANCE_MAP_ARRAY, Cond::USE_LIGHTMAP }),
	bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_RADIANCE_MAP, Cond::USE_LIGHTMAP_CAPTURE }),
	bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_GI_PROBES, Cond::VCT_QUALITY_HIGH, Cond::USE_LIGHT_DIRECTIONAL }),
	bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_MULTIPLE_RENDER_TARGETS, Cond::USE_RADIANCE_MAP, Cond::USE_CONTACT_SHADOWS }),
	bits({ Cond::USE_MULTIPLE_RENDER_TARGETS, Cond::SHADELESS }),
	bits({ Cond::RENDER_DEPTH, Cond::USE_OPAQUE_PREPASS, Cond::ENABLE_CLIP_ALPHA, Cond::SHADELESS }),
};

} // namespace

// The default material's code is empty: the same program as no material code.
TEST_F(SceneShaderTest, EveryConditionalLinksWithTheDefaultMaterial) {
	expect_every_conditional_links(material_code("shader_type spatial;\n"));
}

TEST_F(SceneShaderTest, EveryConditionalLinksWithAMaterialUsingTheBuiltIns) {
	expect_every_conditional_links(material_code(surface_material));
}

TEST_F(SceneShaderTest, EveryConditionalLinksWithAMaterialLightFunction) {
	expect_every_conditional_links(material_code(light_material));
}

TEST_F(SceneShaderTest, RendererCombinationsLink) {
	const uint32_t codes[] = { material_code("shader_type spatial;\n"), material_code(surface_material), material_code(light_material) };
	for (uint32_t code : codes) {
		for (uint32_t b : combinations) {
			EXPECT_NE(build(b, code), 0u) << "conditionals 0x" << std::hex << b << " code " << std::dec << code;
		}
	}
}

// --- Block layout ---

namespace {

struct BlockOffset {
	const char *name;
	GLint offset;
};

GLint uniform_offset(GLuint p_program, const char *p_name) {
	GLuint index = GL_INVALID_INDEX;
	glGetUniformIndices(p_program, 1, &p_name, &index);
	if (index == GL_INVALID_INDEX) {
		return -1;
	}
	GLint offset = -1;
	glGetActiveUniformsiv(p_program, 1, &index, GL_UNIFORM_OFFSET, &offset);
	return offset;
}

// p_param (size, binding) of the block p_name, or -1 when it isn't there.
GLint block_value(GLuint p_program, const char *p_name, GLenum p_param) {
	GLuint index = glGetUniformBlockIndex(p_program, p_name);
	if (index == GL_INVALID_INDEX) {
		return -1;
	}
	GLint value = -1;
	glGetActiveUniformBlockiv(p_program, index, p_param, &value);
	return value;
}

} // namespace

TEST_F(SceneShaderTest, UniformBlocksHaveTheRendererLayout) {
	// Every block is in use in this version.
	GLuint id = build(bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL, Cond::USE_RADIANCE_MAP }), 0);
	ASSERT_NE(id, 0u);

	const BlockOffset scene_data[] = {
		{ "projection_matrix", 0 }, { "inv_projection_matrix", 64 }, { "camera_inverse_matrix", 128 },
		{ "camera_matrix", 192 }, { "ambient_light_color", 256 }, { "bg_color", 272 },
		{ "fog_color_enabled", 288 }, { "fog_sun_color_amount", 304 }, { "ambient_energy", 320 },
		{ "bg_energy", 324 }, { "z_offset", 328 }, { "z_slope_scale", 332 },
		{ "shadow_dual_paraboloid_render_zfar", 336 }, { "shadow_dual_paraboloid_render_side", 340 },
		{ "viewport_size", 344 }, { "screen_pixel_size", 352 }, { "shadow_atlas_pixel_size", 360 },
		{ "directional_shadow_pixel_size", 368 }, { "time", 376 }, { "z_far", 380 },
		{ "reflection_multiplier", 384 }, { "subsurface_scatter_width", 388 },
		{ "ambient_occlusion_affect_light", 392 }, { "fog_depth_enabled", 396 }, { "fog_depth_begin", 400 },
		{ "fog_depth_curve", 404 }, { "fog_transmit_enabled", 408 }, { "fog_transmit_curve", 412 },
		{ "fog_height_enabled", 416 }, { "fog_height_min", 420 }, { "fog_height_max", 424 },
		{ "fog_height_curve", 428 },
		{ "radiance_inverse_xform", 0 }, { "radiance_ambient_contribution", 64 },
		{ "light_direction_attenuation", 16 }, { "light_color_energy", 32 }, { "light_params", 48 },
		{ "light_clamp", 64 }, { "shadow_color_contact", 80 }, { "shadow_matrix1", 96 },
		{ "shadow_matrix4", 288 }, { "shadow_split_offsets", 352 },
		{ "omni_lights[0].light_color_energy", 32 }, { "omni_lights[0].shadow_matrix", 96 },
		{ "omni_lights[1].light_pos_inv_radius", 160 }, { "spot_lights[2].light_params", 368 },
		{ "reflections[0].atlas_clamp", 64 }, { "reflections[0].local_matrix", 80 },
		{ "reflections[1].box_extents", 144 },
	};
	for (const BlockOffset &b : scene_data) {
		EXPECT_EQ(uniform_offset(id, b.name), b.offset) << b.name;
	}

	struct Block {
		const char *name;
		GLint size;
		GLint binding;
	};
	const Block blocks[] = {
		{ "SceneData", 432, 0 },
		{ "Radiance", 80, 2 },
		{ "DirectionalLightData", 368, 3 },
		{ "OmniLightData", 160 * max_ubo_lights, 4 },
		{ "SpotLightData", 160 * max_ubo_lights, 5 },
		{ "ReflectionProbeData", 144 * max_ubo_reflections, 6 },
	};
	for (const Block &b : blocks) {
		EXPECT_EQ(block_value(id, b.name, GL_UNIFORM_BLOCK_DATA_SIZE), b.size) << b.name;
		EXPECT_EQ(block_value(id, b.name, GL_UNIFORM_BLOCK_BINDING), b.binding) << b.name;
	}
}

TEST_F(SceneShaderTest, MaterialBlockTakesBindingOne) {
	GLuint id = build(bits({ Cond::USE_FORWARD_LIGHTING }), material_code(surface_material));
	ASSERT_NE(id, 0u);
	EXPECT_EQ(block_value(id, "UniformData", GL_UNIFORM_BLOCK_BINDING), 1);
}

// --- Drawing through a hand-bound program ---

namespace {

// The blocks as the renderer fills them.
typedef RasterizerSceneGLES3::State::SceneDataUBO SceneDataBlock;
typedef RasterizerSceneGLES3::State::DirectionalLightDataUBO DirectionalLightBlock;
static_assert(sizeof(SceneDataBlock) == 432, "SceneData is 432 bytes");
static_assert(sizeof(DirectionalLightBlock) == 368, "DirectionalLightData is 368 bytes");

void set_identity(float *r_matrix) {
	for (int i = 0; i < 16; i++) {
		r_matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
	}
}

constexpr int TARGET_SIZE = 16;

} // namespace

class SceneShaderDrawTest : public SceneShaderTest {
protected:
	GLuint fbo = 0;
	GLuint textures[3] = {};
	GLuint depth = 0;
	GLuint vao = 0;
	GLuint vbo = 0;
	std::vector<GLuint> buffers;
	SceneDataBlock scene = {};
	DirectionalLightBlock light = {};
	double normal_mult = 1.0;

	void SetUp() override {
		SceneShaderTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		set_identity(scene.projection_matrix);
		set_identity(scene.inv_projection_matrix);
		set_identity(scene.camera_matrix);
		// The camera half a unit in front of the z = 0 plane.
		set_identity(scene.camera_inverse_matrix);
		scene.camera_inverse_matrix[14] = -0.5f;
		scene.camera_matrix[14] = 0.5f;
		scene.ambient_energy = 1.0f;
		scene.bg_energy = 1.0f;
		scene.reflection_multiplier = 1.0f;
		scene.screen_pixel_size[0] = scene.screen_pixel_size[1] = 1.0f / TARGET_SIZE;
		scene.z_far = 100.0f;
		// Straight into the screen: the surface faces it.
		light.light_direction_attenuation[2] = -1.0f;
		light.light_direction_attenuation[3] = 1.0f;
		for (int i = 0; i < 3; i++) {
			light.light_color_energy[i] = float(Math_PI);
		}

		glGenFramebuffers(1, &fbo);
		glGenVertexArrays(1, &vao);
		glGenBuffers(1, &vbo);
	}

	void TearDown() override {
		if (fbo) {
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			glBindVertexArray(0);
			glDeleteFramebuffers(1, &fbo);
			glDeleteTextures(3, textures);
			glDeleteTextures(1, &depth);
			glDeleteVertexArrays(1, &vao);
			glDeleteBuffers(1, &vbo);
			glDeleteBuffers(buffers.size(), buffers.data());
		}
		SceneShaderTest::TearDown();
	}

	// p_colors float colour attachments and, when asked, a depth texture.
	void make_target(int p_colors, bool p_depth) {
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glGenTextures(p_colors, textures);
		GLenum draw_buffers[3];
		for (int i = 0; i < p_colors; i++) {
			glBindTexture(GL_TEXTURE_2D, textures[i]);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, TARGET_SIZE, TARGET_SIZE, 0, GL_RGBA, GL_FLOAT, nullptr);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, textures[i], 0);
			draw_buffers[i] = GL_COLOR_ATTACHMENT0 + i;
		}
		glDrawBuffers(p_colors, draw_buffers);
		if (p_depth) {
			glGenTextures(1, &depth);
			glBindTexture(GL_TEXTURE_2D, depth);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, TARGET_SIZE, TARGET_SIZE, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
		}
		glBindTexture(GL_TEXTURE_2D, 0);
		ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
		glViewport(0, 0, TARGET_SIZE, TARGET_SIZE);
		const float clear[4] = { 0, 0, 0, 0 };
		for (int i = 0; i < p_colors; i++) {
			glClearBufferfv(GL_COLOR, i, clear);
		}
		if (p_depth) {
			glClearDepth(1.0);
			glClear(GL_DEPTH_BUFFER_BIT);
		}
	}

	void bind_block(GLuint p_binding, const void *p_data, GLsizeiptr p_size) {
		GLuint buffer = 0;
		glGenBuffers(1, &buffer);
		buffers.push_back(buffer);
		glBindBuffer(GL_UNIFORM_BUFFER, buffer);
		glBufferData(GL_UNIFORM_BUFFER, p_size, p_data, GL_STATIC_DRAW);
		glBindBufferBase(GL_UNIFORM_BUFFER, p_binding, buffer);
		glBindBuffer(GL_UNIFORM_BUFFER, 0);
	}

	// Binds the version, its blocks (the light arrays empty) and the
	// instance uniforms, then draws a quad at view depth p_z - 0.5 over
	// x0..x1 of clip space.
	void draw(uint32_t p_bits, uint32_t p_code, float p_x0 = -1.0f, float p_x1 = 1.0f, float p_z = 0.0f) {
		ASSERT_NE(build(p_bits, p_code), 0u);
		bind_block(0, &scene, sizeof(scene));
		bind_block(3, &light, sizeof(light));
		const size_t lights_size = size_t(160 * max_ubo_lights);
		const size_t reflections_size = size_t(144 * max_ubo_reflections);
		std::vector<uint8_t> zeros(std::max(lights_size, reflections_size), 0);
		bind_block(2, zeros.data(), 80);
		bind_block(4, zeros.data(), lights_size);
		bind_block(5, zeros.data(), lights_size);
		bind_block(6, zeros.data(), reflections_size);
		program.set_uniform(SceneShaderGLES3::WORLD_TRANSFORM, Transform());
		program.set_uniform(SceneShaderGLES3::NORMAL_MULT, normal_mult);

		const float quad[] = {
			p_x0, -1.0f, p_z,
			p_x1, -1.0f, p_z,
			p_x1, 1.0f, p_z,
			p_x0, 1.0f, p_z,
		};
		glBindVertexArray(vao);
		glBindBuffer(GL_ARRAY_BUFFER, vbo);
		glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
		glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
		glEnableVertexAttribArray(0);
		glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f);
		glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	}

	std::vector<float> pixel(int p_attachment, int p_x, int p_y) {
		std::vector<float> rgba(4, -1.0f);
		glReadBuffer(GL_COLOR_ATTACHMENT0 + p_attachment);
		glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_FLOAT, rgba.data());
		return rgba;
	}

	float depth_at(int p_x, int p_y) {
		float d = -1.0f;
		glReadPixels(p_x, p_y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
		return d;
	}
};

#define EXPECT_RGBA(m_pixel, m_r, m_g, m_b, m_a)     \
	do {                                             \
		std::vector<float> _p = (m_pixel);           \
		EXPECT_NEAR(_p[0], (m_r), 0.005) << "red";   \
		EXPECT_NEAR(_p[1], (m_g), 0.005) << "green"; \
		EXPECT_NEAR(_p[2], (m_b), 0.005) << "blue";  \
		EXPECT_NEAR(_p[3], (m_a), 0.005) << "alpha"; \
	} while (0)

namespace {

const char *const unshaded_quarter =
		"shader_type spatial;\n"
		"render_mode unshaded;\n"
		"void fragment() { ALBEDO = vec3(0.25); }\n";

} // namespace

TEST_F(SceneShaderDrawTest, UnshadedAlbedoReachesAFloatTarget) {
	make_target(1, false);
	draw(bits({ Cond::SHADELESS }), material_code(unshaded_quarter));
	EXPECT_RGBA(pixel(0, 8, 8), 0.25, 0.25, 0.25, 1.0);
}

TEST_F(SceneShaderDrawTest, UnshadedMaterialWritesNoAmbientScaleToTheDiffuseBuffer) {
	make_target(3, false);
	draw(bits({ Cond::USE_MULTIPLE_RENDER_TARGETS, Cond::SHADELESS }), material_code(unshaded_quarter));
	EXPECT_RGBA(pixel(0, 8, 8), 0.25, 0.25, 0.25, 0.0);
	EXPECT_RGBA(pixel(1, 8, 8), 0.0, 0.0, 0.0, 0.0);
}

TEST_F(SceneShaderDrawTest, BoneThreeHundredIsReadFromColumnFortyFourRowsThreeToFive) {
	// Bone 300's rows move the quad right by half the view; every other
	// texel is zero, so a wrong texel collapses the quad.
	std::vector<float> texels(256 * 6 * 4, 0.0f);
	const float rows[3][4] = { { 1, 0, 0, 1 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } };
	for (int r = 0; r < 3; r++) {
		memcpy(&texels[((3 + r) * 256 + 44) * 4], rows[r], sizeof(rows[r]));
	}
	GLuint skeleton = 0;
	glGenTextures(1, &skeleton);
	GLint units = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	glActiveTexture(GL_TEXTURE0 + units - 1);
	glBindTexture(GL_TEXTURE_2D, skeleton);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 256, 6, 0, GL_RGBA, GL_FLOAT, texels.data());
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glActiveTexture(GL_TEXTURE0);
	glVertexAttribI4ui(6, 300, 0, 0, 0);
	glVertexAttrib4f(7, 1.0f, 0.0f, 0.0f, 0.0f);

	// World coordinates are taken after skinning, so they move too.
	const char *const materials[] = {
		unshaded_quarter,
		"shader_type spatial;\nrender_mode unshaded, world_vertex_coords;\nvoid fragment() { ALBEDO = vec3(0.25); }\n",
	};
	make_target(1, false);
	for (const char *material : materials) {
		SCOPED_TRACE(material);
		const float clear[4] = { 0, 0, 0, 0 };
		glClearBufferfv(GL_COLOR, 0, clear);
		draw(bits({ Cond::USE_SKELETON, Cond::SHADELESS }), material_code(material), -1.0f, 0.0f);
		EXPECT_RGBA(pixel(0, 3, 8), 0.0, 0.0, 0.0, 0.0);
		EXPECT_RGBA(pixel(0, 12, 8), 0.25, 0.25, 0.25, 1.0);
	}

	glActiveTexture(GL_TEXTURE0 + units - 1);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE0);
	glDeleteTextures(1, &skeleton);
}

TEST_F(SceneShaderDrawTest, DualParaboloidPassDiscardsTheFarHemisphere) {
	scene.shadow_dual_paraboloid_render_side = 1.0f;
	scene.shadow_dual_paraboloid_render_zfar = 10.0f;
	set_identity(scene.camera_inverse_matrix);
	const uint32_t depth_pass = bits({ Cond::RENDER_DEPTH, Cond::RENDER_DEPTH_DUAL_PARABOLOID, Cond::SHADELESS });
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);

	struct Case {
		float z;
		float depth;
	};
	// In front: every corner lies sqrt(6) from the light, of a range of 10;
	// depth is linear in distance, so the whole quad has window depth
	// sqrt(6) / 10. Behind: nothing is written.
	const Case cases[] = { { -2.0f, float(Math::sqrt(6.0) / 10.0) }, { 2.0f, 1.0f } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.z);
		make_target(1, true);
		draw(depth_pass, 0, -1.0f, 1.0f, c.z);
		EXPECT_NEAR(depth_at(8, 8), c.depth, 0.005);
		glDeleteTextures(1, textures);
		glDeleteTextures(1, &depth);
	}
	textures[0] = depth = 0;
	glDisable(GL_DEPTH_TEST);
}

TEST_F(SceneShaderDrawTest, DirectionalLightOnAFacingSurface) {
	// Albedo 0.5 under a light of energy pi straight on: Lambert gives 0.5;
	// the ambient 0.2 adds 0.1 in the base pass only.
	scene.ambient_light_color[0] = scene.ambient_light_color[1] = scene.ambient_light_color[2] = 0.2f;
	const uint32_t half_grey = material_code("shader_type spatial;\nvoid fragment() { ALBEDO = vec3(0.5); }\n");
	struct Case {
		const char *pass;
		uint32_t bits;
		float expected;
		double normal_mult;
	};
	const Case cases[] = {
		{ "base pass", bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL }), 0.6f, 1.0 },
		// A mirrored instance's normal turns away from the light.
		{ "mirrored, base pass", bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL }), 0.1f, -1.0 },
		{ "directional add pass", bits({ Cond::USE_LIGHT_DIRECTIONAL }), 0.5f, 1.0 },
		{ "vertex-lit base pass", bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL, Cond::USE_VERTEX_LIGHTING }), 0.6f, 1.0 },
		{ "vertex-lit add pass", bits({ Cond::USE_LIGHT_DIRECTIONAL, Cond::USE_VERTEX_LIGHTING }), 0.5f, 1.0 },
	};
	make_target(1, false);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pass);
		const float clear[4] = { 0, 0, 0, 0 };
		glClearBufferfv(GL_COLOR, 0, clear);
		normal_mult = c.normal_mult;
		draw(c.bits, half_grey);
		EXPECT_RGBA(pixel(0, 8, 8), c.expected, c.expected, c.expected, 1.0);
	}
}

TEST_F(SceneShaderDrawTest, RoughnessZeroReceivesNoDirectSpecular) {
	// Fully metallic: only the specular light shows.
	light.light_params[2] = 1.0f;
	const uint32_t mirror = material_code("shader_type spatial;\nvoid fragment() { ALBEDO = vec3(1.0); METALLIC = 1.0; ROUGHNESS = 0.0; }\n");
	const uint32_t glossy = material_code("shader_type spatial;\nvoid fragment() { ALBEDO = vec3(1.0); METALLIC = 1.0; ROUGHNESS = 0.5; }\n");
	const uint32_t lit = bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL });
	make_target(1, false);

	draw(lit, mirror);
	EXPECT_RGBA(pixel(0, 8, 8), 0.0, 0.0, 0.0, 1.0);
	draw(lit, glossy);
	EXPECT_GT(pixel(0, 8, 8)[0], 0.1f);
}

namespace {

const char *const half_grey_material = "shader_type spatial;\nvoid fragment() { ALBEDO = vec3(0.5); }\n";

float smoothstep_of(float p_from, float p_to, float p_x) {
	float t = CLAMP((p_x - p_from) / (p_to - p_from), 0.0f, 1.0f);
	return t * t * (3.0f - 2.0f * t);
}

} // namespace

TEST_F(SceneShaderDrawTest, TwoSplitsShadowUpToTheSecondAndFadeBetween) {
	// A shadow map that shadows everything, in black; splits end at 1 and 2.
	GLuint shadow = 0;
	glGenTextures(1, &shadow);
	GLint units = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	glActiveTexture(GL_TEXTURE0 + units - 4);
	glBindTexture(GL_TEXTURE_2D, shadow);
	const float zero_depth[4] = {};
	glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 2, 2, 0, GL_DEPTH_COMPONENT, GL_FLOAT, zero_depth);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LESS);
	glActiveTexture(GL_TEXTURE0);

	// Both split matrices send every point to the middle of the map.
	for (int m = 0; m < 2; m++) {
		light.shadow_matrices[m][12] = light.shadow_matrices[m][13] = light.shadow_matrices[m][14] = 0.5f;
		light.shadow_matrices[m][15] = 1.0f;
	}
	light.shadow_split_offsets[0] = 1.0f;
	light.shadow_split_offsets[1] = 2.0f;
	// Depth keeps inside the clip volume out to a view distance of 10.
	scene.projection_matrix[10] = 0.1f;
	const uint32_t half_grey = material_code(half_grey_material);
	const uint32_t pass = bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_LIGHT_DIRECTIONAL, Cond::LIGHT_DIRECTIONAL_SHADOW, Cond::LIGHT_USE_PSSM2 });

	struct Case {
		float view_depth;
		float lit; // share of the light that gets through
	};
	const Case cases[] = {
		{ 0.5f, 0.0f }, // first split
		{ 1.5f, 0.5f }, // second split, half faded out
		{ 3.0f, 1.0f }, // beyond the last split
	};
	make_target(1, false);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.view_depth);
		scene.camera_inverse_matrix[14] = -c.view_depth;
		const float clear[4] = { 0, 0, 0, 0 };
		glClearBufferfv(GL_COLOR, 0, clear);
		draw(pass, half_grey);
		const float expected = 0.5f * c.lit;
		EXPECT_RGBA(pixel(0, 8, 8), expected, expected, expected, 1.0);
	}

	glActiveTexture(GL_TEXTURE0 + units - 4);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE0);
	glDeleteTextures(1, &shadow);
}

TEST_F(SceneShaderDrawTest, GIProbeReplacesTheAmbientOnlyWhereItReaches) {
	// An empty probe: blending it with the ambient keeps the ambient (the
	// cone weights add up to 1), otherwise it sees black; outside its bounds it adds nothing, and with
	// no probe reaching the fragment the ambient is 0.
	scene.ambient_light_color[0] = scene.ambient_light_color[1] = scene.ambient_light_color[2] = 1.0f;
	GLuint probe = 0;
	glGenTextures(1, &probe);
	GLint units = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	glActiveTexture(GL_TEXTURE0 + units - 9);
	glBindTexture(GL_TEXTURE_3D, probe);
	std::vector<uint8_t> cells(4 * 4 * 4 * 4, 0);
	glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, cells.data());
	glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glActiveTexture(GL_TEXTURE0);

	const uint32_t half_grey = material_code(half_grey_material);
	struct Case {
		const char *what;
		uint32_t bits;
		float offset; // moves view space into the probe's cells
		bool blend_ambient;
		float expected;
	};
	const uint32_t gi = bits({ Cond::USE_FORWARD_LIGHTING, Cond::USE_GI_PROBES });
	const uint32_t gi_high = gi | bits({ Cond::VCT_QUALITY_HIGH });
	const Case cases[] = {
		{ "no probe", bits({ Cond::USE_FORWARD_LIGHTING }), 5.0f, true, 0.5f },
		{ "outside the bounds", gi, 0.0f, true, 0.0f },
		{ "inside, blending the ambient", gi, 5.0f, true, 0.5f },
		{ "inside, blending the ambient, high quality", gi_high, 5.0f, true, 0.5f },
		{ "inside, not blending", gi, 5.0f, false, 0.0f },
	};
	make_target(1, false);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const float clear[4] = { 0, 0, 0, 0 };
		glClearBufferfv(GL_COLOR, 0, clear);
		ASSERT_NE(build(c.bits, half_grey), 0u);
		program.set_uniform(SceneShaderGLES3::GI_PROBE_XFORM1, Transform(Basis(), Vector3(c.offset, c.offset, c.offset)));
		program.set_uniform(SceneShaderGLES3::GI_PROBE_BOUNDS1, Vector3(10, 10, 10));
		program.set_uniform(SceneShaderGLES3::GI_PROBE_CELL_SIZE1, Vector3(0.1, 0.1, 0.1));
		program.set_uniform(SceneShaderGLES3::GI_PROBE_MULTIPLIER1, 1.0);
		program.set_uniform(SceneShaderGLES3::GI_PROBE_BLEND_AMBIENT1, c.blend_ambient);
		program.set_uniform(SceneShaderGLES3::GI_PROBE2_ENABLED, false);
		draw(c.bits, half_grey);
		EXPECT_RGBA(pixel(0, 8, 8), c.expected, c.expected, c.expected, 1.0);
	}

	glActiveTexture(GL_TEXTURE0 + units - 9);
	glBindTexture(GL_TEXTURE_3D, 0);
	glActiveTexture(GL_TEXTURE0);
	glDeleteTextures(1, &probe);
}

TEST_F(SceneShaderDrawTest, DepthAndHeightFogTakeTheLargerAmount) {
	// Red fog over a black, unlit surface shows the fog amount in red.
	scene.fog_color_enabled[0] = 1.0f;
	scene.fog_color_enabled[3] = 1.0f;
	scene.fog_depth_begin = 0.0f;
	scene.fog_depth_curve = 1.0f;
	scene.z_far = 1.0f;
	scene.fog_height_min = -1.0f;
	scene.fog_height_max = 3.0f;
	scene.fog_height_curve = 1.0f;
	const uint32_t black = material_code("shader_type spatial;\nvoid fragment() { ALBEDO = vec3(0.0); }\n");

	// The centre of pixel (8, 8) lies at view (1/16, 1/16, -1/2), world
	// height 1/16.
	const float coordinate = 0.0625f;
	const float depth_amount = smoothstep_of(0.0f, 1.0f, Math::sqrt(2 * coordinate * coordinate + 0.25f));
	const float height_amount = smoothstep_of(-1.0f, 3.0f, coordinate);
	struct Case {
		bool depth;
		bool height;
		float expected;
	};
	const Case cases[] = {
		{ true, false, depth_amount },
		{ false, true, height_amount },
		{ true, true, MAX(depth_amount, height_amount) },
	};
	make_target(1, false);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "depth " << c.depth << " height " << c.height);
		scene.fog_depth_enabled = c.depth;
		scene.fog_height_enabled = c.height;
		draw(bits({ Cond::USE_FORWARD_LIGHTING }), black);
		EXPECT_RGBA(pixel(0, 8, 8), c.expected, 0.0, 0.0, 1.0);
	}
}
