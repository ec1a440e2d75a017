#ifndef SERVERS_ARVR_ARVR_INTERFACE_H
#define SERVERS_ARVR_ARVR_INTERFACE_H

// The base of every AR/VR interface: a device that wants a render target of
// its own size, draws one or two eyes with their own projection and view,
// and takes each finished eye for output. The viewport drawing reaches the
// server's primary interface through this.

#include "core/math/camera_matrix.h"
#include "core/math/math_2d.h"
#include "core/math/transform.h"
#include "core/reference.h"

class ARVRInterface : public Reference {
	ZVCLASS(ARVRInterface, Reference);

public:
	enum Eyes {
		EYE_MONO, // the one view of a non-stereo interface
		EYE_LEFT,
		EYE_RIGHT
	};

	virtual StringName get_name() const = 0;
	// Whether it draws two eyes.
	virtual bool is_stereo() = 0;
	// The render-target size it wants; the caller truncates it to ints.
	virtual Size2 get_render_targetsize() = 0;
	// The eye's camera in world space, given the tracking space's origin.
	virtual Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) = 0;
	virtual CameraMatrix get_projection_for_eye(Eyes p_eye, float p_aspect, float p_z_near, float p_z_far) = 0;
	// Takes the finished image of one eye from the render target for output.
	virtual void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) = 0;
};

#endif // SERVERS_ARVR_ARVR_INTERFACE_H
