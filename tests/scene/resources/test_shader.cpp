// Shader: the mode read from the code, the code kept by the server, and the
// default textures of sampler uniforms.

#include "scene/resources/theme_fixture.h"

#include "scene/resources/shader.h"
#include "support/fake_rasterizer.h"

TEST_F(ThemeTest, ShaderModeComesFromTheFirstWords) {
	struct Case {
		const char *code;
		Shader::Mode mode;
	};
	const Case cases[] = {
		{ "shader_type canvas_item;", Shader::MODE_CANVAS_ITEM },
		{ "shader_type particles;\nvoid vertex() {}", Shader::MODE_PARTICLES },
		{ "shader_type spatial;", Shader::MODE_SPATIAL },
		{ "", Shader::MODE_SPATIAL },
		{ "// comment\nshader_type canvas_item;", Shader::MODE_SPATIAL },
		{ "shader_type canvas_item", Shader::MODE_CANVAS_ITEM },
		{ "shader_type unknown;", Shader::MODE_SPATIAL },
	};
	Ref<Shader> shader = memnew(Shader);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		shader->set_code("shader_type particles;");
		shader->set_code(c.code);
		EXPECT_EQ(shader->get_mode(), c.mode);
	}
}

TEST_F(ThemeTest, ShaderCodeGoesToTheServerBeforeChanged) {
	FakeLog &log = FakeRasterizer::get_last()->calls();
	Ref<Shader> shader = memnew(Shader);
	changes->watch(shader.ptr());
	log.clear();
	shader->set_code("shader_type canvas_item;");
	EXPECT_EQ(changes->count, 1);
	std::vector<FakeCall> calls = log.named("shader_set_code");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(RID(calls[0].args[0]), shader->get_rid());
	EXPECT_EQ(String(calls[0].args[1]), "shader_type canvas_item;");
	EXPECT_EQ(shader->get_class(), "Shader");
}

TEST_F(ThemeTest, ShaderDefaultTexturesAreKeptAndSentByName) {
	FakeLog &log = FakeRasterizer::get_last()->calls();
	Ref<Shader> shader = memnew(Shader);
	Ref<ImageTexture> texture = make_texture(2, 2);
	changes->watch(shader.ptr());
	log.clear();
	shader->set_default_texture_param("albedo", texture);
	shader->set_default_texture_param("none", Ref<Texture>());
	EXPECT_EQ(shader->get_default_texture_param("albedo"), texture);
	EXPECT_TRUE(shader->get_default_texture_param("none").is_null());
	List<StringName> names;
	shader->get_default_texture_param_list(&names);
	ASSERT_EQ(names.size(), 1);
	EXPECT_EQ(names.front()->get(), StringName("albedo"));

	std::vector<FakeCall> calls = log.named("shader_set_default_texture_param");
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(RID(calls[0].args[2]), texture->get_rid());
	EXPECT_FALSE(RID(calls[1].args[2]).is_valid());
	EXPECT_EQ(changes->count, 0);

	// Replacing the code keeps them; an unknown parameter has no uniform.
	shader->set_code("shader_type spatial;");
	EXPECT_EQ(shader->get_default_texture_param("albedo"), texture);
	EXPECT_EQ(shader->uniform_name_for_param("shader_param/albedo"), StringName());
	EXPECT_FALSE(shader->has_param("shader_param/albedo"));
}

TEST_F(ThemeTest, ShaderParamsAnswerFromTheLastRebuild) {
	Ref<Shader> shader = memnew(Shader);
	List<PropertyInfo> uniforms;
	uniforms.push_back(PropertyInfo(Variant::COLOR, "albedo"));
	FakeRasterizer::get_last()->storage->set_shader_uniforms(shader->get_rid(), uniforms);
	shader->set_code("shader_type spatial;\nuniform vec4 albedo;");
	EXPECT_FALSE(shader->has_param("shader_param/albedo")); // not rebuilt yet

	List<PropertyInfo> params;
	shader->get_param_list(&params);
	ASSERT_EQ(params.size(), 1);
	EXPECT_EQ(params.front()->get().name, "shader_param/albedo");
	EXPECT_EQ(params.front()->get().type, Variant::COLOR);
	EXPECT_TRUE(shader->has_param("shader_param/albedo"));
	EXPECT_FALSE(shader->has_param("albedo"));
	EXPECT_EQ(shader->uniform_name_for_param("shader_param/albedo"), StringName("albedo"));

	// New code makes the cache stale; has_param keeps the old answer.
	FakeRasterizer::get_last()->storage->set_shader_uniforms(shader->get_rid(), List<PropertyInfo>());
	shader->set_code("shader_type spatial;");
	EXPECT_TRUE(shader->has_param("shader_param/albedo"));
	EXPECT_EQ(shader->uniform_name_for_param("shader_param/albedo"), StringName());
	EXPECT_FALSE(shader->has_param("shader_param/albedo"));
}
