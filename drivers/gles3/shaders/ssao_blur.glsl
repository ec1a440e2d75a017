// One axis of the edge-aware blur of the occlusion: taps whose linear
// distance differs from the centre's weigh less, so occlusion does not
// bleed across silhouettes. Drawn at the far plane with GL_GREATER like the
// occlusion pass.
//
// Uniform types: edge_sharpness, camera_z_far, camera_z_near float;
// filter_scale int (1, 2 or 3: the step between taps in pixels);
// screen_size vec2; axis vec2 ((1, 0) or (0, 1)).

[uniforms]
edge_sharpness
filter_scale
screen_size
axis
camera_z_far
camera_z_near

[texunits]
source_ssao 0
source_depth 1
source_normal 2

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;

void main() {
	gl_Position = vec4(vertex_attrib.xy, 1.0, 1.0);
}

[fragment]
uniform sampler2D source_ssao;
uniform highp sampler2D source_depth;
// Bound by the pass; depth alone finds the edges.
uniform sampler2D source_normal;

uniform float edge_sharpness;
uniform int filter_scale;
uniform vec2 screen_size;
uniform vec2 axis;
uniform float camera_z_far;
uniform float camera_z_near;

layout(location = 0) out float visibility;

const float gaussian[5] = float[](0.153170, 0.144893, 0.122649, 0.092902, 0.062970);

float linear_distance(ivec2 p_pixel) {
	float z = texelFetch(source_depth, p_pixel, 0).r * 2.0 - 1.0;
	float n = camera_z_near;
	float f = camera_z_far;
	return 2.0 * n * f / (f + n - z * (f - n));
}

void main() {
	ivec2 c = ivec2(gl_FragCoord.xy);
	ivec2 last = ivec2(screen_size) - 1;
	ivec2 step = ivec2(axis) * filter_scale;
	float depth = linear_distance(c);

	float sum = texelFetch(source_ssao, c, 0).r * gaussian[0];
	float total = gaussian[0];
	for (int r = -4; r <= 4; r++) {
		if (r == 0) {
			continue;
		}
		ivec2 t = clamp(c + step * r, ivec2(0), last);
		float w = (0.3 + gaussian[abs(r)]) * max(0.0, 1.0 - edge_sharpness * abs(linear_distance(t) - depth));
		sum += texelFetch(source_ssao, t, 0).r * w;
		total += w;
	}
	visibility = sum / (total + 0.0001);
}
