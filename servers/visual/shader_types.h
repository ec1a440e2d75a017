#ifndef SHADER_TYPES_H
#define SHADER_TYPES_H

// What each shader mode offers the shader language: its processor
// functions with their built-in variables, its render-mode words, and the
// mode names themselves. One instance, made at server registration; its
// contents never change afterwards, so compiles on any thread may read it.

#include "servers/visual/shader_language.h"
#include "servers/visual_server.h"

class ShaderTypes {
	struct Type {
		Map<StringName, ShaderLanguage::FunctionInfo> functions;
		Set<String> modes;
	};

	Map<VisualServer::ShaderMode, Type> types_by_mode;
	Set<String> types;

	static ShaderTypes *singleton;

	void _add_spatial();
	void _add_canvas_item();
	void _add_particles();

public:
	static ShaderTypes *get_singleton() { return singleton; }

	// The processor functions and render modes of p_mode; empty collections
	// for a mode without tables (never added to the table).
	const Map<StringName, ShaderLanguage::FunctionInfo> *get_functions(VisualServer::ShaderMode p_mode) const;
	const Set<String> *get_modes(VisualServer::ShaderMode p_mode) const;
	// The words valid after shader_type.
	const Set<String> *get_types() const { return &types; }

	ShaderTypes();
	~ShaderTypes();
};

#endif // SHADER_TYPES_H
