// Screen-space blurs on the full-screen quad: the Gaussian passes that build
// blurred level chains (the canvas's screen copies, the 3D effect buffers),
// the glow passes, depth of field, the ambient-occlusion merge and a plain
// copy of level 0.
//
// Uniform types: blur_section, ssao_color vec4; pixel_size, dof_dir vec2;
// every other uniform float ("white" is not read).

[conditionals]
USE_BLUR_SECTION
SSAO_MERGE
DOF_QUALITY_LOW
DOF_QUALITY_MEDIUM
DOF_QUALITY_HIGH
DOF_NEAR_BLUR_MERGE
GLOW_FIRST_PASS
GLOW_USE_AUTO_EXPOSURE
GAUSSIAN_HORIZONTAL
GAUSSIAN_VERTICAL
GLOW_GAUSSIAN_HORIZONTAL
GLOW_GAUSSIAN_VERTICAL
DOF_FAR_BLUR
USE_ORTHOGONAL_PROJECTION
DOF_NEAR_BLUR
DOF_NEAR_FIRST_TAP
SIMPLE_COPY

[uniforms]
blur_section
lod
pixel_size
ssao_color
glow_strength
dof_begin
dof_end
dof_dir
dof_radius
exposure
white
auto_exposure_grey
glow_bloom
glow_hdr_threshold
glow_hdr_scale
camera_z_far
camera_z_near

[texunits]
source_color 0
source_ssao 1
dof_source_depth 1
source_dof_original 2
source_auto_exposure 1

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;
layout(location = 4) in vec2 uv_in;

out vec2 uv_interp;

#ifdef USE_BLUR_SECTION
uniform vec4 blur_section;
#endif

void main() {
	uv_interp = uv_in;
	gl_Position = vertex_attrib;
#ifdef USE_BLUR_SECTION
	// Only the section is drawn, read from the same place of the source.
	uv_interp = blur_section.xy + uv_interp * blur_section.zw;
	gl_Position.xy = (blur_section.xy + (gl_Position.xy * 0.5 + 0.5) * blur_section.zw) * 2.0 - 1.0;
#endif
}

[fragment]
in vec2 uv_interp;

uniform sampler2D source_color;
uniform float lod;
uniform vec2 pixel_size;

#ifdef SSAO_MERGE
uniform sampler2D source_ssao;
uniform vec4 ssao_color;
#endif

#if defined(GLOW_GAUSSIAN_HORIZONTAL) || defined(GLOW_GAUSSIAN_VERTICAL)
uniform float glow_strength;
#endif

#ifdef GLOW_FIRST_PASS
uniform highp float exposure;
uniform highp float glow_bloom;
uniform highp float glow_hdr_threshold;
uniform highp float glow_hdr_scale;
#ifdef GLOW_USE_AUTO_EXPOSURE
uniform highp sampler2D source_auto_exposure;
uniform highp float auto_exposure_grey;
#endif
#endif

#if defined(DOF_FAR_BLUR) || defined(DOF_NEAR_BLUR)

#if defined(DOF_QUALITY_HIGH)
#define DOF_TAPS 21
const float dof_kernel[DOF_TAPS] = float[](0.028174, 0.032676, 0.037311, 0.041944, 0.046421, 0.050582, 0.054261, 0.057307, 0.059587, 0.060998, 0.061476, 0.060998, 0.059587, 0.057307, 0.054261, 0.050582, 0.046421, 0.041944, 0.037311, 0.032676, 0.028174);
#elif defined(DOF_QUALITY_MEDIUM)
#define DOF_TAPS 11
const float dof_kernel[DOF_TAPS] = float[](0.055037, 0.072806, 0.090506, 0.105726, 0.116061, 0.119726, 0.116061, 0.105726, 0.090506, 0.072806, 0.055037);
#else
// The low kernel also serves a version built without a quality.
#define DOF_TAPS 5
const float dof_kernel[DOF_TAPS] = float[](0.153388, 0.221461, 0.250301, 0.221461, 0.153388);
#endif

uniform sampler2D dof_source_depth;
uniform float dof_begin;
uniform float dof_end;
uniform vec2 dof_dir;
uniform float dof_radius;
uniform float camera_z_far;
uniform float camera_z_near;

#ifdef DOF_NEAR_BLUR_MERGE
uniform sampler2D source_dof_original;
#endif

float linear_distance(vec2 p_uv) {
	float z = textureLod(dof_source_depth, p_uv, 0.0).r * 2.0 - 1.0;
	float n = camera_z_near;
	float f = camera_z_far;
#ifdef USE_ORTHOGONAL_PROJECTION
	return (z + (f + n) / (f - n)) * (f - n) / 2.0;
#else
	return 2.0 * n * f / (f + n - z * (f - n));
#endif
}
#endif

layout(location = 0) out vec4 frag_color;

// smoothstep that stays a step when both edges meet (a zero transition),
// where the built-in is undefined.
float ramp(float p_from, float p_to, float p_x) {
	float t = clamp((p_x - p_from) / max(p_to - p_from, 1e-6), 0.0, 1.0);
	return t * t * (3.0 - 2.0 * t);
}

void main() {
#ifdef GAUSSIAN_HORIZONTAL
	// The source level is twice the size of the target: half-pixel steps.
	vec2 pix_size = pixel_size * 0.5;
	vec4 color = textureLod(source_color, uv_interp, lod) * 0.214607;
	color += textureLod(source_color, uv_interp + vec2(1.0, 0.0) * pix_size, lod) * 0.189879;
	color += textureLod(source_color, uv_interp + vec2(2.0, 0.0) * pix_size, lod) * 0.157305;
	color += textureLod(source_color, uv_interp + vec2(3.0, 0.0) * pix_size, lod) * 0.071303;
	color += textureLod(source_color, uv_interp + vec2(-1.0, 0.0) * pix_size, lod) * 0.189879;
	color += textureLod(source_color, uv_interp + vec2(-2.0, 0.0) * pix_size, lod) * 0.157305;
	color += textureLod(source_color, uv_interp + vec2(-3.0, 0.0) * pix_size, lod) * 0.071303;
	frag_color = color;
#elif defined(GAUSSIAN_VERTICAL)
	vec4 color = textureLod(source_color, uv_interp, lod) * 0.38774;
	color += textureLod(source_color, uv_interp + vec2(0.0, 1.0) * pixel_size, lod) * 0.24477;
	color += textureLod(source_color, uv_interp + vec2(0.0, 2.0) * pixel_size, lod) * 0.06136;
	color += textureLod(source_color, uv_interp + vec2(0.0, -1.0) * pixel_size, lod) * 0.24477;
	color += textureLod(source_color, uv_interp + vec2(0.0, -2.0) * pixel_size, lod) * 0.06136;
	frag_color = color;
#elif defined(GLOW_GAUSSIAN_HORIZONTAL)
	vec2 pix_size = pixel_size * 0.5;
	vec4 color = textureLod(source_color, uv_interp, lod) * 0.174938;
	color += textureLod(source_color, uv_interp + vec2(1.0, 0.0) * pix_size, lod) * 0.165569;
	color += textureLod(source_color, uv_interp + vec2(2.0, 0.0) * pix_size, lod) * 0.140367;
	color += textureLod(source_color, uv_interp + vec2(3.0, 0.0) * pix_size, lod) * 0.106595;
	color += textureLod(source_color, uv_interp + vec2(-1.0, 0.0) * pix_size, lod) * 0.165569;
	color += textureLod(source_color, uv_interp + vec2(-2.0, 0.0) * pix_size, lod) * 0.140367;
	color += textureLod(source_color, uv_interp + vec2(-3.0, 0.0) * pix_size, lod) * 0.106595;
	color *= glow_strength;
#ifdef GLOW_FIRST_PASS
#ifdef GLOW_USE_AUTO_EXPOSURE
	color /= texelFetch(source_auto_exposure, ivec2(0, 0), 0).r / auto_exposure_grey;
#endif
	color *= exposure;
	// Only what is bright enough glows, or at least the bloom share.
	float luminance = max(color.r, max(color.g, color.b));
	color *= max(ramp(glow_hdr_threshold, glow_hdr_threshold + glow_hdr_scale, luminance), glow_bloom);
#endif
	frag_color = color;
#elif defined(GLOW_GAUSSIAN_VERTICAL)
	vec4 color = textureLod(source_color, uv_interp, lod) * 0.288713;
	color += textureLod(source_color, uv_interp + vec2(0.0, 1.0) * pixel_size, lod) * 0.233062;
	color += textureLod(source_color, uv_interp + vec2(0.0, 2.0) * pixel_size, lod) * 0.122581;
	color += textureLod(source_color, uv_interp + vec2(0.0, -1.0) * pixel_size, lod) * 0.233062;
	color += textureLod(source_color, uv_interp + vec2(0.0, -2.0) * pixel_size, lod) * 0.122581;
	frag_color = color * glow_strength;
#elif defined(DOF_FAR_BLUR)
	// Farther pixels spread wider; taps nearer than the blur start count
	// less, so sharp foreground does not bleed into the blur.
	float amount = ramp(dof_begin, dof_end, linear_distance(uv_interp));
	vec4 color_accum = vec4(0.0);
	float weight_accum = 0.0;
	for (int i = 0; i < DOF_TAPS; i++) {
		float offset = float(i - DOF_TAPS / 2);
		vec2 tap_uv = uv_interp + dof_dir * offset * amount * dof_radius;
		float tap_amount = i == DOF_TAPS / 2 ? 1.0 : ramp(dof_begin, dof_end, linear_distance(tap_uv));
		tap_amount *= tap_amount * tap_amount;
		float weight = dof_kernel[i] * tap_amount;
		color_accum += textureLod(source_color, tap_uv, 0.0) * weight;
		weight_accum += weight;
	}
	if (weight_accum > 0.0) {
		color_accum /= weight_accum;
	}
	frag_color = color_accum;
#elif defined(DOF_NEAR_BLUR)
	// The blurred near field carries its coverage in alpha for blending
	// over the sharp image.
	vec4 color_accum = vec4(0.0);
	float max_accum = 0.0;
	for (int i = 0; i < DOF_TAPS; i++) {
		int offset = i - DOF_TAPS / 2;
		vec2 tap_uv = uv_interp + dof_dir * float(offset) * dof_radius;
		float influence = max(0.0, 1.0 - float(abs(offset)) / float(DOF_TAPS / 2));
		float near_amount = 1.0 - ramp(dof_end, dof_begin, linear_distance(tap_uv));
		float tap_amount = near_amount * near_amount * near_amount;
		vec4 tap_color = textureLod(source_color, tap_uv, 0.0);
#ifdef DOF_NEAR_FIRST_TAP
		tap_color.a = near_amount;
#endif
		max_accum = max(max_accum, tap_amount * influence);
		color_accum += tap_color * dof_kernel[i];
	}
	color_accum.a = max(color_accum.a, sqrt(max_accum));
#ifdef DOF_NEAR_BLUR_MERGE
	vec4 original = textureLod(source_dof_original, uv_interp, 0.0);
	color_accum = vec4(mix(original.rgb, color_accum.rgb, color_accum.a), 1.0);
#endif
	frag_color = color_accum;
#elif defined(SSAO_MERGE)
	vec4 color = textureLod(source_color, uv_interp, 0.0);
	float occlusion = textureLod(source_ssao, uv_interp, 0.0).r;
	// The diffuse alpha says how much of the surface takes occlusion.
	vec3 occluded = color.rgb * mix(ssao_color.rgb, vec3(1.0), occlusion);
	frag_color = vec4(mix(color.rgb, occluded, color.a), 1.0);
#elif defined(SIMPLE_COPY)
	frag_color = textureLod(source_color, uv_interp, 0.0);
#else
	frag_color = textureLod(source_color, uv_interp, lod);
#endif
}
