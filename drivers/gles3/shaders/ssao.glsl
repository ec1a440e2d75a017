// Screen-space ambient occlusion: for each covered pixel, taps on a spiral
// around it in camera space, reading far taps from the 16-bit linear-depth
// chain. Outputs the visibility (1 = unoccluded). The quad is drawn at the
// far plane with the depth test GL_GREATER, so only geometry is shaded.
//
// Uniform types: camera_z_far, camera_z_near, radius, intensity_div_r6,
// radius2, intensity_div_r62, proj_scale, bias float; screen_size vec2;
// proj_info vec4.

[conditionals]
ENABLE_RADIUS2
USE_ORTHOGONAL_PROJECTION
SSAO_QUALITY_LOW
SSAO_QUALITY_HIGH

[uniforms]
camera_z_far
camera_z_near
screen_size
radius
intensity_div_r6
radius2
intensity_div_r62
proj_info
proj_scale
bias

[texunits]
source_depth 0
source_depth_mipmaps 1
source_normal 2

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;

void main() {
	gl_Position = vec4(vertex_attrib.xy, 1.0, 1.0);
}

[fragment]
#define TWO_PI 6.283185307179586

#if defined(SSAO_QUALITY_HIGH)
#define NUM_SAMPLES 80
#define NUM_SPIRAL_TURNS 31
#elif defined(SSAO_QUALITY_LOW)
#define NUM_SAMPLES 15
#define NUM_SPIRAL_TURNS 4
#else
#define NUM_SAMPLES 40
#define NUM_SPIRAL_TURNS 11
#endif

// Level 0 of the chain is half the screen; a tap this many powers of two
// away from the centre reads the matching level.
#define LOG_MAX_OFFSET 3
#define MAX_MIP_LEVEL 4

uniform highp sampler2D source_depth;
uniform highp usampler2D source_depth_mipmaps;
// Bound by the pass; the normal is rebuilt from depth derivatives instead.
uniform sampler2D source_normal;

uniform float camera_z_far;
uniform float camera_z_near;
uniform vec2 screen_size;
uniform float radius;
uniform float intensity_div_r6;
#ifdef ENABLE_RADIUS2
uniform float radius2;
uniform float intensity_div_r62;
#endif
uniform vec4 proj_info;
uniform float proj_scale;
uniform float bias;

layout(location = 0) out float visibility;

float linear_distance(float p_depth) {
	float z = p_depth * 2.0 - 1.0;
	float n = camera_z_near;
	float f = camera_z_far;
#ifdef USE_ORTHOGONAL_PROJECTION
	return (z + (f + n) / (f - n)) * (f - n) / 2.0;
#else
	return 2.0 * n * f / (f + n - z * (f - n));
#endif
}

// Camera-space point of the pixel centre p_screen at camera depth p_z.
vec3 reconstruct(vec2 p_screen, float p_z) {
#ifdef USE_ORTHOGONAL_PROJECTION
	return vec3(p_screen * proj_info.xy + proj_info.zw, p_z);
#else
	return vec3((p_screen * proj_info.xy + proj_info.zw) * p_z, p_z);
#endif
}

vec3 tap_position(ivec2 p_pixel, float p_radius_pixels) {
	ivec2 size = ivec2(screen_size);
	// The sign of the disk radius only mirrors the spiral; the level
	// depends on the distance.
	int mip = clamp(int(floor(log2(abs(p_radius_pixels)))) - LOG_MAX_OFFSET, 0, MAX_MIP_LEVEL);
	float z;
	if (mip < 1) {
		ivec2 q = clamp(p_pixel, ivec2(0), size - 1);
		z = -linear_distance(texelFetch(source_depth, q, 0).r);
	} else {
		ivec2 q = clamp(p_pixel >> mip, ivec2(0), max((size >> mip) - 1, ivec2(0)));
		uint value = texelFetch(source_depth_mipmaps, q, mip - 1).r;
		z = -(float(value) / 65535.0) * camera_z_far;
	}
	return reconstruct(vec2(p_pixel) + vec2(0.5), z);
}

// Occlusion summed over the spiral of one radius, before scaling.
float sample_disk(ivec2 p_pixel, vec3 p_position, vec3 p_normal, float p_disk_radius, float p_angle, float p_radius) {
	float sum = 0.0;
	float radius_sq = p_radius * p_radius;
	for (int i = 0; i < NUM_SAMPLES; i++) {
		float alpha = (float(i) + 0.5) * (1.0 / float(NUM_SAMPLES));
		float angle = alpha * (float(NUM_SPIRAL_TURNS) * 6.28) + p_angle;
		vec2 unit_offset = vec2(cos(angle), sin(angle));
		float tap_radius = alpha * p_disk_radius;
		ivec2 q = p_pixel + ivec2(tap_radius * unit_offset);
		vec3 v = tap_position(q, tap_radius) - p_position;
		float vv = dot(v, v);
		float f = max(radius_sq - vv, 0.0);
		sum += f * f * f * max((dot(v, p_normal) - bias) / (0.01 + vv), 0.0);
	}
	return sum;
}

void main() {
	ivec2 c = ivec2(gl_FragCoord.xy);
	vec3 position = reconstruct(vec2(c) + vec2(0.5), -linear_distance(texelFetch(source_depth, c, 0).r));
	vec3 normal = -normalize(cross(dFdy(position), dFdx(position)));

	float angle = mod(float(((3 * c.x) ^ (c.y + c.x * c.y)) * 10), TWO_PI);
#ifdef USE_ORTHOGONAL_PROJECTION
	float disk_radius = -proj_scale * radius;
#else
	float disk_radius = -proj_scale * radius / position.z;
#endif
	float sum = sample_disk(c, position, normal, disk_radius, angle, radius);
	float a = max(0.0, 1.0 - sum * intensity_div_r6 * (5.0 / float(NUM_SAMPLES)));

#ifdef ENABLE_RADIUS2
	float angle2 = mod(float(((5 * c.x) ^ (c.y + c.x * c.y)) * 11), TWO_PI);
	float disk_radius2 = -proj_scale * radius2 / position.z;
	float sum2 = sample_disk(c, position, normal, disk_radius2, angle2, radius2);
	a = min(a, max(0.0, 1.0 - sum2 * intensity_div_r62 * (5.0 / float(NUM_SAMPLES))));
#endif

	// Averages each 2x2 quad lying on one flat surface. Selects, not
	// branches: derivatives are undefined in divergent control flow.
	float dzdx = dFdx(position.z);
	float dzdy = dFdy(position.z);
	float dadx = dFdx(a);
	a -= abs(dzdx) < 0.02 ? dadx * (float(c.x & 1) - 0.5) : 0.0;
	float dady = dFdy(a);
	a -= abs(dzdy) < 0.02 ? dady * (float(c.y & 1) - 0.5) : 0.0;
	visibility = a;
}
