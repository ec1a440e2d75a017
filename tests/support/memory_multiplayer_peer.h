#ifndef TESTS_MEMORY_MULTIPLAYER_PEER_H
#define TESTS_MEMORY_MULTIPLAYER_PEER_H

// MemoryMultiplayerPeer: a multiplayer transport in memory, the test double
// of NetworkedMultiplayerPeer. Peers joined with link() hand each other
// their packets at once and in order, and learn of each other at their next
// poll(), which is where a real transport reports connections. Every
// put_packet is logged with the target and mode in force, so a test reads
// the exact bytes a sender wrote.
//
//   Ref<MemoryMultiplayerPeer> a = MemoryMultiplayerPeer::create(1);
//   Ref<MemoryMultiplayerPeer> b = MemoryMultiplayerPeer::create(2);
//   MemoryMultiplayerPeer::link(a, b);
//   tree_a->set_network_peer(a); // each tree sees the other at its poll
//
// It declares no class of its own, so the class database files it under
// NetworkedMultiplayerPeer and finds the transport's signals there.

#include "core/io/networked_multiplayer_peer.h"
#include "core/reference.h"

#include <deque>
#include <string>
#include <vector>

class MemoryMultiplayerPeer : public NetworkedMultiplayerPeer {
public:
	typedef std::vector<uint8_t> Bytes;

	struct Sent {
		int target = 0;
		TransferMode mode = TRANSFER_MODE_RELIABLE;
		Bytes bytes;
	};

	struct Packet {
		int from = 0;
		Bytes bytes;
	};

	// What this peer sent, oldest first; tests may clear it.
	std::vector<Sent> sent;
	// What waits for get_packet, oldest first.
	std::deque<Packet> inbox;

	int unique_id = 1;
	bool server = false;
	ConnectionStatus status = CONNECTION_CONNECTED;
	// get_packet fails this many times (the packet stays queued).
	int failing_gets = 0;
	int get_packet_calls = 0;
	int poll_calls = 0;

	// A connected peer with that id; id 1 is a server.
	static Ref<MemoryMultiplayerPeer> create(int p_id);

	// Each reports the other connected at its next poll; unlink reports the
	// disconnection likewise.
	static void link(Ref<MemoryMultiplayerPeer> p_a, Ref<MemoryMultiplayerPeer> p_b);
	static void unlink(Ref<MemoryMultiplayerPeer> p_a, Ref<MemoryMultiplayerPeer> p_b);

	// Queues bytes as if p_from had sent them.
	void receive(int p_from, const Bytes &p_bytes);
	// Emits the signal, with the id when p_id is not 0, at the next poll.
	void queue_signal(const char *p_signal, int p_id = 0);

	int get_available_packet_count() const override { return int(inbox.size()); }
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override { return 1 << 24; }

	void set_transfer_mode(TransferMode p_mode) override { mode = p_mode; }
	TransferMode get_transfer_mode() const override { return mode; }
	void set_target_peer(int p_peer_id) override { target = p_peer_id; }
	int get_target_peer() const { return target; }
	int get_packet_peer() const override { return inbox.empty() ? 0 : inbox.front().from; }
	bool is_server() const override { return server; }
	void poll() override;
	int get_unique_id() const override { return unique_id; }
	void set_refuse_new_connections(bool p_enable) override { refusing = p_enable; }
	bool is_refusing_new_connections() const override { return refusing; }
	ConnectionStatus get_connection_status() const override { return status; }

	~MemoryMultiplayerPeer();

private:
	struct Event {
		std::string signal;
		int id = 0;
	};

	int target = 0;
	TransferMode mode = TRANSFER_MODE_RELIABLE;
	bool refusing = false;
	std::vector<MemoryMultiplayerPeer *> links;
	std::vector<Event> events;
	Bytes current; // the packet get_packet handed out last
};

// The bytes as lower-case hexadecimal pairs separated by blanks.
std::string hex(const MemoryMultiplayerPeer::Bytes &p_bytes);
// Bytes from a mix of hexadecimal pairs and "quoted text" (the text without
// its zero byte): bytes("02 01 00 00 00 \"/root\" 00").
MemoryMultiplayerPeer::Bytes bytes(const std::string &p_spec);

#endif // TESTS_MEMORY_MULTIPLAYER_PEER_H
