// The world's visibility grid, VisibilityNotifier2D and VisibilityEnabler2D.

#include "scene/2d/visibility_notifier_2d.h"

#include "core/class_db.h"
#include "scene/2d/canvas_fixture.h"
#include "scene/resources/world_2d.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

// Stand-ins for the node kinds an enabler drives, under their class names:
// the enabler reaches them by name only.
class RigidBody2D : public Node {
	ZVCLASS(RigidBody2D, Node);

public:
	int mode = 0;
	bool can_sleep = true;
	bool sleeping = false;
	int get_mode() const { return mode; }
	bool is_able_to_sleep() const { return can_sleep; }
	void set_sleeping(bool p_sleeping) { sleeping = p_sleeping; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_mode"), &RigidBody2D::get_mode);
		ClassDB::bind_method(D_METHOD("is_able_to_sleep"), &RigidBody2D::is_able_to_sleep);
		ClassDB::bind_method(D_METHOD("set_sleeping", "sleeping"), &RigidBody2D::set_sleeping);
	}
};

class AnimationPlayer : public Node {
	ZVCLASS(AnimationPlayer, Node);

public:
	bool active = true;
	void set_active(bool p_active) { active = p_active; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_active", "active"), &AnimationPlayer::set_active);
	}
};

class AnimatedSprite : public Node2D {
	ZVCLASS(AnimatedSprite, Node2D);

public:
	bool playing = false;
	void play(const String &p_animation) { playing = true; }
	void stop() { playing = false; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("play", "anim"), &AnimatedSprite::play);
		ClassDB::bind_method(D_METHOD("stop"), &AnimatedSprite::stop);
	}
};

class Particles2D : public Node2D {
	ZVCLASS(Particles2D, Node2D);

public:
	bool emitting = true;
	void set_emitting(bool p_emitting) { emitting = p_emitting; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_emitting", "emitting"), &Particles2D::set_emitting);
	}
};

// Logs its two screen hooks.
class HookedNotifier : public VisibilityNotifier2D {
	ZVCLASS(HookedNotifier, VisibilityNotifier2D);

public:
	EventLog *log = nullptr;

protected:
	void _screen_enter() override { log->push_back("_screen_enter"); }
	void _screen_exit() override { log->push_back("_screen_exit"); }
};

class VisibilityTest : public CanvasTest {
protected:
	void SetUp() override {
		CanvasTest::SetUp();
		ClassDB::register_class<Node2D>();
		ClassDB::register_class<Viewport>();
		ClassDB::register_class<VisibilityNotifier2D>();
		ClassDB::register_class<VisibilityEnabler2D>();
		ClassDB::register_class<HookedNotifier>();
		ClassDB::register_class<RigidBody2D>();
		ClassDB::register_class<AnimationPlayer>();
		ClassDB::register_class<AnimatedSprite>();
		ClassDB::register_class<Particles2D>();
		root->set_size(Size2(1024, 600));
	}

	HookedNotifier *notifier(const Point2 &p_pos) {
		HookedNotifier *n = memnew(HookedNotifier);
		n->log = &log;
		n->set_position(p_pos);
		for (const char *s : { "screen_entered", "screen_exited" }) {
			watch(n, s, s);
		}
		return n;
	}
	// A frame, then the worlds' visibility pass of every viewport. The tree
	// reaches "update_worlds" by name, which needs the viewport's script
	// interface; the test calls it directly so as not to depend on it.
	void step() {
		frame();
		List<Node *> viewports;
		tree->get_nodes_in_group("_viewports", &viewports);
		for (List<Node *>::Element *E = viewports.front(); E; E = E->next()) {
			Object::cast_to<Viewport>(E->get())->update_worlds();
		}
	}
	// A viewport sharing the root's world, seeing (0, 0) to p_size.
	Viewport *second_viewport(const Size2 &p_size) {
		Viewport *vp = memnew(Viewport);
		vp->set_world_2d(root->find_world_2d());
		vp->set_size(p_size);
		root->add_child(vp);
		return vp;
	}
	// Connects a notifier's viewport signals, logging "<signal> <name>".
	void watch_viewports(Object *p_notifier, Viewport *p_vp, const char *p_name) {
		(void)p_vp;
		watch(p_notifier, "viewport_entered", std::string("viewport_entered ") + p_name);
		watch(p_notifier, "viewport_exited", std::string("viewport_exited ") + p_name);
	}
};

} // namespace

// --- Notifier ---

TEST_F(VisibilityTest, FirstAndLastViewportFramesTheScreenState) {
	HookedNotifier *n = notifier(Point2(10, 10));
	EXPECT_EQ(n->get_rect(), Rect2(-10, -10, 20, 20));
	EXPECT_FALSE(n->is_on_screen());
	watch(n, "viewport_entered", "viewport_entered");
	watch(n, "viewport_exited", "viewport_exited");
	root->add_child(n);
	EXPECT_TRUE(log.empty()); // registering calls nothing back

	step();
	EXPECT_EQ(log, (EventLog{ "screen_entered", "_screen_enter", "viewport_entered" }));
	EXPECT_TRUE(n->is_on_screen());

	log.clear();
	Viewport *vp = second_viewport(Size2(50, 50));
	step();
	EXPECT_EQ(log, EventLog{ "viewport_entered" });

	log.clear();
	n->set_position(Point2(900, 10)); // still in the root's view only
	step();
	EXPECT_EQ(log, EventLog{ "viewport_exited" });

	log.clear();
	n->set_position(Point2(5000, 5000));
	step();
	EXPECT_EQ(log, (EventLog{ "viewport_exited", "screen_exited", "_screen_exit" }));
	EXPECT_FALSE(n->is_on_screen());
	(void)vp;
}

TEST_F(VisibilityTest, LeavingTheTreeOnScreenExitsEveryViewportAtOnce) {
	HookedNotifier *n = notifier(Point2(10, 10));
	root->add_child(n);
	second_viewport(Size2(50, 50));
	step();
	watch(n, "viewport_exited", "viewport_exited");
	log.clear();
	root->remove_child(n);
	EXPECT_EQ(log, (EventLog{ "viewport_exited", "viewport_exited", "screen_exited", "_screen_exit" }));
	memdelete(n);
}

TEST_F(VisibilityTest, RectIsInGlobalCoordinatesAndStoredOutsideTheTree) {
	HookedNotifier *n = notifier(Point2(3000, 0));
	n->set_rect(Rect2(-2990, 0, 10, 10)); // outside: stored only
	root->add_child(n);
	step();
	EXPECT_TRUE(n->is_on_screen());
	n->set_rect(Rect2(0, 0, 10, 10));
	step();
	EXPECT_FALSE(n->is_on_screen());
}

TEST_F(VisibilityTest, GridCellsDecideNotRectangles) {
	// Cell 0 spans (-100, 100): a notifier at (-50, -50) shares it with the
	// view at (0, 0) though the rectangles never meet.
	HookedNotifier *n = notifier(Point2(-50, -50));
	n->set_rect(Rect2(0, 0, 10, 10));
	root->add_child(n);
	step();
	EXPECT_TRUE(n->is_on_screen());

	n->set_position(Point2(-150, 0)); // cell -1
	step();
	EXPECT_FALSE(n->is_on_screen());
}

TEST_F(VisibilityTest, WorldChecksReportAndChangeNothing) {
	HookedNotifier *n = notifier(Point2());
	Ref<World2D> world = root->find_world_2d();
	ErrorCapture capture;
	world->_update_notifier(n, Rect2());
	world->_remove_notifier(n);
	root->add_child(n);
	world->_register_notifier(n, Rect2());
	world->_remove_viewport(nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !E ' is true.",
									   "Condition ' !E ' is true.",
									   "Condition ' notifiers.has(p_notifier) ' is true.",
									   "Condition ' !viewports.has(p_viewport) ' is true.",
							   }));
}

// --- Enabler ---

TEST_F(VisibilityTest, EnablerCollectsPausesAndResumesItsScene) {
	Node *scene = add(root, "Scene");
	RigidBody2D *sleepy = memnew(RigidBody2D); // rigid and able to sleep: left alone
	scene->add_child(sleepy);
	RigidBody2D *character = memnew(RigidBody2D);
	character->mode = 2;
	scene->add_child(character);
	AnimationPlayer *player = memnew(AnimationPlayer);
	player->active = false;
	scene->add_child(player);
	AnimatedSprite *sprite = memnew(AnimatedSprite);
	scene->add_child(sprite);
	Node *sub = add(scene, "Sub");
	sub->set_filename("res://sub.tscn");
	Particles2D *inner = memnew(Particles2D); // inside an instanced scene
	sub->add_child(inner);

	VisibilityEnabler2D *e = memnew(VisibilityEnabler2D);
	scene->add_child(e);
	EXPECT_FALSE(sleepy->sleeping);
	EXPECT_TRUE(character->sleeping);
	EXPECT_FALSE(player->active);
	EXPECT_TRUE(inner->emitting);

	step(); // on screen: everything collected runs, earlier states forgotten
	EXPECT_FALSE(character->sleeping);
	EXPECT_TRUE(player->active);
	EXPECT_TRUE(sprite->playing);

	e->set_position(Point2(5000, 5000));
	step();
	EXPECT_TRUE(character->sleeping);
	EXPECT_FALSE(sprite->playing);

	// Removed while paused: resumed, then forgotten.
	scene->remove_child(sprite);
	EXPECT_TRUE(sprite->playing);
	memdelete(sprite);
	step();

	scene->remove_child(e);
	EXPECT_FALSE(character->sleeping);
	EXPECT_FALSE(character->is_connected("tree_exiting", e, "_node_removed"));
	memdelete(e);
}

TEST_F(VisibilityTest, FreezeFlagOffLeavesBodiesAlone) {
	RigidBody2D *character = memnew(RigidBody2D);
	character->mode = 2;
	root->add_child(character);
	VisibilityEnabler2D *e = memnew(VisibilityEnabler2D);
	e->set_enabler(VisibilityEnabler2D::ENABLER_FREEZE_BODIES, false);
	root->add_child(e);
	EXPECT_FALSE(character->sleeping);
}

TEST_F(VisibilityTest, ParentProcessingFollowsTheScreenAndComesBackOnExit) {
	for (bool on_screen : { false, true }) {
		SCOPED_TRACE(on_screen);
		Node *parent = add(root, "P");
		parent->set_process(true);
		parent->set_physics_process(true);
		VisibilityEnabler2D *e = memnew(VisibilityEnabler2D);
		e->set_enabler(VisibilityEnabler2D::ENABLER_PARENT_PROCESS, true);
		e->set_enabler(VisibilityEnabler2D::ENABLER_PARENT_PHYSICS_PROCESS, true);
		e->set_position(on_screen ? Point2() : Point2(5000, 5000));
		parent->add_child(e);
		EXPECT_FALSE(parent->is_processing());
		step();
		EXPECT_EQ(parent->is_processing(), on_screen);
		EXPECT_EQ(parent->is_physics_processing(), on_screen);

		parent->remove_child(e);
		EXPECT_TRUE(parent->is_processing());
		EXPECT_TRUE(parent->is_physics_processing());
		memdelete(e);
		root->remove_child(parent);
		memdelete(parent);
	}
}

TEST_F(VisibilityTest, EnablerIndexesAreRefused) {
	VisibilityEnabler2D *e = memnew(VisibilityEnabler2D);
	ErrorCapture capture;
	e->set_enabler(VisibilityEnabler2D::Enabler(6), true);
	EXPECT_FALSE(e->is_enabler_enabled(VisibilityEnabler2D::Enabler(6)));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_enabler=6 out of size (ENABLER_MAX=6)", "Index p_enabler=6 out of size (ENABLER_MAX=6)" }));
	EXPECT_EQ(e->get("process_parent"), Variant(false));
	EXPECT_EQ(e->get("pause_animated_sprites"), Variant(true));
	EXPECT_EQ(e->get_configuration_warning(), String());
	memdelete(e);
}
