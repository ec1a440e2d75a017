#include "core/io/ip.h"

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
	return _resolve_hostname(p_hostname, p_type);
}

IP::IP() {
	singleton = this;
}

IP::~IP() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
