#include "servers/arvr_server.h"

#include "core/os/os.h"
#include "core/print_string.h"
#include "servers/arvr/arvr_interface.h"

ARVRServer *ARVRServer::singleton = nullptr;

ARVRServer *ARVRServer::get_singleton() {
	return singleton;
}

Ref<ARVRInterface> ARVRServer::get_primary_interface() const {
	return primary_interface;
}

void ARVRServer::set_primary_interface(const Ref<ARVRInterface> &p_interface) {
	primary_interface = p_interface;
	if (primary_interface.is_valid()) {
		print_line("Primary interface set to: " + String(primary_interface->get_name()));
	}
}

static uint64_t _ticks_usec() {
	return OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
}

void ARVRServer::_process() {
	last_process_usec = _ticks_usec();
}

void ARVRServer::_mark_commit() {
	last_commit_usec = _ticks_usec();
	last_frame_usec = last_commit_usec - last_process_usec;
}

ARVRServer::ARVRServer() {
	singleton = this;
}

ARVRServer::~ARVRServer() {
	primary_interface.unref();
	if (singleton == this) {
		singleton = nullptr;
	}
}
