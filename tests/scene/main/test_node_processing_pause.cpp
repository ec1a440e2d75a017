#include "scene/scene_fixture.h"

#include "core/os/memory.h"
#include "core/ustring.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class NodeProcessingPause : public SceneTest {
protected:
	bool in_group(Node *p_node, const String &p_group) {
		List<Node *> members;
		tree->get_nodes_in_group(p_group, &members);
		for (const List<Node *>::Element *E = members.front(); E; E = E->next()) {
			if (E->get() == p_node) {
				return true;
			}
		}
		return false;
	}
};

} // namespace

TEST_F(NodeProcessingPause, ScriptCallbacksSwitchProcessingOnBeforeReady) {
	LogNode *n = make("N");
	std::vector<bool> seen_in_ready;
	std::vector<Variant> process_args;
	script(n, {
					  { "_ready", [&](const Variant **, int) {
						   seen_in_ready = { n->is_processing_input(), n->is_processing_unhandled_input(), n->is_processing_unhandled_key_input(), n->is_processing(), n->is_physics_processing() };
						   return Variant();
					   } },
					  { "_process", [&](const Variant **p_args, int p_argcount) {
						   process_args.clear();
						   for (int i = 0; i < p_argcount; i++) {
							   process_args.push_back(*p_args[i]);
						   }
						   return Variant();
					   } },
					  { "_input", nullptr },
					  { "_physics_process", nullptr },
			  });
	root->add_child(n);
	EXPECT_EQ(seen_in_ready, (std::vector<bool>{ true, false, false, true, true }));
	EXPECT_TRUE(in_group(n, "idle_process"));
	EXPECT_TRUE(in_group(n, "physics_process"));

	log.clear();
	tree->_notify_group_pause("idle_process", Node::NOTIFICATION_PROCESS);
	tree->_notify_group_pause("physics_process", Node::NOTIFICATION_PHYSICS_PROCESS);
	EXPECT_EQ(log, (EventLog{ "N _process", "N _physics_process" }));
	ASSERT_EQ(process_args.size(), 1u);
	EXPECT_EQ(double(process_args[0]), 1.0);

	n->set_process(false);
	EXPECT_FALSE(in_group(n, "idle_process"));
	EXPECT_FALSE(tree->has_group("idle_process"));
}

TEST_F(NodeProcessingPause, ProcessingSwitchesAreGroupsInsideAndOutside) {
	struct Case {
		void (Node::*set)(bool);
		bool (Node::*get)() const;
		const char *group;
	};
	const Case cases[] = {
		{ &Node::set_process, &Node::is_processing, "idle_process" },
		{ &Node::set_physics_process, &Node::is_physics_processing, "physics_process" },
		{ &Node::set_process_internal, &Node::is_processing_internal, "idle_process_internal" },
		{ &Node::set_physics_process_internal, &Node::is_physics_processing_internal, "physics_process_internal" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.group);
		LogNode *n = make("N");
		(n->*c.set)(true);
		EXPECT_TRUE((n->*c.get)());
		EXPECT_TRUE(n->is_in_group(c.group));
		root->add_child(n);
		EXPECT_TRUE(in_group(n, c.group));
		root->remove_child(n);
		EXPECT_TRUE(n->is_in_group(c.group));
		(n->*c.set)(false);
		EXPECT_FALSE(n->is_in_group(c.group));
		memdelete(n);
	}
}

TEST_F(NodeProcessingPause, InputSwitchesJoinTheViewportsGroupsOnlyInsideTheTree) {
	struct Case {
		void (Node::*set)(bool);
		bool (Node::*get)() const;
		const char *prefix;
	};
	const Case cases[] = {
		{ &Node::set_process_input, &Node::is_processing_input, "_vp_input" },
		{ &Node::set_process_unhandled_input, &Node::is_processing_unhandled_input, "_vp_unhandled_input" },
		{ &Node::set_process_unhandled_key_input, &Node::is_processing_unhandled_key_input, "_vp_unhandled_key_input" },
	};
	const String id = itos(root->get_instance_id());
	for (const Case &c : cases) {
		SCOPED_TRACE(c.prefix);
		const String group = String(c.prefix) + id;
		LogNode *n = make("N");
		(n->*c.set)(true);
		EXPECT_TRUE((n->*c.get)());
		EXPECT_FALSE(n->is_in_group(group));

		root->add_child(n);
		EXPECT_TRUE(n->is_in_group(group));
		EXPECT_TRUE(in_group(n, group));
		(n->*c.set)(false);
		EXPECT_FALSE(tree->has_group(group));
		(n->*c.set)(true);
		EXPECT_TRUE(in_group(n, group));

		root->remove_child(n);
		EXPECT_FALSE(n->is_in_group(group));
		EXPECT_FALSE(tree->has_group(group));
		EXPECT_TRUE((n->*c.get)());
		memdelete(n);
	}
}

TEST_F(NodeProcessingPause, PausedNodesFollowTheNearestOwnMode) {
	LogNode *proc = add(root, "Proc");
	LogNode *under_proc = add(proc, "UnderProc");
	LogNode *plain = add(root, "Plain");
	LogNode *under_plain = add(plain, "UnderPlain");
	LogNode *stop = add(root, "Stop");
	LogNode *mid = add(stop, "Mid");
	LogNode *leaf = add(mid, "Leaf");
	proc->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	stop->set_pause_mode(Node::PAUSE_MODE_STOP);
	mid->set_pause_mode(Node::PAUSE_MODE_PROCESS);

	const std::vector<LogNode *> nodes = { proc, under_proc, plain, under_plain, stop, mid, leaf };
	auto can = [&]() {
		std::vector<bool> result;
		for (LogNode *n : nodes) {
			result.push_back(n->can_process());
		}
		return result;
	};
	EXPECT_EQ(can(), std::vector<bool>(7, true));

	tree->set_pause(true);
	EXPECT_EQ(can(), (std::vector<bool>{ true, true, false, false, false, true, true }));

	// No propagation is needed between STOP and PROCESS.
	proc->set_pause_mode(Node::PAUSE_MODE_STOP);
	EXPECT_FALSE(under_proc->can_process());
	proc->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	EXPECT_TRUE(under_proc->can_process());

	// Back to inheriting: the subtree has no owner of its mode any more.
	proc->set_pause_mode(Node::PAUSE_MODE_INHERIT);
	EXPECT_FALSE(proc->can_process());
	EXPECT_FALSE(under_proc->can_process());
	// A mode set below a STOP node owns its own subtree.
	mid->set_pause_mode(Node::PAUSE_MODE_INHERIT);
	EXPECT_FALSE(leaf->can_process());
	mid->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	EXPECT_TRUE(leaf->can_process());

	// A node entering later finds its owner.
	LogNode *late = add(mid, "Late");
	EXPECT_TRUE(late->can_process());
}

TEST_F(NodeProcessingPause, PauseNotifiesOncePerChange) {
	LogNode *n = add(root, "N");
	log.clear();
	tree->set_pause(true);
	tree->set_pause(true);
	tree->set_pause(false);
	EXPECT_EQ(log, (EventLog{ "N paused", "N unpaused" }));
	EXPECT_FALSE(tree->is_paused());
	(void)n;
}

TEST_F(NodeProcessingPause, OutsideATreeNothingProcesses) {
	LogNode *stray = make("Stray");
	EXPECT_EQ(stray->get_process_delta_time(), 0.0f);
	EXPECT_EQ(stray->get_physics_process_delta_time(), 0.0f);
	ErrorCapture capture;
	EXPECT_FALSE(stray->can_process());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true. returned: false" }));
	stray->set_pause_mode(Node::PAUSE_MODE_STOP);
	EXPECT_EQ(stray->get_pause_mode(), Node::PAUSE_MODE_STOP);

	root->add_child(stray);
	EXPECT_EQ(stray->get_process_delta_time(), 1.0f);
	EXPECT_EQ(stray->get_physics_process_delta_time(), 1.0f);
	tree->set_pause(true);
	EXPECT_FALSE(stray->can_process());
}

TEST_F(NodeProcessingPause, PausedGroupNotificationsSkipStoppedMembers) {
	LogNode *runs = add(root, "Runs");
	LogNode *stops = add(root, "Stops");
	runs->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	runs->add_to_group("g");
	stops->add_to_group("g");
	tree->set_pause(true);
	log.clear();
	tree->_notify_group_pause("g", 1001);
	EXPECT_EQ(log, (EventLog{ "Runs n1001" }));
}
