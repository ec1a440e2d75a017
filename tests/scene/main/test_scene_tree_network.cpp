#include "scene/main/network_fixture.h"

#include "core/os/memory.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <functional>

namespace {

class SceneTreeNetwork : public NetworkTest {};

typedef std::vector<std::string> Lines;

std::string line(const char *p_head, const std::string &p_bytes) {
	return std::string(p_head) + ": " + hex(bytes(p_bytes));
}

const char *const PLAYER = "\"/root/Main/Player\" 00";

// A call (command 0) or set (1) of the name with this payload, carrying the
// full node path: the target is bit 31 plus the path's offset.
Bytes with_path(uint8_t p_command, const char *p_name, const Bytes &p_payload, const char *p_path = "/root/Main/Player") {
	Bytes packet = Bytes{ p_command, 0, 0, 0, 0x80 } + bytes(std::string("\"") + p_name + "\" 00") + p_payload;
	packet[1] = uint8_t(packet.size());
	packet[2] = uint8_t(packet.size() >> 8);
	return packet + bytes(std::string("\"") + p_path + "\" 00");
}

Bytes announce(int p_id, const char *p_path) {
	Bytes id = { uint8_t(p_id), uint8_t(p_id >> 8), uint8_t(p_id >> 16), uint8_t(p_id >> 24) };
	return Bytes{ 2 } + id + bytes(std::string("\"") + p_path + "\" 00");
}

} // namespace

// --- Wire format and the path handshake ---

TEST_F(SceneTreeNetwork, CallIsAnnouncedThenCarriesTheConfirmedId) {
	script2->rpc_modes["jump"] = ScriptInstance::RPC_MODE_REMOTE;
	connect_trees();

	player1->rpc("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{
										line("2 R", std::string("02 01 00 00 00 ") + PLAYER),
										"2 R: 00 0b 00 00 80 6a 75 6d 70 00 00 2f 72 6f 6f 74 2f 4d 61 69 6e 2f 50 6c 61 79 65 72 00",
								}));
	EXPECT_TRUE(log.empty()); // no rule here: nothing runs locally

	tree2->_network_poll();
	EXPECT_EQ(take_sent(peer2), (Lines{ line("1 R", std::string("03 ") + PLAYER) }));
	EXPECT_EQ(log, (EventLog{ "2 jump from 1" }));
	EXPECT_EQ(tree2->get_rpc_sender_id(), 0);

	tree->_network_poll();
	player1->rpc("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{ "0 R: 00 01 00 00 00 6a 75 6d 70 00 00" }));
	tree2->_network_poll();
	EXPECT_EQ(log, (EventLog{ "2 jump from 1", "2 jump from 1" }));
}

TEST_F(SceneTreeNetwork, SetCarriesOneValueAfterTheName) {
	script2->properties["hp"] = 1;
	script2->rset_modes["hp"] = ScriptInstance::RPC_MODE_REMOTE;
	connect_trees();

	player1->rset_unreliable("hp", 7);
	EXPECT_EQ(take_sent(peer1), (Lines{
										line("2 R", std::string("02 01 00 00 00 ") + PLAYER),
										"2 U: " + hex(with_path(1, "hp", encoded(7))),
								}));
	tree2->_network_poll();
	EXPECT_EQ(int(script2->properties["hp"]), 7);
}

TEST_F(SceneTreeNetwork, PeersAreAnnouncedOnceEachInAscendingOrder) {
	Ref<MemoryMultiplayerPeer> peer3 = MemoryMultiplayerPeer::create(3);
	MemoryMultiplayerPeer::link(peer1, peer3);
	MemoryMultiplayerPeer::link(peer1, peer2);
	tree->set_network_peer(peer1);
	tree->_network_poll();

	const std::string full = "00 0b 00 00 80 \"jump\" 00 00 " + std::string(PLAYER);
	const std::string by_id = "00 01 00 00 00 \"jump\" 00 00";
	const Bytes confirm = bytes(std::string("03 ") + PLAYER);

	player1->rpc("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{
										line("2 R", std::string("02 01 00 00 00 ") + PLAYER),
										line("3 R", std::string("02 01 00 00 00 ") + PLAYER),
										line("2 R", full),
										line("3 R", full),
								}));

	// Announced but unconfirmed: no second announcement, the full path again.
	player1->rpc("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{ line("2 R", full), line("3 R", full) }));

	process(tree, 2, confirm);
	player1->rpc("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{ line("2 R", by_id), line("3 R", full) }));

	process(tree, 3, confirm);
	player1->rpc_unreliable("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{ line("0 U", by_id) }));

	// A later peer gets its own announcement; the others keep the id.
	Ref<MemoryMultiplayerPeer> peer4 = MemoryMultiplayerPeer::create(4);
	MemoryMultiplayerPeer::link(peer1, peer4);
	tree->_network_poll();
	player1->rpc("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{
										line("4 R", std::string("02 01 00 00 00 ") + PLAYER),
										line("2 R", by_id),
										line("3 R", by_id),
										line("4 R", full),
								}));

	// Excluding one peer addresses the rest only.
	player1->rpc_id(-4, "jump");
	EXPECT_EQ(take_sent(peer1), (Lines{ line("-4 R", by_id) }));

	// A confirmation from a peer the path was never announced to.
	ErrorCapture capture;
	process(tree, 9, confirm);
	EXPECT_EQ(capture.last().text, "Condition ' !E ' is true.");
}

TEST_F(SceneTreeNetwork, PathIdsFollowFirstUseAndRestartWithANewTransport) {
	tree->set_network_peer(peer1);
	Node *main = player1->get_parent();
	player1->rpc("jump");
	main->rpc("jump");
	root->rpc("jump");
	player1->rpc("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{
										"0 R: 00 01 00 00 00 6a 75 6d 70 00 00",
										"0 R: 00 02 00 00 00 6a 75 6d 70 00 00",
										"0 R: 00 03 00 00 00 6a 75 6d 70 00 00",
										"0 R: 00 01 00 00 00 6a 75 6d 70 00 00",
								}));

	tree->set_network_peer(peer1);
	main->rpc("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{ "0 R: 00 01 00 00 00 6a 75 6d 70 00 00" }));
}

// --- Writer errors ---

TEST_F(SceneTreeNetwork, WriterRefusalsSendNothing) {
	struct Case {
		const char *label;
		std::function<void()> setup;
		int target;
		int argcount;
		const char *explanation;
	};
	Ref<MemoryMultiplayerPeer> connecting = MemoryMultiplayerPeer::create(2);
	connecting->status = NetworkedMultiplayerPeer::CONNECTION_CONNECTING;
	const Case cases[] = {
		{ "no transport", [&] { tree->set_network_peer(Ref<NetworkedMultiplayerPeer>()); }, 0, 0, "Attempt to remote call/set when networking is not active in SceneTree." },
		{ "connecting", [&] { tree->set_network_peer(connecting); }, 0, 0, "Attempt to remote call/set when networking is not connected yet in SceneTree." },
		{ "disconnected", [&] { connect_trees(); peer1->status = NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED; }, 0, 0, "Attempt to remote call/set when networking is disconnected." },
		{ "256 arguments", [&] { connect_trees(); }, 0, 256, "Too many arguments >255." },
		{ "own id", [&] { connect_trees(); }, 1, 0, "Attempt to remote call/set yourself! unique ID: 1" },
		{ "all but self", [&] { connect_trees(); }, -1, 0, "Attempt to remote call unexisting ID: -1" },
		{ "unknown peer", [&] { connect_trees(); }, 7, 0, "Attempt to remote call unexisting ID: 7" },
		{ "all but unknown", [&] { connect_trees(); }, -7, 0, "Attempt to remote call unexisting ID: -7" },
		{ "INT_MIN", [&] { connect_trees(); }, INT32_MIN, 0, "Attempt to remote call unexisting ID: -2147483648" },
	};
	std::vector<Variant> values(256, Variant(1));
	std::vector<const Variant *> args;
	for (const Variant &v : values) {
		args.push_back(&v);
	}
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		peer1->status = NetworkedMultiplayerPeer::CONNECTION_CONNECTED;
		c.setup();
		peer1->sent.clear();
		connecting->sent.clear();
		ErrorCapture capture;
		tree->_rpc(player1, c.target, false, false, "jump", args.data(), c.argcount);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
		EXPECT_EQ(capture.errors[0].explanation, c.explanation);
		EXPECT_TRUE(peer1->sent.empty());
		EXPECT_TRUE(connecting->sent.empty());
		MemoryMultiplayerPeer::unlink(peer1, peer2);
	}
}

TEST_F(SceneTreeNetwork, TwoHundredFiftyFiveArgumentsAreSent) {
	tree->set_network_peer(peer1);
	std::vector<Variant> values(255, Variant(true));
	std::vector<const Variant *> args;
	for (const Variant &v : values) {
		args.push_back(&v);
	}
	tree->_rpc(player1, 0, false, false, "jump", args.data(), 255);
	ASSERT_EQ(peer1->sent.size(), 1u);
	const Bytes &packet = peer1->sent[0].bytes;
	ASSERT_EQ(packet.size(), 11u + 255 * encoded(true).size());
	EXPECT_EQ(packet[10], 255);
}

TEST_F(SceneTreeNetwork, UnencodableValueKeepsThePathEntryAndSendsNothing) {
	tree->set_network_peer(peer1);
	// Nested past the encoder's depth limit.
	Array deep;
	for (int i = 0; i < 300; i++) {
		Array outer;
		outer.push_back(deep);
		deep = outer;
	}
	Variant value = deep;
	const Variant *args[] = { &value };
	ErrorCapture capture;
	tree->_rpc(player1, 0, false, false, "jump", args, 1);
	EXPECT_EQ(capture.last().text, "Condition ' err != OK ' is true.");
	EXPECT_TRUE(peer1->sent.empty());

	// The entry made for the path stays: the next new path gets id 2.
	player1->get_parent()->rpc("jump");
	EXPECT_EQ(take_sent(peer1), (Lines{ "0 R: 00 02 00 00 00 6a 75 6d 70 00 00" }));
}

// --- Reader ---

TEST_F(SceneTreeNetwork, BadPacketsAreReportedAndDropped) {
	script1->rpc_modes["jump"] = ScriptInstance::RPC_MODE_REMOTE;
	script1->properties["hp"] = 5;
	script1->rset_modes["hp"] = ScriptInstance::RPC_MODE_REMOTE;
	player1->rset_config("mp", Node::RPC_MODE_REMOTE);
	player1->rpc_config("absent", Node::RPC_MODE_REMOTE);
	connect_trees();
	process(tree, 2, announce(1, "/root/Main/Player"));
	process(tree, 2, announce(5, "/root/Gone"));
	peer1->sent.clear();

	Variant::CallError not_found;
	not_found.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
	Node *main = player1->get_parent();

	struct Case {
		const char *label;
		int from;
		Bytes packet;
		std::string text; // of the last report; "" for none
		std::string explanation;
	};
	const Case cases[] = {
		{ "4 bytes", 2, bytes("00 01 00 00"), "Condition ' p_packet_len < 5 ' is true.", "" },
		{ "command 4", 2, bytes("04 01 00 00 00"), "", "" },
		{ "command 255", 2, bytes("ff 01 00 00 00 00 00"), "", "" },
		{ "5 bytes", 2, bytes("00 01 00 00 00"), "Condition ' p_packet_len < 6 ' is true.", "" },
		{ "name unterminated", 2, bytes("00 01 00 00 00 \"jump\""), "Condition ' len_end >= p_packet_len ' is true.", "" },
		{ "unknown id", 2, bytes("00 09 00 00 00 \"jump\" 00 00"), "Condition ' !F ' is true.", "" },
		{ "sender without cache", 9, bytes("00 01 00 00 00 \"jump\" 00 00"), "Condition ' !E ' is true.", "" },
		{ "offset past end", 2, bytes("00 0b 00 00 80 \"jump\" 00"), "Condition ' ofs >= p_packet_len ' is true.", "" },
		{ "path not found", 2, bytes("00 0b 00 00 80 \"jump\" 00 00 \"/root/Nope\" 00"), "Condition ' node == __null ' is true.", "Failed to get path from RPC: /root/Nope" },
		{ "cached path gone", 2, bytes("00 05 00 00 00 \"jump\" 00 00"), "Condition ' node == __null ' is true.", "Failed to get cached path from RPC: /root/Gone" },
		{ "count byte missing", 2, bytes("00 01 00 00 00 \"jump\" 00"), "Condition ' ofs >= p_packet_len ' is true.", "" },
		{ "count 3, two values", 2, bytes("00 01 00 00 00 \"jump\" 00 03") + encoded(1) + encoded(2), "Condition ' ofs >= p_packet_len ' is true.", "" },
		{ "value undecodable", 2, bytes("00 01 00 00 00 \"jump\" 00 01 ff 00 00 00"), "Condition ' err != OK ' is true.", "" },
		{ "no rule at all", 2, bytes("00 0b 00 00 80 \"jump\" 00 00 \"/root/Main\" 00"), "RPC from 2 on unauthorized method attempted: jump on base: " + str(String(Variant(main))), "" },
		{ "call error", 2, bytes("00 01 00 00 00 \"absent\" 00 00"), "RPC - " + str(Variant::get_call_error_text(player1, "absent", nullptr, 0, not_found)), "" },
		{ "set value missing", 2, bytes("01 01 00 00 00 \"hp\" 00"), "Condition ' ofs >= p_packet_len ' is true.", "" },
		{ "set undecodable", 2, bytes("01 01 00 00 00 \"hp\" 00 ff 00 00 00"), "Condition ' err != OK ' is true.", "" },
		{ "set unknown property", 2, bytes("01 01 00 00 00 \"mp\" 00") + encoded(3), "Error setting remote property 'mp', not found in object of type LogNode", "" },
		{ "confirm never sent", 2, bytes("03 \"/root/Other\" 00"), "Condition ' !psc ' is true.", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		log.clear();
		ErrorCapture capture;
		process(tree, c.from, c.packet);
		if (c.text.empty()) {
			EXPECT_TRUE(capture.errors.empty());
		} else {
			ASSERT_FALSE(capture.errors.empty());
			EXPECT_EQ(capture.last().text, c.text);
			EXPECT_EQ(capture.last().explanation, c.explanation);
		}
		EXPECT_TRUE(log.empty());
		EXPECT_EQ(int(script1->properties["hp"]), 5);
		EXPECT_TRUE(peer1->sent.empty());
	}
}

TEST_F(SceneTreeNetwork, WholeObjectsAreDecodedOnlyWhereTheTransportAllowsThem) {
	script1->rpc_modes["jump"] = ScriptInstance::RPC_MODE_REMOTE;
	script1->properties["hp"] = 5;
	script1->rset_modes["hp"] = ScriptInstance::RPC_MODE_REMOTE;
	connect_trees();
	Ref<Reference> object;
	object.instance();
	const Bytes call = with_path(0, "jump", Bytes{ 1 } + encoded(object));
	const Bytes set = with_path(1, "hp", encoded(object));

	{
		ErrorCapture capture;
		process(tree, 2, call);
		process(tree, 2, set);
		const std::string refused = "Condition ' !p_allow_objects ' is true. returned: ERR_UNAUTHORIZED";
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ refused, "Condition ' err != OK ' is true.", refused, "Condition ' err != OK ' is true." }));
	}
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(script1->properties["hp"], Variant(5));

	peer1->set_allow_object_decoding(true);
	process(tree, 2, call);
	process(tree, 2, set);
	EXPECT_EQ(log.size(), 1u);
	EXPECT_EQ(script1->properties["hp"].get_type(), Variant::OBJECT);
}

TEST_F(SceneTreeNetwork, SenderIsKnownOnlyWhileAPacketIsHandled) {
	script1->rpc_modes["jump"] = ScriptInstance::RPC_MODE_SYNC;
	script2->rpc_modes["jump"] = ScriptInstance::RPC_MODE_SYNC;
	connect_trees();
	player2->rpc("jump", 4);
	tree->_network_poll();
	EXPECT_EQ(log, (EventLog{ "2 jump 4", "1 jump 4 from 2" }));
	EXPECT_EQ(tree->get_rpc_sender_id(), 0);
}

TEST_F(SceneTreeNetwork, AnnouncementsPerPeerAreCappedWhileCallsGoOn) {
	script1->rpc_modes["jump"] = ScriptInstance::RPC_MODE_REMOTE;
	connect_trees();
	for (int id = 1; id <= SceneTree::MAX_ANNOUNCED_PATHS_PER_PEER; id++) {
		process(tree, 2, announce(id, "/root/Main/Player"));
	}
	EXPECT_EQ(peer1->sent.size(), size_t(SceneTree::MAX_ANNOUNCED_PATHS_PER_PEER));
	peer1->sent.clear();

	{
		ErrorCapture capture;
		process(tree, 2, announce(SceneTree::MAX_ANNOUNCED_PATHS_PER_PEER + 1, "/root/Main/Player"));
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
		EXPECT_EQ(capture.errors[0].explanation, "Peer 2 announced more than 4096 node paths; dropped the announcement of /root/Main/Player.");
		// The dropped id is unknown.
		process(tree, 2, bytes("00 01 10 00 00 \"jump\" 00 00"));
		EXPECT_EQ(capture.last().text, "Condition ' !F ' is true.");
	}
	EXPECT_TRUE(peer1->sent.empty()); // not confirmed

	// Known ids may be announced again, and full paths always work.
	process(tree, 2, announce(7, "/root/Main/Player"));
	EXPECT_EQ(peer1->sent.size(), 1u);
	process(tree, 2, bytes("00 07 00 00 00 \"jump\" 00 00"));
	process(tree, 2, bytes(std::string("00 0b 00 00 80 \"jump\" 00 00 ") + PLAYER));
	EXPECT_EQ(log, (EventLog{ "1 jump", "1 jump" }));

	// Each sender has its own budget, and a reconnection starts afresh.
	MemoryMultiplayerPeer::unlink(peer1, peer2);
	MemoryMultiplayerPeer::link(peer1, peer2);
	tree->_network_poll();
	peer1->sent.clear();
	process(tree, 2, announce(SceneTree::MAX_ANNOUNCED_PATHS_PER_PEER + 1, "/root/Main/Player"));
	EXPECT_EQ(peer1->sent.size(), 1u);
}

// --- Poll ---

TEST_F(SceneTreeNetwork, PollForwardsTheTransportsSignals) {
	watch(tree, "network_peer_connected", "connected");
	watch(tree, "network_peer_disconnected", "disconnected");
	watch(tree, "connected_to_server", "connected_to_server");
	watch(tree, "connection_failed", "connection_failed");
	watch(tree, "server_disconnected", "server_disconnected");
	Ref<MemoryMultiplayerPeer> peer3 = MemoryMultiplayerPeer::create(3);
	MemoryMultiplayerPeer::link(peer1, peer3);
	MemoryMultiplayerPeer::link(peer1, peer2);
	tree->set_network_peer(peer1);
	EXPECT_TRUE(log.empty()); // signals come from inside poll

	tree->_network_poll();
	EXPECT_EQ(log, (EventLog{ "connected", "connected" }));
	EXPECT_EQ(tree->get_network_connected_peers().size(), 2);
	EXPECT_EQ(tree->get_network_connected_peers()[0], 2);

	MemoryMultiplayerPeer::unlink(peer1, peer2);
	peer1->queue_signal("connection_succeeded");
	peer1->queue_signal("connection_failed");
	peer1->queue_signal("server_disconnected");
	log.clear();
	tree->_network_poll();
	EXPECT_EQ(log, (EventLog{ "disconnected", "connected_to_server", "connection_failed", "server_disconnected" }));
	ASSERT_EQ(tree->get_network_connected_peers().size(), 1);
	EXPECT_EQ(tree->get_network_connected_peers()[0], 3);
}

TEST_F(SceneTreeNetwork, PollSkipsADisconnectedTransportAndPollsAConnectingOne) {
	tree->set_network_peer(peer1);
	peer1->status = NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED;
	tree->_network_poll();
	EXPECT_EQ(peer1->poll_calls, 0);
	peer1->status = NetworkedMultiplayerPeer::CONNECTION_CONNECTING;
	tree->_network_poll();
	EXPECT_EQ(peer1->poll_calls, 1);
}

TEST_F(SceneTreeNetwork, FailedFetchStopsReadingUntilTheNextFrame) {
	script1->rpc_modes["jump"] = ScriptInstance::RPC_MODE_REMOTE;
	connect_trees();
	const Bytes call = bytes(std::string("00 0b 00 00 80 \"jump\" 00 00 ") + PLAYER);
	peer1->receive(2, call);
	peer1->receive(2, call);
	peer1->failing_gets = 1;
	peer1->get_packet_calls = 0;
	{
		ErrorCapture capture;
		tree->_network_poll();
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Error getting packet!" }));
	}
	EXPECT_EQ(peer1->get_packet_calls, 1);
	EXPECT_TRUE(log.empty());

	tree->_network_poll();
	EXPECT_EQ(log, (EventLog{ "1 jump from 2", "1 jump from 2" }));
}

TEST_F(SceneTreeNetwork, HandlerThatDropsTheTransportEndsThePoll) {
	Ref<MemoryMultiplayerPeer> only_held_by_tree = MemoryMultiplayerPeer::create(1);
	Ref<MemoryMultiplayerPeer> other = MemoryMultiplayerPeer::create(2);
	MemoryMultiplayerPeer::link(only_held_by_tree, other);
	tree->set_network_peer(only_held_by_tree);
	tree->_network_poll();
	script1->rpc_modes["leave"] = ScriptInstance::RPC_MODE_REMOTE;
	script1->methods["leave"] = [this](const Variant **, int) {
		log.push_back("1 leave");
		tree->set_network_peer(Ref<NetworkedMultiplayerPeer>());
		return Variant();
	};
	const Bytes leave = with_path(0, "leave", Bytes{ 0 });
	only_held_by_tree->receive(2, leave);
	only_held_by_tree->receive(2, leave);
	MemoryMultiplayerPeer *raw = only_held_by_tree.ptr();
	ObjectID id = raw->get_instance_id();
	only_held_by_tree.unref();

	tree->_network_poll();
	EXPECT_FALSE(tree->has_network_peer());
	// The tree held the last reference: the transport is gone with its
	// second packet unread.
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(log, (EventLog{ "1 leave" }));
}

// --- Attaching the transport and the queries ---

TEST_F(SceneTreeNetwork, DisconnectedTransportIsRefusedAfterTheOldOneIsDetached) {
	Ref<MemoryMultiplayerPeer> fresh = MemoryMultiplayerPeer::create(5);
	fresh->status = NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED;
	{
		ErrorCapture capture;
		tree->set_network_peer(fresh);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].explanation, "Supplied NetworkedNetworkPeer must be connecting or connected.");
		EXPECT_EQ(capture.errors[0].text, "Condition ' p_network_peer.is_valid() && p_network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED ' is true.");
	}
	EXPECT_FALSE(tree->has_network_peer());

	connect_trees();
	{
		ErrorCapture capture;
		tree->set_network_peer(fresh);
		EXPECT_EQ(capture.errors.size(), 1u);
	}
	// Still held, but detached and forgotten.
	EXPECT_EQ(tree->get_network_peer(), peer1);
	EXPECT_EQ(tree->get_network_connected_peers().size(), 0);
	MemoryMultiplayerPeer::unlink(peer1, peer2);
	MemoryMultiplayerPeer::link(peer1, peer2);
	tree->_network_poll();
	EXPECT_EQ(tree->get_network_connected_peers().size(), 0);

	// Letting go of a detached transport reports nothing.
	ErrorCapture capture;
	tree->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_FALSE(tree->has_network_peer());
}

TEST_F(SceneTreeNetwork, QueriesForwardToTheTransportAndReportWithoutOne) {
	struct Case {
		const char *label;
		std::function<void()> query;
		const char *text;
	};
	const Case cases[] = {
		{ "is_network_server", [&] { EXPECT_FALSE(tree->is_network_server()); }, "Condition ' !network_peer.is_valid() ' is true. returned: false" },
		{ "get_network_unique_id", [&] { EXPECT_EQ(tree->get_network_unique_id(), 0); }, "Condition ' !network_peer.is_valid() ' is true. returned: 0" },
		{ "get_network_connected_peers", [&] { EXPECT_EQ(tree->get_network_connected_peers().size(), 0); }, "Condition ' !network_peer.is_valid() ' is true. returned: Vector<int>()" },
		{ "set_refuse_new_network_connections", [&] { tree->set_refuse_new_network_connections(true); }, "Condition ' !network_peer.is_valid() ' is true." },
		{ "is_refusing_new_network_connections", [&] { EXPECT_FALSE(tree->is_refusing_new_network_connections()); }, "Condition ' !network_peer.is_valid() ' is true. returned: false" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		ErrorCapture capture;
		c.query();
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.text }));
	}

	tree2->set_network_peer(peer2);
	EXPECT_FALSE(tree2->is_network_server());
	EXPECT_EQ(tree2->get_network_unique_id(), 2);
	tree2->set_refuse_new_network_connections(true);
	EXPECT_TRUE(peer2->is_refusing_new_connections());
	EXPECT_TRUE(tree2->is_refusing_new_network_connections());
	tree->set_network_peer(peer1);
	EXPECT_TRUE(tree->is_network_server());
}
