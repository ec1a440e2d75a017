// Input routing through viewports: coordinate mapping, the four audiences
// and their order, the guards, and physics object picking.

#include "scene/2d/collision_object_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/collision_object.h"
#include "scene/gui/gui_fixture.h"
#include "support/error_capture.h"
#include "support/test_os.h"

namespace {

class ViewportInput : public GuiTest {
protected:
	std::vector<Vector2> positions; // of the events the listeners got

	// A node that logs the input stages it gets and keeps the positions.
	LogNode *listener(Node *p_parent, const char *p_name, bool p_handle_input = false) {
		LogNode *node = add(p_parent, p_name);
		TestScript::Method record = [this](const Variant **p_args, int p_argcount) {
			Ref<InputEventMouse> mouse = *p_args[0];
			if (mouse.is_valid()) {
				positions.push_back(mouse->get_position());
			}
			return Variant();
		};
		TestScript::Method handle = [this, record](const Variant **p_args, int p_argcount) {
			record(p_args, p_argcount);
			tree->set_input_as_handled();
			return Variant();
		};
		script(node, { { "_input", p_handle_input ? handle : record }, { "_unhandled_input", record }, { "_unhandled_key_input", record } });
		node->set_process_input(true);
		node->set_process_unhandled_input(true);
		node->set_process_unhandled_key_input(true);
		return node;
	}

	// A viewport under p_parent that shows itself 1:1 at the window origin.
	Viewport *attached_viewport(Node *p_parent, const Size2 &p_size = Size2(200, 100)) {
		Viewport *vp = memnew(Viewport);
		vp->set_name("vp");
		vp->set_size(p_size);
		vp->set_attach_to_screen_rect(Rect2(Point2(), p_size));
		p_parent->add_child(vp);
		return vp;
	}

	void step_physics() { tree->iteration(1.0 / 60); }
};

} // namespace

TEST_F(ViewportInput, WindowPointsMapThroughTheAttachRectangle) {
	root->set_size(Size2(800, 600));
	root->set_attach_to_screen_rect(Rect2(100, 50, 400, 300));
	listener(root, "n");
	log.clear();

	tree->input_event(mouse_button(Vector2(300, 200), 1, true));
	ASSERT_EQ(positions.size(), 2u); // _input and _unhandled_input
	EXPECT_EQ(positions[0], Vector2(400, 300));

	input->set_mouse_position(Vector2(300, 200));
	EXPECT_EQ(root->get_mouse_position(), Vector2(400, 300));
	root->warp_mouse(Vector2(400, 300));
	EXPECT_EQ(TestOS::get()->last_warp, Vector2(300, 200));
}

TEST_F(ViewportInput, ParentGlobalPositionIsSubtractedAndNotAddedBackOnWarp) {
	LogNode *holder = add(root, "holder");
	script(holder, { { "get_global_position", [](const Variant **, int) { return Variant(Vector2(30, 40)); } } });
	Viewport *vp = attached_viewport(holder);
	listener(vp, "n");

	tree->input_event(mouse_button(Vector2(50, 50), 1, true));
	ASSERT_FALSE(positions.empty());
	EXPECT_EQ(positions[0], Vector2(20, 10));

	vp->warp_mouse(Vector2(20, 10));
	EXPECT_EQ(TestOS::get()->last_warp, Vector2(20, 10));
}

TEST_F(ViewportInput, DisabledOrUnattachedViewportsReceiveNothing) {
	struct Case {
		const char *name;
		bool disable;
		Rect2 rect;
	} cases[] = {
		{ "disabled", true, Rect2(0, 0, 200, 100) },
		{ "all zero", false, Rect2() },
		// Would divide by zero in the mapping.
		{ "zero width", false, Rect2(10, 10, 0, 100) },
		{ "zero height", false, Rect2(10, 10, 200, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Viewport *vp = attached_viewport(root);
		vp->set_disable_input(c.disable);
		vp->set_attach_to_screen_rect(c.rect);
		listener(vp, "n");
		log.clear();
		tree->input_event(key(KEY_A));
		tree->input_event(mouse_button(Vector2(5, 5), 1, true));
		EXPECT_EQ(log, EventLog());
		EXPECT_EQ(vp->get_physics_picking_queue_length(), 0);
		memdelete(vp);
	}
}

TEST_F(ViewportInput, HandledPlainInputStopsLaterViewportsAndTheUnhandledStage) {
	listener(root, "a", true);
	Viewport *vp = attached_viewport(root);
	listener(vp, "b");
	log.clear();

	tree->input_event(key(KEY_A));
	EXPECT_EQ(log, EventLog({ "a _input" }));
}

TEST_F(ViewportInput, EveryViewportGetsTheFirstStageBeforeAnyGetsTheUnhandledOne) {
	listener(root, "a");
	Viewport *vp = attached_viewport(root);
	listener(vp, "b");
	log.clear();

	tree->input_event(key(KEY_A));
	EXPECT_EQ(log, EventLog({ "a _input", "b _input", "a _unhandled_input", "a _unhandled_key_input", "b _unhandled_input", "b _unhandled_key_input" }));

	log.clear();
	tree->input_event(mouse_button(Vector2(5, 5), 1, true));
	EXPECT_EQ(log, EventLog({ "a _input", "b _input", "a _unhandled_input", "b _unhandled_input" }));
}

TEST_F(ViewportInput, LocalEntriesRefuseAViewportOutsideTheTree) {
	Viewport *vp = memnew(Viewport);
	ErrorCapture capture;
	vp->input(key(KEY_A));
	vp->unhandled_input(key(KEY_A));
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' !is_inside_tree() ' is true."));
	memdelete(vp);
}

TEST_F(ViewportInput, PickingQueuesUnhandledPointerEventsOnly) {
	root->set_physics_object_picking(true);
	tree->input_event(key(KEY_A));
	EXPECT_EQ(root->get_physics_picking_queue_length(), 0);
	tree->input_event(mouse_motion(Vector2(5, 5)));
	tree->input_event(touch(Vector2(5, 5), true));
	EXPECT_EQ(root->get_physics_picking_queue_length(), 2);

	TestOS::get()->mouse_mode = OS::MOUSE_MODE_CAPTURED;
	tree->input_event(mouse_motion(Vector2(6, 6)));
	EXPECT_EQ(root->get_physics_picking_queue_length(), 2);

	// Switching picking off drops what waits.
	root->set_physics_object_picking(false);
	EXPECT_EQ(root->get_physics_picking_queue_length(), 0);
}

TEST_F(ViewportInput, PickingQueueStaysBoundedWhileNothingEmptiesIt) {
	root->set_physics_object_picking(true);
	tree->set_pause(true);
	for (int i = 0; i < 1000; i++) {
		tree->input_event(mouse_motion(Vector2(i % 100, 5)));
	}
	EXPECT_EQ(root->get_physics_picking_queue_length(), 0);
	tree->set_pause(false);

	for (int i = 0; i < 1000; i++) {
		tree->input_event(mouse_motion(Vector2(i % 100, 5)));
	}
	EXPECT_LE(root->get_physics_picking_queue_length(), 256);
	EXPECT_GT(root->get_physics_picking_queue_length(), 0);
	step_physics();
	EXPECT_EQ(root->get_physics_picking_queue_length(), 0);
}

// --- 3D picking ---

namespace {

// Casts straight down the z axis from the viewport point.
class FlatCamera : public Camera {
public:
	Vector3 project_ray_origin(const Vector2 &p_pos) const override { return Vector3(p_pos.x, p_pos.y, 10); }
	Vector3 project_ray_normal(const Vector2 &p_pos) const override { return Vector3(0, 0, -1); }
};

class Picking3D : public ViewportInput {
protected:
	CollisionObject *body = nullptr;
	Rect2 body_area = Rect2(0, 0, 50, 50); // where rays hit it
	std::vector<Vector3> hit_positions; // given with _input_event

	FakeDirectSpaceState3D &space() { return physics->get_direct_state(); }

	void SetUp() override {
		ViewportInput::SetUp();
		root->set_physics_object_picking(true);
		FlatCamera *camera = memnew(FlatCamera);
		root->add_child(camera);
		camera->make_current();

		body = memnew(CollisionObject);
		body->set_name("body");
		script(body, { { "_input_event", [this](const Variant **p_args, int) {
							hit_positions.push_back(*p_args[2]);
							return Variant();
						} },
							 { "_mouse_enter", {} }, { "_mouse_exit", {} } });
		space().ray_query = [this](const Vector3 &p_from, const Vector3 &, PhysicsDirectSpaceState::RayResult &r_result) {
			if (!body || !body_area.has_point(Vector2(p_from.x, p_from.y))) {
				return false;
			}
			r_result.position = Vector3(p_from.x, p_from.y, 0);
			r_result.normal = Vector3(0, 0, 1);
			r_result.collider = body;
			r_result.collider_id = body->get_instance_id();
			return true;
		};
		step_physics();
		log.clear();
		space().ray_queries = 0;
	}
	void TearDown() override {
		space().ray_query = nullptr;
		if (body) {
			memdelete(body);
		}
		ViewportInput::TearDown();
	}
};

} // namespace

TEST_F(Picking3D, MotionOverABodyGivesTheEventThenTheEnterAndAMissGivesTheExit) {
	tree->input_event(mouse_motion(Vector2(10, 10)));
	tree->input_event(mouse_button(Vector2(10, 10), 1, true));
	step_physics();
	// One ray for both events; the second reuses the first hit.
	EXPECT_EQ(space().ray_queries, 1);
	EXPECT_EQ(log, EventLog({ "body _input_event", "body _mouse_enter", "body _input_event" }));
	ASSERT_EQ(hit_positions.size(), 2u);
	EXPECT_EQ(hit_positions[1], Vector3(10, 10, 0));

	log.clear();
	tree->input_event(mouse_motion(Vector2(100, 100)));
	step_physics();
	EXPECT_EQ(log, EventLog({ "body _mouse_exit" }));
}

TEST_F(Picking3D, CaptureOnDragKeepsTheBodyUntilTheRelease) {
	body->set_capture_input_on_drag(true);
	tree->input_event(mouse_button(Vector2(10, 10), 1, true));
	step_physics();
	space().ray_queries = 0;
	log.clear();
	hit_positions.clear();

	tree->input_event(mouse_motion(Vector2(100, 100), Vector2(), 1));
	tree->input_event(mouse_button(Vector2(100, 100), 1, false));
	step_physics();
	EXPECT_EQ(log, EventLog({ "body _input_event", "body _input_event" }));
	EXPECT_EQ(hit_positions, std::vector<Vector3>(2, Vector3()));
	EXPECT_EQ(space().ray_queries, 0);

	// Released: the next motion casts again and finds nothing.
	log.clear();
	tree->input_event(mouse_motion(Vector2(120, 100)));
	step_physics();
	EXPECT_EQ(space().ray_queries, 1);
	EXPECT_EQ(log, EventLog());
}

TEST_F(Picking3D, AStillMouseSeesBodiesMoveUnderIt) {
	// No motion yet: nothing to test.
	step_physics();
	EXPECT_EQ(space().ray_queries, 0);

	tree->input_event(mouse_motion(Vector2(100, 100)));
	step_physics();
	EXPECT_EQ(log, EventLog());

	body_area = Rect2(90, 90, 20, 20);
	step_physics();
	EXPECT_EQ(log, EventLog({ "body _mouse_enter" }));
	body_area = Rect2();
	step_physics();
	EXPECT_EQ(log, EventLog({ "body _mouse_enter", "body _mouse_exit" }));
}

TEST_F(Picking3D, AFreedBodyIsSkipped) {
	tree->input_event(mouse_motion(Vector2(10, 10)));
	step_physics();
	EXPECT_EQ(log, EventLog({ "body _input_event", "body _mouse_enter" }));
	memdelete(body);
	body = nullptr;
	log.clear();
	// The mouse-over forgets it without an exit call on freed memory.
	tree->input_event(mouse_motion(Vector2(100, 100)));
	step_physics();
	EXPECT_EQ(log, EventLog());
}

TEST_F(Picking3D, AFreedCaptorEndsTheCapture) {
	body->set_capture_input_on_drag(true);
	tree->input_event(mouse_button(Vector2(10, 10), 1, true));
	step_physics();
	memdelete(body);
	body = nullptr;
	space().ray_queries = 0;
	tree->input_event(mouse_motion(Vector2(100, 100), Vector2(), 1));
	step_physics();
	// Back to casting rays.
	EXPECT_EQ(space().ray_queries, 1);
}

// --- 2D picking ---

namespace {

class Picking2D : public ViewportInput {
protected:
	CollisionObject2D *body = nullptr;
	Node *plain = nullptr; // a collider that is no collision object
	Rect2 body_area = Rect2(0, 0, 50, 50);
	std::vector<Vector2> query_points;
	int room = 0;

	FakeDirectSpaceState2D &space() { return physics_2d->get_direct_state(); }

	void SetUp() override {
		ViewportInput::SetUp();
		root->set_physics_object_picking(true);
		body = memnew(CollisionObject2D);
		body->set_name("body");
		script(body, { { "_input_event", {} }, { "_mouse_enter", {} }, { "_mouse_exit", {} } });
		plain = memnew(Node);
		space().point_query = [this](const Vector2 &p_point, Physics2DDirectSpaceState::ShapeResult *r_results, int p_max) {
			query_points.push_back(p_point);
			room = p_max;
			int count = 0;
			// The plain collider comes first and must not stop the loop.
			r_results[count].collider = plain;
			r_results[count].collider_id = plain->get_instance_id();
			count++;
			if (body && body_area.has_point(p_point)) {
				r_results[count].collider = body;
				r_results[count].collider_id = body->get_instance_id();
				r_results[count].shape = 2;
				count++;
			}
			return count;
		};
		step_physics();
		log.clear();
	}
	void TearDown() override {
		space().point_query = nullptr;
		if (body) {
			memdelete(body);
		}
		memdelete(plain);
		ViewportInput::TearDown();
	}
};

} // namespace

TEST_F(Picking2D, EnterThenEventInOneStepAndAnExitOnlyInALaterStep) {
	tree->input_event(mouse_motion(Vector2(10, 10)));
	step_physics();
	EXPECT_EQ(log, EventLog({ "body _mouse_enter", "body _input_event" }));
	EXPECT_EQ(room, 64);

	// A miss in the same step leaves it under the mouse.
	log.clear();
	tree->input_event(mouse_motion(Vector2(10, 10)));
	tree->input_event(mouse_motion(Vector2(100, 100)));
	step_physics();
	EXPECT_EQ(log, EventLog({ "body _input_event" }));

	log.clear();
	tree->input_event(mouse_motion(Vector2(100, 100)));
	step_physics();
	EXPECT_EQ(log, EventLog({ "body _mouse_exit" }));
}

TEST_F(Picking2D, PointsAreTakenIntoTheCanvas) {
	root->set_canvas_transform(Transform2D(0, Vector2(100, 0)));
	tree->input_event(mouse_button(Vector2(110, 10), 1, true));
	step_physics();
	ASSERT_FALSE(query_points.empty());
	EXPECT_EQ(query_points.back(), Vector2(10, 10));
	EXPECT_EQ(log, EventLog({ "body _mouse_enter", "body _input_event" }));
}

TEST_F(Picking2D, AFreedBodyGetsNoExit) {
	tree->input_event(mouse_motion(Vector2(10, 10)));
	step_physics();
	memdelete(body);
	body = nullptr;
	log.clear();
	tree->input_event(mouse_motion(Vector2(100, 100)));
	step_physics();
	EXPECT_EQ(log, EventLog());
}
