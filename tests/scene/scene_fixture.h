#ifndef TESTS_SCENE_FIXTURE_H
#define TESTS_SCENE_FIXTURE_H

// The set-up shared by the scene test programs. The core comes from the core
// fixture's environment (add core/core_fixture.cpp to the program). Per test
// suite: the scene names and the "@" name serial, as start-up makes them.
// Per test: fresh project settings (with the node settings registration
// defines), a message queue, the raster server over the recording back end,
// fake physics engines and a running SceneTree with its root viewport.
//
// Nodes that log their tree notifications (LogNode) and a script instance of
// the stub language whose methods are test functions (TestScript) let a
// test read what happened, in order, from one EventLog.

#include "core/message_queue.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_raster.h"
#include "support/fake_physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

typedef std::vector<std::string> EventLog;

// Logs "<name> <event>" for the notifications of the tree passes
// ("parented", "enter", "moved", "ready", "exit", "unparented", "paused",
// "unpaused") and for custom notifications from 1000 up ("n<number>").
class LogNode : public Node {
	ZVCLASS(LogNode, Node);

protected:
	void _notification(int p_what);

public:
	EventLog *log = nullptr;
	// Runs after the notification is logged, to act from inside it.
	std::function<void(LogNode *, int)> on_notification;

protected:
	// Logged as "<name> add_child_notify <child>" and so on.
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;
};

// A script instance whose methods are test functions. Every call of a
// method it has is logged as "<owner name> <method>" (the multilevel forms
// too); a method it lacks answers "method not found", as scripts do.
class TestScript : public ScriptInstance {
public:
	typedef std::function<Variant(const Variant **, int)> Method;

	Object *owner = nullptr;
	EventLog *log = nullptr;
	std::map<std::string, Method> methods;
	// Properties the script has, with their values.
	std::map<std::string, Variant> properties;

	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;

	bool has_method(const StringName &p_method) const override;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	using ScriptInstance::call;
	using ScriptInstance::call_multilevel;
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void notification(int p_notification) override {}
	Object *get_owner() override { return owner; }
	ScriptLanguage *get_language() override;
};

class SceneTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	MessageQueue *queue = nullptr;
	VisualServerRaster *visual_server = nullptr;
	FakePhysicsServer *physics = nullptr;
	FakePhysics2DServer *physics_2d = nullptr;
	SceneTree *tree = nullptr;
	Viewport *root = nullptr;
	EventLog log;

	static void SetUpTestSuite();
	static void TearDownTestSuite();
	void SetUp() override;
	void TearDown() override;

	// A logging node with that name, not yet in any tree.
	LogNode *make(const char *p_name);
	// A logging node with that name, added under p_parent.
	LogNode *add(Node *p_parent, const char *p_name);
	// Gives p_node a test script with these methods (each may be empty: it
	// then only logs) and returns it; the node owns it.
	TestScript *script(Object *p_node, const std::map<std::string, TestScript::Method> &p_methods);
	// Logs p_label each time p_source emits p_signal; the signal is
	// declared on p_source when its class does not declare it.
	void watch(Object *p_source, const char *p_signal, const std::string &p_label);

	// The canvas part's record of a canvas item or canvas made through the
	// visual server, with the commands the item holds; null for others.
	VisualServerCanvas::Item *canvas_record(RID p_item);
	VisualServerCanvas::Canvas *canvas_of(RID p_canvas);
	// The types of the item's commands, in order.
	std::vector<int> command_types(RID p_item);
	// One idle step of the tree: message-queue and group-call flushes,
	// transform notifications, the worlds' visibility pass.
	void frame();

private:
	Object *signal_sink = nullptr;
};

// The names of the nodes, in list order.
std::vector<std::string> names_of(const List<Node *> &p_nodes);
std::vector<std::string> names_of(const Vector<Node *> &p_nodes);

#endif // TESTS_SCENE_FIXTURE_H
