#ifndef TESTS_SHADER_COMPILER_CASES_H
#define TESTS_SHADER_COMPILER_CASES_H

// The material shaders that the compiler tests check piece by piece and
// that the GL test then compiles and links, with a record of the flags the
// storage registers per mode.

#include "drivers/gles3/shader_compiler_gles3.h"

#include <string>
#include <vector>

enum class Piece {
	VERTEX_GLOBALS,
	VERTEX_CODE,
	FRAGMENT_GLOBALS,
	FRAGMENT_CODE,
	LIGHT_CODE,
	MATERIAL_UNIFORMS,
};

struct PieceCheck {
	enum Kind {
		CONTAINS,
		EXACT,
		ONCE,
		ABSENT,
	};
	Piece piece;
	Kind kind;
	std::string text;
};

struct ShaderCase {
	const char *name;
	VisualServer::ShaderMode mode;
	const char *code;
	std::vector<PieceCheck> pieces;
	std::vector<std::string> defines; // exactly these, in order
	std::vector<std::string> flags; // every field off its default, sorted
};

const std::vector<ShaderCase> &shader_compiler_cases();

// The storage's shader fields for one compile, at their defaults.
struct ShaderFlags {
	struct {
		int blend_mode = 0;
		int depth_draw_mode = 0;
		int cull_mode = 1;
		bool unshaded = false;
		bool depth_test_disabled = false;
		bool vertex_lighting = false;
		bool world_vertex_coords = false;
		bool uses_alpha = false;
		bool uses_alpha_scissor = false;
		bool uses_sss_strength = false;
		bool uses_discard = false;
		bool uses_screen_texture = false;
		bool uses_depth_texture = false;
		bool uses_time = false;
		bool writes_view_matrices = false;
		bool writes_vertex = false;
	} spatial;
	struct {
		int blend_mode = 0;
		int light_mode = 0;
		bool uses_screen_uv = false;
		bool uses_screen_texture = false;
		bool uses_time = false;
	} canvas_item;
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;

	// Registers the fields for p_mode as the storage does.
	void fill_actions(VisualServer::ShaderMode p_mode, ShaderCompilerGLES3::IdentifierActions &r_actions);
	// "name" for a raised flag, "name=value" for a changed integer, with the
	// compile's two time flags, sorted.
	std::vector<std::string> changed(const ShaderCompilerGLES3::GeneratedCode &p_code) const;
};

#endif // TESTS_SHADER_COMPILER_CASES_H
