#include "scene/main/network_fixture.h"

#include "core/os/memory.h"
#include "core/script_language.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class NodeRpc : public NetworkTest {
protected:
	// Sets the rules of "jump" (or of p_name): -1 leaves the table or the
	// script without a mode.
	void rules(int p_table, int p_script, const char *p_name = "jump", bool p_set = false) {
		if (p_set) {
			player1->rset_config(p_name, Node::RPC_MODE_DISABLED);
			if (p_table >= 0) {
				player1->rset_config(p_name, Node::RPCMode(p_table));
			}
			script1->rset_modes.erase(p_name);
			if (p_script >= 0) {
				script1->rset_modes[p_name] = ScriptInstance::RPCMode(p_script);
			}
			return;
		}
		player1->rpc_config(p_name, Node::RPC_MODE_DISABLED);
		if (p_table >= 0) {
			player1->rpc_config(p_name, Node::RPCMode(p_table));
		}
		script1->rpc_modes.erase(p_name);
		if (p_script >= 0) {
			script1->rpc_modes[p_name] = ScriptInstance::RPCMode(p_script);
		}
	}
};

const int NONE = -1;
const int REMOTE = Node::RPC_MODE_REMOTE;
const int SYNC = Node::RPC_MODE_SYNC;
const int MASTER = Node::RPC_MODE_MASTER;
const int SLAVE = Node::RPC_MODE_SLAVE;

} // namespace

// --- Sending: local action and send by mode ---

TEST_F(NodeRpc, ModeDecidesLocalCallAndSend) {
	struct Case {
		const char *label;
		int table, script, master, target;
		bool sent, ran;
	};
	// This tree is peer 1; peer 2 is connected.
	const Case cases[] = {
		{ "table SYNC", SYNC, NONE, 1, 0, true, true },
		{ "table MASTER on the master", MASTER, NONE, 1, 0, false, true },
		{ "table MASTER on the master, to a peer", MASTER, NONE, 1, 2, true, false },
		{ "table MASTER elsewhere", MASTER, NONE, 2, 0, true, false },
		{ "table SLAVE elsewhere", SLAVE, NONE, 2, 0, true, true },
		{ "table SLAVE on the master", SLAVE, NONE, 1, 0, true, false },
		{ "table REMOTE, script SYNC", REMOTE, SYNC, 1, 0, true, true },
		{ "table 7, script SYNC", 7, SYNC, 1, 0, true, true },
		{ "table MASTER elsewhere, script SYNC", MASTER, SYNC, 2, 0, true, true },
		{ "script MASTER on the master", NONE, MASTER, 1, 0, false, true },
		{ "script MASTER elsewhere", NONE, MASTER, 2, 0, true, false },
		{ "script SLAVE elsewhere", NONE, SLAVE, 2, 0, true, true },
		{ "script SLAVE on the master", NONE, SLAVE, 1, 0, true, false },
		{ "script REMOTE", NONE, REMOTE, 1, 0, true, false },
		{ "no rule", NONE, NONE, 1, 0, true, false },
		{ "SYNC to all but the peer", SYNC, NONE, 1, -2, true, true },
		{ "SYNC to the peer", SYNC, NONE, 1, 2, true, false },
	};
	connect_trees();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		rules(c.table, c.script);
		player1->set_network_master(c.master);
		peer1->sent.clear();
		log.clear();
		ErrorCapture capture;
		player1->rpc_id(c.target, "jump", 1);
		EXPECT_TRUE(capture.errors.empty());
		EXPECT_EQ(!peer1->sent.empty(), c.sent);
		EXPECT_EQ(log, c.ran ? EventLog{ "1 jump 1" } : EventLog{});
	}
}

TEST_F(NodeRpc, OwnIdWithSyncFailsToSendAndStillRunsLocally) {
	connect_trees();
	rules(SYNC, NONE);
	ErrorCapture capture;
	player1->rpc_id(1, "jump");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Attempt to remote call/set yourself! unique ID: 1");
	EXPECT_EQ(log, (EventLog{ "1 jump" }));
	EXPECT_TRUE(peer1->sent.empty());

	// Minus the own id addresses every peer but this one: no local call.
	capture.clear();
	log.clear();
	player1->rpc_id(-1, "jump");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Attempt to remote call unexisting ID: -1");
	EXPECT_TRUE(log.empty());
}

TEST_F(NodeRpc, WithoutTransportSyncStillRunsAfterTheFailedSend) {
	rules(SYNC, NONE);
	ErrorCapture capture;
	player1->rpc("jump");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Attempt to remote call/set when networking is not active in SceneTree.");
	EXPECT_EQ(log, (EventLog{ "1 jump" }));
}

TEST_F(NodeRpc, NilEndsTheFixedArguments) {
	tree->set_network_peer(peer1);
	player1->rpc("jump", 1, Variant(), 3);
	ASSERT_EQ(peer1->sent.size(), 1u);
	EXPECT_EQ(hex(peer1->sent[0].bytes), hex(bytes("00 01 00 00 00 \"jump\" 00 01") + encoded(1)));
}

TEST_F(NodeRpc, FailedLocalCallsAreReported) {
	Variant::CallError not_found;
	not_found.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
	const std::string reason = str(Variant::get_call_error_text(player1, "absent", nullptr, 0, not_found));
	connect_trees();

	rules(SYNC, NONE, "absent");
	{
		ErrorCapture capture;
		player1->rpc("absent");
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "rpc() aborted in local call:  - " + reason }));
	}
	rules(NONE, SYNC, "absent");
	{
		ErrorCapture capture;
		player1->rpc("absent");
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "rpc() aborted in script local call:  - " + reason }));
	}
}

TEST_F(NodeRpc, ModeDecidesLocalSetAndSend) {
	struct Case {
		const char *label;
		int table, script, master, target;
		bool sent, set;
	};
	const Case cases[] = {
		{ "table SYNC", SYNC, NONE, 1, 0, true, true },
		{ "table MASTER on the master", MASTER, NONE, 1, 0, false, true },
		{ "table SLAVE elsewhere", SLAVE, NONE, 2, 0, true, true },
		{ "table SLAVE on the master", SLAVE, NONE, 1, 0, true, false },
		{ "table REMOTE, script SYNC", REMOTE, SYNC, 1, 0, true, true },
		{ "script MASTER on the master", NONE, MASTER, 1, 0, false, true },
		{ "script MASTER elsewhere", NONE, MASTER, 2, 0, true, false },
		{ "script SLAVE elsewhere", NONE, SLAVE, 2, 0, true, true },
		{ "no rule", NONE, NONE, 1, 0, true, false },
		{ "SYNC to the peer", SYNC, NONE, 1, 2, true, false },
	};
	connect_trees();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		rules(c.table, c.script, "hp", true);
		player1->set_network_master(c.master);
		script1->properties["hp"] = 0;
		peer1->sent.clear();
		ErrorCapture capture;
		player1->rset_id(c.target, "hp", 9);
		EXPECT_TRUE(capture.errors.empty());
		EXPECT_EQ(!peer1->sent.empty(), c.sent);
		EXPECT_EQ(int(script1->properties["hp"]), c.set ? 9 : 0);
	}
}

TEST_F(NodeRpc, FailedLocalSetIsReportedAndNothingIsSent) {
	connect_trees();
	struct Case {
		int table, script;
		const char *text;
	};
	const Case cases[] = {
		{ SYNC, NONE, "rset() aborted in local set, property not found:  - hp" },
		{ NONE, SYNC, "rset() aborted in local script set, property not found:  - hp" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		rules(c.table, c.script, "hp", true);
		ErrorCapture capture;
		player1->rset("hp", 9);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.text }));
		EXPECT_TRUE(peer1->sent.empty());
	}
}

TEST_F(NodeRpc, OutsideTheTreeNothingHappens) {
	LogNode *loose = make("Loose");
	rules(SYNC, NONE);
	ErrorCapture capture;
	loose->rpc("jump");
	loose->rset("hp", 1);
	EXPECT_FALSE(loose->is_network_master());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !is_inside_tree() ' is true.",
									   "Condition ' !is_inside_tree() ' is true.",
									   "Condition ' !is_inside_tree() ' is true. returned: false",
							   }));
	memdelete(loose);
}

// --- Receiving: who may call ---

TEST_F(NodeRpc, ReceiptRulesDecideWhoMayCallAndSet) {
	struct Case {
		const char *label;
		int table, script, master, from;
		bool allowed;
	};
	const Case cases[] = {
		{ "table REMOTE", REMOTE, NONE, 1, 5, true },
		{ "table SYNC", SYNC, NONE, 1, 5, true },
		{ "table MASTER on the master", MASTER, NONE, 1, 5, true },
		{ "table MASTER elsewhere decides alone", MASTER, REMOTE, 2, 5, false },
		{ "table SLAVE from the master", SLAVE, NONE, 2, 2, true },
		{ "table SLAVE from another peer", SLAVE, NONE, 2, 5, false },
		{ "table SLAVE on the master", SLAVE, NONE, 1, 1, false },
		{ "table 9 leaves it to the script", 9, REMOTE, 1, 5, true },
		{ "script REMOTE", NONE, REMOTE, 1, 5, true },
		{ "script MASTER elsewhere", NONE, MASTER, 2, 5, false },
		{ "script SLAVE from the master", NONE, SLAVE, 2, 2, true },
		{ "script without a mode", NONE, NONE, 1, 5, false },
	};
	connect_trees();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		rules(c.table, c.script);
		rules(c.table, c.script, "hp", true);
		player1->set_network_master(c.master);
		ErrorCapture capture;
		EXPECT_EQ(player1->can_call_rpc("jump", c.from), c.allowed);
		EXPECT_EQ(player1->can_call_rset("hp", c.from), c.allowed);
		EXPECT_TRUE(capture.errors.empty()); // refusals by a rule are silent
	}
}

TEST_F(NodeRpc, NameWithoutAnyRuleIsRefusedWithAReport) {
	connect_trees();
	Node *main = player1->get_parent();
	const std::string base = str(String(Variant(main)));
	ErrorCapture capture;
	EXPECT_FALSE(main->can_call_rpc("jump", 5));
	EXPECT_FALSE(main->can_call_rset("hp", 5));
	// A script mode outside the names counts as no rule.
	rules(NONE, 7);
	EXPECT_FALSE(player1->can_call_rpc("jump", 5));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "RPC from 5 on unauthorized method attempted: jump on base: " + base,
									   "RSET from 5 on unauthorized property attempted: hp on base: " + base,
									   "RPC from 5 on unauthorized method attempted: jump on base: " + str(String(Variant(player1))),
							   }));
}

TEST_F(NodeRpc, PlaceholderScriptRefusesSilentlyAndRunsNothing) {
	connect_trees();
	LogNode *node = add(player1->get_parent(), "Placeholder");
	node->set_script_instance(memnew(PlaceHolderScriptInstance(nullptr, Ref<Script>(), node)));
	ErrorCapture capture;
	EXPECT_FALSE(node->can_call_rpc("jump", 2));
	EXPECT_FALSE(node->can_call_rset("hp", 2));
	node->rpc("jump");
	node->rset("hp", 1);
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_FALSE(peer1->sent.empty());
}

TEST_F(NodeRpc, DisablingAnEntryHandsTheNameBackToTheScript) {
	connect_trees();
	player1->set_network_master(2);
	rules(MASTER, REMOTE);
	EXPECT_FALSE(player1->can_call_rpc("jump", 5));
	player1->rpc_config("jump", Node::RPC_MODE_DISABLED);
	EXPECT_TRUE(player1->can_call_rpc("jump", 5));
	// Disabling a name without an entry changes nothing.
	player1->rpc_config("jump", Node::RPC_MODE_DISABLED);
	EXPECT_TRUE(player1->can_call_rpc("jump", 5));
}

// --- The network master ---

TEST_F(NodeRpc, MasterIsSetOnTheNodeOrItsWholeSubtree) {
	Node *main = player1->get_parent();
	LogNode *below = add(player1, "Below");
	player1->set_network_master(7, false);
	EXPECT_EQ(main->get_network_master(), 1);

	main->set_network_master(3, false);
	EXPECT_EQ(main->get_network_master(), 3);
	EXPECT_EQ(player1->get_network_master(), 7);

	main->set_network_master(4);
	EXPECT_EQ(player1->get_network_master(), 4);
	EXPECT_EQ(below->get_network_master(), 4);
}

TEST_F(NodeRpc, MasterCheckAsksTheTransportsId) {
	{
		ErrorCapture capture;
		EXPECT_FALSE(player1->is_network_master());
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !network_peer.is_valid() ' is true. returned: 0" }));
		player1->set_network_master(0);
		EXPECT_TRUE(player1->is_network_master());
	}
	connect_trees();
	EXPECT_FALSE(player1->is_network_master());
	EXPECT_TRUE(player2->get_network_master() == 1 && !player2->is_network_master());
	player2->set_network_master(2);
	EXPECT_TRUE(player2->is_network_master());
}

// --- Script forms ---

TEST_F(NodeRpc, ScriptFormsCheckTheirArgumentsExactly) {
	enum Form {
		RPC,
		RPC_UNRELIABLE,
		RPC_ID,
		RPC_UNRELIABLE_ID,
	};
	struct Case {
		const char *label;
		Form form;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
	};
	const Variant::CallError::Error TOO_FEW = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	const Variant::CallError::Error INVALID = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
	const Case cases[] = {
		{ "rpc without arguments", RPC, {}, TOO_FEW, 1, Variant::NIL },
		{ "rpc_unreliable without arguments", RPC_UNRELIABLE, {}, TOO_FEW, 1, Variant::NIL },
		{ "rpc with an int", RPC, { 5 }, INVALID, 0, Variant::STRING },
		{ "rpc with a NodePath", RPC_UNRELIABLE, { NodePath("jump") }, INVALID, 0, Variant::STRING },
		{ "rpc_id with one argument", RPC_ID, { 2 }, TOO_FEW, 2, Variant::NIL },
		{ "rpc_unreliable_id with one argument", RPC_UNRELIABLE_ID, { "jump" }, TOO_FEW, 2, Variant::NIL },
		{ "rpc_id with a whole float", RPC_ID, { 2.0, "jump" }, INVALID, 0, Variant::INT },
		{ "rpc_id with a NodePath", RPC_UNRELIABLE_ID, { 2, NodePath("jump") }, INVALID, 1, Variant::STRING },
	};
	connect_trees();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		std::vector<const Variant *> argp;
		for (const Variant &v : c.args) {
			argp.push_back(&v);
		}
		Variant::CallError ce;
		ErrorCapture capture;
		Variant result;
		switch (c.form) {
			case RPC:
				result = player1->_rpc_bind(argp.data(), int(argp.size()), ce);
				break;
			case RPC_UNRELIABLE:
				result = player1->_rpc_unreliable_bind(argp.data(), int(argp.size()), ce);
				break;
			case RPC_ID:
				result = player1->_rpc_id_bind(argp.data(), int(argp.size()), ce);
				break;
			case RPC_UNRELIABLE_ID:
				result = player1->_rpc_unreliable_id_bind(argp.data(), int(argp.size()), ce);
				break;
		}
		EXPECT_TRUE(capture.empty());
		EXPECT_EQ(result.get_type(), Variant::NIL);
		EXPECT_EQ(ce.error, c.error);
		EXPECT_EQ(ce.argument, c.argument);
		if (c.error == INVALID) {
			EXPECT_EQ(ce.expected, c.expected);
		}
		EXPECT_TRUE(peer1->sent.empty());
	}
}

TEST_F(NodeRpc, ScriptFormsSendWithTheirTargetAndMode) {
	connect_trees();
	player1->rpc("jump"); // announces; the confirmation below makes the id usable
	process(tree, 2, bytes("03 \"/root/Main/Player\" 00"));
	peer1->sent.clear();

	const Variant name = "jump", peer = 2, value = Variant(true);
	const Variant *plain[] = { &name, &value };
	const Variant *with_id[] = { &peer, &name, &value };
	Variant::CallError ce;
	player1->_rpc_bind(plain, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	player1->_rpc_unreliable_id_bind(with_id, 3, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	const std::string packet = hex(bytes("00 01 00 00 00 \"jump\" 00 01") + encoded(true));
	ASSERT_EQ(peer1->sent.size(), 2u);
	EXPECT_EQ(hex(peer1->sent[0].bytes), packet);
	EXPECT_EQ(peer1->sent[0].target, 0);
	EXPECT_EQ(peer1->sent[0].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	EXPECT_EQ(hex(peer1->sent[1].bytes), packet);
	EXPECT_EQ(peer1->sent[1].target, 2);
	EXPECT_EQ(peer1->sent[1].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);
}
