#include "support/memory_multiplayer_peer.h"

#include "core/os/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

Ref<MemoryMultiplayerPeer> MemoryMultiplayerPeer::create(int p_id) {
	Ref<MemoryMultiplayerPeer> peer;
	peer.instance();
	peer->unique_id = p_id;
	peer->server = p_id == TARGET_PEER_SERVER;
	return peer;
}

void MemoryMultiplayerPeer::link(Ref<MemoryMultiplayerPeer> p_a, Ref<MemoryMultiplayerPeer> p_b) {
	p_a->links.push_back(p_b.ptr());
	p_b->links.push_back(p_a.ptr());
	p_a->queue_signal("peer_connected", p_b->unique_id);
	p_b->queue_signal("peer_connected", p_a->unique_id);
}

void MemoryMultiplayerPeer::unlink(Ref<MemoryMultiplayerPeer> p_a, Ref<MemoryMultiplayerPeer> p_b) {
	p_a->links.erase(std::remove(p_a->links.begin(), p_a->links.end(), p_b.ptr()), p_a->links.end());
	p_b->links.erase(std::remove(p_b->links.begin(), p_b->links.end(), p_a.ptr()), p_b->links.end());
	p_a->queue_signal("peer_disconnected", p_b->unique_id);
	p_b->queue_signal("peer_disconnected", p_a->unique_id);
}

void MemoryMultiplayerPeer::receive(int p_from, const Bytes &p_bytes) {
	Packet packet;
	packet.from = p_from;
	packet.bytes = p_bytes;
	inbox.push_back(packet);
}

void MemoryMultiplayerPeer::queue_signal(const char *p_signal, int p_id) {
	Event event;
	event.signal = p_signal;
	event.id = p_id;
	events.push_back(event);
}

Error MemoryMultiplayerPeer::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	get_packet_calls++;
	if (inbox.empty()) {
		return ERR_UNAVAILABLE;
	}
	if (failing_gets > 0) {
		failing_gets--;
		return ERR_CONNECTION_ERROR;
	}
	current = inbox.front().bytes;
	inbox.pop_front();
	*r_buffer = current.data();
	r_buffer_size = int(current.size());
	return OK;
}

Error MemoryMultiplayerPeer::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	Sent record;
	record.target = target;
	record.mode = mode;
	record.bytes.assign(p_buffer, p_buffer + p_buffer_size);
	sent.push_back(record);

	for (MemoryMultiplayerPeer *other : links) {
		bool addressed = target == 0 || (target > 0 && other->unique_id == target) || (target < 0 && int64_t(other->unique_id) != -int64_t(target));
		if (addressed) {
			other->receive(unique_id, record.bytes);
		}
	}
	return OK;
}

void MemoryMultiplayerPeer::poll() {
	poll_calls++;
	// Handlers may queue more; those wait for the next poll.
	std::vector<Event> pending;
	pending.swap(events);
	for (const Event &event : pending) {
		if (event.id) {
			emit_signal(event.signal.c_str(), event.id);
		} else {
			emit_signal(event.signal.c_str());
		}
	}
}

MemoryMultiplayerPeer::~MemoryMultiplayerPeer() {
	for (MemoryMultiplayerPeer *other : links) {
		other->links.erase(std::remove(other->links.begin(), other->links.end(), this), other->links.end());
	}
}

std::string hex(const MemoryMultiplayerPeer::Bytes &p_bytes) {
	std::string out;
	char pair[4];
	for (size_t i = 0; i < p_bytes.size(); i++) {
		snprintf(pair, sizeof(pair), i ? " %02x" : "%02x", p_bytes[i]);
		out += pair;
	}
	return out;
}

MemoryMultiplayerPeer::Bytes bytes(const std::string &p_spec) {
	MemoryMultiplayerPeer::Bytes out;
	size_t i = 0;
	while (i < p_spec.size()) {
		char c = p_spec[i];
		if (c == ' ') {
			i++;
		} else if (c == '"') {
			size_t end = p_spec.find('"', i + 1);
			out.insert(out.end(), p_spec.begin() + i + 1, p_spec.begin() + end);
			i = end + 1;
		} else {
			out.push_back(uint8_t(strtoul(p_spec.substr(i, 2).c_str(), nullptr, 16)));
			i += 2;
		}
	}
	return out;
}
