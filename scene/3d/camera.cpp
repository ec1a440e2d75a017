#include "scene/3d/camera.h"

#include "scene/3d/viewport_slot.h"
#include "servers/visual_server.h"

static const ViewportSlot<Camera> slot = {
	&Viewport::_camera_add,
	&Viewport::_camera_remove,
	&Viewport::_camera_set,
	&Viewport::_camera_make_next_current,
	&Viewport::get_camera,
};

void Camera::_notification(int p_what) {
	slot.notification(this, current, p_what);
}

void Camera::make_current() {
	slot.make_current(this, current);
}

void Camera::clear_current() {
	slot.clear_current(this, current);
}

bool Camera::is_current() const {
	return slot.is_current(this, current);
}

void Camera::set_current(bool p_current) {
	if (p_current) {
		make_current();
	} else {
		clear_current();
	}
}

// The projection model is not built yet: say so instead of answering a
// ray that picking would trust.
Vector3 Camera::project_ray_origin(const Vector2 &p_pos) const {
	ERR_PRINT("Camera projection queries are not available.");
	return Vector3();
}

Vector3 Camera::project_ray_normal(const Vector2 &p_pos) const {
	ERR_PRINT("Camera projection queries are not available.");
	return Vector3(0, 0, -1);
}

Camera::Camera() {
	camera = VisualServer::get_singleton()->camera_create();
}

Camera::~Camera() {
	VisualServer::get_singleton()->free(camera);
}
