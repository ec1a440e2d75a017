// One step of the ambient-occlusion depth chain: the first step turns the
// scene depth into linear distances scaled to 16 bits, later steps halve
// the previous level. Each output pixel keeps one source texel of its 2x2
// block, picked in a checker pattern so no direction is favoured.
//
// Uniform types: camera_z_far, camera_z_near float; from_size vec2 (the
// source level's size in texels); source_mipmap int.

[conditionals]
MINIFY_START
USE_ORTHOGONAL_PROJECTION

[uniforms]
camera_z_far
camera_z_near
from_size
source_mipmap

[texunits]
source_depth 0

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;

void main() {
	gl_Position = vertex_attrib;
}

[fragment]
#ifdef MINIFY_START
uniform highp sampler2D source_depth;
uniform float camera_z_near;
#else
uniform highp usampler2D source_depth;
#endif
uniform float camera_z_far;
uniform vec2 from_size;
uniform int source_mipmap;

layout(location = 0) out highp uint depth;

void main() {
	ivec2 ssP = ivec2(gl_FragCoord.xy);
	ivec2 last = max(ivec2(from_size) - 1, ivec2(0));
	ivec2 pos = clamp(ssP * 2 + ivec2(ssP.y & 1, ssP.x & 1), ivec2(0), last);
#ifdef MINIFY_START
	float z = texelFetch(source_depth, pos, source_mipmap).r * 2.0 - 1.0;
	float n = camera_z_near;
	float f = camera_z_far;
#ifdef USE_ORTHOGONAL_PROJECTION
	float d = (z + (f + n) / (f - n)) * (f - n) / 2.0;
#else
	float d = 2.0 * n * f / (f + n - z * (f - n));
#endif
	depth = uint(clamp(d / f * 65535.0, 0.0, 65535.0));
#else
	depth = texelFetch(source_depth, pos, source_mipmap).r;
#endif
}
