#include "drivers/gles3/rasterizer_storage_gles3.h"

// Immediates only record vertices; the scene renderer streams them when it
// draws, so nothing here touches GL.

RID RasterizerStorageGLES3::immediate_create() {
	Immediate *im = memnew(Immediate);
	return immediate_owner.create_rid(im);
}

void RasterizerStorageGLES3::immediate_begin(RID p_immediate, VisualServer::PrimitiveType p_primitive, RID p_texture) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(im->building);

	Immediate::Chunk chunk;
	chunk.texture = p_texture;
	chunk.primitive = p_primitive;
	im->chunks.push_back(chunk);
	im->mask = 0;
	im->building = true;
}

void RasterizerStorageGLES3::immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);

	Immediate::Chunk *c = &im->chunks.back()->get();
	// The first vertex of the first chunk starts the bounds afresh, so a
	// cleared immediate forgets its old box only once it is rebuilt.
	if (c->vertices.empty() && im->chunks.size() == 1) {
		im->aabb.position = p_vertex;
		im->aabb.size = Vector3();
	} else {
		im->aabb.expand_to(p_vertex);
	}

	if (im->mask & VisualServer::ARRAY_FORMAT_NORMAL) {
		c->normals.push_back(current_normal);
	}
	if (im->mask & VisualServer::ARRAY_FORMAT_TANGENT) {
		c->tangents.push_back(current_tangent);
	}
	if (im->mask & VisualServer::ARRAY_FORMAT_COLOR) {
		c->colors.push_back(current_color);
	}
	if (im->mask & VisualServer::ARRAY_FORMAT_TEX_UV) {
		c->uvs.push_back(current_uv);
	}
	if (im->mask & VisualServer::ARRAY_FORMAT_TEX_UV2) {
		c->uvs2.push_back(current_uv2);
	}
	im->mask |= VisualServer::ARRAY_FORMAT_VERTEX;
	c->vertices.push_back(p_vertex);
}

void RasterizerStorageGLES3::immediate_normal(RID p_immediate, const Vector3 &p_normal) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	current_normal = p_normal;
	im->mask |= VisualServer::ARRAY_FORMAT_NORMAL;
}

void RasterizerStorageGLES3::immediate_tangent(RID p_immediate, const Plane &p_tangent) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	current_tangent = p_tangent;
	im->mask |= VisualServer::ARRAY_FORMAT_TANGENT;
}

void RasterizerStorageGLES3::immediate_color(RID p_immediate, const Color &p_color) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	current_color = p_color;
	im->mask |= VisualServer::ARRAY_FORMAT_COLOR;
}

void RasterizerStorageGLES3::immediate_uv(RID p_immediate, const Vector2 &p_tex_uv) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	current_uv = p_tex_uv;
	im->mask |= VisualServer::ARRAY_FORMAT_TEX_UV;
}

void RasterizerStorageGLES3::immediate_uv2(RID p_immediate, const Vector2 &p_tex_uv) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	current_uv2 = p_tex_uv;
	im->mask |= VisualServer::ARRAY_FORMAT_TEX_UV2;
}

void RasterizerStorageGLES3::immediate_end(RID p_immediate) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(!im->building);
	im->building = false;
	im->instance_change_notify();
}

void RasterizerStorageGLES3::immediate_clear(RID p_immediate) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	ERR_FAIL_COND(im->building);
	im->chunks.clear();
	im->instance_change_notify();
}

void RasterizerStorageGLES3::immediate_set_material(RID p_immediate, RID p_material) {
	Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!im);
	im->material = p_material;
	im->instance_material_change_notify();
}

RID RasterizerStorageGLES3::immediate_get_material(RID p_immediate) const {
	const Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND_V(!im, RID());
	return im->material;
}

AABB RasterizerStorageGLES3::immediate_get_aabb(RID p_immediate) const {
	const Immediate *im = immediate_owner.get(p_immediate);
	ERR_FAIL_COND_V(!im, AABB());
	return im->aabb;
}
