// Radiance prefiltering: writes one hemisphere of a dual-paraboloid image,
// or one face of a cube map, with the source convolved by GGX importance
// samples at the given roughness (or copied unfiltered with
// USE_DIRECT_WRITE). The source is a panorama, a layer of a
// dual-paraboloid array, or else a cube map.

[conditionals]
USE_SOURCE_PANORAMA
USE_SOURCE_DUAL_PARABOLOID_ARRAY
LOW_QUALITY
USE_DUAL_PARABOLOID
USE_DIRECT_WRITE

[uniforms]
source_array_index
face_id
roughness
z_flip

[attributes]
vertex 0
uv_in 4

[texunits]
source_panorama 0
source_dual_paraboloid_array 0
source_cube 0

[vertex]
layout(location = 0) in highp vec2 vertex;
layout(location = 4) in highp vec2 uv_in;

out highp vec2 uv_interp;

void main() {
	uv_interp = uv_in;
	gl_Position = vec4(vertex, 0.0, 1.0);
}

[fragment]
#define M_PI 3.14159265359

#ifdef USE_SOURCE_PANORAMA
uniform sampler2D source_panorama;
#endif

#ifdef USE_SOURCE_DUAL_PARABOLOID_ARRAY
uniform sampler2DArray source_dual_paraboloid_array;
uniform int source_array_index;
#endif

#if !defined(USE_SOURCE_DUAL_PARABOLOID_ARRAY) && !defined(USE_SOURCE_PANORAMA)
uniform samplerCube source_cube;
#endif

uniform int face_id;
uniform float roughness;
uniform bool z_flip;

in highp vec2 uv_interp;

layout(location = 0) out vec4 frag_color;

// Cube-map faces in the order -X, +X, -Y, +Y, -Z, +Z: the directions of
// the face's u and v axes and its centre.
vec3 face_direction(int face, vec2 xy) {
	vec3 u;
	vec3 v;
	vec3 f;
	if (face == 0) {
		u = vec3(0.0, 0.0, 1.0);
		v = vec3(0.0, -1.0, 0.0);
		f = vec3(-1.0, 0.0, 0.0);
	} else if (face == 1) {
		u = vec3(0.0, 0.0, -1.0);
		v = vec3(0.0, -1.0, 0.0);
		f = vec3(1.0, 0.0, 0.0);
	} else if (face == 2) {
		u = vec3(1.0, 0.0, 0.0);
		v = vec3(0.0, 0.0, -1.0);
		f = vec3(0.0, -1.0, 0.0);
	} else if (face == 3) {
		u = vec3(1.0, 0.0, 0.0);
		v = vec3(0.0, 0.0, 1.0);
		f = vec3(0.0, 1.0, 0.0);
	} else if (face == 4) {
		u = vec3(-1.0, 0.0, 0.0);
		v = vec3(0.0, -1.0, 0.0);
		f = vec3(0.0, 0.0, -1.0);
	} else {
		u = vec3(1.0, 0.0, 0.0);
		v = vec3(0.0, -1.0, 0.0);
		f = vec3(0.0, 0.0, 1.0);
	}
	return normalize(xy.x * u + xy.y * v + f);
}

#ifdef USE_SOURCE_PANORAMA
vec4 texturePanorama(sampler2D pano, vec3 normal) {
	vec2 st = vec2(atan(normal.x, normal.z), acos(normal.y));
	if (st.x < 0.0) {
		st.x += M_PI * 2.0;
	}
	st /= vec2(M_PI * 2.0, M_PI);
	return textureLod(pano, st, 0.0);
}
#endif

#ifdef USE_SOURCE_DUAL_PARABOLOID_ARRAY
vec4 textureDualParaboloidArray(sampler2DArray p_tex, vec3 p_vec) {
	vec3 norm = normalize(p_vec);
	norm.xy /= 1.0 + abs(norm.z);
	norm.xy = norm.xy * vec2(0.5, 0.25) + vec2(0.5, 0.25);
	if (norm.z < 0.0) {
		norm.y = 1.0 - norm.y;
	}
	return textureLod(p_tex, vec3(norm.xy, float(source_array_index)), 0.0);
}
#endif

vec4 sample_source(vec3 dir) {
#if defined(USE_SOURCE_PANORAMA)
	return texturePanorama(source_panorama, dir);
#elif defined(USE_SOURCE_DUAL_PARABOLOID_ARRAY)
	return textureDualParaboloidArray(source_dual_paraboloid_array, dir);
#else
	return textureLod(source_cube, vec3(dir.x, -dir.y, dir.z), 0.0);
#endif
}

// The 32 bits of i reversed, as a fraction.
float radical_inverse_vdc(uint bits) {
	bits = (bits << 16u) | (bits >> 16u);
	bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
	bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
	bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
	bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
	return float(bits) * 2.3283064365386963e-10;
}

vec2 hammersley(uint i, uint n) {
	return vec2(float(i) / float(n), radical_inverse_vdc(i));
}

vec3 importance_sample_ggx(vec2 xi, float r, vec3 n) {
	float a = r * r;
	float phi = 2.0 * M_PI * xi.x;
	float cos_theta = sqrt((1.0 - xi.y) / (1.0 + (a * a - 1.0) * xi.y));
	float sin_theta = sqrt(1.0 - cos_theta * cos_theta);
	vec3 h = vec3(sin_theta * cos(phi), sin_theta * sin(phi), cos_theta);
	vec3 up = abs(n.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
	vec3 tangent_x = normalize(cross(up, n));
	vec3 tangent_y = cross(n, tangent_x);
	return tangent_x * h.x + tangent_y * h.y + n * h.z;
}

#ifdef LOW_QUALITY
#define SAMPLE_COUNT 64u
#else
#define SAMPLE_COUNT 512u
#endif

void main() {
#ifdef USE_DUAL_PARABOLOID
	vec3 N = vec3(uv_interp * 2.0 - 1.0, 0.0);
	N.z = 0.5 - 0.5 * (N.x * N.x + N.y * N.y);
	N = normalize(N);
	if (z_flip) {
		N.y = -N.y;
		N.z = -N.z;
	}
#else
	vec3 N = face_direction(face_id, uv_interp * 2.0 - 1.0);
#endif

#ifdef USE_DIRECT_WRITE
	frag_color = vec4(sample_source(N).rgb, 1.0);
#else
	vec4 sum = vec4(0.0);
	for (uint k = 0u; k < SAMPLE_COUNT; k++) {
		vec2 xi = hammersley(k, SAMPLE_COUNT);
		vec3 H = importance_sample_ggx(xi, roughness, N);
		vec3 L = normalize(2.0 * dot(N, H) * H - N);
		float ndotl = clamp(dot(N, L), 0.0, 1.0);
		if (ndotl > 0.0) {
			// Along H, not L, on purpose: changing it changes every
			// radiance map already tuned against this filter.
			sum.rgb += sample_source(H).rgb * ndotl;
			sum.a += ndotl;
		}
	}
	frag_color = vec4(sum.rgb / sum.a, 1.0);
#endif
}
