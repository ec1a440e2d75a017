#include "scene/scene_fixture.h"

#include "core/os/input_event.h"
#include "core/os/memory.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class SceneTreeGroups : public SceneTest {
protected:
	// Joins "g" and logs "<name> f(<arguments>)" for each call of f, and
	// nothing else.
	LogNode *member(Node *p_parent, const char *p_name, std::function<void()> p_also = nullptr) {
		LogNode *n = memnew(LogNode);
		n->set_name(p_name);
		p_parent->add_child(n);
		std::string name = p_name;
		TestScript *si = script(n, { { "f", [this, name, p_also](const Variant **p_args, int p_argcount) {
										  std::string args;
										  for (int i = 0; i < p_argcount; i++) {
											  args += (i ? "," : "") + str(*p_args[i]);
										  }
										  log.push_back(name + " f(" + args + ")");
										  if (p_also) {
											  p_also();
										  }
										  return Variant();
									  } } });
		si->log = nullptr;
		n->add_to_group("g");
		return n;
	}

	std::vector<std::string> members(const char *p_group) {
		List<Node *> nodes;
		tree->get_nodes_in_group(p_group, &nodes);
		return names_of(nodes);
	}
};

} // namespace

TEST_F(SceneTreeGroups, MembersAreListedInTreeOrder) {
	LogNode *b = member(root, "B");
	LogNode *a = member(root, "A");
	member(a, "A1");
	root->move_child(b, 1);
	EXPECT_EQ(members("g"), (std::vector<std::string>{ "A", "A1", "B" }));
	Array listed = tree->_get_nodes_in_group("g");
	ASSERT_EQ(listed.size(), 3);
	EXPECT_EQ(Object::cast_to<Node>(listed[0].operator Object *()), a);
	EXPECT_EQ(tree->_get_nodes_in_group("none").size(), 0);

	for (const char *name : { "A1", "A", "B" }) {
		root->find_node(name, true, false)->remove_from_group("g");
	}
	EXPECT_FALSE(tree->has_group("g"));
}

TEST_F(SceneTreeGroups, CallFlagsChooseOrderAndTiming) {
	LogNode *a = member(root, "A");
	member(a, "A1");
	member(root, "B");

	tree->call_group_flags(SceneTree::GROUP_CALL_REVERSE | SceneTree::GROUP_CALL_REALTIME, "g", "f", 1);
	EXPECT_EQ(log, (EventLog{ "B f(1)", "A1 f(1)", "A f(1)" }));

	log.clear();
	tree->call_group("g", "f", 2);
	tree->call_group_flags(SceneTree::GROUP_CALL_REVERSE, "g", "f", 3);
	EXPECT_TRUE(log.empty());
	queue->flush();
	EXPECT_EQ(log, (EventLog{ "A f(2)", "A1 f(2)", "B f(2)", "B f(3)", "A1 f(3)", "A f(3)" }));

	log.clear();
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME | SceneTree::GROUP_CALL_MULTILEVEL, "g", "f", 4);
	EXPECT_EQ(log, (EventLog{ "A f(4)", "A1 f(4)", "B f(4)" }));

	// The arguments end at the first Nil; a member without the method is
	// passed over without a message.
	LogNode *plain = add(root, "Plain");
	plain->add_to_group("g");
	log.clear();
	ErrorCapture capture;
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "f", 1, Variant(), 3);
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "missing", "f", 1);
	EXPECT_EQ(log, (EventLog{ "A f(1)", "A1 f(1)", "B f(1)" }));
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(SceneTreeGroups, UniqueCallsMergeUntilTheFlush) {
	member(root, "A");
	member(root, "B");
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "f", 1);
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE | SceneTree::GROUP_CALL_REVERSE, "g", "f", 2);
	queue->flush();
	EXPECT_TRUE(log.empty());
	tree->_flush_ugc();
	EXPECT_EQ(log, (EventLog{ "A f(1)", "B f(1)" }));

	log.clear();
	tree->_flush_ugc();
	EXPECT_TRUE(log.empty());

	// UNIQUE with REALTIME is an immediate call.
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE | SceneTree::GROUP_CALL_REALTIME, "g", "f", 3);
	EXPECT_EQ(log, (EventLog{ "A f(3)", "B f(3)" }));
}

TEST_F(SceneTreeGroups, AMergedCallDuringTheFlushIsRefused) {
	member(root, "A", [this]() { tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "f", 9); });
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "f", 1);
	ErrorCapture capture;
	tree->_flush_ugc();
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' ugc_locked ' is true." }));
	log.clear();
	tree->_flush_ugc();
	EXPECT_TRUE(log.empty());
}

TEST_F(SceneTreeGroups, PassesSurviveMembersLeavingAndJoining) {
	LogNode *b = nullptr;
	LogNode *c = nullptr;
	member(root, "A", [&]() {
		if (b) {
			memdelete(b); // freed before its turn
			b = nullptr;
			root->remove_child(c); // leaves and comes back
			root->add_child(c);
			member(root, "New");
		}
	});
	b = member(root, "B");
	c = member(root, "C");

	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "f");
	EXPECT_EQ(log, (EventLog{ "A f()" }));

	log.clear();
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "f");
	EXPECT_EQ(log, (EventLog{ "A f()", "C f()", "New f()" }));
}

TEST_F(SceneTreeGroups, DeferredCallsToFreedMembersAreDropped) {
	member(root, "A");
	LogNode *b = member(root, "B");
	tree->call_group("g", "f", 1);
	memdelete(b);
	ErrorCapture capture;
	queue->flush();
	EXPECT_EQ(log, (EventLog{ "A f(1)" }));
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(SceneTreeGroups, MovingANodeReordersGroupsOfItsWholeSubtree) {
	LogNode *x = add(root, "X");
	LogNode *y = add(root, "Y");
	member(x, "x1");
	member(y, "y1");
	x->log = nullptr;
	y->log = nullptr;
	log.clear();
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "f");
	root->move_child(x, 1);
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "f");
	EXPECT_EQ(log, (EventLog{ "x1 f()", "y1 f()", "y1 f()", "x1 f()" }));
}

TEST_F(SceneTreeGroups, NotifyAndSetReachEveryMember) {
	LogNode *a = add(root, "A");
	LogNode *b = add(root, "B");
	TestScript *sa = script(a, {});
	TestScript *sb = script(b, {});
	sa->properties["p"] = 0;
	sb->properties["p"] = 0;
	a->add_to_group("g");
	b->add_to_group("g");
	log.clear();

	tree->notify_group_flags(SceneTree::GROUP_CALL_REALTIME | SceneTree::GROUP_CALL_REVERSE, "g", 1001);
	tree->notify_group("g", 1002);
	EXPECT_EQ(log, (EventLog{ "B n1001", "A n1001" }));
	queue->flush();
	EXPECT_EQ(log, (EventLog{ "B n1001", "A n1001", "A n1002", "B n1002" }));

	tree->set_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "p", 5);
	EXPECT_EQ(int(sa->properties["p"]), 5);
	tree->set_group("g", "p", 6);
	EXPECT_EQ(int(sb->properties["p"]), 5);
	queue->flush();
	EXPECT_EQ(int(sa->properties["p"]), 6);
	EXPECT_EQ(int(sb->properties["p"]), 6);
}

TEST_F(SceneTreeGroups, InputStopsOnceHandledAndSkipsPausedMembers) {
	Ref<InputEvent> event;
	event.instance();
	std::vector<std::string> got;
	auto taker = [&](const char *p_name, bool p_handle) {
		LogNode *n = make(p_name);
		std::string name = p_name;
		TestScript *si = script(n, { { "_input", [&, name, p_handle](const Variant **p_args, int p_argcount) {
										  got.push_back(name + (p_argcount == 1 && p_args[0]->operator Object *() == event.ptr() ? " event" : " ?"));
										  if (p_handle) {
											  tree->set_input_as_handled();
										  }
										  return Variant();
									  } } });
		si->log = nullptr;
		root->add_child(n); // ready turns input processing on
		return n;
	};
	taker("First", false);
	taker("Handles", true);
	LogNode *paused_out = taker("Stopped", false);
	taker("Last", false);
	paused_out->set_pause_mode(Node::PAUSE_MODE_STOP);
	LogNode *runs = Object::cast_to<LogNode>(root->get_node(NodePath("Last")));
	runs->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	Object::cast_to<LogNode>(root->get_node(NodePath("Handles")))->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->set_pause(true);

	const String group = "_vp_input" + itos(root->get_instance_id());
	tree->_call_input_pause(group, "_input", event);
	EXPECT_EQ(got, (std::vector<std::string>{ "Last event", "Handles event" }));
	EXPECT_TRUE(tree->is_input_handled());
}

TEST_F(SceneTreeGroups, RegistrationReports) {
	LogNode *a = add(root, "A");
	a->add_to_group("g");
	ErrorCapture capture;
	SceneTree::Group *first = nullptr;
	for (int i = 0; i < 2; i++) {
		SceneTree::Group *entry = tree->add_to_group("h", a);
		first = first ? first : entry;
		EXPECT_EQ(entry, first);
	}
	tree->remove_from_group("none", a);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: &E->get()");
	EXPECT_EQ(capture.errors[0].explanation, "Already in group: h");
	EXPECT_EQ(capture.errors[1].text, "Condition ' !E ' is true.");
	tree->remove_from_group("h", a);
	EXPECT_FALSE(tree->has_group("h"));
}

TEST_F(SceneTreeGroups, ScriptEntriesCheckTheirArguments) {
	member(root, "A");
	const Variant flags_int = SceneTree::GROUP_CALL_REALTIME;
	const Variant flags_float = 2.7;
	const Variant flags_text = "2";
	const Variant group = "g";
	const Variant method = "f";
	const Variant one = 1, two = 2, three = 3, four = 4, five = 5, six = 6;
	struct Case {
		bool flagged; // _call_group_flags rather than _call_group
		std::vector<const Variant *> args;
		const char *error; // "" when the call goes through
	};
	const Case cases[] = {
		{ true, { &flags_int, &group }, "Condition ' p_argcount < 3 ' is true. returned: Variant()" },
		{ true, { &flags_text, &group, &method }, "Condition ' !p_args[0]->is_num() ' is true. returned: Variant()" },
		{ true, { &flags_int, &one, &method }, "Condition ' p_args[1]->get_type() != Variant::STRING ' is true. returned: Variant()" },
		{ true, { &flags_int, &group, &one }, "Condition ' p_args[2]->get_type() != Variant::STRING ' is true. returned: Variant()" },
		{ true, { &flags_float, &group, &method, &one, &two, &three, &four, &five, &six }, "" },
		{ false, { &group }, "Condition ' p_argcount < 2 ' is true. returned: Variant()" },
		{ false, { &one, &method }, "Condition ' p_args[0]->get_type() != Variant::STRING ' is true. returned: Variant()" },
		{ false, { &group, &one }, "Condition ' p_args[1]->get_type() != Variant::STRING ' is true. returned: Variant()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.error);
		log.clear();
		ErrorCapture capture;
		Variant::CallError error;
		error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		std::vector<const Variant *> args = c.args;
		Variant result = c.flagged ? tree->_call_group_flags(args.data(), int(args.size()), error)
								   : tree->_call_group(args.data(), int(args.size()), error);
		EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(result.get_type(), Variant::NIL);
		if (*c.error) {
			EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.error }));
			EXPECT_TRUE(log.empty());
		} else {
			EXPECT_TRUE(capture.errors.empty());
			EXPECT_EQ(log, (EventLog{ "A f(1,2,3,4,5)" }));
		}
	}
}
