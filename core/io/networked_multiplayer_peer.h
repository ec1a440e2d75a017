#ifndef NETWORKED_MULTIPLAYER_PEER_H
#define NETWORKED_MULTIPLAYER_PEER_H

// The addressed packet peer that a multiplayer game runs over. Every peer of
// a game has a positive id, the server always 1; before each put_packet the
// caller picks a target and a transfer mode, which stay in effect for later
// sends. The five connection signals are emitted from inside poll, on the
// thread that polls.

#include "core/io/packet_peer.h"
#include "core/type_info.h"

class NetworkedMultiplayerPeer : public PacketPeer {
	ZVCLASS(NetworkedMultiplayerPeer, PacketPeer);

protected:
	static void _bind_methods();

public:
	// Targets: 0 every other peer, a positive id that peer, a negative id
	// every other peer except the one whose id is its absolute value.
	enum {
		TARGET_PEER_BROADCAST = 0,
		TARGET_PEER_SERVER = 1,
	};

	enum TransferMode {
		TRANSFER_MODE_UNRELIABLE,
		TRANSFER_MODE_UNRELIABLE_ORDERED,
		TRANSFER_MODE_RELIABLE,
	};

	enum ConnectionStatus {
		CONNECTION_DISCONNECTED,
		CONNECTION_CONNECTING,
		CONNECTION_CONNECTED,
	};

	// Mode and target of the following put_packet calls.
	virtual void set_transfer_mode(TransferMode p_mode) = 0;
	virtual TransferMode get_transfer_mode() const = 0;
	virtual void set_target_peer(int p_peer_id) = 0;

	// The sender of the packet that the next get_packet hands out.
	virtual int get_packet_peer() const = 0;

	virtual bool is_server() const = 0;

	// Takes in what arrived, queues received packets and emits the signals.
	virtual void poll() = 0;

	// This peer's own id; 1 on a server.
	virtual int get_unique_id() const = 0;

	// While set, a server turns connecting clients away.
	virtual void set_refuse_new_connections(bool p_enable) = 0;
	virtual bool is_refusing_new_connections() const = 0;

	virtual ConnectionStatus get_connection_status() const = 0;

	NetworkedMultiplayerPeer() {}
};

VARIANT_ENUM_CAST(NetworkedMultiplayerPeer::TransferMode);
VARIANT_ENUM_CAST(NetworkedMultiplayerPeer::ConnectionStatus);

#endif // NETWORKED_MULTIPLAYER_PEER_H
