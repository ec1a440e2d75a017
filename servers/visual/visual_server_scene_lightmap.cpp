#include "servers/visual/visual_server_scene.h"

#include "core/math/math_funcs.h"
#include "servers/visual/visual_server_globals.h"

#include <cmath>

// Lightmap captures: attaching a geometry to a capture's lightmap, and the
// twelve capture colours a geometry without one gets from the baked light
// octrees of the captures it stands in.

typedef RasterizerStorage::LightmapCaptureOctree CaptureCell;

namespace {

// The order of CaptureCell::axis_light.
const Vector3 aniso_normal[6] = {
	Vector3(-1, 0, 0),
	Vector3(1, 0, 0),
	Vector3(0, -1, 0),
	Vector3(0, 1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
};

// The order of capture_samples: the two poles, and a ring of five at
// 72° steps on each side.
const Vector3 cone_traces[VisualServerScene::CAPTURE_CONE_COUNT] = {
	Vector3(0, 0, 1),
	Vector3(0.866025, 0, 0.5),
	Vector3(0.267617, 0.823639, 0.5),
	Vector3(-0.700629, 0.509037, 0.5),
	Vector3(-0.700629, -0.509037, 0.5),
	Vector3(0.267617, -0.823639, 0.5),
	Vector3(0, 0, -1),
	Vector3(0.866025, 0, -0.5),
	Vector3(0.267617, 0.823639, -0.5),
	Vector3(-0.700629, 0.509037, -0.5),
	Vector3(-0.700629, -0.509037, -0.5),
	Vector3(0.267617, -0.823639, -0.5),
};

const float CONE_APERTURE = 0.577; // tan(30°)

// The finest grid of the deepest octree a capture may have: 2^15 cells a
// side, so corner positions and cell widths stay well inside an int.
const int MAX_CELL_SUBDIV = 16;

// NaN would make the conversion to int undefined: such a coordinate reads
// the first cell instead.
float clamp_cell_coord(float p_value, int p_limit) {
	if (!(p_value >= 0)) {
		return 0;
	}
	return p_value > p_limit ? float(p_limit) : p_value;
}

// The cell holding the integer point at p_depth, or CHILD_NONE when a child
// on the way is missing. Indices past the pool count as missing: they come
// from baked data.
uint32_t find_cell(const CaptureCell *p_cells, uint32_t p_cell_count, int p_size, int p_depth, const int p_point[3]) {
	uint32_t cell = 0;
	int half = p_size / 2;
	int offset[3] = { 0, 0, 0 };
	for (int i = 0; i < p_depth; i++) {
		int child = 0;
		for (int axis = 0; axis < 3; axis++) {
			if (p_point[axis] >= offset[axis] + half) {
				child |= 1 << axis;
				offset[axis] += half;
			}
		}
		cell = p_cells[cell].child_cells[child];
		if (cell >= p_cell_count) {
			return CaptureCell::CHILD_NONE;
		}
		half >>= 1;
	}
	return cell;
}

// Light of a cell seen along p_dir: each axis counts as much as it faces
// the direction, never negatively.
Vector3 cell_color(const CaptureCell &p_cell, const Vector3 &p_dir) {
	Vector3 color;
	for (int k = 0; k < 6; k++) {
		float facing = MAX(0.0f, p_dir.dot(aniso_normal[k]));
		color += Vector3(p_cell.axis_light[k][0], p_cell.axis_light[k][1], p_cell.axis_light[k][2]) * (facing / 1024.0f);
	}
	return color;
}

// Blends eight corners (bit 0 x, bit 1 y, bit 2 z) along x, then y, then z.
template <class V>
V trilinear(const V p_corners[8], const Vector3 &p_frac) {
	V x0 = p_corners[0] + (p_corners[1] - p_corners[0]) * p_frac.x;
	V x1 = p_corners[2] + (p_corners[3] - p_corners[2]) * p_frac.x;
	V x2 = p_corners[4] + (p_corners[5] - p_corners[4]) * p_frac.x;
	V x3 = p_corners[6] + (p_corners[7] - p_corners[6]) * p_frac.x;
	V y0 = x0 + (x1 - x0) * p_frac.y;
	V y1 = x2 + (x3 - x2) * p_frac.y;
	return y0 + (y1 - y0) * p_frac.z;
}

} // namespace

// --- Attaching ---

void VisualServerScene::instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	if (instance->lightmap_capture) {
		Instance *old_capture = static_cast<Instance *>(instance->lightmap_capture);
		static_cast<InstanceLightmapCaptureData *>(old_capture->kind_data)->users.erase(instance);
		instance->lightmap = RID();
		instance->lightmap_capture = nullptr;
	}
	if (!p_lightmap_instance.is_valid()) {
		return;
	}

	Instance *lightmap_instance = instance_owner.get(p_lightmap_instance);
	ERR_FAIL_COND(!lightmap_instance);
	ERR_FAIL_COND(lightmap_instance->base_type != VisualServer::INSTANCE_LIGHTMAP_CAPTURE);

	instance->lightmap_capture = lightmap_instance;
	static_cast<InstanceLightmapCaptureData *>(lightmap_instance->kind_data)->users.insert(instance);
	instance->lightmap = p_lightmap;
}

// --- Capture colours ---

void VisualServerScene::_update_instance_lightmap_captures(Instance *p_instance) {
	if (p_instance->capture_samples.size() != CAPTURE_CONE_COUNT) {
		p_instance->capture_samples.resize(CAPTURE_CONE_COUNT);
	}
	Color *samples = p_instance->capture_samples.ptrw();
	for (int i = 0; i < CAPTURE_CONE_COUNT; i++) {
		samples[i] = Color(0, 0, 0, 0);
	}

	RasterizerStorage *storage = VisualServerGlobals::storage;
	InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(p_instance->kind_data);
	for (List<Instance *>::Element *E = geom->lightmap_captures.front(); E; E = E->next()) {
		Instance *capture = E->get();
		const PoolVector<CaptureCell> *cells = storage->lightmap_capture_get_octree_ptr(capture->base);
		if (!cells || cells->size() == 0) {
			continue;
		}
		int cell_subdiv = storage->lightmap_capture_get_octree_cell_subdiv(capture->base);
		Transform to_cell_xform = storage->lightmap_capture_get_octree_cell_transform(capture->base) * capture->transform.affine_inverse();
		PoolVector<CaptureCell>::Read cells_r = cells->read();
		_light_capture_add_cone_samples(cells_r.ptr(), cells->size(), cell_subdiv, to_cell_xform, p_instance->transform.origin, samples);
	}
}

void VisualServerScene::_light_capture_add_cone_samples(const CaptureCell *p_cells, uint32_t p_cell_count, int p_cell_subdiv, const Transform &p_to_cell_xform, const Vector3 &p_position, Color *r_samples) {
	// The subdivision comes with the baked data: a grid below one cell or
	// beyond what the positions can address is skipped like an empty one.
	if (p_cell_count == 0 || p_cell_subdiv < 1 || p_cell_subdiv > MAX_CELL_SUBDIV) {
		return;
	}
	Vector3 pos = p_to_cell_xform.xform(p_position);
	for (int i = 0; i < CAPTURE_CONE_COUNT; i++) {
		Vector3 dir = p_to_cell_xform.basis.xform(cone_traces[i]).normalized();
		// Several captures add up: nothing averages them.
		r_samples[i] += _light_capture_voxel_cone_trace(p_cells, p_cell_count, pos, dir, CONE_APERTURE, p_cell_subdiv);
	}
}

// Front to back along the cone, each step half the current diameter long,
// until the grid's diagonal is covered or almost nothing shows through.
Color VisualServerScene::_light_capture_voxel_cone_trace(const CaptureCell *p_cells, uint32_t p_cell_count, const Vector3 &p_pos, const Vector3 &p_dir, float p_aperture, int p_cell_subdiv) {
	float max_distance = float(1 << (p_cell_subdiv - 1)) * Math::sqrt(3.0f);
	float dist = 0;
	float alpha = 0;
	Vector3 color;

	while (dist < max_distance && alpha < 0.95f) {
		float diameter = MAX(1.0f, 2.0f * p_aperture * dist);
		Vector3 sample_color;
		float sample_alpha;
		_light_capture_sample_octree(p_cells, p_cell_count, p_cell_subdiv, p_pos + p_dir * dist, p_dir, std::log2(diameter), sample_color, sample_alpha);
		float through = 1.0f - alpha;
		color += sample_color * through;
		alpha += sample_alpha * through;
		dist += diameter * 0.5f;
	}
	return Color(color.x, color.y, color.z, alpha);
}

// Trilinear in space at the depth matching p_level and the next coarser
// one, then linear between the two.
void VisualServerScene::_light_capture_sample_octree(const CaptureCell *p_cells, uint32_t p_cell_count, int p_cell_subdiv, const Vector3 &p_pos, const Vector3 &p_dir, float p_level, Vector3 &r_color, float &r_alpha) {
	const int size = 1 << (p_cell_subdiv - 1);
	const int limit = size - 1;
	Vector3 pos(clamp_cell_coord(p_pos.x, limit), clamp_cell_coord(p_pos.y, limit), clamp_cell_coord(p_pos.z, limit));

	float level = (p_cell_subdiv - 1) - p_level;
	int target_level = 0;
	float level_filter = 0;
	// !(level <= 0) also takes NaN down the coarse path.
	if (level > 0) {
		target_level = int(Math::ceil(level));
		level_filter = target_level - level;
	}

	Vector3 color[2][8];
	float alpha[2][8];
	for (int c = 0; c < 2; c++) {
		int depth = MAX(0, target_level - c);
		int cell_width = size >> depth;
		for (int n = 0; n < 8; n++) {
			int point[3];
			for (int axis = 0; axis < 3; axis++) {
				int coord = int(pos[axis]) + ((n >> axis) & 1) * cell_width;
				point[axis] = MIN(coord, limit);
			}
			uint32_t cell = find_cell(p_cells, p_cell_count, size, depth, point);
			if (cell == CaptureCell::CHILD_NONE) {
				alpha[c][n] = 0;
				color[c][n] = Vector3();
				continue;
			}
			alpha[c][n] = p_cells[cell].opacity;
			color[c][n] = cell_color(p_cells[cell], p_dir);
		}
	}

	Vector3 result_color[2];
	float result_alpha[2];
	for (int c = 0; c < 2; c++) {
		float spacing = float(size >> MAX(0, target_level - c));
		Vector3 frac(Math::fmod(pos.x, spacing) / spacing, Math::fmod(pos.y, spacing) / spacing, Math::fmod(pos.z, spacing) / spacing);
		result_color[c] = trilinear(color[c], frac);
		result_alpha[c] = trilinear(alpha[c], frac);
	}
	r_color = result_color[0] + (result_color[1] - result_color[0]) * level_filter;
	r_alpha = result_alpha[0] + (result_alpha[1] - result_alpha[0]) * level_filter;
}
