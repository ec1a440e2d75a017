#ifndef SCENE_GUI_OPTION_BUTTON_H
#define SCENE_GUI_OPTION_BUTTON_H

// OptionButton: shows the selected item of a radio list, whose items live
// in its own PopupMenu, and opens that menu when pressed.

#include "scene/gui/button.h"

class PopupMenu;

class OptionButton : public Button {
	ZVCLASS(OptionButton, Button);

	PopupMenu *popup = nullptr;
	int current = -1;

	void _selected(int p_which);
	void _select(int p_which, bool p_emit = false);
	void _select_int(int p_which);
	void _set_items(const Array &p_items);
	Array _get_items() const;

protected:
	void pressed() override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1);
	void add_item(const String &p_label, int p_id = -1);

	void set_item_text(int p_idx, const String &p_text);
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	void set_item_id(int p_idx, int p_id);
	void set_item_metadata(int p_idx, const Variant &p_metadata);
	void set_item_disabled(int p_idx, bool p_disabled);

	String get_item_text(int p_idx) const;
	Ref<Texture> get_item_icon(int p_idx) const;
	int get_item_id(int p_idx) const;
	Variant get_item_metadata(int p_idx) const;
	bool is_item_disabled(int p_idx) const;

	int get_item_count() const;

	void add_separator();
	void clear();

	void select(int p_idx);
	int get_selected() const { return current; }
	int get_selected_id() const;
	Variant get_selected_metadata() const;

	void remove_item(int p_idx);

	PopupMenu *get_popup() const { return popup; }

	Size2 get_minimum_size() const override;

	void get_translatable_strings(List<String> *p_strings) const;

	OptionButton();
};

#endif // SCENE_GUI_OPTION_BUTTON_H
