#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/sort.h"
#include "servers/visual/visual_server_raster.h"

// The render list: filling it from culled instances, and its sorts.

typedef RasterizerStorageGLES3::Geometry StorageGeometry;
typedef RasterizerStorageGLES3::GeometryOwner StorageGeometryOwner;
typedef RasterizerStorageGLES3::Material StorageMaterial;
typedef RasterizerStorageGLES3::Shader StorageShader;

// The spatial shader modes as the storage records them.
enum {
	BLEND_MIX = 0,
	DEPTH_DRAW_ALPHA_PREPASS = 3,
	CULL_FRONT = 0,
	CULL_DISABLED = 2,
};

// --- RenderList ---

void RasterizerSceneGLES3::RenderList::init() {
	if (max_elements > MAX_MAX_ELEMENTS) {
		max_elements = MAX_MAX_ELEMENTS;
	}
	if (max_elements < MIN_MAX_ELEMENTS) {
		max_elements = MIN_MAX_ELEMENTS;
	}
	if (base_elements) {
		memdelete_arr(base_elements);
		memdelete_arr(elements);
	}
	base_elements = memnew_arr(Element, max_elements);
	elements = memnew_arr(Element *, max_elements);
	for (int i = 0; i < max_elements; i++) {
		elements[i] = &base_elements[i];
	}
	clear();
}

RasterizerSceneGLES3::RenderList::~RenderList() {
	if (base_elements) {
		memdelete_arr(base_elements);
	}
	if (elements) {
		memdelete_arr(elements);
	}
}

RasterizerSceneGLES3::RenderList::Element *RasterizerSceneGLES3::RenderList::add_element() {
	if (element_count + alpha_element_count >= max_elements) {
		return nullptr;
	}
	elements[element_count] = &base_elements[element_count];
	return elements[element_count++];
}

RasterizerSceneGLES3::RenderList::Element *RasterizerSceneGLES3::RenderList::add_alpha_element() {
	if (element_count + alpha_element_count >= max_elements) {
		return nullptr;
	}
	int idx = max_elements - alpha_element_count - 1;
	elements[idx] = &base_elements[idx];
	alpha_element_count++;
	return elements[idx];
}

template <class C>
static void _sort_range(RasterizerSceneGLES3::RenderList &p_list, bool p_alpha) {
	SortArray<RasterizerSceneGLES3::RenderList::Element *, C> sorter;
	if (p_alpha) {
		sorter.sort(&p_list.elements[p_list.max_elements - p_list.alpha_element_count], p_list.alpha_element_count);
	} else {
		sorter.sort(p_list.elements, p_list.element_count);
	}
}

void RasterizerSceneGLES3::RenderList::sort_by_key(bool p_alpha) {
	_sort_range<SortByKey>(*this, p_alpha);
}

void RasterizerSceneGLES3::RenderList::sort_by_depth(bool p_alpha) {
	_sort_range<SortByDepth>(*this, p_alpha);
}

void RasterizerSceneGLES3::RenderList::sort_by_reverse_depth_and_priority(bool p_alpha) {
	_sort_range<SortByReverseDepthAndPriority>(*this, p_alpha);
}

// --- Filling ---

void RasterizerSceneGLES3::_fill_render_list(InstanceBase **p_cull_result, int p_cull_count, bool p_depth_pass, bool p_shadow_pass) {
	current_geometry_index = 0;
	current_material_index = 0;
	state.used_sss = false;
	state.used_screen_texture = false;

	for (int i = 0; i < p_cull_count; i++) {
		InstanceBase *inst = p_cull_result[i];
		switch (inst->base_type) {
			case VisualServer::INSTANCE_MESH: {
				RasterizerStorageGLES3::Mesh *mesh = storage->mesh_owner.owns_rid(inst->base) ? storage->mesh_owner.get(inst->base) : nullptr;
				ERR_CONTINUE(!mesh);
				_add_mesh(mesh, inst, nullptr, p_depth_pass, p_shadow_pass);
			} break;
			case VisualServer::INSTANCE_MULTIMESH: {
				RasterizerStorageGLES3::MultiMesh *multi_mesh = storage->multimesh_owner.owns_rid(inst->base) ? storage->multimesh_owner.get(inst->base) : nullptr;
				ERR_CONTINUE(!multi_mesh);
				if (multi_mesh->size == 0 || multi_mesh->visible_instances == 0) {
					continue;
				}
				if (storage->mesh_owner.owns_rid(multi_mesh->mesh)) {
					_add_mesh(storage->mesh_owner.get(multi_mesh->mesh), inst, multi_mesh, p_depth_pass, p_shadow_pass);
				}
			} break;
			case VisualServer::INSTANCE_IMMEDIATE: {
				RasterizerStorageGLES3::Immediate *immediate = storage->immediate_owner.owns_rid(inst->base) ? storage->immediate_owner.get(inst->base) : nullptr;
				ERR_CONTINUE(!immediate);
				_add_geometry(immediate, inst, nullptr, -1, p_depth_pass, p_shadow_pass);
			} break;
			case VisualServer::INSTANCE_PARTICLES: {
				RasterizerStorageGLES3::Particles *particles = storage->particles_owner.owns_rid(inst->base) ? storage->particles_owner.get(inst->base) : nullptr;
				ERR_CONTINUE(!particles);
				for (int j = 0; j < particles->draw_passes.size(); j++) {
					RID pmesh = particles->draw_passes[j];
					RasterizerStorageGLES3::Mesh *mesh = pmesh.is_valid() ? storage->mesh_owner.get(pmesh) : nullptr;
					if (mesh) {
						_add_mesh(mesh, inst, particles, p_depth_pass, p_shadow_pass);
					}
				}
			} break;
			default: {
			}
		}
	}
}

void RasterizerSceneGLES3::_add_mesh(RasterizerStorageGLES3::Mesh *p_mesh, InstanceBase *p_instance, StorageGeometryOwner *p_owner, bool p_depth_pass, bool p_shadow_pass) {
	for (int j = 0; j < p_mesh->surfaces.size(); j++) {
		// Only a mesh drawn directly takes the instance's per-surface materials.
		bool own = !p_owner && j < p_instance->materials.size() && p_instance->materials[j].is_valid();
		_add_geometry(p_mesh->surfaces[j], p_instance, p_owner, own ? j : -1, p_depth_pass, p_shadow_pass);
	}
}

RasterizerStorageGLES3::Material *RasterizerSceneGLES3::_usable_material(RID p_material) {
	StorageMaterial *m = storage->material_owner.getornull(p_material);
	if (!m || !m->shader || !m->shader->valid) {
		return nullptr;
	}
	return m;
}

// True when p_candidate is one of the first p_count passes starting at p_first.
static bool _chain_has(RasterizerStorageGLES3 *p_storage, StorageMaterial *p_first, int p_count, const StorageMaterial *p_candidate) {
	StorageMaterial *m = p_first;
	for (int i = 0; i < p_count && m; i++) {
		if (m == p_candidate) {
			return true;
		}
		m = p_storage->material_owner.owns_rid(m->next_pass) ? p_storage->material_owner.get(m->next_pass) : nullptr;
	}
	return false;
}

void RasterizerSceneGLES3::_add_geometry(StorageGeometry *p_geometry, InstanceBase *p_instance, StorageGeometryOwner *p_owner, int p_material, bool p_depth_pass, bool p_shadow_pass) {
	RID m_src;
	if (p_instance->material_override.is_valid()) {
		m_src = p_instance->material_override;
	} else if (p_material >= 0 && p_material < p_instance->materials.size()) {
		m_src = p_instance->materials[p_material];
	} else {
		m_src = p_geometry->material;
	}
	if (state.debug_draw == VisualServer::VIEWPORT_DEBUG_DRAW_OVERDRAW) {
		m_src = overdraw_material;
	}

	StorageMaterial *m = _usable_material(m_src);
	if (!m) {
		m = _usable_material(default_material);
	}
	ERR_FAIL_COND(!m);

	_add_geometry_with_material(p_geometry, p_instance, p_owner, m, p_depth_pass, p_shadow_pass);

	// The storage refuses next passes that close a cycle, but the chain is
	// walked here every frame: stopping at a pass already added keeps any
	// chain from hanging the frame.
	StorageMaterial *first = m;
	int added = 1;
	while (m->next_pass.is_valid()) {
		StorageMaterial *next = _usable_material(m->next_pass);
		if (!next || _chain_has(storage, first, added, next)) {
			break;
		}
		_add_geometry_with_material(p_geometry, p_instance, p_owner, next, p_depth_pass, p_shadow_pass);
		added++;
		m = next;
	}
}

// In a depth-only pass, a material whose depth output is that of a plain
// one draws with the matching built-in material instead. Null: keep it.
static RID _depth_substitute(const RasterizerSceneGLES3 *p_scene, const StorageShader *p_shader, const RasterizerScene::InstanceBase *p_instance, bool p_shadow_pass, bool &r_mirror, bool &r_no_cull) {
	const StorageShader::Spatial &sp = p_shader->spatial;
	if (sp.uses_alpha_scissor || sp.writes_modelview_or_projection || sp.uses_vertex || sp.uses_discard || sp.depth_draw_mode == DEPTH_DRAW_ALPHA_PREPASS) {
		return RID();
	}
	// The shadow pass draws in world space already.
	bool world = !p_shadow_pass && sp.uses_world_coordinates;
	if (p_instance->cast_shadows == VisualServer::SHADOW_CASTING_SETTING_DOUBLE_SIDED) {
		r_mirror = false;
		r_no_cull = true;
		return world ? p_scene->default_world_coords_material_two_sided : p_scene->default_material_two_sided;
	}
	return world ? p_scene->default_world_coords_material : p_scene->default_material;
}

void RasterizerSceneGLES3::_add_geometry_with_material(StorageGeometry *p_geometry, InstanceBase *p_instance, StorageGeometryOwner *p_owner, StorageMaterial *p_material, bool p_depth_pass, bool p_shadow_pass) {
	const StorageShader::Spatial &sp = p_material->shader->spatial;
	bool has_base_alpha = (sp.uses_alpha && !sp.uses_alpha_scissor) || sp.uses_screen_texture || sp.uses_depth_texture;
	bool has_blend_alpha = sp.blend_mode != BLEND_MIX;
	bool has_alpha = has_base_alpha || has_blend_alpha;

	bool mirror = p_instance->mirror;
	bool no_cull = false;
	if (sp.cull_mode == CULL_DISABLED) {
		no_cull = true;
		mirror = false;
	} else if (sp.cull_mode == CULL_FRONT) {
		mirror = !mirror;
	}

	if (sp.uses_sss) {
		state.used_sss = true;
	}
	if (sp.uses_screen_texture) {
		state.used_screen_texture = true;
	}

	RenderList::Element *e;
	if (p_depth_pass) {
		if (has_blend_alpha || sp.uses_depth_texture || (has_base_alpha && sp.depth_draw_mode != DEPTH_DRAW_ALPHA_PREPASS)) {
			return;
		}
		RID sub = _depth_substitute(this, p_material->shader, p_instance, p_shadow_pass, mirror, no_cull);
		if (sub.is_valid()) {
			StorageMaterial *sm = storage->material_owner.getornull(sub);
			if (sm && sm->shader) {
				p_material = sm;
			}
		}
		e = render_list.add_element();
	} else {
		e = has_alpha ? render_list.add_alpha_element() : render_list.add_element();
	}
	if (!e) {
		return;
	}
	_fill_element(e, p_geometry, p_instance, p_owner, p_material, p_depth_pass);

	if (mirror) {
		e->sort_key |= RenderList::SORT_KEY_MIRROR_FLAG;
	}
	if (no_cull) {
		e->sort_key |= RenderList::SORT_KEY_CULL_DISABLED_FLAG;
	}
	if (p_material->shader->spatial.uses_time) {
		VisualServerRaster::changes++;
	}
}

void RasterizerSceneGLES3::_fill_element(RenderList::Element *e, StorageGeometry *p_geometry, InstanceBase *p_instance, StorageGeometryOwner *p_owner, StorageMaterial *p_material, bool p_depth_pass) {
	typedef RenderList RL;
	e->instance = p_instance;
	e->geometry = p_geometry;
	e->material = p_material;
	e->owner = p_owner;
	e->sort_key = 0;

	if (p_geometry->last_pass != render_pass) {
		p_geometry->last_pass = render_pass;
		p_geometry->index = current_geometry_index++;
	}
	e->sort_key |= (uint64_t(p_geometry->index) & RL::SORT_KEY_GEOMETRY_INDEX_MASK) << RL::SORT_KEY_GEOMETRY_INDEX_SHIFT;
	e->sort_key |= (uint64_t(p_instance->base_type) & RL::SORT_KEY_GEOMETRY_TYPE_MASK) << RL::SORT_KEY_GEOMETRY_TYPE_SHIFT;

	const StorageShader::Spatial &sp = p_material->shader->spatial;
	if (p_depth_pass) {
		// Depth passes keep the material's number from the last colour pass:
		// only grouping matters there.
		e->sort_key |= (uint64_t(p_material->index) & RL::SORT_KEY_MATERIAL_INDEX_MASK) << RL::SORT_KEY_MATERIAL_INDEX_SHIFT;
		e->sort_key |= (uint64_t(p_instance->depth_slice) & RL::SORT_KEY_DEPTH_LAYER_MASK) << RL::SORT_KEY_DEPTH_LAYER_SHIFT;
		e->sort_key |= RL::SORT_KEY_UNSHADED_FLAG;
		if (sp.depth_draw_mode == DEPTH_DRAW_ALPHA_PREPASS) {
			e->sort_key |= RL::SORT_KEY_OPAQUE_PRE_PASS_FLAG;
		}
		return;
	}

	if (p_material->last_pass != render_pass) {
		p_material->last_pass = render_pass;
		p_material->index = current_material_index++;
	}
	e->sort_key |= (uint64_t(p_material->index) & RL::SORT_KEY_MATERIAL_INDEX_MASK) << RL::SORT_KEY_MATERIAL_INDEX_SHIFT;
	if (!p_instance->gi_probe_instances.empty()) {
		e->sort_key |= RL::SORT_KEY_GI_PROBES_FLAG;
	}
	if (p_instance->lightmap.is_valid()) {
		e->sort_key |= RL::SORT_KEY_LIGHTMAP_FLAG;
	}
	if (!p_instance->capture_samples.empty()) {
		e->sort_key |= RL::SORT_KEY_LIGHTMAP_CAPTURE_FLAG;
	}
	e->sort_key |= (uint64_t(p_material->render_priority + 128) & RL::SORT_KEY_PRIORITY_MASK) << RL::SORT_KEY_PRIORITY_SHIFT;
	if (sp.unshaded || state.debug_draw == VisualServer::VIEWPORT_DEBUG_DRAW_UNSHADED) {
		e->sort_key |= RL::SORT_KEY_UNSHADED_FLAG;
	}
	if (sp.uses_vertex_lighting || storage->config.force_vertex_shading) {
		e->sort_key |= RL::SORT_KEY_VERTEX_LIT_FLAG;
	}
}
