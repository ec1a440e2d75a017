// The auto-exposure reduction: the first pass averages blocks of the image
// into the 243x243 level (keeping the brightest channel), each later pass
// averages 3x3 texels, and the last one eases the 1x1 result from the
// previous exposure towards the measured value.
//
// Uniform types: source_render_size, target_size vec2 (sizes in texels);
// exposure_adjust, min_luminance, max_luminance float.

[conditionals]
EXPOSURE_BEGIN
EXPOSURE_END
EXPOSURE_FORCE_SET

[uniforms]
source_render_size
target_size
exposure_adjust
min_luminance
max_luminance

[texunits]
source_exposure 0
prev_exposure 1

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;

void main() {
	gl_Position = vertex_attrib;
}

[fragment]
uniform highp sampler2D source_exposure;
#if defined(EXPOSURE_END) && !defined(EXPOSURE_FORCE_SET)
uniform highp sampler2D prev_exposure;
uniform float exposure_adjust;
uniform float min_luminance;
uniform float max_luminance;
#endif

#ifdef EXPOSURE_BEGIN
uniform vec2 source_render_size;
uniform vec2 target_size;
#endif

layout(location = 0) out highp float exposure;

void main() {
	ivec2 p = ivec2(gl_FragCoord.xy);
#ifdef EXPOSURE_BEGIN
	ivec2 source_size = ivec2(source_render_size);
	ivec2 size = max(ivec2(target_size), ivec2(1));
	ivec2 from = p * source_size / size;
	// A source smaller than the target still gives every pixel a texel.
	ivec2 to = max((p + 1) * source_size / size, from + 1);
	vec3 color = vec3(0.0);
	for (int y = from.y; y < to.y; y++) {
		for (int x = from.x; x < to.x; x++) {
			color += texelFetch(source_exposure, ivec2(x, y), 0).rgb;
		}
	}
	color /= float((to.x - from.x) * (to.y - from.y));
	exposure = max(color.r, max(color.g, color.b));
#else
	float value = 0.0;
	for (int y = 0; y < 3; y++) {
		for (int x = 0; x < 3; x++) {
			value += texelFetch(source_exposure, p * 3 + ivec2(x, y), 0).r;
		}
	}
	value *= (1.0 / 9.0);
#if defined(EXPOSURE_END) && !defined(EXPOSURE_FORCE_SET)
	float prev = texelFetch(prev_exposure, ivec2(0), 0).r;
	value = clamp(prev + (value - prev) * exposure_adjust, min_luminance, max_luminance);
#endif
	exposure = value;
#endif
}
