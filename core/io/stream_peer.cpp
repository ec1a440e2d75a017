#include "core/io/stream_peer.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"

#include <string.h>

// --- StreamPeer ---

Error StreamPeer::_put_data(const PoolVector<uint8_t> &p_data) {
	int len = p_data.size();
	if (len == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	return put_data(r.ptr(), len);
}

Array StreamPeer::_put_partial_data(const PoolVector<uint8_t> &p_data) {
	Array ret;
	int len = p_data.size();
	if (len == 0) {
		ret.push_back(OK);
		ret.push_back(0);
		return ret;
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	int sent;
	Error err = put_partial_data(r.ptr(), len, sent);
	if (err != OK) {
		sent = 0;
	}
	ret.push_back(err);
	ret.push_back(sent);
	return ret;
}

// The pair scripts get when nothing could be read.
static Array _error_pair(Error p_error) {
	Array ret;
	ret.push_back(p_error);
	ret.push_back(PoolVector<uint8_t>());
	return ret;
}

Array StreamPeer::_get_data(int p_bytes) {
	// Refused before anything is sized: a negative count is no length.
	ERR_FAIL_COND_V(p_bytes < 0, _error_pair(ERR_INVALID_PARAMETER));
	PoolVector<uint8_t> data;
	data.resize(p_bytes);
	if (data.size() != p_bytes) {
		return _error_pair(ERR_OUT_OF_MEMORY);
	}
	Error err;
	{
		PoolVector<uint8_t>::Write w = data.write();
		err = get_data(w.ptr(), p_bytes);
	}
	Array ret;
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

Array StreamPeer::_get_partial_data(int p_bytes) {
	ERR_FAIL_COND_V(p_bytes < 0, _error_pair(ERR_INVALID_PARAMETER));
	PoolVector<uint8_t> data;
	data.resize(p_bytes);
	if (data.size() != p_bytes) {
		return _error_pair(ERR_OUT_OF_MEMORY);
	}
	int received = 0;
	Error err;
	{
		PoolVector<uint8_t>::Write w = data.write();
		err = get_partial_data(w.ptr(), p_bytes, received);
	}
	if (err != OK) {
		data.resize(0);
	} else if (received < data.size()) {
		data.resize(received);
	}
	Array ret;
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

void StreamPeer::set_big_endian(bool p_enable) {
	big_endian = p_enable;
}

bool StreamPeer::is_big_endian_enabled() const {
	return big_endian;
}

// The typed values: p_size bytes of p_val, least significant first unless
// the stream is big-endian.
static void _store(uint64_t p_val, int p_size, bool p_big_endian, uint8_t *r_buf) {
	for (int i = 0; i < p_size; i++) {
		int shift = p_big_endian ? (p_size - 1 - i) * 8 : i * 8;
		r_buf[i] = (uint8_t)(p_val >> shift);
	}
}

static uint64_t _load(const uint8_t *p_buf, int p_size, bool p_big_endian) {
	uint64_t val = 0;
	for (int i = 0; i < p_size; i++) {
		int shift = p_big_endian ? (p_size - 1 - i) * 8 : i * 8;
		val |= (uint64_t)p_buf[i] << shift;
	}
	return val;
}

void StreamPeer::put_8(int8_t p_val) {
	put_u8((uint8_t)p_val);
}

void StreamPeer::put_u8(uint8_t p_val) {
	put_data(&p_val, 1);
}

void StreamPeer::put_16(int16_t p_val) {
	put_u16((uint16_t)p_val);
}

void StreamPeer::put_u16(uint16_t p_val) {
	uint8_t buf[2];
	_store(p_val, 2, big_endian, buf);
	put_data(buf, 2);
}

void StreamPeer::put_32(int32_t p_val) {
	put_u32((uint32_t)p_val);
}

void StreamPeer::put_u32(uint32_t p_val) {
	uint8_t buf[4];
	_store(p_val, 4, big_endian, buf);
	put_data(buf, 4);
}

void StreamPeer::put_64(int64_t p_val) {
	put_u64((uint64_t)p_val);
}

void StreamPeer::put_u64(uint64_t p_val) {
	uint8_t buf[8];
	_store(p_val, 8, big_endian, buf);
	put_data(buf, 8);
}

void StreamPeer::put_float(float p_val) {
	uint32_t bits;
	memcpy(&bits, &p_val, 4);
	put_u32(bits);
}

void StreamPeer::put_double(double p_val) {
	uint64_t bits;
	memcpy(&bits, &p_val, 8);
	put_u64(bits);
}

void StreamPeer::put_utf8_string(const String &p_string) {
	CharString cs = p_string.utf8();
	put_u32(cs.length());
	put_data((const uint8_t *)cs.get_data(), cs.length());
}

void StreamPeer::put_var(const Variant &p_variant) {
	int len = 0;
	encode_variant(p_variant, nullptr, len, false);
	Vector<uint8_t> buf;
	if (buf.resize(len) != OK) {
		return;
	}
	put_32(len);
	if (len == 0) {
		return;
	}
	encode_variant(p_variant, buf.ptrw(), len, false);
	put_data(buf.ptr(), len);
}

uint8_t StreamPeer::get_u8() {
	uint8_t buf[1] = {};
	get_data(buf, 1);
	return buf[0];
}

int8_t StreamPeer::get_8() {
	return (int8_t)get_u8();
}

uint16_t StreamPeer::get_u16() {
	uint8_t buf[2] = {};
	get_data(buf, 2);
	return (uint16_t)_load(buf, 2, big_endian);
}

int16_t StreamPeer::get_16() {
	return (int16_t)get_u16();
}

uint32_t StreamPeer::get_u32() {
	uint8_t buf[4] = {};
	get_data(buf, 4);
	return (uint32_t)_load(buf, 4, big_endian);
}

int32_t StreamPeer::get_32() {
	return (int32_t)get_u32();
}

uint64_t StreamPeer::get_u64() {
	uint8_t buf[8] = {};
	get_data(buf, 8);
	return _load(buf, 8, big_endian);
}

int64_t StreamPeer::get_64() {
	return (int64_t)get_u64();
}

float StreamPeer::get_float() {
	uint32_t bits = get_u32();
	float f;
	memcpy(&f, &bits, 4);
	return f;
}

double StreamPeer::get_double() {
	uint64_t bits = get_u64();
	double d;
	memcpy(&d, &bits, 8);
	return d;
}

// Reads p_bytes bytes into r_buffer, which grows by at most a chunk beyond
// what has arrived: a length from the other side cannot make the reader
// allocate more than the other side really sent.
static Error _read_grown(StreamPeer *p_stream, Vector<uint8_t> &r_buffer, int p_bytes) {
	const int chunk = 65536;
	int done = 0;
	while (done < p_bytes) {
		int step = MIN(chunk, p_bytes - done);
		Error err = r_buffer.resize(done + step);
		if (err != OK) {
			return err;
		}
		err = p_stream->get_data(r_buffer.ptrw() + done, step);
		if (err != OK) {
			return err;
		}
		done += step;
	}
	return OK;
}

String StreamPeer::get_string(int p_bytes) {
	ERR_FAIL_COND_V(p_bytes < 0, String());
	Vector<uint8_t> buf;
	Error err = _read_grown(this, buf, p_bytes);
	if (err == OK && buf.push_back(0)) {
		err = ERR_OUT_OF_MEMORY;
	}
	ERR_FAIL_COND_V(err != OK, String());
	return String((const char *)buf.ptr());
}

String StreamPeer::get_utf8_string(int p_bytes) {
	ERR_FAIL_COND_V(p_bytes < 0, String());
	Vector<uint8_t> buf;
	Error err = _read_grown(this, buf, p_bytes);
	ERR_FAIL_COND_V(err != OK, String());
	String ret;
	ret.parse_utf8((const char *)buf.ptr(), p_bytes);
	return ret;
}

Variant StreamPeer::get_var() {
	int len = get_32();
	Vector<uint8_t> var;
	// A negative length is refused by the resize, before any allocation.
	Error err = len < 0 ? var.resize(len) : _read_grown(this, var, len);
	ERR_FAIL_COND_V(err != OK, Variant());
	Variant ret;
	// Bytes from outside never make objects here.
	decode_variant(ret, var.ptr(), len, nullptr, false);
	return ret;
}

void StreamPeer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("put_data", "data"), &StreamPeer::_put_data);
	ClassDB::bind_method(D_METHOD("put_partial_data", "data"), &StreamPeer::_put_partial_data);
	ClassDB::bind_method(D_METHOD("get_data", "bytes"), &StreamPeer::_get_data);
	ClassDB::bind_method(D_METHOD("get_partial_data", "bytes"), &StreamPeer::_get_partial_data);
	ClassDB::bind_method(D_METHOD("get_available_bytes"), &StreamPeer::get_available_bytes);

	ClassDB::bind_method(D_METHOD("set_big_endian", "enable"), &StreamPeer::set_big_endian);
	ClassDB::bind_method(D_METHOD("is_big_endian_enabled"), &StreamPeer::is_big_endian_enabled);

	ClassDB::bind_method(D_METHOD("put_8", "value"), &StreamPeer::put_8);
	ClassDB::bind_method(D_METHOD("put_u8", "value"), &StreamPeer::put_u8);
	ClassDB::bind_method(D_METHOD("put_16", "value"), &StreamPeer::put_16);
	ClassDB::bind_method(D_METHOD("put_u16", "value"), &StreamPeer::put_u16);
	ClassDB::bind_method(D_METHOD("put_32", "value"), &StreamPeer::put_32);
	ClassDB::bind_method(D_METHOD("put_u32", "value"), &StreamPeer::put_u32);
	ClassDB::bind_method(D_METHOD("put_64", "value"), &StreamPeer::put_64);
	ClassDB::bind_method(D_METHOD("put_u64", "value"), &StreamPeer::put_u64);
	ClassDB::bind_method(D_METHOD("put_float", "value"), &StreamPeer::put_float);
	ClassDB::bind_method(D_METHOD("put_double", "value"), &StreamPeer::put_double);
	ClassDB::bind_method(D_METHOD("put_utf8_string", "value"), &StreamPeer::put_utf8_string);
	ClassDB::bind_method(D_METHOD("put_var", "value"), &StreamPeer::put_var);

	ClassDB::bind_method(D_METHOD("get_8"), &StreamPeer::get_8);
	ClassDB::bind_method(D_METHOD("get_u8"), &StreamPeer::get_u8);
	ClassDB::bind_method(D_METHOD("get_16"), &StreamPeer::get_16);
	ClassDB::bind_method(D_METHOD("get_u16"), &StreamPeer::get_u16);
	ClassDB::bind_method(D_METHOD("get_32"), &StreamPeer::get_32);
	ClassDB::bind_method(D_METHOD("get_u32"), &StreamPeer::get_u32);
	ClassDB::bind_method(D_METHOD("get_64"), &StreamPeer::get_64);
	ClassDB::bind_method(D_METHOD("get_u64"), &StreamPeer::get_u64);
	ClassDB::bind_method(D_METHOD("get_float"), &StreamPeer::get_float);
	ClassDB::bind_method(D_METHOD("get_double"), &StreamPeer::get_double);
	ClassDB::bind_method(D_METHOD("get_string", "bytes"), &StreamPeer::get_string);
	ClassDB::bind_method(D_METHOD("get_utf8_string", "bytes"), &StreamPeer::get_utf8_string);
	ClassDB::bind_method(D_METHOD("get_var"), &StreamPeer::get_var);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "big_endian"), "set_big_endian", "is_big_endian_enabled");
}

// --- StreamPeerBuffer ---

Error StreamPeerBuffer::put_data(const uint8_t *p_data, int p_bytes) {
	if (p_bytes <= 0) {
		return OK;
	}
	if ((int64_t)position + p_bytes > data.size()) {
		// Nothing is written when the array cannot grow, and the position
		// stays.
		if ((int64_t)position + p_bytes > INT32_MAX || data.resize(position + p_bytes) != OK || data.size() != position + p_bytes) {
			return ERR_OUT_OF_MEMORY;
		}
	}
	PoolVector<uint8_t>::Write w = data.write();
	memcpy(&w[position], p_data, p_bytes);
	position += p_bytes;
	return OK;
}

Error StreamPeerBuffer::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	r_sent = p_bytes;
	return put_data(p_data, p_bytes);
}

Error StreamPeerBuffer::get_data(uint8_t *p_buffer, int p_bytes) {
	int received;
	get_partial_data(p_buffer, p_bytes, received);
	if (received != p_bytes) {
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

Error StreamPeerBuffer::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	if ((int64_t)position + p_bytes > data.size()) {
		p_bytes = data.size() - position;
	}
	if (p_bytes <= 0) {
		r_received = 0;
		return OK;
	}
	PoolVector<uint8_t>::Read r = data.read();
	memcpy(p_buffer, r.ptr() + position, p_bytes);
	position += p_bytes;
	r_received = p_bytes;
	return OK;
}

int StreamPeerBuffer::get_available_bytes() const {
	return data.size() - position;
}

void StreamPeerBuffer::seek(int p_pos) {
	ERR_FAIL_COND(p_pos < 0);
	ERR_FAIL_COND(p_pos > data.size());
	position = p_pos;
}

int StreamPeerBuffer::get_size() const {
	return data.size();
}

int StreamPeerBuffer::get_position() const {
	return position;
}

void StreamPeerBuffer::resize(int p_size) {
	data.resize(p_size);
}

void StreamPeerBuffer::set_data_array(const PoolVector<uint8_t> &p_data) {
	data = p_data;
	position = 0;
}

PoolVector<uint8_t> StreamPeerBuffer::get_data_array() const {
	return data;
}

void StreamPeerBuffer::clear() {
	data.resize(0);
	position = 0;
}

Ref<StreamPeerBuffer> StreamPeerBuffer::duplicate() const {
	Ref<StreamPeerBuffer> spb;
	spb.instance();
	spb->data = data;
	return spb;
}

void StreamPeerBuffer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("seek", "position"), &StreamPeerBuffer::seek);
	ClassDB::bind_method(D_METHOD("get_size"), &StreamPeerBuffer::get_size);
	ClassDB::bind_method(D_METHOD("get_position"), &StreamPeerBuffer::get_position);
	ClassDB::bind_method(D_METHOD("resize", "size"), &StreamPeerBuffer::resize);
	ClassDB::bind_method(D_METHOD("set_data_array", "data"), &StreamPeerBuffer::set_data_array);
	ClassDB::bind_method(D_METHOD("get_data_array"), &StreamPeerBuffer::get_data_array);
	ClassDB::bind_method(D_METHOD("clear"), &StreamPeerBuffer::clear);
	ClassDB::bind_method(D_METHOD("duplicate"), &StreamPeerBuffer::duplicate);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "data_array"), "set_data_array", "get_data_array");
}
