#ifndef IP_ADDRESS_H
#define IP_ADDRESS_H

#include "core/ustring.h"

// A network host address. Every address, IPv4 or IPv6, lives in the same 16
// bytes in network order; IPv4 is held IPv4-mapped (::ffff:a.b.c.d), so
// sockets, the resolver and scripts pass one kind of value. Plain value: no
// heap storage.
struct IP_Address {
private:
	union {
		uint8_t field8[16];
		uint16_t field16[8];
		uint32_t field32[4];
	};

	bool valid;
	bool wildcard;

	bool _parse_ipv6(const String &p_string);

public:
	// Cleared: all bytes zero, neither valid nor wildcard.
	IP_Address() { clear(); }
	// Parses dotted IPv4, IPv6 (groups, "::", an embedded dotted tail) or "*"
	// for the wildcard. Text that is no address reports and stays cleared.
	IP_Address(const String &p_string);
	// With p_is_v6 each value is one 32-bit word in network order; otherwise
	// the IPv4 address of the low 8 bits of each value.
	IP_Address(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d, bool p_is_v6 = false);

	void clear();
	bool is_valid() const { return valid; }
	bool is_wildcard() const { return wildcard; }
	// Whether the bytes hold an IPv4-mapped address, whatever the flags say.
	bool is_ipv4() const;
	// The four IPv4 bytes; reports and gives null for an IPv6 address.
	const uint8_t *get_ipv4() const;
	// Stores the IPv4-mapped form of four bytes and marks it valid.
	void set_ipv4(const uint8_t *p_ip);
	const uint8_t *get_ipv6() const { return field8; }
	// Copies 16 bytes and marks them valid.
	void set_ipv6(const uint8_t *p_buf);

	// Dotted IPv4, or eight lower-case hexadecimal groups joined by ":" (never
	// shortened with "::"); empty for an invalid or wildcard address.
	operator String() const;
};

#endif // IP_ADDRESS_H
