// The GI probe bake: lighting a probe's voxel octree incrementally in
// integer fixed point on the bake thread, and writing its mip levels as
// RGBA8 texels or DXT5 blocks for the drawing thread to upload.

#include "servers/visual/visual_server_scene.h"

#include "core/os/mutex.h"

#include <cmath>
#include <cstdint>
#include <cstring>

typedef VisualServerScene::InstanceGIProbeData GIProbe;

namespace {

const uint32_t NO_CHILD = 0xFFFFFFFF;

// Float to int32 toward zero. Lights and transforms come from users, so the
// value may be huge or NaN; saturate symmetrically (NaN gives 0) so that a
// contribution with sign -1 stays the exact negation of the one with +1.
int32_t trunc_to_int(double p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	if (p_value >= double(INT32_MAX)) {
		return INT32_MAX;
	}
	if (p_value <= -double(INT32_MAX)) {
		return -INT32_MAX;
	}
	return int32_t(p_value);
}

// Energies add modulo 2^32: removing a light must give back exactly what
// was there, even after a sum that overflowed.
int32_t add_wrapping(int32_t p_a, int32_t p_b) {
	return int32_t(uint32_t(p_a) + uint32_t(p_b));
}

// -0.0 counts as negative: the sign bit decides.
float sign_of(float p_value) {
	return std::signbit(p_value) ? -1.0f : 1.0f;
}

// One march step crosses one cell along the major axis.
float get_normal_advance(const Vector3 &p_normal) {
	float max_component = MAX(Math::abs(p_normal.x), MAX(Math::abs(p_normal.y), Math::abs(p_normal.z)));
	return 1.0f / max_component;
}

Vector3 cell_normal(uint32_t p_word) {
	return Vector3(((p_word >> 16) & 0xFF) * (2.0f / 255.0f) - 1.0f,
			((p_word >> 8) & 0xFF) * (2.0f / 255.0f) - 1.0f,
			(p_word & 0xFF) * (2.0f / 255.0f) - 1.0f);
}

// What one light adds to the leaves it reaches.
struct LightUnits {
	int32_t channel[3];
};

LightUnits light_units(const GIProbe::LightCache &p_light, int p_sign) {
	const float colour[3] = { p_light.color.r, p_light.color.g, p_light.color.b };
	LightUnits units;
	for (int k = 0; k < 3; k++) {
		units.channel[k] = trunc_to_int(double(colour[k] * p_light.energy * 1024.0f)) * p_sign;
	}
	return units;
}

void add_contribution(const VisualServerScene::GIProbeDataCell &p_cell, GIProbe::LocalData &r_local, const LightUnits &p_units, float p_attenuation) {
	const uint32_t albedo[3] = { (p_cell.albedo >> 16) & 0xFF, (p_cell.albedo >> 8) & 0xFF, p_cell.albedo & 0xFF };
	for (int k = 0; k < 3; k++) {
		int32_t contribution = trunc_to_int(double(p_units.channel[k]) * albedo[k] * p_attenuation / 255.0);
		r_local.energy[k] = add_wrapping(r_local.energy[k], contribution);
	}
}

// The planes one cell outside the grid on the side the light comes from.
struct ClipPlanes {
	Plane planes[3];
	int count = 0;
};

ClipPlanes clip_planes(const VisualServerScene::GIProbeDataHeader &p_header, const Vector3 &p_dir) {
	const uint32_t sizes[3] = { p_header.width, p_header.height, p_header.depth };
	ClipPlanes clip;
	for (int i = 0; i < 3; i++) {
		if (Math::abs(p_dir[i]) < 0.00001f) {
			continue;
		}
		Vector3 normal;
		normal[i] = 1.0f;
		float at = p_dir[i] >= 0 ? -1.0f : float(sizes[i]) + 1.0f;
		clip.planes[clip.count++] = Plane(normal, at);
	}
	return clip;
}

Vector3 clip_start(const ClipPlanes &p_clip, Vector3 p_from, const Vector3 &p_to) {
	for (int i = 0; i < p_clip.count; i++) {
		Vector3 crossing;
		if (p_clip.planes[i].intersects_segment(p_from, p_to, &crossing)) {
			p_from = crossing;
		}
	}
	return p_from;
}

// The leaf at p, or NO_CHILD. The range is checked in float first, so
// that NaN or huge samples never reach an integer conversion.
uint32_t find_leaf(const VisualServerScene::GIProbeDataHeader &p_header, const VisualServerScene::GIProbeDataCell *p_cells, const Vector3 &p_pos) {
	const int size = 1 << (p_header.cell_subdiv - 1);
	for (int i = 0; i < 3; i++) {
		if (!(p_pos[i] >= 0.0f && p_pos[i] < float(size))) {
			return NO_CHILD;
		}
	}
	const int x = int(Math::floor(p_pos.x));
	const int y = int(Math::floor(p_pos.y));
	const int z = int(Math::floor(p_pos.z));
	int half = size / 2;
	int ofs_x = 0, ofs_y = 0, ofs_z = 0;
	uint32_t cell = 0;
	for (uint32_t level = 0; level + 1 < p_header.cell_subdiv; level++) {
		int slot = 0;
		if (x >= ofs_x + half) {
			slot |= 1;
			ofs_x += half;
		}
		if (y >= ofs_y + half) {
			slot |= 2;
			ofs_y += half;
		}
		if (z >= ofs_z + half) {
			slot |= 4;
			ofs_z += half;
		}
		cell = p_cells[cell].children[slot];
		if (cell == NO_CHILD) {
			return NO_CHILD;
		}
		half >>= 1;
	}
	return cell;
}

// Walks from target - dir * length to the target; the first leaf met is
// the one lit. The length is capped well past any march inside the grid,
// so that a far light whose clipping lost precision cannot stall the bake.
uint32_t march(const VisualServerScene::GIProbeDataHeader &p_header, const VisualServerScene::GIProbeDataCell *p_cells, const Vector3 &p_target, const Vector3 &p_dir, float p_length, float p_advance) {
	const float longest = 8.0f * (float(1 << (p_header.cell_subdiv - 1)) + 2.0f);
	if (!(p_length < longest)) {
		return NO_CHILD;
	}
	Vector3 pos = p_target - p_dir * p_length;
	while (p_length > -p_advance) {
		uint32_t hit = find_leaf(p_header, p_cells, pos);
		if (hit != NO_CHILD) {
			return hit;
		}
		pos += p_dir * p_advance;
		p_length -= p_advance;
	}
	return NO_CHILD;
}

Vector3 leaf_pos(const GIProbe::LocalData &p_local) {
	return Vector3(p_local.pos[0], p_local.pos[1], p_local.pos[2]);
}

void bake_directional(const VisualServerScene::GIProbeDataHeader &p_header, const VisualServerScene::GIProbeDataCell *p_cells, GIProbe::LocalData *p_local_data, const uint32_t *p_leaves, int p_leaf_count, const GIProbe::LightCache &p_light, const LightUnits &p_units) {
	const Vector3 dir = -p_light.transform.basis.get_axis(2).normalized();
	const float max_component = MAX(Math::abs(dir.x), MAX(Math::abs(dir.y), Math::abs(dir.z)));
	if (!(max_component > 0.0f)) {
		return; // no direction: a degenerate basis lights nothing
	}
	const float reach = 1.1f * Math::sqrt(float(p_header.width) * p_header.width + float(p_header.height) * p_header.height + float(p_header.depth) * p_header.depth);
	const float advance = get_normal_advance(dir);
	const ClipPlanes clip = clip_planes(p_header, dir);
	const Vector3 toward_light(-0.47f * sign_of(dir.x), -0.47f * sign_of(dir.y), -0.47f * sign_of(dir.z));

	for (int i = 0; i < p_leaf_count; i++) {
		const uint32_t leaf = p_leaves[i];
		const Vector3 target = leaf_pos(p_local_data[leaf]) + Vector3(0.5f, 0.5f, 0.5f) + toward_light;
		const float n_dot_l = -cell_normal(p_cells[leaf].normal).dot(dir);
		if (n_dot_l < 0.001f) {
			continue;
		}
		const Vector3 from = clip_start(clip, target - dir * reach, target);
		const float distance = (target - from).length();
		const float length = distance + advance - std::fmod(distance, advance);
		if (march(p_header, p_cells, target, dir, length, advance) == leaf) {
			add_contribution(p_cells[leaf], p_local_data[leaf], p_units, n_dot_l);
		}
	}
}

// The attenuated light an omni or spot light gives a leaf along p_dir, or
// a negative value when it gives nothing.
float point_attenuation(const GIProbe::LightCache &p_light, const Vector3 &p_axis, const Vector3 &p_dir, float p_n_dot_l, float p_distance, float p_reach) {
	float a = p_n_dot_l * Math::pow(1.0f - CLAMP(p_distance / p_reach, 0.0f, 1.0f), p_light.attenuation);
	if (p_light.type != VisualServer::LIGHT_SPOT) {
		return a;
	}
	// Rounding can push the cosine just past 1; acos would give NaN.
	const float angle = Math::acos(CLAMP(-p_axis.dot(p_dir), -1.0f, 1.0f)) * 57.29577951308232f;
	if (angle > p_light.spot_angle) {
		return -1.0f;
	}
	return a * Math::pow(1.0f - CLAMP(angle / p_light.spot_angle, 0.0f, 1.0f), p_light.spot_attenuation);
}

void bake_point(const VisualServerScene::GIProbeDataHeader &p_header, const VisualServerScene::GIProbeDataCell *p_cells, GIProbe::LocalData *p_local_data, const uint32_t *p_leaves, int p_leaf_count, const GIProbe::LightCache &p_light, const LightUnits &p_units) {
	const Vector3 light_pos = p_light.transform.origin;
	const Vector3 axis = p_light.transform.basis.get_axis(2).normalized();
	const float reach = p_light.transform.basis.get_axis(2).length() * p_light.radius;

	for (int i = 0; i < p_leaf_count; i++) {
		const uint32_t leaf = p_leaves[i];
		const Vector3 centre = leaf_pos(p_local_data[leaf]) + Vector3(0.5f, 0.5f, 0.5f);
		const Vector3 to_light = light_pos - centre;
		const Vector3 target = centre + Vector3(0.47f * sign_of(to_light.x), 0.47f * sign_of(to_light.y), 0.47f * sign_of(to_light.z));
		const Vector3 dir = (target - light_pos).normalized();
		const float n_dot_l = -cell_normal(p_cells[leaf].normal).dot(dir);
		if (!(n_dot_l >= 0.001f)) {
			continue; // facing away, or the light sits on the target
		}
		const float advance = get_normal_advance(dir);
		const float distance_to_light = (target - light_pos).length();
		if (distance_to_light + advance > reach) {
			continue;
		}
		const float a = point_attenuation(p_light, axis, dir, n_dot_l, distance_to_light + advance, reach);
		if (a < 0.0f) {
			continue;
		}
		const Vector3 from = clip_start(clip_planes(p_header, dir), light_pos, target);
		const float distance = (target - from).length();
		const float length = distance - std::fmod(distance, advance);
		if (march(p_header, p_cells, target, dir, length, advance) == leaf) {
			add_contribution(p_cells[leaf], p_local_data[leaf], p_units, a);
		}
	}
}

// --- Mip level writes ---

uint8_t texel_channel(int32_t p_energy, int p_dynamic_range) {
	if (p_energy <= 0) {
		return 0; // only a wrapped sum gets here
	}
	return uint8_t(MIN(255, (p_energy / p_dynamic_range) >> 2));
}

void write_rgba_levels(GIProbe *p_probe, const VisualServerScene::GIProbeDataHeader &p_header, const VisualServerScene::GIProbeDataCell *p_cells, const GIProbe::LocalData *p_local_data, int p_dynamic_range) {
	const int levels = p_probe->level_data_rgba.size();
	for (int depth = 0; depth < int(p_header.cell_subdiv); depth++) {
		const int mip = int(p_header.cell_subdiv) - 1 - depth;
		if (mip >= levels) {
			continue;
		}
		const int w = p_header.width >> mip;
		const int h = p_header.height >> mip;
		const int d = p_header.depth >> mip;
		PoolVector<uint8_t>::Write texels = p_probe->level_data_rgba[mip].write();
		const int texel_count = p_probe->level_data_rgba[mip].size() / 4;
		const Vector<uint32_t> &cells = p_probe->cells_by_level[depth];
		for (int i = 0; i < cells.size(); i++) {
			const GIProbe::LocalData &local = p_local_data[cells[i]];
			if (local.pos[0] >= w || local.pos[1] >= h || local.pos[2] >= d) {
				continue;
			}
			const int t = (local.pos[2] * h + local.pos[1]) * w + local.pos[0];
			if (t >= texel_count) {
				continue;
			}
			uint8_t *texel = texels.ptr() + t * 4;
			for (int k = 0; k < 3; k++) {
				texel[k] = texel_channel(local.energy[k], p_dynamic_range);
			}
			texel[3] = (p_cells[cells[i]].level_alpha >> 8) & 0xFF;
		}
	}
}

// --- DXT5 colour half ---

uint16_t pack_565(const Vector3 &p_colour) {
	// Clamped in float: colours of wrapped or huge energies stay in range.
	const int r = int(CLAMP(p_colour.x * 31.0f, 0.0f, 31.0f));
	const int g = int(CLAMP(p_colour.y * 63.0f, 0.0f, 63.0f));
	const int b = int(CLAMP(p_colour.z * 31.0f, 0.0f, 31.0f));
	return uint16_t((r << 11) | (g << 5) | b);
}

void write_le16(uint8_t *r_dst, uint16_t p_value) {
	r_dst[0] = p_value & 0xFF;
	r_dst[1] = p_value >> 8;
}

void encode_colour_block(const GIProbe::CompBlockS3TC &p_block, const GIProbe::LocalData *p_local_data, uint32_t p_cell_count, int p_dynamic_range, uint8_t *r_dst) {
	static const uint32_t index_swap[4] = { 0, 2, 3, 1 };
	const uint32_t sources = MIN(p_block.source_count, uint32_t(16));
	Vector3 colours[16];
	for (uint32_t j = 0; j < sources; j++) {
		const GIProbe::LocalData &local = p_local_data[MIN(p_block.sources[j], p_cell_count - 1)];
		for (int k = 0; k < 3; k++) {
			colours[j][k] = float(MAX(local.energy[k], 0)) * (1.0f / 1024.0f) / float(p_dynamic_range);
		}
	}

	Vector3 end_a, end_b;
	float scale = 0;
	if (sources == 16) {
		float best = 0;
		int best_i = 0, best_j = 0;
		for (int i = 0; i < 16; i++) {
			for (int j = i + 1; j < 16; j++) {
				const float d = colours[i].distance_squared_to(colours[j]);
				if (d > best) {
					best = d;
					best_i = i;
					best_j = j;
				}
			}
		}
		end_a = colours[best_i];
		end_b = colours[best_j];
		scale = end_a.distance_to(end_b);
	} else {
		Vector3 mean_dir;
		for (uint32_t j = 0; j < sources; j++) {
			mean_dir += colours[j];
		}
		mean_dir.normalize();
		for (uint32_t j = 0; j < sources; j++) {
			scale = MAX(scale, colours[j].dot(mean_dir));
		}
		end_b = mean_dir * scale;
	}

	const uint16_t code_a = pack_565(end_a);
	const uint16_t code_b = pack_565(end_b);
	const bool a_first = code_a >= code_b;
	const uint16_t color0 = a_first ? code_a : code_b;
	const uint16_t color1 = a_first ? code_b : code_a;
	const Vector3 c0 = a_first ? end_a : end_b;
	const Vector3 c1 = a_first ? end_b : end_a;

	uint32_t codes = 0x55555555; // code 1 everywhere
	const Vector3 along = (c1 - c0).normalized();
	for (uint32_t j = 0; j < sources; j++) {
		uint32_t code = 0;
		if (scale > 0) {
			const float q = CLAMP((colours[j] - c0).dot(along) * 3.0f / scale + 0.5f, 0.0f, 3.0f);
			code = index_swap[q == q ? int(q) : 0];
		}
		const GIProbe::LocalData &local = p_local_data[MIN(p_block.sources[j], p_cell_count - 1)];
		const int t = (local.pos[0] & 3) + (local.pos[1] & 3) * 4;
		codes = (codes & ~(3u << (2 * t))) | (code << (2 * t));
	}

	write_le16(r_dst + 8, color0);
	write_le16(r_dst + 10, color1);
	for (int i = 0; i < 4; i++) {
		r_dst[12 + i] = (codes >> (8 * i)) & 0xFF;
	}
}

void write_s3tc_levels(GIProbe *p_probe, const GIProbe::LocalData *p_local_data, uint32_t p_cell_count, int p_dynamic_range) {
	const int levels = MIN(p_probe->level_data_rgba.size(), p_probe->level_data_s3tc.size());
	for (int mip = 0; mip < levels; mip++) {
		PoolVector<uint8_t>::Write bytes = p_probe->level_data_rgba[mip].write();
		const uint64_t size = p_probe->level_data_rgba[mip].size();
		PoolVector<GIProbe::CompBlockS3TC>::Read blocks = p_probe->level_data_s3tc[mip].read();
		const int block_count = p_probe->level_data_s3tc[mip].size();
		for (int b = 0; b < block_count; b++) {
			const GIProbe::CompBlockS3TC &block = blocks[b];
			if (uint64_t(block.offset) * 16 + 16 > size) {
				continue;
			}
			uint8_t *dst = bytes.ptr() + uint64_t(block.offset) * 16;
			memcpy(dst, block.alpha, 8);
			encode_colour_block(block, p_local_data, p_cell_count, p_dynamic_range, dst);
		}
	}
}

} // namespace

// --- Lights ---

void VisualServerScene::_bake_gi_probe_light(const GIProbeDataHeader *p_header, const GIProbeDataCell *p_cells, InstanceGIProbeData::LocalData *p_local_data, const uint32_t *p_leaves, int p_leaf_count, const InstanceGIProbeData::LightCache &p_light, int p_sign) {
	const LightUnits units = light_units(p_light, p_sign);
	switch (p_light.type) {
		case VisualServer::LIGHT_DIRECTIONAL:
			bake_directional(*p_header, p_cells, p_local_data, p_leaves, p_leaf_count, p_light, units);
			break;
		case VisualServer::LIGHT_OMNI:
		case VisualServer::LIGHT_SPOT:
			bake_point(*p_header, p_cells, p_local_data, p_leaves, p_leaf_count, p_light, units);
			break;
		default:
			break; // other types light nothing
	}
}

void VisualServerScene::_bake_gi_downscale_light(int p_idx, int p_level, const GIProbeDataCell *p_cells, const GIProbeDataHeader *p_header, InstanceGIProbeData::LocalData *p_local_data, float p_propagation) {
	// NaN reads as 0; outside 0..1 the divisor could reach 0 or below.
	const float propagation = p_propagation >= 0.0f ? MIN(p_propagation, 1.0f) : 0.0f;
	int children = 0;
	int64_t sum[3] = { 0, 0, 0 };
	for (int slot = 0; slot < 8; slot++) {
		const uint32_t child = p_cells[p_idx].children[slot];
		if (child == 0xFFFFFFFF) {
			continue;
		}
		if (p_level + 1 < int(p_header->cell_subdiv) - 1) {
			_bake_gi_downscale_light(child, p_level + 1, p_cells, p_header, p_local_data, propagation);
		}
		children++;
		for (int k = 0; k < 3; k++) {
			sum[k] += p_local_data[child].energy[k];
		}
	}
	InstanceGIProbeData::LocalData &local = p_local_data[p_idx];
	if (children == 0) {
		local.energy[0] = local.energy[1] = local.energy[2] = 0;
		return;
	}
	const double divisor = 8.0 + (children - 8) * double(propagation);
	for (int k = 0; k < 3; k++) {
		// round() takes halves away from zero.
		local.energy[k] = trunc_to_int(std::round(double(sum[k]) / divisor));
	}
}

// --- Whole bake ---

void VisualServerScene::_bake_gi_probe_data(InstanceGIProbeData *p_probe) {
	PoolVector<int>::Read data = p_probe->dynamic_data.read();
	const int data_size = p_probe->dynamic_data.size();
	ERR_FAIL_COND(data_size < 16);
	const GIProbeDataHeader *header = reinterpret_cast<const GIProbeDataHeader *>(data.ptr());
	const GIProbeDataCell *cells = reinterpret_cast<const GIProbeDataCell *>(data.ptr() + 16);
	// Setup checked the data; a record that disagrees with it was never set up.
	ERR_FAIL_COND(header->cell_subdiv < 1 || header->cell_subdiv > 16);
	ERR_FAIL_COND(p_probe->cells_by_level.size() != int(header->cell_subdiv));
	ERR_FAIL_COND(uint64_t(p_probe->local_data.size()) != header->cell_count || uint64_t(data_size) < 16 + 12 * uint64_t(header->cell_count));
	if (header->cell_count == 0) {
		return;
	}

	PoolVector<InstanceGIProbeData::LocalData>::Write local = p_probe->local_data.write();
	const Vector<uint32_t> &leaves = p_probe->cells_by_level[header->cell_subdiv - 1];

	for (Map<RID, InstanceGIProbeData::LightCache>::Element *e = p_probe->light_cache.front(); e; e = e->next()) {
		const Map<RID, InstanceGIProbeData::LightCache>::Element *now = p_probe->pending_light_cache.find(e->key());
		if ((now && now->value() == e->value()) || !e->value().visible) {
			continue;
		}
		_bake_gi_probe_light(header, cells, local.ptr(), leaves.ptr(), leaves.size(), e->value(), -1);
	}
	for (Map<RID, InstanceGIProbeData::LightCache>::Element *e = p_probe->pending_light_cache.front(); e; e = e->next()) {
		const Map<RID, InstanceGIProbeData::LightCache>::Element *before = p_probe->light_cache.find(e->key());
		if ((before && before->value() == e->value()) || !e->value().visible) {
			continue;
		}
		_bake_gi_probe_light(header, cells, local.ptr(), leaves.ptr(), leaves.size(), e->value(), +1);
	}
	const Map<RID, InstanceGIProbeData::LightCache> baked = p_probe->pending_light_cache;
	p_probe->pending_light_cache = p_probe->light_cache;
	p_probe->light_cache = baked;

	_bake_gi_downscale_light(0, 0, cells, header, local.ptr(), p_probe->propagation.load(std::memory_order_relaxed));

	// Setup clamps the range to 1 and up; a record made otherwise must
	// still not divide by zero.
	const int dynamic_range = MAX(p_probe->dynamic_range, 1);
	if (p_probe->compression == RasterizerStorage::GI_COMPRESSION_S3TC) {
		write_s3tc_levels(p_probe, local.ptr(), header->cell_count, dynamic_range);
	} else {
		write_rgba_levels(p_probe, *header, cells, local.ptr(), dynamic_range);
	}
}

void VisualServerScene::_bake_gi_probe(Instance *p_gi_probe) {
	InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(p_gi_probe->kind_data);
	_bake_gi_probe_data(probe);
	// Release: the drawing thread that sees the upload stage (acquire)
	// sees the finished buffers.
	gi_bake_mutex->lock();
	probe->update_stage.store(InstanceGIProbeData::GI_STAGE_UPLOAD, std::memory_order_release);
	gi_bake_mutex->unlock();
}
