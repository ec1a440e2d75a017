// The GLSL generator over outside shader text: the input is UTF-8 shader
// text, compiled under every mode with the flags the storage registers
// recorded; accepted text is walked into GLSL.

#include "fuzz_common.h"

#include "drivers/gles3/shader_compiler_gles3.h"
#include "servers/visual/shader_types.h"

namespace {

struct Recorder {
	int values[8] = {};
	bool flags[8] = {};
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
	ShaderCompilerGLES3::IdentifierActions actions;

	// Every word and built-in name that any mode registers, spread over a
	// few targets: only that they are written matters here.
	Recorder() {
		const char *assigned[] = { "blend_mix", "blend_add", "blend_sub", "blend_mul", "blend_premul_alpha", "depth_draw_opaque", "depth_draw_always",
			"depth_draw_never", "depth_draw_alpha_prepass", "cull_front", "cull_back", "cull_disabled", "unshaded", "light_only" };
		for (int i = 0; i < int(sizeof(assigned) / sizeof(assigned[0])); i++) {
			actions.render_mode_assignments[assigned[i]] = Pair<int *, int>(&values[i % 8], i);
		}
		const char *switches[] = { "unshaded", "depth_test_disable", "vertex_lighting", "world_vertex_coords" };
		for (int i = 0; i < 4; i++) {
			actions.render_mode_switches[switches[i]] = &flags[i];
		}
		const char *used[] = { "ALPHA", "ALPHA_SCISSOR", "SSS_STRENGTH", "DISCARD", "SCREEN_TEXTURE", "DEPTH_TEXTURE", "TIME", "SCREEN_UV", "SCREEN_PIXEL_SIZE" };
		for (int i = 0; i < int(sizeof(used) / sizeof(used[0])); i++) {
			actions.usage_flags[used[i]] = &flags[i % 8];
		}
		actions.write_flags["MODELVIEW_MATRIX"] = &flags[4];
		actions.write_flags["PROJECTION_MATRIX"] = &flags[4];
		actions.write_flags["VERTEX"] = &flags[5];
		actions.uniforms_out = &uniforms;
	}
};

ShaderTypes *mode_tables() {
	// Kept for the whole run, as the server registration keeps it.
	static ShaderTypes *types = memnew(ShaderTypes);
	return types;
}

ShaderCompilerGLES3 *compiler() {
	static ShaderCompilerGLES3 *compiler = memnew(ShaderCompilerGLES3);
	return compiler;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	mode_tables();
	String code;
	code.parse_utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	for (int m = 0; m < VisualServer::SHADER_MAX; m++) {
		Recorder recorder;
		ShaderCompilerGLES3::GeneratedCode generated;
		compiler()->compile(VisualServer::ShaderMode(m), code, &recorder.actions, "res://fuzz.shader", generated);
	}
	return 0;
}
