// The generated spatial shader text: golden texts for the default and a few
// telling settings, and a sweep that every generated text compiles.

#include "scene/resources/material_fixture.h"

#include "servers/visual/shader_types.h"
#include "support/utf8_string.h"

#include <random>

namespace {

class SpatialShaderTextTest : public MaterialTest {
protected:
	Ref<SpatialMaterial> mat;

	void SetUp() override {
		MaterialTest::SetUp();
		mat.instance();
	}

	void TearDown() override {
		mat.unref();
		MaterialTest::TearDown();
	}

	std::string code() {
		SpatialMaterial::flush_changes();
		return str(vs->shader_get_code(mat->get_shader_rid()));
	}

	static std::string line(const std::string &p_text, int p_index) {
		size_t start = 0;
		for (int i = 0; i < p_index; i++) {
			start = p_text.find('\n', start) + 1;
		}
		return p_text.substr(start, p_text.find('\n', start) - start);
	}

	static bool has(const std::string &p_text, const std::string &p_piece) {
		return p_text.find(p_piece) != std::string::npos;
	}
};

const char *const kDefaultText =
		"shader_type spatial;\n"
		"render_mode blend_mix,depth_draw_opaque,cull_back,diffuse_burley,specular_schlick_ggx;\n"
		"uniform vec4 albedo : hint_color;\n"
		"uniform sampler2D texture_albedo : hint_albedo;\n"
		"uniform float specular;\n"
		"uniform float metallic;\n"
		"uniform float roughness : hint_range(0,1);\n"
		"uniform float point_size : hint_range(0,128);\n"
		"uniform sampler2D texture_metallic : hint_white;\n"
		"uniform vec4 metallic_texture_channel;\n"
		"uniform sampler2D texture_roughness : hint_white;\n"
		"uniform vec4 roughness_texture_channel;\n"
		"uniform vec3 uv1_scale;\n"
		"uniform vec3 uv1_offset;\n"
		"uniform vec3 uv2_scale;\n"
		"uniform vec3 uv2_offset;\n"
		"\n\n"
		"void vertex() {\n"
		"\tUV=UV*uv1_scale.xy+uv1_offset.xy;\n"
		"}\n"
		"\n\n"
		"\n\n"
		"void fragment() {\n"
		"\tvec2 base_uv = UV;\n"
		"\tvec4 albedo_tex = texture(texture_albedo,base_uv);\n"
		"\tALBEDO = albedo.rgb * albedo_tex.rgb;\n"
		"\tfloat metallic_tex = dot(texture(texture_metallic,base_uv),metallic_texture_channel);\n"
		"\tMETALLIC = metallic_tex * metallic;\n"
		"\tfloat roughness_tex = dot(texture(texture_roughness,base_uv),roughness_texture_channel);\n"
		"\tROUGHNESS = roughness_tex * roughness;\n"
		"\tSPECULAR = specular;\n"
		"}\n";

TEST_F(SpatialShaderTextTest, DefaultMaterialGeneratesTheStandardText) {
	EXPECT_EQ(code(), kDefaultText);
}

TEST_F(SpatialShaderTextTest, WorldTriplanarFlagAloneAddsNothing) {
	mat->set_flag(SpatialMaterial::FLAG_TRIPLANAR_USE_WORLD, true);
	EXPECT_EQ(code(), kDefaultText);
}

TEST_F(SpatialShaderTextTest, RefractionForcesDepthDrawAlways) {
	mat->set_feature(SpatialMaterial::FEATURE_REFRACTION, true);
	mat->set_depth_draw_mode(SpatialMaterial::DEPTH_DRAW_DISABLED);
	EXPECT_EQ(line(code(), 1), "render_mode blend_mix,depth_draw_always,cull_back,diffuse_burley,specular_schlick_ggx;");
}

TEST_F(SpatialShaderTextTest, RenderModeWordsFollowModesAndFlags) {
	mat->set_blend_mode(SpatialMaterial::BLEND_MODE_MUL);
	mat->set_depth_draw_mode(SpatialMaterial::DEPTH_DRAW_ALPHA_OPAQUE_PREPASS);
	mat->set_cull_mode(SpatialMaterial::CULL_DISABLED);
	mat->set_diffuse_mode(SpatialMaterial::DIFFUSE_TOON);
	mat->set_specular_mode(SpatialMaterial::SPECULAR_DISABLED);
	mat->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	mat->set_flag(SpatialMaterial::FLAG_DISABLE_DEPTH_TEST, true);
	mat->set_flag(SpatialMaterial::FLAG_USE_VERTEX_LIGHTING, true);
	mat->set_flag(SpatialMaterial::FLAG_UV2_USE_TRIPLANAR, true);
	mat->set_flag(SpatialMaterial::FLAG_TRIPLANAR_USE_WORLD, true);
	EXPECT_EQ(line(code(), 1), "render_mode blend_mul,depth_draw_alpha_prepass,cull_disabled,diffuse_toon,specular_disabled,"
							   "unshaded,depth_test_disable,vertex_lighting,world_vertex_coords;");
}

TEST_F(SpatialShaderTextTest, RimAndClearcoatPutTwoStatementsOnOneLine) {
	mat->set_feature(SpatialMaterial::FEATURE_RIM, true);
	mat->set_feature(SpatialMaterial::FEATURE_CLEARCOAT, true);
	const std::string text = code();
	EXPECT_TRUE(has(text, "\tvec2 rim_tex = texture(texture_rim,base_uv).xy;\n\tRIM = rim*rim_tex.x;\tRIM_TINT = rim_tint*rim_tex.y;\n"));
	EXPECT_TRUE(has(text, "\tCLEARCOAT = clearcoat*clearcoat_tex.x;\tCLEARCOAT_GLOSS = clearcoat_gloss*clearcoat_tex.y;\n"));
}

TEST_F(SpatialShaderTextTest, Uv1TriplanarDropsBaseUvAndTheScreenBlocksButKeepsTheirUniforms) {
	mat->set_flag(SpatialMaterial::FLAG_UV1_USE_TRIPLANAR, true);
	mat->set_feature(SpatialMaterial::FEATURE_REFRACTION, true);
	mat->set_feature(SpatialMaterial::FEATURE_DEPTH_MAPPING, true);
	const std::string text = code();
	EXPECT_FALSE(has(text, "base_uv"));
	EXPECT_FALSE(has(text, "ref_ofs"));
	EXPECT_FALSE(has(text, "view_dir"));
	EXPECT_FALSE(has(text, "\tUV=UV*uv1_scale"));
	EXPECT_TRUE(has(text, ",depth_draw_always,"));
	EXPECT_TRUE(has(text, "uniform sampler2D texture_refraction;\nuniform float refraction : hint_range(-16,16);\n"));
	EXPECT_TRUE(has(text, "uniform sampler2D texture_depth : hint_black;\nuniform float depth_scale;\n"));
	EXPECT_TRUE(has(text, "\tvec4 albedo_tex = triplanar_texture(texture_albedo,uv1_power_normal,uv1_triplanar_pos);\n"));
	EXPECT_TRUE(has(text, "varying vec3 uv1_triplanar_pos;\nuniform float uv1_blend_sharpness;\nvarying vec3 uv1_power_normal;\n"));
	EXPECT_TRUE(has(text, "\tuv1_power_normal=pow(abs(NORMAL),vec3(uv1_blend_sharpness));\n"));
}

TEST_F(SpatialShaderTextTest, DetailOnUv2TriplanarKeepsTheMaskOnTheFirstSet) {
	mat->set_feature(SpatialMaterial::FEATURE_DETAIL, true);
	mat->set_detail_uv(SpatialMaterial::DETAIL_UV_2);
	mat->set_flag(SpatialMaterial::FLAG_UV2_USE_TRIPLANAR, true);
	mat->set_detail_blend_mode(SpatialMaterial::BLEND_MODE_SUB);
	const std::string text = code();
	EXPECT_TRUE(has(text,
			"\tvec4 detail_tex = triplanar_texture(texture_detail_albedo,uv2_power_normal,uv2_triplanar_pos);\n"
			"\tvec4 detail_norm_tex = triplanar_texture(texture_detail_normal,uv2_power_normal,uv2_triplanar_pos);\n"
			"\tvec4 detail_mask_tex = texture(texture_detail_mask,base_uv);\n"
			"\tvec3 detail = mix(ALBEDO.rgb,ALBEDO.rgb-detail_tex.rgb,detail_tex.a);\n"));
	EXPECT_TRUE(has(text, "\tuv2_power_normal=pow(abs(NORMAL), vec3(uv2_blend_sharpness));\n"));
	EXPECT_TRUE(has(text, "\tvec2 base_uv2 = UV2;\n"));
	// The second set is triplanar, so its coordinates are not scaled in the vertex function.
	EXPECT_FALSE(has(text, "\tUV2=UV2*"));
}

TEST_F(SpatialShaderTextTest, DeepParallaxKeepsItsSpacing) {
	mat->set_feature(SpatialMaterial::FEATURE_DEPTH_MAPPING, true);
	mat->set_depth_deep_parallax(true);
	mat->set_feature(SpatialMaterial::FEATURE_DETAIL, true);
	mat->set_detail_uv(SpatialMaterial::DETAIL_UV_2);
	const std::string text = code();
	EXPECT_TRUE(has(text, "\t\tvec2  ofs = base_uv;\n"));
	EXPECT_TRUE(has(text, "\t\tfloat after_depth  = depth - current_depth;\n"));
	EXPECT_TRUE(has(text, "\t\tofs = mix(ofs,prev_ofs,weight);\n\t\tbase_uv=ofs;\n\t\tbase_uv2-=ofs;\n\t}\n"));
}

TEST_F(SpatialShaderTextTest, AlphaComesFromTransparencyScissorOrFades) {
	EXPECT_FALSE(has(code(), "ALPHA"));
	mat->set_flag(SpatialMaterial::FLAG_USE_ALPHA_SCISSOR, true);
	std::string text = code();
	EXPECT_TRUE(has(text, "\tALPHA = albedo.a * albedo_tex.a;\n"));
	EXPECT_TRUE(has(text, "\tALPHA_SCISSOR=alpha_scissor_threshold;\n}\n"));
	mat->set_flag(SpatialMaterial::FLAG_USE_ALPHA_SCISSOR, false);
	mat->set_distance_fade(true);
	text = code();
	EXPECT_TRUE(has(text, "\tALPHA = albedo.a * albedo_tex.a;\n\tALPHA*=clamp(smoothstep(distance_fade_min,distance_fade_max,-VERTEX.z),0.0,1.0);\n"));
}

// Every generated text must be accepted by the shader language in spatial mode.
class SpatialShaderSweepTest : public SpatialShaderTextTest {
protected:
	ShaderTypes *types = nullptr;

	void SetUp() override {
		SpatialShaderTextTest::SetUp();
		types = memnew(ShaderTypes);
	}

	void TearDown() override {
		memdelete(types);
		SpatialShaderTextTest::TearDown();
	}

	void expect_compiles(const std::string &p_what) {
		const std::string text = code();
		ShaderLanguage sl;
		const Error err = sl.compile(S(text.c_str()), *types->get_functions(VisualServer::SHADER_SPATIAL),
				*types->get_modes(VisualServer::SHADER_SPATIAL), *types->get_types());
		EXPECT_EQ(err, OK) << p_what << ": line " << sl.get_error_line() << ": " << str(sl.get_error_text()) << "\n"
						   << text;
	}

	void reset() {
		for (int i = 0; i < SpatialMaterial::FEATURE_MAX; i++) {
			mat->set_feature(SpatialMaterial::Feature(i), false);
		}
		for (int i = 0; i < SpatialMaterial::FLAG_MAX; i++) {
			mat->set_flag(SpatialMaterial::Flags(i), false);
		}
		mat->set_detail_uv(SpatialMaterial::DETAIL_UV_1);
		mat->set_blend_mode(SpatialMaterial::BLEND_MODE_MIX);
		mat->set_detail_blend_mode(SpatialMaterial::BLEND_MODE_MIX);
		mat->set_depth_draw_mode(SpatialMaterial::DEPTH_DRAW_OPAQUE_ONLY);
		mat->set_cull_mode(SpatialMaterial::CULL_BACK);
		mat->set_diffuse_mode(SpatialMaterial::DIFFUSE_BURLEY);
		mat->set_specular_mode(SpatialMaterial::SPECULAR_SCHLICK_GGX);
		mat->set_billboard_mode(SpatialMaterial::BILLBOARD_DISABLED);
		mat->set_emission_operator(SpatialMaterial::EMISSION_OP_ADD);
		mat->set_grow_enabled(false);
		mat->set_depth_deep_parallax(false);
		mat->set_proximity_fade(false);
		mat->set_distance_fade(false);
	}
};

TEST_F(SpatialShaderSweepTest, EverySingleSettingCompiles) {
	expect_compiles("default");
	for (int i = 0; i < SpatialMaterial::FEATURE_MAX; i++) {
		reset();
		mat->set_feature(SpatialMaterial::Feature(i), true);
		expect_compiles("feature " + std::to_string(i));
	}
	for (int i = 0; i < SpatialMaterial::FLAG_MAX; i++) {
		reset();
		mat->set_flag(SpatialMaterial::Flags(i), true);
		expect_compiles("flag " + std::to_string(i));
	}
	for (int i = 0; i < 4; i++) {
		reset();
		mat->set_blend_mode(SpatialMaterial::BlendMode(i));
		mat->set_depth_draw_mode(SpatialMaterial::DepthDrawMode(i));
		mat->set_billboard_mode(SpatialMaterial::BillboardMode(i));
		mat->set_feature(SpatialMaterial::FEATURE_DETAIL, true);
		mat->set_detail_blend_mode(SpatialMaterial::BlendMode(i));
		expect_compiles("blend, depth draw, billboard and detail blend " + std::to_string(i));
	}
	for (int i = 0; i < 5; i++) {
		reset();
		mat->set_cull_mode(SpatialMaterial::CullMode(i % 3));
		mat->set_diffuse_mode(SpatialMaterial::DiffuseMode(i));
		mat->set_specular_mode(SpatialMaterial::SpecularMode(i));
		mat->set_detail_uv(SpatialMaterial::DetailUV(i % 2));
		mat->set_feature(SpatialMaterial::FEATURE_EMISSION, true);
		mat->set_emission_operator(SpatialMaterial::EmissionOperator(i % 2));
		expect_compiles("cull, diffuse, specular, detail UV and emission operator " + std::to_string(i));
	}
	const bool toggles[] = { false, true };
	for (bool grow : toggles) {
		reset();
		mat->set_grow_enabled(grow);
		mat->set_proximity_fade(!grow);
		mat->set_distance_fade(grow);
		expect_compiles("grow and fades");
	}
}

TEST_F(SpatialShaderSweepTest, TriplanarDetailAndParallaxCombinationsCompile) {
	for (int mask = 0; mask < 64; mask++) {
		reset();
		mat->set_flag(SpatialMaterial::FLAG_UV1_USE_TRIPLANAR, mask & 1);
		mat->set_flag(SpatialMaterial::FLAG_UV2_USE_TRIPLANAR, mask & 2);
		mat->set_feature(SpatialMaterial::FEATURE_DETAIL, mask & 4);
		mat->set_detail_uv(SpatialMaterial::DetailUV((mask >> 3) & 1));
		mat->set_feature(SpatialMaterial::FEATURE_DEPTH_MAPPING, mask & 16);
		mat->set_depth_deep_parallax(mask & 32);
		// The second-set users, so both sets are read in one text.
		mat->set_feature(SpatialMaterial::FEATURE_AMBIENT_OCCLUSION, true);
		mat->set_flag(SpatialMaterial::FLAG_AO_ON_UV2, true);
		mat->set_feature(SpatialMaterial::FEATURE_EMISSION, true);
		mat->set_flag(SpatialMaterial::FLAG_EMISSION_ON_UV2, mask & 8);
		expect_compiles("combination " + std::to_string(mask));
	}
}

TEST_F(SpatialShaderSweepTest, SeededRandomSettingsCompile) {
	std::mt19937 rng(78);
	auto pick = [&](int p_count) { return int(rng() % unsigned(p_count)); };
	for (int round = 0; round < 500; round++) {
		for (int i = 0; i < SpatialMaterial::FEATURE_MAX; i++) {
			mat->set_feature(SpatialMaterial::Feature(i), pick(2));
		}
		for (int i = 0; i < SpatialMaterial::FLAG_MAX; i++) {
			mat->set_flag(SpatialMaterial::Flags(i), pick(2));
		}
		mat->set_detail_uv(SpatialMaterial::DetailUV(pick(2)));
		mat->set_blend_mode(SpatialMaterial::BlendMode(pick(4)));
		mat->set_detail_blend_mode(SpatialMaterial::BlendMode(pick(4)));
		mat->set_depth_draw_mode(SpatialMaterial::DepthDrawMode(pick(4)));
		mat->set_cull_mode(SpatialMaterial::CullMode(pick(3)));
		mat->set_diffuse_mode(SpatialMaterial::DiffuseMode(pick(5)));
		mat->set_specular_mode(SpatialMaterial::SpecularMode(pick(5)));
		mat->set_billboard_mode(SpatialMaterial::BillboardMode(pick(4)));
		mat->set_emission_operator(SpatialMaterial::EmissionOperator(pick(2)));
		mat->set_grow_enabled(pick(2));
		mat->set_depth_deep_parallax(pick(2));
		mat->set_proximity_fade(pick(2));
		mat->set_distance_fade(pick(2));
		expect_compiles("round " + std::to_string(round));
		if (HasFailure()) {
			break;
		}
	}
}

} // namespace
