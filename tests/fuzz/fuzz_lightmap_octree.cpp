// Baked lightmap-capture octrees through the GLES3 storage, without GL
// (its constructor touches none, and captures own no GL object). The
// input is the octree's bytes as baked data carries them. The storage must
// keep exactly what it accepts and keep the previous octree otherwise, and
// what it keeps must be walkable from record 0 the way the visual server
// walks it: every link inside the array, every walk ending.

#include "fuzz_common.h"

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

typedef RasterizerStorage::LightmapCaptureOctree Cell;

RasterizerStorageGLES3 *storage = nullptr;

// Runs after the core has stopped: nothing pooled may be left by then, so
// every input frees the capture it made.
void octree_cleanup() {
	if (storage) {
		memdelete(storage);
		storage = nullptr;
	}
}

void octree_init() {
	if (storage) {
		return;
	}
	fuzz_init();
	storage = memnew(RasterizerStorageGLES3);
	atexit(octree_cleanup);
}

// The octree a refused input must leave in place: a root with one child.
PoolVector<uint8_t> previous_octree() {
	Cell cells[2];
	memset(cells, 0, sizeof(cells));
	for (Cell &c : cells) {
		for (uint32_t &child : c.child_cells) {
			child = Cell::CHILD_NONE;
		}
	}
	cells[0].child_cells[6] = 1;
	PoolVector<uint8_t> bytes;
	bytes.resize(int(sizeof(cells)));
	PoolVector<uint8_t>::Write w = bytes.write();
	memcpy(w.ptr(), cells, sizeof(cells));
	return bytes;
}

// Whether the storage should take p_size bytes: whole records, at least
// one, each child absent or a later record.
bool acceptable(const uint8_t *p_data, size_t p_size) {
	if (p_size == 0 || p_size % sizeof(Cell) != 0) {
		return false;
	}
	const size_t count = p_size / sizeof(Cell);
	for (size_t i = 0; i < count; i++) {
		Cell c;
		memcpy(&c, p_data + i * sizeof(Cell), sizeof(Cell));
		for (uint32_t child : c.child_cells) {
			if (child != Cell::CHILD_NONE && (child <= i || child >= count)) {
				return false;
			}
		}
	}
	return true;
}

std::vector<uint8_t> stored_bytes(RID p_capture) {
	PoolVector<uint8_t> bytes = storage->lightmap_capture_get_octree(p_capture);
	PoolVector<uint8_t>::Read r = bytes.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + bytes.size());
}

// Every cell reachable from the root, each visited once; a link out of
// range or one that doesn't lead forward (and so could loop) traps.
void walk_all(const Cell *p_cells, uint32_t p_count) {
	std::vector<bool> seen(p_count, false);
	std::vector<uint32_t> pending = { 0 };
	seen[0] = true;
	while (!pending.empty()) {
		uint32_t cell = pending.back();
		pending.pop_back();
		for (uint32_t child : p_cells[cell].child_cells) {
			if (child == Cell::CHILD_NONE) {
				continue;
			}
			if (child >= p_count || child <= cell) {
				__builtin_trap();
			}
			if (!seen[child]) {
				seen[child] = true;
				pending.push_back(child);
			}
		}
	}
}

// The visual server's descent: one child number per level from the root
// until a child is absent. It must end within as many steps as cells.
void walk_descents(const Cell *p_cells, uint32_t p_count) {
	for (int n = 0; n < 8; n++) {
		uint32_t cell = 0;
		uint32_t steps = 0;
		while (true) {
			uint32_t child = p_cells[cell].child_cells[(n + steps) % 8];
			if (child == Cell::CHILD_NONE) {
				break;
			}
			if (child >= p_count || ++steps > p_count) {
				__builtin_trap();
			}
			cell = child;
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	octree_init();
	if (p_size > (1 << 20)) {
		return 0;
	}
	RID capture = storage->lightmap_capture_create();
	storage->lightmap_capture_set_octree(capture, previous_octree());
	const std::vector<uint8_t> before = stored_bytes(capture);

	PoolVector<uint8_t> input;
	input.resize(int(p_size));
	if (p_size) {
		PoolVector<uint8_t>::Write w = input.write();
		memcpy(w.ptr(), p_data, p_size);
	}
	storage->lightmap_capture_set_octree(capture, input);

	const std::vector<uint8_t> after = stored_bytes(capture);
	const bool accepted = acceptable(p_data, p_size);
	if (accepted && (after.size() != p_size || memcmp(after.data(), p_data, p_size) != 0)) {
		__builtin_trap();
	}
	if (!accepted && after != before) {
		__builtin_trap();
	}

	const PoolVector<Cell> *cells = storage->lightmap_capture_get_octree_ptr(capture);
	if (!cells || cells->size() == 0) {
		__builtin_trap(); // never empty once an octree was set
	}
	{
		PoolVector<Cell>::Read r = cells->read();
		walk_all(r.ptr(), uint32_t(cells->size()));
		walk_descents(r.ptr(), uint32_t(cells->size()));
	}
	storage->free(capture);
	return 0;
}
