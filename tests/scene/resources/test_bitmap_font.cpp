#include "scene/resources/font_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <cstdlib>
#include <fstream>

// Bitmap fonts: glyph and kerning tables, their stored form, measuring and
// drawing through the Font operations, fallbacks and descriptor files.

namespace {

// A font of glyphs 6 pixels wide (advance 6) for 'A'..'Z', on one page.
Ref<BitmapFont> letters_font(Ref<Texture> *r_page = nullptr) {
	Ref<BitmapFont> font;
	font.instance();
	Ref<PageTexture> page = memnew(PageTexture);
	font->add_texture(page);
	font->set_height(10);
	font->set_ascent(8);
	for (CharType c = 'A'; c <= 'Z'; c++) {
		font->add_char(c, 0, Rect2((c - 'A') * 6, 0, 6, 9), Size2(0, 1), 6);
	}
	if (r_page) {
		*r_page = page;
	}
	return font;
}

// Answers "png" loads with a page texture and remembers the paths asked for.
class PageLoader : public ResourceFormatLoader {
public:
	std::vector<std::string> paths;
	bool fail = false;

	RES load(const String &p_path, const String &p_original_path, Error *r_error) override {
		paths.push_back(str(p_path));
		if (r_error) {
			*r_error = fail ? ERR_FILE_NOT_FOUND : OK;
		}
		return fail ? RES() : RES(memnew(PageTexture));
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("png"); }
	bool handles_type(const String &p_type) const override { return p_type == "Texture"; }
	String get_resource_type(const String &p_path) const override { return "PageTexture"; }
};

class BitmapFontFiles : public FontTest {
protected:
	PageLoader pages;
	std::string temp_dir;

	void SetUp() override {
		FontTest::SetUp();
		ResourceLoader::add_resource_format_loader(&pages);
		char name[] = "/tmp/zelvo-fnt-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		temp_dir = name;
	}
	void TearDown() override {
		std::string cmd = "rm -rf '" + temp_dir + "'";
		EXPECT_EQ(system(cmd.c_str()), 0);
		ResourceLoader::remove_resource_format_loader(&pages);
		FontTest::TearDown();
	}
	// Writes a descriptor into the temporary folder and returns its path.
	String write_fnt(const std::string &p_text) {
		std::string path = temp_dir + "/t.fnt";
		std::ofstream(path, std::ios::binary) << p_text;
		return String::utf8(path.c_str());
	}
};

} // namespace

// --- Tables ---

TEST_F(FontTest, AddCharTakesTheRectWidthOnlyForNegativeAdvances) {
	struct Case {
		float advance, expected;
	};
	const Case cases[] = { { -1, 5 }, { -0.5f, 5 }, { 0, 0 }, { 3, 3 } };
	Ref<BitmapFont> font;
	font.instance();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.advance);
		font->add_char('x', -1, Rect2(1, 2, 5, 7), Size2(3, 4), c.advance);
		BitmapFont::Character ch = font->get_character('x');
		EXPECT_EQ(ch.advance, c.expected);
		EXPECT_EQ(ch.texture_idx, -1);
		EXPECT_EQ(ch.rect, Rect2(1, 2, 5, 7));
		EXPECT_EQ(ch.align_x, 3);
		EXPECT_EQ(ch.align_y, 4);
	}
	EXPECT_EQ(font->get_character_count(), 1);
}

TEST_F(FontTest, LookupsOutsideTheTablesReportAndAnswerEmpty) {
	Ref<BitmapFont> font = letters_font();
	ErrorCapture capture;
	BitmapFont::Character missing = font->get_character('a');
	EXPECT_EQ(missing.texture_idx, 0);
	EXPECT_EQ(missing.rect, Rect2());
	EXPECT_EQ(missing.advance, 0);
	EXPECT_TRUE(font->get_texture(1).is_null());
	EXPECT_TRUE(font->get_texture(-1).is_null());
	font->add_texture(Ref<Texture>());
	EXPECT_EQ(font->get_texture_count(), 1);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Method/Function Failed, returning: Character()",
									   "Index p_idx=1 out of size (textures.size()=1)",
									   "Index p_idx=-1 out of size (textures.size()=1)",
									   "Condition ' p_texture.is_null() ' is true.",
							   }));
}

TEST_F(FontTest, KerningPairsAreOrderedBySecondCharacterThenFirst) {
	Ref<BitmapFont> font;
	font.instance();
	font->add_kerning_pair(2, 1, 4);
	font->add_kerning_pair(1, 2, 5);
	font->add_kerning_pair(3, 1, 6);
	font->add_kerning_pair(3, 1, 7); // overwrites
	font->add_kerning_pair(9, 9, 0); // absent: nothing to remove, nothing added
	Vector<BitmapFont::KerningPairKey> keys = font->get_kerning_pair_keys();
	ASSERT_EQ(keys.size(), 3);
	EXPECT_EQ(keys[0].as_number(), (uint64_t(1) << 32) | 2);
	EXPECT_EQ(keys[1].as_number(), (uint64_t(1) << 32) | 3);
	EXPECT_EQ(keys[2].as_number(), (uint64_t(2) << 32) | 1);
	PoolVector<int> stored = font->get("kernings");
	EXPECT_EQ(str(Variant(stored)), "[2, 1, 4, 3, 1, 7, 1, 2, 5]");

	font->add_kerning_pair(3, 1, 0);
	EXPECT_EQ(font->get_kerning_pair(3, 1), 0);
	EXPECT_EQ(font->get_kerning_pair_keys().size(), 2);
}

// --- Stored form ---

TEST_F(FontTest, StoredCharsTruncateTowardZeroAndLoadBack) {
	Ref<BitmapFont> font;
	font.instance();
	font->add_char('q', 0, Rect2(1.9f, 2.2f, 3.7f, 4.1f), Size2(-1.5f, 2.9f), 5.5f);
	PoolVector<int> chars = font->get("chars");
	EXPECT_EQ(str(Variant(chars)), "[113, 0, 1, 2, 3, 4, -1, 2, 5]");

	Ref<BitmapFont> copy;
	copy.instance();
	copy->add_char('z', -1, Rect2(), Size2(), 1);
	copy->set("chars", chars);
	// Glyphs not in the array stay.
	EXPECT_EQ(copy->get_character_count(), 2);
	BitmapFont::Character q = copy->get_character('q');
	EXPECT_EQ(q.rect, Rect2(1, 2, 3, 4));
	EXPECT_EQ(q.align_x, -1);
	EXPECT_EQ(q.align_y, 2);
	EXPECT_EQ(q.advance, 5);
}

TEST_F(FontTest, StoredArraysOfTheWrongLengthAddNothing) {
	Ref<BitmapFont> font;
	font.instance();
	PoolVector<int> eight;
	for (int i = 0; i < 8; i++) {
		eight.push_back(65 + i);
	}
	PoolVector<int> four;
	for (int i = 0; i < 4; i++) {
		four.push_back(1 + i);
	}
	ErrorCapture capture;
	font->set("chars", eight);
	font->set("kernings", four);
	EXPECT_EQ(font->get_character_count(), 0);
	EXPECT_EQ(font->get_kerning_pair_keys().size(), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' len % 9 ' is true.", "Condition ' len % 3 ' is true." }));
}

TEST_F(FontTest, StoredTexturesSkipWhatIsNoTexture) {
	Ref<PageTexture> a = memnew(PageTexture);
	Ref<PageTexture> b = memnew(PageTexture);
	Array stored;
	stored.push_back(a);
	stored.push_back(Variant());
	stored.push_back(Ref<BitmapFont>(memnew(BitmapFont)));
	stored.push_back(b);
	Ref<BitmapFont> font;
	font.instance();
	ErrorCapture capture;
	font->set("textures", stored);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' !tex.is_valid() ' is true. Continuing..:"));
	ASSERT_EQ(font->get_texture_count(), 2);
	EXPECT_EQ(font->get_texture(1), b);
	Array back = font->get("textures");
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(Ref<Texture>(back[0]), a);
}

// --- Measuring and drawing ---

TEST_F(FontTest, CharSizesApplyKerningOnlyBeforeANextCharacter) {
	Ref<BitmapFont> font = letters_font();
	font->add_kerning_pair('A', 'V', 2);
	EXPECT_EQ(font->get_char_size('A', 'V'), Size2(4, 9));
	EXPECT_EQ(font->get_char_size('A', 0), Size2(6, 9));
	EXPECT_EQ(font->get_char_size('A', 'B'), Size2(6, 9));
	EXPECT_EQ(font->get_char_size('a', 'V'), Size2(0, 0));
	// The kerned pair inside, the last character without kerning.
	EXPECT_EQ(font->get_string_size("AVA"), Size2(16, 10));
	EXPECT_EQ(font->get_string_size(""), Size2(0, 10));
	EXPECT_EQ(font->get_descent(), 2);
}

TEST_F(FontTest, DrawCharPlacesTheGlyphFromTheTopOfTheLine) {
	Ref<Texture> page;
	Ref<BitmapFont> font = letters_font(&page);
	font->add_char('g', 0, Rect2(10, 20, 4, 5), Size2(2, 3), 7);
	font->add_kerning_pair('g', 'A', 1);
	float advance = font->draw_char(canvas_item, Point2(100, 50), 'g', 'A', Color(1, 0, 0, 1));
	EXPECT_EQ(advance, 6);
	std::vector<RasterizerCanvas::Item::CommandRect *> drawn = rects();
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0]->rect, Rect2(102, 45, 4, 5));
	EXPECT_EQ(drawn[0]->source, Rect2(10, 20, 4, 5));
	EXPECT_EQ(drawn[0]->texture, page->get_rid());
	EXPECT_EQ(drawn[0]->modulate, Color(1, 0, 0, 1));
	EXPECT_FALSE(drawn[0]->flags & RasterizerCanvas::RECT_FLAG_CLIP_UV);
}

TEST_F(FontTest, GlyphsWithoutImageOnlyAdvanceAndBadPagesDrawNothing) {
	Ref<BitmapFont> font = letters_font();
	font->add_char(' ', -1, Rect2(0, 0, 0, 0), Size2(), 4);
	font->add_kerning_pair(' ', 'A', 1);
	font->add_char('!', 1, Rect2(0, 0, 2, 2), Size2(), 3);
	font->add_char('?', -2, Rect2(0, 0, 2, 2), Size2(), 3);
	EXPECT_EQ(font->draw_char(canvas_item, Point2(), ' ', 'A'), 3);
	EXPECT_EQ(font->draw_char(canvas_item, Point2(), 'x', 0), 0);
	ErrorCapture capture;
	EXPECT_EQ(font->draw_char(canvas_item, Point2(), '!', 0), 0);
	EXPECT_EQ(font->draw_char(canvas_item, Point2(), '?', 0), 0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' c->texture_idx < -1 || c->texture_idx >= textures.size() ' is true. returned: 0"));
	EXPECT_TRUE(rects().empty());
}

TEST_F(FontTest, DrawStopsAtTheFirstGlyphPastTheClipWidth) {
	Ref<BitmapFont> font = letters_font();
	struct Case {
		int clip;
		size_t drawn;
	};
	// 0 + 6 fits 10, 6 + 6 does not; a missing character still moves on.
	const Case cases[] = { { 10, 1 }, { 11, 1 }, { 12, 2 }, { 5, 0 }, { -1, 3 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.clip);
		clear_canvas_item();
		font->draw(canvas_item, Point2(0, 10), "AaBC", Color(1, 1, 1), c.clip);
		EXPECT_EQ(rects().size(), c.drawn);
	}
	clear_canvas_item();
	font->draw(canvas_item, Point2(3, 10), "AaB");
	std::vector<RasterizerCanvas::Item::CommandRect *> drawn = rects();
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_EQ(drawn[1]->rect.position, Point2(9, 3));
}

TEST_F(FontTest, DrawHalignOffsetsInsideTheWidth) {
	Ref<BitmapFont> font = letters_font();
	struct Case {
		int align;
		float width;
		float x;
		size_t drawn;
	};
	// "AB" is 12 wide.
	const Case cases[] = {
		{ HALIGN_LEFT, 19, 0, 2 },
		{ HALIGN_CENTER, 19, 3, 2 }, // floor(7 / 2)
		{ HALIGN_RIGHT, 19, 7, 2 },
		{ HALIGN_RIGHT, 12, 0, 2 }, // not narrower: drawn at the position
		{ HALIGN_CENTER, 10.9f, 0, 1 }, // wider: clipped to the width
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.align);
		SCOPED_TRACE(c.width);
		clear_canvas_item();
		font->draw_halign(canvas_item, Point2(100, 8), HAlign(c.align), c.width, "AB", Color(1, 1, 1));
		std::vector<RasterizerCanvas::Item::CommandRect *> drawn = rects();
		ASSERT_EQ(drawn.size(), c.drawn);
		EXPECT_EQ(drawn[0]->rect.position.x, 100 + c.x);
	}

	clear_canvas_item();
	ErrorCapture capture;
	font->draw_halign(canvas_item, Point2(100, 8), HAlign(7), 19, "AB", Color(1, 1, 1));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Unknown halignment type" });
	ASSERT_EQ(rects().size(), 2u);
	EXPECT_EQ(rects()[0]->rect.position.x, 100);
}

// --- Fallbacks and signals ---

TEST_F(FontTest, MissingCharactersComeFromTheFallback) {
	Ref<Texture> page;
	Ref<BitmapFont> fallback = letters_font(&page);
	Ref<BitmapFont> font;
	font.instance();
	font->set_ascent(3);
	font->set_fallback(fallback);
	EXPECT_EQ(font->get_char_size('B', 0), Size2(6, 9));
	EXPECT_EQ(font->draw_char(canvas_item, Point2(0, 20), 'B', 0), 6);
	ASSERT_EQ(rects().size(), 1u);
	// The fallback draws with its own metrics.
	EXPECT_EQ(rects()[0]->rect.position, Point2(0, 13));
	EXPECT_EQ(rects()[0]->texture, page->get_rid());
}

TEST_F(FontTest, AFallbackChainLeadingBackIsRefused) {
	Ref<BitmapFont> a = letters_font();
	Ref<BitmapFont> b = letters_font();
	Ref<BitmapFont> c;
	c.instance();
	a->set_fallback(b);
	b->set_fallback(c);
	ErrorCapture capture;
	c->set_fallback(a);
	a->set_fallback(a);
	EXPECT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[0].explanation, "A font can't be on its own fallback chain");
	EXPECT_TRUE(c->get_fallback().is_null());
	EXPECT_EQ(a->get_fallback(), b);
	// A missing character ends at the end of the chain.
	EXPECT_EQ(a->get_char_size(0x4e00, 0), Size2());
	// A chain that only shares fonts is fine.
	c->set_fallback(letters_font());
	EXPECT_EQ(capture.errors.size(), 2u);
}

TEST_F(FontTest, OnlyTheHintAndUpdateChangesEmitChanged) {
	Ref<BitmapFont> font = letters_font();
	changes->watch(font.ptr());
	font->set_height(3);
	font->set_ascent(2);
	font->add_char('a', -1, Rect2(), Size2(), 1);
	font->add_kerning_pair('a', 'b', 1);
	font->add_texture(Ref<PageTexture>(memnew(PageTexture)));
	font->set_fallback(letters_font());
	font->clear();
	EXPECT_EQ(changes->count, 0);
	font->set_distance_field_hint(true);
	font->update_changes();
	EXPECT_EQ(changes->count, 2);
}

TEST_F(FontTest, ClearKeepsTheFallbackAndTheName) {
	Ref<BitmapFont> fallback = letters_font();
	Ref<BitmapFont> font = letters_font();
	font->set_name("N");
	font->set_fallback(fallback);
	font->set_distance_field_hint(true);
	font->add_kerning_pair('A', 'B', 1);
	font->clear();
	EXPECT_EQ(font->get_height(), 1);
	EXPECT_EQ(font->get_ascent(), 0);
	EXPECT_EQ(font->get_character_count(), 0);
	EXPECT_EQ(font->get_texture_count(), 0);
	EXPECT_EQ(font->get_kerning_pair_keys().size(), 0);
	EXPECT_FALSE(font->is_distance_field_hint());
	EXPECT_EQ(font->get_fallback(), fallback);
	EXPECT_EQ(str(font->get_name()), "N");
}

// --- Descriptor files ---

TEST_F(BitmapFontFiles, ADescriptorFileFillsTheFont) {
	Ref<BitmapFont> font;
	font.instance();
	ASSERT_EQ(font->create_from_fnt(font_fixture_dir().plus_file("a.fnt")), OK);
	EXPECT_EQ(str(font->get_name()), "T");
	EXPECT_EQ(font->get_height(), 20);
	EXPECT_EQ(font->get_ascent(), 16);
	EXPECT_EQ(font->get_descent(), 4);
	EXPECT_EQ(pages.paths, std::vector<std::string>{ str(font_fixture_dir()) + "/sub/p0.png" });
	EXPECT_EQ(font->get_texture_count(), 1);

	BitmapFont::Character a = font->get_character(65);
	EXPECT_EQ(a.rect, Rect2(0, 0, 6, 8));
	EXPECT_EQ(a.align_x, 1);
	EXPECT_EQ(a.align_y, 2);
	EXPECT_EQ(a.advance, 7);
	// No xadvance: the width; and the last line has no line feed.
	EXPECT_EQ(font->get_character(86).advance, 5);
	EXPECT_EQ(font->get_char_size(65, 86).x, 7 - 2);
	PoolVector<int> kernings = font->get("kernings");
	EXPECT_EQ(str(Variant(kernings)), "[65, 86, 2]");
}

TEST_F(BitmapFontFiles, DescriptorLinesFollowTheirOwnTokenRules) {
	String path = write_fnt(
			"info face=\"A B\" x=1\n"
			"common lineHeight=12.9 base=-3 lineHeight=14\n"
			"noline\n"
			"char   id=66 width=3 page=2 x=-1-2\n"
			"char id=67 xadvance=\"9\" width=\"4\n"
			"char id=68 width=2 yoffset\n"
			"kerning first=66 second=67\n"
			"kerning first=66 second=68 amount=3\n");
	Ref<BitmapFont> font;
	font.instance();
	ASSERT_EQ(font->create_from_fnt(path), OK);
	EXPECT_EQ(str(font->get_name()), "A B");
	EXPECT_EQ(font->get_height(), 14); // a repeated key keeps its last value
	EXPECT_EQ(font->get_ascent(), -3);
	BitmapFont::Character b = font->get_character(66);
	EXPECT_EQ(b.texture_idx, 2);
	EXPECT_EQ(b.rect, Rect2(-12, 0, 3, 0)); // "-" only flips while the value is 0
	EXPECT_EQ(b.advance, 3);
	// An unterminated quote drops the rest of the line.
	EXPECT_EQ(font->get_character(67).advance, 9);
	EXPECT_EQ(font->get_character(67).rect.size.x, 0);
	EXPECT_EQ(font->get_character(68).advance, 2);
	EXPECT_EQ(font->get_kerning_pair(66, 67), 0);
	EXPECT_EQ(font->get_kerning_pair(66, 68), -3);
	EXPECT_EQ(font->get_char_size(66, 68).x, 6);
}

TEST_F(BitmapFontFiles, PagesThatDoNotLoadAreSkipped) {
	pages.fail = true;
	String path = write_fnt("page id=0 file=\"x.png\"\npage id=1\nchar id=65 width=1\n");
	Ref<BitmapFont> font;
	font.instance();
	ErrorCapture capture;
	ASSERT_EQ(font->create_from_fnt(path), OK);
	EXPECT_EQ(pages.paths.size(), 1u);
	EXPECT_EQ(font->get_texture_count(), 0);
	EXPECT_EQ(font->get_character_count(), 1);
	EXPECT_EQ(capture.last().text, "Can't load font texture!");
}

TEST_F(BitmapFontFiles, AMissingFileLeavesTheFontAndFailsTheLoad) {
	Ref<BitmapFont> font = letters_font();
	String missing = font_fixture_dir().plus_file("none.fnt");
	ErrorCapture capture;
	EXPECT_EQ(font->create_from_fnt(missing), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(font->get_character_count(), 26);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: ERR_FILE_NOT_FOUND");
	EXPECT_EQ(capture.errors[0].explanation, "Can't open font: " + str(missing));

	ResourceFormatLoaderBMFont loader;
	Error err = OK;
	EXPECT_TRUE(loader.load(missing, missing, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	RES loaded = loader.load(font_fixture_dir().plus_file("a.fnt"), "", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(Object::cast_to<BitmapFont>(loaded.ptr()));
}

TEST(BitmapFontLoader, RecognizesFntFilesAsBitmapFonts) {
	ResourceFormatLoaderBMFont loader;
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(str(extensions.front()->get()), "fnt");
	EXPECT_TRUE(loader.handles_type("BitmapFont"));
	EXPECT_FALSE(loader.handles_type("Font"));
	EXPECT_EQ(str(loader.get_resource_type("res://f.FNT")), "BitmapFont");
	EXPECT_EQ(str(loader.get_resource_type("res://f.ttf")), "");
	EXPECT_EQ(str(BitmapFont().get_base_extension()), "font");
}
