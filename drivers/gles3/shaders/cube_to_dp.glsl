// Folds one omni light's depth cube map into the two halves of its dual
// paraboloid atlas slot. Placeholder stages until the shadows land.

[uniforms]
z_flip
z_far
z_near
bias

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
	gl_FragDepth = texture(source_cube, vec3(uv_interp, z_flip ? 1.0 : -1.0)).r;
}
