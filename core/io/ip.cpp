#include "core/io/ip.h"

#include "core/class_db.h"
#include "core/ordered_hash_map.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

struct _IP_ResolverPrivate {
	struct QueueItem {
		IP::ResolverStatus status = IP::RESOLVER_STATUS_NONE;
		IP_Address address;
		String hostname;
		IP::Type type = IP::TYPE_NONE;
	};

	QueueItem queue[IP::RESOLVER_MAX_QUERIES];

	// Recursive: the resolving pass calls resolve_hostname under it. It is
	// held across the platform's lookup, which may report: it comes before
	// the global lock.
	Mutex *lock = nullptr;
	// Posted once per waiting request and once at shutdown.
	Semaphore *wakeup = nullptr;
	Thread *worker = nullptr;
	bool stop_requested = false;

	// Every lookup made, failed ones too, oldest first.
	OrderedHashMap<String, IP_Address> cache;

	static String get_cache_key(const String &p_hostname, IP::Type p_type) {
		return itos(p_type) + p_hostname;
	}

	IP::ResolverID find_empty_id() const {
		for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
			if (queue[i].status == IP::RESOLVER_STATUS_NONE) {
				return i;
			}
		}
		return IP::RESOLVER_INVALID_ID;
	}

	void store(const String &p_key, const IP_Address &p_address) {
		if (cache.size() >= IP::RESOLVER_CACHE_MAX) {
			OrderedHashMap<String, IP_Address>::Element oldest = cache.front();
			cache.erase(oldest);
		}
		cache.insert(p_key, p_address);
	}

	// Serves every waiting slot, in index order; the caller holds the lock.
	void resolve_queues() {
		for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
			if (queue[i].status != IP::RESOLVER_STATUS_WAITING) {
				continue;
			}
			queue[i].address = IP::get_singleton()->resolve_hostname(queue[i].hostname, queue[i].type);
			queue[i].status = queue[i].address.is_valid() ? IP::RESOLVER_STATUS_DONE : IP::RESOLVER_STATUS_ERROR;
		}
	}

	static void _thread_function(void *p_self) {
		_IP_ResolverPrivate *ipr = (_IP_ResolverPrivate *)p_self;
		{
			MutexLock guard(ipr->lock);
			if (ipr->stop_requested) {
				return;
			}
		}
		while (true) {
			ipr->wakeup->wait();
			MutexLock guard(ipr->lock);
			ipr->resolve_queues();
			if (ipr->stop_requested) {
				break;
			}
		}
	}
};

IP *IP::singleton = nullptr;
IP *(*IP::_create)() = nullptr;

IP *IP::get_singleton() {
	return singleton;
}

IP *IP::create() {
	ERR_FAIL_COND_V(singleton, NULL);
	// No resolver on this platform is not an error.
	if (!_create) {
		return nullptr;
	}
	return _create();
}

IP_Address IP::resolve_hostname(const String &p_hostname, Type p_type) {
	MutexLock guard(resolver->lock);
	String key = _IP_ResolverPrivate::get_cache_key(p_hostname, p_type);
	OrderedHashMap<String, IP_Address>::Element E = resolver->cache.find(key);
	if (E) {
		return E.value();
	}
	IP_Address res = _resolve_hostname(p_hostname, p_type);
	resolver->store(key, res);
	return res;
}

IP::ResolverID IP::resolve_hostname_queue_item(const String &p_hostname, Type p_type) {
	MutexLock guard(resolver->lock);
	ResolverID id = resolver->find_empty_id();
	if (id == RESOLVER_INVALID_ID) {
		WARN_PRINT("Out of resolver queries");
		return id;
	}

	_IP_ResolverPrivate::QueueItem &item = resolver->queue[id];
	item.hostname = p_hostname;
	item.type = p_type;
	String key = _IP_ResolverPrivate::get_cache_key(p_hostname, p_type);
	OrderedHashMap<String, IP_Address>::Element E = resolver->cache.find(key);
	if (E) {
		// A cached failure is DONE too, with its invalid address.
		item.address = E.value();
		item.status = RESOLVER_STATUS_DONE;
	} else {
		item.address = IP_Address();
		item.status = RESOLVER_STATUS_WAITING;
		if (resolver->worker) {
			resolver->wakeup->post();
		} else {
			resolver->resolve_queues();
		}
	}
	return id;
}

IP::ResolverStatus IP::get_resolve_item_status(ResolverID p_id) const {
	ERR_FAIL_INDEX_V(p_id, IP::RESOLVER_MAX_QUERIES, IP::RESOLVER_STATUS_NONE);
	MutexLock guard(resolver->lock);
	ResolverStatus status = resolver->queue[p_id].status;
	if (status == IP::RESOLVER_STATUS_NONE) {
		ERR_PRINT("Condition status == IP::RESOLVER_STATUS_NONE");
	}
	return status;
}

IP_Address IP::get_resolve_item_address(ResolverID p_id) const {
	ERR_FAIL_INDEX_V(p_id, IP::RESOLVER_MAX_QUERIES, IP_Address());
	MutexLock guard(resolver->lock);
	const _IP_ResolverPrivate::QueueItem &item = resolver->queue[p_id];
	if (item.status != IP::RESOLVER_STATUS_DONE) {
		ERR_PRINT("Resolve of '" + item.hostname + "'' didn't complete yet.");
		return IP_Address();
	}
	return item.address;
}

void IP::erase_resolve_item(ResolverID p_id) {
	ERR_FAIL_INDEX(p_id, IP::RESOLVER_MAX_QUERIES);
	MutexLock guard(resolver->lock);
	resolver->queue[p_id].status = IP::RESOLVER_STATUS_NONE;
}

void IP::clear_cache(const String &p_hostname) {
	MutexLock guard(resolver->lock);
	if (p_hostname.empty()) {
		resolver->cache.clear();
		return;
	}
	for (int type = TYPE_NONE; type <= TYPE_ANY; type++) {
		resolver->cache.erase(_IP_ResolverPrivate::get_cache_key(p_hostname, (Type)type));
	}
}

Array IP::_get_local_addresses() const {
	Array addresses;
	List<IP_Address> ip_addresses;
	get_local_addresses(&ip_addresses);
	for (List<IP_Address>::Element *E = ip_addresses.front(); E; E = E->next()) {
		addresses.push_back(String(E->get()));
	}
	return addresses;
}

void IP::_bind_methods() {
	ClassDB::bind_method(D_METHOD("resolve_hostname", "host", "ip_type"), &IP::resolve_hostname, DEFVAL(IP::TYPE_ANY));
	ClassDB::bind_method(D_METHOD("resolve_hostname_queue_item", "host", "ip_type"), &IP::resolve_hostname_queue_item, DEFVAL(IP::TYPE_ANY));
	ClassDB::bind_method(D_METHOD("get_resolve_item_status", "id"), &IP::get_resolve_item_status);
	ClassDB::bind_method(D_METHOD("get_resolve_item_address", "id"), &IP::get_resolve_item_address);
	ClassDB::bind_method(D_METHOD("erase_resolve_item", "id"), &IP::erase_resolve_item);
	ClassDB::bind_method(D_METHOD("get_local_addresses"), &IP::_get_local_addresses);
	ClassDB::bind_method(D_METHOD("clear_cache", "hostname"), &IP::clear_cache, DEFVAL(""));

	BIND_ENUM_CONSTANT(RESOLVER_STATUS_NONE);
	BIND_ENUM_CONSTANT(RESOLVER_STATUS_WAITING);
	BIND_ENUM_CONSTANT(RESOLVER_STATUS_DONE);
	BIND_ENUM_CONSTANT(RESOLVER_STATUS_ERROR);

	BIND_CONSTANT(RESOLVER_MAX_QUERIES);
	BIND_CONSTANT(RESOLVER_INVALID_ID);

	BIND_ENUM_CONSTANT(TYPE_NONE);
	BIND_ENUM_CONSTANT(TYPE_IPV4);
	BIND_ENUM_CONSTANT(TYPE_IPV6);
	BIND_ENUM_CONSTANT(TYPE_ANY);
}

IP::IP() {
	singleton = this;
	resolver = memnew(_IP_ResolverPrivate);
	resolver->lock = Mutex::create(true);
	resolver->wakeup = Semaphore::create();
	if (!resolver->wakeup) {
		return;
	}
	resolver->stop_requested = false;
	resolver->worker = Thread::create(_IP_ResolverPrivate::_thread_function, resolver);
	if (!resolver->worker) {
		// Queued requests are then served on the caller's thread.
		memdelete(resolver->wakeup);
		resolver->wakeup = nullptr;
	}
}

IP::~IP() {
	if (resolver->worker) {
		{
			MutexLock guard(resolver->lock);
			resolver->stop_requested = true;
		}
		resolver->wakeup->post();
		Thread::wait_to_finish(resolver->worker);
		memdelete(resolver->worker);
		memdelete(resolver->wakeup);
	}
	if (resolver->lock) {
		memdelete(resolver->lock);
	}
	memdelete(resolver);
	if (singleton == this) {
		singleton = nullptr;
	}
}
