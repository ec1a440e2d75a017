#include "core/io/packet_peer.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/memory_stream.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/project_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StreamPair {
	Ref<MemoryStream> stream = memnew(MemoryStream);
	Ref<PacketPeerStream> peer = memnew(PacketPeerStream);
	StreamPair() { peer->set_stream_peer(stream); }
};

std::string bytes(std::initializer_list<int> p_bytes) {
	std::string s;
	for (int b : p_bytes) {
		s += (char)b;
	}
	return s;
}

std::string take_packet(PacketPeerStream *p_peer) {
	const uint8_t *buf = nullptr;
	int size = -1;
	EXPECT_EQ(p_peer->get_packet(&buf, size), OK);
	return std::string((const char *)buf, size);
}

} // namespace

TEST(PacketPeerStream, PutFramesWithLittleEndianLengthWithinTheOutputBuffer) {
	StreamPair s;
	EXPECT_EQ(s.peer->get_max_packet_size(), 65536);
	EXPECT_EQ(s.peer->get_output_buffer_max_size(), 65532);
	EXPECT_EQ(s.peer->get_input_buffer_max_size(), 65532);

	const uint8_t payload[3] = { 1, 2, 3 };
	EXPECT_EQ(s.peer->put_packet(payload, 3), OK);
	EXPECT_EQ(s.stream->written, bytes({ 3, 0, 0, 0, 1, 2, 3 }));
	EXPECT_EQ(s.peer->put_packet(payload, 0), OK);
	EXPECT_EQ(s.stream->written.size(), 7u);

	std::string big(65533, 'b');
	ErrorCapture capture;
	EXPECT_EQ(s.peer->put_packet((const uint8_t *)big.data(), 65533), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_buffer_size + 4 > output_buffer.size() ' is true. returned: ERR_INVALID_PARAMETER" }));
	EXPECT_EQ(s.peer->put_packet((const uint8_t *)big.data(), 65532), OK);

	s.peer->set_output_buffer_max_size(8388608);
	EXPECT_EQ(s.peer->get_output_buffer_max_size(), 16777212);
}

TEST(PacketPeerStream, PacketsCompleteFromPiecesAndComeOutInOrder) {
	StreamPair s;
	s.stream->to_read = bytes({ 3, 0, 0, 0, 1, 2 });
	EXPECT_EQ(s.peer->get_available_packet_count(), 0);
	{
		ErrorCapture capture;
		const uint8_t *buf;
		int size;
		EXPECT_EQ(s.peer->get_packet(&buf, size), ERR_UNAVAILABLE);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' remaining < (int)len ' is true. returned: ERR_UNAVAILABLE" }));
	}
	s.stream->to_read = bytes({ 3, 1, 0, 0, 0, 9, 2, 0, 0, 0, 7, 8 });
	EXPECT_EQ(s.peer->get_available_packet_count(), 3);
	EXPECT_EQ(take_packet(s.peer.ptr()), bytes({ 1, 2, 3 }));
	EXPECT_EQ(take_packet(s.peer.ptr()), bytes({ 9 }));
	EXPECT_EQ(take_packet(s.peer.ptr()), bytes({ 7, 8 }));
	EXPECT_EQ(s.peer->get_available_packet_count(), 0);

	// A length with every bit set never completes.
	s.stream->to_read = bytes({ 0xff, 0xff, 0xff, 0xff, 1, 2, 3, 4 });
	EXPECT_EQ(s.peer->get_available_packet_count(), 0);
	ErrorCapture capture;
	const uint8_t *buf;
	int size;
	EXPECT_EQ(s.peer->get_packet(&buf, size), ERR_UNAVAILABLE);
}

TEST(PacketPeerStream, InputLimitChangesOnlyWhileTheRingIsEmpty) {
	StreamPair s;
	s.peer->set_input_buffer_max_size(100);
	EXPECT_EQ(s.peer->get_input_buffer_max_size(), 124);

	s.stream->to_read = bytes({ 3, 0 });
	s.peer->get_available_packet_count();
	ErrorCapture capture;
	s.peer->set_input_buffer_max_size(1000);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' ring_buffer.data_left() ' is true.");
	EXPECT_EQ(capture.errors[0].explanation, "Buffer in use, resizing would cause loss of data");
	EXPECT_EQ(s.peer->get_input_buffer_max_size(), 124);

	// A new stream drops the old one's partial packet.
	Ref<MemoryStream> other = memnew(MemoryStream);
	s.peer->set_stream_peer(other);
	s.peer->set_input_buffer_max_size(1000);
	EXPECT_EQ(s.peer->get_input_buffer_max_size(), 1020);

	// 124 + 4 is a power of two: the ring is twice the input buffer and
	// holds a whole packet the input buffer cannot. It is neither counted
	// nor returned, so a reader that checks the count first does not spin.
	StreamPair t;
	t.peer->set_input_buffer_max_size(124);
	std::string frame = bytes({ 200, 0, 0, 0 }) + std::string(200, 'p');
	t.stream->to_read = frame;
	// Each poll reads at most the input buffer's size.
	t.peer->get_available_packet_count();
	EXPECT_EQ(t.peer->get_available_packet_count(), 0);
	EXPECT_TRUE(t.stream->to_read.empty());
	const uint8_t *buf;
	int size;
	EXPECT_EQ(t.peer->get_packet(&buf, size), ERR_UNAVAILABLE);
}

TEST(PacketPeerStream, WithoutAStreamEveryOperationIsUnconfigured) {
	Ref<PacketPeerStream> peer = memnew(PacketPeerStream);
	ErrorCapture capture;
	const uint8_t *buf;
	int size;
	EXPECT_EQ(peer->get_available_packet_count(), 0);
	EXPECT_EQ(peer->get_packet(&buf, size), ERR_UNCONFIGURED);
	EXPECT_EQ(peer->put_packet((const uint8_t *)"x", 1), ERR_UNCONFIGURED);
	EXPECT_EQ(capture.last().text, "Condition ' peer.is_null() ' is true. returned: ERR_UNCONFIGURED");
}

TEST(PacketPeerStream, ValuesTravelOneToAPacketAndObjectsAsIds) {
	StreamPair s;
	Object *obj = memnew(Object);
	Array value;
	value.push_back("kill_me");
	value.push_back(obj);
	EXPECT_EQ(s.peer->put_var(value), OK);

	int len = 0;
	encode_variant(value, nullptr, len, true);
	EXPECT_EQ(s.stream->written.size(), 4u + len);
	EXPECT_EQ(decode_uint32((const uint8_t *)s.stream->written.data()), (uint32_t)len);

	s.stream->to_read = s.stream->written;
	Variant back;
	EXPECT_EQ(s.peer->get_var(back), OK);
	Array a = back;
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(String(a[0]), "kill_me");
	EncodedObjectAsID *id = Object::cast_to<EncodedObjectAsID>((Object *)a[1]);
	ASSERT_NE(id, nullptr);
	EXPECT_EQ(id->get_object_id(), obj->get_instance_id());
	memdelete(obj);

	// A full object is refused unless decoding is allowed.
	Ref<Reference> full = memnew(Reference);
	s.peer->set_allow_object_decoding(true);
	s.stream->written.clear();
	EXPECT_EQ(s.peer->put_var(full), OK);
	s.peer->set_allow_object_decoding(false);
	s.stream->to_read = s.stream->written;
	ErrorCapture capture;
	EXPECT_EQ(s.peer->get_var(back), ERR_UNAUTHORIZED);
}

TEST(PacketPeerStream, ScriptApiIsBound) {
	ErrorCapture capture;
	ClassDB::register_virtual_class<StreamPeer>();
	ClassDB::register_virtual_class<PacketPeer>();
	ClassDB::register_class<PacketPeerStream>();
	EXPECT_TRUE(capture.errors.empty());
	for (const char *m : { "get_var", "put_var", "get_packet", "put_packet", "get_packet_error", "get_available_packet_count", "set_allow_object_decoding", "is_object_decoding_allowed" }) {
		EXPECT_TRUE(ClassDB::has_method("PacketPeer", m)) << m;
	}
	for (const char *p : { "input_buffer_max_size", "output_buffer_max_size", "stream_peer" }) {
		EXPECT_TRUE(ClassDB::has_property("PacketPeerStream", p)) << p;
	}
	EXPECT_TRUE(ClassDB::has_property("PacketPeer", "allow_object_decoding"));

	// Scripts hand the stream over as any reference; null is refused.
	Ref<PacketPeerStream> peer = memnew(PacketPeerStream);
	Variant nil;
	const Variant *args[1] = { &nil };
	Variant::CallError ce;
	peer->call("set_stream_peer", args, 1, ce);
	EXPECT_EQ(capture.last().text, "Condition ' p_peer.is_null() ' is true.");
}

TEST(PacketPeerStream, TheLargestPacketASenderAcceptsArrives) {
	StreamPair sender;
	StreamPair receiver;
	std::string big(65532, 'q');
	big[0] = 'a';
	big[65531] = 'z';
	ASSERT_EQ(sender.peer->put_packet((const uint8_t *)big.data(), big.size()), OK);
	receiver.stream->to_read = sender.stream->written;
	EXPECT_EQ(receiver.peer->get_available_packet_count(), 1);
	EXPECT_EQ(take_packet(receiver.peer.ptr()), big);
	// The sizes the scripts see are unchanged.
	EXPECT_EQ(receiver.peer->get_input_buffer_max_size(), 65532);
}

TEST(PacketPeerStream, BufferSettingOutOfRangeFallsBackTo16) {
	ProjectSettings *settings = memnew(ProjectSettings);
	for (int po2 : { -1, 30, 31 }) {
		SCOPED_TRACE(po2);
		settings->set_setting("network/limits/packet_peer_stream/max_buffer_po2", po2);
		ErrorCapture capture;
		Ref<PacketPeerStream> peer = memnew(PacketPeerStream);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
		EXPECT_EQ(capture.errors[0].text, "\"network/limits/packet_peer_stream/max_buffer_po2\" must lie between 0 and 29; using 16.");
		EXPECT_EQ(peer->get_max_packet_size(), 65536);
	}
	settings->set_setting("network/limits/packet_peer_stream/max_buffer_po2", 4);
	Ref<PacketPeerStream> peer = memnew(PacketPeerStream);
	EXPECT_EQ(peer->get_max_packet_size(), 16);
	memdelete(settings);
}
