#ifndef SCENE_GUI_LABEL_H
#define SCENE_GUI_LABEL_H

// Label: shows a static text in one font and colour, aligned, optionally
// wrapped, upper-cased, cut to a number of characters or a window of lines.
// The translated text is laid out into a cache of words and line breaks,
// rebuilt lazily before it is next used.

#include "scene/gui/control.h"

class Label : public Control {
	ZVCLASS(Label, Control);

public:
	enum Align {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_FILL,
	};

	enum VAlign {
		VALIGN_TOP,
		VALIGN_CENTER,
		VALIGN_BOTTOM,
		VALIGN_FILL,
	};

	// One word, or a line break when first_char is negative.
	struct WordCacheEntry {
		enum {
			BREAK_NEWLINE = -1,
			BREAK_WRAP = -2,
		};
		int first_char = 0;
		int char_count = 0;
		int pixel_width = 0;
		int space_count = 0;
		WordCacheEntry *next = nullptr;
	};

private:
	Align align = ALIGN_LEFT;
	VAlign valign = VALIGN_TOP;
	String text;
	String translated_text;
	bool autowrap = false;
	bool clip_text = false;
	Size2 cached_minimum_size;
	int line_count = 0;
	bool uppercase = false;
	bool word_cache_dirty = true;
	float percent_visible = 1.0;
	WordCacheEntry *word_cache = nullptr;
	int total_char_count = 0;
	int visible_characters = -1;
	int lines_skipped = 0;
	int max_lines_visible = -1;

	void _clear_word_cache();
	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_align(Align p_align);
	Align get_align() const { return align; }
	void set_valign(VAlign p_align);
	VAlign get_valign() const { return valign; }

	void set_text(const String &p_string);
	String get_text() const { return text; }

	void set_autowrap(bool p_autowrap);
	bool has_autowrap() const { return autowrap; }
	void set_clip_text(bool p_clip);
	bool is_clipping_text() const { return clip_text; }
	void set_uppercase(bool p_uppercase);
	bool is_uppercase() const { return uppercase; }

	void set_visible_characters(int p_amount);
	int get_visible_characters() const { return visible_characters; }
	void set_percent_visible(float p_percent);
	float get_percent_visible() const { return percent_visible; }
	void set_lines_skipped(int p_lines);
	int get_lines_skipped() const { return lines_skipped; }
	void set_max_lines_visible(int p_lines);
	int get_max_lines_visible() const { return max_lines_visible; }

	int get_line_height() const;
	int get_line_count() const;
	int get_visible_line_count() const;
	int get_total_character_count() const;
	int get_longest_line_width() const;

	// Rebuilds the word cache from the translated text now.
	void regenerate_word_cache();

	Label(const String &p_text = String());
	~Label() override;
};

VARIANT_ENUM_CAST(Label::Align);
VARIANT_ENUM_CAST(Label::VAlign);

#endif // SCENE_GUI_LABEL_H
