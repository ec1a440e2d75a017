// The per-mode tables of processor functions, built-ins and render modes.

#include "test_shader_support.h"

namespace {

using VS = VisualServer;

} // namespace

TEST_F(ShaderTest, ModeTablesHoldTheirBuiltinsAndModes) {
	EXPECT_EQ(ShaderTypes::get_singleton(), &types);
	const struct {
		VS::ShaderMode mode;
		const char *function;
		int builtins;
		bool discard;
	} cases[] = {
		{ VS::SHADER_SPATIAL, "vertex", 19, false },
		{ VS::SHADER_SPATIAL, "fragment", 38, true },
		{ VS::SHADER_SPATIAL, "light", 16, true },
		{ VS::SHADER_CANVAS_ITEM, "vertex", 10, false },
		{ VS::SHADER_CANVAS_ITEM, "fragment", 15, true },
		{ VS::SHADER_CANVAS_ITEM, "light", 16, true },
		{ VS::SHADER_PARTICLES, "vertex", 14, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.mode) + c.function);
		const Map<StringName, SL::FunctionInfo> *functions = types.get_functions(c.mode);
		ASSERT_TRUE(functions->has(c.function));
		EXPECT_EQ((*functions)[c.function].builtin_variables.size(), c.builtins);
		EXPECT_EQ((*functions)[c.function].allows_discard, c.discard);
	}
	EXPECT_EQ(types.get_functions(VS::SHADER_PARTICLES)->size(), 1);
	EXPECT_EQ(types.get_modes(VS::SHADER_SPATIAL)->size(), 26);
	EXPECT_EQ(types.get_modes(VS::SHADER_CANVAS_ITEM)->size(), 8);
	EXPECT_EQ(types.get_modes(VS::SHADER_PARTICLES)->size(), 4);
	EXPECT_TRUE(types.get_modes(VS::SHADER_CANVAS_ITEM)->has("blend_premul_alpha"));
	EXPECT_FALSE(types.get_modes(VS::SHADER_SPATIAL)->has("light_only"));

	std::vector<std::string> names;
	for (const Set<String>::Element *E = types.get_types()->front(); E; E = E->next()) {
		names.push_back(str(E->get()));
	}
	EXPECT_EQ(names, std::vector<std::string>({ "canvas_item", "particles", "spatial" }));
}

TEST_F(ShaderTest, BuiltinsDifferByFunctionAndMode) {
	const auto info = [this](VS::ShaderMode p_mode, const char *p_function, const char *p_name) {
		return (*types.get_functions(p_mode))[p_function].builtin_variables[p_name];
	};
	EXPECT_FALSE(info(VS::SHADER_SPATIAL, "vertex", "VERTEX").read_only);
	EXPECT_TRUE(info(VS::SHADER_SPATIAL, "fragment", "VERTEX").read_only);
	EXPECT_EQ(info(VS::SHADER_SPATIAL, "vertex", "VERTEX").type, SL::TYPE_VEC3);
	EXPECT_EQ(info(VS::SHADER_CANVAS_ITEM, "vertex", "VERTEX").type, SL::TYPE_VEC2);
	EXPECT_FALSE(info(VS::SHADER_SPATIAL, "fragment", "SCREEN_TEXTURE").read_only);
	EXPECT_TRUE(info(VS::SHADER_CANVAS_ITEM, "fragment", "SCREEN_TEXTURE").read_only);
	EXPECT_EQ(info(VS::SHADER_CANVAS_ITEM, "light", "LIGHT_SHADOW").type, SL::TYPE_VEC4);
	EXPECT_EQ(info(VS::SHADER_PARTICLES, "vertex", "NUMBER").type, SL::TYPE_UINT);
}

TEST_F(ShaderTest, UnknownModeGetsEmptyTablesWithoutAddingOne) {
	EXPECT_TRUE(types.get_functions(VS::SHADER_MAX)->empty());
	EXPECT_TRUE(types.get_modes(VS::SHADER_MAX)->empty());
	EXPECT_TRUE(types.get_functions(VS::SHADER_MAX)->empty());
	EXPECT_EQ(types.get_functions(VS::SHADER_SPATIAL)->size(), 3);
}

TEST(ShaderTypes, SingletonClearedOnDestruction) {
	{
		ShaderTypes types;
		EXPECT_EQ(ShaderTypes::get_singleton(), &types);
	}
	EXPECT_EQ(ShaderTypes::get_singleton(), nullptr);
}
