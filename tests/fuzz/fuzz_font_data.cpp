// Outline fonts through FreeType: the input as font memory (set_font_ptr),
// opened at a few sizes and hinting modes, measuring and drawing ASCII,
// the replacement character, a CJK and an emoji code point, with the same
// data as fallback. The glyph-cache bound is low so pages are dropped too.

#include "fuzz_common.h"
#include "fuzz_fonts.h"

#include "scene/resources/dynamic_font.h"

#include <vector>

namespace {

struct Setting {
	int size;
	DynamicFontData::Hinting hinting;
	bool autohint;
	float oversampling;
};

const Setting settings[] = {
	{ 16, DynamicFontData::HINTING_NORMAL, false, 1.0f },
	{ 7, DynamicFontData::HINTING_NONE, true, 1.0f },
	{ 40, DynamicFontData::HINTING_LIGHT, false, 1.5f },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init_fonts();
	if (p_size > (1 << 20)) {
		return 0;
	}
	DynamicFontAtSize::max_page_bytes = 2 * 256 * 256 * 2;
	RID item = fuzz_fonts_clear();
	// FreeType keeps reading the memory while faces live.
	std::vector<uint8_t> bytes(p_data, p_data + p_size);

	Ref<DynamicFontData> data;
	data.instance();
	data->set_font_ptr(bytes.data(), int(bytes.size()));
	Ref<DynamicFontData> fallback;
	fallback.instance();
	fallback->set_font_ptr(bytes.data(), int(bytes.size()));

	String text = "Hello, World! AV fi 0123456789 ";
	text += String::chr(0xFFFD);
	text += String::chr(0x4E00);
	text += String::chr(0x1F600);
	text += String::chr(0xE9);

	for (const Setting &s : settings) {
		DynamicFontAtSize::font_oversampling = s.oversampling;
		data->set_hinting(s.hinting);
		data->set_force_autohinter(s.autohint);
		Ref<DynamicFont> font;
		font.instance();
		font->set_size(s.size);
		font->set_font_data(data);
		font->add_fallback(fallback);
		font->get_string_size(text);
		font->draw(item, Point2(0, 30), text, Color(1, 1, 1), -1);
		font->draw_char(item, Point2(), 0xFFFD, 'A');
	}
	DynamicFontAtSize::font_oversampling = 1.0f;
	DynamicFont::update_oversampling();
	fuzz_fonts_clear();
	return 0;
}
