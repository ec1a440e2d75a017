// The capture sampling over baked lightmap-capture data. The input is one
// byte of subdivision (its value modulo 20, minus 1: -1 to 18, so both
// refused ends are reached), twelve little-endian floats of the cell
// transform (basis rows, then origin), three floats of the sampling
// position, then the cells: every whole 72-byte record that follows. Child
// indices, opacities and light come straight from the input; the sampling
// must never read outside the cells, hang or divide its way into undefined
// conversions.

#include "fuzz_common.h"

#include "servers/visual/visual_server_scene.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

typedef RasterizerStorage::LightmapCaptureOctree Cell;

const size_t HEADER_SIZE = 1 + 15 * sizeof(float);

float float_at(const uint8_t *p_data) {
	float v;
	memcpy(&v, p_data, sizeof(v));
	return v;
}

bool finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	if (p_size < HEADER_SIZE) {
		return 0;
	}
	int subdiv = int(p_data[0] % 20) - 1;
	float f[15];
	for (int i = 0; i < 15; i++) {
		f[i] = float_at(p_data + 1 + i * sizeof(float));
	}
	Transform to_cell(Basis(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]), Vector3(f[9], f[10], f[11]));
	Vector3 position(f[12], f[13], f[14]);

	// Copied so the cells are aligned and sized as the storage's pool is.
	size_t count = (p_size - HEADER_SIZE) / sizeof(Cell);
	std::vector<Cell> cells(count);
	if (count) {
		memcpy(cells.data(), p_data + HEADER_SIZE, count * sizeof(Cell));
	}

	std::vector<Color> samples(VisualServerScene::CAPTURE_CONE_COUNT, Color(0, 0, 0, 0));
	VisualServerScene::_light_capture_add_cone_samples(cells.data(), uint32_t(count), subdiv, to_cell, position, samples.data());

	// Opacities within 0..1 blend and accumulate to at most 1, whatever the
	// light and the tree's shape.
	bool sane = finite(to_cell.basis.rows[0]) && finite(to_cell.basis.rows[1]) && finite(to_cell.basis.rows[2]) && finite(to_cell.origin) && finite(position);
	for (const Cell &c : cells) {
		sane = sane && c.opacity >= 0 && c.opacity <= 1;
	}
	if (sane) {
		for (const Color &s : samples) {
			if (s.a < 0 || s.a > 1.0001f) {
				__builtin_trap();
			}
		}
	}
	return 0;
}
