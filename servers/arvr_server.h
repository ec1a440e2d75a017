#ifndef SERVERS_ARVR_SERVER_H
#define SERVERS_ARVR_SERVER_H

// The AR/VR server: created by start-up after the audio server and deleted
// at shutdown; its interfaces come with the AR/VR subsystem.

#include "core/object.h"

class ARVRServer : public Object {
	ZVCLASS(ARVRServer, Object);

	static ARVRServer *singleton;

public:
	static ARVRServer *get_singleton();

	ARVRServer();
	virtual ~ARVRServer();
};

#endif // SERVERS_ARVR_SERVER_H
