#include "tests/drivers/gles3/material_fixture.h"

#include <epoxy/gl.h>

#include <cstring>

void MaterialStorageTest::SetUp() {
	StorageTest::SetUp();
	if (IsSkipped() || HasFatalFailure()) {
		return;
	}
	types = memnew(ShaderTypes);
	initialize();
	for (int i = 0; i < VisualServer::SHADER_MAX; i++) {
		storage->shaders.programs[i] = &programs[i];
	}
}

void MaterialStorageTest::TearDown() {
	if (storage) {
		// Records outlive the owners: free what the test left.
		List<RID> owned;
		storage->material_owner.get_owned_list(&owned);
		storage->shader_owner.get_owned_list(&owned);
		storage->sky_owner.get_owned_list(&owned);
		for (List<RID>::Element *E = owned.front(); E; E = E->next()) {
			storage->free(E->get());
		}
		storage->update_dirty_resources();
	}
	StorageTest::TearDown();
	if (types) {
		memdelete(types);
		types = nullptr;
	}
}

RID MaterialStorageTest::shader(const String &p_code) {
	RID s = storage->shader_create();
	storage->shader_set_code(s, p_code);
	storage->update_dirty_shaders();
	return s;
}

RID MaterialStorageTest::material(RID p_shader) {
	RID m = storage->material_create();
	storage->material_set_shader(m, p_shader);
	storage->update_dirty_materials();
	return m;
}

std::vector<uint32_t> MaterialStorageTest::buffer_words(RID p_material, uint32_t p_offset, int p_count) {
	std::vector<uint32_t> words(size_t(p_count), 0xDEADBEEF);
	glBindBuffer(GL_UNIFORM_BUFFER, material_record(p_material)->ubo_id);
	glGetBufferSubData(GL_UNIFORM_BUFFER, p_offset, p_count * 4, words.data());
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
	return words;
}

std::vector<float> MaterialStorageTest::buffer_floats(RID p_material, uint32_t p_offset, int p_count) {
	std::vector<uint32_t> words = buffer_words(p_material, p_offset, p_count);
	std::vector<float> floats(words.size());
	memcpy(floats.data(), words.data(), words.size() * 4);
	return floats;
}

uint32_t MaterialStorageTest::offset_of(RID p_shader, const char *p_name) {
	RasterizerStorageGLES3::Shader *s = shader_record(p_shader);
	return s->ubo_offsets[s->uniforms[p_name].order];
}
