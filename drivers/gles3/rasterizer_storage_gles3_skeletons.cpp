#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <epoxy/gl.h>

#include <cstring>

// Bone b sits in column b mod 256 of group b div 256; a 3D group takes
// three texel rows (basis row k in rgb, origin[k] in a), a 2D group two,
// so the skinning shaders address bones by integer texel coordinates.

static const int BONE_TEXTURE_WIDTH = 256;

static int _rows_per_group(const RasterizerStorageGLES3::Skeleton *p_skeleton) {
	return p_skeleton->use_2d ? 2 : 3;
}

static int _texture_rows(const RasterizerStorageGLES3::Skeleton *p_skeleton) {
	const int groups = (p_skeleton->size + BONE_TEXTURE_WIDTH - 1) / BONE_TEXTURE_WIDTH;
	return groups * _rows_per_group(p_skeleton);
}

// The first float of bone p_bone's row p_row in bone_data.
static float *_bone_texel(RasterizerStorageGLES3::Skeleton *p_skeleton, int p_bone, int p_row) {
	const int group = p_bone / BONE_TEXTURE_WIDTH;
	const int texel = group * BONE_TEXTURE_WIDTH * _rows_per_group(p_skeleton) + p_bone % BONE_TEXTURE_WIDTH + BONE_TEXTURE_WIDTH * p_row;
	return p_skeleton->bone_data.ptrw() + texel * 4;
}

static const float *_bone_texel(const RasterizerStorageGLES3::Skeleton *p_skeleton, int p_bone, int p_row) {
	return _bone_texel(const_cast<RasterizerStorageGLES3::Skeleton *>(p_skeleton), p_bone, p_row);
}

void RasterizerStorageGLES3::_skeleton_queue(Skeleton *p_skeleton) {
	if (!p_skeleton->update_list.in_list()) {
		skeleton_update_list.add(&p_skeleton->update_list);
	}
}

RID RasterizerStorageGLES3::skeleton_create() {
	Skeleton *skeleton = memnew(Skeleton);
	glGenTextures(1, &skeleton->texture);
	return skeleton_owner.create_rid(skeleton);
}

void RasterizerStorageGLES3::skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) {
	Skeleton *skeleton = skeleton_owner.getornull(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_COND(p_bones < 0);
	if (skeleton->size == p_bones && skeleton->use_2d == p_2d_skeleton) {
		return;
	}
	skeleton->size = p_bones;
	skeleton->use_2d = p_2d_skeleton;

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, skeleton->texture);
	const int rows = _texture_rows(skeleton);
	// Zeroed, so bones never set upload as zeros rather than stale memory.
	skeleton->bone_data.resize(rows * BONE_TEXTURE_WIDTH * 4);
	if (rows) {
		memset(skeleton->bone_data.ptrw(), 0, skeleton->bone_data.size() * sizeof(float));
	}

	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, BONE_TEXTURE_WIDTH, rows, 0, GL_RGBA, GL_FLOAT, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

	_skeleton_queue(skeleton);
}

int RasterizerStorageGLES3::skeleton_get_bone_count(RID p_skeleton) const {
	const Skeleton *skeleton = skeleton_owner.getornull(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, 0);
	return skeleton->size;
}

void RasterizerStorageGLES3::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	Skeleton *skeleton = skeleton_owner.getornull(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_INDEX(p_bone, skeleton->size);
	ERR_FAIL_COND(skeleton->use_2d);
	for (int k = 0; k < 3; k++) {
		float *texel = _bone_texel(skeleton, p_bone, k);
		texel[0] = p_transform.basis[k][0];
		texel[1] = p_transform.basis[k][1];
		texel[2] = p_transform.basis[k][2];
		texel[3] = p_transform.origin[k];
	}
	_skeleton_queue(skeleton);
}

Transform RasterizerStorageGLES3::skeleton_bone_get_transform(RID p_skeleton, int p_bone) const {
	const Skeleton *skeleton = skeleton_owner.getornull(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, Transform());
	ERR_FAIL_INDEX_V(p_bone, skeleton->size, Transform());
	ERR_FAIL_COND_V(skeleton->use_2d, Transform());
	Transform xf;
	for (int k = 0; k < 3; k++) {
		const float *texel = _bone_texel(skeleton, p_bone, k);
		xf.basis[k] = Vector3(texel[0], texel[1], texel[2]);
		xf.origin[k] = texel[3];
	}
	return xf;
}

void RasterizerStorageGLES3::skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) {
	Skeleton *skeleton = skeleton_owner.getornull(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	ERR_FAIL_INDEX(p_bone, skeleton->size);
	ERR_FAIL_COND(!skeleton->use_2d);
	// Each row dotted with (x, y, 0, 1) gives one transformed coordinate.
	for (int k = 0; k < 2; k++) {
		float *texel = _bone_texel(skeleton, p_bone, k);
		texel[0] = p_transform.x[k];
		texel[1] = p_transform.y[k];
		texel[2] = 0;
		texel[3] = p_transform.origin[k];
	}
	_skeleton_queue(skeleton);
}

Transform2D RasterizerStorageGLES3::skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const {
	const Skeleton *skeleton = skeleton_owner.getornull(p_skeleton);
	ERR_FAIL_COND_V(!skeleton, Transform2D());
	ERR_FAIL_INDEX_V(p_bone, skeleton->size, Transform2D());
	ERR_FAIL_COND_V(!skeleton->use_2d, Transform2D());
	const float *row0 = _bone_texel(skeleton, p_bone, 0);
	const float *row1 = _bone_texel(skeleton, p_bone, 1);
	return Transform2D(row0[0], row1[0], row0[1], row1[1], row0[3], row1[3]);
}

void RasterizerStorageGLES3::instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	Skeleton *skeleton = skeleton_owner.getornull(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	skeleton->instances.insert(p_instance);
}

void RasterizerStorageGLES3::instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	Skeleton *skeleton = skeleton_owner.getornull(p_skeleton);
	ERR_FAIL_COND(!skeleton);
	skeleton->instances.erase(p_instance);
}

void RasterizerStorageGLES3::update_dirty_skeletons() {
	glActiveTexture(GL_TEXTURE0);
	while (skeleton_update_list.first()) {
		Skeleton *skeleton = skeleton_update_list.first()->self();
		if (skeleton->size > 0) {
			glBindTexture(GL_TEXTURE_2D, skeleton->texture);
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, BONE_TEXTURE_WIDTH, _texture_rows(skeleton), GL_RGBA, GL_FLOAT, skeleton->bone_data.ptr());
		}
		for (Set<RasterizerScene::InstanceBase *>::Element *E = skeleton->instances.front(); E; E = E->next()) {
			E->get()->base_changed();
		}
		skeleton_update_list.remove(&skeleton->update_list);
	}
}

// Called by free: instances lose the skeleton, then it shrinks to nothing
// and its texture goes.
void RasterizerStorageGLES3::_skeleton_free(RID p_skeleton, Skeleton *p_skeleton_data) {
	if (p_skeleton_data->update_list.in_list()) {
		skeleton_update_list.remove(&p_skeleton_data->update_list);
	}
	for (Set<RasterizerScene::InstanceBase *>::Element *E = p_skeleton_data->instances.front(); E; E = E->next()) {
		E->get()->skeleton = RID();
	}
	p_skeleton_data->instances.clear();
	skeleton_allocate(p_skeleton, 0, false);
	glDeleteTextures(1, &p_skeleton_data->texture);
	skeleton_owner.release_rid(p_skeleton);
	memdelete(p_skeleton_data);
}
