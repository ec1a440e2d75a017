// Bytes from a peer through the stream and packet readers. The first byte
// picks the reader:
//   0: a StreamPeerBuffer over the rest, read with a mix of typed reads,
//      strings, values (objects refused) and the script forms, each next
//      read chosen by a byte of the stream itself;
//   1: a PacketPeerStream fed the rest in pieces (each piece led by its
//      1-byte length), taking packets and values as they complete;
//   2: the IP_Address text parser over the rest as UTF-8.

#include "fuzz_common.h"

#include "core/io/ip_address.h"
#include "core/io/packet_peer.h"
#include "core/io/stream_peer.h"

#include <algorithm>
#include <cstring>

namespace {

// Hands out the bytes given so far, as a socket would.
class PieceStream : public StreamPeer {
public:
	const uint8_t *data = nullptr;
	int available = 0;

	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override {
		int got;
		get_partial_data(p_buffer, p_bytes, got);
		return got == p_bytes ? OK : ERR_UNAVAILABLE;
	}
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = std::min(p_bytes, available);
		memcpy(p_buffer, data, r_received);
		data += r_received;
		available -= r_received;
		return OK;
	}
	int get_available_bytes() const override { return available; }
};

void read_buffer(const uint8_t *p_data, int p_size) {
	Ref<StreamPeerBuffer> spb = memnew(StreamPeerBuffer);
	PoolVector<uint8_t> bytes;
	bytes.resize(p_size);
	if (p_size) {
		memcpy(bytes.write().ptr(), p_data, p_size);
	}
	spb->set_data_array(bytes);
	for (int i = 0; i < 256 && spb->get_available_bytes() > 0; i++) {
		uint8_t op = spb->get_u8();
		spb->set_big_endian(op & 0x80);
		switch (op & 0x0f) {
			case 0:
				spb->get_var();
				break;
			case 1:
				spb->get_utf8_string(spb->get_u16());
				break;
			case 2:
				spb->get_string(spb->get_u16());
				break;
			case 3:
				spb->get_u64();
				spb->get_double();
				spb->get_float();
				break;
			case 4:
				spb->call("get_data", int(spb->get_8()));
				break;
			case 5:
				spb->call("get_partial_data", int(spb->get_8()));
				break;
			case 6:
				spb->seek(spb->get_u8());
				break;
			case 7:
				spb->resize(spb->get_u8());
				break;
			default:
				spb->get_32();
				break;
		}
	}
}

void read_packets(const uint8_t *p_data, int p_size) {
	Ref<PieceStream> stream = memnew(PieceStream);
	Ref<PacketPeerStream> peer = memnew(PacketPeerStream);
	peer->set_stream_peer(stream);
	int at = 0;
	while (at < p_size) {
		int piece = std::min<int>(p_data[at], p_size - at - 1);
		stream->data = p_data + at + 1;
		stream->available = piece;
		at += 1 + piece;
		int count = peer->get_available_packet_count();
		for (int i = 0; i < count; i++) {
			if (i & 1) {
				Variant value;
				peer->get_var(value);
			} else {
				PoolVector<uint8_t> packet;
				if (peer->get_packet_buffer(packet) != OK) {
					__builtin_trap();
				}
			}
		}
	}
}

void parse_address(const uint8_t *p_data, int p_size) {
	String text;
	text.parse_utf8((const char *)p_data, p_size);
	IP_Address address(text);
	String back = address;
	// What the parser accepts prints back as an address it accepts again.
	if (address.is_valid() && String(IP_Address(back)) != back) {
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	if (p_size < 1 || p_size > 1 << 20) {
		return 0;
	}
	const uint8_t *rest = p_data + 1;
	int size = int(p_size - 1);
	switch (p_data[0] % 3) {
		case 0:
			read_buffer(rest, size);
			break;
		case 1:
			read_packets(rest, size);
			break;
		default:
			parse_address(rest, size);
			break;
	}
	return 0;
}
