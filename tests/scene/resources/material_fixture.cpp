#include "scene/resources/material_fixture.h"

#include "core/class_db.h"

#include <cstdlib>

void MaterialChanges::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_changed"), &MaterialChanges::_changed);
}

void MaterialChanges::watch(Object *p_resource) {
	p_resource->connect("changed", this, "_changed");
}

void MaterialTest::SetUpTestSuite() {
	ClassDB::register_class<MaterialChanges>();
	ClassDB::register_class<Shader>();
	ClassDB::register_class<ShaderMaterial>();
	ClassDB::register_virtual_class<Material>();
	ClassDB::register_class<SpatialMaterial>();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<ImageTexture>();
}

void MaterialTest::SetUp() {
	files = new ScopedUnixFileClasses;
	settings = memnew(ProjectSettings);
	FakeRasterizer::install();
	vs = memnew(VisualServerRaster);
	changes = memnew(MaterialChanges);
	SpatialMaterial::init_shaders();
}

void MaterialTest::TearDown() {
	SpatialMaterial::finish_shaders();
	memdelete(changes);
	if (vs) {
		memdelete(vs);
	}
	FakeRasterizer::uninstall();
	memdelete(settings);
	delete files;
}

std::vector<FakeCall> MaterialTest::calls_for(const std::string &p_name, RID p_rid) {
	std::vector<FakeCall> out;
	for (const FakeCall &c : calls().named(p_name)) {
		if (RID(c.args[0]) == p_rid) {
			out.push_back(c);
		}
	}
	return out;
}

Ref<Shader> MaterialTest::make_shader(const String &p_code, const List<PropertyInfo> &p_uniforms) {
	Ref<Shader> shader;
	shader.instance();
	storage()->set_shader_uniforms(shader->get_rid(), p_uniforms);
	shader->set_code(p_code);
	return shader;
}

Ref<ImageTexture> MaterialTest::make_texture() {
	Ref<ImageTexture> t;
	t.instance();
	t->create(2, 2, Image::FORMAT_RGBA8, 0);
	return t;
}
