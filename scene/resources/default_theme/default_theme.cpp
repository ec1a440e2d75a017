#include "scene/resources/default_theme/default_theme.h"

#include "core/image.h"
#include "core/map.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"

#include "scene/resources/default_theme/theme_data.h"

namespace {

#include "scene/resources/default_theme/font_hidpi.inc"
#include "scene/resources/default_theme/font_lodpi.inc"

// Set by the filling before its first item; every picture and margin is
// multiplied by it.
float scale = 1.0;
// Textures made during one filling, by picture array address, so boxes of
// one picture share a texture. Exists only while a theme is filled.
Map<const uint8_t *, Ref<ImageTexture>> *tex_cache = nullptr;

// A picture array with its length, for the builders.
#define PNG(m_name) m_name##_png, int(sizeof(m_name##_png))

// --- Builders ---

Ref<ImageTexture> texture_from_png(const uint8_t *p_png, int p_size) {
	Ref<Image> image = memnew(Image(p_png, p_size));
	if (scale > 1) {
		const int w = image->get_width();
		const int h = image->get_height();
		image->convert(Image::FORMAT_RGBA8);
		image->expand_x2_hq2x();
		if (scale != 2.0) {
			image->resize(int(w * scale), int(h * scale));
		}
	} else if (scale < 1) {
		const int w = image->get_width();
		const int h = image->get_height();
		image->convert(Image::FORMAT_RGBA8);
		image->resize(int(w * scale), int(h * scale));
	}
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(image, Texture::FLAG_FILTER);
	return texture;
}

Ref<StyleBoxTexture> make_stylebox(const uint8_t *p_png, int p_size, float p_left, float p_top, float p_right, float p_bottom, float p_margin_left = -1, float p_margin_top = -1, float p_margin_right = -1, float p_margin_bottom = -1, bool p_draw_center = true) {
	Ref<ImageTexture> texture;
	Map<const uint8_t *, Ref<ImageTexture>>::Element *E = tex_cache->find(p_png);
	if (E) {
		texture = E->get();
	} else {
		texture = texture_from_png(p_png, p_size);
		tex_cache->insert(p_png, texture);
	}

	Ref<StyleBoxTexture> style(memnew(StyleBoxTexture));
	style->set_texture(texture);
	style->set_margin_size(MARGIN_LEFT, p_left * scale);
	style->set_margin_size(MARGIN_RIGHT, p_right * scale);
	style->set_margin_size(MARGIN_BOTTOM, p_bottom * scale);
	style->set_margin_size(MARGIN_TOP, p_top * scale);
	style->set_default_margin(MARGIN_LEFT, p_margin_left * scale);
	style->set_default_margin(MARGIN_RIGHT, p_margin_right * scale);
	style->set_default_margin(MARGIN_BOTTOM, p_margin_bottom * scale);
	style->set_default_margin(MARGIN_TOP, p_margin_top * scale);
	style->set_draw_center(p_draw_center);
	return style;
}

Ref<StyleBoxTexture> sb_expand(Ref<StyleBoxTexture> p_sbox, float p_left, float p_top, float p_right, float p_bottom) {
	p_sbox->set_expand_margin_size(MARGIN_LEFT, p_left * scale);
	p_sbox->set_expand_margin_size(MARGIN_TOP, p_top * scale);
	p_sbox->set_expand_margin_size(MARGIN_RIGHT, p_right * scale);
	p_sbox->set_expand_margin_size(MARGIN_BOTTOM, p_bottom * scale);
	return p_sbox;
}

Ref<Texture> make_icon(const uint8_t *p_png, int p_size) {
	return texture_from_png(p_png, p_size);
}

Ref<StyleBox> make_empty_stylebox(float p_margin_left = -1, float p_margin_top = -1, float p_margin_right = -1, float p_margin_bottom = -1) {
	Ref<StyleBox> style(memnew(StyleBoxEmpty));
	style->set_default_margin(MARGIN_LEFT, p_margin_left * scale);
	style->set_default_margin(MARGIN_RIGHT, p_margin_right * scale);
	style->set_default_margin(MARGIN_BOTTOM, p_margin_bottom * scale);
	style->set_default_margin(MARGIN_TOP, p_margin_top * scale);
	return style;
}

// Glyph records hold the vertical offset before the horizontal one.
Ref<BitmapFont> make_font2(int p_height, int p_ascent, const int (*p_charrects)[8], int p_charrect_count, const uint8_t *p_png, int p_size) {
	Ref<BitmapFont> font(memnew(BitmapFont));
	Ref<Image> image = memnew(Image(p_png, p_size));
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(image, Texture::FLAGS_DEFAULT);
	font->add_texture(texture);
	for (int i = 0; i < p_charrect_count; i++) {
		const int *c = p_charrects[i];
		font->add_char(c[0], 0, Rect2(c[1], c[2], c[3], c[4]), Size2(c[6], c[5]), c[7]);
	}
	font->set_height(p_height);
	font->set_ascent(p_ascent);
	return font;
}

// Constants marked "× scale" are products truncated toward zero.
int scaled(int p_value) {
	return int(p_value * scale);
}

} // namespace

// --- Contents ---

void fill_default_theme(Ref<Theme> &p_theme, const Ref<Font> &p_default_font, const Ref<Font> &p_large_font, Ref<Texture> &r_icon, Ref<StyleBox> &r_style, float p_scale) {
	scale = p_scale;
	tex_cache = memnew((Map<const uint8_t *, Ref<ImageTexture>>));
	Theme *t = p_theme.ptr();
	const Ref<Font> &font = p_default_font;

	const Color control_font_color = Color::html("e0e0e0");
	const Color control_font_color_lower = Color::html("a0a0a0");
	const Color control_font_color_low = Color::html("b0b0b0");
	const Color control_font_color_hover = Color::html("f0f0f0");
	const Color control_font_color_disabled = Color(0.9, 0.9, 0.9, 0.2);
	const Color control_font_color_pressed = Color::html("ffffff");
	const Color font_color_selection = Color::html("7d7d7d");

	// Panel

	t->set_stylebox("panel", "Panel", make_stylebox(PNG(panel_bg), 0, 0, 0, 0));

	// Focus

	Ref<StyleBoxTexture> focus = make_stylebox(PNG(focus), 5, 5, 5, 5);
	for (int i = 0; i < 4; i++) {
		focus->set_expand_margin_size(Margin(i), 1 * scale);
	}

	// Button

	Ref<StyleBox> sb_button_normal = sb_expand(make_stylebox(PNG(button_normal), 4, 4, 4, 4, 6, 3, 6, 3), 2, 2, 2, 2);
	Ref<StyleBox> sb_button_pressed = sb_expand(make_stylebox(PNG(button_pressed), 4, 4, 4, 4, 6, 3, 6, 3), 2, 2, 2, 2);
	Ref<StyleBox> sb_button_hover = sb_expand(make_stylebox(PNG(button_hover), 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	Ref<StyleBox> sb_button_disabled = sb_expand(make_stylebox(PNG(button_disabled), 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);
	Ref<StyleBox> sb_button_focus = sb_expand(make_stylebox(PNG(button_focus), 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2);

	t->set_stylebox("normal", "Button", sb_button_normal);
	t->set_stylebox("pressed", "Button", sb_button_pressed);
	t->set_stylebox("hover", "Button", sb_button_hover);
	t->set_stylebox("disabled", "Button", sb_button_disabled);
	t->set_stylebox("focus", "Button", sb_button_focus);
	t->set_font("font", "Button", font);
	t->set_color("font_color", "Button", control_font_color);
	t->set_color("font_color_pressed", "Button", control_font_color_pressed);
	t->set_color("font_color_hover", "Button", control_font_color_hover);
	t->set_color("font_color_disabled", "Button", control_font_color_disabled);
	t->set_constant("hseparation", "Button", scaled(2));

	// LinkButton

	t->set_stylebox("focus", "LinkButton", focus);
	t->set_font("font", "LinkButton", font);
	t->set_color("font_color", "LinkButton", control_font_color);
	t->set_color("font_color_pressed", "LinkButton", control_font_color_pressed);
	t->set_color("font_color_hover", "LinkButton", control_font_color_hover);
	t->set_constant("underline_spacing", "LinkButton", scaled(2));

	// ColorPickerButton

	t->set_stylebox("normal", "ColorPickerButton", sb_button_normal);
	t->set_stylebox("pressed", "ColorPickerButton", sb_button_pressed);
	t->set_stylebox("hover", "ColorPickerButton", sb_button_hover);
	t->set_stylebox("disabled", "ColorPickerButton", sb_button_disabled);
	t->set_stylebox("focus", "ColorPickerButton", sb_button_focus);
	t->set_font("font", "ColorPickerButton", font);
	t->set_color("font_color", "ColorPickerButton", Color(1, 1, 1, 1));
	t->set_color("font_color_pressed", "ColorPickerButton", Color(0.8, 0.8, 0.8, 1));
	t->set_color("font_color_hover", "ColorPickerButton", Color(1, 1, 1, 1));
	t->set_color("font_color_disabled", "ColorPickerButton", Color(0.9, 0.9, 0.9, 0.3));
	t->set_constant("hseparation", "ColorPickerButton", scaled(2));

	// ToolButton

	t->set_stylebox("normal", "ToolButton", make_empty_stylebox(6, 4, 6, 4));
	t->set_stylebox("pressed", "ToolButton", make_stylebox(PNG(button_pressed), 4, 4, 4, 4, 6, 4, 6, 4));
	t->set_stylebox("hover", "ToolButton", make_stylebox(PNG(button_normal), 4, 4, 4, 4, 6, 4, 6, 4));
	t->set_stylebox("disabled", "ToolButton", make_empty_stylebox(6, 4, 6, 4));
	t->set_stylebox("focus", "ToolButton", focus);
	t->set_font("font", "ToolButton", font);
	t->set_color("font_color", "ToolButton", control_font_color);
	t->set_color("font_color_pressed", "ToolButton", control_font_color_pressed);
	t->set_color("font_color_hover", "ToolButton", control_font_color_hover);
	t->set_color("font_color_disabled", "ToolButton", Color(0.9, 0.95, 1, 0.3));
	t->set_constant("hseparation", "ToolButton", 3);

	// OptionButton

	t->set_stylebox("normal", "OptionButton", sb_expand(make_stylebox(PNG(option_button_normal), 4, 4, 21, 4, 6, 3, 21, 3), 2, 2, 2, 2));
	t->set_stylebox("pressed", "OptionButton", sb_expand(make_stylebox(PNG(option_button_pressed), 4, 4, 21, 4, 6, 3, 21, 3), 2, 2, 2, 2));
	t->set_stylebox("hover", "OptionButton", sb_expand(make_stylebox(PNG(option_button_hover), 4, 4, 21, 4, 6, 2, 21, 2), 2, 2, 2, 2));
	t->set_stylebox("disabled", "OptionButton", sb_expand(make_stylebox(PNG(option_button_disabled), 4, 4, 21, 4, 6, 2, 21, 2), 2, 2, 2, 2));
	t->set_stylebox("focus", "OptionButton", sb_expand(make_stylebox(PNG(button_focus), 4, 4, 4, 4, 6, 2, 6, 2), 2, 2, 2, 2));
	t->set_icon("arrow", "OptionButton", make_icon(PNG(option_arrow)));
	t->set_font("font", "OptionButton", font);
	t->set_color("font_color", "OptionButton", control_font_color);
	t->set_color("font_color_pressed", "OptionButton", control_font_color_pressed);
	t->set_color("font_color_hover", "OptionButton", control_font_color_hover);
	t->set_color("font_color_disabled", "OptionButton", control_font_color_disabled);
	t->set_constant("hseparation", "OptionButton", scaled(2));
	t->set_constant("arrow_margin", "OptionButton", scaled(2));

	// MenuButton

	t->set_stylebox("normal", "MenuButton", sb_button_normal);
	t->set_stylebox("pressed", "MenuButton", sb_button_pressed);
	t->set_stylebox("hover", "MenuButton", sb_button_hover);
	t->set_stylebox("disabled", "MenuButton", sb_button_disabled);
	t->set_stylebox("focus", "MenuButton", sb_button_focus);
	t->set_font("font", "MenuButton", font);
	t->set_color("font_color", "MenuButton", control_font_color);
	t->set_color("font_color_pressed", "MenuButton", control_font_color_pressed);
	t->set_color("font_color_hover", "MenuButton", control_font_color_hover);
	t->set_color("font_color_disabled", "MenuButton", Color(1, 1, 1, 0.3));
	t->set_constant("hseparation", "MenuButton", scaled(3));

	// ButtonGroup

	t->set_stylebox("panel", "ButtonGroup", memnew(StyleBoxEmpty));

	// CheckBox

	Ref<StyleBox> cbx_empty = memnew(StyleBoxEmpty);
	cbx_empty->set_default_margin(MARGIN_LEFT, 4 * scale);
	cbx_empty->set_default_margin(MARGIN_RIGHT, 4 * scale);
	cbx_empty->set_default_margin(MARGIN_TOP, 4 * scale);
	cbx_empty->set_default_margin(MARGIN_BOTTOM, 4 * scale);
	// The focus box is shared: this gives every holder these margins.
	for (int i = 0; i < 4; i++) {
		focus->set_default_margin(Margin(i), 4 * scale);
	}
	t->set_stylebox("normal", "CheckBox", cbx_empty);
	t->set_stylebox("pressed", "CheckBox", cbx_empty);
	t->set_stylebox("disabled", "CheckBox", cbx_empty);
	t->set_stylebox("hover", "CheckBox", cbx_empty);
	t->set_stylebox("focus", "CheckBox", focus);
	t->set_icon("checked", "CheckBox", make_icon(PNG(checked)));
	t->set_icon("unchecked", "CheckBox", make_icon(PNG(unchecked)));
	t->set_icon("radio_checked", "CheckBox", make_icon(PNG(radio_checked)));
	t->set_icon("radio_unchecked", "CheckBox", make_icon(PNG(radio_unchecked)));
	t->set_font("font", "CheckBox", font);
	t->set_color("font_color", "CheckBox", control_font_color);
	t->set_color("font_color_pressed", "CheckBox", control_font_color_pressed);
	t->set_color("font_color_hover", "CheckBox", control_font_color_hover);
	t->set_color("font_color_disabled", "CheckBox", control_font_color_disabled);
	t->set_constant("hseparation", "CheckBox", scaled(4));
	t->set_constant("check_vadjust", "CheckBox", 0);

	// CheckButton

	Ref<StyleBox> cb_empty = memnew(StyleBoxEmpty);
	cb_empty->set_default_margin(MARGIN_LEFT, 6 * scale);
	cb_empty->set_default_margin(MARGIN_RIGHT, 6 * scale);
	cb_empty->set_default_margin(MARGIN_TOP, 4 * scale);
	cb_empty->set_default_margin(MARGIN_BOTTOM, 4 * scale);
	t->set_stylebox("normal", "CheckButton", cb_empty);
	t->set_stylebox("pressed", "CheckButton", cb_empty);
	t->set_stylebox("disabled", "CheckButton", cb_empty);
	t->set_stylebox("hover", "CheckButton", cb_empty);
	t->set_stylebox("focus", "CheckButton", focus);
	t->set_icon("on", "CheckButton", make_icon(PNG(toggle_on)));
	t->set_icon("off", "CheckButton", make_icon(PNG(toggle_off)));
	t->set_font("font", "CheckButton", font);
	t->set_color("font_color", "CheckButton", control_font_color);
	t->set_color("font_color_pressed", "CheckButton", control_font_color_pressed);
	t->set_color("font_color_hover", "CheckButton", control_font_color_hover);
	t->set_color("font_color_disabled", "CheckButton", control_font_color_disabled);
	t->set_constant("hseparation", "CheckButton", scaled(4));
	t->set_constant("check_vadjust", "CheckButton", 0);

	// Label

	t->set_stylebox("normal", "Label", memnew(StyleBoxEmpty));
	t->set_font("font", "Label", font);
	t->set_color("font_color", "Label", Color(1, 1, 1, 1));
	t->set_color("font_color_shadow", "Label", Color(0, 0, 0, 0));
	t->set_constant("shadow_offset_x", "Label", scaled(1));
	t->set_constant("shadow_offset_y", "Label", scaled(1));
	t->set_constant("shadow_as_outline", "Label", 0);
	t->set_constant("line_spacing", "Label", scaled(3));

	// LineEdit

	t->set_stylebox("normal", "LineEdit", make_stylebox(PNG(line_edit), 5, 5, 5, 5));
	t->set_stylebox("focus", "LineEdit", focus);
	t->set_stylebox("read_only", "LineEdit", make_stylebox(PNG(line_edit_disabled), 6, 6, 6, 6));
	t->set_font("font", "LineEdit", font);
	t->set_color("font_color", "LineEdit", control_font_color);
	t->set_color("font_color_selected", "LineEdit", Color(0, 0, 0, 1));
	t->set_color("cursor_color", "LineEdit", control_font_color_hover);
	t->set_color("selection_color", "LineEdit", font_color_selection);
	t->set_constant("minimum_spaces", "LineEdit", scaled(12));

	// ProgressBar

	t->set_stylebox("bg", "ProgressBar", make_stylebox(PNG(progress_bar), 4, 4, 4, 4, 0, 0, 0, 0));
	t->set_stylebox("fg", "ProgressBar", make_stylebox(PNG(progress_fill), 6, 6, 6, 6, 2, 1, 2, 1));
	t->set_font("font", "ProgressBar", font);
	t->set_color("font_color", "ProgressBar", control_font_color_hover);
	t->set_color("font_color_shadow", "ProgressBar", Color(0, 0, 0, 1));

	// TextEdit

	t->set_stylebox("normal", "TextEdit", make_stylebox(PNG(tree_bg), 3, 3, 3, 3));
	t->set_stylebox("focus", "TextEdit", focus);
	t->set_stylebox("read_only", "TextEdit", make_stylebox(PNG(tree_bg_disabled), 4, 4, 4, 4));
	t->set_stylebox("completion", "TextEdit", make_stylebox(PNG(tree_bg), 3, 3, 3, 3));
	t->set_icon("tab", "TextEdit", make_icon(PNG(tab)));
	t->set_font("font", "TextEdit", font);
	t->set_color("background_color", "TextEdit", Color(0, 0, 0, 0));
	t->set_color("completion_background_color", "TextEdit", Color::html("2C2A32"));
	t->set_color("completion_selected_color", "TextEdit", Color::html("434244"));
	t->set_color("completion_existing_color", "TextEdit", Color::html("21dfdfdf"));
	t->set_color("completion_scroll_color", "TextEdit", control_font_color_pressed);
	t->set_color("completion_font_color", "TextEdit", Color::html("aaaaaa"));
	t->set_color("font_color", "TextEdit", control_font_color);
	t->set_color("font_color_selected", "TextEdit", Color(0, 0, 0, 1));
	t->set_color("selection_color", "TextEdit", font_color_selection);
	t->set_color("mark_color", "TextEdit", Color(1.0, 0.4, 0.4, 0.4));
	t->set_color("breakpoint_color", "TextEdit", Color(0.8, 0.8, 0.4, 0.2));
	t->set_color("code_folding_color", "TextEdit", Color(0.8, 0.8, 0.8, 0.8));
	t->set_color("current_line_color", "TextEdit", Color(0.25, 0.25, 0.26, 0.8));
	t->set_color("caret_color", "TextEdit", control_font_color);
	t->set_color("caret_background_color", "TextEdit", Color::html("000000"));
	t->set_color("symbol_color", "TextEdit", control_font_color_hover);
	t->set_color("brace_mismatch_color", "TextEdit", Color(1, 0.2, 0.2));
	t->set_color("line_number_color", "TextEdit", Color::html("66aaaaaa"));
	t->set_color("function_color", "TextEdit", Color::html("66a2ce"));
	t->set_color("member_variable_color", "TextEdit", Color::html("e64e59"));
	t->set_color("number_color", "TextEdit", Color::html("EB9532"));
	t->set_color("word_highlighted_color", "TextEdit", Color(0.8, 0.9, 0.9, 0.15));
	t->set_constant("completion_lines", "TextEdit", 7);
	t->set_constant("completion_max_width", "TextEdit", 50);
	t->set_constant("completion_scroll_width", "TextEdit", 3);
	t->set_constant("line_spacing", "TextEdit", scaled(4));

	// Scroll bars: the arrows are one blank texture.

	Ref<Texture> empty_icon = memnew(ImageTexture);
	const char *scroll_bars[2] = { "HScrollBar", "VScrollBar" };
	for (const char *type : scroll_bars) {
		t->set_stylebox("scroll", type, make_stylebox(PNG(scroll_bg), 5, 5, 5, 5, 0, 0, 0, 0));
		t->set_stylebox("scroll_focus", type, make_stylebox(PNG(scroll_bg), 5, 5, 5, 5, 0, 0, 0, 0));
		t->set_stylebox("grabber", type, make_stylebox(PNG(scroll_grabber), 5, 5, 5, 5, 2, 2, 2, 2));
		t->set_stylebox("grabber_highlight", type, make_stylebox(PNG(scroll_grabber_hl), 5, 5, 5, 5, 2, 2, 2, 2));
		t->set_stylebox("grabber_pressed", type, make_stylebox(PNG(scroll_grabber_pressed), 5, 5, 5, 5, 2, 2, 2, 2));
		t->set_icon("increment", type, empty_icon);
		t->set_icon("increment_highlight", type, empty_icon);
		t->set_icon("decrement", type, empty_icon);
		t->set_icon("decrement_highlight", type, empty_icon);
	}

	// HSlider

	t->set_stylebox("slider", "HSlider", make_stylebox(PNG(hslider_bg), 4, 4, 4, 4));
	t->set_stylebox("grabber_area", "HSlider", make_stylebox(PNG(hslider_bg), 4, 4, 4, 4));
	t->set_stylebox("grabber_highlight", "HSlider", make_stylebox(PNG(hslider_grabber_hl), 6, 6, 6, 6));
	t->set_stylebox("grabber_disabled", "HSlider", make_stylebox(PNG(hslider_grabber_disabled), 6, 6, 6, 6));
	t->set_stylebox("focus", "HSlider", focus);
	t->set_icon("grabber", "HSlider", make_icon(PNG(hslider_grabber)));
	t->set_icon("grabber_highlight", "HSlider", make_icon(PNG(hslider_grabber_hl)));
	t->set_icon("grabber_disabled", "HSlider", make_icon(PNG(hslider_grabber_disabled)));
	t->set_icon("tick", "HSlider", make_icon(PNG(hslider_tick)));

	// VSlider

	t->set_stylebox("slider", "VSlider", make_stylebox(PNG(vslider_bg), 4, 4, 4, 4));
	t->set_stylebox("grabber_area", "VSlider", make_stylebox(PNG(vslider_bg), 4, 4, 4, 4));
	t->set_stylebox("grabber_highlight", "VSlider", make_stylebox(PNG(vslider_grabber_hl), 6, 6, 6, 6));
	t->set_stylebox("grabber_disabled", "VSlider", make_stylebox(PNG(vslider_grabber_disabled), 6, 6, 6, 6));
	t->set_stylebox("focus", "VSlider", focus);
	t->set_icon("grabber", "VSlider", make_icon(PNG(vslider_grabber)));
	t->set_icon("grabber_highlight", "VSlider", make_icon(PNG(vslider_grabber_hl)));
	t->set_icon("grabber_disabled", "VSlider", make_icon(PNG(vslider_grabber_disabled)));
	t->set_icon("tick", "VSlider", make_icon(PNG(vslider_tick)));

	// SpinBox

	t->set_icon("updown", "SpinBox", make_icon(PNG(spinbox_updown)));

	// WindowDialog

	t->set_stylebox("panel", "WindowDialog", sb_expand(make_stylebox(PNG(popup_window), 10, 26, 10, 8), 8, 24, 8, 6));
	t->set_icon("close", "WindowDialog", make_icon(PNG(close)));
	t->set_icon("close_highlight", "WindowDialog", make_icon(PNG(close_hl)));
	t->set_font("title_font", "WindowDialog", p_large_font);
	t->set_color("title_color", "WindowDialog", Color(0, 0, 0));
	t->set_constant("scaleborder_size", "WindowDialog", scaled(4));
	t->set_constant("title_height", "WindowDialog", scaled(20));
	t->set_constant("close_h_ofs", "WindowDialog", scaled(18));
	t->set_constant("close_v_ofs", "WindowDialog", scaled(18));

	// FileDialog

	t->set_icon("reload", "FileDialog", make_icon(PNG(icon_reload)));
	t->set_icon("parent_folder", "FileDialog", make_icon(PNG(icon_parent_folder)));

	// PopupPanel

	t->set_stylebox("panel", "PopupPanel", sb_expand(make_stylebox(PNG(popup_bg), 5, 5, 5, 5, 4, 4, 4, 4), 2, 2, 2, 2));

	// PopupMenu

	t->set_stylebox("panel", "PopupMenu", make_stylebox(PNG(popup_bg), 4, 4, 4, 4, 10, 10, 10, 10));
	t->set_stylebox("panel_disabled", "PopupMenu", make_stylebox(PNG(popup_bg_disabled), 4, 4, 4, 4));
	t->set_stylebox("hover", "PopupMenu", sb_expand(make_stylebox(PNG(selection), 6, 6, 6, 6), 2, 2, 2, 2));
	t->set_stylebox("separator", "PopupMenu", make_stylebox(PNG(vseparator), 3, 3, 3, 3));
	t->set_icon("checked", "PopupMenu", make_icon(PNG(checked)));
	t->set_icon("unchecked", "PopupMenu", make_icon(PNG(unchecked)));
	t->set_icon("radio_checked", "PopupMenu", make_icon(PNG(radio_checked)));
	t->set_icon("radio_unchecked", "PopupMenu", make_icon(PNG(radio_unchecked)));
	t->set_icon("submenu", "PopupMenu", make_icon(PNG(submenu)));
	t->set_font("font", "PopupMenu", font);
	t->set_color("font_color", "PopupMenu", control_font_color);
	t->set_color("font_color_accel", "PopupMenu", Color(0.7, 0.7, 0.7, 0.8));
	t->set_color("font_color_disabled", "PopupMenu", Color(0.4, 0.4, 0.4, 0.8));
	t->set_color("font_color_hover", "PopupMenu", control_font_color);
	t->set_constant("hseparation", "PopupMenu", scaled(4));
	t->set_constant("vseparation", "PopupMenu", scaled(4));

	// GraphNode

	t->set_stylebox("frame", "GraphNode", make_stylebox(PNG(graph_node), 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("selectedframe", "GraphNode", make_stylebox(PNG(graph_node_selected), 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("defaultframe", "GraphNode", make_stylebox(PNG(graph_node_default), 4, 4, 4, 4, 6, 4, 4, 4));
	t->set_stylebox("defaultfocus", "GraphNode", make_stylebox(PNG(graph_node_default_focus), 4, 4, 4, 4, 6, 4, 4, 4));
	t->set_stylebox("comment", "GraphNode", make_stylebox(PNG(graph_node_comment), 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("commentfocus", "GraphNode", make_stylebox(PNG(graph_node_comment_focus), 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("breakpoint", "GraphNode", make_stylebox(PNG(graph_node_breakpoint), 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_stylebox("position", "GraphNode", make_stylebox(PNG(graph_node_position), 6, 24, 6, 5, 16, 24, 16, 5));
	t->set_icon("port", "GraphNode", make_icon(PNG(graph_port)));
	t->set_icon("close", "GraphNode", make_icon(PNG(graph_node_close)));
	t->set_icon("resizer", "GraphNode", make_icon(PNG(window_resizer)));
	t->set_font("title_font", "GraphNode", font);
	t->set_color("title_color", "GraphNode", Color(0, 0, 0, 1));
	t->set_constant("separation", "GraphNode", scaled(1));
	t->set_constant("title_offset", "GraphNode", scaled(20));
	t->set_constant("close_offset", "GraphNode", scaled(18));
	t->set_constant("port_offset", "GraphNode", scaled(3));

	// Tree

	t->set_stylebox("bg", "Tree", make_stylebox(PNG(tree_bg), 4, 4, 4, 5));
	t->set_stylebox("bg_focus", "Tree", focus);
	t->set_stylebox("selected", "Tree", make_stylebox(PNG(selection_oof), 4, 4, 4, 4, 8, 0, 8, 0));
	t->set_stylebox("selected_focus", "Tree", make_stylebox(PNG(selection), 4, 4, 4, 4, 8, 0, 8, 0));
	t->set_stylebox("cursor", "Tree", focus);
	t->set_stylebox("cursor_unfocused", "Tree", focus);
	t->set_stylebox("button_pressed", "Tree", make_stylebox(PNG(button_pressed), 4, 4, 4, 4));
	t->set_stylebox("title_button_normal", "Tree", make_stylebox(PNG(tree_title), 4, 4, 4, 4));
	t->set_stylebox("title_button_pressed", "Tree", make_stylebox(PNG(tree_title_pressed), 4, 4, 4, 4));
	t->set_stylebox("title_button_hover", "Tree", make_stylebox(PNG(tree_title), 4, 4, 4, 4));
	t->set_stylebox("custom_button", "Tree", sb_button_normal);
	t->set_stylebox("custom_button_pressed", "Tree", sb_button_pressed);
	t->set_stylebox("custom_button_hover", "Tree", sb_button_hover);
	t->set_icon("checked", "Tree", make_icon(PNG(checked)));
	t->set_icon("unchecked", "Tree", make_icon(PNG(unchecked)));
	t->set_icon("updown", "Tree", make_icon(PNG(updown)));
	t->set_icon("select_arrow", "Tree", make_icon(PNG(dropdown)));
	t->set_icon("arrow", "Tree", make_icon(PNG(arrow_down)));
	t->set_icon("arrow_collapsed", "Tree", make_icon(PNG(arrow_right)));
	t->set_font("title_button_font", "Tree", font);
	t->set_font("font", "Tree", font);
	t->set_color("title_button_color", "Tree", control_font_color);
	t->set_color("font_color", "Tree", control_font_color_low);
	t->set_color("font_color_selected", "Tree", control_font_color_pressed);
	t->set_color("selection_color", "Tree", Color(0.1, 0.1, 1, 0.8));
	t->set_color("cursor_color", "Tree", Color(0, 0, 0));
	t->set_color("guide_color", "Tree", Color(0, 0, 0, 0.1));
	t->set_color("drop_position_color", "Tree", Color(1, 0.3, 0.2));
	t->set_color("relationship_line_color", "Tree", Color::html("464646"));
	t->set_color("custom_button_font_highlight", "Tree", control_font_color_hover);
	t->set_constant("hseparation", "Tree", scaled(4));
	t->set_constant("vseparation", "Tree", scaled(4));
	t->set_constant("guide_width", "Tree", scaled(2));
	t->set_constant("item_margin", "Tree", scaled(12));
	t->set_constant("button_margin", "Tree", scaled(4));
	t->set_constant("draw_relationship_lines", "Tree", 0);
	t->set_constant("scroll_border", "Tree", 4);
	t->set_constant("scroll_speed", "Tree", 12);

	// ItemList

	t->set_stylebox("bg", "ItemList", make_stylebox(PNG(tree_bg), 4, 4, 4, 5));
	t->set_stylebox("bg_focus", "ItemList", focus);
	t->set_stylebox("selected", "ItemList", make_stylebox(PNG(selection_oof), 4, 4, 4, 4, 8, 2, 8, 2));
	t->set_stylebox("selected_focus", "ItemList", make_stylebox(PNG(selection), 4, 4, 4, 4, 8, 2, 8, 2));
	t->set_stylebox("cursor", "ItemList", focus);
	t->set_stylebox("cursor_unfocused", "ItemList", focus);
	t->set_font("font", "ItemList", font);
	t->set_color("font_color", "ItemList", control_font_color_lower);
	t->set_color("font_color_selected", "ItemList", control_font_color_pressed);
	t->set_color("guide_color", "ItemList", Color(0, 0, 0, 0.1));
	t->set_constant("hseparation", "ItemList", 4);
	t->set_constant("vseparation", "ItemList", 2);
	t->set_constant("icon_margin", "ItemList", 4);
	t->set_constant("line_separation", "ItemList", scaled(2));

	// TabContainer

	Ref<StyleBoxTexture> tc_sb = sb_expand(make_stylebox(PNG(tab_container_bg), 4, 4, 4, 4, 4, 4, 4, 4), 3, 3, 3, 3);
	tc_sb->set_expand_margin_size(MARGIN_TOP, 2 * scale);
	tc_sb->set_default_margin(MARGIN_TOP, 8 * scale);

	t->set_stylebox("tab_fg", "TabContainer", sb_expand(make_stylebox(PNG(tab_current), 4, 4, 4, 1, 16, 4, 16, 4), 2, 2, 2, 2));
	t->set_stylebox("tab_bg", "TabContainer", sb_expand(make_stylebox(PNG(tab_behind), 5, 5, 5, 1, 16, 6, 16, 4), 3, 0, 3, 3));
	t->set_stylebox("panel", "TabContainer", tc_sb);
	t->set_icon("increment", "TabContainer", make_icon(PNG(scroll_button_right)));
	t->set_icon("increment_highlight", "TabContainer", make_icon(PNG(scroll_button_right_hl)));
	t->set_icon("decrement", "TabContainer", make_icon(PNG(scroll_button_left)));
	t->set_icon("decrement_highlight", "TabContainer", make_icon(PNG(scroll_button_left_hl)));
	t->set_icon("menu", "TabContainer", make_icon(PNG(tab_menu)));
	t->set_icon("menu_highlight", "TabContainer", make_icon(PNG(tab_menu_hl)));
	t->set_font("font", "TabContainer", font);
	t->set_color("font_color_fg", "TabContainer", control_font_color_hover);
	t->set_color("font_color_bg", "TabContainer", control_font_color_low);
	t->set_color("font_color_disabled", "TabContainer", control_font_color_disabled);
	t->set_constant("side_margin", "TabContainer", scaled(8));
	t->set_constant("top_margin", "TabContainer", scaled(24));
	t->set_constant("label_valign_fg", "TabContainer", 0);
	t->set_constant("label_valign_bg", "TabContainer", scaled(2));
	t->set_constant("hseparation", "TabContainer", scaled(4));

	// Tabs

	t->set_stylebox("tab_fg", "Tabs", sb_expand(make_stylebox(PNG(tab_current), 4, 3, 4, 1, 16, 3, 16, 2), 2, 2, 2, 2));
	t->set_stylebox("tab_bg", "Tabs", sb_expand(make_stylebox(PNG(tab_behind), 5, 4, 5, 1, 16, 5, 16, 2), 3, 3, 3, 3));
	t->set_stylebox("panel", "Tabs", tc_sb);
	t->set_stylebox("button_pressed", "Tabs", make_stylebox(PNG(button_pressed), 4, 4, 4, 4));
	t->set_stylebox("button", "Tabs", make_stylebox(PNG(button_normal), 4, 4, 4, 4));
	t->set_icon("increment", "Tabs", make_icon(PNG(scroll_button_right)));
	t->set_icon("increment_highlight", "Tabs", make_icon(PNG(scroll_button_right_hl)));
	t->set_icon("decrement", "Tabs", make_icon(PNG(scroll_button_left)));
	t->set_icon("decrement_highlight", "Tabs", make_icon(PNG(scroll_button_left_hl)));
	t->set_icon("close", "Tabs", make_icon(PNG(tab_close)));
	t->set_font("font", "Tabs", font);
	t->set_color("font_color_fg", "Tabs", control_font_color_hover);
	t->set_color("font_color_bg", "Tabs", control_font_color_low);
	t->set_color("font_color_disabled", "Tabs", control_font_color_disabled);
	t->set_constant("top_margin", "Tabs", scaled(24));
	t->set_constant("label_valign_fg", "Tabs", 0);
	t->set_constant("label_valign_bg", "Tabs", scaled(2));
	t->set_constant("hseparation", "Tabs", scaled(4));

	// Separators, named across: a horizontal separator draws a horizontal
	// line, which the picture named vseparator holds.

	t->set_stylebox("separator", "HSeparator", make_stylebox(PNG(vseparator), 3, 3, 3, 3));
	t->set_stylebox("separator", "VSeparator", make_stylebox(PNG(hseparator), 3, 3, 3, 3));

	t->set_icon("close", "Icons", make_icon(PNG(icon_close)));
	t->set_font("normal", "Fonts", font);
	t->set_font("large", "Fonts", p_large_font);

	t->set_constant("separation", "HSeparator", scaled(4));
	t->set_constant("separation", "VSeparator", scaled(4));

	// Dialogs

	t->set_constant("margin", "Dialogs", scaled(8));
	t->set_constant("button_margin", "Dialogs", scaled(32));

	// FileDialog

	t->set_icon("folder", "FileDialog", make_icon(PNG(icon_folder)));
	t->set_color("files_disabled", "FileDialog", Color(0, 0, 0, 0.7));

	// ColorPicker

	t->set_constant("margin", "ColorPicker", scaled(4));
	t->set_constant("sv_width", "ColorPicker", scaled(256));
	t->set_constant("sv_height", "ColorPicker", scaled(256));
	t->set_constant("h_width", "ColorPicker", scaled(30));
	t->set_constant("label_width", "ColorPicker", scaled(10));
	t->set_icon("screen_picker", "ColorPicker", make_icon(PNG(icon_color_pick)));
	t->set_icon("add_preset", "ColorPicker", make_icon(PNG(icon_add)));
	t->set_icon("color_hue", "ColorPicker", make_icon(PNG(color_picker_hue)));
	t->set_icon("color_sample", "ColorPicker", make_icon(PNG(color_picker_sample)));
	t->set_icon("preset_bg", "ColorPicker", make_icon(PNG(mini_checkerboard)));

	t->set_icon("bg", "ColorPickerButton", make_icon(PNG(mini_checkerboard)));

	// Tooltip

	t->set_stylebox("panel", "TooltipPanel", sb_expand(make_stylebox(PNG(tooltip_bg), 4, 4, 4, 4), 4, 4, 4, 4));
	t->set_font("font", "TooltipLabel", font);
	t->set_color("font_color", "TooltipLabel", Color(0, 0, 0));
	t->set_color("font_color_shadow", "TooltipLabel", Color(0, 0, 0, 0.1));
	t->set_constant("shadow_offset_x", "TooltipLabel", 1);
	t->set_constant("shadow_offset_y", "TooltipLabel", 1);

	// RichTextLabel

	t->set_stylebox("focus", "RichTextLabel", focus);
	t->set_stylebox("normal", "RichTextLabel", make_empty_stylebox(0, 0, 0, 0));
	t->set_font("normal_font", "RichTextLabel", font);
	t->set_font("bold_font", "RichTextLabel", font);
	t->set_font("italics_font", "RichTextLabel", font);
	t->set_font("bold_italics_font", "RichTextLabel", font);
	t->set_font("mono_font", "RichTextLabel", font);
	t->set_color("default_color", "RichTextLabel", control_font_color);
	t->set_color("font_color_selected", "RichTextLabel", font_color_selection);
	t->set_color("selection_color", "RichTextLabel", Color(0.1, 0.1, 1, 0.8));
	t->set_constant("line_separation", "RichTextLabel", scaled(1));
	t->set_constant("table_hseparation", "RichTextLabel", scaled(3));
	t->set_constant("table_vseparation", "RichTextLabel", scaled(3));

	// Containers

	t->set_stylebox("bg", "VSplitContainer", make_stylebox(PNG(vsplit_bg), 1, 1, 1, 1));
	t->set_stylebox("bg", "HSplitContainer", make_stylebox(PNG(hsplit_bg), 1, 1, 1, 1));
	t->set_icon("grabber", "VSplitContainer", make_icon(PNG(vsplitter)));
	t->set_icon("grabber", "HSplitContainer", make_icon(PNG(hsplitter)));
	t->set_constant("separation", "HBoxContainer", scaled(4));
	t->set_constant("separation", "VBoxContainer", scaled(4));
	t->set_constant("margin_left", "MarginContainer", scaled(8));
	t->set_constant("margin_top", "MarginContainer", 0);
	t->set_constant("margin_right", "MarginContainer", 0);
	t->set_constant("margin_bottom", "MarginContainer", 0);
	t->set_constant("hseparation", "GridContainer", scaled(4));
	t->set_constant("vseparation", "GridContainer", scaled(4));
	t->set_constant("separation", "HSplitContainer", scaled(12));
	t->set_constant("separation", "VSplitContainer", scaled(12));
	t->set_constant("autohide", "HSplitContainer", scaled(1));
	t->set_constant("autohide", "VSplitContainer", scaled(1));

	t->set_stylebox("border", "ReferenceRect", make_stylebox(PNG(reference_border), 4, 4, 4, 4));
	Ref<StyleBoxTexture> panelnc = make_stylebox(PNG(full_panel_bg), 8, 8, 8, 8);
	panelnc->set_draw_center(false);
	t->set_stylebox("panelnc", "Panel", panelnc);
	t->set_stylebox("panelf", "Panel", tc_sb);
	t->set_stylebox("panel", "PanelContainer", make_stylebox(PNG(tab_container_bg), 4, 4, 4, 4, 7, 7, 7, 7));

	// GraphEdit

	t->set_stylebox("bg", "GraphEdit", make_stylebox(PNG(tree_bg), 4, 4, 4, 5));
	t->set_icon("minus", "GraphEdit", make_icon(PNG(icon_zoom_less)));
	t->set_icon("reset", "GraphEdit", make_icon(PNG(icon_zoom_reset)));
	t->set_icon("more", "GraphEdit", make_icon(PNG(icon_zoom_more)));
	t->set_icon("snap", "GraphEdit", make_icon(PNG(icon_snap_grid)));
	t->set_color("grid_minor", "GraphEdit", Color(1, 1, 1, 0.05));
	t->set_color("grid_major", "GraphEdit", Color(1, 1, 1, 0.2));
	t->set_constant("bezier_len_pos", "GraphEdit", scaled(80));
	t->set_constant("bezier_len_neg", "GraphEdit", scaled(160));

	t->set_icon("logo", "Icons", make_icon(PNG(logo)));

	// The fallbacks of every theme lookup; not items of the theme.
	r_icon = make_icon(PNG(error_icon));
	r_style = make_stylebox(PNG(error_icon), 2, 2, 2, 2);

	memdelete(tex_cache);
	tex_cache = nullptr;
}

// --- Start-up and shutdown ---

void make_default_theme(bool p_hidpi, Ref<Font> p_font) {
	Ref<Theme> t;
	t.instance();
	Ref<StyleBox> default_style;
	Ref<Texture> default_icon;
	Ref<Font> default_font;
	if (p_font.is_valid()) {
		default_font = p_font;
	} else if (p_hidpi) {
		default_font = make_font2(25, 19, _hidpi_font_charrects, int(sizeof(_hidpi_font_charrects) / sizeof(_hidpi_font_charrects[0])), _hidpi_font_img_data, int(sizeof(_hidpi_font_img_data)));
	} else {
		default_font = make_font2(14, 11, _lodpi_font_charrects, int(sizeof(_lodpi_font_charrects) / sizeof(_lodpi_font_charrects[0])), _lodpi_font_img_data, int(sizeof(_lodpi_font_img_data)));
	}
	Ref<Font> large_font = default_font;
	fill_default_theme(t, default_font, large_font, default_icon, default_style, p_hidpi ? 2.0 : 1.0);

	Theme::set_default(t);
	Theme::set_default_icon(default_icon);
	Theme::set_default_style(default_style);
	Theme::set_default_font(default_font);
}

void clear_default_theme() {
	Theme::set_default(Ref<Theme>());
	Theme::set_default_icon(Ref<Texture>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_font(Ref<Font>());
}
