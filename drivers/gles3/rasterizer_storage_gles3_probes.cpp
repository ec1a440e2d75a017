#include "drivers/gles3/rasterizer_storage_gles3.h"

// Reflection probes, GI probes and lightmap captures are not built yet: creation reports the missing records and every
// other operation answers its neutral value.

RID RasterizerStorageGLES3::reflection_probe_create() {
	return _report_missing_family("reflection probe");
}

void RasterizerStorageGLES3::reflection_probe_set_update_mode(RID p_probe, VisualServer::ReflectionProbeUpdateMode p_mode) {
}

void RasterizerStorageGLES3::reflection_probe_set_intensity(RID p_probe, float p_intensity) {
}

void RasterizerStorageGLES3::reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) {
}

void RasterizerStorageGLES3::reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) {
}

void RasterizerStorageGLES3::reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contrib) {
}

void RasterizerStorageGLES3::reflection_probe_set_max_distance(RID p_probe, float p_distance) {
}

void RasterizerStorageGLES3::reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) {
}

void RasterizerStorageGLES3::reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) {
}

void RasterizerStorageGLES3::reflection_probe_set_as_interior(RID p_probe, bool p_enable) {
}

void RasterizerStorageGLES3::reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) {
}

void RasterizerStorageGLES3::reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) {
}

void RasterizerStorageGLES3::reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) {
}

AABB RasterizerStorageGLES3::reflection_probe_get_aabb(RID p_probe) const {
	return {};
}

VisualServer::ReflectionProbeUpdateMode RasterizerStorageGLES3::reflection_probe_get_update_mode(RID p_probe) const {
	return {};
}

uint32_t RasterizerStorageGLES3::reflection_probe_get_cull_mask(RID p_probe) const {
	return {};
}

Vector3 RasterizerStorageGLES3::reflection_probe_get_extents(RID p_probe) const {
	return {};
}

Vector3 RasterizerStorageGLES3::reflection_probe_get_origin_offset(RID p_probe) const {
	return {};
}

float RasterizerStorageGLES3::reflection_probe_get_origin_max_distance(RID p_probe) const {
	return {};
}

bool RasterizerStorageGLES3::reflection_probe_renders_shadows(RID p_probe) const {
	return {};
}

RID RasterizerStorageGLES3::gi_probe_create() {
	return _report_missing_family("GI probe");
}

void RasterizerStorageGLES3::gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) {
}

AABB RasterizerStorageGLES3::gi_probe_get_bounds(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_cell_size(RID p_probe, float p_range) {
}

float RasterizerStorageGLES3::gi_probe_get_cell_size(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform) {
}

Transform RasterizerStorageGLES3::gi_probe_get_to_cell_xform(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) {
}

PoolVector<int> RasterizerStorageGLES3::gi_probe_get_dynamic_data(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_dynamic_range(RID p_probe, int p_range) {
}

int RasterizerStorageGLES3::gi_probe_get_dynamic_range(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_energy(RID p_probe, float p_energy) {
}

float RasterizerStorageGLES3::gi_probe_get_energy(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_bias(RID p_probe, float p_bias) {
}

float RasterizerStorageGLES3::gi_probe_get_bias(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_normal_bias(RID p_probe, float p_bias) {
}

float RasterizerStorageGLES3::gi_probe_get_normal_bias(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_propagation(RID p_probe, float p_propagation) {
}

float RasterizerStorageGLES3::gi_probe_get_propagation(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_interior(RID p_probe, bool p_enable) {
}

bool RasterizerStorageGLES3::gi_probe_is_interior(RID p_probe) const {
	return {};
}

void RasterizerStorageGLES3::gi_probe_set_compress(RID p_probe, bool p_enable) {
}

bool RasterizerStorageGLES3::gi_probe_is_compressed(RID p_probe) const {
	return {};
}

uint32_t RasterizerStorageGLES3::gi_probe_get_version(RID p_probe) {
	return {};
}

RasterizerStorageGLES3::GIProbeCompression RasterizerStorageGLES3::gi_probe_get_dynamic_data_get_preferred_compression() const {
	return {};
}

RID RasterizerStorageGLES3::gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) {
	return _report_missing_family("GI probe");
}

void RasterizerStorageGLES3::gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) {
}

RID RasterizerStorageGLES3::lightmap_capture_create() {
	return _report_missing_family("lightmap capture");
}

void RasterizerStorageGLES3::lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) {
}

AABB RasterizerStorageGLES3::lightmap_capture_get_bounds(RID p_capture) const {
	return {};
}

void RasterizerStorageGLES3::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
}

PoolVector<uint8_t> RasterizerStorageGLES3::lightmap_capture_get_octree(RID p_capture) const {
	return {};
}

void RasterizerStorageGLES3::lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) {
}

Transform RasterizerStorageGLES3::lightmap_capture_get_octree_cell_transform(RID p_capture) const {
	return {};
}

void RasterizerStorageGLES3::lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) {
}

int RasterizerStorageGLES3::lightmap_capture_get_octree_cell_subdiv(RID p_capture) const {
	return {};
}

void RasterizerStorageGLES3::lightmap_capture_set_energy(RID p_capture, float p_energy) {
}

float RasterizerStorageGLES3::lightmap_capture_get_energy(RID p_capture) const {
	return {};
}

const PoolVector<RasterizerStorage::LightmapCaptureOctree> * RasterizerStorageGLES3::lightmap_capture_get_octree_ptr(RID p_capture) const {
	return {};
}
