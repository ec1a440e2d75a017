#ifndef STREAM_PEER_H
#define STREAM_PEER_H

#include "core/dvector.h"
#include "core/reference.h"

// An ordered byte stream (a TCP or TLS connection, a memory buffer).
// Implementations supply the five virtual operations; the typed reads and
// writes, strings, values and the script forms are built on them once.
class StreamPeer : public Reference {
	ZVCLASS(StreamPeer, Reference);

	bool big_endian = false;

protected:
	static void _bind_methods();

	// Script forms: [Error, data] or [Error, count].
	Error _put_data(const PoolVector<uint8_t> &p_data);
	Array _put_partial_data(const PoolVector<uint8_t> &p_data);
	Array _get_data(int p_bytes);
	Array _get_partial_data(int p_bytes);

public:
	// Writes all p_bytes bytes or fails.
	virtual Error put_data(const uint8_t *p_data, int p_bytes) = 0;
	// Writes what can go now; r_sent tells how much.
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) = 0;
	// Fills exactly p_bytes bytes or fails.
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) = 0;
	// Reads up to p_bytes bytes that are there now; r_received tells how many.
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) = 0;
	// Bytes that can be read now.
	virtual int get_available_bytes() const = 0;

	// Byte order of the typed values and of the length prefixes.
	void set_big_endian(bool p_enable);
	bool is_big_endian_enabled() const;

	// Typed writes never report: a failed write is lost.
	void put_8(int8_t p_val);
	void put_u8(uint8_t p_val);
	void put_16(int16_t p_val);
	void put_u16(uint16_t p_val);
	void put_32(int32_t p_val);
	void put_u32(uint32_t p_val);
	void put_64(int64_t p_val);
	void put_u64(uint64_t p_val);
	void put_float(float p_val);
	void put_double(double p_val);
	// A u32 byte count, then the UTF-8 bytes without a terminator.
	void put_utf8_string(const String &p_string);
	// A 32-bit length, then the value's encoding (objects in full).
	void put_var(const Variant &p_variant);

	// Typed reads never report either: bytes a failed read did not fill
	// are zero.
	uint8_t get_u8();
	int8_t get_8();
	uint16_t get_u16();
	int16_t get_16();
	uint32_t get_u32();
	int32_t get_32();
	uint64_t get_u64();
	int64_t get_64();
	float get_float();
	double get_double();
	// p_bytes raw 8-bit characters; the text ends at the first zero byte.
	String get_string(int p_bytes);
	// p_bytes of UTF-8; the caller reads the length first.
	String get_utf8_string(int p_bytes);
	// The counterpart of put_var; objects are refused (Nil).
	Variant get_var();

	StreamPeer() {}
};

// A stream over a byte array in memory, with a read and write position.
class StreamPeerBuffer : public StreamPeer {
	ZVCLASS(StreamPeerBuffer, StreamPeer);

	PoolVector<uint8_t> data;
	int position = 0;

protected:
	static void _bind_methods();

public:
	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	// Consumes what is there even when it is short of p_bytes.
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	// Negative when a resize left the position past the end.
	int get_available_bytes() const override;

	void seek(int p_pos);
	int get_size() const;
	int get_position() const;
	// Leaves the position where it is, even past the new end.
	void resize(int p_size);

	void set_data_array(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data_array() const;

	void clear();

	// Shares the bytes (copy on write); position 0, little-endian.
	Ref<StreamPeerBuffer> duplicate() const;

	StreamPeerBuffer() {}
};

#endif // STREAM_PEER_H
