#ifndef SHADER_H
#define SHADER_H

// A program in the engine's shader language. The code lives in the visual
// server's shader object, which this resource owns; uniforms show as
// "shader_param/<name>" properties to the materials that use it.

#include "core/map.h"
#include "core/resource.h"
#include "core/type_info.h"

class Texture;

class Shader : public Resource {
	ZVCLASS(Shader, Resource);
	OBJ_SAVE_TYPE(Shader);

public:
	enum Mode {
		MODE_SPATIAL,
		MODE_CANVAS_ITEM,
		MODE_PARTICLES,
	};

private:
	RID shader_rid;
	Mode mode = MODE_SPATIAL;
	// Rebuilt lazily: set_code makes it stale, get_param_list refreshes it.
	mutable bool param_names_dirty = true;
	mutable Map<StringName, StringName> param_names;
	Map<StringName, Ref<Texture>> default_texture_params;

protected:
	static void _bind_methods();

public:
	Mode get_mode() const { return mode; }

	// Reads the mode from the code's "shader_type" word and hands the code
	// to the server; nothing else is checked.
	void set_code(const String &p_code);
	String get_code() const;

	// The uniforms as "shader_param/" properties; p_params may be null to
	// refresh the name cache only.
	void get_param_list(List<PropertyInfo> *p_params) const;
	// Answers from the last rebuild of the name cache.
	bool has_param(const StringName &p_param) const;

	void set_default_texture_param(const StringName &p_param, const Ref<Texture> &p_texture);
	Ref<Texture> get_default_texture_param(const StringName &p_param) const;
	void get_default_texture_param_list(List<StringName> *r_textures) const;

	// The uniform behind a "shader_param/" property; empty when unknown.
	StringName uniform_name_for_param(const StringName &p_param) const;

	RID get_rid() const override { return shader_rid; }

	Shader();
	~Shader();
};

VARIANT_ENUM_CAST(Shader::Mode)

#endif // SHADER_H
