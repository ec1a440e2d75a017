#ifndef TESTS_SCENE_GUI_LINE_EDIT_FIXTURE_H
#define TESTS_SCENE_GUI_LINE_EDIT_FIXTURE_H

// The line edit tests' set-up: fields in the tree with the 5 x 10 recording
// font and recording style boxes, their signals logged as "changed <text>"
// and "entered <text>", keys built with modifiers and Unicode, and what a
// field drew read back as one ordered list of glyphs and rectangles.

#include "scene/gui/themed_fixture.h"

#include "core/os/keyboard.h"
#include "scene/gui/line_edit.h"
#include "scene/resources/texture.h"
#include "servers/visual/visual_server_globals.h"
#include "support/utf8_string.h"

#include <cstdio>

// The recording font, also keeping each glyph's colour, the character
// measured after it and how many canvas commands came before it.
class TraceFont : public RecordingFont {
	ZVCLASS(TraceFont, RecordingFont);

public:
	struct Glyph {
		char c;
		Point2 pos;
		Color color;
		int commands_before;
	};
	mutable std::vector<Glyph> glyphs;
	mutable std::vector<std::string> measured; // "c+n" per get_char_size with a next character

	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override {
		if (p_next) {
			measured.push_back(std::string(1, char(p_char)) + "+" + std::string(1, char(p_next)));
		}
		return Size2(5, 10);
	}
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1)) const override {
		VisualServerCanvas::Item *item = VisualServerGlobals::canvas->canvas_item_owner.getornull(p_canvas_item);
		glyphs.push_back({ char(p_char), p_pos, p_modulate, item ? int(item->commands.size()) : 0 });
		return 5;
	}
};

// A texture of a set size that records where and how it is drawn.
class RecordingIcon : public Texture {
	ZVCLASS(RecordingIcon, Texture);

public:
	int width = 0, height = 0;
	mutable std::vector<std::string> draws; // "x,y <colour>"

	RID get_rid() const override { return RID(); }
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const override;
	static Ref<RecordingIcon> make(int p_width, int p_height) {
		Ref<RecordingIcon> icon;
		icon.instance();
		icon->width = p_width;
		icon->height = p_height;
		return icon;
	}
};

// Key presses: modifiers as KEY_MASK_* bits.
inline Ref<InputEventKey> key_press(uint32_t p_scancode, uint32_t p_unicode = 0, uint32_t p_mods = 0) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_unicode(p_unicode);
	k->set_pressed(true);
	k->set_shift(p_mods & KEY_MASK_SHIFT);
	k->set_alt(p_mods & KEY_MASK_ALT);
	k->set_metakey(p_mods & KEY_MASK_META);
	k->set_command(p_mods & KEY_MASK_CMD);
	return k;
}

inline std::string str_color(const Color &p_color) {
	char buf[64];
	snprintf(buf, sizeof(buf), "%g,%g,%g,%g", p_color.r, p_color.g, p_color.b, p_color.a);
	return buf;
}

inline void RecordingIcon::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	draws.push_back(std::to_string(int(p_pos.x)) + "," + std::to_string(int(p_pos.y)) + " " + str_color(p_modulate));
}

class LineEditTest : public ThemedGuiTest {
protected:
	Ref<TraceFont> font;
	Ref<RecordingBox> normal, focus, read_only;
	Object *sink = nullptr;
	std::vector<std::string> signals;

	void SetUp() override {
		ThemedGuiTest::SetUp();
		font.instance();
		normal = RecordingBox::make(2, 3, 4, 5);
		focus = RecordingBox::make(0, 0, 0, 0);
		read_only = RecordingBox::make(2, 3, 4, 5);
		sink = memnew(Object);
		std::vector<std::string> *out = &signals;
		script(sink, {
							 { "_changed", [out](const Variant **p_args, int) { out->push_back("changed " + str(String(*p_args[0]))); return Variant(); } },
							 { "_entered", [out](const Variant **p_args, int) { out->push_back("entered " + str(String(*p_args[0]))); return Variant(); } },
					 })
				->log = nullptr;
	}
	void TearDown() override {
		ThemedGuiTest::TearDown();
		memdelete(sink);
	}

	// A focused field in the tree at p_rect (margins 2, 3, 4, 5 around a
	// 5 px per character font, no minimum spaces so that small sizes hold)
	// holding p_text with the caret at its end (an empty one has its first
	// history entry only); the signals so far are forgotten.
	LineEdit *edit(const String &p_text = "", const Rect2 &p_rect = Rect2(0, 0, 200, 20)) {
		LineEdit *le = place(memnew(LineEdit), p_rect);
		le->add_font_override("font", font);
		le->add_style_override("normal", normal);
		le->add_style_override("focus", focus);
		le->add_style_override("read_only", read_only);
		le->add_constant_override("minimum_spaces", 0);
		le->set_size(p_rect.size);
		le->connect("text_changed", sink, "_changed");
		le->connect("text_entered", sink, "_entered");
		if (!p_text.empty()) {
			le->set_text(p_text);
			le->set_cursor_position(p_text.length());
		}
		le->grab_focus();
		signals.clear();
		return le;
	}

	// Types each character as a key press with that Unicode value.
	void type(const char *p_chars) {
		for (const char *c = p_chars; *c; c++) {
			send(key_press(*c >= 'a' && *c <= 'z' ? *c - 32 : *c, *c));
		}
	}

	// Sends a key through the tree; true when the field accepted it.
	bool press(const Ref<InputEventKey> &p_key) {
		send(p_key);
		return tree->is_input_handled();
	}

	// Draws p_edit and returns its glyphs ("a 5,11 <colour>") and canvas
	// rectangles ("rect x,y,w,h <colour>") in the order they were made.
	std::vector<std::string> trace(LineEdit *p_edit) {
		font->glyphs.clear();
		font->measured.clear();
		flush();
		std::vector<std::string> out;
		VisualServerCanvas::Item *item = canvas_record(p_edit->get_canvas_item());
		const int count = item ? item->commands.size() : 0;
		size_t g = 0;
		for (int i = 0; i <= count; i++) {
			for (; g < font->glyphs.size() && font->glyphs[g].commands_before == i; g++) {
				const TraceFont::Glyph &glyph = font->glyphs[g];
				out.push_back(std::string(1, glyph.c) + " " + std::to_string(int(glyph.pos.x)) + "," + std::to_string(int(glyph.pos.y)) + " " + str_color(glyph.color));
			}
			if (i == count) {
				break;
			}
			const RasterizerCanvas::Item::Command *c = item->commands[i];
			if (c->type == RasterizerCanvas::Item::Command::TYPE_RECT) {
				const auto *r = static_cast<const RasterizerCanvas::Item::CommandRect *>(c);
				out.push_back("rect " + str_rect(r->rect) + " " + str_color(r->modulate));
			} else {
				out.push_back(std::to_string(int(c->type)));
			}
		}
		return out;
	}
};

#endif // TESTS_SCENE_GUI_LINE_EDIT_FIXTURE_H
