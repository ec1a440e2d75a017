// Occluder depth for 2D light shadows: each occluder quad, seen from the
// light, writes its depth into one band of the light's shadow buffer.

[conditionals]
USE_RGBA_SHADOWS

[uniforms]
projection_matrix
light_matrix
world_matrix
distance_norm

[vertex]
layout(location = 0) in highp vec3 vertex;

uniform highp mat4 projection_matrix;
uniform highp mat4 light_matrix;
uniform highp mat4 world_matrix;
uniform highp float distance_norm;

out highp vec4 position_interp;

void main() {
	gl_Position = projection_matrix * (light_matrix * (world_matrix * vec4(vertex, 1.0)));
	position_interp = gl_Position;
}

[fragment]
in highp vec4 position_interp;

#ifdef USE_RGBA_SHADOWS
layout(location = 0) out lowp vec4 distance_buf;
#else
layout(location = 0) out highp float distance_buf;
#endif

void main() {
	highp float depth = ((position_interp.z / position_interp.w) + 1.0) * 0.5;
#ifdef USE_RGBA_SHADOWS
	// Spread the depth over four 8-bit channels, each holding what the
	// coarser ones can't.
	highp vec4 comp = fract(depth * vec4(256.0 * 256.0 * 256.0, 256.0 * 256.0, 256.0, 1.0));
	comp -= comp.xxyz * vec4(0.0, 1.0 / 256.0, 1.0 / 256.0, 1.0 / 256.0);
	distance_buf = comp;
#else
	distance_buf = depth;
#endif
}
