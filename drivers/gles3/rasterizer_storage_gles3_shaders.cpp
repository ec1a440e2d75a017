#include "drivers/gles3/rasterizer_storage_gles3.h"

// User shaders. Setting code only picks the mode and queues the record;
// the dirty pass (or a caller that needs the results now) compiles it into
// the custom version of its mode's program and takes over the uniform
// layout and the flags the renderers read.

typedef ShaderLanguage::ShaderNode::Uniform ShaderUniform;

static const char *_mode_name(VisualServer::ShaderMode p_mode) {
	switch (p_mode) {
		case VisualServer::SHADER_CANVAS_ITEM:
			return "canvas item";
		case VisualServer::SHADER_PARTICLES:
			return "particles";
		default:
			return "spatial";
	}
}

ShaderGLES3 *RasterizerStorageGLES3::_get_shader_program(VisualServer::ShaderMode p_mode) const {
	ERR_FAIL_INDEX_V(p_mode, VisualServer::SHADER_MAX, nullptr);
	return shaders.programs[p_mode];
}

RID RasterizerStorageGLES3::shader_create() {
	Shader *shader = memnew(Shader);
	shader->mode = VisualServer::SHADER_SPATIAL;
	shader->shader = _get_shader_program(VisualServer::SHADER_SPATIAL);
	RID rid = shader_owner.create_rid(shader);
	shader->self = rid;
	_shader_make_dirty(shader);
	return rid;
}

void RasterizerStorageGLES3::_shader_make_dirty(Shader *p_shader) {
	if (!p_shader->dirty_list.in_list()) {
		_shader_dirty_list.add(&p_shader->dirty_list);
	}
}

void RasterizerStorageGLES3::shader_set_code(RID p_shader, const String &p_code) {
	Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND(!shader);

	shader->code = p_code;
	String type = ShaderLanguage::get_shader_type(p_code);
	VisualServer::ShaderMode mode = VisualServer::SHADER_SPATIAL;
	if (type == "canvas_item") {
		mode = VisualServer::SHADER_CANVAS_ITEM;
	} else if (type == "particles") {
		mode = VisualServer::SHADER_PARTICLES;
	}

	if (shader->custom_code_id && mode != shader->mode) {
		shader->shader->free_custom_shader(shader->custom_code_id);
		shader->custom_code_id = 0;
	}
	shader->mode = mode;
	shader->shader = _get_shader_program(mode);

	if (!shader->custom_code_id) {
		if (shader->shader) {
			shader->custom_code_id = shader->shader->create_custom_shader();
		} else {
			// The layout and flags still work; only drawing needs the program.
			ERR_PRINT(String("The GLES3 renderer has no program for ") + _mode_name(mode) + " shaders yet; this shader can't be drawn.");
		}
	}
	_shader_make_dirty(shader);
}

String RasterizerStorageGLES3::shader_get_code(RID p_shader) const {
	const Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND_V(!shader, String());
	return shader->code;
}

// Points every entry of the actions record of the shader's mode at the
// shader's own fields; the record is shared by all shaders of the mode.
static void _fill_canvas_actions(RasterizerStorageGLES3::Shader *p_shader, ShaderCompilerGLES3::IdentifierActions &r_actions) {
	RasterizerStorageGLES3::Shader::CanvasItem &c = p_shader->canvas_item;
	r_actions.render_mode_assignments["blend_add"] = Pair<int *, int>(&c.blend_mode, 1);
	r_actions.render_mode_assignments["blend_mix"] = Pair<int *, int>(&c.blend_mode, 0);
	r_actions.render_mode_assignments["blend_sub"] = Pair<int *, int>(&c.blend_mode, 2);
	r_actions.render_mode_assignments["blend_mul"] = Pair<int *, int>(&c.blend_mode, 3);
	r_actions.render_mode_assignments["blend_premul_alpha"] = Pair<int *, int>(&c.blend_mode, 4);
	r_actions.render_mode_assignments["unshaded"] = Pair<int *, int>(&c.light_mode, 1);
	r_actions.render_mode_assignments["light_only"] = Pair<int *, int>(&c.light_mode, 2);
	r_actions.usage_flags["SCREEN_UV"] = &c.uses_screen_uv;
	r_actions.usage_flags["SCREEN_PIXEL_SIZE"] = &c.uses_screen_uv;
	r_actions.usage_flags["SCREEN_TEXTURE"] = &c.uses_screen_texture;
	r_actions.usage_flags["TIME"] = &c.uses_time;
}

static void _fill_spatial_actions(RasterizerStorageGLES3::Shader *p_shader, ShaderCompilerGLES3::IdentifierActions &r_actions) {
	RasterizerStorageGLES3::Shader::Spatial &s = p_shader->spatial;
	struct Assignment {
		const char *mode;
		int *field;
		int value;
	};
	const Assignment assignments[] = {
		{ "blend_add", &s.blend_mode, 1 },
		{ "blend_mix", &s.blend_mode, 0 },
		{ "blend_sub", &s.blend_mode, 2 },
		{ "blend_mul", &s.blend_mode, 3 },
		{ "depth_draw_opaque", &s.depth_draw_mode, 0 },
		{ "depth_draw_always", &s.depth_draw_mode, 1 },
		{ "depth_draw_never", &s.depth_draw_mode, 2 },
		{ "depth_draw_alpha_prepass", &s.depth_draw_mode, 3 },
		{ "cull_front", &s.cull_mode, 0 },
		{ "cull_back", &s.cull_mode, 1 },
		{ "cull_disabled", &s.cull_mode, 2 },
	};
	for (const Assignment &a : assignments) {
		r_actions.render_mode_assignments[a.mode] = Pair<int *, int>(a.field, a.value);
	}
	r_actions.render_mode_switches["unshaded"] = &s.unshaded;
	r_actions.render_mode_switches["depth_test_disable"] = &s.no_depth_test;
	r_actions.render_mode_switches["vertex_lighting"] = &s.uses_vertex_lighting;
	r_actions.render_mode_switches["world_vertex_coords"] = &s.uses_world_coordinates;
	r_actions.usage_flags["ALPHA"] = &s.uses_alpha;
	r_actions.usage_flags["ALPHA_SCISSOR"] = &s.uses_alpha_scissor;
	r_actions.usage_flags["SSS_STRENGTH"] = &s.uses_sss;
	r_actions.usage_flags["DISCARD"] = &s.uses_discard;
	r_actions.usage_flags["SCREEN_TEXTURE"] = &s.uses_screen_texture;
	r_actions.usage_flags["DEPTH_TEXTURE"] = &s.uses_depth_texture;
	r_actions.usage_flags["TIME"] = &s.uses_time;
	r_actions.write_flags["MODELVIEW_MATRIX"] = &s.writes_modelview_or_projection;
	r_actions.write_flags["PROJECTION_MATRIX"] = &s.writes_modelview_or_projection;
	r_actions.write_flags["VERTEX"] = &s.uses_vertex;
}

void RasterizerStorageGLES3::_update_shader(Shader *p_shader) {
	_shader_dirty_list.remove(&p_shader->dirty_list);
	p_shader->valid = false;
	p_shader->ubo_size = 0;
	p_shader->uniforms.clear();

	ShaderCompilerGLES3::IdentifierActions *actions = nullptr;
	switch (p_shader->mode) {
		case VisualServer::SHADER_CANVAS_ITEM:
			p_shader->canvas_item = Shader::CanvasItem();
			actions = &shaders.actions_canvas;
			_fill_canvas_actions(p_shader, *actions);
			break;
		case VisualServer::SHADER_SPATIAL:
			p_shader->spatial = Shader::Spatial();
			actions = &shaders.actions_scene;
			_fill_spatial_actions(p_shader, *actions);
			break;
		default:
			// Particle render modes become defines inside the compiler.
			actions = &shaders.actions_particles;
			break;
	}
	actions->uniforms_out = &p_shader->uniforms;

	ShaderCompilerGLES3::GeneratedCode gen_code;
	Error err = shaders.compiler.compile(p_shader->mode, p_shader->code, actions, p_shader->path, gen_code);
	ERR_FAIL_COND(err != OK);

	if (p_shader->shader && p_shader->custom_code_id) {
		p_shader->shader->set_custom_shader_code(p_shader->custom_code_id, gen_code.vertex_code, gen_code.vertex_globals, gen_code.fragment_code,
				gen_code.light_code, gen_code.fragment_globals, gen_code.material_uniforms, gen_code.texture_uniform_names, gen_code.code_defines);
	}

	p_shader->ubo_size = gen_code.uniform_block_size;
	p_shader->ubo_offsets = gen_code.uniform_block_offsets;
	p_shader->texture_count = gen_code.texture_uniform_names.size();
	p_shader->texture_hints = gen_code.texture_hints;
	p_shader->uses_vertex_time = gen_code.vertex_reads_time;
	p_shader->uses_fragment_time = gen_code.fragment_reads_time;

	for (SelfList<Material> *E = p_shader->materials.first(); E; E = E->next()) {
		_material_make_dirty(E->self());
	}
	p_shader->version++;
	p_shader->valid = true;
}

void RasterizerStorageGLES3::update_dirty_shaders() {
	while (_shader_dirty_list.first()) {
		_update_shader(_shader_dirty_list.first()->self());
	}
}

// The property a uniform shows in the editor and to scripts.
static PropertyInfo _uniform_property(const StringName &p_name, const ShaderUniform &p_uniform) {
	PropertyInfo pi;
	pi.name = p_name;
	switch (p_uniform.type) {
		case ShaderLanguage::TYPE_VOID:
			pi.type = Variant::NIL;
			break;
		case ShaderLanguage::TYPE_BOOL:
			pi.type = Variant::BOOL;
			break;
		case ShaderLanguage::TYPE_BVEC2:
		case ShaderLanguage::TYPE_BVEC3:
		case ShaderLanguage::TYPE_BVEC4: {
			static const char *flags[] = { "x,y", "x,y,z", "x,y,z,w" };
			pi.type = Variant::INT;
			pi.hint = PROPERTY_HINT_FLAGS;
			pi.hint_string = flags[p_uniform.type - ShaderLanguage::TYPE_BVEC2];
		} break;
		case ShaderLanguage::TYPE_INT:
		case ShaderLanguage::TYPE_UINT:
			pi.type = Variant::INT;
			if (p_uniform.hint == ShaderUniform::HINT_RANGE) {
				pi.hint = PROPERTY_HINT_RANGE;
				pi.hint_string = rtos(p_uniform.hint_range[0]) + "," + rtos(p_uniform.hint_range[1]);
			}
			break;
		case ShaderLanguage::TYPE_IVEC2:
		case ShaderLanguage::TYPE_IVEC3:
		case ShaderLanguage::TYPE_IVEC4:
		case ShaderLanguage::TYPE_UVEC2:
		case ShaderLanguage::TYPE_UVEC3:
		case ShaderLanguage::TYPE_UVEC4:
			pi.type = Variant::POOL_INT_ARRAY;
			break;
		case ShaderLanguage::TYPE_FLOAT:
			pi.type = Variant::REAL;
			if (p_uniform.hint == ShaderUniform::HINT_RANGE) {
				pi.hint = PROPERTY_HINT_RANGE;
				pi.hint_string = rtos(p_uniform.hint_range[0]) + "," + rtos(p_uniform.hint_range[1]) + "," + rtos(p_uniform.hint_range[2]);
			}
			break;
		case ShaderLanguage::TYPE_VEC2:
			pi.type = Variant::VECTOR2;
			break;
		case ShaderLanguage::TYPE_VEC3:
			pi.type = Variant::VECTOR3;
			break;
		case ShaderLanguage::TYPE_VEC4:
			pi.type = p_uniform.hint == ShaderUniform::HINT_COLOR ? Variant::COLOR : Variant::PLANE;
			break;
		case ShaderLanguage::TYPE_MAT2:
			pi.type = Variant::TRANSFORM2D;
			break;
		case ShaderLanguage::TYPE_MAT3:
			pi.type = Variant::BASIS;
			break;
		case ShaderLanguage::TYPE_MAT4:
			pi.type = Variant::TRANSFORM;
			break;
		case ShaderLanguage::TYPE_SAMPLER2D:
		case ShaderLanguage::TYPE_ISAMPLER2D:
		case ShaderLanguage::TYPE_USAMPLER2D:
			pi.type = Variant::OBJECT;
			pi.hint = PROPERTY_HINT_RESOURCE_TYPE;
			pi.hint_string = "Texture";
			break;
		case ShaderLanguage::TYPE_SAMPLERCUBE:
			pi.type = Variant::OBJECT;
			pi.hint = PROPERTY_HINT_RESOURCE_TYPE;
			pi.hint_string = "CubeMap";
			break;
		default:
			break;
	}
	return pi;
}

void RasterizerStorageGLES3::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const {
	Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND(!shader);
	if (shader->dirty_list.in_list()) {
		// The compile fills the records the list is made from.
		const_cast<RasterizerStorageGLES3 *>(this)->_update_shader(shader);
	}

	// Plain uniforms in declaration order, then samplers in texture order.
	Map<int, StringName> order;
	for (const Map<StringName, ShaderUniform>::Element *E = shader->uniforms.front(); E; E = E->next()) {
		int key = E->get().texture_order >= 0 ? E->get().texture_order + 100000 : E->get().order;
		order[key] = E->key();
	}
	for (const Map<int, StringName>::Element *E = order.front(); E; E = E->next()) {
		p_param_list->push_back(_uniform_property(E->get(), shader->uniforms[E->get()]));
	}
}

void RasterizerStorageGLES3::shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {
	Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND(!shader);
	if (p_texture.is_valid() && !texture_owner.owns_rid(p_texture)) {
		ERR_PRINT("Condition ' p_texture.is_valid() && !texture_owner.owns(p_texture) ' is true.");
		return;
	}

	if (p_texture.is_valid()) {
		shader->default_textures[p_name] = p_texture;
	} else {
		shader->default_textures.erase(p_name);
	}
	_shader_make_dirty(shader);
}

RID RasterizerStorageGLES3::shader_get_default_texture_param(RID p_shader, const StringName &p_name) const {
	const Shader *shader = shader_owner.get(p_shader);
	ERR_FAIL_COND_V(!shader, RID());
	const Map<StringName, RID>::Element *E = shader->default_textures.find(p_name);
	return E ? E->get() : RID();
}

// Called by free: the custom version goes, and the materials are left
// without a shader, queued to drop their buffers.
void RasterizerStorageGLES3::_shader_free(Shader *p_shader) {
	if (p_shader->custom_code_id && p_shader->shader) {
		p_shader->shader->free_custom_shader(p_shader->custom_code_id);
	}
	if (p_shader->dirty_list.in_list()) {
		_shader_dirty_list.remove(&p_shader->dirty_list);
	}
	while (p_shader->materials.first()) {
		Material *material = p_shader->materials.first()->self();
		material->shader = nullptr;
		_material_make_dirty(material);
		p_shader->materials.remove(&material->list);
	}
}
