#include "support/fake_rasterizer.h"

#include <cstring>

// --- Shared part ---

FakePart::FakePart(FakeLog *p_log, const char *p_part) :
		fake_log(p_log), part(p_part) {
}

FakePart::~FakePart() {
	List<RID> owned;
	records.get_owned_list(&owned);
	for (List<RID>::Element *e = owned.front(); e; e = e->next()) {
		free_record(e->get());
	}
}

void FakePart::log(const char *p_name, std::initializer_list<Variant> p_args) const {
	if (!fake_log->is_recording()) {
		return;
	}
	FakeCall call;
	call.part = part;
	call.name = p_name;
	for (const Variant &v : p_args) {
		call.args.push_back(v);
	}
	call.thread = Thread::get_caller_id();
	fake_log->add(std::move(call));
}

RID FakePart::make_rid(const char *p_kind) {
	Record *record = memnew(Record);
	record->kind = p_kind;
	return records.create_rid(record);
}

FakePart::Record *FakePart::get_record(RID p_rid, const char *p_kind) const {
	if (!records.owns_rid(p_rid)) {
		return nullptr;
	}
	Record *record = records.getornull(p_rid);
	return record->kind == p_kind ? record : nullptr;
}

bool FakePart::free_record(RID p_rid) {
	if (!records.owns_rid(p_rid)) {
		return false;
	}
	Record *record = records.getornull(p_rid);
	records.release_rid(p_rid);
	memdelete(record);
	return true;
}

// --- Storage ---

FakeStorage::FakeStorage(FakeLog *p_log) :
		FakePart(p_log, "storage") {
}

void FakeStorage::set_shader_uniforms(RID p_shader, const List<PropertyInfo> &p_uniforms) {
	Record *shader = get_record(p_shader, "shader");
	if (shader) {
		shader->uniforms = p_uniforms;
	}
}

int FakeStorage::live_count(const char *p_kind) const {
	List<RID> owned;
	records.get_owned_list(&owned);
	int count = 0;
	for (List<RID>::Element *e = owned.front(); e; e = e->next()) {
		if (records.getornull(e->get())->kind == p_kind) {
			count++;
		}
	}
	return count;
}

void FakeStorage::shader_set_code(RID p_shader, const String &p_code) {
	log("shader_set_code", { p_shader, p_code });
	Record *shader = get_record(p_shader, "shader");
	if (shader) {
		shader->code = p_code;
	}
}

String FakeStorage::shader_get_code(RID p_shader) const {
	log("shader_get_code", { p_shader });
	Record *shader = get_record(p_shader, "shader");
	return shader ? shader->code : String();
}

void FakeStorage::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const {
	log("shader_get_param_list", { p_shader });
	Record *shader = get_record(p_shader, "shader");
	if (shader) {
		for (const List<PropertyInfo>::Element *e = shader->uniforms.front(); e; e = e->next()) {
			p_param_list->push_back(e->get());
		}
	}
}

void FakeStorage::material_set_shader(RID p_shader_material, RID p_shader) {
	log("material_set_shader", { p_shader_material, p_shader });
	Record *material = get_record(p_shader_material, "material");
	if (material) {
		material->shader = p_shader;
	}
}

void FakeStorage::material_set_next_pass(RID p_material, RID p_next_material) {
	log("material_set_next_pass", { p_material, p_next_material });
	Record *material = get_record(p_material, "material");
	if (material) {
		material->next_pass = p_next_material;
	}
}

RID FakeStorage::material_next_pass(RID p_material) const {
	Record *material = get_record(p_material, "material");
	return material ? material->next_pass : RID();
}

RID FakeStorage::material_get_shader(RID p_shader_material) const {
	log("material_get_shader", { p_shader_material });
	Record *material = get_record(p_shader_material, "material");
	return material ? material->shader : RID();
}

void FakeStorage::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
	log("material_set_param", { p_material, p_param, p_value });
	Record *material = get_record(p_material, "material");
	if (material) {
		material->params[p_param] = p_value;
	}
}

Variant FakeStorage::material_get_param(RID p_material, const StringName &p_param) const {
	log("material_get_param", { p_material, p_param });
	Record *material = get_record(p_material, "material");
	if (!material || !material->params.has(p_param)) {
		return Variant();
	}
	return material->params[p_param];
}

void FakeStorage::mark_render_target_used(RID p_render_target) {
	Record *rt = get_record(p_render_target, "render_target");
	if (rt) {
		rt->used = true;
	}
}

RID FakeStorage::texture_create() {
	log("texture_create", {});
	return make_rid("texture");
}

void FakeStorage::texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	log("texture_allocate", { p_texture, p_width, p_height, int(p_format), p_flags });
	Record *texture = get_record(p_texture, "texture");
	if (texture) {
		texture->width = p_width;
		texture->height = p_height;
		texture->format = p_format;
		texture->flags = p_flags;
	}
}

Image::Format FakeStorage::texture_get_format(RID p_texture) const {
	log("texture_get_format", { p_texture });
	Record *texture = get_record(p_texture, "texture");
	return texture ? texture->format : Image::FORMAT_L8;
}

uint32_t FakeStorage::texture_get_width(RID p_texture) const {
	log("texture_get_width", { p_texture });
	Record *texture = get_record(p_texture, "texture");
	return texture ? texture->width : 0;
}

uint32_t FakeStorage::texture_get_height(RID p_texture) const {
	log("texture_get_height", { p_texture });
	Record *texture = get_record(p_texture, "texture");
	return texture ? texture->height : 0;
}

void FakeStorage::texture_debug_usage(List<VisualServer::TextureInfo> *r_info) {
	log("texture_debug_usage", {});
	for (const List<VisualServer::TextureInfo>::Element *e = texture_usage.front(); e; e = e->next()) {
		r_info->push_back(e->get());
	}
}

RID FakeStorage::light_create(VisualServer::LightType p_type) {
	log("light_create", { int(p_type) });
	RID rid = make_rid("light");
	get_record(rid, "light")->light_type = p_type;
	return rid;
}

RID FakeStorage::render_target_create() {
	log("render_target_create", {});
	RID rid = make_rid("render_target");
	get_record(rid, "render_target")->texture = make_rid("texture");
	return rid;
}

void FakeStorage::render_target_set_size(RID p_render_target, int p_width, int p_height) {
	log("render_target_set_size", { p_render_target, p_width, p_height });
	Record *rt = get_record(p_render_target, "render_target");
	if (rt) {
		rt->width = p_width;
		rt->height = p_height;
	}
}

RID FakeStorage::render_target_get_texture(RID p_render_target) const {
	log("render_target_get_texture", { p_render_target });
	Record *rt = get_record(p_render_target, "render_target");
	return rt ? rt->texture : RID();
}

bool FakeStorage::render_target_was_used(RID p_render_target) {
	log("render_target_was_used", { p_render_target });
	Record *rt = get_record(p_render_target, "render_target");
	return rt && rt->used;
}

void FakeStorage::render_target_clear_used(RID p_render_target) {
	log("render_target_clear_used", { p_render_target });
	Record *rt = get_record(p_render_target, "render_target");
	if (rt) {
		rt->used = false;
	}
}

VisualServer::InstanceType FakeStorage::get_base_type(RID p_rid) const {
	log("get_base_type", { p_rid });
	static const struct {
		const char *kind;
		VisualServer::InstanceType type;
	} kinds[] = {
		{ "mesh", VisualServer::INSTANCE_MESH },
		{ "multimesh", VisualServer::INSTANCE_MULTIMESH },
		{ "immediate", VisualServer::INSTANCE_IMMEDIATE },
		{ "particles", VisualServer::INSTANCE_PARTICLES },
		{ "light", VisualServer::INSTANCE_LIGHT },
		{ "reflection_probe", VisualServer::INSTANCE_REFLECTION_PROBE },
		{ "gi_probe", VisualServer::INSTANCE_GI_PROBE },
		{ "lightmap_capture", VisualServer::INSTANCE_LIGHTMAP_CAPTURE },
	};
	for (const auto &k : kinds) {
		if (get_record(p_rid, k.kind)) {
			return k.type;
		}
	}
	return VisualServer::INSTANCE_NONE;
}

// A render target takes its texture with it.
bool FakeStorage::free(RID p_rid) {
	log("free", { p_rid });
	Record *rt = get_record(p_rid, "render_target");
	if (rt) {
		free_record(rt->texture);
	}
	return free_record(p_rid);
}

bool FakeStorage::has_os_feature(const String &p_feature) const {
	log("has_os_feature", { p_feature });
	return os_features.has(p_feature);
}

int FakeStorage::get_render_info(VisualServer::RenderInfo p_info) {
	log("get_render_info", { int(p_info) });
	if (p_info < 0 || p_info > VisualServer::INFO_VERTEX_MEM_USED) {
		return 0;
	}
	return render_info[p_info];
}

int FakeStorage::get_captured_render_info(VisualServer::RenderInfo p_info) {
	log("get_captured_render_info", { int(p_info) });
	if (p_info < 0 || p_info > VisualServer::INFO_VERTEX_MEM_USED) {
		return 0;
	}
	return captured_render_info[p_info];
}

// --- 3D bases ---

void FakeStorage::mesh_add_surface(RID p_mesh, uint32_t p_format, VisualServer::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t> > &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
	log("mesh_add_surface", { p_mesh, p_format, int(p_primitive), p_array, p_vertex_count, p_index_array, p_index_count, p_aabb, p_blend_shapes.size(), p_bone_aabbs.size() });
	Record *mesh = get_record(p_mesh, "mesh");
	if (!mesh) {
		return;
	}
	mesh->aabb = mesh->surface_materials.empty() ? p_aabb : mesh->aabb.merge(p_aabb);
	mesh->surface_materials.push_back(RID());
}

int FakeStorage::mesh_get_surface_count(RID p_mesh) const {
	log("mesh_get_surface_count", { p_mesh });
	Record *mesh = get_record(p_mesh, "mesh");
	return mesh ? mesh->surface_materials.size() : 0;
}

void FakeStorage::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) {
	log("mesh_surface_set_material", { p_mesh, p_surface, p_material });
	Record *mesh = get_record(p_mesh, "mesh");
	if (mesh && p_surface >= 0 && p_surface < mesh->surface_materials.size()) {
		mesh->surface_materials.set(p_surface, p_material);
	}
}

RID FakeStorage::mesh_surface_get_material(RID p_mesh, int p_surface) const {
	log("mesh_surface_get_material", { p_mesh, p_surface });
	Record *mesh = get_record(p_mesh, "mesh");
	if (!mesh || p_surface < 0 || p_surface >= mesh->surface_materials.size()) {
		return RID();
	}
	return mesh->surface_materials[p_surface];
}

void FakeStorage::mesh_set_blend_shape_count(RID p_mesh, int p_amount) {
	log("mesh_set_blend_shape_count", { p_mesh, p_amount });
	Record *mesh = get_record(p_mesh, "mesh");
	if (mesh) {
		mesh->blend_shape_count = p_amount;
	}
}

int FakeStorage::mesh_get_blend_shape_count(RID p_mesh) const {
	log("mesh_get_blend_shape_count", { p_mesh });
	Record *mesh = get_record(p_mesh, "mesh");
	return mesh ? mesh->blend_shape_count : 0;
}

void FakeStorage::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
	log("mesh_set_custom_aabb", { p_mesh, p_aabb });
	Record *mesh = get_record(p_mesh, "mesh");
	if (mesh) {
		mesh->has_custom_aabb = true;
		mesh->custom_aabb = p_aabb;
	}
}

AABB FakeStorage::mesh_get_aabb(RID p_mesh, RID p_skeleton) const {
	log("mesh_get_aabb", { p_mesh, p_skeleton });
	Record *mesh = get_record(p_mesh, "mesh");
	if (!mesh) {
		return AABB();
	}
	return mesh->has_custom_aabb ? mesh->custom_aabb : mesh->aabb;
}

bool FakeStorage::material_casts_shadows(RID p_material) {
	log("material_casts_shadows", { p_material });
	Record *material = get_record(p_material, "material");
	return material && material->casts_shadows;
}

void FakeStorage::light_set_param(RID p_light, VisualServer::LightParam p_param, float p_value) {
	log("light_set_param", { p_light, int(p_param), p_value });
	Record *light = get_record(p_light, "light");
	if (light && p_param == VisualServer::LIGHT_PARAM_RANGE) {
		light->light_range = p_value;
	}
	if (light && p_param >= 0 && p_param < VisualServer::LIGHT_PARAM_MAX) {
		light->light_params[p_param] = p_value;
	}
}

VisualServer::LightType FakeStorage::light_get_type(RID p_light) const {
	log("light_get_type", { p_light });
	Record *light = get_record(p_light, "light");
	return light ? light->light_type : VisualServer::LIGHT_DIRECTIONAL;
}

// A directional light reaches everywhere: its bounds are empty.
AABB FakeStorage::light_get_aabb(RID p_light) const {
	log("light_get_aabb", { p_light });
	Record *light = get_record(p_light, "light");
	if (!light || light->light_type == VisualServer::LIGHT_DIRECTIONAL) {
		return AABB();
	}
	float r = light->light_range;
	return AABB(Vector3(-r, -r, -r), Vector3(r, r, r) * 2);
}

void FakeStorage::reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) {
	log("reflection_probe_set_extents", { p_probe, p_extents });
	Record *probe = get_record(p_probe, "reflection_probe");
	if (probe) {
		probe->aabb = AABB(-p_extents, p_extents * 2);
	}
}

AABB FakeStorage::reflection_probe_get_aabb(RID p_probe) const {
	log("reflection_probe_get_aabb", { p_probe });
	Record *probe = get_record(p_probe, "reflection_probe");
	return probe ? probe->aabb : AABB();
}

void FakeStorage::gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) {
	log("gi_probe_set_bounds", { p_probe, p_bounds });
	Record *probe = get_record(p_probe, "gi_probe");
	if (probe) {
		probe->aabb = p_bounds;
	}
}

AABB FakeStorage::gi_probe_get_bounds(RID p_probe) const {
	log("gi_probe_get_bounds", { p_probe });
	Record *probe = get_record(p_probe, "gi_probe");
	return probe ? probe->aabb : AABB();
}

void FakeStorage::lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) {
	log("lightmap_capture_set_bounds", { p_capture, p_bounds });
	Record *capture = get_record(p_capture, "lightmap_capture");
	if (capture) {
		capture->aabb = p_bounds;
	}
}

AABB FakeStorage::lightmap_capture_get_bounds(RID p_capture) const {
	log("lightmap_capture_get_bounds", { p_capture });
	Record *capture = get_record(p_capture, "lightmap_capture");
	return capture ? capture->aabb : AABB();
}

// --- Probe passes ---

void FakeStorage::light_set_color(RID p_light, const Color &p_color) {
	log("light_set_color", { p_light, p_color });
	Record *light = get_record(p_light, "light");
	if (light) {
		light->color = p_color;
	}
}

Color FakeStorage::light_get_color(RID p_light) {
	log("light_get_color", { p_light });
	Record *light = get_record(p_light, "light");
	return light ? light->color : Color();
}

void FakeStorage::reflection_probe_set_update_mode(RID p_probe, VisualServer::ReflectionProbeUpdateMode p_mode) {
	log("reflection_probe_set_update_mode", { p_probe, int(p_mode) });
	Record *probe = get_record(p_probe, "reflection_probe");
	if (probe) {
		probe->update_mode = p_mode;
	}
}

VisualServer::ReflectionProbeUpdateMode FakeStorage::reflection_probe_get_update_mode(RID p_probe) const {
	log("reflection_probe_get_update_mode", { p_probe });
	Record *probe = get_record(p_probe, "reflection_probe");
	return probe ? probe->update_mode : VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS;
}

void FakeStorage::reflection_probe_set_max_distance(RID p_probe, float p_distance) {
	log("reflection_probe_set_max_distance", { p_probe, p_distance });
	Record *probe = get_record(p_probe, "reflection_probe");
	if (probe) {
		probe->max_distance = p_distance;
	}
}

float FakeStorage::reflection_probe_get_origin_max_distance(RID p_probe) const {
	log("reflection_probe_get_origin_max_distance", { p_probe });
	Record *probe = get_record(p_probe, "reflection_probe");
	return probe ? probe->max_distance : 0;
}

void FakeStorage::reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) {
	log("reflection_probe_set_origin_offset", { p_probe, p_offset });
	Record *probe = get_record(p_probe, "reflection_probe");
	if (probe) {
		probe->origin_offset = p_offset;
	}
}

Vector3 FakeStorage::reflection_probe_get_origin_offset(RID p_probe) const {
	log("reflection_probe_get_origin_offset", { p_probe });
	Record *probe = get_record(p_probe, "reflection_probe");
	return probe ? probe->origin_offset : Vector3();
}

// The extents are kept as the probe's bounds.
Vector3 FakeStorage::reflection_probe_get_extents(RID p_probe) const {
	log("reflection_probe_get_extents", { p_probe });
	Record *probe = get_record(p_probe, "reflection_probe");
	return probe ? probe->aabb.size * 0.5 : Vector3();
}

void FakeStorage::reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) {
	log("reflection_probe_set_enable_shadows", { p_probe, p_enable });
	Record *probe = get_record(p_probe, "reflection_probe");
	if (probe) {
		probe->enable_shadows = p_enable;
	}
}

bool FakeStorage::reflection_probe_renders_shadows(RID p_probe) const {
	log("reflection_probe_renders_shadows", { p_probe });
	Record *probe = get_record(p_probe, "reflection_probe");
	return probe && probe->enable_shadows;
}

void FakeStorage::reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) {
	log("reflection_probe_set_cull_mask", { p_probe, p_layers });
	Record *probe = get_record(p_probe, "reflection_probe");
	if (probe) {
		probe->cull_mask = p_layers;
	}
}

uint32_t FakeStorage::reflection_probe_get_cull_mask(RID p_probe) const {
	log("reflection_probe_get_cull_mask", { p_probe });
	Record *probe = get_record(p_probe, "reflection_probe");
	return probe ? probe->cull_mask : 0;
}

void FakeStorage::gi_probe_set_cell_size(RID p_probe, float p_range) {
	log("gi_probe_set_cell_size", { p_probe, p_range });
	Record *probe = get_record(p_probe, "gi_probe");
	if (probe) {
		probe->cell_size = p_range;
	}
}

float FakeStorage::gi_probe_get_cell_size(RID p_probe) const {
	log("gi_probe_get_cell_size", { p_probe });
	Record *probe = get_record(p_probe, "gi_probe");
	return probe ? probe->cell_size : 0;
}

void FakeStorage::gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform) {
	log("gi_probe_set_to_cell_xform", { p_probe, p_xform });
	Record *probe = get_record(p_probe, "gi_probe");
	if (probe) {
		probe->to_cell_xform = p_xform;
	}
}

Transform FakeStorage::gi_probe_get_to_cell_xform(RID p_probe) const {
	log("gi_probe_get_to_cell_xform", { p_probe });
	Record *probe = get_record(p_probe, "gi_probe");
	return probe ? probe->to_cell_xform : Transform();
}

void FakeStorage::gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) {
	log("gi_probe_set_dynamic_data", { p_probe, p_data });
	Record *probe = get_record(p_probe, "gi_probe");
	if (probe) {
		probe->gi_data = p_data;
		probe->gi_version++;
	}
}

PoolVector<int> FakeStorage::gi_probe_get_dynamic_data(RID p_probe) const {
	log("gi_probe_get_dynamic_data", { p_probe });
	Record *probe = get_record(p_probe, "gi_probe");
	return probe ? probe->gi_data : PoolVector<int>();
}

void FakeStorage::gi_probe_set_dynamic_range(RID p_probe, int p_range) {
	log("gi_probe_set_dynamic_range", { p_probe, p_range });
	Record *probe = get_record(p_probe, "gi_probe");
	if (probe) {
		probe->dynamic_range = p_range;
	}
}

int FakeStorage::gi_probe_get_dynamic_range(RID p_probe) const {
	log("gi_probe_get_dynamic_range", { p_probe });
	Record *probe = get_record(p_probe, "gi_probe");
	return probe ? probe->dynamic_range : 0;
}

void FakeStorage::gi_probe_set_propagation(RID p_probe, float p_propagation) {
	log("gi_probe_set_propagation", { p_probe, p_propagation });
	Record *probe = get_record(p_probe, "gi_probe");
	if (probe) {
		probe->propagation = p_propagation;
	}
}

float FakeStorage::gi_probe_get_propagation(RID p_probe) const {
	log("gi_probe_get_propagation", { p_probe });
	Record *probe = get_record(p_probe, "gi_probe");
	return probe ? probe->propagation : 0;
}

void FakeStorage::gi_probe_set_compress(RID p_probe, bool p_enable) {
	log("gi_probe_set_compress", { p_probe, p_enable });
	Record *probe = get_record(p_probe, "gi_probe");
	if (probe) {
		probe->compress = p_enable;
	}
}

bool FakeStorage::gi_probe_is_compressed(RID p_probe) const {
	log("gi_probe_is_compressed", { p_probe });
	Record *probe = get_record(p_probe, "gi_probe");
	return probe && probe->compress;
}

uint32_t FakeStorage::gi_probe_get_version(RID p_probe) {
	log("gi_probe_get_version", { p_probe });
	Record *probe = get_record(p_probe, "gi_probe");
	return probe ? probe->gi_version : 0;
}

RasterizerStorage::GIProbeCompression FakeStorage::gi_probe_get_dynamic_data_get_preferred_compression() const {
	log("gi_probe_get_dynamic_data_get_preferred_compression", {});
	return gi_preferred_compression;
}

// Bytes of one slice of level p_level of a GI texture.
static int _gi_slice_bytes(const FakePart::Record *p_data, int p_level) {
	int area = (p_data->width >> p_level) * (p_data->height >> p_level);
	return p_data->compression == RasterizerStorage::GI_COMPRESSION_S3TC ? area : area * 4;
}

RID FakeStorage::gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) {
	log("gi_probe_dynamic_data_create", { p_width, p_height, p_depth, int(p_compression) });
	RID rid = make_rid("gi_probe_data");
	Record *data = get_record(rid, "gi_probe_data");
	data->width = p_width;
	data->height = p_height;
	data->depth = p_depth;
	data->compression = p_compression;
	int limit = p_compression == GI_COMPRESSION_S3TC ? 4 : 1;
	for (int level = 0; level < 16; level++) {
		Vector<uint8_t> bytes;
		bytes.resize(MAX(0, _gi_slice_bytes(data, level) * (p_depth >> level)));
		if (bytes.size()) {
			memset(bytes.ptrw(), 0, bytes.size());
		}
		data->levels.push_back(bytes);
		if ((p_width >> level) <= limit || (p_height >> level) <= limit || (p_depth >> level) <= limit) {
			break;
		}
	}
	return rid;
}

void FakeStorage::gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) {
	log("gi_probe_dynamic_data_update", { p_gi_probe_data, p_depth_slice, p_slice_count, p_mipmap, uint64_t(reinterpret_cast<uintptr_t>(p_data)) });
	Record *data = get_record(p_gi_probe_data, "gi_probe_data");
	if (!data || !p_data || p_mipmap < 0 || p_mipmap >= data->levels.size() || p_depth_slice < 0 || p_slice_count < 0) {
		return;
	}
	Vector<uint8_t> &level = data->levels[p_mipmap];
	int slice = _gi_slice_bytes(data, p_mipmap);
	int from = slice * p_depth_slice;
	int bytes = slice * p_slice_count;
	if (from > level.size() || bytes > level.size() - from) {
		return;
	}
	memcpy(level.ptrw() + from, p_data, bytes);
}

// --- Scene renderer ---

FakeSceneRender::FakeSceneRender(FakeLog *p_log) :
		FakePart(p_log, "scene") {
}

bool FakeSceneRender::is_environment(RID p_env) {
	log("is_environment", { p_env });
	return get_record(p_env, "environment") != nullptr;
}

bool FakeSceneRender::free(RID p_rid) {
	log("free", { p_rid });
	return free_record(p_rid);
}

void FakeSceneRender::environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) {
	log("environment_set_background", { p_env, int(p_bg) });
	Record *env = get_record(p_env, "environment");
	if (env) {
		env->background = p_bg;
	}
}

void FakeSceneRender::environment_set_canvas_max_layer(RID p_env, int p_max_layer) {
	log("environment_set_canvas_max_layer", { p_env, p_max_layer });
	Record *env = get_record(p_env, "environment");
	if (env) {
		env->canvas_max_layer = p_max_layer;
	}
}

bool FakeSceneRender::reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) {
	log("reflection_probe_instance_begin_render", { p_instance, p_reflection_atlas });
	Record *probe = get_record(p_instance, "reflection_probe_instance");
	if (!probe || !reflection_atlas_has_room) {
		return false;
	}
	probe->filter_steps_done = 0;
	return true;
}

bool FakeSceneRender::reflection_probe_instance_postprocess_step(RID p_instance) {
	log("reflection_probe_instance_postprocess_step", { p_instance });
	Record *probe = get_record(p_instance, "reflection_probe_instance");
	if (!probe) {
		return true;
	}
	probe->filter_steps_done++;
	return probe->filter_steps_done >= reflection_filter_steps;
}

VisualServer::EnvironmentBG FakeSceneRender::environment_get_background(RID p_env) {
	log("environment_get_background", { p_env });
	Record *env = get_record(p_env, "environment");
	return env ? env->background : VisualServer::ENV_BG_CLEAR_COLOR;
}

int FakeSceneRender::environment_get_canvas_max_layer(RID p_env) {
	log("environment_get_canvas_max_layer", { p_env });
	Record *env = get_record(p_env, "environment");
	return env ? env->canvas_max_layer : 0;
}

// --- Canvas renderer ---

FakeCanvasRender::FakeCanvasRender(FakeLog *p_log) :
		FakePart(p_log, "canvas") {
}

void FakeCanvasRender::light_internal_free(RID p_rid) {
	log("light_internal_free", { p_rid });
	free_record(p_rid);
}

void FakeCanvasRender::draw_window_margins(int *p_black_margin, RID *p_black_image) {
	Array margins;
	Array images;
	for (int i = 0; i < 4; i++) {
		margins.push_back(p_black_margin[i]);
		images.push_back(p_black_image[i]);
	}
	log("draw_window_margins", { margins, images });
}

void FakeCanvasRender::canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light) {
	Array items;
	for (Item *item = p_item_list; item; item = item->next) {
		items.push_back(uint64_t(reinterpret_cast<uintptr_t>(item)));
	}
	log("canvas_render_items", { uint64_t(reinterpret_cast<uintptr_t>(p_item_list)), p_z, p_modulate, uint64_t(reinterpret_cast<uintptr_t>(p_light)), items });
}

// --- Rasterizer ---

FakeRasterizer *FakeRasterizer::last = nullptr;
bool FakeRasterizer::record_calls = true;

Rasterizer *FakeRasterizer::_create() {
	return memnew(FakeRasterizer);
}

void FakeRasterizer::install(bool p_record_calls) {
	record_calls = p_record_calls;
	_create_func = _create;
}

void FakeRasterizer::uninstall() {
	_create_func = nullptr;
	record_calls = true;
}

RasterizerStorage *FakeRasterizer::get_storage() {
	log("get_storage", {});
	return storage;
}

RasterizerCanvas *FakeRasterizer::get_canvas() {
	log("get_canvas", {});
	return canvas;
}

RasterizerScene *FakeRasterizer::get_scene() {
	log("get_scene", {});
	return scene;
}

FakeRasterizer::FakeRasterizer() :
		FakePart(&log_data, "rasterizer") {
	log_data.set_recording(record_calls);
	storage = memnew(FakeStorage(&log_data));
	canvas = memnew(FakeCanvasRender(&log_data));
	scene = memnew(FakeSceneRender(&log_data));
	last = this;
}

FakeRasterizer::~FakeRasterizer() {
	memdelete(storage);
	memdelete(canvas);
	memdelete(scene);
	if (last == this) {
		last = nullptr;
	}
}

// --- Lightmap captures of the storage ---

void FakeStorage::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
	log("lightmap_capture_set_octree", { p_capture, p_octree });
	if (!get_record(p_capture, "lightmap_capture")) {
		return;
	}
	PoolVector<LightmapCaptureOctree> &cells = capture_octrees[p_capture].cells;
	int count = p_octree.size() / int(sizeof(LightmapCaptureOctree));
	cells.resize(count);
	if (count) {
		PoolVector<uint8_t>::Read r = p_octree.read();
		PoolVector<LightmapCaptureOctree>::Write w = cells.write();
		memcpy(w.ptr(), r.ptr(), count * sizeof(LightmapCaptureOctree));
	}
}

PoolVector<uint8_t> FakeStorage::lightmap_capture_get_octree(RID p_capture) const {
	log("lightmap_capture_get_octree", { p_capture });
	PoolVector<uint8_t> bytes;
	const Map<RID, CaptureOctree>::Element *E = capture_octrees.find(p_capture);
	if (!E || !get_record(p_capture, "lightmap_capture")) {
		return bytes;
	}
	int count = E->get().cells.size();
	bytes.resize(count * int(sizeof(LightmapCaptureOctree)));
	if (count) {
		PoolVector<LightmapCaptureOctree>::Read r = E->get().cells.read();
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), r.ptr(), count * sizeof(LightmapCaptureOctree));
	}
	return bytes;
}

void FakeStorage::lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) {
	log("lightmap_capture_set_octree_cell_transform", { p_capture, p_xform });
	if (get_record(p_capture, "lightmap_capture")) {
		capture_octrees[p_capture].cell_xform = p_xform;
	}
}

Transform FakeStorage::lightmap_capture_get_octree_cell_transform(RID p_capture) const {
	log("lightmap_capture_get_octree_cell_transform", { p_capture });
	const Map<RID, CaptureOctree>::Element *E = capture_octrees.find(p_capture);
	return E && get_record(p_capture, "lightmap_capture") ? E->get().cell_xform : Transform();
}

void FakeStorage::lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) {
	log("lightmap_capture_set_octree_cell_subdiv", { p_capture, p_subdiv });
	if (get_record(p_capture, "lightmap_capture")) {
		capture_octrees[p_capture].cell_subdiv = p_subdiv;
	}
}

int FakeStorage::lightmap_capture_get_octree_cell_subdiv(RID p_capture) const {
	log("lightmap_capture_get_octree_cell_subdiv", { p_capture });
	const Map<RID, CaptureOctree>::Element *E = capture_octrees.find(p_capture);
	return E && get_record(p_capture, "lightmap_capture") ? E->get().cell_subdiv : 0;
}

// A capture without cells yet answers an empty pool, as a back end's
// record would; anything else answers null.
const PoolVector<RasterizerStorage::LightmapCaptureOctree> *FakeStorage::lightmap_capture_get_octree_ptr(RID p_capture) const {
	log("lightmap_capture_get_octree_ptr", { p_capture });
	if (!get_record(p_capture, "lightmap_capture")) {
		return nullptr;
	}
	return &capture_octrees[p_capture].cells;
}

// --- Light settings and shadow passes ---

float FakeStorage::light_get_param(RID p_light, VisualServer::LightParam p_param) {
	log("light_get_param", { p_light, int(p_param) });
	Record *light = get_record(p_light, "light");
	if (!light || p_param < 0 || p_param >= VisualServer::LIGHT_PARAM_MAX) {
		return 0;
	}
	return light->light_params[p_param];
}

void FakeStorage::light_set_shadow(RID p_light, bool p_enabled) {
	log("light_set_shadow", { p_light, p_enabled });
	Record *light = get_record(p_light, "light");
	if (light) {
		light->light_shadow = p_enabled;
	}
}

bool FakeStorage::light_has_shadow(RID p_light) const {
	log("light_has_shadow", { p_light });
	Record *light = get_record(p_light, "light");
	return light && light->light_shadow;
}

void FakeStorage::light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) {
	log("light_omni_set_shadow_mode", { p_light, int(p_mode) });
	Record *light = get_record(p_light, "light");
	if (light) {
		light->omni_shadow_mode = p_mode;
	}
}

VisualServer::LightOmniShadowMode FakeStorage::light_omni_get_shadow_mode(RID p_light) {
	log("light_omni_get_shadow_mode", { p_light });
	Record *light = get_record(p_light, "light");
	return light ? light->omni_shadow_mode : VisualServer::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID;
}

void FakeStorage::light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode) {
	log("light_directional_set_shadow_mode", { p_light, int(p_mode) });
	Record *light = get_record(p_light, "light");
	if (light) {
		light->directional_shadow_mode = p_mode;
	}
}

VisualServer::LightDirectionalShadowMode FakeStorage::light_directional_get_shadow_mode(RID p_light) {
	log("light_directional_get_shadow_mode", { p_light });
	Record *light = get_record(p_light, "light");
	return light ? light->directional_shadow_mode : VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL;
}

void FakeStorage::light_directional_set_blend_splits(RID p_light, bool p_enable) {
	log("light_directional_set_blend_splits", { p_light, p_enable });
	Record *light = get_record(p_light, "light");
	if (light) {
		light->blend_splits = p_enable;
	}
}

bool FakeStorage::light_directional_get_blend_splits(RID p_light) const {
	log("light_directional_get_blend_splits", { p_light });
	Record *light = get_record(p_light, "light");
	return light && light->blend_splits;
}

void FakeStorage::light_directional_set_shadow_depth_range_mode(RID p_light, VisualServer::LightDirectionalShadowDepthRangeMode p_range_mode) {
	log("light_directional_set_shadow_depth_range_mode", { p_light, int(p_range_mode) });
	Record *light = get_record(p_light, "light");
	if (light) {
		light->depth_range_mode = p_range_mode;
	}
}

VisualServer::LightDirectionalShadowDepthRangeMode FakeStorage::light_directional_get_shadow_depth_range_mode(RID p_light) const {
	log("light_directional_get_shadow_depth_range_mode", { p_light });
	Record *light = get_record(p_light, "light");
	return light ? light->depth_range_mode : VisualServer::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE;
}

bool FakeSceneRender::shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) {
	log("shadow_atlas_update_light", { p_atlas, p_light_instance, p_coverage, p_light_version });
	return shadow_atlas_redraw;
}

int FakeSceneRender::get_directional_light_shadow_size(RID p_light_instance) {
	log("get_directional_light_shadow_size", { p_light_instance });
	return directional_shadow_size;
}

static Array _pointers(RasterizerScene::InstanceBase **p_list, int p_count) {
	Array out;
	for (int i = 0; i < p_count; i++) {
		out.push_back(uint64_t(reinterpret_cast<uintptr_t>(p_list[i])));
	}
	return out;
}

static Array _rids(const RID *p_list, int p_count) {
	Array out;
	for (int i = 0; i < p_count; i++) {
		out.push_back(p_list[i]);
	}
	return out;
}

void FakeSceneRender::render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	log("render_scene", { p_cam_transform, fake_matrix_array(p_cam_projection), p_cam_ortogonal, uint64_t(reinterpret_cast<uintptr_t>(p_cull_result)), p_cull_count, uint64_t(reinterpret_cast<uintptr_t>(p_light_cull_result)), p_light_cull_count, uint64_t(reinterpret_cast<uintptr_t>(p_reflection_probe_cull_result)), p_reflection_probe_cull_count, p_environment, p_shadow_atlas, p_reflection_atlas, p_reflection_probe, p_reflection_probe_pass, _pointers(p_cull_result, p_cull_count), _rids(p_light_cull_result, p_light_cull_count), _rids(p_reflection_probe_cull_result, p_reflection_probe_cull_count) });
}

void FakeSceneRender::render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) {
	log("render_shadow", { p_light, p_shadow_atlas, p_pass, uint64_t(reinterpret_cast<uintptr_t>(p_cull_result)), p_cull_count, _pointers(p_cull_result, p_cull_count) });
}

Array fake_matrix_array(const CameraMatrix &p_matrix) {
	Array out;
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			out.push_back(p_matrix.columns[c][r]);
		}
	}
	return out;
}

CameraMatrix fake_matrix_from(const Variant &p_logged) {
	CameraMatrix m;
	Array a = p_logged;
	if (a.size() != 16) {
		return m;
	}
	for (int i = 0; i < 16; i++) {
		m.columns[i >> 2][i & 3] = a[i];
	}
	return m;
}

// --- Generated operations: log and answer a neutral value ---

#include "support/fake_rasterizer_bodies.gen.h"
