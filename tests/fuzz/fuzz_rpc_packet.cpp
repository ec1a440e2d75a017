// The scene tree's remote-call packet reader, over packets from a peer.
// Byte 0 picks the sender (peers 2 and 3 are connected, 4 is not); the rest
// is a run of packets, each led by its 2-byte little-endian length (the
// last one takes what is left). Every input gets a fresh tree holding
// /root/Main/Player with table rules, a script with its own rules, and an
// in-memory transport; whole objects stay refused, as by default.

#include "fuzz_common.h"

#include "core/message_queue.h"
#include "core/os/memory.h"
#include "core/script_language.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"
#include "servers/visual/visual_server_raster.h"
#include "support/fake_rasterizer.h"
#include "support/memory_multiplayer_peer.h"

#include <cstdlib>

namespace {

// Methods take any arguments; properties are what was set.
class FuzzScript : public ScriptInstance {
public:
	Object *owner = nullptr;
	Map<StringName, Variant> properties;

	bool set(const StringName &p_name, const Variant &p_value) override {
		if (!properties.has(p_name)) {
			return false;
		}
		properties[p_name] = p_value;
		return true;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		const Map<StringName, Variant>::Element *E = properties.find(p_name);
		if (!E) {
			return false;
		}
		r_ret = E->get();
		return true;
	}
	bool has_method(const StringName &p_method) const override { return String(p_method) != "absent"; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (!has_method(p_method)) {
			r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		return p_argcount ? *p_args[0] : Variant();
	}
	using ScriptInstance::call;
	void notification(int p_notification) override {}
	Object *get_owner() override { return owner; }
	RPCMode get_rpc_mode(const StringName &p_method) const override {
		String m = p_method;
		return m == "jump" ? RPC_MODE_REMOTE : m == "sync" ? RPC_MODE_SYNC : m == "slave" ? RPC_MODE_SLAVE : m == "odd" ? RPCMode(7) : RPC_MODE_DISABLED;
	}
	RPCMode get_rset_mode(const StringName &p_variable) const override {
		return String(p_variable) == "hp" ? RPC_MODE_REMOTE : RPC_MODE_DISABLED;
	}
};

MessageQueue *queue = nullptr;
VisualServer *visual_server = nullptr;

void scene_cleanup() {
	if (queue) {
		memdelete(queue);
		queue = nullptr;
	}
	if (visual_server) {
		memdelete(visual_server);
		visual_server = nullptr;
		FakeRasterizer::uninstall();
	}
	SceneStringNames::free();
}

void scene_init() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	fuzz_init_settings();
	SceneStringNames::create();
	Node::init_node_hrcr();
	queue = memnew(MessageQueue);
	// The root viewport and its world need a visual server: the real one
	// over the test back end, which logs nothing here so a long run holds
	// its memory flat.
	FakeRasterizer::install(false);
	visual_server = memnew(VisualServerRaster);
	// Registered after the core's clean-up, so it runs before it.
	atexit(scene_cleanup);
}

Node *add_node(Node *p_parent, const char *p_name) {
	Node *node = memnew(Node);
	node->set_name(p_name);
	p_parent->add_child(node);
	return node;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	scene_init();
	if (p_size < 1) {
		return 0;
	}
	const int sender = 2 + p_data[0] % 3;

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *main = add_node(tree->get_root(), "Main");
	main->rpc_config("jump", Node::RPC_MODE_MASTER);
	main->rset_config("hp", Node::RPC_MODE_SYNC);
	Node *player = add_node(main, "Player");
	player->rpc_config("table", Node::RPC_MODE_REMOTE);
	player->rpc_config("slave", Node::RPC_MODE_SLAVE);
	player->rset_config("mp", Node::RPC_MODE_REMOTE);
	player->set_network_master(2);
	FuzzScript *script = memnew(FuzzScript);
	script->owner = player;
	script->properties["hp"] = 5;
	player->set_script_instance(script);

	Ref<MemoryMultiplayerPeer> peer = MemoryMultiplayerPeer::create(1);
	tree->set_network_peer(peer);
	tree->_network_peer_connected(2);
	tree->_network_peer_connected(3);

	size_t at = 1;
	while (at < p_size) {
		size_t len = p_size - at;
		if (len >= 2) {
			size_t want = size_t(p_data[at]) | (size_t(p_data[at + 1]) << 8);
			at += 2;
			len = want < p_size - at ? want : p_size - at;
		} else {
			at = p_size - len;
		}
		tree->_network_process_packet(sender, p_data + at, int(len));
		at += len;
	}

	tree->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	tree->finish();
	memdelete(tree);
	return 0;
}
