#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <epoxy/gl.h>

#include <climits>
#include <cstring>

// Reflection probes, GI probes and lightmap captures are settings holders;
// only GI probe data owns a GL object, its 3D texture.

// --- Reflection probes ---

RID RasterizerStorageGLES3::reflection_probe_create() {
	ReflectionProbe *reflection_probe = memnew(ReflectionProbe);
	return reflection_probe_owner.create_rid(reflection_probe);
}

void RasterizerStorageGLES3::reflection_probe_set_update_mode(RID p_probe, VisualServer::ReflectionProbeUpdateMode p_mode) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->update_mode = p_mode;
	reflection_probe->instance_change_notify();
}

void RasterizerStorageGLES3::reflection_probe_set_intensity(RID p_probe, float p_intensity) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->intensity = p_intensity;
}

void RasterizerStorageGLES3::reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->interior_ambient = p_color;
}

void RasterizerStorageGLES3::reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->interior_ambient_energy = p_energy;
}

void RasterizerStorageGLES3::reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contrib) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->interior_ambient_probe_contribution = p_contrib;
}

void RasterizerStorageGLES3::reflection_probe_set_max_distance(RID p_probe, float p_distance) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->max_distance = p_distance;
	reflection_probe->instance_change_notify();
}

void RasterizerStorageGLES3::reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->extents = p_extents;
	reflection_probe->instance_change_notify();
}

void RasterizerStorageGLES3::reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->origin_offset = p_offset;
	reflection_probe->instance_change_notify();
}

void RasterizerStorageGLES3::reflection_probe_set_as_interior(RID p_probe, bool p_enable) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->interior = p_enable;
}

void RasterizerStorageGLES3::reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->box_projection = p_enable;
}

void RasterizerStorageGLES3::reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->enable_shadows = p_enable;
	reflection_probe->instance_change_notify();
}

void RasterizerStorageGLES3::reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) {
	ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND(!reflection_probe);
	reflection_probe->cull_mask = p_layers;
	reflection_probe->instance_change_notify();
}

AABB RasterizerStorageGLES3::reflection_probe_get_aabb(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, AABB());
	return AABB(-reflection_probe->extents, reflection_probe->extents * 2);
}

VisualServer::ReflectionProbeUpdateMode RasterizerStorageGLES3::reflection_probe_get_update_mode(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS);
	return reflection_probe->update_mode;
}

uint32_t RasterizerStorageGLES3::reflection_probe_get_cull_mask(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, 0);
	return reflection_probe->cull_mask;
}

Vector3 RasterizerStorageGLES3::reflection_probe_get_extents(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, Vector3());
	return reflection_probe->extents;
}

Vector3 RasterizerStorageGLES3::reflection_probe_get_origin_offset(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, Vector3());
	return reflection_probe->origin_offset;
}

float RasterizerStorageGLES3::reflection_probe_get_origin_max_distance(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, 0);
	return reflection_probe->max_distance;
}

bool RasterizerStorageGLES3::reflection_probe_renders_shadows(RID p_probe) const {
	const ReflectionProbe *reflection_probe = reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!reflection_probe, false);
	return reflection_probe->enable_shadows;
}

// --- GI probes ---

RID RasterizerStorageGLES3::gi_probe_create() {
	GIProbe *gip = memnew(GIProbe);
	return gi_probe_owner.create_rid(gip);
}

void RasterizerStorageGLES3::gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->bounds = p_bounds;
	gip->version++;
	gip->instance_change_notify();
}

AABB RasterizerStorageGLES3::gi_probe_get_bounds(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, AABB());
	return gip->bounds;
}

void RasterizerStorageGLES3::gi_probe_set_cell_size(RID p_probe, float p_range) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->cell_size = p_range;
	gip->version++;
	gip->instance_change_notify();
}

float RasterizerStorageGLES3::gi_probe_get_cell_size(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, 0);
	return gip->cell_size;
}

void RasterizerStorageGLES3::gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->to_cell_xform = p_xform;
}

Transform RasterizerStorageGLES3::gi_probe_get_to_cell_xform(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, Transform());
	return gip->to_cell_xform;
}

void RasterizerStorageGLES3::gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->dynamic_data = p_data;
	gip->version++;
	gip->instance_change_notify();
}

PoolVector<int> RasterizerStorageGLES3::gi_probe_get_dynamic_data(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, PoolVector<int>());
	return gip->dynamic_data;
}

void RasterizerStorageGLES3::gi_probe_set_dynamic_range(RID p_probe, int p_range) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->dynamic_range = p_range;
}

int RasterizerStorageGLES3::gi_probe_get_dynamic_range(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, 0);
	return gip->dynamic_range;
}

void RasterizerStorageGLES3::gi_probe_set_energy(RID p_probe, float p_energy) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->energy = p_energy;
}

float RasterizerStorageGLES3::gi_probe_get_energy(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, 0);
	return gip->energy;
}

void RasterizerStorageGLES3::gi_probe_set_bias(RID p_probe, float p_bias) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->bias = p_bias;
}

float RasterizerStorageGLES3::gi_probe_get_bias(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, 0);
	return gip->bias;
}

void RasterizerStorageGLES3::gi_probe_set_normal_bias(RID p_probe, float p_bias) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->normal_bias = p_bias;
}

float RasterizerStorageGLES3::gi_probe_get_normal_bias(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, 0);
	return gip->normal_bias;
}

void RasterizerStorageGLES3::gi_probe_set_propagation(RID p_probe, float p_propagation) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->propagation = p_propagation;
}

float RasterizerStorageGLES3::gi_probe_get_propagation(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, 0);
	return gip->propagation;
}

void RasterizerStorageGLES3::gi_probe_set_interior(RID p_probe, bool p_enable) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->interior = p_enable;
}

bool RasterizerStorageGLES3::gi_probe_is_interior(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, false);
	return gip->interior;
}

void RasterizerStorageGLES3::gi_probe_set_compress(RID p_probe, bool p_enable) {
	GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND(!gip);
	gip->compress = p_enable;
}

bool RasterizerStorageGLES3::gi_probe_is_compressed(RID p_probe) const {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, false);
	return gip->compress;
}

uint32_t RasterizerStorageGLES3::gi_probe_get_version(RID p_probe) {
	const GIProbe *gip = gi_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!gip, 0);
	return gip->version;
}

// --- GI probe data ---

namespace {

// Pending GL errors belong to earlier calls; clear them so the next check
// reads only the call it follows. Bounded: a lost context may repeat one.
void clear_gl_errors() {
	for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; i++) {
	}
}

// Bytes of DXT5 data the visual server hands over for a box of texels: one
// byte per texel (a 16-byte block per 4 x 4 texels), and -1 when that
// can't be a GL size.
int64_t s3tc_box_bytes(int p_width, int p_height, int p_depth) {
	int64_t bytes = int64_t(p_width) * p_height * p_depth;
	return (bytes < 0 || bytes > INT_MAX) ? -1 : bytes;
}

} // namespace

void RasterizerStorageGLES3::_probe_gi_s3tc() {
	gi_probe_s3tc_supported = false;
	if (!config.s3tc_supported) {
		return;
	}
	// Mesa's llvmpipe takes DXT5 in 2D textures but refuses it in 3D ones;
	// GI probes would then get no storage and render black.
	const uint8_t block[64] = {};
	uint32_t tex = 0;
	clear_gl_errors();
	glActiveTexture(GL_TEXTURE0);
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_3D, tex);
	glCompressedTexImage3D(GL_TEXTURE_3D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 4, 4, 0, sizeof(block), block);
	gi_probe_s3tc_supported = glGetError() == GL_NO_ERROR;
	glBindTexture(GL_TEXTURE_3D, 0);
	glDeleteTextures(1, &tex);
}

int RasterizerStorageGLES3::_gi_probe_data_level_count(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) {
	const int smallest = p_compression == GI_COMPRESSION_S3TC ? 4 : 1;
	int levels = 1;
	while (p_width > smallest && p_height > smallest && p_depth > smallest) {
		p_width /= 2;
		p_height /= 2;
		p_depth /= 2;
		levels++;
	}
	return levels;
}

RasterizerStorageGLES3::GIProbeCompression RasterizerStorageGLES3::gi_probe_get_dynamic_data_get_preferred_compression() const {
	return (config.s3tc_supported && gi_probe_s3tc_supported) ? GI_COMPRESSION_S3TC : GI_COMPRESSION_NONE;
}

RID RasterizerStorageGLES3::gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) {
	GIProbeData *gipd = memnew(GIProbeData);
	gipd->width = p_width;
	gipd->height = p_height;
	gipd->depth = p_depth;
	gipd->compression = p_compression;
	gipd->levels = _gi_probe_data_level_count(p_width, p_height, p_depth, p_compression);
	const bool s3tc = p_compression == GI_COMPRESSION_S3TC;

	if (s3tc) {
		clear_gl_errors();
	}
	glActiveTexture(GL_TEXTURE0);
	glGenTextures(1, &gipd->tex_id);
	glBindTexture(GL_TEXTURE_3D, gipd->tex_id);
	bool refused = false;
	for (int level = 0; level < gipd->levels; level++) {
		int w = p_width >> level;
		int h = p_height >> level;
		int d = p_depth >> level;
		if (!s3tc) {
			glTexImage3D(GL_TEXTURE_3D, level, GL_RGBA8, w, h, d, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
			continue;
		}
		int64_t bytes = s3tc_box_bytes(w, h, d);
		if (bytes < 0) {
			refused = true;
			continue;
		}
		glCompressedTexImage3D(GL_TEXTURE_3D, level, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, w, h, d, 0, GLsizei(bytes), nullptr);
	}
	if (s3tc && (refused || glGetError() != GL_NO_ERROR)) {
		ERR_PRINT("GL refused DXT5 storage for GI probe data of " + itos(p_width) + "x" + itos(p_height) + "x" + itos(p_depth) + "; the probe will render black.");
	}
	glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
	glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, gipd->levels - 1);
	glBindTexture(GL_TEXTURE_3D, 0);

	return gi_probe_data_owner.create_rid(gipd);
}

void RasterizerStorageGLES3::gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) {
	GIProbeData *gipd = gi_probe_data_owner.get(p_gi_probe_data);
	ERR_FAIL_COND(!gipd);
	// Also keeps the shifts below defined.
	ERR_FAIL_INDEX(p_mipmap, gipd->levels);

	const int w = gipd->width >> p_mipmap;
	const int h = gipd->height >> p_mipmap;
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_3D, gipd->tex_id);
	if (gipd->compression == GI_COMPRESSION_S3TC) {
		int64_t bytes = s3tc_box_bytes(w, h, p_slice_count);
		if (bytes >= 0) {
			glCompressedTexSubImage3D(GL_TEXTURE_3D, p_mipmap, 0, 0, p_depth_slice, w, h, p_slice_count, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GLsizei(bytes), p_data);
		}
	} else {
		glTexSubImage3D(GL_TEXTURE_3D, p_mipmap, 0, 0, p_depth_slice, w, h, p_slice_count, GL_RGBA, GL_UNSIGNED_BYTE, p_data);
	}
	glBindTexture(GL_TEXTURE_3D, 0);
}

// --- Lightmap captures ---

RID RasterizerStorageGLES3::lightmap_capture_create() {
	LightmapCapture *capture = memnew(LightmapCapture);
	return lightmap_capture_owner.create_rid(capture);
}

void RasterizerStorageGLES3::lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) {
	LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND(!capture);
	capture->bounds = p_bounds;
	capture->instance_change_notify();
}

AABB RasterizerStorageGLES3::lightmap_capture_get_bounds(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND_V(!capture, AABB());
	return capture->bounds;
}

int64_t RasterizerStorageGLES3::_lightmap_octree_first_bad_cell(const LightmapCaptureOctree *p_cells, uint32_t p_count) {
	for (uint32_t i = 0; i < p_count; i++) {
		for (int n = 0; n < 8; n++) {
			uint32_t child = p_cells[i].child_cells[n];
			if (child != LightmapCaptureOctree::CHILD_NONE && (child <= i || child >= p_count)) {
				return i;
			}
		}
	}
	return -1;
}

void RasterizerStorageGLES3::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
	LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND(!capture);
	ERR_FAIL_COND(p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0);

	// Cells are the baked bytes as they are (little-endian, packed).
	const uint32_t count = uint32_t(p_octree.size() / sizeof(LightmapCaptureOctree));
	PoolVector<LightmapCaptureOctree> cells;
	ERR_FAIL_COND(cells.resize(int(count)) != OK);
	{
		PoolVector<uint8_t>::Read r = p_octree.read();
		PoolVector<LightmapCaptureOctree>::Write w = cells.write();
		memcpy(w.ptr(), r.ptr(), p_octree.size());
	}

	// The visual server walks the links in place: each must point forward,
	// inside the array, so every walk stays in range and ends.
	int64_t bad = _lightmap_octree_first_bad_cell(cells.read().ptr(), count);
	if (bad >= 0) {
		ERR_PRINT("Lightmap capture octree refused: cell " + itos(bad) + " has a child that is neither absent (0xFFFFFFFF) nor a later cell of the " + itos(count) + "; the previous octree is kept.");
		return;
	}
	capture->octree = cells;
	capture->instance_change_notify();
}

PoolVector<uint8_t> RasterizerStorageGLES3::lightmap_capture_get_octree(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND_V(!capture, PoolVector<uint8_t>());

	PoolVector<uint8_t> bytes;
	const int count = capture->octree.size();
	if (count == 0) {
		return bytes;
	}
	ERR_FAIL_COND_V(bytes.resize(count * int(sizeof(LightmapCaptureOctree))) != OK, PoolVector<uint8_t>());
	PoolVector<LightmapCaptureOctree>::Read r = capture->octree.read();
	PoolVector<uint8_t>::Write w = bytes.write();
	memcpy(w.ptr(), r.ptr(), bytes.size());
	return bytes;
}

void RasterizerStorageGLES3::lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) {
	LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND(!capture);
	capture->cell_xform = p_xform;
}

Transform RasterizerStorageGLES3::lightmap_capture_get_octree_cell_transform(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND_V(!capture, Transform());
	return capture->cell_xform;
}

void RasterizerStorageGLES3::lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) {
	LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND(!capture);
	capture->cell_subdiv = p_subdiv;
}

int RasterizerStorageGLES3::lightmap_capture_get_octree_cell_subdiv(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND_V(!capture, 0);
	return capture->cell_subdiv;
}

void RasterizerStorageGLES3::lightmap_capture_set_energy(RID p_capture, float p_energy) {
	LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND(!capture);
	capture->energy = p_energy;
}

float RasterizerStorageGLES3::lightmap_capture_get_energy(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND_V(!capture, 0);
	return capture->energy;
}

const PoolVector<RasterizerStorage::LightmapCaptureOctree> *RasterizerStorageGLES3::lightmap_capture_get_octree_ptr(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_owner.get(p_capture);
	ERR_FAIL_COND_V(!capture, nullptr);
	return &capture->octree;
}
