#include "drivers/gles3/shader_compiler_gles3.h"
#include "tests/drivers/gles3/shader_compiler_cases.h"

#include "servers/visual/shader_types.h"
#include "tests/support/error_capture.h"
#include "tests/support/utf8_string.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using VS = VisualServer;
using PC = PieceCheck;

const VS::ShaderMode SPATIAL = VS::SHADER_SPATIAL;
const VS::ShaderMode CANVAS = VS::SHADER_CANVAS_ITEM;
const VS::ShaderMode PARTICLES = VS::SHADER_PARTICLES;

} // namespace

// --- The storage's registration, per mode ---

void ShaderFlags::fill_actions(VS::ShaderMode p_mode, ShaderCompilerGLES3::IdentifierActions &r_actions) {
	r_actions.uniforms_out = &uniforms;
	if (p_mode == SPATIAL) {
		const char *blends[] = { "blend_mix", "blend_add", "blend_sub", "blend_mul" };
		const char *depths[] = { "depth_draw_opaque", "depth_draw_always", "depth_draw_never", "depth_draw_alpha_prepass" };
		for (int i = 0; i < 4; i++) {
			r_actions.render_mode_assignments[blends[i]] = Pair<int *, int>(&spatial.blend_mode, i);
			r_actions.render_mode_assignments[depths[i]] = Pair<int *, int>(&spatial.depth_draw_mode, i);
		}
		const char *culls[] = { "cull_front", "cull_back", "cull_disabled" };
		for (int i = 0; i < 3; i++) {
			r_actions.render_mode_assignments[culls[i]] = Pair<int *, int>(&spatial.cull_mode, i);
		}
		r_actions.render_mode_switches["unshaded"] = &spatial.unshaded;
		r_actions.render_mode_switches["depth_test_disable"] = &spatial.depth_test_disabled;
		r_actions.render_mode_switches["vertex_lighting"] = &spatial.vertex_lighting;
		r_actions.render_mode_switches["world_vertex_coords"] = &spatial.world_vertex_coords;
		r_actions.usage_flags["ALPHA"] = &spatial.uses_alpha;
		r_actions.usage_flags["ALPHA_SCISSOR"] = &spatial.uses_alpha_scissor;
		r_actions.usage_flags["SSS_STRENGTH"] = &spatial.uses_sss_strength;
		r_actions.usage_flags["DISCARD"] = &spatial.uses_discard;
		r_actions.usage_flags["SCREEN_TEXTURE"] = &spatial.uses_screen_texture;
		r_actions.usage_flags["DEPTH_TEXTURE"] = &spatial.uses_depth_texture;
		r_actions.usage_flags["TIME"] = &spatial.uses_time;
		r_actions.write_flags["MODELVIEW_MATRIX"] = &spatial.writes_view_matrices;
		r_actions.write_flags["PROJECTION_MATRIX"] = &spatial.writes_view_matrices;
		r_actions.write_flags["VERTEX"] = &spatial.writes_vertex;
	} else if (p_mode == CANVAS) {
		const char *blends[] = { "blend_mix", "blend_add", "blend_sub", "blend_mul", "blend_premul_alpha" };
		for (int i = 0; i < 5; i++) {
			r_actions.render_mode_assignments[blends[i]] = Pair<int *, int>(&canvas_item.blend_mode, i);
		}
		r_actions.render_mode_assignments["unshaded"] = Pair<int *, int>(&canvas_item.light_mode, 1);
		r_actions.render_mode_assignments["light_only"] = Pair<int *, int>(&canvas_item.light_mode, 2);
		r_actions.usage_flags["SCREEN_UV"] = &canvas_item.uses_screen_uv;
		r_actions.usage_flags["SCREEN_PIXEL_SIZE"] = &canvas_item.uses_screen_uv;
		r_actions.usage_flags["SCREEN_TEXTURE"] = &canvas_item.uses_screen_texture;
		r_actions.usage_flags["TIME"] = &canvas_item.uses_time;
	}
}

std::vector<std::string> ShaderFlags::changed(const ShaderCompilerGLES3::GeneratedCode &p_code) const {
	std::vector<std::string> out;
	auto flag = [&](const char *p_name, bool p_value) {
		if (p_value) {
			out.push_back(p_name);
		}
	};
	auto value = [&](const char *p_name, int p_value, int p_default) {
		if (p_value != p_default) {
			out.push_back(std::string(p_name) + "=" + std::to_string(p_value));
		}
	};
	value("blend_mode", spatial.blend_mode, 0);
	value("depth_draw_mode", spatial.depth_draw_mode, 0);
	value("cull_mode", spatial.cull_mode, 1);
	flag("unshaded", spatial.unshaded);
	flag("depth_test_disabled", spatial.depth_test_disabled);
	flag("vertex_lighting", spatial.vertex_lighting);
	flag("world_vertex_coords", spatial.world_vertex_coords);
	flag("uses_alpha", spatial.uses_alpha);
	flag("uses_alpha_scissor", spatial.uses_alpha_scissor);
	flag("uses_sss_strength", spatial.uses_sss_strength);
	flag("uses_discard", spatial.uses_discard);
	flag("uses_screen_texture", spatial.uses_screen_texture);
	flag("uses_depth_texture", spatial.uses_depth_texture);
	flag("uses_time", spatial.uses_time);
	flag("writes_view_matrices", spatial.writes_view_matrices);
	flag("writes_vertex", spatial.writes_vertex);
	value("canvas.blend_mode", canvas_item.blend_mode, 0);
	value("canvas.light_mode", canvas_item.light_mode, 0);
	flag("canvas.uses_screen_uv", canvas_item.uses_screen_uv);
	flag("canvas.uses_screen_texture", canvas_item.uses_screen_texture);
	flag("canvas.uses_time", canvas_item.uses_time);
	flag("vertex_reads_time", p_code.vertex_reads_time);
	flag("fragment_reads_time", p_code.fragment_reads_time);
	std::sort(out.begin(), out.end());
	return out;
}

// --- The table ---

const std::vector<ShaderCase> &shader_compiler_cases() {
	static const std::vector<ShaderCase> cases = {
		{ "constants", SPATIAL,
				"shader_type spatial;\nvoid fragment() {\n"
				"\tfloat a = 2.0;\n\tfloat b = -1.5;\n\tfloat c = 0.1;\n\tuint u = uint(3);\n\tbool t = true;\n"
				"\tivec2 i = ivec2(1, -2);\n\tuvec2 v = uvec2(1, 2);\n\tvec3 w = vec3(1.0, 0.5, 2.0);\n\tfloat big = 3000000000.0;\n}\n",
				{ { Piece::FRAGMENT_CODE, PC::EXACT,
						"\t{\n\t\tfloat m_a=2.0f;\n\t\tfloat m_b=-1.5f;\n\t\tfloat m_c=0.1f;\n\t\tuint m_u=3u;\n\t\tbool m_t=true;\n"
						"\t\tivec2 m_i=ivec2(1,-2);\n\t\tuvec2 m_v=uvec2(1u,2u);\n\t\tvec3 m_w=vec3(1.0,0.5,2.0);\n\t\tfloat m_big=3e+09f;\n\t}\n" } },
				{}, {} },
		{ "assignment and binary operators", SPATIAL,
				"shader_type spatial;\nvoid fragment() {\n\tfloat x;\n\tfloat y = 1.0;\n\tx = y + 1.0;\n}\n",
				{ { Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tm_x=(m_y+1.0f);\n" } }, {}, {} },
		{ "empty body", SPATIAL, "shader_type spatial;\nvoid vertex() {\n}\n",
				{ { Piece::VERTEX_CODE, PC::EXACT, "\t{\n\t}\n" }, { Piece::FRAGMENT_CODE, PC::EXACT, "" } }, {}, {} },
		{ "return carries no tabs", CANVAS, "shader_type canvas_item;\nvoid fragment() {\n\treturn;\n}\n",
				{ { Piece::FRAGMENT_CODE, PC::EXACT, "\t{\nreturn;\t}\n" } }, {}, {} },
		{ "nested block and control flow", SPATIAL,
				"shader_type spatial;\nvoid fragment() {\n\tfloat a;\n\t{\n\t\ta = 1.0;\n\t}\n"
				"\tfor (int i = 0; i < 3; i++) {\n\t\tif (a > 2.0) {\n\t\t\tbreak;\n\t\t} else {\n\t\t\tcontinue;\n\t\t}\n\t}\n"
				"\twhile (a < 4.0) {\n\t\ta += 1.0;\n\t}\n}\n",
				{ { Piece::FRAGMENT_CODE, PC::EXACT,
						"\t{\n\t\tfloat m_a;\n\t\t\t{\n\t\tm_a=1.0f;\n\t}\n;\n"
						"\t\tfor (int m_i=0;(m_i<3);m_i++)\n\t\t{\n\t\t\t\t\t{\n\t\t\tif ((m_a>2.0f))\n\t\t\t{\n\t\t\t\t\t\t\t{\nbreak;\t\t\t}\n;\n\t\t\t}\n"
						"\t\t\telse\n\t\t\t{\n\t\t\t\t\t\t\t{\ncontinue;\t\t\t}\n;\n\t\t\t}\n\t\t}\n;\n\t\t}\n"
						"\t\twhile ((m_a<4.0f))\n\t\t{\n\t\t\t\t\t{\n\t\t\tm_a+=1.0f;\n\t\t}\n;\n\t\t}\n\t}\n" } },
				{}, {} },
		{ "select and chained assignment", SPATIAL,
				"shader_type spatial;\nvoid fragment() {\n\tfloat x;\n\tbool a = true;\n\tfloat b = 1.0;\n\tfloat c = 2.0;\n"
				"\tx = a ? b : c;\n\tx = (a ? 1.0 : 2.0) + 3.0;\n\tx = b = 1.0;\n}\n",
				{ { Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tm_x=m_a?m_b:m_c;\n" },
						{ Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tm_x=((m_a?1.0f:2.0f)+3.0f);\n" },
						{ Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tm_x=m_b=1.0f;\n" } },
				{}, {} },
		{ "unary operators keep their operand", SPATIAL,
				"shader_type spatial;\nvoid fragment() {\n\tfloat x;\n\tfloat a = 1.0;\n\tfloat b = 2.0;\n\tbool t = true;\n"
				"\tx = -(-a);\n\tx = a - -b;\n\tt = !(!t);\n\tx = -a;\n}\n",
				{ { Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tm_x=-(-m_a);\n" },
						{ Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tm_x=(m_a-(-m_b));\n" },
						{ Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tm_t=!(!m_t);\n" },
						{ Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tm_x=-m_a;\n" } },
				{}, {} },
		{ "spatial colour in vertex", SPATIAL,
				"shader_type spatial;\nvoid vertex() {\n\tCOLOR.rgb = vec3(1.0);\n\tCOLOR.a = COLOR.r;\n}\n",
				{ { Piece::VERTEX_CODE, PC::CONTAINS, "\t\tcolor_interp.rgb=vec3(1.0);\n" } },
				{ "#define ENABLE_COLOR_INTERP\n" }, {} },
		{ "normal map with depth", SPATIAL,
				"shader_type spatial;\nvoid fragment() {\n\tNORMALMAP = vec3(0.5);\n\tNORMALMAP_DEPTH = 0.5;\n\tNORMALMAP.x = 1.0;\n}\n",
				{ { Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tnormalmap=vec3(0.5);\n\t\tnormaldepth=0.5f;\n" } },
				{ "#define ENABLE_NORMALMAP\n", "#define ENABLE_NORMALMAP\n" }, {} },
		{ "rim tint alone", SPATIAL, "shader_type spatial;\nvoid fragment() {\n\tRIM_TINT = 0.5;\n}\n",
				{}, { "#define LIGHT_USE_RIM\n" }, {} },
		{ "ao with light affect", SPATIAL, "shader_type spatial;\nvoid fragment() {\n\tAO = 1.0;\n\tAO_LIGHT_AFFECT = 0.5;\n}\n",
				{}, { "#define ENABLE_AO\n", "#define ENABLE_AO\n" }, {} },
		{ "canvas screen pixel size", CANVAS,
				"shader_type canvas_item;\nvoid fragment() {\n\tCOLOR.rg = SCREEN_PIXEL_SIZE;\n}\n",
				{ { Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tcolor.rg=screen_pixel_size;\n" } },
				{ "#define COLOR_USED\n", "#define SCREEN_UV_USED\n" }, { "canvas.uses_screen_uv" } },
		{ "vertex assigned", SPATIAL, "shader_type spatial;\nvoid vertex() {\n\tVERTEX = vec3(0.0);\n}\n",
				{ { Piece::VERTEX_CODE, PC::CONTAINS, "\t\tvertex.xyz=vec3(0.0);\n" } }, {}, { "writes_vertex" } },
		{ "vertex compound-assigned", SPATIAL, "shader_type spatial;\nvoid vertex() {\n\tVERTEX *= 2.0;\n}\n",
				{}, {}, { "writes_vertex" } },
		{ "vertex member assigned", SPATIAL, "shader_type spatial;\nvoid vertex() {\n\tVERTEX.x = 1.0;\n}\n",
				{ { Piece::VERTEX_CODE, PC::CONTAINS, "\t\tvertex.xyz.x=1.0f;\n" } }, {}, { "writes_vertex" } },
		{ "vertex member incremented", SPATIAL, "shader_type spatial;\nvoid vertex() {\n\tVERTEX.x++;\n}\n",
				{}, {}, {} },
		{ "vertex read, matrices written", SPATIAL,
				"shader_type spatial;\nvoid vertex() {\n\tfloat r = VERTEX.x;\n\tMODELVIEW_MATRIX = PROJECTION_MATRIX;\n\tPROJECTION_MATRIX[0] = vec4(1.0);\n}\n",
				{ { Piece::VERTEX_CODE, PC::CONTAINS, "\t\tmodelview=projection_matrix;\n\t\tprojection_matrix[0]=vec4(1.0);\n" } }, {},
				{ "writes_view_matrices" } },
		{ "discard and alpha", SPATIAL,
				"shader_type spatial;\nvoid fragment() {\n\tALPHA = 0.5;\n\tif (ALPHA < 0.1) {\n\t\tdiscard;\n\t}\n}\n",
				{}, {}, { "uses_alpha", "uses_discard" } },
		{ "time in vertex", SPATIAL, "shader_type spatial;\nvoid vertex() {\n\tPOINT_SIZE = TIME;\n}\n",
				{ { Piece::VERTEX_CODE, PC::CONTAINS, "\t\tgl_PointSize=time;\n" } }, {}, { "uses_time", "vertex_reads_time" } },
		{ "time in light", SPATIAL,
				"shader_type spatial;\nvoid light() {\n\tDIFFUSE_LIGHT = vec3(TIME);\n\tSPECULAR_LIGHT = LIGHT_COLOR * ATTENUATION;\n}\n",
				{ { Piece::LIGHT_CODE, PC::CONTAINS, "\t\tdiffuse_light=vec3(time);\n\t\tspecular_light=(light_color*attenuation);\n" } },
				{ "#define USE_LIGHT_SHADER_CODE\n", "#define USE_LIGHT_SHADER_CODE\n" }, { "fragment_reads_time", "uses_time" } },
		{ "canvas time", CANVAS, "shader_type canvas_item;\nvoid fragment() {\n\tCOLOR.r = TIME;\n}\n",
				{}, { "#define COLOR_USED\n" }, { "canvas.uses_time", "fragment_reads_time" } },
		{ "built-in names in a helper are the user's", SPATIAL,
				"shader_type spatial;\nfloat helper() {\n\tfloat TIME = 1.0;\n\tvec4 COLOR = vec4(TIME);\n\tfloat VERTEX = COLOR.a;\n\tVERTEX = 2.0;\n\treturn VERTEX;\n}\n"
				"void vertex() {\n\tPOINT_SIZE = helper();\n}\n",
				{ { Piece::VERTEX_GLOBALS, PC::CONTAINS,
						  "\nfloat m_helper()\n\t{\n\t\tfloat m_TIME=1.0f;\n\t\tvec4 m_COLOR=vec4(m_TIME);\n\t\tfloat m_VERTEX=m_COLOR.a;\n\t\tm_VERTEX=2.0f;\nreturn m_VERTEX;\t}\n" } },
				{}, {} },
		{ "a function named like a built-in", SPATIAL,
				"shader_type spatial;\nfloat TIME() {\n\treturn 1.0;\n}\nfloat helper() {\n\treturn TIME();\n}\n"
				"void vertex() {\n\tPOINT_SIZE = helper() + TIME;\n}\n",
				{ { Piece::VERTEX_GLOBALS, PC::EXACT, "\nfloat m_TIME()\n\t{\nreturn 1.0f;\t}\n\nfloat m_helper()\n\t{\nreturn m_TIME();\t}\n" },
						{ Piece::VERTEX_CODE, PC::CONTAINS, "\t\tgl_PointSize=(m_helper()+time);\n" } },
				{}, { "uses_time", "vertex_reads_time" } },
		{ "a processor's local named like another's built-in", SPATIAL,
				"shader_type spatial;\nvoid fragment() {\n\tvec3 LIGHT = vec3(1.0);\n\tALBEDO = LIGHT;\n}\n",
				{ { Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tvec3 m_LIGHT=vec3(1.0);\n\t\talbedo=m_LIGHT;\n" } }, {}, {} },
		{ "spatial instance id", SPATIAL, "shader_type spatial;\nvoid vertex() {\n\tPOINT_SIZE = float(INSTANCE_ID);\n}\n",
				{ { Piece::VERTEX_CODE, PC::CONTAINS, "\t\tgl_PointSize=float(gl_InstanceID);\n" } }, {}, {} },
		{ "canvas light shadow", CANVAS,
				"shader_type canvas_item;\nvoid light() {\n\tSHADOW = vec4(0.0);\n\tLIGHT_SHADOW.a = 0.5;\n\tLIGHT = LIGHT_COLOR * COLOR;\n}\n",
				{ { Piece::LIGHT_CODE, PC::EXACT, "\t{\n\t\tshadow_color=vec4(0.0);\n\t\tshadow_color.a=0.5f;\n\t\tlight=(light_color*color);\n\t}\n" } },
				{ "#define USE_LIGHT_SHADER_CODE\n", "#define COLOR_USED\n" }, {} },
		{ "spatial cull disabled", SPATIAL, "shader_type spatial;\nrender_mode cull_disabled, unshaded, blend_add;\n",
				{}, { "#define DO_SIDE_CHECK\n" }, { "blend_mode=1", "cull_mode=2", "unshaded" } },
		{ "spatial cull back", SPATIAL, "shader_type spatial;\nrender_mode cull_back, diffuse_lambert, specular_blinn;\n",
				{}, { "#define SPECULAR_BLINN\n" }, {} },
		{ "canvas unshaded", CANVAS, "shader_type canvas_item;\nrender_mode unshaded, blend_premul_alpha;\n",
				{}, {}, { "canvas.blend_mode=4", "canvas.light_mode=1" } },
		{ "particles keep data", PARTICLES, "shader_type particles;\nrender_mode keep_data, billboard;\n",
				{}, { "#define ENABLE_KEEP_DATA\n" }, {} },
		{ "particles", PARTICLES,
				"shader_type particles;\nuniform float speed;\nvoid vertex() {\n\tif (RESTART) {\n\t\tVELOCITY = vec3(0.0, speed, 0.0);\n\t\tCUSTOM.x = float(INDEX) + float(NUMBER);\n\t}\n"
				"\tTRANSFORM[3].xyz += VELOCITY * DELTA;\n\tCOLOR.a = 1.0 - TIME / LIFETIME;\n\tACTIVE = MASS > 0.0;\n}\n",
				{ { Piece::VERTEX_CODE, PC::CONTAINS, "\t\txform[3].xyz+=(out_velocity_active.xyz*local_delta);\n" },
						{ Piece::VERTEX_CODE, PC::CONTAINS, "\t\tparticle_active=(mass>0.0f);\n" } },
				{ "#define USE_MATERIAL\n" }, { "vertex_reads_time" } },
		{ "uniforms, samplers and varyings", CANVAS,
				"shader_type canvas_item;\nuniform float a;\nuniform sampler2D tex : hint_albedo;\nuniform highp vec4 tint : hint_color;\nvarying flat vec2 offset;\n"
				"void vertex() {\n\toffset = VERTEX * a;\n}\n"
				"void fragment() {\n\tCOLOR = texture(tex, UV + offset) * tint;\n}\n",
				{ { Piece::VERTEX_GLOBALS, PC::EXACT, "uniform sampler2D m_tex;\nflat out vec2 m_offset;\n" },
						{ Piece::FRAGMENT_GLOBALS, PC::EXACT, "uniform sampler2D m_tex;\nflat in vec2 m_offset;\n" },
						{ Piece::MATERIAL_UNIFORMS, PC::EXACT, "float m_a;\nhighp vec4 m_tint;\n" },
						{ Piece::VERTEX_CODE, PC::CONTAINS, "\t\tm_offset=(outvec.xy*m_a);\n" },
						{ Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tcolor=(texture(m_tex, (uv_interp+m_offset))*m_tint);\n" } },
				{ "#define USE_MATERIAL\n", "#define COLOR_USED\n" }, {} },
		{ "placement", SPATIAL,
				"shader_type spatial;\nfloat leaf() {\n\treturn 1.0;\n}\nfloat shared_fl() {\n\treturn leaf();\n}\n"
				"float shared_vf() {\n\treturn 2.0;\n}\nfloat unused() {\n\treturn 3.0;\n}\n"
				"void vertex() {\n\tPOINT_SIZE = shared_vf();\n}\n"
				"void fragment() {\n\tALPHA = shared_fl() + shared_vf();\n}\n"
				"void light() {\n\tDIFFUSE_LIGHT = vec3(shared_fl());\n}\n",
				{ { Piece::VERTEX_GLOBALS, PC::EXACT, "\nfloat m_shared_vf()\n\t{\nreturn 2.0f;\t}\n" },
						{ Piece::FRAGMENT_GLOBALS, PC::EXACT,
								"\nfloat m_leaf()\n\t{\nreturn 1.0f;\t}\n\nfloat m_shared_fl()\n\t{\nreturn m_leaf();\t}\n\nfloat m_shared_vf()\n\t{\nreturn 2.0f;\t}\n" } },
				{ "#define USE_LIGHT_SHADER_CODE\n" }, { "uses_alpha" } },
		{ "helper arguments", CANVAS,
				"shader_type canvas_item;\nvoid split(in vec4 c, out float r, inout lowp float g) {\n\tr = c.r;\n\tg += c.g;\n}\n"
				"void fragment() {\n\tfloat r;\n\tfloat g = 0.0;\n\tsplit(COLOR, r, g);\n\tCOLOR.rg = vec2(r, g);\n}\n",
				{ { Piece::FRAGMENT_GLOBALS, PC::CONTAINS, "\nvoid m_split(vec4 m_c, out float m_r, inout lowp float m_g)\n" },
						{ Piece::FRAGMENT_CODE, PC::CONTAINS, "\t\tm_split(color, m_r, m_g);\n" } },
				{ "#define COLOR_USED\n" }, {} },
	};
	return cases;
}

namespace {

class ShaderCompilerTest : public ::testing::Test {
protected:
	ShaderTypes types;
	ShaderCompilerGLES3 compiler;
	ShaderCompilerGLES3::IdentifierActions actions;
	ShaderFlags flags;
	ShaderCompilerGLES3::GeneratedCode code;

	Error compile(VS::ShaderMode p_mode, const char *p_code) {
		flags.fill_actions(p_mode, actions);
		return compiler.compile(p_mode, S(p_code), &actions, "res://test.shader", code);
	}
};

const String &piece_text(const ShaderCompilerGLES3::GeneratedCode &p_code, Piece p_piece) {
	switch (p_piece) {
		case Piece::VERTEX_GLOBALS:
			return p_code.vertex_globals;
		case Piece::VERTEX_CODE:
			return p_code.vertex_code;
		case Piece::FRAGMENT_GLOBALS:
			return p_code.fragment_globals;
		case Piece::FRAGMENT_CODE:
			return p_code.fragment_code;
		case Piece::LIGHT_CODE:
			return p_code.light_code;
		case Piece::MATERIAL_UNIFORMS:
			break;
	}
	return p_code.material_uniforms;
}

size_t count_of(const std::string &p_text, const std::string &p_what) {
	size_t count = 0;
	for (size_t at = p_text.find(p_what); at != std::string::npos; at = p_text.find(p_what, at + 1)) {
		count++;
	}
	return count;
}

} // namespace

TEST_F(ShaderCompilerTest, CasesProduceTheirPiecesDefinesAndFlags) {
	for (const ShaderCase &c : shader_compiler_cases()) {
		SCOPED_TRACE(c.name);
		ShaderCompilerGLES3::IdentifierActions case_actions;
		ShaderFlags case_flags;
		ShaderCompilerGLES3::GeneratedCode case_code;
		case_flags.fill_actions(c.mode, case_actions);
		ErrorCapture capture;
		if (compiler.compile(c.mode, S(c.code), &case_actions, "res://case.shader", case_code) != OK) {
			ADD_FAILURE() << "refused";
			continue;
		}
		EXPECT_TRUE(capture.errors.empty());
		for (const PieceCheck &check : c.pieces) {
			const std::string text = str(piece_text(case_code, check.piece));
			switch (check.kind) {
				case PieceCheck::EXACT:
					EXPECT_EQ(text, check.text);
					break;
				case PieceCheck::CONTAINS:
					EXPECT_NE(text.find(check.text), std::string::npos) << "missing: " << check.text << "\nin: " << text;
					break;
				case PieceCheck::ONCE:
					EXPECT_EQ(count_of(text, check.text), 1u) << check.text << "\nin: " << text;
					break;
				case PieceCheck::ABSENT:
					EXPECT_EQ(text.find(check.text), std::string::npos) << check.text << "\nin: " << text;
					break;
			}
		}
		std::vector<std::string> defines;
		for (int i = 0; i < case_code.code_defines.size(); i++) {
			defines.push_back(case_code.code_defines[i].get_data());
		}
		EXPECT_EQ(defines, c.defines);
		EXPECT_EQ(case_flags.changed(case_code), c.flags);
	}
}

// std140 offsets in declaration order; the end rounds up to 16 and gains
// 16 more, unless there is nothing in the block.
TEST_F(ShaderCompilerTest, UniformBlockLayout) {
	struct Row {
		const char *uniforms;
		std::vector<uint32_t> offsets;
		uint32_t size;
	};
	const Row rows[] = {
		{ "", {}, 0 },
		{ "uniform float a;", { 0 }, 32 },
		{ "uniform vec3 a;", { 0 }, 32 },
		{ "uniform mat4 a;", { 0 }, 80 },
		{ "uniform float a; uniform vec3 b; uniform float c;", { 0, 16, 28 }, 48 },
		{ "uniform float z; uniform sampler2D tex; uniform float a;", { 0, 4 }, 32 },
		{ "uniform vec2 b; uniform float a; uniform vec4 c; uniform mat3 d;", { 0, 8, 16, 32 }, 96 },
		{ "uniform sampler2D only;", {}, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.uniforms);
		ShaderCompilerGLES3::GeneratedCode fresh;
		code = fresh;
		const std::string text = std::string("shader_type spatial;\n") + row.uniforms + "\n";
		ASSERT_EQ(compile(VS::SHADER_SPATIAL, text.c_str()), OK);
		EXPECT_EQ(std::vector<uint32_t>(code.uniform_block_offsets.ptr(), code.uniform_block_offsets.ptr() + code.uniform_block_offsets.size()), row.offsets);
		EXPECT_EQ(code.uniform_block_size, row.size);
		bool has_material = false;
		for (int i = 0; i < code.code_defines.size(); i++) {
			has_material |= std::string(code.code_defines[i].get_data()) == "#define USE_MATERIAL\n";
		}
		EXPECT_EQ(has_material, !row.offsets.empty());
		EXPECT_EQ(code.material_uniforms.empty(), row.offsets.empty());
	}
}

// Samplers take their texture order; every uniform reaches the caller's
// map unchanged, overwriting what was there.
TEST_F(ShaderCompilerTest, SamplersAndTheUniformMap) {
	ShaderLanguage::ShaderNode::Uniform stale;
	stale.order = 42;
	flags.uniforms["tex"] = stale;
	ASSERT_EQ(compile(VS::SHADER_SPATIAL,
					  "shader_type spatial;\nuniform float z;\nuniform sampler2D tex : hint_normal;\nuniform sampler2D albedo_tex : hint_black_albedo;\nuniform float a : hint_range(0, 2);\n"),
			OK);
	ASSERT_EQ(code.texture_uniform_names.size(), 2);
	EXPECT_EQ(str(code.texture_uniform_names[0]), "m_tex");
	EXPECT_EQ(str(code.texture_uniform_names[1]), "m_albedo_tex");
	EXPECT_EQ(code.texture_hints[0], ShaderLanguage::ShaderNode::Uniform::HINT_NORMAL);
	EXPECT_EQ(code.texture_hints[1], ShaderLanguage::ShaderNode::Uniform::HINT_BLACK_ALBEDO);
	EXPECT_EQ(str(code.material_uniforms), "float m_z;\nfloat m_a;\n");
	EXPECT_NE(str(code.vertex_globals).find("uniform sampler2D m_tex;\n"), std::string::npos);

	ASSERT_EQ(flags.uniforms.size(), 4);
	EXPECT_EQ(flags.uniforms["tex"].texture_order, 0);
	EXPECT_NE(flags.uniforms["tex"].order, 42);
	EXPECT_EQ(flags.uniforms["tex"].hint, ShaderLanguage::ShaderNode::Uniform::HINT_NORMAL);
	EXPECT_EQ(flags.uniforms["a"].order, 1);
	EXPECT_EQ(flags.uniforms["a"].hint, ShaderLanguage::ShaderNode::Uniform::HINT_RANGE);
	EXPECT_FLOAT_EQ(flags.uniforms["a"].hint_range[1], 2.0f);
	EXPECT_EQ(flags.uniforms["albedo_tex"].texture_order, 1);
}

// A parse error prints the numbered source and the report, and leaves the
// caller's record, flags and map as they were.
TEST_F(ShaderCompilerTest, ParseErrorReportsAndTouchesNothing) {
	const struct {
		const char *code;
		int lines;
	} rows[] = {
		{ "shader_type spatial;\nrender_mode cull_disabled;\nvoid fragment() { ALBEDO = 1 }\nuniform float a;\nuniform float b;", 5 },
		{ "shader_type spatial;\nrender_mode cull_disabled;\nvoid fragment() { ALBEDO = 1 }\nuniform float a;\nuniform float b;\n", 6 },
	};
	for (const auto &row : rows) {
		ShaderCompilerGLES3::GeneratedCode result;
		result.fragment_code = "kept";
		result.vertex_reads_time = true;
		result.code_defines.push_back(String("#define KEPT\n").utf8());
		ShaderFlags before;
		before.uniforms["old"] = ShaderLanguage::ShaderNode::Uniform();
		ShaderCompilerGLES3::IdentifierActions row_actions;
		before.fill_actions(VS::SHADER_SPATIAL, row_actions);

		ErrorCapture capture;
		EXPECT_EQ(compiler.compile(VS::SHADER_SPATIAL, S(row.code), &row_actions, "res://broken.shader", result), ERR_PARSE_ERROR);
		ASSERT_EQ(capture.prints.size(), size_t(row.lines));
		EXPECT_EQ(capture.prints[0].text, "1 shader_type spatial;");
		EXPECT_EQ(capture.prints[2].text, "3 void fragment() { ALBEDO = 1 }");
		EXPECT_EQ(capture.prints[4].text, "5 uniform float b;");
		if (row.lines == 6) {
			EXPECT_EQ(capture.prints[5].text, "6 ");
		}
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].file, "res://broken.shader");
		EXPECT_EQ(capture.errors[0].line, 3);
		EXPECT_EQ(capture.errors[0].function, "");
		EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_SHADER);
		EXPECT_EQ(capture.errors[0].text, "Invalid arguments to operator '=' :vec3 and int");

		EXPECT_EQ(str(result.fragment_code), "kept");
		EXPECT_TRUE(result.vertex_reads_time);
		ASSERT_EQ(result.code_defines.size(), 1);
		EXPECT_EQ(before.changed(result), std::vector<std::string>{ "vertex_reads_time" });
		EXPECT_EQ(before.uniforms.size(), 1);
	}
}

// The compiler only ever raises flags and stores values: what the shader
// leaves alone keeps the caller's value, and a second compile starts its
// own defines and texts.
TEST_F(ShaderCompilerTest, CallerValuesAndRecompiles) {
	flags.spatial.uses_alpha = true;
	flags.spatial.cull_mode = 0;
	ASSERT_EQ(compile(VS::SHADER_SPATIAL, "shader_type spatial;\nvoid vertex() {\n\tCOLOR = vec4(TIME);\n}\n"), OK);
	EXPECT_TRUE(flags.spatial.uses_alpha);
	EXPECT_EQ(flags.spatial.cull_mode, 0);
	EXPECT_TRUE(code.vertex_reads_time);

	ASSERT_EQ(compile(VS::SHADER_SPATIAL, "shader_type spatial;\nvoid vertex() {\n\tCOLOR = vec4(TIME);\n}\n"), OK);
	ASSERT_EQ(code.code_defines.size(), 1);
	EXPECT_STREQ(code.code_defines[0].get_data(), "#define ENABLE_COLOR_INTERP\n");

	ASSERT_EQ(compile(VS::SHADER_SPATIAL, "shader_type spatial;\nvoid fragment() {\n\tALBEDO = vec3(1.0);\n}\n"), OK);
	EXPECT_TRUE(code.code_defines.empty());
	EXPECT_TRUE(code.vertex_code.empty());
	EXPECT_FALSE(code.vertex_reads_time);
}
