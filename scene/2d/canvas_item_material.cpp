// CanvasItemMaterial: one generated server shader per (blend, light) pair
// in use, shared and counted; setting changes are applied once per idle
// step. Materials may be made and changed on any thread, so the shared
// state is only touched under material_mutex.

#include "scene/2d/canvas_item.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "servers/visual_server.h"

Map<CanvasItemMaterial::MaterialKey, CanvasItemMaterial::ShaderData> CanvasItemMaterial::shader_map;
SelfList<CanvasItemMaterial>::List CanvasItemMaterial::dirty_materials;
Mutex *CanvasItemMaterial::material_mutex = nullptr;

static const char *blend_render_modes[CanvasItemMaterial::BLEND_MODE_MAX] = {
	"blend_mix",
	"blend_add",
	"blend_sub",
	"blend_mul",
	"blend_premul_alpha",
};

void CanvasItemMaterial::init_shaders() {
	material_mutex = Mutex::create(true);
}

void CanvasItemMaterial::finish_shaders() {
	if (material_mutex) {
		memdelete(material_mutex);
		material_mutex = nullptr;
	}
}

void CanvasItemMaterial::flush_changes() {
	MutexLock lock(material_mutex);
	while (dirty_materials.first()) {
		dirty_materials.first()->self()->_update_shader();
	}
}

void CanvasItemMaterial::_release_key(MaterialKey p_key) {
	Map<MaterialKey, ShaderData>::Element *E = shader_map.find(p_key);
	if (!E) {
		return;
	}
	E->get().users--;
	if (E->get().users == 0) {
		VisualServer::get_singleton()->free(E->get().shader);
		shader_map.erase(E);
	}
}

void CanvasItemMaterial::_update_shader() {
	dirty_materials.remove(&element);

	MaterialKey key = _compute_key();
	if (key == current_key) {
		return;
	}
	_release_key(current_key);
	current_key = key;

	VisualServer *vs = VisualServer::get_singleton();
	Map<MaterialKey, ShaderData>::Element *E = shader_map.find(key);
	if (E) {
		vs->material_set_shader(get_rid(), E->get().shader);
		E->get().users++;
		return;
	}

	String code = "shader_type canvas_item;\nrender_mode ";
	code += blend_render_modes[blend_mode];
	if (light_mode == LIGHT_MODE_UNSHADED) {
		code += ",unshaded";
	} else if (light_mode == LIGHT_MODE_LIGHT_ONLY) {
		code += ",light_only";
	}
	code += ";\n";

	ShaderData data;
	data.shader = vs->shader_create();
	data.users = 1;
	vs->shader_set_code(data.shader, code);
	shader_map[key] = data;
	vs->material_set_shader(get_rid(), data.shader);
}

void CanvasItemMaterial::_queue_shader_change() {
	MutexLock lock(material_mutex);
	if (!element.in_list()) {
		dirty_materials.add(&element);
	}
}

void CanvasItemMaterial::set_blend_mode(BlendMode p_blend_mode) {
	// An outside value would share another pair's key with wrong code.
	ERR_FAIL_INDEX(p_blend_mode, BLEND_MODE_MAX);
	blend_mode = p_blend_mode;
	_queue_shader_change();
}

void CanvasItemMaterial::set_light_mode(LightMode p_light_mode) {
	ERR_FAIL_INDEX(p_light_mode, LIGHT_MODE_MAX);
	light_mode = p_light_mode;
	_queue_shader_change();
}

RID CanvasItemMaterial::get_shader_rid() const {
	MutexLock lock(material_mutex);
	ERR_FAIL_COND_V(!shader_map.has(current_key), RID());
	return shader_map[current_key].shader;
}

void CanvasItemMaterial::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_blend_mode", "blend_mode"), &CanvasItemMaterial::set_blend_mode);
	ClassDB::bind_method(D_METHOD("get_blend_mode"), &CanvasItemMaterial::get_blend_mode);
	ClassDB::bind_method(D_METHOD("set_light_mode", "light_mode"), &CanvasItemMaterial::set_light_mode);
	ClassDB::bind_method(D_METHOD("get_light_mode"), &CanvasItemMaterial::get_light_mode);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "blend_mode", PROPERTY_HINT_ENUM, "Mix,Add,Sub,Mul,Premult Alpha"), "set_blend_mode", "get_blend_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_mode", PROPERTY_HINT_ENUM, "Normal,Unshaded,Light Only"), "set_light_mode", "get_light_mode");

	BIND_ENUM_CONSTANT(BLEND_MODE_MIX);
	BIND_ENUM_CONSTANT(BLEND_MODE_ADD);
	BIND_ENUM_CONSTANT(BLEND_MODE_SUB);
	BIND_ENUM_CONSTANT(BLEND_MODE_MUL);
	BIND_ENUM_CONSTANT(BLEND_MODE_PREMULT_ALPHA);

	BIND_ENUM_CONSTANT(LIGHT_MODE_NORMAL);
	BIND_ENUM_CONSTANT(LIGHT_MODE_UNSHADED);
	BIND_ENUM_CONSTANT(LIGHT_MODE_LIGHT_ONLY);
}

CanvasItemMaterial::CanvasItemMaterial() :
		element(this) {
	_queue_shader_change();
}

CanvasItemMaterial::~CanvasItemMaterial() {
	MutexLock lock(material_mutex);
	if (shader_map.has(current_key)) {
		_release_key(current_key);
		VisualServer::get_singleton()->material_set_shader(get_rid(), RID());
	}
	if (element.in_list()) {
		dirty_materials.remove(&element);
	}
}
