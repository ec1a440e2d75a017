// The canvas item program: every canvas command, textured and coloured,
// optionally as a light pass with shadows, with a canvas material's code
// inserted at the markers.

[conditionals]
USE_TEXTURE_RECT
USE_INSTANCING
USE_INSTANCE_CUSTOM
USE_NINEPATCH
USE_LIGHTING
USE_SHADOWS
USE_PARTICLES
USE_PIXEL_SNAP
USE_DISTANCE_FIELD
DEBUG_ENCODED_32
USE_RGBA_SHADOWS
SHADOW_USE_GRADIENT
SHADOW_FILTER_NEAREST
SHADOW_FILTER_PCF3
SHADOW_FILTER_PCF5
SHADOW_FILTER_PCF7
SHADOW_FILTER_PCF9
SHADOW_FILTER_PCF13

[uniforms]
dst_rect
src_rect
color_texpixel_size
modelview_matrix
extra_matrix
h_frames
v_frames
screen_pixel_size
final_modulate
clip_rect_uv
np_repeat_v
np_repeat_h
np_draw_center
np_margins
use_default_normal

[texunits]
color_texture 0
normal_texture 1
screen_texture -3
light_texture -1
shadow_texture -2

[ubos]
CanvasItemData 0
LightData 1
UniformData 2

[vertex]
layout(location = 0) in highp vec2 vertex;
layout(location = 3) in vec4 color_attrib;
#ifndef USE_TEXTURE_RECT
layout(location = 4) in highp vec2 uv_attrib;
#endif

#ifdef USE_INSTANCING
// The rows of each instance's transform.
layout(location = 8) in highp vec4 instance_xform0;
layout(location = 9) in highp vec4 instance_xform1;
layout(location = 10) in highp vec4 instance_xform2;
layout(location = 11) in lowp vec4 instance_color;
#ifdef USE_INSTANCE_CUSTOM
layout(location = 12) in highp vec4 instance_custom_data;
#endif
#endif

layout(std140) uniform CanvasItemData {
	highp mat4 projection_matrix;
	highp float time;
};

uniform highp vec4 dst_rect;
uniform highp vec4 src_rect;
uniform highp mat4 modelview_matrix;
uniform highp mat4 extra_matrix;
uniform highp vec2 color_texpixel_size;

#ifdef USE_PARTICLES
uniform int h_frames;
uniform int v_frames;
#endif

out highp vec2 uv_interp;
out mediump vec4 color_interp;

#ifdef USE_NINEPATCH
out highp vec2 pixel_size_interp;
#endif

#ifdef USE_LIGHTING
layout(std140) uniform LightData {
	highp mat4 light_matrix;
	highp mat4 light_local_matrix;
	highp mat4 shadow_matrix;
	highp vec4 light_color;
	highp vec4 light_shadow_color;
	highp vec2 light_pos;
	highp float shadowpixel_size;
	highp float shadow_gradient;
	highp float light_height;
	highp float light_outside_alpha;
	highp float shadow_distance_mult;
};

out vec4 light_uv_interp;
out vec4 local_rot;
#ifdef USE_SHADOWS
out highp vec2 pos;
#endif
const bool at_light_pass = true;
#else
const bool at_light_pass = false;
#endif

#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

VERTEX_SHADER_GLOBALS

void main() {
	vec4 color = color_attrib;

#ifdef USE_INSTANCING
	mat4 extra_matrix_instance = extra_matrix * transpose(mat4(instance_xform0, instance_xform1, instance_xform2, vec4(0.0, 0.0, 0.0, 1.0)));
	color *= instance_color;
#ifdef USE_INSTANCE_CUSTOM
	vec4 instance_custom = instance_custom_data;
#else
	vec4 instance_custom = vec4(0.0);
#endif
#else
	mat4 extra_matrix_instance = extra_matrix;
	vec4 instance_custom = vec4(0.0);
#endif

#ifdef USE_TEXTURE_RECT
	// The vertex is a corner of the unit quad.
	if (dst_rect.z < 0.0) {
		uv_interp = src_rect.xy + abs(src_rect.zw) * vertex.yx;
	} else {
		uv_interp = src_rect.xy + abs(src_rect.zw) * vertex;
	}
	vec2 corner = mix(vertex, vec2(1.0) - vertex, lessThan(src_rect.zw, vec2(0.0)));
	highp vec4 outvec = vec4(dst_rect.xy + abs(dst_rect.zw) * corner, 0.0, 1.0);
#else
	uv_interp = uv_attrib;
	highp vec4 outvec = vec4(vertex, 0.0, 1.0);
#endif

#ifdef USE_PARTICLES
	// The quad of +-0.5 becomes one frame's size in pixels.
	outvec.xy /= color_texpixel_size;
	int total_frames = h_frames * v_frames;
	int frame = min(int(float(total_frames) * instance_custom.z), total_frames - 1);
	float frame_w = 1.0 / float(h_frames);
	float frame_h = 1.0 / float(v_frames);
	uv_interp.x = uv_interp.x * frame_w + frame_w * float(frame % h_frames);
	uv_interp.y = uv_interp.y * frame_h + frame_h * float(frame / h_frames);
#endif

	// Material code sees the instance's matrix under the plain name.
#define extra_matrix extra_matrix_instance
	{
		vec2 src_vtx = outvec.xy;

VERTEX_SHADER_CODE
	}

#ifdef USE_NINEPATCH
	pixel_size_interp = abs(dst_rect.zw) * vertex;
#endif

#if !defined(SKIP_TRANSFORM_USED)
	outvec = extra_matrix * outvec;
	outvec = modelview_matrix * outvec;
#endif
#undef extra_matrix

	color_interp = color;

#ifdef USE_PIXEL_SNAP
	outvec.xy = floor(outvec + 0.5).xy;
#endif

	gl_Position = projection_matrix * outvec;

#ifdef USE_LIGHTING
	light_uv_interp.xy = (light_matrix * outvec).xy;
	light_uv_interp.zw = (light_local_matrix * outvec).xy;
#ifdef USE_SHADOWS
	pos = outvec.xy;
#endif
	local_rot.xy = normalize((modelview_matrix * (extra_matrix_instance * vec4(1.0, 0.0, 0.0, 0.0))).xy);
	local_rot.zw = normalize((modelview_matrix * (extra_matrix_instance * vec4(0.0, 1.0, 0.0, 0.0))).xy);
#ifdef USE_TEXTURE_RECT
	local_rot.xy *= sign(src_rect.z);
	local_rot.zw *= sign(src_rect.w);
#endif
#endif
}

[fragment]
uniform mediump sampler2D color_texture;
uniform highp vec2 color_texpixel_size;
uniform mediump sampler2D normal_texture;
uniform highp vec4 dst_rect;
uniform highp vec4 src_rect;
uniform bool clip_rect_uv;
uniform bool use_default_normal;
uniform mediump vec4 final_modulate;

in highp vec2 uv_interp;
in mediump vec4 color_interp;

#if defined(SCREEN_TEXTURE_USED)
uniform sampler2D screen_texture;
#endif

#if defined(SCREEN_UV_USED)
uniform vec2 screen_pixel_size;
#endif

layout(std140) uniform CanvasItemData {
	highp mat4 projection_matrix;
	highp float time;
};

#ifdef USE_LIGHTING
layout(std140) uniform LightData {
	highp mat4 light_matrix;
	highp mat4 light_local_matrix;
	highp mat4 shadow_matrix;
	highp vec4 light_color;
	highp vec4 light_shadow_color;
	highp vec2 light_pos;
	highp float shadowpixel_size;
	highp float shadow_gradient;
	highp float light_height;
	highp float light_outside_alpha;
	highp float shadow_distance_mult;
};

uniform lowp sampler2D light_texture;
in vec4 light_uv_interp;
in vec4 local_rot;

#ifdef USE_SHADOWS
uniform highp sampler2D shadow_texture;
in highp vec2 pos;
#endif

const bool at_light_pass = true;
#else
const bool at_light_pass = false;
#endif

#ifdef USE_NINEPATCH
in highp vec2 pixel_size_interp;
uniform int np_repeat_v;
uniform int np_repeat_h;
uniform bool np_draw_center;
// left, top, right, bottom, in pixels
uniform vec4 np_margins;
#endif

layout(location = 0) out mediump vec4 frag_color;

#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

FRAGMENT_SHADER_GLOBALS

void light_compute(inout vec4 light, inout vec2 light_vec, inout float light_height, inout vec4 light_color, vec2 light_uv, inout vec4 shadow_color, vec3 normal, vec2 uv,
#if defined(SCREEN_UV_USED)
		vec2 screen_uv,
#endif
		vec4 color) {
#if defined(USE_LIGHT_SHADER_CODE)

LIGHT_SHADER_CODE
#endif
}

#ifdef USE_NINEPATCH
// One axis of a nine-patch: borders map 1:1, the middle stretches, tiles
// or tiles to fit. The counter drops once per axis in the middle when the
// centre is not drawn, reaching 0 only in the centre.
float map_ninepatch_axis(float pixel, float draw_size, float tex_pixel_size, float margin_begin, float margin_end, int np_repeat, inout int draw_center) {
	float tex_size = 1.0 / tex_pixel_size;
	if (pixel < margin_begin) {
		return pixel * tex_pixel_size;
	} else if (pixel >= draw_size - margin_end) {
		return (tex_size - (draw_size - pixel)) * tex_pixel_size;
	}
	if (!np_draw_center) {
		draw_center--;
	}
	if (np_repeat == 0) {
		float ratio = (pixel - margin_begin) / (draw_size - margin_begin - margin_end);
		return (margin_begin + ratio * (tex_size - margin_begin - margin_end)) * tex_pixel_size;
	} else if (np_repeat == 1) {
		float ofs = mod(pixel - margin_begin, tex_size - margin_begin - margin_end);
		return (margin_begin + ofs) * tex_pixel_size;
	}
	float src_area = draw_size - margin_begin - margin_end;
	float dst_area = tex_size - margin_begin - margin_end;
	float scale = max(1.0, floor(src_area / max(dst_area, 0.0000001) + 0.5));
	float ratio = mod((pixel - margin_begin) / src_area * scale, 1.0);
	return (margin_begin + ratio * dst_area) * tex_pixel_size;
}
#endif

#if defined(USE_LIGHTING) && defined(USE_SHADOWS)
#ifdef USE_RGBA_SHADOWS
#define SHADOW_DEPTH(m_uv) dot(texture(shadow_texture, m_uv), vec4(1.0 / (256.0 * 256.0 * 256.0), 1.0 / (256.0 * 256.0), 1.0 / 256.0, 1.0))
#else
#define SHADOW_DEPTH(m_uv) texture(shadow_texture, m_uv).r
#endif

// 1 where the fragment is lit at this tap, 0 in shadow.
float shadow_tap(float su, float sv, float sz) {
	highp float sd = SHADOW_DEPTH(vec2(su, sv));
#ifdef SHADOW_USE_GRADIENT
	return 1.0 - smoothstep(sd, sd + shadow_gradient, sz);
#else
	return step(sz, sd);
#endif
}
#endif

void main() {
	vec4 color = color_interp;
	vec2 uv = uv_interp;

#ifdef USE_TEXTURE_RECT
#ifdef USE_NINEPATCH
	int draw_center = 2;
	uv = vec2(
			map_ninepatch_axis(pixel_size_interp.x, abs(dst_rect.z), color_texpixel_size.x, np_margins.x, np_margins.z, np_repeat_h, draw_center),
			map_ninepatch_axis(pixel_size_interp.y, abs(dst_rect.w), color_texpixel_size.y, np_margins.y, np_margins.w, np_repeat_v, draw_center));
	if (draw_center == 0) {
		color.a = 0.0;
	}
	uv = uv * src_rect.zw + src_rect.xy;
#endif
	if (clip_rect_uv) {
		uv = clamp(uv, src_rect.xy, src_rect.xy + abs(src_rect.zw));
	}
#endif

#if !defined(COLOR_USED)
#ifdef USE_DISTANCE_FIELD
	const float smoothing = 1.0 / 32.0;
	float distance = textureLod(color_texture, uv, 0.0).a;
	color.a = smoothstep(0.5 - smoothing, 0.5 + smoothing, distance) * color.a;
#else
	color *= texture(color_texture, uv);
#endif
#endif

	vec3 normal;
#if defined(NORMAL_USED)
	bool normal_used = true;
#else
	bool normal_used = false;
#endif
	if (use_default_normal) {
		normal.xy = textureLod(normal_texture, uv, 0.0).xy * 2.0 - 1.0;
		normal.z = sqrt(max(0.0, 1.0 - dot(normal.xy, normal.xy)));
		normal_used = true;
	} else {
		normal = vec3(0.0, 0.0, 1.0);
	}

#if defined(SCREEN_UV_USED)
	vec2 screen_uv = gl_FragCoord.xy * screen_pixel_size;
#endif

	{
		float normal_depth = 1.0;
#if defined(NORMALMAP_USED)
		vec3 normal_map = vec3(0.0, 0.0, 1.0);
#endif

FRAGMENT_SHADER_CODE

#if defined(NORMALMAP_USED)
		normal = mix(vec3(0.0, 0.0, 1.0), normal_map * vec3(2.0, -2.0, 1.0) - vec3(1.0, -1.0, 0.0), normal_depth);
#endif
	}

#ifdef DEBUG_ENCODED_32
	highp float enc32 = dot(color, vec4(1.0 / (256.0 * 256.0 * 256.0), 1.0 / (256.0 * 256.0), 1.0 / 256.0, 1.0));
	color = vec4(vec3(enc32), 1.0);
#endif

	color *= final_modulate;

#ifdef USE_LIGHTING
	vec2 light_vec = light_uv_interp.zw;
	if (normal_used) {
		normal.xy = mat2(local_rot.xy, local_rot.zw) * normal.xy;
	}
	vec4 light = texture(light_texture, light_uv_interp.xy);

	if (any(lessThan(light_uv_interp.xy, vec2(0.0))) || any(greaterThanEqual(light_uv_interp.xy, vec2(1.0)))) {
		color.a *= light_outside_alpha;
	} else {
		float real_light_height = light_height;
		vec4 real_light_color = light_color;
		vec4 real_light_shadow_color = light_shadow_color;

#if defined(USE_LIGHT_SHADER_CODE)
		light_compute(light, light_vec, real_light_height, real_light_color, light_uv_interp.xy, real_light_shadow_color, normal, uv,
#if defined(SCREEN_UV_USED)
				screen_uv,
#endif
				color);
#endif

		light *= real_light_color;
		if (normal_used) {
			vec3 light_normal = normalize(vec3(light_vec, -real_light_height));
			light *= max(dot(-light_normal, normal), 0.0);
		}
		color *= light;

#ifdef USE_SHADOWS
		// Four bands of the shadow buffer, one per quadrant around the light.
		const float PI = 3.14159265358979323846264;
		float angle_to_light = -atan(light_vec.x, light_vec.y);
		highp vec2 point;
		highp float sv;
		if (abs(angle_to_light) < PI * 0.25) {
			point = light_vec;
			sv = 0.0 + 1.0 / 8.0;
		} else if (abs(angle_to_light) > PI * 0.75) {
			point = -light_vec;
			sv = 0.5 + 1.0 / 8.0;
		} else if (angle_to_light > 0.0) {
			point = vec2(light_vec.y, -light_vec.x);
			sv = 0.25 + 1.0 / 8.0;
		} else {
			point = vec2(-light_vec.y, light_vec.x);
			sv = 0.75 + 1.0 / 8.0;
		}
		highp vec4 s = shadow_matrix * vec4(point, 0.0, 1.0);
		s.xyz /= s.w;
		float su = s.x * 0.5 + 0.5;
		float sz = s.z * 0.5 + 0.5;

#if defined(SHADOW_FILTER_PCF3)
		const int taps = 3;
#elif defined(SHADOW_FILTER_PCF5)
		const int taps = 5;
#elif defined(SHADOW_FILTER_PCF7)
		const int taps = 7;
#elif defined(SHADOW_FILTER_PCF9)
		const int taps = 9;
#elif defined(SHADOW_FILTER_PCF13)
		const int taps = 13;
#else
		const int taps = 1;
#endif
		float shadow_attenuation = 0.0;
		for (int k = (taps - 1) / 2; k >= -(taps - 1) / 2; k--) {
			shadow_attenuation += shadow_tap(su + float(k) * shadowpixel_size, sv, sz);
		}
		shadow_attenuation /= float(taps);
		color = mix(real_light_shadow_color, color, shadow_attenuation);
#endif
	}
#endif

	frag_color = color;
}
