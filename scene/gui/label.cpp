#include "scene/gui/label.h"

#include "core/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "servers/visual_server.h"

namespace {

// The character at p_index, or 0 past the end (the terminator).
inline CharType char_at(const String &p_text, int p_index) {
	return p_index < p_text.length() ? p_text[p_index] : CharType(0);
}

inline bool is_breakable(CharType p_char) {
	return (p_char >= 0x2E08 && p_char <= 0xFAFF) || (p_char >= 0xFE30 && p_char <= 0xFE4F);
}

} // namespace

void Label::set_autowrap(bool p_autowrap) {
	autowrap = p_autowrap;
	word_cache_dirty = true;
	update();
}

void Label::set_uppercase(bool p_uppercase) {
	uppercase = p_uppercase;
	word_cache_dirty = true;
	update();
}

int Label::get_line_height() const {
	Ref<Font> font = get_font("font");
	return font.is_valid() ? int(font->get_height()) : 0;
}

void Label::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_TRANSLATION_CHANGED: {
			String new_text = tr(text);
			if (new_text == translated_text) {
				return;
			}
			translated_text = new_text;
			regenerate_word_cache();
			update();
		} break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_RESIZED:
			word_cache_dirty = true;
			break;
		case NOTIFICATION_THEME_CHANGED:
			word_cache_dirty = true;
			update();
			break;
	}
}

void Label::_draw() {
	if (clip_text || autowrap) {
		VisualServer::get_singleton()->canvas_item_set_clip(get_canvas_item(), true);
	}
	if (word_cache_dirty) {
		regenerate_word_cache();
	}

	RID ci = get_canvas_item();
	Size2 size = get_size();
	Ref<StyleBox> style = get_stylebox("normal");
	Ref<Font> font = get_font("font");
	Color font_color = get_color("font_color");
	Color font_color_shadow = get_color("font_color_shadow");
	bool use_outline = get_constant("shadow_as_outline");
	Point2 shadow_ofs(get_constant("shadow_offset_x"), get_constant("shadow_offset_y"));
	int line_spacing = get_constant("line_spacing");
	// Without a theme that has both there is nothing to lay out with.
	if (style.is_null() || font.is_null()) {
		return;
	}

	style->draw(ci, Rect2(Point2(0, 0), size));
	VisualServer::get_singleton()->canvas_item_set_distance_field_mode(ci, font.is_valid() && font->is_distance_field_hint());

	int font_h = font->get_height() + line_spacing;
	if (font_h <= 0) {
		return;
	}
	int lines_visible = (size.y + line_spacing) / font_h;
	int space_w = font->get_char_size(' ').x;
	int chars_total = 0;
	int vbegin = 0, vsep = 0;

	if (lines_visible > line_count) {
		lines_visible = line_count;
	}
	if (max_lines_visible >= 0 && lines_visible > max_lines_visible) {
		lines_visible = max_lines_visible;
	}

	if (lines_visible > 0) {
		switch (valign) {
			case VALIGN_TOP:
				break;
			case VALIGN_CENTER:
				vbegin = (size.y - (lines_visible * font_h - line_spacing)) / 2;
				vsep = 0;
				break;
			case VALIGN_BOTTOM:
				vbegin = size.y - (lines_visible * font_h - line_spacing);
				vsep = 0;
				break;
			case VALIGN_FILL:
				vbegin = 0;
				if (lines_visible > 1) {
					vsep = (size.y - (lines_visible * font_h - line_spacing)) / (lines_visible - 1);
				} else {
					vsep = 0;
				}
				break;
		}
	}

	WordCacheEntry *wc = word_cache;
	if (!wc) {
		return;
	}

	int line = 0;
	int line_to = lines_skipped + (lines_visible > 0 ? lines_visible : 1);
	while (wc) {
		// Hidden lines at the top.
		if (line >= line_to) {
			break;
		}
		if (line < lines_skipped) {
			while (wc && wc->first_char >= 0) {
				wc = wc->next;
			}
			if (wc) {
				wc = wc->next;
			}
			line++;
			continue;
		}

		if (wc->first_char < 0) {
			// An empty line.
			wc = wc->next;
			line++;
			continue;
		}

		WordCacheEntry *from = wc;
		WordCacheEntry *to = wc;

		int taken = 0;
		int spaces = 0;
		while (to && to->first_char >= 0) {
			taken += to->pixel_width;
			if (to != from && to->space_count) {
				spaces += to->space_count;
			}
			to = to->next;
		}

		bool can_fill = to && to->first_char == WordCacheEntry::BREAK_WRAP;

		float x = 0;
		switch (align) {
			case ALIGN_FILL:
			case ALIGN_LEFT:
				x = style->get_offset().x;
				break;
			case ALIGN_CENTER:
				x = int(size.x - (taken + spaces * space_w)) / 2;
				break;
			case ALIGN_RIGHT:
				x = int(size.x - style->get_margin(MARGIN_RIGHT) - (taken + spaces * space_w));
				break;
		}

		// The separation grows with the visible lines only: counting the
		// skipped ones too would push the shown lines out of the control.
		const float y = style->get_offset().y + (line - lines_skipped) * font_h + font->get_ascent() + vbegin + (line - lines_skipped) * vsep;

		while (from != to) {
			// A break inside the run of words cannot happen after a sound rebuild.
			if (from->first_char < 0) {
				ERR_PRINT("BUG");
				return;
			}
			if (from->space_count) {
				x += from->space_count * space_w;
				if (can_fill && align == ALIGN_FILL && spaces) {
					x += int((size.x - (taken + space_w * spaces)) / spaces);
				}
			}

			if (font_color_shadow.a > 0) {
				int chars_total_shadow = chars_total; // the shadow's own count
				float x_ofs_shadow = x;
				for (int i = 0; i < from->char_count; i++) {
					CharType c = char_at(translated_text, i + from->first_char);
					CharType n = char_at(translated_text, i + from->first_char + 1);
					if (uppercase) {
						c = String::char_uppercase(c);
						n = String::char_uppercase(n);
					}
					if (uint32_t(chars_total_shadow) < uint32_t(visible_characters)) {
						float move = font->draw_char(ci, Point2(x_ofs_shadow, y) + shadow_ofs, c, n, font_color_shadow);
						if (use_outline) {
							font->draw_char(ci, Point2(x_ofs_shadow + -shadow_ofs.x, y + shadow_ofs.y), c, n, font_color_shadow);
							font->draw_char(ci, Point2(x_ofs_shadow + shadow_ofs.x, y + -shadow_ofs.y), c, n, font_color_shadow);
							font->draw_char(ci, Point2(x_ofs_shadow + -shadow_ofs.x, y + -shadow_ofs.y), c, n, font_color_shadow);
						}
						x_ofs_shadow += move;
						chars_total_shadow++;
					}
				}
			}
			for (int i = 0; i < from->char_count; i++) {
				CharType c = char_at(translated_text, i + from->first_char);
				CharType n = char_at(translated_text, i + from->first_char + 1);
				if (uppercase) {
					c = String::char_uppercase(c);
					n = String::char_uppercase(n);
				}
				if (uint32_t(chars_total) < uint32_t(visible_characters)) {
					x += font->draw_char(ci, Point2(x, y), c, n, font_color);
					chars_total++;
				}
			}
			from = from->next;
		}

		wc = to ? to->next : nullptr;
		line++;
	}
}

Size2 Label::get_minimum_size() const {
	Ref<StyleBox> style = get_stylebox("normal");
	Size2 min_style = style.is_valid() ? style->get_minimum_size() : Size2();

	// The cache is rebuilt on demand, so the size is computed in place.
	if (word_cache_dirty && !autowrap) {
		const_cast<Label *>(this)->regenerate_word_cache();
	}

	if (autowrap) {
		return Size2(1, clip_text ? 1 : cached_minimum_size.y) + min_style;
	}
	Size2 ms = cached_minimum_size;
	if (clip_text) {
		ms.x = 1;
	}
	return ms + min_style;
}

int Label::get_longest_line_width() const {
	Ref<Font> font = get_font("font");
	if (font.is_null()) {
		return 0;
	}
	int max_line_width = 0;
	int line_width = 0;

	for (int i = 0; i < translated_text.length(); i++) {
		CharType current = translated_text[i];
		if (uppercase) {
			current = String::char_uppercase(current);
		}
		if (current < 32) {
			if (current == '\n') {
				if (line_width > max_line_width) {
					max_line_width = line_width;
				}
				line_width = 0;
			}
		} else {
			line_width += int(font->get_char_size(current, char_at(translated_text, i + 1)).x);
		}
	}
	if (line_width > max_line_width) {
		max_line_width = line_width;
	}
	return max_line_width;
}

int Label::get_line_count() const {
	if (!is_inside_tree()) {
		return 1;
	}
	if (word_cache_dirty) {
		const_cast<Label *>(this)->regenerate_word_cache();
	}
	return line_count;
}

int Label::get_visible_line_count() const {
	int line_spacing = get_constant("line_spacing");
	Ref<Font> font = get_font("font");
	Ref<StyleBox> style = get_stylebox("normal");
	int font_h = font.is_valid() ? int(font->get_height() + line_spacing) : 0;
	if (font_h <= 0 || style.is_null()) {
		return 0;
	}
	int lines_visible = (get_size().y - style->get_minimum_size().y + line_spacing) / font_h;

	if (lines_visible > line_count) {
		lines_visible = line_count;
	}
	if (max_lines_visible >= 0 && lines_visible > max_lines_visible) {
		lines_visible = max_lines_visible;
	}
	return lines_visible;
}

void Label::_clear_word_cache() {
	while (word_cache) {
		WordCacheEntry *current = word_cache;
		word_cache = current->next;
		memdelete(current);
	}
}

void Label::regenerate_word_cache() {
	_clear_word_cache();

	Ref<StyleBox> style = get_stylebox("normal");
	int line_spacing = get_constant("line_spacing");
	Ref<Font> font = get_font("font");
	if (style.is_null() || font.is_null()) {
		line_count = 1;
		total_char_count = 0;
		cached_minimum_size = Size2();
		word_cache_dirty = false;
		return;
	}

	int width = autowrap ? int(get_size().x - style->get_minimum_size().x) : get_longest_line_width();
	int space_width = font->get_char_size(' ').x;

	line_count = 1;
	total_char_count = 0;

	int current_word_size = 0;
	int word_pos = 0;
	int line_width = 0;
	int space_count = 0;
	WordCacheEntry *last = nullptr;

	const int length = translated_text.length();
	// An empty text scans one position; otherwise the two past the end close
	// the last word.
	const int scan_to = length == 0 ? 0 : length + 1;
	auto append = [&](WordCacheEntry *p_entry) {
		if (!last) {
			word_cache = p_entry;
		} else {
			last->next = p_entry;
		}
		last = p_entry;
	};

	for (int i = 0; i <= scan_to; i++) {
		CharType current = i < length ? translated_text[i] : CharType(' ');
		if (uppercase) {
			current = String::char_uppercase(current);
		}

		const bool separatable = is_breakable(current);
		bool insert_newline = false;
		int char_width = 0;

		if (current < 33) {
			if (current_word_size > 0) {
				WordCacheEntry *wc = memnew(WordCacheEntry);
				wc->char_count = i - word_pos;
				wc->first_char = word_pos;
				wc->pixel_width = current_word_size;
				wc->space_count = space_count;
				append(wc);
				current_word_size = 0;
				space_count = 0;
			}

			if (current == '\n') {
				insert_newline = true;
			} else {
				total_char_count++;
			}

			if (i < length && translated_text[i] == ' ') {
				total_char_count--;
				if (line_width > 0 || last == nullptr || last->first_char != WordCacheEntry::BREAK_WRAP) {
					space_count++;
					line_width += space_width;
				} else {
					space_count = 0;
				}
			}
		} else {
			// A character of a word.
			if (current_word_size == 0) {
				word_pos = i;
			}
			char_width = font->get_char_size(current, char_at(translated_text, i + 1)).x;
			current_word_size += char_width;
			line_width += char_width;
			total_char_count++;
		}

		if (insert_newline || (autowrap && line_width >= width && ((last && last->first_char >= 0) || separatable))) {
			if (separatable && current_word_size > 0) {
				// Cut the word before this character.
				WordCacheEntry *wc = memnew(WordCacheEntry);
				wc->pixel_width = current_word_size - char_width;
				wc->first_char = word_pos;
				wc->char_count = i - word_pos;
				wc->space_count = space_count;
				append(wc);
				current_word_size = char_width;
				word_pos = i;
			}

			WordCacheEntry *wc = memnew(WordCacheEntry);
			wc->first_char = insert_newline ? WordCacheEntry::BREAK_NEWLINE : WordCacheEntry::BREAK_WRAP;
			append(wc);

			line_width = current_word_size;
			line_count++;
			space_count = 0;
		}
	}

	if (!autowrap) {
		cached_minimum_size.x = width;
	}

	int lines_measured = line_count;
	if (max_lines_visible > 0 && line_count > max_lines_visible) {
		lines_measured = max_lines_visible;
	}
	cached_minimum_size.y = font->get_height() * lines_measured + line_spacing * (lines_measured - 1);

	if (!autowrap || !clip_text) {
		// Parents lay out again with the new size.
		minimum_size_changed();
	}
	word_cache_dirty = false;
}

void Label::set_align(Align p_align) {
	ERR_FAIL_INDEX(p_align, 4);
	align = p_align;
	update();
}

void Label::set_valign(VAlign p_align) {
	ERR_FAIL_INDEX(p_align, 4);
	valign = p_align;
	update();
}

void Label::set_text(const String &p_string) {
	if (text == p_string) {
		return;
	}
	text = p_string;
	translated_text = tr(p_string);
	word_cache_dirty = true;
	if (percent_visible < 1) {
		regenerate_word_cache();
		visible_characters = total_char_count * percent_visible;
	}
	update();
}

void Label::set_clip_text(bool p_clip) {
	clip_text = p_clip;
	update();
	minimum_size_changed();
}

void Label::set_visible_characters(int p_amount) {
	visible_characters = p_amount;
	if (word_cache_dirty) {
		regenerate_word_cache();
	}
	if (total_char_count > 0) {
		percent_visible = (float)p_amount / (float)total_char_count;
	}
	update();
}

void Label::set_percent_visible(float p_percent) {
	if (p_percent < 0 || p_percent >= 1) {
		visible_characters = -1;
		percent_visible = 1;
	} else {
		if (word_cache_dirty) {
			regenerate_word_cache();
		}
		visible_characters = total_char_count * p_percent;
		percent_visible = p_percent;
	}
	update();
}

void Label::set_lines_skipped(int p_lines) {
	lines_skipped = p_lines;
	update();
}

void Label::set_max_lines_visible(int p_lines) {
	max_lines_visible = p_lines;
	update();
}

int Label::get_total_character_count() const {
	if (word_cache_dirty) {
		const_cast<Label *>(this)->regenerate_word_cache();
	}
	return total_char_count;
}

void Label::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_align", "align"), &Label::set_align);
	ClassDB::bind_method(D_METHOD("get_align"), &Label::get_align);
	ClassDB::bind_method(D_METHOD("set_valign", "valign"), &Label::set_valign);
	ClassDB::bind_method(D_METHOD("get_valign"), &Label::get_valign);
	ClassDB::bind_method(D_METHOD("set_text", "text"), &Label::set_text);
	ClassDB::bind_method(D_METHOD("get_text"), &Label::get_text);
	ClassDB::bind_method(D_METHOD("set_autowrap", "enable"), &Label::set_autowrap);
	ClassDB::bind_method(D_METHOD("has_autowrap"), &Label::has_autowrap);
	ClassDB::bind_method(D_METHOD("set_clip_text", "enable"), &Label::set_clip_text);
	ClassDB::bind_method(D_METHOD("is_clipping_text"), &Label::is_clipping_text);
	ClassDB::bind_method(D_METHOD("set_uppercase", "enable"), &Label::set_uppercase);
	ClassDB::bind_method(D_METHOD("is_uppercase"), &Label::is_uppercase);
	ClassDB::bind_method(D_METHOD("get_line_height"), &Label::get_line_height);
	ClassDB::bind_method(D_METHOD("get_line_count"), &Label::get_line_count);
	ClassDB::bind_method(D_METHOD("get_visible_line_count"), &Label::get_visible_line_count);
	ClassDB::bind_method(D_METHOD("get_total_character_count"), &Label::get_total_character_count);
	ClassDB::bind_method(D_METHOD("set_visible_characters", "amount"), &Label::set_visible_characters);
	ClassDB::bind_method(D_METHOD("get_visible_characters"), &Label::get_visible_characters);
	ClassDB::bind_method(D_METHOD("set_percent_visible", "percent_visible"), &Label::set_percent_visible);
	ClassDB::bind_method(D_METHOD("get_percent_visible"), &Label::get_percent_visible);
	ClassDB::bind_method(D_METHOD("set_lines_skipped", "lines_skipped"), &Label::set_lines_skipped);
	ClassDB::bind_method(D_METHOD("get_lines_skipped"), &Label::get_lines_skipped);
	ClassDB::bind_method(D_METHOD("set_max_lines_visible", "lines_visible"), &Label::set_max_lines_visible);
	ClassDB::bind_method(D_METHOD("get_max_lines_visible"), &Label::get_max_lines_visible);

	BIND_ENUM_CONSTANT(ALIGN_LEFT);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_RIGHT);
	BIND_ENUM_CONSTANT(ALIGN_FILL);

	BIND_ENUM_CONSTANT(VALIGN_TOP);
	BIND_ENUM_CONSTANT(VALIGN_CENTER);
	BIND_ENUM_CONSTANT(VALIGN_BOTTOM);
	BIND_ENUM_CONSTANT(VALIGN_FILL);

	const uint32_t nz = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT, "", PROPERTY_USAGE_DEFAULT_INTL | PROPERTY_USAGE_STORE_IF_NONZERO), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right,Fill", nz), "set_align", "get_align");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "valign", PROPERTY_HINT_ENUM, "Top,Center,Bottom,Fill", nz), "set_valign", "get_valign");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autowrap", PROPERTY_HINT_NONE, "", nz), "set_autowrap", "has_autowrap");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_text", PROPERTY_HINT_NONE, "", nz), "set_clip_text", "is_clipping_text");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "uppercase", PROPERTY_HINT_NONE, "", nz), "set_uppercase", "is_uppercase");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "visible_characters", PROPERTY_HINT_RANGE, "-1,128000,1", PROPERTY_USAGE_EDITOR), "set_visible_characters", "get_visible_characters");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "percent_visible", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_percent_visible", "get_percent_visible");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "lines_skipped", PROPERTY_HINT_RANGE, "0,999,1"), "set_lines_skipped", "get_lines_skipped");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_lines_visible", PROPERTY_HINT_RANGE, "-1,999,1"), "set_max_lines_visible", "get_max_lines_visible");
}

Label::Label(const String &p_text) {
	set_mouse_filter(MOUSE_FILTER_IGNORE);
	set_v_size_flags(SIZE_SHRINK_CENTER);
	set_text(p_text);
}

Label::~Label() {
	_clear_word_cache();
}
