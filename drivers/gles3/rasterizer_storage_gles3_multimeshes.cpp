#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <cstring>

#include <epoxy/gl.h>

// Setters only write the CPU copy and queue the multimesh; the queue is
// processed once per frame (or when the bounds are asked for), so many
// instance changes cost one upload.

static void _multimesh_queue(SelfList<RasterizerStorageGLES3::MultiMesh>::List &p_list, RasterizerStorageGLES3::MultiMesh *p_multimesh) {
	if (!p_multimesh->update_list.in_list()) {
		p_list.add(&p_multimesh->update_list);
	}
}

static int _multimesh_stride(const RasterizerStorageGLES3::MultiMesh *p_multimesh) {
	return p_multimesh->xform_floats + p_multimesh->color_floats;
}

// Four bytes r, g, b, a in one float-sized slot. Copied as bytes: white is
// 0xFFFFFFFF, a NaN pattern that float arithmetic need not keep.
static void _write_color_8bit(float *r_slot, const Color &p_color) {
	const float channels[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
	uint8_t bytes[4];
	for (int i = 0; i < 4; i++) {
		bytes[i] = uint8_t(CLAMP(int(channels[i] * 255.0f), 0, 255));
	}
	memcpy(r_slot, bytes, 4);
}

static void _write_defaults(RasterizerStorageGLES3::MultiMesh *p_multimesh) {
	const int stride = _multimesh_stride(p_multimesh);
	float *w = p_multimesh->data.ptrw();
	for (int i = 0; i < p_multimesh->size; i++) {
		float *f = &w[i * stride];
		for (int j = 0; j < p_multimesh->xform_floats; j++) {
			f[j] = 0.0f;
		}
		// Identity: 1 on the diagonal of the rows (x,y,z,origin) in either layout.
		f[0] = 1.0f;
		f[5] = 1.0f;
		if (p_multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_3D) {
			f[10] = 1.0f;
		}
		float *color = f + p_multimesh->xform_floats;
		if (p_multimesh->color_floats == 1) {
			_write_color_8bit(color, Color(1, 1, 1, 1));
		} else if (p_multimesh->color_floats == 4) {
			color[0] = color[1] = color[2] = color[3] = 1.0f;
		}
	}
}

RID RasterizerStorageGLES3::multimesh_create() {
	MultiMesh *multimesh = memnew(MultiMesh);
	return multimesh_owner.create_rid(multimesh);
}

void RasterizerStorageGLES3::multimesh_allocate(RID p_multimesh, int p_instances, VisualServer::MultimeshTransformFormat p_transform_format, VisualServer::MultimeshColorFormat p_color_format) {
	MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_COND(p_instances < 0);
	// 16 floats of 4 bytes is the widest record; the byte size must fit an int.
	ERR_FAIL_COND(p_instances > INT32_MAX / 64);

	if (multimesh->size == p_instances && multimesh->transform_format == p_transform_format && multimesh->color_format == p_color_format) {
		return;
	}

	// Sized before anything changes, so a failed allocation leaves the
	// multimesh as it was.
	int xform_floats = multimesh->xform_floats;
	int color_floats = multimesh->color_floats;
	Vector<float> data;
	if (p_instances) {
		xform_floats = p_transform_format == VisualServer::MULTIMESH_TRANSFORM_2D ? 8 : 12;
		if (p_color_format == VisualServer::MULTIMESH_COLOR_NONE) {
			color_floats = 0;
		} else if (p_color_format == VisualServer::MULTIMESH_COLOR_8BIT) {
			color_floats = 1;
		} else if (p_color_format == VisualServer::MULTIMESH_COLOR_FLOAT) {
			color_floats = 4;
		}
		ERR_FAIL_COND(data.resize(p_instances * (xform_floats + color_floats)) != OK);
	}

	if (multimesh->buffer) {
		glDeleteBuffers(1, &multimesh->buffer);
		multimesh->buffer = 0;
	}
	multimesh->size = p_instances;
	multimesh->transform_format = p_transform_format;
	multimesh->color_format = p_color_format;
	multimesh->xform_floats = xform_floats;
	multimesh->color_floats = color_floats;
	multimesh->data = data;

	if (multimesh->size) {
		_write_defaults(multimesh);
		glGenBuffers(1, &multimesh->buffer);
		glBindBuffer(GL_ARRAY_BUFFER, multimesh->buffer);
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(multimesh->data.size()) * 4, nullptr, GL_STATIC_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}

	multimesh->dirty_aabb = true;
	multimesh->dirty_data = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

int RasterizerStorageGLES3::multimesh_get_instance_count(RID p_multimesh) const {
	const MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, 0);
	return multimesh->size;
}

void RasterizerStorageGLES3::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND(!multimesh);

	_multimesh_unlink_mesh(multimesh);
	multimesh->mesh = p_mesh;
	_multimesh_link_mesh(multimesh);

	multimesh->dirty_aabb = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

void RasterizerStorageGLES3::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_2D);

	float *f = &multimesh->data.ptrw()[p_index * _multimesh_stride(multimesh)];
	for (int row = 0; row < 3; row++) {
		f[row * 4 + 0] = p_transform.basis.rows[row].x;
		f[row * 4 + 1] = p_transform.basis.rows[row].y;
		f[row * 4 + 2] = p_transform.basis.rows[row].z;
		f[row * 4 + 3] = p_transform.origin[row];
	}

	multimesh->dirty_aabb = true;
	multimesh->dirty_data = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

void RasterizerStorageGLES3::multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) {
	MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_3D);

	float *f = &multimesh->data.ptrw()[p_index * _multimesh_stride(multimesh)];
	f[0] = p_transform.x.x;
	f[1] = p_transform.y.x;
	f[2] = 0;
	f[3] = p_transform.origin.x;
	f[4] = p_transform.x.y;
	f[5] = p_transform.y.y;
	f[6] = 0;
	f[7] = p_transform.origin.y;

	multimesh->dirty_aabb = true;
	multimesh->dirty_data = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

void RasterizerStorageGLES3::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	ERR_FAIL_INDEX(p_index, multimesh->size);
	ERR_FAIL_COND(multimesh->color_format == VisualServer::MULTIMESH_COLOR_NONE);

	float *color = &multimesh->data.ptrw()[p_index * _multimesh_stride(multimesh) + multimesh->xform_floats];
	if (multimesh->color_format == VisualServer::MULTIMESH_COLOR_8BIT) {
		_write_color_8bit(color, p_color);
	} else {
		color[0] = p_color.r;
		color[1] = p_color.g;
		color[2] = p_color.b;
		color[3] = p_color.a;
	}

	multimesh->dirty_aabb = true;
	multimesh->dirty_data = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

RID RasterizerStorageGLES3::multimesh_get_mesh(RID p_multimesh) const {
	const MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, RID());
	return multimesh->mesh;
}

Transform RasterizerStorageGLES3::multimesh_instance_get_transform(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Transform());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Transform());
	ERR_FAIL_COND_V(multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_2D, Transform());

	const float *f = &multimesh->data.ptr()[p_index * _multimesh_stride(multimesh)];
	Transform xform;
	for (int row = 0; row < 3; row++) {
		xform.basis.rows[row] = Vector3(f[row * 4 + 0], f[row * 4 + 1], f[row * 4 + 2]);
		xform.origin[row] = f[row * 4 + 3];
	}
	return xform;
}

Transform2D RasterizerStorageGLES3::multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Transform2D());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Transform2D());
	ERR_FAIL_COND_V(multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_3D, Transform2D());

	const float *f = &multimesh->data.ptr()[p_index * _multimesh_stride(multimesh)];
	return Transform2D(f[0], f[4], f[1], f[5], f[3], f[7]);
}

Color RasterizerStorageGLES3::multimesh_instance_get_color(RID p_multimesh, int p_index) const {
	const MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, Color());
	ERR_FAIL_INDEX_V(p_index, multimesh->size, Color());
	ERR_FAIL_COND_V(multimesh->color_format == VisualServer::MULTIMESH_COLOR_NONE, Color());

	const float *color = &multimesh->data.ptr()[p_index * _multimesh_stride(multimesh) + multimesh->xform_floats];
	if (multimesh->color_format == VisualServer::MULTIMESH_COLOR_8BIT) {
		uint8_t bytes[4];
		memcpy(bytes, color, 4);
		return Color(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
	}
	return Color(color[0], color[1], color[2], color[3]);
}

void RasterizerStorageGLES3::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
	MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	multimesh->visible_instances = p_visible;
}

int RasterizerStorageGLES3::multimesh_get_visible_instances(RID p_multimesh) const {
	const MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, -1);
	return multimesh->visible_instances;
}

AABB RasterizerStorageGLES3::multimesh_get_aabb(RID p_multimesh) const {
	const MultiMesh *multimesh = multimesh_owner.getornull(p_multimesh);
	ERR_FAIL_COND_V(!multimesh, AABB());
	// Bounds asked for between frames must include the queued changes.
	const_cast<RasterizerStorageGLES3 *>(this)->update_dirty_multimeshes();
	return multimesh->aabb;
}

// --- Update pass ---

static Transform _multimesh_instance_transform(const RasterizerStorageGLES3::MultiMesh *p_multimesh, const float *p_f) {
	Transform xform;
	if (p_multimesh->transform_format == VisualServer::MULTIMESH_TRANSFORM_3D) {
		for (int row = 0; row < 3; row++) {
			xform.basis.rows[row] = Vector3(p_f[row * 4 + 0], p_f[row * 4 + 1], p_f[row * 4 + 2]);
			xform.origin[row] = p_f[row * 4 + 3];
		}
	} else {
		xform.basis.rows[0] = Vector3(p_f[0], p_f[1], 0);
		xform.basis.rows[1] = Vector3(p_f[4], p_f[5], 0);
		xform.basis.rows[2] = Vector3(0, 0, 1);
		xform.origin = Vector3(p_f[3], p_f[7], 0);
	}
	return xform;
}

void RasterizerStorageGLES3::_multimesh_update_aabb(MultiMesh *p_multimesh) {
	AABB mesh_aabb;
	if (p_multimesh->mesh.is_valid()) {
		mesh_aabb = mesh_get_aabb(p_multimesh->mesh, RID());
	} else {
		mesh_aabb.size = Vector3(0.001, 0.001, 0.001);
	}

	const int stride = _multimesh_stride(p_multimesh);
	const float *data = p_multimesh->data.ptr();
	AABB aabb;
	for (int i = 0; i < p_multimesh->size; i++) {
		AABB box = _multimesh_instance_transform(p_multimesh, &data[i * stride]).xform(mesh_aabb);
		if (i == 0) {
			aabb = box;
		} else {
			aabb.merge_with(box);
		}
	}
	p_multimesh->aabb = aabb;
}

void RasterizerStorageGLES3::update_dirty_multimeshes() {
	while (multimesh_update_list.first()) {
		MultiMesh *multimesh = multimesh_update_list.first()->self();

		// An empty multimesh keeps its buffer and bounds as they were.
		if (multimesh->size > 0) {
			if (multimesh->dirty_data) {
				glBindBuffer(GL_ARRAY_BUFFER, multimesh->buffer);
				glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(multimesh->data.size()) * 4, multimesh->data.ptr());
				glBindBuffer(GL_ARRAY_BUFFER, 0);
			}
			if (multimesh->dirty_aabb) {
				_multimesh_update_aabb(multimesh);
			}
		}

		multimesh->dirty_aabb = false;
		multimesh->dirty_data = false;
		multimesh->instance_change_notify();
		multimesh_update_list.remove(&multimesh->update_list);
	}
}

// --- Mesh links ---

void RasterizerStorageGLES3::_multimesh_link_mesh(MultiMesh *p_multimesh) {
	// An unknown handle is kept, silently; it joins no list.
	if (p_multimesh->mesh.is_valid() && mesh_owner.owns_rid(p_multimesh->mesh)) {
		mesh_owner.get(p_multimesh->mesh)->multimeshes.add(&p_multimesh->mesh_list);
	}
}

void RasterizerStorageGLES3::_multimesh_unlink_mesh(MultiMesh *p_multimesh) {
	if (p_multimesh->mesh.is_valid() && mesh_owner.owns_rid(p_multimesh->mesh)) {
		mesh_owner.get(p_multimesh->mesh)->multimeshes.remove(&p_multimesh->mesh_list);
	}
}

void RasterizerStorageGLES3::_multimeshes_drop_mesh(Mesh *p_mesh) {
	while (p_mesh->multimeshes.first()) {
		MultiMesh *multimesh = p_mesh->multimeshes.first()->self();
		multimesh->mesh = RID();
		multimesh->dirty_aabb = true;
		p_mesh->multimeshes.remove(&multimesh->mesh_list);
		_multimesh_queue(multimesh_update_list, multimesh);
	}
}

void RasterizerStorageGLES3::_multimesh_free(RID p_multimesh) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	multimesh->instance_remove_deps();
	_multimesh_unlink_mesh(multimesh);
	// Releases the buffer; the update takes it off the queue.
	multimesh_allocate(p_multimesh, 0, VisualServer::MULTIMESH_TRANSFORM_2D, VisualServer::MULTIMESH_COLOR_NONE);
	update_dirty_multimeshes();
	multimesh_owner.release_rid(p_multimesh);
	memdelete(multimesh);
}
