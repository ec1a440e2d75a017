#ifndef IP_H
#define IP_H

#include "core/io/ip_address.h"
#include "core/list.h"
#include "core/object.h"
#include "core/type_info.h"

struct _IP_ResolverPrivate;

// The host-name resolver singleton. The platform supplies the lookup of one
// name and the list of local addresses; it installs its factory in _create
// while the core starts. Lookups are cached, failed ones too, and a queue of
// RESOLVER_MAX_QUERIES requests is served by a resolver thread (or at once,
// on the caller's thread, when the platform has no threads).
class IP : public Object {
	ZVCLASS(IP, Object);

	static IP *singleton;

	_IP_ResolverPrivate *resolver = nullptr;

	Array _get_local_addresses() const;

protected:
	static void _bind_methods();

public:
	// Address family of a lookup or a socket.
	enum Type {
		TYPE_NONE = 0,
		TYPE_IPV4 = 1,
		TYPE_IPV6 = 2,
		TYPE_ANY = 3,
	};

	// State of one queue slot.
	enum ResolverStatus {
		RESOLVER_STATUS_NONE = 0,
		RESOLVER_STATUS_WAITING = 1,
		RESOLVER_STATUS_DONE = 2,
		RESOLVER_STATUS_ERROR = 3,
	};

	enum {
		RESOLVER_MAX_QUERIES = 32,
		RESOLVER_INVALID_ID = -1,
		// Names from outside (scripts, URLs) must not grow the cache without
		// end: past this many entries the oldest goes.
		RESOLVER_CACHE_MAX = 4096,
	};

	typedef int ResolverID;

	// Filled by the platform; null until then.
	static IP *(*_create)();

	static IP *get_singleton();
	// The platform's resolver; null with a report when one already exists,
	// silently null when no factory is installed.
	static IP *create();

	// Blocking lookup, through the cache; an invalid address when the name
	// does not resolve.
	IP_Address resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY);
	// Queues a lookup; the slot index, or RESOLVER_INVALID_ID when all are
	// taken. A slot stays taken until erased.
	ResolverID resolve_hostname_queue_item(const String &p_hostname, Type p_type = TYPE_ANY);
	ResolverStatus get_resolve_item_status(ResolverID p_id) const;
	// The address once the slot is RESOLVER_STATUS_DONE.
	IP_Address get_resolve_item_address(ResolverID p_id) const;
	void erase_resolve_item(ResolverID p_id);
	// Forgets the lookups of one name (every type), or of all names.
	void clear_cache(const String &p_hostname = "");

	// The platform's lookup of one name.
	virtual IP_Address _resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY) = 0;
	// Appends the address of every local interface.
	virtual void get_local_addresses(List<IP_Address> *r_addresses) const = 0;

	IP();
	~IP();
};

VARIANT_ENUM_CAST(IP::Type);
VARIANT_ENUM_CAST(IP::ResolverStatus);

#endif // IP_H
