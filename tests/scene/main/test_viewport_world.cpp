// The worlds a viewport shows, and its cameras and listeners.

#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/3d/spatial.h"
#include "scene/main/viewport_test_helpers.h"
#include "servers/visual/visual_server_canvas.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

// Logs the world notifications as "<name> 41" and "<name> 42".
class WorldSpatial : public Spatial {
	ZVCLASS(WorldSpatial, Spatial);

public:
	EventLog *log = nullptr;

protected:
	void _notification(int p_what) {
		if (log && (p_what == NOTIFICATION_ENTER_WORLD || p_what == NOTIFICATION_EXIT_WORLD)) {
			log->push_back(str(get_name()) + " " + std::to_string(p_what));
		}
	}
};

// Logs "<name> 50" and "<name> 51", with the scenario the server viewport
// shows at that moment.
class LogCamera : public Camera {
	ZVCLASS(LogCamera, Camera);

public:
	EventLog *log = nullptr;
	Viewport *watched = nullptr;
	std::vector<RID> scenarios;

protected:
	void _notification(int p_what) {
		if (log && (p_what == NOTIFICATION_BECAME_CURRENT || p_what == NOTIFICATION_LOST_CURRENT)) {
			log->push_back(str(get_name()) + " " + std::to_string(p_what));
			if (watched) {
				scenarios.push_back(server_record(watched)->scenario);
			}
		}
	}
};

class ViewportWorld : public SceneTest {
protected:
	WorldSpatial *spatial(Node *p_parent, const char *p_name) {
		WorldSpatial *s = memnew(WorldSpatial);
		s->set_name(p_name);
		s->log = &log;
		p_parent->add_child(s);
		return s;
	}
	Viewport *viewport(Node *p_parent, const char *p_name) {
		Viewport *v = memnew(Viewport);
		v->set_name(p_name);
		p_parent->add_child(v);
		return v;
	}
	Ref<World> new_world() {
		Ref<World> w;
		w.instance();
		return w;
	}
};

} // namespace

TEST_F(ViewportWorld, World2DMakesItsCanvasAndSpaceWithTheProjectDefaults) {
	ProjectSettings::get_singleton()->clear("physics/2d/default_gravity");
	Ref<World2D> w;
	w.instance();
	FakePhysics2DServer::Space *space = physics_2d->get_space(w->get_space());
	ASSERT_NE(space, nullptr);
	EXPECT_TRUE(space->active);
	EXPECT_EQ(space->area_params[Physics2DServer::AREA_PARAM_GRAVITY].get_type(), Variant::INT);
	EXPECT_EQ(int(space->area_params[Physics2DServer::AREA_PARAM_GRAVITY]), 98);
	EXPECT_EQ(Vector2(space->area_params[Physics2DServer::AREA_PARAM_GRAVITY_VECTOR]), Vector2(0, 1));
	EXPECT_FLOAT_EQ(float(space->area_params[Physics2DServer::AREA_PARAM_LINEAR_DAMP]), 0.1f);
	EXPECT_EQ(space->area_params[Physics2DServer::AREA_PARAM_ANGULAR_DAMP].get_type(), Variant::INT);
	EXPECT_EQ(int(space->area_params[Physics2DServer::AREA_PARAM_ANGULAR_DAMP]), 1);
	EXPECT_EQ(ProjectSettings::get_singleton()->get("physics/2d/default_gravity").get_type(), Variant::INT);
	EXPECT_NE(w->get_direct_space_state(), nullptr);
	EXPECT_TRUE(VisualServerGlobals::canvas->canvas_owner.owns_rid(w->get_canvas()));

	RID canvas = w->get_canvas();
	RID space_rid = w->get_space();
	w = Ref<World2D>();
	EXPECT_FALSE(VisualServerGlobals::canvas->canvas_owner.owns_rid(canvas));
	EXPECT_EQ(physics_2d->get_space(space_rid), nullptr);
}

TEST_F(ViewportWorld, WorldMakesItsScenarioAndSpaceWithTheProjectDefaults) {
	Ref<World> w = new_world();
	FakePhysicsServer::Space *space = physics->get_space(w->get_space());
	ASSERT_NE(space, nullptr);
	EXPECT_TRUE(space->active);
	EXPECT_FLOAT_EQ(float(space->area_params[PhysicsServer::AREA_PARAM_GRAVITY]), 9.8f);
	EXPECT_EQ(Vector3(space->area_params[PhysicsServer::AREA_PARAM_GRAVITY_VECTOR]), Vector3(0, -1, 0));
	EXPECT_FLOAT_EQ(float(space->area_params[PhysicsServer::AREA_PARAM_LINEAR_DAMP]), 0.1f);
	EXPECT_FLOAT_EQ(float(space->area_params[PhysicsServer::AREA_PARAM_ANGULAR_DAMP]), 0.1f);
	EXPECT_TRUE(w->get_scenario().is_valid());
	EXPECT_EQ(w->get_base_extension(), "world");

	RID space_rid = w->get_space();
	w = Ref<World>();
	EXPECT_EQ(physics->get_space(space_rid), nullptr);
}

// No physics engine runs yet in a real game: worlds keep no space and
// every space query skips.
TEST_F(ViewportWorld, WorldsWithoutPhysicsServersHaveNoSpace) {
	memdelete(physics_2d);
	memdelete(physics);
	physics_2d = nullptr;
	physics = nullptr;
	Ref<World2D> w2d;
	w2d.instance();
	Ref<World> w = new_world();
	EXPECT_FALSE(w2d->get_space().is_valid());
	EXPECT_FALSE(w->get_space().is_valid());
	EXPECT_EQ(w2d->get_direct_space_state(), nullptr);
	EXPECT_EQ(w->get_direct_space_state(), nullptr);
	EXPECT_TRUE(w->get_scenario().is_valid());
	Viewport *v = viewport(root, "V");
	v->set_world(w);
	v->update_worlds();
	root->remove_child(v);
	memdelete(v);
}

TEST_F(ViewportWorld, FindingWorldsThroughParentsAndOwnWorldMode) {
	Viewport *vp = memnew(Viewport);
	EXPECT_TRUE(vp->get_world_2d().is_valid());
	EXPECT_EQ(vp->find_world_2d(), vp->get_world_2d());
	EXPECT_TRUE(vp->get_world().is_null());
	EXPECT_TRUE(vp->find_world().is_null());
	memdelete(vp);

	Ref<World> outer = new_world();
	root->set_world(outer);
	Viewport *inner = viewport(root, "Inner");
	EXPECT_EQ(inner->find_world(), outer);

	inner->set_use_own_world(true);
	Ref<World> own = inner->find_world();
	EXPECT_TRUE(own.is_valid());
	EXPECT_NE(own, outer);
	EXPECT_TRUE(inner->is_using_own_world());
	inner->set_use_own_world(true);
	EXPECT_EQ(inner->find_world(), own);

	// Own-world mode hides a set world until it is switched off.
	Ref<World> set = new_world();
	inner->set_world(set);
	EXPECT_EQ(inner->find_world(), own);
	EXPECT_EQ(inner->get_world(), set);
	EXPECT_EQ(server_record(inner)->scenario, own->get_scenario());
	inner->set_use_own_world(false);
	EXPECT_EQ(inner->find_world(), set);
	EXPECT_EQ(server_record(inner)->scenario, set->get_scenario());
	inner->set_world(Ref<World>());
	EXPECT_EQ(inner->find_world(), outer);
}

// The Part's order: exit notifications, the camera loses, the change, enter
// notifications, the camera becomes current, then the new scenario.
TEST_F(ViewportWorld, ChangingTheWorldMovesNodesAndTheCameraInOrder) {
	Ref<World> first = new_world();
	root->set_world(first);
	Viewport *vp = viewport(root, "VP");
	WorldSpatial *a = spatial(vp, "A");
	spatial(a, "B");
	Viewport *fixed = viewport(vp, "Fixed");
	fixed->set_world(new_world());
	spatial(fixed, "Hidden");
	Viewport *own = viewport(vp, "Own");
	own->set_use_own_world(true);
	spatial(own, "Seen");

	LogCamera *camera = memnew(LogCamera);
	camera->set_name("Cam");
	vp->_camera_set(camera);
	camera->log = &log;
	camera->watched = vp;
	log.clear();

	Ref<World> second = new_world();
	vp->set_world(second);
	EXPECT_EQ(log, (EventLog{ "A 42", "B 42", "Seen 42", "Cam 51", "A 41", "B 41", "Seen 41", "Cam 50" }));
	ASSERT_EQ(camera->scenarios.size(), 2u);
	EXPECT_EQ(camera->scenarios[1], first->get_scenario());
	EXPECT_EQ(server_record(vp)->scenario, second->get_scenario());

	// The same world again does nothing at all.
	log.clear();
	vp->set_world(second);
	EXPECT_TRUE(log.empty());

	vp->_camera_set(nullptr);
	memdelete(camera);
}

TEST_F(ViewportWorld, CamerasRegisterAndTheNextOneTakesOver) {
	Ref<World> w = new_world();
	root->set_world(w);
	Viewport *vp = viewport(root, "VP");
	Camera *outside = memnew(Camera);
	EXPECT_TRUE(vp->_camera_add(outside));
	EXPECT_TRUE(vp->_camera_add(outside));
	vp->_camera_remove(outside);

	// In the tree the first camera to enter becomes current on its own.
	Camera *cams[3];
	for (int i = 0; i < 3; i++) {
		cams[i] = memnew(Camera);
		vp->add_child(cams[i]);
	}
	EXPECT_EQ(vp->get_camera(), cams[0]);
	EXPECT_EQ(server_record(vp)->camera, cams[0]->get_camera());
	EXPECT_FALSE(vp->_camera_add(outside));
	vp->_camera_remove(outside);

	vp->_camera_set(nullptr);
	EXPECT_EQ(server_record(vp)->camera, RID());
	vp->_camera_make_next_current(cams[0]);
	EXPECT_EQ(vp->get_camera(), cams[1]);
	EXPECT_FALSE(cams[2]->is_current());

	// Removing a camera that is not current only drops it from the set.
	vp->_camera_remove(cams[2]);
	EXPECT_EQ(vp->get_camera(), cams[1]);

	// The current one leaving hands over to the next inside the tree.
	vp->remove_child(cams[1]);
	EXPECT_EQ(vp->get_camera(), cams[0]);
	EXPECT_TRUE(cams[1]->is_current());
	memdelete(cams[1]);

	// Removing the current camera empties the slot but leaves the server
	// viewport attached; the camera's own exit handles the rest.
	vp->_camera_remove(cams[0]);
	EXPECT_EQ(vp->get_camera(), nullptr);
	EXPECT_EQ(server_record(vp)->camera, cams[0]->get_camera());
	memdelete(outside);
}

TEST_F(ViewportWorld, ListenersRegisterAndTheNextOneTakesOver) {
	Viewport *vp = viewport(root, "VP");
	Listener *first = memnew(Listener);
	Listener *second = memnew(Listener);
	vp->add_child(first);
	vp->add_child(second);
	EXPECT_EQ(vp->get_listener(), first);
	first->clear_current();
	EXPECT_EQ(vp->get_listener(), second);
	vp->_listener_remove(second);
	EXPECT_EQ(vp->get_listener(), nullptr);
}

TEST_F(ViewportWorld, ReadyMakesTheFirstCameraInTreeOrderCurrent) {
	Viewport *vp = memnew(Viewport);
	vp->set_name("VP");
	Node *holder = memnew(Node);
	vp->add_child(holder);
	Camera *late = memnew(Camera);
	Camera *early = memnew(Camera);
	// Created first, so first in registration order, but later in the tree.
	holder->add_child(late);
	vp->add_child(early);
	vp->move_child(early, 0);
	root->add_child(vp);
	// The first to enter took the viewport; clear and let ready choose.
	vp->_camera_set(nullptr);
	vp->notification(Node::NOTIFICATION_READY);
	EXPECT_EQ(vp->get_camera(), early);
}

TEST_F(ViewportWorld, ReplacingTheWorld2DWarnsForTheParentsAndAnInvalidOne) {
	Viewport *vp = viewport(root, "VP");
	ErrorCapture capture;
	Ref<World2D> before = vp->get_world_2d();
	vp->set_world_2d(root->get_world_2d());
	EXPECT_EQ(vp->get_world_2d(), before);
	vp->set_world_2d(Ref<World2D>());
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Unable to use parent world as world_2d");
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
	EXPECT_EQ(capture.errors[1].text, "Invalid world");
	EXPECT_EQ(capture.errors[1].type, ERR_HANDLER_WARNING);

	Ref<World2D> fresh = vp->get_world_2d();
	ASSERT_TRUE(fresh.is_valid());
	EXPECT_NE(fresh, before);
	EXPECT_FALSE(server_record(vp)->canvas_map.has(before->get_canvas()));
	EXPECT_TRUE(server_record(vp)->canvas_map.has(fresh->get_canvas()));
	List<Viewport *> old_list;
	before->get_viewport_list(&old_list);
	EXPECT_TRUE(old_list.empty());
	List<Viewport *> new_list;
	new_list.push_back(root);
	fresh->get_viewport_list(&new_list);
	EXPECT_EQ(new_list.size(), 2);
	EXPECT_EQ(new_list.back()->get(), vp);
}

TEST_F(ViewportWorld, ViewportNotificationsSkipNestedViewports) {
	Viewport *vp = viewport(root, "VP");
	LogNode *a = add(vp, "A");
	a->on_notification = [this](LogNode *p_node, int p_what) {
		if (p_what == 1001) {
			log.push_back(str(p_node->get_name()) + " got");
		}
	};
	a->log = nullptr;
	Viewport *nested = viewport(a, "Nested");
	LogNode *b = add(nested, "B");
	b->log = nullptr;
	b->on_notification = a->on_notification;
	log.clear();
	vp->_propagate_viewport_notification(vp, 1001);
	EXPECT_EQ(log, EventLog{ "A got" });
}
