// Every 3D surface: colour passes, the depth pre-pass and the shadow maps,
// with a spatial material's code inserted at the markers.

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

// The material's texture and normal-map built-ins share one tangent frame.
#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP) || defined(LIGHT_USE_ANISOTROPY)
#define USE_TANGENT_FRAME
#endif

layout(location = 0) in highp vec4 vertex_attrib;
layout(location = 1) in vec3 normal_attrib;
#if defined(USE_TANGENT_FRAME)
layout(location = 2) in vec4 tangent_attrib;
#endif
#if defined(ENABLE_COLOR_INTERP)
layout(location = 3) in vec4 color_attrib;
#endif
#if defined(ENABLE_UV_INTERP)
layout(location = 4) in vec2 uv_attrib;
#endif
#if defined(ENABLE_UV2_INTERP) || defined(USE_LIGHTMAP)
layout(location = 5) in vec2 uv2_attrib;
#endif
#if defined(USE_SKELETON)
layout(location = 6) in uvec4 bone_indices;
layout(location = 7) in highp vec4 bone_weights;
#endif
#if defined(USE_INSTANCING)
// The rows of each instance's transform.
layout(location = 8) in highp vec4 instance_xform0;
layout(location = 9) in highp vec4 instance_xform1;
layout(location = 10) in highp vec4 instance_xform2;
layout(location = 11) in lowp vec4 instance_color;
#if defined(ENABLE_INSTANCE_CUSTOM)
layout(location = 12) in highp vec4 instance_custom_data;
#endif
#endif

// The byte layout is shared with the renderer's CPU copy: change both.
layout(std140) uniform SceneData {
	highp mat4 projection_matrix;
	highp mat4 inv_projection_matrix;
	highp mat4 camera_inverse_matrix;
	highp mat4 camera_matrix;
	mediump vec4 ambient_light_color;
	mediump vec4 bg_color;
	mediump vec4 fog_color_enabled;
	mediump vec4 fog_sun_color_amount;
	mediump float ambient_energy;
	mediump float bg_energy;
	mediump float z_offset;
	mediump float z_slope_scale;
	highp float shadow_dual_paraboloid_render_zfar;
	highp float shadow_dual_paraboloid_render_side;
	highp vec2 viewport_size;
	highp vec2 screen_pixel_size;
	highp vec2 shadow_atlas_pixel_size;
	highp vec2 directional_shadow_pixel_size;
	highp float time;
	highp float z_far;
	mediump float reflection_multiplier;
	mediump float subsurface_scatter_width;
	mediump float ambient_occlusion_affect_light;
	bool fog_depth_enabled;
	highp float fog_depth_begin;
	highp float fog_depth_curve;
	bool fog_transmit_enabled;
	highp float fog_transmit_curve;
	bool fog_height_enabled;
	highp float fog_height_min;
	highp float fog_height_max;
	highp float fog_height_curve;
};

uniform highp mat4 world_transform;
uniform highp float normal_mult;

#if defined(USE_SKELETON)
uniform highp sampler2D skeleton_texture;
#endif

#if defined(USE_VERTEX_LIGHTING)

layout(std140) uniform DirectionalLightData {
	highp vec4 light_pos_inv_radius;
	mediump vec4 light_direction_attenuation;
	mediump vec4 light_color_energy;
	mediump vec4 light_params; // cone attenuation, angle, specular, shadow enabled
	mediump vec4 light_clamp;
	mediump vec4 shadow_color_contact;
	highp mat4 shadow_matrix1;
	highp mat4 shadow_matrix2;
	highp mat4 shadow_matrix3;
	highp mat4 shadow_matrix4;
	mediump vec4 shadow_split_offsets;
};

struct LightData {
	highp vec4 light_pos_inv_radius;
	mediump vec4 light_direction_attenuation;
	mediump vec4 light_color_energy;
	mediump vec4 light_params; // cone attenuation, angle, specular, shadow enabled
	mediump vec4 light_clamp;
	mediump vec4 shadow_color_contact;
	highp mat4 shadow_matrix;
};

layout(std140) uniform OmniLightData {
	LightData omni_lights[MAX_LIGHT_DATA_STRUCTS];
};

layout(std140) uniform SpotLightData {
	LightData spot_lights[MAX_LIGHT_DATA_STRUCTS];
};

uniform int omni_light_indices[MAX_FORWARD_LIGHTS];
uniform int omni_light_count;
uniform int spot_light_indices[MAX_FORWARD_LIGHTS];
uniform int spot_light_count;

out vec4 diffuse_light_interp;
out vec4 specular_light_interp;

void light_compute(vec3 N, vec3 L, vec3 V, vec3 light_color, float roughness, inout vec3 diffuse, inout vec3 specular) {
	diffuse += max(dot(N, L), 0.0) * light_color / M_PI;
	if (roughness > 0.0) {
		float intensity = 1.0;
		if (roughness < 1.0) {
			vec3 H = normalize(V + L);
			intensity = pow(max(dot(N, H), 0.0), (1.0 - roughness) * 256.0);
		}
		specular += light_color * intensity;
	}
}

void light_process_omni(int idx, vec3 vertex, vec3 eye_vec, vec3 normal, float roughness, inout vec3 diffuse, inout vec3 specular) {
	vec3 light_rel_vec = omni_lights[idx].light_pos_inv_radius.xyz - vertex;
	float normalized_distance = length(light_rel_vec) * omni_lights[idx].light_pos_inv_radius.w;
	float attenuation = pow(max(1.0 - normalized_distance, 0.0), omni_lights[idx].light_direction_attenuation.w);
	light_compute(normal, normalize(light_rel_vec), eye_vec, omni_lights[idx].light_color_energy.rgb * attenuation, roughness, diffuse, specular);
}

void light_process_spot(int idx, vec3 vertex, vec3 eye_vec, vec3 normal, float roughness, inout vec3 diffuse, inout vec3 specular) {
	vec3 light_rel_vec = spot_lights[idx].light_pos_inv_radius.xyz - vertex;
	vec3 L = normalize(light_rel_vec);
	float normalized_distance = length(light_rel_vec) * spot_lights[idx].light_pos_inv_radius.w;
	float attenuation = pow(max(1.0 - normalized_distance, 0.001), spot_lights[idx].light_direction_attenuation.w);
	float cutoff = spot_lights[idx].light_params.y;
	float c = max(dot(-L, spot_lights[idx].light_direction_attenuation.xyz), cutoff);
	attenuation *= 1.0 - pow(max((1.0 - c) / (1.0 - cutoff), 0.001), spot_lights[idx].light_params.x);
	light_compute(normal, L, eye_vec, spot_lights[idx].light_color_energy.rgb * attenuation, roughness, diffuse, specular);
}

float channel_average(vec3 p_color) {
	return dot(p_color, vec3(0.33333, 0.33333, 0.33333));
}

// Share of the directional light in an accumulator: the fragment stage
// scales that share by the light's shadow.
float directional_share(vec3 p_existing, vec3 p_directional) {
	float existing = channel_average(p_existing);
	if (existing == 0.0) {
		return 1.0;
	}
	float directional = channel_average(p_directional);
	return directional / (existing + directional);
}

#endif // USE_VERTEX_LIGHTING

out highp vec3 vertex_interp;
out vec3 normal_interp;
// Clip position, for the screen-space march of contact shadows.
out highp vec4 position_interp;

#if defined(USE_TANGENT_FRAME)
out vec3 tangent_interp;
out vec3 binormal_interp;
#endif
#if defined(ENABLE_COLOR_INTERP)
out vec4 color_interp;
#endif
#if defined(ENABLE_UV_INTERP)
out vec2 uv_interp;
#endif
#if defined(ENABLE_UV2_INTERP) || defined(USE_LIGHTMAP)
out vec2 uv2_interp;
#endif

#if defined(RENDER_DEPTH_DUAL_PARABOLOID)
// Above zero on the hemisphere this pass does not cover.
out highp float dp_clip;
#endif

#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

VERTEX_SHADER_GLOBALS

#if defined(USE_SKELETON)
// Bone b's three rows sit in column b mod 256 of the texture, from row
// 3 * (b / 256) down.
highp mat4 bone_transform() {
	highp vec4 rows[3] = vec4[](vec4(0.0), vec4(0.0), vec4(0.0));
	for (int i = 0; i < 4; i++) {
		uint b = bone_indices[i];
		ivec2 at = ivec2(int(b % 256u), int(b / 256u) * 3);
		for (int r = 0; r < 3; r++) {
			rows[r] += texelFetch(skeleton_texture, at + ivec2(0, r), 0) * bone_weights[i];
		}
	}
	return transpose(mat4(rows[0], rows[1], rows[2], vec4(0.0, 0.0, 0.0, 1.0)));
}
#endif

void main() {
	highp vec4 vertex = vertex_attrib;

	// The material's code sees and may replace these three under the
	// uniforms' own names.
	highp mat4 world_transform = world_transform;
	highp mat4 projection_matrix = projection_matrix;
	highp mat4 inv_projection_matrix = inv_projection_matrix;

#if defined(USE_INSTANCING)
	world_transform = world_transform * transpose(mat4(instance_xform0, instance_xform1, instance_xform2, vec4(0.0, 0.0, 0.0, 1.0)));
#endif

	vec3 normal = normal_attrib * normal_mult;
#if defined(USE_TANGENT_FRAME)
	vec3 tangent = tangent_attrib.xyz * normal_mult;
	vec3 binormal = normalize(cross(normal, tangent) * tangent_attrib.w);
#endif

#if defined(ENABLE_COLOR_INTERP)
	color_interp = color_attrib;
#if defined(USE_INSTANCING)
	color_interp *= instance_color;
#endif
#endif

#if defined(ENABLE_UV_INTERP)
	uv_interp = uv_attrib;
#endif
#if defined(ENABLE_UV2_INTERP) || defined(USE_LIGHTMAP)
	uv2_interp = uv2_attrib;
#endif

#if defined(USE_INSTANCING) && defined(ENABLE_INSTANCE_CUSTOM)
	vec4 instance_custom = instance_custom_data;
#else
	vec4 instance_custom = vec4(0.0);
#endif

	float roughness = 0.0;

#if defined(USE_SKELETON)
	world_transform = bone_transform() * world_transform;
#endif

#if defined(VERTEX_WORLD_COORDS_USED) && !defined(SKIP_TRANSFORM_USED)
	// After skinning, so that world coordinates are the skinned ones.
	vertex = world_transform * vertex;
	normal = normalize((world_transform * vec4(normal, 0.0)).xyz);
#if defined(USE_TANGENT_FRAME)
	tangent = normalize((world_transform * vec4(tangent, 0.0)).xyz);
	binormal = normalize((world_transform * vec4(binormal, 0.0)).xyz);
#endif
#endif

	highp mat4 modelview = camera_inverse_matrix * world_transform;

	{
VERTEX_SHADER_CODE
	}

#if !defined(SKIP_TRANSFORM_USED)
#if defined(VERTEX_WORLD_COORDS_USED)
	highp mat4 to_view = camera_inverse_matrix;
#else
	highp mat4 to_view = modelview;
#endif
	vertex = to_view * vertex;
	normal = normalize((to_view * vec4(normal, 0.0)).xyz);
#if defined(USE_TANGENT_FRAME)
	tangent = normalize((to_view * vec4(tangent, 0.0)).xyz);
	binormal = normalize((to_view * vec4(binormal, 0.0)).xyz);
#endif
#endif

	vertex_interp = vertex.xyz;
	normal_interp = normal;
#if defined(USE_TANGENT_FRAME)
	tangent_interp = tangent;
	binormal_interp = binormal;
#endif

#if defined(RENDER_DEPTH)
#if defined(RENDER_DEPTH_DUAL_PARABOLOID)
	vertex_interp.z *= shadow_dual_paraboloid_render_side;
	normal_interp.z *= shadow_dual_paraboloid_render_side;
	dp_clip = vertex_interp.z;

	highp vec3 vtx = vertex_interp + normalize(vertex_interp) * z_offset;
	highp float distance = length(vtx);
	vtx = normalize(vtx);
	vtx.xy /= 1.0 - vtx.z;
	vtx.z = distance / shadow_dual_paraboloid_render_zfar * 2.0 - 1.0;
	vertex_interp = vtx;
#else
	vertex_interp.z -= z_offset + (1.0 - abs(normal_interp.z)) * z_slope_scale;
#endif
#endif

	gl_Position = projection_matrix * vec4(vertex_interp, 1.0);
	position_interp = gl_Position;

#if defined(USE_VERTEX_LIGHTING)
	vec3 diffuse = vec3(0.0);
	vec3 specular = vec3(0.0);
	vec3 eye_vec = -normalize(vertex_interp);

#if defined(USE_FORWARD_LIGHTING)
	for (int i = 0; i < MAX_FORWARD_LIGHTS; i++) {
		if (i >= omni_light_count) {
			break;
		}
		light_process_omni(omni_light_indices[i], vertex_interp, eye_vec, normal_interp, roughness, diffuse, specular);
	}
	for (int i = 0; i < MAX_FORWARD_LIGHTS; i++) {
		if (i >= spot_light_count) {
			break;
		}
		light_process_spot(spot_light_indices[i], vertex_interp, eye_vec, normal_interp, roughness, diffuse, specular);
	}
#endif

#if defined(USE_LIGHT_DIRECTIONAL)
	vec3 directional_diffuse = vec3(0.0);
	vec3 directional_specular = vec3(0.0);
	light_compute(normal_interp, -light_direction_attenuation.xyz, eye_vec, light_color_energy.rgb, roughness, directional_diffuse, directional_specular);
	diffuse_light_interp = vec4(diffuse + directional_diffuse, directional_share(diffuse, directional_diffuse));
	specular_light_interp = vec4(specular + directional_specular, directional_share(specular, directional_specular));
#else
	diffuse_light_interp = vec4(diffuse, 0.0);
	specular_light_interp = vec4(specular, 0.0);
#endif
#endif // USE_VERTEX_LIGHTING
}

[fragment]
#define M_PI 3.14159265359

#if defined(ENABLE_TANGENT_INTERP) || defined(ENABLE_NORMALMAP) || defined(LIGHT_USE_ANISOTROPY)
#define USE_TANGENT_FRAME
#endif

// Radiance and reflection maps keep this many roughness levels.
#define RADIANCE_MAX_LOD 5.0

in highp vec3 vertex_interp;
in vec3 normal_interp;
in highp vec4 position_interp;

#if defined(USE_TANGENT_FRAME)
in vec3 tangent_interp;
in vec3 binormal_interp;
#endif
#if defined(ENABLE_COLOR_INTERP)
in vec4 color_interp;
#endif
#if defined(ENABLE_UV_INTERP)
in vec2 uv_interp;
#endif
#if defined(ENABLE_UV2_INTERP) || defined(USE_LIGHTMAP)
in vec2 uv2_interp;
#endif
#if defined(USE_VERTEX_LIGHTING)
in vec4 diffuse_light_interp;
in vec4 specular_light_interp;
#endif
#if defined(RENDER_DEPTH_DUAL_PARABOLOID)
in highp float dp_clip;
#endif

// The byte layout is shared with the renderer's CPU copy: change both.
layout(std140) uniform SceneData {
	highp mat4 projection_matrix;
	highp mat4 inv_projection_matrix;
	highp mat4 camera_inverse_matrix;
	highp mat4 camera_matrix;
	mediump vec4 ambient_light_color;
	mediump vec4 bg_color;
	mediump vec4 fog_color_enabled;
	mediump vec4 fog_sun_color_amount;
	mediump float ambient_energy;
	mediump float bg_energy;
	mediump float z_offset;
	mediump float z_slope_scale;
	highp float shadow_dual_paraboloid_render_zfar;
	highp float shadow_dual_paraboloid_render_side;
	highp vec2 viewport_size;
	highp vec2 screen_pixel_size;
	highp vec2 shadow_atlas_pixel_size;
	highp vec2 directional_shadow_pixel_size;
	highp float time;
	highp float z_far;
	mediump float reflection_multiplier;
	mediump float subsurface_scatter_width;
	mediump float ambient_occlusion_affect_light;
	bool fog_depth_enabled;
	highp float fog_depth_begin;
	highp float fog_depth_curve;
	bool fog_transmit_enabled;
	highp float fog_transmit_curve;
	bool fog_height_enabled;
	highp float fog_height_min;
	highp float fog_height_max;
	highp float fog_height_curve;
};

layout(std140) uniform Radiance {
	highp mat4 radiance_inverse_xform;
	mediump float radiance_ambient_contribution;
};

layout(std140) uniform DirectionalLightData {
	highp vec4 light_pos_inv_radius;
	mediump vec4 light_direction_attenuation;
	mediump vec4 light_color_energy;
	mediump vec4 light_params; // cone attenuation, angle, specular, shadow enabled
	mediump vec4 light_clamp;
	mediump vec4 shadow_color_contact;
	highp mat4 shadow_matrix1;
	highp mat4 shadow_matrix2;
	highp mat4 shadow_matrix3;
	highp mat4 shadow_matrix4;
	mediump vec4 shadow_split_offsets;
};

struct LightData {
	highp vec4 light_pos_inv_radius;
	mediump vec4 light_direction_attenuation;
	mediump vec4 light_color_energy;
	mediump vec4 light_params; // cone attenuation, angle, specular, shadow enabled
	mediump vec4 light_clamp;
	mediump vec4 shadow_color_contact;
	highp mat4 shadow_matrix;
};

layout(std140) uniform OmniLightData {
	LightData omni_lights[MAX_LIGHT_DATA_STRUCTS];
};

layout(std140) uniform SpotLightData {
	LightData spot_lights[MAX_LIGHT_DATA_STRUCTS];
};

struct ReflectionData {
	mediump vec4 box_extents;
	mediump vec4 box_offset;
	mediump vec4 params; // intensity, 0, interior, box projection
	mediump vec4 ambient; // ambient colour, ambient contribution
	mediump vec4 atlas_clamp;
	highp mat4 local_matrix; // view space to probe space
};

layout(std140) uniform ReflectionProbeData {
	ReflectionData reflections[MAX_REFLECTION_DATA_STRUCTS];
};

uniform highp mat4 world_transform;

uniform int omni_light_indices[MAX_FORWARD_LIGHTS];
uniform int omni_light_count;
uniform int spot_light_indices[MAX_FORWARD_LIGHTS];
uniform int spot_light_count;
uniform int reflection_indices[MAX_FORWARD_LIGHTS];
uniform int reflection_count;

uniform bool no_ambient_light;

#if defined(USE_RADIANCE_MAP)
#if defined(USE_RADIANCE_MAP_ARRAY)
uniform sampler2DArray radiance_map;
#else
uniform sampler2D radiance_map;
#endif
#endif

uniform sampler2D reflection_atlas;
uniform highp sampler2DShadow directional_shadow;
uniform highp sampler2DShadow shadow_atlas;
uniform sampler2D screen_texture;
uniform highp sampler2D depth_buffer;

#if defined(USE_LIGHTMAP)
uniform mediump sampler2D lightmap;
uniform mediump float lightmap_energy;
#endif

#if defined(USE_LIGHTMAP_CAPTURE)
uniform mediump vec4 lightmap_captures[12];
uniform bool lightmap_capture_sky;
#endif

#if defined(USE_GI_PROBES)
uniform mediump sampler3D gi_probe1;
uniform highp mat4 gi_probe_xform1;
uniform highp vec3 gi_probe_bounds1;
uniform highp vec3 gi_probe_cell_size1;
uniform highp float gi_probe_multiplier1;
uniform highp float gi_probe_bias1;
uniform highp float gi_probe_normal_bias1;
uniform bool gi_probe_blend_ambient1;

uniform mediump sampler3D gi_probe2;
uniform highp mat4 gi_probe_xform2;
uniform highp vec3 gi_probe_bounds2;
uniform highp vec3 gi_probe_cell_size2;
uniform highp float gi_probe_multiplier2;
uniform highp float gi_probe_bias2;
uniform highp float gi_probe_normal_bias2;
uniform bool gi_probe2_enabled;
uniform bool gi_probe_blend_ambient2;
#endif

#if defined(USE_MULTIPLE_RENDER_TARGETS)
layout(location = 0) out vec4 diffuse_buffer;
layout(location = 1) out vec4 specular_buffer;
layout(location = 2) out vec4 normal_mr_buffer;
#if defined(ENABLE_SSS)
layout(location = 3) out float sss_buffer;
#endif
#else
layout(location = 0) out vec4 frag_color;
#endif

#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

FRAGMENT_SHADER_GLOBALS

#if defined(USE_LIGHT_SHADER_CODE)
// The material's light function, with its built-ins as parameters.
void light_shader(highp vec3 normal, highp vec3 light, highp vec3 view, vec3 light_color, vec3 attenuation, vec3 albedo, vec3 transmission, float roughness, inout vec3 diffuse_light, inout vec3 specular_light) {
LIGHT_SHADER_CODE
}
#endif

// --- Light model ---

float schlick_fresnel(float u) {
	float m = 1.0 - u;
	float m2 = m * m;
	return m2 * m2 * m;
}

float G_GGX_2cos(float cos_theta_m, float alpha) {
	float k = 0.5 * alpha;
	return 0.5 / (cos_theta_m * (1.0 - k) + k);
}

float D_GGX(float cos_theta_m, float alpha) {
	float alpha2 = alpha * alpha;
	float d = 1.0 + (alpha2 - 1.0) * cos_theta_m * cos_theta_m;
	return alpha2 / (M_PI * d * d);
}

float G_GGX_anisotropic_2cos(float cos_theta_m, float alpha_x, float alpha_y, float cos_phi, float sin_phi) {
	float cos2 = cos_theta_m * cos_theta_m;
	float sin2 = 1.0 - cos2;
	float s_x = alpha_x * cos_phi;
	float s_y = alpha_y * sin_phi;
	return 1.0 / max(cos_theta_m + sqrt(cos2 + (s_x * s_x + s_y * s_y) * sin2), 0.001);
}

float D_GGX_anisotropic(float cos_theta_m, float alpha_x, float alpha_y, float cos_phi, float sin_phi) {
	float cos2 = cos_theta_m * cos_theta_m;
	float sin2 = 1.0 - cos2;
	float r_x = cos_phi / alpha_x;
	float r_y = sin_phi / alpha_y;
	float d = cos2 + sin2 * (r_x * r_x + r_y * r_y);
	return 1.0 / max(M_PI * alpha_x * alpha_y * d * d, 0.001);
}

float GTR1(float NdotH, float a) {
	if (a >= 1.0) {
		return 1.0 / M_PI;
	}
	float a2 = a * a;
	float t = 1.0 + (a2 - 1.0) * NdotH * NdotH;
	return (a2 - 1.0) / (M_PI * log(a2) * t);
}

// One light's diffuse and specular contribution; the material's light
// function replaces the whole model when it has one.
void light_compute(vec3 N, vec3 L, vec3 V, vec3 B, vec3 T, vec3 light_color, vec3 attenuation, vec3 diffuse_color, vec3 transmission, float specular_blob_intensity, float roughness, float metallic, float rim, float rim_tint, float clearcoat, float clearcoat_gloss, float anisotropy, inout vec3 diffuse_light, inout vec3 specular_light) {
#if defined(USE_LIGHT_SHADER_CODE)
	light_shader(N, L, V, light_color, attenuation, diffuse_color, transmission, roughness, diffuse_light, specular_light);
#else
	float NdotL = dot(N, L);
	float cNdotL = max(NdotL, 0.0);
	float NdotV = dot(N, V);
	float cNdotV = max(NdotV, 0.0);

	if (metallic < 1.0) {
#if defined(DIFFUSE_OREN_NAYAR)
		vec3 diffuse_brdf_NL;
#else
		float diffuse_brdf_NL;
#endif

#if defined(DIFFUSE_LAMBERT_WRAP)
		diffuse_brdf_NL = max(0.0, (NdotL + roughness) / ((1.0 + roughness) * (1.0 + roughness)));
#elif defined(DIFFUSE_OREN_NAYAR)
		{
			float s = dot(L, V) - NdotL * NdotV;
			float t = s < 0.0 ? 1.0 : max(NdotL, NdotV);
			float sigma2 = roughness * roughness;
			vec3 A = 1.0 + sigma2 * (-0.5 / (sigma2 + 0.33) + 0.17 * diffuse_color / (sigma2 + 0.13));
			float B_ = 0.45 * sigma2 / (sigma2 + 0.09);
			diffuse_brdf_NL = cNdotL * (A + vec3(B_) * s / t) * (1.0 / M_PI);
		}
#elif defined(DIFFUSE_TOON)
		diffuse_brdf_NL = smoothstep(-roughness, max(roughness, 0.01), NdotL);
#elif defined(DIFFUSE_BURLEY)
		{
			vec3 H = normalize(V + L);
			float cLdotH = max(0.0, dot(L, H));
			float FD90 = 0.5 + 2.0 * cLdotH * cLdotH * roughness;
			float FdV = 1.0 + (FD90 - 1.0) * schlick_fresnel(cNdotV);
			float FdL = 1.0 + (FD90 - 1.0) * schlick_fresnel(cNdotL);
			diffuse_brdf_NL = (1.0 / M_PI) * FdV * FdL * cNdotL;
		}
#else
		diffuse_brdf_NL = cNdotL * (1.0 / M_PI);
#endif

#if defined(TRANSMISSION_USED)
		diffuse_light += light_color * diffuse_color * mix(vec3(diffuse_brdf_NL), vec3(M_PI), transmission) * attenuation;
#else
		diffuse_light += light_color * diffuse_color * diffuse_brdf_NL * attenuation;
#endif

#if defined(LIGHT_USE_RIM)
		float rim_light = pow(max(0.0, 1.0 - cNdotV), max(0.0, (1.0 - roughness) * 16.0));
		diffuse_light += rim_light * rim * mix(vec3(1.0), diffuse_color, rim_tint) * light_color;
#endif
	}

	if (roughness > 0.0) {
		vec3 H = normalize(V + L);
		float cNdotH = max(dot(N, H), 0.0);
		float cLdotH = max(dot(L, H), 0.0);

#if defined(SPECULAR_BLINN)
		float intensity = pow(cNdotH, (1.0 - roughness) * 256.0);
		specular_light += light_color * intensity * specular_blob_intensity * attenuation;
#elif defined(SPECULAR_PHONG)
		vec3 R = normalize(-reflect(L, N));
		float intensity = pow(max(0.0, dot(R, V)), (1.0 - roughness) * 256.0);
		specular_light += light_color * intensity * specular_blob_intensity * attenuation;
#elif defined(SPECULAR_TOON)
		vec3 R = normalize(-reflect(L, N));
		float mid = (1.0 - roughness) * (1.0 - roughness);
		float intensity = smoothstep(mid - roughness * 0.5, mid + roughness * 0.5, dot(R, V)) * mid;
		// Toon highlights are flat bands: they go to the diffuse light.
		diffuse_light += light_color * intensity * specular_blob_intensity * attenuation;
#elif defined(SPECULAR_DISABLED)
		// No direct specular light.
#else
		// Schlick-GGX, also the model of a material that names none.
		float alpha = roughness * roughness;
#if defined(LIGHT_USE_ANISOTROPY)
		float aspect = sqrt(1.0 - anisotropy * 0.9);
		float rx = roughness / aspect;
		float ry = roughness * aspect;
		float ax = rx * rx;
		float ay = ry * ry;
		float XdotH = dot(T, H);
		float YdotH = dot(B, H);
		float D = D_GGX_anisotropic(cNdotH, ax, ay, XdotH, YdotH);
		float G = G_GGX_anisotropic_2cos(cNdotL, ax, ay, XdotH, YdotH) * G_GGX_anisotropic_2cos(cNdotV, ax, ay, XdotH, YdotH);
#else
		float D = D_GGX(cNdotH, alpha);
		float G = G_GGX_2cos(cNdotL, alpha) * G_GGX_2cos(cNdotV, alpha);
#endif
		// Schlick's term with F0 = 1 is 1 at every angle.
		float F = 1.0;
		float specular_brdf_NL = cNdotL * D * F * G;
		specular_light += specular_brdf_NL * light_color * specular_blob_intensity * attenuation;
#endif

#if defined(LIGHT_USE_CLEARCOAT)
		if (clearcoat_gloss > 0.0) {
			float Dr = GTR1(cNdotH, mix(0.1, 0.001, clearcoat_gloss));
			float Fr = mix(0.04, 1.0, schlick_fresnel(cLdotH));
			float Gr = G_GGX_2cos(cNdotL, 0.25) * G_GGX_2cos(cNdotV, 0.25);
			specular_light += 0.25 * clearcoat * Gr * Fr * Dr * cNdotL * light_color * specular_blob_intensity * attenuation;
		}
#endif
	}
#endif // USE_LIGHT_SHADER_CODE
}

// --- Shadows ---

float sample_shadow(highp sampler2DShadow p_shadow, highp vec2 p_pixel_size, highp vec2 p_pos, highp float p_depth) {
#if defined(SHADOW_MODE_PCF_13)
	float avg = texture(p_shadow, vec3(p_pos, p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(p_pixel_size.x, 0.0), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(-p_pixel_size.x, 0.0), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(0.0, p_pixel_size.y), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(0.0, -p_pixel_size.y), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(p_pixel_size.x, p_pixel_size.y), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(-p_pixel_size.x, p_pixel_size.y), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(p_pixel_size.x, -p_pixel_size.y), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(-p_pixel_size.x, -p_pixel_size.y), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(p_pixel_size.x * 2.0, 0.0), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(-p_pixel_size.x * 2.0, 0.0), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(0.0, p_pixel_size.y * 2.0), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(0.0, -p_pixel_size.y * 2.0), p_depth));
	return avg * (1.0 / 13.0);
#elif defined(SHADOW_MODE_PCF_5)
	float avg = texture(p_shadow, vec3(p_pos, p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(p_pixel_size.x, 0.0), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(-p_pixel_size.x, 0.0), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(0.0, p_pixel_size.y), p_depth));
	avg += texture(p_shadow, vec3(p_pos + vec2(0.0, -p_pixel_size.y), p_depth));
	return avg * (1.0 / 5.0);
#else
	return texture(p_shadow, vec3(p_pos, p_depth));
#endif
}

#if defined(USE_CONTACT_SHADOWS)
// Marches the pre-pass depth buffer from this fragment towards the light;
// a hit close to the start shadows fully, farther ones fade out.
float contact_shadow_compute(highp vec3 p_pos, vec3 p_dir, float p_max_distance) {
	if (abs(p_dir.z) > 0.99) {
		return 1.0;
	}
	highp vec4 source = position_interp;
	highp vec4 dest = projection_matrix * vec4(p_pos + p_dir * p_max_distance, 1.0);
	highp vec2 from_screen = (source.xy / source.w) * 0.5 + 0.5;
	highp vec2 to_screen = (dest.xy / dest.w) * 0.5 + 0.5;
	highp vec2 screen_rel = to_screen - from_screen;
	if (length(screen_rel) < 0.00001) {
		return 1.0;
	}

	// A copy of the start pulled towards the eye: a stored depth behind it
	// is the surface itself, not an occluder.
	highp vec3 bias = vec3(0.0, 0.0, p_max_distance * 0.5);
	highp vec4 bias_source = projection_matrix * vec4(p_pos + bias, 1.0);
	highp vec4 bias_dest = projection_matrix * vec4(p_pos + bias + p_dir * p_max_distance, 1.0);

	float steps = clamp(length(screen_rel / screen_pixel_size), 1.0, 2000.0);
	// Two pixels a step.
	highp vec4 incr = (dest - source) / steps * 2.0;
	highp vec4 bias_incr = (bias_dest - bias_source) / steps * 2.0;
	float ratio_incr = 2.0 / steps;
	float ratio = ratio_incr;
	source += incr;
	bias_source += bias_incr;

	for (int i = 0; i < 1000 && ratio < 1.0; i++) {
		highp vec3 point = source.xyz / source.w;
		highp vec2 uv = point.xy * 0.5 + 0.5;
		highp float stored = texture(depth_buffer, uv).r * 2.0 - 1.0;
		if (stored < point.z) {
			highp float bias_z = bias_source.z / bias_source.w;
			if (stored > bias_z) {
				return min(pow(ratio, 4.0), 1.0);
			}
			return 1.0;
		}
		ratio += ratio_incr;
		source += incr;
		bias_source += bias_incr;
	}
	return 1.0;
}
#endif

// --- Lights ---

void light_process_omni(int idx, highp vec3 vertex, vec3 eye_vec, vec3 normal, vec3 binormal, vec3 tangent, vec3 albedo, vec3 transmission, float roughness, float metallic, float rim, float rim_tint, float clearcoat, float clearcoat_gloss, float anisotropy, float p_blob_intensity, inout vec3 diffuse_light, inout vec3 specular_light) {
	highp vec3 light_rel_vec = omni_lights[idx].light_pos_inv_radius.xyz - vertex;
	float light_length = length(light_rel_vec);
	float normalized_distance = light_length * omni_lights[idx].light_pos_inv_radius.w;
	float omni_attenuation = pow(max(1.0 - normalized_distance, 0.0), omni_lights[idx].light_direction_attenuation.w);
	vec3 light_attenuation = vec3(omni_attenuation);

	if (omni_lights[idx].light_params.w > 0.5) {
		// The paraboloid pair: the +z half sits below the -z half.
		highp vec3 splane = (omni_lights[idx].shadow_matrix * vec4(vertex, 1.0)).xyz;
		float shadow_len = length(splane);
		splane = normalize(splane);
		vec4 clamp_rect = omni_lights[idx].light_clamp;
		if (splane.z >= 0.0) {
			splane.z += 1.0;
			clamp_rect.y += clamp_rect.w;
		} else {
			splane.z = 1.0 - splane.z;
		}
		splane.xy /= splane.z;
		splane.xy = splane.xy * 0.5 + 0.5;
		splane.z = shadow_len * omni_lights[idx].light_pos_inv_radius.w;
		splane.xy = clamp_rect.xy + splane.xy * clamp_rect.zw;
		float shadow = sample_shadow(shadow_atlas, shadow_atlas_pixel_size, splane.xy, splane.z);

#if defined(USE_CONTACT_SHADOWS)
		if (shadow > 0.01 && omni_lights[idx].shadow_color_contact.a > 0.0) {
			float contact = contact_shadow_compute(vertex, normalize(light_rel_vec), min(light_length, omni_lights[idx].shadow_color_contact.a));
			shadow = min(shadow, contact);
		}
#endif
		light_attenuation *= mix(omni_lights[idx].shadow_color_contact.rgb, vec3(1.0), shadow);
	}

	light_compute(normal, normalize(light_rel_vec), eye_vec, binormal, tangent, omni_lights[idx].light_color_energy.rgb, light_attenuation, albedo, transmission, omni_lights[idx].light_params.z * p_blob_intensity, roughness, metallic, rim * omni_attenuation, rim_tint, clearcoat, clearcoat_gloss, anisotropy, diffuse_light, specular_light);
}

void light_process_spot(int idx, highp vec3 vertex, vec3 eye_vec, vec3 normal, vec3 binormal, vec3 tangent, vec3 albedo, vec3 transmission, float roughness, float metallic, float rim, float rim_tint, float clearcoat, float clearcoat_gloss, float anisotropy, float p_blob_intensity, inout vec3 diffuse_light, inout vec3 specular_light) {
	highp vec3 light_rel_vec = spot_lights[idx].light_pos_inv_radius.xyz - vertex;
	float light_length = length(light_rel_vec);
	float normalized_distance = light_length * spot_lights[idx].light_pos_inv_radius.w;
	float spot_attenuation = pow(max(1.0 - normalized_distance, 0.001), spot_lights[idx].light_direction_attenuation.w);
	vec3 spot_dir = spot_lights[idx].light_direction_attenuation.xyz;
	float spot_cutoff = spot_lights[idx].light_params.y;
	float scos = max(dot(-normalize(light_rel_vec), spot_dir), spot_cutoff);
	float spot_rim = max(0.0001, (1.0 - scos) / (1.0 - spot_cutoff));
	spot_attenuation *= 1.0 - pow(spot_rim, spot_lights[idx].light_params.x);
	vec3 light_attenuation = vec3(spot_attenuation);

	if (spot_lights[idx].light_params.w > 0.5) {
		highp vec4 splane = spot_lights[idx].shadow_matrix * vec4(vertex, 1.0);
		splane.xyz /= splane.w;
		vec4 clamp_rect = spot_lights[idx].light_clamp;
		splane.xy = clamp(splane.xy, clamp_rect.xy, clamp_rect.xy + clamp_rect.zw);
		float shadow = sample_shadow(shadow_atlas, shadow_atlas_pixel_size, splane.xy, splane.z);

#if defined(USE_CONTACT_SHADOWS)
		if (shadow > 0.01 && spot_lights[idx].shadow_color_contact.a > 0.0) {
			float contact = contact_shadow_compute(vertex, normalize(light_rel_vec), min(light_length, spot_lights[idx].shadow_color_contact.a));
			shadow = min(shadow, contact);
		}
#endif
		light_attenuation *= mix(spot_lights[idx].shadow_color_contact.rgb, vec3(1.0), shadow);
	}

	light_compute(normal, normalize(light_rel_vec), eye_vec, binormal, tangent, spot_lights[idx].light_color_energy.rgb, light_attenuation, albedo, transmission, spot_lights[idx].light_params.z * p_blob_intensity, roughness, metallic, rim * spot_attenuation, rim_tint, clearcoat, clearcoat_gloss, anisotropy, diffuse_light, specular_light);
}

#if defined(USE_LIGHT_DIRECTIONAL) && defined(LIGHT_DIRECTIONAL_SHADOW)
// The directional light's shadow term for a view-space point, with the
// fade towards the last split in r_fade.
float directional_shadow_compute(highp vec3 vertex, out float r_fade) {
	float depth_z = -vertex.z;
	r_fade = 0.0;
#if defined(LIGHT_USE_PSSM4)
	float last_split = shadow_split_offsets.w;
#elif defined(LIGHT_USE_PSSM2)
	float last_split = shadow_split_offsets.y;
#else
	float last_split = shadow_split_offsets.x;
#endif
	if (depth_z >= last_split) {
		// Beyond the last split nothing is shadowed.
		return 1.0;
	}

	highp vec4 pssm_coord;
	highp vec4 pssm_coord2 = vec4(0.0, 0.0, 0.0, 1.0);
	float pssm_blend = 0.0;
	bool use_blend = true;
	highp vec4 v = vec4(vertex, 1.0);

#if defined(LIGHT_USE_PSSM4)
	if (depth_z < shadow_split_offsets.y) {
		if (depth_z < shadow_split_offsets.x) {
			pssm_coord = shadow_matrix1 * v;
			pssm_coord2 = shadow_matrix2 * v;
			pssm_blend = smoothstep(0.0, shadow_split_offsets.x, depth_z);
		} else {
			pssm_coord = shadow_matrix2 * v;
			pssm_coord2 = shadow_matrix3 * v;
			pssm_blend = smoothstep(shadow_split_offsets.x, shadow_split_offsets.y, depth_z);
		}
	} else {
		if (depth_z < shadow_split_offsets.z) {
			pssm_coord = shadow_matrix3 * v;
			pssm_coord2 = shadow_matrix4 * v;
			pssm_blend = smoothstep(shadow_split_offsets.y, shadow_split_offsets.z, depth_z);
		} else {
			pssm_coord = shadow_matrix4 * v;
			r_fade = smoothstep(shadow_split_offsets.z, shadow_split_offsets.w, depth_z);
			use_blend = false;
		}
	}
#elif defined(LIGHT_USE_PSSM2)
	if (depth_z < shadow_split_offsets.x) {
		pssm_coord = shadow_matrix1 * v;
		pssm_coord2 = shadow_matrix2 * v;
		pssm_blend = smoothstep(0.0, shadow_split_offsets.x, depth_z);
	} else {
		pssm_coord = shadow_matrix2 * v;
		r_fade = smoothstep(shadow_split_offsets.x, shadow_split_offsets.y, depth_z);
		use_blend = false;
	}
#else
	pssm_coord = shadow_matrix1 * v;
	use_blend = false;
#endif

	pssm_coord.xyz /= pssm_coord.w;
	float shadow = sample_shadow(directional_shadow, directional_shadow_pixel_size, pssm_coord.xy, pssm_coord.z);
#if defined(LIGHT_USE_PSSM_BLEND)
	if (use_blend) {
		pssm_coord2.xyz /= pssm_coord2.w;
		float shadow2 = sample_shadow(directional_shadow, directional_shadow_pixel_size, pssm_coord2.xy, pssm_coord2.z);
		shadow = mix(shadow, shadow2, pssm_blend);
	}
#endif

#if defined(USE_CONTACT_SHADOWS)
	if (shadow > 0.01 && shadow_color_contact.a > 0.0) {
		shadow = min(shadow, contact_shadow_compute(vertex, -light_direction_attenuation.xyz, shadow_color_contact.a));
	}
#endif
	return shadow;
}
#endif

// --- Environment and reflection probes ---

// Dual-paraboloid layout: the -z half in the top half of the map, the +z
// half mirrored below it.
highp vec2 dual_paraboloid_uv(highp vec3 p_dir, out highp vec2 r_unflipped) {
	highp vec3 d = normalize(p_dir);
	d.xy /= 1.0 + abs(d.z);
	highp vec2 uv = d.xy * vec2(0.5, 0.25) + vec2(0.5, 0.25);
	r_unflipped = uv;
	if (d.z > 0.0) {
		uv.y = 1.0 - uv.y;
	}
	return uv;
}

#if defined(USE_RADIANCE_MAP)
vec3 radiance_read(highp vec3 p_dir, float p_roughness) {
	highp vec2 unflipped;
	highp vec2 uv = dual_paraboloid_uv(p_dir, unflipped);
	float level = p_roughness * RADIANCE_MAX_LOD;
#if defined(USE_RADIANCE_MAP_ARRAY)
	// One layer per level; the derivatives of the unflipped coordinate keep
	// the seam between the halves from picking a tiny mip.
	int i = int(floor(level * 256.0));
	float layer = float(i / 256);
	float blend = float(i % 256) / 256.0;
	highp vec2 ddx = dFdx(unflipped);
	highp vec2 ddy = dFdy(unflipped);
	vec3 a = textureGrad(radiance_map, vec3(uv, layer), ddx, ddy).rgb;
	vec3 b = textureGrad(radiance_map, vec3(uv, layer + 1.0), ddx, ddy).rgb;
	return mix(a, b, blend);
#else
	return textureLod(radiance_map, uv, level).rgb;
#endif
}
#endif

#if defined(USE_FORWARD_LIGHTING)
void reflection_process(int idx, highp vec3 vertex, vec3 normal, float roughness, vec3 ambient, vec3 skybox, inout highp vec4 reflection_accum, inout highp vec4 ambient_accum) {
	highp vec3 local_pos = (reflections[idx].local_matrix * vec4(vertex, 1.0)).xyz;
	highp vec3 box_extents = reflections[idx].box_extents.xyz;
	if (any(greaterThan(abs(local_pos), box_extents))) {
		return;
	}

	highp vec3 inner_pos = abs(local_pos / box_extents);
	float blend = max(inner_pos.x, max(inner_pos.y, inner_pos.z));
	blend = mix(length(inner_pos), blend, blend);
	blend *= blend;
	blend = max(0.0, 1.0 - blend);
	bool exterior = reflections[idx].params.z < 0.5;

	if (reflections[idx].params.x > 0.0) {
		vec3 ref_vec = normalize(reflect(vertex, normal));
		highp vec3 local_ref_vec = (reflections[idx].local_matrix * vec4(ref_vec, 0.0)).xyz;
		if (reflections[idx].params.w > 0.5) {
			// Box projection: where the ray leaves the box, seen from the
			// probe's origin.
			highp vec3 nrdir = normalize(local_ref_vec);
			highp vec3 rbmax = (box_extents - local_pos) / nrdir;
			highp vec3 rbmin = (-box_extents - local_pos) / nrdir;
			highp vec3 rbminmax = mix(rbmin, rbmax, greaterThan(nrdir, vec3(0.0)));
			float fa = min(min(rbminmax.x, rbminmax.y), rbminmax.z);
			highp vec3 posonbox = local_pos + nrdir * fa;
			local_ref_vec = posonbox - reflections[idx].box_offset.xyz;
		}

		vec4 clamp_rect = reflections[idx].atlas_clamp;
		highp vec2 unflipped;
		highp vec2 uv = dual_paraboloid_uv(local_ref_vec, unflipped);
		uv = clamp(uv * clamp_rect.zw + clamp_rect.xy, clamp_rect.xy, clamp_rect.xy + clamp_rect.zw);

		highp vec4 reflection;
		reflection.rgb = textureLod(reflection_atlas, uv, roughness * RADIANCE_MAX_LOD).rgb;
		if (exterior) {
			reflection.rgb = mix(skybox, reflection.rgb, blend);
		}
		reflection.rgb *= reflections[idx].params.x;
		reflection.a = blend;
		reflection.rgb *= reflection.a;
		reflection_accum += reflection;
	}

#if !defined(USE_LIGHTMAP)
	highp vec4 ambient_out;
	ambient_out.a = blend;
	if (reflections[idx].ambient.a > 0.0) {
		highp vec3 splane = normalize((reflections[idx].local_matrix * vec4(normal, 0.0)).xyz);
		vec4 clamp_rect = reflections[idx].atlas_clamp;
		splane.z *= -1.0;
		if (splane.z >= 0.0) {
			splane.z += 1.0;
			clamp_rect.y += clamp_rect.w;
		} else {
			splane.z = 1.0 - splane.z;
			splane.y = -splane.y;
		}
		splane.xy /= splane.z;
		splane.xy = splane.xy * 0.5 + 0.5;
		splane.xy = clamp(splane.xy * clamp_rect.zw + clamp_rect.xy, clamp_rect.xy, clamp_rect.xy + clamp_rect.zw);
		ambient_out.rgb = textureLod(reflection_atlas, splane.xy, 5.0).rgb;
		ambient_out.rgb = mix(reflections[idx].ambient.rgb, ambient_out.rgb, reflections[idx].ambient.a);
	} else {
		ambient_out.rgb = reflections[idx].ambient.rgb;
	}
	if (exterior) {
		ambient_out.rgb = mix(ambient, ambient_out.rgb, blend);
	}
	ambient_out.rgb *= ambient_out.a;
	ambient_accum += ambient_out;
#endif
}
#endif // USE_FORWARD_LIGHTING

// --- GI probes (voxel cone tracing) ---

#if defined(USE_GI_PROBES)
vec3 voxel_cone_trace(mediump sampler3D probe, highp vec3 cell_size, highp vec3 pos, vec3 ambient, bool blend_ambient, highp vec3 direction, float tan_half_angle, highp float max_distance, highp float p_bias) {
	highp float dist = p_bias;
	vec4 color = vec4(0.0);
	while (dist < max_distance && color.a < 0.95) {
		float diameter = max(1.0, 2.0 * tan_half_angle * dist);
		highp vec3 uvw_pos = (pos + dist * direction) * cell_size;
		vec4 scolor = textureLod(probe, uvw_pos, log2(diameter));
		float a = 1.0 - color.a;
		color.rgb += a * scolor.rgb;
		color.a += a * scolor.a;
		dist += diameter * 0.5;
	}
	if (blend_ambient) {
		color.rgb = mix(ambient, color.rgb, min(1.0, color.a / 0.95));
	}
	return color.rgb;
}

void gi_probe_compute(mediump sampler3D probe, highp mat4 probe_xform, highp vec3 bounds, highp vec3 cell_size, highp vec3 pos, vec3 ambient, vec3 environment, bool blend_ambient, float multiplier, mat3 normal_mtx, vec3 ref_vec, float roughness, float p_bias, float p_normal_bias, inout vec4 out_spec, inout vec4 out_diff) {
	highp vec3 probe_pos = (probe_xform * vec4(pos, 1.0)).xyz;
	vec3 probe_ref = normalize((probe_xform * vec4(ref_vec, 0.0)).xyz);
	probe_pos += (probe_xform * vec4(normal_mtx[2], 0.0)).xyz * p_normal_bias;

	if (any(lessThan(probe_pos, vec3(0.0))) || any(greaterThan(probe_pos, bounds))) {
		return;
	}

	highp vec3 blendv = abs(probe_pos / bounds * 2.0 - 1.0);
	float blend = clamp(1.0 - max(blendv.x, max(blendv.y, blendv.z)), 0.0, 1.0);
	highp float max_distance = length(bounds);

#if defined(VCT_QUALITY_HIGH)
	const int cone_count = 6;
	const vec3 cone_dirs[cone_count] = vec3[](
			vec3(0.0, 0.0, 1.0),
			vec3(0.866025, 0.0, 0.5),
			vec3(0.267617, 0.823639, 0.5),
			vec3(-0.700629, 0.509037, 0.5),
			vec3(-0.700629, -0.509037, 0.5),
			vec3(0.267617, -0.823639, 0.5));
	const float cone_weights[cone_count] = float[](0.25, 0.15, 0.15, 0.15, 0.15, 0.15);
	float cone_angle_tan = 0.577;
	float min_ref_tan = 0.0;
#else
	const int cone_count = 4;
	const vec3 cone_dirs[cone_count] = vec3[](
			vec3(0.707107, 0.0, 0.707107),
			vec3(0.0, 0.707107, 0.707107),
			vec3(-0.707107, 0.0, 0.707107),
			vec3(0.0, -0.707107, 0.707107));
	const float cone_weights[cone_count] = float[](0.25, 0.25, 0.25, 0.25);
	float cone_angle_tan = 0.98269;
	max_distance *= 0.5;
	float min_ref_tan = 0.2;
#endif

	vec3 light = vec3(0.0);
	for (int i = 0; i < cone_count; i++) {
		vec3 dir = normalize((probe_xform * vec4(normal_mtx * cone_dirs[i], 0.0)).xyz);
		light += cone_weights[i] * voxel_cone_trace(probe, cell_size, probe_pos, ambient, blend_ambient, dir, cone_angle_tan, max_distance, p_bias);
	}
	light *= multiplier;
	out_diff += vec4(light * blend, blend);

	float ref_tan = max(min_ref_tan, tan(roughness * 0.5 * M_PI));
	vec3 irr_light = voxel_cone_trace(probe, cell_size, probe_pos, environment, blend_ambient, probe_ref, ref_tan, max_distance, p_bias);
	irr_light *= multiplier;
	out_spec += vec4(irr_light * blend, blend);
}

// Replaces the ambient and the environment reflection with what the
// probes see; where no probe covers the fragment both become 0.
void gi_probes_compute(highp vec3 pos, vec3 normal, float roughness, inout vec3 out_specular, inout vec3 out_ambient) {
	roughness = roughness * roughness;
	vec3 ref_vec = normalize(reflect(normalize(pos), normal));

	vec3 aux = abs(normal.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
	vec3 tangent = normalize(cross(aux, normal));
	vec3 bitangent = normalize(cross(tangent, normal));
	mat3 normal_mat = mat3(tangent, bitangent, normal);

	vec4 diff_accum = vec4(0.0);
	vec4 spec_accum = vec4(0.0);
	vec3 ambient = out_ambient;
	vec3 environment = out_specular;

	gi_probe_compute(gi_probe1, gi_probe_xform1, gi_probe_bounds1, gi_probe_cell_size1, pos, ambient, environment, gi_probe_blend_ambient1, gi_probe_multiplier1, normal_mat, ref_vec, roughness, gi_probe_bias1, gi_probe_normal_bias1, spec_accum, diff_accum);
	if (gi_probe2_enabled) {
		gi_probe_compute(gi_probe2, gi_probe_xform2, gi_probe_bounds2, gi_probe_cell_size2, pos, ambient, environment, gi_probe_blend_ambient2, gi_probe_multiplier2, normal_mat, ref_vec, roughness, gi_probe_bias2, gi_probe_normal_bias2, spec_accum, diff_accum);
	}

	out_ambient = diff_accum.a > 0.0 ? diff_accum.rgb / diff_accum.a : vec3(0.0);
	out_specular = spec_accum.a > 0.0 ? spec_accum.rgb / spec_accum.a : vec3(0.0);
}
#endif

#if defined(USE_LIGHTMAP_CAPTURE)
// The directions of the twelve captured colours.
const vec3 lightmap_capture_dirs[12] = vec3[](
		vec3(0.0, 0.0, 1.0),
		vec3(0.866025, 0.0, 0.5),
		vec3(0.267617, 0.823639, 0.5),
		vec3(-0.700629, 0.509037, 0.5),
		vec3(-0.700629, -0.509037, 0.5),
		vec3(0.267617, -0.823639, 0.5),
		vec3(0.0, 0.0, -1.0),
		vec3(0.866025, 0.0, -0.5),
		vec3(0.267617, 0.823639, -0.5),
		vec3(-0.700629, 0.509037, -0.5),
		vec3(-0.700629, -0.509037, -0.5),
		vec3(0.267617, -0.823639, -0.5));
#endif

// --- Main ---

void main() {
#if defined(RENDER_DEPTH_DUAL_PARABOLOID)
	if (dp_clip > 0.0) {
		discard;
	}
#endif

	highp vec3 vertex = vertex_interp;
	vec3 albedo = vec3(0.8, 0.8, 0.8);
	vec3 transmission = vec3(0.0);
	float metallic = 0.0;
	float specular = 0.5;
	vec3 emission = vec3(0.0);
	float roughness = 1.0;
	float rim = 0.0;
	float rim_tint = 0.0;
	float clearcoat = 0.0;
	float clearcoat_gloss = 0.0;
	float anisotropy = 1.0;
	vec2 anisotropy_flow = vec2(1.0, 0.0);
	float alpha = 1.0;
#if defined(ENABLE_AO)
	float ao = 1.0;
	float ao_light_affect = 0.0;
#endif
#if defined(ALPHA_SCISSOR_USED)
	float alpha_scissor = 0.5;
#endif
	vec3 normalmap = vec3(0.5);
	float normaldepth = 1.0;
#if defined(ENABLE_SSS)
	float sss_strength = 0.0;
#endif

#if defined(DO_SIDE_CHECK)
	float side = gl_FrontFacing ? 1.0 : -1.0;
#else
	float side = 1.0;
#endif
	vec3 normal = normalize(normal_interp) * side;
#if defined(USE_TANGENT_FRAME)
	vec3 binormal = normalize(binormal_interp) * side;
	vec3 tangent = normalize(tangent_interp) * side;
#else
	vec3 binormal = vec3(0.0);
	vec3 tangent = vec3(0.0);
#endif
	vec2 screen_uv = gl_FragCoord.xy * screen_pixel_size;

	{
FRAGMENT_SHADER_CODE
	}

#if defined(ALPHA_SCISSOR_USED)
	if (alpha < alpha_scissor) {
		discard;
	}
#endif
#if defined(USE_OPAQUE_PREPASS)
	if (alpha < 0.99) {
		discard;
	}
#endif
#if defined(ENABLE_CLIP_ALPHA)
	if (alpha < 0.99) {
		discard;
	}
#endif

#if !defined(RENDER_DEPTH)
#if defined(SHADELESS)

#if defined(USE_MULTIPLE_RENDER_TARGETS)
	diffuse_buffer = vec4(albedo, 0.0);
	specular_buffer = vec4(0.0);
	normal_mr_buffer = vec4(normalize(normal) * 0.5 + 0.5, roughness);
#if defined(ENABLE_SSS)
	sss_buffer = 0.0;
#endif
#else
	frag_color = vec4(albedo, alpha);
#endif

#else // SHADELESS

#if defined(ENABLE_NORMALMAP)
	normalmap.xy = normalmap.xy * 2.0 - 1.0;
	normalmap.z = sqrt(max(0.0, 1.0 - dot(normalmap.xy, normalmap.xy)));
	normal = normalize(mix(normal_interp, tangent * normalmap.x + binormal * normalmap.y + normal * normalmap.z, normaldepth)) * side;
#endif

#if defined(LIGHT_USE_ANISOTROPY)
	if (anisotropy > 0.01) {
		mat3 rot = mat3(tangent, binormal, normal);
		tangent = normalize(rot * vec3(anisotropy_flow.x, anisotropy_flow.y, 0.0));
		binormal = normalize(rot * vec3(-anisotropy_flow.y, anisotropy_flow.x, 0.0));
	}
#endif

#if defined(USE_VERTEX_LIGHTING)
	vec3 diffuse_light = diffuse_light_interp.rgb;
	vec3 specular_light = specular_light_interp.rgb;
#else
	vec3 diffuse_light = vec3(0.0);
	vec3 specular_light = vec3(0.0);
#endif

	vec3 eye_vec = -normalize(vertex);
	vec3 ambient_light = ambient_light_color.rgb;
	vec3 env_reflection_light = vec3(0.0);

#if defined(USE_RADIANCE_MAP)
	if (!no_ambient_light) {
		vec3 ref_vec = (radiance_inverse_xform * vec4(reflect(-eye_vec, normal), 0.0)).xyz;
		env_reflection_light = radiance_read(ref_vec, roughness) * bg_energy;
#if !defined(USE_LIGHTMAP)
		vec3 amb_normal = (radiance_inverse_xform * vec4(normal, 0.0)).xyz;
		vec3 env_ambient = radiance_read(amb_normal, 1.0) * bg_energy;
		ambient_light = mix(ambient_light_color.rgb, env_ambient, radiance_ambient_contribution);
#endif
	}
#endif
	if (no_ambient_light) {
		ambient_light = vec3(0.0);
	}
	ambient_light *= ambient_energy;

	float specular_blob_intensity = 1.0;
#if defined(SPECULAR_TOON)
	specular_blob_intensity *= specular * 2.0;
#endif

#if defined(USE_LIGHT_DIRECTIONAL)
	vec3 light_attenuation = vec3(1.0);
#if defined(LIGHT_DIRECTIONAL_SHADOW)
	{
		float fade;
		float shadow = directional_shadow_compute(vertex, fade);
		light_attenuation = mix(mix(shadow_color_contact.rgb, vec3(1.0), shadow), vec3(1.0), fade);
	}
#endif
#if defined(USE_VERTEX_LIGHTING)
	// Only the directional share of the vertex stage's light is shadowed.
	diffuse_light *= mix(vec3(1.0), light_attenuation, diffuse_light_interp.a);
	specular_light *= mix(vec3(1.0), light_attenuation, specular_light_interp.a);
#else
	light_compute(normal, -light_direction_attenuation.xyz, eye_vec, binormal, tangent, light_color_energy.rgb, light_attenuation, albedo, transmission, light_params.z * specular_blob_intensity, roughness, metallic, rim, rim_tint, clearcoat, clearcoat_gloss, anisotropy, diffuse_light, specular_light);
#endif
#endif // USE_LIGHT_DIRECTIONAL

#if defined(USE_GI_PROBES)
	gi_probes_compute(vertex, normal, roughness, env_reflection_light, ambient_light);
#endif

#if defined(USE_LIGHTMAP)
	ambient_light = texture(lightmap, uv2_interp).rgb * lightmap_energy;
#endif

#if defined(USE_LIGHTMAP_CAPTURE)
	{
		vec3 wnormal = mat3(camera_matrix) * normal;
		vec4 captured = vec4(0.0);
		float sum = 0.0;
		for (int i = 0; i < 12; i++) {
			float amount = max(0.0, dot(wnormal, lightmap_capture_dirs[i]));
			captured += lightmap_captures[i] * amount;
			sum += amount;
		}
		captured /= sum;
		if (lightmap_capture_sky) {
			ambient_light = mix(ambient_light, captured.rgb, captured.a);
		} else {
			ambient_light = captured.rgb;
		}
	}
#endif

#if defined(USE_FORWARD_LIGHTING)
	highp vec4 reflection_accum = vec4(0.0);
	highp vec4 ambient_accum = vec4(0.0);
	for (int i = 0; i < MAX_FORWARD_LIGHTS; i++) {
		if (i >= reflection_count) {
			break;
		}
		reflection_process(reflection_indices[i], vertex, normal, roughness, ambient_light, env_reflection_light, reflection_accum, ambient_accum);
	}
	if (reflection_accum.a > 0.0) {
		specular_light += reflection_accum.rgb / reflection_accum.a;
	} else {
		specular_light += env_reflection_light;
	}
#if !defined(USE_LIGHTMAP)
	if (ambient_accum.a > 0.0) {
		ambient_light = ambient_accum.rgb / ambient_accum.a;
	}
#endif

#if !defined(USE_VERTEX_LIGHTING)
	for (int i = 0; i < MAX_FORWARD_LIGHTS; i++) {
		if (i >= omni_light_count) {
			break;
		}
		light_process_omni(omni_light_indices[i], vertex, eye_vec, normal, binormal, tangent, albedo, transmission, roughness, metallic, rim, rim_tint, clearcoat, clearcoat_gloss, anisotropy, specular_blob_intensity, diffuse_light, specular_light);
	}
	for (int i = 0; i < MAX_FORWARD_LIGHTS; i++) {
		if (i >= spot_light_count) {
			break;
		}
		light_process_spot(spot_light_indices[i], vertex, eye_vec, normal, binormal, tangent, albedo, transmission, roughness, metallic, rim, rim_tint, clearcoat, clearcoat_gloss, anisotropy, specular_blob_intensity, diffuse_light, specular_light);
	}
#endif
#endif // USE_FORWARD_LIGHTING

#if defined(USE_VERTEX_LIGHTING)
	// The vertex stage's light is colourless; it takes the surface colour
	// here, in the directional add pass too.
	diffuse_light *= albedo;
#endif

	// --- Finishing ---

	specular_light *= reflection_multiplier;
	ambient_light *= albedo;

#if defined(ENABLE_AO)
	ambient_light *= ao;
	float ao_affect = mix(1.0, ao, ao_light_affect);
	specular_light *= ao_affect;
	diffuse_light *= ao_affect;
#endif

	diffuse_light *= 1.0 - metallic;
	ambient_light *= 1.0 - metallic;

#if defined(DIFFUSE_TOON)
	specular_light *= specular * metallic * albedo * 2.0;
#else
	{
		// Environment BRDF, an analytic fit.
		const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
		const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
		vec4 r = roughness * c0 + c1;
		float ndotv = clamp(dot(normal, eye_vec), 0.0, 1.0);
		float a004 = min(r.x * r.x, exp2(-9.28 * ndotv)) * r.x + r.y;
		vec2 AB = vec2(-1.04, 1.04) * a004 + r.zw;
		vec3 specular_color = mix(vec3(0.034 * 2.0 * specular), albedo, metallic);
		specular_light *= AB.x * specular_color + AB.y;
	}
#endif

	if (fog_color_enabled.a > 0.5) {
		float fog_amount = 0.0;
		vec3 fog_color = fog_color_enabled.rgb;
#if defined(USE_LIGHT_DIRECTIONAL)
		float sun_amount = pow(max(dot(normalize(vertex), -light_direction_attenuation.xyz), 0.0), 8.0);
		fog_color = mix(fog_color, fog_sun_color_amount.rgb, fog_sun_color_amount.a * sun_amount);
#endif
		if (fog_depth_enabled) {
			float fog_z = smoothstep(fog_depth_begin, z_far, length(vertex));
			fog_amount = pow(fog_z, fog_depth_curve);
			if (fog_transmit_enabled) {
				vec3 total_light = emission + ambient_light + specular_light + diffuse_light;
				float transmit = pow(fog_z, fog_transmit_curve);
				fog_color = mix(max(total_light, fog_color), fog_color, transmit);
			}
		}
		if (fog_height_enabled) {
			float y = (camera_matrix * vec4(vertex, 1.0)).y;
			fog_amount = max(fog_amount, pow(smoothstep(fog_height_min, fog_height_max, y), fog_height_curve));
		}
		float rev_amount = 1.0 - fog_amount;
		emission = emission * rev_amount + fog_color * fog_amount;
		ambient_light *= rev_amount;
		specular_light *= rev_amount;
		diffuse_light *= rev_amount;
	}

#if !defined(USE_FORWARD_LIGHTING)
	// A directional add pass is blended onto the base pass, which already
	// drew the emission, the ambient light and the fog colour.
	emission = vec3(0.0);
	ambient_light = vec3(0.0);
#endif

#if defined(USE_MULTIPLE_RENDER_TARGETS)
	float ambient_scale = 0.0;
#if !defined(ENABLE_AO)
	{
		float max_ambient = max(ambient_light.r, max(ambient_light.g, ambient_light.b));
		float max_diffuse = max(diffuse_light.r, max(diffuse_light.g, diffuse_light.b));
		float max_emission = max(emission.r, max(emission.g, emission.b));
		float total = max_ambient + max_diffuse + max_emission;
		if (total > 0.0) {
			ambient_scale = (max_ambient + ambient_occlusion_affect_light * max_diffuse) / total;
		}
	}
#endif
	diffuse_buffer = vec4(emission + diffuse_light + ambient_light, ambient_scale);
	specular_buffer = vec4(specular_light, metallic);
	normal_mr_buffer = vec4(normalize(normal) * 0.5 + 0.5, roughness);
#if defined(ENABLE_SSS)
	sss_buffer = sss_strength;
#endif
#else
	frag_color = vec4(emission + ambient_light + diffuse_light + specular_light, alpha);
#endif

#endif // SHADELESS
#endif // !RENDER_DEPTH
}
