#include "servers/visual_server.h"

VisualServer *VisualServer::singleton = nullptr;

VisualServer *VisualServer::get_singleton() {
	return singleton;
}

VisualServer::VisualServer() {
	singleton = this;
}

VisualServer::~VisualServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
