#include "servers/visual/visual_fixture.h"
#include "support/error_capture.h"
#include "support/test_os.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "servers/visual/visual_server_wrap_mt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// The threaded wrapper over the raster server and the recording back end,
// which logs the thread of every call it gets.

namespace {

// Long enough for a worker that does not wait to have returned.
const auto SETTLE = std::chrono::milliseconds(50);

// Runs a frame-drawn request on the thread that draws.
class FrameProbe : public Object {
	ZVCLASS(FrameProbe, Object);

public:
	std::function<void()> on_frame;
	std::atomic<int> calls{ 0 };
	std::atomic<Thread::ID> thread{ 0 };

	void frame_drawn(const Variant &p_userdata) {
		calls++;
		thread = Thread::get_caller_id();
		if (on_frame) {
			on_frame();
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("frame_drawn", "userdata"), &FrameProbe::frame_drawn);
	}
};

// A call made on another engine thread (only those have ids of their
// own), watched from the test's thread.
class Worker {
	Thread *thread = nullptr;
	std::function<void()> call;
	std::atomic<bool> done{ false };

	static void _run(void *p_self) {
		Worker *self = static_cast<Worker *>(p_self);
		self->id = Thread::get_caller_id();
		self->call();
		self->done = true;
	}

public:
	std::atomic<Thread::ID> id{ 0 };

	explicit Worker(std::function<void()> p_call) :
			call(std::move(p_call)) {
		thread = Thread::create(_run, this);
	}
	bool finished() const { return done; }
	// Runs the server thread's syncs until the call returned.
	void finish_with(VisualServer *p_server) {
		while (!done) {
			p_server->sync();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		join();
	}
	void join() {
		if (thread) {
			Thread::wait_to_finish(thread);
			memdelete(thread);
			thread = nullptr;
		}
	}
	~Worker() { join(); }
};

class WrapMT : public testing::Test {
protected:
	VisualServerRaster *raster = nullptr;
	VisualServerWrapMT *wrapper = nullptr;
	FakeRasterizer *fake = nullptr;
	Thread::ID main_id = 0;

	void make(bool p_render_thread) {
		VisualServerRaster::changes = 0;
		FakeRasterizer::install();
		raster = memnew(VisualServerRaster);
		fake = FakeRasterizer::get_last();
		wrapper = memnew(VisualServerWrapMT(raster, p_render_thread));
		main_id = Thread::get_caller_id();
	}
	void TearDown() override {
		if (wrapper) {
			memdelete(wrapper);
		}
		FakeRasterizer::uninstall();
	}

	FakeLog &log() { return fake->calls(); }
	std::vector<Thread::ID> threads_of(const std::string &p_name) {
		std::vector<Thread::ID> out;
		for (const FakeCall &c : log().named(p_name)) {
			out.push_back(c.thread);
		}
		return out;
	}
};

} // namespace

TEST_F(WrapMT, WorkerCallsFollowTheirRuleWithoutARenderThread) {
	make(false);
	wrapper->init();
	RID texture = wrapper->texture_create();
	wrapper->texture_allocate(texture, 8, 4, Image::FORMAT_RGBA8);
	RID item = wrapper->canvas_item_create();
	RID shader = wrapper->shader_create();
	VisualServer::TextureInfo info;
	info.texture = texture;
	fake->storage->texture_usage.push_back(info);
	log().clear();

	// One row per way an operation can be treated.
	struct Row {
		const char *rule;
		std::function<void()> call;
		bool waits;
		const char *logged; // what reaches the back end
		bool on_caller; // runs on the calling thread
	};
	std::atomic<uint32_t> width{ 0 };
	List<VisualServer::TextureInfo> usage;
	List<PropertyInfo> params;
	const Row rows[] = {
		{ "push", [&]() { wrapper->canvas_item_set_visible(item, false); }, false, "", false },
		{ "push", [&]() { wrapper->texture_set_path(texture, "res://a.png"); }, false, "texture_set_path", false },
		{ "push_and_ret", [&]() { width = wrapper->texture_get_width(texture); }, true, "texture_get_width", false },
		{ "push_and_sync", [&]() { wrapper->texture_debug_usage(&usage); }, true, "texture_debug_usage", false },
		{ "push_and_sync", [&]() { wrapper->shader_get_param_list(shader, &params); }, true, "shader_get_param_list", false },
		{ "unpooled create", [&]() { wrapper->canvas_light_create(); }, true, "light_internal_create", false },
		{ "direct", [&]() { wrapper->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME); }, false, "get_render_info", true },
		{ "direct", [&]() { wrapper->has_os_feature("s3tc"); }, false, "has_os_feature", true },
	};
	for (const Row &row : rows) {
		log().clear();
		Worker worker(row.call);
		std::this_thread::sleep_for(SETTLE);
		EXPECT_EQ(worker.finished(), !row.waits) << row.rule;
		if (!row.on_caller && *row.logged) {
			// Nothing reached the server before the main thread's sync.
			EXPECT_EQ(log().count(row.logged), 0) << row.rule;
		}
		worker.finish_with(wrapper);
		wrapper->sync();
		if (*row.logged) {
			std::vector<Thread::ID> expected{ row.on_caller ? Thread::ID(worker.id) : main_id };
			EXPECT_EQ(threads_of(row.logged), expected) << row.logged;
		}
	}
	EXPECT_EQ(width, 8u);
	EXPECT_EQ(usage.size(), 1);

	// The base-class builders run on the caller; their steps are forwarded.
	log().clear();
	Worker builder([&]() { wrapper->get_white_texture(); });
	builder.finish_with(wrapper);
	wrapper->sync();
	EXPECT_EQ(threads_of("texture_set_data"), std::vector<Thread::ID>{ main_id });

	// On the server thread every operation runs at once.
	log().clear();
	wrapper->texture_set_path(texture, "res://b.png");
	EXPECT_EQ(threads_of("texture_set_path"), std::vector<Thread::ID>{ main_id });
	wrapper->finish();
}

TEST_F(WrapMT, PoolsRefillOnceAndFinishReleasesWhatIsLeft) {
	make(false);
	wrapper->init();
	log().clear();
	std::vector<RID> handed;
	Worker first([&]() { handed.push_back(wrapper->texture_create()); });
	std::this_thread::sleep_for(SETTLE);
	EXPECT_FALSE(first.finished());
	first.finish_with(wrapper);
	EXPECT_EQ(threads_of("texture_create"), std::vector<Thread::ID>(60, main_id));

	// The other 59 come without waiting for the main thread.
	Worker rest([&]() {
		for (int i = 0; i < 59; i++) {
			handed.push_back(wrapper->texture_create());
		}
	});
	rest.join();
	EXPECT_EQ(log().count("texture_create"), 60);
	EXPECT_EQ(wrapper->get_pooled_count(), 0);
	// Another kind refills its own pool only.
	Worker mesh([&]() { wrapper->mesh_create(); });
	mesh.finish_with(wrapper);
	EXPECT_EQ(log().count("mesh_create"), 60);
	EXPECT_EQ(wrapper->get_pooled_count(), 59);

	log().clear();
	wrapper->finish();
	// Each pooled handle is released once, before the back end goes.
	EXPECT_EQ(log().count("free"), 59);
	std::vector<std::string> order = log().names();
	EXPECT_EQ(order.back(), "finalize");
	EXPECT_EQ(wrapper->get_pooled_count(), 0);
	for (int i = 0; i < int(handed.size()); i++) {
		for (int j = i + 1; j < int(handed.size()); j++) {
			ASSERT_NE(handed[i], handed[j]);
		}
	}
}

TEST_F(WrapMT, PreallocationBelowOneStillHandsOutAHandle) {
	ProjectSettings *settings = memnew(ProjectSettings);
	settings->set_setting("memory/limits/multithreaded_server/rid_pool_prealloc", 0);
	make(false);
	wrapper->init();
	RID handed;
	Worker worker([&]() { handed = wrapper->sky_create(); });
	worker.finish_with(wrapper);
	EXPECT_TRUE(handed.is_valid());
	EXPECT_EQ(log().count("sky_create"), 1);
	wrapper->finish();
	memdelete(wrapper);
	wrapper = nullptr;
	memdelete(settings);
}

TEST_F(WrapMT, WorkerSyncAndDrawWaitForTheMainThread) {
	make(false);
	wrapper->init();
	RID item = wrapper->canvas_item_create();
	log().clear();

	// A worker's draw is queued behind its other calls and runs at the
	// main thread's sync, never on the worker.
	Worker drawer([&]() {
		wrapper->canvas_item_set_visible(item, false);
		wrapper->draw(false);
	});
	drawer.join();
	EXPECT_EQ(log().count("begin_frame"), 0);
	wrapper->sync();
	EXPECT_EQ(threads_of("begin_frame"), std::vector<Thread::ID>{ main_id });

	// A worker's sync returns once the main thread ran what came before it.
	Worker syncer([&]() { wrapper->sync(); });
	std::this_thread::sleep_for(SETTLE);
	EXPECT_FALSE(syncer.finished());
	syncer.finish_with(wrapper);

	// The main thread draws at once, with its own swap choice.
	log().clear();
	wrapper->draw(true);
	std::vector<FakeCall> ends = log().named("end_frame");
	ASSERT_EQ(ends.size(), 1u);
	EXPECT_EQ(ends[0].args[0], Variant(true));
	EXPECT_EQ(ends[0].thread, main_id);
	wrapper->finish();
}

TEST_F(WrapMT, FrameCallbackOfADeletedObjectIsDropped) {
	make(false);
	wrapper->init();
	FrameProbe *kept = memnew(FrameProbe);
	FrameProbe *gone = memnew(FrameProbe);
	Worker worker([&]() {
		wrapper->request_frame_drawn_callback(gone, "frame_drawn", 1);
		wrapper->request_frame_drawn_callback(kept, "frame_drawn", 2);
	});
	worker.join();
	memdelete(gone);
	ErrorCapture capture;
	wrapper->sync();
	wrapper->draw();
	EXPECT_EQ(kept->calls, 1);
	EXPECT_TRUE(capture.errors.empty());
	memdelete(kept);
	wrapper->finish();
}

TEST_F(WrapMT, VsyncSwitchReachesTheServerThreadAndIsClearedWithTheWrapper) {
	make(false);
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	const int before = os->vsync_hook_calls;
	OS::get_singleton()->set_use_vsync(false);
	EXPECT_EQ(os->vsync_hook_calls, before + 1);
	EXPECT_FALSE(os->vsync_hook_value);
	EXPECT_EQ(VisualServer::get_singleton(), wrapper);

	memdelete(wrapper);
	wrapper = nullptr;
	EXPECT_EQ(OS::switch_vsync_function, nullptr);
	// Falls back to the platform's own switch instead of a freed wrapper.
	OS::get_singleton()->set_use_vsync(true);
	EXPECT_EQ(os->vsync_hook_calls, before + 2);
	EXPECT_TRUE(os->vsync_hook_value);
}

TEST_F(WrapMT, RenderThreadRunsTheServer) {
	make(true);
	ErrorCapture capture;
	// Before init nothing runs the queue: a waiting call reports instead of
	// hanging.
	std::atomic<uint32_t> early_width{ 1 };
	std::atomic<bool> early_texture{ true };
	Worker early([&]() {
		early_width = wrapper->texture_get_width(RID());
		early_texture = wrapper->texture_create().is_valid();
	});
	early.join();
	EXPECT_EQ(early_width, 0u);
	EXPECT_FALSE(early_texture);
	EXPECT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.last().explanation, "The render thread is not running: a call that waits for the server would never return");
	capture.clear();

	wrapper->init();
	std::vector<std::string> prints;
	for (const CapturedLine &l : capture.prints) {
		prints.push_back(l.text);
	}
	EXPECT_EQ(prints, (std::vector<std::string>{ "CREATING RENDER THREAD", "STARTING RENDER THREAD", "DONE RENDER THREAD" }));
	std::vector<FakeCall> inits = log().named("initialize");
	ASSERT_EQ(inits.size(), 1u);
	const Thread::ID render_id = inits[0].thread;
	EXPECT_NE(render_id, main_id);

	// The main thread's calls are queued for the render thread.
	RID texture = wrapper->texture_create();
	wrapper->texture_allocate(texture, 16, 2, Image::FORMAT_RGBA8);
	EXPECT_EQ(wrapper->texture_get_width(texture), 16u);
	EXPECT_EQ(threads_of("texture_allocate"), std::vector<Thread::ID>{ render_id });

	// The vsync switch is queued for the thread that holds the context.
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	const int vsync_calls = os->vsync_hook_calls;
	OS::get_singleton()->set_use_vsync(false);
	wrapper->sync();
	EXPECT_EQ(os->vsync_hook_calls, vsync_calls + 1);
	EXPECT_FALSE(os->vsync_hook_value);

	// Inside a frame callback, on the render thread, calls run at once and
	// sync returns instead of waiting for itself.
	FrameProbe *probe = memnew(FrameProbe);
	std::atomic<uint32_t> inner_width{ 0 };
	probe->on_frame = [&]() {
		wrapper->sync();
		inner_width = wrapper->texture_get_width(texture);
	};
	wrapper->request_frame_drawn_callback(probe, "frame_drawn", Variant());
	wrapper->draw(false);
	// Not a sync: a sync queued behind the draw would drop its frame.
	while (probe->calls == 0) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	wrapper->sync();
	EXPECT_EQ(probe->calls, 1);
	EXPECT_EQ(probe->thread, render_id);
	EXPECT_EQ(inner_width, 16u);
	std::vector<FakeCall> ends = log().named("end_frame");
	ASSERT_EQ(ends.size(), 1u);
	EXPECT_EQ(ends[0].args[0], Variant(false));

	wrapper->finish();
	memdelete(probe);
}

TEST_F(WrapMT, RenderThreadDrawBeforeSyncIsCoalescedAndFinishDrainsTheQueue) {
	make(true);
	wrapper->init();
	// Hold the render thread inside the first frame's callback so that the
	// next draw and sync queue behind it.
	std::atomic<bool> release{ false };
	FrameProbe *probe = memnew(FrameProbe);
	probe->on_frame = [&]() {
		while (!release) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	};
	wrapper->request_frame_drawn_callback(probe, "frame_drawn", Variant());
	wrapper->draw();
	while (probe->calls == 0) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	log().clear();
	std::thread releaser([&]() {
		std::this_thread::sleep_for(SETTLE);
		release = true;
	});
	wrapper->draw(true);
	wrapper->sync();
	releaser.join();
	// The draw found the sync behind it and left the frame to it.
	EXPECT_EQ(log().count("begin_frame"), 0);

	// Everything queued before finish runs before the server finishes,
	// the handles left in the pools included.
	log().clear();
	RID texture = wrapper->get_white_texture();
	wrapper->texture_set_path(texture, "res://last.png");
	wrapper->finish();
	std::vector<std::string> names = log().names();
	ASSERT_FALSE(names.empty());
	EXPECT_EQ(names.back(), "finalize");
	EXPECT_EQ(std::count(names.begin(), names.end(), "texture_set_path"), 1);
	// The 59 handles left in the texture pool and the white texture.
	std::vector<FakeCall> frees = log().named("free");
	EXPECT_EQ(frees.size(), 60u);
	EXPECT_EQ(std::count_if(frees.begin(), frees.end(), [&](const FakeCall &c) { return RID(c.args[0]) == texture; }), 1);
	EXPECT_EQ(wrapper->get_pooled_count(), 0);
	memdelete(probe);
}
