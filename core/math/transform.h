#ifndef TRANSFORM_H
#define TRANSFORM_H

#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/plane.h"

class String;

// A 3D affine transform: xform(v) = basis * v + origin.
class Transform {
public:
	Basis basis;
	Vector3 origin;

	Transform() {}
	explicit Transform(const Basis &p_basis, const Vector3 &p_origin = Vector3()) :
			basis(p_basis), origin(p_origin) {}
	// Three axes (the basis columns) and an origin.
	Transform(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z, const Vector3 &p_origin) :
			basis(p_x, p_y, p_z), origin(p_origin) {}

	// The inverse for an orthonormal basis (the basis is transposed).
	void invert();
	Transform inverse() const;
	// The inverse for any invertible basis. A singular basis is reported and
	// the whole transform left unchanged.
	void affine_invert();
	Transform affine_inverse() const;

	// Rotation in the parent frame: the origin turns too.
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Transform rotated(const Vector3 &p_axis, real_t p_phi) const;
	// Rotation of the basis only.
	void rotate_basis(const Vector3 &p_axis, real_t p_phi);

	// Sits at p_eye looking along -Z towards p_target, +Y as close to p_up as
	// possible. Degenerate input is reported and changes nothing.
	void set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up);
	Transform looking_at(const Vector3 &p_target, const Vector3 &p_up) const;

	// Scale in the parent frame: the origin scales too.
	void scale(const Vector3 &p_scale);
	Transform scaled(const Vector3 &p_scale) const;
	void scale_basis(const Vector3 &p_scale);

	// A move along the transform's own axes.
	void translate(real_t p_tx, real_t p_ty, real_t p_tz);
	void translate(const Vector3 &p_translation);
	Transform translated(const Vector3 &p_translation) const;

	void orthonormalize();
	Transform orthonormalized() const;

	// Exact comparisons.
	bool operator==(const Transform &p_transform) const;
	bool operator!=(const Transform &p_transform) const;

	Vector3 xform(const Vector3 &p_vector) const;
	// Exact only for an orthonormal basis.
	Vector3 xform_inv(const Vector3 &p_vector) const;
	// The plane through the image of normal * d, with the image of the
	// normal direction made unit length.
	Plane xform(const Plane &p_plane) const;
	// The box spanned by the images of the eight corners.
	AABB xform(const AABB &p_aabb) const;

	// this = this * p_transform: p_transform applies first.
	void operator*=(const Transform &p_transform);
	Transform operator*(const Transform &p_transform) const;

	// Scale, rotation (through quaternions) and origin blended separately.
	Transform interpolate_with(const Transform &p_transform, real_t p_c) const;

	// The basis text, " - ", then the origin's.
	operator String() const;
};

inline Vector3 Transform::xform(const Vector3 &p_vector) const {
	return Vector3(
			basis[0].dot(p_vector) + origin.x,
			basis[1].dot(p_vector) + origin.y,
			basis[2].dot(p_vector) + origin.z);
}

inline Vector3 Transform::xform_inv(const Vector3 &p_vector) const {
	return basis.xform_inv(p_vector - origin);
}

#endif // TRANSFORM_H
