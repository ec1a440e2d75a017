// Every 3D surface: colour passes, the depth pre-pass and the shadow maps.
// Placeholder stages until the full program lands: the tables are final.

[conditionals]
USE_SKELETON
USE_INSTANCING
USE_LIGHT_DIRECTIONAL
USE_VERTEX_LIGHTING
USE_FORWARD_LIGHTING
RENDER_DEPTH_DUAL_PARABOLOID
RENDER_DEPTH
USE_RADIANCE_MAP
USE_RADIANCE_MAP_ARRAY
USE_MULTIPLE_RENDER_TARGETS
USE_CONTACT_SHADOWS
DIFFUSE_OREN_NAYAR
DIFFUSE_TOON
DIFFUSE_BURLEY
SPECULAR_PHONG
SPECULAR_TOON
SPECULAR_DISABLED
SPECULAR_SCHLICK_GGX
SHADOW_MODE_PCF_13
SHADOW_MODE_PCF_5
USE_LIGHTMAP
USE_LIGHTMAP_CAPTURE
USE_GI_PROBES
VCT_QUALITY_HIGH
USE_OPAQUE_PREPASS
ENABLE_CLIP_ALPHA
LIGHT_DIRECTIONAL_SHADOW
LIGHT_USE_PSSM4
LIGHT_USE_PSSM2
LIGHT_USE_PSSM_BLEND
SHADELESS

[uniforms]
normal_mult
world_transform
omni_light_indices
omni_light_count
spot_light_indices
spot_light_count
no_ambient_light
reflection_indices
reflection_count
lightmap_energy
lightmap_captures
lightmap_capture_sky
gi_probe_xform1
gi_probe_bounds1
gi_probe_cell_size1
gi_probe_multiplier1
gi_probe_bias1
gi_probe_normal_bias1
gi_probe_blend_ambient1
gi_probe_xform2
gi_probe_bounds2
gi_probe_cell_size2
gi_probe_multiplier2
gi_probe_bias2
gi_probe_normal_bias2
gi_probe2_enabled
gi_probe_blend_ambient2

[texunits]
skeleton_texture -1
radiance_map -2
reflection_atlas -3
directional_shadow -4
shadow_atlas -5
screen_texture -7
depth_buffer -8
lightmap -9
gi_probe1 -9
gi_probe2 -10

[ubos]
SceneData 0
UniformData 1
Radiance 2
DirectionalLightData 3
OmniLightData 4
SpotLightData 5
ReflectionProbeData 6

[vertex]
#define M_PI 3.14159265359

layout(location = 0) in highp vec4 vertex_attrib;

uniform highp mat4 world_transform;

layout(std140) uniform SceneData {
	highp mat4 projection_matrix;
	highp mat4 inv_projection_matrix;
	highp mat4 camera_inverse_matrix;
	highp mat4 camera_matrix;
};

MATERIAL_UNIFORMS

VERTEX_SHADER_GLOBALS

void main() {
	highp vec4 vertex = vertex_attrib;
	{
VERTEX_SHADER_CODE
	}
	gl_Position = projection_matrix * (camera_inverse_matrix * (world_transform * vertex));
}

[fragment]
#define M_PI 3.14159265359

layout(location = 0) out highp vec4 frag_color;

MATERIAL_UNIFORMS

FRAGMENT_SHADER_GLOBALS

#if defined(USE_LIGHT_SHADER_CODE)
void light_compute() {
LIGHT_SHADER_CODE
}
#endif

void main() {
	highp vec3 albedo = vec3(1.0);
	highp float alpha = 1.0;
	{
FRAGMENT_SHADER_CODE
	}
	frag_color = vec4(albedo, alpha);
}
