#include "core/class_db.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/font_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <atomic>
#include <fstream>
#include <thread>

// Dynamic fonts over FreeType with DejaVu Sans: sized faces and their glyph
// pages, the cache of faces per data, oversampling, the memory bound of the
// glyph cache, fallbacks, extra spacing and the font resource's properties.

namespace {

typedef DynamicFontAtSize::Character Glyph;

class DynamicFontTest : public FontTest {
protected:
	static void SetUpTestSuite() {
		FontTest::SetUpTestSuite();
		ClassDB::register_class<DynamicFontData>();
		ClassDB::register_class<DynamicFont>();
		DynamicFont::initialize_dynamic_fonts();
	}
	static void TearDownTestSuite() {
		DynamicFont::finish_dynamic_fonts();
	}
	void SetUp() override {
		FontTest::SetUp();
		// The package is listed in packages.txt: a missing font is a failure.
		ASSERT_TRUE(std::ifstream(ZELVO_TEST_FONT).good()) << "DejaVuSans.ttf not found: install fonts-dejavu-core";
	}
	void TearDown() override {
		DynamicFontAtSize::font_oversampling = 1.0;
		DynamicFontAtSize::max_page_bytes = size_t(32) << 20;
		FontTest::TearDown();
	}

	static Ref<DynamicFontData> data(const char *p_path = ZELVO_TEST_FONT) {
		Ref<DynamicFontData> d;
		d.instance();
		d->set_font_path(String::utf8(p_path));
		return d;
	}
	static Ref<DynamicFontData> fixture_data(const char *p_name) {
		Ref<DynamicFontData> d;
		d.instance();
		d->set_font_path(font_fixture_dir().plus_file(p_name));
		return d;
	}
	static Ref<DynamicFont> font(const Ref<DynamicFontData> &p_data, int p_size) {
		Ref<DynamicFont> f;
		f.instance();
		f->set_size(p_size);
		f->set_font_data(p_data);
		return f;
	}
	static Glyph glyph(const Ref<DynamicFontAtSize> &p_face, CharType p_char) {
		Glyph g;
		EXPECT_TRUE(p_face->get_glyph(p_char, g)) << int(p_char);
		return g;
	}
};

} // namespace

// --- Sized faces and their pages ---

TEST_F(DynamicFontTest, FirstPagesAreSizedFromTheFontSize) {
	struct Case {
		int size, page;
	};
	// 8 × size, at least 256, a power of two, at most 4096.
	const Case cases[] = { { 16, 256 }, { 32, 256 }, { 33, 512 }, { 40, 512 }, { 600, 4096 } };
	Ref<DynamicFontData> d = data();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		Ref<DynamicFont> f = font(d, c.size);
		f->get_char_size('H');
		Ref<DynamicFontAtSize> face = f->get_main_face();
		ASSERT_EQ(face->get_page_count(), 1);
		EXPECT_EQ(face->get_page(0).page_size, c.page);
		EXPECT_EQ(face->get_page(0).imgdata.size(), c.page * c.page * 2);
	}
}

TEST_F(DynamicFontTest, GlyphsArePackedOnTheSkylineWithAMargin) {
	Ref<DynamicFont> f = font(data(), 16);
	Ref<DynamicFontAtSize> face = f->get_main_face();
	f->get_char_size('H');
	f->get_char_size('g');
	Glyph h = glyph(face, 'H');
	Glyph g = glyph(face, 'g');
	ASSERT_TRUE(h.has_glyph);
	EXPECT_EQ(h.texture_idx, 0);
	EXPECT_EQ(h.uv_rect.position, Point2(1, 1));
	EXPECT_EQ(h.rect, h.uv_rect);
	EXPECT_EQ(h.align_y, face->get_ascent() - h.uv_rect.size.y);
	const DynamicFontAtSize::CharTexture &page = face->get_page(0);
	int mw = int(h.uv_rect.size.x) + 2;
	for (int x = 0; x < mw; x++) {
		EXPECT_EQ(page.skyline[x], int(h.uv_rect.size.y) + 2) << x;
	}
	EXPECT_EQ(page.skyline[mw + int(g.uv_rect.size.x) + 2], 0);
	// The next glyph sits right of the first at the lowest row.
	EXPECT_EQ(g.uv_rect.position, Point2(mw + 1, 1));
	// Coverage inside the glyph, luminance 255, margins empty.
	PoolVector<uint8_t>::Read r = page.imgdata.read();
	int covered = 0;
	for (int y = 1; y < 1 + int(h.uv_rect.size.y); y++) {
		for (int x = 1; x < mw - 1; x++) {
			int ofs = (y * page.page_size + x) * 2;
			EXPECT_EQ(r[ofs], 255);
			covered += r[ofs + 1] > 0;
		}
	}
	EXPECT_GT(covered, 0);
	for (int x = 0; x < mw; x++) {
		EXPECT_EQ(r[x * 2 + 1], 0);
	}
	// The page went up with the video-surface flag and is sent again for
	// every glyph.
	ASSERT_TRUE(page.page_texture.is_valid());
	EXPECT_EQ(page.page_texture->get_flags(), uint32_t(Texture::FLAG_VIDEO_SURFACE));
	EXPECT_EQ(page.page_texture->get_width(), 256);
}

TEST_F(DynamicFontTest, MipmapsAndFilterReachThePages) {
	Ref<DynamicFont> f = font(data(), 16);
	f->set_use_mipmaps(true);
	f->set_use_filter(true);
	f->get_char_size('x');
	Ref<DynamicFontAtSize> face = f->get_main_face();
	EXPECT_TRUE(face->get_key().get_use_mipmaps());
	EXPECT_EQ(face->get_key().key, uint32_t(16 | (1 << 16) | (1 << 17)));
	EXPECT_EQ(face->get_page(0).page_texture->get_flags(), uint32_t(Texture::FLAG_MIPMAPS | Texture::FLAG_FILTER | Texture::FLAG_VIDEO_SURFACE));
	face->set_texture_flags(Texture::FLAG_FILTER);
	EXPECT_EQ(face->get_page(0).page_texture->get_flags(), uint32_t(Texture::FLAG_FILTER));
}

TEST_F(DynamicFontTest, DrawingPlacesGlyphsUnderTheAscent) {
	Ref<DynamicFont> f = font(data(), 16);
	Ref<DynamicFontAtSize> face = f->get_main_face();
	float advance = f->draw_char(canvas_item, Point2(10, 30), 'H', 0, Color(0, 1, 0, 1));
	Glyph h = glyph(face, 'H');
	EXPECT_EQ(advance, h.advance);
	std::vector<RasterizerCanvas::Item::CommandRect *> drawn = rects();
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0]->rect, Rect2(10 + h.align_x, 30 - face->get_ascent() + h.align_y, h.rect.size.x, h.rect.size.y));
	EXPECT_EQ(drawn[0]->source, h.uv_rect);
	EXPECT_EQ(drawn[0]->texture, face->get_page(0).page_texture->get_rid());
	EXPECT_EQ(drawn[0]->modulate, Color(0, 1, 0, 1));
}

TEST_F(DynamicFontTest, KerningComesFromTheFaceOnlyBeforeANextCharacter) {
	Ref<DynamicFont> f = font(data(), 32);
	float a = f->get_char_size('A', 0).x;
	float av = f->get_char_size('A', 'V').x;
	EXPECT_LT(av, a);
	// DejaVu's A-V pair, -131 / 2048 em, at 32 px rounds to 2.
	EXPECT_EQ(a - av, 2);
	EXPECT_EQ(f->draw_char(canvas_item, Point2(), 'A', 'V'), av);
	EXPECT_EQ(f->get_string_size("AV").x, av + f->get_char_size('V', 0).x);
}

// --- Oversampling ---

TEST_F(DynamicFontTest, OversamplingRendersLargerAndDrawsScaledBack) {
	Ref<DynamicFontData> d = data();
	Ref<DynamicFont> big = font(d, 32);
	big->get_char_size('W');
	Glyph at32 = glyph(big->get_main_face(), 'W');

	DynamicFontAtSize::font_oversampling = 2;
	Ref<DynamicFont> f = font(d, 16);
	f->get_char_size('W');
	Ref<DynamicFontAtSize> face = f->get_main_face();
	EXPECT_EQ(face->get_oversampling(), 2);
	Glyph w = glyph(face, 'W');
	EXPECT_EQ(w.uv_rect.size, at32.uv_rect.size);
	EXPECT_EQ(w.rect.size.x, w.uv_rect.size.x / 2);
	EXPECT_EQ(w.advance, at32.advance / 2);
	EXPECT_EQ(face->get_ascent(), big->get_main_face()->get_ascent() / 2);
}

TEST_F(DynamicFontTest, UpdateOversamplingRebuildsOnlyFacesWithAnotherFactor) {
	Ref<DynamicFontData> d = data();
	Ref<DynamicFont> a = font(d, 16);
	Ref<DynamicFont> b = font(d, 16); // shares a's face, rebuilt once for both
	Ref<DynamicFont> c = font(d, 20);
	Ref<DynamicFont> none;
	none.instance();
	changes->watch(a.ptr());
	changes->watch(b.ptr());
	changes->watch(c.ptr());
	changes->watch(none.ptr());
	a->get_string_size("abc");
	int glyphs = a->get_main_face()->get_glyph_count();

	EXPECT_FALSE(a->get_main_face()->update_oversampling());
	DynamicFont::update_oversampling();
	EXPECT_EQ(changes->count, 0);
	EXPECT_EQ(a->get_main_face()->get_glyph_count(), glyphs);

	DynamicFontAtSize::font_oversampling = 1.5f;
	DynamicFont::update_oversampling();
	EXPECT_EQ(changes->count, 3);
	EXPECT_EQ(a->get_main_face()->get_glyph_count(), 0);
	EXPECT_EQ(a->get_main_face()->get_page_count(), 0);
	EXPECT_EQ(a->get_main_face()->get_oversampling(), 1.5f);
	EXPECT_TRUE(a->get_main_face()->is_loaded());
	DynamicFont::update_oversampling();
	EXPECT_EQ(changes->count, 3);
}

// --- The cache of sized faces ---

TEST_F(DynamicFontTest, FontsShareSizedFacesUntilTheLastReferenceGoes) {
	Ref<DynamicFontData> d = data();
	Ref<DynamicFont> a = font(d, 16);
	Ref<DynamicFont> b = font(d, 16);
	Ref<DynamicFont> c = font(d, 16);
	c->set_use_filter(true);
	EXPECT_EQ(a->get_main_face(), b->get_main_face());
	EXPECT_NE(a->get_main_face(), c->get_main_face());
	EXPECT_EQ(d->get_sized_face_count(), 2);
	a->get_char_size('a');
	DynamicFontData::CacheID key = a->get_main_face()->get_key();

	a.unref();
	c.unref();
	EXPECT_EQ(d->get_sized_face_count(), 1);
	b->set_size(17);
	EXPECT_EQ(d->get_sized_face_count(), 1);
	b.unref();
	EXPECT_EQ(d->get_sized_face_count(), 0);

	Ref<DynamicFontAtSize> again = d->_get_dynamic_font_at_size(key);
	EXPECT_TRUE(again->is_loaded());
	EXPECT_EQ(again->get_glyph_count(), 0);
}

TEST_F(DynamicFontTest, AMissingFontFileFailsWhenFirstUsed) {
	ResourceFormatLoaderDynamicFont loader;
	String missing = font_fixture_dir().plus_file("none.ttf");
	Error err = FAILED;
	Ref<DynamicFontData> d = loader.load(missing, missing, &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(d.is_valid());
	EXPECT_EQ(d->get_font_path(), missing);

	ErrorCapture capture;
	Ref<DynamicFont> f = font(d, 16);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !f ' is true. returned: ERR_CANT_OPEN" });
	EXPECT_FALSE(f->get_main_face()->is_loaded());
	EXPECT_EQ(f->get_char_size('a'), Size2(1, 1));
	EXPECT_EQ(f->draw_char(canvas_item, Point2(), 'a'), 0);
	EXPECT_TRUE(rects().empty());
}

TEST_F(DynamicFontTest, FacesThatDoNotOpenReportWhy) {
	// The first kilobyte of the font: its tables point past the end.
	std::ifstream in(ZELVO_TEST_FONT, std::ios::binary);
	std::vector<char> head(1024);
	in.read(head.data(), head.size());
	char name[] = "/tmp/zelvo-ttf-XXXXXX";
	ASSERT_NE(mkdtemp(name), nullptr);
	std::string path = std::string(name) + "/cut.ttf";
	std::ofstream(path, std::ios::binary).write(head.data(), head.size());
	const uint8_t garbage[16] = { 1, 2, 3 };

	Ref<DynamicFontData> from_cut = data(path.c_str());
	Ref<DynamicFontData> from_memory;
	from_memory.instance();
	from_memory->set_font_ptr(garbage, sizeof(garbage));
	Ref<DynamicFontData> empty;
	empty.instance();

	ErrorCapture capture;
	EXPECT_FALSE(font(from_cut, 16)->get_main_face()->is_loaded());
	EXPECT_FALSE(font(from_memory, 16)->get_main_face()->is_loaded());
	EXPECT_FALSE(font(empty, 16)->get_main_face()->is_loaded());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' error ' is true. returned: ERR_FILE_CANT_OPEN",
									   "Condition ' error ' is true. returned: ERR_FILE_CANT_OPEN",
									   "Method/Function Failed, returning: ERR_UNCONFIGURED",
							   }));
	EXPECT_EQ(capture.errors[2].explanation, "DynamicFont uninitialized");
	std::remove(path.c_str());
	rmdir(name);
}

TEST_F(DynamicFontTest, FontsReadFromMemoryMatchThoseReadFromFiles) {
	std::ifstream in(ZELVO_TEST_FONT, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	Ref<DynamicFontData> memory;
	memory.instance();
	memory->set_font_ptr(bytes.data(), int(bytes.size()));
	Ref<DynamicFont> a = font(memory, 20);
	Ref<DynamicFont> b = font(data(), 20);
	EXPECT_EQ(a->get_string_size("Memory"), b->get_string_size("Memory"));
	EXPECT_EQ(a->get_ascent(), b->get_ascent());
}

// --- Failures and the glyph-cache bound ---

TEST_F(DynamicFontTest, AGlyphTooLargeForAPageIsReportedOnce) {
	Ref<DynamicFont> f = font(data(), 5000);
	ErrorCapture capture;
	EXPECT_EQ(f->get_char_size('W').x, 0);
	// Both 'W' and the replacement character are too wide.
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' mw > 4096 ' is true."));
	capture.clear();
	EXPECT_EQ(f->get_char_size('W').x, 0);
	EXPECT_EQ(f->draw_char(canvas_item, Point2(), 'W'), 0);
	EXPECT_TRUE(capture.errors.empty());
	Glyph w = glyph(f->get_main_face(), 'W');
	EXPECT_FALSE(w.has_glyph);
	EXPECT_EQ(w.texture_idx, -1);
	EXPECT_EQ(f->get_main_face()->get_page_count(), 0);
}

TEST_F(DynamicFontTest, PassingTheMemoryBoundDropsTheCacheAndTellsTheFonts) {
	DynamicFontAtSize::max_page_bytes = 2 * 256 * 256 * 2;
	Ref<DynamicFontData> d = data();
	Ref<DynamicFont> a = font(d, 16);
	Ref<DynamicFont> b = font(d, 20);
	b->add_fallback(d);
	b->set_size(16); // a's face is now b's main and fallback face
	Ref<DynamicFontAtSize> face = a->get_main_face();
	ASSERT_EQ(b->get_main_face(), face);
	changes->watch(a.ptr());
	changes->watch(b.ptr());

	std::vector<float> advances;
	CharType c = 0x21;
	for (; changes->count == 0 && c < 0x2000; c++) {
		advances.push_back(a->get_char_size(c).x);
		ASSERT_LE(face->get_page_bytes(), DynamicFontAtSize::max_page_bytes);
		ASSERT_LE(face->get_page_count(), 2);
	}
	ASSERT_EQ(changes->count, 2) << "no drop up to U+" << std::hex << int(c);
	// Only the glyph that needed the third page is left, on a fresh page.
	EXPECT_EQ(face->get_page_count(), 1);
	EXPECT_EQ(face->get_glyph_count(), 1);
	EXPECT_EQ(face->get_page_bytes(), size_t(256 * 256 * 2));
	for (CharType k = 0x21; k < c; k++) {
		EXPECT_EQ(a->get_char_size(k).x, advances[k - 0x21]) << int(k);
	}
	EXPECT_EQ(changes->count, 2);
}

TEST_F(DynamicFontTest, TwoThreadsRenderIntoOneFaceConsistently) {
	Ref<DynamicFont> f = font(data(), 16);
	Ref<DynamicFontAtSize> face = f->get_main_face();
	RID second_item = vs->canvas_item_create();
	const int per_thread = 300;
	auto work = [&](CharType p_first, RID p_item) {
		for (int i = 0; i < per_thread; i++) {
			CharType ch = p_first + i;
			f->get_char_size(ch, ch + 1);
			f->draw_char(p_item, Point2(), ch, 0);
		}
	};
	std::thread one(work, CharType(0x21), canvas_item);
	std::thread two(work, CharType(0x400), second_item);
	one.join();
	two.join();

	// Every record is complete and no two glyphs share page pixels.
	std::vector<Glyph> placed;
	for (CharType first : { CharType(0x21), CharType(0x400) }) {
		for (int i = 0; i < per_thread; i++) {
			Glyph g;
			ASSERT_TRUE(face->get_glyph(first + i, g)) << int(first + i);
			if (!g.has_glyph) {
				continue;
			}
			ASSERT_GE(g.texture_idx, 0);
			ASSERT_LT(g.texture_idx, face->get_page_count());
			int size = face->get_page(g.texture_idx).page_size;
			EXPECT_LE(g.uv_rect.position.x + g.uv_rect.size.x, size);
			EXPECT_LE(g.uv_rect.position.y + g.uv_rect.size.y, size);
			EXPECT_EQ(g.rect, g.uv_rect);
			for (const Glyph &o : placed) {
				if (o.texture_idx == g.texture_idx && g.uv_rect.size.x > 0 && o.uv_rect.size.x > 0 && g.uv_rect.size.y > 0 && o.uv_rect.size.y > 0) {
					EXPECT_FALSE(o.uv_rect.intersects(g.uv_rect)) << int(first + i);
				}
			}
			placed.push_back(g);
		}
	}
	EXPECT_GT(placed.size(), 400u);
	vs->free(second_item);
}

// --- Fallbacks ---

TEST_F(DynamicFontTest, CharactersOnlyAFallbackHasAreDrawnFromItsPage) {
	// The main font has only "A" and the space, and no replacement glyph.
	Ref<DynamicFont> f = font(fixture_data("dejavu_a.ttf"), 16);
	Ref<DynamicFont> full = font(data(), 40);
	full->get_string_size("B");
	EXPECT_EQ(f->get_char_size('B'), Size2(0, f->get_height()));
	EXPECT_EQ(f->draw_char(canvas_item, Point2(), 'B'), 0);
	EXPECT_TRUE(rects().empty());

	Ref<DynamicFontData> fallback_data = data();
	f->add_fallback(fallback_data);
	Ref<DynamicFontAtSize> fb = fallback_data->_get_dynamic_font_at_size(f->get_main_face()->get_key());
	float advance = f->draw_char(canvas_item, Point2(5, 40), 'B');
	Glyph b = glyph(fb, 'B');
	EXPECT_EQ(advance, b.advance);
	EXPECT_EQ(f->get_char_size('B'), Size2(b.advance, f->get_main_face()->get_height()));
	std::vector<RasterizerCanvas::Item::CommandRect *> drawn = rects();
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0]->texture, fb->get_page(0).page_texture->get_rid());
	// Positioned with the main face's ascent.
	EXPECT_EQ(drawn[0]->rect.position, Point2(5 + b.align_x, 40 - f->get_main_face()->get_ascent() + b.align_y));
	// A character nobody has measures as the main face's missing glyph.
	EXPECT_EQ(f->get_char_size(0x4e00).x, 0);
}

TEST_F(DynamicFontTest, CharactersNobodyHasUseTheReplacementGlyph) {
	Ref<DynamicFont> f = font(data(), 16);
	Size2 replacement = f->get_char_size(0xFFFD);
	EXPECT_GT(replacement.x, 0);
	EXPECT_EQ(f->get_char_size(0x4e00), replacement);
	EXPECT_EQ(f->draw_char(canvas_item, Point2(), 0x4e00), replacement.x);
	ASSERT_EQ(rects().size(), 1u);
	EXPECT_EQ(rects()[0]->source, glyph(f->get_main_face(), 0xFFFD).uv_rect);
}

TEST_F(DynamicFontTest, FallbackPropertiesAppendReplaceAndRemove) {
	Ref<DynamicFont> f = font(data(), 16);
	Ref<DynamicFontData> one = data();
	Ref<DynamicFontData> two = data();
	Ref<DynamicFontData> three = data();
	f->add_fallback(one);
	f->add_fallback(two);
	changes->watch(f.ptr());

	f->set("fallback/2", three);
	ASSERT_EQ(f->get_fallback_count(), 3);
	EXPECT_EQ(f->get_fallback(2), three);
	EXPECT_EQ(changes->count, 1);
	f->set("fallback/0", Variant());
	EXPECT_EQ(changes->count, 2);
	ASSERT_EQ(f->get_fallback_count(), 2);
	EXPECT_EQ(f->get_fallback(0), two);

	bool valid = false;
	EXPECT_TRUE(f->get("fallback/2", &valid).is_zero());
	EXPECT_TRUE(valid);
	f->get("fallback/5", &valid);
	EXPECT_FALSE(valid);
	f->set("fallback/5", one, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(Ref<DynamicFontData>(f->get("fallback/1")), three);

	// Replacing emits nothing.
	f->set("fallback/1", one);
	EXPECT_EQ(f->get_fallback(1), one);
	EXPECT_EQ(changes->count, 2);

	List<PropertyInfo> props;
	f->get_property_list(&props);
	std::vector<std::string> fallback_props;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (str(E->get().name).rfind("fallback/", 0) == 0) {
			fallback_props.push_back(str(E->get().name));
			EXPECT_EQ(str(E->get().hint_string), "DynamicFontData");
		}
	}
	EXPECT_EQ(fallback_props, (std::vector<std::string>{ "fallback/0", "fallback/1", "fallback/2" }));
}

TEST_F(DynamicFontTest, FallbackOperationsCheckTheirArguments) {
	Ref<DynamicFont> f = font(data(), 16);
	ErrorCapture capture;
	f->add_fallback(Ref<DynamicFontData>());
	f->set_fallback(0, data());
	f->set_fallback(0, Ref<DynamicFontData>());
	EXPECT_TRUE(f->get_fallback(0).is_null());
	f->remove_fallback(-1);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_data.is_null() ' is true.",
									   "Index p_idx=0 out of size (fallbacks.size()=0)",
									   "Condition ' p_data.is_null() ' is true.",
									   "Index p_idx=0 out of size (fallbacks.size()=0)",
									   "Index p_idx=-1 out of size (fallbacks.size()=0)",
							   }));
	EXPECT_EQ(f->get_fallback_count(), 0);
}

// --- The font resource ---

TEST_F(DynamicFontTest, AFontWithoutDataMeasuresOnePixel) {
	Ref<DynamicFont> f;
	f.instance();
	EXPECT_EQ(f->get_height(), 1);
	EXPECT_EQ(f->get_ascent(), 1);
	EXPECT_EQ(f->get_descent(), 1);
	EXPECT_EQ(f->get_char_size('a', 'b'), Size2(1, 1));
	EXPECT_EQ(f->draw_char(canvas_item, Point2(), 'a'), 0);
	EXPECT_FALSE(f->is_distance_field_hint());
	EXPECT_EQ(f->get_size(), 0);
	EXPECT_TRUE(rects().empty());
}

TEST_F(DynamicFontTest, ExtraSpacingWidensCharactersAndLines) {
	Ref<DynamicFont> f = font(data(), 16);
	Size2 space = f->get_char_size(' ', 'a');
	Size2 letter = f->get_char_size('a', 'b');
	Size2 last = f->get_char_size('a', 0);
	float height = f->get_height();
	f->set_spacing(DynamicFont::SPACING_CHAR, 2);
	f->set_spacing(DynamicFont::SPACING_SPACE, 3);
	f->set_spacing(DynamicFont::SPACING_TOP, 4);
	f->set_spacing(DynamicFont::SPACING_BOTTOM, -1);
	EXPECT_EQ(f->get_char_size(' ', 'a').x, space.x + 5);
	EXPECT_EQ(f->get_char_size(' ', 0).x, space.x + 5);
	EXPECT_EQ(f->get_char_size('a', 'b').x, letter.x + 2);
	EXPECT_EQ(f->get_char_size('a', 0).x, last.x);
	EXPECT_EQ(f->draw_char(canvas_item, Point2(), ' ', 'a'), space.x + 2);
	EXPECT_EQ(f->draw_char(canvas_item, Point2(), 'a', 0), last.x + 2);
	EXPECT_EQ(f->get_height(), height + 3);
	EXPECT_EQ(f->get_height(), f->get_main_face()->get_ascent() + f->get_main_face()->get_descent() + 3);
	EXPECT_EQ(f->get_ascent(), f->get_main_face()->get_ascent() + 4);
	EXPECT_EQ(f->get_descent(), f->get_main_face()->get_descent() - 1);

	f->set_spacing(7, 9);
	EXPECT_EQ(f->get_spacing(7), 0);
	EXPECT_EQ(int(f->get("extra_spacing_space")), 3);
	f->set("extra_spacing_char", 6);
	EXPECT_EQ(f->get_spacing(DynamicFont::SPACING_CHAR), 6);
}

TEST_F(DynamicFontTest, SizesOutsideSixteenBitsAreRefused) {
	Ref<DynamicFont> f = font(data(), 16);
	changes->watch(f.ptr());
	ErrorCapture capture;
	for (int size : { 0, -1, 65536, 70000 }) {
		SCOPED_TRACE(size);
		f->set_size(size);
		EXPECT_EQ(f->get_size(), 16);
	}
	EXPECT_EQ(capture.texts(), std::vector<std::string>(4, "Condition ' p_size < 1 || p_size > 65535 ' is true."));
	EXPECT_EQ(changes->count, 0);
	f->set_size(16);
	EXPECT_EQ(changes->count, 0);
	f->set_size(65535);
	EXPECT_EQ(f->get_size(), 65535);
	EXPECT_EQ(changes->count, 1);
}

TEST_F(DynamicFontTest, OptionsOfAFontWithoutSizeAreOnlyStored) {
	Ref<DynamicFont> f;
	f.instance();
	changes->watch(f.ptr());
	ErrorCapture capture;
	f->set_use_filter(true);
	f->set_use_filter(true);
	f->set_use_mipmaps(true);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' cache_id.size < 1 ' is true."));
	EXPECT_TRUE(f->get_use_filter());
	EXPECT_TRUE(f->get_use_mipmaps());
	EXPECT_EQ(changes->count, 0);
	// Data without a size still gets a face; the size brings the real one.
	f->set_font_data(data());
	EXPECT_EQ(changes->count, 1);
	f->set_size(12);
	EXPECT_EQ(changes->count, 2);
	EXPECT_EQ(f->get_main_face()->get_key().get_size(), 12);
}

TEST_F(DynamicFontTest, ColourGlyphsDrawTheirShapeAsCoverage) {
	Ref<DynamicFont> f = font(fixture_data("dejavu_colr.ttf"), 24);
	Ref<DynamicFont> plain = font(fixture_data("dejavu_a.ttf"), 24);
	EXPECT_GT(f->draw_char(canvas_item, Point2(), 'A'), 0);
	ASSERT_EQ(rects().size(), 1u);
	Glyph a = glyph(f->get_main_face(), 'A');
	ASSERT_TRUE(a.has_glyph);
	const DynamicFontAtSize::CharTexture &page = f->get_main_face()->get_page(0);
	PoolVector<uint8_t>::Read r = page.imgdata.read();
	int covered = 0;
	for (int y = 0; y < int(a.uv_rect.size.y); y++) {
		for (int x = 0; x < int(a.uv_rect.size.x); x++) {
			int ofs = ((int(a.uv_rect.position.y) + y) * page.page_size + int(a.uv_rect.position.x) + x) * 2;
			EXPECT_EQ(r[ofs], 255);
			covered += r[ofs + 1] == 255;
		}
	}
	EXPECT_GT(covered, 10);
	// The same outline as the plain font's "A".
	EXPECT_EQ(f->get_char_size('A'), plain->get_char_size('A'));
}

TEST(DynamicFontLoader, RecognizesTrueTypeAndOpenTypeFiles) {
	ResourceFormatLoaderDynamicFont loader;
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_EQ(str(extensions.front()->get()), "ttf");
	EXPECT_EQ(str(extensions.back()->get()), "otf");
	EXPECT_TRUE(loader.handles_type("DynamicFontData"));
	EXPECT_FALSE(loader.handles_type("DynamicFont"));
	EXPECT_EQ(str(loader.get_resource_type("res://a.OTF")), "DynamicFontData");
	EXPECT_EQ(str(loader.get_resource_type("res://a.ttf")), "DynamicFontData");
	EXPECT_EQ(str(loader.get_resource_type("res://a.fnt")), "");
}
