// Screen-space reflections at half size: each pixel's reflected ray is
// marched across the screen one step a "pixel" (pixel_size apart, in the
// units the renderer passes), with depth interpolated perspective-correctly,
// until it passes behind the scene. Rough surfaces gather a cone of blurred
// levels. Outputs the colour and, in alpha, how much of it to use.
//
// Uniform types: pixel_size, viewport_size vec2; camera_z_near,
// camera_z_far, filter_mipmap_levels, depth_tolerance, distance_fade,
// curve_fade_in float; num_steps int; projection, inverse_projection mat4.
// "reserved" completes the renderer's table of twelve; no stage reads it.

[conditionals]
REFLECT_ROUGHNESS
USE_ORTHOGONAL_PROJECTION

[uniforms]
pixel_size
camera_z_near
camera_z_far
projection
inverse_projection
viewport_size
filter_mipmap_levels
num_steps
depth_tolerance
distance_fade
curve_fade_in
reserved

[texunits]
source_diffuse 0
source_normal_roughness 1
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
#define M_PI 3.14159265359

in vec2 uv_interp;

uniform sampler2D source_diffuse;
uniform sampler2D source_normal_roughness;
uniform highp sampler2D source_depth;

uniform vec2 pixel_size;
uniform float camera_z_near;
uniform float camera_z_far;
uniform highp mat4 projection;
uniform highp mat4 inverse_projection;
uniform vec2 viewport_size;
uniform float filter_mipmap_levels;
uniform int num_steps;
uniform float depth_tolerance;
uniform float distance_fade;
uniform float curve_fade_in;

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

// Screen position in 0..1 of a projected point.
vec2 to_screen(vec4 p_clip) {
	return (p_clip.xy / p_clip.w) * 0.5 + 0.5;
}

// Part of the line from p_begin along p_dir that stays inside the
// viewport, as a factor of at most 1.
float clip_to_viewport(vec2 p_begin, vec2 p_dir) {
	float right = min(1.0, 0.99 * (viewport_size.x - p_begin.x) / max(1e-5, p_dir.x));
	float top = min(1.0, 0.99 * (viewport_size.y - p_begin.y) / max(1e-5, p_dir.y));
	float left = min(1.0, 0.99 * p_begin.x / max(1e-5, -p_dir.x));
	float bottom = min(1.0, 0.99 * p_begin.y / max(1e-5, -p_dir.y));
	return min(right, top) * min(left, bottom);
}

// Rough reflections: samples along the ray back from the hit, each from a
// level as wide as the cone there, until the gathered alpha is nearly full.
vec3 cone_trace(vec2 p_begin, vec2 p_hit, float p_roughness) {
	float gloss = 1.0 - p_roughness;
	// Just under a right angle, so the tangent stays positive and finite.
	float cone_angle = min(p_roughness * M_PI * 0.5, 1.5707);
	vec2 cone_dir = p_hit - p_begin;
	float cone_len = length(cone_dir);
	cone_dir /= max(cone_len, 1e-5);
	float weight = gloss;
	float remaining = 1.0;
	vec4 result = vec4(0.0);
	for (int i = 0; i < 7; i++) {
		float opposite = 2.0 * tan(cone_angle) * cone_len;
		// Radius of the circle inscribed in the cone's triangle, written
		// so a wide cone doesn't cancel to zero.
		float blur_radius = opposite * cone_len / (sqrt(opposite * opposite + 4.0 * cone_len * cone_len) + opposite);
		vec2 sample_pos = (p_begin + cone_dir * (cone_len - blur_radius)) * pixel_size;
		float level = clamp(log2(blur_radius), 0.0, filter_mipmap_levels - 1.0);
		vec4 sample_color = textureLod(source_diffuse, sample_pos, level);
		sample_color.rgb *= weight;
		sample_color.a = weight;
		remaining -= weight;
		if (remaining < 0.0) {
			sample_color.rgb *= 1.0 - abs(remaining);
		}
		result += sample_color;
		if (result.a >= 0.95) {
			break;
		}
		cone_len -= 2.0 * blur_radius;
		weight *= gloss;
	}
	return result.rgb;
}

void main() {
	vec4 normal_roughness = textureLod(source_normal_roughness, uv_interp, 0.0);
	vec3 normal = normal_roughness.rgb * 2.0 - 1.0;
	float roughness = normal_roughness.a;

	float depth = textureLod(source_depth, uv_interp, 0.0).r;
	vec4 world_pos = inverse_projection * vec4(uv_interp * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
	vec3 vertex = world_pos.xyz / world_pos.w;
	vec3 view_dir = normalize(vertex);
	vec3 ray_dir = normalize(reflect(view_dir, normal));
	if (dot(ray_dir, normal) < 0.001) {
		frag_color = vec4(0.0);
		return;
	}

	// Stop the ray at the near plane rather than let it cross behind the eye.
	float ray_len = camera_z_far;
	if (vertex.z + ray_dir.z * camera_z_far > -camera_z_near) {
		ray_len = (-camera_z_near - vertex.z) / ray_dir.z;
	}
	vec3 ray_end = vertex + ray_dir * ray_len;

	vec4 begin_clip = projection * vec4(vertex, 1.0);
	vec4 end_clip = projection * vec4(ray_end, 1.0);
	vec2 line_begin = to_screen(begin_clip) / pixel_size;
	vec2 line_dir = to_screen(end_clip) / pixel_size - line_begin;
	// z/w and 1/w interpolate linearly on screen.
	float z_begin = vertex.z / begin_clip.w;
	float z_dir = ray_end.z / end_clip.w - z_begin;
	float w_begin = 1.0 / begin_clip.w;
	float w_dir = 1.0 / end_clip.w - w_begin;

	float clip = clip_to_viewport(line_begin, line_dir);
	line_dir *= clip;
	z_dir *= clip;
	w_dir *= clip;

	float line_len = length(line_dir);
	if (line_len < 1e-5) {
		frag_color = vec4(0.0);
		return;
	}
	// One pixel along the major axis per step.
	vec2 line_advance = line_dir / line_len;
	line_advance /= max(abs(line_advance.x), abs(line_advance.y));
	float step_fraction = length(line_advance) / line_len;
	float z_advance = z_dir * step_fraction;
	float w_advance = w_dir * step_fraction;

	vec2 pos = line_begin;
	float z = z_begin;
	float w = w_begin;
	float ray_depth = z_begin / w_begin;
	float steps_taken = 0.0;
	bool found = false;
	for (int i = 0; i < num_steps; i++) {
		pos += line_advance;
		z += z_advance;
		w += w_advance;
		float scene_depth = -linear_distance(pos * pixel_size);
		float prev_ray_depth = ray_depth;
		ray_depth = z / w;
		if (scene_depth > ray_depth) {
			// Behind the scene: a hit only when the surface is no thicker
			// than the tolerance, else the ray passed behind an object.
			found = scene_depth <= max(ray_depth, prev_ray_depth) + depth_tolerance;
			break;
		}
		steps_taken += 1.0;
	}
	if (!found) {
		frag_color = vec4(0.0);
		return;
	}

	float margin = (viewport_size.x + viewport_size.y) * 0.5 * 0.05;
	vec2 outside = max(-pos, pos - viewport_size);
	float outside_by = max(max(outside.x, outside.y), 0.0);
	if (outside_by > margin) {
		frag_color = vec4(0.0);
		return;
	}
	float margin_blend = 1.0 - smoothstep(0.0, margin, outside_by);

	float grad = steps_taken / float(num_steps);
	float fade_in = curve_fade_in == 0.0 ? 1.0 : pow(clamp(grad, 0.0, 1.0), curve_fade_in);
	float fade = pow(clamp(1.0 - grad, 0.0, 1.0), distance_fade) * fade_in;

	vec3 color;
#ifdef REFLECT_ROUGHNESS
	if (roughness > 0.001) {
		color = cone_trace(line_begin, pos, roughness);
	} else {
		color = textureLod(source_diffuse, pos * pixel_size, 0.0).rgb;
	}
#else
	color = textureLod(source_diffuse, pos * pixel_size, 0.0).rgb;
#endif
	frag_color = vec4(color, fade * margin_blend);
}
