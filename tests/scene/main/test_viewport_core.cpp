// The viewport's render target: settings, size, override and stretch,
// transforms, tree entry and exit, destruction.

#include "scene/main/viewport_test_helpers.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_fixture.h"
#include "servers/visual/visual_server_canvas.h"
#include "support/error_capture.h"

#include "core/os/os.h"

#include <functional>

namespace {

class ViewportCore : public SceneTest {
protected:
	Viewport *vp = nullptr; // outside the tree unless a test adds it

	void SetUp() override {
		SceneTest::SetUp();
		vp = memnew(Viewport);
	}
	void TearDown() override {
		if (vp && !vp->get_parent()) {
			memdelete(vp);
		}
		SceneTest::TearDown();
	}
};

void expect_transform(const Transform2D &p_actual, const Vector2 &p_scale, const Vector2 &p_origin) {
	EXPECT_FLOAT_EQ(p_actual.x.x, p_scale.x);
	EXPECT_FLOAT_EQ(p_actual.x.y, 0);
	EXPECT_FLOAT_EQ(p_actual.y.x, 0);
	EXPECT_FLOAT_EQ(p_actual.y.y, p_scale.y);
	EXPECT_FLOAT_EQ(p_actual.origin.x, p_origin.x);
	EXPECT_FLOAT_EQ(p_actual.origin.y, p_origin.y);
}

} // namespace

TEST_F(ViewportCore, ConstructionSendsTheFourQuadrantsAndBindsItsTexture) {
	backend().clear();
	Viewport *fresh = memnew(Viewport);
	std::vector<FakeCall> quadrants = backend().named("shadow_atlas_set_quadrant_subdivision");
	ASSERT_EQ(quadrants.size(), 4u);
	const int shadows[4] = { 4, 4, 16, 64 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(int(quadrants[i].args[1]), i);
		EXPECT_EQ(int(quadrants[i].args[2]), shadows[i]);
	}
	const Viewport::ShadowAtlasQuadrantSubdiv subdivs[4] = { Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_4, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_4,
		Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_16, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_64 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(fresh->get_shadow_atlas_quadrant_subdiv(i), subdivs[i]);
	}
	// No other setting reaches the render target.
	EXPECT_EQ(backend().count("render_target_set_flag"), 0);
	EXPECT_EQ(backend().count("render_target_set_size"), 0);
	EXPECT_EQ(backend().count("shadow_atlas_set_size"), 0);
	// The proxy of its own texture shows the render target.
	std::vector<FakeCall> proxies = backend().named("texture_set_proxy");
	ASSERT_EQ(proxies.size(), 1u);
	EXPECT_EQ(RID(proxies[0].args[0]), fresh->get_texture()->get_rid());
	EXPECT_EQ(RID(proxies[0].args[1]), VisualServer::get_singleton()->viewport_get_texture(fresh->get_viewport_rid()));
	EXPECT_TRUE(fresh->get_world_2d().is_valid());
	EXPECT_EQ(fresh->get_final_transform(), Transform2D());

	backend().clear();
	fresh->set_shadow_atlas_quadrant_subdiv(0, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	EXPECT_EQ(backend().count("shadow_atlas_set_quadrant_subdivision"), 0);
	memdelete(fresh);
}

// Each setter is called twice with one value. The four with the equal-value
// rule send once; every other one sends each time, which shows as the
// server's record restored after the test changed it behind the viewport.
TEST_F(ViewportCore, RenderSettingsReachTheServerAndOnlyFourSkipEqualValues) {
	typedef VisualServerViewport::Viewport Record;
	struct Case {
		const char *name;
		std::function<void()> set;
		const char *backend_call; // null: read the server record instead
		bool skips_equal;
		std::function<void(Record *)> disturb;
		std::function<bool(Record *)> holds;
	};
	const Case cases[] = {
		{ "arvr", [&] { vp->set_use_arvr(true); }, nullptr, false, [](Record *r) { r->use_arvr = false; }, [](Record *r) { return r->use_arvr; } },
		{ "transparent", [&] { vp->set_transparent_background(true); }, "render_target_set_flag", false, nullptr, nullptr },
		{ "update mode", [&] { vp->set_update_mode(Viewport::UPDATE_ALWAYS); }, nullptr, false, [](Record *r) { r->update_mode = VisualServer::VIEWPORT_UPDATE_DISABLED; }, [](Record *r) { return r->update_mode == VisualServer::VIEWPORT_UPDATE_ALWAYS; } },
		{ "vflip", [&] { vp->set_vflip(true); }, "render_target_set_flag", false, nullptr, nullptr },
		{ "clear mode", [&] { vp->set_clear_mode(Viewport::CLEAR_MODE_NEVER); }, nullptr, false, [](Record *r) { r->clear_mode = VisualServer::VIEWPORT_CLEAR_ALWAYS; }, [](Record *r) { return r->clear_mode == VisualServer::VIEWPORT_CLEAR_NEVER; } },
		{ "disable 3d", [&] { vp->set_disable_3d(true); }, nullptr, false, [](Record *r) { r->disable_3d = false; }, [](Record *r) { return r->disable_3d; } },
		{ "usage", [&] { vp->set_usage(Viewport::USAGE_2D); }, "render_target_set_flag", false, nullptr, nullptr },
		{ "debug draw", [&] { vp->set_debug_draw(Viewport::DEBUG_DRAW_WIREFRAME); }, nullptr, false, [](Record *r) { r->debug_draw = VisualServer::VIEWPORT_DEBUG_DRAW_DISABLED; }, [](Record *r) { return r->debug_draw == VisualServer::VIEWPORT_DEBUG_DRAW_WIREFRAME; } },
		{ "atlas size", [&] { vp->set_shadow_atlas_size(2048); }, "shadow_atlas_set_size", true, nullptr, nullptr },
		{ "hdr", [&] { vp->set_hdr(false); }, "render_target_set_flag", true, nullptr, nullptr },
		{ "msaa", [&] { vp->set_msaa(Viewport::MSAA_4X); }, "render_target_set_msaa", true, nullptr, nullptr },
		{ "quadrant", [&] { vp->set_shadow_atlas_quadrant_subdiv(3, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_1024); }, "shadow_atlas_set_quadrant_subdivision", true, nullptr, nullptr },
		{ "screen rect", [&] { vp->set_attach_to_screen_rect(Rect2(1, 2, 3, 4)); }, nullptr, false, [](Record *r) { r->screen_rect = Rect2(); }, [](Record *r) { return r->screen_rect == Rect2(1, 2, 3, 4); } },
	};
	Record *record = server_record(vp);
	ASSERT_NE(record, nullptr);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		backend().clear();
		c.set();
		if (c.backend_call) {
			int first = backend().count(c.backend_call);
			EXPECT_GT(first, 0);
			c.set();
			EXPECT_EQ(backend().count(c.backend_call), c.skips_equal ? first : 2 * first);
		} else {
			EXPECT_TRUE(c.holds(record));
			c.disturb(record);
			c.set();
			EXPECT_TRUE(c.holds(record));
		}
	}
	EXPECT_TRUE(vp->use_arvr());
	EXPECT_TRUE(vp->has_transparent_background());
	EXPECT_EQ(vp->get_update_mode(), Viewport::UPDATE_ALWAYS);
	EXPECT_TRUE(vp->get_vflip());
	EXPECT_EQ(vp->get_clear_mode(), Viewport::CLEAR_MODE_NEVER);
	EXPECT_TRUE(vp->is_3d_disabled());
	EXPECT_EQ(vp->get_usage(), Viewport::USAGE_2D);
	EXPECT_EQ(vp->get_debug_draw(), Viewport::DEBUG_DRAW_WIREFRAME);
	EXPECT_EQ(vp->get_shadow_atlas_size(), 2048);
	EXPECT_FALSE(vp->get_hdr());
	EXPECT_EQ(vp->get_msaa(), Viewport::MSAA_4X);
	EXPECT_EQ(vp->get_shadow_atlas_quadrant_subdiv(3), Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_1024);
	EXPECT_EQ(vp->get_attach_to_screen_rect(), Rect2(1, 2, 3, 4));
}

TEST_F(ViewportCore, OutOfRangeSettingsReportAnIndexErrorAndChangeNothing) {
	ErrorCapture capture;
	backend().clear();
	vp->set_msaa(Viewport::MSAA(5));
	vp->set_shadow_atlas_quadrant_subdiv(4, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_1);
	vp->set_shadow_atlas_quadrant_subdiv(0, Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_MAX);
	EXPECT_EQ(vp->get_shadow_atlas_quadrant_subdiv(-1), Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_msaa=5 out of size (5=5)",
									   "Index p_quadrant=4 out of size (4=4)",
									   "Index p_subdiv=7 out of size (SHADOW_ATLAS_QUADRANT_SUBDIV_MAX=7)",
									   "Index p_quadrant=-1 out of size (4=4)",
							   }));
	EXPECT_EQ(vp->get_msaa(), Viewport::MSAA_DISABLED);
	EXPECT_EQ(vp->get_shadow_atlas_quadrant_subdiv(0), Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	EXPECT_TRUE(backend().get().empty());
}

TEST_F(ViewportCore, SizeIsFlooredAndOnlyAChangeIsSentAndSignalled) {
	watch(vp, "size_changed", "size_changed");
	backend().clear();
	vp->set_size(Size2(100.7, 50.2));
	EXPECT_EQ(vp->get_size(), Size2(100, 50));
	EXPECT_EQ(vp->get_camera_rect_size(), Size2(100, 50));
	std::vector<FakeCall> sizes = backend().named("render_target_set_size");
	ASSERT_EQ(sizes.size(), 1u);
	EXPECT_EQ(int(sizes[0].args[1]), 100);
	EXPECT_EQ(int(sizes[0].args[2]), 50);
	EXPECT_EQ(server_record(vp)->size, Size2i(100, 50));
	EXPECT_EQ(log, EventLog{ "size_changed" });

	vp->set_size(Size2(100.2, 50.9));
	EXPECT_EQ(backend().count("render_target_set_size"), 1);
	EXPECT_EQ(log, EventLog{ "size_changed" });
}

TEST_F(ViewportCore, StretchScalesTheOverrideToTheSizeAroundItsMargin) {
	struct Case {
		const char *name;
		Size2 override_size;
		Vector2 margin;
		Vector2 scale;
		Vector2 origin;
	};
	const Case cases[] = {
		{ "no margin", Size2(400, 300), Vector2(), Vector2(2, 2), Vector2() },
		{ "margin", Size2(400, 300), Vector2(10, 10), Vector2(800.0f / 420.0f, 600.0f / 320.0f), Vector2(10 * (800.0f / 420.0f), 10 * (600.0f / 320.0f)) },
		// A zero side would divide by zero: the stretch stays the identity.
		{ "zero width", Size2(0, 300), Vector2(), Vector2(1, 1), Vector2() },
		{ "cancelled by the margin", Size2(20, 300), Vector2(-10, 0), Vector2(1, 1), Vector2() },
	};
	vp->set_size(Size2(800, 600));
	vp->set_size_override_stretch(true);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		vp->set_size_override(false);
		vp->set_size_override(true, c.override_size, c.margin);
		expect_transform(vp->get_stretch_transform(), c.scale, c.origin);
		// What the server gets is the stretch over the global transform.
		EXPECT_EQ(server_record(vp)->global_canvas_transform, vp->get_stretch_transform());
	}
}

TEST_F(ViewportCore, OverrideRulesForFlagsSizesAndMargins) {
	watch(vp, "size_changed", "size_changed");
	vp->set_size(Size2(800, 600));
	log.clear();

	// The stretch flag alone does nothing until the override comes on.
	vp->set_size_override_stretch(true);
	EXPECT_EQ(vp->get_stretch_transform(), Transform2D());
	vp->set_size_override(true, Size2(400, 300));
	expect_transform(vp->get_stretch_transform(), Vector2(2, 2), Vector2());
	EXPECT_EQ(log, (EventLog{ "size_changed" }));

	// Both sides negative keep the size; the margin still changes.
	vp->set_size_override(false);
	vp->set_size_override(true, Size2(-1, -1), Vector2(10, 10));
	EXPECT_EQ(vp->get_size_override(), Size2(400, 300));
	expect_transform(vp->get_stretch_transform(), Vector2(800.0f / 420.0f, 600.0f / 320.0f), Vector2(10 * (800.0f / 420.0f), 10 * (600.0f / 320.0f)));

	// A call that changes only the margin is ignored.
	log.clear();
	vp->set_size_override(true, Size2(400, 300), Vector2(50, 50));
	EXPECT_TRUE(log.empty());
	expect_transform(vp->get_stretch_transform(), Vector2(800.0f / 420.0f, 600.0f / 320.0f), Vector2(10 * (800.0f / 420.0f), 10 * (600.0f / 320.0f)));

	// One negative side is stored as given.
	vp->set_size_override(true, Size2(-1, 200));
	EXPECT_EQ(vp->get_size_override(), Size2(-1, 200));
	vp->set_size_override_stretch(false);
	EXPECT_EQ(vp->get_stretch_transform(), Transform2D());
}

TEST_F(ViewportCore, VisibleRectPrefersOverrideThenSizeThenVideoMode) {
	OS::VideoMode mode = OS::get_singleton()->get_video_mode();
	EXPECT_EQ(vp->get_visible_rect(), Rect2(0, 0, mode.width, mode.height));
	vp->set_size(Size2(0, 30));
	EXPECT_EQ(vp->get_visible_rect(), Rect2(0, 0, 0, 30));
	vp->set_size_override(true, Size2(64, 48));
	EXPECT_EQ(vp->get_visible_rect(), Rect2(0, 0, 64, 48));
}

TEST_F(ViewportCore, TransformsComposeForTheServerAndCameraCoordinates) {
	vp->set_size(Size2(800, 600));
	vp->set_size_override(true, Size2(400, 300));
	vp->set_size_override_stretch(true);
	Transform2D global(1, 0, 0, 1, 5, 7);
	vp->set_global_canvas_transform(global);
	EXPECT_EQ(vp->get_final_transform(), vp->get_stretch_transform() * global);
	EXPECT_EQ(server_record(vp)->global_canvas_transform, vp->get_stretch_transform() * global);
	EXPECT_EQ(vp->get_camera_coords(Vector2(1, 1)), Vector2(12, 16));

	// The canvas transform is the World2D canvas's, attached in the tree.
	root->add_child(vp);
	Transform2D canvas(1, 0, 0, 1, 3, 4);
	vp->set_canvas_transform(canvas);
	EXPECT_EQ(vp->get_canvas_transform(), canvas);
	EXPECT_EQ(server_record(vp)->canvas_map[vp->get_world_2d()->get_canvas()].transform, canvas);
	root->remove_child(vp);
}

TEST_F(ViewportCore, EnteringAndLeavingTheTreeAttachesAndDetaches) {
	Ref<World> world;
	world.instance();
	root->set_world(world);

	Viewport *child = vp;
	vp = nullptr;
	root->add_child(child);
	VisualServerViewport::Viewport *record = server_record(child);
	EXPECT_EQ(record->parent, root->get_viewport_rid());
	EXPECT_EQ(record->scenario, world->get_scenario());
	EXPECT_TRUE(record->canvas_map.has(child->get_world_2d()->get_canvas()));
	EXPECT_NE(VisualServerGlobals::viewport->active_viewports.find(record), -1);
	EXPECT_TRUE(child->is_in_group("_viewports"));
	List<Viewport *> registered;
	child->get_world_2d()->get_viewport_list(&registered);
	EXPECT_EQ(registered.size(), 1);
	EXPECT_TRUE(child->is_processing_internal());
	EXPECT_TRUE(child->is_physics_processing_internal());

	root->remove_child(child);
	EXPECT_EQ(record->scenario, RID());
	EXPECT_TRUE(record->canvas_map.empty());
	EXPECT_EQ(VisualServerGlobals::viewport->active_viewports.find(record), -1);
	EXPECT_FALSE(child->is_in_group("_viewports"));
	registered.clear();
	child->get_world_2d()->get_viewport_list(&registered);
	EXPECT_TRUE(registered.empty());

	RID rid = child->get_viewport_rid();
	memdelete(child);
	EXPECT_FALSE(VisualServerGlobals::viewport->viewport_owner.owns_rid(rid));
}

// A viewport that left the tree no longer reaches through its old parent,
// which may be gone by the time the viewport is asked.
TEST_F(ViewportCore, ALeftViewportForgetsItsParent) {
	Viewport *parent = memnew(Viewport);
	Ref<World> world;
	world.instance();
	parent->set_world(world);
	root->add_child(parent);
	parent->add_child(vp);
	EXPECT_EQ(vp->find_world(), world);
	parent->remove_child(vp);
	root->remove_child(parent);
	memdelete(parent);
	EXPECT_TRUE(vp->find_world().is_null());
	EXPECT_EQ(vp->find_world_2d(), vp->get_world_2d());
}

// Without any World the scenario is cleared rather than left undefined.
TEST_F(ViewportCore, AViewportWithoutAWorldShowsNoScenario) {
	root->set_world(Ref<World>());
	tree->set_debug_collisions_hint(true);
	server_record(vp)->scenario = VisualServer::get_singleton()->scenario_create();
	RID stale = server_record(vp)->scenario;
	backend().clear();
	root->add_child(vp);
	EXPECT_EQ(server_record(vp)->scenario, RID());
	// Only the 2D half of the debug drawing has somewhere to go.
	EXPECT_EQ(backend().count("multimesh_create"), 0);
	EXPECT_EQ(physics_2d->get_space(vp->get_world_2d()->get_space())->debug_contacts, tree->get_max_debug_contacts());
	vp->notification(Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS);
	EXPECT_EQ(backend().count("multimesh_set_visible_instances"), 0);
	root->remove_child(vp);
	VisualServer::get_singleton()->free(stale);
}

// With the tree's collision hint, the spaces keep contacts and the viewport
// draws them: 2D as small squares, 3D as multimesh instances.
TEST_F(ViewportCore, DebugContactsAreMadeOnEntryAndRedrawnEachPhysicsStep) {
	tree->set_debug_collisions_hint(true);
	Ref<World> world;
	world.instance();
	vp->set_world(world);
	backend().clear();
	root->add_child(vp);
	int count = tree->get_max_debug_contacts();
	EXPECT_EQ(physics_2d->get_space(vp->get_world_2d()->get_space())->debug_contacts, count);
	EXPECT_EQ(physics->get_space(world->get_space())->debug_contacts, count);
	std::vector<FakeCall> allocs = backend().named("multimesh_allocate");
	ASSERT_EQ(allocs.size(), 1u);
	EXPECT_EQ(int(allocs[0].args[1]), count);
	EXPECT_EQ(int(allocs[0].args[2]), int(VisualServer::MULTIMESH_TRANSFORM_3D));
	EXPECT_EQ(int(allocs[0].args[3]), int(VisualServer::MULTIMESH_COLOR_8BIT));
	EXPECT_EQ(backend().count("multimesh_set_mesh"), 1);

	FakePhysics2DServer::Space *space_2d = physics_2d->get_space(vp->get_world_2d()->get_space());
	space_2d->contacts.push_back(Vector2(10, 20));
	space_2d->contacts.push_back(Vector2(-4, 0));
	space_2d->contacts.push_back(Vector2(99, 99)); // kept, but past the count
	space_2d->contact_count = 2;
	FakePhysicsServer::Space *space_3d = physics->get_space(world->get_space());
	space_3d->contacts.resize(3);
	space_3d->contact_count = 5; // never more than the points returned

	for (int step = 0; step < 2; step++) {
		SCOPED_TRACE(step);
		backend().clear();
		vp->notification(Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS);
		// The item is the one child the viewport hung on its canvas.
		VisualServerCanvas::Canvas *canvas = VisualServerGlobals::canvas->canvas_owner.getornull(vp->get_world_2d()->get_canvas());
		ASSERT_EQ(canvas->child_items.size(), 1);
		VisualServerCanvas::Item *item = canvas->child_items[0].item;
		EXPECT_EQ(item->draw_index, 1048575);
		ASSERT_EQ(item->commands.size(), 2);
		const Rect2 rects[2] = { Rect2(8, 18, 5, 5), Rect2(-6, -2, 5, 5) };
		for (int i = 0; i < 2; i++) {
			ASSERT_EQ(item->commands[i]->type, RasterizerCanvas::Item::Command::TYPE_RECT);
			RasterizerCanvas::Item::CommandRect *rect = static_cast<RasterizerCanvas::Item::CommandRect *>(item->commands[i]);
			EXPECT_EQ(rect->rect, rects[i]);
			EXPECT_EQ(rect->modulate, tree->get_debug_collision_contact_color());
		}
		std::vector<FakeCall> visible = backend().named("multimesh_set_visible_instances");
		ASSERT_EQ(visible.size(), 1u);
		EXPECT_EQ(int(visible[0].args[1]), 3);
	}

	root->remove_child(vp);
	EXPECT_EQ(VisualServerGlobals::canvas->canvas_owner.getornull(vp->get_world_2d()->get_canvas())->child_items.size(), 0);
	EXPECT_GE(backend().count("free"), 2);
}
