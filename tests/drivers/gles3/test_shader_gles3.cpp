#include "drivers/gles3/shader_gles3.h"
#include "drivers/gles3/shaders/canvas.glsl.gen.h"
#include "drivers/gles3/shaders/canvas_shadow.glsl.gen.h"
#include "drivers/gles3/shaders/copy.glsl.gen.h"

#include "tests/support/error_capture.h"
#include "tests/support/gl_test_context.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace {

// A small program with every marker, a sampler on the last unit and a
// uniform block, wrapped by hand so the tests reach the wrapper's state.
class TestShaderGLES3 : public ShaderGLES3 {
public:
	enum { COND_A, COND_B, COND_C, COND_D };
	enum { TINT, OFFSET };

	String get_shader_name() const override { return "TestShaderGLES3"; }

	void init() override {
		static const char *defines[] = { "#define COND_A\n", "#define COND_B\n", "#define COND_C\n", "#define COND_D\n" };
		static const char *uniforms[] = { "tint", "offset" };
		static const AttributePair attributes[] = { { "vertex", 0 } };
		static const TexUnitPair units[] = { { "last_unit", -1 }, { "first_unit", 0 } };
		static const UBOPair blocks[] = { { "TestData", 1 } };
		setup(defines, 4, uniforms, 2, attributes, 1, units, 2, blocks, 1, nullptr, 0, vertex_text, fragment_text, 1, 20);
	}

	const char *vertex_text = "layout(location = 0) in vec2 vertex;\n"
							  "uniform vec2 offset;\n"
							  "\nMATERIAL_UNIFORMS\n"
							  "\nVERTEX_SHADER_GLOBALS\n"
							  "void main() {\n"
							  "\nVERTEX_SHADER_CODE\n"
							  "\tgl_Position = vec4(vertex + offset, 0.0, 1.0);\n"
							  "}\n";
	const char *fragment_text = "uniform vec4 tint;\n"
								"uniform sampler2D last_unit;\n"
								"uniform sampler2D first_unit;\n"
								"layout(std140) uniform TestData { vec4 extra; };\n"
								"\nMATERIAL_UNIFORMS\n"
								"\nFRAGMENT_SHADER_GLOBALS\n"
								"out vec4 frag_color;\n"
								"void main() {\n"
								"\tvec4 color = tint + (extra + texture(last_unit, vec2(0.0)) + texture(first_unit, vec2(0.0))) * 0.001;\n"
								"\nLIGHT_SHADER_CODE\n"
								"\nFRAGMENT_SHADER_CODE\n"
								"\tfrag_color = color;\n"
								"}\n";

	void set_conditional(int p_which, bool p_value) { _set_conditional(p_which, p_value); }
	int uniform(int p_which) const { return _get_uniform(p_which); }
	int cached_versions() const { return version_cache.size(); }
	GLuint current_program() const { return version ? version->id : 0; }
	const CharString &vertex_piece(int p_index) const { return vertex_pieces[p_index]; }
	const CharString &fragment_piece(int p_index) const { return fragment_pieces[p_index]; }
	std::vector<std::string> head(uint32_t p_bits) const {
		VersionKey key;
		key.conditional_bits = p_bits;
		Vector<const char *> list;
		_assemble_head(key, nullptr, list);
		return std::vector<std::string>(list.ptr(), list.ptr() + list.size());
	}
	void set_sources(const char *p_vertex, const char *p_fragment) {
		vertex_text = p_vertex;
		fragment_text = p_fragment;
	}
};

class ShaderGLES3Test : public GLTestFixture {
protected:
	TestShaderGLES3 shader;

	void SetUp() override {
		GLTestFixture::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		shader.init();
	}
	void TearDown() override {
		shader.unbind();
		GLTestFixture::TearDown();
	}

	static GLint current_program() {
		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		return program;
	}

	// A material code entry with the given fragment code and nothing else.
	uint32_t material(const String &p_fragment_code) {
		uint32_t id = shader.create_custom_shader();
		shader.set_custom_shader_code(id, "", "", p_fragment_code, "", "", "", Vector<StringName>(), Vector<CharString>());
		return id;
	}
};

std::string str(const CharString &p_text) {
	return p_text.get_data() ? std::string(p_text.get_data()) : std::string();
}

} // namespace

TEST_F(ShaderGLES3Test, SecondBindWithoutChangeMakesNoGLCall) {
	EXPECT_TRUE(shader.bind());
	EXPECT_EQ(current_program(), GLint(shader.current_program()));
	glUseProgram(0);
	// Had bind touched GL, the program would be in use again.
	EXPECT_FALSE(shader.bind());
	EXPECT_EQ(current_program(), 0);
	EXPECT_EQ(ShaderGLES3::get_active(), &shader);
}

TEST_F(ShaderGLES3Test, EachConditionalVersionIsCompiledOnce) {
	GLuint programs[2][2] = {};
	for (int round = 0; round < 2; round++) {
		shader.set_conditional(TestShaderGLES3::COND_B, true);
		EXPECT_TRUE(shader.bind());
		programs[round][0] = shader.current_program();
		shader.set_conditional(TestShaderGLES3::COND_B, false);
		EXPECT_TRUE(shader.bind());
		programs[round][1] = shader.current_program();
	}
	EXPECT_NE(programs[0][0], 0u);
	EXPECT_NE(programs[0][0], programs[0][1]);
	EXPECT_EQ(programs[1][0], programs[0][0]);
	EXPECT_EQ(programs[1][1], programs[0][1]);
	EXPECT_EQ(shader.cached_versions(), 2);
}

TEST_F(ShaderGLES3Test, HeadHoldsOneEntryPerConditional) {
	shader.add_custom_define("#define MAX_LIGHTS 4\n");
	const std::vector<std::string> expected = { "#version 330\n", "#define GLES_OVER_GL\n", "#define MAX_LIGHTS 4\n",
		"#define COND_A\n", "", "#define COND_C\n", "" };
	EXPECT_EQ(shader.head(0b0101), expected);
}

TEST_F(ShaderGLES3Test, SourcesAreCutAtTheMarkers) {
	EXPECT_EQ(str(shader.vertex_piece(0)), "layout(location = 0) in vec2 vertex;\nuniform vec2 offset;\n");
	EXPECT_EQ(str(shader.vertex_piece(1)), "\n");
	EXPECT_EQ(str(shader.vertex_piece(2)), "\nvoid main() {\n");
	EXPECT_EQ(str(shader.fragment_piece(3)), "\n");
	EXPECT_EQ(str(shader.fragment_piece(4)), "\n\tfrag_color = color;\n}\n");

	// Without markers the whole section is piece 0 and the rest are empty,
	// yet custom code still goes in between, in order.
	TestShaderGLES3 plain;
	plain.set_sources("layout(location = 0) in vec2 vertex;\nvoid main() { gl_Position = vec4(vertex, 0.0, 1.0); }\n",
			"out vec4 frag_color;\nvoid main() { frag_color = vec4(1.0); }\n");
	plain.init();
	EXPECT_EQ(str(plain.vertex_piece(1)), "");
	EXPECT_EQ(str(plain.vertex_piece(3)), "");
	EXPECT_EQ(str(plain.fragment_piece(0)), "out vec4 frag_color;\nvoid main() { frag_color = vec4(1.0); }\n");
	uint32_t id = plain.create_custom_shader();
	plain.set_custom_shader_code(id, "", "", "", "", "", "uniform float unused_by_both;\n", Vector<StringName>(), Vector<CharString>());
	plain.set_custom_shader(id);
	EXPECT_TRUE(plain.bind());
	EXPECT_NE(plain.current_program(), 0u);
	plain.unbind();
}

TEST_F(ShaderGLES3Test, UnitsAndBlocksAreAssignedAfterLinking) {
	ASSERT_TRUE(shader.bind());
	GLint units = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	GLuint program = shader.current_program();
	GLint value = -5;
	glGetUniformiv(program, glGetUniformLocation(program, "last_unit"), &value);
	EXPECT_EQ(value, units - 1);
	glGetUniformiv(program, glGetUniformLocation(program, "first_unit"), &value);
	EXPECT_EQ(value, 0);
	GLint binding = -1;
	glGetActiveUniformBlockiv(program, glGetUniformBlockIndex(program, "TestData"), GL_UNIFORM_BLOCK_BINDING, &binding);
	EXPECT_EQ(binding, 1);
	EXPECT_EQ(shader.uniform(TestShaderGLES3::TINT), glGetUniformLocation(program, "tint"));
}

TEST_F(ShaderGLES3Test, UniformChecksReportExactly) {
	ErrorCapture capture;
	EXPECT_EQ(shader.uniform(TestShaderGLES3::TINT), -1);
	EXPECT_EQ(capture.last().text, "Condition ' !version ' is true. returned: -1");
	ASSERT_TRUE(shader.bind());
	capture.clear();
	EXPECT_EQ(shader.uniform(2), -1);
	EXPECT_EQ(capture.last().text, "Index p_which=2 out of size (uniform_count=2)");
	capture.clear();
	shader._set_uniform_variant(shader.uniform(TestShaderGLES3::TINT), "red");
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Method/Function Failed." });
}

TEST_F(ShaderGLES3Test, VariantUploadsFollowTheirTypes) {
	ASSERT_TRUE(shader.bind());
	GLuint program = shader.current_program();
	int tint = shader.uniform(TestShaderGLES3::TINT);
	int offset = shader.uniform(TestShaderGLES3::OFFSET);
	shader._set_uniform_variant(tint, Color(0.25, 0.5, 0.75, 1));
	shader._set_uniform_variant(offset, Vector2(3, -4));
	shader._set_uniform_variant(-1, Color()); // no location: nothing
	float v[4] = {};
	glGetUniformfv(program, tint, v);
	EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{ 0.25f, 0.5f, 0.75f, 1.0f }));
	glGetUniformfv(program, offset, v);
	EXPECT_EQ(std::vector<float>(v, v + 2), (std::vector<float>{ 3.0f, -4.0f }));
}

TEST_F(ShaderGLES3Test, BrokenFragmentCodeIsListedReportedTwiceAndNotRetried) {
	uint32_t id = material("this is not glsl;\n");
	shader.set_conditional(TestShaderGLES3::COND_A, true);
	shader.set_custom_shader(id);
	ErrorCapture capture;
	EXPECT_FALSE(shader.bind());

	ASSERT_FALSE(capture.prints.empty());
	EXPECT_EQ(capture.prints[0].text, "1: #version 330");
	EXPECT_EQ(capture.prints[1].text, "2: #define GLES_OVER_GL");
	EXPECT_EQ(capture.prints[2].text, "3: #define COND_A");
	EXPECT_EQ(capture.prints[3].text, "4: precision highp float;");
	bool listed = false;
	for (const CapturedLine &line : capture.prints) {
		listed = listed || line.text.find(": this is not glsl;") != std::string::npos;
	}
	EXPECT_TRUE(listed);

	std::vector<std::string> texts = capture.texts();
	ASSERT_EQ(texts.size(), 4u);
	const std::string prefix = "TestShaderGLES3: Fragment Program Compilation Failed:\n";
	EXPECT_EQ(texts[0].substr(0, prefix.size()), prefix);
	EXPECT_GT(texts[0].size(), prefix.size()); // the driver's log follows
	EXPECT_EQ(capture.errors[0].function, "_display_error_with_code");
	EXPECT_EQ(texts[1], texts[0]);
	EXPECT_EQ(texts[2], "Method/Function Failed, returning: __null");
	EXPECT_EQ(texts[3], "Condition ' !version ' is true. returned: false");

	// The failure is kept: binding again compiles nothing and still fails.
	capture.clear();
	EXPECT_FALSE(shader.bind());
	EXPECT_TRUE(capture.prints.empty());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !version ' is true. returned: false" });

	// A new revision of the code is tried again.
	shader.set_custom_shader_code(id, "", "", "color.r = 1.0;\n", "", "", "", Vector<StringName>(), Vector<CharString>());
	EXPECT_TRUE(shader.bind());
}

TEST_F(ShaderGLES3Test, NewRevisionRebuildsTheVersionInPlace) {
	uint32_t id = material("color.g = 1.0;\n");
	shader.set_custom_shader(id);
	ASSERT_TRUE(shader.bind());
	GLuint old_program = shader.current_program();
	shader.set_custom_shader_code(id, "", "", "color.b = 1.0;\n", "", "", "", Vector<StringName>(), Vector<CharString>());
	// Same key: the early return holds until something forces a lookup.
	EXPECT_FALSE(shader.bind());
	shader.unbind();
	EXPECT_TRUE(shader.bind());
	EXPECT_FALSE(glIsProgram(old_program));
	EXPECT_EQ(shader.cached_versions(), 1);
}

TEST_F(ShaderGLES3Test, MaterialTexturesStartAtTheBaseUnit) {
	uint32_t id = shader.create_custom_shader();
	Vector<StringName> textures;
	textures.push_back("m_albedo");
	textures.push_back("m_normal");
	shader.set_custom_shader_code(id, "", "", "color += texture(m_albedo, vec2(0.0)) + texture(m_normal, vec2(0.0));\n", "", "",
			"uniform sampler2D m_albedo;\nuniform sampler2D m_normal;\n", textures, Vector<CharString>());
	shader.set_base_material_tex_index(2);
	shader.set_custom_shader(id);
	ASSERT_TRUE(shader.bind());
	GLuint program = shader.current_program();
	GLint unit = -1;
	glGetUniformiv(program, glGetUniformLocation(program, "m_normal"), &unit);
	EXPECT_EQ(unit, 3);
}

TEST_F(ShaderGLES3Test, CustomCodeIdsAndRelease) {
	EXPECT_EQ(material("color.r = 1.0;\n"), 1u);
	uint32_t second = material("color.g = 1.0;\n");
	EXPECT_EQ(second, 2u);

	shader.set_custom_shader(second);
	ASSERT_TRUE(shader.bind());
	shader.set_conditional(TestShaderGLES3::COND_D, true);
	ASSERT_TRUE(shader.bind());
	GLuint last = shader.current_program();
	shader.set_custom_shader(0);
	ASSERT_TRUE(shader.bind());
	EXPECT_EQ(shader.cached_versions(), 3);

	// Freeing the code deletes both of its versions, not the plain one.
	shader.free_custom_shader(second);
	EXPECT_FALSE(glIsProgram(last));
	EXPECT_EQ(shader.cached_versions(), 1);

	ErrorCapture capture;
	shader.free_custom_shader(second);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !custom_code_map.has(p_code_id) ' is true." });

	shader.clear_caches();
	EXPECT_EQ(shader.cached_versions(), 0);
	EXPECT_EQ(shader.create_custom_shader(), 1u);
}

TEST_F(ShaderGLES3Test, SetupIsRefusedWhileAVersionIsCurrent) {
	ASSERT_TRUE(shader.bind());
	ErrorCapture capture;
	shader.init();
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' version ' is true." });
}

// The generated copy program: every conditional alone compiles, and its
// uniform setters refuse to write into another program.
TEST_F(ShaderGLES3Test, GeneratedCopyProgramCompilesEveryConditional) {
	CopyShaderGLES3 copy;
	copy.init();
	EXPECT_EQ(copy.get_shader_name(), "CopyShaderGLES3");
	ErrorCapture capture;
	for (int c = CopyShaderGLES3::USE_COPY_SECTION; c <= CopyShaderGLES3::GAUSSIAN_VERTICAL; c++) {
		SCOPED_TRACE(c);
		copy.set_conditional(CopyShaderGLES3::Conditionals(c), true);
		EXPECT_TRUE(copy.bind());
		copy.set_conditional(CopyShaderGLES3::Conditionals(c), false);
	}
	EXPECT_TRUE(capture.errors.empty());

	copy.set_conditional(CopyShaderGLES3::USE_MULTIPLIER, true);
	copy.bind();
	copy.set_uniform(CopyShaderGLES3::MULTIPLIER, 0.5f);
	ASSERT_TRUE(shader.bind());
	copy.set_uniform(CopyShaderGLES3::MULTIPLIER, 2.0f);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' get_active()!=this ' is true." });
	copy.unbind();
}

namespace {

template <class T>
std::vector<std::string> compile_each(T &p_shader, int p_count, const std::vector<std::vector<int>> &p_sets) {
	std::vector<std::string> failures;
	std::vector<std::vector<int>> sets = p_sets;
	for (int c = 0; c < p_count; c++) {
		sets.push_back({ c });
	}
	for (const std::vector<int> &set : sets) {
		for (int c : set) {
			p_shader.set_conditional(typename T::Conditionals(c), true);
		}
		if (!p_shader.bind()) {
			failures.push_back(std::to_string(set[0]) + (set.size() > 1 ? "+" : ""));
		}
		for (int c : set) {
			p_shader.set_conditional(typename T::Conditionals(c), false);
		}
	}
	p_shader.unbind();
	return failures;
}

} // namespace

// Every conditional compiles alone, and so do the sets the renderer uses.
TEST_F(ShaderGLES3Test, CanvasProgramsCompileTheirVersions) {
	CanvasShaderGLES3 canvas;
	canvas.init();
	EXPECT_EQ(canvas.get_shader_name(), "CanvasShaderGLES3");
	using C = CanvasShaderGLES3;
	const std::vector<std::vector<int>> sets = {
		{ C::USE_TEXTURE_RECT, C::USE_NINEPATCH },
		{ C::USE_INSTANCING, C::USE_INSTANCE_CUSTOM, C::USE_PARTICLES },
		{ C::USE_LIGHTING, C::USE_SHADOWS, C::SHADOW_FILTER_PCF13, C::SHADOW_USE_GRADIENT },
		{ C::USE_LIGHTING, C::USE_SHADOWS, C::USE_RGBA_SHADOWS, C::SHADOW_FILTER_PCF5, C::USE_TEXTURE_RECT },
	};
	EXPECT_EQ(compile_each(canvas, C::SHADOW_FILTER_PCF13 + 1, sets), std::vector<std::string>());

	CanvasShadowShaderGLES3 shadow;
	shadow.init();
	EXPECT_EQ(shadow.get_shader_name(), "CanvasShadowShaderGLES3");
	EXPECT_EQ(compile_each(shadow, 1, {}), std::vector<std::string>());
}

// Material code lands at the markers with the defines it brings.
TEST_F(ShaderGLES3Test, CanvasProgramTakesMaterialCode) {
	CanvasShaderGLES3 canvas;
	canvas.init();
	canvas.set_base_material_tex_index(2);
	uint32_t id = canvas.create_custom_shader();
	Vector<StringName> textures;
	textures.push_back("m_tint_tex");
	Vector<CharString> defines;
	for (const char *d : { "#define USE_MATERIAL\n", "#define COLOR_USED\n", "#define NORMALMAP_USED\n", "#define SCREEN_UV_USED\n",
				 "#define SCREEN_TEXTURE_USED\n", "#define USE_LIGHT_SHADER_CODE\n" }) {
		defines.push_back(String(d).utf8());
	}
	canvas.set_custom_shader_code(id, "src_vtx *= m_scale;\n", "float m_scale_of(float v) { return v; }\n",
			"color = texture(m_tint_tex, uv) * m_tint + texture(screen_texture, screen_uv);\nnormal_map = vec3(0.5);\n",
			"light *= 0.5;\n", "uniform sampler2D m_tint_tex;\nvec4 m_shade(vec4 c) { return c; }\n", "vec4 m_tint;\nfloat m_scale;\n", textures, defines);
	canvas.set_custom_shader(id);
	canvas.set_conditional(CanvasShaderGLES3::USE_LIGHTING, true);
	ErrorCapture capture;
	ASSERT_TRUE(canvas.bind());
	EXPECT_TRUE(capture.errors.empty());
	GLint program = 0, unit = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	glGetUniformiv(program, glGetUniformLocation(program, "m_tint_tex"), &unit);
	EXPECT_EQ(unit, 2);
	GLint units = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	glGetUniformiv(program, glGetUniformLocation(program, "screen_texture"), &unit);
	EXPECT_EQ(unit, units - 3);
	canvas.unbind();
}

namespace {

// Draws texture rectangles with the canvas program on the window, in pixel
// coordinates with y up, over a 30x30 texture whose texels encode their own
// column (red = 8 x column) and row (green = 8 x row).
class CanvasDrawTest : public ShaderGLES3Test {
protected:
	CanvasShaderGLES3 canvas;
	GLuint texture = 0, ubo = 0, quad = 0;

	void SetUp() override {
		ShaderGLES3Test::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		canvas.init();
		std::vector<uint8_t> texels(30 * 30 * 4);
		for (int y = 0; y < 30; y++) {
			for (int x = 0; x < 30; x++) {
				uint8_t *t = &texels[(y * 30 + x) * 4];
				t[0] = uint8_t(x * 8);
				t[1] = uint8_t(y * 8);
				t[2] = 0;
				t[3] = 255;
			}
		}
		glGenTextures(1, &texture);
		glBindTexture(GL_TEXTURE_2D, texture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 30, 30, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

		// CanvasItemData: the projection from window pixels, then the time.
		float block[20] = {};
		block[0] = 2.0f / WINDOW_WIDTH;
		block[5] = 2.0f / WINDOW_HEIGHT;
		block[10] = 1;
		block[12] = -1;
		block[13] = -1;
		block[15] = 1;
		glGenBuffers(1, &ubo);
		glBindBuffer(GL_UNIFORM_BUFFER, ubo);
		glBufferData(GL_UNIFORM_BUFFER, sizeof(block), block, GL_STATIC_DRAW);
		glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);

		const float corners[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
		glGenBuffers(1, &quad);
		glBindBuffer(GL_ARRAY_BUFFER, quad);
		glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
		glEnableVertexAttribArray(0);
		glVertexAttrib4f(3, 1, 1, 1, 1);
		glClearColor(0, 0, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
	}

	void TearDown() override {
		if (quad) {
			glDisableVertexAttribArray(0);
			glDeleteBuffers(1, &quad);
			glDeleteBuffers(1, &ubo);
			glDeleteTextures(1, &texture);
		}
		canvas.unbind();
		ShaderGLES3Test::TearDown();
	}

	void draw(const Color &p_dst, const Color &p_src) {
		canvas.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, true);
		canvas.bind();
		canvas.set_uniform(CanvasShaderGLES3::DST_RECT, p_dst);
		canvas.set_uniform(CanvasShaderGLES3::SRC_RECT, p_src);
		canvas.set_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE, Vector2(1.0f / 30, 1.0f / 30));
		canvas.set_uniform(CanvasShaderGLES3::MODELVIEW_MATRIX, Transform2D());
		canvas.set_uniform(CanvasShaderGLES3::EXTRA_MATRIX, Transform2D());
		canvas.set_uniform(CanvasShaderGLES3::FINAL_MODULATE, Color(1, 1, 1, 1));
		canvas.set_uniform(CanvasShaderGLES3::NP_MARGINS, Color(10, 10, 10, 10));
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, texture);
		glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	}

	// The texel column and row a window pixel shows.
	static std::pair<int, int> texel_at(int p_x, int p_y) {
		GLPixel p = read_pixel(p_x, p_y);
		return { p.r / 8, p.g / 8 };
	}
};

} // namespace

// The borders of a nine-patch map 1:1; the middle stretches or tiles.
TEST_F(CanvasDrawTest, NinePatchMapsBordersAndMiddle) {
	struct Case {
		const char *mode;
		int repeat;
		int middle_column; // at 25.5 pixels into the 100-pixel patch
	};
	for (const Case &c : { Case{ "stretch", 0, 11 }, Case{ "tile", 1, 15 }, Case{ "tile fit", 2, 15 } }) {
		SCOPED_TRACE(c.mode);
		canvas.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, true);
		canvas.set_conditional(CanvasShaderGLES3::USE_NINEPATCH, true);
		canvas.bind();
		canvas.set_uniform(CanvasShaderGLES3::NP_REPEAT_H, c.repeat);
		canvas.set_uniform(CanvasShaderGLES3::NP_REPEAT_V, c.repeat);
		canvas.set_uniform(CanvasShaderGLES3::NP_DRAW_CENTER, true);
		draw(Color(20, 20, 100, 100), Color(0, 0, 1, 1));
		EXPECT_EQ(texel_at(25, 25), std::make_pair(5, 5));
		EXPECT_EQ(texel_at(115, 115), std::make_pair(25, 25));
		EXPECT_EQ(texel_at(45, 25), std::make_pair(c.middle_column, 5));
		EXPECT_EQ(read_pixel(45, 45).a, 255);
	}
	// Without the centre only the middle on both axes is transparent.
	canvas.set_uniform(CanvasShaderGLES3::NP_DRAW_CENTER, false);
	draw(Color(20, 20, 100, 100), Color(0, 0, 1, 1));
	EXPECT_EQ(read_pixel(45, 45).a, 0);
	EXPECT_EQ(read_pixel(45, 25).a, 255);
}

// A negative source width mirrors the rectangle.
TEST_F(CanvasDrawTest, NegativeSourceWidthMirrors) {
	draw(Color(150, 150, 30, 30), Color(0, 0, -1, 1));
	EXPECT_EQ(texel_at(150, 152), std::make_pair(29, 2));
	EXPECT_EQ(texel_at(179, 152), std::make_pair(0, 2));
	draw(Color(100, 150, 30, 30), Color(0, 0, 1, 1));
	EXPECT_EQ(texel_at(100, 152), std::make_pair(0, 2));
}
