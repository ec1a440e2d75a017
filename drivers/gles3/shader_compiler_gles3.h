#ifndef SHADER_COMPILER_GLES3_H
#define SHADER_COMPILER_GLES3_H

// Turns a material shader into the GLSL pieces that the renderer's built-in
// programs splice in at their markers: uniform block members and layout,
// per-stage globals, the processor bodies and the define lines. Names the
// shader declares get the prefix "m_"; built-ins become the program's own
// names. One object compiles one shader at a time.

#include "core/pair.h"
#include "servers/visual/shader_language.h"
#include "servers/visual_server.h"

class ShaderCompilerGLES3 {
public:
	// What the caller wants told, for one compile; every pointer is the
	// caller's and only ever written true (or the given value).
	struct IdentifierActions {
		Map<StringName, Pair<int *, int>> render_mode_assignments;
		Map<StringName, bool *> render_mode_switches;
		Map<StringName, bool *> usage_flags;
		Map<StringName, bool *> write_flags;
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> *uniforms_out = nullptr;
	};

	struct GeneratedCode {
		Vector<CharString> code_defines;
		Vector<StringName> texture_uniform_names;
		Vector<ShaderLanguage::ShaderNode::Uniform::Hint> texture_hints;
		Vector<uint32_t> uniform_block_offsets;
		uint32_t uniform_block_size = 0;
		String material_uniforms;
		String vertex_globals;
		String vertex_code;
		String fragment_globals;
		String fragment_code;
		String light_code;
		bool fragment_reads_time = false;
		bool vertex_reads_time = false;
	};

	// The fixed vocabulary of one mode. A use define starting with "@"
	// stands for the line stored under the rest of its text.
	struct DefaultIdentifierActions {
		Map<StringName, String> builtin_renames;
		Map<StringName, String> mode_defines;
		Map<StringName, String> use_defines;
	};

	// Parses p_code for p_mode and fills r_gen_code (pass a fresh record:
	// offsets and block members are appended). On a parse error prints the
	// numbered listing and the error, and touches nothing of the caller's.
	Error compile(VisualServer::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code);

	ShaderCompilerGLES3();
	ShaderCompilerGLES3(const ShaderCompilerGLES3 &) = delete;
	ShaderCompilerGLES3 &operator=(const ShaderCompilerGLES3 &) = delete;

private:
	ShaderLanguage parser;

	StringName function_being_written;
	StringName name_vertex;
	StringName name_fragment;
	StringName name_light;
	StringName name_time;

	Set<StringName> emitted_use_defines;
	Set<StringName> raised_usage_flags;
	Set<StringName> emitted_mode_defines;
	Set<StringName> builtin_function_names;

	DefaultIdentifierActions mode_tables[VisualServer::SHADER_MAX];

	// Built-ins of the processor function being written; null inside the
	// shader's own functions, where those names are free for the user.
	const Map<StringName, ShaderLanguage::BuiltInInfo> *current_builtins = nullptr;
	const Map<StringName, ShaderLanguage::FunctionInfo> *mode_functions = nullptr;

	void _fill_tables();

	String _dump_node_code(ShaderLanguage::Node *p_node, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target);
	String _dump_shader(ShaderLanguage::ShaderNode *p_shader, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions);
	String _dump_block(ShaderLanguage::BlockNode *p_block, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target);
	String _dump_flow(ShaderLanguage::ControlFlowNode *p_flow, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target);
	String _dump_variable(ShaderLanguage::VariableNode *p_var, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target);
	String _dump_operator(ShaderLanguage::OperatorNode *p_op, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target);
	// An operand written so that the operator around it keeps its meaning.
	String _dump_operand(ShaderLanguage::Node *p_node, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_as_target, bool p_guard_sign);
	void _dump_function_deps(ShaderLanguage::ShaderNode *p_node, const StringName &p_for_func, const Map<StringName, String> &p_func_code, String &r_to_add, Set<StringName> &r_added);
};

#endif // SHADER_COMPILER_GLES3_H
