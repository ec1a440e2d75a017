#include "core/io/packet_peer.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/project_settings.h"

#include <string.h>

// --- PacketPeer ---

Error PacketPeer::get_packet_buffer(PoolVector<uint8_t> &r_buffer) {
	const uint8_t *buffer;
	int buffer_size;
	Error err = get_packet(&buffer, buffer_size);
	if (err) {
		return err;
	}
	r_buffer.resize(buffer_size);
	if (buffer_size == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Write w = r_buffer.write();
	memcpy(w.ptr(), buffer, buffer_size);
	return OK;
}

Error PacketPeer::put_packet_buffer(const PoolVector<uint8_t> &p_buffer) {
	int len = p_buffer.size();
	if (len == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Read r = p_buffer.read();
	return put_packet(r.ptr(), len);
}

Error PacketPeer::get_var(Variant &r_variant) {
	const uint8_t *buffer;
	int buffer_size;
	Error err = get_packet(&buffer, buffer_size);
	if (err) {
		return err;
	}
	return decode_variant(r_variant, buffer, buffer_size, nullptr, allow_object_decoding);
}

Error PacketPeer::put_var(const Variant &p_packet) {
	int len;
	Error err = encode_variant(p_packet, nullptr, len, !allow_object_decoding);
	if (err) {
		return err;
	}
	if (len == 0) {
		return OK;
	}
	// A value may be megabytes: the buffer lives only for this call.
	Vector<uint8_t> buf;
	buf.resize(len);
	err = encode_variant(p_packet, buf.ptrw(), len, !allow_object_decoding);
	ERR_FAIL_COND_V(err, err);
	return put_packet(buf.ptr(), len);
}

void PacketPeer::set_allow_object_decoding(bool p_enable) {
	allow_object_decoding = p_enable;
}

bool PacketPeer::is_object_decoding_allowed() const {
	return allow_object_decoding;
}

Variant PacketPeer::_bnd_get_var() {
	Variant var;
	get_var(var);
	return var;
}

Error PacketPeer::_put_packet(const PoolVector<uint8_t> &p_buffer) {
	return put_packet_buffer(p_buffer);
}

PoolVector<uint8_t> PacketPeer::_get_packet() {
	PoolVector<uint8_t> raw;
	last_packet_error = get_packet_buffer(raw);
	return raw;
}

Error PacketPeer::_get_packet_error() const {
	return last_packet_error;
}

void PacketPeer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_var"), &PacketPeer::_bnd_get_var);
	ClassDB::bind_method(D_METHOD("put_var", "var"), &PacketPeer::put_var);
	ClassDB::bind_method(D_METHOD("get_packet"), &PacketPeer::_get_packet);
	ClassDB::bind_method(D_METHOD("put_packet", "buffer"), &PacketPeer::_put_packet);
	ClassDB::bind_method(D_METHOD("get_packet_error"), &PacketPeer::_get_packet_error);
	ClassDB::bind_method(D_METHOD("get_available_packet_count"), &PacketPeer::get_available_packet_count);
	ClassDB::bind_method(D_METHOD("set_allow_object_decoding", "enable"), &PacketPeer::set_allow_object_decoding);
	ClassDB::bind_method(D_METHOD("is_object_decoding_allowed"), &PacketPeer::is_object_decoding_allowed);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_object_decoding"), "set_allow_object_decoding", "is_object_decoding_allowed");
}

// --- PacketPeerStream ---

Error PacketPeerStream::_poll_buffer() const {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);

	int read = 0;
	int want = MIN(ring_buffer.space_left(), input_buffer.size());
	Error err = peer->get_partial_data(input_buffer.ptrw(), want, read);
	if (err) {
		return err;
	}
	if (read == 0) {
		return OK;
	}
	int w = ring_buffer.write(input_buffer.ptr(), read);
	ERR_FAIL_COND_V(w != read, ERR_BUG);
	return OK;
}

int PacketPeerStream::get_available_packet_count() const {
	_poll_buffer();

	uint32_t remaining = ring_buffer.data_left();
	int offset = 0;
	int count = 0;
	while (remaining >= 4) {
		uint8_t lbuf[4];
		ring_buffer.copy(lbuf, offset, 4);
		uint32_t len = decode_uint32(lbuf);
		remaining -= 4;
		offset += 4;
		// One that get_packet refuses is not counted either, or a reader
		// that checks the count first would never get past it.
		if (len > remaining || len > (uint32_t)input_buffer.size()) {
			break;
		}
		remaining -= len;
		offset += len;
		count++;
	}
	return count;
}

Error PacketPeerStream::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	_poll_buffer();

	uint32_t remaining = ring_buffer.data_left();
	ERR_FAIL_COND_V(remaining < 4, ERR_UNAVAILABLE);
	uint8_t lbuf[4];
	ring_buffer.copy(lbuf, 0, 4);
	remaining -= 4;
	uint32_t len = decode_uint32(lbuf);
	// The report names the signed cast, but the comparison is unsigned, so
	// a length with the top bit set never passes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
	ERR_FAIL_COND_V(remaining < (int)len, ERR_UNAVAILABLE);
#pragma GCC diagnostic pop
	// Only a larger ring than input buffer lets such a packet complete.
	ERR_FAIL_COND_V(len > (uint32_t)input_buffer.size(), ERR_UNAVAILABLE);

	ring_buffer.advance_read(4);
	ring_buffer.read(input_buffer.ptrw(), len);
	*r_buffer = input_buffer.ptr();
	r_buffer_size = len;
	return OK;
}

Error PacketPeerStream::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	Error err = _poll_buffer();
	if (err) {
		return err;
	}
	if (p_buffer_size == 0) {
		return OK;
	}
	ERR_FAIL_COND_V(p_buffer_size < 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_buffer_size + 4 > output_buffer.size(), ERR_INVALID_PARAMETER);

	// Little-endian whatever the stream's own byte order.
	uint8_t *out = output_buffer.ptrw();
	encode_uint32(p_buffer_size, out);
	memcpy(out + 4, p_buffer, p_buffer_size);
	return peer->put_data(out, p_buffer_size + 4);
}

int PacketPeerStream::get_max_packet_size() const {
	return output_buffer.size();
}

void PacketPeerStream::set_stream_peer(const Ref<StreamPeer> &p_peer) {
	if (p_peer.ptr() == peer.ptr()) {
		return;
	}
	// A partial packet of the old stream must not join the new one's data.
	ring_buffer.advance_read(ring_buffer.data_left());
	peer = p_peer;
}

void PacketPeerStream::_set_stream_peer(const Ref<Reference> &p_peer) {
	ERR_FAIL_COND(p_peer.is_null());
	set_stream_peer(Ref<StreamPeer>(Object::cast_to<StreamPeer>(p_peer.ptr())));
}

Ref<StreamPeer> PacketPeerStream::get_stream_peer() const {
	return peer;
}

void PacketPeerStream::set_input_buffer_max_size(int p_max_size) {
	ERR_EXPLAIN("Buffer in use, resizing would cause loss of data");
	ERR_FAIL_COND(ring_buffer.data_left());
	ring_buffer.resize(1 << nearest_shift((unsigned int)(p_max_size + 4)));
	input_buffer.resize(next_power_of_2(p_max_size + 4));
}

void PacketPeerStream::set_output_buffer_max_size(int p_max_size) {
	output_buffer.resize(next_power_of_2(p_max_size + 4));
}

int PacketPeerStream::get_input_buffer_max_size() const {
	return input_buffer.size() - 4;
}

int PacketPeerStream::get_output_buffer_max_size() const {
	return output_buffer.size() - 4;
}

void PacketPeerStream::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_stream_peer", "peer"), &PacketPeerStream::_set_stream_peer);
	ClassDB::bind_method(D_METHOD("get_stream_peer"), &PacketPeerStream::get_stream_peer);
	ClassDB::bind_method(D_METHOD("set_input_buffer_max_size", "max_size_bytes"), &PacketPeerStream::set_input_buffer_max_size);
	ClassDB::bind_method(D_METHOD("set_output_buffer_max_size", "max_size_bytes"), &PacketPeerStream::set_output_buffer_max_size);
	ClassDB::bind_method(D_METHOD("get_input_buffer_max_size"), &PacketPeerStream::get_input_buffer_max_size);
	ClassDB::bind_method(D_METHOD("get_output_buffer_max_size"), &PacketPeerStream::get_output_buffer_max_size);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "input_buffer_max_size"), "set_input_buffer_max_size", "get_input_buffer_max_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "output_buffer_max_size"), "set_output_buffer_max_size", "get_output_buffer_max_size");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream_peer", PROPERTY_HINT_RESOURCE_TYPE, "StreamPeer", 0), "set_stream_peer", "get_stream_peer");
}

PacketPeerStream::PacketPeerStream() {
	// Start-up registers the setting; a store-less test run gets its default.
	int po2 = 16;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting("network/limits/packet_peer_stream/max_buffer_po2")) {
		po2 = GLOBAL_GET("network/limits/packet_peer_stream/max_buffer_po2");
	}
	// The ring is twice the buffers, and its size must fit an int.
	if (po2 < 0 || po2 > 29) {
		WARN_PRINT("\"network/limits/packet_peer_stream/max_buffer_po2\" must lie between 0 and 29; using 16.");
		po2 = 16;
	}
	int size = 1 << po2;
	// A ring of size S holds S - 1 bytes: twice the buffers lets the largest
	// packet the other side may send (size - 4 payload bytes) complete.
	ring_buffer.resize(size << 1);
	input_buffer.resize(size);
	output_buffer.resize(size);
}
