#ifndef TESTS_SCENE_TEXTURE_FIXTURE_H
#define TESTS_SCENE_TEXTURE_FIXTURE_H

// The scene set-up with the picture resources registered, and readers of
// what reached the recording back end: texture calls by name and the
// texture-rectangle commands of canvas items.

#include "../scene_fixture.h"
#include "servers/visual/rasterizer.h"
#include "support/fake_rasterizer.h"

#include <string>
#include <vector>

typedef RasterizerCanvas::Item::CommandRect TextureRectCommand;

class TextureTest : public SceneTest {
protected:
	static void SetUpTestSuite();

	void SetUp() override;

	FakeLog &calls() { return FakeRasterizer::get_last()->calls(); }
	// The arguments of each logged call of p_name, in order.
	std::vector<Array> args_of(const char *p_name);
	// The logged names that start with "texture_".
	std::vector<std::string> texture_calls();

	// The texture-rectangle commands of a canvas item, in order.
	std::vector<TextureRectCommand *> rects(RID p_item);

	// An image of that size and format, bytes counting up from p_first.
	static Ref<Image> image(int p_width, int p_height, Image::Format p_format = Image::FORMAT_RGBA8, int p_first = 0);
};

#endif // TESTS_SCENE_TEXTURE_FIXTURE_H
