#ifndef SHADER_H
#define SHADER_H

// A program in the engine's shader language. The code lives in the visual
// server's shader object, which this resource owns; uniforms show as
// "shader_param/<name>" properties to the materials that use it.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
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

// ".shader" files: the code as UTF-8 and nothing else. A leading byte-order
// mark is skipped and decoding stops at a zero byte.
class ResourceFormatLoaderShader : public ResourceFormatLoader {
public:
	// Null with ERR_FILE_CANT_OPEN when the file cannot be opened; an empty
	// file is an empty spatial shader.
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

// Writes a shader's code with no byte-order mark and no terminator.
class ResourceFormatSaverShader : public ResourceFormatSaver {
public:
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const RES &p_resource) const override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
};

#endif // SHADER_H
