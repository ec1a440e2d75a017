#ifndef DEFAULT_THEME_H
#define DEFAULT_THEME_H

// The built-in theme: every item the toolkit's controls read when nothing
// overrides them, drawn from pictures and two bitmap fonts built into the
// engine. Start-up makes and installs it; shutdown clears it.

#include "core/reference.h"

class Font;
class StyleBox;
class Texture;
class Theme;

// Builds the default theme at scale 2 (p_hidpi) or 1 and installs it with
// its default icon, style box and font. The built-in font is made only
// when p_font is null. Needs the in-memory PNG decoder installed.
void make_default_theme(bool p_hidpi, Ref<Font> p_font);

// Drops the installed default theme, icon, style box and font.
void clear_default_theme();

// Stores the default items in p_theme at p_scale, and returns the default
// icon and style box through r_icon and r_style.
void fill_default_theme(Ref<Theme> &p_theme, const Ref<Font> &p_default_font, const Ref<Font> &p_large_font, Ref<Texture> &r_icon, Ref<StyleBox> &r_style, float p_scale);

#endif // DEFAULT_THEME_H
