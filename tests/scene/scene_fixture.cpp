#include "scene/scene_fixture.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "scene/scene_string_names.h"
#include "servers/visual/visual_server_globals.h"
#include "support/fake_rasterizer.h"
#include "support/stub_script_language.h"
#include "support/utf8_string.h"

namespace {

const char *event_name(int p_what) {
	switch (p_what) {
		case Node::NOTIFICATION_PARENTED:
			return "parented";
		case Node::NOTIFICATION_ENTER_TREE:
			return "enter";
		case Node::NOTIFICATION_MOVED_IN_PARENT:
			return "moved";
		case Node::NOTIFICATION_READY:
			return "ready";
		case Node::NOTIFICATION_EXIT_TREE:
			return "exit";
		case Node::NOTIFICATION_UNPARENTED:
			return "unparented";
		case Node::NOTIFICATION_PAUSED:
			return "paused";
		case Node::NOTIFICATION_UNPAUSED:
			return "unpaused";
	}
	return nullptr;
}

StubScriptLanguage stub_language;

} // namespace

void LogNode::_notification(int p_what) {
	const char *event = event_name(p_what);
	if (log && event) {
		log->push_back(str(get_name()) + " " + event);
	} else if (log && p_what >= 1000) {
		log->push_back(str(get_name()) + " n" + std::to_string(p_what));
	}
	if (on_notification) {
		on_notification(this, p_what);
	}
}

void LogNode::add_child_notify(Node *p_child) {
	if (log) {
		log->push_back(str(get_name()) + " add_child_notify " + str(p_child->get_name()));
	}
}

void LogNode::remove_child_notify(Node *p_child) {
	if (log) {
		log->push_back(str(get_name()) + " remove_child_notify " + str(p_child->get_name()));
	}
}

// --- TestScript ---

bool TestScript::set(const StringName &p_name, const Variant &p_value) {
	auto E = properties.find(str(p_name));
	if (E == properties.end()) {
		return false;
	}
	E->second = p_value;
	return true;
}

bool TestScript::has_method(const StringName &p_method) const {
	return methods.count(str(p_method)) > 0;
}

Variant TestScript::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	auto E = methods.find(str(p_method));
	if (E == methods.end()) {
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}
	r_error.error = Variant::CallError::CALL_OK;
	Node *node = Object::cast_to<Node>(owner);
	if (log && node) {
		log->push_back(str(node->get_name()) + " " + E->first);
	}
	return E->second ? E->second(p_args, p_argcount) : Variant();
}

void TestScript::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

void TestScript::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

bool TestScript::get(const StringName &p_name, Variant &r_ret) const {
	auto E = properties.find(str(p_name));
	if (E == properties.end()) {
		return false;
	}
	r_ret = E->second;
	return true;
}

ScriptLanguage *TestScript::get_language() {
	return &stub_language;
}

// --- SceneTest ---

void SceneTest::SetUpTestSuite() {
	SceneStringNames::create();
	Node::init_node_hrcr();
}

void SceneTest::TearDownTestSuite() {
	SceneStringNames::free();
}

void SceneTest::SetUp() {
	settings = memnew(ProjectSettings);
	// As the node class registration defines them.
	GLOBAL_DEF("node/name_num_separator", 0);
	GLOBAL_DEF("node/name_casing", 0);
	queue = memnew(MessageQueue);
	// Viewports and worlds live on the servers: the real raster server over
	// the recording back end, and the fake physics engines.
	FakeRasterizer::install();
	visual_server = memnew(VisualServerRaster);
	physics = memnew(FakePhysicsServer);
	physics_2d = memnew(FakePhysics2DServer);
	tree = memnew(SceneTree);
	root = tree->get_root();
	tree->init();

	signal_sink = memnew(Object);
	script(signal_sink, { { "_on", [this](const Variant **p_args, int p_argcount) {
							   log.push_back(str(*p_args[p_argcount - 1]));
							   return Variant();
						   } } })
			->log = nullptr;
}

void SceneTest::TearDown() {
	if (tree) {
		tree->finish();
		memdelete(tree);
	}
	memdelete(signal_sink);
	// A test may have taken the physics engines away.
	if (physics_2d) {
		memdelete(physics_2d);
	}
	if (physics) {
		memdelete(physics);
	}
	memdelete(visual_server);
	FakeRasterizer::uninstall();
	memdelete(queue);
	memdelete(settings);
}

LogNode *SceneTest::make(const char *p_name) {
	LogNode *node = memnew(LogNode);
	node->set_name(p_name);
	node->log = &log;
	return node;
}

LogNode *SceneTest::add(Node *p_parent, const char *p_name) {
	LogNode *node = make(p_name);
	p_parent->add_child(node);
	return node;
}

TestScript *SceneTest::script(Object *p_node, const std::map<std::string, TestScript::Method> &p_methods) {
	TestScript *si = memnew(TestScript);
	si->owner = p_node;
	si->log = &log;
	si->methods = p_methods;
	p_node->set_script_instance(si);
	return si;
}

void SceneTest::watch(Object *p_source, const char *p_signal, const std::string &p_label) {
	List<MethodInfo> signals;
	p_source->get_signal_list(&signals);
	bool declared = false;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		declared = declared || E->get().name == p_signal;
	}
	if (!declared) {
		p_source->add_user_signal(MethodInfo(p_signal));
	}
	Vector<Variant> binds;
	binds.push_back(String(p_label.c_str()));
	p_source->connect(p_signal, signal_sink, "_on", binds);
}

VisualServerCanvas::Item *SceneTest::canvas_record(RID p_item) {
	return VisualServerGlobals::canvas->canvas_item_owner.getornull(p_item);
}

VisualServerCanvas::Canvas *SceneTest::canvas_of(RID p_canvas) {
	return VisualServerGlobals::canvas->canvas_owner.getornull(p_canvas);
}

std::vector<int> SceneTest::command_types(RID p_item) {
	std::vector<int> types;
	VisualServerCanvas::Item *item = canvas_record(p_item);
	if (item) {
		for (int i = 0; i < item->commands.size(); i++) {
			types.push_back(item->commands[i]->type);
		}
	}
	return types;
}

void SceneTest::frame() {
	tree->idle(0.016f);
}

std::vector<std::string> names_of(const List<Node *> &p_nodes) {
	std::vector<std::string> names;
	for (const List<Node *>::Element *E = p_nodes.front(); E; E = E->next()) {
		names.push_back(str(E->get()->get_name()));
	}
	return names;
}

std::vector<std::string> names_of(const Vector<Node *> &p_nodes) {
	std::vector<std::string> names;
	for (int i = 0; i < p_nodes.size(); i++) {
		names.push_back(str(p_nodes[i]->get_name()));
	}
	return names;
}
