// Text BMFont descriptors: the input as an in-memory .fnt file read by
// create_from_fnt, its pages answered by a loader that hands out one tiny
// texture; then the font is measured, drawn and its tables stored and read
// back into a second font.

#include "fuzz_common.h"
#include "fuzz_fonts.h"

#include "core/io/resource_loader.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

namespace {

// Every page path loads as the same 2 × 2 texture.
class PageLoader : public ResourceFormatLoader {
public:
	Ref<ImageTexture> page;

	RES load(const String &p_path, const String &p_original_path, Error *r_error) override {
		if (r_error) {
			*r_error = OK;
		}
		return page;
	}
	bool recognize_path(const String &p_path, const String &p_for_type) const override { return true; }
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("png"); }
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override { return "ImageTexture"; }
};

PageLoader *pages = nullptr;

void pages_cleanup() {
	ResourceLoader::remove_resource_format_loader(pages);
	memdelete(pages);
}

void exercise(const Ref<BitmapFont> &font, RID item) {
	// The characters the file defines, each before the next, and a few it
	// may not.
	Vector<CharType> keys = font->get_char_keys();
	String text = "AV ?";
	text += String::chr(0x2026);
	for (int i = 0; i < keys.size() && i < 64; i++) {
		text += String::chr(keys[i] ? keys[i] : ' ');
	}
	font->get_string_size(text);
	font->draw(item, Point2(0, 20), text, Color(1, 1, 1), -1);
	font->draw(item, Point2(0, 20), text, Color(1, 1, 1), 10);
	font->draw_halign(item, Point2(0, 20), HALIGN_CENTER, 100, text, Color(1, 1, 1));

	Ref<BitmapFont> copy;
	copy.instance();
	copy->set("textures", font->get("textures"));
	copy->set("chars", font->get("chars"));
	copy->set("kernings", font->get("kernings"));
	copy->set_fallback(font);
	copy->draw(item, Point2(), text, Color(1, 1, 1), -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init_fonts();
	if (!pages) {
		pages = memnew(PageLoader);
		pages->page.instance();
		pages->page->create(2, 2, Image::FORMAT_LA8, 0);
		ResourceLoader::add_resource_format_loader(pages);
		atexit(pages_cleanup);
	}
	if (p_size > (1 << 20)) {
		return 0;
	}
	RID item = fuzz_fonts_clear();

	String path = fuzz_register_file("/fuzz/font.fnt", p_data, p_size);
	Ref<BitmapFont> font;
	font.instance();
	if (font->create_from_fnt(path) != OK) {
		return 0;
	}
	exercise(font, item);
	fuzz_fonts_clear();
	return 0;
}

