// Sprite: the rectangles it draws for whole textures, sheets and regions,
// its setters' reports and signals, the editing rectangle and the
// pixel-exact hit test.

#include "scene/2d/sprite.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/image.h"
#include "scene/2d/canvas_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <functional>

namespace {

using Command = RasterizerCanvas::Item::Command;
using CommandRect = RasterizerCanvas::Item::CommandRect;

// A texture that hands back a picture of its own, as a texture of a real
// renderer does; the recording back end keeps no pixels.
class PictureTexture : public Texture {
	ZVCLASS(PictureTexture, Texture);

public:
	Ref<Image> image;
	uint32_t flags = 0;

	RID get_rid() const override { return RID(); }
	int get_width() const override { return image.is_valid() ? image->get_width() : 0; }
	int get_height() const override { return image.is_valid() ? image->get_height() : 0; }
	bool has_alpha() const override { return true; }
	void set_flags(uint32_t p_flags) override { flags = p_flags; }
	uint32_t get_flags() const override { return flags; }
	Ref<Image> get_data() const override { return image; }
};

// A w x h picture, transparent but for one opaque column.
Ref<PictureTexture> picture(int p_width, int p_height, int p_opaque_column, uint32_t p_flags = 0) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	image->fill(Color(0, 0, 0, 0));
	image->lock();
	for (int y = 0; y < p_height; y++) {
		image->set_pixel(p_opaque_column, y, Color(1, 1, 1, 1));
	}
	image->unlock();
	Ref<PictureTexture> t;
	t.instance();
	t->image = image;
	t->flags = p_flags;
	return t;
}

class SpriteTest : public CanvasTest {
protected:
	Sprite *sprite = nullptr;
	Engine *engine = nullptr; // sprites read its pixel-snap switch

	void SetUp() override {
		engine = memnew(Engine);
		CanvasTest::SetUp();
		ClassDB::register_class<Node2D>();
		ClassDB::register_class<Sprite>();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<Resource>();
		ClassDB::register_virtual_class<Texture>();
		ClassDB::register_class<ImageTexture>();
		ClassDB::register_class<AtlasTexture>();
		ClassDB::register_class<PictureTexture>();
		sprite = memnew(Sprite);
		sprite->set_name("S");
		root->add_child(sprite);
	}
	void TearDown() override {
		CanvasTest::TearDown();
		memdelete(engine);
	}

	Ref<ImageTexture> texture(int p_width, int p_height) {
		Ref<ImageTexture> t;
		t.instance();
		t->create(p_width, p_height, Image::FORMAT_RGBA8);
		return t;
	}

	// The one rectangle the sprite drew this frame, or null.
	const CommandRect *drawn() {
		frame();
		const Vector<Command *> &commands = canvas_record(sprite->get_canvas_item())->commands;
		if (commands.size() != 1 || commands[0]->type != Command::TYPE_RECT) {
			return nullptr;
		}
		return static_cast<const CommandRect *>(commands[0]);
	}
};

} // namespace

TEST_F(SpriteTest, WithoutTextureDrawsNothingAndIsNeverSelected) {
	frame();
	EXPECT_TRUE(command_types(sprite->get_canvas_item()).empty());
	EXPECT_EQ(sprite->_edit_get_rect(), Rect2(0, 0, 1, 1));
	EXPECT_FALSE(sprite->_edit_is_selected_on_click(Point2(0, 0), 0));
}

TEST_F(SpriteTest, SheetCellIsDrawnCentred) {
	Ref<ImageTexture> tex = texture(64, 32);
	Ref<ImageTexture> normal = texture(64, 32);
	sprite->set_texture(tex);
	sprite->set_normal_map(normal);
	sprite->set_hframes(4);
	sprite->set_vframes(2);
	sprite->set_frame(5);
	const CommandRect *r = drawn();
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->source, Rect2(16, 16, 16, 16));
	EXPECT_EQ(r->rect, Rect2(-8, -8, 16, 16));
	EXPECT_EQ(r->texture, tex->get_rid());
	EXPECT_EQ(r->normal_map, normal->get_rid());
	EXPECT_EQ(r->modulate, Color(1, 1, 1, 1));
	EXPECT_EQ(r->flags, RasterizerCanvas::RECT_FLAG_REGION); // no clip, no flips
	EXPECT_EQ(sprite->_edit_get_rect(), Rect2(-8, -8, 16, 16));

	// Offset and not centred; flips only turn the sizes negative.
	sprite->set_centered(false);
	sprite->set_offset(Point2(3, 4));
	sprite->set_flip_h(true);
	sprite->set_flip_v(true);
	r = drawn();
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->source, Rect2(16, 16, 16, 16));
	EXPECT_EQ(r->rect, Rect2(3, 4, 16, 16));
	EXPECT_EQ(r->flags, RasterizerCanvas::RECT_FLAG_REGION | RasterizerCanvas::RECT_FLAG_FLIP_H | RasterizerCanvas::RECT_FLAG_FLIP_V);
	EXPECT_EQ(sprite->_edit_get_rect(), Rect2(3, 4, 16, 16));
	EXPECT_EQ(sprite->_edit_get_pivot(), Point2(3, 4));
}

TEST_F(SpriteTest, RegionIgnoresTheFramesAndKeepsHalfPixels) {
	sprite->set_texture(texture(64, 32));
	sprite->set_hframes(4);
	sprite->set_vframes(2);
	sprite->set_frame(5);
	sprite->set_region(true);
	sprite->set_region_rect(Rect2(1, 2, 5, 5));
	sprite->set_region_filter_clip(true);
	const CommandRect *r = drawn();
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->source, Rect2(1, 2, 5, 5));
	EXPECT_EQ(r->rect, Rect2(-2.5, -2.5, 5, 5));
	EXPECT_TRUE(r->flags & RasterizerCanvas::RECT_FLAG_CLIP_UV);
	// The editing rectangle halves in integers.
	EXPECT_EQ(sprite->_edit_get_rect(), Rect2(-2, -2, 5, 5));

	sprite->set_region_rect(Rect2(0, 0, 0, 0));
	EXPECT_EQ(sprite->_edit_get_rect(), Rect2(0, 0, 1, 1));
}

TEST_F(SpriteTest, FewerCellsLeaveTheFrameBelowTheTexture) {
	sprite->set_texture(texture(64, 32));
	sprite->set_hframes(4);
	sprite->set_vframes(2);
	sprite->set_frame(7);
	sprite->set_vframes(1);
	EXPECT_EQ(sprite->get_frame(), 7);
	const CommandRect *r = drawn();
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->source, Rect2(48, 32, 16, 32));
}

TEST_F(SpriteTest, RefusedValuesReportAndChangeNothing) {
	sprite->set_hframes(2);
	sprite->set_frame(1);
	watch(sprite, "frame_changed", "frame");
	watch(sprite, "item_rect_changed", "rect");
	ErrorCapture capture;
	sprite->set_frame(2);
	sprite->set_frame(-1);
	sprite->set_vframes(0);
	sprite->set_hframes(-3);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_frame=2 out of size (vframes * hframes=2)",
									   "Index p_frame=-1 out of size (vframes * hframes=2)",
									   "Condition ' p_amount < 1 ' is true.",
									   "Condition ' p_amount < 1 ' is true.",
							   }));
	EXPECT_EQ(sprite->get_frame(), 1);
	EXPECT_EQ(sprite->get_vframes(), 1);
	EXPECT_EQ(sprite->get_hframes(), 2);
	EXPECT_TRUE(log.empty());
}

TEST_F(SpriteTest, SettersReportRectangleChangesAndSignals) {
	Ref<ImageTexture> tex = texture(8, 8);
	watch(sprite, "frame_changed", "frame");
	watch(sprite, "texture_changed", "texture");
	watch(sprite, "item_rect_changed", "rect");
	struct Step {
		const char *what;
		std::function<void()> run;
		EventLog expected;
	};
	const std::vector<Step> steps = {
		{ "new texture", [&] { sprite->set_texture(tex); }, { "texture", "rect" } },
		{ "same texture", [&] { sprite->set_texture(tex); }, {} },
		{ "more columns", [&] { sprite->set_hframes(2); }, { "rect" } },
		{ "other frame", [&] { sprite->set_frame(1); }, { "rect", "frame" } },
		{ "same frame", [&] { sprite->set_frame(1); }, { "frame" } },
		{ "region on", [&] { sprite->set_region(true); }, {} },
		{ "other region", [&] { sprite->set_region_rect(Rect2(0, 0, 2, 2)); }, { "rect" } },
		{ "same region", [&] { sprite->set_region_rect(Rect2(0, 0, 2, 2)); }, {} },
		{ "same centring", [&] { sprite->set_centered(true); }, { "rect" } },
		{ "flip", [&] { sprite->set_flip_h(true); }, {} },
		{ "region off", [&] { sprite->set_region(false); }, {} },
		{ "region while off", [&] { sprite->set_region_rect(Rect2(0, 0, 3, 3)); }, {} },
		{ "no texture", [&] { sprite->set_texture(Ref<Texture>()); }, { "texture", "rect" } },
	};
	for (const Step &step : steps) {
		log.clear();
		step.run();
		EXPECT_EQ(log, step.expected) << step.what;
	}
}

TEST_F(SpriteTest, FrameHintFollowsTheSheet) {
	struct Case {
		int h, v;
		const char *hint;
	} cases[] = { { 3, 3, "0,8,1" }, { 1, 1, "0,0,1" }, { 4, 2, "0,7,1" } };
	for (const Case &c : cases) {
		sprite->set_hframes(c.h);
		sprite->set_vframes(c.v);
		List<PropertyInfo> props;
		sprite->get_property_list(&props);
		bool found = false;
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			const PropertyInfo &p = E->get();
			if (p.name == "frame") {
				found = true;
				EXPECT_EQ(p.hint, PROPERTY_HINT_FRAME_INDEX);
				EXPECT_EQ(str(p.hint_string), c.hint);
			}
		}
		EXPECT_TRUE(found);
	}
}

TEST_F(SpriteTest, PropertiesRoundTripThroughTheClassDatabase) {
	Ref<ImageTexture> tex = texture(8, 8);
	sprite->set("texture", tex);
	sprite->set("hframes", 2);
	sprite->set("frame", 1);
	sprite->set("offset", Vector2(1, 2));
	sprite->set("region_enabled", true);
	sprite->set("region_rect", Rect2(1, 1, 2, 2));
	EXPECT_EQ(sprite->get_texture(), Ref<Texture>(tex));
	EXPECT_EQ(sprite->get_frame(), 1);
	EXPECT_EQ(sprite->get_offset(), Vector2(1, 2));
	EXPECT_TRUE(sprite->is_region());
	EXPECT_EQ(Rect2(sprite->get("region_rect")), Rect2(1, 1, 2, 2));
	EXPECT_TRUE(bool(sprite->get("centered")));
}

TEST_F(SpriteTest, HitTestReadsTheTexelUnderThePoint) {
	// Texel x 96 of a 64-wide picture, drawn from a 128-wide region.
	struct Case {
		uint32_t flags;
		int column; // the column read
	} cases[] = {
		{ Texture::FLAG_REPEAT | Texture::FLAG_MIRRORED_REPEAT, 31 },
		{ Texture::FLAG_REPEAT, 32 },
		{ 0, 63 },
	};
	sprite->set_centered(false);
	sprite->set_region(true);
	sprite->set_region_rect(Rect2(0, 0, 128, 1));
	for (const Case &c : cases) {
		for (int opaque : { 31, 32, 63 }) {
			sprite->set_texture(picture(64, 1, opaque, c.flags));
			EXPECT_EQ(sprite->_edit_is_selected_on_click(Point2(96, 0.5), 0), opaque == c.column)
					<< "flags " << c.flags << ", opaque column " << opaque;
		}
	}

	// Outside the drawn rectangle, and along a flipped axis.
	sprite->set_texture(picture(64, 1, 0));
	sprite->set_region_rect(Rect2(0, 0, 64, 1));
	EXPECT_TRUE(sprite->_edit_is_selected_on_click(Point2(0.5, 0.5), 0));
	EXPECT_FALSE(sprite->_edit_is_selected_on_click(Point2(0.5, 1.5), 0));
	sprite->set_flip_h(true);
	EXPECT_FALSE(sprite->_edit_is_selected_on_click(Point2(0.5, 0.5), 0));
	EXPECT_FALSE(sprite->_edit_is_selected_on_click(Point2(-0.5, 0.5), 0));
}

TEST_F(SpriteTest, HitTestThroughAnAtlasTexture) {
	// The atlas shows columns 0..7 of a 16-wide picture opaque at 2.
	Ref<AtlasTexture> atlas;
	atlas.instance();
	atlas->set_region(Rect2(0, 0, 8, 1));
	sprite->set_texture(atlas);
	sprite->set_centered(false);

	ErrorCapture capture;
	EXPECT_FALSE(sprite->_edit_is_selected_on_click(Point2(2.5, 0.5), 0));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' atlasTexture->get_atlas().is_null() ' is true. returned: false" });

	capture.clear();
	atlas->set_atlas(picture(16, 1, 2));
	EXPECT_TRUE(sprite->_edit_is_selected_on_click(Point2(2.5, 0.5), 0));
	EXPECT_FALSE(sprite->_edit_is_selected_on_click(Point2(3.5, 0.5), 0));
	EXPECT_TRUE(capture.empty());

	// A texture without pixels on this side of the renderer.
	sprite->set_texture(texture(4, 4));
	EXPECT_FALSE(sprite->_edit_is_selected_on_click(Point2(0.5, 0.5), 0));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' image.is_null() ' is true. returned: false" });
}
