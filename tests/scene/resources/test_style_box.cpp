// The style-box interface, the empty box, the nine-patch texture box and
// the line box.

#include "scene/resources/theme_fixture.h"

#include "support/error_capture.h"

typedef RasterizerCanvas::Item::Command Command;
typedef RasterizerCanvas::Item::CommandNinePatch CommandNinePatch;
typedef RasterizerCanvas::Item::CommandRect CommandRect;

// --- Interface and empty box ---

TEST_F(ThemeTest, EmptyBoxReservesNothingAndDrawsNothing) {
	Ref<StyleBoxEmpty> box;
	box.instance();
	EXPECT_EQ(box->get_minimum_size(), Size2(0, 0));
	EXPECT_EQ(box->get_offset(), Point2(0, 0));
	EXPECT_EQ(box->get_center_size(), Size2(0, 0));
	EXPECT_TRUE(box->test_mask(Point2(-1000, 5000), Rect2(0, 0, 10, 10)));
	box->draw(canvas_item, Rect2(0, 0, 10, 10));
	EXPECT_TRUE(commands().empty());
	EXPECT_EQ(box->get_base_extension(), "stylebox");
	EXPECT_EQ(box->get_save_class(), "StyleBox");
}

TEST_F(ThemeTest, ContentMarginOverridesTheBoxesOwnUnlessNegative) {
	// A line box's own margin is its thickness, here 5.
	struct Case {
		float content;
		float effective;
	};
	const Case cases[] = { { -1, 5 }, { -0.5f, 5 }, { 0, 0 }, { 3, 3 }, { 12, 12 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.content);
		Ref<StyleBoxLine> box;
		box.instance();
		box->set_thickness(5);
		box->set_default_margin(MARGIN_TOP, c.content);
		EXPECT_EQ(box->get_default_margin(MARGIN_TOP), c.content);
		EXPECT_EQ(box->get_margin(MARGIN_TOP), c.effective);
		EXPECT_EQ(box->get_margin(MARGIN_LEFT), 5);
		EXPECT_EQ(box->get_minimum_size(), Size2(10, 5 + c.effective));
		EXPECT_EQ(box->get_offset(), Point2(5, c.effective));
	}
}

TEST_F(ThemeTest, SideIndexOutsideTheFourSidesIsRefused) {
	Ref<StyleBoxEmpty> box;
	box.instance();
	changes->watch(box.ptr());
	ErrorCapture capture;
	box->set_default_margin(Margin(4), 3);
	EXPECT_EQ(box->get_default_margin(Margin(6)), 0);
	EXPECT_EQ(box->get_margin(Margin(4)), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_margin=4 out of size (4=4)",
									   "Index p_margin=6 out of size (4=4)",
									   "Index p_margin=4 out of size (4=4)",
							   }));
	EXPECT_EQ(changes->count, 0);
	EXPECT_EQ(box->get_minimum_size(), Size2(0, 0));
}

// --- Texture box ---

TEST_F(ThemeTest, TextureBoxDrawsOneNinePatchGrownByTheExpandMargins) {
	Ref<ImageTexture> texture = make_texture(32, 16);
	Ref<ImageTexture> normal = make_texture(32, 16);
	Ref<StyleBoxTexture> box;
	box.instance();
	box->set_texture(texture);
	box->set_normal_map(normal);
	box->set_expand_margin_size_all(4);
	box->set_margin_size(MARGIN_LEFT, 1);
	box->set_margin_size(MARGIN_TOP, 2);
	box->set_margin_size(MARGIN_RIGHT, 3);
	box->set_margin_size(MARGIN_BOTTOM, 4);
	box->set_modulate(Color(1, 0.5, 0.25, 0.75));
	box->set_draw_center(false);
	box->set_region_rect(Rect2(2, 2, 20, 10));

	box->draw(canvas_item, Rect2(10, 10, 100, 50));
	CommandNinePatch *np = only_command<CommandNinePatch>(Command::TYPE_NINEPATCH);
	ASSERT_NE(np, nullptr);
	EXPECT_EQ(np->rect, Rect2(6, 6, 108, 58));
	EXPECT_EQ(np->source, Rect2(2, 2, 20, 10));
	EXPECT_EQ(np->texture, texture->get_rid());
	EXPECT_EQ(np->normal_map, normal->get_rid());
	const float expected[4] = { 1, 2, 3, 4 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(np->margin[i], expected[i]) << i;
	}
	EXPECT_EQ(np->color, Color(1, 0.5, 0.25, 0.75));
	EXPECT_FALSE(np->draw_center);
}

TEST_F(ThemeTest, TextureBoxPassesTheAxisModesThrough) {
	const VisualServer::NinePatchAxisMode modes[] = { VisualServer::NINE_PATCH_STRETCH, VisualServer::NINE_PATCH_TILE, VisualServer::NINE_PATCH_TILE_FIT };
	Ref<ImageTexture> texture = make_texture(8, 8);
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		clear_canvas_item();
		Ref<StyleBoxTexture> box;
		box.instance();
		box->set_texture(texture);
		box->set_h_axis_stretch_mode(StyleBoxTexture::AxisStretchMode(i));
		box->set_v_axis_stretch_mode(StyleBoxTexture::AxisStretchMode(2 - i));
		box->draw(canvas_item, Rect2(0, 0, 10, 10));
		CommandNinePatch *np = only_command<CommandNinePatch>(Command::TYPE_NINEPATCH);
		ASSERT_NE(np, nullptr);
		EXPECT_EQ(np->axis_x, modes[i]);
		EXPECT_EQ(np->axis_y, modes[2 - i]);
	}
}

TEST_F(ThemeTest, TextureBoxTextureChangesResetTheRegionAndSignalInOrder) {
	Ref<ImageTexture> texture = make_texture(32, 16);
	Ref<StyleBoxTexture> box;
	box.instance();
	signals->watch(box.ptr(), "texture_changed");
	signals->watch(box.ptr(), "changed");

	// Something that is not a texture, while none is held: nothing.
	box->set_texture(Ref<StyleBoxFlat>(memnew(StyleBoxFlat)));
	EXPECT_TRUE(signals->names.empty());

	box->set_region_rect(Rect2(1, 1, 2, 2));
	signals->names.clear();
	box->set_texture(texture);
	EXPECT_EQ(box->get_region_rect(), Rect2(0, 0, 32, 16));
	EXPECT_EQ(signals->names, (std::vector<std::string>{ "texture_changed", "changed" }));

	// The same texture again keeps a region set in between and is silent.
	box->set_region_rect(Rect2(4, 4, 8, 8));
	signals->names.clear();
	box->set_texture(texture);
	EXPECT_EQ(box->get_region_rect(), Rect2(4, 4, 8, 8));
	EXPECT_TRUE(signals->names.empty());

	// Releasing the texture leaves an empty region.
	box->set_texture(Ref<Resource>());
	EXPECT_TRUE(box->get_texture().is_null());
	EXPECT_EQ(box->get_region_rect(), Rect2(0, 0, 0, 0));
	EXPECT_EQ(signals->names, (std::vector<std::string>{ "texture_changed", "changed" }));
}

TEST_F(ThemeTest, TextureBoxUnchangedRegionOrModulateIsSilent) {
	Ref<StyleBoxTexture> box;
	box.instance();
	changes->watch(box.ptr());
	box->set_region_rect(Rect2());
	box->set_modulate(Color(1, 1, 1, 1));
	EXPECT_EQ(changes->count, 0);
	box->set_region_rect(Rect2(0, 0, 0, 1));
	box->set_modulate(Color(1, 1, 1, 0.5));
	EXPECT_EQ(changes->count, 2);
	// Every other setter emits, also with the value it already has.
	box->set_draw_center(true);
	box->set_margin_size(MARGIN_LEFT, 0);
	box->set_expand_margin_size(MARGIN_LEFT, 0);
	box->set_h_axis_stretch_mode(StyleBoxTexture::AXIS_STRETCH_MODE_STRETCH);
	EXPECT_EQ(changes->count, 6);
}

TEST_F(ThemeTest, TextureBoxSizesComeFromItsTextureMargins) {
	Ref<StyleBoxTexture> box;
	box.instance();
	box->set_margin_size(MARGIN_LEFT, 3);
	box->set_margin_size(MARGIN_TOP, 4);
	box->set_margin_size(MARGIN_RIGHT, 5);
	box->set_margin_size(MARGIN_BOTTOM, 6);
	// No texture: nothing drawn, no centre, the margins still count.
	box->draw(canvas_item, Rect2(0, 0, 50, 50));
	EXPECT_TRUE(commands().empty());
	EXPECT_EQ(box->get_center_size(), Size2(0, 0));
	EXPECT_EQ(box->get_minimum_size(), Size2(8, 10));
	EXPECT_EQ(box->get_offset(), Point2(3, 4));

	box->set_texture(make_texture(32, 16));
	EXPECT_EQ(box->get_center_size(), Size2(24, 6));
	box->set_default_margin(MARGIN_LEFT, 1);
	EXPECT_EQ(box->get_margin_size(MARGIN_LEFT), 3);
	EXPECT_EQ(box->get_margin(MARGIN_LEFT), 1);
	EXPECT_EQ(box->get_center_size(), Size2(26, 6));
}

TEST_F(ThemeTest, TextureBoxSideIndexOutsideTheFourSidesIsRefused) {
	Ref<StyleBoxTexture> box;
	box.instance();
	changes->watch(box.ptr());
	ErrorCapture capture;
	box->set_expand_margin_size(Margin(4), 2);
	EXPECT_EQ(box->get_expand_margin_size(Margin(5)), 0);
	box->set_margin_size(Margin(6), 2);
	EXPECT_EQ(box->get_margin_size(Margin(4)), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_expand_margin=4 out of size (4=4)",
									   "Index p_expand_margin=5 out of size (4=4)",
									   "Index p_margin=6 out of size (4=4)",
									   "Index p_margin=4 out of size (4=4)",
							   }));
	EXPECT_EQ(changes->count, 0);
}

// --- Line box ---

TEST_F(ThemeTest, LineBoxFillsOneTruncatedRectangle) {
	struct Case {
		bool vertical;
		int thickness;
		float grow;
		Rect2 rect;
		Rect2 expected;
	};
	const Case cases[] = {
		{ false, 1, 1, Rect2(10.7, 20.9, 100.5, 8), Rect2(9, 20, 102, 1) },
		{ true, 3, 0, Rect2(0, 0, 40, 30), Rect2(0, 0, 3, 30) },
		{ false, 2, 2.5, Rect2(10, 4, 50, 8), Rect2(7, 4, 55, 2) },
		{ true, 1, -2, Rect2(3.9, 5.5, 8, 20.2), Rect2(3, 7, 1, 16) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.expected.position.x << "," << c.expected.position.y);
		clear_canvas_item();
		Ref<StyleBoxLine> box;
		box.instance();
		box->set_vertical(c.vertical);
		box->set_thickness(c.thickness);
		box->set_grow(c.grow);
		box->draw(canvas_item, c.rect);
		CommandRect *rect = only_command<CommandRect>(Command::TYPE_RECT);
		ASSERT_NE(rect, nullptr);
		EXPECT_EQ(rect->rect, c.expected);
		EXPECT_EQ(rect->modulate, Color(0, 0, 0, 1));
	}
}

TEST_F(ThemeTest, LineBoxVerticalIsTheOneSilentSetter) {
	Ref<StyleBoxLine> box;
	box.instance();
	changes->watch(box.ptr());
	box->set_vertical(true);
	EXPECT_EQ(changes->count, 0);
	box->set_color(Color(1, 0, 0));
	box->set_thickness(4);
	box->set_grow(0);
	EXPECT_EQ(changes->count, 3);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(box->get_margin(Margin(i)), 4);
	}
}
