// ShaderMaterial: the user shader it runs, its uniforms as "shader_param/"
// properties whose values live in the server material, and the stored form
// of materials in resource files.

#include "scene/resources/material_fixture.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/scene_format_text.h"
#include "support/utf8_string.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

List<PropertyInfo> uniforms_albedo_and_amount() {
	List<PropertyInfo> uniforms;
	uniforms.push_back(PropertyInfo(Variant::COLOR, "albedo"));
	uniforms.push_back(PropertyInfo(Variant::REAL, "amount", PROPERTY_HINT_RANGE, "0,1"));
	return uniforms;
}

// The names of the material's properties after its base classes'.
std::vector<std::string> own_properties(const Object *p_object) {
	List<PropertyInfo> list;
	p_object->get_property_list(&list);
	std::vector<std::string> out;
	bool own = false;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_CATEGORY) {
			own = E->get().name == p_object->get_class();
		}
		if (own && E->get().name != "script") { // Object's, listed last
			out.push_back(String(E->get().name).utf8().get_data());
		}
	}
	return out;
}

const PropertyInfo *find_property(const List<PropertyInfo> &p_list, const String &p_name) {
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			return &E->get();
		}
	}
	return nullptr;
}

} // namespace

TEST_F(MaterialTest, ShaderMaterialWithoutShaderHandlesNoParameter) {
	Ref<ShaderMaterial> material;
	material.instance();
	EXPECT_EQ(material->get_shader_mode(), Shader::MODE_SPATIAL);
	EXPECT_FALSE(material->_can_do_next_pass());
	EXPECT_EQ(own_properties(material.ptr()), (std::vector<std::string>{ "ShaderMaterial", "shader" }));

	calls().clear();
	bool valid = true;
	material->set("shader_param/albedo", Color(1, 0, 0), &valid);
	EXPECT_FALSE(valid);
	material->get("shader_param/albedo", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(calls().count("material_set_param"), 0);
}

TEST_F(MaterialTest, SetShaderSendsItEveryTimeAndAnnouncesIt) {
	Ref<ShaderMaterial> material;
	material.instance();
	Ref<Shader> shader = make_shader("shader_type spatial;", List<PropertyInfo>());
	changes->watch(material.ptr());
	calls().clear();
	material->set_shader(shader);
	material->set_shader(shader);
	material->set_shader(Ref<Shader>());
	std::vector<FakeCall> sent = calls().named("material_set_shader");
	ASSERT_EQ(sent.size(), 3u);
	EXPECT_EQ(RID(sent[0].args[1]), shader->get_rid());
	EXPECT_EQ(RID(sent[1].args[1]), shader->get_rid());
	EXPECT_FALSE(RID(sent[2].args[1]).is_valid());
	EXPECT_EQ(changes->count, 3);
	EXPECT_EQ(calls().count("material_set_param"), 0);
}

TEST_F(MaterialTest, UniformsAreShaderParamPropertiesKeptByTheServer) {
	Ref<ShaderMaterial> material;
	material.instance();
	material->set_shader(make_shader("shader_type spatial;", uniforms_albedo_and_amount()));
	EXPECT_EQ(own_properties(material.ptr()), (std::vector<std::string>{ "ShaderMaterial", "shader", "shader_param/albedo", "shader_param/amount" }));

	calls().clear();
	material->set("shader_param/albedo", Color(0, 1, 0));
	std::vector<FakeCall> sent = calls().named("material_set_param");
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(StringName(sent[0].args[1]), StringName("albedo"));
	EXPECT_EQ(Color(material->get("shader_param/albedo")), Color(0, 1, 0));

	// Read back from the server, never from the resource.
	vs->material_set_param(material->get_rid(), "amount", 0.25);
	EXPECT_FLOAT_EQ(float(material->get("shader_param/amount")), 0.25f);
	EXPECT_FLOAT_EQ(float(material->get_shader_param("amount")), 0.25f);

	// "param/<name>" is an old spelling taken on writes only; unknown names
	// are not handled.
	bool valid = false;
	material->set("param/amount", 0.5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(float(material->get_shader_param("amount")), 0.5f);
	material->get("param/amount", &valid);
	EXPECT_FALSE(valid);
	material->set("shader_param/missing", 1, &valid);
	EXPECT_FALSE(valid);
	material->get("albedo", &valid);
	EXPECT_FALSE(valid);
}

TEST_F(MaterialTest, ArgumentOptionsOfferQuotedUniformNames) {
	Ref<ShaderMaterial> material;
	material.instance();
	auto options = [&](const char *p_function, int p_idx) {
		List<String> list;
		material->get_argument_options(p_function, p_idx, &list);
		std::vector<std::string> out;
		for (const List<String>::Element *E = list.front(); E; E = E->next()) {
			out.push_back(str(E->get()));
		}
		return out;
	};
	EXPECT_TRUE(options("set_shader_param", 0).empty()); // no shader yet
	material->set_shader(make_shader("shader_type spatial;", uniforms_albedo_and_amount()));
	const std::vector<std::string> names = { "\"albedo\"", "\"amount\"" };
	EXPECT_EQ(options("set_shader_param", 0), names);
	EXPECT_EQ(options("get_shader_param", 0), names);
	EXPECT_TRUE(options("set_shader_param", 1).empty());
	EXPECT_TRUE(options("set_shader", 0).empty());
}

TEST_F(MaterialTest, NewCodeIsSeenThroughAStaleNameCache) {
	Ref<Shader> shader = make_shader("shader_type spatial;", List<PropertyInfo>());
	Ref<ShaderMaterial> material;
	material.instance();
	material->set_shader(shader);
	bool valid = true;
	material->get("shader_param/albedo", &valid);
	EXPECT_FALSE(valid);

	storage()->set_shader_uniforms(shader->get_rid(), uniforms_albedo_and_amount());
	shader->set_code("shader_type spatial; uniform vec4 albedo;");
	material->set("shader_param/albedo", Color(0, 0, 1), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Color(material->get_shader_param("albedo")), Color(0, 0, 1));
}

TEST_F(MaterialTest, NextPassIsListedOnlyForSpatialShaders) {
	struct Case {
		const char *code;
		bool listed;
	};
	const Case cases[] = {
		{ "shader_type spatial;", true },
		{ "shader_type canvas_item;", false },
		{ "shader_type particles;", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		Ref<ShaderMaterial> material;
		material.instance();
		material->set_shader(make_shader(c.code, List<PropertyInfo>()));
		List<PropertyInfo> list;
		material->get_property_list(&list);
		const PropertyInfo *next_pass = find_property(list, "next_pass");
		ASSERT_NE(next_pass, nullptr);
		EXPECT_EQ(next_pass->usage != 0, c.listed);

		// Listing decides nothing about setting.
		Ref<SpatialMaterial> pass;
		pass.instance();
		material->set_next_pass(pass);
		EXPECT_EQ(material->get_next_pass(), Ref<Material>(pass));
	}
}

// Each material class is stored under its own name, with its properties.
TEST_F(MaterialTest, MaterialsRoundTripThroughTheTextFormat) {
	char dir[] = "/tmp/zelvo-material-XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	ResourceFormatSaverText saver;
	ResourceFormatLoaderText loader;
	ResourceSaver::add_resource_format_saver(&saver, true);
	ResourceLoader::add_resource_format_loader(&loader, true);

	Ref<SpatialMaterial> spatial;
	spatial.instance();
	spatial->set_albedo(Color(0.5, 0.25, 1, 1));
	spatial->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	spatial->set_feature(SpatialMaterial::FEATURE_TRANSPARENT, true);
	spatial->set_cull_mode(SpatialMaterial::CULL_DISABLED);
	// The animation settings are stored only for particle billboards.
	spatial->set_billboard_mode(SpatialMaterial::BILLBOARD_PARTICLES);
	spatial->set_particles_anim_loop(1);
	spatial->set_render_priority(-3);
	String spatial_path = String(dir) + "/spatial.tres";
	ASSERT_EQ(ResourceSaver::save(spatial_path, spatial), OK);

	Ref<ShaderMaterial> shader_material;
	shader_material.instance();
	shader_material->set_shader(make_shader("shader_type spatial;", List<PropertyInfo>()));
	shader_material->set_next_pass(spatial);
	String shader_path = String(dir) + "/shader.tres";
	ASSERT_EQ(ResourceSaver::save(shader_path, shader_material), OK);

	Ref<SpatialMaterial> spatial_back = ResourceLoader::load(spatial_path, "", true);
	ASSERT_TRUE(spatial_back.is_valid());
	EXPECT_EQ(spatial_back->get_albedo(), Color(0.5, 0.25, 1, 1));
	EXPECT_TRUE(spatial_back->get_flag(SpatialMaterial::FLAG_UNSHADED));
	EXPECT_TRUE(spatial_back->get_feature(SpatialMaterial::FEATURE_TRANSPARENT));
	EXPECT_EQ(spatial_back->get_cull_mode(), SpatialMaterial::CULL_DISABLED);
	EXPECT_EQ(spatial_back->get_particles_anim_loop(), 1);
	EXPECT_EQ(spatial_back->get_render_priority(), -3);
	// Hidden properties are not stored: emission is off.
	std::ifstream saved(str(spatial_path));
	const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
	EXPECT_NE(text.find("particles_anim_loop"), std::string::npos);
	EXPECT_EQ(text.find("emission_energy"), std::string::npos);

	Ref<ShaderMaterial> shader_back = ResourceLoader::load(shader_path, "", true);
	ASSERT_TRUE(shader_back.is_valid());
	ASSERT_TRUE(shader_back->get_shader().is_valid());
	EXPECT_EQ(shader_back->get_shader()->get_code(), "shader_type spatial;");
	Ref<SpatialMaterial> pass_back = shader_back->get_next_pass();
	ASSERT_TRUE(pass_back.is_valid());
	EXPECT_TRUE(pass_back->get_flag(SpatialMaterial::FLAG_UNSHADED));

	ResourceLoader::remove_resource_format_loader(&loader);
	ResourceSaver::remove_resource_format_saver(&saver);
	std::string cmd = std::string("rm -rf '") + dir + "'";
	EXPECT_EQ(system(cmd.c_str()), 0);
}
