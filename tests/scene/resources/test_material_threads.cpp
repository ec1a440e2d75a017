// Spatial materials made and dropped on a worker thread, as a background
// resource load does, while the main thread flushes the pending list and
// runs the server's queued calls. The server is the threaded wrapper
// without a thread of its own: the worker's calls wait in its queue.

#include "scene/resources/material_fixture.h"

#include "core/os/thread.h"
#include "servers/visual/visual_server_wrap_mt.h"

#include <atomic>

namespace {

struct WorkerState {
	std::atomic<bool> done{ false };
	int rounds = 0;
};

void make_and_drop(void *p_state) {
	WorkerState *state = static_cast<WorkerState *>(p_state);
	for (int i = 0; i < state->rounds; i++) {
		Ref<SpatialMaterial> material;
		material.instance();
		material->set_flag(SpatialMaterial::Flags(i % SpatialMaterial::FLAG_MAX), true);
		if (i % 3 == 0) {
			Ref<SpatialMaterial> kept = material; // a second reference dropped first
		}
	}
	state->done = true;
}

} // namespace

TEST_F(MaterialTest, WorkerMakesMaterialsWhileTheMainThreadFlushes) {
	VisualServerWrapMT *server = memnew(VisualServerWrapMT(vs, false));
	vs = nullptr; // the wrapper owns it now
	int shaders_before = FakeRasterizer::get_last()->storage->live_count("shader");

	// Main-thread materials share keys with the worker's.
	std::vector<Ref<SpatialMaterial>> mine;
	for (int i = 0; i < 4; i++) {
		Ref<SpatialMaterial> m;
		m.instance();
		m->set_flag(SpatialMaterial::Flags(i), true);
		mine.push_back(m);
	}

	WorkerState state;
	state.rounds = 30; // well inside the queue: the main thread is its consumer
	Thread *worker = Thread::create(make_and_drop, &state);
	while (!state.done) {
		SpatialMaterial::flush_changes();
		server->sync();
	}
	Thread::wait_to_finish(worker);
	memdelete(worker);
	server->sync();
	SpatialMaterial::flush_changes();

	// Every worker material left the cache; only the main thread's remain.
	EXPECT_EQ(FakeRasterizer::get_last()->storage->live_count("shader"), shaders_before + 4);
	mine.clear();
	server->sync();
	EXPECT_EQ(FakeRasterizer::get_last()->storage->live_count("shader"), shaders_before);

	server->finish();
	memdelete(server);
}
