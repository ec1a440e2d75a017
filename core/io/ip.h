#ifndef IP_H
#define IP_H

#include "core/io/ip_address.h"
#include "core/list.h"
#include "core/object.h"

// The host-name resolver singleton. The platform supplies the lookup of one
// name and the list of local addresses; it installs its factory in _create
// while the core starts.
class IP : public Object {
	ZVCLASS(IP, Object);

	static IP *singleton;

public:
	// Address family of a lookup or a socket.
	enum Type {
		TYPE_NONE = 0,
		TYPE_IPV4 = 1,
		TYPE_IPV6 = 2,
		TYPE_ANY = 3,
	};

	// Filled by the platform; null until then.
	static IP *(*_create)();

	static IP *get_singleton();
	// The platform's resolver; null with a report when one already exists or
	// no factory is installed.
	static IP *create();

	// Blocking lookup; an invalid address when the name does not resolve.
	IP_Address resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY);

	// The platform's lookup of one name.
	virtual IP_Address _resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY) = 0;
	// Appends the address of every local interface.
	virtual void get_local_addresses(List<IP_Address> *r_addresses) const = 0;

	IP();
	~IP();
};

#endif // IP_H
