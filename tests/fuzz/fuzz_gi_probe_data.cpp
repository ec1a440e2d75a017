// GI probe octree data through the scene server: set-up (which must refuse
// every malformed octree with an error), the light check over a
// directional, an omni and a spot light, bakes that add, move and restore
// those lights, and the upload of every level.
// The input is the data itself, as little-endian ints; bit 0 of the
// header's first int, which the server never reads, asks for S3TC.

#include "fuzz_common.h"

#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_scene.h"
#include "support/fake_rasterizer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

VisualServer *visual_server = nullptr;

// Runs after the core has stopped: nothing pooled may be left by then, so
// every input frees what it made.
void gi_cleanup() {
	if (visual_server) {
		memdelete(visual_server);
		visual_server = nullptr;
		FakeRasterizer::uninstall();
	}
}

void gi_init() {
	if (visual_server) {
		return;
	}
	fuzz_init();
	// The back end's records answer the server; its log, which nothing
	// reads here, stays empty.
	FakeRasterizer::install(false);
	visual_server = memnew(VisualServerRaster);
	atexit(gi_cleanup);
}

// A world with the probe and three lights that reach it.
struct World {
	RID scenario;
	RID probe_base;
	RID probe;
	RID lights[3];
	RID light_instances[3];

	World() {
		scenario = visual_server->scenario_create();
		probe_base = visual_server->gi_probe_create();
		visual_server->gi_probe_set_bounds(probe_base, AABB(Vector3(-8, -8, -8), Vector3(16, 16, 16)));
		visual_server->gi_probe_set_to_cell_xform(probe_base, Transform(Basis(), Vector3(8, 8, 8)));
		probe = visual_server->instance_create2(probe_base, scenario);
		lights[0] = visual_server->directional_light_create();
		lights[1] = visual_server->omni_light_create();
		lights[2] = visual_server->spot_light_create();
		for (int i = 0; i < 3; i++) {
			visual_server->light_set_param(lights[i], VisualServer::LIGHT_PARAM_RANGE, 6);
			light_instances[i] = visual_server->instance_create2(lights[i], scenario);
			visual_server->instance_set_transform(light_instances[i], Transform(Basis(Vector3(1, 0, 0), -0.5 * i), Vector3(i, 1, -i)));
		}
		VisualServerGlobals::scene->update_dirty_instances();
	}
	~World() {
		for (int i = 0; i < 3; i++) {
			visual_server->free(light_instances[i]);
			visual_server->free(lights[i]);
		}
		visual_server->free(probe);
		visual_server->free(probe_base);
		visual_server->free(scenario);
	}
};

PoolVector<int> to_ints(const uint8_t *p_data, size_t p_size) {
	PoolVector<int> out;
	out.resize(int(p_size / 4));
	if (out.size()) {
		PoolVector<int>::Write w = out.write();
		memcpy(w.ptr(), p_data, out.size() * 4);
	}
	return out;
}

// Grids past this many leaves only cost memory here; their size check is
// tested apart.
bool grid_too_big(const PoolVector<int> &p_data) {
	if (p_data.size() < 5) {
		return false;
	}
	PoolVector<int>::Read r = p_data.read();
	uint64_t leaves = uint64_t(uint32_t(r[2])) * uint32_t(r[3]) * uint32_t(r[4]);
	return leaves > (1u << 18);
}

// Every energy, then every level's bytes.
std::vector<int32_t> snapshot(VisualServerScene::InstanceGIProbeData *p_gi) {
	std::vector<int32_t> out;
	PoolVector<VisualServerScene::InstanceGIProbeData::LocalData>::Read local = p_gi->local_data.read();
	for (int i = 0; i < p_gi->local_data.size(); i++) {
		out.insert(out.end(), local[i].energy, local[i].energy + 3);
	}
	for (int m = 0; m < p_gi->level_data_rgba.size(); m++) {
		PoolVector<uint8_t>::Read level = p_gi->level_data_rgba[m].read();
		out.insert(out.end(), level.ptr(), level.ptr() + p_gi->level_data_rgba[m].size());
	}
	return out;
}

void move_lights(VisualServerScene *p_scene, const RID *p_light_instances, bool p_moved) {
	for (int i = 0; i < 3; i++) {
		Transform t(Basis(Vector3(1, 0, 0), -0.5 * i), Vector3(i, 1, -i));
		if (p_moved) {
			t = Transform(Basis(Vector3(0, 1, 0), 0.7) * t.basis, t.origin + Vector3(0.5, -1, 2));
		}
		visual_server->instance_set_transform(p_light_instances[i], t);
	}
	p_scene->update_dirty_instances();
}

// Bakes, moves the lights and bakes again, then moves them back: the third
// bake must give back the first one's energies and texels exactly.
void bake_and_restore(VisualServerScene *p_scene, VisualServerScene::InstanceGIProbeData *p_gi, const RID *p_light_instances) {
	VisualServerScene::_bake_gi_probe_data(p_gi);
	const std::vector<int32_t> first = snapshot(p_gi);
	move_lights(p_scene, p_light_instances, true);
	VisualServerScene::Instance *owner = p_gi->owner;
	p_scene->_check_gi_probe(owner);
	VisualServerScene::_bake_gi_probe_data(p_gi);
	move_lights(p_scene, p_light_instances, false);
	p_scene->_check_gi_probe(owner);
	VisualServerScene::_bake_gi_probe_data(p_gi);
	if (snapshot(p_gi) != first) {
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	gi_init();
	if (p_size > (1 << 20)) {
		return 0;
	}
	PoolVector<int> data = to_ints(p_data, p_size);
	if (grid_too_big(data)) {
		return 0;
	}
	World world;
	VisualServerScene *scene = VisualServerGlobals::scene;
	VisualServerScene::Instance *owner = scene->instance_owner.getornull(world.probe);
	VisualServerScene::InstanceGIProbeData *gi = static_cast<VisualServerScene::InstanceGIProbeData *>(owner->kind_data);

	visual_server->gi_probe_set_compress(world.probe_base, data.size() && (data.read()[0] & 1));
	visual_server->gi_probe_set_dynamic_data(world.probe_base, data);
	scene->_setup_gi_probe(owner);
	if (!gi->invalid) {
		// What set-up made must fit the header it accepted.
		for (int d = 0; d < gi->cells_by_level.size(); d++) {
			for (int i = 0; i < gi->cells_by_level[d].size(); i++) {
				if (int(gi->cells_by_level[d][i]) >= gi->local_data.size()) {
					__builtin_trap();
				}
			}
		}
		scene->_check_gi_probe(owner);
		bake_and_restore(scene, gi, world.light_instances);
		// Uploaded as a finished bake would leave it.
		gi->update_stage = VisualServerScene::InstanceGIProbeData::GI_STAGE_UPLOAD;
		scene->render_probes();
		if (gi->update_stage != VisualServerScene::InstanceGIProbeData::GI_STAGE_CHECK) {
			__builtin_trap();
		}
	}
	return 0;
}
