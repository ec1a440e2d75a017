#include "servers/visual/gi_octree_builder.h"

#include <cstring>

static GIOctreeBuilder::Cell _new_cell(int p_depth) {
	GIOctreeBuilder::Cell c;
	for (int i = 0; i < 8; i++) {
		c.children[i] = GIOctreeBuilder::NO_CHILD;
	}
	c.albedo = GIOctreeBuilder::albedo(255, 255, 255);
	c.emission = 0;
	c.normal = GIOctreeBuilder::normal(Vector3(0, 1, 0));
	c.level_alpha = GIOctreeBuilder::level_alpha(p_depth, 255);
	return c;
}

GIOctreeBuilder::GIOctreeBuilder(int p_cell_subdiv, int p_width, int p_height, int p_depth) {
	memset(&header, 0, sizeof(header));
	header.cell_subdiv = p_cell_subdiv;
	header.width = p_width;
	header.height = p_height;
	header.depth = p_depth;
	cells.push_back(_new_cell(0));
}

int GIOctreeBuilder::cell(int p_depth, int p_x, int p_y, int p_z) {
	int top = int(header.cell_subdiv) - 1;
	int index = 0;
	for (int d = 0; d < p_depth; d++) {
		// The bit of the leaf position that picks the half one level down.
		int shift = top - d - 1;
		int slot = ((p_x >> shift) & 1) | (((p_y >> shift) & 1) << 1) | (((p_z >> shift) & 1) << 2);
		uint32_t child = cells[index].children[slot];
		if (child == NO_CHILD) {
			child = uint32_t(cells.size());
			cells[index].children[slot] = child;
			cells.push_back(_new_cell(d + 1));
		}
		index = int(child);
	}
	return index;
}

int GIOctreeBuilder::leaf(int p_x, int p_y, int p_z) {
	return cell(int(header.cell_subdiv) - 1, p_x, p_y, p_z);
}

uint32_t GIOctreeBuilder::emission(int p_r, int p_g, int p_b, int p_intensity) {
	return uint32_t(p_r) << 24 | uint32_t(p_g) << 16 | uint32_t(p_b) << 8 | uint32_t(p_intensity);
}

uint32_t GIOctreeBuilder::albedo(int p_r, int p_g, int p_b) {
	return uint32_t(p_r) << 16 | uint32_t(p_g) << 8 | uint32_t(p_b);
}

static uint32_t _normal_byte(float p_n) {
	return uint32_t((p_n + 1) / 2 * 255);
}

uint32_t GIOctreeBuilder::normal(const Vector3 &p_normal) {
	return _normal_byte(p_normal.x) << 16 | _normal_byte(p_normal.y) << 8 | _normal_byte(p_normal.z);
}

uint32_t GIOctreeBuilder::level_alpha(int p_depth, int p_alpha_byte) {
	return uint32_t(p_depth) << 16 | uint32_t(p_alpha_byte) << 8 | uint32_t(p_alpha_byte);
}

PoolVector<int> GIOctreeBuilder::data() const {
	GIOctreeBuilder copy = *this;
	copy.header.cell_count = uint32_t(cells.size());
	return copy.raw_data();
}

PoolVector<int> GIOctreeBuilder::raw_data() const {
	PoolVector<int> out;
	out.resize(16 + 12 * int(cells.size()));
	PoolVector<int>::Write w = out.write();
	memcpy(w.ptr(), &header, sizeof(header));
	if (!cells.empty()) {
		memcpy(w.ptr() + 16, cells.data(), cells.size() * sizeof(Cell));
	}
	return out;
}
