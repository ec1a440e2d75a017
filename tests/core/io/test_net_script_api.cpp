#include "core/io/ip.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"

#include "core/class_db.h"
#include "core/core_fixture.h"
#include "drivers/unix/packet_peer_udp_posix.h"
#include "drivers/unix/stream_peer_tcp_posix.h"
#include "drivers/unix/tcp_server_posix.h"
#include "support/error_capture.h"
#include "support/polling.h"

#include "drivers/unix/net_test_helpers.h"

#include <gtest/gtest.h>

namespace {

// The platform's sockets for one test, as the OS installs them.
struct ScopedSockets {
	ScopedSockets() {
		StreamPeerTCPPosix::make_default();
		TCPServerPosix::make_default();
		PacketPeerUDPPosix::make_default();
	}
	~ScopedSockets() {
		StreamPeerTCP::_create = nullptr;
		TCP_Server::_create = nullptr;
		PacketPeerUDP::_create = nullptr;
	}
};

// Resolves nothing, without any lookup.
class NoNamesResolver : public IP {
public:
	IP_Address _resolve_hostname(const String &p_hostname, Type p_type) override { return IP_Address(); }
	void get_local_addresses(List<IP_Address> *r_addresses) const override {}
};

template <class T>
Ref<T> script_new(const char *p_class) {
	return Ref<T>(Object::cast_to<T>(ClassDB::instance(p_class)));
}

} // namespace

TEST(NetScriptApi, WithoutFactoriesNothingIsMade) {
	// Other tests of the program may have left the platform's in place.
	ScopedSockets{};
	EXPECT_EQ(StreamPeerTCP::create(), nullptr);
	EXPECT_TRUE(StreamPeerTCP::create_ref().is_null());
	EXPECT_EQ(TCP_Server::create(), nullptr);
	EXPECT_EQ(PacketPeerUDP::create(), nullptr);
	EXPECT_TRUE(PacketPeerUDP::create_ref().is_null());
	EXPECT_TRUE(TCP_Server::create_ref().is_null());
	EXPECT_EQ(ClassDB::instance("StreamPeerTCP"), nullptr);
}

TEST(NetScriptApi, TcpConnectsByAddressTextOverTheLoopback) {
	ScopedSockets sockets;
	Ref<TCP_Server> server = script_new<TCP_Server>("TCP_Server");
	ASSERT_TRUE(server.is_valid());
	int port = net_test::free_port(SOCK_STREAM);
	// The default bind address is the wildcard.
	ASSERT_EQ(int(server->call("listen", port)), OK);
	EXPECT_EQ((Object *)server->call("take_connection"), nullptr);

	Ref<StreamPeerTCP> client = script_new<StreamPeerTCP>("StreamPeerTCP");
	ASSERT_TRUE(client.is_valid());
	EXPECT_EQ(int(client->call("get_status")), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(String(client->call("get_connected_host")), "");
	ASSERT_EQ(int(client->call("connect_to_host", "127.0.0.1", port)), OK);
	int status = client->call("get_status");
	EXPECT_TRUE(status == StreamPeerTCP::STATUS_CONNECTING || status == StreamPeerTCP::STATUS_CONNECTED) << status;
	ASSERT_TRUE(net_test::wait_until([&]() { return int(client->call("get_status")) == StreamPeerTCP::STATUS_CONNECTED; }));
	EXPECT_EQ(String(client->call("get_connected_host")), "127.0.0.1");
	EXPECT_EQ(int(client->call("get_connected_port")), port);

	ASSERT_TRUE(net_test::wait_until([&]() { return bool(server->call("is_connection_available")); }));
	Ref<StreamPeerTCP> accepted = server->call("take_connection");
	ASSERT_TRUE(accepted.is_valid());
	accepted->get_status();

	client->put_utf8_string("ping");
	EXPECT_EQ(accepted->get_u32(), 4u);
	EXPECT_EQ(accepted->get_utf8_string(4), "ping");

	client->call("disconnect_from_host");
	EXPECT_EQ(int(client->call("get_status")), StreamPeerTCP::STATUS_NONE);
	server->call("stop");
}

TEST(NetScriptApi, NamesThatDoNotResolveChangeNothing) {
	ScopedSockets sockets;
	Ref<StreamPeerTCP> client = script_new<StreamPeerTCP>("StreamPeerTCP");
	Ref<PacketPeerUDP> udp = script_new<PacketPeerUDP>("PacketPeerUDP");
	ASSERT_TRUE(client.is_valid() && udp.is_valid());

	// No resolver at all on this platform.
	ASSERT_EQ(IP::get_singleton(), nullptr);
	EXPECT_EQ(int(client->call("connect_to_host", "nowhere.test", 80)), ERR_CANT_RESOLVE);
	EXPECT_EQ(int(udp->call("set_dest_address", "nowhere.test", 80)), ERR_CANT_RESOLVE);

	IP *ip = memnew(NoNamesResolver);
	EXPECT_EQ(int(client->call("connect_to_host", "nowhere.test", 80)), ERR_CANT_RESOLVE);
	EXPECT_EQ(int(client->call("get_status")), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(int(udp->call("set_dest_address", "nowhere.test", 80)), ERR_CANT_RESOLVE);
	memdelete(ip);
}

TEST(NetScriptApi, UdpNamesItsSenderOnceAPacketIsTaken) {
	ScopedSockets sockets;
	Ref<PacketPeerUDP> receiver = script_new<PacketPeerUDP>("PacketPeerUDP");
	Ref<PacketPeerUDP> sender = script_new<PacketPeerUDP>("PacketPeerUDP");
	EXPECT_EQ(String(receiver->call("get_packet_ip")), "");

	int port = net_test::free_port(SOCK_DGRAM);
	ASSERT_EQ(int(receiver->call("listen", port, "127.0.0.1")), OK);
	EXPECT_TRUE(bool(receiver->call("is_listening")));
	ASSERT_EQ(int(sender->call("set_dest_address", "127.0.0.1", port)), OK);
	PoolVector<uint8_t> payload;
	payload.push_back(42);
	ASSERT_EQ(int(sender->call("put_packet", payload)), OK);
	ASSERT_TRUE(net_test::wait_until([&]() { return receiver->get_available_packet_count() > 0; }));
	PoolVector<uint8_t> got = receiver->call("get_packet");
	ASSERT_EQ(got.size(), 1);
	EXPECT_EQ(got[0], 42);
	EXPECT_EQ(String(receiver->call("get_packet_ip")), "127.0.0.1");
	receiver->call("close");
	EXPECT_FALSE(bool(receiver->call("is_listening")));
}
