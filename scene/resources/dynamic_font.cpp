#include "scene/resources/dynamic_font.h"

float DynamicFontAtSize::font_oversampling = 1.0;

void DynamicFont::update_oversampling() {
	// No font keeps glyphs rendered at a size yet, so none is out of date.
}
