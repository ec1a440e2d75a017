#include "tests/drivers/gles3/material_fixture.h"

#include "tests/support/error_capture.h"

#include <functional>
#include <string>

namespace {

typedef RasterizerStorageGLES3::Shader Shader;

} // namespace

TEST_F(MaterialStorageTest, TypeWordPicksModeAndProgram) {
	struct Case {
		const char *code;
		VisualServer::ShaderMode mode;
	};
	const Case cases[] = {
		{ "void fragment() { ALBEDO = vec3(1.0); }", VisualServer::SHADER_SPATIAL },
		{ "shader_type spatial; void fragment() {}", VisualServer::SHADER_SPATIAL },
		{ "shader_type canvas_item; void fragment() {}", VisualServer::SHADER_CANVAS_ITEM },
		{ "shader_type particles; void vertex() {}", VisualServer::SHADER_PARTICLES },
		{ "shader_type sky; void fragment() {}", VisualServer::SHADER_SPATIAL },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		RID s = storage->shader_create();
		storage->shader_set_code(s, c.code);
		Shader *record = shader_record(s);
		EXPECT_EQ(record->mode, c.mode);
		EXPECT_EQ(record->shader, &programs[c.mode]);
		EXPECT_TRUE(programs[c.mode].has_code(record->custom_code_id));
		EXPECT_EQ(String(storage->shader_get_code(s)), String(c.code));
		storage->free(s);
	}
	for (int m = 0; m < VisualServer::SHADER_MAX; m++) {
		EXPECT_EQ(programs[m].code_count(), 0) << "mode " << m;
	}
}

TEST_F(MaterialStorageTest, ModeChangeMovesTheCustomVersion) {
	RID s = shader("shader_type canvas_item; void fragment() { COLOR = vec4(1.0); }");
	Shader *record = shader_record(s);
	uint32_t canvas_id = record->custom_code_id;
	ASSERT_TRUE(programs[VisualServer::SHADER_CANVAS_ITEM].has_code(canvas_id));
	EXPECT_TRUE(programs[VisualServer::SHADER_CANVAS_ITEM].fragment_code(canvas_id).find("vec4(1.0)") != -1);

	// Same type: the version stays, its code is replaced at the update.
	storage->shader_set_code(s, "shader_type canvas_item; void fragment() { COLOR = vec4(0.5); }");
	storage->update_dirty_shaders();
	EXPECT_EQ(record->custom_code_id, canvas_id);
	EXPECT_TRUE(programs[VisualServer::SHADER_CANVAS_ITEM].fragment_code(canvas_id).find("vec4(0.5)") != -1);

	storage->shader_set_code(s, "shader_type particles; void vertex() {}");
	EXPECT_FALSE(programs[VisualServer::SHADER_CANVAS_ITEM].has_code(canvas_id));
	EXPECT_EQ(programs[VisualServer::SHADER_CANVAS_ITEM].code_count(), 0);
	EXPECT_EQ(record->shader, &programs[VisualServer::SHADER_PARTICLES]);
	EXPECT_TRUE(programs[VisualServer::SHADER_PARTICLES].has_code(record->custom_code_id));
}

TEST_F(MaterialStorageTest, RenderModesAndUsageFlags) {
	struct Case {
		const char *code;
		std::function<void(const Shader &)> check;
	};
	const Case cases[] = {
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", [](const Shader &s) {
			 const Shader::Spatial &f = s.spatial;
			 EXPECT_EQ(f.blend_mode, 0);
			 EXPECT_EQ(f.depth_draw_mode, 0);
			 EXPECT_EQ(f.cull_mode, 1);
			 const bool flags[] = { f.uses_alpha, f.uses_alpha_scissor, f.unshaded, f.no_depth_test, f.uses_vertex, f.uses_discard, f.uses_sss,
				 f.uses_screen_texture, f.uses_depth_texture, f.uses_time, f.writes_modelview_or_projection, f.uses_vertex_lighting, f.uses_world_coordinates };
			 for (bool flag : flags) {
				 EXPECT_FALSE(flag);
			 }
			 EXPECT_FALSE(s.uses_vertex_time);
			 EXPECT_FALSE(s.uses_fragment_time);
		 } },
		{ "shader_type canvas_item; render_mode blend_add, unshaded; void fragment() {}", [](const Shader &s) {
			 EXPECT_EQ(s.canvas_item.blend_mode, 1);
			 EXPECT_EQ(s.canvas_item.light_mode, 1);
		 } },
		{ "shader_type canvas_item; render_mode blend_premul_alpha, light_only;", [](const Shader &s) {
			 EXPECT_EQ(s.canvas_item.blend_mode, 4);
			 EXPECT_EQ(s.canvas_item.light_mode, 2);
		 } },
		{ "shader_type spatial; void vertex() { vec3 v = VERTEX; }", [](const Shader &s) { EXPECT_FALSE(s.spatial.uses_vertex); } },
		{ "shader_type spatial; void vertex() { VERTEX += vec3(TIME); }", [](const Shader &s) {
			 EXPECT_TRUE(s.spatial.uses_vertex);
			 EXPECT_TRUE(s.spatial.uses_time);
			 EXPECT_TRUE(s.uses_vertex_time);
			 EXPECT_FALSE(s.uses_fragment_time);
		 } },
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(SCREEN_PIXEL_SIZE, 0.0, 1.0); }", [](const Shader &s) {
			 EXPECT_TRUE(s.canvas_item.uses_screen_uv);
			 EXPECT_FALSE(s.canvas_item.uses_screen_texture);
		 } },
		{ "shader_type spatial; render_mode blend_mul, depth_draw_alpha_prepass, cull_disabled, unshaded, depth_test_disable, vertex_lighting, world_vertex_coords;"
		  "void vertex() { PROJECTION_MATRIX = mat4(1.0); } void fragment() { ALPHA = 0.5; if (TIME > 1.0) { discard; } }",
				[](const Shader &s) {
					const Shader::Spatial &f = s.spatial;
					EXPECT_EQ(f.blend_mode, 3);
					EXPECT_EQ(f.depth_draw_mode, 3);
					EXPECT_EQ(f.cull_mode, 2);
					EXPECT_TRUE(f.unshaded && f.no_depth_test && f.uses_vertex_lighting && f.uses_world_coordinates);
					EXPECT_TRUE(f.writes_modelview_or_projection);
					EXPECT_TRUE(f.uses_alpha && f.uses_discard && f.uses_time);
					EXPECT_TRUE(s.uses_fragment_time);
				} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		RID s = shader(c.code);
		ASSERT_TRUE(shader_record(s)->valid);
		c.check(*shader_record(s));
	}
}

TEST_F(MaterialStorageTest, FlagsAreResetAtEveryUpdate) {
	RID s = shader("shader_type spatial; render_mode blend_add, cull_front; void fragment() { ALPHA = 0.5; }");
	storage->shader_set_code(s, "shader_type spatial; void fragment() {}");
	storage->update_dirty_shaders();
	const Shader::Spatial &f = shader_record(s)->spatial;
	EXPECT_EQ(f.blend_mode, 0);
	EXPECT_EQ(f.cull_mode, 1);
	EXPECT_FALSE(f.uses_alpha);
}

TEST_F(MaterialStorageTest, UniformBlockSize) {
	struct Case {
		const char *uniforms;
		uint32_t size;
	};
	const Case cases[] = {
		{ "", 0 },
		{ "uniform sampler2D t;", 0 },
		{ "uniform float a;", 32 },
		{ "uniform vec4 a; uniform vec4 b; uniform vec4 c; uniform vec4 d;", 80 },
		{ "uniform mat4 m;", 80 },
		{ "uniform vec3 a; uniform float b;", 32 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.uniforms);
		RID s = shader(String("shader_type spatial; ") + c.uniforms + " void fragment() {}");
		EXPECT_EQ(shader_record(s)->ubo_size, c.size);
	}
}

TEST_F(MaterialStorageTest, ParamListOrderTypesAndHints) {
	RID s = shader("shader_type spatial;"
				   "uniform float a : hint_range(0, 2, 0.5);"
				   "uniform sampler2D t;"
				   "uniform vec4 c : hint_color;"
				   "uniform float plain;"
				   "uniform int i : hint_range(-1, 5);"
				   "uniform bvec3 flags;"
				   "uniform ivec2 iv;"
				   "uniform vec4 p;"
				   "uniform mat3 basis;"
				   "uniform samplerCube sky;"
				   "void fragment() {}");
	List<PropertyInfo> list;
	PropertyInfo existing;
	existing.name = "kept";
	list.push_back(existing);
	storage->shader_get_param_list(s, &list);

	struct Expected {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
	};
	const Expected expected[] = {
		{ "kept", Variant::NIL, PROPERTY_HINT_NONE, "" },
		{ "a", Variant::REAL, PROPERTY_HINT_RANGE, "0,2,0.5" },
		{ "c", Variant::COLOR, PROPERTY_HINT_NONE, "" },
		{ "plain", Variant::REAL, PROPERTY_HINT_NONE, "" },
		{ "i", Variant::INT, PROPERTY_HINT_RANGE, "-1,5" },
		{ "flags", Variant::INT, PROPERTY_HINT_FLAGS, "x,y,z" },
		{ "iv", Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "" },
		{ "p", Variant::PLANE, PROPERTY_HINT_NONE, "" },
		{ "basis", Variant::BASIS, PROPERTY_HINT_NONE, "" },
		{ "t", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" },
		{ "sky", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "CubeMap" },
	};
	ASSERT_EQ(list.size(), int(sizeof(expected) / sizeof(expected[0])));
	int i = 0;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next(), i++) {
		SCOPED_TRACE(expected[i].name);
		EXPECT_EQ(String(E->get().name), String(expected[i].name));
		EXPECT_EQ(E->get().type, expected[i].type);
		EXPECT_EQ(E->get().hint, expected[i].hint);
		EXPECT_EQ(E->get().hint_string, String(expected[i].hint_string));
		if (i > 0) {
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		}
	}
}

TEST_F(MaterialStorageTest, ParamListCompilesADirtyShaderFirst) {
	RID s = storage->shader_create();
	storage->shader_set_code(s, "shader_type canvas_item; uniform float f;");
	List<PropertyInfo> list;
	storage->shader_get_param_list(s, &list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(String(list.front()->get().name), "f");
	EXPECT_FALSE(shader_record(s)->dirty_list.in_list());
}

TEST_F(MaterialStorageTest, FailedParseKeepsTheLastGoodLayout) {
	RID s = shader("shader_type spatial; uniform vec4 v; uniform sampler2D t : hint_black; void fragment() {}");
	RID m = material(s);
	Shader *record = shader_record(s);
	const uint32_t version = record->version;
	const uint32_t code_id = record->custom_code_id;
	const String good_code = programs[VisualServer::SHADER_SPATIAL].fragment_code(code_id);

	storage->shader_set_code(s, "shader_type spatial; render_mode blend_add; void fragment() { ALPHA = ; }");
	{
		ErrorCapture capture;
		storage->update_dirty_shaders();
		EXPECT_EQ(capture.last().text, "Condition ' err != OK ' is true.");
	}
	EXPECT_FALSE(record->valid);
	EXPECT_EQ(record->version, version);
	EXPECT_FALSE(record->dirty_list.in_list());
	EXPECT_FALSE(material_record(m)->dirty_list.in_list());
	EXPECT_EQ(record->spatial.blend_mode, 0);
	EXPECT_EQ(record->ubo_size, 0u);
	EXPECT_EQ(record->ubo_offsets.size(), 1);
	EXPECT_EQ(record->texture_count, 1u);
	ASSERT_EQ(record->texture_hints.size(), 1);
	EXPECT_EQ(record->texture_hints[0], ShaderLanguage::ShaderNode::Uniform::HINT_BLACK);
	EXPECT_EQ(record->custom_code_id, code_id);
	EXPECT_EQ(programs[VisualServer::SHADER_SPATIAL].fragment_code(code_id), good_code);

	List<PropertyInfo> list;
	storage->shader_get_param_list(s, &list);
	EXPECT_EQ(list.size(), 0);
}

TEST_F(MaterialStorageTest, SuccessfulUpdateRaisesVersionAndDirtiesMaterials) {
	RID s = shader("shader_type spatial; void fragment() {}");
	EXPECT_EQ(shader_record(s)->version, 2u);
	RID m = material(s);
	EXPECT_FALSE(material_record(m)->dirty_list.in_list());
	storage->shader_set_code(s, "shader_type spatial; uniform float f; void fragment() {}");
	storage->update_dirty_shaders();
	EXPECT_EQ(shader_record(s)->version, 3u);
	EXPECT_TRUE(material_record(m)->dirty_list.in_list());
}

TEST_F(MaterialStorageTest, DefaultTextureParams) {
	RID s = shader("shader_type spatial; uniform sampler2D t; void fragment() {}");
	RID tex = storage->texture_create();
	storage->shader_set_default_texture_param(s, "t", tex);
	EXPECT_EQ(storage->shader_get_default_texture_param(s, "t"), tex);
	EXPECT_TRUE(shader_record(s)->dirty_list.in_list());
	storage->update_dirty_shaders();

	RID not_a_texture = storage->material_create();
	{
		ErrorCapture capture;
		storage->shader_set_default_texture_param(s, "t", not_a_texture);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_texture.is_valid() && !texture_owner.owns(p_texture) ' is true." });
	}
	EXPECT_EQ(storage->shader_get_default_texture_param(s, "t"), tex);
	EXPECT_FALSE(shader_record(s)->dirty_list.in_list());

	storage->shader_set_default_texture_param(s, "t", RID());
	EXPECT_EQ(storage->shader_get_default_texture_param(s, "t"), RID());
	EXPECT_EQ(storage->shader_get_default_texture_param(s, "missing"), RID());
	storage->free(tex);
}

TEST_F(MaterialStorageTest, ShaderLookupsReportAndAnswerNeutrally) {
	RID foreign = storage->material_create();
	const std::string owner = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";
	ErrorCapture capture;
	storage->shader_set_code(foreign, "shader_type spatial;");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ owner, "Condition ' !shader ' is true." }));
	capture.clear();
	EXPECT_EQ(storage->shader_get_code(foreign), String());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ owner, "Condition ' !shader ' is true. returned: String()" }));
	capture.clear();
	EXPECT_EQ(storage->shader_get_default_texture_param(RID(), "t"), RID());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !p_rid.is_valid() ' is true. returned: __null", "Condition ' !shader ' is true. returned: RID()" }));
	capture.clear();
	List<PropertyInfo> list;
	storage->shader_get_param_list(foreign, &list);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ owner, "Condition ' !shader ' is true." }));
	EXPECT_EQ(list.size(), 0);
}

TEST_F(MaterialStorageTest, FreeingAShaderLeavesItsMaterialsDirtyWithoutShader) {
	RID s = shader("shader_type spatial; uniform float f; void fragment() {}");
	RID m1 = material(s);
	RID m2 = material(s);
	ASSERT_NE(material_record(m1)->ubo_id, 0u);
	uint32_t code_id = shader_record(s)->custom_code_id;
	storage->free(s);
	EXPECT_FALSE(programs[VisualServer::SHADER_SPATIAL].has_code(code_id));
	for (RID m : { m1, m2 }) {
		EXPECT_EQ(material_record(m)->shader, nullptr);
		EXPECT_TRUE(material_record(m)->dirty_list.in_list());
		EXPECT_EQ(storage->material_get_shader(m), RID());
	}
	// The dirty pass then drops their buffers.
	storage->update_dirty_resources();
	EXPECT_EQ(material_record(m1)->ubo_id, 0u);
	EXPECT_EQ(material_record(m1)->ubo_size, 0u);
}

TEST_F(MaterialStorageTest, FreeingAShaderWithoutCodeReportsNothing) {
	RID s = storage->shader_create();
	ErrorCapture capture;
	EXPECT_TRUE(storage->free(s));
	EXPECT_TRUE(capture.empty());
	EXPECT_FALSE(storage->shader_owner.owns_rid(s));
}

TEST_F(MaterialStorageTest, MissingProgramIsReportedButTheShaderStillCompiles) {
	storage->shaders.programs[VisualServer::SHADER_SPATIAL] = nullptr;
	RID s = storage->shader_create();
	{
		ErrorCapture capture;
		storage->shader_set_code(s, "shader_type spatial; uniform float f; void fragment() {}");
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "The GLES3 renderer has no program for spatial shaders yet; this shader can't be drawn." });
	}
	storage->update_dirty_shaders();
	EXPECT_TRUE(shader_record(s)->valid);
	EXPECT_EQ(shader_record(s)->custom_code_id, 0u);
	EXPECT_EQ(shader_record(s)->ubo_size, 32u);
}
