#include <gtest/gtest.h>

#include "drivers/gles3/shaders/scene.glsl.gen.h"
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

TEST_F(SceneShaderTest, EveryConditionalLinksWithoutMaterialCode) {
	expect_every_conditional_links(0);
}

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
