#include "scene/3d/camera.h"

#include "scene/main/viewport.h"
#include "servers/visual_server.h"

void Camera::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			bool first = get_viewport()->_camera_add(this);
			if (current || first) {
				make_current();
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			if (is_current()) {
				clear_current();
				current = true; // reclaims the viewport when it comes back
			} else {
				current = false;
			}
			get_viewport()->_camera_remove(this);
		} break;
	}
}

void Camera::make_current() {
	current = true;
	if (is_inside_tree()) {
		get_viewport()->_camera_set(this);
	}
}

void Camera::clear_current() {
	current = false;
	if (is_inside_tree() && get_viewport()->get_camera() == this) {
		get_viewport()->_camera_set(nullptr);
		get_viewport()->_camera_make_next_current(this);
	}
}

void Camera::set_current(bool p_current) {
	if (p_current) {
		make_current();
	} else {
		clear_current();
	}
}

bool Camera::is_current() const {
	if (is_inside_tree()) {
		return get_viewport()->get_camera() == this;
	}
	return current;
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
