#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <epoxy/gl.h>

#include <cstring>

// Meshes own their surfaces; a surface is one interleaved vertex buffer in
// the packed layout the visual server hands over, an optional index buffer
// and one full vertex copy per blend shape. Every vertex array a draw needs
// is built here once, so drawing only binds.

typedef RasterizerStorageGLES3::Surface Surface;

// Bit 20 of a surface format: the caller will rewrite the vertices often.
static const uint32_t FORMAT_DYNAMIC_VERTICES = 1 << 20;

// --- Layout ---

// Sets the GL type, component count and normalization of array type
// p_type for p_format; returns the bytes it takes per vertex.
static int _attrib_layout(uint32_t p_format, int p_type, Surface::VertexAttrib &r_attrib) {
	const bool is_2d = p_format & VisualServer::ARRAY_FLAG_USE_2D_VERTICES;
	struct Entry {
		uint32_t compress_bit;
		int size;
		GLenum type;
		int bytes;
		int packed_size;
		GLenum packed_type;
		int packed_bytes;
	};
	static const Entry entries[VisualServer::ARRAY_INDEX] = {
		{ VisualServer::ARRAY_COMPRESS_VERTEX, 3, GL_FLOAT, 12, 4, GL_HALF_FLOAT, 8 },
		{ VisualServer::ARRAY_COMPRESS_NORMAL, 3, GL_FLOAT, 12, 3, GL_BYTE, 4 },
		{ VisualServer::ARRAY_COMPRESS_TANGENT, 4, GL_FLOAT, 16, 4, GL_BYTE, 4 },
		{ VisualServer::ARRAY_COMPRESS_COLOR, 4, GL_FLOAT, 16, 4, GL_UNSIGNED_BYTE, 4 },
		{ VisualServer::ARRAY_COMPRESS_TEX_UV, 2, GL_FLOAT, 8, 2, GL_HALF_FLOAT, 4 },
		{ VisualServer::ARRAY_COMPRESS_TEX_UV2, 2, GL_FLOAT, 8, 2, GL_HALF_FLOAT, 4 },
		// Bones: the "compressed" form is the 16-bit index flag.
		{ VisualServer::ARRAY_FLAG_USE_16_BIT_BONES, 4, GL_UNSIGNED_BYTE, 4, 4, GL_UNSIGNED_SHORT, 8 },
		{ VisualServer::ARRAY_COMPRESS_WEIGHTS, 4, GL_FLOAT, 16, 4, GL_UNSIGNED_SHORT, 8 },
	};
	const Entry &e = entries[p_type];
	const bool packed = p_format & e.compress_bit;
	r_attrib.size = packed ? e.packed_size : e.size;
	r_attrib.type = packed ? e.packed_type : e.type;
	r_attrib.integer = p_type == VisualServer::ARRAY_BONES;
	// Positions and texture coordinates stay real numbers when packed.
	r_attrib.normalized = packed && !r_attrib.integer && r_attrib.type != GL_HALF_FLOAT;
	int bytes = packed ? e.packed_bytes : e.bytes;
	if (p_type == VisualServer::ARRAY_VERTEX && is_2d) {
		r_attrib.size = 2;
		bytes = packed ? 4 : 8;
	}
	return bytes;
}

// Fills the nine attribute records of p_format; returns the vertex stride.
static int _make_attribs(uint32_t p_format, int p_vertex_count, Surface::VertexAttrib *r_attribs) {
	int total = 0;
	for (int i = 0; i < VisualServer::ARRAY_MAX; i++) {
		Surface::VertexAttrib &a = r_attribs[i];
		a = Surface::VertexAttrib();
		a.location = i;
		a.enabled = p_format & (1 << i);
		if (!a.enabled) {
			continue;
		}
		if (i == VisualServer::ARRAY_INDEX) {
			const bool wide = p_vertex_count >= (1 << 16);
			a.size = 1;
			a.type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
			a.stride = wide ? 4 : 2;
			continue;
		}
		a.offset = total;
		total += _attrib_layout(p_format, i, a);
	}
	for (int i = 0; i < VisualServer::ARRAY_INDEX; i++) {
		r_attribs[i].stride = total;
	}
	return total;
}

// Packed positions of three half floats get the fourth (1.0) the layout
// expects; the rest of each vertex is copied as it is.
static PoolVector<uint8_t> _widen_positions(const PoolVector<uint8_t> &p_array, int p_vertex_count, int p_stride) {
	const uint16_t one = 0x3C00;
	const int src_stride = p_stride - 2;
	PoolVector<uint8_t> out;
	out.resize(p_vertex_count * p_stride);
	PoolVector<uint8_t>::Read r = p_array.read();
	PoolVector<uint8_t>::Write w = out.write();
	for (int v = 0; v < p_vertex_count; v++) {
		const uint8_t *src = r.ptr() + v * src_stride;
		uint8_t *dst = w.ptr() + v * p_stride;
		memcpy(dst, src, 6);
		memcpy(dst + 6, &one, 2);
		memcpy(dst + 8, src + 6, p_stride - 8);
	}
	return out;
}

// Points the enabled arrays 0..7 of p_attribs at the bound array buffer.
static void _bind_attribs(const Surface::VertexAttrib *p_attribs) {
	for (int i = 0; i < VisualServer::ARRAY_INDEX; i++) {
		const Surface::VertexAttrib &a = p_attribs[i];
		if (!a.enabled) {
			continue;
		}
		const void *offset = (const void *)uintptr_t(a.offset);
		if (a.integer) {
			glVertexAttribIPointer(a.location, a.size, a.type, a.stride, offset);
		} else {
			glVertexAttribPointer(a.location, a.size, a.type, a.normalized, a.stride, offset);
		}
		glEnableVertexAttribArray(a.location);
	}
}

static uint32_t _make_vertex_array(const Surface *p_surface, uint32_t p_vertex_buffer, uint32_t p_element_buffer) {
	GLuint id = 0;
	glGenVertexArrays(1, &id);
	glBindVertexArray(id);
	glBindBuffer(GL_ARRAY_BUFFER, p_vertex_buffer);
	_bind_attribs(p_surface->attribs);
	if (p_element_buffer) {
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p_element_buffer);
	}
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	return id;
}

static uint32_t _make_buffer(GLenum p_target, const PoolVector<uint8_t> &p_data, GLenum p_usage) {
	GLuint id = 0;
	glGenBuffers(1, &id);
	glBindBuffer(p_target, id);
	PoolVector<uint8_t>::Read r = p_data.read();
	glBufferData(p_target, p_data.size(), p_data.size() ? r.ptr() : nullptr, p_usage);
	glBindBuffer(p_target, 0);
	return id;
}

// --- Debug wireframe ---

// Each whole triangle a, b, c becomes the lines a-b, b-c, c-a; a trailing
// partial triangle is left out.
static PoolVector<uint8_t> _wireframe_lines(const Surface *p_surface, const PoolVector<uint8_t> &p_index_array) {
	const bool indexed = p_surface->format & VisualServer::ARRAY_FORMAT_INDEX;
	const int count = indexed ? p_surface->index_array_len : p_surface->array_len;
	const bool wide = p_surface->array_len >= (1 << 16);
	const int triangles = count / 3;

	PoolVector<uint8_t> out;
	out.resize(triangles * 6 * sizeof(uint32_t));
	PoolVector<uint8_t>::Read r = p_index_array.read();
	PoolVector<uint8_t>::Write w = out.write();
	uint32_t *lines = (uint32_t *)w.ptr();
	for (int t = 0; t < triangles; t++) {
		uint32_t corner[3];
		for (int k = 0; k < 3; k++) {
			const int i = t * 3 + k;
			if (!indexed) {
				corner[k] = i;
			} else if (wide) {
				memcpy(&corner[k], r.ptr() + i * 4, 4);
			} else {
				uint16_t v;
				memcpy(&v, r.ptr() + i * 2, 2);
				corner[k] = v;
			}
		}
		for (int k = 0; k < 3; k++) {
			lines[t * 6 + k * 2] = corner[k];
			lines[t * 6 + k * 2 + 1] = corner[(k + 1) % 3];
		}
	}
	return out;
}

static void _make_wireframe(Surface *p_surface, const PoolVector<uint8_t> &p_index_array) {
	PoolVector<uint8_t> lines = _wireframe_lines(p_surface, p_index_array);
	p_surface->wireframe_index_buffer = _make_buffer(GL_ELEMENT_ARRAY_BUFFER, lines, GL_STATIC_DRAW);
	p_surface->wireframe_index_count = lines.size() / sizeof(uint32_t);
	p_surface->wireframe_vertex_array = _make_vertex_array(p_surface, p_surface->vertex_buffer, p_surface->wireframe_index_buffer);
	p_surface->wireframe_instancing_vertex_array = _make_vertex_array(p_surface, p_surface->vertex_buffer, p_surface->wireframe_index_buffer);
}

// --- Records ---

void RasterizerStorageGLES3::Surface::material_changed_notify() {
	mesh->instance_material_change_notify();
	for (SelfList<MultiMesh> *E = mesh->multimeshes.first(); E; E = E->next()) {
		E->self()->instance_material_change_notify();
	}
}

RID RasterizerStorageGLES3::mesh_create() {
	Mesh *mesh = memnew(Mesh);
	return mesh_owner.create_rid(mesh);
}

// --- Adding surfaces ---

// A bone whose box has a negative size is unused: it never moves the bounds.
static void _surface_set_bones(Surface *p_surface, const Vector<AABB> &p_bone_aabbs) {
	p_surface->bone_aabbs = p_bone_aabbs;
	p_surface->bone_used.resize(p_bone_aabbs.size());
	for (int i = 0; i < p_bone_aabbs.size(); i++) {
		const Vector3 &size = p_bone_aabbs[i].size;
		p_surface->bone_used.set(i, !(size.x < 0 || size.y < 0 || size.z < 0));
	}
}

void RasterizerStorageGLES3::mesh_add_surface(RID p_mesh, uint32_t p_format, VisualServer::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
	Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_COND(!(p_format & VisualServer::ARRAY_FORMAT_VERTEX));

	const uint32_t bones_weight = VisualServer::ARRAY_FORMAT_BONES | VisualServer::ARRAY_FORMAT_WEIGHTS;
	ERR_EXPLAIN("Array must have both bones and weights in format or none.");
	ERR_FAIL_COND((p_format & bones_weight) && (p_format & bones_weight) != bones_weight);

	Surface::VertexAttrib attribs[VisualServer::ARRAY_MAX];
	const int stride = _make_attribs(p_format, p_vertex_count, attribs);
	const int64_t array_size = int64_t(p_vertex_count) * stride;

	PoolVector<uint8_t> array = p_array;
	// Only a packed 3D position can be two bytes short.
	const bool packed_3d = (p_format & VisualServer::ARRAY_COMPRESS_VERTEX) && !(p_format & VisualServer::ARRAY_FLAG_USE_2D_VERTICES);
	if (packed_3d && p_vertex_count > 0 && array.size() != array_size && array.size() == array_size - 2 * int64_t(p_vertex_count)) {
		array = _widen_positions(p_array, p_vertex_count, stride);
	}
	ERR_FAIL_COND(array.size() != array_size);

	const int64_t index_array_size = (p_format & VisualServer::ARRAY_FORMAT_INDEX) ? int64_t(p_index_count) * attribs[VisualServer::ARRAY_INDEX].stride : 0;
	ERR_FAIL_COND(p_index_array.size() != index_array_size);

	ERR_FAIL_COND(p_blend_shapes.size() != mesh->blend_shape_count);
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		ERR_FAIL_COND(p_blend_shapes[i].size() != array_size);
	}

	Surface *surface = memnew(Surface);
	surface->mesh = mesh;
	surface->format = p_format;
	surface->primitive = p_primitive;
	surface->array_len = p_vertex_count;
	surface->index_array_len = (p_format & VisualServer::ARRAY_FORMAT_INDEX) ? p_index_count : 0;
	surface->array_byte_size = array.size();
	surface->index_array_byte_size = p_index_array.size();
	surface->aabb = p_aabb;
	_surface_set_bones(surface, p_bone_aabbs);
	surface->total_data_size = surface->array_byte_size + surface->index_array_byte_size;
	for (int i = 0; i < VisualServer::ARRAY_MAX; i++) {
		surface->attribs[i] = attribs[i];
	}
	_surface_make_buffers(surface, array, p_index_array, p_blend_shapes);

	mesh->surfaces.push_back(surface);
	mesh->instance_change_notify();
	info.vertex_mem += surface->total_data_size;
}

void RasterizerStorageGLES3::_surface_make_buffers(Surface *p_surface, const PoolVector<uint8_t> &p_array, const PoolVector<uint8_t> &p_index_array, const Vector<PoolVector<uint8_t>> &p_blend_shapes) {
	const GLenum usage = (p_surface->format & FORMAT_DYNAMIC_VERTICES) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
	p_surface->vertex_buffer = _make_buffer(GL_ARRAY_BUFFER, p_array, usage);
	if (p_surface->format & VisualServer::ARRAY_FORMAT_INDEX) {
		p_surface->index_buffer = _make_buffer(GL_ELEMENT_ARRAY_BUFFER, p_index_array, GL_STATIC_DRAW);
	}
	p_surface->vertex_array = _make_vertex_array(p_surface, p_surface->vertex_buffer, p_surface->index_buffer);
	p_surface->instancing_vertex_array = _make_vertex_array(p_surface, p_surface->vertex_buffer, p_surface->index_buffer);

	if (config.generate_wireframes && p_surface->primitive == VisualServer::PRIMITIVE_TRIANGLES) {
		_make_wireframe(p_surface, p_index_array);
	}

	for (int i = 0; i < p_blend_shapes.size(); i++) {
		p_surface->total_data_size += p_blend_shapes[i].size();
		Surface::BlendShape shape;
		shape.vertex_buffer = _make_buffer(GL_ARRAY_BUFFER, p_blend_shapes[i], GL_STATIC_DRAW);
		shape.vertex_array = _make_vertex_array(p_surface, shape.vertex_buffer, 0);
		p_surface->blend_shapes.push_back(shape);
	}
}

// --- Blend shape count and mode ---

void RasterizerStorageGLES3::mesh_set_blend_shape_count(RID p_mesh, int p_amount) {
	Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_COND(mesh->surfaces.size() != 0);
	ERR_FAIL_COND(p_amount < 0);
	mesh->blend_shape_count = p_amount;
}

int RasterizerStorageGLES3::mesh_get_blend_shape_count(RID p_mesh) const {
	const Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND_V(!mesh, 0);
	return mesh->blend_shape_count;
}

void RasterizerStorageGLES3::mesh_set_blend_shape_mode(RID p_mesh, VisualServer::BlendShapeMode p_mode) {
	Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND(!mesh);
	mesh->blend_shape_mode = p_mode;
}

VisualServer::BlendShapeMode RasterizerStorageGLES3::mesh_get_blend_shape_mode(RID p_mesh) const {
	const Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND_V(!mesh, VisualServer::BLEND_SHAPE_MODE_NORMALIZED);
	return mesh->blend_shape_mode;
}

// --- Editing surfaces ---

void RasterizerStorageGLES3::mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) {
	Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_INDEX(p_surface, mesh->surfaces.size());
	// A negative offset would write before the buffer.
	ERR_FAIL_COND(p_offset < 0);
	const int64_t total_size = p_data.size();
	ERR_FAIL_COND(p_offset + total_size > mesh->surfaces[p_surface]->array_byte_size);

	PoolVector<uint8_t>::Read r = p_data.read();
	glBindBuffer(GL_ARRAY_BUFFER, mesh->surfaces[p_surface]->vertex_buffer);
	glBufferSubData(GL_ARRAY_BUFFER, p_offset, total_size, r.ptr());
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RasterizerStorageGLES3::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) {
	Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_INDEX(p_surface, mesh->surfaces.size());
	Surface *surface = mesh->surfaces[p_surface];
	if (surface->material == p_material) {
		return;
	}
	if (surface->material.is_valid()) {
		_material_remove_geometry(surface->material, surface);
	}
	surface->material = p_material;
	if (surface->material.is_valid()) {
		_material_add_geometry(surface->material, surface);
	}
	mesh->instance_material_change_notify();
}

// --- Reading surfaces ---

// The surface, or null with the lookup and index reports.
#define GET_SURFACE_V(m_retval)                          \
	Mesh *mesh = mesh_owner.getornull(p_mesh);           \
	ERR_FAIL_COND_V(!mesh, m_retval);                    \
	ERR_FAIL_INDEX_V(p_surface, mesh->surfaces.size(), m_retval); \
	const Surface *surface = mesh->surfaces[p_surface];

RID RasterizerStorageGLES3::mesh_surface_get_material(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(RID());
	return surface->material;
}

int RasterizerStorageGLES3::mesh_surface_get_array_len(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(0);
	return surface->array_len;
}

int RasterizerStorageGLES3::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(0);
	return surface->index_array_len;
}

// Copies p_size bytes of p_buffer; false when the map failed.
static bool _read_buffer(GLenum p_target, uint32_t p_buffer, int p_size, PoolVector<uint8_t> &r_data) {
	glBindBuffer(p_target, p_buffer);
	r_data.resize(p_size);
	if (p_size == 0) {
		return true;
	}
	void *data = glMapBufferRange(p_target, 0, p_size, GL_MAP_READ_BIT);
	if (!data) {
		r_data.resize(0);
		return false;
	}
	{
		PoolVector<uint8_t>::Write w = r_data.write();
		memcpy(w.ptr(), data, p_size);
	}
	glUnmapBuffer(p_target);
	return true;
}

PoolVector<uint8_t> RasterizerStorageGLES3::mesh_surface_get_array(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(PoolVector<uint8_t>());
	PoolVector<uint8_t> ret;
	const bool data = _read_buffer(GL_ARRAY_BUFFER, surface->vertex_buffer, surface->array_byte_size, ret);
	ERR_FAIL_COND_V(!data, PoolVector<uint8_t>());
	return ret;
}

PoolVector<uint8_t> RasterizerStorageGLES3::mesh_surface_get_index_array(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(PoolVector<uint8_t>());
	ERR_FAIL_COND_V(surface->index_array_len == 0, PoolVector<uint8_t>());
	PoolVector<uint8_t> ret;
	const bool data = _read_buffer(GL_ELEMENT_ARRAY_BUFFER, surface->index_buffer, surface->index_array_byte_size, ret);
	ERR_FAIL_COND_V(!data, PoolVector<uint8_t>());
	return ret;
}

uint32_t RasterizerStorageGLES3::mesh_surface_get_format(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(0);
	return surface->format;
}

VisualServer::PrimitiveType RasterizerStorageGLES3::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(VisualServer::PRIMITIVE_MAX);
	return surface->primitive;
}

AABB RasterizerStorageGLES3::mesh_surface_get_aabb(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(AABB());
	return surface->aabb;
}

Vector<PoolVector<uint8_t>> RasterizerStorageGLES3::mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(Vector<PoolVector<uint8_t> >());
	Vector<PoolVector<uint8_t>> ret;
	for (int i = 0; i < surface->blend_shapes.size(); i++) {
		PoolVector<uint8_t> shape;
		const bool data = _read_buffer(GL_ARRAY_BUFFER, surface->blend_shapes[i].vertex_buffer, surface->array_byte_size, shape);
		ERR_FAIL_COND_V(!data, Vector<PoolVector<uint8_t> >());
		ret.push_back(shape);
	}
	return ret;
}

Vector<AABB> RasterizerStorageGLES3::mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const {
	GET_SURFACE_V(Vector<AABB>());
	return surface->bone_aabbs;
}

#undef GET_SURFACE_V

// --- Removing surfaces ---

void RasterizerStorageGLES3::mesh_remove_surface(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND(!mesh);
	ERR_FAIL_INDEX(p_surface, mesh->surfaces.size());
	Surface *surface = mesh->surfaces[p_surface];
	if (surface->material.is_valid()) {
		_material_remove_geometry(surface->material, surface);
	}
	glDeleteBuffers(1, &surface->vertex_buffer);
	if (surface->index_buffer) {
		glDeleteBuffers(1, &surface->index_buffer);
	}
	glDeleteVertexArrays(1, &surface->vertex_array);
	glDeleteVertexArrays(1, &surface->instancing_vertex_array);
	for (int i = 0; i < surface->blend_shapes.size(); i++) {
		glDeleteBuffers(1, &surface->blend_shapes[i].vertex_buffer);
		glDeleteVertexArrays(1, &surface->blend_shapes[i].vertex_array);
	}
	if (surface->wireframe_index_buffer) {
		glDeleteBuffers(1, &surface->wireframe_index_buffer);
		glDeleteVertexArrays(1, &surface->wireframe_vertex_array);
		glDeleteVertexArrays(1, &surface->wireframe_instancing_vertex_array);
	}
	info.vertex_mem -= surface->total_data_size;
	mesh->instance_material_change_notify();
	memdelete(surface);
	mesh->surfaces.remove(p_surface);
	mesh->instance_change_notify();
}

int RasterizerStorageGLES3::mesh_get_surface_count(RID p_mesh) const {
	const Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND_V(!mesh, 0);
	return mesh->surfaces.size();
}

void RasterizerStorageGLES3::mesh_clear(RID p_mesh) {
	Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND(!mesh);
	while (mesh->surfaces.size()) {
		mesh_remove_surface(p_mesh, 0);
	}
}

// Called by free: instances let go first, then the surfaces go.
void RasterizerStorageGLES3::_mesh_free(RID p_mesh, Mesh *p_mesh_data) {
	p_mesh_data->instance_remove_deps();
	mesh_clear(p_mesh);
	_multimeshes_drop_mesh(p_mesh_data);
	mesh_owner.release_rid(p_mesh);
	memdelete(p_mesh_data);
}

// --- Bounds ---

void RasterizerStorageGLES3::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
	Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND(!mesh);
	mesh->custom_aabb = p_aabb;
}

AABB RasterizerStorageGLES3::mesh_get_custom_aabb(RID p_mesh) const {
	const Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND_V(!mesh, AABB());
	return mesh->custom_aabb;
}

// Bone p_bone's transform as the skinning shaders see it, from the CPU
// copy of the bone texture.
static Transform _bone_transform(const RasterizerStorageGLES3::Skeleton *p_skeleton, int p_bone) {
	const int rows = p_skeleton->use_2d ? 2 : 3;
	const int texel = (p_bone / 256) * 256 * rows + (p_bone % 256);
	const float *t = p_skeleton->bone_data.ptr() + texel * 4;
	const int row = 256 * 4;
	Transform xf;
	if (p_skeleton->use_2d) {
		xf.basis = Basis(t[0], t[1], 0, t[row + 0], t[row + 1], 0, 0, 0, 1);
		xf.origin = Vector3(t[3], t[row + 3], 0);
		return xf;
	}
	for (int k = 0; k < 3; k++) {
		const float *r = t + row * k;
		xf.basis[k] = Vector3(r[0], r[1], r[2]);
		xf.origin[k] = r[3];
	}
	return xf;
}

// The surface's box moved by its bones; the all-zero box when no bone is
// used. The skeleton must have at least as many bones as the surface.
static AABB _surface_skinned_aabb(const Surface *p_surface, const RasterizerStorageGLES3::Skeleton *p_skeleton) {
	bool first = true;
	AABB aabb;
	for (int j = 0; j < p_surface->bone_aabbs.size(); j++) {
		if (!p_surface->bone_used[j]) {
			continue;
		}
		AABB box = _bone_transform(p_skeleton, j).xform(p_surface->bone_aabbs[j]);
		if (first) {
			aabb = box;
			first = false;
		} else {
			aabb.merge_with(box);
		}
	}
	return aabb;
}

AABB RasterizerStorageGLES3::mesh_get_aabb(RID p_mesh, RID p_skeleton) const {
	Mesh *mesh = mesh_owner.getornull(p_mesh);
	ERR_FAIL_COND_V(!mesh, AABB());
	if (mesh->custom_aabb != AABB()) {
		return mesh->custom_aabb;
	}
	const Skeleton *sk = p_skeleton.is_valid() ? skeleton_owner.getornull(p_skeleton) : nullptr;
	const bool skinned = sk && sk->size > 0;

	// The result starts from the first box a surface gives, so a skipped
	// first surface does not drag the origin in.
	AABB aabb;
	bool first = true;
	for (int i = 0; i < mesh->surfaces.size(); i++) {
		const Surface *s = mesh->surfaces[i];
		AABB box = s->aabb;
		if (skinned && (s->format & VisualServer::ARRAY_FORMAT_BONES) && s->bone_aabbs.size()) {
			const int bs = s->bone_aabbs.size();
			const int sbs = sk->size;
			ERR_CONTINUE(bs > sbs);
			box = _surface_skinned_aabb(s, sk);
		}
		if (first) {
			aabb = box;
			first = false;
		} else {
			aabb.merge_with(box);
		}
	}
	return aabb;
}

// --- Blend shapes ---

// Bytes of array type p_type in the blended layout: every array widened to
// floats (bones to 32-bit integers), whatever the surface packs.
static int _blended_bytes(uint32_t p_format, int p_type) {
	static const int sizes[VisualServer::ARRAY_INDEX] = { 12, 12, 16, 16, 8, 8, 16, 16 };
	if (p_type == VisualServer::ARRAY_VERTEX && (p_format & VisualServer::ARRAY_FLAG_USE_2D_VERTICES)) {
		return 8;
	}
	return sizes[p_type];
}

static int _blended_stride(uint32_t p_format) {
	int stride = 0;
	for (int k = 0; k < VisualServer::ARRAY_INDEX; k++) {
		if (p_format & (1 << k)) {
			stride += _blended_bytes(p_format, k);
		}
	}
	return stride;
}

// Points locations p_first_location + 0..7 at the blended data in the bound
// array buffer; absent arrays are switched off.
void RasterizerStorageGLES3::_blend_shape_bind_sum(uint32_t p_format, int p_first_location, int p_stride) {
	int offset = 0;
	for (int k = 0; k < VisualServer::ARRAY_INDEX; k++) {
		const GLuint location = p_first_location + k;
		if (!(p_format & (1 << k))) {
			glDisableVertexAttribArray(location);
			continue;
		}
		const int bytes = _blended_bytes(p_format, k);
		const void *pointer = (const void *)uintptr_t(offset);
		if (k == VisualServer::ARRAY_BONES) {
			glVertexAttribIPointer(location, 4, GL_UNSIGNED_INT, p_stride, pointer);
		} else {
			glVertexAttribPointer(location, bytes / 4, GL_FLOAT, GL_FALSE, p_stride, pointer);
		}
		glEnableVertexAttribArray(location);
		offset += bytes;
	}
}

// The blend-shape program reads the running sum at locations 8..15.
static const int BLEND_SUM_LOCATION = 8;

static void _blend_shape_pass(int p_vertex_count) {
	glBeginTransformFeedback(GL_POINTS);
	glDrawArrays(GL_POINTS, 0, p_vertex_count);
	glEndTransformFeedback();
}

// The base's share: what the weights leave in normalized mode, where every
// weight counts (also those too small to draw), and all of it in relative
// mode.
static float _blend_base_weight(const Surface *p_surface, const float *p_weights) {
	float base_weight = 1.0;
	if (p_surface->mesh->blend_shape_mode == VisualServer::BLEND_SHAPE_MODE_NORMALIZED) {
		for (int j = 0; j < p_surface->blend_shapes.size(); j++) {
			base_weight -= p_weights[j];
		}
	}
	return base_weight;
}

static void _blend_shape_set_arrays(BlendShapeShaderGLES3 &p_shader, uint32_t p_format) {
	typedef BlendShapeShaderGLES3 S;
	p_shader.set_conditional(S::ENABLE_NORMAL, p_format & VisualServer::ARRAY_FORMAT_NORMAL);
	p_shader.set_conditional(S::ENABLE_TANGENT, p_format & VisualServer::ARRAY_FORMAT_TANGENT);
	p_shader.set_conditional(S::ENABLE_COLOR, p_format & VisualServer::ARRAY_FORMAT_COLOR);
	p_shader.set_conditional(S::ENABLE_UV, p_format & VisualServer::ARRAY_FORMAT_TEX_UV);
	p_shader.set_conditional(S::ENABLE_UV2, p_format & VisualServer::ARRAY_FORMAT_TEX_UV2);
	// Bones and weights come together; the weights bit has the last word.
	p_shader.set_conditional(S::ENABLE_SKELETON, p_format & VisualServer::ARRAY_FORMAT_BONES);
	p_shader.set_conditional(S::ENABLE_SKELETON, p_format & VisualServer::ARRAY_FORMAT_WEIGHTS);
}

bool RasterizerStorageGLES3::mesh_render_blend_shapes(Surface *p_surface, const float *p_weights) {
	const uint32_t format = p_surface->format;
	const int stride = _blended_stride(format);
	_store_blend_shape_buffers();
	glBindVertexArray(p_surface->vertex_array);
	if (uint64_t(p_surface->array_len) * stride > resources.transform_feedback_buffer_size) {
		ERR_PRINT("Blend shapes need " + itos(int64_t(p_surface->array_len) * stride) + " bytes for this surface, but the blend shape buffers hold " + itos(resources.transform_feedback_buffer_size) + " (\"rendering/limits/buffers/blend_shape_max_buffer_size_kb\"); drawing it without blend shapes.");
		return false;
	}

	typedef BlendShapeShaderGLES3 S;
	_blend_shape_set_arrays(blend_shapes, format);

	blend_shapes.set_conditional(S::ENABLE_BLEND, false);
	blend_shapes.set_conditional(S::USE_2D_VERTEX, format & VisualServer::ARRAY_FLAG_USE_2D_VERTICES);
	blend_shapes.bind();
	blend_shapes.set_uniform(S::BLEND_AMOUNT, _blend_base_weight(p_surface, p_weights));

	glEnable(GL_RASTERIZER_DISCARD);
	glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, resources.transform_feedback_buffers[0]);
	_blend_shape_pass(p_surface->array_len);

	blend_shapes.set_conditional(S::ENABLE_BLEND, true);
	blend_shapes.bind();
	for (int j = 0; j < p_surface->blend_shapes.size(); j++) {
		if (p_weights[j] < 0.001) {
			continue;
		}
		glBindVertexArray(p_surface->blend_shapes[j].vertex_array);
		glBindBuffer(GL_ARRAY_BUFFER, resources.transform_feedback_buffers[0]);
		glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, resources.transform_feedback_buffers[1]);
		blend_shapes.set_uniform(S::BLEND_AMOUNT, p_weights[j]);
		_blend_shape_bind_sum(format, BLEND_SUM_LOCATION, stride);
		_blend_shape_pass(p_surface->array_len);
		SWAP(resources.transform_feedback_buffers[0], resources.transform_feedback_buffers[1]);
	}
	glDisable(GL_RASTERIZER_DISCARD);
	glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);

	glBindVertexArray(resources.transform_feedback_array);
	glBindBuffer(GL_ARRAY_BUFFER, resources.transform_feedback_buffers[0]);
	_blend_shape_bind_sum(format, 0, stride);
	if (p_surface->index_array_len) {
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p_surface->index_buffer);
	}
	return true;
}
