#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

// Materials: a shader's uniform values packed into its "UniformData" block
// (std140), its texture slots, and two cached answers (casts shadows, is
// animated) whose changes reach the geometries and instances using it.
// Updates are lazy, like shaders', and run after the shaders' pass.

typedef ShaderLanguage::ShaderNode::Uniform ShaderUniform;

// --- Records ---

RID RasterizerStorageGLES3::material_create() {
	Material *material = memnew(Material);
	return material_owner.create_rid(material);
}

void RasterizerStorageGLES3::_material_make_dirty(Material *p_material) {
	if (!p_material->dirty_list.in_list()) {
		_material_dirty_list.add(&p_material->dirty_list);
	}
}

void RasterizerStorageGLES3::material_set_render_priority(RID p_material, int priority) {
	ERR_FAIL_COND(priority < VisualServer::MATERIAL_RENDER_PRIORITY_MIN);
	ERR_FAIL_COND(priority > VisualServer::MATERIAL_RENDER_PRIORITY_MAX);
	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	material->render_priority = priority;
}

void RasterizerStorageGLES3::material_set_shader(RID p_shader_material, RID p_shader) {
	Material *material = material_owner.get(p_shader_material);
	ERR_FAIL_COND(!material);
	Shader *shader = shader_owner.getornull(p_shader);

	if (material->shader) {
		material->shader->materials.remove(&material->list);
	}
	material->shader = shader;
	if (shader) {
		shader->materials.add(&material->list);
	}
	_material_make_dirty(material);
}

RID RasterizerStorageGLES3::material_get_shader(RID p_shader_material) const {
	const Material *material = material_owner.get(p_shader_material);
	ERR_FAIL_COND_V(!material, RID());
	return material->shader ? material->shader->self : RID();
}

void RasterizerStorageGLES3::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	if (p_value.get_type() == Variant::NIL) {
		material->params.erase(p_param);
	} else {
		material->params[p_param] = p_value;
	}
	_material_make_dirty(material);
}

Variant RasterizerStorageGLES3::material_get_param(RID p_material, const StringName &p_param) const {
	const Material *material = material_owner.get(p_material);
	ERR_FAIL_COND_V(!material, Variant());
	const Map<StringName, Variant>::Element *E = material->params.find(p_param);
	return E ? E->get() : Variant();
}

void RasterizerStorageGLES3::material_set_line_width(RID p_material, float p_width) {
	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	material->line_width = p_width;
}

bool RasterizerStorageGLES3::_material_chain_reaches(const Material *p_material, RID p_next) const {
	// Visited records too: a stale handle may alias a record anywhere.
	Set<const Material *> visited;
	RID rid = p_next;
	while (material_owner.owns_rid(rid)) {
		const Material *m = material_owner.getornull(rid);
		if (m == p_material) {
			return true;
		}
		if (visited.has(m)) {
			return false;
		}
		visited.insert(m);
		rid = m->next_pass;
	}
	return false;
}

void RasterizerStorageGLES3::material_set_next_pass(RID p_material, RID p_next_material) {
	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	// A chain that loops would have the cache questions and the render
	// list walk it forever.
	bool closes_loop = _material_chain_reaches(material, p_next_material);
	ERR_FAIL_COND(closes_loop);
	material->next_pass = p_next_material;
}

// Asks each material of the chain in turn, updating it first when dirty;
// the first that answers true ends the walk.
bool RasterizerStorageGLES3::_material_chain_answers(RID p_material, bool p_shadows) {
	Set<const Material *> visited;
	RID rid = p_material;
	while (true) {
		Material *material = material_owner.get(rid);
		ERR_FAIL_COND_V(!material, false);
		if (material->dirty_list.in_list()) {
			_update_material(material);
		}
		if (p_shadows ? material->can_cast_shadow_cache : material->is_animated_cache) {
			return true;
		}
		if (!material->next_pass.is_valid() || visited.has(material)) {
			return false;
		}
		visited.insert(material);
		rid = material->next_pass;
	}
}

bool RasterizerStorageGLES3::material_is_animated(RID p_material) {
	return _material_chain_answers(p_material, false);
}

bool RasterizerStorageGLES3::material_casts_shadows(RID p_material) {
	return _material_chain_answers(p_material, true);
}

// --- Owners ---

void RasterizerStorageGLES3::material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	Map<RasterizerScene::InstanceBase *, int>::Element *E = material->instance_owners.find(p_instance);
	if (E) {
		E->get()++;
	} else {
		material->instance_owners[p_instance] = 1;
	}
}

void RasterizerStorageGLES3::material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
	Material *material = material_owner.get(p_material);
	ERR_FAIL_COND(!material);
	Map<RasterizerScene::InstanceBase *, int>::Element *E = material->instance_owners.find(p_instance);
	ERR_FAIL_COND(!E);
	E->get()--;
	if (E->get() == 0) {
		material->instance_owners.erase(E);
	}
}

void RasterizerStorageGLES3::_material_add_geometry(RID p_material, Geometry *p_geometry) {
	Material *material = material_owner.getornull(p_material);
	ERR_FAIL_COND(!material);
	Map<Geometry *, int>::Element *I = material->geometry_owners.find(p_geometry);
	if (I) {
		I->get()++;
	} else {
		material->geometry_owners[p_geometry] = 1;
	}
}

void RasterizerStorageGLES3::_material_remove_geometry(RID p_material, Geometry *p_geometry) {
	Material *material = material_owner.getornull(p_material);
	ERR_FAIL_COND(!material);
	Map<Geometry *, int>::Element *I = material->geometry_owners.find(p_geometry);
	ERR_FAIL_COND(!I);
	I->get()--;
	if (I->get() == 0) {
		material->geometry_owners.erase(I);
	}
}

// --- Updates ---

void RasterizerStorageGLES3::_material_update_caches(Material *p_material) {
	const Shader *shader = p_material->shader;
	if (!shader || shader->mode != VisualServer::SHADER_SPATIAL) {
		return;
	}
	bool can_cast_shadow = shader->spatial.blend_mode == 0 && (!shader->spatial.uses_alpha || shader->spatial.depth_draw_mode == 3);
	bool is_animated = (shader->spatial.uses_discard && shader->uses_fragment_time) || (shader->spatial.uses_vertex && shader->uses_vertex_time);
	if (can_cast_shadow == p_material->can_cast_shadow_cache && is_animated == p_material->is_animated_cache) {
		return;
	}
	p_material->can_cast_shadow_cache = can_cast_shadow;
	p_material->is_animated_cache = is_animated;
	for (Map<Geometry *, int>::Element *E = p_material->geometry_owners.front(); E; E = E->next()) {
		E->key()->material_changed_notify();
	}
	for (Map<RasterizerScene::InstanceBase *, int>::Element *E = p_material->instance_owners.front(); E; E = E->next()) {
		E->key()->base_material_changed();
	}
}

void RasterizerStorageGLES3::_material_update_buffer(Material *p_material) {
	const Shader *shader = p_material->shader;
	if (p_material->ubo_size && (!shader || shader->ubo_size != p_material->ubo_size)) {
		glDeleteBuffers(1, &p_material->ubo_id);
		p_material->ubo_id = 0;
		p_material->ubo_size = 0;
	}
	if (!shader || !shader->ubo_size) {
		return;
	}
	if (!p_material->ubo_size) {
		glGenBuffers(1, &p_material->ubo_id);
		glBindBuffer(GL_UNIFORM_BUFFER, p_material->ubo_id);
		glBufferData(GL_UNIFORM_BUFFER, shader->ubo_size, nullptr, GL_STATIC_DRAW);
		glBindBuffer(GL_UNIFORM_BUFFER, 0);
		p_material->ubo_size = shader->ubo_size;
	}

	// Most blocks fit the stack; a huge one goes to the heap.
	alignas(16) uint8_t local[4096];
	uint8_t *block = p_material->ubo_size <= sizeof(local) ? local : (uint8_t *)memalloc(p_material->ubo_size);
	memset(block, 0, p_material->ubo_size);
	_fill_material_ubo(shader, p_material->params, block);
	glBindBuffer(GL_UNIFORM_BUFFER, p_material->ubo_id);
	glBufferSubData(GL_UNIFORM_BUFFER, 0, p_material->ubo_size, block);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
	if (block != local) {
		memfree(block);
	}
}

void RasterizerStorageGLES3::_material_update_textures(Material *p_material) {
	const Shader *shader = p_material->shader;
	if (!shader || !shader->texture_count) {
		p_material->textures.clear();
		return;
	}
	p_material->textures.resize(shader->texture_count);
	for (const Map<StringName, ShaderUniform>::Element *E = shader->uniforms.front(); E; E = E->next()) {
		int slot = E->get().texture_order;
		if (slot < 0 || slot >= p_material->textures.size()) {
			continue;
		}
		RID texture;
		const Map<StringName, Variant>::Element *P = p_material->params.find(E->key());
		if (P) {
			texture = P->get();
		}
		if (!texture.is_valid()) {
			const Map<StringName, RID>::Element *D = shader->default_textures.find(E->key());
			if (D) {
				texture = D->get();
			}
		}
		// An empty slot is drawn with the default texture of the slot's hint.
		p_material->textures.set(slot, texture);
	}
}

void RasterizerStorageGLES3::_update_material(Material *p_material) {
	if (p_material->dirty_list.in_list()) {
		_material_dirty_list.remove(&p_material->dirty_list);
	}
	Shader *shader = p_material->shader;
	if (shader && shader->dirty_list.in_list()) {
		_update_shader(shader);
	}
	if (shader && !shader->valid) {
		// Keep drawing with the last good buffer and textures.
		return;
	}
	_material_update_caches(p_material);
	_material_update_buffer(p_material);
	_material_update_textures(p_material);
}

void RasterizerStorageGLES3::update_dirty_materials() {
	while (_material_dirty_list.first()) {
		_update_material(_material_dirty_list.first()->self());
	}
}

void RasterizerStorageGLES3::_material_free(RID p_self, Material *p_material) {
	if (p_material->shader) {
		p_material->shader->materials.remove(&p_material->list);
	}
	if (p_material->ubo_id) {
		glDeleteBuffers(1, &p_material->ubo_id);
	}
	for (Map<Geometry *, int>::Element *E = p_material->geometry_owners.front(); E; E = E->next()) {
		E->key()->material = RID();
	}
	for (Map<RasterizerScene::InstanceBase *, int>::Element *E = p_material->instance_owners.front(); E; E = E->next()) {
		RasterizerScene::InstanceBase *instance = E->key();
		if (instance->material_override == p_self) {
			instance->material_override = RID();
		}
		for (int i = 0; i < instance->materials.size(); i++) {
			if (instance->materials[i] == p_self) {
				instance->materials.set(i, RID());
			}
		}
	}
}

// --- Packing ---

// std140 words, written through memcpy: the block has no alignment promise
// beyond 16 bytes and the offsets come from the compiler.
static void _put_word(uint8_t *p_data, int p_index, uint32_t p_value) {
	memcpy(p_data + p_index * 4, &p_value, 4);
}

static void _put_int(uint8_t *p_data, int p_index, int32_t p_value) {
	memcpy(p_data + p_index * 4, &p_value, 4);
}

static void _put_float(uint8_t *p_data, int p_index, float p_value) {
	memcpy(p_data + p_index * 4, &p_value, 4);
}

static float _srgb_to_linear(float p_c) {
	double c = p_c;
	return float(c < 0.04045 ? c * 0.07739938080495357 : std::pow((c + 0.055) * 0.9478672985781991, 2.4));
}

static void _put_basis_columns(uint8_t *p_data, const Basis &p_basis) {
	for (int c = 0; c < 3; c++) {
		_put_float(p_data, c * 4 + 0, p_basis.rows[0][c]);
		_put_float(p_data, c * 4 + 1, p_basis.rows[1][c]);
		_put_float(p_data, c * 4 + 2, p_basis.rows[2][c]);
		_put_float(p_data, c * 4 + 3, 0);
	}
}

static void _put_vec4(uint8_t *p_data, const Variant &p_value, bool p_linear_color) {
	switch (p_value.get_type()) {
		case Variant::COLOR: {
			Color c = p_value;
			if (p_linear_color) {
				c.r = _srgb_to_linear(c.r);
				c.g = _srgb_to_linear(c.g);
				c.b = _srgb_to_linear(c.b);
			}
			const float v[4] = { c.r, c.g, c.b, c.a };
			memcpy(p_data, v, 16);
		} break;
		case Variant::RECT2: {
			Rect2 r = p_value;
			const float v[4] = { float(r.position.x), float(r.position.y), float(r.size.x), float(r.size.y) };
			memcpy(p_data, v, 16);
		} break;
		case Variant::QUAT: {
			Quat q = p_value;
			const float v[4] = { float(q.x), float(q.y), float(q.z), float(q.w) };
			memcpy(p_data, v, 16);
		} break;
		default: {
			Plane p = p_value;
			const float v[4] = { float(p.normal.x), float(p.normal.y), float(p.normal.z), float(p.d) };
			memcpy(p_data, v, 16);
		} break;
	}
}

void RasterizerStorageGLES3::_fill_std140_variant_ubo_value(ShaderLanguage::DataType p_type, const Variant &p_value, uint8_t *p_data, bool p_linear_color) {
	switch (p_type) {
		case ShaderLanguage::TYPE_BOOL:
			_put_word(p_data, 0, bool(p_value) ? 1 : 0);
			break;
		case ShaderLanguage::TYPE_BVEC2:
		case ShaderLanguage::TYPE_BVEC3:
		case ShaderLanguage::TYPE_BVEC4: {
			int bits = p_value;
			int count = 2 + (p_type - ShaderLanguage::TYPE_BVEC2);
			for (int i = 0; i < count; i++) {
				_put_word(p_data, i, (bits >> i) & 1);
			}
		} break;
		case ShaderLanguage::TYPE_INT:
		case ShaderLanguage::TYPE_UINT:
			_put_int(p_data, 0, int32_t(p_value));
			break;
		case ShaderLanguage::TYPE_IVEC2:
		case ShaderLanguage::TYPE_IVEC3:
		case ShaderLanguage::TYPE_IVEC4:
		case ShaderLanguage::TYPE_UVEC2:
		case ShaderLanguage::TYPE_UVEC3:
		case ShaderLanguage::TYPE_UVEC4: {
			PoolVector<int> values = p_value;
			int count = p_type <= ShaderLanguage::TYPE_IVEC4 ? 2 + (p_type - ShaderLanguage::TYPE_IVEC2) : 2 + (p_type - ShaderLanguage::TYPE_UVEC2);
			PoolVector<int>::Read r = values.read();
			for (int i = 0; i < count; i++) {
				_put_int(p_data, i, i < values.size() ? r[i] : 0);
			}
		} break;
		case ShaderLanguage::TYPE_FLOAT:
			_put_float(p_data, 0, float(p_value));
			break;
		case ShaderLanguage::TYPE_VEC2: {
			Vector2 v = p_value;
			_put_float(p_data, 0, v.x);
			_put_float(p_data, 1, v.y);
		} break;
		case ShaderLanguage::TYPE_VEC3: {
			Vector3 v = p_value;
			_put_float(p_data, 0, v.x);
			_put_float(p_data, 1, v.y);
			_put_float(p_data, 2, v.z);
		} break;
		case ShaderLanguage::TYPE_VEC4:
			_put_vec4(p_data, p_value, p_linear_color);
			break;
		case ShaderLanguage::TYPE_MAT2: {
			// The origin has no place in a mat2.
			Transform2D t = p_value;
			const float v[8] = { float(t.x.x), float(t.x.y), 0, 0, float(t.y.x), float(t.y.y), 0, 0 };
			memcpy(p_data, v, 32);
		} break;
		case ShaderLanguage::TYPE_MAT3:
			_put_basis_columns(p_data, p_value);
			break;
		case ShaderLanguage::TYPE_MAT4: {
			Transform t = p_value;
			_put_basis_columns(p_data, t.basis);
			const float v[4] = { float(t.origin.x), float(t.origin.y), float(t.origin.z), 1 };
			memcpy(p_data + 48, v, 16);
		} break;
		default:
			// void and the samplers have no bytes in the block.
			break;
	}
}

// Words a parsed default of p_type holds and where each goes (word index);
// mat2 and mat3 skip the padding words of their columns.
static int _default_word_layout(ShaderLanguage::DataType p_type, int *r_slots) {
	static const int mat2_slots[4] = { 0, 1, 4, 5 };
	static const int mat3_slots[9] = { 0, 1, 2, 4, 5, 6, 8, 9, 10 };
	int count = 0;
	switch (p_type) {
		case ShaderLanguage::TYPE_MAT2:
			memcpy(r_slots, mat2_slots, sizeof(mat2_slots));
			return 4;
		case ShaderLanguage::TYPE_MAT3:
			memcpy(r_slots, mat3_slots, sizeof(mat3_slots));
			return 9;
		case ShaderLanguage::TYPE_MAT4:
			count = 16;
			break;
		case ShaderLanguage::TYPE_BOOL:
		case ShaderLanguage::TYPE_INT:
		case ShaderLanguage::TYPE_UINT:
		case ShaderLanguage::TYPE_FLOAT:
			count = 1;
			break;
		case ShaderLanguage::TYPE_BVEC2:
		case ShaderLanguage::TYPE_IVEC2:
		case ShaderLanguage::TYPE_UVEC2:
		case ShaderLanguage::TYPE_VEC2:
			count = 2;
			break;
		case ShaderLanguage::TYPE_BVEC3:
		case ShaderLanguage::TYPE_IVEC3:
		case ShaderLanguage::TYPE_UVEC3:
		case ShaderLanguage::TYPE_VEC3:
			count = 3;
			break;
		case ShaderLanguage::TYPE_BVEC4:
		case ShaderLanguage::TYPE_IVEC4:
		case ShaderLanguage::TYPE_UVEC4:
		case ShaderLanguage::TYPE_VEC4:
			count = 4;
			break;
		default:
			return 0;
	}
	for (int i = 0; i < count; i++) {
		r_slots[i] = i;
	}
	return count;
}

static bool _is_bool_type(ShaderLanguage::DataType p_type) {
	return p_type >= ShaderLanguage::TYPE_BOOL && p_type <= ShaderLanguage::TYPE_BVEC4;
}

static void _fill_default_value(const ShaderUniform &p_uniform, uint8_t *p_data) {
	int slots[16];
	int count = _default_word_layout(p_uniform.type, slots);
	for (int i = 0; i < count; i++) {
		if (i >= p_uniform.default_value.size()) {
			_put_word(p_data, slots[i], 0);
			continue;
		}
		const ShaderLanguage::ConstantNode::Value &v = p_uniform.default_value[i];
		if (_is_bool_type(p_uniform.type)) {
			_put_word(p_data, slots[i], v.boolean ? 1 : 0);
		} else {
			// Ints, uints and floats alike: the value's 32 bits as stored.
			uint32_t word;
			static_assert(sizeof(v) == 4, "a constant value is one 32-bit word");
			memcpy(&word, &v, 4);
			_put_word(p_data, slots[i], word);
		}
	}
}

// Bytes of p_type in the block. A 3-vector takes 12: its fourth word may
// belong to the next scalar.
static uint32_t _std140_size(ShaderLanguage::DataType p_type) {
	switch (p_type) {
		case ShaderLanguage::TYPE_BOOL:
		case ShaderLanguage::TYPE_INT:
		case ShaderLanguage::TYPE_UINT:
		case ShaderLanguage::TYPE_FLOAT:
			return 4;
		case ShaderLanguage::TYPE_BVEC2:
		case ShaderLanguage::TYPE_IVEC2:
		case ShaderLanguage::TYPE_UVEC2:
		case ShaderLanguage::TYPE_VEC2:
			return 8;
		case ShaderLanguage::TYPE_BVEC3:
		case ShaderLanguage::TYPE_IVEC3:
		case ShaderLanguage::TYPE_UVEC3:
		case ShaderLanguage::TYPE_VEC3:
			return 12;
		case ShaderLanguage::TYPE_BVEC4:
		case ShaderLanguage::TYPE_IVEC4:
		case ShaderLanguage::TYPE_UVEC4:
		case ShaderLanguage::TYPE_VEC4:
			return 16;
		case ShaderLanguage::TYPE_MAT2:
			return 32;
		case ShaderLanguage::TYPE_MAT3:
			return 48;
		case ShaderLanguage::TYPE_MAT4:
			return 64;
		default:
			return 0;
	}
}

void RasterizerStorageGLES3::_fill_material_ubo(const Shader *p_shader, const Map<StringName, Variant> &p_params, uint8_t *p_block) {
	bool linear = p_shader->mode == VisualServer::SHADER_SPATIAL;
	for (const Map<StringName, ShaderUniform>::Element *E = p_shader->uniforms.front(); E; E = E->next()) {
		const ShaderUniform &u = E->get();
		if (u.order < 0) {
			continue; // a sampler
		}
		uint32_t size = _std140_size(u.type);
		// The compiler's layout always fits; a mismatch must not write past
		// the block.
		if (u.order >= p_shader->ubo_offsets.size() || p_shader->ubo_offsets[u.order] > p_shader->ubo_size || size > p_shader->ubo_size - p_shader->ubo_offsets[u.order]) {
			continue;
		}
		uint8_t *data = p_block + p_shader->ubo_offsets[u.order];
		const Map<StringName, Variant>::Element *P = p_params.find(E->key());
		if (P) {
			_fill_std140_variant_ubo_value(u.type, P->get(), data, linear);
		} else if (!u.default_value.empty()) {
			_fill_default_value(u, data);
		} else if (u.type == ShaderLanguage::TYPE_VEC4 && u.hint == ShaderUniform::HINT_COLOR) {
			_fill_std140_variant_ubo_value(u.type, Color(0, 0, 0, 1), data, linear);
		} else {
			memset(data, 0, size);
		}
	}
}
