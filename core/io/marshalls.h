#ifndef MARSHALLS_H
#define MARSHALLS_H

// The binary form of a Variant: little-endian, every value a multiple of 4
// bytes. The debugger, remote calls, peers, files, binary settings and the
// packed data container all speak it, so its layout never changes. The byte
// helpers below write fixed-width numbers little-endian whatever the host.

#include "core/reference.h"

#include <cstdint>
#include <cstring>

// --- Byte helpers ---
// Each writer stores the number at p_arr and returns the bytes written;
// each reader takes the number from p_arr. The caller checks the room.

static inline unsigned int encode_uint16(uint16_t p_uint, uint8_t *p_arr) {
	p_arr[0] = uint8_t(p_uint);
	p_arr[1] = uint8_t(p_uint >> 8);
	return sizeof(uint16_t);
}

static inline unsigned int encode_uint32(uint32_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 4; i++) {
		p_arr[i] = uint8_t(p_uint >> (8 * i));
	}
	return sizeof(uint32_t);
}

static inline unsigned int encode_uint64(uint64_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 8; i++) {
		p_arr[i] = uint8_t(p_uint >> (8 * i));
	}
	return sizeof(uint64_t);
}

// The IEEE 754 single pattern.
static inline unsigned int encode_float(float p_float, uint8_t *p_arr) {
	uint32_t bits;
	memcpy(&bits, &p_float, sizeof(bits));
	return encode_uint32(bits, p_arr);
}

// The IEEE 754 double pattern.
static inline unsigned int encode_double(double p_double, uint8_t *p_arr) {
	uint64_t bits;
	memcpy(&bits, &p_double, sizeof(bits));
	return encode_uint64(bits, p_arr);
}

static inline uint16_t decode_uint16(const uint8_t *p_arr) {
	return uint16_t(p_arr[0] | (p_arr[1] << 8));
}

static inline uint32_t decode_uint32(const uint8_t *p_arr) {
	uint32_t u = 0;
	for (int i = 3; i >= 0; i--) {
		u = (u << 8) | p_arr[i];
	}
	return u;
}

static inline uint64_t decode_uint64(const uint8_t *p_arr) {
	uint64_t u = 0;
	for (int i = 7; i >= 0; i--) {
		u = (u << 8) | p_arr[i];
	}
	return u;
}

static inline float decode_float(const uint8_t *p_arr) {
	uint32_t bits = decode_uint32(p_arr);
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

static inline double decode_double(const uint8_t *p_arr) {
	uint64_t bits = decode_uint64(p_arr);
	double d;
	memcpy(&d, &bits, sizeof(d));
	return d;
}

// --- Objects sent by id ---

// What a reader makes of an object sent by instance id: the id alone, never
// the object it named on the other side.
class EncodedObjectAsID : public Reference {
	ZVCLASS(EncodedObjectAsID, Reference);

	ObjectID id = 0;

protected:
	static void _bind_methods();

public:
	void set_object_id(ObjectID p_id);
	ObjectID get_object_id() const;

	EncodedObjectAsID() {}
};

// --- Values ---

// How deep Arrays, Dictionaries and objects may nest in one encoded value.
// Readers refuse deeper input from outside before it exhausts the stack;
// writers refuse it too, so a container holding itself ends with an error.
enum {
	ENCODE_MAX_DEPTH = 256
};

// Writes p_variant at r_buffer and sets r_len to its length. With a null
// r_buffer only r_len is computed: measure, make a buffer of exactly r_len
// bytes, then write (the value must not change in between). Objects go by
// instance id when p_object_as_id, else in full (class and stored
// properties). OK, or ERR_BUG / ERR_INVALID_DATA (nested too deep).
Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_object_as_id);

// Reads one value from the p_len bytes at p_buffer into r_variant; r_len
// (may be null) receives the bytes the value occupies, padding included.
// p_allow_objects false refuses objects sent in full (pass false for any
// data from a peer); objects sent by id read as EncodedObjectAsID. On
// failure r_variant is unchanged and what was built is released.
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects);

#endif // MARSHALLS_H
