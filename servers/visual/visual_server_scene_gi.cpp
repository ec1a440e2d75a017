#include "servers/visual/visual_server_scene.h"

#include "core/print_string.h"
#include "servers/visual/visual_server_globals.h"

#include <cmath>
#include <cstring>

// GI probe set-up and light check, on the drawing thread. Set-up turns the
// storage's octree data into per-cell records, level buffers and, with
// S3TC, the DXT5 block layout; the check tells whether the lights reaching
// the probe changed since its last bake.

typedef VisualServerScene::GIProbeDataHeader GIHeader;
typedef VisualServerScene::GIProbeDataCell GICell;

static const uint32_t GI_NO_CHILD = 0xFFFFFFFF;
static const int GI_HEADER_INTS = 16;
static const int GI_CELL_INTS = 12;

static int _gi_cell_depth(const GICell &p_cell) {
	return int(p_cell.level_alpha >> 16);
}

static int _gi_cell_alpha(const GICell &p_cell) {
	return int((p_cell.level_alpha >> 8) & 0xFF);
}

// Every cell reachable from the root is reached once only, so the walks
// of set-up and bake stay linear and never loop.
static bool _gi_cells_form_tree(const GICell *p_cells, uint32_t p_cell_count, int p_cell_subdiv) {
	Vector<uint8_t> seen;
	seen.resize(p_cell_count);
	memset(seen.ptrw(), 0, p_cell_count);
	Vector<uint32_t> stack;
	Vector<uint8_t> stack_depth;
	stack.push_back(0);
	stack_depth.push_back(0);
	seen.set(0, 1);
	while (stack.size()) {
		uint32_t cell = stack[stack.size() - 1];
		int depth = stack_depth[stack_depth.size() - 1];
		stack.resize(stack.size() - 1);
		stack_depth.resize(stack_depth.size() - 1);
		if (depth == p_cell_subdiv - 1) {
			continue; // children of a leaf are never walked
		}
		for (int i = 0; i < 8; i++) {
			uint32_t child = p_cells[cell].children[i];
			if (child == GI_NO_CHILD) {
				continue;
			}
			if (seen[child]) {
				return false;
			}
			seen.set(child, 1);
			stack.push_back(child);
			stack_depth.push_back(uint8_t(depth + 1));
		}
	}
	return true;
}

// Why p_data cannot be set up, or null when it can. Outside data: every
// count, index and size is checked before the walks trust it.
static const char *_gi_probe_data_fault(const PoolVector<int> &p_data) {
	int size = p_data.size();
	if (size < GI_HEADER_INTS) {
		return "shorter than its header";
	}
	PoolVector<int>::Read r = p_data.read();
	const GIHeader *header = reinterpret_cast<const GIHeader *>(r.ptr());
	if (header->cell_subdiv < 1 || header->cell_subdiv > 16) {
		return "cell subdivision outside 1..16";
	}
	uint32_t side = 1u << (header->cell_subdiv - 1);
	if (header->width < 1 || header->width > side || header->height < 1 || header->height > side || header->depth < 1 || header->depth > side) {
		return "grid size outside the octree";
	}
	// Level 0 is an int-sized buffer of four bytes per leaf.
	if (uint64_t(header->width) * header->height * header->depth * 4 > uint64_t(INT32_MAX)) {
		return "grid too large";
	}
	if (header->cell_count < 1 || uint64_t(size) < GI_HEADER_INTS + uint64_t(GI_CELL_INTS) * header->cell_count) {
		return "fewer cells than its cell count";
	}
	const GICell *cells = reinterpret_cast<const GICell *>(r.ptr() + GI_HEADER_INTS);
	for (uint32_t i = 0; i < header->cell_count; i++) {
		for (int j = 0; j < 8; j++) {
			uint32_t child = cells[i].children[j];
			if (child != GI_NO_CHILD && child >= header->cell_count) {
				return "child index outside the cells";
			}
		}
		if (_gi_cell_depth(cells[i]) >= int(header->cell_subdiv)) {
			return "cell depth outside the octree";
		}
	}
	if (!_gi_cells_form_tree(cells, header->cell_count, int(header->cell_subdiv))) {
		return "cell reached twice";
	}
	return nullptr;
}

void VisualServerScene::_gi_probe_fill_local_data(int p_cell, int p_depth, int p_x, int p_y, int p_z, const GIProbeDataCell *p_cells, const GIProbeDataHeader *p_header, InstanceGIProbeData::LocalData *p_local_data, Vector<uint32_t> *p_cells_by_level) {
	const GIProbeDataCell &cell = p_cells[p_cell];
	InstanceGIProbeData::LocalData &local = p_local_data[p_cell];
	int top = int(p_header->cell_subdiv) - 1;
	if (p_depth == top) {
		uint32_t e = cell.emission;
		float scale = float(e & 0xFF) / 255.0f * 8.0f;
		local.energy[0] = int(float(e >> 24) / 255.0f * 1024.0f * scale);
		local.energy[1] = int(float((e >> 16) & 0xFF) / 255.0f * 1024.0f * scale);
		local.energy[2] = int(float((e >> 8) & 0xFF) / 255.0f * 1024.0f * scale);
	} else {
		local.energy[0] = 0;
		local.energy[1] = 0;
		local.energy[2] = 0;
		int half = (1 << top) >> (p_depth + 1);
		for (int i = 0; i < 8; i++) {
			uint32_t child = cell.children[i];
			if (child == GI_NO_CHILD) {
				continue;
			}
			int x = p_x + ((i & 1) ? half : 0);
			int y = p_y + ((i & 2) ? half : 0);
			int z = p_z + ((i & 4) ? half : 0);
			_gi_probe_fill_local_data(int(child), p_depth + 1, x, y, z, p_cells, p_header, p_local_data, p_cells_by_level);
		}
	}
	int shift = top - p_depth;
	local.pos[0] = uint16_t(p_x >> shift);
	local.pos[1] = uint16_t(p_y >> shift);
	local.pos[2] = uint16_t(p_z >> shift);
	p_cells_by_level[p_depth].push_back(uint32_t(p_cell));
}

// The DXT5 alpha half of a block: alpha0 = max, alpha1 = min, then one
// 3-bit code per texel. Alpha never changes with lighting, so this is
// done once per set-up.
static void _gi_block_alpha(VisualServerScene::InstanceGIProbeData::CompBlockS3TC &r_block, const GICell *p_cells, const VisualServerScene::InstanceGIProbeData::LocalData *p_local) {
	int grid[16] = {};
	int min_alpha = r_block.source_count == 16 ? 100000 : 0;
	int max_alpha = -100000;
	for (uint32_t i = 0; i < r_block.source_count; i++) {
		uint32_t cell = r_block.sources[i];
		int a = _gi_cell_alpha(p_cells[cell]);
		min_alpha = MIN(min_alpha, a);
		max_alpha = MAX(max_alpha, a);
		grid[(p_local[cell].pos[1] & 3) * 4 + (p_local[cell].pos[0] & 3)] = a;
	}
	r_block.alpha[0] = uint8_t(max_alpha);
	r_block.alpha[1] = uint8_t(min_alpha);
	uint64_t codes = 0;
	if (max_alpha != min_alpha) {
		for (int t = 0; t < 16; t++) {
			int q = int(float(grid[t] - min_alpha) * 7.0f / float(max_alpha - min_alpha) + 0.5f);
			q = MIN(q, 7);
			uint64_t code = q == 7 ? 0 : (q == 0 ? 1 : 8 - q);
			codes |= code << (3 * t);
		}
	}
	for (int i = 0; i < 6; i++) {
		r_block.alpha[2 + i] = uint8_t(codes >> (8 * i));
	}
}

typedef VisualServerScene::InstanceGIProbeData::CompBlockS3TC GIBlock;

// The block of level p_level that holds cell p_cell: its index among the
// level's 4 x 4 x 1 blocks.
static uint32_t _gi_block_offset(const GIHeader *p_header, int p_level, const uint16_t *p_pos) {
	uint32_t bw = (p_header->width >> p_level) >> 2;
	uint32_t bh = (p_header->height >> p_level) >> 2;
	return (p_pos[0] >> 2) + (p_pos[1] >> 2) * bw + p_pos[2] * bw * bh;
}

// Each level's blocks in ascending offset, with their alpha halves.
static void _gi_store_s3tc_blocks(VisualServerScene::InstanceGIProbeData *p_probe, const Vector<Map<uint32_t, GIBlock> > &p_blocks, const GICell *p_cells) {
	PoolVector<VisualServerScene::InstanceGIProbeData::LocalData>::Read local = p_probe->local_data.read();
	p_probe->level_data_s3tc.resize(p_blocks.size());
	for (int m = 0; m < p_blocks.size(); m++) {
		print_line("S3TC level: " + itos(m) + " blocks: " + itos(p_blocks[m].size()));
		PoolVector<GIBlock> &level = p_probe->level_data_s3tc[m];
		level.resize(p_blocks[m].size());
		PoolVector<GIBlock>::Write w = level.write();
		int n = 0;
		for (const Map<uint32_t, GIBlock>::Element *E = p_blocks[m].front(); E; E = E->next()) {
			w[n] = E->get();
			_gi_block_alpha(w[n], p_cells, local.ptr());
			n++;
		}
	}
}

// Level i has each side >> i; the last is the first with a side at or
// below the divisor, as the storage's texture has it.
static void _gi_make_level_buffers(VisualServerScene::InstanceGIProbeData *p_probe, const GIHeader *p_header) {
	int k = p_probe->compression == RasterizerStorage::GI_COMPRESSION_S3TC ? 4 : 1;
	p_probe->level_data_rgba.clear();
	for (int i = 0; i < int(p_header->cell_subdiv); i++) {
		int w = int(p_header->width) >> i;
		int h = int(p_header->height) >> i;
		int d = int(p_header->depth) >> i;
		PoolVector<uint8_t> level;
		level.resize(w * h * d * 4 / k);
		if (level.size()) {
			PoolVector<uint8_t>::Write wr = level.write();
			memset(wr.ptr(), 0, level.size());
		}
		p_probe->level_data_rgba.push_back(level);
		if (w <= k || h <= k || d <= k) {
			break;
		}
	}
}

// The geometry rebuilds its probe list, so an invalid probe leaves it.
static void _gi_probe_set_invalid(VisualServerScene::InstanceGIProbeData *p_probe, bool p_invalid) {
	typedef VisualServerScene::InstanceGIProbeData GIData;
	if (p_probe->invalid == p_invalid) {
		return;
	}
	p_probe->invalid = p_invalid;
	for (List<GIData::PairInfo>::Element *E = p_probe->geometries.front(); E; E = E->next()) {
		static_cast<VisualServerScene::InstanceGeometryData *>(E->get().geometry->kind_data)->gi_probes_dirty = true;
	}
}

// The texture, the transform into cells and the bounds in cells.
static void _gi_probe_hand_to_renderer(VisualServerScene::InstanceGIProbeData *p_probe, RID p_base) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	scene_render->gi_probe_instance_set_light_data(p_probe->probe_instance, p_base, p_probe->probe_data);
	scene_render->gi_probe_instance_set_transform_to_data(p_probe->probe_instance, p_probe->scene_to_cell_xform);
	AABB bounds = storage->gi_probe_get_bounds(p_base);
	float cell_size = storage->gi_probe_get_cell_size(p_base);
	scene_render->gi_probe_instance_set_bounds(p_probe->probe_instance, bounds.size / cell_size);
}

// What set-up reads of the base besides the data: the texture format
// (uncompressed when a side is under one DXT5 block), the dynamic range
// (texels are divided by it), the propagation and the grid.
static void _gi_probe_read_settings(VisualServerScene::InstanceGIProbeData *p_probe, RID p_base, const GIHeader *p_header) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	p_probe->compression = RasterizerStorage::GI_COMPRESSION_NONE;
	if (storage->gi_probe_is_compressed(p_base)) {
		p_probe->compression = storage->gi_probe_get_dynamic_data_get_preferred_compression();
	}
	if (p_probe->compression == RasterizerStorage::GI_COMPRESSION_S3TC && (p_header->width < 4 || p_header->height < 4 || p_header->depth < 4)) {
		p_probe->compression = RasterizerStorage::GI_COMPRESSION_NONE;
	}
	p_probe->dynamic_range = storage->gi_probe_get_dynamic_range(p_base);
	if (p_probe->dynamic_range <= 0) {
		WARN_PRINT("GI probe dynamic range must be positive; using 1.");
		p_probe->dynamic_range = 1;
	}
	p_probe->propagation = storage->gi_probe_get_propagation(p_base);
	p_probe->grid_size[0] = p_header->width;
	p_probe->grid_size[1] = p_header->height;
	p_probe->grid_size[2] = p_header->depth;
}

void VisualServerScene::_setup_gi_probe(Instance *p_instance) {
	InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(p_instance->kind_data);
	RasterizerStorage *storage = VisualServerGlobals::storage;

	if (probe->probe_data.is_valid()) {
		storage->free(probe->probe_data);
		probe->probe_data = RID();
	}
	PoolVector<int> data = storage->gi_probe_get_dynamic_data(p_instance->base);
	if (data.size() == 0) {
		probe->dynamic_data = data;
		// Its texture is gone: the renderer must not sample it any more.
		if (!probe->invalid) {
			probe->enabled = false;
			_gi_probe_set_invalid(probe, true);
		}
		return;
	}
	// Nothing of data that fails its checks is kept.
	const char *fault = _gi_probe_data_fault(data);
	if (fault) {
		ERR_PRINT(String("Invalid GI probe data: ") + fault + ".");
		probe->enabled = false;
		_gi_probe_set_invalid(probe, true);
		return;
	}
	probe->dynamic_data = data;

	PoolVector<int>::Read r = probe->dynamic_data.read();
	const GIHeader *header = reinterpret_cast<const GIHeader *>(r.ptr());
	const GICell *cells = reinterpret_cast<const GICell *>(r.ptr() + GI_HEADER_INTS);

	probe->local_data.resize(header->cell_count);
	{
		// Cells the root does not reach stay at the origin, unlit.
		PoolVector<InstanceGIProbeData::LocalData>::Write w = probe->local_data.write();
		memset(w.ptr(), 0, sizeof(InstanceGIProbeData::LocalData) * header->cell_count);
		probe->cells_by_level.clear();
		probe->cells_by_level.resize(header->cell_subdiv);
		_gi_probe_fill_local_data(0, 0, 0, 0, 0, cells, header, w.ptr(), probe->cells_by_level.ptrw());
	}

	_gi_probe_read_settings(probe, p_instance->base, header);
	probe->probe_data = storage->gi_probe_dynamic_data_create(header->width, header->height, header->depth, probe->compression);
	if (probe->compression == RasterizerStorage::GI_COMPRESSION_S3TC) {
		print_line("S3TC");
	}
	_gi_make_level_buffers(probe, header);
	probe->level_data_s3tc.clear();

	// Set-up put every cell back to its emission alone: the bake it forces
	// must add every light again, not subtract what is no longer there.
	probe->light_cache.clear();
	probe->pending_light_cache.clear();

	probe->update_stage.store(InstanceGIProbeData::GI_STAGE_CHECK, std::memory_order_release);
	probe->enabled = true;
	_gi_probe_set_invalid(probe, false);

	probe->scene_to_cell_xform = storage->gi_probe_get_to_cell_xform(p_instance->base) * p_instance->transform.affine_inverse();
	_gi_probe_hand_to_renderer(probe, p_instance->base);
	probe->base_version = storage->gi_probe_get_version(p_instance->base);
	if (probe->compression != RasterizerStorage::GI_COMPRESSION_S3TC) {
		return;
	}

	// Which cells each DXT5 block holds; alpha is fixed per set-up.
	int levels = probe->level_data_rgba.size();
	Vector<Map<uint32_t, GIBlock> > blocks;
	blocks.resize(levels);
	PoolVector<InstanceGIProbeData::LocalData>::Read local = probe->local_data.read();
	for (uint32_t i = 0; i < header->cell_count; i++) {
		int level = int(header->cell_subdiv) - 1 - _gi_cell_depth(cells[i]);
		if (level >= levels) {
			continue;
		}
		uint32_t offset = _gi_block_offset(header, level, local[i].pos);
		Map<uint32_t, GIBlock>::Element *E = blocks[level].find(offset);
		if (!E) {
			GIBlock b;
			memset(&b, 0, sizeof(b));
			b.offset = offset;
			E = blocks[level].insert(offset, b);
		}
		GIBlock &k = E->get();
		ERR_CONTINUE(k.source_count == 16);
		k.sources[k.source_count++] = i;
	}
	_gi_store_s3tc_blocks(probe, blocks, cells);
}

// One light as the probe sees it now.
static VisualServerScene::InstanceGIProbeData::LightCache _gi_light_state(const VisualServerScene::Instance *p_light, const Transform &p_scene_to_cell) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	RID base = p_light->base;
	VisualServerScene::InstanceGIProbeData::LightCache lc;
	lc.type = storage->light_get_type(base);
	lc.color = storage->light_get_color(base);
	lc.energy = storage->light_get_param(base, VisualServer::LIGHT_PARAM_ENERGY) * storage->light_get_param(base, VisualServer::LIGHT_PARAM_INDIRECT_ENERGY);
	lc.radius = storage->light_get_param(base, VisualServer::LIGHT_PARAM_RANGE);
	lc.attenuation = storage->light_get_param(base, VisualServer::LIGHT_PARAM_ATTENUATION);
	lc.spot_angle = storage->light_get_param(base, VisualServer::LIGHT_PARAM_SPOT_ANGLE);
	lc.spot_attenuation = storage->light_get_param(base, VisualServer::LIGHT_PARAM_SPOT_ATTENUATION);
	lc.transform = p_scene_to_cell * p_light->transform;
	lc.visible = p_light->visible;
	return lc;
}

bool VisualServerScene::_check_gi_probe(Instance *p_instance) {
	InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(p_instance->kind_data);
	probe->pending_light_cache.clear();
	bool all_equal = true;

	// Directional lights first, then the paired ones; keyed by RID, so the
	// order does not decide the answer.
	Vector<Instance *> lights;
	if (p_instance->scenario) {
		for (List<Instance *>::Element *E = p_instance->scenario->directional_lights.front(); E; E = E->next()) {
			lights.push_back(E->get());
		}
	}
	for (Set<Instance *>::Element *E = probe->lights.front(); E; E = E->next()) {
		lights.push_back(E->get());
	}
	for (int i = 0; i < lights.size(); i++) {
		InstanceGIProbeData::LightCache lc = _gi_light_state(lights[i], probe->scene_to_cell_xform);
		const Map<RID, InstanceGIProbeData::LightCache>::Element *old = probe->light_cache.find(lights[i]->self);
		if (!old || old->get() != lc) {
			all_equal = false;
		}
		probe->pending_light_cache[lights[i]->self] = lc;
	}
	if (!all_equal) {
		return true;
	}
	return probe->pending_light_cache.size() != probe->light_cache.size();
}
