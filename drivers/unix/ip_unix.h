#ifndef IP_UNIX_H
#define IP_UNIX_H

#include "core/io/ip.h"

// Host-name lookup through getaddrinfo and the interface list through
// getifaddrs. Keeps no state, so concurrent lookups are as safe as the
// system resolver.
class IP_Unix : public IP {
	ZVCLASS(IP_Unix, IP);

	static IP *_create_unix();

public:
	// Only the first answer counts; failures report and give an invalid
	// address.
	virtual IP_Address _resolve_hostname(const String &p_hostname, IP::Type p_type) override;
	// Every IPv4 and IPv6 interface address in the system's order, IPv4 as
	// mapped; loopback and down interfaces included.
	virtual void get_local_addresses(List<IP_Address> *r_addresses) const override;

	static void make_default();

	IP_Unix() {}
};

#endif // IP_UNIX_H
