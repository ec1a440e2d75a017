#include "servers/visual/visual_fixture.h"
#include "core/class_db.h"
#include "support/error_capture.h"
#include "support/test_os.h"

#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_scene.h"
#include "servers/visual/visual_server_viewport.h"

#include <functional>

// --- Construction and destruction ---

// Notes which parts exist when the back end is made and when it goes.
class WitnessRasterizer : public FakeRasterizer {
public:
	static std::vector<std::string> seen;

	static void note(const char *p_when) {
		seen.push_back(std::string(p_when) + (VisualServerGlobals::canvas ? " canvas" : "") +
				(VisualServerGlobals::viewport ? " viewport" : "") + (VisualServerGlobals::scene ? " scene" : ""));
	}
	static Rasterizer *create_witness() { return memnew(WitnessRasterizer); }

	WitnessRasterizer() { note("made with"); }
	~WitnessRasterizer() { note("deleted with"); }
};

std::vector<std::string> WitnessRasterizer::seen;

TEST(VisualServerRasterLifecycle, PartsComeBeforeTheBackEndAndGlobalsEndEmpty) {
	WitnessRasterizer::seen.clear();
	Rasterizer::_create_func = WitnessRasterizer::create_witness;
	VisualServerRaster *vs = memnew(VisualServerRaster);
	FakeRasterizer *fake = FakeRasterizer::get_last();
	EXPECT_EQ(fake->calls().names(), (std::vector<std::string>{ "get_storage", "get_canvas", "get_scene" }));
	EXPECT_EQ(VisualServerGlobals::rasterizer, fake);
	EXPECT_EQ(VisualServerGlobals::storage, fake->storage);
	EXPECT_EQ(VisualServerGlobals::canvas_render, fake->canvas);
	EXPECT_EQ(VisualServerGlobals::scene_render, fake->scene);
	EXPECT_EQ(RasterizerStorage::base_singleton, fake->storage);
	EXPECT_FALSE(vs->has_changed());

	memdelete(vs);
	Rasterizer::_create_func = nullptr;
	// Canvas and viewport go first, the scene part after the back end.
	EXPECT_EQ(WitnessRasterizer::seen, (std::vector<std::string>{ "made with canvas viewport scene", "deleted with scene" }));
	EXPECT_EQ(VisualServerGlobals::rasterizer, nullptr);
	EXPECT_EQ(VisualServerGlobals::storage, nullptr);
	EXPECT_EQ(VisualServerGlobals::canvas_render, nullptr);
	EXPECT_EQ(VisualServerGlobals::scene_render, nullptr);
	EXPECT_EQ(VisualServerGlobals::canvas, nullptr);
	EXPECT_EQ(VisualServerGlobals::viewport, nullptr);
	EXPECT_EQ(VisualServerGlobals::scene, nullptr);
	EXPECT_EQ(RasterizerStorage::base_singleton, nullptr);
}

// --- Forwarding and change counting ---

// One row per kind of operation: what it reaches in the back end (nothing
// for the parts of the core) and whether it counts as a change.
TEST_F(RasterServer, OperationsReachTheirOwnerAndCountChangesByName) {
	RID camera = vs->camera_create();
	RID env = fake->scene->environment_create();
	Object *object = memnew(Object);
	List<PropertyInfo> params;
	List<VisualServer::TextureInfo> usage;
	struct Row {
		const char *what;
		std::function<void()> call;
		bool counts;
		const char *part; // "" when no back-end call is expected
		const char *reached;
	};
	const Row rows[] = {
		{ "texture_create", [&] { vs->texture_create(); }, false, "storage", "texture_create" },
		{ "texture_set_flags", [&] { vs->texture_set_flags(RID(), 1); }, true, "storage", "texture_set_flags" },
		{ "texture_get_flags", [&] { vs->texture_get_flags(RID()); }, false, "storage", "texture_get_flags" },
		{ "texture_debug_usage", [&] { vs->texture_debug_usage(&usage); }, true, "storage", "texture_debug_usage" },
		{ "shader_get_param_list", [&] { vs->shader_get_param_list(RID(), &params); }, false, "storage", "shader_get_param_list" },
		{ "gi_probe_is_compressed", [&] { vs->gi_probe_is_compressed(RID()); }, false, "storage", "gi_probe_is_compressed" },
		{ "particles_restart", [&] { vs->particles_restart(RID()); }, true, "storage", "particles_restart" },
		{ "mesh_clear", [&] { vs->mesh_clear(RID()); }, true, "storage", "mesh_clear" },
		{ "environment_set_bg_color", [&] { vs->environment_set_bg_color(env, Color()); }, true, "scene", "environment_set_bg_color" },
		{ "environment_set_fog", [&] { vs->environment_set_fog(env, true, Color(), Color(), 1); }, true, "scene", "environment_set_fog" },
		{ "camera_set_cull_mask", [&] { vs->camera_set_cull_mask(camera, 3); }, true, "", "" },
		{ "instances_cull_aabb", [&] { vs->instances_cull_aabb(AABB(), vs->scenario_create()); }, false, "scene", "shadow_atlas_create" },
		{ "set_boot_image", [&] { vs->set_boot_image(Ref<Image>(), Color(), false); }, true, "rasterizer", "set_boot_image" },
		{ "black_bars_set_margins", [&] { vs->black_bars_set_margins(1, 2, 3, 4); }, false, "", "" },
		{ "black_bars_set_images", [&] { vs->black_bars_set_images(RID(), RID(), RID(), RID()); }, false, "", "" },
		{ "free", [&] { vs->free(RID()); }, false, "storage", "free" },
		{ "request_frame_drawn_callback", [&] { vs->request_frame_drawn_callback(object, "free", Variant()); }, false, "", "" },
		{ "set_debug_generate_wireframes", [&] { vs->set_debug_generate_wireframes(true); }, false, "storage", "set_debug_generate_wireframes" },
		{ "call_set_use_vsync", [&] { vs->call_set_use_vsync(true); }, false, "", "" },
		{ "set_default_clear_color", [&] { vs->set_default_clear_color(Color()); }, false, "", "" },
		{ "viewport_create", [&] { vs->viewport_create(); }, false, "storage", "render_target_create" },
		{ "viewport_set_size", [&] { vs->viewport_set_size(vs->viewport_create(), 4, 4); }, true, "storage", "render_target_create" },
		{ "viewport_get_texture", [&] { vs->viewport_get_texture(RID()); }, false, "", "" },
		{ "viewport_get_render_info", [&] { vs->viewport_get_render_info(RID(), VisualServer::VIEWPORT_RENDER_INFO_DRAW_CALLS_IN_FRAME); }, false, "", "" },
		{ "canvas_create", [&] { vs->canvas_create(); }, false, "", "" },
		{ "canvas_item_add_rect", [&] { vs->canvas_item_add_rect(vs->canvas_item_create(), Rect2(), Color()); }, true, "", "" },
		{ "canvas_light_create", [&] { vs->canvas_light_create(); }, false, "canvas", "light_internal_create" },
		{ "canvas_occluder_polygon_create", [&] { vs->canvas_occluder_polygon_create(); }, false, "storage", "canvas_light_occluder_create" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		VisualServerRaster::changes = 0;
		fake->calls().clear();
		row.call();
		EXPECT_EQ(vs->has_changed(), row.counts);
		std::vector<FakeCall> calls = fake->calls().get();
		if (*row.part) {
			ASSERT_FALSE(calls.empty());
			EXPECT_EQ(calls[0].part, row.part);
			EXPECT_EQ(calls[0].name, row.reached);
		} else {
			EXPECT_TRUE(calls.empty());
		}
	}
	memdelete(object);
}

TEST_F(RasterServer, ChangesLastUntilTheNextDraw) {
	vs->texture_set_flags(RID(), 1);
	EXPECT_TRUE(vs->has_changed());
	vs->draw();
	EXPECT_FALSE(vs->has_changed());
}

TEST_F(RasterServer, LightCreatesPassTheirTypeToTheStorage) {
	vs->directional_light_create();
	vs->omni_light_create();
	vs->spot_light_create();
	std::vector<FakeCall> calls = fake->calls().named("light_create");
	ASSERT_EQ(calls.size(), 3u);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(int(calls[i].args[0]), i);
	}
}

TEST_F(RasterServer, QueriesAnswerWhatTheStorageAnswers) {
	storage()->render_info[VisualServer::INFO_DRAW_CALLS_IN_FRAME] = 42;
	storage()->os_features.insert("s3tc");
	EXPECT_EQ(vs->get_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME), 42);
	EXPECT_TRUE(vs->has_os_feature("s3tc"));
	EXPECT_FALSE(vs->has_os_feature("pvrtc"));
	EXPECT_FALSE(vs->has_feature(VisualServer::FEATURE_SHADERS));
	EXPECT_FALSE(vs->has_feature(VisualServer::FEATURE_MULTITHREADED));
}

TEST_F(RasterServer, VsyncGoesToThePlatformHook) {
	int before = TestOS::get()->vsync_hook_calls;
	TestOS::get()->vsync_hook_value = true;
	vs->call_set_use_vsync(false);
	EXPECT_EQ(TestOS::get()->vsync_hook_calls, before + 1);
	EXPECT_FALSE(TestOS::get()->vsync_hook_value);
}

// Logs the three steps of instance_create2 as the interface sees them.
class StepLoggingRaster : public VisualServerRaster {
public:
	std::vector<std::string> steps;
	RID instance_create() override {
		steps.push_back("instance_create");
		return VisualServerRaster::instance_create();
	}
	void instance_set_base(RID p_instance, RID p_base) override {
		steps.push_back("instance_set_base");
		VisualServerRaster::instance_set_base(p_instance, p_base);
	}
	void instance_set_scenario(RID p_instance, RID p_scenario) override {
		steps.push_back("instance_set_scenario");
		VisualServerRaster::instance_set_scenario(p_instance, p_scenario);
	}
};

TEST(VisualServerRasterInstances, CreateTwoGoesThroughTheInterface) {
	FakeRasterizer::install();
	StepLoggingRaster *vs = memnew(StepLoggingRaster);
	RID mesh = vs->mesh_create();
	RID scenario = vs->scenario_create();
	RID instance = vs->instance_create2(mesh, scenario);
	EXPECT_EQ(vs->steps, (std::vector<std::string>{ "instance_create", "instance_set_base", "instance_set_scenario" }));
	VisualServerScene::Instance *record = VisualServerGlobals::scene->instance_owner.getornull(instance);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->base, mesh);
	EXPECT_EQ(record->base_type, VisualServer::INSTANCE_MESH);
	ASSERT_NE(record->scenario, nullptr);
	EXPECT_EQ(record->scenario->self, scenario);
	EXPECT_TRUE(vs->has_changed());
	memdelete(vs);
	FakeRasterizer::uninstall();
}

// --- The frame ---

// Records frame-drawn callbacks and the frame signal, in one sequence.
class FrameProbe : public Object {
	ZVCLASS(FrameProbe, Object);

public:
	static std::vector<std::string> events;
	VisualServer *server = nullptr;
	bool ask_again = false;
	bool change_something = false;

	void on_drawn(const Variant &p_data) {
		events.push_back("callback " + std::string(String(p_data).utf8().get_data()));
		if (ask_again) {
			server->request_frame_drawn_callback(this, "on_drawn", p_data);
		}
		if (change_something) {
			server->texture_set_flags(RID(), 0);
		}
	}
	void on_signal() { events.push_back("signal"); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_drawn", "data"), &FrameProbe::on_drawn);
		ClassDB::bind_method(D_METHOD("on_signal"), &FrameProbe::on_signal);
	}
};

std::vector<std::string> FrameProbe::events;

class RasterFrame : public RasterServer {
protected:
	FrameProbe *probe = nullptr;

	void SetUp() override {
		RasterServer::SetUp();
		FrameProbe::events.clear();
		probe = memnew(FrameProbe);
		probe->server = vs;
	}
	void TearDown() override {
		if (probe) {
			memdelete(probe);
		}
		RasterServer::TearDown();
	}
	// The back-end calls and the probe's events of one draw, in order.
	std::vector<std::string> draw(bool p_swap) {
		fake->calls().clear();
		FrameProbe::events.clear();
		vs->draw(p_swap);
		std::vector<std::string> seen = names();
		seen.insert(seen.end(), FrameProbe::events.begin(), FrameProbe::events.end());
		return seen;
	}
};

TEST_F(RasterFrame, StepsRunInOrderThenCallbacksThenTheSignal) {
	ASSERT_EQ(vs->connect("frame_drawn_in_thread", probe, "on_signal"), OK);
	for (bool swap : { true, false }) {
		SCOPED_TRACE(swap);
		vs->request_frame_drawn_callback(probe, "on_drawn", 1);
		EXPECT_EQ(draw(swap), (std::vector<std::string>{ "begin_frame", "update_dirty_resources", "draw_window_margins", "end_frame", "callback 1", "signal" }));
		EXPECT_EQ(bool(fake->calls().named("end_frame")[0].args[0]), swap);
	}
	// The bars are drawn every frame, also when none are set.
	FakeCall margins = fake->calls().named("draw_window_margins")[0];
	Array widths = margins.args[0];
	Array images = margins.args[1];
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(int(widths[i]), 0);
		EXPECT_EQ(RID(images[i]), RID());
	}
}

TEST_F(RasterFrame, SetBarsReachTheCanvasRenderer) {
	vs->black_bars_set_margins(1, 2, 3, 4);
	RID texture = vs->texture_create();
	vs->black_bars_set_images(texture, RID(), RID(), texture);
	draw(true);
	FakeCall margins = fake->calls().named("draw_window_margins")[0];
	Array widths = margins.args[0];
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(int(widths[i]), i + 1);
	}
	Array images = margins.args[1];
	EXPECT_EQ(RID(images[0]), texture);
	EXPECT_EQ(RID(images[3]), texture);
}

TEST_F(RasterFrame, CallbacksRunOnceEachInRequestOrder) {
	vs->request_frame_drawn_callback(probe, "on_drawn", "a");
	vs->request_frame_drawn_callback(probe, "on_drawn", "b");
	vs->draw();
	EXPECT_EQ(FrameProbe::events, (std::vector<std::string>{ "callback a", "callback b" }));
	FrameProbe::events.clear();
	vs->draw();
	EXPECT_TRUE(FrameProbe::events.empty());
}

TEST_F(RasterFrame, CallbackAskingAgainRunsOncePerFrame) {
	probe->ask_again = true;
	vs->request_frame_drawn_callback(probe, "on_drawn", "again");
	for (int i = 0; i < 3; i++) {
		FrameProbe::events.clear();
		vs->draw();
		EXPECT_EQ(FrameProbe::events, std::vector<std::string>{ "callback again" });
	}
}

TEST_F(RasterFrame, ChangeMadeByACallbackCountsForTheNextFrame) {
	probe->change_something = true;
	vs->request_frame_drawn_callback(probe, "on_drawn", 0);
	vs->draw();
	EXPECT_TRUE(vs->has_changed());
}

TEST_F(RasterFrame, DeletedObjectIsDroppedSilently) {
	vs->request_frame_drawn_callback(probe, "on_drawn", 0);
	memdelete(probe);
	probe = nullptr;
	ErrorCapture capture;
	vs->draw();
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_TRUE(FrameProbe::events.empty());
}

TEST_F(RasterFrame, FailedCallIsReportedAndLaterCallbacksStillRun) {
	vs->request_frame_drawn_callback(probe, "no_such_method", 0);
	vs->request_frame_drawn_callback(probe, "on_drawn", "after");
	ErrorCapture capture;
	vs->draw();
	ASSERT_EQ(capture.errors.size(), 1u);
	const Variant arg = 0;
	const Variant *args = &arg;
	Variant::CallError ce;
	ce.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
	EXPECT_EQ(capture.errors[0].text, "Error calling frame drawn function: " + std::string(Variant::get_call_error_text(probe, "no_such_method", &args, 1, ce).utf8().get_data()));
	EXPECT_EQ(capture.errors[0].function, "draw");
	EXPECT_EQ(capture.errors[0].file, "servers/visual/visual_server_raster.cpp");
	EXPECT_EQ(FrameProbe::events, std::vector<std::string>{ "callback after" });
}

TEST_F(RasterFrame, NullTargetIsRefusedAndNothingIsStored) {
	ErrorCapture capture;
	vs->request_frame_drawn_callback(nullptr, "on_drawn", 0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Parameter ' p_where ' is null." });
	EXPECT_EQ(capture.errors[0].function, "request_frame_drawn_callback");
	vs->draw();
	EXPECT_EQ(capture.errors.size(), 1u);
}

// --- Freeing ---

TEST_F(RasterServer, FreeAsksEachOwnerUntilOneClaimsTheRid) {
	RID texture = vs->texture_create();
	RID camera = vs->camera_create();
	fake->calls().clear();
	vs->free(texture);
	EXPECT_EQ(names(), std::vector<std::string>{ "free" });

	fake->calls().clear();
	vs->free(camera);
	EXPECT_EQ(names(), std::vector<std::string>{ "free" }); // the storage declined, the scene part claimed it
	EXPECT_FALSE(VisualServerGlobals::scene->camera_owner.owns_rid(camera));

	// Environments belong to the scene renderer, asked after every other owner.
	RID env = vs->environment_create();
	fake->calls().clear();
	vs->free(env);
	std::vector<FakeCall> frees = fake->calls().named("free");
	ASSERT_EQ(frees.size(), 2u);
	EXPECT_EQ(frees[0].part, "storage");
	EXPECT_EQ(frees[1].part, "scene");
	EXPECT_EQ(frees[1].args[0], Variant(env));
	EXPECT_FALSE(fake->scene->is_environment(env));

	ErrorCapture capture;
	vs->free(RID());
	vs->free(camera);
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(RasterServer, FinishFinalizesTheBackEnd) {
	vs->init();
	vs->finish();
	EXPECT_EQ(names(), (std::vector<std::string>{ "initialize", "finalize" }));
}

// --- The scene part as started here ---

TEST_F(RasterServer, ScenarioGetsItsAtlasesFromTheSceneRenderer) {
	RID scenario = vs->scenario_create();
	std::vector<std::string> expected = { "shadow_atlas_create", "shadow_atlas_set_size", "shadow_atlas_set_quadrant_subdivision",
		"shadow_atlas_set_quadrant_subdivision", "shadow_atlas_set_quadrant_subdivision", "shadow_atlas_set_quadrant_subdivision",
		"reflection_atlas_create" };
	EXPECT_EQ(names(), expected);
	std::vector<FakeCall> calls = fake->calls().get();
	EXPECT_EQ(int(calls[1].args[1]), 1024);
	EXPECT_EQ(int(calls[5].args[2]), 8);

	fake->calls().clear();
	vs->free(scenario);
	EXPECT_EQ(fake->calls().count("free"), 3); // the storage's, then both atlases
}

TEST_F(RasterServer, InstanceWithUnknownBaseHasNone) {
	RID instance = vs->instance_create();
	RID foreign = fake->scene->environment_create();
	ErrorCapture capture;
	vs->instance_set_base(instance, foreign);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' instance->base_type == VisualServer::INSTANCE_NONE ' is true." });
	EXPECT_EQ(VisualServerGlobals::scene->instance_owner.getornull(instance)->base, RID());
}

TEST_F(RasterServer, CullOfAnUnknownScenarioFindsNothing) {
	ErrorCapture capture;
	EXPECT_EQ(vs->instances_cull_ray(Vector3(), Vector3(0, 0, 1)).size(), 0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !scenario ' is true. returned: instances" });
}

// --- The recording back end itself ---

struct WorkerCall {
	VisualServer *vs = nullptr;
	RID texture;
	Thread::ID id = 0;

	static void run(void *p_self) {
		WorkerCall *self = static_cast<WorkerCall *>(p_self);
		self->id = Thread::get_caller_id();
		self->texture = self->vs->texture_create();
	}
};

TEST_F(RasterServer, FakeLogsTheCallingThreadAndFreesOnlyItsOwnRids) {
	WorkerCall work;
	work.vs = vs;
	Thread *thread = Thread::create(WorkerCall::run, &work);
	ASSERT_NE(thread, nullptr);
	Thread::wait_to_finish(thread);
	memdelete(thread);
	std::vector<FakeCall> calls = fake->calls().named("texture_create");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_NE(work.id, 0u);
	EXPECT_EQ(calls[0].thread, work.id);

	RID env = fake->scene->environment_create();
	EXPECT_FALSE(storage()->free(env));
	EXPECT_TRUE(fake->scene->free(env));
	EXPECT_TRUE(storage()->free(work.texture));
	EXPECT_FALSE(storage()->free(work.texture));
}
