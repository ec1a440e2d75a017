#include "servers/visual/shader_types.h"

ShaderTypes *ShaderTypes::singleton = nullptr;

namespace {

using SL = ShaderLanguage;

struct BuiltIn {
	const char *name;
	SL::DataType type;
	bool read_only;
};

// Adds p_count built-ins to the function's map, in table order.
void add_builtins(SL::FunctionInfo &r_info, const BuiltIn *p_builtins, int p_count) {
	for (int i = 0; i < p_count; i++) {
		r_info.builtin_variables[p_builtins[i].name] = SL::BuiltInInfo(p_builtins[i].type, p_builtins[i].read_only);
	}
}

template <int N>
void add_builtins(SL::FunctionInfo &r_info, const BuiltIn (&p_builtins)[N], bool p_allows_discard) {
	add_builtins(r_info, p_builtins, N);
	r_info.allows_discard = p_allows_discard;
}

template <int N>
void add_modes(Set<String> &r_modes, const char *const (&p_modes)[N]) {
	for (int i = 0; i < N; i++) {
		r_modes.insert(p_modes[i]);
	}
}

const bool RO = true;
const bool RW = false;

} // namespace

void ShaderTypes::_add_spatial() {
	static const BuiltIn vertex[] = {
		{ "VERTEX", SL::TYPE_VEC3, RW },
		{ "NORMAL", SL::TYPE_VEC3, RW },
		{ "TANGENT", SL::TYPE_VEC3, RW },
		{ "BINORMAL", SL::TYPE_VEC3, RW },
		{ "UV", SL::TYPE_VEC2, RW },
		{ "UV2", SL::TYPE_VEC2, RW },
		{ "COLOR", SL::TYPE_VEC4, RW },
		{ "POINT_SIZE", SL::TYPE_FLOAT, RW },
		{ "INSTANCE_ID", SL::TYPE_INT, RO },
		{ "INSTANCE_CUSTOM", SL::TYPE_VEC4, RO },
		{ "ROUGHNESS", SL::TYPE_FLOAT, RW },
		{ "WORLD_MATRIX", SL::TYPE_MAT4, RW },
		{ "INV_CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "PROJECTION_MATRIX", SL::TYPE_MAT4, RW },
		{ "MODELVIEW_MATRIX", SL::TYPE_MAT4, RW },
		{ "INV_PROJECTION_MATRIX", SL::TYPE_MAT4, RW },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "VIEWPORT_SIZE", SL::TYPE_VEC2, RO },
	};
	static const BuiltIn fragment[] = {
		{ "VERTEX", SL::TYPE_VEC3, RO },
		{ "FRAGCOORD", SL::TYPE_VEC4, RO },
		{ "FRONT_FACING", SL::TYPE_BOOL, RO },
		{ "NORMAL", SL::TYPE_VEC3, RW },
		{ "TANGENT", SL::TYPE_VEC3, RW },
		{ "BINORMAL", SL::TYPE_VEC3, RW },
		{ "NORMALMAP", SL::TYPE_VEC3, RW },
		{ "NORMALMAP_DEPTH", SL::TYPE_FLOAT, RW },
		{ "UV", SL::TYPE_VEC2, RO },
		{ "UV2", SL::TYPE_VEC2, RO },
		{ "COLOR", SL::TYPE_VEC4, RO },
		{ "ALBEDO", SL::TYPE_VEC3, RW },
		{ "ALPHA", SL::TYPE_FLOAT, RW },
		{ "METALLIC", SL::TYPE_FLOAT, RW },
		{ "SPECULAR", SL::TYPE_FLOAT, RW },
		{ "ROUGHNESS", SL::TYPE_FLOAT, RW },
		{ "RIM", SL::TYPE_FLOAT, RW },
		{ "RIM_TINT", SL::TYPE_FLOAT, RW },
		{ "CLEARCOAT", SL::TYPE_FLOAT, RW },
		{ "CLEARCOAT_GLOSS", SL::TYPE_FLOAT, RW },
		{ "ANISOTROPY", SL::TYPE_FLOAT, RW },
		{ "ANISOTROPY_FLOW", SL::TYPE_VEC2, RW },
		{ "SSS_STRENGTH", SL::TYPE_FLOAT, RW },
		{ "TRANSMISSION", SL::TYPE_VEC3, RW },
		{ "AO", SL::TYPE_FLOAT, RW },
		{ "AO_LIGHT_AFFECT", SL::TYPE_FLOAT, RW },
		{ "EMISSION", SL::TYPE_VEC3, RW },
		{ "SCREEN_TEXTURE", SL::TYPE_SAMPLER2D, RW },
		{ "DEPTH_TEXTURE", SL::TYPE_SAMPLER2D, RW },
		{ "SCREEN_UV", SL::TYPE_VEC2, RW },
		{ "POINT_COORD", SL::TYPE_VEC2, RO },
		{ "ALPHA_SCISSOR", SL::TYPE_FLOAT, RW },
		{ "WORLD_MATRIX", SL::TYPE_MAT4, RO },
		{ "INV_CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "INV_PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "VIEWPORT_SIZE", SL::TYPE_VEC2, RO },
	};
	static const BuiltIn light[] = {
		{ "WORLD_MATRIX", SL::TYPE_MAT4, RO },
		{ "INV_CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "INV_PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "VIEWPORT_SIZE", SL::TYPE_VEC2, RO },
		{ "NORMAL", SL::TYPE_VEC3, RO },
		{ "VIEW", SL::TYPE_VEC3, RO },
		{ "LIGHT", SL::TYPE_VEC3, RO },
		{ "LIGHT_COLOR", SL::TYPE_VEC3, RO },
		{ "ATTENUATION", SL::TYPE_VEC3, RO },
		{ "ALBEDO", SL::TYPE_VEC3, RO },
		{ "TRANSMISSION", SL::TYPE_VEC3, RO },
		{ "ROUGHNESS", SL::TYPE_FLOAT, RO },
		{ "DIFFUSE_LIGHT", SL::TYPE_VEC3, RW },
		{ "SPECULAR_LIGHT", SL::TYPE_VEC3, RW },
	};
	static const char *const modes[] = {
		"blend_mix", "blend_add", "blend_sub", "blend_mul",
		"depth_draw_opaque", "depth_draw_always", "depth_draw_never", "depth_draw_alpha_prepass",
		"depth_test_disable", "cull_front", "cull_back", "cull_disabled", "unshaded",
		"diffuse_lambert", "diffuse_lambert_wrap", "diffuse_oren_nayar", "diffuse_burley", "diffuse_toon",
		"specular_schlick_ggx", "specular_blinn", "specular_phong", "specular_toon", "specular_disabled",
		"skip_vertex_transform", "world_vertex_coords", "vertex_lighting",
	};

	Type &type = types_by_mode[VisualServer::SHADER_SPATIAL];
	add_builtins(type.functions["vertex"], vertex, false);
	add_builtins(type.functions["fragment"], fragment, true);
	add_builtins(type.functions["light"], light, true);
	add_modes(type.modes, modes);
}

void ShaderTypes::_add_canvas_item() {
	static const BuiltIn vertex[] = {
		{ "VERTEX", SL::TYPE_VEC2, RW },
		{ "UV", SL::TYPE_VEC2, RW },
		{ "COLOR", SL::TYPE_VEC4, RW },
		{ "POINT_SIZE", SL::TYPE_FLOAT, RW },
		{ "WORLD_MATRIX", SL::TYPE_MAT4, RO },
		{ "PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "EXTRA_MATRIX", SL::TYPE_MAT4, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "INSTANCE_CUSTOM", SL::TYPE_VEC4, RO },
		{ "AT_LIGHT_PASS", SL::TYPE_BOOL, RO },
	};
	static const BuiltIn fragment[] = {
		{ "FRAGCOORD", SL::TYPE_VEC4, RO },
		{ "NORMAL", SL::TYPE_VEC3, RW },
		{ "NORMALMAP", SL::TYPE_VEC3, RW },
		{ "NORMALMAP_DEPTH", SL::TYPE_FLOAT, RW },
		{ "UV", SL::TYPE_VEC2, RO },
		{ "COLOR", SL::TYPE_VEC4, RW },
		{ "TEXTURE", SL::TYPE_SAMPLER2D, RO },
		{ "TEXTURE_PIXEL_SIZE", SL::TYPE_VEC2, RO },
		{ "NORMAL_TEXTURE", SL::TYPE_SAMPLER2D, RO },
		{ "SCREEN_UV", SL::TYPE_VEC2, RO },
		{ "SCREEN_PIXEL_SIZE", SL::TYPE_VEC2, RO },
		{ "POINT_COORD", SL::TYPE_VEC2, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "AT_LIGHT_PASS", SL::TYPE_BOOL, RO },
		{ "SCREEN_TEXTURE", SL::TYPE_SAMPLER2D, RO },
	};
	static const BuiltIn light[] = {
		{ "FRAGCOORD", SL::TYPE_VEC4, RO },
		{ "NORMAL", SL::TYPE_VEC3, RO },
		{ "UV", SL::TYPE_VEC2, RO },
		{ "COLOR", SL::TYPE_VEC4, RO },
		{ "TEXTURE", SL::TYPE_SAMPLER2D, RO },
		{ "TEXTURE_PIXEL_SIZE", SL::TYPE_VEC2, RO },
		{ "SCREEN_UV", SL::TYPE_VEC2, RO },
		{ "LIGHT_VEC", SL::TYPE_VEC2, RW },
		{ "LIGHT_HEIGHT", SL::TYPE_FLOAT, RW },
		{ "LIGHT_COLOR", SL::TYPE_VEC4, RW },
		{ "LIGHT_UV", SL::TYPE_VEC2, RW },
		{ "LIGHT_SHADOW", SL::TYPE_VEC4, RW },
		{ "LIGHT", SL::TYPE_VEC4, RW },
		{ "SHADOW", SL::TYPE_VEC4, RW },
		{ "POINT_COORD", SL::TYPE_VEC2, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
	};
	static const char *const modes[] = {
		"skip_vertex_transform", "blend_mix", "blend_add", "blend_sub", "blend_mul",
		"blend_premul_alpha", "unshaded", "light_only",
	};

	Type &type = types_by_mode[VisualServer::SHADER_CANVAS_ITEM];
	add_builtins(type.functions["vertex"], vertex, false);
	add_builtins(type.functions["fragment"], fragment, true);
	add_builtins(type.functions["light"], light, true);
	add_modes(type.modes, modes);
}

void ShaderTypes::_add_particles() {
	static const BuiltIn vertex[] = {
		{ "COLOR", SL::TYPE_VEC4, RW },
		{ "VELOCITY", SL::TYPE_VEC3, RW },
		{ "MASS", SL::TYPE_FLOAT, RW },
		{ "ACTIVE", SL::TYPE_BOOL, RW },
		{ "RESTART", SL::TYPE_BOOL, RO },
		{ "CUSTOM", SL::TYPE_VEC4, RW },
		{ "TRANSFORM", SL::TYPE_MAT4, RW },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "LIFETIME", SL::TYPE_FLOAT, RO },
		{ "DELTA", SL::TYPE_FLOAT, RO },
		{ "NUMBER", SL::TYPE_UINT, RO },
		{ "INDEX", SL::TYPE_INT, RO },
		{ "EMISSION_TRANSFORM", SL::TYPE_MAT4, RO },
		{ "RANDOM_SEED", SL::TYPE_UINT, RO },
	};
	static const char *const modes[] = { "billboard", "disable_force", "disable_velocity", "keep_data" };

	Type &type = types_by_mode[VisualServer::SHADER_PARTICLES];
	add_builtins(type.functions["vertex"], vertex, false);
	add_modes(type.modes, modes);
}

const Map<StringName, ShaderLanguage::FunctionInfo> *ShaderTypes::get_functions(VisualServer::ShaderMode p_mode) const {
	// Never inserts: compiles may read the tables from several threads.
	static const Map<StringName, ShaderLanguage::FunctionInfo> none;
	const Map<VisualServer::ShaderMode, Type>::Element *E = types_by_mode.find(p_mode);
	return E ? &E->get().functions : &none;
}

const Set<String> *ShaderTypes::get_modes(VisualServer::ShaderMode p_mode) const {
	static const Set<String> none;
	const Map<VisualServer::ShaderMode, Type>::Element *E = types_by_mode.find(p_mode);
	return E ? &E->get().modes : &none;
}

ShaderTypes::ShaderTypes() {
	singleton = this;
	_add_spatial();
	_add_canvas_item();
	_add_particles();
	types.insert("spatial");
	types.insert("canvas_item");
	types.insert("particles");
}

ShaderTypes::~ShaderTypes() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
