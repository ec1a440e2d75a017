// One axis of the subsurface-scattering blur: each pixel spreads by its
// material's scattering strength, on a kernel that narrows with distance.
//
// Uniform types: max_radius, unit_size, camera_z_near, camera_z_far float;
// dir vec2 ((1, 0) or (0, 1)).

[conditionals]
USE_11_SAMPLES
USE_17_SAMPLES
USE_25_SAMPLES
USE_ORTHOGONAL_PROJECTION
ENABLE_FOLLOW_SURFACE
ENABLE_STRENGTH_WEIGHTING

[uniforms]
max_radius
camera_z_far
camera_z_near
unit_size
dir

[texunits]
source_diffuse 0
source_sss 1
source_depth 2

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;
layout(location = 4) in vec2 uv_in;

out vec2 uv_interp;

void main() {
	uv_interp = uv_in;
	gl_Position = vertex_attrib;
}

[fragment]
in vec2 uv_interp;

// Taps as (offset, weight), one side only: each pair is read at -offset and
// +offset. Offsets are in thirds of the step.
#if defined(USE_25_SAMPLES)
#define KERNEL_PAIRS 12
const float centre_weight = 0.530605;
const vec2 kernel[KERNEL_PAIRS] = vec2[](
		vec2(3.0, 0.000973794),
		vec2(2.52083, 0.00333804),
		vec2(2.08333, 0.00500364),
		vec2(1.6875, 0.00700976),
		vec2(1.33333, 0.0094389),
		vec2(1.02083, 0.0128496),
		vec2(0.75, 0.017924),
		vec2(0.520833, 0.0263642),
		vec2(0.333333, 0.0410172),
		vec2(0.1875, 0.0493588),
		vec2(0.0833333, 0.0402784),
		vec2(0.0208333, 0.0211412));
#elif defined(USE_11_SAMPLES)
#define KERNEL_PAIRS 5
const float centre_weight = 0.560479;
const vec2 kernel[KERNEL_PAIRS] = vec2[](
		vec2(2.0, 0.00471691),
		vec2(1.28, 0.0192831),
		vec2(0.72, 0.03639),
		vec2(0.32, 0.0821904),
		vec2(0.08, 0.0771802));
#else
// 17 samples, the default quality.
#define KERNEL_PAIRS 8
const float centre_weight = 0.536343;
const vec2 kernel[KERNEL_PAIRS] = vec2[](
		vec2(2.0, 0.00317394),
		vec2(1.53125, 0.0100386),
		vec2(1.125, 0.0144609),
		vec2(0.78125, 0.0216301),
		vec2(0.5, 0.0347317),
		vec2(0.28125, 0.0571056),
		vec2(0.125, 0.0582416),
		vec2(0.03125, 0.0324462));
#endif

uniform sampler2D source_diffuse;
uniform sampler2D source_sss;
uniform highp sampler2D source_depth;

uniform float max_radius;
uniform float camera_z_far;
uniform float camera_z_near;
uniform float unit_size;
uniform vec2 dir;

layout(location = 0) out vec4 frag_color;

float linear_distance(vec2 p_uv) {
	float z = textureLod(source_depth, p_uv, 0.0).r * 2.0 - 1.0;
	float n = camera_z_near;
	float f = camera_z_far;
#ifdef USE_ORTHOGONAL_PROJECTION
	return (z + (f + n) / (f - n)) * (f - n) / 2.0;
#else
	return 2.0 * n * f / (f + n - z * (f - n));
#endif
}

// One off-centre tap, weighted; adds its weight to r_total.
vec3 tap(vec2 p_uv, float p_weight, vec3 p_base, float p_depth, float p_scale, inout float r_total) {
	vec3 color = textureLod(source_diffuse, p_uv, 0.0).rgb;
#ifdef ENABLE_FOLLOW_SURFACE
	// Taps on another surface fall back to the centre's colour.
	float depth_gap = abs(p_depth - linear_distance(p_uv));
	color = mix(color, p_base, clamp(300.0 * p_scale * max_radius * depth_gap, 0.0, 1.0));
#endif
	color *= p_weight;
#ifdef ENABLE_STRENGTH_WEIGHTING
	float strength = textureLod(source_sss, p_uv, 0.0).r;
	r_total += strength * p_weight;
	color *= strength;
#endif
	return color;
}

void main() {
	// The buffer keeps the square root of the strength, for precision.
	float strength = textureLod(source_sss, uv_interp, 0.0).r;
	strength *= strength;
	vec4 base = textureLod(source_diffuse, uv_interp, 0.0);
	if (strength == 0.0) {
		frag_color = base;
		return;
	}

	float depth = linear_distance(uv_interp);
#ifdef USE_ORTHOGONAL_PROJECTION
	float scale = unit_size;
#else
	float scale = unit_size / depth;
#endif
	vec2 step = max_radius * scale * dir * strength / 3.0;

	vec3 sum = base.rgb * centre_weight;
	float total = centre_weight;
	for (int i = 0; i < KERNEL_PAIRS; i++) {
		sum += tap(uv_interp - kernel[i].x * step, kernel[i].y, base.rgb, depth, scale, total);
	}
	for (int i = KERNEL_PAIRS - 1; i >= 0; i--) {
		sum += tap(uv_interp + kernel[i].x * step, kernel[i].y, base.rgb, depth, scale, total);
	}
#ifdef ENABLE_STRENGTH_WEIGHTING
	sum /= total;
#endif
	frag_color = vec4(sum, base.a);
}
