// Blend shapes by transform feedback: each pass reads one set of vertices
// (the base, then one shape) and adds it, scaled, to the running sum. The
// captured record is the widened float layout the scene program draws.

[conditionals]
USE_2D_VERTEX
ENABLE_TANGENT
ENABLE_COLOR
ENABLE_UV
ENABLE_UV2
ENABLE_SKELETON
ENABLE_BLEND
ENABLE_NORMAL

[uniforms]
blend_amount

// Captured interleaved in this order; the blended layout depends on it.
[feedback]
vertex_out -1
normal_out 7
tangent_out 1
color_out 2
uv_out 3
uv2_out 4
bone_out 5
weight_out 5

[vertex]
#ifdef USE_2D_VERTEX
#define VFORMAT vec2
#else
#define VFORMAT vec3
#endif

layout(location = 0) in highp VFORMAT vertex_attrib;
layout(location = 1) in vec3 normal_attrib;
#ifdef ENABLE_TANGENT
layout(location = 2) in vec4 tangent_attrib;
#endif
#ifdef ENABLE_COLOR
layout(location = 3) in vec4 color_attrib;
#endif
#ifdef ENABLE_UV
layout(location = 4) in vec2 uv_attrib;
#endif
#ifdef ENABLE_UV2
layout(location = 5) in vec2 uv2_attrib;
#endif
#ifdef ENABLE_SKELETON
layout(location = 6) in ivec4 bone_attrib;
layout(location = 7) in vec4 weight_attrib;
#endif

#ifdef ENABLE_BLEND
layout(location = 8) in highp VFORMAT vertex_attrib_blend;
layout(location = 9) in vec3 normal_attrib_blend;
#ifdef ENABLE_TANGENT
layout(location = 10) in vec4 tangent_attrib_blend;
#endif
#ifdef ENABLE_COLOR
layout(location = 11) in vec4 color_attrib_blend;
#endif
#ifdef ENABLE_UV
layout(location = 12) in vec2 uv_attrib_blend;
#endif
#ifdef ENABLE_UV2
layout(location = 13) in vec2 uv2_attrib_blend;
#endif
#ifdef ENABLE_SKELETON
layout(location = 14) in ivec4 bone_attrib_blend;
layout(location = 15) in vec4 weight_attrib_blend;
#endif
#endif

out VFORMAT vertex_out;
#ifdef ENABLE_NORMAL
out vec3 normal_out;
#endif
#ifdef ENABLE_TANGENT
out vec4 tangent_out;
#endif
#ifdef ENABLE_COLOR
out vec4 color_out;
#endif
#ifdef ENABLE_UV
out vec2 uv_out;
#endif
#ifdef ENABLE_UV2
out vec2 uv2_out;
#endif
#ifdef ENABLE_SKELETON
flat out ivec4 bone_out;
out vec4 weight_out;
#endif

uniform float blend_amount;

void main() {
#ifdef ENABLE_BLEND
	vertex_out = vertex_attrib_blend + vertex_attrib * blend_amount;
#ifdef ENABLE_NORMAL
	normal_out = normal_attrib_blend + normal_attrib * blend_amount;
#endif
#ifdef ENABLE_TANGENT
	// The sign in w says which way the bitangent points: never blended.
	tangent_out.xyz = tangent_attrib_blend.xyz + tangent_attrib.xyz * blend_amount;
	tangent_out.w = tangent_attrib_blend.w;
#endif
#ifdef ENABLE_COLOR
	color_out = color_attrib_blend + color_attrib * blend_amount;
#endif
#ifdef ENABLE_UV
	uv_out = uv_attrib_blend + uv_attrib * blend_amount;
#endif
#ifdef ENABLE_UV2
	uv2_out = uv2_attrib_blend + uv2_attrib * blend_amount;
#endif
#ifdef ENABLE_SKELETON
	bone_out = bone_attrib_blend;
	weight_out = weight_attrib_blend + weight_attrib * blend_amount;
#endif
#else
	vertex_out = vertex_attrib * blend_amount;
#ifdef ENABLE_NORMAL
	normal_out = normal_attrib * blend_amount;
#endif
#ifdef ENABLE_TANGENT
	tangent_out.xyz = tangent_attrib.xyz * blend_amount;
	tangent_out.w = tangent_attrib.w;
#endif
#ifdef ENABLE_COLOR
	color_out = color_attrib * blend_amount;
#endif
#ifdef ENABLE_UV
	uv_out = uv_attrib * blend_amount;
#endif
#ifdef ENABLE_UV2
	uv2_out = uv2_attrib * blend_amount;
#endif
#ifdef ENABLE_SKELETON
	bone_out = bone_attrib;
	weight_out = weight_attrib * blend_amount;
#endif
#endif
	gl_Position = vec4(0.0);
}

[fragment]
void main() {
}
