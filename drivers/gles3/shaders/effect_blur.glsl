// Screen-space blurs on the full-screen quad. So far the plain Gaussian
// passes that build the canvas's blurred screen copies; the depth-of-field,
// glow and ambient-occlusion merges join with the 3D post-processing.

[conditionals]
USE_BLUR_SECTION
SSAO_MERGE
DOF_QUALITY_LOW
DOF_QUALITY_MEDIUM
DOF_QUALITY_HIGH
DOF_NEAR_BLUR_MERGE
GLOW_FIRST_PASS
GLOW_USE_AUTO_EXPOSURE
GAUSSIAN_HORIZONTAL
GAUSSIAN_VERTICAL
GLOW_GAUSSIAN_HORIZONTAL
GLOW_GAUSSIAN_VERTICAL
DOF_FAR_BLUR
USE_ORTHOGONAL_PROJECTION
DOF_NEAR_BLUR
DOF_NEAR_FIRST_TAP
SIMPLE_COPY

[uniforms]
blur_section
lod
pixel_size
ssao_color
glow_strength
dof_begin
dof_end
dof_dir
dof_radius
exposure
white
auto_exposure_grey
glow_bloom
glow_hdr_threshold
glow_hdr_scale
camera_z_far
camera_z_near

[texunits]
source_color 0
source_ssao 1
dof_source_depth 1
source_dof_original 2
source_auto_exposure 1

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;
layout(location = 4) in vec2 uv_in;

out vec2 uv_interp;

#ifdef USE_BLUR_SECTION
uniform vec4 blur_section;
#endif

void main() {
	uv_interp = uv_in;
	gl_Position = vertex_attrib;
#ifdef USE_BLUR_SECTION
	// Only the section is drawn, read from the same place of the source.
	uv_interp = blur_section.xy + uv_interp * blur_section.zw;
	gl_Position.xy = (blur_section.xy + (gl_Position.xy * 0.5 + 0.5) * blur_section.zw) * 2.0 - 1.0;
#endif
}

[fragment]
in vec2 uv_interp;

uniform sampler2D source_color;
uniform float lod;
uniform vec2 pixel_size;

layout(location = 0) out vec4 frag_color;

void main() {
#ifdef GAUSSIAN_HORIZONTAL
	// The source level is twice the size of the target: half-pixel steps.
	vec2 pix_size = pixel_size * 0.5;
	vec4 color = textureLod(source_color, uv_interp, lod) * 0.214607;
	color += textureLod(source_color, uv_interp + vec2(1.0, 0.0) * pix_size, lod) * 0.189879;
	color += textureLod(source_color, uv_interp + vec2(2.0, 0.0) * pix_size, lod) * 0.157305;
	color += textureLod(source_color, uv_interp + vec2(3.0, 0.0) * pix_size, lod) * 0.071303;
	color += textureLod(source_color, uv_interp + vec2(-1.0, 0.0) * pix_size, lod) * 0.189879;
	color += textureLod(source_color, uv_interp + vec2(-2.0, 0.0) * pix_size, lod) * 0.157305;
	color += textureLod(source_color, uv_interp + vec2(-3.0, 0.0) * pix_size, lod) * 0.071303;
	frag_color = color;
#elif defined(GAUSSIAN_VERTICAL)
	vec4 color = textureLod(source_color, uv_interp, lod) * 0.38774;
	color += textureLod(source_color, uv_interp + vec2(0.0, 1.0) * pixel_size, lod) * 0.24477;
	color += textureLod(source_color, uv_interp + vec2(0.0, 2.0) * pixel_size, lod) * 0.06136;
	color += textureLod(source_color, uv_interp + vec2(0.0, -1.0) * pixel_size, lod) * 0.24477;
	color += textureLod(source_color, uv_interp + vec2(0.0, -2.0) * pixel_size, lod) * 0.06136;
	frag_color = color;
#else
	frag_color = textureLod(source_color, uv_interp, lod);
#endif
}
