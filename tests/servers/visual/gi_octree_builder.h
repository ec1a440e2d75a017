#ifndef TESTS_SERVERS_VISUAL_GI_OCTREE_BUILDER_H
#define TESTS_SERVERS_VISUAL_GI_OCTREE_BUILDER_H

// Builds GI probe octree data, as the storage hands it to the scene server,
// from a few leaves:
//
//   GIOctreeBuilder b(3, 4, 4, 4);           // 3 levels, a 4x4x4 leaf grid
//   int leaf = b.leaf(1, 2, 3);              // makes the inner cells above it
//   b.cells[leaf].emission = GIOctreeBuilder::emission(255, 0, 0, 32);
//   vs->gi_probe_set_dynamic_data(probe, b.data());
//
// The header and cells stay public so that a test can break them on purpose.

#include "core/dvector.h"
#include "servers/visual/visual_server_scene.h"

#include <vector>

class GIOctreeBuilder {
public:
	typedef VisualServerScene::GIProbeDataHeader Header;
	typedef VisualServerScene::GIProbeDataCell Cell;

	static const uint32_t NO_CHILD = 0xFFFFFFFF;

	Header header;
	std::vector<Cell> cells; // cells[0] is the root

	// An octree with only its root; header.cell_count follows cells in data().
	GIOctreeBuilder(int p_cell_subdiv, int p_width, int p_height, int p_depth);

	// The leaf at leaf-grid position (x, y, z), made with every inner cell
	// on its path when missing. New cells get alpha 255 and an up normal.
	int leaf(int p_x, int p_y, int p_z);
	// The cell at depth p_depth covering leaf position (x, y, z), made with
	// its path when missing.
	int cell(int p_depth, int p_x, int p_y, int p_z);

	// Packed fields: channels and intensity 0..255 (intensity 255 is 8).
	static uint32_t emission(int p_r, int p_g, int p_b, int p_intensity);
	static uint32_t albedo(int p_r, int p_g, int p_b);
	// Each component of a unit normal to a byte, as the baker writes it.
	static uint32_t normal(const Vector3 &p_normal);
	static uint32_t level_alpha(int p_depth, int p_alpha_byte);

	// The ints of the data: the header with cell_count set, then the cells.
	PoolVector<int> data() const;
	// The same without touching cell_count, for malformed headers.
	PoolVector<int> raw_data() const;
};

#endif // TESTS_SERVERS_VISUAL_GI_OCTREE_BUILDER_H
