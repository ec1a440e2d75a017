// Shader files from outside: the input is a ".shader" file's bytes, loaded
// by the shader loader; the mode and parameter list are read, and a shader
// material over the result lists and writes its "shader_param/" properties.
// The recording back end stands in for the visual server; the uniforms it
// reports are the ones the GLES3 storage (made without GL) compiles from
// the same code.

#include "fuzz_common.h"

#include "core/class_db.h"
#include "drivers/gles3/rasterizer_storage_gles3.h"
#include "scene/resources/material.h"
#include "scene/resources/shader.h"
#include "servers/visual/shader_types.h"
#include "servers/visual/visual_server_raster.h"
#include "support/fake_rasterizer.h"

#include <cstdlib>

namespace {

// Keeps material code entries only; never built, so no GL is needed.
class HolderProgram : public ShaderGLES3 {
public:
	String get_shader_name() const override { return "HolderProgram"; }
	void init() override {}
};

struct Fixture {
	ShaderTypes *types = nullptr;
	HolderProgram programs[VisualServer::SHADER_MAX];
	RasterizerStorageGLES3 *storage = nullptr;
	VisualServer *visual_server = nullptr;
	ResourceFormatLoaderShader loader;
};

Fixture *fixture = nullptr;

void shader_file_cleanup() {
	if (!fixture) {
		return;
	}
	memdelete(fixture->visual_server);
	FakeRasterizer::uninstall();
	memdelete(fixture->storage);
	memdelete(fixture->types);
	delete fixture;
	fixture = nullptr;
}

Fixture *get_fixture() {
	if (fixture) {
		return fixture;
	}
	fuzz_init_settings();
	ClassDB::register_class<Shader>();
	ClassDB::register_virtual_class<Material>();
	ClassDB::register_class<ShaderMaterial>();
	fixture = new Fixture;
	fixture->types = memnew(ShaderTypes);
	fixture->storage = memnew(RasterizerStorageGLES3);
	for (int i = 0; i < VisualServer::SHADER_MAX; i++) {
		fixture->storage->shaders.programs[i] = &fixture->programs[i];
	}
	FakeRasterizer::install();
	fixture->visual_server = memnew(VisualServerRaster);
	// Registered after the core's clean-up, so it runs before it.
	atexit(shader_file_cleanup);
	return fixture;
}

// The uniforms the real storage finds in p_code.
List<PropertyInfo> compiled_uniforms(Fixture *p_fixture, const String &p_code) {
	RID rid = p_fixture->storage->shader_create();
	p_fixture->storage->shader_set_code(rid, p_code);
	p_fixture->storage->update_dirty_shaders();
	List<PropertyInfo> uniforms;
	p_fixture->storage->shader_get_param_list(rid, &uniforms);
	p_fixture->storage->free(rid);
	return uniforms;
}

// A value of the uniform's own type, and one of another.
Variant value_for(const PropertyInfo &p_info, int p_index) {
	if (p_index % 2) {
		return "text";
	}
	Variant::CallError error;
	return Variant::construct(p_info.type, nullptr, 0, error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	Fixture *f = get_fixture();
	String path = fuzz_register_file("/fuzz/input.shader", p_data, p_size);

	Error err = ERR_BUG;
	Ref<Shader> shader = f->loader.load(path, "", &err);
	if (shader.is_null()) {
		return 0;
	}
	String code = shader->get_code();
	FakeRasterizer::get_last()->storage->set_shader_uniforms(shader->get_rid(), compiled_uniforms(f, code));
	Shader::Mode mode = shader->get_mode();
	(void)mode;
	List<PropertyInfo> params;
	shader->get_param_list(&params);

	Ref<ShaderMaterial> material;
	material.instance();
	material->set_shader(shader);
	List<PropertyInfo> properties;
	material->get_property_list(&properties);
	int i = 0;
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next(), i++) {
		if (!String(E->get().name).begins_with("shader_param/")) {
			continue;
		}
		material->set(E->get().name, value_for(E->get(), i));
		material->get(E->get().name);
	}
	material->_can_do_next_pass();
	FakeRasterizer::get_last()->calls().clear();
	return 0;
}
