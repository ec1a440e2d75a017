#ifndef TESTS_SCENE_MAIN_NETWORK_FIXTURE_H
#define TESTS_SCENE_MAIN_NETWORK_FIXTURE_H

// Two scene trees joined by in-memory transports: the fixture's own tree is
// the server (peer 1), a second tree is peer 2. Each holds /root/Main/Player
// with a script whose "jump" method logs "<tree> jump <args>"; a test adds
// the rules it is about.

#include "scene/scene_fixture.h"
#include "support/memory_multiplayer_peer.h"

// A test script that also declares remote-call and remote-set modes.
class RpcScript : public TestScript {
public:
	std::map<std::string, ScriptInstance::RPCMode> rpc_modes;
	std::map<std::string, ScriptInstance::RPCMode> rset_modes;

	RPCMode get_rpc_mode(const StringName &p_method) const override;
	RPCMode get_rset_mode(const StringName &p_variable) const override;
};

class NetworkTest : public SceneTest {
protected:
	SceneTree *tree2 = nullptr;
	Ref<MemoryMultiplayerPeer> peer1;
	Ref<MemoryMultiplayerPeer> peer2;
	LogNode *player1 = nullptr; // /root/Main/Player in `tree`
	LogNode *player2 = nullptr; // the same in tree2
	RpcScript *script1 = nullptr;
	RpcScript *script2 = nullptr;

	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	// Links the two transports, attaches them and polls both trees, so each
	// tree knows the other as connected.
	void connect_trees();
	// Gives p_node an RpcScript whose "jump" logs its arguments (and the
	// sender id, as "from <id>") under p_label.
	RpcScript *rpc_script(Node *p_node, const std::string &p_label);
	// What p_peer sent, as hexadecimal, one line per packet, each led by
	// its target and a mode letter (U unreliable, R reliable), and cleared.
	std::vector<std::string> take_sent(Ref<MemoryMultiplayerPeer> p_peer);
};

typedef MemoryMultiplayerPeer::Bytes Bytes;

// The value in the binary encoding, objects in full.
Bytes encoded(const Variant &p_value);
Bytes operator+(Bytes p_a, const Bytes &p_b);
// Hands the bytes to the tree's packet reader as if p_from had sent them.
void process(SceneTree *p_tree, int p_from, const Bytes &p_packet);

#endif // TESTS_SCENE_MAIN_NETWORK_FIXTURE_H
