#include "servers/visual/visual_fixture.h"
#include "support/error_capture.h"

#include "core/project_settings.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_scene.h"

#include <atomic>
#include <thread>

// Viewports: their records and operations, and the frame that draws them,
// read back from the records and from the calls the recording back end got.

typedef VisualServer VS;

// --- Records and operations ---

TEST_F(RasterServer, NewViewportIsInactiveUntilActivated) {
	RID vp = vs->viewport_create();
	VisualServerViewport::Viewport *v = viewport(vp);
	EXPECT_EQ(v->self, vp);
	EXPECT_EQ(v->update_mode, VS::VIEWPORT_UPDATE_WHEN_VISIBLE);
	EXPECT_EQ(v->clear_mode, VS::VIEWPORT_CLEAR_ALWAYS);
	EXPECT_EQ(v->debug_draw, VS::VIEWPORT_DEBUG_DRAW_DISABLED);
	EXPECT_EQ(v->size, Size2i(0, 0));
	EXPECT_TRUE(storage()->get_record(v->render_target, "render_target"));
	EXPECT_TRUE(fake->scene->get_record(v->shadow_atlas, "shadow_atlas"));
	EXPECT_TRUE(VisualServerGlobals::viewport->active_viewports.empty());

	vs->viewport_set_size(vp, 8, 8);
	vs->viewport_set_update_mode(vp, VS::VIEWPORT_UPDATE_ALWAYS);
	fake->calls().clear();
	vs->draw();
	EXPECT_EQ(fake->calls().count("set_current_render_target"), 0);

	{
		ErrorCapture capture;
		vs->viewport_set_active(vp, true);
		vs->viewport_set_active(vp, true);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' active_viewports.find(viewport) != -1 ' is true." });
		EXPECT_EQ(VisualServerGlobals::viewport->active_viewports.size(), 1);
	}
	fake->calls().clear();
	vs->draw();
	EXPECT_EQ(fake->calls().count("set_current_render_target"), 1);

	ErrorCapture capture;
	vs->viewport_set_active(vp, false);
	vs->viewport_set_active(vp, false);
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_TRUE(VisualServerGlobals::viewport->active_viewports.empty());
}

TEST_F(RasterServer, ViewportSizeRefusesOnlyTwoNegativeSides) {
	RID vp = vs->viewport_create();
	vs->viewport_set_active(vp, true);
	vs->viewport_set_update_mode(vp, VS::VIEWPORT_UPDATE_ALWAYS);
	vs->viewport_set_size(vp, -1, -1);
	EXPECT_EQ(viewport(vp)->size, Size2i(0, 0));
	fake->calls().clear();
	vs->viewport_set_size(vp, -1, 10);
	EXPECT_EQ(viewport(vp)->size, Size2i(-1, 10));
	ASSERT_EQ(fake->calls().count("render_target_set_size"), 1);
	EXPECT_EQ(fake->calls().named("render_target_set_size")[0].args[1], Variant(-1));
	fake->calls().clear();
	vs->draw();
	EXPECT_EQ(fake->calls().count("set_current_render_target"), 0);
}

TEST_F(RasterServer, UsageSetsThreeTargetFlags) {
	RID vp = vs->viewport_create();
	typedef RasterizerStorage RS;
	struct Row {
		VS::ViewportUsage usage;
		std::vector<bool> flags; // NO_3D, NO_3D_EFFECTS, NO_SAMPLING; empty: no call
		bool disable_3d;
	};
	const Row rows[] = {
		{ VS::VIEWPORT_USAGE_2D, { true, true, false }, true },
		{ VS::VIEWPORT_USAGE_2D_NO_SAMPLING, { true, true, true }, true },
		{ VS::VIEWPORT_USAGE_3D_NO_EFFECTS, { false, true, false }, false },
		{ VS::VIEWPORT_USAGE_3D, { false, false, false }, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(int(row.usage));
		fake->calls().clear();
		ErrorCapture capture;
		vs->viewport_set_usage(vp, row.usage);
		EXPECT_TRUE(capture.errors.empty());
		std::vector<FakeCall> calls = fake->calls().named("render_target_set_flag");
		ASSERT_EQ(calls.size(), row.flags.size());
		const int order[] = { RS::RENDER_TARGET_NO_3D, RS::RENDER_TARGET_NO_3D_EFFECTS, RS::RENDER_TARGET_NO_SAMPLING };
		for (size_t i = 0; i < calls.size(); i++) {
			EXPECT_EQ(calls[i].args[1], Variant(order[i]));
			EXPECT_EQ(calls[i].args[2], Variant(bool(row.flags[i])));
		}
		EXPECT_EQ(viewport(vp)->disable_3d_by_usage, row.disable_3d);
	}
}

TEST_F(RasterServer, CanvasAttachmentKeepsBothSides) {
	RID vp = vs->viewport_create();
	RID cv = vs->canvas_create();
	vs->viewport_attach_canvas(vp, cv);
	vs->viewport_set_canvas_layer(vp, cv, 3);
	{
		ErrorCapture capture;
		vs->viewport_attach_canvas(vp, cv);
		vs->viewport_attach_canvas(vp, vs->canvas_item_create());
		vs->viewport_set_canvas_layer(vp, vs->canvas_create(), 1);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{
										   "Condition ' viewport->canvas_map.has(p_canvas) ' is true.",
										   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
										   "Condition ' !canvas ' is true.",
										   "Condition ' !viewport->canvas_map.has(p_canvas) ' is true.",
								   }));
	}
	EXPECT_EQ(viewport(vp)->canvas_map[cv].layer, 3);
	EXPECT_TRUE(canvas(cv)->viewports.has(vp));

	ErrorCapture capture;
	vs->viewport_remove_canvas(vp, vs->canvas_create()); // never attached: silent
	EXPECT_TRUE(capture.errors.empty());
	vs->viewport_attach_to_screen(vp, Rect2(1, 2, 3, 4), 2);
	vs->viewport_detach(vp);
	EXPECT_EQ(viewport(vp)->screen, 0);
	EXPECT_EQ(viewport(vp)->screen_rect, Rect2());

	RID rt = viewport(vp)->render_target;
	RID atlas = viewport(vp)->shadow_atlas;
	vs->viewport_set_active(vp, true);
	vs->free(vp);
	EXPECT_FALSE(canvas(cv)->viewports.has(vp));
	EXPECT_FALSE(storage()->get_record(rt, "render_target"));
	EXPECT_FALSE(fake->scene->get_record(atlas, "shadow_atlas"));
	EXPECT_TRUE(VisualServerGlobals::viewport->active_viewports.empty());
	EXPECT_FALSE(VisualServerGlobals::viewport->free(vp));
	EXPECT_TRUE(capture.errors.empty());
}

// --- The frame ---

namespace {

class ViewportFrame : public RasterServer {
protected:
	RID vp;

	void SetUp() override {
		RasterServer::SetUp();
		vp = vs->viewport_create();
		vs->viewport_set_size(vp, 100, 100);
		vs->viewport_set_update_mode(vp, VS::VIEWPORT_UPDATE_ALWAYS);
		vs->viewport_set_active(vp, true);
	}

	// A canvas on p_layer of vp, with one item so that it draws a list
	// whose modulate names it.
	RID add_canvas(int p_layer, const Color &p_tag) {
		RID cv = vs->canvas_create();
		vs->canvas_set_modulate(cv, p_tag);
		RID ci = vs->canvas_item_create();
		vs->canvas_item_set_parent(ci, cv);
		vs->canvas_item_add_rect(ci, Rect2(0, 0, 10, 10), Color());
		vs->viewport_attach_canvas(vp, cv);
		vs->viewport_set_canvas_layer(vp, cv, p_layer);
		return cv;
	}

	RID add_camera_and_scenario() {
		RID camera = vs->camera_create();
		RID scenario = vs->scenario_create();
		vs->viewport_attach_camera(vp, camera);
		vs->viewport_set_scenario(vp, scenario);
		return scenario;
	}

	// A textured light on p_canvas; the texture is p_size square.
	RID add_light(RID p_canvas, int p_size) {
		RID texture = vs->texture_create();
		vs->texture_allocate(texture, p_size, p_size, Image::FORMAT_RGBA8);
		RID cl = vs->canvas_light_create();
		vs->canvas_light_set_texture(cl, texture);
		vs->canvas_light_attach_to_canvas(cl, p_canvas);
		return cl;
	}

	// The drawn sequence: the 3D view as "3d", each canvas list as its tag.
	std::vector<std::string> layers(const std::map<float, std::string> &p_tags) {
		std::vector<std::string> out;
		for (const FakeCall &c : fake->calls().get()) {
			if (c.name == "render_scene") {
				out.push_back("3d");
			} else if (c.name == "canvas_render_items") {
				Color tag = c.args[2];
				out.push_back(p_tags.at(tag.r));
			}
		}
		return out;
	}

	void draw() {
		fake->calls().clear();
		vs->draw();
	}
};

// A fake headset that records its commits in the back end's log.
class FakeARVRInterface : public ARVRInterface {
public:
	FakeLog *log = nullptr;
	bool stereo = true;

	StringName get_name() const override { return "Fake"; }
	bool is_stereo() override { return stereo; }
	Size2 get_render_targetsize() override { return Size2(64.7f, 32.2f); }
	Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) override { return p_cam_transform; }
	CameraMatrix get_projection_for_eye(Eyes p_eye, float p_aspect, float p_z_near, float p_z_far) override { return CameraMatrix(); }
	void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override {
		FakeCall call;
		call.part = "arvr";
		call.name = "commit_for_eye";
		call.args.push_back(int(p_eye));
		call.args.push_back(p_render_target);
		log->add(call);
	}
};

} // namespace

TEST_F(ViewportFrame, PlainDrawRunsItsStepsInOrder) {
	RID scenario = add_camera_and_scenario();
	(void)scenario;
	RID cv = add_canvas(0, Color(0.1f, 0, 0));
	RID cl = add_light(cv, 100);
	vs->canvas_light_set_shadow_enabled(cl, true);
	vs->viewport_attach_to_screen(vp, Rect2(0, 0, 100, 100), 1);
	vs->viewport_set_debug_draw(vp, VS::VIEWPORT_DEBUG_DRAW_WIREFRAME);
	for (int i = 0; i < 6; i++) {
		storage()->captured_render_info[i] = 10 + i;
	}
	RID rt = viewport(vp)->render_target;

	draw();
	const std::vector<std::string> steps = { "render_target_clear_used", "set_current_render_target", "set_debug_draw_mode",
		"render_info_begin_capture", "clear_render_target", "render_scene", "light_internal_update",
		"canvas_light_shadow_buffer_update", "restore_render_target", "canvas_begin", "canvas_end", "render_info_end_capture",
		"get_captured_render_info", "blit_render_target_to_screen" };
	EXPECT_EQ(names_among(steps), (std::vector<std::string>{ "render_target_clear_used", "set_current_render_target",
										  "set_debug_draw_mode", "render_info_begin_capture", "clear_render_target", "render_scene",
										  "light_internal_update", "canvas_light_shadow_buffer_update", "restore_render_target",
										  "canvas_begin", "canvas_end", "render_info_end_capture", "get_captured_render_info",
										  "get_captured_render_info", "get_captured_render_info", "get_captured_render_info",
										  "get_captured_render_info", "get_captured_render_info", "set_current_render_target",
										  "blit_render_target_to_screen", "set_debug_draw_mode" }));
	std::vector<FakeCall> targets = fake->calls().named("set_current_render_target");
	EXPECT_EQ(targets[0].args[0], Variant(rt));
	EXPECT_EQ(targets[1].args[0], Variant(RID()));
	std::vector<FakeCall> modes = fake->calls().named("set_debug_draw_mode");
	EXPECT_EQ(modes[0].args[0], Variant(int(VS::VIEWPORT_DEBUG_DRAW_WIREFRAME)));
	EXPECT_EQ(modes[1].args[0], Variant(int(VS::VIEWPORT_DEBUG_DRAW_DISABLED)));
	std::vector<FakeCall> blit = fake->calls().named("blit_render_target_to_screen");
	EXPECT_EQ(blit[0].args[1], Variant(Rect2(0, 0, 100, 100)));
	EXPECT_EQ(blit[0].args[2], Variant(1));
	EXPECT_EQ(fake->calls().named("clear_render_target")[0].args[0], Variant(Color(0, 0, 0, 1)));

	// The counters are the captured ones, by index; a bad index is -1.
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(vs->viewport_get_render_info(vp, VS::ViewportRenderInfo(i)), 10 + i);
	}
	ErrorCapture capture;
	EXPECT_EQ(VisualServerGlobals::viewport->viewport_get_render_info(RID(), VS::VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME), 0);
	EXPECT_TRUE(capture.errors.empty());

	// The shadow pass reaches as far as the light's texture: 100×100 at
	// scale 1 is a radius of 141.42.
	std::vector<FakeCall> shadow = fake->calls().named("canvas_light_shadow_buffer_update");
	ASSERT_EQ(shadow.size(), 1u);
	float radius = Vector2(100, 100).length();
	EXPECT_EQ(shadow[0].args[0], Variant(light(cl)->shadow_buffer));
	EXPECT_FLOAT_EQ(float(shadow[0].args[3]), radius * 0.001f);
	EXPECT_FLOAT_EQ(float(shadow[0].args[4]), radius * 1.1f);
	EXPECT_EQ(light(cl)->radius_cache, radius);
}

TEST_F(ViewportFrame, ClearFollowsTheSettingAndTheModes) {
	ASSERT_EQ(ProjectSettings::get_singleton(), nullptr);
	ProjectSettings *settings = memnew(ProjectSettings);
	settings->set_setting("rendering/environment/default_clear_color", Color(0.25, 0.5, 0.75));
	draw();
	EXPECT_EQ(fake->calls().named("clear_render_target")[0].args[0], Variant(Color(0.25, 0.5, 0.75)));

	vs->viewport_set_transparent_background(vp, true);
	draw();
	EXPECT_EQ(fake->calls().named("clear_render_target")[0].args[0], Variant(Color(0, 0, 0, 0)));
	memdelete(settings);

	vs->viewport_set_clear_mode(vp, VS::VIEWPORT_CLEAR_ONLY_NEXT_FRAME);
	draw();
	EXPECT_EQ(fake->calls().count("clear_render_target"), 1);
	EXPECT_EQ(viewport(vp)->clear_mode, VS::VIEWPORT_CLEAR_NEVER);
	draw();
	EXPECT_EQ(fake->calls().count("clear_render_target"), 0);
}

TEST_F(ViewportFrame, UpdateModesDecideWhatIsDrawn) {
	vs->viewport_set_update_mode(vp, VS::VIEWPORT_UPDATE_ONCE);
	draw();
	EXPECT_EQ(fake->calls().count("set_current_render_target"), 1);
	EXPECT_EQ(viewport(vp)->update_mode, VS::VIEWPORT_UPDATE_DISABLED);
	draw();
	EXPECT_EQ(fake->calls().count("set_current_render_target"), 0);

	// Skipped for its size, it stays due once.
	vs->viewport_set_update_mode(vp, VS::VIEWPORT_UPDATE_ONCE);
	vs->viewport_set_size(vp, 0, 100);
	draw();
	EXPECT_EQ(fake->calls().count("set_current_render_target"), 0);
	EXPECT_EQ(viewport(vp)->update_mode, VS::VIEWPORT_UPDATE_ONCE);

	// When visible: only while something showed its texture.
	vs->viewport_set_size(vp, 100, 100);
	vs->viewport_set_update_mode(vp, VS::VIEWPORT_UPDATE_WHEN_VISIBLE);
	draw();
	EXPECT_EQ(fake->calls().count("set_current_render_target"), 0);
	storage()->mark_render_target_used(viewport(vp)->render_target);
	draw();
	EXPECT_EQ(fake->calls().count("set_current_render_target"), 1);
	draw();
	EXPECT_EQ(fake->calls().count("set_current_render_target"), 0);
}

// A child is drawn before its parent whatever stands between them, and the
// viewports copied to the window come last.
TEST_F(ViewportFrame, ChildrenComeFirstAndScreensLast) {
	RID on_screen = vp;
	vs->viewport_attach_to_screen(on_screen, Rect2(0, 0, 100, 100));
	std::vector<RID> made;
	for (int i = 0; i < 4; i++) {
		RID v = vs->viewport_create();
		vs->viewport_set_size(v, 10, 10);
		vs->viewport_set_update_mode(v, VS::VIEWPORT_UPDATE_ALWAYS);
		vs->viewport_set_active(v, true);
		made.push_back(v);
	}
	RID parent = made[0], unrelated = made[1], child = made[2], grandchild = made[3];
	vs->viewport_set_parent_viewport(child, parent);
	vs->viewport_set_parent_viewport(grandchild, child);
	vs->viewport_set_parent_viewport(unrelated, unrelated); // loops on itself

	for (int frame = 0; frame < 2; frame++) {
		SCOPED_TRACE(frame);
		draw();
		std::vector<RID> order;
		for (const FakeCall &c : fake->calls().named("render_target_clear_used")) {
			order.push_back(c.args[0]);
		}
		auto at = [&](RID p_vp) { return std::find(order.begin(), order.end(), viewport(p_vp)->render_target) - order.begin(); };
		ASSERT_EQ(order.size(), 5u);
		EXPECT_LT(at(grandchild), at(child));
		EXPECT_LT(at(child), at(parent));
		EXPECT_EQ(at(on_screen), 4);
	}
}

// In canvas-background mode the 3D view goes right after the first canvas
// whose layer reaches the environment's limit.
TEST_F(ViewportFrame, CanvasBackgroundPutsTheThreeDViewBetweenLayers) {
	RID scenario = add_camera_and_scenario();
	RID env = vs->environment_create();
	vs->environment_set_background(env, VS::ENV_BG_CANVAS);
	vs->environment_set_canvas_max_layer(env, 1);
	vs->scenario_set_environment(scenario, env);

	struct Row {
		const char *what;
		std::vector<int> layers;
		std::vector<std::string> drawn; // canvases named by layer, "1a" the lower RID
	};
	const Row rows[] = {
		{ "around", { 0, 1, 1, 2 }, { "0", "1a", "3d", "1b", "2" } },
		{ "all above", { 2, 3 }, { "3d", "2", "3" } },
		{ "all below", { -1, 0 }, { "-1", "0", "3d" } },
		{ "none", {}, { "3d" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		std::vector<RID> canvases;
		std::map<float, std::string> tags;
		for (size_t i = 0; i < row.layers.size(); i++) {
			float tag = 0.01f * (i + 1);
			canvases.push_back(add_canvas(row.layers[i], Color(tag, 0, 0)));
			tags[tag] = std::to_string(row.layers[i]);
		}
		if (row.layers.size() == 4) {
			// Within a layer, the lower canvas RID goes first.
			bool first_lower = canvases[1] < canvases[2];
			tags[0.02f] = first_lower ? "1a" : "1b";
			tags[0.03f] = first_lower ? "1b" : "1a";
		}
		draw();
		EXPECT_EQ(layers(tags), row.drawn);
		for (const RID &cv : canvases) {
			vs->free(cv);
		}
	}

	// Without a usable camera the background is still drawn there.
	vs->viewport_attach_camera(vp, RID());
	add_canvas(2, Color(0.5f, 0, 0));
	draw();
	EXPECT_EQ(layers({ { 0.5f, "2" } }), (std::vector<std::string>{ "3d", "2" }));
	EXPECT_EQ(fake->calls().named("render_scene")[0].args[2], Variant(true)); // the empty scene
}

// The camera's environment wins over the scenario's, which wins over the
// fallback; every camera pass takes the next pass number.
TEST_F(ViewportFrame, ThreeDViewTakesTheCameraAndTheEnvironmentChoice) {
	RID scenario = add_camera_and_scenario();
	RID camera = viewport(vp)->camera;
	vs->camera_set_orthogonal(camera, 10, 0.1f, 50);
	RID fallback = vs->environment_create();
	RID own = vs->environment_create();
	RID forced = vs->environment_create();
	vs->scenario_set_fallback_environment(scenario, fallback);
	struct Row {
		const char *what;
		RID scenario_env;
		RID camera_env;
		RID used;
	};
	const Row rows[] = {
		{ "fallback", RID(), RID(), fallback },
		{ "scenario's", own, RID(), own },
		{ "camera's", own, forced, forced },
	};
	int pass = 0;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		vs->scenario_set_environment(scenario, row.scenario_env);
		vs->camera_set_environment(camera, row.camera_env);
		draw();
		std::vector<FakeCall> scenes = fake->calls().named("render_scene");
		ASSERT_EQ(scenes.size(), 1u);
		EXPECT_EQ(scenes[0].args[2], Variant(true)); // orthogonal
		EXPECT_EQ(scenes[0].args[9], Variant(row.used));
		EXPECT_EQ(scenes[0].args[10], Variant(viewport(vp)->shadow_atlas));
		std::vector<FakeCall> passes = fake->calls().named("set_scene_pass");
		ASSERT_EQ(passes.size(), 1u);
		if (pass) {
			EXPECT_EQ(uint64_t(passes[0].args[0]), uint64_t(pass) + 1);
		}
		pass = int(uint64_t(passes[0].args[0]));
	}

	// A disabled 3D view draws nothing of the scenario.
	vs->viewport_set_disable_3d(vp, true);
	draw();
	EXPECT_EQ(fake->calls().count("render_scene"), 0);
}

TEST_F(ViewportFrame, HiddenCanvasesLeaveOnlyTheClearAndTheThreeDView) {
	add_camera_and_scenario();
	RID cv = add_canvas(0, Color(0.1f, 0, 0));
	add_light(cv, 10);
	vs->viewport_set_hide_canvas(vp, true);
	draw();
	EXPECT_EQ(names_among({ "clear_render_target", "render_scene", "light_internal_update", "restore_render_target", "canvas_begin" }),
			(std::vector<std::string>{ "clear_render_target", "render_scene" }));
}

TEST_F(ViewportFrame, LightsReachTheCanvasesOfTheirLayers) {
	RID low = add_canvas(0, Color(0.1f, 0, 0));
	RID high = add_canvas(1, Color(0.2f, 0, 0));
	(void)high;
	RID cl = add_light(low, 10);
	RID outside = add_light(low, 10);
	vs->canvas_light_set_transform(outside, Transform2D(0, Vector2(500, 500)));
	vs->canvas_light_set_shadow_enabled(outside, true);
	RID off = add_light(low, 10);
	vs->canvas_light_set_enabled(off, false);

	draw();
	// Both textured, enabled lights follow the frame; only the one in view
	// lights anything, and the one outside casts no shadow.
	EXPECT_EQ(fake->calls().count("light_internal_update"), 2);
	EXPECT_EQ(fake->calls().count("canvas_light_shadow_buffer_update"), 0);
	std::vector<FakeCall> lists = fake->calls().named("canvas_render_items");
	ASSERT_EQ(lists.size(), 2u);
	EXPECT_EQ(uint64_t(lists[0].args[3]), logged_pointer(light(cl)));
	EXPECT_EQ(uint64_t(lists[1].args[3]), 0u);
	EXPECT_EQ(light(cl)->rect_cache, Rect2(-5, -5, 10, 10));
	EXPECT_EQ(light(cl)->light_shader_pos, Vector2());

	// The global and the canvas's own transform place the light; its
	// shader transform maps its rect onto the unit square.
	vs->viewport_set_global_canvas_transform(vp, Transform2D(0, Vector2(20, 0)));
	vs->viewport_set_canvas_transform(vp, low, Transform2D(0, Vector2(0, 30)));
	draw();
	EXPECT_EQ(light(cl)->xform_cache, Transform2D(0, Vector2(20, 30)));
	EXPECT_EQ(light(cl)->light_shader_pos, Vector2(20, 30));
	Vector2 corner = light(cl)->light_shader_xform.xform(Vector2(15, 25));
	Vector2 opposite = light(cl)->light_shader_xform.xform(Vector2(25, 35));
	EXPECT_NEAR(corner.x, 0, 1e-5);
	EXPECT_NEAR(corner.y, 0, 1e-5);
	EXPECT_NEAR(opposite.x, 1, 1e-5);
	EXPECT_NEAR(opposite.y, 1, 1e-5);
}

TEST_F(ViewportFrame, ArvrViewportsDrawEachEyeThroughThePrimaryInterface) {
	ARVRServer *arvr = memnew(ARVRServer);
	Ref<FakeARVRInterface> headset;
	headset.instance();
	headset->log = &fake->calls();
	vs->viewport_set_use_arvr(vp, true);
	vs->viewport_attach_to_screen(vp, Rect2(0, 0, 100, 100));
	add_camera_and_scenario();
	Transform origin(Basis(), Vector3(1, 2, 3));
	arvr->set_world_origin(origin);
	RID rt = viewport(vp)->render_target;

	// No primary interface yet: drawn plainly.
	draw();
	EXPECT_EQ(fake->calls().count("blit_render_target_to_screen"), 1);

	arvr->set_primary_interface(headset);
	draw();
	EXPECT_EQ(names_among({ "render_target_set_size", "set_current_render_target", "clear_render_target", "commit_for_eye",
					  "blit_render_target_to_screen", "get_captured_render_info", "set_debug_draw_mode" }),
			(std::vector<std::string>{ "render_target_set_size", "set_current_render_target", "clear_render_target", "commit_for_eye",
					"set_current_render_target", "clear_render_target", "commit_for_eye", "set_debug_draw_mode" }));
	std::vector<FakeCall> size = fake->calls().named("render_target_set_size");
	EXPECT_EQ(size[0].args[1], Variant(64));
	EXPECT_EQ(size[0].args[2], Variant(32));
	std::vector<FakeCall> commits = fake->calls().named("commit_for_eye");
	EXPECT_EQ(commits[0].args[0], Variant(int(ARVRInterface::EYE_LEFT)));
	EXPECT_EQ(commits[1].args[0], Variant(int(ARVRInterface::EYE_RIGHT)));
	EXPECT_EQ(commits[1].args[1], Variant(rt));
	EXPECT_EQ(viewport(vp)->size, Size2i(100, 100));
	// Each eye is seen from where the headset puts it in the tracked space.
	std::vector<FakeCall> scenes = fake->calls().named("render_scene");
	ASSERT_EQ(scenes.size(), 2u);
	EXPECT_EQ(scenes[1].args[0], Variant(origin));

	headset->stereo = false;
	draw();
	commits = fake->calls().named("commit_for_eye");
	ASSERT_EQ(commits.size(), 1u);
	EXPECT_EQ(commits[0].args[0], Variant(int(ARVRInterface::EYE_MONO)));
	EXPECT_GE(arvr->get_last_commit_usec(), arvr->get_last_process_usec());

	memdelete(arvr);
}

// The counters are read straight from client threads while the server
// thread makes, draws and frees viewports.
TEST_F(ViewportFrame, RenderInfoReadsRaceWithNothing) {
	std::atomic<bool> stop(false);
	std::thread reader([&] {
		while (!stop) {
			VisualServerGlobals::viewport->viewport_get_render_info(vp, VS::VIEWPORT_RENDER_INFO_DRAW_CALLS_IN_FRAME);
		}
	});
	for (int i = 0; i < 200; i++) {
		RID other = vs->viewport_create();
		vs->draw();
		vs->free(other);
	}
	stop = true;
	reader.join();
}
