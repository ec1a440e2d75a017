#ifndef SCENE_GUI_POPUP_MENU_H
#define SCENE_GUI_POPUP_MENU_H

// PopupMenu: a popup list of items (plain, check, radio, separators) that
// reports the chosen one by id and by index. So far it holds the items,
// their activation and the stored "items" array; measuring, drawing and
// pointer and key navigation are still to come.

#include "scene/gui/popup.h"

class InputEvent;
class ShortCut;
class Texture;

class PopupMenu : public Popup {
	ZVCLASS(PopupMenu, Popup);

	struct Item {
		Ref<Texture> icon;
		String text;
		String translated_text;
		bool checked = false;
		int check_kind = 0;
		bool separator = false;
		bool disabled = false;
		int id = 0;
		Variant metadata;
		String submenu;
		uint32_t accel = 0;
		Ref<ShortCut> shortcut;
		bool shortcut_is_global = false;
	};

	Vector<Item> items;
	Rect2 parent_rect;
	bool click_invalidated = false;
	bool hide_on_item_selection = true;
	bool hide_on_checkable_item_selection = true;
	Vector2 accumulated_motion;

	Array _get_items() const;
	void _set_items(const Array &p_items);
	bool _hide_flag(int p_kind) const;

protected:
	static void _bind_methods();

public:
	void add_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_check_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_radio_check_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_radio_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_separator();

	void set_item_text(int p_idx, const String &p_text);
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	void set_item_checked(int p_idx, bool p_checked);
	void set_item_id(int p_idx, int p_id);
	void set_item_accelerator(int p_idx, uint32_t p_accel);
	void set_item_metadata(int p_idx, const Variant &p_meta);
	void set_item_disabled(int p_idx, bool p_disabled);
	void set_item_submenu(int p_idx, const String &p_submenu);
	void set_item_as_separator(int p_idx, bool p_separator);
	void set_item_as_checkable(int p_idx, bool p_checkable);
	void set_item_as_radio_checkable(int p_idx, bool p_radio_checkable);
	void set_item_shortcut(int p_idx, const Ref<ShortCut> &p_shortcut, bool p_global = false);

	String get_item_text(int p_idx) const;
	Ref<Texture> get_item_icon(int p_idx) const;
	bool is_item_checked(int p_idx) const;
	int get_item_id(int p_idx) const;
	uint32_t get_item_accelerator(int p_idx) const;
	Variant get_item_metadata(int p_idx) const;
	bool is_item_disabled(int p_idx) const;
	String get_item_submenu(int p_idx) const;
	bool is_item_separator(int p_idx) const;
	bool is_item_checkable(int p_idx) const;
	bool is_item_radio_checkable(int p_idx) const;
	int get_item_count() const { return items.size(); }

	void remove_item(int p_idx);
	void clear();

	void activate_item(int p_item);
	bool activate_item_by_event(const Ref<InputEvent> &p_event, bool p_for_global_only = false);

	void set_parent_rect(const Rect2 &p_rect) { parent_rect = p_rect; }
	Rect2 get_parent_rect() const { return parent_rect; }
	void set_invalidate_click_until_motion();
	bool is_click_invalidated() const { return click_invalidated; }

	void set_hide_on_item_selection(bool p_enabled) { hide_on_item_selection = p_enabled; }
	bool is_hide_on_item_selection() const { return hide_on_item_selection; }
	void set_hide_on_checkable_item_selection(bool p_enabled) { hide_on_checkable_item_selection = p_enabled; }
	bool is_hide_on_checkable_item_selection() const { return hide_on_checkable_item_selection; }

	bool has_point(const Point2 &p_point) const override;
	void get_translatable_strings(List<String> *p_strings) const;

	PopupMenu();
};

#endif // SCENE_GUI_POPUP_MENU_H
