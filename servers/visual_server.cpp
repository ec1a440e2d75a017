#include "servers/visual_server.h"

#include "core/class_db.h"

VisualServer *VisualServer::singleton = nullptr;
VisualServer *(*VisualServer::create_func)() = nullptr;

VisualServer *VisualServer::get_singleton() {
	return singleton;
}

VisualServer *VisualServer::create() {
	ERR_FAIL_COND_V(singleton, NULL);
	if (create_func) {
		return create_func();
	}
	return nullptr;
}

// Through the interface, so that each step follows the rules of the server
// that runs it (the wrapper queues the two setters behind the pooled handle).
RID VisualServer::instance_create2(RID p_base, RID p_scenario) {
	RID instance = instance_create();
	instance_set_base(instance, p_base);
	instance_set_scenario(instance, p_scenario);
	return instance;
}

void VisualServer::_bind_methods() {
	ADD_SIGNAL(MethodInfo("frame_drawn_in_thread"));
}

VisualServer::VisualServer() {
	singleton = this;
}

VisualServer::~VisualServer() {
	singleton = nullptr;
}
