#include "scene/main/network_fixture.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/os/memory.h"
#include "support/utf8_string.h"

ScriptInstance::RPCMode RpcScript::get_rpc_mode(const StringName &p_method) const {
	auto E = rpc_modes.find(str(p_method));
	return E == rpc_modes.end() ? RPC_MODE_DISABLED : E->second;
}

ScriptInstance::RPCMode RpcScript::get_rset_mode(const StringName &p_variable) const {
	auto E = rset_modes.find(str(p_variable));
	return E == rset_modes.end() ? RPC_MODE_DISABLED : E->second;
}

void NetworkTest::SetUpTestSuite() {
	SceneTest::SetUpTestSuite();
	// The transport's signals reach the tree's handlers by name.
	if (!ClassDB::class_exists("SceneTree")) {
		ClassDB::register_class<SceneTree>();
	}
}

void NetworkTest::SetUp() {
	SceneTest::SetUp();
	tree2 = memnew(SceneTree);
	tree2->init();

	player1 = add(add(root, "Main"), "Player");
	player2 = add(add(tree2->get_root(), "Main"), "Player");
	script1 = rpc_script(player1, "1");
	script2 = rpc_script(player2, "2");

	peer1 = MemoryMultiplayerPeer::create(1);
	peer2 = MemoryMultiplayerPeer::create(2);
	log.clear();
}

void NetworkTest::TearDown() {
	tree2->finish();
	memdelete(tree2);
	peer1.unref();
	peer2.unref();
	SceneTest::TearDown();
}

void NetworkTest::connect_trees() {
	MemoryMultiplayerPeer::link(peer1, peer2);
	tree->set_network_peer(peer1);
	tree2->set_network_peer(peer2);
	tree->_network_poll();
	tree2->_network_poll();
}

RpcScript *NetworkTest::rpc_script(Node *p_node, const std::string &p_label) {
	RpcScript *si = memnew(RpcScript);
	si->owner = p_node;
	EventLog *events = &log;
	si->methods["jump"] = [events, p_label, p_node](const Variant **p_args, int p_argcount) {
		std::string line = p_label + " jump";
		for (int i = 0; i < p_argcount; i++) {
			line += " " + str(*p_args[i]);
		}
		int sender = p_node->get_tree()->get_rpc_sender_id();
		if (sender) {
			line += " from " + std::to_string(sender);
		}
		events->push_back(line);
		return Variant();
	};
	p_node->set_script_instance(si);
	return si;
}

std::vector<std::string> NetworkTest::take_sent(Ref<MemoryMultiplayerPeer> p_peer) {
	std::vector<std::string> lines;
	for (const MemoryMultiplayerPeer::Sent &s : p_peer->sent) {
		const char *mode = s.mode == NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE ? "R" : s.mode == NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE ? "U" : "O";
		lines.push_back(std::to_string(s.target) + " " + mode + ": " + hex(s.bytes));
	}
	p_peer->sent.clear();
	return lines;
}

Bytes encoded(const Variant &p_value) {
	int len = 0;
	encode_variant(p_value, nullptr, len, false);
	Bytes out(len);
	encode_variant(p_value, out.data(), len, false);
	return out;
}

Bytes operator+(Bytes p_a, const Bytes &p_b) {
	p_a.insert(p_a.end(), p_b.begin(), p_b.end());
	return p_a;
}

void process(SceneTree *p_tree, int p_from, const Bytes &p_packet) {
	p_tree->_network_process_packet(p_from, p_packet.data(), int(p_packet.size()));
}
