#ifndef SERVERS_ARVR_SERVER_H
#define SERVERS_ARVR_SERVER_H

// The AR/VR server: created by start-up after the audio server and deleted
// at shutdown. It holds the primary interface that viewports drawing
// through AR/VR use, the tracking space's origin and the frame's timing.

#include "core/math/transform.h"
#include "core/object.h"
#include "core/reference.h"

class ARVRInterface;

class ARVRServer : public Object {
	ZVCLASS(ARVRServer, Object);

	static ARVRServer *singleton;

	// Held by its own reference, whatever list of interfaces exists.
	Ref<ARVRInterface> primary_interface;
	Transform world_origin;
	uint64_t last_process_usec = 0;
	uint64_t last_commit_usec = 0;
	uint64_t last_frame_usec = 0;

public:
	static ARVRServer *get_singleton();

	// Null when no interface is primary.
	Ref<ARVRInterface> get_primary_interface() const;
	// Holds p_interface as the primary one; null leaves none.
	void set_primary_interface(const Ref<ARVRInterface> &p_interface);

	Transform get_world_origin() const { return world_origin; }
	void set_world_origin(const Transform &p_origin) { world_origin = p_origin; }

	// Start of every frame's viewport drawing: notes the time.
	void _process();
	// After each AR/VR viewport's eyes were committed: notes the time and
	// how long the frame took since _process.
	void _mark_commit();

	uint64_t get_last_process_usec() const { return last_process_usec; }
	uint64_t get_last_commit_usec() const { return last_commit_usec; }
	uint64_t get_last_frame_usec() const { return last_frame_usec; }

	ARVRServer();
	virtual ~ARVRServer();
};

#endif // SERVERS_ARVR_SERVER_H
