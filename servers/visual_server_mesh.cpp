#include "servers/visual_server.h"

#include <cmath>
#include <cstring>

// Packing and unpacking of mesh surfaces, and the base-class builders on top
// of them. Everything here reaches the server only through its virtual
// operations, so under the threaded wrapper it runs on the caller's thread.

namespace {

// The growth margin of a box started from one point.
const float SURFACE_AABB_EPSILON = 0.00001f;

// Truncates, without rounding; zeros and values below the smallest normal
// half become +0.
uint16_t make_half_float(float p_value) {
	uint32_t x;
	memcpy(&x, &p_value, sizeof(x));
	uint32_t sign = (x >> 16) & 0x8000;
	uint32_t exponent = (x >> 23) & 0xff;
	uint32_t mantissa = x & 0x7fffff;
	if (exponent >= 143) {
		return sign | 0x7c00 | ((exponent == 255 && mantissa) ? 0x3ff : 0);
	}
	if (exponent <= 112) {
		return 0;
	}
	return sign | ((exponent - 112) << 10) | (mantissa >> 13);
}

float half_to_float(uint16_t p_half) {
	uint32_t sign = uint32_t(p_half & 0x8000) << 16;
	uint32_t exponent = (p_half >> 10) & 0x1f;
	uint32_t mantissa = p_half & 0x3ff;
	uint32_t x;
	if (exponent == 0) {
		if (mantissa == 0) {
			x = sign;
		} else {
			// A half subnormal is a normal float.
			exponent = 113;
			while (!(mantissa & 0x400)) {
				mantissa <<= 1;
				exponent--;
			}
			mantissa &= 0x3ff;
			x = sign | (exponent << 23) | (mantissa << 13);
		}
	} else if (exponent == 31) {
		x = sign | 0x7f800000 | (mantissa << 13);
	} else {
		x = sign | ((exponent + 112) << 23) | (mantissa << 13);
	}
	float f;
	memcpy(&f, &x, sizeof(f));
	return f;
}

// x × p_scale clamped to the range, then cut toward zero; NaN gives 0.
int clamp_truncate(float p_value, float p_scale, float p_min, float p_max) {
	float v = p_value * p_scale;
	if (!(v == v)) {
		return 0;
	}
	return int(CLAMP(v, p_min, p_max));
}

int8_t to_signed_byte(float p_value) {
	return int8_t(clamp_truncate(p_value, 127.0f, -128.0f, 127.0f));
}

uint8_t to_color_byte(float p_value) {
	return uint8_t(clamp_truncate(p_value, 255.0f, 0.0f, 255.0f));
}

uint16_t to_weight(float p_value) {
	return uint16_t(clamp_truncate(p_value, 65535.0f, 0.0f, 65535.0f));
}

void grow_aabb(AABB &r_aabb, const Vector3 &p_point) {
	Vector3 end = r_aabb.position + r_aabb.size;
	r_aabb.position = Vector3(MIN(r_aabb.position.x, p_point.x), MIN(r_aabb.position.y, p_point.y), MIN(r_aabb.position.z, p_point.z));
	end = Vector3(MAX(end.x, p_point.x), MAX(end.y, p_point.y), MAX(end.z, p_point.z));
	r_aabb.size = end - r_aabb.position;
}

template <class T>
void put(uint8_t *p_dst, const T &p_value) {
	memcpy(p_dst, &p_value, sizeof(T));
}

template <class T>
T read_le(const uint8_t *p_src) {
	T value;
	memcpy(&value, p_src, sizeof(T));
	return value;
}

} // namespace

void VisualServer::_surface_layout(uint32_t p_format, int p_vertex_len, uint32_t *r_offsets, uint32_t &r_stride) {
	uint32_t total = 0;
	for (int i = 0; i < ARRAY_MAX; i++) {
		r_offsets[i] = total;
		if (!(p_format & (1 << i))) {
			continue;
		}
		uint32_t size = 0;
		switch (i) {
			case ARRAY_VERTEX:
				if (p_format & ARRAY_FLAG_USE_2D_VERTICES) {
					size = (p_format & ARRAY_COMPRESS_VERTEX) ? 4 : 8;
				} else {
					size = (p_format & ARRAY_COMPRESS_VERTEX) ? 8 : 12;
				}
				break;
			case ARRAY_NORMAL:
				size = (p_format & ARRAY_COMPRESS_NORMAL) ? 4 : 12;
				break;
			case ARRAY_TANGENT:
				size = (p_format & ARRAY_COMPRESS_TANGENT) ? 4 : 16;
				break;
			case ARRAY_COLOR:
				size = (p_format & ARRAY_COMPRESS_COLOR) ? 4 : 16;
				break;
			case ARRAY_TEX_UV:
				size = (p_format & ARRAY_COMPRESS_TEX_UV) ? 4 : 8;
				break;
			case ARRAY_TEX_UV2:
				size = (p_format & ARRAY_COMPRESS_TEX_UV2) ? 4 : 8;
				break;
			case ARRAY_BONES:
				size = (p_format & ARRAY_FLAG_USE_16_BIT_BONES) ? 8 : 4;
				break;
			case ARRAY_WEIGHTS:
				size = (p_format & ARRAY_COMPRESS_WEIGHTS) ? 8 : 16;
				break;
			case ARRAY_INDEX:
				// Indices live in their own buffer: the slot holds their size.
				r_offsets[i] = p_vertex_len < (1 << 16) ? 2 : 4;
				break;
		}
		total += size;
	}
	r_stride = total;
}

Error VisualServer::_surface_set_data(const Array &p_arrays, uint32_t p_format, const uint32_t *p_offsets, uint32_t p_stride, PoolVector<uint8_t> &r_vertex_array, int p_vertex_array_len, PoolVector<uint8_t> &r_index_array, int p_index_array_len, AABB &r_aabb, Vector<AABB> &r_bone_aabb) {
	PoolVector<uint8_t>::Write vw = r_vertex_array.write();
	int max_bone = 0;

	for (int ai = 0; ai < VisualServer::ARRAY_MAX; ai++) {
		if (!(p_format & (1 << ai))) {
			continue;
		}

		switch (ai) {
			case VisualServer::ARRAY_VERTEX: {
				if (p_format & VisualServer::ARRAY_FLAG_USE_2D_VERTICES) {
					PoolVector<Vector2> array = p_arrays[ai];
					ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
					PoolVector<Vector2>::Read read = array.read();
					const Vector2 *src = read.ptr();
					Rect2 aabb;
					for (int i = 0; i < p_vertex_array_len; i++) {
						uint8_t *dst = &vw[i * p_stride + p_offsets[ai]];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							uint16_t vector[2] = { make_half_float(src[i].x), make_half_float(src[i].y) };
							memcpy(dst, vector, sizeof(vector));
						} else {
							float vector[2] = { src[i].x, src[i].y };
							memcpy(dst, vector, sizeof(vector));
						}
						if (i == 0) {
							aabb = Rect2(src[i], Vector2(SURFACE_AABB_EPSILON, SURFACE_AABB_EPSILON));
						} else {
							Vector2 end = aabb.position + aabb.size;
							aabb.position = Vector2(MIN(aabb.position.x, src[i].x), MIN(aabb.position.y, src[i].y));
							end = Vector2(MAX(end.x, src[i].x), MAX(end.y, src[i].y));
							aabb.size = end - aabb.position;
						}
					}
					r_aabb = AABB(Vector3(aabb.position.x, aabb.position.y, 0), Vector3(aabb.size.x, aabb.size.y, 0));
				} else {
					PoolVector<Vector3> array = p_arrays[ai];
					ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
					PoolVector<Vector3>::Read read = array.read();
					const Vector3 *src = read.ptr();
					AABB aabb;
					for (int i = 0; i < p_vertex_array_len; i++) {
						uint8_t *dst = &vw[i * p_stride + p_offsets[ai]];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							uint16_t vector[4] = { make_half_float(src[i].x), make_half_float(src[i].y), make_half_float(src[i].z), make_half_float(1.0f) };
							memcpy(dst, vector, sizeof(vector));
						} else {
							float vector[3] = { src[i].x, src[i].y, src[i].z };
							memcpy(dst, vector, sizeof(vector));
						}
						if (i == 0) {
							aabb = AABB(src[i], Vector3(SURFACE_AABB_EPSILON, SURFACE_AABB_EPSILON, SURFACE_AABB_EPSILON));
						} else {
							grow_aabb(aabb, src[i]);
						}
					}
					r_aabb = aabb;
				}
			} break;
			case VisualServer::ARRAY_NORMAL: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<Vector3> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Vector3>::Read read = array.read();
				const Vector3 *src = read.ptr();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vw[i * p_stride + p_offsets[ai]];
					if (p_format & ARRAY_COMPRESS_NORMAL) {
						int8_t vector[4] = { to_signed_byte(src[i].x), to_signed_byte(src[i].y), to_signed_byte(src[i].z), 0 };
						memcpy(dst, vector, sizeof(vector));
					} else {
						float vector[3] = { src[i].x, src[i].y, src[i].z };
						memcpy(dst, vector, sizeof(vector));
					}
				}
			} break;
			case VisualServer::ARRAY_TANGENT: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<real_t> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len * 4, ERR_INVALID_PARAMETER);
				PoolVector<real_t>::Read read = array.read();
				const real_t *src = read.ptr();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vw[i * p_stride + p_offsets[ai]];
					const real_t *t = &src[i * 4];
					if (p_format & ARRAY_COMPRESS_TANGENT) {
						int8_t vector[4] = { to_signed_byte(t[0]), to_signed_byte(t[1]), to_signed_byte(t[2]), to_signed_byte(t[3]) };
						memcpy(dst, vector, sizeof(vector));
					} else {
						float vector[4] = { t[0], t[1], t[2], t[3] };
						memcpy(dst, vector, sizeof(vector));
					}
				}
			} break;
			case VisualServer::ARRAY_COLOR: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_COLOR_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<Color> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Color>::Read read = array.read();
				const Color *src = read.ptr();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vw[i * p_stride + p_offsets[ai]];
					if (p_format & ARRAY_COMPRESS_COLOR) {
						uint8_t colors[4] = { to_color_byte(src[i].r), to_color_byte(src[i].g), to_color_byte(src[i].b), to_color_byte(src[i].a) };
						memcpy(dst, colors, sizeof(colors));
					} else {
						float colors[4] = { src[i].r, src[i].g, src[i].b, src[i].a };
						memcpy(dst, colors, sizeof(colors));
					}
				}
			} break;
			case VisualServer::ARRAY_TEX_UV:
			case VisualServer::ARRAY_TEX_UV2: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY && p_arrays[ai].get_type() != Variant::POOL_VECTOR2_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<Vector2> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Vector2>::Read read = array.read();
				const Vector2 *src = read.ptr();
				bool compressed = (ai == ARRAY_TEX_UV) ? (p_format & ARRAY_COMPRESS_TEX_UV) : (p_format & ARRAY_COMPRESS_TEX_UV2);
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vw[i * p_stride + p_offsets[ai]];
					if (compressed) {
						uint16_t uv[2] = { make_half_float(src[i].x), make_half_float(src[i].y) };
						memcpy(dst, uv, sizeof(uv));
					} else {
						float uv[2] = { src[i].x, src[i].y };
						memcpy(dst, uv, sizeof(uv));
					}
				}
			} break;
			case VisualServer::ARRAY_BONES: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY && p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<int> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len * VisualServer::ARRAY_WEIGHTS_SIZE, ERR_INVALID_PARAMETER);
				PoolVector<int>::Read read = array.read();
				const int *src = read.ptr();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vw[i * p_stride + p_offsets[ai]];
					if (p_format & ARRAY_FLAG_USE_16_BIT_BONES) {
						uint16_t data[ARRAY_WEIGHTS_SIZE];
						for (int j = 0; j < ARRAY_WEIGHTS_SIZE; j++) {
							data[j] = uint16_t(src[i * ARRAY_WEIGHTS_SIZE + j]);
							max_bone = MAX(int(data[j]), max_bone);
						}
						memcpy(dst, data, sizeof(data));
					} else {
						uint8_t data[ARRAY_WEIGHTS_SIZE];
						for (int j = 0; j < ARRAY_WEIGHTS_SIZE; j++) {
							data[j] = uint8_t(CLAMP(src[i * ARRAY_WEIGHTS_SIZE + j], 0, 255));
							max_bone = MAX(int(data[j]), max_bone);
						}
						memcpy(dst, data, sizeof(data));
					}
				}
			} break;
			case VisualServer::ARRAY_WEIGHTS: {
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<real_t> array = p_arrays[ai];
				ERR_FAIL_COND_V(array.size() != p_vertex_array_len * VisualServer::ARRAY_WEIGHTS_SIZE, ERR_INVALID_PARAMETER);
				PoolVector<real_t>::Read read = array.read();
				const real_t *src = read.ptr();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vw[i * p_stride + p_offsets[ai]];
					if (p_format & ARRAY_COMPRESS_WEIGHTS) {
						uint16_t data[ARRAY_WEIGHTS_SIZE];
						for (int j = 0; j < ARRAY_WEIGHTS_SIZE; j++) {
							data[j] = to_weight(src[i * ARRAY_WEIGHTS_SIZE + j]);
						}
						memcpy(dst, data, sizeof(data));
					} else {
						float data[ARRAY_WEIGHTS_SIZE];
						for (int j = 0; j < ARRAY_WEIGHTS_SIZE; j++) {
							data[j] = src[i * ARRAY_WEIGHTS_SIZE + j];
						}
						memcpy(dst, data, sizeof(data));
					}
				}
			} break;
			case VisualServer::ARRAY_INDEX: {
				ERR_FAIL_COND_V(p_index_array_len <= 0, ERR_INVALID_DATA);
				ERR_FAIL_COND_V(p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<int> indices = p_arrays[ai];
				ERR_FAIL_COND_V(indices.size() == 0, ERR_INVALID_PARAMETER);
				ERR_FAIL_COND_V(indices.size() != p_index_array_len, ERR_INVALID_PARAMETER);
				PoolVector<int>::Read read = indices.read();
				const int *src = read.ptr();
				PoolVector<uint8_t>::Write iw = r_index_array.write();
				for (int i = 0; i < p_index_array_len; i++) {
					if (p_vertex_array_len < (1 << 16)) {
						put(&iw[i * 2], uint16_t(src[i]));
					} else {
						put(&iw[i * 4], uint32_t(src[i]));
					}
				}
			} break;
			default: {
				ERR_FAIL_V(ERR_INVALID_DATA);
			}
		}
	}

	if (p_format & VisualServer::ARRAY_FORMAT_BONES) {
		int total_bones = max_bone + 1;
		bool first = r_bone_aabb.size() == 0;
		r_bone_aabb.resize(total_bones);
		if (first) {
			for (int i = 0; i < total_bones; i++) {
				r_bone_aabb.ptrw()[i].size = Vector3(-1, -1, -1); // unused
			}
		}

		PoolVector<Vector3> vertices = p_arrays[VisualServer::ARRAY_VERTEX];
		PoolVector<int> bones = p_arrays[VisualServer::ARRAY_BONES];
		PoolVector<real_t> weights = p_arrays[VisualServer::ARRAY_WEIGHTS];

		bool any_valid = false;
		if (vertices.size() && bones.size() == vertices.size() * 4 && weights.size() == bones.size()) {
			int vs = vertices.size();
			PoolVector<Vector3>::Read rv = vertices.read();
			PoolVector<int>::Read rb = bones.read();
			PoolVector<real_t>::Read rw = weights.read();
			AABB *bptr = r_bone_aabb.ptrw();
			for (int i = 0; i < vs; i++) {
				Vector3 v = rv[i];
				for (int j = 0; j < 4; j++) {
					int idx = rb[i * 4 + j];
					float w = rw[i * 4 + j];
					if (w == 0) {
						continue; // an unused slot
					}
					ERR_FAIL_INDEX_V(idx, total_bones, ERR_INVALID_DATA);
					if (bptr[idx].size.x < 0) {
						bptr[idx] = AABB(v, Vector3(SURFACE_AABB_EPSILON, SURFACE_AABB_EPSILON, SURFACE_AABB_EPSILON));
						any_valid = true;
					} else {
						grow_aabb(bptr[idx], v);
					}
				}
			}
		}

		if (!any_valid && first) {
			r_bone_aabb.clear();
		}
	}
	return OK;
}

void VisualServer::mesh_add_surface_from_arrays(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_compress_format) {
	ERR_FAIL_INDEX(p_primitive, VisualServer::PRIMITIVE_MAX);
	ERR_FAIL_COND(p_arrays.size() != VisualServer::ARRAY_MAX);

	uint32_t format = 0;

	// The vertex count comes from the positions.
	int array_len = 0;
	int index_array_len = 0;
	for (int i = 0; i < p_arrays.size(); i++) {
		if (p_arrays[i].get_type() == Variant::NIL) {
			continue;
		}
		format |= (1 << i);
		if (i == VisualServer::ARRAY_VERTEX) {
			array_len = PoolVector<Vector3>(p_arrays[i]).size();
			ERR_FAIL_COND(array_len == 0);
		} else if (i == VisualServer::ARRAY_INDEX) {
			index_array_len = PoolVector<int>(p_arrays[i]).size();
		}
	}

	ERR_FAIL_COND((format & VisualServer::ARRAY_FORMAT_VERTEX) == 0);

	// Every blend shape presents exactly the surface's per-vertex kinds.
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		uint32_t bsformat = 0;
		Array arr = p_blend_shapes[i];
		for (int j = 0; j < arr.size(); j++) {
			if (arr[j].get_type() != Variant::NIL) {
				bsformat |= (1 << j);
			}
		}
		ERR_FAIL_COND((bsformat) != (format & (VisualServer::ARRAY_FORMAT_INDEX - 1)));
	}

	// The position's dimensions follow the array type, the bone size the
	// largest bone; the caller's flags decide the rest.
	uint32_t flags = p_compress_format;
	Variant::Type vertex_type = p_arrays[VisualServer::ARRAY_VERTEX].get_type();
	if (vertex_type == Variant::POOL_VECTOR2_ARRAY) {
		flags |= ARRAY_FLAG_USE_2D_VERTICES;
	} else if (vertex_type == Variant::POOL_VECTOR3_ARRAY) {
		flags &= ~uint32_t(ARRAY_FLAG_USE_2D_VERTICES);
	}
	if (format & ARRAY_FORMAT_BONES) {
		PoolVector<int> bones = p_arrays[VisualServer::ARRAY_BONES];
		int max_bone = 0;
		PoolVector<int>::Read read = bones.read();
		for (int i = 0; i < bones.size(); i++) {
			max_bone = MAX(read[i], max_bone);
		}
		if (max_bone > 255) {
			flags |= ARRAY_FLAG_USE_16_BIT_BONES;
		} else {
			flags &= ~uint32_t(ARRAY_FLAG_USE_16_BIT_BONES);
		}
	}
	if ((format & ARRAY_FORMAT_INDEX) && index_array_len == 0) {
		ERR_PRINT("index_array_len==NO_INDEX_ARRAY");
	}

	format |= flags & ~uint32_t((1 << VisualServer::ARRAY_MAX) - 1);

	uint32_t offsets[VisualServer::ARRAY_MAX];
	uint32_t total_elem_size;
	_surface_layout(format, array_len, offsets, total_elem_size);
	if ((format & ARRAY_FORMAT_INDEX) && index_array_len == 0) {
		offsets[VisualServer::ARRAY_INDEX] = total_elem_size;
	}

	int array_size = total_elem_size * array_len;
	PoolVector<uint8_t> vertex_array;
	vertex_array.resize(array_size);

	int index_array_size = (format & ARRAY_FORMAT_INDEX) ? offsets[VisualServer::ARRAY_INDEX] * index_array_len : 0;
	PoolVector<uint8_t> index_array;
	index_array.resize(index_array_size);

	AABB aabb;
	Vector<AABB> bone_aabb;

	Error err = _surface_set_data(p_arrays, format, offsets, total_elem_size, vertex_array, array_len, index_array, index_array_len, aabb, bone_aabb);
	if (err != OK) {
		ERR_EXPLAIN("Invalid array format for surface");
		ERR_FAIL_COND(err != OK);
	}

	Vector<PoolVector<uint8_t>> blend_shape_data;
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		PoolVector<uint8_t> vertex_array_shape;
		vertex_array_shape.resize(array_size);
		PoolVector<uint8_t> noindex;
		AABB laabb;
		Error err2 = _surface_set_data(Array(p_blend_shapes[i]), format & ~uint32_t(ARRAY_FORMAT_INDEX), offsets, total_elem_size, vertex_array_shape, array_len, noindex, 0, laabb, bone_aabb);
		aabb.merge_with(laabb);
		if (err2 != OK) {
			ERR_EXPLAIN("Invalid blend shape array format for surface");
			ERR_FAIL_COND(err2 != OK);
		}
		blend_shape_data.push_back(vertex_array_shape);
	}

	mesh_add_surface(p_mesh, format, p_primitive, vertex_array, array_len, index_array, index_array_len, aabb, blend_shape_data, bone_aabb);
}

Array VisualServer::_get_array_from_surface(uint32_t p_format, const PoolVector<uint8_t> &p_vertex_data, int p_vertex_len, const PoolVector<uint8_t> &p_index_data, int p_index_len) {
	uint32_t offsets[ARRAY_MAX];
	uint32_t total_elem_size;
	_surface_layout(p_format, p_vertex_len, offsets, total_elem_size);
	bool has_index = p_format & ARRAY_FORMAT_INDEX;
	if (has_index && p_index_len <= 0) {
		ERR_PRINT("index_array_len==NO_INDEX_ARRAY");
	}

	// Stored meshes come from files: never read past what the buffers hold.
	ERR_FAIL_COND_V(p_vertex_len < 0, Array());
	ERR_FAIL_COND_V(int64_t(p_vertex_data.size()) != int64_t(total_elem_size) * p_vertex_len, Array());
	int index_len = has_index ? MAX(p_index_len, 0) : 0;
	int64_t index_size = has_index ? int64_t(offsets[ARRAY_INDEX]) * index_len : 0;
	ERR_FAIL_COND_V(int64_t(p_index_data.size()) < index_size, Array());

	Array ret;
	ret.resize(VisualServer::ARRAY_MAX);

	PoolVector<uint8_t>::Read r = p_vertex_data.read();
	const uint8_t *vr = r.ptr();

	for (int i = 0; i < VisualServer::ARRAY_MAX; i++) {
		if (!(p_format & (1 << i))) {
			continue;
		}

		switch (i) {
			case VisualServer::ARRAY_VERTEX: {
				if (p_format & ARRAY_FLAG_USE_2D_VERTICES) {
					PoolVector<Vector2> arr_2d;
					arr_2d.resize(p_vertex_len);
					PoolVector<Vector2>::Write w = arr_2d.write();
					for (int j = 0; j < p_vertex_len; j++) {
						const uint8_t *src = &vr[j * total_elem_size + offsets[i]];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							w[j] = Vector2(half_to_float(read_le<uint16_t>(src)), half_to_float(read_le<uint16_t>(src + 2)));
						} else {
							w[j] = Vector2(read_le<float>(src), read_le<float>(src + 4));
						}
					}
					w = decltype(w)();
					ret[i] = arr_2d;
				} else {
					PoolVector<Vector3> arr_3d;
					arr_3d.resize(p_vertex_len);
					PoolVector<Vector3>::Write w = arr_3d.write();
					for (int j = 0; j < p_vertex_len; j++) {
						const uint8_t *src = &vr[j * total_elem_size + offsets[i]];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							w[j] = Vector3(half_to_float(read_le<uint16_t>(src)), half_to_float(read_le<uint16_t>(src + 2)), half_to_float(read_le<uint16_t>(src + 4)));
						} else {
							w[j] = Vector3(read_le<float>(src), read_le<float>(src + 4), read_le<float>(src + 8));
						}
					}
					w = decltype(w)();
					ret[i] = arr_3d;
				}
			} break;
			case VisualServer::ARRAY_NORMAL: {
				PoolVector<Vector3> arr;
				arr.resize(p_vertex_len);
				PoolVector<Vector3>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vr[j * total_elem_size + offsets[i]];
					if (p_format & ARRAY_COMPRESS_NORMAL) {
						const float multiplier = 1.f / 127.f;
						w[j] = Vector3(int8_t(src[0]) * multiplier, int8_t(src[1]) * multiplier, int8_t(src[2]) * multiplier);
					} else {
						w[j] = Vector3(read_le<float>(src), read_le<float>(src + 4), read_le<float>(src + 8));
					}
				}
				w = decltype(w)();
				ret[i] = arr;
			} break;
			case VisualServer::ARRAY_TANGENT: {
				PoolVector<float> arr;
				arr.resize(p_vertex_len * 4);
				PoolVector<float>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vr[j * total_elem_size + offsets[i]];
					for (int k = 0; k < 4; k++) {
						if (p_format & ARRAY_COMPRESS_TANGENT) {
							w[j * 4 + k] = int8_t(src[k]) / 127.0f;
						} else {
							w[j * 4 + k] = read_le<float>(src + k * 4);
						}
					}
				}
				w = decltype(w)();
				ret[i] = arr;
			} break;
			case VisualServer::ARRAY_COLOR: {
				PoolVector<Color> arr;
				arr.resize(p_vertex_len);
				PoolVector<Color>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vr[j * total_elem_size + offsets[i]];
					if (p_format & ARRAY_COMPRESS_COLOR) {
						w[j] = Color(src[0] / 255.0f, src[1] / 255.0f, src[2] / 255.0f, src[3] / 255.0f);
					} else {
						w[j] = Color(read_le<float>(src), read_le<float>(src + 4), read_le<float>(src + 8), read_le<float>(src + 12));
					}
				}
				w = decltype(w)();
				ret[i] = arr;
			} break;
			case VisualServer::ARRAY_TEX_UV:
			case VisualServer::ARRAY_TEX_UV2: {
				bool compressed = (i == ARRAY_TEX_UV) ? (p_format & ARRAY_COMPRESS_TEX_UV) : (p_format & ARRAY_COMPRESS_TEX_UV2);
				PoolVector<Vector2> arr;
				arr.resize(p_vertex_len);
				PoolVector<Vector2>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vr[j * total_elem_size + offsets[i]];
					if (compressed) {
						w[j] = Vector2(half_to_float(read_le<uint16_t>(src)), half_to_float(read_le<uint16_t>(src + 2)));
					} else {
						w[j] = Vector2(read_le<float>(src), read_le<float>(src + 4));
					}
				}
				w = decltype(w)();
				ret[i] = arr;
			} break;
			case VisualServer::ARRAY_BONES: {
				PoolVector<int> arr;
				arr.resize(p_vertex_len * 4);
				PoolVector<int>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vr[j * total_elem_size + offsets[i]];
					for (int k = 0; k < 4; k++) {
						if (p_format & ARRAY_FLAG_USE_16_BIT_BONES) {
							w[j * 4 + k] = read_le<uint16_t>(src + k * 2);
						} else {
							w[j * 4 + k] = src[k];
						}
					}
				}
				w = decltype(w)();
				ret[i] = arr;
			} break;
			case VisualServer::ARRAY_WEIGHTS: {
				PoolVector<float> arr;
				arr.resize(p_vertex_len * 4);
				PoolVector<float>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vr[j * total_elem_size + offsets[i]];
					for (int k = 0; k < 4; k++) {
						if (p_format & ARRAY_COMPRESS_WEIGHTS) {
							w[j * 4 + k] = read_le<uint16_t>(src + k * 2) / 65535.0f;
						} else {
							w[j * 4 + k] = read_le<float>(src + k * 4);
						}
					}
				}
				w = decltype(w)();
				ret[i] = arr;
			} break;
			case VisualServer::ARRAY_INDEX: {
				PoolVector<uint8_t>::Read ir = p_index_data.read();
				const uint8_t *src = ir.ptr();
				PoolVector<int> arr;
				arr.resize(index_len);
				PoolVector<int>::Write w = arr.write();
				for (int j = 0; j < index_len; j++) {
					if (p_vertex_len < (1 << 16)) {
						w[j] = read_le<uint16_t>(src + j * 2);
					} else {
						w[j] = int(read_le<uint32_t>(src + j * 4));
					}
				}
				w = decltype(w)();
				ret[i] = arr;
			} break;
			default: {
				ERR_FAIL_V(ret);
			}
		}
	}

	return ret;
}

Array VisualServer::mesh_surface_get_arrays(RID p_mesh, int p_surface) const {
	PoolVector<uint8_t> vertex_data = mesh_surface_get_array(p_mesh, p_surface);
	ERR_FAIL_COND_V(vertex_data.size() == 0, Array());
	int vertex_len = mesh_surface_get_array_len(p_mesh, p_surface);

	PoolVector<uint8_t> index_data = mesh_surface_get_index_array(p_mesh, p_surface);
	int index_len = mesh_surface_get_array_index_len(p_mesh, p_surface);

	uint32_t format = mesh_surface_get_format(p_mesh, p_surface);

	return _get_array_from_surface(format, vertex_data, vertex_len, index_data, index_len);
}

Array VisualServer::mesh_surface_get_blend_shape_arrays(RID p_mesh, int p_surface) const {
	Vector<PoolVector<uint8_t>> blend_shape_data = mesh_surface_get_blend_shapes(p_mesh, p_surface);
	if (blend_shape_data.size() == 0) {
		return Array();
	}
	int vertex_len = mesh_surface_get_array_len(p_mesh, p_surface);
	PoolVector<uint8_t> index_data = mesh_surface_get_index_array(p_mesh, p_surface);
	int index_len = mesh_surface_get_array_index_len(p_mesh, p_surface);
	uint32_t format = mesh_surface_get_format(p_mesh, p_surface);

	Array blend_shape_array;
	blend_shape_array.resize(blend_shape_data.size());
	for (int i = 0; i < blend_shape_data.size(); i++) {
		blend_shape_array.set(i, _get_array_from_surface(format, blend_shape_data[i], vertex_len, index_data, index_len));
	}
	return blend_shape_array;
}

void VisualServer::mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data) {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;

	const int vertex_count = p_mesh_data.vertices.size();
	for (int i = 0; i < p_mesh_data.faces.size(); i++) {
		const Geometry::MeshData::Face &f = p_mesh_data.faces[i];

		// A face naming a missing corner would read outside the positions.
		bool face_in_range = true;
		for (int j = 0; j < f.indices.size(); j++) {
			face_in_range = face_in_range && f.indices[j] >= 0 && f.indices[j] < vertex_count;
		}
		ERR_CONTINUE(!face_in_range);

		for (int j = 2; j < f.indices.size(); j++) {
			const int corners[3] = { f.indices[0], f.indices[j - 1], f.indices[j] };
			for (int corner : corners) {
				vertices.push_back(p_mesh_data.vertices[corner]);
				normals.push_back(f.plane.normal);
			}
		}
	}

	Array d;
	d.resize(VisualServer::ARRAY_MAX);
	d[ARRAY_VERTEX] = vertices;
	d[ARRAY_NORMAL] = normals;
	mesh_add_surface_from_arrays(p_mesh, PRIMITIVE_TRIANGLES, d);
}

void VisualServer::mesh_add_surface_from_planes(RID p_mesh, const PoolVector<Plane> &p_planes) {
	Geometry::MeshData mdata = Geometry::build_convex_mesh(p_planes);
	mesh_add_surface_from_mesh_data(p_mesh, mdata);
}

void VisualServer::immediate_vertex_2d(RID p_immediate, const Vector2 &p_vertex) {
	immediate_vertex(p_immediate, Vector3(p_vertex.x, p_vertex.y, 0));
}
