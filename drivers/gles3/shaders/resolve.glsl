// Adds the specular light to the composed image, with the screen-space
// reflections mixed in where they were found. Drawn with additive blending.
//
// Uniform types: pixel_size vec2.

[conditionals]
USE_SSR

[uniforms]
pixel_size

[texunits]
source_specular 0
source_ssr 1

[vertex]
layout(location = 0) in highp vec4 vertex_attrib;
layout(location = 4) in vec2 uv_in;

out vec2 uv_interp;

void main() {
	uv_interp = uv_in;
	gl_Position = vertex_attrib;
}

[fragment]
in vec2 uv_interp;

uniform sampler2D source_specular;
#ifdef USE_SSR
uniform sampler2D source_ssr;
#endif

// Not read: one texel is one pixel since source and target match in size.
uniform vec2 pixel_size;

layout(location = 0) out vec4 frag_color;

void main() {
	vec4 specular = textureLod(source_specular, uv_interp, 0.0);
#ifdef USE_SSR
	// The specular alpha carries the surface's reflection strength.
	vec4 reflection = textureLod(source_ssr, uv_interp, 0.0);
	specular.rgb = mix(specular.rgb, reflection.rgb * specular.a, reflection.a);
#endif
	frag_color = vec4(specular.rgb, 1.0);
}
