#ifndef TESTS_DRIVERS_GLES3_MATERIAL_FIXTURE_H
#define TESTS_DRIVERS_GLES3_MATERIAL_FIXTURE_H

// An initialised storage whose three shader modes put their custom versions
// into small holder programs, with the shader language's mode tables
// registered, for the shader and material tests.

#include "servers/visual/shader_types.h"
#include "tests/drivers/gles3/storage_fixture.h"

// A program that is never built: it only keeps material code entries.
class HolderProgram : public ShaderGLES3 {
public:
	String get_shader_name() const override { return "HolderProgram"; }
	void init() override {}

	bool has_code(uint32_t p_id) const { return custom_code_map.has(p_id); }
	int code_count() const { return custom_code_map.size(); }
	String fragment_code(uint32_t p_id) const {
		const CustomCode *cc = custom_code_map.getptr(p_id);
		return cc ? cc->fragment_code : String();
	}
};

class MaterialStorageTest : public StorageTest {
protected:
	ShaderTypes *types = nullptr;
	HolderProgram programs[VisualServer::SHADER_MAX];

	void SetUp() override;
	void TearDown() override;

	// A shader with p_code, compiled now.
	RID shader(const String &p_code);
	RasterizerStorageGLES3::Shader *shader_record(RID p_shader) { return storage->shader_owner.get(p_shader); }
	RasterizerStorageGLES3::Material *material_record(RID p_material) { return storage->material_owner.get(p_material); }
	// A material of p_shader, updated.
	RID material(RID p_shader);
	// p_count words of the material's uniform buffer from byte p_offset.
	std::vector<uint32_t> buffer_words(RID p_material, uint32_t p_offset, int p_count);
	std::vector<float> buffer_floats(RID p_material, uint32_t p_offset, int p_count);
	// Byte offset of uniform p_name of p_shader in the block.
	uint32_t offset_of(RID p_shader, const char *p_name);
};

#endif // TESTS_DRIVERS_GLES3_MATERIAL_FIXTURE_H
