// The last 3D pass: exposure, glow, tone mapping and the conversion to
// sRGB, then brightness/contrast/saturation and a colour-correction ramp.
//
// Uniform types: exposure, white, auto_exposure_grey, glow_intensity float;
// bcs vec3 (brightness, contrast, saturation); glow_texture_size vec2 (the
// size of the glow chain's level 0).

[conditionals]
V_FLIP
USE_AUTO_EXPOSURE
USE_BCS
USE_COLOR_CORRECTION
USE_GLOW_FILTER_BICUBIC
USE_GLOW_LEVEL1
USE_GLOW_LEVEL2
USE_GLOW_LEVEL3
USE_GLOW_LEVEL4
USE_GLOW_LEVEL5
USE_GLOW_LEVEL6
USE_GLOW_LEVEL7
USE_REINDHART_TONEMAPPER
USE_FILMIC_TONEMAPPER
USE_ACES_TONEMAPPER
USE_GLOW_REPLACE
USE_GLOW_SCREEN
USE_GLOW_SOFTLIGHT

[uniforms]
exposure
white
auto_exposure_grey
glow_intensity
bcs
glow_texture_size

[texunits]
source 0
source_auto_exposure 1
source_glow 2
color_correction 3

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;
layout(location = 4) in vec2 uv_in;

out vec2 uv_interp;

void main() {
	gl_Position = vertex_attrib;
	uv_interp = uv_in;
#ifdef V_FLIP
	uv_interp.y = 1.0 - uv_interp.y;
#endif
}

[fragment]
#if defined(USE_GLOW_LEVEL1) || defined(USE_GLOW_LEVEL2) || defined(USE_GLOW_LEVEL3) || defined(USE_GLOW_LEVEL4) || defined(USE_GLOW_LEVEL5) || defined(USE_GLOW_LEVEL6) || defined(USE_GLOW_LEVEL7)
#define USING_GLOW
#endif

in vec2 uv_interp;

uniform highp sampler2D source;
uniform float exposure;
uniform float white;

#ifdef USE_AUTO_EXPOSURE
uniform highp sampler2D source_auto_exposure;
uniform highp float auto_exposure_grey;
#endif

#ifdef USING_GLOW
uniform highp sampler2D source_glow;
uniform highp float glow_intensity;
#ifdef USE_GLOW_FILTER_BICUBIC
uniform highp vec2 glow_texture_size;
#endif
#endif

#ifdef USE_BCS
uniform vec3 bcs;
#endif

#ifdef USE_COLOR_CORRECTION
uniform sampler2D color_correction;
#endif

layout(location = 0) out vec4 frag_color;

#ifdef USING_GLOW
#ifdef USE_GLOW_FILTER_BICUBIC
// Cubic B-spline weights.
float w0(float a) {
	return (1.0 / 6.0) * (a * (a * (-a + 3.0) - 3.0) + 1.0);
}

float w1(float a) {
	return (1.0 / 6.0) * (a * a * (3.0 * a - 6.0) + 4.0);
}

float w2(float a) {
	return (1.0 / 6.0) * (a * (a * (-3.0 * a + 3.0) + 3.0) + 1.0);
}

float w3(float a) {
	return (1.0 / 6.0) * (a * a * a);
}

// The cubic filter as four bilinear taps, each placed between two texels
// so the hardware weighs them.
vec4 glow_level(int p_level) {
	vec2 size = vec2(ivec2(glow_texture_size) >> p_level);
	vec2 x = uv_interp * size + 0.5;
	vec2 i = floor(x);
	vec2 f = fract(x);
	vec2 a0 = vec2(w0(f.x), w0(f.y));
	vec2 a1 = vec2(w1(f.x), w1(f.y));
	vec2 a2 = vec2(w2(f.x), w2(f.y));
	vec2 a3 = vec2(w3(f.x), w3(f.y));
	vec2 g0 = a0 + a1;
	vec2 g1 = a2 + a3;
	vec2 h0 = -1.0 + a1 / (a0 + a1);
	vec2 h1 = 1.0 + a3 / (a2 + a3);
	float lod = float(p_level);
	vec4 t00 = textureLod(source_glow, (vec2(i.x + h0.x, i.y + h0.y) - 0.5) / size, lod);
	vec4 t10 = textureLod(source_glow, (vec2(i.x + h1.x, i.y + h0.y) - 0.5) / size, lod);
	vec4 t01 = textureLod(source_glow, (vec2(i.x + h0.x, i.y + h1.y) - 0.5) / size, lod);
	vec4 t11 = textureLod(source_glow, (vec2(i.x + h1.x, i.y + h1.y) - 0.5) / size, lod);
	return g0.y * (g0.x * t00 + g1.x * t10) + g1.y * (g0.x * t01 + g1.x * t11);
}
#else
vec4 glow_level(int p_level) {
	return textureLod(source_glow, uv_interp, float(p_level));
}
#endif
#endif

vec3 tonemap_filmic(vec3 p_color) {
	const float A = 0.15;
	const float B = 0.50;
	const float C = 0.10;
	const float D = 0.20;
	const float E = 0.02;
	const float F = 0.30;
	return (p_color * (A * p_color + C * B) + D * E) / (p_color * (A * p_color + B) + D * F) - E / F;
}

vec3 tonemap(vec3 p_color) {
#if defined(USE_REINDHART_TONEMAPPER)
	return p_color * (1.0 + p_color / white) / (1.0 + p_color);
#elif defined(USE_FILMIC_TONEMAPPER)
	return tonemap_filmic(p_color) / tonemap_filmic(vec3(white));
#elif defined(USE_ACES_TONEMAPPER)
	return clamp((p_color * (2.51 * p_color + 0.03)) / (p_color * (2.43 * p_color + 0.59) + 0.14), vec3(0.0), vec3(1.0));
#else
	return p_color;
#endif
}

vec3 linear_to_srgb(vec3 p_color) {
	return mix(1.055 * pow(p_color, vec3(1.0 / 2.4)) - 0.055, 12.92 * p_color, lessThan(p_color, vec3(0.0031308)));
}

#ifdef USE_GLOW_SOFTLIGHT
float softlight(float p_color, float p_glow) {
	if (p_glow <= 0.5) {
		return p_color - (1.0 - 2.0 * p_glow) * p_color * (1.0 - p_color);
	}
	if (p_color <= 0.25) {
		return p_color + (2.0 * p_glow - 1.0) * (4.0 * p_color * (4.0 * p_color + 1.0) * (p_color - 1.0) + 7.0 * p_color);
	}
	return p_color + (2.0 * p_glow - 1.0) * (sqrt(p_color) - p_color);
}
#endif

void main() {
	vec3 color = textureLod(source, uv_interp, 0.0).rgb;
#ifdef USE_AUTO_EXPOSURE
	color /= texelFetch(source_auto_exposure, ivec2(0, 0), 0).r / auto_exposure_grey;
#endif
	color *= exposure;

#ifdef USING_GLOW
	vec3 glow = vec3(0.0);
#ifdef USE_GLOW_LEVEL1
	glow += glow_level(1).rgb;
#endif
#ifdef USE_GLOW_LEVEL2
	glow += glow_level(2).rgb;
#endif
#ifdef USE_GLOW_LEVEL3
	glow += glow_level(3).rgb;
#endif
#ifdef USE_GLOW_LEVEL4
	glow += glow_level(4).rgb;
#endif
#ifdef USE_GLOW_LEVEL5
	glow += glow_level(5).rgb;
#endif
#ifdef USE_GLOW_LEVEL6
	glow += glow_level(6).rgb;
#endif
#ifdef USE_GLOW_LEVEL7
	glow += glow_level(7).rgb;
#endif
	glow *= glow_intensity;
	glow = clamp(linear_to_srgb(tonemap(glow)), vec3(0.0), vec3(1.0));
#endif

	color = clamp(linear_to_srgb(tonemap(color)), vec3(0.0), vec3(1.0));

#ifdef USING_GLOW
#if defined(USE_GLOW_REPLACE)
	color = glow;
#elif defined(USE_GLOW_SCREEN)
	color = max(color + glow - color * glow, vec3(0.0));
#elif defined(USE_GLOW_SOFTLIGHT)
	glow = glow * 0.5 + 0.5;
	color = vec3(softlight(color.r, glow.r), softlight(color.g, glow.g), softlight(color.b, glow.b));
#else
	color += glow;
#endif
#endif

#ifdef USE_BCS
	color = mix(vec3(0.0), color, bcs.x);
	color = mix(vec3(0.5), color, bcs.y);
	color = mix(vec3((color.r + color.g + color.b) * 0.33333), color, bcs.z);
#endif

#ifdef USE_COLOR_CORRECTION
	color.r = texture(color_correction, vec2(color.r, 0.0)).r;
	color.g = texture(color_correction, vec2(color.g, 0.0)).g;
	color.b = texture(color_correction, vec2(color.b, 0.0)).b;
#endif

	frag_color = vec4(color, 1.0);
}
