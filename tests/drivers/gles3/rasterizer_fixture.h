#ifndef TESTS_DRIVERS_GLES3_RASTERIZER_FIXTURE_H
#define TESTS_DRIVERS_GLES3_RASTERIZER_FIXTURE_H

// The whole GLES3 back end initialised on the test context, with the
// settings it reads registered at their defaults, the test OS's window and
// video mode set to the context's 256x256 window, and helpers that draw
// canvas items into a 2D render target and read them back.

#include "drivers/gles3/rasterizer_gles3.h"
#include "tests/support/gl_test_context.h"

#include <functional>

class Engine;
class ProjectSettings;
class ShaderTypes;

class RasterizerTest : public GLTestFixture {
protected:
	using Item = RasterizerCanvas::Item;

	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;
	RasterizerGLES3 *rasterizer = nullptr;
	RasterizerStorageGLES3 *storage = nullptr;
	RasterizerCanvasGLES3 *canvas = nullptr;
	// The visual server's shader tables, which compiling a material needs.
	ShaderTypes *types = nullptr;

	void SetUp() override;
	void TearDown() override;
	// Runs after the settings exist; a test may change them before.
	void initialize();

	// A transparent 2D render target (RGBA8, so reads are exact).
	RID make_target(int p_width, int p_height, bool p_transparent = true);
	// An RGBA8 texture of p_width x p_height, every texel p_color, with
	// p_flags; p_pixels, when given, sets texels (x, y) by a function.
	RID make_texture(int p_width, int p_height, uint32_t p_flags, const std::function<Color(int, int)> &p_pixels);

	// Binds p_target, clears it to p_clear and draws the item list in one
	// canvas with p_modulate and p_lights, then leaves the target bound.
	void draw(RID p_target, const Color &p_clear, Item *p_items, const Color &p_modulate = Color(1, 1, 1, 1), RasterizerCanvas::Light *p_lights = nullptr, int p_z = 0);
	// The pixel at canvas position (x, y) (y downward) of p_target.
	GLPixel pixel(RID p_target, int p_x, int p_y);

	// A new item at the identity with white modulate, owning p_commands.
	static Item *make_item(std::initializer_list<Item::Command *> p_commands);
	static Item::CommandRect *rect(const Rect2 &p_rect, const Color &p_color, RID p_texture = RID(), uint8_t p_flags = 0);
};

#endif // TESTS_DRIVERS_GLES3_RASTERIZER_FIXTURE_H
