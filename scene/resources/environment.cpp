#include "scene/resources/environment.h"

#include "servers/visual_server.h"

Environment::Environment() {
	environment = VisualServer::get_singleton()->environment_create();
}

Environment::~Environment() {
	VisualServer::get_singleton()->free(environment);
}
