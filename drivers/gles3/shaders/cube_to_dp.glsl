// Folds one omni light's depth cube map into one half of its dual
// paraboloid atlas slot (z_flip picks the half). Drawn as a full-screen
// quad over the half; the cube is read with depth comparison off.

[uniforms]
z_flip
z_far
z_near
bias

[attributes]
vertex_attrib 0
uv_in 4

[texunits]
source_cube 0

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;
layout(location = 4) in highp vec2 uv_in;

out highp vec2 uv_interp;

void main() {
	uv_interp = uv_in;
	gl_Position = vertex_attrib;
}

[fragment]
in highp vec2 uv_interp;

uniform highp samplerCube source_cube;
uniform bool z_flip;
uniform highp float z_far;
uniform highp float z_near;
uniform highp float bias;

void main() {
	// The paraboloid's normal at this texel is the direction it sees.
	highp vec3 normal = vec3(uv_interp * 2.0 - 1.0, 0.0);
	normal.z = 0.5 - 0.5 * ((normal.x * normal.x) + (normal.y * normal.y));
	normal = normalize(normal);
	if (!z_flip) {
		normal.z = -normal.z;
	}

	highp float depth = texture(source_cube, normal).r;

	// A cube face stores depth along its own axis; dividing by the cosine
	// to that axis gives the distance along normal.
	highp vec3 unorm = abs(normal);
	highp vec3 axis;
	if (unorm.x >= unorm.y && unorm.x >= unorm.z) {
		axis = vec3(normal.x > 0.0 ? 1.0 : -1.0, 0.0, 0.0);
	} else if (unorm.y > unorm.x && unorm.y >= unorm.z) {
		axis = vec3(0.0, normal.y > 0.0 ? 1.0 : -1.0, 0.0);
	} else if (unorm.z > unorm.x && unorm.z > unorm.y) {
		axis = vec3(0.0, 0.0, normal.z > 0.0 ? 1.0 : -1.0);
	} else {
		axis = vec3(1.0, 0.0, 0.0);
	}
	highp float depth_fix = 1.0 / dot(normal, axis);

	depth = 2.0 * depth - 1.0;
	highp float linear_depth = 2.0 * z_near * z_far / (z_far + z_near - depth * (z_far - z_near));
	gl_FragDepth = (linear_depth * depth_fix + bias) / z_far;
}
