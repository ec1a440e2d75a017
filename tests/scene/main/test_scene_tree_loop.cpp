// The main loop's steps in order, quitting, window notifications, pause,
// input, dropped files, font oversampling and idle callbacks.

#include "scene/scene_fixture.h"
#include "support/error_capture.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/script_debugger.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/environment.h"
#include "scene/resources/world.h"

#include <algorithm>

// Start-up registers the tree, so that calls by name (the deferred scene
// change) and its signals find it.
void register_scene_tree_class() {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<Environment>();
		ClassDB::register_class<SceneTree>();
		ClassDB::register_virtual_class<SceneTreeTimer>();
		registered = true;
	}
}

namespace {

EventLog *callback_log = nullptr;

void log_idle_callback() {
	if (callback_log) {
		callback_log->push_back("idle_callback");
	}
}

// Logs the processing notifications it receives.
class StepNode : public Node {
	ZVCLASS(StepNode, Node);

public:
	EventLog *log = nullptr;

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_INTERNAL_PHYSICS_PROCESS || p_what == NOTIFICATION_PHYSICS_PROCESS || p_what == NOTIFICATION_INTERNAL_PROCESS || p_what == NOTIFICATION_PROCESS || p_what == 6 || p_what == 24) {
			log->push_back(String(get_name()).utf8().get_data() + std::string(" ") + std::to_string(p_what));
		}
	}
};

// Links itself into the tree's transform list on request and logs the
// transform notification; may link itself again while notified.
class XformNode : public Node {
	ZVCLASS(XformNode, Node);

public:
	EventLog *log = nullptr;
	SelfList<Node> xform_item;
	bool relink = false;

	void changed() { get_tree()->get_transform_change_list().add(&xform_item); }

	XformNode() :
			xform_item(this) {}

protected:
	void _notification(int p_what) {
		if (p_what == 29) {
			log->push_back(String(get_name()).utf8().get_data() + std::string(" xform"));
			if (relink) {
				relink = false;
				changed();
			}
		}
	}
};

// A remote debugger that counts quit requests.
class QuitCountingDebugger : public ScriptDebugger {
public:
	int quit_requests = 0;
	void debug(ScriptLanguage *p_script, bool p_can_continue) override {}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
	bool is_remote() const override { return true; }
	void request_quit() override { quit_requests++; }
};

class SceneTreeLoop : public SceneTest {
protected:
	void SetUp() override {
		register_scene_tree_class();
		SceneTest::SetUp();
	}

	StepNode *step_node(const char *p_name) {
		StepNode *n = memnew(StepNode);
		n->set_name(p_name);
		n->log = &log;
		return n;
	}

	// A node in "_viewports" that logs what the tree asks of viewports.
	Node *viewport_recorder() {
		Node *rec = memnew(Node);
		rec->set_name("rec");
		script(rec, { { "update_worlds", {} }, { "_vp_input", {} }, { "_vp_unhandled_input", {} }, { "_vp_input_text", {} } });
		root->add_child(rec);
		rec->add_to_group("_viewports");
		return rec;
	}
};

TEST_F(SceneTreeLoop, PhysicsStepAndIdleFrameRunTheirStepsInOrder) {
	static bool registered = false;
	if (!registered) {
		SceneTree::add_idle_callback(log_idle_callback);
		registered = true;
	}
	callback_log = &log;

	StepNode *a = step_node("a");
	a->set_physics_process(true);
	a->set_physics_process_internal(true);
	a->set_process(true);
	a->set_process_internal(true);
	root->add_child(a);
	StepNode *stopped = step_node("stopped");
	stopped->set_pause_mode(Node::PAUSE_MODE_STOP);
	stopped->set_physics_process(true);
	root->add_child(stopped);
	viewport_recorder();
	watch(tree, "physics_frame", "physics_frame");
	watch(tree, "idle_frame", "idle_frame");
	EXPECT_FLOAT_EQ(1.0f, a->get_process_delta_time());

	LogNode *doomed = add(root, "doomed");
	tree->queue_delete(doomed);
	log.clear();

	EXPECT_FALSE(tree->iteration(0.5f));
	EXPECT_EQ(1u, tree->get_frame());
	// "stopped" has no internal processing; it processes when not paused.
	EventLog want = { "physics_frame", "a 26", "a 16", "stopped 16", "rec update_worlds", "doomed exit", "doomed unparented", "idle_callback" };
	EXPECT_EQ(want, log);
	EXPECT_FLOAT_EQ(0.5f, a->get_physics_process_delta_time());

	log.clear();
	tree->set_pause(true);
	log.clear();
	EXPECT_FALSE(tree->idle(0.25f));
	want = { "idle_frame", "rec update_worlds", "idle_callback" };
	EXPECT_EQ(want, log);
	EXPECT_FLOAT_EQ(0.25f, a->get_process_delta_time());
	EXPECT_EQ(1u, tree->get_frame());
	callback_log = nullptr;
}

TEST_F(SceneTreeLoop, FlushesAndScriptHooksSitAtTheirPlaces) {
	XformNode *x = memnew(XformNode);
	x->set_name("x");
	x->log = &log;
	root->add_child(x);
	StepNode *a = step_node("a");
	a->set_physics_process(true);
	a->set_process(true);
	root->add_child(a);
	viewport_recorder();
	script(tree, { { "_iteration", [&](const Variant **, int) {
					   log.push_back("_iteration");
					   // Queued now, run by the step's message-queue flush.
					   tree->call_deferred("emit_signal", "mq");
					   return Variant();
				   } },
						 { "_idle", [&](const Variant **, int) {
							  log.push_back("_idle");
							  tree->call_deferred("emit_signal", "mq");
							  return Variant();
						  } } });
	watch(tree, "mq", "mq");
	watch(tree, "physics_frame", "physics_frame");
	watch(tree, "idle_frame", "idle_frame");
	Ref<SceneTreeTimer> timer = tree->create_timer(0);
	watch(timer.ptr(), "timeout", "timeout");
	LogNode *doomed = add(root, "doomed");
	log.clear();

	x->changed();
	tree->queue_delete(doomed);
	tree->iteration(0.1f);
	EventLog want = { "x xform", "_iteration", "physics_frame", "a 16", "mq", "rec update_worlds", "doomed exit", "doomed unparented" };
	EXPECT_EQ(want, log);

	log.clear();
	tree->idle(0.1f);
	want = { "_idle", "idle_frame", "mq", "a 17", "rec update_worlds", "timeout" };
	EXPECT_EQ(want, log);
}

TEST_F(SceneTreeLoop, TransformFlushRunsNewestFirstAndDefersRelinks) {
	XformNode *x = memnew(XformNode);
	x->set_name("x");
	x->log = &log;
	root->add_child(x);
	XformNode *y = memnew(XformNode);
	y->set_name("y");
	y->log = &log;
	root->add_child(y);
	log.clear();

	x->changed();
	y->changed();
	y->relink = true;
	tree->flush_transform_notifications();
	EXPECT_EQ((EventLog{ "y xform", "x xform" }), log);
	tree->flush_transform_notifications();
	EXPECT_EQ((EventLog{ "y xform", "x xform", "y xform" }), log);
}

TEST_F(SceneTreeLoop, DroppedFilesAreSignalledBeforeTheScriptSeesThem) {
	script(tree, { { "_drop_files", [&](const Variant **, int) {
					   log.push_back("_drop_files");
					   return Variant();
				   } } });
	Object *sink = memnew(Object);
	script(sink, { { "_files", [&](const Variant **p_args, int p_argcount) {
					   PoolStringArray paths = *p_args[0];
					   log.push_back("files_dropped " + std::string(paths[0].utf8().get_data()) + " " + std::to_string(int(*p_args[1])));
					   return Variant();
				   } } });
	tree->connect("files_dropped", sink, "_files");
	Vector<String> files;
	files.push_back("/tmp/a.png");
	log.clear();
	tree->drop_files(files, 2);
	EXPECT_EQ((EventLog{ "files_dropped /tmp/a.png 2", "_drop_files" }), log);
	tree->disconnect("files_dropped", sink, "_files");
	memdelete(sink);
}

TEST_F(SceneTreeLoop, FontOversamplingFollowsTheWindowOverTheRoot) {
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_IGNORE, Size2(512, 300));
	tree->set_use_font_oversampling(true);
	// The window is 1024 wide; the root's canvas believes it is 512.
	EXPECT_FLOAT_EQ(2.0f, DynamicFontAtSize::font_oversampling);
	tree->set_use_font_oversampling(false);
	EXPECT_FLOAT_EQ(1.0f, DynamicFontAtSize::font_oversampling);
}

TEST_F(SceneTreeLoop, AnUnloadableDefaultEnvironmentIsReportedAndConstructionGoesOn) {
	settings->set("rendering/environment/default_environment", "  res://missing_env.tres  ");
	ErrorCapture capture;
	SceneTree *other = memnew(SceneTree);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ("Default Environment as specified in Project Settings (Rendering -> Environment -> Default Environment) could not be loaded.", capture.errors.back().text);
	EXPECT_TRUE(other->get_root()->get_world().is_valid());
	EXPECT_TRUE(other->get_root()->get_world()->get_fallback_environment().is_null());
	memdelete(other);
}

TEST_F(SceneTreeLoop, QuitIsALatchReturnedAfterTheWholeStep) {
	StepNode *a = step_node("a");
	root->add_child(a);
	script(a, { { "_physics_process", [this](const Variant **, int) {
					 tree->quit();
					 return Variant();
				 } } });
	a->set_physics_process(true);
	LogNode *doomed = add(root, "doomed");
	tree->queue_delete(doomed);
	log.clear();

	EXPECT_TRUE(tree->iteration(0.1f));
	EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "doomed exit"));
	a->set_physics_process(false);
	EXPECT_TRUE(tree->iteration(0.1f));
	EXPECT_TRUE(tree->idle(0.1f));
}

TEST_F(SceneTreeLoop, WindowNotifications) {
	StepNode *a = step_node("a");
	root->add_child(a);
	StepNode *b = step_node("b");
	a->add_child(b);

	tree->set_auto_accept_quit(false);
	tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_EQ((EventLog{ "a 6", "b 6" }), log);
	EXPECT_FALSE(tree->iteration(0.1f));

	log.clear();
	tree->notification(MainLoop::NOTIFICATION_TRANSLATION_CHANGED);
	EXPECT_EQ((EventLog{ "a 24", "b 24" }), log);

	LogNode *in = add(root, "in");
	in->add_to_group("input");
	LogNode *out = add(root, "out");
	log.clear();
	in->on_notification = [this](LogNode *p_node, int p_what) {
		if (p_what == MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST) {
			log.push_back("in unfocus");
		}
	};
	out->on_notification = [this](LogNode *p_node, int p_what) {
		if (p_what == MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST) {
			log.push_back("out unfocus");
		}
	};
	tree->notification(MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST);
	EXPECT_EQ((EventLog{ "in unfocus" }), log);

	tree->set_auto_accept_quit(true);
	tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_TRUE(tree->idle(0.1f));
}

TEST_F(SceneTreeLoop, PausingTwiceNotifiesAndStopsPhysicsOnce) {
	add(root, "n");
	log.clear();
	physics->calls.clear();
	physics_2d->calls.clear();
	tree->set_pause(true);
	tree->set_pause(true);
	EXPECT_EQ((EventLog{ "n paused" }), log);
	EXPECT_EQ((std::vector<std::string>{ "set_active false" }), physics->calls);
	EXPECT_EQ((std::vector<std::string>{ "set_active false" }), physics_2d->calls);
	tree->set_pause(false);
	EXPECT_EQ((std::vector<std::string>{ "set_active false", "set_active true" }), physics->calls);
}

TEST_F(SceneTreeLoop, InputReachesUnhandledOnlyWhenNotHandled) {
	viewport_recorder();
	Ref<InputEventKey> key;
	key.instance();
	log.clear();
	tree->input_event(key);
	tree->input_text("x");
	EXPECT_EQ((EventLog{ "rec _vp_input", "rec _vp_unhandled_input", "rec _vp_input_text" }), log);
	EXPECT_EQ(1u, tree->get_event_count());
}

TEST_F(SceneTreeLoop, F8AsksARemoteDebuggerToQuitEvenWhenHandled) {
	Node *rec = viewport_recorder();
	// The game handles every event.
	script(rec, { { "_vp_input", [this](const Variant **, int) {
					  tree->set_input_as_handled();
					  return Variant();
				  } } });
	QuitCountingDebugger debugger;
	struct Case {
		uint32_t scancode;
		bool pressed, echo;
		int quits;
	};
	const Case cases[] = {
		{ KEY_F8, true, false, 1 },
		{ KEY_F8, false, false, 0 },
		{ KEY_F8, true, true, 0 },
		{ KEY_F7, true, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.scancode);
		debugger.quit_requests = 0;
		Ref<InputEventKey> key;
		key.instance();
		key->set_scancode(c.scancode);
		key->set_pressed(c.pressed);
		key->set_echo(c.echo);
		tree->input_event(key);
		EXPECT_EQ(c.quits, debugger.quit_requests);
	}
}

TEST_F(SceneTreeLoop, TheIdleCallbackTableHoldsTwoHundredFiftySix) {
	ErrorCapture capture;
	// Earlier tests may have registered some; fill up to the limit.
	for (int i = 0; i < SceneTree::MAX_IDLE_CALLBACKS + 1; i++) {
		SceneTree::add_idle_callback(log_idle_callback);
	}
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ("Condition ' idle_callback_count >= MAX_IDLE_CALLBACKS ' is true.", capture.errors.back().text);
}

TEST_F(SceneTreeLoop, AnUnrunTreeFreesItsRootAndLeavesNoSingleton) {
	tree->finish();
	memdelete(tree);
	tree = nullptr;
	EXPECT_EQ(nullptr, SceneTree::get_singleton());

	SceneTree *unrun = memnew(SceneTree);
	add(unrun->get_root(), "child");
	memdelete(unrun); // the sanitizer reports a leaked root
	EXPECT_EQ(nullptr, SceneTree::get_singleton());
}

} // namespace
