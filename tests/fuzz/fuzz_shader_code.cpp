// The storage's shader path over outside shader text, without GL: the
// input becomes a shader's code, which the storage compiles into holder
// programs of all three modes; the parameter list is read back and the
// uniform block packed, once from defaults and once from parameters of
// assorted types, into a block of exactly the shader's size.

#include "fuzz_common.h"

#include "core/math/quat.h"
#include "drivers/gles3/rasterizer_storage_gles3.h"
#include "servers/visual/shader_types.h"

#include <cstdlib>
#include <cstring>

namespace {

// Keeps material code entries only; never built, so no GL is needed.
class HolderProgram : public ShaderGLES3 {
public:
	String get_shader_name() const override { return "HolderProgram"; }
	void init() override {}
};

struct Fixture {
	ShaderTypes *types = memnew(ShaderTypes);
	HolderProgram programs[VisualServer::SHADER_MAX];
	RasterizerStorageGLES3 *storage = memnew(RasterizerStorageGLES3);

	Fixture() {
		for (int i = 0; i < VisualServer::SHADER_MAX; i++) {
			storage->shaders.programs[i] = &programs[i];
		}
	}
};

Fixture *fixture() {
	// Kept for the whole run, as the renderer keeps its storage.
	static Fixture *f = memnew(Fixture);
	return f;
}

// Values of many types, so each uniform type meets foreign ones too.
Variant assorted_value(int p_index) {
	PoolVector<int> ints;
	ints.push_back(7);
	switch (p_index % 12) {
		case 0:
			return 5;
		case 1:
			return 0.25;
		case 2:
			return Color(1, 0.5, 0, 0.5);
		case 3:
			return Vector2(1, 2);
		case 4:
			return Vector3(1, 2, 3);
		case 5:
			return Rect2(1, 2, 3, 4);
		case 6:
			return Quat(0, 0, 0, 1);
		case 7:
			return Transform2D(1, 2, 3, 4, 5, 6);
		case 8:
			return Basis(1, 2, 3, 4, 5, 6, 7, 8, 9);
		case 9:
			return Transform();
		case 10:
			return ints;
		default:
			return "text";
	}
}

void pack(const RasterizerStorageGLES3::Shader *p_shader, const Map<StringName, Variant> &p_params) {
	if (!p_shader->ubo_size) {
		return;
	}
	// Heap, exact size: the sanitizer sees any write past the block.
	uint8_t *block = static_cast<uint8_t *>(malloc(p_shader->ubo_size));
	memset(block, 0, p_shader->ubo_size);
	RasterizerStorageGLES3::_fill_material_ubo(p_shader, p_params, block);
	free(block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	Fixture *f = fixture();
	String code;
	code.parse_utf8(reinterpret_cast<const char *>(p_data), int(p_size));

	RID rid = f->storage->shader_create();
	f->storage->shader_set_code(rid, code);
	f->storage->update_dirty_shaders();
	List<PropertyInfo> params;
	f->storage->shader_get_param_list(rid, &params);

	RasterizerStorageGLES3::Shader *shader = f->storage->shader_owner.get(rid);
	pack(shader, Map<StringName, Variant>());
	Map<StringName, Variant> values;
	int i = 0;
	for (List<PropertyInfo>::Element *E = params.front(); E; E = E->next(), i++) {
		values[E->get().name] = assorted_value(i + int(p_size));
	}
	pack(shader, values);

	f->storage->free(rid);
	return 0;
}
