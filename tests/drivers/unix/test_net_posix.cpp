#include "drivers/unix/ip_unix.h"
#include "drivers/unix/packet_peer_udp_posix.h"
#include "drivers/unix/stream_peer_tcp_posix.h"
#include "drivers/unix/tcp_server_posix.h"

#include "drivers/unix/net_test_helpers.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace net_test;

namespace {

// The resolver singleton for one test.
struct ScopedResolver {
	IP *ip;
	ScopedResolver() {
		IP_Unix::make_default();
		ip = IP::create();
	}
	~ScopedResolver() { memdelete(ip); }
};

} // namespace

// --- Resolver ---

TEST(IPUnix, ResolvesLiteralIPv4ForAnyTypeAsMappedAddress) {
	ScopedResolver r;
	ASSERT_NE(r.ip, nullptr);
	IP_Address a = r.ip->resolve_hostname("127.0.0.1", IP::TYPE_ANY);
	EXPECT_TRUE(a.is_valid());
	EXPECT_TRUE(a.is_ipv4());
	EXPECT_EQ(str(a), "127.0.0.1");
}

TEST(IPUnix, FailedLookupReportsAndGivesInvalidAddress) {
	ScopedResolver r;
	ErrorCapture capture;
	// An IPv6 literal cannot be an IPv4 address: refused without any lookup.
	IP_Address a = r.ip->resolve_hostname("::1", IP::TYPE_IPV4);
	EXPECT_FALSE(a.is_valid());
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "getaddrinfo failed! Cannot resolve hostname." }));
}

TEST(IPUnix, LocalAddressesIncludeLoopback) {
	ScopedResolver r;
	List<IP_Address> addresses;
	r.ip->get_local_addresses(&addresses);
	bool found = false;
	for (List<IP_Address>::Element *E = addresses.front(); E; E = E->next()) {
		found = found || str(E->get()) == "127.0.0.1";
	}
	EXPECT_TRUE(found);
}

TEST(IPUnix, SecondCreateIsRefused) {
	ScopedResolver r;
	ErrorCapture capture;
	EXPECT_EQ(IP::create(), nullptr);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' singleton ' is true. returned: __null" }));
	EXPECT_EQ(IP::get_singleton(), r.ip);
}

// --- UDP ---

TEST(PacketPeerUDPPosix, WildcardListenIsDualStackAndSeesIPv4SendersMapped) {
	if (!ipv6_available()) {
		GTEST_SKIP() << "no IPv6 on this machine";
	}
	Ref<PacketPeerUDPPosix> peer = memnew(PacketPeerUDPPosix);
	int port = free_port(SOCK_DGRAM);
	ASSERT_EQ(peer->listen(port, IP_Address("*"), 65536), OK);
	EXPECT_TRUE(peer->is_listening());
	EXPECT_EQ(peer->get_max_packet_size(), 512);

	RawSocket v4(SOCK_DGRAM);
	ASSERT_TRUE(v4.send_to(port, "hello"));
	ASSERT_EQ(peer->wait(), OK);
	const uint8_t *data = nullptr;
	int size = 0;
	ASSERT_EQ(peer->get_packet(&data, size), OK);
	EXPECT_EQ(std::string((const char *)data, size), "hello");
	EXPECT_TRUE(peer->get_packet_address().is_ipv4());
	EXPECT_EQ(str(peer->get_packet_address()), "127.0.0.1");
	EXPECT_EQ(peer->get_packet_port(), v4.port());

	RawSocket v6(SOCK_DGRAM, true);
	ASSERT_TRUE(v6.send_to(port, "six"));
	ASSERT_EQ(peer->wait(), OK);
	ASSERT_EQ(peer->get_packet(&data, size), OK);
	EXPECT_EQ(std::string((const char *)data, size), "six");
	EXPECT_FALSE(peer->get_packet_address().is_ipv4());
	EXPECT_EQ(peer->get_packet_port(), v6.port());
}

TEST(PacketPeerUDPPosix, RingIsSmallestPowerOfTwoAboveReceiveSize) {
	struct Case {
		int recv_size;
		int payload;
		int fit; // records of this payload that fit the ring
	};
	// An IPv4 record is 13 bytes plus the payload; one ring byte stays free.
	const Case cases[] = {
		{ 65536, 40000, 3 }, // 131072 bytes: 3 * 40013 fit, 4 do not
		{ 1000, 100, 9 }, // 1024 bytes: 9 * 113 fit, 10 do not
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.recv_size);
		Ref<PacketPeerUDPPosix> peer = memnew(PacketPeerUDPPosix);
		int port = free_port(SOCK_DGRAM);
		ASSERT_EQ(peer->listen(port, IP_Address("127.0.0.1"), c.recv_size), OK);
		RawSocket sender(SOCK_DGRAM);
		for (int i = 0; i < c.fit + 1; i++) {
			ASSERT_TRUE(sender.send_to(port, std::string(c.payload, 'a' + i)));
		}
		EXPECT_TRUE(wait_until([&]() { return peer->get_available_packet_count() >= c.fit; }));
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_EQ(peer->get_available_packet_count(), c.fit);

		// What did not fit waited in the system and still comes, in order.
		for (int i = 0; i < c.fit + 1; i++) {
			const uint8_t *data = nullptr;
			int size = 0;
			ASSERT_TRUE(wait_until([&]() { return peer->get_available_packet_count() > 0; }));
			ASSERT_EQ(peer->get_packet(&data, size), OK);
			ASSERT_EQ(size, c.payload);
			EXPECT_EQ(data[0], 'a' + i);
		}
		EXPECT_TRUE(peer->is_listening());
	}
}

TEST(PacketPeerUDPPosix, EmptyAndOversizedDatagramsDoNotCloseThePeer) {
	Ref<PacketPeerUDPPosix> peer = memnew(PacketPeerUDPPosix);
	int port = free_port(SOCK_DGRAM);
	ASSERT_EQ(peer->listen(port, IP_Address("127.0.0.1"), 1000), OK);
	RawSocket sender(SOCK_DGRAM);
	ASSERT_TRUE(sender.send_to(port, ""));
	// Larger than the whole 1024-byte ring: it could never be queued.
	ASSERT_TRUE(sender.send_to(port, std::string(2000, 'x')));
	ASSERT_TRUE(sender.send_to(port, "after"));

	const uint8_t *data = nullptr;
	int size = -1;
	ASSERT_TRUE(wait_until([&]() { return peer->get_available_packet_count() == 2; }));
	ASSERT_EQ(peer->get_packet(&data, size), OK);
	EXPECT_EQ(size, 0);
	ASSERT_EQ(peer->get_packet(&data, size), OK);
	EXPECT_EQ(std::string((const char *)data, size), "after");
	EXPECT_TRUE(peer->is_listening());
}

TEST(PacketPeerUDPPosix, ListenRefusals) {
	Ref<PacketPeerUDPPosix> peer = memnew(PacketPeerUDPPosix);
	int port = free_port(SOCK_DGRAM);
	{
		ErrorCapture capture;
		EXPECT_EQ(peer->listen(port, IP_Address()), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !p_bind_address.is_valid() && !p_bind_address.is_wildcard() ' is true. returned: ERR_INVALID_PARAMETER" }));
	}
	for (int size : { 0, -1, 1 << 30 }) {
		SCOPED_TRACE(size);
		ErrorCapture capture;
		EXPECT_EQ(peer->listen(port, IP_Address("127.0.0.1"), size), ERR_INVALID_PARAMETER);
		EXPECT_FALSE(peer->is_listening());
	}
	ASSERT_EQ(peer->listen(port, IP_Address("127.0.0.1"), 1), OK);
	ErrorCapture capture;
	EXPECT_EQ(peer->listen(port, IP_Address("127.0.0.1")), ERR_ALREADY_IN_USE);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' sockfd != -1 ' is true. returned: ERR_ALREADY_IN_USE" }));
}

TEST(PacketPeerUDPPosix, BindFailureIsUnavailableAndCloses) {
	RawSocket taken(SOCK_DGRAM);
	Ref<PacketPeerUDPPosix> peer = memnew(PacketPeerUDPPosix);
	EXPECT_EQ(peer->listen(taken.port(), IP_Address("127.0.0.1")), ERR_UNAVAILABLE);
	EXPECT_FALSE(peer->is_listening());
}

TEST(PacketPeerUDPPosix, GetPacketWithNothingQueuedKeepsLastSender) {
	Ref<PacketPeerUDPPosix> peer = memnew(PacketPeerUDPPosix);
	const uint8_t *data = nullptr;
	int size = 0;
	// No socket yet: the poll fails.
	EXPECT_EQ(peer->get_packet(&data, size), FAILED);
	EXPECT_EQ(peer->get_available_packet_count(), 0);

	int port = free_port(SOCK_DGRAM);
	ASSERT_EQ(peer->listen(port, IP_Address("127.0.0.1")), OK);
	EXPECT_EQ(peer->get_packet(&data, size), ERR_UNAVAILABLE);
	RawSocket sender(SOCK_DGRAM);
	ASSERT_TRUE(sender.send_to(port, "x"));
	ASSERT_EQ(peer->wait(), OK);
	ASSERT_EQ(peer->get_packet(&data, size), OK);
	EXPECT_EQ(peer->get_packet(&data, size), ERR_UNAVAILABLE);
	EXPECT_EQ(str(peer->get_packet_address()), "127.0.0.1");
	EXPECT_EQ(peer->get_packet_port(), sender.port());
}

TEST(PacketPeerUDPPosix, PutPacketSendsToDestinationAndReceivesReplies) {
	Ref<PacketPeerUDPPosix> peer = memnew(PacketPeerUDPPosix);
	RawSocket remote(SOCK_DGRAM);
	{
		ErrorCapture capture;
		EXPECT_EQ(peer->put_packet((const uint8_t *)"a", 1), ERR_UNCONFIGURED);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !peer_addr.is_valid() ' is true. returned: ERR_UNCONFIGURED" }));
	}
	peer->set_dest_address(IP_Address("127.0.0.1"), remote.port());
	ASSERT_EQ(peer->put_packet((const uint8_t *)"ping", 4), OK);
	EXPECT_EQ(remote.receive(), "ping");
	// Sending made a socket on an ephemeral port: listen is refused now, but
	// replies arrive.
	EXPECT_TRUE(peer->is_listening());
	{
		ErrorCapture capture;
		EXPECT_EQ(peer->listen(free_port(SOCK_DGRAM)), ERR_ALREADY_IN_USE);
	}
}

TEST(PacketPeerUDPPosix, IPv4DestinationOnIPv6SocketFails) {
	if (!ipv6_available()) {
		GTEST_SKIP() << "no IPv6 on this machine";
	}
	Ref<PacketPeerUDPPosix> peer = memnew(PacketPeerUDPPosix);
	ASSERT_EQ(peer->listen(free_port(SOCK_DGRAM), IP_Address("::1")), OK);
	peer->set_dest_address(IP_Address("127.0.0.1"), 9);
	ErrorCapture capture;
	EXPECT_EQ(peer->put_packet((const uint8_t *)"a", 1), FAILED);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_sock_type == IP::TYPE_IPV6 && p_ip.is_ipv4() ' is true. returned: 0" }));
}

// --- TCP ---

namespace {

// A connected pair through the engine's server and stream.
struct TCPPair {
	Ref<TCPServerPosix> server = memnew(TCPServerPosix);
	Ref<StreamPeerTCPPosix> client = memnew(StreamPeerTCPPosix);
	Ref<StreamPeerTCP> accepted;

	bool connect(const char *p_bind, const char *p_host) {
		int port = free_port(SOCK_STREAM);
		if (server->listen(port, IP_Address(p_bind)) != OK || client->connect_to_host(IP_Address(p_host), port) != OK) {
			return false;
		}
		if (!wait_until([&]() { return server->is_connection_available(); })) {
			return false;
		}
		accepted = server->take_connection();
		return accepted.is_valid() && wait_until([&]() { return client->get_status() == StreamPeerTCP::STATUS_CONNECTED; });
	}
};

} // namespace

TEST(StreamPeerTCPPosix, ConnectToClosedPortEndsInError) {
	Ref<StreamPeerTCPPosix> peer = memnew(StreamPeerTCPPosix);
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_FALSE(peer->is_connected_to_host());
	ASSERT_EQ(peer->connect_to_host(IP_Address("127.0.0.1"), free_port(SOCK_STREAM)), OK);
	EXPECT_TRUE(peer->is_connected_to_host());
	EXPECT_TRUE(wait_until([&]() { return peer->get_status() != StreamPeerTCP::STATUS_CONNECTING; }));
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_ERROR);
	EXPECT_FALSE(peer->is_connected_to_host());
	int received = -1;
	uint8_t buf[4];
	EXPECT_EQ(peer->get_partial_data(buf, 4, received), FAILED);
	peer->disconnect_from_host();
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
}

TEST(StreamPeerTCPPosix, InvalidHostAndNoDelayWithoutConnectionReport) {
	Ref<StreamPeerTCPPosix> peer = memnew(StreamPeerTCPPosix);
	ErrorCapture capture;
	EXPECT_EQ(peer->connect_to_host(IP_Address(), 80), ERR_INVALID_PARAMETER);
	peer->set_no_delay(true);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' !p_host.is_valid() ' is true. returned: ERR_INVALID_PARAMETER",
									   "Condition ' !is_connected_to_host() ' is true.",
							   }));
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
}

TEST(TCPServerPosix, AcceptedStreamConnectsOnFirstPollAndCarriesData) {
	Ref<TCPServerPosix> server = memnew(TCPServerPosix);
	int port = free_port(SOCK_STREAM);
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	{
		ErrorCapture capture;
		EXPECT_TRUE(server->take_connection().is_null());
		EXPECT_TRUE(capture.empty());
	}
	Ref<StreamPeerTCPPosix> client = memnew(StreamPeerTCPPosix);
	ASSERT_EQ(client->connect_to_host(IP_Address("127.0.0.1"), port), OK);
	ASSERT_TRUE(wait_until([&]() { return server->is_connection_available(); }));
	Ref<StreamPeerTCP> accepted = server->take_connection();
	ASSERT_TRUE(accepted.is_valid());
	EXPECT_EQ(str(accepted->get_connected_host()), "127.0.0.1");
	// Connecting until polled.
	EXPECT_TRUE(accepted->is_connected_to_host());
	EXPECT_EQ(accepted->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	ASSERT_TRUE(wait_until([&]() { return client->get_status() == StreamPeerTCP::STATUS_CONNECTED; }));
	EXPECT_EQ(client->get_connected_port(), port);
	client->set_no_delay(true);

	uint8_t buf[16] = {};
	int received = -1;
	EXPECT_EQ(accepted->get_partial_data(buf, 16, received), OK);
	EXPECT_EQ(received, 0);

	// get_data waits until the whole buffer arrived, in two pieces.
	std::thread writer([&]() {
		client->put_data((const uint8_t *)"hello ", 6);
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		client->put_data((const uint8_t *)"world", 5);
	});
	EXPECT_EQ(accepted->get_data(buf, 11), OK);
	writer.join();
	EXPECT_EQ(std::string((const char *)buf, 11), "hello world");

	int sent = -1;
	EXPECT_EQ(accepted->put_partial_data((const uint8_t *)"back", 4, sent), OK);
	EXPECT_EQ(sent, 4);
	ASSERT_TRUE(wait_until([&]() { return client->get_available_bytes() == 4; }));
	EXPECT_EQ(client->get_partial_data(buf, 16, received), OK);
	EXPECT_EQ(std::string((const char *)buf, received), "back");
}

TEST(TCPServerPosix, PartialReadKeepsBytesBeforeThePeersClose) {
	TCPPair pair;
	ASSERT_TRUE(pair.connect("127.0.0.1", "127.0.0.1"));
	ASSERT_EQ(pair.client->put_data((const uint8_t *)"last", 4), OK);
	pair.client->disconnect_from_host();

	uint8_t buf[16];
	int received = 0;
	ASSERT_TRUE(wait_until([&]() {
		received = 0;
		pair.accepted->get_partial_data(buf, 16, received);
		return received > 0;
	}));
	EXPECT_EQ(std::string((const char *)buf, received), "last");
	ASSERT_TRUE(wait_until([&]() { return pair.accepted->get_partial_data(buf, 16, received) != OK; }));
	EXPECT_EQ(pair.accepted->get_status(), StreamPeerTCP::STATUS_NONE);
	// The close was reported once; the stream is no longer connected.
	EXPECT_EQ(pair.accepted->get_partial_data(buf, 16, received), FAILED);
}

TEST(TCPServerPosix, BlockingReadOfClosedConnectionIsEndOfFile) {
	TCPPair pair;
	ASSERT_TRUE(pair.connect("127.0.0.1", "127.0.0.1"));
	ASSERT_EQ(pair.client->put_data((const uint8_t *)"ab", 2), OK);
	pair.client->disconnect_from_host();
	uint8_t buf[8];
	EXPECT_EQ(pair.accepted->get_data(buf, 8), ERR_FILE_EOF);
	EXPECT_FALSE(pair.accepted->is_connected_to_host());
}

TEST(TCPServerPosix, WildcardServerAcceptsIPv4AndIPv6Clients) {
	if (!ipv6_available()) {
		GTEST_SKIP() << "no IPv6 on this machine";
	}
	TCPPair v4;
	ASSERT_TRUE(v4.connect("*", "127.0.0.1"));
	EXPECT_TRUE(v4.accepted->get_connected_host().is_ipv4());
	TCPPair v6;
	ASSERT_TRUE(v6.connect("*", "::1"));
	EXPECT_EQ(str(v6.accepted->get_connected_host()), "0:0:0:0:0:0:0:1");
}

TEST(TCPServerPosix, ListenRefusals) {
	Ref<TCPServerPosix> server = memnew(TCPServerPosix);
	int port = free_port(SOCK_STREAM);
	{
		ErrorCapture capture;
		EXPECT_EQ(server->listen(port, IP_Address()), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !p_bind_address.is_valid() && !p_bind_address.is_wildcard() ' is true. returned: ERR_INVALID_PARAMETER" }));
	}
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	{
		ErrorCapture capture;
		EXPECT_EQ(server->listen(port, IP_Address("127.0.0.1")), ERR_ALREADY_IN_USE);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' listen_sockfd != -1 ' is true. returned: ERR_ALREADY_IN_USE" }));
	}
	Ref<TCPServerPosix> other = memnew(TCPServerPosix);
	EXPECT_EQ(other->listen(port, IP_Address("127.0.0.1")), ERR_ALREADY_IN_USE);
	server->stop();
	EXPECT_FALSE(server->is_connection_available());
	EXPECT_EQ(other->listen(port, IP_Address("127.0.0.1")), OK);
}

TEST(POSIXNetworkFactories, MakeDefaultInstallsThePlatformClasses) {
	StreamPeerTCPPosix::make_default();
	TCPServerPosix::make_default();
	PacketPeerUDPPosix::make_default();
	Ref<StreamPeerTCP> stream = StreamPeerTCP::create_ref();
	Ref<TCP_Server> server = TCP_Server::create_ref();
	Ref<PacketPeerUDP> udp = PacketPeerUDP::create();
	EXPECT_TRUE(stream.is_valid() && stream->is_class("StreamPeerTCPPosix"));
	EXPECT_TRUE(server.is_valid() && server->is_class("TCPServerPosix"));
	EXPECT_TRUE(udp.is_valid() && udp->is_class("PacketPeerUDPPosix"));
}
