// SceneTree: the multiplayer end point. It holds the transport, forwards
// its connection signals, and writes and reads the remote-call packets.
//
// Packet format (integers 32-bit little-endian; texts UTF-8 ending in a
// zero byte, read up to that byte or the packet's end):
//   call     0, target, method name, argument count (1 byte), the values
//   set      1, target, property name, the value
//   announce 2, path id, node path
//   confirm  3, node path
// The target of a call or set is the path id the receiver confirmed, or
// bit 31 plus the offset of the node path text, which then follows the
// values. Values are in the binary Variant encoding.

#include "scene/main/scene_tree.h"

#include "core/error_macros.h"
#include "core/io/marshalls.h"
#include "scene/main/node.h"
#include "scene/main/viewport.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace {

const uint32_t PATH_OFFSET_FLAG = 0x80000000;

// The text from p_from up to its zero byte or the end of the packet.
String _read_text(const uint8_t *p_packet, int p_packet_len, int p_from) {
	int end = p_from;
	while (end < p_packet_len && p_packet[end] != 0) {
		end++;
	}
	return String::utf8(reinterpret_cast<const char *>(p_packet + p_from), end - p_from);
}

} // namespace

// --- The transport ---

void SceneTree::set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_network_peer) {
	if (network_peer.is_valid()) {
		// A transport refused earlier is held with nothing connected: ask
		// first, so detaching it again reports nothing.
		if (network_peer->is_connected("peer_connected", this, "_network_peer_connected")) {
			network_peer->disconnect("peer_connected", this, "_network_peer_connected");
			network_peer->disconnect("peer_disconnected", this, "_network_peer_disconnected");
			network_peer->disconnect("connection_succeeded", this, "_connected_to_server");
			network_peer->disconnect("connection_failed", this, "_connection_failed");
			network_peer->disconnect("server_disconnected", this, "_server_disconnected");
		}
		connected_peers.clear();
		path_get_cache.clear();
		path_sent_cache.clear();
		next_path_cache_id = 1;
	}

	if (p_network_peer.is_valid() && p_network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		ERR_EXPLAIN("Supplied NetworkedNetworkPeer must be connecting or connected.");
		ERR_FAIL_COND(p_network_peer.is_valid() && p_network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);
	}

	network_peer = p_network_peer;
	if (network_peer.is_valid()) {
		network_peer->connect("peer_connected", this, "_network_peer_connected");
		network_peer->connect("peer_disconnected", this, "_network_peer_disconnected");
		network_peer->connect("connection_succeeded", this, "_connected_to_server");
		network_peer->connect("connection_failed", this, "_connection_failed");
		network_peer->connect("server_disconnected", this, "_server_disconnected");
	}
}

Ref<NetworkedMultiplayerPeer> SceneTree::get_network_peer() const {
	return network_peer;
}

bool SceneTree::is_network_server() const {
	ERR_FAIL_COND_V(!network_peer.is_valid(), false);
	return network_peer->is_server();
}

int SceneTree::get_network_unique_id() const {
	ERR_FAIL_COND_V(!network_peer.is_valid(), 0);
	return network_peer->get_unique_id();
}

Vector<int> SceneTree::get_network_connected_peers() const {
	ERR_FAIL_COND_V(!network_peer.is_valid(), Vector<int>());
	Vector<int> ret;
	for (const Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void SceneTree::set_refuse_new_network_connections(bool p_refuse) {
	ERR_FAIL_COND(!network_peer.is_valid());
	network_peer->set_refuse_new_connections(p_refuse);
}

bool SceneTree::is_refusing_new_network_connections() const {
	ERR_FAIL_COND_V(!network_peer.is_valid(), false);
	return network_peer->is_refusing_new_connections();
}

// --- Signal handlers ---

void SceneTree::_network_peer_connected(int p_id) {
	connected_peers.insert(p_id);
	path_get_cache[p_id] = PathGetCache();
	emit_signal("network_peer_connected", p_id);
}

void SceneTree::_network_peer_disconnected(int p_id) {
	connected_peers.erase(p_id);
	// What this tree announced to the peer stays: ids are never reused.
	path_get_cache.erase(p_id);
	emit_signal("network_peer_disconnected", p_id);
}

void SceneTree::_connected_to_server() {
	emit_signal("connected_to_server");
}

void SceneTree::_connection_failed() {
	emit_signal("connection_failed");
}

void SceneTree::_server_disconnected() {
	emit_signal("server_disconnected");
}

// --- Receiving ---

void SceneTree::_network_poll() {
	if (!network_peer.is_valid() || network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		return;
	}
	network_peer->poll();

	// Any handler, of a signal or of a packet, may replace or drop the
	// transport: each pass takes the one held now.
	while (network_peer.is_valid() && network_peer->get_available_packet_count() > 0) {
		// Held for the pass: the packet's bytes belong to this transport
		// even when a handler lets go of it.
		Ref<NetworkedMultiplayerPeer> peer = network_peer;
		int sender = peer->get_packet_peer();
		const uint8_t *packet = nullptr;
		int len = 0;
		if (peer->get_packet(&packet, len) != OK) {
			// The rest waits for the next frame, so a transport that keeps
			// failing cannot hold this one.
			ERR_PRINT("Error getting packet!");
			break;
		}
		rpc_sender_id = sender;
		_network_process_packet(sender, packet, len);
		rpc_sender_id = 0;
	}
}

void SceneTree::_network_process_packet(int p_from, const uint8_t *p_packet, int p_packet_len) {
	ERR_FAIL_COND(p_packet_len < 5);

	switch (p_packet[0]) {
		case NETWORK_COMMAND_CALL:
		case NETWORK_COMMAND_SET:
			_process_call_or_set(p_from, p_packet, p_packet_len);
			break;
		case NETWORK_COMMAND_SIMPLIFY_PATH:
			_process_simplify_path(p_from, p_packet, p_packet_len);
			break;
		case NETWORK_COMMAND_CONFIRM_PATH:
			_process_confirm_path(p_from, p_packet, p_packet_len);
			break;
		default:
			break; // not ours: dropped without a word
	}
}

void SceneTree::_process_call_or_set(int p_from, const uint8_t *p_packet, int p_packet_len) {
	uint32_t target = decode_uint32(&p_packet[1]);
	Node *node = nullptr;

	if (target & PATH_OFFSET_FLAG) {
		int ofs = int(target & ~PATH_OFFSET_FLAG);
		ERR_FAIL_COND(ofs >= p_packet_len);
		String paths = _read_text(p_packet, p_packet_len, ofs);
		node = root->get_node(NodePath(paths));
		if (node == NULL) {
			ERR_EXPLAIN("Failed to get path from RPC: " + paths);
			ERR_FAIL_COND(node == NULL);
		}
	} else {
		Map<int, PathGetCache>::Element *E = path_get_cache.find(p_from);
		ERR_FAIL_COND(!E);
		Map<int, NodeInfo>::Element *F = E->get().nodes.find(int(target));
		ERR_FAIL_COND(!F);
		NodePath path = F->get().path;
		node = root->get_node(path);
		if (node == NULL) {
			ERR_EXPLAIN("Failed to get cached path from RPC: " + String(path));
			ERR_FAIL_COND(node == NULL);
		}
	}

	ERR_FAIL_COND(p_packet_len < 6);

	int len_end = 5;
	while (len_end < p_packet_len && p_packet[len_end] != 0) {
		len_end++;
	}
	ERR_FAIL_COND(len_end >= p_packet_len);
	StringName name = String::utf8(reinterpret_cast<const char *>(&p_packet[5]), len_end - 5);

	if (p_packet[0] == NETWORK_COMMAND_CALL) {
		_process_rpc(node, name, p_from, p_packet, p_packet_len, len_end + 1);
	} else {
		_process_rset(node, name, p_from, p_packet, p_packet_len, len_end + 1);
	}
}

void SceneTree::_process_rpc(Node *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset) {
	if (!p_node->can_call_rpc(p_name, p_from)) {
		return;
	}

	int ofs = p_offset;
	ERR_FAIL_COND(ofs >= p_packet_len);
	int argc = p_packet[ofs];
	ofs++;

	Vector<Variant> args;
	Vector<const Variant *> argp;
	args.resize(argc);
	argp.resize(argc);
	// Whole objects only where the transport's owner opted in: with them a
	// peer can create any class and set its properties.
	bool allow_objects = network_peer.is_valid() && network_peer->is_object_decoding_allowed();

	for (int i = 0; i < argc; i++) {
		ERR_FAIL_COND(ofs >= p_packet_len);
		int vlen = 0;
		Error err = decode_variant(args.ptrw()[i], &p_packet[ofs], p_packet_len - ofs, &vlen, allow_objects);
		ERR_FAIL_COND(err != OK);
		argp.ptrw()[i] = args.ptr() + i;
		ofs += vlen;
	}

	Variant::CallError ce;
	p_node->call(p_name, argp.ptrw(), argc, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		String error = Variant::get_call_error_text(p_node, p_name, argp.ptrw(), argc, ce);
		ERR_PRINT("RPC - " + error);
	}
}

void SceneTree::_process_rset(Node *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset) {
	if (!p_node->can_call_rset(p_name, p_from)) {
		return;
	}

	int ofs = p_offset;
	ERR_FAIL_COND(ofs >= p_packet_len);

	Variant value;
	bool allow_objects = network_peer.is_valid() && network_peer->is_object_decoding_allowed();
	Error err = decode_variant(value, &p_packet[ofs], p_packet_len - ofs, nullptr, allow_objects);
	ERR_FAIL_COND(err != OK);

	bool valid = false;
	p_node->set(p_name, value, &valid);
	if (!valid) {
		ERR_PRINT("Error setting remote property '" + String(p_name) + "', not found in object of type " + p_node->get_class());
	}
}

void SceneTree::_process_simplify_path(int p_from, const uint8_t *p_packet, int p_packet_len) {
	int id = int(decode_uint32(&p_packet[1]));
	String paths = _read_text(p_packet, p_packet_len, 5);
	NodePath path = paths;

	PathGetCache &cache = path_get_cache[p_from];
	if (!cache.nodes.has(id) && cache.nodes.size() >= MAX_ANNOUNCED_PATHS_PER_PEER) {
		// Unconfirmed, the sender goes on sending the full path.
		ERR_EXPLAIN("Peer " + itos(p_from) + " announced more than " + itos(MAX_ANNOUNCED_PATHS_PER_PEER) + " node paths; dropped the announcement of " + paths + ".");
		ERR_FAIL();
	}
	NodeInfo ni;
	ni.path = path;
	ni.instance = 0;
	cache.nodes[id] = ni;

	CharString pname = String(path).utf8();
	int len = pname.length() + 1;
	Vector<uint8_t> packet;
	packet.resize(1 + len);
	packet.ptrw()[0] = NETWORK_COMMAND_CONFIRM_PATH;
	memcpy(&packet.ptrw()[1], pname.get_data(), len);

	network_peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	network_peer->set_target_peer(p_from);
	network_peer->put_packet(packet.ptr(), packet.size());
}

void SceneTree::_process_confirm_path(int p_from, const uint8_t *p_packet, int p_packet_len) {
	String paths = _read_text(p_packet, p_packet_len, 1);
	NodePath path = paths;

	PathSentCache *psc = path_sent_cache.getptr(path);
	ERR_FAIL_COND(!psc);

	Map<int, bool>::Element *E = psc->confirmed_peers.find(p_from);
	ERR_FAIL_COND(!E);
	E->get() = true;
}

// --- Sending ---

void SceneTree::_ensure_packet_cache(int p_size) {
	if (packet_cache.size() < p_size) {
		packet_cache.resize(p_size);
	}
}

void SceneTree::_send_path_announcement(int p_peer, int p_path_id, const CharString &p_path) {
	int len = p_path.length() + 1;
	Vector<uint8_t> packet;
	packet.resize(5 + len);
	packet.ptrw()[0] = NETWORK_COMMAND_SIMPLIFY_PATH;
	encode_uint32(uint32_t(p_path_id), &packet.ptrw()[1]);
	memcpy(&packet.ptrw()[5], p_path.get_data(), len);

	network_peer->set_target_peer(p_peer);
	network_peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	network_peer->put_packet(packet.ptr(), packet.size());
}

// Whether a send to p_to reaches the connected peer p_peer.
static bool _is_addressed(int p_to, int p_peer) {
	if (p_to > 0) {
		return p_peer == p_to;
	}
	return p_to == 0 || -int64_t(p_to) != int64_t(p_peer);
}

// Appends one value at r_ofs, measured first so the buffer grows at most
// once; r_ofs is -1 after a failed encoding.
void SceneTree::_append_value(const Variant &p_value, int &r_ofs) {
	int at = r_ofs;
	r_ofs = -1;
	int len = 0;
	// Objects go whole: the receiver decides whether it takes them.
	Error err = encode_variant(p_value, nullptr, len, false);
	ERR_FAIL_COND(err != OK);
	_ensure_packet_cache(at + len);
	err = encode_variant(p_value, &packet_cache.ptrw()[at], len, false);
	ERR_FAIL_COND(err != OK);
	r_ofs = at + len;
}

// Writes a call or set into packet_cache with the path id as its target;
// the length written, or -1 when a value could not be encoded.
int SceneTree::_write_call_or_set(int p_path_id, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount) {
	CharString name = String(p_name).utf8();
	int name_len = name.length() + 1;
	int ofs = 5 + name_len;
	_ensure_packet_cache(ofs + 1);
	packet_cache.ptrw()[0] = p_set ? NETWORK_COMMAND_SET : NETWORK_COMMAND_CALL;
	encode_uint32(uint32_t(p_path_id), &packet_cache.ptrw()[1]);
	memcpy(&packet_cache.ptrw()[5], name.get_data(), name_len);

	if (p_set) {
		_append_value(*p_arg[0], ofs);
		return ofs;
	}
	packet_cache.ptrw()[ofs] = uint8_t(p_argcount);
	ofs++;
	for (int i = 0; i < p_argcount && ofs >= 0; i++) {
		_append_value(*p_arg[i], ofs);
	}
	return ofs;
}

// Hands the packet of p_len bytes in packet_cache to the peers p_to
// addresses: announcing the path to those that never heard of it, then one
// packet for all when every one has confirmed it, else one per peer.
void SceneTree::_send_packet(const NodePath &p_path, PathSentCache &r_psc, int p_to, bool p_unreliable, int p_len) {
	bool all_confirmed = true;
	Vector<int> to_announce;
	for (const Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		if (!_is_addressed(p_to, E->get())) {
			continue;
		}
		const Map<int, bool>::Element *F = r_psc.confirmed_peers.find(E->get());
		if (!F || !F->get()) {
			all_confirmed = false;
		}
		if (!F) {
			to_announce.push_back(E->get());
		}
	}

	CharString path = String(p_path).utf8();
	for (int i = 0; i < to_announce.size(); i++) {
		_send_path_announcement(to_announce[i], r_psc.id, path);
		// Until it confirms, the peer gets the full path with every packet.
		r_psc.confirmed_peers[to_announce[i]] = false;
	}

	network_peer->set_transfer_mode(p_unreliable ? NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE : NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);

	if (all_confirmed) {
		network_peer->set_target_peer(p_to);
		network_peer->put_packet(packet_cache.ptr(), p_len);
		return;
	}

	int path_len = path.length() + 1;
	_ensure_packet_cache(p_len + path_len);
	memcpy(&packet_cache.ptrw()[p_len], path.get_data(), path_len);
	for (const Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		if (!_is_addressed(p_to, E->get())) {
			continue;
		}
		network_peer->set_target_peer(E->get());
		const Map<int, bool>::Element *F = r_psc.confirmed_peers.find(E->get());
		if (F && F->get()) {
			encode_uint32(uint32_t(r_psc.id), &packet_cache.ptrw()[1]);
			network_peer->put_packet(packet_cache.ptr(), p_len);
		} else {
			encode_uint32(PATH_OFFSET_FLAG | uint32_t(p_len), &packet_cache.ptrw()[1]);
			network_peer->put_packet(packet_cache.ptr(), p_len + path_len);
		}
	}
}

void SceneTree::_rpc(Node *p_from, int p_to, bool p_unreliable, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount) {
	if (network_peer.is_null()) {
		ERR_EXPLAIN("Attempt to remote call/set when networking is not active in SceneTree.");
		ERR_FAIL();
	}
	if (network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTING) {
		ERR_EXPLAIN("Attempt to remote call/set when networking is not connected yet in SceneTree.");
		ERR_FAIL();
	}
	if (network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		ERR_EXPLAIN("Attempt to remote call/set when networking is disconnected.");
		ERR_FAIL();
	}
	if (p_argcount > 255) {
		ERR_EXPLAIN("Too many arguments >255.");
		ERR_FAIL();
	}
	if (p_to != 0) {
		// In 64 bits: the negation of INT_MIN does not fit an int, and no
		// peer has that id.
		int64_t peer = p_to < 0 ? -int64_t(p_to) : int64_t(p_to);
		if (peer > INT32_MAX || !connected_peers.has(int(peer))) {
			int self = network_peer->get_unique_id();
			if (p_to == self) {
				ERR_EXPLAIN("Attempt to remote call/set yourself! unique ID: " + itos(self));
			} else {
				ERR_EXPLAIN("Attempt to remote call unexisting ID: " + itos(p_to));
			}
			ERR_FAIL();
		}
	}

	NodePath from_path = p_from->get_path();
	ERR_FAIL_COND(from_path.is_empty());

	PathSentCache *psc = path_sent_cache.getptr(from_path);
	if (!psc) {
		// Kept even when the packet cannot be written below.
		PathSentCache entry;
		entry.id = next_path_cache_id++;
		path_sent_cache[from_path] = entry;
		psc = path_sent_cache.getptr(from_path);
	}

	int ofs = _write_call_or_set(psc->id, p_set, p_name, p_arg, p_argcount);
	// Writing an object in full reads its properties, which may run script
	// code that sends or drops the transport: look both up again.
	psc = path_sent_cache.getptr(from_path);
	if (ofs < 0 || !psc || network_peer.is_null()) {
		return;
	}
	_send_packet(from_path, *psc, p_to, p_unreliable, ofs);
}
