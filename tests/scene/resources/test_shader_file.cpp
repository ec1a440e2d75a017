// ".shader" files: the code as UTF-8 and nothing else, read and written by
// their loader and saver.

#include "scene/resources/material_fixture.h"

#include "support/error_capture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

class ShaderFileTest : public MaterialTest {
protected:
	std::string dir;
	ResourceFormatLoaderShader loader;
	ResourceFormatSaverShader saver;

	void SetUp() override {
		MaterialTest::SetUp();
		char name[] = "/tmp/zelvo-shader-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		dir = name;
	}
	void TearDown() override {
		std::string cmd = "rm -rf '" + dir + "'";
		EXPECT_EQ(system(cmd.c_str()), 0);
		MaterialTest::TearDown();
	}

	String path(const char *p_name) const { return String::utf8((dir + "/" + p_name).c_str()); }
	void write(const char *p_name, const std::string &p_bytes) {
		std::ofstream out(dir + "/" + p_name, std::ios::binary);
		out << p_bytes;
	}
	std::string read(const char *p_name) const {
		std::ifstream in(dir + "/" + p_name, std::ios::binary);
		std::stringstream bytes;
		bytes << in.rdbuf();
		return bytes.str();
	}
	bool exists(const char *p_name) const { return std::ifstream(dir + "/" + p_name).good(); }
};

TEST_F(ShaderFileTest, LoadSkipsAByteOrderMarkAndReadsTheMode) {
	struct Case {
		const char *name;
		std::string bytes;
		const char *code;
		Shader::Mode mode;
	};
	const Case cases[] = {
		{ "bom.shader", "\xEF\xBB\xBF" "shader_type spatial;", "shader_type spatial;", Shader::MODE_SPATIAL },
		{ "canvas.shader", "shader_type canvas_item;\n", "shader_type canvas_item;\n", Shader::MODE_CANVAS_ITEM },
		{ "particles.SHADER", "\xEF\xBB\xBF" "shader_type particles;", "shader_type particles;", Shader::MODE_PARTICLES },
		{ "zero.shader", std::string("shader_type canvas_item;\0tail", 29), "shader_type canvas_item;", Shader::MODE_CANVAS_ITEM },
		{ "empty.shader", "", "", Shader::MODE_SPATIAL },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write(c.name, c.bytes);
		Error err = ERR_BUG;
		Ref<Shader> shader = loader.load(path(c.name), "", &err);
		EXPECT_EQ(err, OK);
		ASSERT_TRUE(shader.is_valid());
		EXPECT_EQ(shader->get_code(), String::utf8(c.code));
		EXPECT_EQ(shader->get_mode(), c.mode);
	}
}

TEST_F(ShaderFileTest, MissingFileIsAFailedLoad) {
	Error err = OK;
	ErrorCapture capture;
	RES res = loader.load(path("missing.shader"), "", &err);
	EXPECT_TRUE(res.is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
}

TEST_F(ShaderFileTest, SaveThenLoadKeepsTheCodeExactly) {
	const char *codes[] = {
		"",
		"shader_type spatial;",
		"shader_type canvas_item;\r\nvoid fragment() {\r\n\tCOLOR = vec4(1.0);\r\n}\r\n\n\n",
		"// \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\nshader_type particles;",
	};
	for (const char *code : codes) {
		SCOPED_TRACE(code);
		Ref<Shader> shader = make_shader(String::utf8(code), List<PropertyInfo>());
		ASSERT_EQ(saver.save(path("out.shader"), shader), OK);
		EXPECT_EQ(read("out.shader"), std::string(code));
		Ref<Shader> back = loader.load(path("out.shader"));
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_code(), String::utf8(code));
	}
}

TEST_F(ShaderFileTest, SaverTakesOnlyShaders) {
	Ref<ShaderMaterial> material;
	material.instance();
	Ref<Shader> shader = make_shader("", List<PropertyInfo>());
	EXPECT_FALSE(saver.recognize(material));
	EXPECT_TRUE(saver.recognize(shader));
	List<String> extensions;
	saver.get_recognized_extensions(material, &extensions);
	EXPECT_TRUE(extensions.empty());
	saver.get_recognized_extensions(shader, &extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "shader");

	ErrorCapture capture;
	EXPECT_EQ(saver.save(path("material.shader"), material), ERR_INVALID_PARAMETER);
	EXPECT_EQ(saver.save(path("null.shader"), RES()), ERR_INVALID_PARAMETER);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' shader.is_null() ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.errors[0].file, "scene/resources/shader.cpp");
	EXPECT_FALSE(exists("material.shader"));
	EXPECT_FALSE(exists("null.shader"));

	// A folder that does not exist: the open error comes back unchanged.
	capture.clear();
	Error err = saver.save(path("no/such/dir.shader"), shader);
	EXPECT_NE(err, OK);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' err ' is true. returned: err" });
}

TEST_F(ShaderFileTest, LoaderTypesPathsByTheirExtension) {
	struct Case {
		const char *path;
		const char *type;
	};
	const Case cases[] = {
		{ "res://a.shader", "Shader" },
		{ "res://a.SHADER", "Shader" },
		{ "res://a.Shader", "Shader" },
		{ "res://a.tres", "" },
		{ "res://shader", "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(loader.get_resource_type(c.path), c.type) << c.path;
	}
	EXPECT_TRUE(loader.handles_type("Shader"));
	EXPECT_FALSE(loader.handles_type("ShaderMaterial"));
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "shader");
}
