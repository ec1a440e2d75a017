#include "drivers/gles3/shader_compiler_gles3.h"
#include "drivers/gles3/shader_gles3.h"
#include "drivers/gles3/shaders/canvas.glsl.gen.h"
#include "tests/drivers/gles3/shader_compiler_cases.h"

#include "servers/visual/shader_types.h"
#include "tests/support/error_capture.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/utf8_string.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Stand-ins for the spatial and particles programs until the renderer has
// them: every built-in rename of the mode is declared with its type, at the
// stage that offers it, around the same markers.
const char *spatial_vertex = R"(layout(location = 0) in highp vec4 vertex_attrib;
uniform highp mat4 u_world;
uniform highp mat4 u_camera_inverse;
uniform highp mat4 u_camera;
uniform highp mat4 u_projection;
uniform highp mat4 u_inv_projection;
uniform highp float time;
uniform highp vec2 viewport_size;
out highp vec2 uv_interp;
out highp vec2 uv2_interp;
out highp vec4 color_interp;

#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

VERTEX_SHADER_GLOBALS

void main() {
	highp vec4 vertex = vertex_attrib;
	vec3 normal = vec3(0.0, 0.0, 1.0);
	vec3 tangent = vec3(1.0, 0.0, 0.0);
	vec3 binormal = vec3(0.0, 1.0, 0.0);
	uv_interp = vec2(0.0);
	uv2_interp = vec2(0.0);
	color_interp = vec4(1.0);
	vec4 instance_custom = vec4(0.0);
	float roughness = 1.0;
	highp mat4 world_transform = u_world;
	highp mat4 camera_inverse_matrix = u_camera_inverse;
	highp mat4 camera_matrix = u_camera;
	highp mat4 projection_matrix = u_projection;
	highp mat4 modelview = camera_inverse_matrix * world_transform;
	highp mat4 inv_projection_matrix = u_inv_projection;

VERTEX_SHADER_CODE

	gl_Position = projection_matrix * modelview * vertex + vec4(normal + tangent + binormal, roughness) * 0.0 + instance_custom * 0.0 + camera_matrix[0] * 0.0 + inv_projection_matrix[0] * 0.0;
}
)";

const char *spatial_fragment = R"(uniform highp mat4 world_transform;
uniform highp mat4 camera_inverse_matrix;
uniform highp mat4 projection_matrix;
uniform highp mat4 inv_projection_matrix;
uniform highp float time;
uniform highp vec2 viewport_size;
uniform sampler2D screen_texture;
uniform sampler2D depth_buffer;
in highp vec2 uv_interp;
in highp vec2 uv2_interp;
in highp vec4 color_interp;
layout(location = 0) out vec4 frag_color;

#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

FRAGMENT_SHADER_GLOBALS

void light_compute(vec3 normal, vec3 view, vec3 light, vec3 light_color, vec3 attenuation, vec3 albedo, vec3 transmission, float roughness, inout vec3 diffuse_light, inout vec3 specular_light) {
#if defined(USE_LIGHT_SHADER_CODE)

LIGHT_SHADER_CODE
#endif
}

void main() {
	highp vec4 vertex = vec4(1.0);
	vec3 normal = vec3(0.0, 0.0, 1.0);
	vec3 tangent = vec3(1.0, 0.0, 0.0);
	vec3 binormal = vec3(0.0, 1.0, 0.0);
	vec3 normalmap = vec3(0.5);
	float normaldepth = 1.0;
	vec3 albedo = vec3(1.0);
	float alpha = 1.0;
	float metallic = 0.0;
	float specular = 0.5;
	float roughness = 1.0;
	float rim = 0.0;
	float rim_tint = 0.0;
	float clearcoat = 0.0;
	float clearcoat_gloss = 0.0;
	float anisotropy = 0.0;
	vec2 anisotropy_flow = vec2(1.0, 0.0);
	float sss_strength = 0.0;
	vec3 transmission = vec3(0.0);
	float ao = 1.0;
	float ao_light_affect = 0.0;
	vec3 emission = vec3(0.0);
	vec2 screen_uv = vec2(0.0);
	float alpha_scissor = 0.5;

FRAGMENT_SHADER_CODE

	vec3 diffuse_light = vec3(0.0);
	vec3 specular_light = vec3(0.0);
	light_compute(normal, vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, 1.0), vec3(1.0), vec3(1.0), albedo, transmission, roughness, diffuse_light, specular_light);
	frag_color = vec4(albedo + emission + diffuse_light + specular_light + tangent + binormal + normalmap * normaldepth, alpha * ao);
	frag_color += vec4(metallic + specular + rim + rim_tint + clearcoat + clearcoat_gloss + anisotropy + sss_strength + ao_light_affect + alpha_scissor) * 0.0;
	frag_color += vec4(transmission, 0.0) * 0.0 + vec4(anisotropy_flow, screen_uv) * 0.0 + vertex * 0.0;
}
)";

const char *particles_vertex = R"(uniform highp float time;
uniform highp float lifetime;
uniform highp float local_delta;
uniform highp mat4 emission_transform;
uniform highp uint random_seed;
uniform highp vec3 current_gravity;

#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

VERTEX_SHADER_GLOBALS

void main() {
	vec4 out_color = vec4(1.0);
	vec4 out_velocity_active = vec4(0.0);
	float mass = 1.0;
	bool particle_active = true;
	bool restart = gl_VertexID == 0;
	vec4 out_custom = vec4(0.0);
	mat4 xform = mat4(1.0);
	uint particle_number = uint(gl_VertexID);
	int index = gl_VertexID;

VERTEX_SHADER_CODE

	gl_Position = xform * out_color + out_velocity_active + out_custom * mass + vec4(particle_active ? 1.0 : 0.0) + vec4(current_gravity, float(random_seed)) * 0.0 + emission_transform[0] * 0.0 + vec4(time + lifetime + local_delta + float(restart) + float(particle_number) + float(index)) * 0.0;
}
)";

const char *particles_fragment = R"(layout(location = 0) out vec4 frag_color;

#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

FRAGMENT_SHADER_GLOBALS

void light_compute() {

LIGHT_SHADER_CODE
}

void main() {

FRAGMENT_SHADER_CODE

	frag_color = vec4(1.0);
}
)";

class HostShaderGLES3 : public ShaderGLES3 {
	const char *vertex;
	const char *fragment;

public:
	String get_shader_name() const override { return "HostShaderGLES3"; }
	void init() override {
		static const UBOPair blocks[] = { { "UniformData", 1 } };
		setup(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, blocks, 1, nullptr, 0, vertex, fragment, 1, 1);
	}
	HostShaderGLES3(const char *p_vertex, const char *p_fragment) :
			vertex(p_vertex), fragment(p_fragment) {}
};

class ShaderCompilerMesaTest : public GLTestFixture {
protected:
	ShaderTypes types;
	ShaderCompilerGLES3 compiler;
	CanvasShaderGLES3 canvas;
	HostShaderGLES3 spatial{ spatial_vertex, spatial_fragment };
	HostShaderGLES3 particles{ particles_vertex, particles_fragment };

	void SetUp() override {
		GLTestFixture::SetUp();
		canvas.init();
		spatial.init();
		particles.init();
	}

	void TearDown() override {
		canvas.finish();
		spatial.finish();
		particles.finish();
		GLTestFixture::TearDown();
	}

	// Splices the pieces into the mode's program and links it, the canvas
	// program with and without lighting. "" when every version links, else
	// the errors reported.
	std::string link(VisualServer::ShaderMode p_mode, const ShaderCompilerGLES3::GeneratedCode &p_code) {
		ShaderGLES3 &shader = p_mode == VisualServer::SHADER_CANVAS_ITEM ? static_cast<ShaderGLES3 &>(canvas) : p_mode == VisualServer::SHADER_SPATIAL ? static_cast<ShaderGLES3 &>(spatial) : particles;
		uint32_t id = shader.create_custom_shader();
		shader.set_custom_shader_code(id, p_code.vertex_code, p_code.vertex_globals, p_code.fragment_code, p_code.light_code, p_code.fragment_globals,
				p_code.material_uniforms, p_code.texture_uniform_names, p_code.code_defines);
		shader.set_custom_shader(id);
		std::string failures;
		for (int lit = 0; lit < (p_mode == VisualServer::SHADER_CANVAS_ITEM ? 2 : 1); lit++) {
			if (p_mode == VisualServer::SHADER_CANVAS_ITEM) {
				canvas.set_conditional(CanvasShaderGLES3::USE_LIGHTING, lit == 1);
			}
			ErrorCapture capture;
			if (!shader.bind() || !capture.errors.empty()) {
				for (const CapturedError &e : capture.errors) {
					failures += e.text + "\n";
				}
				failures += "(no program)\n";
			}
			shader.unbind();
		}
		shader.set_custom_shader(0);
		shader.free_custom_shader(id);
		return failures;
	}

	// Compiles p_code for p_mode; false when the shader language refuses it.
	bool compile(VisualServer::ShaderMode p_mode, const String &p_code, ShaderCompilerGLES3::GeneratedCode &r_code) {
		ShaderFlags flags;
		ShaderCompilerGLES3::IdentifierActions actions;
		flags.fill_actions(p_mode, actions);
		ErrorCapture quiet;
		return compiler.compile(p_mode, p_code, &actions, "res://mesa.shader", r_code) == OK;
	}
};

} // namespace

TEST_F(ShaderCompilerMesaTest, EveryCaseLinks) {
	for (const ShaderCase &c : shader_compiler_cases()) {
		SCOPED_TRACE(c.name);
		ShaderCompilerGLES3::GeneratedCode code;
		ASSERT_TRUE(compile(c.mode, S(c.code), code));
		EXPECT_EQ(link(c.mode, code), "");
	}
}

// Every corpus input the shader language accepts, in every mode that
// accepts it, gives GLSL that links.
TEST_F(ShaderCompilerMesaTest, AcceptedCorpusInputsLink) {
	int accepted = 0;
	for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(ZELVO_SHADER_COMPILER_CORPUS)) {
		std::ifstream file(entry.path(), std::ios::binary);
		std::stringstream bytes;
		bytes << file.rdbuf();
		const std::string text = bytes.str();
		String code;
		code.parse_utf8(text.data(), int(text.size()));
		for (int m = 0; m < VisualServer::SHADER_MAX; m++) {
			ShaderCompilerGLES3::GeneratedCode generated;
			if (!compile(VisualServer::ShaderMode(m), code, generated)) {
				continue;
			}
			SCOPED_TRACE(entry.path().filename().string());
			accepted++;
			EXPECT_EQ(link(VisualServer::ShaderMode(m), generated), "");
		}
	}
	EXPECT_GT(accepted, 0);
}
