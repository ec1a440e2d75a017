#include "core/math/transform.h"

#include "core/ustring.h"

void Transform::invert() {
	basis.transpose();
	origin = basis.xform(-origin);
}

Transform Transform::inverse() const {
	Transform t = *this;
	t.invert();
	return t;
}

void Transform::affine_invert() {
	if (basis._invert_determinant() == 0) {
		// Let the basis report its refusal; the origin stays too, so a
		// singular transform comes back whole rather than half inverted.
		basis.invert();
		return;
	}
	basis.invert();
	origin = basis.xform(-origin);
}

Transform Transform::affine_inverse() const {
	Transform t = *this;
	t.affine_invert();
	return t;
}

void Transform::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

Transform Transform::rotated(const Vector3 &p_axis, real_t p_phi) const {
	return Transform(Basis(p_axis, p_phi), Vector3()) * (*this);
}

void Transform::rotate_basis(const Vector3 &p_axis, real_t p_phi) {
	basis.rotate(p_axis, p_phi);
}

void Transform::set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up) {
	ERR_FAIL_COND(p_eye == p_target);
	ERR_FAIL_COND(p_up.length() == 0);

	// +Z points from the target back to the eye.
	Vector3 v_z = p_eye - p_target;
	v_z.normalize();
	Vector3 v_x = p_up.cross(v_z);
	ERR_FAIL_COND(v_x.length() == 0);

	// Taken before v_x is normalised.
	Vector3 v_y = v_z.cross(v_x);
	v_x.normalize();
	v_y.normalize();

	basis.set_axis(0, v_x);
	basis.set_axis(1, v_y);
	basis.set_axis(2, v_z);
	origin = p_eye;
}

Transform Transform::looking_at(const Vector3 &p_target, const Vector3 &p_up) const {
	Transform t = *this;
	t.set_look_at(origin, p_target, p_up);
	return t;
}

void Transform::scale(const Vector3 &p_scale) {
	basis.scale(p_scale);
	origin *= p_scale;
}

Transform Transform::scaled(const Vector3 &p_scale) const {
	Transform t = *this;
	t.scale(p_scale);
	return t;
}

void Transform::scale_basis(const Vector3 &p_scale) {
	basis.scale(p_scale);
}

void Transform::translate(real_t p_tx, real_t p_ty, real_t p_tz) {
	translate(Vector3(p_tx, p_ty, p_tz));
}

void Transform::translate(const Vector3 &p_translation) {
	origin += basis.xform(p_translation);
}

Transform Transform::translated(const Vector3 &p_translation) const {
	Transform t = *this;
	t.translate(p_translation);
	return t;
}

void Transform::orthonormalize() {
	basis.orthonormalize();
}

Transform Transform::orthonormalized() const {
	Transform t = *this;
	t.orthonormalize();
	return t;
}

bool Transform::operator==(const Transform &p_transform) const {
	return basis == p_transform.basis && origin == p_transform.origin;
}

bool Transform::operator!=(const Transform &p_transform) const {
	return !(*this == p_transform);
}

Plane Transform::xform(const Plane &p_plane) const {
	Vector3 point = p_plane.normal * p_plane.d;
	Vector3 point_dir = point + p_plane.normal;
	point = xform(point);
	point_dir = xform(point_dir);

	Vector3 normal = point_dir - point;
	normal.normalize();
	return Plane(normal, normal.dot(point));
}

AABB Transform::xform(const AABB &p_aabb) const {
	AABB box(xform(p_aabb.get_endpoint(0)), Vector3());
	for (int i = 1; i < 8; i++) {
		box.expand_to(xform(p_aabb.get_endpoint(i)));
	}
	return box;
}

void Transform::operator*=(const Transform &p_transform) {
	origin = xform(p_transform.origin);
	basis *= p_transform.basis;
}

Transform Transform::operator*(const Transform &p_transform) const {
	Transform t = *this;
	t *= p_transform;
	return t;
}

Transform Transform::interpolate_with(const Transform &p_transform, real_t p_c) const {
	Vector3 src_scale = basis.get_signed_scale();
	Quat src_rot = basis.orthonormalized().get_quat();
	Vector3 src_loc = origin;

	// Only the rotation of a scaled destination may enter the quaternion.
	Vector3 dst_scale = p_transform.basis.get_signed_scale();
	Quat dst_rot = p_transform.basis.orthonormalized().get_quat();
	Vector3 dst_loc = p_transform.origin;

	Transform interp;
	interp.basis.set_quat(src_rot.slerp(dst_rot, p_c).normalized());
	interp.basis.set_scale(src_scale.linear_interpolate(dst_scale, p_c));
	interp.origin = src_loc.linear_interpolate(dst_loc, p_c);
	return interp;
}

Transform::operator String() const {
	return String(basis) + " - " + String(origin);
}
